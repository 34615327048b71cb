// Trees of files written below a directory.
#pragma once

#include <cstddef>

#include "host/host_dir.h"
#include "host/host_error.h"
#include "host/host_file.h"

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
// Closes file and gives it its name, replacing a regular file of that name,
// also one that is open (the store holds the library it replaces open and
// locked; on Windows, which renames nothing over an open file, that file is
// renamed aside under a temporary name and marked for deletion first).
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
