// The create phase's work: the measuring pass, the image's size and the
// source text, with the depfile in front of it.
#include "image/create.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/tzfiles.h"
#include "catalog/tzhints.h"
#include "diagnostics/messages.h"
#include "host/host_console.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_tz.h"
#include "host/host_version.h"
#include "image/depfile.h"
#include "image/header.h"
#include "image/headroom.h"
#include "image/layout.h"
#include "image/source_file.h"
#include "image/source_text.h"
#include "image/work_pool.h"

namespace {

// What needs the time zone files when the list has no entry for them.
constexpr const char* sourceNeedsTz =
    "the generated source names both time zone files whatever the directory list holds, so "
    "they must exist";

// The size entry i of catalog takes in the image, into *size: its length as
// the open file reports it.  When the position cannot be had (hostFileTell
// fails, as it does past 2 GiB - 1) the catalog's size stands in, and the
// warning on stream shows the failed result.  False when the file cannot be
// opened or its end cannot be found.
bool measureFile(const rescatCatalog* catalog, std::uint32_t i, int stream, std::uint64_t* size,
                 hostError* err, rescatFailure* failure) {
  const char* path = catalog->name_rescatCatalog[i];
  const std::uint32_t listed = catalog->size_rescatCatalog[i];
  hostFile* file = hostFileOpen(path, HOST_FILE_READ, err);
  if (file == nullptr) {
    char hint[RESCAT_TZ_HINT];
    return rescatFailHinted(failure, err, rescatTzPlaceHint(path, hint),
                            "Error: Cannot open file %s\n", path);
  }
  if (hostFileSeek(file, HOST_SEEK_END, 0, err) != 0) {
    rescatFail(failure, err, "Error: Cannot seek to the end of file %s\n", path);
    hostError ignored{};
    hostFileClose(file, &ignored);
    return false;
  }
  const std::int32_t told = hostFileTell(file, err);
  if (told < 0 || static_cast<std::uint32_t>(told) != listed) {
    // Only a warning, with every other message of the phase; the run goes
    // on.
    rescatMessage(stream, "Error: File %s, index number %d has size = %u, but ftell returns %d\n",
                  path, static_cast<int>(i), listed, told);
  }
  hostFileClose(file, err);
  *size = told >= 0 ? static_cast<std::uint64_t>(told) : listed;
  return true;
}

// The measuring on several threads: the files a task measures, and at most
// how many threads (the opens and closes of one process wait for each other
// past a few).  One thread, as under a test seam, measures as above.
constexpr std::size_t MEASURE_GROUP = 64;
constexpr unsigned MEASURE_THREADS = 4;

// A file's length as a thread measured it; a file that could not be: where,
// whether it had been opened (its end could not be found), and the record.
struct measured {
  std::int32_t told = 0;
};
struct refusal {
  std::uint32_t index = 0;
  bool opened = false;
  hostError err{};
};

// measureFile's calls, with what it says left to the caller.
bool lengthOf(const char* path, measured* length, refusal* refused) {
  hostFile* file = hostFileOpen(path, HOST_FILE_READ, &refused->err);
  if (file == nullptr) {
    return false;
  }
  if (hostFileSeek(file, HOST_SEEK_END, 0, &refused->err) != 0) {
    refused->opened = true;
    hostError ignored{};
    hostFileClose(file, &ignored);
    return false;
  }
  hostError err{};
  length->told = hostFileTell(file, &err);
  hostFileClose(file, &err);
  return true;
}

// Takes away what a failed run wrote; an empty path names nothing.
void removeFile(const std::string& path) {
  if (!path.empty()) {
    hostError ignored{};
    hostFileRemove(path.c_str(), &ignored);
  }
}

}  // namespace

bool rescatMeasureSource(const rescatCatalog* catalog, const rescatHeadroom& headroom,
                         const rescatSink& sink, rescatSourcePlan* plan, rescatFailure* failure) {
  hostError err;
  err.code_hostError = 0;
  err.info_hostError[0] = '\0';
  rescatImageTotals totals;
  const std::uint32_t count = catalog->count_rescatCatalog;
  const unsigned workers =
      std::min<unsigned>(MEASURE_THREADS, static_cast<unsigned>(hostProcessorCount()));
  if (workers > 1 && count >= 2 * MEASURE_GROUP) {
    // Each file's length on a few threads, then what one thread would say
    // of them, in order: a warning where the length is not the listed size,
    // the failure of the first file that cannot be measured.
    const std::size_t groups = (count + MEASURE_GROUP - 1) / MEASURE_GROUP;
    std::vector<measured> lengths(count);
    std::vector<refusal> refusals(groups);
    const std::size_t stopped = rescatRunTasks(
        workers, groups,
        [&](std::size_t k, unsigned) {
          const std::size_t last = std::min<std::size_t>(count, (k + 1) * MEASURE_GROUP);
          for (std::size_t i = k * MEASURE_GROUP; i < last; ++i) {
            if (!lengthOf(catalog->name_rescatCatalog[i], &lengths[i], &refusals[k])) {
              refusals[k].index = static_cast<std::uint32_t>(i);
              return false;
            }
          }
          return true;
        },
        {});
    const std::size_t end = stopped < groups ? refusals[stopped].index : count;
    for (std::uint32_t i = 0; i < end; ++i) {
      const std::uint32_t listed = catalog->size_rescatCatalog[i];
      const std::int32_t told = lengths[i].told;
      if (told < 0 || static_cast<std::uint32_t>(told) != listed) {
        rescatMessage(sink.messages_rescatSink,
                      "Error: File %s, index number %d has size = %u, but ftell returns %d\n",
                      catalog->name_rescatCatalog[i], static_cast<int>(i), listed, told);
      }
      rescatCountFile(totals, std::strlen(catalog->name_rescatCatalog[i]),
                      told >= 0 ? static_cast<std::uint64_t>(told) : listed);
    }
    if (stopped < groups) {
      const refusal& first = refusals[stopped];
      const char* path = catalog->name_rescatCatalog[first.index];
      if (first.opened) {
        return rescatFail(failure, &first.err, "Error: Cannot seek to the end of file %s\n", path);
      }
      char hint[RESCAT_TZ_HINT];
      return rescatFailHinted(failure, &first.err, rescatTzPlaceHint(path, hint),
                              "Error: Cannot open file %s\n", path);
    }
  } else {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint64_t size = 0;
      if (!measureFile(catalog, i, sink.messages_rescatSink, &size, &err, failure)) {
        return false;
      }
      rescatCountFile(totals, std::strlen(catalog->name_rescatCatalog[i]), size);
    }
  }
  const std::uint64_t totalBytes = rescatTotalBytes(totals);
  if (totalBytes > RESCAT_MAX_IMAGE_BYTES) {
    return rescatFail(
        failure, nullptr,
        "Error: The %u files need %llu bytes, more than the %llu bytes an image can hold\n",
        catalog->count_rescatCatalog, static_cast<unsigned long long>(totalBytes),
        static_cast<unsigned long long>(RESCAT_MAX_IMAGE_BYTES));
  }
  // The array reserves the need and the headroom on top of it.
  const std::uint64_t extra = rescatHeadroomBytes(headroom, totalBytes);
  if (totalBytes + extra > RESCAT_MAX_IMAGE_BYTES) {
    return rescatFail(failure, nullptr,
                      "Error: The %u files need %llu bytes and %s=%s asks for %llu more, more "
                      "than the %llu bytes an image can hold\n",
                      catalog->count_rescatCatalog, static_cast<unsigned long long>(totalBytes),
                      RESCAT_HEADROOM_VARIABLE, headroom.text_rescatHeadroom,
                      static_cast<unsigned long long>(extra),
                      static_cast<unsigned long long>(RESCAT_MAX_IMAGE_BYTES));
  }
  plan->totalBytes_rescatSourcePlan = totalBytes;
  plan->extra_rescatSourcePlan = extra;
  char directory[RESCAT_TZ_PART];
  std::uint32_t tzSize = 0;
  // Both names go into the source whatever the catalog holds.
  return rescatTzFileName(HOST_TZ_SMALL, directory, plan->smallTz_rescatSourcePlan, &tzSize,
                          sourceNeedsTz, failure) &&
         rescatTzFileName(HOST_TZ_LARGE, directory, plan->largeTz_rescatSourcePlan, &tzSize,
                          sourceNeedsTz, failure);
}

bool rescatWriteSource(const rescatCatalog* catalog, const char* prefix,
                       const rescatSourcePlan& plan, const rescatSourceSettings& settings,
                       const rescatDirList* dirs, rescatFailure* failure) {
  // The depfile is written before the first line of the source, so that a
  // failure to write it leaves standard output empty, and named only after
  // the whole source has reached standard output: a run stopped anywhere in
  // between leaves no depfile newer than its source.  A source that does not
  // reach standard output takes the old depfile away too.
  // The header goes before it, and goes away with it.
  const rescatDepfile& depfile = settings.depfile_rescatSourceSettings;
  const bool wanted = settings.depfileWanted_rescatSourceSettings;
  const std::string& header = settings.header_rescatSourceSettings;
  const rescatHeadroom& headroom = settings.headroom_rescatSourceSettings;
  rescatDepfileDraft draft;
  // The depfile's names come first: one that its reader cannot take fails
  // the run before any file is written.
  std::vector<std::string> names;
  if (wanted) {
    const rescatDirList none;
    if (!rescatDepfileNames(catalog, dirs != nullptr ? *dirs : none, &names, failure) ||
        !rescatDepfileNamable(depfile.format_rescatDepfile, names, failure)) {
      return false;
    }
  }
  if (!header.empty() && !rescatWriteHeader(header, rescatHeaderText(prefix), failure)) {
    return false;
  }
  // With RESCAT_SOURCE a depfile that holds the text already keeps its time.
  const std::string& sourceFile = settings.source_rescatSourceSettings;
  bool kept = false;
  if (wanted) {
    const std::string text =
        rescatDepfileText(depfile.format_rescatDepfile, depfile.target_rescatDepfile, names);
    kept = !sourceFile.empty() && rescatFileHolds(depfile.file_rescatDepfile, text);
    if (!kept && !rescatDraftDepfile(depfile, text, &draft, failure)) {
      removeFile(header);
      return false;
    }
  }
  rescatSourceValues values{
      prefix,
      hostLibVersion(),
      catalog->count_rescatCatalog,
      static_cast<std::uint32_t>(plan.totalBytes_rescatSourcePlan + plan.extra_rescatSourcePlan),
      plan.smallTz_rescatSourcePlan,
      plan.largeTz_rescatSourcePlan};
  if (headroom.set_rescatHeadroom) {
    values.headroom_rescatSourceValues = static_cast<std::uint32_t>(plan.extra_rescatSourcePlan);
    values.headroomText_rescatSourceValues = headroom.text_rescatHeadroom;
  }
  // With RESCAT_SOURCE the source goes into its file (image/source_file.h)
  // before the depfile is named, as it reaches standard output otherwise.
  if (!sourceFile.empty()) {
    rescatSourceFate fate = rescatSourceFate::written;
    if (!rescatPlaceSource(sourceFile, values, headroom, catalog, plan.totalBytes_rescatSourcePlan,
                           &fate, failure)) {
      if (wanted) {
        rescatDropDepfile(depfile, &draft, true);
      }
      removeFile(header);
      return false;
    }
  } else {
    rescatPrintSource(values);
    if ((wanted || !header.empty()) && hostFlush(HOST_STDOUT) != 0) {
      if (wanted) {
        rescatDropDepfile(depfile, &draft, true);
      }
      removeFile(header);
      return rescatFail(failure, nullptr, "Error: cannot write to standard output\n");
    }
  }
  if (wanted && !kept && !rescatCommitDepfile(depfile, &draft, failure)) {
    rescatDropDepfile(depfile, &draft, true);
    removeFile(header);
    return false;
  }
  return sourceFile.empty() || !wanted ||
         rescatTouchStamp(depfile.target_rescatDepfile, sourceFile, failure);
}
