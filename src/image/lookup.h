// The lookup of an embedded file by name, as the generated accessor does it.
//
// <prefix>GetFileBuffer hands the name to bsearch over the records with
// vtx.h's stricmp as the comparison (A to Z read as a to z, bytes unsigned;
// rescatLookupCompare).  This is the same binary search, probing the middle
// record (low + high) / 2 of what is left as the C library's bsearch does, so
// that of names that fold alike it finds the one the accessor finds.
#pragma once

#include <cstdint>

#include "image/layout.h"
#include "image/reader.h"

// Looks name up among the records of image, which has passed the checks.
// 1 with *index and *record set when a record's name compares equal, 0 when
// none does, -1 when a read failed (see rescatReadAt).
int rescatLookupName(rescatImage* image, const char* name, std::uint32_t* index, rescatFR* record);
