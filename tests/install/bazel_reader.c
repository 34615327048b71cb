/*
 * bazel_reader: the program of the Bazel consumer workspace that
 * tests/install/bazel_test.sh builds.  It links the library that
 * rescat_library made (prefix "catalog") and the client stand-in, hands the
 * library's lookup to the stand-in, and reads every embedded file back
 * through VTXGetFile, comparing each with the same file below <tree>:
 *
 *   bazel_reader <tree>
 *
 * One line per file, in the library's order: its name, its size and whether
 * it agrees; then "read <n> files back: all agree".  Exit status 0 when every
 * file agrees, 1 otherwise, 2 for a wrong command line.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vtx.h>

/* The accessors that `rescat -c` generated for the prefix "catalog". */
#include "catalog.h"

/* Whether the file tree/name (the backslashes of name read as slashes) can
   be read and holds exactly the size bytes at contents. */
static int agrees(const char* tree, const char* name, const ub1* contents, ub4 size) {
  char path[4096];
  unsigned char chunk[4096];
  unsigned long at = 0;
  size_t got, i;
  int same = 1;
  char* c;
  FILE* file;

  if (name[0] == '\0' || strlen(tree) + strlen(name) + 2 > sizeof(path)) {
    return 0;
  }
  sprintf(path, "%s/%s", tree, name);
  for (c = path; *c != '\0'; ++c) {
    if (*c == '\\') {
      *c = '/';
    }
  }
  file = fopen(path, "rb");
  if (file == NULL) {
    return 0;
  }
  while (same && (got = fread(chunk, 1, sizeof(chunk), file)) > 0) {
    for (i = 0; i < got; ++i) {
      if (at + i >= size || chunk[i] != contents[at + i]) {
        same = 0;
        break;
      }
    }
    at += (unsigned long)got;
  }
  /* A directory opens, and fails at the first read. */
  if (ferror(file)) {
    same = 0;
  }
  fclose(file);
  return same && at == size;
}

int main(int argc, char** argv) {
  ub4 count, i;
  int failed = 0;

  if (argc != 2) {
    fprintf(stderr, "usage: bazel_reader <tree>\n");
    return 2;
  }
  if (catalogInit(NULL, NULL, 0, 0, NULL) != VTX_SUCCESS) {
    printf("catalogInit failed\n");
    return 1;
  }
  count = catalogGetNumFiles();
  for (i = 0; i < count; ++i) {
    const char* name = catalogGetFileName(i);
    ub4 size = 0;
    const ub1* contents = VTXGetFile(name, &size);
    if (contents == NULL) {
      printf("\"%s\": not found through the stand-in\n", name);
      failed = 1;
    } else if (!agrees(argv[1], name, contents, size)) {
      printf("\"%s\", size = %u: differs from the tree\n", name, size);
      failed = 1;
    } else {
      printf("\"%s\", size = %u: agrees with the tree\n", name, size);
    }
  }
  if (failed) {
    return 1;
  }
  printf("read %u files back: all agree\n", count);
  return 0;
}
