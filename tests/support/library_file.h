// Library files compared as GoogleTest assertions: by their first
// difference, not dumped.  The library files themselves are made with
// kit/library_bytes.h.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "kit/library_bytes.h"

// Whether actual holds the bytes of expected.  Library files are compared
// by their first difference, not dumped: the sizes, where they first
// differ (also counted from marker when it is given) and what each holds
// there.
testing::AssertionResult rescatSameBytes(std::string_view actual, std::string_view expected,
                                         std::optional<std::size_t> marker = std::nullopt);
