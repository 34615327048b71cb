// The environment and the working directory.
#pragma once

#include <cstddef>

#include "host/host_error.h"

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
// The existing directory path as the system reaches it into buffer (size
// bytes, terminated): absolute, with its ".." taken as the system takes
// them (on POSIX after the link before each is followed, on Windows by the
// text alone).  Its length, or -1 when it cannot be had (a directory that
// does not exist, or a name that does not fit).  For names that a build
// tool compares, such as the depfile's.
int hostResolvedDirectory(const char* path, char* buffer, std::size_t size);
// Makes path the working directory.  0, or negative on failure.
int hostChangeDirectory(const char* path, hostError* err);
