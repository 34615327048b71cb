#include "diagnostics/fatal.h"

#include <string_view>

#include "diagnostics/diagnostics.h"
#include "diagnostics/hints.h"
#include "host/host_console.h"
#include "host/host_exit.h"

namespace {

// Each line of hint as a hint line of its own.
void hintLines(const rescatSink& sink, std::string_view hint) {
  for (std::string_view rest = hint; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rescatHintOn(sink, "%.*s", static_cast<int>(line.size()), line.data());
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

void write(int stream, const std::string& text) {
  hostWrite(stream, text.data(), text.size());
}

}  // namespace

void rescatPrintFailure(const rescatFailure& failure, const rescatSink& sink) {
  if (failure.twice_rescatFailure) {
    write(HOST_STDOUT, failure.message_rescatFailure);
    // The log's copy is complete before the second one starts.
    hostFlush(HOST_STDOUT);
    write(HOST_STDERR, failure.message_rescatFailure);
  } else {
    write(sink.messages_rescatSink, failure.message_rescatFailure);
    if (failure.recorded_rescatFailure) {
      rescatPrintError(&failure.record_rescatFailure, sink.messages_rescatSink);
    }
  }
  hintLines(sink, failure.hint_rescatFailure);
}

void rescatPrintFailure(const rescatFailure& failure, int stream) {
  rescatPrintFailure(failure, rescatSink{stream, HOST_STDERR});
}

int rescatFailureStatus(const rescatFailure& failure, const rescatSink& sink) {
  rescatPrintFailure(failure, sink);
  return RESCAT_FATAL_STATUS;
}

int rescatFailureStatus(const rescatFailure& failure, int stream) {
  return rescatFailureStatus(failure, rescatSink{stream, HOST_STDERR});
}
