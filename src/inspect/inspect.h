// The command line of rescat-inspect: the subcommand, its arguments and
// options, --help and --version.
#pragma once

// Runs the subcommand that argv names and gives the exit status: 0, 1, or 2
// for a usage error (and for check, 0 same, 1 differs, 2 cannot tell).
// Every message goes to standard error; --help and --version print to
// standard output.
int rescatInspectMain(int argc, char** argv);
