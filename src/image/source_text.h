// The text of the generated source file: 158 lines that reserve the image
// array and define the accessors the client library finds files through.
#pragma once

#include <string>

#include <cstddef>
#include <cstdint>

// What the generated text is made from.
struct rescatSourceValues {
  const char* prefix_rescatSourceValues;        // symbol prefix, inserted as it stands
  std::uint32_t version_rescatSourceValues;     // the create version: hostLibVersion
  std::uint32_t files_rescatSourceValues;       // NUMFILES
  std::uint32_t totalBytes_rescatSourceValues;  // the image's length; ARRSIZE follows from it
  // The base names of the two time zone files, each shorter than
  // RESCAT_TZ_PART bytes.
  const char* smallTz_rescatSourceValues;
  const char* largeTz_rescatSourceValues;
  // The bytes of totalBytes reserved beyond the files' need, and the
  // RESCAT_HEADROOM value that asked for them; null when none was asked.
  std::uint32_t headroom_rescatSourceValues = 0;
  const char* headroomText_rescatSourceValues = nullptr;
};

// The whole file's text.
std::string rescatSourceText(const rescatSourceValues& values);

// Writes rescatSourceText to standard output.
void rescatPrintSource(const rescatSourceValues& values);

// Room for rescatCLiteral's result for a text of length bytes.
constexpr std::size_t rescatCLiteralSize(std::size_t length) {
  return 4 * length + 1;
}

// The body of a C string literal that stands for text: '"', '\' and '?'
// escaped (no trigraph can form), every byte outside printable ASCII as a
// three-digit octal escape, everything else as it is.  out has
// rescatCLiteralSize(strlen(text)) bytes.
void rescatCLiteral(const char* text, char* out);
