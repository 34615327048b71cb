#include "image/depfile.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalog/separator.h"
#include "diagnostics/limits.h"
#include "host/host_argument.h"
#include "host/host_dir.h"
#include "host/host_env.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_tree.h"
#include "host/host_tz.h"
#include "image/temporaries.h"

namespace {

constexpr const char* variable = "RESCAT_DEPFILE";
constexpr const char* formatVariable = "RESCAT_DEPFILE_FORMAT";

// Whether path is taken from the root rather than the working directory:
// "/x", "\\x", "C:/x", "C:\\x".
bool isAbsolute(std::string_view path) {
  if (!path.empty() && rescatIsSeparator(path[0])) {
    return true;
  }
  return path.size() >= 3 && path[1] == ':' && rescatIsSeparator(path[2]) &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The root of an absolute path: "C:/", "\\\\" for a Windows network name,
// else the one separator it begins with ("//x" is "/x" on POSIX).
std::string_view rootOf(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    return path.substr(0, 3);
  }
  const bool network =
      path.size() >= 2 && rescatIsSeparator(path[1]) && (path[0] == '\\' || path[1] == '\\');
  return path.substr(0, network ? 2 : 1);
}

// The absolute path's components after its root, without the empty and "."
// ones.
std::vector<std::string_view> componentsOf(std::string_view path) {
  std::vector<std::string_view> components;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = start;
    while (end < path.size() && !rescatIsSeparator(path[end])) {
      ++end;
    }
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = end + 1;
  }
  return components;
}

// prefix, then each component after a '/'.
std::string withComponents(std::string prefix, std::span<const std::string_view> components) {
  for (const std::string_view component : components) {
    if (prefix.empty() || !rescatIsSeparator(prefix.back())) {
      prefix += '/';
    }
    prefix += component;
  }
  return prefix;
}

// The absolute path without its empty and "." components and with its ".."
// taken as the system takes them, so that one file has one name: everything
// up to the last ".." is the directory the system reaches by it (on POSIX
// after following the link before each ".."), and only when that cannot be
// had (it does not exist) is each ".." taken with the name before it.
// "/h//x", "/h/./x" and "/h/y/../x" are all "/h/x" when y is a directory.
std::string normalised(std::string_view path) {
  const std::string_view root = rootOf(path);
  const std::vector<std::string_view> components = componentsOf(path.substr(root.size()));
  std::string base(root);
  std::replace(base.begin(), base.end(), '\\', '/');
  const auto last = std::find(components.rbegin(), components.rend(), "..");
  if (last == components.rend()) {
    return withComponents(base, components);
  }
  const std::size_t upTo = static_cast<std::size_t>(components.rend() - last);
  const std::span<const std::string_view> all(components);
  const std::string directory = withComponents(base, all.first(upTo));
  std::string resolved(RESCAT_MAX_FILENAME, '\0');
  const int length = hostResolvedDirectory(directory.c_str(), resolved.data(), resolved.size());
  if (length > 0) {
    resolved.resize(static_cast<std::size_t>(length));
    return withComponents(resolved, all.subspan(upTo));
  }
  std::vector<std::string_view> kept;
  for (const std::string_view component : components) {
    if (component != "..") {
      kept.push_back(component);
    } else if (!kept.empty()) {
      kept.pop_back();
    }
  }
  return withComponents(base, kept);
}

// Whether directory can be enumerated, which is what the walk needs of it.
bool isDirectory(const std::string& directory) {
  hostError err{};
  hostDir* dir = hostDirOpen((directory + "/*").c_str(), &err);
  if (dir == nullptr) {
    return false;
  }
  hostDirClose(dir, &err);
  return true;
}

// The nearest directory above missing (a directory the walk could not
// open) that exists: creating missing, or a directory on the way to it,
// changes that one.  "." when none of the relative path's directories does,
// the root for an absolute path.
std::string nearestAncestor(const std::string& missing) {
  // Each pass cuts the last component, so the loop ends. "a/b/c" tries "a/b", then "a", then gives
  // "."; "/x/y" tries "/x", then gives "/" without opening it.
  std::string directory = missing;
  for (;;) {
    const std::size_t cut = directory.find_last_of("/\\");
    if (cut == std::string::npos) {
      return ".";
    }
    std::string parent = directory.substr(0, cut);
    // "/x" and "C:/x": the root is the top.
    if (parent.empty() || (parent.size() == 2 && parent[1] == ':')) {
      return directory.substr(0, cut + 1);
    }
    if (isDirectory(parent)) {
      return parent;
    }
    directory = parent;
  }
}

}  // namespace

// The first space splits the value, so the file name cannot contain one, while the target may:
// "o.d my out" gives the file "o.d" and the target "my out". False when nothing stands before the
// first space, which includes an empty value.
bool rescatParseDepfile(std::string_view value, rescatDepfile& depfile) {
  const std::size_t space = value.find(' ');
  std::string_view file = value.substr(0, space);
  if (file.empty()) {
    return false;
  }
  depfile.file_rescatDepfile = std::string(file);
  std::string_view target =
      space == std::string_view::npos ? std::string_view() : value.substr(space + 1);
  if (target.empty()) {
    target = file;
    // Without a target, "gen.c.d" stands for the target "gen.c". A bare ".d" stays whole, since
    // cutting it would leave an empty target.
    if (target.size() > 2 && target.ends_with(".d")) {
      target.remove_suffix(2);
    }
  }
  depfile.target_rescatDepfile = std::string(target);
  return true;
}

std::string rescatDepfileText(rescatDepfileFormat format, std::string_view target,
                              const std::vector<std::string>& names) {
  std::vector<std::string> unique;
  for (const std::string& name : names) {
    if (std::find(unique.begin(), unique.end(), name) == unique.end()) {
      unique.push_back(name);
    }
  }
  std::string text = rescatDepfileSpelling(format, target, true) + ":";
  for (const std::string& name : unique) {
    text += " \\\n  " + rescatDepfileSpelling(format, name, false);
  }
  text += "\n";
  for (const std::string& name : unique) {
    text += "\n" + rescatDepfileSpelling(format, name, true) + ":\n";
  }
  return text;
}

bool rescatDepfileNames(const rescatCatalog* catalog, const rescatDirList& dirs,
                        std::vector<std::string>* found, rescatFailure* failure) {
  std::vector<std::string>& names = *found;
  for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
    names.emplace_back(catalog->name_rescatCatalog[i]);
  }
  names.insert(names.end(), dirs.names_rescatDirList.begin(), dirs.names_rescatDirList.end());
  for (const int which : {HOST_TZ_SMALL, HOST_TZ_LARGE}) {
    char located[RESCAT_MAX_FILENAME];
    std::uint32_t size = 0;
    if (hostTzFileLocate(which, located, sizeof located, &size) < HOST_TZ_LOCATED) {
      return rescatFail(failure, nullptr,
                        "Error: Cannot get path and size of the %d timezone file\n", which);
    }
    names.emplace_back(located);
  }
  for (const std::string& missing : dirs.missing_rescatDirList) {
    names.push_back(nearestAncestor(missing));
  }
  // A build tool reads the names from its own directory, so every one is
  // made absolute against the working directory of -c, and normalised, so
  // that no file is listed under two names.
  std::string working;
  for (std::string& name : names) {
    if (isAbsolute(name)) {
      name = normalised(name);
      continue;
    }
    if (working.empty()) {
      std::string buffer(RESCAT_MAX_FILENAME, '\0');
      const int length = hostWorkingDirectory(buffer.data(), buffer.size());
      if (length <= 0) {
        return rescatFail(failure, nullptr,
                          "Error: Cannot get the working directory, which the depfile's names "
                          "start from\n");
      }
      working.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    name = normalised(working + "/" + name);
  }
  return true;
}

bool rescatDraftDepfile(const rescatDepfile& depfile, const std::string& text,
                        rescatDepfileDraft* draft, rescatFailure* failure) {
  *draft = rescatDepfileDraft{};
  const char* file = depfile.file_rescatDepfile.c_str();
  hostError err{};
  const char* name = nullptr;
  hostTree* tree = hostTreeOpenFor(file, &name, &err);
  rescatSweepTemporaries(tree);
  hostFile* part = tree != nullptr ? hostTreeCreate(tree, name, &err) : nullptr;
  if (part == nullptr) {
    hostTreeClose(tree);
    return rescatFail(failure, &err, "Error: Cannot write the depfile %s\n", file);
  }
  if (hostFileWrite(part, text.data(), text.size(), &err) != static_cast<int>(text.size())) {
    hostTreeDiscard(tree, part);
    hostTreeClose(tree);
    return rescatFail(failure, &err, "Error: Cannot write the depfile %s\n", file);
  }
  draft->tree_rescatDepfileDraft = tree;
  draft->file_rescatDepfileDraft = part;
  return true;
}

bool rescatCommitDepfile(const rescatDepfile& depfile, rescatDepfileDraft* draft,
                         rescatFailure* failure) {
  hostError err{};
  const int committed =
      hostTreeCommit(draft->tree_rescatDepfileDraft, draft->file_rescatDepfileDraft, &err);
  // Both pointers are cleared whether or not the commit worked, so a rescatDropDepfile after a
  // failed commit only removes the old depfile.
  draft->file_rescatDepfileDraft = nullptr;
  hostTreeClose(draft->tree_rescatDepfileDraft);
  draft->tree_rescatDepfileDraft = nullptr;
  if (committed != 0) {
    return rescatFail(failure, &err, "Error: Cannot write the depfile %s\n",
                      depfile.file_rescatDepfile.c_str());
  }
  return true;
}

// Works on an empty draft as well. removeOld also deletes the file already under the depfile's
// name, so that no earlier rule outlives a failed run; an error in doing so is ignored, as the
// caller has its own failure to report.
void rescatDropDepfile(const rescatDepfile& depfile, rescatDepfileDraft* draft, bool removeOld) {
  if (draft->tree_rescatDepfileDraft != nullptr) {
    hostTreeDiscard(draft->tree_rescatDepfileDraft, draft->file_rescatDepfileDraft);
    hostTreeClose(draft->tree_rescatDepfileDraft);
  }
  *draft = rescatDepfileDraft{};
  if (removeOld) {
    hostError ignored{};
    hostFileRemove(depfile.file_rescatDepfile.c_str(), &ignored);
  }
}

bool rescatDepfileRequested(rescatDepfile& depfile, bool* wanted, rescatFailure* failure) {
  *wanted = false;
  std::string value(RESCAT_MAX_FILENAME, '\0');
  const int length = hostGetEnv(variable, 14, value.data(), value.size());
  if (length < 0) {
    return rescatFail(failure, nullptr, "Error: The value of %s is longer than %d bytes\n",
                      variable, RESCAT_MAX_FILENAME - 1);
  }
  value.resize(static_cast<std::size_t>(length));
  *wanted = rescatParseDepfile(value, depfile);
  if (!*wanted) {
    return true;
  }
  // The file is named as the system names it; the target goes into the rule.
  if (const char* refusal = hostPathArgumentRefusal(depfile.file_rescatDepfile.c_str())) {
    *wanted = false;
    return rescatFail(failure, nullptr, "Error: The depfile name %s in %s %s\n",
                      depfile.file_rescatDepfile.c_str(), variable, refusal);
  }
  std::string format(RESCAT_MAX_FILENAME, '\0');
  const int formatLength = hostGetEnv(formatVariable, 21, format.data(), format.size());
  format.resize(formatLength > 0 ? static_cast<std::size_t>(formatLength) : 0);
  if (formatLength < 0 || !rescatParseDepfileFormat(format, &depfile.format_rescatDepfile)) {
    *wanted = false;
    return rescatFail(failure, nullptr,
                      "Error: %s is \"%s\", which names no depfile format; it takes make, ninja, "
                      "cmake-makefiles or cmake-ninja\n",
                      formatVariable, formatLength < 0 ? "(too long)" : format.c_str());
  }
  const std::string what =
      rescatDepfileUnnamable(depfile.format_rescatDepfile, depfile.target_rescatDepfile);
  if (!what.empty()) {
    *wanted = false;
    return rescatFail(failure, nullptr,
                      "Error: The target %s in %s holds %s, which cannot be named in a depfile "
                      "that %s reads\n",
                      depfile.target_rescatDepfile.c_str(), variable, what.c_str(),
                      rescatDepfileReader(depfile.format_rescatDepfile));
  }
  return true;
}
