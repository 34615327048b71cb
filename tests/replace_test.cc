// The replace mode of `rescat -s` (RESCAT_REPLACE=1) with a reader process
// that holds the library loaded while the library is stored again and again,
// from two trees by turns: every lookup the reader makes gives a whole file
// of one tree, because each store writes a new file and renames it over the
// library's name, and the reader's pages are the old file's.  A process that
// loads the library afterwards gets the last tree, whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "kit/files.h"
#include "kit/product_home.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/c_build.h"

namespace fs = std::filesystem;

namespace {

constexpr int FILES = 8;
constexpr int SIZE = 3 * 4096 + 100;  // across pages, so that a torn read shows
constexpr int STORES = 40;

// Byte j of file i of tree t ('A' or 'B'): the reader computes the same.
char byteOf(char tree, int file, int j) {
  return static_cast<char>((tree * 7 + file * 31 + j) & 0xFF);
}

// The reader: loads the library through the client stand-in, says so on
// the FIFO named ready, then looks every file up, round after round, until
// the file named stop exists, and prints how many lookups gave a whole file
// of tree A, of tree B, and of neither (or none at all).
constexpr const char* READER_SOURCE = R"reader(#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <vtx.h>

typedef sword (*initFunction)(dvoid *, dvoid *, ub4, sword, dvoid **);

static int whole(const ub1 *bytes, ub4 size, char tree, int file) {
  int j;
  if (size != SIZE) {
    return 0;
  }
  for (j = 0; j < SIZE; ++j) {
    if (bytes[j] != (ub1)((tree * 7 + file * 31 + j) & 0xFF)) {
      return 0;
    }
  }
  return 1;
}

int main(int argc, char **argv) {
  VTXLibrary *lib;
  void *address;
  initFunction init;
  FILE *ready;
  long a = 0, b = 0, bad = 0;
  int i;
  char name[64];
  if (argc != 4) {
    return 2;
  }
  lib = VTXOpenLibrary(argv[1]);
  address = lib != NULL ? VTXLibrarySymbol(lib, "vtxeiInit") : NULL;
  if (address == NULL) {
    return 3;
  }
  memcpy(&init, &address, sizeof(init));
  if (init(NULL, NULL, 0, 0, NULL) != VTX_SUCCESS) {
    return 4;
  }
  ready = fopen(argv[2], "w");
  if (ready == NULL) {
    return 5;
  }
  fputs("loaded\n", ready);
  fclose(ready);
  while (access(argv[3], F_OK) != 0) {
    for (i = 0; i < FILES; ++i) {
      ub4 size = 0;
      const ub1 *bytes;
      snprintf(name, sizeof(name), "m/f%d.msb", i);
      bytes = VTXGetFile(name, &size);
      if (bytes != NULL && whole(bytes, size, 'A', i)) {
        ++a;
      } else if (bytes != NULL && whole(bytes, size, 'B', i)) {
        ++b;
      } else {
        ++bad;
      }
    }
  }
  printf("a=%ld b=%ld bad=%ld\n", a, b, bad);
  return 0;
}
)reader";

// A tree of FILES files, each SIZE bytes of tree t, below dir/m.
void writeTree(const fs::path& dir, char tree) {
  for (int i = 0; i < FILES; ++i) {
    std::string bytes(SIZE, '\0');
    for (int j = 0; j < SIZE; ++j) {
      bytes[j] = byteOf(tree, i, j);
    }
    const fs::path file = dir / "m" / ("f" + std::to_string(i) + ".msb");
    fs::create_directories(file.parent_path());
    rescatWriteFile(file, bytes);
  }
}

TEST(ReplaceTest, AReaderThatHoldsTheLibraryKeepsAWholeImageThroughEveryStore) {
  const rescatTempDir dir;
  const fs::path treeA = dir.path / "a";
  const fs::path treeB = dir.path / "b";
  for (const fs::path& tree : {treeA, treeB}) {
    rescatProductHome(tree);
  }
  writeTree(treeA, 'A');
  writeTree(treeB, 'B');
  const rescatRunResult generated =
      rescatRunBinary({"-c", "m/*"}, treeA, {{"ZENTRA_HOME", treeA.string()}});
  ASSERT_EQ(generated.status, 0) << generated.err;
  const fs::path library = rescatCompileLibrary(dir, RESCAT_C_COMPILER, "-O2", generated.out);
  ASSERT_FALSE(HasFailure());
  fs::permissions(library, fs::perms(0755));
  const rescatRunResult first =
      rescatRunBinary({"-s", library.string(), "m/*"}, treeA, {{"ZENTRA_HOME", treeA.string()}});
  ASSERT_EQ(first.status, 0) << first.out;

  const fs::path source = dir.write("reader.c", READER_SOURCE);
  const fs::path reader = dir.path / "reader";
  const rescatShellResult built = rescatCompileC(
      RESCAT_C_COMPILER,
      {"-Werror", "-DFILES=" + std::to_string(FILES), "-DSIZE=" + std::to_string(SIZE)}, source,
      reader);
  ASSERT_EQ(built.status, 0) << built.output;

  // The shell waits on the FIFO until the reader has loaded the library,
  // then stores by turns from b and a; the reader looks up all the while.
  std::string script = "cd " + rescatShellQuote(dir.path.string()) + " && mkfifo ready && { " +
                       rescatShellQuote(reader.string()) + " " +
                       rescatShellQuote(library.string()) +
                       " ready stop >report & } && read line <ready" + " && for i in $(seq " +
                       std::to_string(STORES) +
                       "); do if [ $((i % 2)) = 1 ]; then t=b; else t=a; fi;"
                       " ( cd $t && ZENTRA_HOME=$PWD RESCAT_REPLACE=1 ";
  rescatAppendWord(script, rescatBinary().string());
  script += " -s " + rescatShellQuote(library.string()) +
            " 'm/*' >/dev/null ) || { echo store $i failed; touch stop; wait; exit 1; }; done;"
            " touch stop; wait; cat report";
  const rescatShellResult run = rescatShell(script);
  EXPECT_EQ(run.status, 0) << run.output;
  std::cout << "[   NOTE   ] the reader's lookups over " << STORES << " stores: " << run.output;
  // The reader loaded tree A's image and kept it: no lookup gave B or a mix.
  EXPECT_EQ(run.output.rfind("a=", 0), 0u) << run.output;
  EXPECT_NE(run.output.find(" b=0 bad=0\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("a=0 "), std::string::npos) << run.output;

  // The last store was from a; a new process sees it, and the library kept
  // its mode and is the only file beside the trees.
  ASSERT_EQ(rescatLoader().build.status, 0) << rescatLoader().build.output;
  EXPECT_EQ(rescatRunLoader(library, "vtxei").output.rfind("init=0 files=8", 0), 0u);
  EXPECT_EQ(fs::status(library).permissions() & fs::perms::all, fs::perms(0755));
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path)) {
    EXPECT_EQ(entry.path().filename().string().find(".rescat-"), std::string::npos) << entry.path();
  }
}

// Stores at once, in place and replacing by turns, take the lock in turn;
// one that waited for a library another replaced meanwhile finds the new
// file and stores into it, never into the old one that no name reaches.
TEST(ReplaceTest, StoresAtOnceEachStoreIntoTheLibraryAtItsName) {
  const rescatTempDir dir;
  rescatProductHome(dir.path);
  writeTree(dir.path, 'B');
  const rescatRunResult generated =
      rescatRunBinary({"-c", "m/*"}, dir.path, {{"ZENTRA_HOME", dir.path.string()}});
  ASSERT_EQ(generated.status, 0) << generated.err;
  const fs::path library = rescatCompileLibrary(dir, RESCAT_C_COMPILER, "", generated.out);
  ASSERT_FALSE(HasFailure());
  std::string script = "cd " + rescatShellQuote(dir.path.string()) +
                       " && export ZENTRA_HOME=$PWD && for i in 1 2 3 4 5 6 7 8; do"
                       " ( RESCAT_REPLACE=$((i % 2))";
  rescatAppendWord(script, rescatBinary().string());
  script += " -s " + rescatShellQuote(library.string()) +
            " 'm/*' >out$i || echo store $i failed ) & done; wait";
  const rescatShellResult run = rescatShell(script);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  ASSERT_EQ(rescatLoader().build.status, 0) << rescatLoader().build.output;
  EXPECT_EQ(rescatRunLoader(library, "vtxei").output.rfind("init=0 files=8", 0), 0u);
  const rescatRunResult checked = rescatRunInspect({"check", library.string(), "m/*"}, dir.path,
                                                   {{"ZENTRA_HOME", dir.path.string()}});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}

}  // namespace
