// The dependency file of the create phase: what a build tool must watch to
// know when `rescat -c` has to run again, in the Make format that compilers
// write for DEPENDENCIES_OUTPUT.
//
// RESCAT_DEPFILE holds "FILE" or "FILE TARGET" (split at the first space).
// After every check of -c has passed and before the first line of the source,
// the file FILE is written through FILE.tmp and a rename: one rule whose
// target is TARGET (by default FILE without a trailing ".d") and whose
// prerequisites are every cataloged file, every directory the walk enumerated,
// the two time zone files and the nearest existing directory above each
// directory of the list that does not exist, all absolute, then an empty rule
// for each prerequisite, so that Make does not stop when one of them is gone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "diagnostics/failure.h"

// Where the depfile goes and the target it names.
struct rescatDepfile {
  std::string file_rescatDepfile;
  std::string target_rescatDepfile;
};

// The settings in value, RESCAT_DEPFILE's text; false when it names no file
// (empty, or only spaces before the target).
bool rescatParseDepfile(std::string_view value, rescatDepfile& depfile);

// path as a Make rule spells it: every '\' turned into '/' first (Make reads
// '\' as an escape, and every system rescat runs on takes '/'), then a
// space, '#' and ':' (but for the colon of a drive, "C:/") behind a '\', and
// '$' as "$$".  With no '\' left, no backslash needs doubling.
std::string rescatMakeName(std::string_view path);

// The text of the depfile: the rule for target with the prerequisites in
// their order (a name given twice once), then an empty rule for each.
std::string rescatDepfileText(std::string_view target, const std::vector<std::string>& names);

// The prerequisites of the create phase into names: the catalog's paths, the
// directories in dirs, the two time zone files as the lookup found them,
// then for each missing directory of dirs the nearest directory above it
// that exists (whose names change when it is created).  Every name is made
// absolute against the working directory, without its "." and empty
// components.  False when a time zone file is not found, the working
// directory cannot be had or a name cannot be written in a depfile.
bool rescatDepfileNames(const rescatCatalog* catalog, const rescatDirList& dirs,
                        std::vector<std::string>* names, rescatFailure* failure);

// Writes text to depfile's file through a temporary file in the same
// directory and a rename.  On a failure the temporary file is removed and
// failure holds "Error: Cannot write the depfile <file>" and the record.
bool rescatWriteDepfile(const rescatDepfile& depfile, const std::string& text,
                        rescatFailure* failure);

// Reads RESCAT_DEPFILE into depfile: *wanted is false when it is unset or
// names no file.  False when its value is too long.
bool rescatDepfileRequested(rescatDepfile& depfile, bool* wanted, rescatFailure* failure);
