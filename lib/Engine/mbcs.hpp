#pragma once
// Languages the engine can be localised into, the current language (a
// Windows primary language identifier) and Korean text: conversion to the
// Johab encoding and the glyph pieces each Johab syllable is drawn from.

#include <cstdint>

#include "Es/Strings/rString.hpp"

constexpr int32_t LanguageIdEnglish = 9;
constexpr int32_t LanguageIdKorean = 18;

// The identifier of the language of that name (without case); an unknown
// name logs "Unsupported language: %s" and gives English.
int32_t LanguageIdFromName(const char *name);
// The name of a language identifier; an unknown one logs and gives "English".
RString LanguageNameFromId(int32_t id);
// Whether the identifier is one of the languages of the table.
bool IsKnownLanguageId(int32_t id);
int32_t GetLanguageId();
void SetLanguageByName(const char *name);

constexpr int JohabBufferSize = 1024;
// Converts zero-terminated code page 949 text to Johab. The result is cut at
// a character boundary where it does not fit and is always terminated; a
// failing step logs its error line and the conversion goes on with what was
// produced.
void ConvertToJohab(const char *in, char (&out)[JohabBufferSize]);

// Glyph index that stands for "no piece".
constexpr uint16_t JohabNoGlyph = 128;
// The three glyph pieces (initial, vowel, final) of the syllable at in[0],
// in[1]. Always true.
bool JohabToGlyphs(const unsigned char *in, uint16_t (&glyphs)[3]);
