/*
 * Creates a randomly named directory that lives as long as its object, and reads and writes whole
 * files in binary mode, so byte counts match on every platform.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

rescatTempDir::rescatTempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("rescat-test-" + std::to_string(random()));
    // create_directory returns false when the name already exists, and the next random name is
    // tried; other errors throw at once.
    if (fs::create_directory(candidate)) {
      path = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

rescatTempDir::~rescatTempDir() {
  std::error_code ignored;
  // Make everything removable again, whatever a test did to the permissions.
  for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::none, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Setting permissions follows links, so a link is passed over; otherwise its target, perhaps
    // outside this directory, would be changed.
    if (!it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path, ignored);
}

fs::path rescatTempDir::write(const std::string& relative, std::string_view bytes) const {
  fs::path file = path / relative;
  fs::create_directories(file.parent_path());
  return rescatWriteFile(file, bytes);
}

fs::path rescatTempDir::mkdir(const std::string& relative) const {
  fs::path dir = path / relative;
  fs::create_directories(dir);
  return dir;
}

std::string rescatReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  // Inserting an empty or unopened stream only sets a fail bit on text, and str() still gives "".
  text << in.rdbuf();
  return text.str();
}

fs::path rescatWriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
  return file;
}

bool rescatCanRead(const fs::path& file) {
  return std::ifstream(file).is_open();
}
