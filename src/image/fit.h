// Whether a tree fits a library's reserved array: the checks that `rescat -s`
// makes before its first write, and that `rescat-inspect check` reports.
#pragma once

#include <cstdint>
#include <span>

#include "catalog/catalog.h"

// What stops a store, in the order the store checks it.
enum class rescatFitKind : int { fits, count, names, data };

// The verdict.  For count, need is the tree's number of files and have the
// records reserved; for names and data, the bytes needed from the marker's
// first byte and the array's bytes (for data, up to the end of the file that
// ends furthest).  For data, first is the position in the order of the first
// file that does not fit, offset where it goes (from SrcOff) and size its
// size.
//
// The rule is the one that the store's copy keeps: a tree fits when its
// count is the records reserved and every byte it writes lies inside the
// array.  An array with headroom is the same rule with more room, so the
// verdict also carries the tree's whole need (the layout's totalBytes) and
// the array's bytes, from which the headroom's messages say by how much a
// tree fits or does not.
struct rescatFit {
  rescatFitKind kind_rescatFit = rescatFitKind::fits;
  std::uint64_t need_rescatFit = 0;
  std::uint64_t have_rescatFit = 0;
  std::uint32_t first_rescatFit = 0;
  std::uint64_t offset_rescatFit = 0;
  std::uint64_t size_rescatFit = 0;
  // The layout's totalBytes for the tree (with the sizes the walk found),
  // and the array's bytes, 4 x arrSize: whatever the kind.
  std::uint64_t total_rescatFit = 0;
  std::uint64_t capacity_rescatFit = 0;
};

// The bytes of the array that a tree that fits leaves after its last file:
// the headroom it has left.  0 for one that does not fit.
constexpr std::uint64_t rescatFitRoom(const rescatFit& fit) {
  return fit.kind_rescatFit == rescatFitKind::fits && fit.capacity_rescatFit > fit.total_rescatFit
             ? fit.capacity_rescatFit - fit.total_rescatFit
             : 0;
}

// The verdict for the catalog's files in order (image order) with the sizes
// the walk found, against an array of arrSize words that reserves numFiles
// records.
rescatFit rescatCheckFit(std::uint32_t numFiles, std::uint32_t arrSize,
                         const rescatCatalog* catalog, std::span<const std::uint32_t> order);
