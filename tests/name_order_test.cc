// The order of the names in an image, which must be the order in which the
// generated lookup (a binary search with vtx.h's stricmp) looks for them.
#include "image/name_order.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kit/name_catalog.h"
#include "kit/text.h"
#include "vtx.h"

namespace {

TEST(NameOrderTest, SortsAsTheLookupSearches) {
  struct pairCase {
    const char* first;
    const char* second;
  };
  const std::vector<pairCase> cases = {
      {"a.msb", "B.msb"},       // case does not count: a < b
      {"m\\a.msb", "m_a.msb"},  // '\' is 0x5C, '_' 0x5F
      {"_x", "A"},              // 'A' counts as 'a' (0x61), after '_'
      {"ab", "abc"},            // a beginning sorts first
      {"ABC", "abc"},           // equal when folded: raw bytes decide
      {"Abc", "aBc"},
      {"z", "\x80"},  // bytes are unsigned
      {"", "a"},
  };
  for (const pairCase& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " | " + c.second);
    EXPECT_TRUE(rescatNameBefore(c.first, c.second));
    EXPECT_FALSE(rescatNameBefore(c.second, c.first));
    EXPECT_LE(rescatLookupCompare(c.first, c.second), 0);
  }
  EXPECT_FALSE(rescatNameBefore("same", "same"));
}

// The order rescatSortNames gives the names of catalog.
std::vector<std::uint32_t> sorted(const rescatNameCatalog& names) {
  std::vector<std::uint32_t> order(names.catalog->count_rescatCatalog);
  rescatSortNames(names.catalog, order);
  return order;
}

TEST(NameOrderTest, EqualNamesKeepTheirCatalogOrder) {
  const rescatNameCatalog names({"x", "b", "X", "x", "B", "a"});
  EXPECT_EQ(sorted(names), (std::vector<std::uint32_t>{5, 4, 1, 2, 0, 3}));
}

// Names in the image's order already keep it, equal ones in catalog order;
// one pair out of place anywhere, even the last, is sorted whole.
TEST(NameOrderTest, NamesInOrderAlreadyKeepItAndOnePairOutOfPlaceIsSorted) {
  struct orderCase {
    std::vector<std::string> names;
    std::vector<std::uint32_t> order;
  };
  const std::vector<orderCase> cases = {
      {{"a", "B", "b", "b", "c"}, {0, 1, 2, 3, 4}},
      {{"a", "B", "b", "c", "b"}, {0, 1, 2, 4, 3}},
      {{"b", "a", "c", "d"}, {1, 0, 2, 3}},
      {{"m/a", "m/a", "m/b"}, {0, 1, 2}},
  };
  for (const orderCase& c : cases) {
    EXPECT_EQ(sorted(rescatNameCatalog(c.names)), c.order)
        << c.names.front() << "..." << c.names.back();
  }
}

// Random names with every kind of byte that can tell the orders apart:
// sorted, each one is found by a binary search with the lookup's own
// comparison, whatever the case it is asked for in.
TEST(NameOrderTest, TheLookupFindsEveryNameInEitherCase) {
  std::mt19937 random(20261222);
  const std::string alphabet = "aAbBzZ_\\.[`~/0\x7f\x80\xff";
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> names;
    const int count = 1 + static_cast<int>(random() % 300);
    for (int i = 0; i < count; ++i) {
      std::string name;
      for (unsigned length = 1 + random() % 6; length > 0; --length) {
        name += alphabet[random() % alphabet.size()];
      }
      names.push_back(name);
    }
    const rescatNameCatalog catalog(names);
    const std::vector<std::uint32_t> order = sorted(catalog);
    std::vector<const char*> table;
    for (std::uint32_t index : order) {
      table.push_back(catalog.names[index].c_str());
    }
    for (std::size_t i = 1; i < table.size(); ++i) {
      ASSERT_LE(stricmp(table[i - 1], table[i]), 0) << table[i - 1] << " | " << table[i];
    }
    for (const std::string& name : names) {
      for (const std::string& key : {name, rescatAsciiUpper(name), rescatAsciiLower(name)}) {
        const void* hit = std::bsearch(key.c_str(), table.data(), table.size(), sizeof(const char*),
                                       [](const void* k, const void* e) {
                                         return stricmp(static_cast<const char*>(k),
                                                        *static_cast<const char* const*>(e));
                                       });
        ASSERT_NE(hit, nullptr) << "not found: " << key;
      }
    }
    for (std::size_t i = 1; i < names.size(); ++i) {
      ASSERT_EQ(rescatSign(rescatLookupCompare(names[i - 1].c_str(), names[i].c_str())),
                rescatSign(stricmp(names[i - 1].c_str(), names[i].c_str())));
    }
  }
}

TEST(NameOrderTest, AFullCatalogInReverseOrder) {
  std::vector<std::string> names;
  for (int i = RESCAT_MAX_FILES - 1; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "d/%04d.msb", i);
    names.push_back(name);
  }
  const rescatNameCatalog catalog(names);
  const std::vector<std::uint32_t> order = sorted(catalog);
  for (std::size_t i = 0; i < order.size(); ++i) {
    ASSERT_EQ(order[i], RESCAT_MAX_FILES - 1 - i);
  }
}

}  // namespace

namespace {

// The sort compares from behind the bytes that every name begins with, in
// one pass: the order is the one rescatNameBefore gives, names that differ
// only in case, names that end where others go on and a name that is the
// shared beginning itself included.
TEST(NameOrderTest, TheSortAgreesWithTheComparisonBehindASharedBeginning) {
  std::mt19937 random(20270102);
  const std::string alphabet = "aAbB_\\.\x80";
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> names;
    const std::string root = round % 2 == 0 ? "/tmp/Tree/d" : "";
    for (int i = 0; i < 30; ++i) {
      std::string name = root;
      for (std::size_t n = random() % 4; n > 0; --n) {
        name += alphabet[random() % alphabet.size()];
      }
      names.push_back(name);
    }
    const rescatNameCatalog catalog(names);
    std::vector<std::uint32_t> expected(names.size());
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
      expected[i] = i;
    }
    std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t x, std::uint32_t y) {
      return rescatNameBefore(names[x].c_str(), names[y].c_str());
    });
    EXPECT_EQ(sorted(catalog), expected) << round;
  }
}

}  // namespace
