// The fit rule that the store checks before its first write and
// `rescat-inspect check` reports: on catalogs made for each case, every
// field of the verdict.
#include "image/fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/name_catalog.h"

namespace {

// Two files, a.msb and b.msb, in that order: 32 bytes of records and 12 of
// names, so that the data starts 48 bytes after SrcOff, 80 from the marker.
// A file's end is counted from the marker's first byte.
TEST(FitRule, EveryByteStoredLiesInsideTheArrayAndAnEmptyFileTakesNone) {
  struct fitCase {
    const char* name;
    std::uint32_t numFiles;
    std::uint32_t arrSize;
    std::uint32_t sizeA;
    std::uint32_t sizeB;
    rescatFit expected;
  };
  const std::vector<fitCase> cases = {
      // ARRSIZE 21: a ends at byte 84, the array's last; b would go at 88,
      // past it, but has no byte to write.  The layout's total counts b's
      // place all the same, so the array has no room left.
      {"an empty file after one that ends the array",
       2,
       21,
       4,
       0,
       {.kind_rescatFit = rescatFitKind::fits, .total_rescatFit = 88, .capacity_rescatFit = 84}},
      {"an empty file in front", 2, 21, 0, 4, {.total_rescatFit = 88, .capacity_rescatFit = 84}},
      {"one byte more",
       2,
       21,
       5,
       0,
       {.kind_rescatFit = rescatFitKind::data,
        .need_rescatFit = 85,
        .have_rescatFit = 84,
        .first_rescatFit = 0,
        .offset_rescatFit = 48,
        .size_rescatFit = 5,
        .total_rescatFit = 88,
        .capacity_rescatFit = 84}},
      // The first file that does not fit is named; the need runs to the
      // end of the one that ends furthest (b: 32 + 64 + 8).
      {"both past the array",
       2,
       22,
       9,
       8,
       {.kind_rescatFit = rescatFitKind::data,
        .need_rescatFit = 104,
        .have_rescatFit = 88,
        .first_rescatFit = 0,
        .offset_rescatFit = 48,
        .size_rescatFit = 9,
        .total_rescatFit = 104,
        .capacity_rescatFit = 88}},
      {"another count",
       3,
       22,
       4,
       0,
       {.kind_rescatFit = rescatFitKind::count,
        .need_rescatFit = 2,
        .have_rescatFit = 3,
        .total_rescatFit = 88,
        .capacity_rescatFit = 88}},
      {"names past the array",
       2,
       18,
       0,
       0,
       {.kind_rescatFit = rescatFitKind::names,
        .need_rescatFit = 76,
        .have_rescatFit = 72,
        .total_rescatFit = 80,
        .capacity_rescatFit = 72}},
  };
  const rescatNameCatalog files({"a.msb", "b.msb"});
  const std::uint32_t order[] = {0, 1};
  for (const fitCase& c : cases) {
    SCOPED_TRACE(c.name);
    files.catalog->size_rescatCatalog[0] = c.sizeA;
    files.catalog->size_rescatCatalog[1] = c.sizeB;
    const rescatFit fit = rescatCheckFit(c.numFiles, c.arrSize, files.catalog, order);
    EXPECT_EQ(fit.kind_rescatFit, c.expected.kind_rescatFit);
    EXPECT_EQ(fit.need_rescatFit, c.expected.need_rescatFit);
    EXPECT_EQ(fit.have_rescatFit, c.expected.have_rescatFit);
    EXPECT_EQ(fit.first_rescatFit, c.expected.first_rescatFit);
    EXPECT_EQ(fit.offset_rescatFit, c.expected.offset_rescatFit);
    EXPECT_EQ(fit.size_rescatFit, c.expected.size_rescatFit);
    EXPECT_EQ(fit.total_rescatFit, c.expected.total_rescatFit);
    EXPECT_EQ(fit.capacity_rescatFit, c.expected.capacity_rescatFit);
  }
}

}  // namespace
