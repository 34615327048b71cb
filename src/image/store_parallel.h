// The store's data step on several threads: the files' bytes lie side by
// side in the array at places that the walk's sizes give, so the small
// files are read by batches into one buffer and go out with one write at
// their place, a large file a buffer at a time, while the lines of the
// report still come in image order, each batch's as soon as the batch and
// every one in front of it is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "diagnostics/messages.h"
#include "image/layout.h"
#include "image/marker.h"

// The bytes of one batch of small files (and the piece of a large file that
// one read takes): a whole number of the space check's chunks.
inline constexpr std::size_t RESCAT_BATCH_BYTES = 256 * 1024;

enum class rescatParallelStore : int {
  stored,   // every file, at the walk's size; *from is the count
  failed,   // failure holds the message of the file that failed
  changed,  // file *from is the one-at-a-time copy's: the files in front of it are stored
};

// Stores the files in order (order, records as for rescatStoreData) from
// dataStart on, each with its padding, on workers threads, and prints their
// lines.  *from and *offset: the first file not stored and where it goes.
// A batch that cannot be written fails the step (its message names the
// batch's first file), after the lines of the files in front of it; batches
// behind it may have been written, inside the array.  A file that cannot be
// opened or read, or whose size is not the walk's any more, stops the step
// at that file (changed), for the caller to store from there one file at a
// time, with that copy's checks and messages.
rescatParallelStore rescatStoreDataInParallel(const rescatMarker& marker, std::uint64_t dataStart,
                                              const rescatCatalog* catalog,
                                              std::span<const std::uint32_t> order,
                                              std::span<rescatFR> records, unsigned workers,
                                              const rescatSink& sink, std::size_t* from,
                                              std::uint64_t* offset, rescatFailure* failure);
