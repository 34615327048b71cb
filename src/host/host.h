// Host services: the only route from rescat to the operating system.
//
// Every service the tool needs (console output, process exit, memory, files,
// directory enumeration, environment, time zone file lookup, version texts)
// is declared here and nowhere else.  The portable front, host_services.cc,
// serves memory, files, directories, the environment, the error texts and
// the system description: each call passes the test seam (host_seam.h) and
// the checks of its arguments, then reaches the platform's primitives
// (host_sys.h), which the files the build chooses implement (posix/ or
// win32/).  Portable files of their own serve the console and the exit
// (host_console.cc), the text helpers (host_text.cc), the time zone lookup
// (host_tz.cc) and the version texts (host_version.cc); hostOsErrorIsMissing
// is the platform's own (host_errno_*.cc).
//
// Paths reach the host with the backslash as separator; '/' is accepted as
// well.  Paths that the host builds use the backslash.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The record a failing service fills.  216 bytes; the caller owns it, clears
// `code_hostError` and the first byte of `info_hostError` before a call or a
// series of calls, and reads it only after a failure.
struct hostError {
  std::int32_t code_hostError;    // 0 when cleared; see HOST_ERROR_*
  char message_hostError[33];     // short message text
  char detail_hostError[13];      // the failing system call
  char info_hostError[162];       // additional information: usually the path
  std::uint32_t oserr_hostError;  // the operating system's error number
};

// Failure codes.
inline constexpr std::int32_t HOST_ERROR_INTERNAL = -1;  // misuse or internal fault of the host
inline constexpr std::int32_t HOST_ERROR_SYSTEM = -2;    // a system call failed; see oserr
inline constexpr std::int32_t HOST_ERROR_STAT = -5;      // with "stat failed": status unreadable
inline constexpr std::int32_t HOST_ERROR_LOOP = -6;      // a directory already being enumerated
inline constexpr std::int32_t HOST_ERROR_TOO_LONG = -7;  // a path longer than the system can reach
inline constexpr std::int32_t HOST_ERROR_DANGLING = -8;  // with "stat failed": a link to nothing

// Opaque handles.
struct hostFile;
struct hostDir;

// One directory entry as hostDirRead fills it.
struct hostDirEntry {
  hostDir* handle_hostDirEntry;         // the caller's: the enumeration this entry belongs to
  std::uint32_t reserved_hostDirEntry;  // unused
  std::uint32_t size_hostDirEntry;      // size in bytes, 0xFFFFFFFF for 4 GiB and more
  std::uint32_t attrib_hostDirEntry;    // HOST_ATTRIB_DIRECTORY for a directory
  char name_hostDirEntry[260];          // the name, without its directory
};

inline constexpr std::uint32_t HOST_ATTRIB_DIRECTORY = 1;

// hostFileCopy's failures, and the most its read-and-write copy moves at a time.
inline constexpr std::int64_t HOST_COPY_READ_FAILED = -1;
inline constexpr std::int64_t HOST_COPY_WRITE_FAILED = -2;
inline constexpr std::size_t HOST_COPY_BUFFER = 256 * 1024;

// File modes, seek origins and access modes.
inline constexpr int HOST_FILE_READ = 0;    // read only
inline constexpr int HOST_FILE_UPDATE = 1;  // read and overwrite in place; never created or cut
inline constexpr int HOST_SEEK_SET = 0;
inline constexpr int HOST_SEEK_END = 2;
inline constexpr int HOST_ACCESS_READ = 4;

// Time zone file selectors and the lookup's success value.
inline constexpr int HOST_TZ_SMALL = 1;
inline constexpr int HOST_TZ_LARGE = 2;
inline constexpr int HOST_TZ_LOCATED = 8;  // hostTzFileLocate results below this are failures

// Time zone lookup failure numbers (results of hostTzFileLocate below 8).
inline constexpr int HOST_TZ_BAD_SELECTOR = 1;  // selector neither 1 nor 2, or no buffer
inline constexpr int HOST_TZ_NO_HOME = 2;       // Roamer mode: the program's directory is unknown
inline constexpr int HOST_TZ_BAD_NAME = 3;      // ZEN_TZFILE is not a plain file name
inline constexpr int HOST_TZ_TOO_LONG = 4;      // the path does not fit the buffer
inline constexpr int HOST_TZ_MISSING = 5;       // no such file
inline constexpr int HOST_TZ_NOT_FILE = 6;      // not a regular, readable file
inline constexpr int HOST_TZ_TOO_LARGE = 7;     // 4 GiB or more

// Size of each buffer that hostPathSplit fills.
inline constexpr std::size_t HOST_PATH_PART = 255;

// The printf checking of the services below.  mingw-w64's C++ runtime
// gives C99 printf (__USE_MINGW_ANSI_STDIO), whose checking is gnu_printf;
// plain printf would mean the old Microsoft runtime's there.
#if defined(__MINGW32__)
#define HOST_PRINTF_LIKE(string, first) __attribute__((format(gnu_printf, string, first)))
#else
#define HOST_PRINTF_LIKE(string, first) __attribute__((format(printf, string, first)))
#endif

// --- Console and process -------------------------------------------------

// printf to standard output.  Returns the number of bytes written, negative
// on failure.
int hostPrintf(const char* format, ...) HOST_PRINTF_LIKE(1, 2);

// The two console streams, for the services that take one.
inline constexpr int HOST_STDOUT = 1;
inline constexpr int HOST_STDERR = 2;

// vprintf to standard output (HOST_STDOUT) or standard error (HOST_STDERR).
// Returns the number of bytes written, negative on failure.
int hostVPrintf(int stream, const char* format, std::va_list args);

// Hands what the stream holds to the system.  0, or negative on failure.
int hostFlush(int stream);

// Writes count bytes (fewer than 2 GiB) as they are to standard output
// (HOST_STDOUT) or standard error (HOST_STDERR), after what hostPrintf and
// hostVPrintf wrote before.  count, or negative on failure.
int hostWrite(int stream, const void* bytes, std::size_t count);

// snprintf into buffer (size bytes, always terminated).  Returns the length
// of the complete text, which may exceed size - 1 when it was cut.
int hostFormat(char* buffer, std::size_t size, const char* format, ...) HOST_PRINTF_LIKE(3, 4);

// Flushes standard output and ends the process with status.
[[noreturn]] void hostExit(int status);

// --- Memory --------------------------------------------------------------

// A block of size bytes, or null.
void* hostMemAlloc(std::size_t size);
// Frees a block of hostMemAlloc; null is ignored.
void hostMemFree(void* block);

// --- Files ---------------------------------------------------------------

// Opens path in HOST_FILE_READ or HOST_FILE_UPDATE mode.  Null on failure,
// and for anything but a regular file (a directory, a FIFO, a device), so
// that no open can block.
hostFile* hostFileOpen(const char* path, int mode, hostError* err);
// Reads up to count bytes.  The number read (fewer only at the end of the
// file), 0 at the end, negative on failure.
int hostFileRead(hostFile* file, void* buffer, std::size_t count, hostError* err);
// Writes count bytes at the current position.  count, or negative on failure.
int hostFileWrite(hostFile* file, const void* bytes, std::size_t count, hostError* err);
// Moves to offset from HOST_SEEK_SET or HOST_SEEK_END.  0, or nonzero on failure.
int hostFileSeek(hostFile* file, int origin, std::int64_t offset, hostError* err);
// The current position, negative on failure (also for positions past 2 GiB - 1).
std::int32_t hostFileTell(hostFile* file, hostError* err);
// Copies count bytes from the current position of from to the current
// position of to, and moves both positions on by the bytes copied.  The
// number copied, fewer than count only at the end of from; negative on
// failure: HOST_COPY_READ_FAILED when from could not be read,
// HOST_COPY_WRITE_FAILED when to could not be written, with what was copied
// before the failure written.  Where the system copies between files itself
// (copy_file_range on Linux) the bytes never pass through the program;
// elsewhere, and for the rest of a copy that the system refuses or stops
// (files on two file systems, say), they go through a buffer of
// HOST_COPY_BUFFER bytes, one read and one write at a time.
std::int64_t hostFileCopy(hostFile* from, hostFile* to, std::size_t count, hostError* err);
// The file's length in bytes, negative on failure.  The position is unchanged.
std::int64_t hostFileSize(hostFile* file, hostError* err);
// Waits until no other process holds the file's lock, then locks the whole
// file for this process until it is closed: two stores into one library
// take their turns.  The lock is advisory; it binds only those who ask for
// it.  0, or negative on failure.
int hostFileLock(hostFile* file, hostError* err);
// Closes the file; every write has reached the system or is reported.  0,
// or negative when a pending write failed.  The handle is gone either way.
int hostFileClose(hostFile* file, hostError* err);
// 0 when path can be opened in the given access mode (HOST_ACCESS_READ),
// negative otherwise.
int hostFileAccess(const char* path, int mode, hostError* err);
// Creates the file path for writing, or empties the regular file that is
// there, and opens it at its start; its directory must exist.  Null on
// failure, and for anything there but a regular file: a symbolic link (or
// another reparse point), a directory, a FIFO or a device is neither
// followed nor written.
hostFile* hostFileCreate(const char* path, hostError* err);
// Gives the file from the name to, replacing a file of that name in one step
// where the system can.  0, or negative on failure (from is then unchanged).
int hostFileRename(const char* from, const char* to, hostError* err);
// Removes the file path.  0, or negative on failure.
int hostFileRemove(const char* path, hostError* err);

// --- File identity -------------------------------------------------------

// What tells one file from every other on the machine while it exists: the
// device and the inode on POSIX, the volume's serial number and the file's
// index on Windows.  A file that is renamed keeps it; another file renamed
// over a name brings its own.
struct hostFileId {
  std::uint64_t volume_hostFileId;
  std::uint64_t file_hostFileId;
};

// hostPathIdentity's answer when nothing is at the path.
inline constexpr int HOST_PATH_ABSENT = 1;

// The identity of the open file into *id.  0, or negative on failure.
int hostFileIdentity(hostFile* file, hostFileId* id, hostError* err);
// The identity of what is at path now (a file or a directory, links
// followed) into *id.  0; HOST_PATH_ABSENT when nothing is there (neither
// the name nor a directory on the way to it); negative on failure.
int hostPathIdentity(const char* path, hostFileId* id, hostError* err);
// The identity of the file standard output writes into, when it is a
// regular file, into *id.  0; HOST_PATH_ABSENT when it is no file (a pipe,
// a terminal, a device); negative on failure.
int hostStdoutIdentity(hostFileId* id, hostError* err);

// --- Directories ---------------------------------------------------------

// Opens an enumeration of the names in a directory that match a pattern.
// pattern is "<directory><separator><component>", or a bare component for
// the current directory; '*' and '?' in the component are wildcards and an
// empty component matches every name.  The names come in ascending byte
// order, "." and ".." included when they match.  Null on failure; a directory
// that an open enumeration already covers fails with HOST_ERROR_LOOP.
hostDir* hostDirOpen(const char* pattern, hostError* err);
// Fills entry with the next name.  0 when it did; 1 at the end; negative on
// failure, with HOST_ERROR_STAT and "stat failed" for a name whose status
// cannot be read, or HOST_ERROR_DANGLING and "stat failed" for a symbolic
// link whose target is missing (the name is there; the enumeration may go
// on past either).  Even then the entry's name is the name's.
int hostDirRead(hostDir* dir, hostError* err, hostDirEntry* entry);
// Ends the enumeration.
void hostDirClose(hostDir* dir, hostError* err);
// Makes the directory path; its parent must exist.  HOST_DIR_MADE, or
// HOST_DIR_EXISTED when a directory is there already, or HOST_DIR_LINKED when
// a symbolic link (or junction) to a directory is there; negative on failure
// and when anything else is there (ENOTDIR, ERROR_DIRECTORY).
int hostDirMake(const char* path, hostError* err);

inline constexpr int HOST_DIR_MADE = 0;
inline constexpr int HOST_DIR_EXISTED = 1;
inline constexpr int HOST_DIR_LINKED = 2;

// --- Text helpers --------------------------------------------------------

// 0-based position of the first occurrence of pattern in the first length
// bytes of text, or -1.
int hostStrFind(const char* text, std::size_t length, const char* pattern,
                std::size_t patternLength);
// 0 when the first count bytes of a and b agree, ASCII case ignored; else
// the sign of the first difference after folding.
int hostMemCaseCompare(const void* a, const void* b, std::size_t count);
// Splits path into its base name, directory, extension (without its point)
// and volume, each into a buffer of HOST_PATH_PART bytes, cut to fit.
void hostPathSplit(char* base, char* directory, char* extension, char* volume, const char* path);

// --- Environment ---------------------------------------------------------

// Copies the value of the variable name (nameLength bytes, not necessarily
// terminated) with its terminator into buffer (size bytes).  The value's
// length, at most size - 1; 0 when the variable is unset or empty; -1 when
// the value and its terminator do not fit (the buffer is then untouched).
int hostGetEnv(const char* name, std::size_t nameLength, char* buffer, std::size_t size);
// Sets the variable name to value, or removes it when value is null.  0, or
// -1 when the system refuses (an empty name or one holding '=').  The tool
// itself never calls it; tests do, to run the lookups on a chosen environment.
int hostSetEnv(const char* name, const char* value);
// Whether the variable name (terminated) is set, to any value, the empty
// one too.  For messages, which tell an empty value from none.
bool hostEnvSet(const char* name);
// The working directory into buffer (size bytes, terminated): its length,
// or -1 when it does not fit or cannot be had.  For messages only.
int hostWorkingDirectory(char* buffer, std::size_t size);
// Makes path the working directory.  0, or negative on failure.
int hostChangeDirectory(const char* path, hostError* err);

// --- Error texts ---------------------------------------------------------

// The short symbolic name of an operating-system error ("ENOENT"), cut to
// fit size bytes.
void hostOsErrorText(std::uint32_t oserr, char* buffer, std::size_t size);
// The long message of an operating-system error, cut to fit size bytes.
// 1 when it wrote one, 0 when there is none (for instance for 0).
int hostOsErrorMessage(std::uint32_t oserr, char* buffer, std::size_t size);
// 1 when oserr says that the file named does not exist (or no longer does:
// it vanished between the directory's listing and its status call), else 0.
int hostOsErrorIsMissing(std::uint32_t oserr);

// --- Time zone files -----------------------------------------------------

// Locates the small (HOST_TZ_SMALL) or large (HOST_TZ_LARGE) time zone
// file.  On success the full path is in buffer (size bytes), its size in
// *fileSize, and the result is HOST_TZ_LOCATED; otherwise one of the
// HOST_TZ_* failure numbers.  After HOST_TZ_MISSING, HOST_TZ_NOT_FILE and
// HOST_TZ_TOO_LARGE the buffer holds the path that was tried, when it fits;
// after any other failure it is untouched.
int hostTzFileLocate(int which, char* buffer, std::size_t size, std::uint32_t* fileSize);

// --- Version and system description --------------------------------------

// hostVfsInit's failure number: Roamer mode, and the program's own directory
// cannot be found.
inline constexpr int HOST_VFS_NO_PROGRAM_DIRECTORY = 9;

// Starts the file-virtualisation layer.  0, or a failure number.
int hostVfsInit(int flags);
// Nonzero in Roamer mode: no product home (ZENTRA_HOME unset or empty).
int hostVfsMode(const char* product, int a, int b);
// The version banner, with its own line ends; null when unavailable.
const char* hostVersionBanner();
// The version string ("1.0.0.0.0"); null when unavailable.
const char* hostVersionString(int form);
// The licence notice; null when unavailable.
const char* hostLicenceText();
// The host's 32-bit version number.
std::uint32_t hostLibVersion();
// Line index of the system description (from 0) into buffer (size bytes,
// terminated when it fits), each line with its own line end.  The line's
// length, 0 after the last line.
int hostSysInfoLine(int index, char* buffer, std::size_t size);

// --- Trees of files written below a directory ----------------------------

// A directory and the directories entered below it, each held open and
// reached only from the one above it (on POSIX by its descriptor; on
// Windows by a handle that keeps it from being moved or deleted), so that
// a directory swapped for a link while files are written cannot send them
// elsewhere.  Every file is written under a name of its own beside its
// final name and then renamed over it: a file that is there is replaced,
// never written into, so another name of the same file keeps its bytes.
// Names reach the tree one component at a time, as the system spells them.
struct hostTree;

// Opens the directory path as the top of a tree, made first when make is
// set and it is missing (its parent must exist).  A link named as the top
// is followed: the caller named it.  Null on failure.
hostTree* hostTreeOpen(const char* path, bool make, hostError* err);
// Opens the directory that holds the file path as the top of a tree, and
// points *name at the file's own name within path.  Null on failure, and
// for a path that ends with a separator (it names no file).
hostTree* hostTreeOpenFor(const char* path, const char** name, hostError* err);
// Enters the directory name (one component) below the innermost directory,
// made when missing.  HOST_DIR_MADE or HOST_DIR_EXISTED; HOST_DIR_LINKED,
// not entered, when a symbolic link (or another reparse point) is there,
// whatever it points to; negative on failure and when anything else is
// there.
int hostTreeEnter(hostTree* tree, const char* name, hostError* err);
// Leaves the innermost entered directory; the top stays.
void hostTreeLeave(hostTree* tree);
// Opens a new, empty file for writing beside name (one component) in the
// innermost directory; hostTreeCommit gives it the name.  Null on failure,
// and when name is there as anything but a regular file: a link, a
// directory, a FIFO or a device is refused before a byte is written.  One
// file at a time.
hostFile* hostTreeCreate(hostTree* tree, const char* name, hostError* err);
// Closes file and gives it its name, replacing a regular file of that name.
// 0; HOST_TREE_REPLACED when a directory entered is no longer the one at its
// name (moved, or swapped for a link: the record's info names it, its oserr
// ELOOP or ERROR_REPARSE_POINT_ENCOUNTERED for a link); negative on any other failure.  On
// every failure the new file is removed.
int hostTreeCommit(hostTree* tree, hostFile* file, hostError* err);
// Closes file and removes it, unnamed.
void hostTreeDiscard(hostTree* tree, hostFile* file);
// Closes the directories of the tree and frees it; null is ignored.
void hostTreeClose(hostTree* tree);
// Removes from the innermost directory the temporary files of the tree
// services (".rescat-<pid>-<n>.tmp") whose writer is proven gone: on POSIX
// their writer's lock, which the system drops when a process ends however
// it ends, can be taken; on Windows the process of the pid in the name has
// ended and no handle holds the file.  A file whose writer may live is
// kept, whatever its age.  The number removed, or negative when the
// directory cannot be read.
int hostTreeSweep(hostTree* tree, hostError* err);
// Why the relative path name ('\\' and '/' separate its components) cannot
// be written below a top of topLength bytes on this system (a component
// longer than the system's names, or, on Windows, a path past MAX_PATH), or
// null when it can.
const char* hostTreeRefusal(std::size_t topLength, const char* name);

inline constexpr int HOST_TREE_REPLACED = -2;

// --- Path arguments ------------------------------------------------------

// Why path, named on a command line or in the environment, is refused as a
// file or directory name ("is empty", or on POSIX "holds a backslash": the
// host reads '\\' as a separator in the names the walk builds, and a path
// of the system's own that holds one would be taken for another file), or
// null when it is taken as it stands.
const char* hostPathArgumentRefusal(const char* path);
