#include "image/name_folding.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/name_order.h"

bool rescatCheckNameFolding(const rescatCatalog* catalog, rescatFailure* failure) {
  // In image order the names that fold alike are next to each other, ordered
  // by their raw bytes, so a pair that differs is always a neighbouring one.
  std::vector<std::uint32_t> order(catalog->count_rescatCatalog);
  rescatSortNames(catalog, order);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const char* before = catalog->name_rescatCatalog[order[i - 1]];
    const char* after = catalog->name_rescatCatalog[order[i]];
    if (rescatLookupCompare(before, after) == 0 && std::strcmp(before, after) != 0) {
      return rescatFail(failure, nullptr,
                        "Error: The names %s and %s differ only in the case of A to Z, which "
                        "the library's lookup does not tell apart, so one of the two files "
                        "could never be read; rename one\n",
                        before, after);
    }
  }
  return true;
}
