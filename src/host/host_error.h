// The record a failing host service fills, its failure codes, and the texts
// of the operating system's error numbers.
#pragma once

#include <cstddef>
#include <cstdint>

// The record a failing service fills.  216 bytes; the caller owns it, clears
// `code_hostError` and the first byte of `info_hostError` before a call or a
// series of calls, and reads it only after a failure.
struct hostError {
  std::int32_t code_hostError;    // 0 when cleared; see HOST_ERROR_*
  char message_hostError[33];     // short message text
  char detail_hostError[13];      // the failing system call
  char info_hostError[162];       // additional information: usually the path
  std::uint32_t oserr_hostError;  // the operating system's error number
};

// Failure codes.
inline constexpr std::int32_t HOST_ERROR_INTERNAL = -1;  // misuse or internal fault of the host
inline constexpr std::int32_t HOST_ERROR_SYSTEM = -2;    // a system call failed; see oserr
inline constexpr std::int32_t HOST_ERROR_STAT = -5;      // with "stat failed": status unreadable
inline constexpr std::int32_t HOST_ERROR_LOOP = -6;      // a directory already being enumerated
inline constexpr std::int32_t HOST_ERROR_TOO_LONG = -7;  // a path longer than the system can reach
inline constexpr std::int32_t HOST_ERROR_DANGLING = -8;  // with "stat failed": a link to nothing

// The short symbolic name of an operating-system error ("ENOENT"), cut to
// fit size bytes.
void hostOsErrorText(std::uint32_t oserr, char* buffer, std::size_t size);
// The long message of an operating-system error, cut to fit size bytes.
// 1 when it wrote one, 0 when there is none (for instance for 0).
int hostOsErrorMessage(std::uint32_t oserr, char* buffer, std::size_t size);
// 1 when oserr says that the file named does not exist (or no longer does:
// it vanished between the directory's listing and its status call), else 0.
int hostOsErrorIsMissing(std::uint32_t oserr);
