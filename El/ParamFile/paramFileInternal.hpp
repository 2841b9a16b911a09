#pragma once
// Helpers shared by the configuration tree's source files.

#include <cstdint>

#include "El/ParamFile/paramFile.hpp"

namespace paramfile {

// Source position of the module's failed checks and assertions.
inline constexpr const char *ParamFileSourceName = "El/ParamFile/paramFile";
inline constexpr int CheckLineNotSupported = 128;
inline constexpr int CheckLineEntryOwner = 141;
inline constexpr int CheckLineSourceNonClass = 147;
inline constexpr int CheckLineNotAClass = 151;
inline constexpr int CheckLineStreaming = 163;
inline constexpr int CheckLineVisible = 177;
inline constexpr int CheckLineNoOwner = 189;
inline constexpr int CheckLineFloatSetAsString = 412;
inline constexpr int CheckLineIntSetAsString = 468;
inline constexpr int CheckLineStillLocked = 1021;
inline constexpr int CheckLineGuaranteedUnique = 1187;
inline constexpr int CheckLineEntryExists = 1189;
inline constexpr int AssertLineIsClass = 1262;
inline constexpr int AssertLineIsArray = 1290;
inline constexpr int AssertLineEntryIndex = 1344;

void Check(int line, const char *message);
// Rounds to the nearest integer, halves to even; clamps to 32 bits.
int32_t RoundToInt(float value);
// The shared empty text element.
const IParamArrayValue &EmptyTextElement();

// Text form: a quoted text (quotes doubled, CR dropped, LF as '" \n "').
void WriteQuoted(QOStream &out, const char *text);
// A float in the format the behaviour sets ("%.8g" or "%f").
void WriteFloat(QOStream &out, float value);
void WriteIndent(QOStream &out, int indent);

} // namespace paramfile
