#include "inspect/extract.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/separator.h"
#include "diagnostics/limits.h"
#include "host/host_console.h"
#include "host/host_dir.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_memory.h"
#include "host/host_tree.h"
#include "image/lookup.h"
#include "image/reader.h"
#include "inspect/extract_names.h"
#include "inspect/library.h"
#include "inspect/say.h"

namespace {

// The contents are copied this many bytes at a time.
constexpr std::size_t COPY_BUFFER = 256 * 1024;

// One extraction's buffers.  They come to about 400 KiB, more than a third
// of the 1 MiB stack that Windows gives a program by default, so they live
// in static storage; one extraction runs per process, and each run sets
// what it reads before it reads it.
struct extractState {
  rescatImage image;
  rescatRecordCursor cursor;
  std::array<std::uint8_t, COPY_BUFFER> copyBuffer;
  // extract --all: every record and where its name lies in the name block.
  std::array<rescatFR, RESCAT_MAX_FILES> records;
  std::array<std::size_t, RESCAT_MAX_FILES> nameAt;
  std::array<std::uint32_t, RESCAT_MAX_FILES> byPath;
  // A path below the directory: the directory, a separator and a name.
  std::array<char, 2 * RESCAT_MAX_FILENAME + 2> target;
};
extractState state;
rescatImage& image = state.image;
rescatRecordCursor& cursor = state.cursor;
std::array<std::uint8_t, COPY_BUFFER>& copyBuffer = state.copyBuffer;
std::array<rescatFR, RESCAT_MAX_FILES>& records = state.records;
std::array<std::size_t, RESCAT_MAX_FILES>& nameAt = state.nameAt;
std::array<std::uint32_t, RESCAT_MAX_FILES>& byPath = state.byPath;
std::array<char, 2 * RESCAT_MAX_FILENAME + 2>& target = state.target;

// Where the bytes go: a file, or standard output (file null).
struct sink {
  hostFile* file;
  const char* name;  // for messages
};

// Copies the contents of record to out.  False, said, when a read or a write
// fails.
bool copyContents(const char* path, const rescatFR& record, const sink& out) {
  std::uint64_t done = 0;
  while (done < record.size_rescatFR) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(COPY_BUFFER, record.size_rescatFR - done));
    if (!rescatReadAt(&image, RESCAT_SRC_OFF + record.offset_rescatFR + done, copyBuffer.data(),
                      count)) {
      rescatInspectSayReadFailure(path, image);
      return false;
    }
    hostError err{};
    const int put = out.file != nullptr ? hostFileWrite(out.file, copyBuffer.data(), count, &err)
                                        : hostWrite(HOST_STDOUT, copyBuffer.data(), count);
    if (put < 0) {
      rescatInspectSayFailure(&err, "cannot write to %s\n", out.name);
      return false;
    }
    done += count;
  }
  return true;
}

// Opens the library and checks the whole stored image.  False, said, when it
// is not stored, fails a check or cannot be read; then the image is closed.
bool openChecked(const char* path, rescatInspectPass* pass) {
  if (!rescatInspectOpen(path, &image)) {
    return false;
  }
  if (!rescatInspectNeedStored(path, image) ||
      !rescatInspectVerify(path, &image, &cursor, pass, nullptr) ||
      pass->findings_rescatInspectPass > 0) {
    rescatCloseImage(&image);
    return false;
  }
  return true;
}

// The separator of the paths written: the platform's own.
constexpr char SEPARATOR = RESCAT_WINDOWS_NAMES ? '\\' : '/';

// Writes the contents of record into a new file that takes the name
// fileName in the tree's innermost directory once it is whole; shown is its
// path for messages.  A file of that name is replaced, never written into.
bool writeInto(hostTree* tree, const char* fileName, const char* path, const rescatFR& record,
               const char* shown) {
  hostError err{};
  hostFile* file = hostTreeCreate(tree, fileName, &err);
  if (file == nullptr) {
    rescatInspectSayFailure(&err, "cannot create %s\n", shown);
    return false;
  }
  if (!copyContents(path, record, sink{file, shown})) {
    hostTreeDiscard(tree, file);
    return false;
  }
  err = hostError{};
  const int committed = hostTreeCommit(tree, file, &err);
  if (committed == HOST_TREE_REPLACED) {
    rescatInspectSayFailure(&err,
                            "cannot write %s: a directory on its way was moved or replaced while "
                            "the files were written; nothing is written through it\n",
                            shown);
    return false;
  }
  if (committed < 0) {
    rescatInspectSayFailure(&err, "cannot write to %s\n", shown);
    return false;
  }
  return true;
}

// Reads every record and its name into records, nameAt and names (a block of
// pass.nameBytes bytes).  False, said, when a read fails.
bool readNames(const char* path, char* names) {
  std::size_t used = 0;
  std::uint32_t count = 0;
  rescatStartRecords(&cursor);
  for (;;) {
    rescatImageFinding finding;
    const int step = rescatNextRecord(&image, &cursor, true, &finding);
    if (step == RESCAT_STEP_END) {
      return true;
    }
    if (step != RESCAT_STEP_RECORD) {
      // The image passed its checks a moment ago: only a read can fail.
      rescatInspectSayReadFailure(path, image);
      return false;
    }
    records[count] = cursor.record_rescatRecordCursor;
    nameAt[count] = used;
    std::memcpy(names + used, cursor.name_rescatRecordCursor, cursor.length_rescatRecordCursor + 1);
    used += cursor.length_rescatRecordCursor + 1;
    ++count;
  }
}

// Every name checked as a path, and against the others.  False, said, at the
// first that cannot be extracted.
bool checkNames(const char* path, const char* directory, const char* names, std::uint32_t count) {
  const std::size_t top = std::strlen(directory);
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = names + nameAt[i];
    const char* refusal = rescatExtractRefusal(name, RESCAT_WINDOWS_NAMES);
    if (refusal == nullptr) {
      refusal = hostTreeRefusal(top, name);
    }
    if (refusal != nullptr) {
      rescatInspectSay("%s: refusing to extract: record %u's name %s %s\n", path, i, name, refusal);
      return false;
    }
  }
  const std::span<std::uint32_t> order(byPath.data(), count);
  for (std::uint32_t i = 0; i < count; ++i) {
    order[i] = i;
  }
  std::sort(order.begin(), order.end(), [names](std::uint32_t x, std::uint32_t y) {
    const int by = rescatComparePaths(names + nameAt[x], names + nameAt[y], RESCAT_WINDOWS_NAMES);
    return by != 0 ? by < 0 : x < y;
  });
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::uint32_t a = std::min(order[k - 1], order[k]);
    const std::uint32_t b = std::max(order[k - 1], order[k]);
    const char* first = names + nameAt[order[k - 1]];
    const char* second = names + nameAt[order[k]];
    if (rescatComparePaths(first, second, RESCAT_WINDOWS_NAMES) == 0 &&
        rescatDifferOutsideAscii(first, second)) {
      rescatInspectSay(
          "%s: refusing to extract: records %u and %u, %s and %s, differ only in letters outside "
          "ASCII, which Windows may take for one file\n",
          path, a, b, names + nameAt[a], names + nameAt[b]);
      return false;
    }
    if (rescatComparePaths(first, second, RESCAT_WINDOWS_NAMES) == 0) {
      rescatInspectSay(
          "%s: refusing to extract: records %u and %u, %s and %s, name the same file\n", path, a, b,
          names + nameAt[a], names + nameAt[b]);
      return false;
    }
    if (rescatPathHolds(first, second, RESCAT_WINDOWS_NAMES)) {
      rescatInspectSay(
          "%s: refusing to extract: record %u's name %s would be the directory of record %u's %s\n",
          path, order[k - 1], first, order[k], second);
      return false;
    }
  }
  return true;
}

// The components of a name, '\\' and '/' alike separating them.
void splitName(std::string_view name, std::vector<std::string_view>& parts) {
  parts.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || rescatIsSeparator(name[i])) {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
}

// Writes every file below directory: each directory entered from the one
// above it, each file written beside its name and renamed over it.
bool writeAll(const char* path, const char* directory, const char* names, std::uint32_t count) {
  hostError err{};
  hostTree* tree = hostTreeOpen(directory, true, &err);
  if (tree == nullptr) {
    rescatInspectSayFailure(&err, "cannot make the directory %s\n", directory);
    return false;
  }
  const std::size_t directoryLength = std::strlen(directory);
  std::memcpy(target.data(), directory, directoryLength);
  target[directoryLength] = SEPARATOR;
  char* into = target.data() + directoryLength + 1;
  std::vector<std::string> entered;  // the directories entered below the top
  std::vector<std::string_view> parts;
  bool done = true;
  for (std::uint32_t i = 0; i < count && done; ++i) {
    const char* name = names + nameAt[i];
    const std::size_t nameLength = std::strlen(name);
    std::replace_copy_if(name, name + nameLength + 1, into, rescatIsSeparator, SEPARATOR);
    splitName(std::string_view(name, nameLength), parts);
    const std::size_t depth = parts.size() - 1;
    std::size_t common = 0;
    while (common < entered.size() && common < depth && entered[common] == parts[common]) {
      ++common;
    }
    while (entered.size() > common) {
      hostTreeLeave(tree);
      entered.pop_back();
    }
    for (std::size_t level = common; level < depth && done; ++level) {
      const std::string component(parts[level]);
      err = hostError{};
      const int result = hostTreeEnter(tree, component.c_str(), &err);
      // The message shows the path up to this directory.
      const std::size_t shownLength =
          static_cast<std::size_t>(parts[level].data() + parts[level].size() - name);
      const char kept = into[shownLength];
      into[shownLength] = '\0';
      if (result == HOST_DIR_LINKED) {
        rescatInspectSay("%s is a symbolic link: nothing is written through it\n", target.data());
        done = false;
      } else if (result < 0) {
        rescatInspectSayFailure(&err, "cannot make the directory %s\n", target.data());
        done = false;
      } else {
        entered.push_back(component);
      }
      into[shownLength] = kept;
    }
    if (done) {
      const std::string fileName(parts.back());
      done = writeInto(tree, fileName.c_str(), path, records[i], target.data());
    }
  }
  hostTreeClose(tree);
  return done;
}

// Looks name up as the accessor does, then, when it is not there, with
// every '/' written '\\' and with every '\\' written '/': a catalog name
// holds the separator its directory list or the time zone entry gave it,
// and a person may type either.  As rescatLookupName.
int lookUpEitherSeparator(const char* name, std::uint32_t* index, rescatFR* record) {
  const int found = rescatLookupName(&image, name, index, record);
  if (found != 0) {
    return found;
  }
  for (const auto& [from, to] : {std::pair{'/', '\\'}, std::pair{'\\', '/'}}) {
    std::string other(name);
    if (other.find(from) == std::string::npos) {
      continue;
    }
    std::replace(other.begin(), other.end(), from, to);
    if (const int again = rescatLookupName(&image, other.c_str(), index, record); again != 0) {
      return again;
    }
  }
  return 0;
}

}  // namespace

int rescatInspectExtract(const char* path, const char* name, const char* output) {
  rescatInspectPass pass;
  if (!openChecked(path, &pass)) {
    return RESCAT_INSPECT_FAILED;
  }
  std::uint32_t index = 0;
  rescatFR record;
  const int found = lookUpEitherSeparator(name, &index, &record);
  if (found <= 0) {
    if (found < 0) {
      rescatInspectSayReadFailure(path, image);
    } else {
      rescatInspectSay("%s: no file %s\n", path, name);
    }
    rescatCloseImage(&image);
    return RESCAT_INSPECT_FAILED;
  }
  bool copied = false;
  if (output == nullptr) {
    copied = copyContents(path, record, sink{nullptr, "standard output"});
  } else {
    hostError err{};
    const char* fileName = nullptr;
    hostTree* tree = hostTreeOpenFor(output, &fileName, &err);
    if (tree == nullptr) {
      rescatInspectSayFailure(&err, "cannot create %s\n", output);
    } else {
      copied = writeInto(tree, fileName, path, record, output);
      hostTreeClose(tree);
    }
  }
  rescatCloseImage(&image);
  return copied ? RESCAT_INSPECT_OK : RESCAT_INSPECT_FAILED;
}

int rescatInspectExtractAll(const char* path, const char* directory) {
  rescatInspectPass pass;
  if (std::strlen(directory) >= static_cast<std::size_t>(RESCAT_MAX_FILENAME)) {
    rescatInspectSay("the directory %s is too long\n", directory);
    return RESCAT_INSPECT_FAILED;
  }
  if (!openChecked(path, &pass)) {
    return RESCAT_INSPECT_FAILED;
  }
  const std::uint32_t count = rescatRecordCount(image);
  auto* names = static_cast<char*>(hostMemAlloc(pass.nameBytes_rescatInspectPass));
  bool done = false;
  if (names == nullptr) {
    rescatInspectSay("%s: no memory for the %llu bytes of its names\n", path,
                     static_cast<unsigned long long>(pass.nameBytes_rescatInspectPass));
  } else {
    done = readNames(path, names) && checkNames(path, directory, names, count) &&
           writeAll(path, directory, names, count);
  }
  hostMemFree(names);
  rescatCloseImage(&image);
  return done ? RESCAT_INSPECT_OK : RESCAT_INSPECT_FAILED;
}
