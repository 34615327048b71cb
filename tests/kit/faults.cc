#include "kit/faults.h"

#include <cerrno>

#include "diagnostics/diagnostics.h"
#include "host/host_error.h"

hostError rescatPlannedError(const char* detail, std::int32_t code) {
  return hostSeamError(code, "planned failure", detail, "planned", EIO);
}

std::string rescatRecordLines(const hostError& err) {
  char text[RESCAT_ERROR_TEXT];
  rescatFormatError(&err, text);
  return text;
}

std::string rescatPlannedLines(const char* detail) {
  return rescatRecordLines(rescatPlannedError(detail));
}

hostFault rescatFailing(hostCall call, int nth, const hostError& err, int times) {
  hostFault fault = hostSeamFault(call, nth, times);
  fault.error_hostFault = err;
  return fault;
}

hostFault rescatPlannedFailure(hostCall call, int nth, const char* detail, std::int32_t code) {
  return rescatFailing(call, nth, rescatPlannedError(detail, code));
}

hostFault rescatAnswering(hostCall call, int nth, std::int64_t result, int times) {
  hostFault fault = hostSeamFault(call, nth, times);
  fault.result_hostFault = result;
  return fault;
}

hostFault rescatGiving(hostCall call, int nth, const std::optional<std::string>& text, int times) {
  hostFault fault = hostSeamFault(call, nth, times);
  fault.text_hostFault = text;
  return fault;
}

// The result is set after rescatGiving has planned the text, so it can differ from the text's
// length.
hostFault rescatGivingAs(hostCall call, int nth, const std::string& text, std::int64_t result) {
  hostFault fault = rescatGiving(call, nth, text);
  fault.result_hostFault = result;
  return fault;
}

hostFault rescatLocating(int nth, const std::string& path, std::uint32_t size) {
  hostFault fault = rescatGiving(hostCall::tzFileLocate, nth, path);
  fault.size_hostFault = size;
  return fault;
}

int rescatCalls(const hostSeam& seam, hostCall call) {
  return seam.calls_hostSeam[static_cast<std::size_t>(call)];
}
