#pragma once
// The floating-point environment (rounding, exception masks) as one value,
// so that calls into a library that expects its own settings can install
// them and give the caller's back afterwards.
#include <cfenv>

namespace Platform {

struct FloatEnvironment {
  std::fenv_t env;
};

// The calling thread's current environment.
FloatEnvironment SaveFloatEnvironment();
void RestoreFloatEnvironment(const FloatEnvironment &saved);

// Installs an environment for its lifetime: saves the caller's, installs
// the given one, restores the caller's at the end.
class FloatEnvironmentScope {
public:
  explicit FloatEnvironmentScope(const FloatEnvironment &install) : _saved(SaveFloatEnvironment()) {
    RestoreFloatEnvironment(install);
  }
  ~FloatEnvironmentScope() { RestoreFloatEnvironment(_saved); }
  FloatEnvironmentScope(const FloatEnvironmentScope &) = delete;
  FloatEnvironmentScope &operator=(const FloatEnvironmentScope &) = delete;

private:
  FloatEnvironment _saved;
};

} // namespace Platform
