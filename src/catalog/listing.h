// The listing of -d: the catalog the build phases would embed.
#pragma once

#include "catalog/catalog.h"

// Prints the entry count and one line per entry on standard output.
void rescatPrintCatalog(const rescatCatalog* catalog);
