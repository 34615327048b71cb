/*
 * embed_check: loads the catalog library that the example builds, asks the
 * client stand-in for every file the example embeds, by name, and compares
 * each with the same file in the data tree.
 *
 *   embed_check <library> <tree>
 *
 * One line per expected file.  Exit status 0 when catalogInit succeeded, the
 * library holds exactly the expected files, and each is found in either case
 * and agrees with the tree byte for byte; 1 when a check failed, 2 for a
 * wrong command line.
 */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vtx.h>

/* What the example's directory list catalogs from data/: mesg/ as a whole
   tree (attic skipped), nls/ by its wildcard and the two time zone files
   under their paths from the home. */
static const char* const EXPECTED[] = {
    "mesg/app.msb",
    "mesg/Errors.msb",
    "mesg/sub/deep.msb",
    "nls/lang_fr.nlb",
    "zencore\\zoneinfo\\tzsmall.dat",
    "zencore\\zoneinfo\\tzlarge.dat",
};
#define EXPECTED_COUNT (sizeof(EXPECTED) / sizeof(EXPECTED[0]))

typedef sword (*initFunction)(dvoid*, dvoid*, ub4, sword, dvoid**);
typedef ub4 (*countFunction)(void);

/* The function named name in lib; null, after a message, when it has none.
   The copy turns the loader's data address into a function pointer, which
   ISO C cannot cast. */
static void (*function(VTXLibrary* lib, const char* name))(void) {
  void* address = VTXLibrarySymbol(lib, name);
  void (*found)(void) = NULL;
  if (address == NULL) {
    fprintf(stderr, "Error: the library has no %s: %s\n", name, VTXLibraryError());
    return NULL;
  }
  memcpy(&found, &address, sizeof(found));
  return found;
}

/* The whole file at path in a new block with its length in *length; null
   when it cannot be read. */
static unsigned char* readFile(const char* path, size_t* length) {
  FILE* file = fopen(path, "rb");
  unsigned char* bytes;
  long end;
  if (file == NULL) {
    return NULL;
  }
  if (fseek(file, 0, SEEK_END) != 0 || (end = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0) {
    fclose(file);
    return NULL;
  }
  bytes = (unsigned char*)malloc((size_t)end + 1);
  if (bytes != NULL && fread(bytes, 1, (size_t)end, file) != (size_t)end) {
    free(bytes);
    bytes = NULL;
  }
  fclose(file);
  *length = (size_t)end;
  return bytes;
}

/* name with every letter turned to upper case, in a buffer of size bytes. */
static const char* upperCase(const char* name, char* buffer, size_t size) {
  size_t i;
  for (i = 0; name[i] != '\0' && i + 1 < size; ++i) {
    buffer[i] = (char)toupper((unsigned char)name[i]);
  }
  buffer[i] = '\0';
  return buffer;
}

/* Checks the embedded file name against tree and prints its line; 1 when it
   is found in either case and agrees, 0 otherwise. */
static int checkFile(const char* name, const char* tree) {
  char path[4096], upper[512];
  const ub1 *contents, *again;
  ub4 size = 0, upperSize = 0;
  unsigned char* bytes;
  size_t length = 0, i;
  int agrees;

  contents = VTXGetFile(name, &size);
  again = VTXGetFile(upperCase(name, upper, sizeof(upper)), &upperSize);
  if (contents == NULL || again != contents || upperSize != size) {
    printf("\"%s\": not found in the library, or not in upper case\n", name);
    return 0;
  }
  snprintf(path, sizeof(path), "%s/%s", tree, name);
  for (i = 0; path[i] != '\0'; ++i) {
    path[i] = path[i] == '\\' ? '/' : path[i];
  }
  bytes = readFile(path, &length);
  if (bytes == NULL) {
    printf("\"%s\": cannot read %s\n", name, path);
    return 0;
  }
  agrees = length == size && memcmp(bytes, contents, length) == 0;
  printf("\"%s\", size = %lu: %s\n", name, (unsigned long)size,
         agrees ? "agrees with the tree" : "differs from the tree");
  free(bytes);
  return agrees;
}

int main(int argc, char** argv) {
  VTXLibrary* lib;
  initFunction init;
  countFunction count;
  const zentext* small;
  size_t i, failed = 0;

  if (argc != 3) {
    fprintf(stderr, "Usage: embed_check <library> <tree>\n");
    return 2;
  }
  lib = VTXOpenLibrary(argv[1]);
  if (lib == NULL) {
    fprintf(stderr, "Error: cannot load %s: %s\n", argv[1], VTXLibraryError());
    return 1;
  }
  init = (initFunction)function(lib, "catalogInit");
  count = (countFunction)function(lib, "catalogGetNumFiles");
  if (init == NULL || count == NULL || init(NULL, NULL, 0, 0, NULL) != VTX_SUCCESS) {
    fprintf(stderr, "Error: catalogInit of %s failed\n", argv[1]);
    VTXCloseLibrary(lib);
    return 1;
  }
  if (count() != EXPECTED_COUNT) {
    printf("the library holds %lu files, not %lu\n", (unsigned long)count(),
           (unsigned long)EXPECTED_COUNT);
    ++failed;
  }
  small = VTXGetTzFileName(1);
  if (small == NULL || strcmp((const char*)small, "tzsmall.dat") != 0) {
    printf("the small time zone file is not tzsmall.dat\n");
    ++failed;
  }
  for (i = 0; i < EXPECTED_COUNT; ++i) {
    failed += checkFile(EXPECTED[i], argv[2]) ? 0 : 1;
  }
  VTXCloseLibrary(lib);
  if (failed != 0) {
    fflush(stdout);
    fprintf(stderr, "Error: %lu checks of %s failed\n", (unsigned long)failed, argv[1]);
    return 1;
  }
  printf("Checked %lu files in %s: all agree with %s.\n", (unsigned long)EXPECTED_COUNT, argv[1],
         argv[2]);
  return 0;
}
