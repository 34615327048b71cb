#include "image/name_order.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char folded(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

int rescatLookupCompare(const char* a, const char* b) {
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  for (;; ++p, ++q) {
    const int c = folded(*p);
    const int d = folded(*q);
    if (c != d || c == 0) {
      return c - d;
    }
  }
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
