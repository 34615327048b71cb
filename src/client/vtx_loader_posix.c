/*
 * The stand-in's loader on POSIX systems: dlopen and dlsym.
 */
#define VTX_BUILD_CLIENT 1
#include "vtx.h"

#include <dlfcn.h>
#include <stddef.h>

VTXLibrary* VTXOpenLibrary(const char* path) {
  /* Resolve now, so that a library missing a client service fails here. */
  return (VTXLibrary*)dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* VTXLibrarySymbol(VTXLibrary* lib, const char* name) {
  /* A null handle would mean "search everything loaded" to dlsym. */
  if (lib == NULL) {
    return NULL;
  }
  return dlsym((void*)lib, name);
}

void VTXCloseLibrary(VTXLibrary* lib) {
  if (lib != NULL) {
    dlclose((void*)lib);
  }
}

const char* VTXLibraryError(void) {
  const char* text = dlerror();
  return text != NULL ? text : "";
}
