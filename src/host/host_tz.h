// The lookup of the two time zone files.
#pragma once

#include <cstddef>
#include <cstdint>

// Time zone file selectors and the lookup's success value.
inline constexpr int HOST_TZ_SMALL = 1;
inline constexpr int HOST_TZ_LARGE = 2;
inline constexpr int HOST_TZ_LOCATED = 8;  // hostTzFileLocate results below this are failures

// Time zone lookup failure numbers (results of hostTzFileLocate below 8).
inline constexpr int HOST_TZ_BAD_SELECTOR = 1;  // selector neither 1 nor 2, or no buffer
inline constexpr int HOST_TZ_NO_HOME = 2;       // Roamer mode: the program's directory is unknown
inline constexpr int HOST_TZ_BAD_NAME = 3;      // ZEN_TZFILE is not a plain file name
inline constexpr int HOST_TZ_TOO_LONG = 4;      // the path does not fit the buffer
inline constexpr int HOST_TZ_MISSING = 5;       // no such file
inline constexpr int HOST_TZ_NOT_FILE = 6;      // not a regular, readable file
inline constexpr int HOST_TZ_TOO_LARGE = 7;     // 4 GiB or more

// Locates the small (HOST_TZ_SMALL) or large (HOST_TZ_LARGE) time zone
// file.  On success the full path is in buffer (size bytes), its size in
// *fileSize, and the result is HOST_TZ_LOCATED; otherwise one of the
// HOST_TZ_* failure numbers.  After HOST_TZ_MISSING, HOST_TZ_NOT_FILE and
// HOST_TZ_TOO_LARGE the buffer holds the path that was tried, when it fits;
// after any other failure it is untouched.
int hostTzFileLocate(int which, char* buffer, std::size_t size, std::uint32_t* fileSize);
