// The state of a store: what a store into a library wrote and what the
// files it read looked like, kept in a file of its own (RESCAT_STATE) so
// that the next store into the same library can write only the files that
// may have changed (image/store_incremental.h).  The file is text: a first
// line that names the format, the library's path and stamp, the array, one
// line per file in image order (its offset and size in the image, its stamp
// and its name, the name by its length so that any byte may be in it) and a
// last line with a checksum of everything before it.  A state that does not
// read back whole, line for line and sum for sum, is no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/failure.h"
#include "host/host_file.h"

// One file as the store wrote it and found it.
struct rescatStateFile {
  std::string name_rescatStateFile;
  std::uint32_t offset_rescatStateFile = 0;  // from SrcOff, as its record says
  std::uint32_t size_rescatStateFile = 0;
  hostStamp stamp_rescatStateFile{};  // taken before its bytes were read
};

struct rescatStoreState {
  std::string library_rescatStoreState;        // the library's path as the store was given it
  hostStamp libraryStamp_rescatStoreState{};   // after the store's last write
  std::uint64_t records_rescatStoreState = 0;  // the file position of SrcOff
  std::uint32_t arrSize_rescatStoreState = 0;
  std::uint32_t numFiles_rescatStoreState = 0;
  std::uint32_t version_rescatStoreState = 0;  // the store version it wrote
  std::uint64_t end_rescatStoreState = 0;      // the data's end, from SrcOff
  // The file system's time after the store's first write and before it read
  // a file (the library's modified time then): a file whose modified time
  // lies this close to it may have changed unseen after its stamp.
  std::int64_t seen_rescatStoreState = 0;
  std::vector<rescatStateFile> files_rescatStoreState;  // in image order
};

// The state as the file holds it.
std::string rescatFormatState(const rescatStoreState& state);

// Reads text back into *state: true only for a whole state of this format
// whose checksum holds.
bool rescatParseState(std::string_view text, rescatStoreState* state);

// Reads the state file path: true with *state filled when the file is there
// and holds a whole state; false when it is missing, cannot be read, is
// larger than any state or is damaged.  Never a failure: a state that
// cannot be had is a full store.  *stamp, when stamp is not null: the
// stamp of the file read, taken as it was open.
bool rescatLoadState(const char* path, rescatStoreState* state, hostStamp* stamp = nullptr);

// A state read before the store took the library's lock, beside the walk:
// it counts only while its file is still the one read (rescatStillRead).
struct rescatEarlyState {
  bool read_rescatEarlyState = false;    // rescatLoadState ran
  bool loaded_rescatEarlyState = false;  // and gave a state
  rescatStoreState state_rescatEarlyState;
  hostStamp stamp_rescatEarlyState{};  // the file's, as it was read
};

// Reads the state file path into *early (rescatLoadState, with the file's
// stamp), marking it read.
void rescatLoadEarlyState(const char* path, rescatEarlyState* early);

// Whether the state file path is still the file early read, unchanged: its
// stamp the same (a state is replaced by a rename, which gives a new file,
// and removed before any store writes a library).
bool rescatStillRead(const char* path, const rescatEarlyState& early);

// Writes state into path under a name of its own beside it, then renames it
// over path, so that a reader never sees half a state.  False with failure
// when it cannot.
bool rescatSaveState(const char* path, const rescatStoreState& state, rescatFailure* failure);
