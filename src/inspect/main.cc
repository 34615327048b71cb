#include <cstdio>

#include "inspect/inspect.h"

int main(int argc, char** argv) {
  const int status = rescatInspectMain(argc, argv);
  // A listing or a file's bytes that did not reach standard output in full
  // must not pass for success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("rescat-inspect: cannot write to standard output\n", stderr);
    return status != 0 ? status : 1;
  }
  return status;
}
