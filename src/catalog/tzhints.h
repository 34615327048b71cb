// What to tell the person who runs the build when the time zone files cannot
// be had: the path that was tried, where it came from, and what needs it.
// Paths are shown as the system reads them: on POSIX with '/' for every
// '\' that the host built them with or the catalog holds.
#pragma once

#include <cstddef>

// The room each hint text below needs.
inline constexpr std::size_t RESCAT_TZ_HINT = 2048;

// The hint after the time zone file n (HOST_TZ_SMALL, HOST_TZ_LARGE) could
// not be located: failure is hostTzFileLocate's number, tried the path it
// tried (empty when it got none that far), neededBy what needs the file.
// Written into hint (RESCAT_TZ_HINT bytes), which is returned.
const char* rescatTzLocateHint(int n, int failure, const char* tried, const char* neededBy,
                               char* hint);

// The hint after ZENTRA_HOME was found unset or empty where neededBy needs it.
const char* rescatTzHomeHint(const char* neededBy, char* hint);

// When the cataloged path cannot be opened from the working directory but
// lies below ZENTRA_HOME (the time zone entry's paths are relative to it),
// the hint that says so with both directories; otherwise null.
const char* rescatTzPlaceHint(const char* path, char* hint);
