// How a depfile spells its names for the program that reads it, and which
// names that program cannot read back at all.
//
// GNU Make, Ninja and CMake (which reads a custom command's depfile and
// writes it anew for its own generators) each read the Make rule syntax
// with escapes of their own, and no one spelling serves them all: Make
// needs "\:" where CMake keeps the backslash, Ninja has no escape for a
// '*' or a '|', CMake writes a '#' or a '$' for Ninja as it stands.  So
// RESCAT_DEPFILE_FORMAT says who reads the depfile, and a name that reader
// cannot carry fails -c, naming the file and the character, rather than
// a depfile that tracks a name Make or Ninja reads as another file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/failure.h"

// Who reads the depfile: GNU Make including it (the default), Ninja through
// a depfile binding (Meson and hand-written build files), or CMake through
// DEPFILE of add_custom_command, which writes it anew for its Makefile or
// its Ninja generators.
enum class rescatDepfileFormat { make, ninja, cmakeMakefiles, cmakeNinja };

// RESCAT_DEPFILE_FORMAT's value as a format: "make" (or nothing), "ninja",
// "cmake-makefiles", "cmake-ninja".  False for any other value.
bool rescatParseDepfileFormat(std::string_view value, rescatDepfileFormat* format);

// The reader's name, for the messages: "GNU Make", "Ninja", "CMake's
// Makefile generator", "CMake's Ninja generator".
const char* rescatDepfileReader(rescatDepfileFormat format);

// path as format spells it, as a prerequisite or (target) as the target of
// a rule.  Every '\' is turned into '/' first (every reader takes '\' as an
// escape, and every system rescat runs on takes '/'); then
//   make:  a space, '#', '*', '?', '[' and ':' (but for the colon of a
//          drive, "C:/") behind a '\', '$' as "$$", '=' as "$(or =)" (Make
//          has no escape for it: unescaped it makes the rule a variable's
//          setting); a '|' behind a '\' in a prerequisite, a '%' behind a
//          '\' in a target (where it would make a pattern rule), and after a
//          space at the end "$(or )" (Make drops the blanks before a line's
//          continuation, an escaped one among them);
//   ninja, cmake-makefiles, cmake-ninja:  a space and '#' behind a '\', '$'
//          as "$$", the rest as it is (CMake's reader keeps any other '\').
// Names that format refuses (rescatDepfileUnnamable) come out spelled
// anyhow.
std::string rescatDepfileSpelling(rescatDepfileFormat format, std::string_view path, bool target);

// path as a prerequisite of the make format.
std::string rescatMakeName(std::string_view path);

// What in name format's reader cannot read back as part of the name, for
// the message ("';'", "a tab", "':' at its end"); empty when nothing.
// Every format refuses a line end and a tab.  make refuses ';', which
// starts a recipe however it is written.  ninja takes only letters, digits,
// bytes above 0x7F, a space and "#$%+,-./:=@[]_{}()!~", and no ':' at the
// end.  cmake-ninja takes what ninja takes but '#' and '$', which CMake
// writes unescaped.  cmake-makefiles refuses '%', '*', '?', ';', '|' and
// ':' (not a drive's), which CMake writes unescaped, a '[' that a ']'
// closes (Make reads the pair as a pattern of file names) and a space at
// the end (CMake writes a continuation after it, and Make drops it).
std::string rescatDepfileUnnamable(rescatDepfileFormat format, std::string_view name);

// False, with "Error: The name <name> holds <what>, which cannot be named in
// a depfile that <reader> reads" in failure, for the first name of names
// that format refuses.
bool rescatDepfileNamable(rescatDepfileFormat format, const std::vector<std::string>& names,
                          rescatFailure* failure);
