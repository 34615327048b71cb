/*
 * Creates a uniquely named directory on construction, makes files and directories below it on
 * request, and deletes the whole tree on destruction.
 */
#include "kit/temp_dir.h"

#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

rescatTempDir::rescatTempDir(std::string_view name) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::string prefix = "rescat-" + std::string(name) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / (prefix + std::to_string(random()));
    // The result is false when the directory already exists, so one left by another run is not
    // taken over; the next attempt draws a new number. Other errors throw from here.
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
    // Changing permissions follows a symbolic link, which would alter its target, perhaps outside
    // this tree.
    if (!it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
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
