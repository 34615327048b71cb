// File names as Windows reads them: what Win32 makes of a name before it
// opens it, so that a name it would read as another file, or as a device,
// is refused instead of cataloged, stored or extracted.
#pragma once

#include <string_view>

// Whether the host that runs this takes names by Windows' rules.
#ifdef _WIN32
inline constexpr bool HOST_WINDOWS_NAMES = true;
#else
inline constexpr bool HOST_WINDOWS_NAMES = false;
#endif

// What Windows makes of one component of a path (no separator in it).
enum class hostWindowsName : int {
  fine,          // opened by this name
  badByte,       // a byte below 0x20 or one of < > : " | ? *, which no name holds
                 // ('?' is also what a name outside the code page comes out as)
  pointOrSpace,  // ends with a point or a space, which Win32 drops
  device,        // CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM1-COM9, LPT1-LPT9
                 // and COM/LPT with a superscript one to three: the device, whatever
                 // the extension
};

// How Windows reads component.  A device is told as Win32 tells it: by the
// part in front of the first point, with the spaces at its end dropped, so
// "nul .msb" and "aux   .x.msb" are devices; A to Z count as a to z.
hostWindowsName hostWindowsNameOf(std::string_view component);
