#include "catalog/duplicates.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

// a before b in byte order with the two separators alike; 0 when they name
// the same path.
int comparePaths(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(isSeparator(a[i]) ? '/' : a[i]);
    const auto y = static_cast<unsigned char>(isSeparator(b[i]) ? '/' : b[i]);
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The entry (its index in entries) that cataloged each file, in catalog
// order: the entries' files follow one another in the catalog.
std::vector<std::size_t> entryOfEachFile(const rescatCatalog& catalog,
                                         const rescatEntryList& entries) {
  std::vector<std::size_t> owner(catalog.count_rescatCatalog,
                                 entries.entries_rescatEntryList.size());
  std::uint32_t file = 0;
  for (std::size_t e = 0; e < entries.entries_rescatEntryList.size(); ++e) {
    const std::uint32_t files = entries.entries_rescatEntryList[e].files_rescatEntryOutcome;
    for (std::uint32_t k = 0; k < files && file < catalog.count_rescatCatalog; ++k) {
      owner[file++] = e;
    }
  }
  return owner;
}

// "entry 2 (m/)", counting the list's entries from 1.
std::string entryText(const rescatEntryList& entries, std::size_t e) {
  if (e >= entries.entries_rescatEntryList.size()) {
    return "an entry";
  }
  return "entry " + std::to_string(e + 1) + " (" +
         entries.entries_rescatEntryList[e].entry_rescatEntryOutcome + ")";
}

}  // namespace

bool rescatCheckDuplicates(const rescatCatalog& catalog, const rescatEntryList& entries,
                           bool strict, rescatFailure* failure) {
  const std::uint32_t n = catalog.count_rescatCatalog;
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    order[i] = i;
  }
  const auto path = [&catalog](std::uint32_t i) {
    return std::string_view(catalog.name_rescatCatalog[i]);
  };
  // A walk most often gives its paths in this order already, each once.
  bool ascending = true;
  for (std::uint32_t k = 1; k < n && ascending; ++k) {
    ascending = comparePaths(path(k - 1), path(k)) < 0;
  }
  if (ascending) {
    return true;
  }
  std::stable_sort(order.begin(), order.end(), [&path](std::uint32_t x, std::uint32_t y) {
    return comparePaths(path(x), path(y)) < 0;
  });
  // Each path cataloged more than once, by its first two indexes.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> twice;
  for (std::uint32_t k = 1; k < n; ++k) {
    // A path three times over is said once, for its first two.
    if (comparePaths(path(order[k - 1]), path(order[k])) == 0 &&
        (k < 2 || comparePaths(path(order[k - 2]), path(order[k])) != 0)) {
      twice.emplace_back(order[k - 1], order[k]);
    }
  }
  if (twice.empty()) {
    return true;
  }
  // Said in catalog order.
  std::sort(twice.begin(), twice.end());
  const std::vector<std::size_t> owner = entryOfEachFile(catalog, entries);
  std::string message;
  for (const auto& [first, second] : twice) {
    message += "Error: The path ";
    message += path(first);
    message += " is cataloged twice, by the directory list's ";
    message += entryText(entries, owner[first]);
    message += " and its ";
    message += entryText(entries, owner[second]);
    message += "\n";
  }
  if (!strict) {
    return true;
  }
  return rescatFailHinted(failure, nullptr,
                          "RESCAT_STRICT is set, so a file the list names twice fails the run: the "
                          "image would hold two records of one name; list each file once",
                          "%s", message.c_str());
}
