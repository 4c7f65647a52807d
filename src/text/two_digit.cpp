#include "text/two_digit.h"

namespace tavix {

std::string TwoDigitField(int n) {
  const std::string text = "0" + std::to_string(n);
  return text.substr(text.size() - 2);
}

}  // namespace tavix
