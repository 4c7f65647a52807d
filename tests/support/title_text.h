#pragma once
#include <string>
#include <string_view>

namespace tavix::testing {

// What row 1 shows before the file name, in code page 437: the program's name and version in
// 12 columns, then the credit between two squares; 38 characters in all.
inline std::string ExpectedTitleText() {
  std::string t = "Tavix " TAVIX_VERSION;
  if (std::string_view(TAVIX_BETA).size() > 0) t += " \xE1" TAVIX_BETA;
  t.resize(12, ' ');
  return t + " \xFE (c) Tavix developers \xFE ";
}

}  // namespace tavix::testing
