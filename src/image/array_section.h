// Whether the array lies inside the section of the library that holds its
// marker (image/library_sections.h): the store writes nothing outside it,
// and rescat-inspect says the same of a library it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/host_error.h"
#include "host/host_file.h"

// rescatCheckArraySection's results.
enum class rescatArrayPlace : int {
  fits,        // inside its section, or the file is neither ELF nor PE
  refused,     // why holds the reason
  unreadable,  // a read failed (err holds its record, cleared for a short read)
};

// The room rescatCheckArraySection's reason needs.
inline constexpr std::size_t RESCAT_ARRAY_PLACE_TEXT = 512;

// Checks the array of bytes bytes whose marker lies at start of file (of
// fileSize bytes, the array inside it): refused when the section that holds
// the marker (the loadable segment, for an ELF file without section
// headers) ends before the array, holds code or has no bytes in the file,
// when no section holds it, or when the header tables are damaged.  why
// (RESCAT_ARRAY_PLACE_TEXT bytes) then holds a clause that follows "the
// array in <library> ": "runs past the end of its section 8 (.rodata): ...".
// Reads only the headers; the file's position is left anywhere.
// head: the file's first bytes as the marker scan read them
// (rescatFindHolder), so that a file that is neither costs no read.
rescatArrayPlace rescatCheckArraySection(hostFile* file, std::uint64_t fileSize,
                                         std::span<const std::uint8_t> head, std::uint64_t start,
                                         std::uint64_t bytes, char* why, hostError* err);
