// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct rescatTempDir {
  rescatTempDir();
  ~rescatTempDir();
  rescatTempDir(const rescatTempDir&) = delete;
  rescatTempDir& operator=(const rescatTempDir&) = delete;

  // Writes bytes to the file at relative (directories created as needed);
  // returns its full path.
  std::filesystem::path write(const std::string& relative, std::string_view bytes) const;
  // Creates the directory relative (and its parents); returns its full path.
  std::filesystem::path mkdir(const std::string& relative) const;

  std::filesystem::path path;
};

// The whole content of a file, or the empty text when it cannot be read.
std::string rescatReadFile(const std::filesystem::path& file);
