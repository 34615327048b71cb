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

namespace {

// The host's fold: A-Z to a-z, nothing else.
constexpr unsigned char folded(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// rescatNameBefore in one pass: the folded bytes up to the shorter name's
// terminator, then, for names equal so, the bytes themselves.
bool nameBefore(const unsigned char* a, const unsigned char* b) {
  std::size_t i = 0;
  for (;; ++i) {
    const unsigned char x = folded(a[i]);
    const unsigned char y = folded(b[i]);
    if (x != y) {
      return x < y;
    }
    if (x == 0) {
      break;
    }
  }
  for (std::size_t j = 0; j < i; ++j) {
    if (a[j] != b[j]) {
      return a[j] < b[j];
    }
  }
  return false;
}

// The bytes that every name of the catalog begins with: the same in every
// comparison, so the sort starts behind them.
std::size_t sharedPrefix(const rescatCatalog* catalog) {
  if (catalog->count_rescatCatalog == 0) {
    return 0;
  }
  const char* first = catalog->name_rescatCatalog[0];
  std::size_t shared = std::strlen(first);
  for (std::uint32_t i = 1; i < catalog->count_rescatCatalog && shared > 0; ++i) {
    const char* name = catalog->name_rescatCatalog[i];
    std::size_t k = 0;
    while (k < shared && name[k] == first[k]) {
      ++k;
    }
    shared = k;
  }
  return shared;
}

}  // namespace

void rescatSortNames(const rescatCatalog* catalog, std::span<std::uint32_t> order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = static_cast<std::uint32_t>(i);
  }
  const std::size_t skip = sharedPrefix(catalog);
  const auto nameAt = [catalog, skip](std::uint32_t i) {
    return reinterpret_cast<const unsigned char*>(catalog->name_rescatCatalog[i]) + skip;
  };
  // A walk most often gives the names in this order already.
  bool inOrder = true;
  for (std::size_t i = 1; i < order.size() && inOrder; ++i) {
    inOrder = !nameBefore(nameAt(static_cast<std::uint32_t>(i)),
                          nameAt(static_cast<std::uint32_t>(i - 1)));
  }
  if (inOrder) {
    return;
  }
  std::stable_sort(order.begin(), order.end(), [catalog, skip](std::uint32_t x, std::uint32_t y) {
    return nameBefore(
        reinterpret_cast<const unsigned char*>(catalog->name_rescatCatalog[x]) + skip,
        reinterpret_cast<const unsigned char*>(catalog->name_rescatCatalog[y]) + skip);
  });
}
