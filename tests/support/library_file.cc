/*
 * Two byte strings are compared whole first; only on a mismatch is the first differing offset
 * sought and a short excerpt from there printed.
 */
#include "support/library_file.h"

#include <algorithm>
#include <string>

testing::AssertionResult rescatSameBytes(std::string_view actual, std::string_view expected,
                                         std::optional<std::size_t> marker) {
  if (actual == expected) {
    return testing::AssertionSuccess();
  }
  const auto a =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
  const auto at = static_cast<std::size_t>(a - actual.begin());
  auto around = [at](std::string_view bytes) {
    // at is at most the length of either string, so substr cannot throw; if one is a prefix of the
    // other, the shorter prints as "".
    return testing::PrintToString(std::string(bytes.substr(at, 24)));
  };
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "sizes " << actual.size() << " and " << expected.size() << ", first difference at "
          << at;
  if (marker) {
    failure << " (" << static_cast<long long>(at) - static_cast<long long>(*marker)
            << " from the marker)";
  }
  return failure << ": actual " << around(actual) << ", expected " << around(expected);
}
