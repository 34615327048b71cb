// Filling a host error record: the same on every platform.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/host_error.h"

// Copies text into a field, cut to fit and terminated.
void hostCopyField(std::span<char> field, std::string_view text);

// Copies a path into a field; a path too long for it keeps its last
// characters behind "...", since the end of a path tells the most.
void hostCopyInfo(std::span<char> field, std::string_view path);

// Fills err (when there is one) for a failure.
void hostFail(hostError* err, std::int32_t code, std::string_view message, std::string_view detail,
              std::string_view info, int oserr);

// A possibly null text as a view.
inline std::string_view hostTextOf(const char* text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}
