#include "driver/arguments.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "catalog/catalog.h"
#include "host/host.h"

namespace {

// -c writes its source to standard output, so its complaints go to standard
// error where they cannot end up inside the generated file.
__attribute__((format(printf, 2, 3))) void complain(bool toStderr, const char* format, ...) {
  char line[256];
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (toStderr) {
    std::fputs(line, stderr);
  } else {
    hostPrintf("%s", line);
  }
  hostExit(1);
}

}  // namespace

void rescatCheckArguments(int argc, char** argv, const rescatArgSpec& expected) {
  if (argc < expected.minArgc_rescatArgSpec) {
    complain(expected.toStderr_rescatArgSpec,
             "Error: too few arguments (argc >= %d does not hold)\n",
             expected.minArgc_rescatArgSpec);
  }
  for (int i = 0; i < expected.checked_rescatArgSpec && 2 + i < argc; ++i) {
    if (std::strlen(argv[2 + i]) >= static_cast<std::size_t>(RESCAT_MAX_FILENAME)) {
      complain(expected.toStderr_rescatArgSpec,
               "Error: the %s is too long (strlen(argv[%d]) < %d does not hold)\n",
               expected.names_rescatArgSpec[i], 2 + i, RESCAT_MAX_FILENAME);
    }
  }
}
