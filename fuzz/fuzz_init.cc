// The start of every fuzz target: the tool's standard output silenced, and
// the place where libFuzzer writes a finding's input fixed.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

// The targets that run the tool in a directory of their own change the
// working directory for the run.  libFuzzer writes a finding's input
// relative to the working directory, so unless the command line says where,
// it is told to write it where the fuzzer was started.  LLVMFuzzerInitialize
// may extend the arguments before libFuzzer reads them.
void keepArtifactsHere(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::string_view((*argv)[i]).starts_with("-artifact_prefix=")) {
      return;
    }
  }
  static std::string prefix = "-artifact_prefix=" + (std::filesystem::current_path() / "").string();
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.push_back(prefix.data());
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  rescatFuzzQuiet();
  keepArtifactsHere(argc, argv);
  return 0;
}
