#include "driver/mode_create.h"

#include <algorithm>
#include <string_view>

#include "catalog/catalog.h"
#include "catalog/duplicates.h"
#include "catalog/strict.h"
#include "catalog/walk.h"
#include "diagnostics/fatal.h"
#include "diagnostics/hints.h"
#include "driver/arguments.h"
#include "image/create.h"

namespace {

constexpr const char* argumentNames[] = {"directory list", "extension list", "symbol prefix"};
constexpr rescatArgSpec createArguments = {3, argumentNames, 3};

constexpr const char* defaultPrefix = "vtxei";

// Standard output is the generated source and nothing else, so every message
// of the mode goes to standard error.
constexpr int stream = HOST_STDERR;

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

}  // namespace

void rescatCreates(int argc, char** argv) {
  rescatFailure failure;
  if (!rescatCheckArguments(argc, argv, createArguments, &failure)) {
    rescatFatal(failure, stream);
  }
  const char* prefix = argc > 4 ? argv[4] : defaultPrefix;
  if (!isIdentifier(prefix)) {
    char shown[RESCAT_SHOWN_TEXT];
    rescatShowText(prefix, shown);
    rescatFail(&failure, nullptr, "Error: The symbol prefix \"%s\" is not a C identifier\n", shown);
    rescatFatal(failure, stream);
  }
  rescatCatalog* catalog = rescatNewCatalog("rescatCreates", &failure);
  if (catalog == nullptr) {
    rescatFatal(failure, stream);
  }
  // The depfile names every directory the walk enumerated.
  rescatDirList dirs;
  catalog->dirs_rescatCatalog = &dirs;
  // Under RESCAT_STRICT an entry that catalogs nothing ends the run before
  // the depfile and the source.
  rescatEntryList entries;
  catalog->entries_rescatCatalog = &entries;
  if (!rescatCatalogList(argv[2], argc > 3 ? argv[3] : nullptr, catalog, stream, &failure) ||
      !rescatCheckEntries(entries, &failure) ||
      !rescatCheckDuplicates(*catalog, entries, &failure) ||
      !rescatWriteSource(catalog, prefix, &dirs, stream, &failure)) {
    rescatFatal(failure, stream);
  }
  rescatFreeCatalog(catalog);
}
