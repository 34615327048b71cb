// Admission: the matcher, the capacity limit and the catalog's copy of a path.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "catalog/admission.h"
#include "host/host_dir.h"
#include "host/host_seam.h"
#include "kit/faults.h"
#include "kit/step.h"
#include "kit/tool_run.h"

namespace {

// rescatAddFile as the walk calls it, with the status a mode gives its
// failure.
int addFile(const char* path, const char* selector, const hostDirEntry* record,
            rescatCatalog* catalog) {
  rescatFailure failure;
  return rescatStepStatus(rescatAddFile(path, selector, record, catalog, &failure), failure);
}

std::unique_ptr<rescatCatalog> emptyCatalog() {
  auto catalog = std::make_unique<rescatCatalog>();
  catalog->count_rescatCatalog = 0;
  return catalog;
}

hostDirEntry recordOfSize(std::uint32_t size) {
  hostDirEntry record{};
  record.size_hostDirEntry = size;
  return record;
}

struct matchCase {
  const char* path;
  const char* pattern;
  int admitted;
};

// "sql*.msb": the file name after the last separator in front of the suffix
// begins with "sql", the path ends with ".msb", and the whole path is at
// least as long as the pattern ('*' included), so "sql.msb" alone is too
// short while "d\sql.msb" is not.  Every other pattern is a plain suffix of
// the whole path.
constexpr matchCase matchCases[] = {
    {"d\\sqlx.msb", "sql*.msb", 1},
    {"d/sqlx.msb", "sql*.msb", 1},
    {"a\\b/c\\sqlplus.msb", "sql*.msb", 1},
    {"sqlx.msb", "sql*.msb", 1},
    {"d\\sql.msb", "sql*.msb", 1},
    {"sql.msb", "sql*.msb", 0},
    {"a.b\\sqlx.msb", "sql*.msb", 1},
    {"d\\xsql.msb", "sql*.msb", 0},
    {"sql\\x.msb", "sql*.msb", 0},
    {"d\\sq.msb", "sql*.msb", 0},
    {"sq.msb", "sql*.msb", 0},
    {"d\\SQLx.msb", "sql*.msb", 0},
    {"d\\sqlx.MSB", "sql*.msb", 0},
    {"d\\sqlx.msbx", "sql*.msb", 0},
    {"d\\sqlx.nlb", "sql*.msb", 0},
    {"d\\x.msb", "*.msb", 1},
    {".msb", "*.msb", 0},
    {"x.msb", "*.msb", 1},
    {"d\\x.nlb", "*.msb", 0},
    {"d\\a.msb", ".msb", 1},
    {"a.msb", ".msb", 1},
    {".msb", ".msb", 1},
    {"d\\a.nlb", ".msb", 0},
    {"d\\a.Msb", ".msb", 0},
    {"d\\a.msb.bak", ".msb", 0},
    {"msb", ".msb", 0},
    {"", ".msb", 0},
    {"d\\ba.msb", "a.msb", 1},
    {"d\\a.msb", "b.msb", 0},
    {"d\\readme", "readme", 1},
    {"d\\readme", "readmes", 0},
    {"d\\sql*", "sql*", 1},
    {"d\\sqlx", "sql*", 0},
    {"d\\a.m*sb", ".m*sb", 1},
    {"d\\a.mxsb", ".m*sb", 0},
    {"a.msb", "", 1},
    {"a.msb", nullptr, 1},
    {"", nullptr, 1},
};

TEST(AdmissionTest, MatcherAdmitsExactlyTheMatchingPaths) {
  for (const matchCase& c : matchCases) {
    SCOPED_TRACE(std::string("path \"") + c.path + "\", pattern " +
                 (c.pattern != nullptr ? std::string("\"") + c.pattern + "\"" : "none"));
    hostSeam seam;
    auto catalog = emptyCatalog();
    const hostDirEntry record = recordOfSize(77);
    int result = -1;
    std::string copy;
    const rescatStepResult run = rescatRunStep(seam, [&] {
      rescatFailure failure;
      result = rescatFilterFile(c.path, static_cast<int>(std::strlen(c.path)), c.pattern, &record,
                                catalog.get(), &failure);
      if (catalog->count_rescatCatalog == 1) {
        copy = catalog->name_rescatCatalog[0];
      }
      return 0;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(result, c.admitted);
    ASSERT_EQ(catalog->count_rescatCatalog, static_cast<std::uint32_t>(c.admitted));
    // A rejected path costs no allocation.
    EXPECT_EQ(rescatCalls(seam, hostCall::memAlloc), c.admitted);
    if (c.admitted == 1) {
      EXPECT_EQ(copy, c.path);
      EXPECT_EQ(catalog->size_rescatCatalog[0], 77u);
    }
  }
}

TEST(AdmissionTest, CopiesOnlyTheGivenLengthOfThePath) {
  hostSeam seam;
  auto catalog = emptyCatalog();
  const hostDirEntry record = recordOfSize(3);
  std::string copy;
  const rescatStepResult run = rescatRunStep(seam, [&] {
    // The length, not the terminator, ends the path: ".msbXYZ" is not its tail.
    rescatFailure failure;
    EXPECT_EQ(rescatFilterFile("d\\a.msbXYZ", 7, ".msb", &record, catalog.get(), &failure), 1);
    copy = catalog->name_rescatCatalog[0];
    return 0;
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(copy, "d\\a.msb");
}

// The pattern rescatAddFile chooses is the path's own extension, so every
// path is admitted, with or without a selector and with or without a '.'.
TEST(AdmissionTest, AddFileAdmitsEveryPathInOrder) {
  const char* const paths[] = {"m\\a.msb", "m\\noextension", "m.d\\noextension", "m\\x.nlb",
                               "m\\.hidden"};
  for (const char* selector : {static_cast<const char*>(nullptr), "sql*.msb", ".msb .nlb"}) {
    SCOPED_TRACE(selector != nullptr ? selector : "no selector");
    hostSeam seam;
    auto catalog = emptyCatalog();
    std::vector<std::string> names;
    const rescatStepResult run = rescatRunStep(seam, [&] {
      std::uint32_t size = 10;
      for (const char* path : paths) {
        const hostDirEntry record = recordOfSize(size++);
        if (const int status = addFile(path, selector, &record, catalog.get()); status != 0) {
          return status;
        }
      }
      for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
        names.emplace_back(catalog->name_rescatCatalog[i]);
      }
      return 0;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(names, std::vector<std::string>(std::begin(paths), std::end(paths)));
    for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
      EXPECT_EQ(catalog->size_rescatCatalog[i], 10 + i);
    }
  }
}

TEST(AdmissionTest, TheLastFreeSlotIsFilledAndAFullCatalogEndsTheRun) {
  hostSeam seam;
  auto catalog = emptyCatalog();
  catalog->count_rescatCatalog = RESCAT_MAX_FILES - 1;
  const hostDirEntry record = recordOfSize(1);
  const rescatStepResult last =
      rescatRunStep(seam, [&] { return addFile("d\\last.msb", nullptr, &record, catalog.get()); });
  EXPECT_EQ(last.status, 0);
  EXPECT_EQ(catalog->count_rescatCatalog, static_cast<std::uint32_t>(RESCAT_MAX_FILES));

  // The capacity test comes first: a full catalog is reported even when the
  // allocation would fail too.
  hostSeam full;
  full.faults_hostSeam.push_back(hostSeamFault(hostCall::memAlloc, 1, 0));
  const rescatStepResult over = rescatRunStep(
      full, [&] { return addFile("d\\one-more.msb", nullptr, &record, catalog.get()); });
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.out, "Error: Number of files exceeds the maximum of 4096\n");
  EXPECT_EQ(rescatCalls(full, hostCall::memAlloc), 0);
  EXPECT_EQ(catalog->count_rescatCatalog, static_cast<std::uint32_t>(RESCAT_MAX_FILES));
}

TEST(AdmissionTest, AFailedCopyOfThePathEndsTheRun) {
  hostSeam seam;
  seam.faults_hostSeam.push_back(hostSeamFault(hostCall::memAlloc, 2));
  auto catalog = emptyCatalog();
  const hostDirEntry record = recordOfSize(1);
  const rescatStepResult run = rescatRunStep(seam, [&] {
    if (const int status = addFile("d\\first.msb", nullptr, &record, catalog.get()); status != 0) {
      return status;
    }
    return addFile("d\\second 100%s.msb", nullptr, &record, catalog.get());
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "Error: SlmMalloc failed in rescatFilterFile for file name d\\second 100%s.msb\n");
  EXPECT_EQ(catalog->count_rescatCatalog, 1u);
}

}  // namespace
