// The image layout that both phases and the generated accessors share.
#include "image/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

TEST(LayoutTest, TheMarkerBytesAreItsWordsLeastSignificantFirst) {
  std::array<std::uint8_t, RESCAT_PATLEN> bytes{};
  for (std::size_t i = 0; i < RESCAT_PATTERN.size(); ++i) {
    rescatPutWord(bytes.data() + 4 * i, RESCAT_PATTERN[i]);
    EXPECT_EQ(rescatGetWord(RESCAT_PATTERN_BYTES.data() + 4 * i), RESCAT_PATTERN[i]);
  }
  EXPECT_EQ(bytes, RESCAT_PATTERN_BYTES);
  // The marker search relies on its first byte occurring nowhere else in it.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), bytes[0]), 1);
}

struct totalsCase {
  std::vector<std::string_view> names;
  std::vector<std::uint64_t> sizes;
  std::uint64_t totalBytes;
};

TEST(LayoutTest, TheImageSizeFollowsFromCountNamesAndSizes) {
  const totalsCase cases[] = {
      {{}, {}, 32},
      {{"a\\b.msb"}, {5}, 64},
      {{"x.nlb", "y.msb"}, {0, 9}, 96},
      {{"a.msb", "bb.msb"}, {100, 13}, 200},
      {{"a.msb"}, {8}, 32 + 16 + 8 + 8},
      // Past 4 GiB the sum goes on instead of wrapping to a small image.
      {{"a", "b", "c"}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, 32 + 48 + 8 + 3 * 0x80000000ull},
  };
  for (const totalsCase& c : cases) {
    rescatImageTotals totals;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      rescatCountFile(totals, c.names[i].size(), c.sizes[i]);
    }
    const std::uint64_t totalBytes = rescatTotalBytes(totals);
    EXPECT_EQ(totalBytes, c.totalBytes);
    EXPECT_EQ(totalBytes % 8, 0u);
    if (totalBytes <= RESCAT_MAX_IMAGE_BYTES) {
      EXPECT_EQ(4ull * rescatArraySize(static_cast<std::uint32_t>(totalBytes)), totalBytes);
    }
  }
  EXPECT_EQ(rescatArraySize(static_cast<std::uint32_t>(RESCAT_MAX_IMAGE_BYTES)), 0x3FFFFFFEu);
}

}  // namespace
