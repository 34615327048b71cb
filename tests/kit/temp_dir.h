// A fresh directory for one test or one fuzz target, removed with everything
// in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "kit/files.h"

struct rescatTempDir {
  // A directory "rescat-<name>-<random number>" in the system's temporary
  // directory.  Throws when none can be made.
  explicit rescatTempDir(std::string_view name = "test");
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
