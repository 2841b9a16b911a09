#pragma once
// Member reads of vehicle and turret classes: the plain member access,
// which reports a missing key ("No entry '%s'.") and reads it as 0, false
// or empty, and the forms with a default for the few keys that have one.
#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"

namespace vehcfg {

// Degrees to radians, as the vehicle types convert configured angles.
constexpr float DegToRad = 0.017453292f;

// The member by plain access; null when it is missing (after the report).
inline ParamEntryPtr Member(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = cls >> name;
  return member && !member->IsError() ? member : ParamEntryPtr();
}
inline float Float(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = Member(cls, name);
  return member ? member->GetFloat() : 0.0f;
}
inline int Int(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = Member(cls, name);
  return member ? member->GetInt() : 0;
}
// Any number that is not zero is true.
inline bool Bool(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = Member(cls, name);
  return member && member->GetFloat() != 0.0f;
}
inline RString Text(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = Member(cls, name);
  return member ? member->GetValue() : RString();
}
// A value member looked up without a report: the default when absent.
inline float OptionalFloat(const ParamEntry &cls, const char *name, float absent) {
  ParamEntryPtr member = cls.FindEntry(name);
  return member && !member->IsClass() ? member->GetFloat() : absent;
}
inline int OptionalInt(const ParamEntry &cls, const char *name, int absent) {
  ParamEntryPtr member = cls.FindEntry(name);
  return member && !member->IsClass() ? member->GetInt() : absent;
}
// A member looked up without a report; null when absent.
inline ParamEntryPtr Optional(const ParamEntry &cls, const char *name) { return cls.FindEntry(name); }

} // namespace vehcfg
