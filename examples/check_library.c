/*
 * check_library: loads a library that `rescat -s` filled, asks the client
 * stand-in for every file the library embeds and compares each with the same
 * file in the data tree.
 *
 *   check_library <library> <prefix> <tree>
 *
 * One line per embedded file, in the library's order: its name, its size and
 * whether its bytes agree with the tree.  Exit status 0 when <prefix>Init
 * succeeded and every file was found and agreed, 1 when a check failed, 2 for
 * a wrong command line.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vtx.h>

typedef sword (*initFunction)(dvoid*, dvoid*, ub4, sword, dvoid**);
typedef ub4 (*countFunction)(void);
typedef const char* (*nameFunction)(ub4);

/* The accessors that rescat -c generates, found by their prefix. */
typedef struct accessors {
  initFunction init_accessors;
  countFunction count_accessors;
  nameFunction name_accessors;
} accessors;

/* a, b and c joined in a new block; null when there is no memory. */
static char* joined(const char* a, const char* b, const char* c) {
  size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
  char* text = (char*)malloc(la + lb + lc + 1);
  if (text != NULL) {
    memcpy(text, a, la);
    memcpy(text + la, b, lb);
    memcpy(text + la + lb, c, lc + 1);
  }
  return text;
}

/* The address of prefix followed by suffix in lib; null, after a message,
   when lib has no such symbol. */
static void* accessor(VTXLibrary* lib, const char* path, const char* prefix, const char* suffix) {
  char* name = joined(prefix, suffix, "");
  void* address;
  if (name == NULL) {
    fprintf(stderr, "Error: out of memory\n");
    return NULL;
  }
  address = VTXLibrarySymbol(lib, name);
  if (address == NULL) {
    fprintf(stderr, "Error: %s has no %s: %s\n", path, name, VTXLibraryError());
  }
  free(name);
  return address;
}

/* Fills found with the three accessors of prefix in lib; 0 on success, -1
   after a message when one is missing.  The copies turn the data addresses
   that the loader gives into function pointers, which ISO C cannot cast. */
static int findAccessors(VTXLibrary* lib, const char* path, const char* prefix, accessors* found) {
  void* init = accessor(lib, path, prefix, "Init");
  void* count = accessor(lib, path, prefix, "GetNumFiles");
  void* name = accessor(lib, path, prefix, "GetFileName");
  if (init == NULL || count == NULL || name == NULL) {
    return -1;
  }
  memcpy(&found->init_accessors, &init, sizeof(init));
  memcpy(&found->count_accessors, &count, sizeof(count));
  memcpy(&found->name_accessors, &name, sizeof(name));
  return 0;
}

/* Whether name is a full path, which the tree does not prefix. */
static int isAbsolute(const char* name) {
  return name[0] == '/' || name[0] == '\\' || (name[0] != '\0' && name[1] == ':');
}

/* The path of the embedded file name in tree, in a new block; null when there
   is no memory.  The names use the backslash as separator: the slash works
   on every system, so each one becomes a slash. */
static char* treePath(const char* tree, const char* name) {
  char* path = isAbsolute(name) ? joined(name, "", "") : joined(tree, "/", name);
  char* at;
  if (path != NULL) {
    for (at = path; *at != '\0'; ++at) {
      if (*at == '\\') {
        *at = '/';
      }
    }
  }
  return path;
}

/* Compares the size bytes at contents with the file at path and prints the
   verdict, the end of the file's line; 1 when they agree, 0 otherwise. */
static int compareWithTree(const ub1* contents, unsigned long size, const char* path) {
  unsigned char chunk[4096];
  unsigned long length = 0;
  unsigned long differs = 0;
  int same = 1;
  size_t got, i;
  FILE* file;

  errno = 0;
  file = fopen(path, "rb");
  if (file == NULL) {
    printf("cannot open %s: %s\n", path, errno != 0 ? strerror(errno) : "unknown reason");
    return 0;
  }
  while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) {
    for (i = 0; i < got && same; ++i) {
      if (length + i >= size || chunk[i] != contents[length + i]) {
        same = 0;
        differs = length + i;
      }
    }
    length += (unsigned long)got;
  }
  if (ferror(file)) {
    fclose(file);
    printf("cannot read %s\n", path);
    return 0;
  }
  fclose(file);
  if (same && length < size) {
    same = 0;
    differs = length;
  }
  if (same) {
    printf("agrees with the tree\n");
  } else if (differs < length && differs < size) {
    printf("differs from %s at byte %lu\n", path, differs);
  } else {
    printf("the tree's file %s has %lu bytes\n", path, length);
  }
  return same;
}

/* Checks the embedded file i against tree and prints its line; 1 when it
   agrees, 0 otherwise. */
static int checkFile(const accessors* library, ub4 i, const char* tree) {
  const char* name = library->name_accessors(i);
  const ub1* contents;
  ub4 size = 0;
  char* path;
  int agrees;

  if (name == NULL) {
    printf("file %lu: the library gives no name\n", (unsigned long)i);
    return 0;
  }
  /* A library that was compiled but never stored has zero records. */
  if (name[0] == '\0') {
    printf("file %lu: the library gives an empty name (was it stored?)\n", (unsigned long)i);
    return 0;
  }
  contents = VTXGetFile(name, &size);
  if (contents == NULL) {
    printf("\"%s\": not found in the library\n", name);
    return 0;
  }
  printf("\"%s\", size = %lu: ", name, (unsigned long)size);
  path = treePath(tree, name);
  if (path == NULL) {
    printf("out of memory\n");
    return 0;
  }
  agrees = compareWithTree(contents, (unsigned long)size, path);
  free(path);
  return agrees;
}

/* The library at path, loaded; null when it cannot be.  A bare file name is
   the file in the current directory, not one the loader would search for. */
static VTXLibrary* openLibrary(const char* path) {
  VTXLibrary* lib;
  char* local;
  if (strchr(path, '/') != NULL || strchr(path, '\\') != NULL) {
    return VTXOpenLibrary(path);
  }
  local = joined("./", path, "");
  if (local == NULL) {
    return NULL;
  }
  lib = VTXOpenLibrary(local);
  free(local);
  return lib;
}

int main(int argc, char** argv) {
  const char *path, *prefix, *tree;
  VTXLibrary* lib;
  accessors library;
  sword status;
  ub4 count, i, failed = 0;

  if (argc != 4) {
    fprintf(stderr, "Usage: check_library <library> <prefix> <tree>\n");
    return 2;
  }
  path = argv[1];
  prefix = argv[2];
  tree = argv[3];

  lib = openLibrary(path);
  if (lib == NULL) {
    fprintf(stderr, "Error: cannot load %s: %s\n", path, VTXLibraryError());
    return 1;
  }
  if (findAccessors(lib, path, prefix, &library) != 0) {
    VTXCloseLibrary(lib);
    return 1;
  }
  status = library.init_accessors(NULL, NULL, 0, 0, NULL);
  if (status != VTX_SUCCESS) {
    fprintf(stderr, "Error: %sInit of %s failed with status %d\n", prefix, path, (int)status);
    VTXCloseLibrary(lib);
    return 1;
  }

  count = library.count_accessors();
  for (i = 0; i < count; ++i) {
    if (!checkFile(&library, i, tree)) {
      ++failed;
    }
  }
  VTXCloseLibrary(lib);

  if (failed != 0) {
    /* The lines above go first, also where both streams share one file. */
    fflush(stdout);
    fprintf(stderr, "Error: %lu of the %lu files in %s do not agree with %s\n",
            (unsigned long)failed, (unsigned long)count, path, tree);
    return 1;
  }
  printf("Checked %lu files in %s against %s: all agree.\n", (unsigned long)count, path, tree);
  return 0;
}
