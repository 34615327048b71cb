#include "driver/mode_create.h"

#include <algorithm>
#include <string_view>

#include "catalog/build_catalog.h"
#include "catalog/catalog.h"
#include "catalog/duplicates.h"
#include "catalog/strict.h"
#include "diagnostics/fatal.h"
#include "diagnostics/hints.h"
#include "driver/arguments.h"
#include "host/host_console.h"
#include "image/create.h"
#include "image/depfile.h"
#include "image/header.h"
#include "image/headroom.h"
#include "image/name_folding.h"
#include "image/outputs.h"
#include "image/source_file.h"

namespace {

constexpr const char* argumentNames[] = {"directory list", "extension list", "symbol prefix"};
constexpr rescatArgSpec createArguments = {3, argumentNames, 3};

constexpr const char* defaultPrefix = "vtxei";

// Standard output is the generated source and nothing else, so every message
// of the mode goes to standard error, with the hints and warnings.
constexpr rescatSink sink{HOST_STDERR, HOST_STDERR};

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

int rescatCreates(int argc, char** argv) {
  rescatFailure failure;
  if (!rescatCheckArguments(argc, argv, createArguments, sink, &failure)) {
    return rescatFailureStatus(failure, sink);
  }
  const char* prefix = argc > 4 ? argv[4] : defaultPrefix;
  if (!isIdentifier(prefix)) {
    char shown[RESCAT_SHOWN_TEXT];
    rescatShowText(prefix, shown);
    rescatFail(&failure, nullptr, "Error: The symbol prefix \"%s\" is not a C identifier\n", shown);
    return rescatFailureStatus(failure, sink);
  }
  // RESCAT_SOURCE: the source into a file of the build (image/source_file.h).
  rescatSourceSettings settings;
  if (!rescatSourceRequested(&settings.source_rescatSourceSettings, &failure)) {
    return rescatFailureStatus(failure, sink);
  }
  const rescatOwnedCatalog catalog(rescatNewCatalog("rescatCreates", &failure));
  if (catalog == nullptr) {
    return rescatFailureStatus(failure, sink);
  }
  // Under RESCAT_STRICT an entry that catalogs nothing ends the run before
  // the depfile and the source.  The depfile names every directory the walk
  // enumerated.
  const rescatCatalogRequest request{argv[2], argc > 3 ? argv[3] : nullptr, rescatStrictWanted(),
                                     sink};
  const rescatCatalogOutcome cataloged = rescatBuildCatalog(request, catalog.get(), &failure);
  // Names the lookup cannot tell apart would leave a file out of reach.
  if (!cataloged.ok_rescatCatalogOutcome || !rescatCheckNameFolding(catalog.get(), &failure)) {
    return rescatFailureStatus(failure, sink);
  }
  // A headroom that does not parse stops the run before any file is
  // measured; the depfile and the header are asked for once the image is
  // sized, before its first line.
  rescatSourcePlan plan;
  if (!rescatHeadroomRequested(&settings.headroom_rescatSourceSettings, &failure) ||
      !rescatMeasureSource(catalog.get(), settings.headroom_rescatSourceSettings, sink, &plan,
                           &failure) ||
      !rescatDepfileRequested(settings.depfile_rescatSourceSettings,
                              &settings.depfileWanted_rescatSourceSettings, &failure) ||
      !rescatHeaderRequested(&settings.header_rescatSourceSettings, &failure) ||
      !rescatCheckDistinctOutputs(settings.depfileWanted_rescatSourceSettings
                                      ? settings.depfile_rescatSourceSettings.file_rescatDepfile
                                      : std::string(),
                                  settings.header_rescatSourceSettings,
                                  settings.source_rescatSourceSettings, &failure) ||
      !rescatWriteSource(catalog.get(), prefix, plan, settings,
                         &cataloged.dirs_rescatCatalogOutcome, &failure)) {
    return rescatFailureStatus(failure, sink);
  }
  return 0;
}
