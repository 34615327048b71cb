#include "image/store_incremental.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>
#include <vector>

#include "host/host_console.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_stamp.h"
#include "host/host_version.h"
#include "host/host_workers.h"
#include "image/layout.h"
#include "image/store_image.h"
#include "image/stored_file.h"
#include "image/work_pool.h"

namespace {

// The stamps of the tree's files in image order, taken before any of them
// is read: the walk's, where it read one of a regular file, and otherwise
// each file's own, on the store's threads a group at a time.  False when
// one cannot be had (that store keeps no state).  Every file that can be
// stamped is, so that the state's name is checked against all of them.
bool stampFiles(const rescatCatalog* catalog, std::span<const std::uint32_t> order,
                unsigned workers, std::vector<rescatStateFile>& files) {
  constexpr std::size_t GROUP = 64;
  files.resize(order.size());
  std::vector<std::size_t> unlisted;
  for (std::size_t i = 0; i < order.size(); ++i) {
    files[i].name_rescatStateFile = catalog->name_rescatCatalog[order[i]];
    const hostDirStatus& listed = catalog->status_rescatCatalog[order[i]];
    if (listed.known_hostDirStatus && listed.regular_hostDirStatus) {
      files[i].stamp_rescatStateFile = listed.stamp_hostDirStatus;
    } else {
      unlisted.push_back(i);
    }
  }
  std::atomic<bool> all{true};
  rescatRunTasks(workers, (unlisted.size() + GROUP - 1) / GROUP,
                 [&](std::size_t k, unsigned) {
                   const std::size_t last = std::min(unlisted.size(), (k + 1) * GROUP);
                   for (std::size_t u = k * GROUP; u < last; ++u) {
                     const std::size_t i = unlisted[u];
                     hostError ignored{};
                     if (hostPathStamp(files[i].name_rescatStateFile.c_str(),
                                       &files[i].stamp_rescatStateFile, &ignored) < 0) {
                       all = false;
                     }
                   }
                   return true;
                 },
                 {});
  return all;
}

// Whether old proves what the library holds for this tree, whose files'
// stamps now are in files (see store_incremental.h).
bool proves(const rescatStoreState& old, const rescatMarker& marker, const char* objectFile,
            const hostStamp& found, const rescatCatalog* catalog,
            std::span<const std::uint32_t> order, const std::vector<rescatStateFile>& files) {
  hostStamp library{};
  hostError ignored{};
  // found is the library before this run set its time; the file open now
  // must be that one, of that size.
  if (old.library_rescatStoreState != objectFile ||
      hostFileStamp(marker.file_rescatMarker, &library, &ignored) < 0 ||
      library.device_hostStamp != found.device_hostStamp ||
      library.inode_hostStamp != found.inode_hostStamp ||
      library.size_hostStamp != found.size_hostStamp ||
      !hostSameStamp(found, old.libraryStamp_rescatStoreState) ||
      old.version_rescatStoreState != hostLibVersion() ||
      marker.storeVersion_rescatMarker != old.version_rescatStoreState ||
      old.records_rescatStoreState != marker.records_rescatMarker ||
      old.arrSize_rescatStoreState != marker.arrSize_rescatMarker ||
      old.numFiles_rescatStoreState != marker.numFiles_rescatMarker ||
      old.files_rescatStoreState.size() != order.size() || old.seen_rescatStoreState == 0) {
    return false;
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    const rescatStateFile& was = old.files_rescatStoreState[i];
    const std::uint32_t size = was.size_rescatStateFile;
    if (was.name_rescatStateFile != catalog->name_rescatCatalog[order[i]] ||
        catalog->size_rescatCatalog[order[i]] != size ||
        files[i].stamp_rescatStateFile.size_hostStamp != size ||
        files[i].stamp_rescatStateFile.device_hostStamp !=
            was.stamp_rescatStateFile.device_hostStamp ||
        files[i].stamp_rescatStateFile.inode_hostStamp !=
            was.stamp_rescatStateFile.inode_hostStamp ||
        was.stamp_rescatStateFile.size_hostStamp != size) {
      return false;
    }
  }
  return true;
}

// Whether the file's bytes may differ from those that the old state's store
// wrote.
bool mayHaveChanged(const rescatStateFile& was, const rescatStateFile& now, std::int64_t seen) {
  return !hostSameStamp(was.stamp_rescatStateFile, now.stamp_rescatStateFile) ||
         was.stamp_rescatStateFile.modified_hostStamp >= seen - RESCAT_STATE_RACY_NS;
}

// The files that mayHaveChanged counts of a tree that old proves.
std::size_t changedCount(const rescatStoreState& old, const std::vector<rescatStateFile>& files) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (mayHaveChanged(old.files_rescatStoreState[i], files[i], old.seen_rescatStoreState)) {
      ++count;
    }
  }
  return count;
}

enum class rewrite { done, failed, otherSize };

// Writes the file path's size bytes at offset (from SrcOff) of the array;
// otherSize, with nothing more written, when the file no longer has them.
rewrite rewriteFile(const rescatMarker& marker, const char* path, std::uint32_t offset,
                    std::uint32_t size, rescatFailure* failure) {
  hostError err{};
  const auto position = static_cast<std::int64_t>(marker.records_rescatMarker + offset);
  if (hostFileSeek(marker.file_rescatMarker, HOST_SEEK_SET, position, &err) != 0) {
    rescatFail(failure, &err, "Error: Cannot seek to %lld in target file\n",
               static_cast<long long>(position));
    return rewrite::failed;
  }
  hostFile* file = hostFileOpen(path, HOST_FILE_READ, &err);
  if (file == nullptr) {
    rescatFail(failure, &err, "Error: Cannot read file %s\n", path);
    return rewrite::failed;
  }
  rewrite result = rewrite::done;
  const std::int64_t copied = hostFileCopy(file, marker.file_rescatMarker, size, &err);
  std::uint8_t more = 0;
  if (copied == HOST_COPY_READ_FAILED) {
    rescatFail(failure, &err, "Error: Cannot read file %s\n", path);
    result = rewrite::failed;
  } else if (copied < 0) {
    rescatFail(failure, &err, "Error: Cannot write %s in the target file\n", path);
    result = rewrite::failed;
  } else if (copied != size) {
    result = rewrite::otherSize;
  } else if (const int got = hostFileRead(file, &more, 1, &err); got < 0) {
    rescatFail(failure, &err, "Error: Cannot read file %s\n", path);
    result = rewrite::failed;
  } else if (got > 0) {
    result = rewrite::otherSize;  // it grew since its stamp
  }
  hostError ignored{};
  hostFileClose(file, &ignored);
  return result;
}

// The writes of a store that old proves: the store version cleared, the
// files that may have changed, the lines, the store version set.  *whole:
// a file had another size by the time it was read, and the caller writes
// the whole image (the store version is 0 by then).
bool writeChanged(const rescatMarker& marker, const rescatStoreState& old,
                  const std::vector<rescatStateFile>& files, bool headroom, const rescatSink& sink,
                  hostStamp* seen, rescatStateOutcome* outcome, bool* whole,
                  rescatFailure* failure) {
  *whole = false;
  if (!rescatStoreVersion(marker, 0, failure)) {
    return false;
  }
  hostError ignored{};
  if (hostFileStamp(marker.file_rescatMarker, seen, &ignored) < 0) {
    *seen = hostStamp{};
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const rescatStateFile& was = old.files_rescatStoreState[i];
    if (!mayHaveChanged(was, files[i], old.seen_rescatStoreState)) {
      continue;
    }
    const rewrite done = rewriteFile(marker, files[i].name_rescatStateFile.c_str(),
                                     was.offset_rescatStateFile, was.size_rescatStateFile, failure);
    if (done == rewrite::failed) {
      return false;
    }
    if (done == rewrite::otherSize) {
      *whole = true;
      return true;
    }
    ++outcome->written_rescatStateOutcome;
  }
  for (const rescatStateFile& was : old.files_rescatStoreState) {
    rescatMessage(sink.messages_rescatSink, "\"%s\", size = %llu\n",
                  was.name_rescatStateFile.c_str(),
                  static_cast<unsigned long long>(was.size_rescatStateFile));
  }
  rescatReportStore(marker, old.end_rescatStoreState,
                    static_cast<std::uint32_t>(old.files_rescatStoreState.size()), headroom, sink);
  hostFlush(sink.messages_rescatSink);
  return rescatStoreVersion(marker, hostLibVersion(), failure);
}

// The state is written by renaming a file over its name: that name must be
// neither the library nor a file it stores (files: their stamps, taken
// just now; a file without one has its fields 0).
bool stateApart(const rescatMarker& marker, const char* statePath,
                const std::vector<rescatStateFile>& files, rescatFailure* failure) {
  hostStamp state{};
  hostStamp library{};
  hostError ignored{};
  if (hostPathStamp(statePath, &state, &ignored) < 0) {
    return true;  // not there yet, or not a file: its save says what it is
  }
  const auto same = [&](const hostStamp& other) {
    return other.device_hostStamp == state.device_hostStamp &&
           other.inode_hostStamp == state.inode_hostStamp;
  };
  if (hostFileStamp(marker.file_rescatMarker, &library, &ignored) == 0 && same(library)) {
    return rescatFail(failure, nullptr,
                      "Error: RESCAT_STATE=%s names the library itself, not a state of its own\n",
                      statePath);
  }
  for (const rescatStateFile& file : files) {
    if (same(file.stamp_rescatStateFile)) {
      return rescatFail(failure, nullptr,
                        "Error: RESCAT_STATE=%s names %s, a file the library stores\n", statePath,
                        file.name_rescatStateFile.c_str());
    }
  }
  return true;
}

}  // namespace

bool rescatStoreImageWithState(const rescatMarker& marker, const char* objectFile,
                               const rescatCatalog* catalog, bool headroom,
                               rescatReplacement* replacement, const char* statePath,
                               const hostStamp* found, rescatEarlyState* early,
                               rescatStoreBuffers& buffers, const rescatSink& sink,
                               rescatStoreState* next, rescatStateOutcome* outcome,
                               rescatFailure* failure) {
  *outcome = rescatStateOutcome{};
  *next = rescatStoreState{};
  // The state read beside the walk holds while its file is the one read;
  // otherwise the old state is read now, while the files are checked when
  // the store has threads: neither waits for the other, and nothing is
  // written before both have ended.
  rescatStoreState old;
  bool loaded = false;
  bool checked = false;
  const bool readEarly = early != nullptr && early->read_rescatEarlyState &&
                         (!early->loaded_rescatEarlyState || rescatStillRead(statePath, *early));
  if (readEarly) {
    loaded = early->loaded_rescatEarlyState;
    old = std::move(early->state_rescatEarlyState);
    checked = rescatCheckImage(marker, objectFile, catalog, headroom, buffers, failure);
  } else {
    hostRunWorkers(
        buffers.workers_rescatStoreBuffers > 1 ? 1 : 0,
        [&](unsigned) { loaded = rescatLoadState(statePath, &old); },
        [&](unsigned helpers) {
          checked = rescatCheckImage(marker, objectFile, catalog, headroom, buffers, failure);
          if (helpers == 0) {
            loaded = rescatLoadState(statePath, &old);
          }
        });
  }
  if (!checked) {
    return false;
  }
  const std::uint32_t n = catalog->count_rescatCatalog;
  const std::span<const std::uint32_t> order(buffers.order_rescatStoreBuffers.data(), n);
  const bool stamped =
      stampFiles(catalog, order, buffers.workers_rescatStoreBuffers, next->files_rescatStoreState);
  if (!stateApart(marker, statePath, next->files_rescatStoreState, failure)) {
    return false;
  }
  const bool proven =
      loaded && stamped && found != nullptr &&
      proves(old, marker, objectFile, *found, catalog, order, next->files_rescatStoreState);
  // From here on the library changes: a state of an earlier store would
  // describe another library if this one stopped midway.
  hostError ignored{};
  if (loaded) {
    hostFileRemove(statePath, &ignored);
  }
  // What the state proved of the library holds of its copy too.
  rescatMarker into;
  if (!rescatBeginWrites(marker, objectFile, replacement, &into, failure)) {
    return false;
  }
  hostStamp seen{};
  // A store that would write a large share of the files one at a time is
  // slower than the whole image, which goes out by batches on the threads:
  // past a quarter of the files, the state only saves the full store's
  // checks, so the whole image is written.
  const bool most = proven && changedCount(old, next->files_rescatStoreState) * 4 > n;
  const bool incremental = proven && !most;
  bool whole = !incremental;
  if (incremental) {
    outcome->incremental_rescatStateOutcome = true;
    if (!writeChanged(into, old, next->files_rescatStoreState, headroom, sink, &seen, outcome,
                      &whole, failure)) {
      return false;
    }
  }
  if (whole) {
    outcome->incremental_rescatStateOutcome = false;
    outcome->written_rescatStateOutcome = n;
    if (!rescatWriteImage(into, catalog, headroom, buffers, sink, &seen, failure)) {
      return false;
    }
  }
  if (!rescatCheckStoredFile(marker, objectFile, failure)) {
    return false;
  }
  std::vector<rescatStateFile>& files = next->files_rescatStoreState;
  std::uint64_t end = 0;
  if (proven && !whole) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      files[i].offset_rescatStateFile = old.files_rescatStoreState[i].offset_rescatStateFile;
      files[i].size_rescatStateFile = old.files_rescatStoreState[i].size_rescatStateFile;
    }
    end = old.end_rescatStoreState;
  } else {
    for (std::size_t i = 0; i < files.size(); ++i) {
      const rescatFR& record = buffers.frs_rescatStoreBuffers[i];
      files[i].offset_rescatStateFile = record.offset_rescatFR;
      files[i].size_rescatStateFile = record.size_rescatFR;
      // A stamp of another size than the bytes stored says nothing of them.
      if (files[i].stamp_rescatStateFile.size_hostStamp != record.size_rescatFR) {
        files[i].stamp_rescatStateFile = hostStamp{};
      }
      end = record.offset_rescatFR + rescatAlign8(record.size_rescatFR);
    }
  }
  next->library_rescatStoreState = objectFile;
  next->records_rescatStoreState = marker.records_rescatMarker;
  next->arrSize_rescatStoreState = marker.arrSize_rescatMarker;
  next->numFiles_rescatStoreState = marker.numFiles_rescatMarker;
  next->version_rescatStoreState = hostLibVersion();
  next->end_rescatStoreState = end;
  next->seen_rescatStoreState = seen.modified_hostStamp;
  outcome->saved_rescatStateOutcome = stamped && seen.modified_hostStamp != 0;
  return true;
}

void rescatSealState(hostFile* written, rescatStoreState* next, rescatStateOutcome* outcome) {
  hostError ignored{};
  if (hostFileStamp(written, &next->libraryStamp_rescatStoreState, &ignored) < 0) {
    outcome->saved_rescatStateOutcome = false;
  }
}

void rescatResealReplaced(const char* objectFile, rescatStoreState* next,
                          rescatStateOutcome* outcome) {
  if (!outcome->saved_rescatStateOutcome) {
    return;
  }
  const hostStamp& sealed = next->libraryStamp_rescatStoreState;
  hostStamp named{};
  hostError ignored{};
  if (hostPathStamp(objectFile, &named, &ignored) < 0 ||
      named.device_hostStamp != sealed.device_hostStamp ||
      named.inode_hostStamp != sealed.inode_hostStamp ||
      named.size_hostStamp != sealed.size_hostStamp ||
      named.modified_hostStamp != sealed.modified_hostStamp) {
    outcome->saved_rescatStateOutcome = false;
    return;
  }
  next->libraryStamp_rescatStoreState = named;
}
