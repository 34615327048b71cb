#include <cstdio>

#include "diagnostics/fatal.h"
#include "driver/driver.h"

// The one place the run ends: every mode returns its status here.
int main(int argc, char** argv) {
  const int status = rescatMain(argc, argv);
  // Everything the tool says, the generated source and the listing included,
  // goes to standard output: a full disk there must not pass for success.
  // A mode that failed has said why, and its status already says so.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    if (status == RESCAT_FATAL_STATUS) {
      return status;
    }
    std::fputs("Error: cannot write to standard output\n", stderr);
    return status != 0 ? status : 1;
  }
  return status;
}
