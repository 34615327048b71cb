// The command line: chooses one mode and gives the process its status.
#pragma once

// Runs the mode that argv[1] names.  The process's exit status: the build
// mode's (0, or RESCAT_FATAL_STATUS after a failure it printed), the
// report's, or -1 after the usage text.  Nothing it calls ends the process.  An argv[1]
// of exactly --help prints the usage text, and --version the version
// banner, both with status 0.
int rescatMain(int argc, char** argv);
