#include "diagnostics/arguments.h"

#include <cstring>

#include "diagnostics/fatal.h"
#include "diagnostics/limits.h"
#include "diagnostics/messages.h"

void rescatCheckArguments(int argc, char** argv, const rescatArgSpec& expected) {
  // -c writes its source to standard output, so its complaints go to
  // standard error where they cannot end up inside the generated file.
  if (expected.toStderr_rescatArgSpec) {
    rescatSetMessageStream(HOST_STDERR);
  }
  if (argc < expected.minArgc_rescatArgSpec) {
    rescatFatal(nullptr, "Error: too few arguments (argc >= %d does not hold)\n",
                expected.minArgc_rescatArgSpec);
  }
  for (int i = 0; i < expected.checked_rescatArgSpec && 2 + i < argc; ++i) {
    if (std::strlen(argv[2 + i]) >= static_cast<std::size_t>(RESCAT_MAX_FILENAME)) {
      rescatFatal(nullptr, "Error: the %s is too long (strlen(argv[%d]) < %d does not hold)\n",
                  expected.names_rescatArgSpec[i], 2 + i, RESCAT_MAX_FILENAME);
    }
  }
  rescatSetMessageStream(HOST_STDOUT);
}
