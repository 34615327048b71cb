// Regular files: opening, reading, writing, copying, locking, creating,
// renaming and removing them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_error.h"
#include "host/host_stamp.h"

// An open file; opaque.
struct hostFile;

// hostFileCopy's failures, and the most its read-and-write copy moves at a time.
inline constexpr std::int64_t HOST_COPY_READ_FAILED = -1;
inline constexpr std::int64_t HOST_COPY_WRITE_FAILED = -2;
inline constexpr std::size_t HOST_COPY_BUFFER = 256 * 1024;

// File modes, seek origins and access modes.
inline constexpr int HOST_FILE_READ = 0;    // read only
inline constexpr int HOST_FILE_UPDATE = 1;  // read and overwrite in place; never created or cut
// Read only, a file that the caller has found to be a regular file: no
// status is read at the open.  What has been swapped in for it since (a
// FIFO, a device, a directory) is opened where the system opens it without
// blocking, and the caller must tell it by what it reads: a read that fails,
// or that does not give the size the caller knows.
inline constexpr int HOST_FILE_READ_KNOWN = 2;
inline constexpr int HOST_SEEK_SET = 0;
inline constexpr int HOST_SEEK_END = 2;
inline constexpr int HOST_ACCESS_READ = 4;

// Opens path in HOST_FILE_READ, HOST_FILE_UPDATE or HOST_FILE_READ_KNOWN
// mode.  Null on failure, and (but with HOST_FILE_READ_KNOWN) for anything
// but a regular file (a directory, a FIFO, a device); no open can block.
hostFile* hostFileOpen(const char* path, int mode, hostError* err);
// Reads up to count bytes.  The number read (fewer only at the end of the
// file), 0 at the end, negative on failure.
int hostFileRead(hostFile* file, void* buffer, std::size_t count, hostError* err);
// One read of up to count bytes: the number read, fewer than count where
// the system gave fewer at once, which a regular file does only at its end
// (0 there); negative on failure.  Counted and faulted as hostFileRead.
int hostFileReadOnce(hostFile* file, void* buffer, std::size_t count, hostError* err);
// Writes count bytes at the current position.  count, or negative on failure.
int hostFileWrite(hostFile* file, const void* bytes, std::size_t count, hostError* err);
// Writes count bytes at position (from the file's start), whatever the
// current position, which it leaves where it was on POSIX and may move on
// Windows: a caller that writes at positions seeks before its next
// hostFileWrite.  Writes at positions that do not overlap may come from
// several threads at once.  count, or negative on failure.
int hostFileWriteAt(hostFile* file, const void* bytes, std::size_t count, std::int64_t position,
                    hostError* err);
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
// What hostFileClone did.
inline constexpr int HOST_CLONE_COPIED = 0;  // the bytes were copied
inline constexpr int HOST_CLONE_SHARED = 1;  // the file system shares from's extents with to

// Makes to, a file just created and still empty (hostTreeCreate's), a copy
// of the whole of from, with from's permission bits (on POSIX): its
// extents shared with from where the file system can (FICLONE on Linux: no
// byte is copied, and the two files part at the first write to either),
// else copied as hostFileCopy copies.  HOST_CLONE_SHARED or
// HOST_CLONE_COPIED, both files at their start; negative on failure.
int hostFileClone(hostFile* from, hostFile* to, hostError* err);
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

// The stamp of the open file.  0, or negative on failure.
int hostFileStamp(hostFile* file, hostStamp* stamp, hostError* err);
// The stamp of the file path names, links followed.  0, or negative on
// failure, and for anything but a regular file.
int hostPathStamp(const char* path, hostStamp* stamp, hostError* err);
