// What the platform gives for the file time services of host_time.h: the
// same calls, without the seam, which the portable front
// (host_services.cc) puts in front of them.
#pragma once

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_time.h"

int hostSysFileGetTime(hostFile* file, hostFileTime* time, hostError* err);
int hostSysFileSetTime(hostFile* file, const hostFileTime* time, hostError* err);
int hostSysPathSetTime(const char* path, const hostFileTime& time, hostError* err);
int hostSysPathSetTimeNow(const char* path, hostError* err);
int hostSysPathTime(const char* path, hostFileTime* time, hostError* err);
