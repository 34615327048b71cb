#include "image/store_parallel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "host/host_console.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "image/work_pool.h"

namespace {

// A run of files that go out with one write, or one large file.
struct batch {
  std::size_t first;    // in image order
  std::size_t last;     // one past the batch's last file
  std::uint64_t start;  // from SrcOff
  std::uint64_t end;    // the end of the last file's padding, inside the array
};

// How a batch ended.  A file that cannot be opened or read, or has not the
// walk's size, is the one-file-at-a-time copy's to store or to report, so
// that its message and record are that copy's own: only a failed write of
// the library is said here.
enum class what : int { none, write, handOver };

// How a batch ended: the file at index failed in the way kind says.
struct ending {
  what kind = what::none;
  std::size_t index = 0;
  hostError err{};
};

// One more byte than a batch: a file's read asks for a byte past its size,
// to meet the end of the file.
constexpr std::size_t BUFFER_BYTES = RESCAT_BATCH_BYTES + 8;

}  // namespace

rescatParallelStore rescatStoreDataInParallel(const rescatMarker& marker, std::uint64_t dataStart,
                                              const rescatCatalog* catalog,
                                              std::span<const std::uint32_t> order,
                                              std::span<rescatFR> records, unsigned workers,
                                              const rescatSink& sink, std::size_t* from,
                                              std::uint64_t* offset, rescatFailure* failure) {
  *from = 0;
  *offset = dataStart;
  const std::uint64_t arrayEnd = 4 * std::uint64_t{marker.arrSize_rescatMarker} - RESCAT_SRC_OFF;
  hostFile* library = marker.file_rescatMarker;
  const std::size_t n = order.size();

  // Where every file goes at the walk's size, and the batches.
  std::vector<std::uint64_t> places(n + 1);
  std::vector<batch> batches;
  std::uint64_t at = dataStart;
  bool open = false;  // the last batch takes more small files
  for (std::size_t i = 0; i < n; ++i) {
    places[i] = at;
    const std::uint64_t span = rescatAlign8(catalog->size_rescatCatalog[order[i]]);
    const bool large = span > RESCAT_BATCH_BYTES;
    if (open && !large && batches.back().end - batches.back().start + span <= RESCAT_BATCH_BYTES) {
      batches.back().last = i + 1;
      batches.back().end = at + span;
    } else {
      batches.push_back({i, i + 1, at, at + span});
      open = !large;
    }
    at += span;
  }
  places[n] = at;
  // The checks before the first write have found that the files fit at these
  // sizes; the padding of the last may be cut at the array's end.
  if (at > arrayEnd + 8) {
    return rescatParallelStore::changed;
  }
  for (batch& b : batches) {
    b.end = std::min(b.end, arrayEnd);
  }

  std::vector<std::unique_ptr<std::uint8_t[]>> buffers(workers);
  for (auto& buffer : buffers) {
    buffer.reset(new (std::nothrow) std::uint8_t[BUFFER_BYTES]);
    if (buffer == nullptr) {
      return rescatParallelStore::changed;  // no memory: one file at a time
    }
  }
  std::vector<ending> endings(batches.size());

  const auto pathOf = [&](std::size_t i) { return catalog->name_rescatCatalog[order[i]]; };
  const auto sizeOf = [&](std::size_t i) -> std::uint64_t {
    return catalog->size_rescatCatalog[order[i]];
  };
  const auto positionOf = [&](std::uint64_t offsetFromSrcOff) {
    return static_cast<std::int64_t>(marker.records_rescatMarker + offsetFromSrcOff);
  };

  // A large file, a buffer at a time, its padding with its last bytes.
  const auto storeLarge = [&](const batch& b, std::uint8_t* buffer, ending& end) {
    const std::size_t i = b.first;
    hostFile* file = hostFileOpen(pathOf(i), HOST_FILE_READ_KNOWN, &end.err);
    if (file == nullptr) {
      end.kind = what::handOver;
      end.index = i;
      return false;
    }
    const std::uint64_t size = sizeOf(i);
    std::uint64_t done = 0;
    bool ok = true;
    while (ok) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(RESCAT_BATCH_BYTES, size - done));
      // Past the walk's size, one byte must meet the end of the file.
      const int got = hostFileRead(file, buffer, want > 0 ? want : 1, &end.err);
      if (got < 0) {
        end.kind = what::handOver;
        ok = false;
        break;
      }
      if (want == 0 || static_cast<std::size_t>(got) != want) {
        if (want != 0 || got != 0) {
          end.kind = what::handOver;
          ok = false;
        }
        break;
      }
      std::size_t count = want;
      if (done + want == size) {
        const std::uint64_t padded = std::min(b.end - b.start, rescatAlign8(size)) - size;
        std::memset(buffer + count, 0, static_cast<std::size_t>(padded));
        count += static_cast<std::size_t>(padded);
      }
      if (hostFileWriteAt(library, buffer, count, positionOf(b.start + done), &end.err) < 0) {
        end.kind = what::write;
        ok = false;
        break;
      }
      done += want;
    }
    hostError ignored{};
    hostFileClose(file, &ignored);
    if (!ok) {
      end.index = i;
    }
    return ok;
  };

  // A batch of small files: each read into its place in the buffer, then
  // one write.  A file that fails leaves the files in front of it written.
  const auto storeBatch = [&](const batch& b, std::uint8_t* buffer, ending& end) {
    std::size_t filled = 0;
    for (std::size_t i = b.first; i < b.last && end.kind == what::none; ++i) {
      const std::size_t size = static_cast<std::size_t>(sizeOf(i));
      const std::size_t place = static_cast<std::size_t>(places[i] - b.start);
      hostFile* file = hostFileOpen(pathOf(i), HOST_FILE_READ_KNOWN, &end.err);
      if (file == nullptr) {
        end.kind = what::handOver;
        end.index = i;
        break;
      }
      // A regular file gives fewer bytes than asked only at its end: the
      // byte past the walk's size, when it comes, says the file grew.
      const int got = hostFileReadOnce(file, buffer + place, size + 1, &end.err);
      hostError ignored{};
      hostFileClose(file, &ignored);
      if (got < 0 || static_cast<std::size_t>(got) != size) {
        end.kind = what::handOver;
        end.index = i;
        break;
      }
      const std::size_t padded = static_cast<std::size_t>(std::min(places[i + 1], b.end) - b.start);
      std::memset(buffer + place + size, 0, padded - place - size);
      filled = padded;
    }
    if (filled > 0) {
      hostError err{};
      if (hostFileWriteAt(library, buffer, filled, positionOf(b.start), &err) < 0) {
        end.kind = what::write;
        end.index = b.first;
        end.err = err;
      }
    }
    return end.kind == what::none;
  };

  // The lines of the batches in front of done, and their records.
  std::size_t said = 0;  // files whose lines are out
  const auto say = [&](std::size_t upTo) {
    for (; said < upTo; ++said) {
      records[said].offset_rescatFR = static_cast<std::uint32_t>(places[said]);
      records[said].size_rescatFR = static_cast<std::uint32_t>(sizeOf(said));
      records[said].attrib_rescatFR = 0;
      rescatMessage(sink.messages_rescatSink, "\"%s\", size = %llu\n", pathOf(said),
                    static_cast<unsigned long long>(sizeOf(said)));
    }
    hostFlush(sink.messages_rescatSink);
  };

  const std::size_t stopped = rescatRunTasks(
      workers, batches.size(),
      [&](std::size_t k, unsigned worker) {
        const batch& b = batches[k];
        std::uint8_t* buffer = buffers[worker].get();
        return rescatAlign8(sizeOf(b.first)) > RESCAT_BATCH_BYTES
                   ? storeLarge(b, buffer, endings[k])
                   : storeBatch(b, buffer, endings[k]);
      },
      [&](std::size_t done) { say(done < batches.size() ? batches[done].first : n); });
  if (stopped == batches.size()) {
    *from = n;
    *offset = places[n];
    return rescatParallelStore::stored;
  }
  const ending& end = endings[stopped];
  if (end.index > said) {
    say(end.index);
  }
  *from = end.index;
  *offset = places[end.index];
  const char* path = pathOf(end.index);
  if (end.kind == what::write) {
    rescatFail(failure, &end.err, "Error: Cannot write %s in the target file\n", path);
    return rescatParallelStore::failed;
  }
  return rescatParallelStore::changed;
}
