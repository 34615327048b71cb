// The dependency file of the create phase: what a build tool must watch to
// know when `rescat -c` has to run again, in the Make format that compilers
// write for DEPENDENCIES_OUTPUT, its names spelled for the program that
// reads it (RESCAT_DEPFILE_FORMAT, image/depfile_format.h).
//
// RESCAT_DEPFILE holds "FILE" or "FILE TARGET" (split at the first space).
// After every check of -c has passed and before the first line of the source,
// the depfile is written into a file of its own beside FILE (a name that no
// other run has, as host_tree.h's trees make it), and given the name FILE only
// after the whole source has reached standard output: one rule whose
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
#include "host/host_file.h"
#include "host/host_tree.h"
#include "image/depfile_format.h"

// Where the depfile goes, the target it names and who reads it.
struct rescatDepfile {
  std::string file_rescatDepfile;
  std::string target_rescatDepfile;
  rescatDepfileFormat format_rescatDepfile = rescatDepfileFormat::make;
};

// The settings in value, RESCAT_DEPFILE's text; false when it names no file
// (empty, or only spaces before the target).
bool rescatParseDepfile(std::string_view value, rescatDepfile& depfile);

// The text of the depfile in format: the rule for target with the
// prerequisites in their order (a name given twice once), then an empty
// rule for each, so that Make does not stop when one of them is gone.
std::string rescatDepfileText(rescatDepfileFormat format, std::string_view target,
                              const std::vector<std::string>& names);

// The prerequisites of the create phase into names: the catalog's paths, the
// directories in dirs, the two time zone files as the lookup found them,
// then for each missing directory of dirs the nearest directory above it
// that exists (whose names change when it is created).  Every name is made
// absolute against the working directory, without its "." and empty
// components and with its ".." taken as the system takes them
// (hostResolvedDirectory), so that no file is listed twice.  False when a
// time zone file is not found or the working directory cannot be had.
// (Whether the depfile's reader can take each name is
// rescatDepfileNamable's to say.)
bool rescatDepfileNames(const rescatCatalog* catalog, const rescatDirList& dirs,
                        std::vector<std::string>* names, rescatFailure* failure);

// A depfile written, not yet named: its own file beside the depfile's.
struct rescatDepfileDraft {
  hostTree* tree_rescatDepfileDraft = nullptr;
  hostFile* file_rescatDepfileDraft = nullptr;
};

// Writes text into a new file of this run's own beside depfile's file.  On
// a failure nothing is left and failure holds "Error: Cannot write the
// depfile <file>" and the record.
bool rescatDraftDepfile(const rescatDepfile& depfile, const std::string& text,
                        rescatDepfileDraft* draft, rescatFailure* failure);
// Gives the draft the depfile's name, replacing the file there.  On a failure
// the draft is removed and failure holds the message as above.
bool rescatCommitDepfile(const rescatDepfile& depfile, rescatDepfileDraft* draft,
                         rescatFailure* failure);
// Removes the draft, when there is one, and with removeOld the depfile that
// was there before as well.
void rescatDropDepfile(const rescatDepfile& depfile, rescatDepfileDraft* draft, bool removeOld);

// Reads RESCAT_DEPFILE and RESCAT_DEPFILE_FORMAT into depfile: *wanted is
// false when RESCAT_DEPFILE is unset or names no file.  False when a value is
// too long, its file's name is refused as a path (hostPathArgumentRefusal),
// the format is none of rescatParseDepfileFormat's or the target cannot be
// named in that format (rescatDepfileUnnamable).
bool rescatDepfileRequested(rescatDepfile& depfile, bool* wanted, rescatFailure* failure);
