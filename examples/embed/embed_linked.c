/*
 * embed_linked: a program that links the catalog library and calls its
 * accessors by name, declared by catalog.h, the header that rescat writes
 * beside the generated source.  One line per embedded file, in the image's
 * order: its name and size as the client stand-in gives them.  Exit status
 * 0 when catalogInit succeeded and every file is found by its name, else 1.
 */
#include <stdio.h>

#include "catalog.h"

int main(void) {
  ub4 i;
  int status = 0;
  if (catalogInit(NULL, NULL, 0, 0, NULL) != VTX_SUCCESS) {
    puts("catalogInit failed");
    return 1;
  }
  for (i = 0; i < catalogGetNumFiles(); ++i) {
    const char* name = catalogGetFileName(i);
    ub4 size = 0;
    if (VTXGetFile(name, &size) == NULL) {
      printf("%s: missing\n", name);
      status = 1;
    } else {
      printf("%s: %u bytes\n", name, size);
    }
  }
  return status;
}
