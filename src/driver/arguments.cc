#include "driver/arguments.h"

#include <cstring>

#include "diagnostics/hints.h"
#include "diagnostics/limits.h"

bool rescatCheckArguments(int argc, char** argv, const rescatArgSpec& expected,
                          const rescatSink& sink, rescatFailure* failure) {
  if (argc < expected.minArgc_rescatArgSpec) {
    return rescatFail(failure, nullptr, "Error: too few arguments (argc >= %d does not hold)\n",
                      expected.minArgc_rescatArgSpec);
  }
  for (int i = 0; i < expected.checked_rescatArgSpec && 2 + i < argc; ++i) {
    if (std::strlen(argv[2 + i]) >= static_cast<std::size_t>(RESCAT_MAX_FILENAME)) {
      return rescatFail(failure, nullptr,
                        "Error: the %s is too long (strlen(argv[%d]) < %d does not hold)\n",
                        expected.names_rescatArgSpec[i], 2 + i, RESCAT_MAX_FILENAME);
    }
  }
  const int read = 2 + expected.checked_rescatArgSpec;
  if (argc > read) {
    char last[RESCAT_SHOWN_TEXT];
    rescatShowText(argv[read - 1], last);
    const int ignored = argc - read;
    rescatWarningOn(sink, "%d argument%s after \"%s\" %s ignored; quote each list as one argument",
                    ignored, ignored == 1 ? "" : "s", last, ignored == 1 ? "is" : "are");
  }
  return true;
}
