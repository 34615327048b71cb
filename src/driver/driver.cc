// The command line: the dispatch to one mode's room, and the usage text.
#include "driver/driver.h"

#include <cstring>

#include "driver/mode_create.h"
#include "driver/mode_list.h"
#include "driver/mode_report.h"
#include "driver/mode_store.h"
#include "host/host_console.h"

namespace {

// Returned when the first argument is missing or has no dash, and when the mode letter is unknown.
constexpr int RESCAT_STATUS_USAGE = -1;

#ifndef RESCAT_VERSION
#define RESCAT_VERSION "0.0.0"
#endif

void printVersion() {
  hostPrintf("rescat (rescat) %s\n", RESCAT_VERSION);
  hostPrintf("Copyright (c) 2026 The rescat developers.\n");
  hostPrintf("MIT License: this is free software; you may change and pass it on.\n");
}

// The usage text, with program standing for the program's name.
void rescatUsage(const char* program) {
  hostPrintf("Usage: %s -c <space separated dir list>", program);
  hostPrintf(" [space separated extension list]\n");
  hostPrintf("Usage: %s -s <libname> <space separated dir list>", program);
  hostPrintf(" [space separated extension list]\n");
  hostPrintf("Usage: %s -d <space separated dir list>", program);
  hostPrintf(" [space separated extension list]\n");
  hostPrintf("\n");
  hostPrintf("Example: %s -c /home/zentra .msb\n", program);
  hostPrintf("Example: %s -c /home/zentra \".msb .nlb .dat\"\n", program);
  hostPrintf("Example: %s -c \"rdbms/mesg nls/data ", program);
  hostPrintf("zencore/zoneinfo\" \".msb .nlb .dat\" > vtxei.c\n");
  hostPrintf("Example: %s -c \"rdbms/mesg precomp/mesg/sql*.msb\" \".msb\" > vtxei.c\n", program);
  hostPrintf("\n");
  hostPrintf("Example: %s -s libvtxei.so /home/zentra .msb\n", program);
  hostPrintf("Example: %s -s libvtxei.so /home/zentra \".msb .nlb .dat\"\n", program);
  hostPrintf("Example: %s -s libvtxei.so \"rdbms/mesg nls/data ", program);
  hostPrintf("zencore/zoneinfo\" \".msb .nlb .dat\" > store.out\n");
  hostPrintf("\n");
  hostPrintf("Example: %s -d /home/zentra .msb\n", program);
  hostPrintf("Example: %s -d /home/zentra \".msb .nlb .dat\"\n", program);
  hostPrintf("Example: %s -d \"rdbms/mesg nls/data ", program);
  hostPrintf("zencore/zoneinfo\" \".msb .nlb .dat\" > dir.out\n\n");
  hostPrintf("The dir list is platform specific.\n\n");
  hostPrintf("In particular, on Windows, the path separator is a backslash.\n\n");
  hostPrintf("Also, on Windows, the files must be specified");
  hostPrintf(" with the directory using a wildcard as in:\n\n");
  hostPrintf("rescat.exe -c \"network\\mesg\\*.msb nls\\data\\*.nlb nlsrtl\\mesg\\*.msb");
  hostPrintf(" odbc\\mesg\\*.msb zencore\\mesg\\*.msb zencore\\zoneinfo\\*.dat rdbms\\mesg\\*.msb");
  hostPrintf(" ldap\\mesg\\*.msb precomp\\mesg\\sql*.msb\" \".msb .nlb .dat\" > vtxei1.c\n\n");
}

}  // namespace

int rescatMain(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "rescat";
  if (argc < 2 || argv[1][0] != '-') {
    rescatUsage(program);
    return RESCAT_STATUS_USAGE;
  }
  // Asked for, the usage text is an answer rather than a complaint.
  if (std::strcmp(argv[1], "--help") == 0) {
    rescatUsage(program);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    printVersion();
    return 0;
  }
  switch (argv[1][1]) {
    case 'c':
      return rescatCreates(argc, argv);
    case 'd':
      return rescatDirectory(argc, argv);
    case 's':
      return rescatStore(argc, argv);
    case 't':
      return rescatReport(true);
    case 'v':
      return rescatReport(false);
    default:
      rescatUsage(program);
      return RESCAT_STATUS_USAGE;
  }
}
