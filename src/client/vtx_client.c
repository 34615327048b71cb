/*
 * The stand-in client library: the services that the generated accessors are
 * handed to.  The loader for programs that load embedding libraries at run
 * time is the platform's: vtx_loader_posix.c or vtx_loader_win32.c.
 *
 * An embedding library registers its file lookup through VTXSharedLibInit;
 * the client library then asks the registered lookups for files by name and
 * for the time zone names.  The table is process-wide and not locked: the
 * programs that use it register and ask from one thread.
 */
#define VTX_BUILD_CLIENT 1
#include "vtx.h"

#include <stddef.h>

/* Room for every embedding library a process is expected to load. */
#define VTX_MAX_CALLBACKS 16

static VTXEnvCallbackType vtxCallbacks[VTX_MAX_CALLBACKS];
static int vtxCallbackCount = 0;

/* The time zone names record the lookups hand out for a nonzero size word. */
typedef struct vtxTzNames {
  zentext* smalltz_vtxTzNames;
  zentext* largetz_vtxTzNames;
} vtxTzNames;

sword VTXSharedLibInit(dvoid* metaCtx, dvoid* libCtx, ub4 argfmt, sword argc, dvoid* argv[],
                       VTXEnvCallbackType cb) {
  int i;
  (void)metaCtx;
  (void)libCtx;
  (void)argfmt;
  (void)argc;
  (void)argv;
  if (cb == NULL) {
    return VTX_ERROR;
  }
  /* A library initialised twice stays one entry, so it is asked once. */
  for (i = 0; i < vtxCallbackCount; ++i) {
    if (vtxCallbacks[i] == cb) {
      return VTX_SUCCESS;
    }
  }
  if (vtxCallbackCount == VTX_MAX_CALLBACKS) {
    return VTX_ERROR;
  }
  vtxCallbacks[vtxCallbackCount++] = cb;
  return VTX_SUCCESS;
}

const ub1* VTXGetFile(const char* name, ub4* size) {
  int i;
  for (i = 0; i < vtxCallbackCount; ++i) {
    /* The lookup reads the word on entry: it must be 0 to ask for a file. */
    ub4 found = 0;
    const ub1* contents = vtxCallbacks[i]((zentext*)name, &found);
    if (contents != NULL) {
      if (size != NULL) {
        *size = found;
      }
      return contents;
    }
  }
  return NULL;
}

const zentext* VTXGetTzFileName(int which) {
  const vtxTzNames* names;
  ub4 askNames = 1;
  if ((which != 1 && which != 2) || vtxCallbackCount == 0) {
    return NULL;
  }
  names = (const vtxTzNames*)vtxCallbacks[0](NULL, &askNames);
  if (names == NULL) {
    return NULL;
  }
  return which == 1 ? names->smalltz_vtxTzNames : names->largetz_vtxTzNames;
}

void VTXReset(void) {
  int i;
  for (i = 0; i < VTX_MAX_CALLBACKS; ++i) {
    vtxCallbacks[i] = NULL;
  }
  vtxCallbackCount = 0;
}
