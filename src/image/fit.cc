/*
 * Replays the layout on the catalog's sizes to judge whether a tree fits an array. One pass over
 * order sums the totals, then the count, names and data checks follow, and the first to fail sets
 * the kind. The whole need and the capacity are stored before the checks, so every verdict carries
 * them.
 */
#include "image/fit.h"

#include <algorithm>
#include <cstring>

#include "image/layout.h"

rescatFit rescatCheckFit(std::uint32_t numFiles, std::uint32_t arrSize,
                         const rescatCatalog* catalog, std::span<const std::uint32_t> order) {
  rescatFit fit;
  const std::uint32_t n = catalog->count_rescatCatalog;
  const std::uint64_t capacity = 4 * std::uint64_t{arrSize};
  rescatImageTotals totals;
  for (std::uint32_t index : order) {
    rescatCountFile(totals, std::strlen(catalog->name_rescatCatalog[index]),
                    catalog->size_rescatCatalog[index]);
  }
  fit.total_rescatFit = rescatTotalBytes(totals);
  fit.capacity_rescatFit = capacity;
  if (numFiles != n) {
    fit.kind_rescatFit = rescatFitKind::count;
    fit.need_rescatFit = n;
    fit.have_rescatFit = numFiles;
    return fit;
  }
  const std::uint64_t namesEnd = RESCAT_SRC_OFF + rescatNamesEnd(totals);
  if (namesEnd > capacity) {
    fit.kind_rescatFit = rescatFitKind::names;
    fit.need_rescatFit = namesEnd;
    fit.have_rescatFit = capacity;
    return fit;
  }
  // Each file's contents go where the layout puts them; an empty file
  // takes no room, wherever it stands.
  std::uint64_t offset = rescatDataStart(totals);
  std::uint64_t need = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::uint64_t size = catalog->size_rescatCatalog[order[i]];
    // The end leaves out the file's padding: a single file "a" of 5 bytes starts at 24 and ends at
    // 32 + 24 + 5 = 61.
    const std::uint64_t end = RESCAT_SRC_OFF + offset + size;
    // Only the first file past the array is recorded, but the loop goes on so that need reaches
    // the furthest end.
    if (size > 0 && end > capacity && fit.kind_rescatFit == rescatFitKind::fits) {
      fit.kind_rescatFit = rescatFitKind::data;
      fit.first_rescatFit = static_cast<std::uint32_t>(i);
      fit.offset_rescatFit = offset;
      fit.size_rescatFit = size;
    }
    if (size > 0) {
      need = std::max(need, end);
    }
    offset += rescatAlign8(size);
  }
  if (fit.kind_rescatFit == rescatFitKind::data) {
    fit.need_rescatFit = need;
    fit.have_rescatFit = capacity;
  }
  return fit;
}
