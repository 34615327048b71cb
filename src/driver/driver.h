// The command line: chooses one mode and gives the process its status.
#pragma once

// Runs the mode that argv[1] names.  The process's exit status: 0 after a
// build mode, the report's status, or -1 after the usage text.
int rescatMain(int argc, char** argv);

// The usage text, with program standing for the program's name.
void rescatUsage(const char* program);
