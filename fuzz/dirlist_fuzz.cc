// The directory list's split and the admission match, on arbitrary lists,
// paths and patterns.
//
// Admission: rescatFilterFile takes a path of exactly its length (no
// terminator, so a read past it is a finding) and a pattern; what it admits
// must be what the matching rules admit, and what it admits must enter the
// catalog byte for byte with the record's size.  rescatAddFile admits every
// path, with a selector or without.
//
// The split: the rest of the input is a directory list, walked in a small
// scratch tree.  Walking the whole list must catalog exactly what walking
// each of its space-separated entries alone catalogs, one after the other
// (the first 4096 of them, and a failure that ends the walk where the
// entries alone meet one).  An entry given twice is walked alone once: the tree does not
// change.  Every cataloged path begins with its entry's directory part, holds
// no skipped name after it, and names a readable file of the recorded size.
// Entries that would leave the tree (a leading separator, "..") or name the
// time zone files are defused first; the split still sees every run of
// spaces and every other byte as given.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/admission.h"
#include "catalog/walk.h"
#include "fuzz/fuzz_support.h"
#include "host/host_console.h"
#include "host/host_dir.h"
#include "host/host_error.h"
#include "host/host_file.h"

namespace {

// Long enough for many entries of every kind; short enough that a list of
// wildcards does not slow the fuzzer down.
constexpr std::size_t maxList = 512;

constexpr std::array<std::string_view, 8> skipped = {
    ".", "..", ".kiv_path", "attic", "marigold", "qv", "vtxicus", "k4data",
};

// A tree with skipped names, a name that differs from one only in case,
// descents, a name with a space and one without an extension.
constexpr std::pair<const char*, std::size_t> treeFiles[] = {
    {"top.msb", 3},       {"noext", 1},           {"with space.msb", 4},   {"marigold", 2},
    {".kiv_path", 1},     {"Attic/keep.msb", 6},  {"attic/hidden.msb", 5}, {"mesg/sql1.msb", 9},
    {"mesg/sql2.msb", 0}, {"mesg/other.msb", 11}, {"mesg/deep/x.nlb", 7},  {"mesg/qv/y.msb", 3},
    {"nls/a.nlb", 8},     {"nls/b.txt", 2},
};

const std::filesystem::path& tree() {
  static const rescatTempDir scratch("fuzz-dirlist");
  static const bool made = [] {
    for (const auto& [path, size] : treeFiles) {
      scratch.write(path, std::string(size, 'x'));
    }
    return true;
  }();
  (void)made;
  return scratch.path;
}

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// The matching rules, written out plainly.
bool admits(std::string_view path, std::string_view pattern) {
  if (pattern.empty()) {
    return true;
  }
  const std::size_t dot = pattern.find('.');
  if (dot == std::string_view::npos || dot == 0 || pattern[dot - 1] != '*') {
    return path.ends_with(pattern);
  }
  const std::string_view prefix = pattern.substr(0, dot - 1);
  const std::string_view suffix = pattern.substr(dot);
  if (path.size() < pattern.size() || !path.ends_with(suffix)) {
    return false;
  }
  std::string_view name = path.substr(0, path.size() - suffix.size());
  for (std::size_t i = name.size(); i > 0; --i) {
    if (isSeparator(name[i - 1])) {
      name.remove_prefix(i);
      break;
    }
  }
  return name.starts_with(prefix);
}

void checkAdmission(std::string_view path, std::string_view patternText, bool selector) {
  const std::string pattern(patternText.substr(0, patternText.find('\0')));
  hostSeam seam;
  hostSeamScope scope(seam);
  rescatFailure failure;
  rescatCatalog* catalog = rescatNewCatalog("rescatFuzz", &failure);
  hostDirEntry record{};
  record.size_hostDirEntry = static_cast<std::uint32_t>(path.size() * 2654435761u);

  // Exactly the path's bytes, so that ASan sees a read beyond them.
  auto exact = std::make_unique<char[]>(path.size() + (path.empty() ? 1 : 0));
  std::copy(path.begin(), path.end(), exact.get());
  const bool admitted = rescatFilterFile(exact.get(), static_cast<int>(path.size()),
                                         pattern.c_str(), &record, catalog, &failure) == 1;
  rescatFuzzCheck(admitted == admits(path, pattern), "the match disagrees with its rules");
  rescatFuzzCheck(catalog->count_rescatCatalog == (admitted ? 1u : 0u),
                  "the catalog did not grow by what was admitted");
  if (admitted) {
    rescatFuzzCheck(
        std::string_view(catalog->name_rescatCatalog[0]) == path.substr(0, path.find('\0')),
        "the admitted path was not copied as given");
    rescatFuzzCheck(catalog->size_rescatCatalog[0] == record.size_hostDirEntry,
                    "the admitted size is not the record's");
  }

  // The walk's own admission takes the path's extension as the pattern:
  // nothing that reaches it is turned away.
  const std::string text(path.substr(0, path.find('\0')));
  const std::uint32_t before = catalog->count_rescatCatalog;
  rescatAddFile(text.c_str(), selector ? "*.msb" : nullptr, &record, catalog, &failure);
  rescatFuzzCheck(catalog->count_rescatCatalog == before + 1, "rescatAddFile turned a path away");
  rescatFreeCatalog(catalog);
  rescatFuzzCheck(seam.blocks_hostSeam.empty(), "admission leaked a block");
}

// The entries of list as the walk must see them: split at runs of spaces.
std::vector<std::string> entriesOf(std::string_view list) {
  std::vector<std::string> entries;
  std::size_t at = 0;
  while ((at = list.find_first_not_of(' ', at)) != std::string_view::npos) {
    const std::size_t end = std::min(list.find(' ', at), list.size());
    entries.emplace_back(list.substr(at, end - at));
    at = end;
  }
  return entries;
}

// Keeps the walk inside the tree and away from the time zone lookup, and
// leaves every space where it was.
std::string defuse(std::string_view input) {
  std::string list(input.substr(0, std::min(input.find('\0'), maxList)));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const bool starts = list[i] != ' ' && (i == 0 || list[i - 1] == ' ');
    if (starts && isSeparator(list[i])) {
      list[i] = '_';
    }
    if (list[i] == '.' && i > 0 && list[i - 1] == '.') {
      list[i] = '_';
    }
    if (starts && list.compare(i, 7, "zencore") == 0 && list.size() - i >= 16 &&
        list.compare(i + 8, 8, "zoneinfo") == 0) {
      list[i] = 'Z';
    }
  }
  return list;
}

struct walkResult {
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  bool exited = false;
  int status = 0;
};

// The entry's directory part: up to and including its last separator.
std::string_view directoryOf(std::string_view entry) {
  const std::size_t last = entry.find_last_of("\\/");
  return last == std::string_view::npos ? std::string_view() : entry.substr(0, last + 1);
}

// What one cataloged path of entry must be.
void checkPath(std::string_view entry, const std::string& path, std::uint32_t size) {
  const std::string_view directory = directoryOf(entry);
  rescatFuzzCheck(std::string_view(path).starts_with(directory),
                  "a path does not begin with its entry's directory part");
  std::string_view rest = std::string_view(path).substr(directory.size());
  while (!rest.empty()) {
    const std::size_t cut = std::min(rest.find_first_of("\\/"), rest.size());
    const std::string_view name = rest.substr(0, cut);
    for (std::string_view skip : skipped) {
      rescatFuzzCheck(name != skip, "a skipped name was cataloged or descended into");
    }
    rest.remove_prefix(std::min(cut + 1, rest.size()));
  }
  hostError err{};
  rescatFuzzCheck(hostFileAccess(path.c_str(), HOST_ACCESS_READ, &err) == 0,
                  "a cataloged path names no readable file");
  hostFile* file = hostFileOpen(path.c_str(), HOST_FILE_READ, &err);
  rescatFuzzCheck(file != nullptr, "a cataloged path cannot be opened");
  const std::int64_t length = hostFileSize(file, &err);
  hostFileClose(file, &err);
  rescatFuzzCheck(length == size, "a cataloged size is not the file's");
}

// Walks list in the tree; entry, when given, is the one entry list holds,
// and every path is checked against it.
walkResult walk(const std::string& list, const char* extensions, const std::string* entry) {
  walkResult result;
  rescatFuzzInDirectory here(tree());
  hostSeam seam;
  hostSeamScope scope(seam);
  rescatFailure failure;
  rescatCatalog* catalog = rescatNewCatalog("rescatFuzz", &failure);
  // The list's own bytes and its terminator, nothing more.
  auto text = std::make_unique<char[]>(list.size() + 1);
  std::copy(list.begin(), list.end(), text.get());
  text[list.size()] = '\0';
  // A walk that must end says so as a failure, which a mode turns into
  // status 1.
  if (!rescatWalkList(text.get(), extensions, catalog, rescatSink{}, &failure)) {
    result.exited = true;
    result.status = 1;
  }
  for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
    result.entries.emplace_back(catalog->name_rescatCatalog[i], catalog->size_rescatCatalog[i]);
    if (entry != nullptr) {
      checkPath(*entry, result.entries.back().first, result.entries.back().second);
    }
  }
  rescatFreeCatalog(catalog);
  if (!result.exited) {
    rescatFuzzCheck(
        seam.blocks_hostSeam.empty() && seam.dirs_hostSeam.empty() && seam.files_hostSeam.empty(),
        "a completed walk left something live");
  }
  return result;
}

void checkSplit(std::string_view input, const char* extensions) {
  const std::string list = defuse(input);
  const walkResult whole = walk(list, extensions, nullptr);

  walkResult expected;
  std::map<std::string, walkResult> walked;  // an entry given again walks alike
  for (const std::string& entry : entriesOf(list)) {
    auto known = walked.find(entry);
    if (known == walked.end()) {
      known = walked.emplace(entry, walk(entry, extensions, &entry)).first;
    }
    const walkResult& alone = known->second;
    for (const auto& item : alone.entries) {
      if (expected.entries.size() == static_cast<std::size_t>(RESCAT_MAX_FILES)) {
        // The whole list's catalog is full here.
        expected.exited = true;
        expected.status = 1;
        break;
      }
      expected.entries.push_back(item);
    }
    if (expected.exited) {
      break;
    }
    if (alone.exited) {
      expected.exited = true;
      expected.status = alone.status;
      break;
    }
  }
  rescatFuzzCheck(whole.entries == expected.entries,
                  "the list catalogs otherwise than its entries one by one");
  rescatFuzzCheck(whole.exited == expected.exited && whole.status == expected.status,
                  "the list ends otherwise than its entries one by one");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string path = input.ConsumeRandomLengthString(512);
  const std::string pattern = input.ConsumeRandomLengthString(64);
  const bool selector = input.ConsumeBool();
  checkAdmission(path, pattern, selector);
  const std::string list = input.ConsumeRemainingBytesAsString();
  checkSplit(list, selector ? rescatFuzzStoreExtensions : nullptr);
  return 0;
}
