// The create phase's work: measures the cataloged files and writes the
// source that reserves an array exactly large enough to hold them, or that
// and the headroom RESCAT_HEADROOM asks for (image/headroom.h).
#pragma once

#include <cstdint>
#include <string>

#include "catalog/catalog.h"
#include "catalog/tzfiles.h"
#include "diagnostics/failure.h"
#include "diagnostics/messages.h"
#include "image/depfile.h"
#include "image/headroom.h"

// What the measuring pass found: the array's size, and the time zone files'
// base names that the source names.
struct rescatSourcePlan {
  std::uint64_t totalBytes_rescatSourcePlan = 0;  // what the files need
  std::uint64_t extra_rescatSourcePlan = 0;       // the headroom on top of it
  char smallTz_rescatSourcePlan[RESCAT_TZ_PART] = {};
  char largeTz_rescatSourcePlan[RESCAT_TZ_PART] = {};
};

// The settings of one create run, as its room read them: RESCAT_HEADROOM,
// RESCAT_DEPFILE and RESCAT_HEADER.
struct rescatSourceSettings {
  rescatHeadroom headroom_rescatSourceSettings;
  rescatDepfile depfile_rescatSourceSettings;
  bool depfileWanted_rescatSourceSettings = false;  // RESCAT_DEPFILE names a file
  std::string header_rescatSourceSettings;          // the header's path, or empty
  std::string source_rescatSourceSettings;          // RESCAT_SOURCE's file, or empty
};

// Measures every cataloged file and sizes the image with headroom on top;
// the warnings of the measuring pass go to the sink's messages.  False when a file
// cannot be measured, the image would be too large or a time zone file
// cannot be named, which failure then holds.
bool rescatMeasureSource(const rescatCatalog* catalog, const rescatHeadroom& headroom,
                         const rescatSink& sink, rescatSourcePlan* plan, rescatFailure* failure);

// Writes the generated source of plan with symbol prefix to standard
// output.  Every failure comes before the first line of the source, but
// one: a source that does not reach standard output.  When the settings ask
// for a depfile (image/depfile.h), it is written before the first line, with
// the directories in dirs (none when dirs is null), and named only after the
// whole source has reached standard output; when the source does not, or
// the depfile cannot be named, the depfile that was there is taken away.
// A depfile name that its reader cannot take (image/depfile_format.h) fails
// the run before any file is written.  The settings' header
// (image/header.h) is written just before the depfile, and taken away with
// it.  With the settings' source file (RESCAT_SOURCE)
// the source goes into that file instead, by the rules of
// image/source_file.h, standard output stays empty, and a depfile that holds
// its text already keeps its time.  False on a failure, which failure then
// holds.
bool rescatWriteSource(const rescatCatalog* catalog, const char* prefix,
                       const rescatSourcePlan& plan, const rescatSourceSettings& settings,
                       const rescatDirList* dirs, rescatFailure* failure);
