// Environment variables set for one test and restored afterwards.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Sets variables through hostSetEnv (std::nullopt removes one) and puts back
// on destruction what each held before, in reverse order, so a variable set
// twice ends as it was at the start.
struct rescatScopedEnv {
  using rescatEnvValue = std::optional<std::string>;

  rescatScopedEnv() = default;
  rescatScopedEnv(std::initializer_list<std::pair<std::string, rescatEnvValue>> settings);
  ~rescatScopedEnv();
  rescatScopedEnv(const rescatScopedEnv&) = delete;
  rescatScopedEnv& operator=(const rescatScopedEnv&) = delete;

  // Sets name to value (std::nullopt: removes it) until the scope ends.
  void set(const std::string& name, const rescatEnvValue& value);

  std::vector<std::pair<std::string, rescatEnvValue>> saved;  // the old values, oldest first
};
