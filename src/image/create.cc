// The create phase: catalogs the files, measures each one and writes the
// source of an array exactly large enough to hold them.
#include "image/create.h"

#include <cstring>

#include "catalog/tzfiles.h"
#include "catalog/walk.h"
#include "diagnostics/arguments.h"
#include "diagnostics/fatal.h"
#include "diagnostics/messages.h"
#include "host/host.h"
#include "image/layout.h"
#include "image/source_text.h"

namespace {

constexpr const char* argumentNames[] = {"directory list", "extension list", "symbol prefix"};
constexpr rescatArgSpec createArguments = {3, argumentNames, 3, true};

constexpr const char* defaultPrefix = "vtxei";

// The size entry i of catalog takes in the image: its length as the open
// file reports it.  When the position cannot be had (hostFileTell fails, as
// it does past 2 GiB - 1) the catalog's size stands in, and the warning shows
// the failed result.
std::uint64_t measureFile(const rescatCatalog* catalog, std::uint32_t i, hostError* err) {
  const char* path = catalog->name_rescatCatalog[i];
  const std::uint32_t listed = catalog->size_rescatCatalog[i];
  hostFile* file = hostFileOpen(path, HOST_FILE_READ, err);
  if (file == nullptr) {
    rescatFatal(err, "Error: Cannot open file %s\n", path);
  }
  if (hostFileSeek(file, HOST_SEEK_END, 0, err) != 0) {
    rescatFatal(err, "Error: Cannot seek to the end of file %s\n", path);
  }
  const std::int32_t told = hostFileTell(file, err);
  if (told < 0 || static_cast<std::uint32_t>(told) != listed) {
    // Only a warning: it stands ahead of the source, and the run goes on.
    rescatMessage("Error: File %s, index number %d has size = %u, but ftell returns %d\n", path,
                  static_cast<int>(i), listed, told);
  }
  hostFileClose(file, err);
  return told >= 0 ? static_cast<std::uint64_t>(told) : listed;
}

}  // namespace

void rescatCreates(int argc, char** argv) {
  rescatCheckArguments(argc, argv, createArguments);
  rescatCatalog* catalog =
      rescatCatalogList(argv[2], argc > 3 ? argv[3] : nullptr, "rescatCreates");
  rescatWriteSource(catalog, argc > 4 ? argv[4] : defaultPrefix);
  rescatFreeCatalog(catalog);
}

void rescatWriteSource(const rescatCatalog* catalog, const char* prefix) {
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
  rescatTzFileName(HOST_TZ_SMALL, directory, smallTz, &tzSize);
  rescatTzFileName(HOST_TZ_LARGE, directory, largeTz, &tzSize);
  rescatPrintSource({prefix, hostLibVersion(), catalog->count_rescatCatalog,
                     static_cast<std::uint32_t>(totalBytes), smallTz, largeTz});
}
