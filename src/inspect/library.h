// The library file that every subcommand reads: opened, its image taken and,
// for the subcommands that rely on its records, checked whole first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics/limits.h"
#include "image/reader.h"

// What a pass through the records found.
struct rescatInspectPass {
  int findings_rescatInspectPass = 0;  // checks failed, the header's included
  // The bytes the stored image uses, as the store's report counts its
  // totalBytes: marker, header, records, names padded to 8, contents.
  std::uint64_t usedBytes_rescatInspectPass = 0;
  std::uint64_t nameBytes_rescatInspectPass = 0;  // the names with their terminators
};

// Opens the library at path into image.  False, said, when the file cannot
// be read or holds no array.
bool rescatInspectOpen(const char* path, rescatImage* image);

// Whether the array lies inside the section of the library that holds its
// marker, as `rescat -s` requires before it writes (image/array_section.h).
// False, said, when it does not or the headers cannot be read; *why (when
// not null, RESCAT_ARRAY_PLACE_TEXT bytes) then holds what was said after
// "the array ".
bool rescatInspectArrayPlaced(const char* path, rescatImage* image, char* why);

// False, said, unless the image is stored.
bool rescatInspectNeedStored(const char* path, const rescatImage& image);

// A new pass: the header and the records area counted.
rescatInspectPass rescatInspectStartPass(const rescatImage& image);

// The most findings one pass can have: the header's and one per record.
inline constexpr std::size_t RESCAT_INSPECT_MAX_FINDINGS = 4 + RESCAT_MAX_FILES;

// The checks of a stored image, header and every record, each finding said
// and, when kept is not null (RESCAT_INSPECT_MAX_FINDINGS entries), kept there
// in order.  False when a read failed (said); the count is in pass.
bool rescatInspectVerify(const char* path, rescatImage* image, rescatRecordCursor* cursor,
                         rescatInspectPass* pass, rescatImageFinding* kept);
