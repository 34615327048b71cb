#include "catalog/admission.h"

#include <cstring>
#include <string_view>

#include "catalog/separator.h"
#include "host/host_dir.h"
#include "host/host_memory.h"
#include "host/host_text.h"

namespace {

// Whether path matches pattern.  A pattern is a suffix that starts at its
// first '.' (".msb"), optionally preceded by a prefix and a '*'
// ("sql*.msb"): then the file name (the text after the path's last
// separator in front of the suffix) must begin with the prefix.  A path
// shorter than the whole pattern, '*' included, never matches, so "sql*.msb"
// asks for at least one character in place of the '*'.  Every other pattern
// (one without a '.', or whose '.' has no '*' in front of it) is a literal
// suffix.  Byte for byte, case regarded.
bool matches(std::string_view path, std::string_view pattern) {
  const int dot = hostStrFind(pattern.data(), pattern.size(), ".", 1);
  if (dot <= 0 || pattern[static_cast<std::size_t>(dot) - 1] != '*') {
    return path.ends_with(pattern);
  }
  const std::string_view prefix = pattern.substr(0, static_cast<std::size_t>(dot) - 1);
  const std::string_view suffix = pattern.substr(static_cast<std::size_t>(dot));
  if (path.size() < pattern.size() || !path.ends_with(suffix)) {
    return false;
  }
  std::string_view front = path.substr(0, path.size() - suffix.size());
  for (std::size_t i = front.size(); i > 0; --i) {
    if (rescatIsSeparator(front[i - 1])) {
      front.remove_prefix(i);
      break;
    }
  }
  return front.starts_with(prefix);
}

}  // namespace

bool rescatAddFile(const char* path, const char* selector, const hostDirEntry* record,
                   rescatCatalog* catalog, rescatFailure* failure) {
  const std::size_t length = std::strlen(path);
  // The path's own extension: the match cannot fail, so what the catalog
  // receives is decided by the entry's wildcard and the skip list alone.
  const char* pattern = selector != nullptr ? std::strrchr(path, '.') : nullptr;
  return rescatFilterFile(path, static_cast<int>(length), pattern, record, catalog, failure) !=
         RESCAT_ADMISSION_FAILED;
}

int rescatFilterFile(const char* path, int length, const char* pattern, const hostDirEntry* record,
                     rescatCatalog* catalog, rescatFailure* failure) {
  const std::string_view text(path, static_cast<std::size_t>(length));
  if (pattern != nullptr && *pattern != '\0' && !matches(text, pattern)) {
    return 0;
  }
  // Capacity first: a full catalog is reported even when memory would do.
  if (catalog->count_rescatCatalog >= static_cast<std::uint32_t>(RESCAT_MAX_FILES)) {
    rescatFail(failure, nullptr, "Error: Number of files exceeds the maximum of %d\n",
               RESCAT_MAX_FILES);
    return RESCAT_ADMISSION_FAILED;
  }
  char* copy = static_cast<char*>(hostMemAlloc(text.size() + 1));
  if (copy == nullptr) {
    rescatFail(failure, nullptr, "Error: SlmMalloc failed in rescatFilterFile for file name %.*s\n",
               length, path);
    return RESCAT_ADMISSION_FAILED;
  }
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  const std::uint32_t index = catalog->count_rescatCatalog++;
  catalog->name_rescatCatalog[index] = copy;
  catalog->size_rescatCatalog[index] = record->size_hostDirEntry;
  catalog->status_rescatCatalog[index] = record->handle_hostDirEntry != nullptr
                                             ? hostDirLastStatus(record->handle_hostDirEntry)
                                             : hostDirStatus{};
  return 1;
}
