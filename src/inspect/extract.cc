#include "inspect/extract.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "diagnostics/limits.h"
#include "host/host.h"
#include "image/lookup.h"
#include "image/reader.h"
#include "inspect/extract_names.h"
#include "inspect/library.h"
#include "inspect/say.h"

namespace {

// The contents are copied this many bytes at a time.
constexpr std::size_t COPY_BUFFER = 256 * 1024;

// One run's state, in static storage: one extraction per process.
rescatImage image;
rescatRecordCursor cursor;
std::array<std::uint8_t, COPY_BUFFER> copyBuffer;
// extract --all: every record and where its name lies in the name block.
std::array<rescatFR, RESCAT_MAX_FILES> records;
std::array<std::size_t, RESCAT_MAX_FILES> nameAt;
std::array<std::uint32_t, RESCAT_MAX_FILES> byPath;
// A path below the directory: the directory, a separator and a name.
std::array<char, 2 * RESCAT_MAX_FILENAME + 2> target;
// The directories made or found for the file before: its path up to its
// last separator.
std::array<char, 2 * RESCAT_MAX_FILENAME + 2> made;
std::size_t madeLength = 0;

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

// Writes bytes to a new file at target.
bool writeFile(const char* path, const rescatFR& record) {
  hostError err{};
  hostFile* file = hostFileCreate(target.data(), &err);
  if (file == nullptr) {
    rescatInspectSayFailure(&err, "cannot create %s\n", target.data());
    return false;
  }
  const bool copied = copyContents(path, record, sink{file, target.data()});
  err = hostError{};
  if (hostFileClose(file, &err) < 0 && copied) {
    rescatInspectSayFailure(&err, "cannot write to %s\n", target.data());
    return false;
  }
  return copied;
}

// The separator of the paths written: the platform's own.
constexpr char SEPARATOR = RESCAT_WINDOWS_NAMES ? '\\' : '/';

// Makes the directories of the path in target whose name part begins at
// nameStart, component by component, but for those that the file before
// had (made, which is madeLength bytes long).  A link in the way is refused,
// never followed.  Then made holds this file's directories.
bool makeDirectories(std::size_t nameStart) {
  const std::size_t length = std::strlen(target.data());
  std::size_t common = 0;
  while (common < madeLength && target[common] == made[common]) {
    ++common;
  }
  std::size_t last = 0;
  for (std::size_t i = nameStart; i < length; ++i) {
    if (target[i] != SEPARATOR) {
      continue;
    }
    last = i;
    const bool known = i <= common && (i == madeLength || (i < madeLength && made[i] == SEPARATOR));
    if (known) {
      continue;
    }
    target[i] = '\0';
    hostError err{};
    const int result = hostDirMake(target.data(), &err);
    if (result == HOST_DIR_LINKED) {
      rescatInspectSay("%s is a symbolic link: nothing is written through it\n", target.data());
      return false;
    }
    if (result < 0) {
      rescatInspectSayFailure(&err, "cannot make the directory %s\n", target.data());
      return false;
    }
    target[i] = SEPARATOR;
  }
  madeLength = last;
  std::memcpy(made.data(), target.data(), last);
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
bool checkNames(const char* path, const char* names, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = names + nameAt[i];
    if (const char* refusal = rescatExtractRefusal(name, RESCAT_WINDOWS_NAMES)) {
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

// Writes every file below directory.
bool writeAll(const char* path, const char* directory, const char* names, std::uint32_t count) {
  hostError err{};
  if (hostDirMake(directory, &err) < 0) {
    rescatInspectSayFailure(&err, "cannot make the directory %s\n", directory);
    return false;
  }
  const std::size_t directoryLength = std::strlen(directory);
  madeLength = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = names + nameAt[i];
    const std::size_t nameLength = std::strlen(name);
    std::memcpy(target.data(), directory, directoryLength);
    target[directoryLength] = SEPARATOR;
    char* into = target.data() + directoryLength + 1;
    std::replace_copy_if(
        name, name + nameLength + 1, into, [](char c) { return c == '\\' || c == '/'; }, SEPARATOR);
    if (!makeDirectories(directoryLength + 1) || !writeFile(path, records[i])) {
      return false;
    }
  }
  return true;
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
    hostFile* file = hostFileCreate(output, &err);
    if (file == nullptr) {
      rescatInspectSayFailure(&err, "cannot create %s\n", output);
    } else {
      copied = copyContents(path, record, sink{file, output});
      err = hostError{};
      if (hostFileClose(file, &err) < 0 && copied) {
        rescatInspectSayFailure(&err, "cannot write to %s\n", output);
        copied = false;
      }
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
    done = readNames(path, names) && checkNames(path, names, count) &&
           writeAll(path, directory, names, count);
  }
  hostMemFree(names);
  rescatCloseImage(&image);
  return done ? RESCAT_INSPECT_OK : RESCAT_INSPECT_FAILED;
}
