// The command line: chooses one mode and gives the process its status.
#pragma once

// Runs the mode that argv[1] names.  The process's exit status: 0 after a
// build mode, the report's status, or -1 after the usage text.  An argv[1]
// of exactly --help prints the usage text, and --version the version
// banner, both with status 0.
int rescatMain(int argc, char** argv);
