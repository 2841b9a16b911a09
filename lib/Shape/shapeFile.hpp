#pragma once
// The editable model file: the container and level forms, the conversion of
// its point and face flag words, and the magic numbers of its records.
// Shape::LoadEditableLevel reads one level (shape.hpp); the helpers here
// are shared by the reader and its tests.
#include <cstdint>

namespace EditableModel {
// The magic numbers of containers and levels, as little-endian words.
constexpr uint32_t Magic(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}
constexpr uint32_t MagicMLOD = Magic("MLOD");
constexpr uint32_t MagicNLOD = Magic("NLOD");
constexpr uint32_t MagicP3DM = Magic("P3DM");
constexpr uint32_t MagicSP3X = Magic("SP3X");
constexpr uint32_t MagicSP3D = Magic("SP3D");
constexpr uint32_t MagicTAGG = Magic("TAGG");

// The only level version of "P3DM" levels read without a report.
constexpr int32_t LevelVersion = 0x100;

// Point flags: the bits no valid word holds, and the bits that mean any.
constexpr uint32_t InvalidPointFlags = 0xF000CC00;
constexpr uint32_t UsedPointFlags = 0x0FFF33FF;
constexpr uint32_t HiddenPoint = 0x01000000;
// Face flags.
constexpr uint32_t InvalidFaceFlags = 0x00C00C40;
constexpr uint32_t UsedFaceFlags = 0xFF3FF3BF;

// The clip flags of a valid point flags word (the hidden bit gives none).
uint32_t ClipFlagsOfPoint(uint32_t pointFlags);
// The face user value (clip-flag user field) and special flags of a valid
// face flags word.
void FaceFlagsOfWord(uint32_t faceFlags, uint32_t &userValue, uint32_t &special);
// The clip flags of a face corner: the point's user field combined with the
// face's user value, and bit 0x2 dropped for fogged points.
uint32_t CornerClipFlags(uint32_t pointClip, uint32_t faceUserValue);
// Whether a texture file name earns the 0x20000 flag: a ".paa" file whose
// base name does not end with "_co", on a path without the text "\000".
bool IsPlainPaaName(const char *name);
} // namespace EditableModel
