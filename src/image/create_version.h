// The version check of a stored image: an array is stored, and read back as
// stored, only by the client library's version that made it.
#pragma once

#include <cstdint>

#include "diagnostics/failure.h"

// Whether createVersion, the header's create version, is this host's
// library version (hostLibVersion).
bool rescatVersionMatches(std::uint32_t createVersion);

// rescatVersionMatches as the store says it: false, with the "version
// mismatch" line naming both versions, when they differ.
bool rescatCheckCreateVersion(std::uint32_t createVersion, rescatFailure* failure);
