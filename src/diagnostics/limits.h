// The limits every layer above the host shares.
#pragma once

// Bound on the length of each string argument and of each cataloged path,
// terminator included.
inline constexpr int RESCAT_MAX_FILENAME = 8192;

// The most files one catalog, and so one image, holds.
inline constexpr int RESCAT_MAX_FILES = 4096;
