// The platform primitives behind the tree services of host.h, with the same
// contracts.  host_tree.cc calls them after the test seam has had its say
// and the arguments were checked: no tree, path or name is null.
// Nothing outside src/host includes this header.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_file_sys.h"
#include "host/host_tree.h"

// A tree, the same on every platform: the directories it holds, each by the
// system's handle, and the one file it is writing.
struct hostTree {
  std::vector<hostSysHandle> handles_hostTree;  // the top, then each directory entered
  std::vector<std::string> names_hostTree;  // the name of each in the one above ("" for the top)
  std::vector<std::string> paths_hostTree;  // the path of each, for records
  std::string temp_hostTree;                // the file being written: its own name
  // Held from the temporary file's creation until it is named or removed,
  // so that a sweep of another run can tell it from one whose writer is
  // gone: on POSIX a second descriptor of it, locked (flock); none on
  // Windows, where the pid in its name and its handle's sharing tell.
  hostSysHandle hold_hostTree = HOST_SYS_NO_HANDLE;
  std::string name_hostTree;  // and the name it is to have
  unsigned serial_hostTree = 0;
};

hostTree* hostSysTreeOpen(const char* path, bool make, hostError* err);
hostTree* hostSysTreeOpenFor(const char* path, const char** name, hostError* err);
int hostSysTreeEnter(hostTree* tree, const char* name, hostError* err);
void hostSysTreeLeave(hostTree* tree);
hostFile* hostSysTreeCreate(hostTree* tree, const char* name, hostError* err);
// The file of the last hostSysTreeCreate is closed: these give it its name,
// or remove it.
int hostSysTreeCommit(hostTree* tree, hostError* err);
void hostSysTreeDiscard(hostTree* tree);
void hostSysTreeClose(hostTree* tree);
int hostSysTreeSweep(hostTree* tree, hostError* err);
const char* hostSysTreeRefusal(std::size_t topLength, const char* name);
