// A product home as ZENTRA_HOME names it: the two time zone files below
// zencore/zoneinfo and whatever else a test puts there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Where the time zone files lie, relative to the home.
inline constexpr const char* RESCAT_TZ_SMALL_FILE = "zencore/zoneinfo/tzsmall.dat";
inline constexpr const char* RESCAT_TZ_LARGE_FILE = "zencore/zoneinfo/tzlarge.dat";

// One file of a home: its path relative to the home, and its bytes.
struct rescatHomeFile {
  std::string path;
  std::string bytes;
};

// Writes a product home at home (made as needed): RESCAT_TZ_SMALL_FILE
// holding "small" and RESCAT_TZ_LARGE_FILE holding "large!", then files; a
// file of files at one of those two paths takes its place.  Returns home.
std::filesystem::path rescatProductHome(const std::filesystem::path& home,
                                        const std::vector<rescatHomeFile>& files = {});
