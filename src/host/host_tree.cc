// The portable front of the tree services: each gives the test seam its
// say (host_seam.h), refuses the arguments no platform takes, then asks the
// platform (host_tree_sys.h).
#include <algorithm>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_record.h"
#include "host/host_seam.h"
#include "host/host_sys.h"
#include "host/host_tree.h"
#include "host/host_tree_sys.h"

namespace {

// A refused argument: an internal error, the record naming the system call
// the service stands for on this platform, as host_services.cc says it.
void failArgument(hostError* err, const char* call, const char* info) {
  // info may be null here: hostTreeOpen passes on the very path it refused, and hostTreeCommit and
  // hostTreeSweep have no name to give.
  hostFail(err, HOST_ERROR_INTERNAL, "invalid argument", call, hostTextOf(info),
           hostSysNames.invalid_hostSysNaming);
}

// Both ways of opening a tree end here, so that an installed seam lists each tree until
// hostTreeClose takes it off again. A null tree is passed through unlisted.
hostTree* opened(hostTree* tree) {
  if (hostSeam* seam = hostSeamInstalled(); seam != nullptr && tree != nullptr) {
    seam->trees_hostSeam.push_back(tree);
  }
  return tree;
}

}  // namespace

hostTree* hostTreeOpen(const char* path, bool make, hostError* err) {
  if (hostSeamEnter(hostCall::treeOpen, err) != nullptr) {
    return nullptr;
  }
  if (path == nullptr) {
    failArgument(err, hostSysNames.treeOpen_hostSysNaming, path);
    return nullptr;
  }
  return opened(hostSysTreeOpen(path, make, err));
}

hostTree* hostTreeOpenFor(const char* path, const char** name, hostError* err) {
  if (hostSeamEnter(hostCall::treeOpen, err) != nullptr) {
    return nullptr;
  }
  if (path == nullptr || name == nullptr) {
    failArgument(err, hostSysNames.treeOpen_hostSysNaming, path);
    return nullptr;
  }
  return opened(hostSysTreeOpenFor(path, name, err));
}

// A planned fault ends the call before the platform is asked: its own result is returned, or -1
// when it has none.
int hostTreeEnter(hostTree* tree, const char* name, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::treeEnter, err)) {
    return fault->result_hostFault ? static_cast<int>(*fault->result_hostFault) : -1;
  }
  if (tree == nullptr || name == nullptr) {
    failArgument(err, hostSysNames.treeEnter_hostSysNaming, name);
    return -1;
  }
  return hostSysTreeEnter(tree, name, err);
}

void hostTreeLeave(hostTree* tree) {
  hostSysTreeLeave(tree);
}

hostFile* hostTreeCreate(hostTree* tree, const char* name, hostError* err) {
  if (hostSeamEnter(hostCall::treeCreate, err) != nullptr) {
    return nullptr;
  }
  if (tree == nullptr || name == nullptr) {
    failArgument(err, hostSysNames.treeCreate_hostSysNaming, name);
    return nullptr;
  }
  hostFile* file = hostSysTreeCreate(tree, name, err);
  if (hostSeam* seam = hostSeamInstalled(); seam != nullptr && file != nullptr) {
    seam->files_hostSeam.push_back(file);
  }
  return file;
}

// The close must come first: on Windows the temporary file's handle does not share deletion, so
// the rename would fail while it is open.
int hostTreeCommit(hostTree* tree, hostFile* file, hostError* err) {
  // The close is the service's own, so that a failed close is planned and
  // met as for any other file.
  if (hostFileClose(file, err) < 0) {
    hostSysTreeDiscard(tree);
    return -1;
  }
  // Any planned fault removes the closed temporary file, even one whose planned result is 0, so
  // nothing takes the final name.
  if (const hostFault* fault = hostSeamEnter(hostCall::treeCommit, err)) {
    hostSysTreeDiscard(tree);
    return fault->result_hostFault ? static_cast<int>(*fault->result_hostFault) : -1;
  }
  if (tree == nullptr) {
    failArgument(err, hostSysNames.treeCommit_hostSysNaming, nullptr);
    return -1;
  }
  return hostSysTreeCommit(tree, err);
}

void hostTreeDiscard(hostTree* tree, hostFile* file) {
  if (file != nullptr) {
    hostError ignored{};
    // Closed before the removal, which an open handle would block on Windows; a failed close
    // changes nothing, since the bytes are thrown away.
    hostFileClose(file, &ignored);
  }
  hostSysTreeDiscard(tree);
}

void hostTreeClose(hostTree* tree) {
  if (tree == nullptr) {
    return;
  }
  // The tree leaves the seam's list before it is freed, so the list keeps no dangling pointer.
  if (hostSeam* seam = hostSeamInstalled()) {
    auto& trees = seam->trees_hostSeam;
    trees.erase(std::remove(trees.begin(), trees.end(), tree), trees.end());
  }
  hostSysTreeClose(tree);
}

int hostTreeSweep(hostTree* tree, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::treeSweep, err)) {
    return fault->result_hostFault ? static_cast<int>(*fault->result_hostFault) : -1;
  }
  if (tree == nullptr) {
    failArgument(err, hostSysNames.treeSweep_hostSysNaming, nullptr);
    return -1;
  }
  return hostSysTreeSweep(tree, err);
}

// On Windows the temporary name counts too: with topLength 230 and "a\b.txt" the file's path takes
// 238 characters, but the temporary one beside it may take 230 + 1 + 1 + 1 + 32 = 265, past
// MAX_PATH (260), so the name is refused.
const char* hostTreeRefusal(std::size_t topLength, const char* name) {
  return hostSysTreeRefusal(topLength, name);
}
