/*
 * The stand-in's loader on Windows: LoadLibraryA and GetProcAddress, with the
 * system's message for the last failure.
 */
#define VTX_BUILD_CLIENT 1
#include "vtx.h"

#include <string.h>
#include <windows.h>

/* The text of the last failure, kept until VTXLibraryError hands it out. */
static char vtxLoaderError[512];

static void vtxRememberError(const char* what) {
  DWORD code = GetLastError();
  size_t length;
  lstrcpynA(vtxLoaderError, what, (int)sizeof(vtxLoaderError));
  length = (size_t)lstrlenA(vtxLoaderError);
  if (length + 2 < sizeof(vtxLoaderError)) {
    vtxLoaderError[length++] = ':';
    vtxLoaderError[length++] = ' ';
    vtxLoaderError[length] = '\0';
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0,
                   vtxLoaderError + length, (DWORD)(sizeof(vtxLoaderError) - length), NULL);
  }
}

VTXLibrary* VTXOpenLibrary(const char* path) {
  HMODULE module = LoadLibraryA(path);
  if (module == NULL) {
    vtxRememberError(path);
  }
  return (VTXLibrary*)module;
}

void* VTXLibrarySymbol(VTXLibrary* lib, const char* name) {
  FARPROC address = GetProcAddress((HMODULE)lib, name);
  void* symbol;
  if (address == NULL) {
    vtxRememberError(name);
    return NULL;
  }
  /* A function address handed out as a data pointer, as dlsym does. */
  memcpy(&symbol, &address, sizeof(symbol));
  return symbol;
}

void VTXCloseLibrary(VTXLibrary* lib) {
  if (lib != NULL) {
    FreeLibrary((HMODULE)lib);
  }
}

const char* VTXLibraryError(void) {
  static char reported[sizeof(vtxLoaderError)];
  memcpy(reported, vtxLoaderError, sizeof(reported));
  vtxLoaderError[0] = '\0';
  return reported;
}
