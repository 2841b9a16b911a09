#pragma once
// Names of data files (models, animations, textures, sounds, fonts, worlds)
// brought into one normal form, and the search of a file through the mod
// folders that may override the base data.

#include "Es/Strings/rString.hpp"

// A zero-terminated text of at most 255 characters; the last byte is always 0.
class TextBuffer256 {
public:
  static constexpr int Size = 256;

  TextBuffer256() { _text[0] = 0; _text[Size - 1] = 0; }
  // Copies at most 255 characters.
  TextBuffer256 &operator=(const char *text);
  // Appends what still fits before the last byte.
  TextBuffer256 &operator+=(const char *text);
  // 'A'..'Z' to lower case, in place.
  void Lower();

  const char *Data() const { return _text; }
  operator const char *() const { return _text; }

private:
  char _text[Size];
};

// Normal form: no leading '\', an extension in the last component (the
// default one is appended when there is none), ASCII letters in lower case,
// at most 255 characters. A name beginning with '#' (a procedural texture)
// is returned as it is; an empty name gives the empty string.
RString NormalizeFileName(const RString &name, const char *defaultExtension);
inline RString NormalizeModelName(const RString &name) { return NormalizeFileName(name, ".p3d"); }
inline RString NormalizeAnimationName(const RString &name) { return NormalizeFileName(name, ".rtm"); }
inline RString NormalizeTextureName(const RString &name) { return NormalizeFileName(name, ".paa"); }
inline RString NormalizeSoundName(const RString &name) { return NormalizeFileName(name, ".wss"); }

// ---- mod search path ---------------------------------------------------------

// The mod folders, separated by ';' ("QJ" until the program changes it;
// empty: no mods).
RString GetModList();
void SetModList(const RString &list);
// Appends a folder to the list.
void AddMod(const RString &folder);

// Called with each mod folder and then the empty name (the base folder);
// returning true stops the visit.
using ModFunction = bool (*)(const RString &folder, void *context);
// In list order, then the base folder; true when a call returned true.
bool ForEachMod(ModFunction function, void *context);
// Last entry of the list first, then the base folder.
bool ForEachModLastFirst(ModFunction function, void *context);

// The path (mod folder + "\" + normalised name) under which the file exists,
// the first mod first; the base folder is probed as "\" + name. Names that
// begin with '\' are not searched. When no folder has it, logs "File %s not
// found in any mod" and gives the normalised name.
RString FindFileInMods(const RString &name, const char *defaultExtension);

// The text before its last ';' (the whole text without one).
RString SplitModListLast(const char *text);
// Just after the last ';', or null when the text has none.
const char *LastModName(const char *text);
