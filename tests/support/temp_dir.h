// A fresh directory for one test, removed with everything in it afterwards;
// and reading and writing whole files.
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
// Replaces the content of file, whose directory exists, with bytes; returns
// file.  Throws when it cannot be written.
std::filesystem::path rescatWriteFile(const std::filesystem::path& file, std::string_view bytes);
// Whether this process can open file for reading: permissions that were
// taken away do not bind every user.
bool rescatCanRead(const std::filesystem::path& file);
