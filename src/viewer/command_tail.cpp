#include "viewer/command_tail.h"

namespace tavix {

CommandTail ReadCommandTail(std::string_view tail) {
  std::string t;
  std::size_t i = 0;
  while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
  for (; i < tail.size(); ++i) {
    char c = tail[i];
    t += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t b = 0, e = t.size();
  while (b < e && isBlank(t[b])) ++b;
  while (e > b && isBlank(t[e - 1])) --e;
  t = t.substr(b, e - b);

  CommandTail out;
  const std::size_t slash = t.find('/');
  std::string first = t.substr(0, slash);
  std::size_t fb = first.find_first_not_of(' ');
  std::size_t fe = first.find_last_not_of(' ');
  out.fileSpec = fb == std::string::npos ? "" : first.substr(fb, fe - fb + 1);
  if (slash != std::string::npos) {
    const std::size_t next = t.find('/', slash + 1);
    out.option = t.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
  }
  return out;
}

}  // namespace tavix
