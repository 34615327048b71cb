#include <cstdio>

#include "driver/driver.h"

int main(int argc, char** argv) {
  const int status = rescatMain(argc, argv);
  // Everything the tool says, the generated source and the listing included,
  // goes to standard output: a full disk there must not pass for success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("Error: cannot write to standard output\n", stderr);
    return status != 0 ? status : 1;
  }
  return status;
}
