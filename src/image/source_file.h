// The generated source as a file of the build: RESCAT_SOURCE=FILE makes
// `rescat -c` write the source into FILE instead of standard output, and
// only when that changes what the build compiles:
//
//   - FILE that holds the new text already keeps its time, so nothing is
//     compiled again;
//   - with RESCAT_HEADROOM, FILE keeps its text and time while the tree
//     still fits the array it reserves (image/fit.h: the same number of
//     files, every byte inside the array) and FILE is what this run would
//     have written, with the same settings, for a tree of the need it was
//     sized for: the linked library then takes the new tree with one
//     `rescat -s`;
//   - otherwise the new text replaces FILE through a file of the run's own
//     beside it and a rename, so that no run leaves half a source.
//
// Standard output stays empty; one line on standard error says what became
// of FILE, for the build log.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "image/headroom.h"
#include "image/source_text.h"

// The variable, and what it asks for: empty when the source goes to
// standard output.
inline constexpr const char* RESCAT_SOURCE_VARIABLE = "RESCAT_SOURCE";

// Reads RESCAT_SOURCE into *file: empty when it is unset or empty.  False
// when its value is too long or names no file the host takes as it stands
// (hostPathArgumentRefusal).
bool rescatSourceRequested(std::string* file, rescatFailure* failure);

// Whether file holds exactly text (false when it cannot be read).
bool rescatFileHolds(const std::string& file, const std::string& text);

// What became of the file.
enum class rescatSourceFate : int { written, same, kept };

// Whether the source text old, held by the file, may stay for a run that
// would write values for catalog with headroom: see above.  The need is
// what values' tree needs without headroom.
bool rescatSourceStays(const std::string& old, const rescatSourceValues& values,
                       const rescatHeadroom& headroom, const rescatCatalog* catalog);

// Puts the source for values into file by the rules above, into *fate, and
// says so on standard error.  need is the tree's need without the headroom.
// False, with failure's message, when the file cannot be written.
bool rescatPlaceSource(const std::string& file, const rescatSourceValues& values,
                       const rescatHeadroom& headroom, const rescatCatalog* catalog,
                       std::uint64_t need, rescatSourceFate* fate, rescatFailure* failure);

// With RESCAT_SOURCE, the depfile's target is the step's stamp, which the
// build compares with the names of the depfile: touched (made, when
// missing) after every run that succeeded, whatever became of the source,
// unless it is the source itself.  False, with failure's message, when it
// cannot be.
bool rescatTouchStamp(const std::string& stamp, const std::string& source, rescatFailure* failure);
