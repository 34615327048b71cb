// The listing mode, -d: the catalog the build phases would embed.
#pragma once

#include "catalog/catalog.h"

// The mode driver.  Returns after a complete listing; every failure ends the
// process.
void rescatDirectory(int argc, char** argv);

// Prints the entry count and one line per entry.
void rescatPrintCatalog(const rescatCatalog* catalog);
