#include "image/outputs.h"

#include <cstring>
#include <string_view>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_text.h"

namespace {

// Windows takes names that differ only in the case of A to Z for one.
#if defined(_WIN32)
constexpr bool namesFoldCase = true;
#else
constexpr bool namesFoldCase = false;
#endif

// Where an output is: the file at its path, or, when there is none yet, the
// directory it would be made in and its name there.
struct outputPlace {
  bool known = false;   // false: its directory is missing too, and the write fails anyway
  bool exists = false;  // id is the file's; otherwise the directory's
  hostFileId id{};
  std::string name;  // the name in the directory, when it does not exist
};

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

// The directory that would hold path's file: "." for a bare name, the root
// for "/x", "C:\" for "C:\x".
std::string directoryOf(std::string_view path) {
  std::size_t cut = path.size();
  while (cut > 0 && !isSeparator(path[cut - 1])) {
    --cut;
  }
  if (cut == 0) {
    return ".";
  }
  std::string directory(path.substr(0, cut - 1));
  if (directory.empty() || (directory.size() == 2 && directory[1] == ':')) {
    directory += path[cut - 1];
  }
  return directory;
}

// Where path is; false, the record in err, when its identity cannot be had.
bool placeOf(const std::string& path, outputPlace* place, hostError* err) {
  const int at = hostPathIdentity(path.c_str(), &place->id, err);
  if (at < 0) {
    return false;
  }
  if (at == 0) {
    place->known = place->exists = true;
    return true;
  }
  const std::string directory = directoryOf(path);
  const int holder = hostPathIdentity(directory.c_str(), &place->id, err);
  if (holder < 0) {
    return false;
  }
  place->known = holder == 0;
  const std::size_t last = path.find_last_of("/\\");
  place->name = last == std::string::npos ? path : path.substr(last + 1);
  return true;
}

bool sameId(const hostFileId& a, const hostFileId& b) {
  return a.volume_hostFileId == b.volume_hostFileId && a.file_hostFileId == b.file_hostFileId;
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  return namesFoldCase ? hostMemCaseCompare(a.data(), b.data(), a.size()) == 0 : a == b;
}

bool samePlace(const outputPlace& a, const outputPlace& b) {
  if (!a.known || !b.known || a.exists != b.exists || !sameId(a.id, b.id)) {
    return false;
  }
  return a.exists || sameName(a.name, b.name);
}

bool cannotTell(const std::string& path, const hostError& err, rescatFailure* failure) {
  return rescatFail(failure, &err, "Error: Cannot tell which file %s names\n", path.c_str());
}

}  // namespace

bool rescatCheckDistinctOutputs(const std::string& depfile, const std::string& header,
                                const std::string& source, rescatFailure* failure) {
  struct output {
    const char* variable;
    const std::string& path;
    outputPlace place;
  };
  output outputs[] = {{"RESCAT_DEPFILE", depfile, {}},
                      {"RESCAT_HEADER", header, {}},
                      {"RESCAT_SOURCE", source, {}}};
  hostError err{};
  bool any = false;
  for (output& each : outputs) {
    if (!each.path.empty()) {
      if (!placeOf(each.path, &each.place, &err)) {
        return cannotTell(each.path, err, failure);
      }
      any = true;
    }
  }
  if (!any) {
    return true;
  }
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      if (!outputs[i].path.empty() && !outputs[j].path.empty() &&
          samePlace(outputs[i].place, outputs[j].place)) {
        return rescatFail(failure, nullptr,
                          "Error: %s and %s name one file, %s and %s; each needs a file of its "
                          "own\n",
                          outputs[i].variable, outputs[j].variable, outputs[i].path.c_str(),
                          outputs[j].path.c_str());
      }
    }
  }
  if (!source.empty()) {
    return true;  // standard output carries nothing then
  }
  hostFileId written{};
  const int out = hostStdoutIdentity(&written, &err);
  if (out < 0) {
    return rescatFail(failure, &err, "Error: Cannot tell which file standard output writes\n");
  }
  for (const output& each : outputs) {
    if (out == 0 && !each.path.empty() && each.place.exists && sameId(each.place.id, written)) {
      return rescatFail(failure, nullptr,
                        "Error: %s names %s, the file that standard output writes the source "
                        "into; each needs a file of its own\n",
                        each.variable, each.path.c_str());
    }
  }
  return true;
}
