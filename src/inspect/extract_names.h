// The names that extract --all turns into paths below its directory: which
// ones it refuses, and when two would share a path.
//
// '\' and '/' both separate a name's components.  A name may not be absolute
// (a leading separator), begin with a drive letter ("C:"), or have an empty,
// "." or ".." component, so that every path stays below the directory.  With
// the Windows rules, a component may also not hold a byte that Windows file
// names cannot (below 0x20, or one of < > : " | ? *), end with a point or a
// space (Windows drops them) or be a device name (CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, CLOCK$, COM1 to COM9 and COM with a superscript one to
// three, LPT likewise, with or without an extension): each of those would
// name another file than the one asked for, or a device.
#pragma once

#include "host/host_names.h"

// Whether the rules of the platform that runs this are Windows'.
inline constexpr bool RESCAT_WINDOWS_NAMES = HOST_WINDOWS_NAMES;

// Why name cannot be extracted ("is absolute", "has a .. component", ...),
// or null when it can.
const char* rescatExtractRefusal(const char* name, bool windowsRules);

// The order of names as paths: component by component, the separators alike
// and before every other byte.  With the Windows rules A to Z read as a to z,
// and every byte outside ASCII alike: the file system folds more letters
// than A to Z, by the volume's own table, so two names that differ only
// outside ASCII may name one file there.  Below, at or above 0.
int rescatComparePaths(const char* a, const char* b, bool windowsRules);

// True when b lies below a as a path: b is a, a separator and more.  Then a
// would have to be a file and a directory at once.  In rescatComparePaths'
// order, a name with another below it is followed by one at once.
bool rescatPathHolds(const char* a, const char* b, bool windowsRules);

// With the Windows rules, whether a and b, which rescatComparePaths finds
// alike, differ in a byte outside ASCII: then they are only perhaps one file.
bool rescatDifferOutsideAscii(const char* a, const char* b);
