// Text and path helpers that need no system: formatting into a buffer,
// searching, comparing without case, and splitting a path.
#pragma once

#include <cstddef>

#include "host/host_printf.h"

// Size of each buffer that hostPathSplit fills.
inline constexpr std::size_t HOST_PATH_PART = 255;

// snprintf into buffer (size bytes, always terminated).  Returns the length
// of the complete text, which may exceed size - 1 when it was cut.
int hostFormat(char* buffer, std::size_t size, const char* format, ...) HOST_PRINTF_LIKE(3, 4);

// 0-based position of the first occurrence of pattern in the first length
// bytes of text, or -1.
int hostStrFind(const char* text, std::size_t length, const char* pattern,
                std::size_t patternLength);
// 0 when the first count bytes of a and b agree, ASCII case ignored; else
// the sign of the first difference after folding.
int hostMemCaseCompare(const void* a, const void* b, std::size_t count);
// Splits path into its base name, directory, extension (without its point)
// and volume, each into a buffer of HOST_PATH_PART bytes, cut to fit.
void hostPathSplit(char* base, char* directory, char* extension, char* volume, const char* path);
