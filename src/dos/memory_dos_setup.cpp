// The set-up and inspection of a MemoryDos, by host paths from C:\.
#include <algorithm>
#include <stdexcept>

#include "dos/memory_dos.h"
#include "dos/memory_dos_node.h"

namespace tavix {
namespace {

// Empty parts are skipped, so leading, doubled and trailing slashes do not matter: "/WORK//Sub/"
// gives "WORK" and "Sub". An empty path or "/" gives no parts, which stands for the root. Dots get
// no special meaning.
std::vector<std::string> HostParts(std::string_view hostPath) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= hostPath.size();) {
    std::size_t end = hostPath.find('/', start);
    if (end == std::string_view::npos) end = hostPath.size();
    if (end > start) parts.emplace_back(hostPath.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

// Finds the entry or makes it with the directories above it. An existing entry is returned
// whatever its kind, so callers check that themselves.
MemoryDos::Node& MemoryDos::Made(std::string_view hostPath, bool dir) {
  const std::vector<std::string> parts = HostParts(hostPath);
  Node* node = root_.get();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Indexing the map inserts a null pointer for a new name, which the next step must fill.
    std::unique_ptr<Node>& child = node->children[parts[i]];
    if (!child) {
      child = std::make_unique<Node>();
      node->stale = true;
      if (i + 1 == parts.size() && !dir) {
        child->kind = Node::Kind::kFile;
        child->data = std::make_shared<std::string>();
      }
    }
    // Only an entry that was there before can fail this, and then so were all above it, so the
    // throw leaves the tree unchanged.
    if (i + 1 < parts.size() && !child->IsDir()) throw std::invalid_argument("not a directory on the way");
    node = child.get();
  }
  return *node;
}

void MemoryDos::MakeDir(std::string_view hostPath) {
  if (!Made(hostPath, true).IsDir()) throw std::invalid_argument("a file has that name");
}

void MemoryDos::Write(std::string_view hostPath, std::string_view bytes) {
  Node& file = Made(hostPath, false);
  if (!file.IsFile()) throw std::invalid_argument("no file has that name");
  // The bytes are replaced in place, so open handles see the new contents. Read-only flags and
  // sharing modes are not consulted.
  file.data->assign(bytes);
}

void MemoryDos::MakeOther(std::string_view hostPath) {
  // A new entry comes back as an empty file and is then turned into the other kind, which holds no
  // bytes.
  Node& node = Made(hostPath, false);
  node.kind = Node::Kind::kOther;
  node.data.reset();
}

// Removing what does not exist does nothing, and the root cannot be removed. Handles open on files
// below keep their bytes.
void MemoryDos::Remove(std::string_view hostPath) {
  Place place = HostParts(hostPath);
  if (place.empty()) return;
  const std::string name = place.back();
  place.pop_back();
  if (Node* dir = At(place)) {
    dir->children.erase(name);
    dir->stale = true;
  }
}

void MemoryDos::SetReadOnly(std::string_view hostPath, bool readOnly) {
  Node* node = At(HostParts(hostPath));
  if (node == nullptr) throw std::invalid_argument("no such entry");
  // Takes effect for later opens and deletes; a handle already open for writing keeps working.
  node->readOnly = readOnly;
}

void MemoryDos::SetAccess(std::string_view hostPath, Access access) {
  Node* node = At(HostParts(hostPath));
  if (node == nullptr || !node->IsDir()) throw std::invalid_argument("no such directory");
  // Lookups read the flags each time, so no names need rebuilding. Set-up paths go through At and
  // still reach entries below a closed directory.
  node->access = access;
}

void MemoryDos::SetStamp(std::string_view hostPath, Stamp stamp) {
  Node* node = At(HostParts(hostPath));
  if (node == nullptr) throw std::invalid_argument("no such entry");
  node->stamp = stamp;
}

// Unlike ChangeDir, this needs the exact host spelling and does not ask for enter permission.
void MemoryDos::SetCurrentDir(std::string_view hostPath) {
  Place place = HostParts(hostPath);
  Node* node = At(place);
  if (node == nullptr || !node->IsDir()) throw std::invalid_argument("no such directory");
  cwd_ = std::move(place);
}

std::optional<std::string> MemoryDos::Contents(std::string_view hostPath) const {
  const Node* node = At(HostParts(hostPath));
  if (node == nullptr || !node->IsFile()) return std::nullopt;
  return *node->data;
}

bool MemoryDos::Exists(std::string_view hostPath) const { return At(HostParts(hostPath)) != nullptr; }

// Lists all children, also those of kind kOther that DOS listings omit. A missing path gives an
// empty list.
std::vector<std::string> MemoryDos::Names(std::string_view hostPath) const {
  std::vector<std::string> names;
  if (const Node* dir = At(HostParts(hostPath)))
    for (const auto& [name, child] : dir->children) names.push_back(name);
  return names;
}

std::string MemoryDos::CurrentDir() const {
  std::string out;
  for (const std::string& name : cwd_) out += "/" + name;
  return out.empty() ? "/" : out;
}

int MemoryDos::OpenHandles() const {
  return static_cast<int>(std::count_if(handles_.begin(), handles_.end(), [](const auto& h) { return h != nullptr; }));
}

}  // namespace tavix
