#include "image/name_order.h"

#include <algorithm>
#include <cstring>

#include "host/host_text.h"

int rescatLookupCompare(const char* a, const char* b) {
  // Up to the shorter name's terminator, so a name that begins a longer one
  // sorts first; the host folds A-Z to a-z and nothing else.
  const std::size_t count = std::min(std::strlen(a), std::strlen(b)) + 1;
  return hostMemCaseCompare(a, b, count);
}

bool rescatNameBefore(const char* a, const char* b) {
  const int byLookup = rescatLookupCompare(a, b);
  // strcmp compares as unsigned char.
  return byLookup != 0 ? byLookup < 0 : std::strcmp(a, b) < 0;
}

void rescatSortNames(const rescatCatalog* catalog, std::span<std::uint32_t> order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = static_cast<std::uint32_t>(i);
  }
  std::stable_sort(order.begin(), order.end(), [catalog](std::uint32_t x, std::uint32_t y) {
    return rescatNameBefore(catalog->name_rescatCatalog[x], catalog->name_rescatCatalog[y]);
  });
}
