// The library's time as the build steps use it.  Make and Ninja run a link
// again when the library is older than what it is linked from, so a store
// that sets the library's time far in the past before its first write, and
// to a current time only after its last, leaves a library that every build
// links and stores again, however the store ended: a failure, a kill, a
// power cut.  No cooperation of the stopped process is needed.
//
// RESCAT_LIBRARY_TIME asks `rescat -s` for it:
//   now   after the store, the library's time is the present: for a store
//         that Make or Ninja ran as the library's own step;
//   link  after the store, the library's time is the one it had before it,
//         one microsecond on: for a store into a library that the build
//         does not see change (a step ahead of the library's link step),
//         so that nothing that links the library links again for a change
//         of the data alone, and an install still copies it.
// Unset or empty, the store leaves the library's time to the system.
//
// RESCAT_COPY_FROM=LINKED makes the library a copy of LINKED, the library
// as the linker wrote it, before the store: for a build whose link and
// store are two steps with an output each (Meson, Bazel), so that the
// stored library is a file of its own that no link overwrites.  The copy
// is written beside the library, marked unstored and renamed over it.  A
// library newer than LINKED is that copy, stored since: it is stored into
// as it is, which keeps a data edit's store what the edit changed (with
// RESCAT_STATE) and relies on the file times as Make and Ninja do.
//
// RESCAT_LINKED_FROM=SOURCE says the library is linked from SOURCE: when
// the library is missing or older than SOURCE, a compile and a link are
// about to follow, and the store that follows the link stores the tree, so
// `rescat -s` stores nothing now and ends with status 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "diagnostics/messages.h"
#include "host/host_file.h"
#include "host/host_time.h"

inline constexpr const char* RESCAT_LIBRARY_TIME_VARIABLE = "RESCAT_LIBRARY_TIME";
inline constexpr const char* RESCAT_LINKED_FROM_VARIABLE = "RESCAT_LINKED_FROM";
inline constexpr const char* RESCAT_COPY_FROM_VARIABLE = "RESCAT_COPY_FROM";

// What RESCAT_LIBRARY_TIME asks for.
enum class rescatLibraryTime : int { system, now, link };

// The time of a library whose store has not ended: one second after 1970
// began, older than any file a build makes or reads.
inline constexpr hostFileTime RESCAT_UNSTORED_TIME = {1, 0};

// The settings of a store run as a build step.
struct rescatStoreStep {
  rescatLibraryTime time_rescatStoreStep = rescatLibraryTime::system;
  std::string linkedFrom_rescatStoreStep;  // RESCAT_LINKED_FROM, or empty
  std::string copyFrom_rescatStoreStep;    // RESCAT_COPY_FROM, or empty
};

// With RESCAT_COPY_FROM, makes path a copy of that file, marked unstored.
// False, with failure's message, when it cannot be read or the copy cannot
// be written.
bool rescatCopyLinked(const rescatStoreStep& step, const char* path, rescatFailure* failure);

// Reads the three variables into *step.  False, with failure's message, for a
// time other than "now" or "link", or a value too long.
bool rescatStoreStepRequested(rescatStoreStep* step, rescatFailure* failure);

// True when step names a source and library is missing or older than it:
// a link is about to follow.
bool rescatLinkFollows(const rescatStoreStep& step, const char* library);

// Before anything else of the store: keeps the library's time in *before
// and sets it to RESCAT_UNSTORED_TIME, so that a store that fails or is
// stopped at any point, a check before the first write included, leaves a
// library that the build links and stores again.  Nothing for
// rescatLibraryTime::system or a library that is not there (the marker
// search says so).  False, with failure's message, when the time cannot be
// set.
bool rescatMarkUnstored(const rescatStoreStep& step, const char* path, hostFileTime* before,
                        rescatFailure* failure);

// After the last write: sets the library's time as step asks (before is
// what rescatMarkUnstored kept).  False, with failure's message, when it
// cannot be set.
bool rescatMarkStored(const rescatStoreStep& step, hostFile* library, const char* path,
                      const hostFileTime& before, rescatFailure* failure);

// The line for the build log after a store of catalog (order: image order)
// into an array of arrSize words, on the sink's log: "rescat: <library>:
// stored <n> files, <bytes> bytes, <room> bytes of room".
void rescatSayStored(const char* library, const rescatCatalog* catalog,
                     std::span<const std::uint32_t> order, std::uint32_t numFiles,
                     std::uint32_t arrSize, const rescatSink& sink);
