#pragma once
// Writes raw skeletal animation files byte by byte, as the modelling tools do:
// "RTM_0100" or "RTM_0101", bone names of any length, phases that list their
// bones in any order. Shares no code with the system's reader.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

struct RtmBoneTransform {
  std::string name;
  float e[12]; // aside, up, direction, position
};

struct RtmPhase {
  float time = 0;
  std::vector<RtmBoneTransform> bones;
};

struct RtmFile {
  bool old = false; // "RTM_0100": only the step's z is stored
  float step[3] = {0, 0, 0};
  std::vector<std::string> boneNames;
  std::vector<RtmPhase> phases;
  // Counts written in place of the real ones when set (for broken files).
  int32_t phaseCountOverride = -1;
  bool overridePhaseCount = false;
  int32_t boneCountOverride = 0;
  bool overrideBoneCount = false;
};

inline void PutBytes(std::string &out, const void *data, size_t n) {
  out.append(static_cast<const char *>(data), n);
}
inline void PutI32(std::string &out, int32_t v) {
  unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  PutBytes(out, b, 4);
}
inline void PutF32(std::string &out, float f) {
  int32_t v;
  std::memcpy(&v, &f, 4);
  PutI32(out, v);
}
// A 32-byte name field: longer names are cut to 32 bytes (no terminator).
inline void PutName(std::string &out, const std::string &name) {
  std::string field = name.substr(0, 32);
  field.resize(32, '\0');
  out += field;
}

inline std::string WriteRtm(const RtmFile &file) {
  std::string out = file.old ? "RTM_0100" : "RTM_0101";
  if (file.old) {
    PutF32(out, file.step[2]);
  } else {
    for (float s : file.step) PutF32(out, s);
  }
  PutI32(out, file.overridePhaseCount ? file.phaseCountOverride : int32_t(file.phases.size()));
  PutI32(out, file.overrideBoneCount ? file.boneCountOverride : int32_t(file.boneNames.size()));
  for (const auto &name : file.boneNames) PutName(out, name);
  for (const auto &phase : file.phases) {
    PutF32(out, phase.time);
    for (const auto &bone : phase.bones) {
      PutName(out, bone.name);
      for (float e : bone.e) PutF32(out, e);
    }
  }
  return out;
}

// An identity orientation at a position.
inline RtmBoneTransform RtmAt(const std::string &name, float x, float y, float z) {
  return {name, {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z}};
}

} // namespace testsupport
