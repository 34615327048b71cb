/*
 * Moves whole files between disk and strings, in binary mode so that line ends stay as they are on
 * Windows.
 */
#include "kit/files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string rescatReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  // A stream that did not open inserts nothing here, so the text stays empty.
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
