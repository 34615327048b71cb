/*
 * Turns a store state into checksummed text and back, and keeps that text in a file. Formatting
 * and parsing mirror each other: the put helpers write the field order and separators that the
 * reader class demands, so a change on one side needs the same change on the other. Saving formats
 * the state and commits it through a host tree; loading reads the file in one piece, then parses
 * it. An early load also keeps the file's stamp, which a later check compares with the stamp then
 * found at the path.
 */
#include "image/store_state.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "diagnostics/limits.h"
#include "host/host_error.h"
#include "host/host_stamp.h"
#include "host/host_tree.h"

namespace {

// Matched byte for byte when a state is parsed. It has to change along with the layout: a file in
// the former layout still carries a valid checksum, and its fields could otherwise be read as
// different ones.
constexpr std::string_view FIRST_LINE = "rescat store state 2\n";

// A state holds at most RESCAT_MAX_FILES names of RESCAT_MAX_FILENAME bytes
// and a few numbers each: anything larger is no state.
constexpr std::int64_t MOST_BYTES =
    std::int64_t{RESCAT_MAX_FILES} * (RESCAT_MAX_FILENAME + 256) + 2 * RESCAT_MAX_FILENAME + 4096;

// FNV-1a over the text's 8-byte words (little-endian; the last one padded
// with zeros) and then its length: enough to tell a damaged or cut state
// from a whole one, at a word a step.
std::uint64_t checksum(std::string_view text) {
  constexpr std::uint64_t PRIME = 1099511628211ULL;
  std::uint64_t sum = 14695981039346656037ULL;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    for (std::size_t b = 0; b < 8; ++b) {
      // Shifts make the word the same on hosts of either byte order. The cast to unsigned char
      // keeps bytes from 0x80 up from sign-extending into the higher bits.
      word |= std::uint64_t{static_cast<unsigned char>(text[i + b])} << (8 * b);
    }
    sum = (sum ^ word) * PRIME;
  }
  // Runs even when no bytes are left, with a zero word. For "ab" the tail is 0x61 | 0x62 << 8 =
  // 0x6261; "ab" followed by a zero byte gives the same word, and only the length mixed in below,
  // 2 against 3, separates them.
  std::uint64_t last = 0;
  for (std::size_t b = 0; i + b < text.size(); ++b) {
    last |= std::uint64_t{static_cast<unsigned char>(text[i + b])} << (8 * b);
  }
  sum = (sum ^ last) * PRIME;
  return (sum ^ text.size()) * PRIME;
}

// A number and the separator after it, appended.
template <typename T>
void put(std::string& out, T value, char separator) {
  // A 64-bit value needs at most 20 characters, sign included. to_chars adds no terminator, hence
  // the append up to end.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
  out += separator;
}

// The order here is the one reader::stamp expects. The last separator is the caller's: a newline
// ends the library's stamp line, a space comes before a file's name.
void putStamp(std::string& out, const hostStamp& stamp, char separator) {
  put(out, stamp.device_hostStamp, ' ');
  put(out, stamp.inode_hostStamp, ' ');
  put(out, stamp.size_hostStamp, ' ');
  put(out, stamp.modified_hostStamp, ' ');
  put(out, stamp.changed_hostStamp, separator);
}

// A name by its length, then the line's end.
void putName(std::string& out, std::string_view name) {
  put(out, name.size(), ' ');
  out += name;
  out += '\n';
}

// Reads the state's fields one at a time, each followed by the separator
// the format puts after it; any mismatch fails the rest.
class reader {
 public:
  explicit reader(std::string_view text) : text_(text) {}

  // Near the end of the text substr gives a shorter piece, which compares unequal, so no length
  // test is needed. A mismatch clears ok_ for good, which lets callers chain reads with && and
  // test once.
  bool word(std::string_view expected) {
    if (!ok_ || text_.substr(0, expected.size()) != expected) {
      return ok_ = false;
    }
    text_.remove_prefix(expected.size());
    return true;
  }

  template <typename T>
  bool number(T* value, char separator) {
    if (!ok_) {
      return false;
    }
    // from_chars skips no leading blanks and reports a value outside T's range as an error:
    // 4294967296 for a 32-bit offset is refused, not wrapped to 0.
    const auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), *value);
    if (ec != std::errc{} || end == text_.data()) {
      return ok_ = false;
    }
    text_.remove_prefix(static_cast<std::size_t>(end - text_.data()));
    return word(std::string_view(&separator, 1));
  }

  bool stamp(hostStamp* stamp, char separator) {
    return number(&stamp->device_hostStamp, ' ') && number(&stamp->inode_hostStamp, ' ') &&
           number(&stamp->size_hostStamp, ' ') && number(&stamp->modified_hostStamp, ' ') &&
           number(&stamp->changed_hostStamp, separator);
  }

  // A name given by its length, then the line's end.
  bool name(std::string* name) {
    std::size_t length = 0;
    // The length must leave at least one byte for the newline, hence >=. In "3 lib\n" four bytes
    // remain after the space, so 3 passes; with the newline cut off, 3 >= 3 fails.
    if (!number(&length, ' ') || length > RESCAT_MAX_FILENAME || length >= text_.size()) {
      return ok_ = false;
    }
    name->assign(text_.substr(0, length));
    text_.remove_prefix(length);
    return word("\n");
  }

  bool done() const { return ok_ && text_.empty(); }

 private:
  // The part not consumed yet. It only views the caller's text, which must outlive the reader.
  std::string_view text_;
  bool ok_ = true;
};

}  // namespace

std::string rescatFormatState(const rescatStoreState& state) {
  std::string out;
  std::size_t names = state.library_rescatStoreState.size();
  for (const rescatStateFile& file : state.files_rescatStoreState) {
    names += file.name_rescatStateFile.size();
  }
  // Each line's numbers take at most about 130 bytes.
  out.reserve(names + 160 * (state.files_rescatStoreState.size() + 4));
  out += FIRST_LINE;
  out += "library ";
  putName(out, state.library_rescatStoreState);
  out += "stamp ";
  putStamp(out, state.libraryStamp_rescatStoreState, '\n');
  out += "array ";
  put(out, state.records_rescatStoreState, ' ');
  put(out, state.arrSize_rescatStoreState, ' ');
  put(out, state.numFiles_rescatStoreState, ' ');
  put(out, state.version_rescatStoreState, ' ');
  put(out, state.end_rescatStoreState, ' ');
  put(out, state.seen_rescatStoreState, '\n');
  out += "files ";
  put(out, state.files_rescatStoreState.size(), '\n');
  for (const rescatStateFile& file : state.files_rescatStoreState) {
    put(out, file.offset_rescatStateFile, ' ');
    put(out, file.size_rescatStateFile, ' ');
    putStamp(out, file.stamp_rescatStateFile, ' ');
    putName(out, file.name_rescatStateFile);
  }
  char line[32];
  // The sum is taken before this line is appended, so it covers exactly what the parser sees as
  // the body. Padding to 16 digits fixes the line at 23 bytes, which is how the parser finds it
  // from the end.
  std::snprintf(line, sizeof line, "check %016" PRIx64 "\n", checksum(out));
  out += line;
  return out;
}

bool rescatParseState(std::string_view text, rescatStoreState* state) {
  *state = rescatStoreState{};
  // The checksum line: "check " and 16 hexadecimal digits, last.
  constexpr std::size_t CHECK_LINE = 6 + 16 + 1;
  // The size test keeps the subtraction below from wrapping. The final newline is tested here
  // because neither the body nor the 16 digits include it.
  if (text.size() < FIRST_LINE.size() + CHECK_LINE || text.back() != '\n') {
    return false;
  }
  const std::string_view body = text.substr(0, text.size() - CHECK_LINE);
  reader check(text.substr(body.size()));
  std::uint64_t sum = 0;
  if (!check.word("check ")) {
    return false;
  }
  const std::string_view digits = text.substr(body.size() + 6, 16);
  // from_chars stops at the first character that is no hexadecimal digit, so end must lie past all
  // 16. The sum is compared before any field is read.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + 16, sum, 16);
  if (ec != std::errc{} || end != digits.data() + 16 || sum != checksum(body)) {
    return false;
  }
  reader in(body);
  std::size_t count = 0;
  // The && chain reads the fields strictly in file order. After a false return from here on,
  // *state may be partly filled and must not be used.
  if (!(in.word(FIRST_LINE) && in.word("library ") && in.name(&state->library_rescatStoreState) &&
        in.word("stamp ") && in.stamp(&state->libraryStamp_rescatStoreState, '\n') &&
        in.word("array ") && in.number(&state->records_rescatStoreState, ' ') &&
        in.number(&state->arrSize_rescatStoreState, ' ') &&
        in.number(&state->numFiles_rescatStoreState, ' ') &&
        in.number(&state->version_rescatStoreState, ' ') &&
        in.number(&state->end_rescatStoreState, ' ') &&
        in.number(&state->seen_rescatStoreState, '\n') && in.word("files ") &&
        in.number(&count, '\n')) ||
      count > RESCAT_MAX_FILES) {
    return false;
  }
  // count has been held to RESCAT_MAX_FILES before this allocation.
  state->files_rescatStoreState.resize(count);
  for (rescatStateFile& file : state->files_rescatStoreState) {
    if (!(in.number(&file.offset_rescatStateFile, ' ') &&
          in.number(&file.size_rescatStateFile, ' ') &&
          in.stamp(&file.stamp_rescatStateFile, ' ') && in.name(&file.name_rescatStateFile))) {
      return false;
    }
  }
  // Nothing may follow the last file but the checksum.
  return in.done();
}

bool rescatLoadState(const char* path, rescatStoreState* state, hostStamp* stamp) {
  *state = rescatStoreState{};
  hostError err{};
  hostFile* file = hostFileOpen(path, HOST_FILE_READ, &err);
  if (file == nullptr) {
    return false;
  }
  // Taken from the open file, not from the path, so it describes the file whose bytes are read
  // below even if another is renamed over the path meanwhile.
  if (stamp != nullptr && hostFileStamp(file, stamp, &err) < 0) {
    hostFileClose(file, &err);
    return false;
  }
  const std::int64_t size = hostFileSize(file, &err);
  std::string text;
  // Tested before the buffer is sized from it; an empty file is no state either.
  bool whole = size > 0 && size <= MOST_BYTES;
  if (whole) {
    text.resize(static_cast<std::size_t>(size));
    const int got = hostFileRead(file, text.data(), text.size(), &err);
    // Catches a short read as well as a negative error result.
    whole = got == static_cast<int>(text.size());
  }
  hostFileClose(file, &err);
  return whole && rescatParseState(text, state);
}

bool rescatSaveState(const char* path, const rescatStoreState& state, rescatFailure* failure) {
  const std::string text = rescatFormatState(state);
  hostError err{};
  const char* name = nullptr;
  hostTree* tree = hostTreeOpenFor(path, &name, &err);
  hostFile* part = tree != nullptr ? hostTreeCreate(tree, name, &err) : nullptr;
  if (part == nullptr) {
    hostTreeClose(tree);
    return rescatFail(failure, &err, "Error: Cannot write the store's state %s\n", path);
  }
  // A short write is a failure too. Only the commit below gives the new file its final name, so
  // discarding it here leaves the state at path as it was.
  if (hostFileWrite(part, text.data(), text.size(), &err) != static_cast<int>(text.size())) {
    hostTreeDiscard(tree, part);
    hostTreeClose(tree);
    return rescatFail(failure, &err, "Error: Cannot write the store's state %s\n", path);
  }
  const int committed = hostTreeCommit(tree, part, &err);
  hostTreeClose(tree);
  if (committed != 0) {
    return rescatFail(failure, &err, "Error: Cannot write the store's state %s\n", path);
  }
  return true;
}

void rescatLoadEarlyState(const char* path, rescatEarlyState* early) {
  early->loaded_rescatEarlyState =
      rescatLoadState(path, &early->state_rescatEarlyState, &early->stamp_rescatEarlyState);
  // Set whatever the load gave: read without loaded means that the file was tried and held no
  // usable state.
  early->read_rescatEarlyState = true;
}

bool rescatStillRead(const char* path, const rescatEarlyState& early) {
  hostStamp now{};
  hostError ignored{};
  // A stamp that cannot be had counts as changed.
  return hostPathStamp(path, &now, &ignored) == 0 &&
         hostSameStamp(now, early.stamp_rescatEarlyState);
}
