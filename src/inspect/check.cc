#include "inspect/check.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstring>
#include <span>

#include "catalog/build_catalog.h"
#include "catalog/catalog.h"
#include "catalog/duplicates.h"
#include "catalog/strict.h"
#include "catalog/walk.h"
#include "diagnostics/fatal.h"
#include "diagnostics/limits.h"
#include "host/host_console.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_text.h"
#include "host/host_version.h"
#include "image/create_version.h"
#include "image/fit.h"
#include "image/layout.h"
#include "image/name_folding.h"
#include "image/name_order.h"
#include "image/reader.h"
#include "inspect/json.h"
#include "inspect/library.h"
#include "inspect/say.h"

namespace {

// The contents are compared this many bytes at a time, from each side.
constexpr std::size_t COMPARE_BUFFER = 128 * 1024;

// What differs for one name.
enum class differenceKind : int { missing, extra, size, content };

const char* kindText(differenceKind kind) {
  switch (kind) {
    case differenceKind::missing:
      return "missing";
    case differenceKind::extra:
      return "extra";
    case differenceKind::size:
      return "size";
    case differenceKind::content:
      break;
  }
  return "content";
}

// One difference: the tree's file (a catalog index) or, for an extra one,
// the library's record (its name's offset).
struct difference {
  differenceKind kind_difference;
  std::uint32_t catalogIndex_difference;
  std::uint32_t nameOffset_difference;
};

// What would stop `rescat -s` before it writes: the checks it makes, in its
// order, after the marker and the array.
enum class blockKind : int { none, version, count, names, data };

const char* blockText(blockKind kind) {
  switch (kind) {
    case blockKind::version:
      return "version";
    case blockKind::count:
      return "count";
    case blockKind::names:
      return "names";
    case blockKind::data:
      return "data";
    case blockKind::none:
      break;
  }
  return "none";
}

struct block {
  blockKind kind_block = blockKind::none;
  std::uint64_t need_block = 0;  // count: the tree's files; names, data: the bytes needed
  std::uint64_t have_block = 0;  // count: the records reserved; names, data: the array's bytes
};

// One check's state.  The buffers come to about 340 KiB, a third of the
// 1 MiB stack that Windows gives a program by default, so they live in
// static storage; one check runs per process, and each run starts by
// setting what it reads.
struct checkState {
  rescatImage image;
  rescatRecordCursor cursor;
  std::array<std::uint32_t, RESCAT_MAX_FILES> order;
  std::array<difference, 2 * RESCAT_MAX_FILES> differences;
  std::size_t differenceCount;
  std::array<std::uint8_t, COMPARE_BUFFER> fromLibrary;
  std::array<std::uint8_t, COMPARE_BUFFER> fromTree;
  char extraName[RESCAT_MAX_FILENAME];
};
checkState state;
rescatImage& image = state.image;
rescatRecordCursor& cursor = state.cursor;

// The catalog of the tree, walked as -s walks it.  The walk's own failures
// (a directory loop, more than 4096 files, a missing time zone file, no
// memory) mean that check cannot tell: they are said on standard error with
// every other message of the walk, and give null.  So does an entry that
// RESCAT_STRICT refuses, as -s would, one that catalogs nothing (a missing
// directory included): the tree check would compare is not the one the
// build stored; and names the lookup cannot tell apart, which -s refuses.
rescatCatalog* walk(const char* list, const char* extensions) {
  rescatFailure failure;
  rescatCatalog* catalog = rescatNewCatalog("rescatInspectCheck", &failure);
  if (catalog == nullptr) {
    rescatPrintFailure(failure, HOST_STDERR);
    return nullptr;
  }
  const rescatCatalogOutcome cataloged = rescatBuildCatalog(
      {list, extensions, rescatStrictWanted(), {HOST_STDERR, HOST_STDERR}}, catalog, &failure);
  if (!cataloged.ok_rescatCatalogOutcome ||
      !rescatRequireFiles(cataloged.entries_rescatCatalogOutcome, &failure) ||
      !rescatCheckNameFolding(catalog, &failure)) {
    rescatFreeCatalog(catalog);
    catalog = nullptr;
  }
  if (catalog == nullptr) {
    rescatPrintFailure(failure, HOST_STDERR);
  }
  return catalog;
}

// The first check of `rescat -s` that the tree would fail, with the sizes
// the walk found: the version, then the store's fit rule.
block blockOf(const rescatCatalog* catalog, std::span<const std::uint32_t> sorted) {
  block found;
  if (!rescatVersionMatches(image.createVersion_rescatImage)) {
    found.kind_block = blockKind::version;
    found.need_block = hostLibVersion();
    found.have_block = image.createVersion_rescatImage;
    return found;
  }
  const rescatFit fit =
      rescatCheckFit(image.numFiles_rescatImage, image.arrSize_rescatImage, catalog, sorted);
  switch (fit.kind_rescatFit) {
    case rescatFitKind::count:
      found.kind_block = blockKind::count;
      break;
    case rescatFitKind::names:
      found.kind_block = blockKind::names;
      break;
    case rescatFitKind::data:
      found.kind_block = blockKind::data;
      break;
    case rescatFitKind::fits:
      return found;
  }
  found.need_block = fit.need_rescatFit;
  found.have_block = fit.have_rescatFit;
  return found;
}

// 1 when the contents of the tree's file path are the size bytes at offset,
// 0 when they differ (*kind says how), -1 when either side cannot be read
// (said).
int sameContents(const char* path, const char* library, std::uint64_t offset, std::uint64_t size,
                 differenceKind* kind) {
  hostError err{};
  hostFile* file = hostFileOpen(path, HOST_FILE_READ, &err);
  if (file == nullptr) {
    rescatInspectSayFailure(&err, "cannot read %s\n", path);
    return -1;
  }
  int result = 1;
  for (std::uint64_t done = 0;;) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(COMPARE_BUFFER, size - done));
    // One byte more than the library holds shows a file that has grown.
    const std::size_t ask = want < COMPARE_BUFFER ? want + 1 : want;
    const int got = hostFileRead(file, state.fromTree.data(), ask, &err);
    if (got < 0) {
      rescatInspectSayFailure(&err, "cannot read %s\n", path);
      result = -1;
      break;
    }
    if (static_cast<std::size_t>(got) != want) {
      *kind = differenceKind::size;
      result = 0;
      break;
    }
    if (want > 0 &&
        !rescatReadAt(&image, RESCAT_SRC_OFF + offset + done, state.fromLibrary.data(), want)) {
      rescatInspectSayReadFailure(library, image);
      result = -1;
      break;
    }
    if (std::memcmp(state.fromTree.data(), state.fromLibrary.data(), want) != 0) {
      *kind = differenceKind::content;
      result = 0;
      break;
    }
    done += want;
    if (done == size && ask > want) {
      break;
    }
  }
  hostError ignored{};
  hostFileClose(file, &ignored);
  return result;
}

// The tree's file path can be opened for reading, as -s opens each one to
// copy it (a FIFO or a directory cannot be).  False, said, when it cannot.
// A file whose contents are compared is opened by the comparison instead.
bool readable(const char* path) {
  hostError err{};
  hostFile* file = hostFileOpen(path, HOST_FILE_READ, &err);
  if (file == nullptr) {
    rescatInspectSayFailure(&err, "cannot read %s\n", path);
    return false;
  }
  hostFileClose(file, &err);
  return true;
}

void note(differenceKind kind, std::uint32_t catalogIndex, std::uint32_t nameOffset) {
  state.differences[state.differenceCount++] = difference{kind, catalogIndex, nameOffset};
}

// Goes through the library's records and the tree's files side by side,
// both in image order, and notes what differs.  False, said, when a read
// fails.
bool compare(const char* path, const rescatCatalog* catalog,
             std::span<const std::uint32_t> sorted) {
  std::size_t next = 0;
  rescatStartRecords(&cursor);
  int step = RESCAT_STEP_RECORD;
  const auto advance = [&] {
    rescatImageFinding finding;
    step = rescatNextRecord(&image, &cursor, true, &finding);
    return step;
  };
  advance();
  for (;;) {
    if (step == RESCAT_STEP_FAILED || step == RESCAT_STEP_FINDING) {
      rescatInspectSayReadFailure(path, image);
      return false;
    }
    const bool inLibrary = step == RESCAT_STEP_RECORD;
    const bool inTree = next < sorted.size();
    if (!inLibrary && !inTree) {
      return true;
    }
    const std::uint32_t index = inTree ? sorted[next] : 0;
    const char* treeName = inTree ? catalog->name_rescatCatalog[index] : nullptr;
    const char* libraryName = cursor.name_rescatRecordCursor;
    if (inLibrary && (!inTree || rescatNameBefore(libraryName, treeName))) {
      note(differenceKind::extra, 0, cursor.record_rescatRecordCursor.name_rescatFR);
      advance();
      continue;
    }
    if (!inLibrary || std::strcmp(libraryName, treeName) != 0) {
      if (!readable(treeName)) {
        return false;
      }
      note(differenceKind::missing, index, 0);
      ++next;
      continue;
    }
    const rescatFR& record = cursor.record_rescatRecordCursor;
    if (catalog->size_rescatCatalog[index] != record.size_rescatFR) {
      if (!readable(treeName)) {
        return false;
      }
      note(differenceKind::size, index, 0);
    } else {
      differenceKind kind = differenceKind::content;
      const int same =
          sameContents(treeName, path, record.offset_rescatFR, record.size_rescatFR, &kind);
      if (same < 0) {
        return false;
      }
      if (same == 0) {
        note(kind, index, 0);
      }
    }
    ++next;
    advance();
  }
}

// The name of a difference: the tree's, or the library's read again.
bool nameOf(const difference& found, const rescatCatalog* catalog, const char** name,
            std::size_t* length) {
  if (found.kind_difference != differenceKind::extra) {
    *name = catalog->name_rescatCatalog[found.catalogIndex_difference];
    *length = std::strlen(*name);
    return true;
  }
  bool tooLong = false;
  *name = state.extraName;
  return rescatReadName(&image, found.nameOffset_difference, state.extraName, length, &tooLong) ==
         1;
}

// The line that says what blocks a store, without its line end.
void blockMessage(const block& found, char* text, std::size_t size) {
  constexpr const char* rebuild = "run rescat -c and rebuild the library";
  switch (found.kind_block) {
    case blockKind::version:
      hostFormat(text, size, "the image was made by version 0x%08llX, this rescat is 0x%08llX: %s",
                 static_cast<unsigned long long>(found.have_block),
                 static_cast<unsigned long long>(found.need_block), rebuild);
      return;
    case blockKind::count:
      hostFormat(text, size,
                 "another number of files: the library reserves %llu, the tree has %llu: %s",
                 static_cast<unsigned long long>(found.have_block),
                 static_cast<unsigned long long>(found.need_block), rebuild);
      return;
    case blockKind::names:
    case blockKind::data:
      hostFormat(text, size, "no room: the %s need %llu bytes of the array, which holds %llu: %s",
                 found.kind_block == blockKind::names ? "names" : "files",
                 static_cast<unsigned long long>(found.need_block),
                 static_cast<unsigned long long>(found.have_block), rebuild);
      return;
    case blockKind::none:
      break;
  }
  text[0] = '\0';
}

bool printText(const rescatCatalog* catalog, const block& found) {
  for (std::size_t i = 0; i < state.differenceCount; ++i) {
    const char* name = nullptr;
    std::size_t length = 0;
    if (!nameOf(state.differences[i], catalog, &name, &length)) {
      return false;
    }
    hostPrintf("%s ", kindText(state.differences[i].kind_difference));
    hostWrite(HOST_STDOUT, name, length);
    hostWrite(HOST_STDOUT, "\n", 1);
  }
  if (found.kind_block != blockKind::none) {
    char text[512];
    blockMessage(found, text, sizeof text);
    hostPrintf("blocked: %s\n", text);
  }
  return true;
}

bool printJson(const char* path, const char* list, const char* extensions,
               const rescatCatalog* catalog, const block& found) {
  hostPrintf("{");
  rescatJsonKey(2, "library", true);
  rescatJsonText(path);
  rescatJsonKey(2, "dir_list", false);
  rescatJsonText(list);
  rescatJsonKey(2, "ext_list", false);
  rescatJsonText(extensions);
  rescatJsonKey(2, "library_files", false);
  hostPrintf("%u", image.numFiles_rescatImage);
  rescatJsonKey(2, "tree_files", false);
  hostPrintf("%u", catalog->count_rescatCatalog);
  rescatJsonKey(2, "same", false);
  hostPrintf("%s",
             state.differenceCount == 0 && found.kind_block == blockKind::none ? "true" : "false");
  rescatJsonKey(2, "differences", false);
  hostPrintf("[");
  for (std::size_t i = 0; i < state.differenceCount; ++i) {
    const char* name = nullptr;
    std::size_t length = 0;
    if (!nameOf(state.differences[i], catalog, &name, &length)) {
      return false;
    }
    hostPrintf("%s\n    {\"kind\": \"%s\", \"name\": ", i == 0 ? "" : ",",
               kindText(state.differences[i].kind_difference));
    rescatJsonString(name, length);
    hostPrintf("}");
  }
  hostPrintf("%s]", state.differenceCount > 0 ? "\n  " : "");
  rescatJsonKey(2, "blocked", false);
  if (found.kind_block == blockKind::none) {
    hostPrintf("null");
  } else {
    char text[512];
    blockMessage(found, text, sizeof text);
    hostPrintf("{\"reason\": \"%s\", \"message\": ", blockText(found.kind_block));
    rescatJsonText(text);
    hostPrintf("}");
  }
  hostPrintf("\n}\n");
  return true;
}

int checkOpen(const char* path, const char* list, const char* extensions, bool json) {
  rescatInspectPass pass;
  // An array that `rescat -s` would not store into is no image to compare.
  if (!rescatInspectArrayPlaced(path, &image, nullptr) || !rescatInspectNeedStored(path, image) ||
      !rescatInspectVerify(path, &image, &cursor, &pass, nullptr)) {
    return RESCAT_INSPECT_TROUBLE;
  }
  if (pass.findings_rescatInspectPass > 0) {
    rescatInspectSay("%s: the image fails its checks: cannot compare it\n", path);
    return RESCAT_INSPECT_TROUBLE;
  }
  rescatCatalog* catalog = walk(list, extensions);
  if (catalog == nullptr) {
    return RESCAT_INSPECT_TROUBLE;
  }
  const std::span<std::uint32_t> sorted(state.order.data(), catalog->count_rescatCatalog);
  rescatSortNames(catalog, sorted);
  int status = RESCAT_INSPECT_TROUBLE;
  state.differenceCount = 0;
  // Every file of the tree is opened once: to compare its contents, or to
  // see that it can be read when there is nothing to compare.
  if (compare(path, catalog, sorted)) {
    const block found = blockOf(catalog, sorted);
    const bool printed =
        json ? printJson(path, list, extensions, catalog, found) : printText(catalog, found);
    if (!printed) {
      rescatInspectSayReadFailure(path, image);
    } else {
      status = state.differenceCount == 0 && found.kind_block == blockKind::none
                   ? RESCAT_INSPECT_OK
                   : RESCAT_INSPECT_FAILED;
    }
  }
  rescatFreeCatalog(catalog);
  return status;
}

}  // namespace

int rescatInspectCheck(const char* path, const char* list, const char* extensions, bool json) {
  if (!rescatInspectOpen(path, &image)) {
    return RESCAT_INSPECT_TROUBLE;
  }
  const int status = checkOpen(path, list, extensions, json);
  rescatCloseImage(&image);
  return status;
}
