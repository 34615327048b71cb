#include "catalog/build_catalog.h"

#include "catalog/duplicates.h"

#include <cstdio>

#include "catalog/strict.h"
#include "catalog/walk.h"

rescatCatalogOutcome rescatBuildCatalog(const rescatCatalogRequest& request, rescatCatalog* catalog,
                                        rescatFailure* failure) {
  rescatCatalogOutcome outcome;
  // The split writes terminators into the list, so it works on a copy.
  char pathList[RESCAT_MAX_FILENAME];
  std::snprintf(pathList, sizeof pathList, "%s", request.list_rescatCatalogRequest);
  const rescatWalkNotes notes{&outcome.dirs_rescatCatalogOutcome,
                              &outcome.entries_rescatCatalogOutcome};
  outcome.ok_rescatCatalogOutcome =
      rescatWalkList(pathList, request.extensions_rescatCatalogRequest, catalog,
                     request.sink_rescatCatalogRequest, failure, notes) &&
      rescatCheckEntries(outcome.entries_rescatCatalogOutcome, request.strict_rescatCatalogRequest,
                         failure) &&
      rescatCheckDuplicates(*catalog, outcome.entries_rescatCatalogOutcome,
                            request.strict_rescatCatalogRequest, failure);
  return outcome;
}
