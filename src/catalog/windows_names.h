// Names the walk cannot hand on where the host takes names by Windows'
// rules: Win32 would open another file by them, a device, or nothing.
#pragma once

#include <string_view>

// Why Windows cannot open the entry name (one component, as the enumeration
// gave it) by that name, as the rest of a sentence about it ("ends with a
// point or a space, which Win32 drops"), or null when it can, for "." and
// "..", and when the host does not take names by Windows' rules.
const char* rescatUnopenableName(std::string_view name);
