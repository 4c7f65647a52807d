#include "viewer/linux_command_line.h"

namespace tavix {

std::string UnixPathToDos(std::string_view path) {
  const bool dosForm = path.find('\\') != std::string_view::npos ||
                       (path.size() >= 2 && path[1] == ':' &&
                        ((path[0] | 32) >= 'a' && (path[0] | 32) <= 'z'));
  std::string out(path);
  if (dosForm) return out;
  for (char& c : out)
    if (c == '/') c = '\\';
  if (!out.empty() && out[0] == '\\') out = "C:" + out;
  return out;
}

LinuxCommandLine ParseLinuxCommandLine(const std::vector<std::string>& args,
                                       const std::function<bool(const std::string&)>& pathExists) {
  LinuxCommandLine cl;
  std::string spec;
  bool haveSpec = false;
  std::string option;
  bool optionsDone = false;
  for (const std::string& a : args) {
    if (!optionsDone && a.size() > 1 && a[0] == '-') {
      if (a == "--") optionsDone = true;
      else if (a == "-h" || a == "--help") cl.action = LinuxCommandLine::kHelp;
      else if (a == "--version") {
        if (cl.action == LinuxCommandLine::kRun) cl.action = LinuxCommandLine::kVersion;
      } else if (a == "--no-mouse") cl.noMouse = true;
      else if (a == "-m" || a == "--mono") option = "/M";
      else {
        cl.action = LinuxCommandLine::kUsageError;
        cl.error = "unknown option '" + a + "' (try --help)";
        return cl;
      }
      continue;
    }
    if (a.size() > 1 && a[0] == '/' && !pathExists(a)) {
      if (option.empty()) option = a;  // the DOS switch, /M
      continue;
    }
    if (!haveSpec) {
      spec = UnixPathToDos(a);
      haveSpec = true;
    }
  }
  cl.tail = spec;
  if (!option.empty()) cl.tail += (spec.empty() ? "" : " ") + option;
  return cl;
}

std::string UsageText() {
  return "Usage: tavix [FILESPEC] [/M]\n"
         "View a PCBoard display file in its colours, export it as ANSI or ASCII, and mend\n"
         "its ending. FILESPEC may be a Unix path (gen/welcome), a DOS path (C:\\BBS\\*.PCB)\n"
         "or contain wildcards; without a single existing file a file dialog opens.\n"
         "\n"
         "  -m, --mono, /M   show document text in mono\n"
         "  --no-mouse       do not use the mouse\n"
         "  -h, --help       show this help and exit\n"
         "  --version        show the version and exit\n"
         "\n"
         "Exit status: 0 after the user's exits, 1 after a failed load of a file named on the\n"
         "command line, 2 for a usage error or an unsuitable terminal.\n";
}

}  // namespace tavix
