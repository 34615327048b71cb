/*
 * Merges the caller's files by path into the two default time zone files, then writes the merged
 * list to disk.
 */
#include "kit/product_home.h"

#include <algorithm>

#include "kit/files.h"

std::filesystem::path rescatProductHome(const std::filesystem::path& home,
                                        const std::vector<rescatHomeFile>& files) {
  std::vector<rescatHomeFile> all = {{RESCAT_TZ_SMALL_FILE, "small"},
                                     {RESCAT_TZ_LARGE_FILE, "large!"}};
  for (const rescatHomeFile& file : files) {
    // Paths are compared as plain text. A path given twice keeps one entry with the later bytes.
    const auto same = std::find_if(all.begin(), all.end(), [&](const rescatHomeFile& known) {
      return known.path == file.path;
    });
    if (same != all.end()) {
      same->bytes = file.bytes;
    } else {
      all.push_back(file);
    }
  }
  for (const rescatHomeFile& file : all) {
    const std::filesystem::path path = home / file.path;
    std::filesystem::create_directories(path.parent_path());
    rescatWriteFile(path, file.bytes);
  }
  return home;
}
