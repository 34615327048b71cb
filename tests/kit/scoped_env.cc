#include "kit/scoped_env.h"

#include <cstdlib>
#include <stdexcept>

#include "host/host_env.h"

namespace {

void apply(const std::string& name, const rescatScopedEnv::rescatEnvValue& value) {
  if (hostSetEnv(name.c_str(), value ? value->c_str() : nullptr) != 0) {
    throw std::invalid_argument("cannot set the environment variable " + name);
  }
}

}  // namespace

rescatScopedEnv::rescatScopedEnv(
    std::initializer_list<std::pair<std::string, rescatEnvValue>> settings) {
  for (const auto& [name, value] : settings) {
    set(name, value);
  }
}

rescatScopedEnv::~rescatScopedEnv() {
  // For an unset variable set to 1 and then 2, saved holds none and 1: undoing restores 1, then
  // removes it. hostSetEnv is called directly because apply throws.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    hostSetEnv(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
  }
}

void rescatScopedEnv::set(const std::string& name, const rescatEnvValue& value) {
  const char* old = std::getenv(name.c_str());
  saved.emplace_back(name, old != nullptr ? rescatEnvValue(old) : std::nullopt);
  apply(name, value);
}
