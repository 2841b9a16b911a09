#pragma once
// Names and pictures of input codes for the player. Every binding of a user
// action is a 32-bit input code:
//   1..255                  keyboard scan code; 256 + code a double tap
//   0x10000 + n             mouse button n (0x10001 the right button held,
//                           0x10081 right click, 0x10100 + n double click)
//   0x20000 + d*256 + n     button n of joystick d
//   0x30000 + d*256 + n     axis n of joystick d (0..7 positive, 8..15 negative)
//   0x40000 + d*256 + n     hat direction n of joystick d
//   0x50000 + n             game-pad button n
//   0x80000 + n             head-tracker axis n
//   0x100000 + n            mouse movement n
//   modifier*0x1000000 + r  a held key (top byte) with the input r
#include <cstdint>

#include "Es/Strings/rString.hpp"

class INode;

// The registered picture of an input code ("RscButtonImages": id, image,
// size); code is negative when the input has none.
struct ButtonImage {
  int32_t code = -1;
  RString image;
  float size = 1;
};
ButtonImage FindButtonImage(int32_t code);

// The localized display name of an input code; empty for a code without one.
RString FormatKeyName(int32_t code);
// A joystick name cut for display: at most 16 characters, whole words.
RString ShortenDeviceName(const RString &name);
// The key's picture under parent when one is registered, else its name in
// double quotes; the node made.
INode *CreateKeyImageText(INode *parent, int32_t code);
// The key bound first to a user action, made as CreateKeyImageText; an
// action without keys shows an empty quoted name.
INode *CreateActionKeyImageText(INode *parent, int32_t action);
// The keys bound to a user action (by its index in the table), at most
// maxKeys of them (a negative limit: all), as structured text: each key
// made as CreateKeyImageText, the keys after the first preceded by the
// plain run " " + the localized "STR_OR" + " ". An unknown action gives an
// empty structured text.
INode *CreateActionKeysImage(int32_t action, int32_t maxKeys);
// The code's device is missing or switched off.
bool IsKeyUnavailable(int32_t code);
// Pressing one of the codes also presses the other.
bool KeysOverlap(int32_t a, int32_t b);
