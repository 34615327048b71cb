// Headroom: room reserved in the array beyond what the files need, so that a
// file that grows, shrinks or is renamed is stored in place by `rescat -s`
// alone, without a new source, compile and link.  Asked for with
// RESCAT_HEADROOM: a percentage of the need ("25%") or a size in bytes with
// an optional K, M or G (powers of 1024: "64K", "1M", "4096").
#pragma once

#include <cstdint>

#include "diagnostics/failure.h"

// The variable both phases read.
inline constexpr const char* RESCAT_HEADROOM_VARIABLE = "RESCAT_HEADROOM";

// A headroom as the variable gives it.
struct rescatHeadroom {
  bool set_rescatHeadroom = false;          // the variable is set and not empty
  bool percent_rescatHeadroom = false;      // amount is a percentage of the need
  std::uint64_t amount_rescatHeadroom = 0;  // percent, or bytes
  char text_rescatHeadroom[32] = {};        // the value as given, for messages
};

// Parses text: digits, then nothing, "%", or one of K, M, G (either case).
// False, with the failure's message, for anything else, and for a size past
// what an image can hold (RESCAT_MAX_IMAGE_BYTES).
bool rescatParseHeadroom(const char* text, rescatHeadroom* headroom, rescatFailure* failure);

// Reads RESCAT_HEADROOM into headroom: not set (and true) when the variable
// is unset or empty.  False, with the failure's message, for a value that
// does not parse.
bool rescatHeadroomRequested(rescatHeadroom* headroom, rescatFailure* failure);

// The bytes of headroom for an image whose files need need bytes, rounded up
// as the layout rounds (a multiple of 8).  0 when none is set.
std::uint64_t rescatHeadroomBytes(const rescatHeadroom& headroom, std::uint64_t need);
