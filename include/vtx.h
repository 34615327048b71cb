/*
 * vtx.h: the client library's side of the source that `rescat -c` generates.
 *
 * The generated file includes this header for the basic types, the status
 * values, the callback type and VTXSharedLibInit, and relies on stricmp.  The
 * rest declares the services of the stand-in client library (libvtx): it keeps
 * the file callbacks that embedding libraries register, asks them for files
 * and time zone names, and loads shared libraries for programs that must not
 * include an operating-system header themselves.
 *
 * Usable from C89 up and from C++.
 */
#ifndef VTX_ZENTRA
#define VTX_ZENTRA

#include <string.h>

typedef unsigned char ub1;
typedef unsigned int ub4;
/* int exactly: the generated name comparison returns sword to bsearch. */
typedef int sword;
typedef void dvoid;
/* The same type as ub1, so that ub1 and zentext pointers mix without casts. */
typedef ub1 zentext;

#define VTX_SUCCESS 0
#define VTX_ERROR (-1)

/*
 * The embedding library's file lookup.  With *fsize 0 on entry: the contents
 * of the embedded file fname with its length in *fsize, or null when it holds
 * no such file.  With *fsize nonzero: the record of the two time zone file
 * names (two zentext pointers, small then large), fname unread.
 */
typedef const ub1* (*VTXEnvCallbackType)(zentext* fname, ub4* fsize);

/* The stand-in's own exports.  The generated source marks its accessors with
   RESCAT_EXPORT, which it defines itself. */
#if defined(_WIN32) && defined(VTX_BUILD_CLIENT)
#define VTXAPI __declspec(dllexport)
#else
#define VTXAPI
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Registers an embedding library's file lookup with the client library.  The
 * context and argument words are accepted and not used.  VTX_SUCCESS, also
 * when cb is kept already; VTX_ERROR for a null cb or when the table of
 * lookups is full.
 */
VTXAPI sword VTXSharedLibInit(dvoid* metaCtx, dvoid* libCtx, ub4 argfmt, sword argc, dvoid* argv[],
                              VTXEnvCallbackType cb);

/*
 * The contents of the file name from the first registered lookup that has it,
 * in registration order, with its length in *size (when size is not null);
 * null when none has it, *size untouched.
 */
VTXAPI const ub1* VTXGetFile(const char* name, ub4* size);

/*
 * The base name of the small (which 1) or large (which 2) time zone file as
 * the first registered lookup gives it; null for another which or when no
 * lookup is registered.
 */
VTXAPI const zentext* VTXGetTzFileName(int which);

/* Forgets every registered lookup. */
VTXAPI void VTXReset(void);

/* A loaded shared library. */
typedef struct VTXLibrary VTXLibrary;

/* Loads the shared library at path, resolving every symbol now; null on
   failure, with the reason in VTXLibraryError. */
VTXAPI VTXLibrary* VTXOpenLibrary(const char* path);

/* The address of the symbol name in lib; null when it has none. */
VTXAPI void* VTXLibrarySymbol(VTXLibrary* lib, const char* name);

/* Unloads lib; a null lib is ignored. */
VTXAPI void VTXCloseLibrary(VTXLibrary* lib);

/* The reason for the last failed VTXOpenLibrary or VTXLibrarySymbol; the empty
   text when nothing failed since the previous call. */
VTXAPI const char* VTXLibraryError(void);

#ifdef __cplusplus
}
#endif

/*
 * stricmp, for the generated name comparison.  rescat -s sorts the embedded
 * names by exactly this comparison (A-Z read as a-z, bytes unsigned, then raw
 * bytes for names that fold alike), so the binary search finds every name in
 * either case.  It folds nothing else and ignores the locale, so the order
 * cannot differ from one machine to the next.
 */
/* Also on Windows, whose C library has a stricmp of its own: that one
   folds by the C runtime's rules (upper case, some runtimes by locale),
   which would not be the order the names were sorted in. */
#if !defined(stricmp)

#if defined(__cplusplus)
#define VTX_INLINE inline
#elif defined(__GNUC__) || defined(__clang__)
#define VTX_INLINE __inline__
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define VTX_INLINE inline
#else
#define VTX_INLINE
#endif

/* Below, 0 or above 0 as a sorts before, equal to or after b with A-Z read as
   a-z, bytes compared as unsigned.  A byte's unsigned value is its low eight
   bits, which takes no cast: C++ that includes this header may build with
   -Wold-style-cast. */
static VTX_INLINE int vtxStricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int c = *a & 0xFF;
    int d = *b & 0xFF;
    c = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    d = (d >= 'A' && d <= 'Z') ? d - 'A' + 'a' : d;
    if (c != d || c == 0) {
      return c - d;
    }
  }
}
#define stricmp vtxStricmp

#endif

#endif /* VTX_ZENTRA */
