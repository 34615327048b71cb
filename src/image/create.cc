// The create phase: catalogs the files, measures each one and writes the
// source of an array exactly large enough to hold them.
#include "image/create.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "catalog/tzfiles.h"
#include "catalog/tzhints.h"
#include "catalog/walk.h"
#include "diagnostics/arguments.h"
#include "diagnostics/fatal.h"
#include "diagnostics/hints.h"
#include "diagnostics/messages.h"
#include "host/host.h"
#include "image/depfile.h"
#include "image/layout.h"
#include "image/source_text.h"

namespace {

constexpr const char* argumentNames[] = {"directory list", "extension list", "symbol prefix"};
constexpr rescatArgSpec createArguments = {3, argumentNames, 3};

constexpr const char* defaultPrefix = "vtxei";

// What needs the time zone files when the list has no entry for them.
constexpr const char* sourceNeedsTz =
    "the generated source names both time zone files whatever the directory list holds, so "
    "they must exist";

// The prefix is copied into the generated C in front of every name, so it
// must make each of them an identifier: empty, or [A-Za-z_][A-Za-z0-9_]*.
bool isIdentifier(std::string_view prefix) {
  const auto letter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!prefix.empty() && !letter(prefix.front())) {
    return false;
  }
  return std::all_of(prefix.begin(), prefix.end(), [&](char c) { return letter(c) || digit(c); });
}

// The size entry i of catalog takes in the image: its length as the open
// file reports it.  When the position cannot be had (hostFileTell fails, as
// it does past 2 GiB - 1) the catalog's size stands in, and the warning shows
// the failed result.
std::uint64_t measureFile(const rescatCatalog* catalog, std::uint32_t i, hostError* err) {
  const char* path = catalog->name_rescatCatalog[i];
  const std::uint32_t listed = catalog->size_rescatCatalog[i];
  hostFile* file = hostFileOpen(path, HOST_FILE_READ, err);
  if (file == nullptr) {
    char hint[RESCAT_TZ_HINT];
    rescatFatalHinted(err, rescatTzPlaceHint(path, hint), "Error: Cannot open file %s\n", path);
  }
  if (hostFileSeek(file, HOST_SEEK_END, 0, err) != 0) {
    rescatFatal(err, "Error: Cannot seek to the end of file %s\n", path);
  }
  const std::int32_t told = hostFileTell(file, err);
  if (told < 0 || static_cast<std::uint32_t>(told) != listed) {
    // Only a warning, on standard error with every other message of the
    // phase; the run goes on.
    rescatMessage("Error: File %s, index number %d has size = %u, but ftell returns %d\n", path,
                  static_cast<int>(i), listed, told);
  }
  hostFileClose(file, err);
  return told >= 0 ? static_cast<std::uint64_t>(told) : listed;
}

}  // namespace

void rescatCreates(int argc, char** argv) {
  // Standard output is the generated source and nothing else.
  rescatSetMessageStream(HOST_STDERR);
  rescatCheckArguments(argc, argv, createArguments);
  const char* prefix = argc > 4 ? argv[4] : defaultPrefix;
  if (!isIdentifier(prefix)) {
    char shown[RESCAT_SHOWN_TEXT];
    rescatShowText(prefix, shown);
    rescatFatal(nullptr, "Error: The symbol prefix \"%s\" is not a C identifier\n", shown);
  }
  rescatDirList dirs;
  rescatCatalog* catalog =
      rescatCatalogList(argv[2], argc > 3 ? argv[3] : nullptr, "rescatCreates", &dirs);
  rescatWriteSource(catalog, prefix, &dirs);
  rescatFreeCatalog(catalog);
}

void rescatWriteSource(const rescatCatalog* catalog, const char* prefix,
                       const rescatDirList* dirs) {
  hostError err;
  err.code_hostError = 0;
  err.info_hostError[0] = '\0';
  rescatImageTotals totals;
  for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
    const std::uint64_t size = measureFile(catalog, i, &err);
    rescatCountFile(totals, std::strlen(catalog->name_rescatCatalog[i]), size);
  }
  const std::uint64_t totalBytes = rescatTotalBytes(totals);
  if (totalBytes > RESCAT_MAX_IMAGE_BYTES) {
    rescatFatal(nullptr,
                "Error: The %u files need %llu bytes, more than the %llu bytes an image can hold\n",
                catalog->count_rescatCatalog, static_cast<unsigned long long>(totalBytes),
                static_cast<unsigned long long>(RESCAT_MAX_IMAGE_BYTES));
  }
  char directory[RESCAT_TZ_PART];
  char smallTz[RESCAT_TZ_PART];
  char largeTz[RESCAT_TZ_PART];
  std::uint32_t tzSize = 0;
  // Both names go into the source whatever the catalog holds.
  rescatTzFileName(HOST_TZ_SMALL, directory, smallTz, &tzSize, sourceNeedsTz);
  rescatTzFileName(HOST_TZ_LARGE, directory, largeTz, &tzSize, sourceNeedsTz);
  // The depfile is in place before the first line of the source, so that a
  // failure to write it leaves standard output empty; a source that then
  // does not reach standard output takes the depfile away again.
  rescatDepfile depfile;
  const bool wanted = rescatDepfileRequested(depfile);
  if (wanted) {
    const rescatDirList none;
    rescatWriteDepfile(
        depfile, rescatDepfileText(depfile.target_rescatDepfile,
                                   rescatDepfileNames(catalog, dirs != nullptr ? *dirs : none)));
  }
  rescatPrintSource({prefix, hostLibVersion(), catalog->count_rescatCatalog,
                     static_cast<std::uint32_t>(totalBytes), smallTz, largeTz});
  if (wanted && hostFlush(HOST_STDOUT) != 0) {
    hostError ignored{};
    hostFileRemove(depfile.file_rescatDepfile.c_str(), &ignored);
    rescatFatal(nullptr, "Error: cannot write to standard output\n");
  }
}
