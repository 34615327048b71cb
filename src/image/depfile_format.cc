/*
 * Turns a reader's configured name into a format, spells a path for that reader and says what in a
 * path the reader cannot carry. Spelling and refusal are separate passes over the same path: both
 * turn '\' into '/' first and both look for a drive, so they agree on which colon is plain.
 * Spelling does not check for refusal, so a caller that needs a name to come back unchanged runs
 * rescatDepfileNamable as well. Nothing here keeps state between calls.
 */
#include "image/depfile_format.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

bool isDrive(std::string_view path) {
  // "C:/x" is a drive, "C:x" is not and its colon counts as any other. Both callers have replaced
  // '\' by then, so "C:\x" is one too.
  return path.size() >= 3 &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':' && path[2] == '/';
}

bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The byte c as the messages name it.
std::string shown(char c) {
  if (c == '\t') {
    return "a tab";
  }
  if (c == '\n' || c == '\r') {
    return "a line end";
  }
  // Where char is signed, a byte above 0x7F is negative and would pass for a control byte below
  // 0x20; the cast sends it to the quoted form.
  const auto byte = static_cast<unsigned char>(c);
  char text[16];
  if (byte < 0x20 || byte == 0x7f) {
    std::snprintf(text, sizeof text, "the byte 0x%02X", byte);
  } else {
    std::snprintf(text, sizeof text, "'%c'", c);
  }
  return text;
}

// What Ninja's depfile reader takes into a name: letters, digits, bytes
// above 0x7F, these as they are, and a space, '#' and '$' escaped.  Any
// other byte ends the name, with or without a '\' before it.
bool ninjaTakes(char c) {
  // The cast is needed because a signed char is never 0x80 or more. A NUL is not found either, as
  // the view leaves out the literal's terminator.
  return isAlnum(c) || static_cast<unsigned char>(c) >= 0x80 ||
         std::string_view(" #$%+,-./:=@[]_{}()!~").find(c) != std::string_view::npos;
}

// Whether the '[' at open begins what Make's file name patterns read as a
// set: a ']' after its first member ("[]" and "[!]" take a ']' as one).
bool closesSet(std::string_view name, std::size_t open) {
  // The search starts one past the first member, so that a ']' there does not close the set: "[a]"
  // and "[]]" give true, "[]" and "[!]" false.
  std::size_t at = open + 1;
  if (at < name.size() && (name[at] == '!' || name[at] == '^')) {
    ++at;
  }
  return at + 1 < name.size() && name.find(']', at + 1) != std::string_view::npos;
}

}  // namespace

bool rescatParseDepfileFormat(std::string_view value, rescatDepfileFormat* format) {
  const struct {
    std::string_view name;
    rescatDepfileFormat format;
  } formats[] = {{"", rescatDepfileFormat::make},
                 {"make", rescatDepfileFormat::make},
                 {"ninja", rescatDepfileFormat::ninja},
                 {"cmake-makefiles", rescatDepfileFormat::cmakeMakefiles},
                 {"cmake-ninja", rescatDepfileFormat::cmakeNinja}};
  for (const auto& known : formats) {
    if (value == known.name) {
      *format = known.format;
      return true;
    }
  }
  // *format keeps what it held when no name matches; the comparison is exact, case included.
  return false;
}

const char* rescatDepfileReader(rescatDepfileFormat format) {
  switch (format) {
    case rescatDepfileFormat::make:
      return "GNU Make";
    case rescatDepfileFormat::ninja:
      return "Ninja";
    case rescatDepfileFormat::cmakeMakefiles:
      return "CMake's Makefile generator";
    case rescatDepfileFormat::cmakeNinja:
      return "CMake's Ninja generator";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

std::string rescatDepfileSpelling(rescatDepfileFormat format, std::string_view path, bool target) {
  std::string plain(path);
  std::replace(plain.begin(), plain.end(), '\\', '/');
  std::string out;
  out.reserve(plain.size() + 8);
  const bool drive = isDrive(plain);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    if (c == '$') {
      out += "$$";
      continue;
    }
    if (c == ' ' || c == '#') {
      out += '\\';
    } else if (format == rescatDepfileFormat::make) {
      if (c == '=') {
        out += "$(or =)";
        continue;
      }
      // The role decides two of these: "a|b%c" comes out as "a\|b%c" for a prerequisite and as
      // "a|b\%c" for a target.
      if (c == '*' || c == '?' || c == '[' || (c == ':' && !(drive && i == 1)) ||
          (c == '|' && !target) || (c == '%' && target)) {
        out += '\\';
      }
    }
    out += c;
  }
  // Make drops the blanks before a line's continuation, an escaped space
  // among them: "$(or )", which comes to nothing, keeps it from the end.
  if (format == rescatDepfileFormat::make && plain.ends_with(' ')) {
    out += "$(or )";
  }
  return out;
}

std::string rescatMakeName(std::string_view path) {
  return rescatDepfileSpelling(rescatDepfileFormat::make, path, false);
}

std::string rescatDepfileUnnamable(rescatDepfileFormat format, std::string_view path) {
  // The name as the depfile has it, with '/' for every '\'.
  std::string name(path);
  // A '\' is therefore not reported, and the positions still match those in path.
  std::replace(name.begin(), name.end(), '\\', '/');
  const bool drive = isDrive(name);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '\t' || c == '\n' || c == '\r') {
      return shown(c);
    }
    switch (format) {
      case rescatDepfileFormat::make:
        if (c == ';') {
          return shown(c);
        }
        break;
      case rescatDepfileFormat::cmakeNinja:
        if (c == '#' || c == '$') {
          return shown(c);
        }
        // What Ninja itself refuses holds here too, after the two bytes above.
        [[fallthrough]];
      case rescatDepfileFormat::ninja:
        if (!ninjaTakes(c)) {
          return shown(c);
        }
        break;
      case rescatDepfileFormat::cmakeMakefiles:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
            std::string_view("%*?;|").find(c) != std::string_view::npos ||
            (c == ':' && !(drive && i == 1))) {
          return shown(c);
        }
        // "a[1].c" is refused, while "a[1.c" passes, having no ']' to close the set.
        if (c == '[' && closesSet(name, i)) {
          return "'[' with a ']' after it";
        }
        break;
    }
  }
  // The loop lets a ':' through, as it is fine inside a name: "a:b" passes and "a:" is refused
  // here.
  if ((format == rescatDepfileFormat::ninja || format == rescatDepfileFormat::cmakeNinja) &&
      name.ends_with(':')) {
    return "':' at its end";
  }
  if (format == rescatDepfileFormat::cmakeMakefiles && name.ends_with(' ')) {
    return "a space at its end";
  }
  return "";
}

bool rescatDepfileNamable(rescatDepfileFormat format, const std::vector<std::string>& names,
                          rescatFailure* failure) {
  // The first refused name ends the check, and an empty list passes. The message shows the name as
  // given, with any '\' still in it.
  for (const std::string& name : names) {
    const std::string what = rescatDepfileUnnamable(format, name);
    if (!what.empty()) {
      return rescatFail(failure, nullptr,
                        "Error: The name %s holds %s, which cannot be named in a depfile that %s "
                        "reads\n",
                        name.c_str(), what.c_str(), rescatDepfileReader(format));
    }
  }
  return true;
}
