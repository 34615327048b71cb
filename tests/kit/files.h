// Reading and writing whole files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The whole content of a file, or the empty text when it cannot be read.
std::string rescatReadFile(const std::filesystem::path& file);
// Replaces the content of file, whose directory exists, with bytes; returns
// file.  Throws when it cannot be written.
std::filesystem::path rescatWriteFile(const std::filesystem::path& file, std::string_view bytes);
// Whether this process can open file for reading: permissions that were
// taken away do not bind every user.
bool rescatCanRead(const std::filesystem::path& file);
