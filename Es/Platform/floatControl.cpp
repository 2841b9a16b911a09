/*
 * Saves and reinstates the calling thread's floating-point environment through fegetenv and
 * fesetenv.
 */
#include "Es/Platform/floatControl.hpp"

namespace Platform {

FloatEnvironment SaveFloatEnvironment() {
  FloatEnvironment saved;
  std::fegetenv(&saved.env);
  return saved;
}

void RestoreFloatEnvironment(const FloatEnvironment &saved) { std::fesetenv(&saved.env); }

} // namespace Platform
