#include "inspect/inspect.h"

#include <cstring>
#include <string>
#include <string_view>

#include "diagnostics/limits.h"
#include "diagnostics/messages.h"
#include "host/host_argument.h"
#include "host/host_console.h"
#include "host/host_env.h"
#include "host/host_error.h"
#include "host/host_text.h"
#include "inspect/check.h"
#include "inspect/extract.h"
#include "inspect/list.h"
#include "inspect/say.h"

#ifndef RESCAT_VERSION
// Stands in when the build defines no version, so that --version has something to print.
#define RESCAT_VERSION "0.0.0"
#endif

namespace {

// What the command line says, whatever the subcommand.
struct inspectArguments {
  // Points into argv and owns nothing. A slot with no operand stays null, so needOperands has to
  // pass before one is used.
  const char* words_inspectArguments[4];  // the operands, in order
  int count_inspectArguments;             // operands given (more than 4 are counted only)
  bool json_inspectArguments;
  // Null means not given, here and in the three fields below. An empty value is not null and
  // counts as given.
  const char* output_inspectArguments;     // -o FILE
  const char* all_inspectArguments;        // --all DIR
  const char* directory_inspectArguments;  // -C DIR, --directory=DIR
  const char* home_inspectArguments;       // --home DIR
};

// A usage error: the message, the hint, status 2.
int usageError(const char* format, const char* what) {
  // The format goes out with exactly one argument, so it must hold one %s and bring its own
  // newline.
  rescatInspectSay(format, what);
  rescatMessage(HOST_STDERR, "Try '%s --help' for more information.\n", RESCAT_INSPECT_PROGRAM);
  return RESCAT_INSPECT_TROUBLE;
}

void printVersion() {
  hostPrintf("%s (rescat) %s\n", RESCAT_INSPECT_PROGRAM, RESCAT_VERSION);
  hostPrintf("Copyright (c) 2026 The rescat developers.\n");
  hostPrintf("MIT License: this is free software; you may change and pass it on.\n");
}

// Reads argv[2] on into arguments.  0, or the status of a usage error.
int parse(int argc, char** argv, inspectArguments* arguments) {
  *arguments = inspectArguments{};
  // Set by "--"; every later word is then an operand, even one such as "--json".
  bool operandsOnly = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view word(argv[i]);
    // A lone "-" or an empty word is an operand, since an option needs at least one byte behind
    // the dash.
    const bool option = !operandsOnly && word.size() > 1 && word[0] == '-';
    if (!option) {
      if (arguments->count_inspectArguments < 4) {
        arguments->words_inspectArguments[arguments->count_inspectArguments] = argv[i];
      }
      // Counts past the array on purpose: five operands store four and give 5, which needOperands
      // then refuses, as no subcommand takes more than three.
      ++arguments->count_inspectArguments;
    } else if (word == "--") {
      operandsOnly = true;
    } else if (word == "--json") {
      arguments->json_inspectArguments = true;
    } else if (word.starts_with("--directory=")) {
      // The value is the tail of the same word, so nothing is copied and no further word is used
      // up.
      arguments->directory_inspectArguments = argv[i] + std::strlen("--directory=");
    } else if (word.starts_with("--home=")) {
      arguments->home_inspectArguments = argv[i] + std::strlen("--home=");
    } else if (word == "-o" || word == "--all" || word == "-C" || word == "--directory" ||
               word == "--home") {
      // Only the end of the line counts as a missing argument. The next word is taken whatever it
      // looks like: "-o --json" names a file "--json".
      if (i + 1 == argc) {
        return usageError("option '%s' requires an argument\n", argv[i]);
      }
      // A reference to the chosen field, so that one assignment serves all of them; -C and
      // --directory share the last. When an option is repeated, the later value replaces the
      // earlier.
      const char*& value = word == "-o"       ? arguments->output_inspectArguments
                           : word == "--all"  ? arguments->all_inspectArguments
                           : word == "--home" ? arguments->home_inspectArguments
                                              : arguments->directory_inspectArguments;
      // Steps over the value, which the loop would otherwise read again as an operand or option.
      value = argv[++i];
    } else {
      // Joined forms other than the two above end here, such as "-oFILE" or "--all=DIR".
      return usageError("unrecognized option '%s'\n", argv[i]);
    }
  }
  return 0;
}

// path as it names the same file from another working directory: a relative
// path joined to the directory the program started in.
std::string fromStart(const char* path) {
  const std::string_view given(path);
  // A separator in front or a colon as the second byte leaves the path as it is, on every
  // platform.
  const bool absolute = (!given.empty() && (given[0] == '/' || given[0] == '\\')) ||
                        (given.size() > 1 && given[1] == ':');
  char start[RESCAT_MAX_FILENAME];
  // The directory is asked for only when the path is relative. Started in /work, "lib.so" becomes
  // "/work/lib.so".
  if (absolute || hostWorkingDirectory(start, sizeof start) < 0) {
    return std::string(given);
  }
  return std::string(start) + "/" + std::string(given);
}

// Only check runs the walk, and so takes the walk's directory and home.
int refuseWalkOptions(const inspectArguments& arguments, const char* command) {
  if (arguments.directory_inspectArguments != nullptr ||
      arguments.home_inspectArguments != nullptr) {
    return usageError("%s: takes neither -C nor --home\n", command);
  }
  return 0;
}

// The operands a subcommand takes: at least least, at most most.
int needOperands(const inspectArguments& arguments, const char* command, int least, int most) {
  if (arguments.count_inspectArguments < least) {
    return usageError("%s: missing operand\n", command);
  }
  if (arguments.count_inspectArguments > most) {
    return usageError("%s: too many operands\n", command);
  }
  return 0;
}

// A path the system would not take as it stands (hostPathArgumentRefusal)
// is a usage error: "<command>: the <what> <path> <why>".  0, or its status.
int refusePath(const char* command, const char* what, const char* path) {
  // A null path passes, which lets runExtract hand over an -o that was not given.
  const char* refusal = path != nullptr ? hostPathArgumentRefusal(path) : nullptr;
  if (refusal == nullptr) {
    return 0;
  }
  // The message is put together here because usageError takes a single argument.
  char text[2 * RESCAT_MAX_FILENAME];
  // An empty path is left out of the message, which would otherwise show two spaces in a row.
  if (path[0] == '\0') {
    hostFormat(text, sizeof text, "%s: the %s %s\n", command, what, refusal);
  } else {
    hostFormat(text, sizeof text, "%s: the %s %s %s\n", command, what, path, refusal);
  }
  // The text goes through "%s" so that a percent sign in the path is not read as a format.
  return usageError("%s", text);
}

int runList(const inspectArguments& arguments) {
  if (arguments.output_inspectArguments != nullptr || arguments.all_inspectArguments != nullptr) {
    return usageError("%s: takes neither -o nor --all\n", "list");
  }
  if (const int status = refuseWalkOptions(arguments, "list")) {
    return status;
  }
  // Must come before refusePath, which would let the null slot of a missing operand through.
  if (const int status = needOperands(arguments, "list", 1, 1)) {
    return status;
  }
  if (const int status = refusePath("list", "library path", arguments.words_inspectArguments[0])) {
    return status;
  }
  return rescatInspectList(arguments.words_inspectArguments[0], arguments.json_inspectArguments);
}

int runExtract(const inspectArguments& arguments) {
  if (arguments.json_inspectArguments) {
    return usageError("%s: takes no --json\n", "extract");
  }
  if (const int status = refuseWalkOptions(arguments, "extract")) {
    return status;
  }
  // With --all the library is the only operand; without it a NAME must follow.
  if (arguments.all_inspectArguments != nullptr) {
    if (arguments.output_inspectArguments != nullptr) {
      return usageError("%s: takes -o or --all, not both\n", "extract");
    }
    if (const int status = needOperands(arguments, "extract --all", 1, 1)) {
      return status;
    }
    if (const int status =
            refusePath("extract", "library path", arguments.words_inspectArguments[0])) {
      return status;
    }
    if (const int status =
            refusePath("extract", "--all directory", arguments.all_inspectArguments)) {
      return status;
    }
    return rescatInspectExtractAll(arguments.words_inspectArguments[0],
                                   arguments.all_inspectArguments);
  }
  if (const int status = needOperands(arguments, "extract", 2, 2)) {
    return status;
  }
  if (const int status =
          refusePath("extract", "library path", arguments.words_inspectArguments[0])) {
    return status;
  }
  if (const int status = refusePath("extract", "-o path", arguments.output_inspectArguments)) {
    return status;
  }
  // NAME is not put through refusePath, because it is looked up in the image and not opened as a
  // path. A null output means standard output.
  return rescatInspectExtract(arguments.words_inspectArguments[0],
                              arguments.words_inspectArguments[1],
                              arguments.output_inspectArguments);
}

int runCheck(const inspectArguments& arguments) {
  if (arguments.output_inspectArguments != nullptr || arguments.all_inspectArguments != nullptr) {
    return usageError("%s: takes neither -o nor --all\n", "check");
  }
  if (const int status = needOperands(arguments, "check", 2, 3)) {
    return status;
  }
  if (const int status = refusePath("check", "library path", arguments.words_inspectArguments[0])) {
    return status;
  }
  // The lists are as long as -s takes them.
  for (int i = 1; i < arguments.count_inspectArguments; ++i) {
    // The limit includes the terminating null, so the longest list accepted is one byte shorter
    // than RESCAT_MAX_FILENAME.
    if (std::strlen(arguments.words_inspectArguments[i]) >=
        static_cast<std::size_t>(RESCAT_MAX_FILENAME)) {
      return usageError("check: the %s is too long\n",
                        i == 1 ? "directory list" : "extension list");
    }
  }
  // The library and the home are named from where the program started; the
  // walk runs in the directory, as rescat -s would there.
  const std::string library = fromStart(arguments.words_inspectArguments[0]);
  // Without --home the variable keeps whatever value the caller's environment gave it.
  if (arguments.home_inspectArguments != nullptr) {
    const std::string home = fromStart(arguments.home_inspectArguments);
    if (hostSetEnv("ZENTRA_HOME", home.c_str()) != 0) {
      return usageError("check: cannot set ZENTRA_HOME to %s\n", home.c_str());
    }
  }
  if (arguments.directory_inspectArguments != nullptr) {
    hostError err{};
    // Has to follow both fromStart calls: started in /a with -C /b, "lib.so" must mean /a/lib.so,
    // not /b/lib.so. The change is not undone, so relative paths used from here on start in the
    // new directory.
    if (hostChangeDirectory(arguments.directory_inspectArguments, &err) != 0) {
      // Not a usage error, so the --help hint is left out, though the status is the same.
      rescatInspectSayFailure(&err, "cannot change to directory %s\n",
                              arguments.directory_inspectArguments);
      return RESCAT_INSPECT_TROUBLE;
    }
  }
  // The lists are passed as typed. library must outlive this call, which borrows its characters.
  return rescatInspectCheck(
      library.c_str(), arguments.words_inspectArguments[1],
      arguments.count_inspectArguments > 2 ? arguments.words_inspectArguments[2] : nullptr,
      arguments.json_inspectArguments);
}

// The help text (--help) on standard output.
void rescatInspectHelp() {
  const char* program = RESCAT_INSPECT_PROGRAM;
  hostPrintf("Usage: %s list LIBRARY [--json]\n", program);
  hostPrintf("  or:  %s extract LIBRARY NAME [-o FILE]\n", program);
  hostPrintf("  or:  %s extract LIBRARY --all DIR\n", program);
  hostPrintf("  or:  %s check [-C DIR] [--home DIR] LIBRARY DIRLIST [EXTLIST] [--json]\n", program);
  // One single format string: a literal percent sign added to it must be doubled, and its one %s
  // is the program name in the last line.
  hostPrintf(
      "Show what the image of a library that rescat built holds, take its files out,\n"
      "and check it against the tree it was stored from.  The library is only read.\n"
      "\n"
      "  list       where the image lies, its header, its state and every record\n"
      "  extract    the stored bytes of the file NAME (found as the library finds it,\n"
      "             A to Z in either case) to standard output or FILE; or, with\n"
      "             --all, every file below DIR\n"
      "  check      compare the library with what 'rescat -s LIBRARY DIRLIST [EXTLIST]'\n"
      "             would store now; run it where -s runs, with its environment,\n"
      "             or say where with -C and --home\n"
      "\n"
      "  --json     write one JSON object instead of text (list, check)\n"
      "  -o FILE    write the file's bytes into FILE (extract)\n"
      "  --all DIR  extract every file below DIR, which is made when missing\n"
      "  -C DIR, --directory=DIR\n"
      "             walk the lists in DIR, as rescat -s run there would (check)\n"
      "  --home DIR the product home that holds the time zone files: ZENTRA_HOME\n"
      "             for the walk (check); LIBRARY and DIR are named from where\n"
      "             the command runs\n"
      "  --help     display this help and exit\n"
      "  --version  output version information and exit\n"
      "\n"
      "Exit status: 0 if all went well, 1 if not, 2 for a usage error.  check exits\n"
      "0 when the library holds exactly the tree, 1 when it differs, 2 when it\n"
      "cannot tell.\n"
      "\n"
      "Full documentation: man %s\n",
      program);
}

}  // namespace

int rescatInspectMain(int argc, char** argv) {
  // --help and --version win wherever they stand, as long as no "--" stands
  // in front of them.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    // This scan does not know which options take values, so "extract LIBRARY --all --help" prints
    // the help too.
    if (std::strcmp(argv[i], "--help") == 0) {
      rescatInspectHelp();
      return RESCAT_INSPECT_OK;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      printVersion();
      return RESCAT_INSPECT_OK;
    }
  }
  // From here on argv[1] exists.
  if (argc < 2) {
    return usageError("missing %s\n", "command");
  }
  const std::string_view command(argv[1]);
  // Chosen before parse runs, so an unknown command is reported ahead of any bad option behind it.
  int (*run)(const inspectArguments&) = nullptr;
  if (command == "list") {
    run = runList;
  } else if (command == "extract") {
    run = runExtract;
  } else if (command == "check") {
    run = runCheck;
  } else if (command.size() > 1 && command[0] == '-') {
    // A "--" in the command's place ends here as well; a lone "-" is reported as an unknown
    // command.
    return usageError("unrecognized option '%s'\n", argv[1]);
  } else {
    return usageError("unknown command '%s'\n", argv[1]);
  }
  // Left unset here because parse clears the whole structure before it reads any word.
  inspectArguments arguments;
  if (const int status = parse(argc, argv, &arguments)) {
    return status;
  }
  return run(arguments);
}
