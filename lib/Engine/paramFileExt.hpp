#pragma once
// Engine values from common shapes of configuration data: colours and
// vectors given as arrays, fonts resolved per language, the world file of
// a world class, sound parameters, classes addressed by a path, and the
// check value of the protected parts of the configuration.

#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"

// The engine's global configuration (empty until a program fills it).
ParamFile &Pars();

// The entries of a class and of its base classes, deepest base first; an
// entry of a base is taken only when the class itself finds that very entry
// (a redefined entry stands at the derived position).
void CollectEntriesWithBases(const ParamEntry &cls, AutoArray<ParamEntryPtr> &out);

// All bits set (opaque white) unless the array holds 3 or 4 items.
PackedColor GetPackedColor(const ParamEntry &array);
bool TryGetPackedColor(PackedColor &color, const ParamEntry &array);
// The colour of the class's array entry of the name; opaque white without
// a class or such an entry.
PackedColor GetPackedColor(const ParamEntry *cls, const char *name);
// False and (1, 1, 1, 1) unless the array holds 3 (alpha 1) or 4 items.
bool GetColor(Color &color, const ParamEntry &array);
bool GetColor(Color &color, const IParamArrayValue &item);
Color GetColor(ParamEntryPtr array);
// False and the zero vector unless the array holds exactly 3 items.
bool GetVector(Vector3P &vector, const ParamEntry &array);

struct FontID {
  RString name;
  int32_t languageId = 9;
};
// CfgFonts >> current language >> font name, with the current language id;
// else the name unchanged and English.
FontID GetFontID(const char *fontName);

// The "worldName" of CfgWorlds >> world (or of the class "initWorld" names)
// as a file found in the mod folders; empty when there is no world.
RString GetWorldFileName(const char *worldName);

struct SoundPars : SerializeClass {
  RString name;
  float vol = 0, freq = 0, distance = 0, volRnd = 0, freqRnd = 0;
  LSError Serialize(ParamArchive &ar) override;
};
// {name, vol, freq[, distance]}: false and empty parameters with fewer than
// 3 items. Errors raised while reading an array entry are replaced by one
// "Error loading sound %s" line.
bool LoadSoundPars(SoundPars &pars, const ParamEntry &array);
bool LoadSoundPars(SoundPars &pars, const IParamArrayValue &item);

// "cfg/A/B": the class B of A of the global configuration. An empty path
// gives an empty reference; another first part logs "Invalid base in %s".
ParamEntryPtr ResolveConfigPath(const char *path);
// The check value of the class a path resolves to, or of the whole global
// configuration. 0 when the checksum hook makes no calculator.
int32_t CalculateConfigCheckValue(const char *path);
