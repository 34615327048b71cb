#include "diagnostics/fatal.h"

#include <string_view>

#include "diagnostics/diagnostics.h"
#include "diagnostics/hints.h"

namespace {

// Each line of hint as a hint line of its own.
void hintLines(std::string_view hint) {
  for (std::string_view rest = hint; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rescatHint("%.*s", static_cast<int>(line.size()), line.data());
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

void write(int stream, const std::string& text) {
  hostWrite(stream, text.data(), text.size());
}

}  // namespace

void rescatPrintFailure(const rescatFailure& failure, int stream) {
  if (failure.twice_rescatFailure) {
    write(HOST_STDOUT, failure.message_rescatFailure);
    // The log's copy is complete before the second one starts.
    hostFlush(HOST_STDOUT);
    write(HOST_STDERR, failure.message_rescatFailure);
  } else {
    write(stream, failure.message_rescatFailure);
    if (failure.recorded_rescatFailure) {
      rescatPrintError(&failure.record_rescatFailure, stream);
    }
  }
  hintLines(failure.hint_rescatFailure);
}

int rescatFatal(const rescatFailure& failure, int stream) {
  rescatPrintFailure(failure, stream);
  return RESCAT_FATAL_STATUS;
}
