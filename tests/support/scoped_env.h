// Sets an environment variable for the scope of one test, restoring what was there.
#pragma once

#include <cstdlib>
#include <string>

struct ScopedEnv {
  ScopedEnv(const char* name, const char* value) : name(name) {
    const char* old = std::getenv(name);
    hadOld = old != nullptr;
    if (hadOld) oldValue = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (hadOld)
      setenv(name, oldValue.c_str(), 1);
    else
      unsetenv(name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  const char* name;
  bool hadOld = false;
  std::string oldValue;
};
