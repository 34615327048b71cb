// The file-virtualisation layer's start and mode, the version texts and the
// system description.
#pragma once

#include <cstddef>
#include <cstdint>

// hostVfsInit's failure number: Roamer mode, and the program's own directory
// cannot be found.
inline constexpr int HOST_VFS_NO_PROGRAM_DIRECTORY = 9;

// Starts the file-virtualisation layer.  0, or a failure number.
int hostVfsInit(int flags);
// Nonzero in Roamer mode: no product home (ZENTRA_HOME unset or empty).
int hostVfsMode(const char* product, int a, int b);
// The version banner, with its own line ends; null when unavailable.
const char* hostVersionBanner();
// The version string ("1.0.0.0.0"); null when unavailable.
const char* hostVersionString(int form);
// The licence notice; null when unavailable.
const char* hostLicenceText();
// The host's 32-bit version number.
std::uint32_t hostLibVersion();
// Line index of the system description (from 0) into buffer (size bytes,
// terminated when it fits), each line with its own line end.  The line's
// length, 0 after the last line.
int hostSysInfoLine(int index, char* buffer, std::size_t size);
// The number of processors this process may run on (the system's affinity
// where it has one), at least 1: how many threads work in parallel pays.
int hostProcessorCount();
