// The platform primitives behind the tree services of host.h, with the same
// contracts.  host_tree.cc calls them after the test seam has had its say.
// Nothing outside src/host includes this header.
#pragma once

#include <cstddef>

#include "host/host.h"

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
const char* hostSysTreeRefusal(std::size_t topLength, const char* name);
