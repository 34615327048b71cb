// The faults tests plan through the host seam: failed calls with their
// records, planned answers and planned texts; and what the seam counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/host_error.h"
#include "host/host_seam.h"

// A record as a failed system call fills it, for planning faults: "planned
// failure", the call's name as detail, "planned" as information, EIO.
hostError rescatPlannedError(const char* detail, std::int32_t code = HOST_ERROR_SYSTEM);
// The message lines the tool prints for err, with this host's name and
// text for its error number.
std::string rescatRecordLines(const hostError& err);
// The lines of rescatPlannedError(detail).
std::string rescatPlannedLines(const char* detail);

// Each builder plans calls nth to nth + times - 1 of call (times 0: every
// call from nth on), as hostSeamFault counts them.

// The calls fail and fill the caller's record with err.
hostFault rescatFailing(hostCall call, int nth, const hostError& err, int times = 1);
// The calls fail with rescatPlannedError(detail, code).
hostFault rescatPlannedFailure(hostCall call, int nth, const char* detail,
                               std::int32_t code = HOST_ERROR_SYSTEM);
// The calls answer result instead of the system.
hostFault rescatAnswering(hostCall call, int nth, std::int64_t result, int times = 1);
// The calls give text instead of the system's (none: the service's failure
// answer), with its length as the result.
hostFault rescatGiving(hostCall call, int nth, const std::optional<std::string>& text,
                       int times = 1);
// Call nth gives text but answers result: a length other than the text's
// own, as a host may report it.
hostFault rescatGivingAs(hostCall call, int nth, const std::string& text, std::int64_t result);
// hostTzFileLocate call nth locates path, a file of size bytes.
hostFault rescatLocating(int nth, const std::string& path, std::uint32_t size);

// How often the seam has seen call.
int rescatCalls(const hostSeam& seam, hostCall call);
