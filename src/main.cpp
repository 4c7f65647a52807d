// Provisional entry point until the terminal backend lands.
#include <cstdio>

int main() {
  std::fputs("tavix: not ready\n", stderr);
  return 2;
}
