#pragma once
// The unit bar and the high-command bar of the head-up display: the slot
// cache whose changes restart the bar's dimming, the look read from
// "CfgInGameUI" >> "CommandBar", the state texts of command types shared
// with the units menu, and the UTF-8 safe cuts and trims of their texts.
#include <cstddef>
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Engine/txtBank.hpp"

class AIBrain;
class AIGroup;
class ParamEntry;

// One slot of the unit bar's page as last drawn; only a change of any
// field matters (it restarts the dimming).
struct UnitBarSlot {
  bool active = false;
  bool addressed = false;
  bool selected = false;
  bool inTrouble = false;
  bool player = false;
  bool playersVehicle = false;
  SoftLink<EntityAI> vehicle;
  SoftLink<EntityAI> person;
  int combatMode = 0;
  // 0 ready, 1 waiting, 2 away, 3 on a command, 4 passenger, 5 driver,
  // 6 gunner, 7 in the commander seat of a vehicle it does not command.
  int state = 0;
  // 0 none, 5 driver, 6 gunner, 7 commander.
  int role = 0;
  int commandType = 0;
  int vehicleNumber = -1;
  int team = 0;
  // Every field equal, the links by their targets.
  bool operator==(const UnitBarSlot &other) const;
};

// The string key of a command type's state text: "STR_STATE_NOCOMMAND"
// and the run after it for types 0 to 18, type 21 (attack and fire) as
// type 2; null for every other type, which shows no state text.
const char *CommandStateTextKey(int commandType);

// What the unit does by its subgroup: 0 ready and 2 away in the group's
// main subgroup, 1 waiting in a subgroup without commands, else 3 with the
// type of the subgroup's current command (0 for the others).
int UnitCommandState(AIBrain &unit, const AIGroup &group, int &commandType);

// The picture of the soldier's first weapon whose slot mask has 4, else 1,
// else 2: the weapon type's picture, else the fallback; none for a soldier
// without such a weapon, null for no soldier.
Ref<Texture> SoldierWeaponPicture(EntityAI *soldier, Texture *fallback, Texture *none);

// The byte length of the first `count` code points of the UTF-8 text of
// `length` bytes. A byte that starts no valid sequence counts as one code
// point of its own, so invalid input is cut between bytes and never read
// past its end.
size_t Utf8PrefixLength(const char *text, size_t length, size_t count);
// The first `count` code points of the text.
RString Utf8Prefix(const RString &text, size_t count);

// Remove the leading (TrimLeft) or trailing (TrimRight) white space (space,
// tab, line feed, vertical tab, form feed, carriage return) in place.
void TrimLeft(RString &text);
void TrimRight(RString &text);

// The look of the two bars.
struct GroupBarLook {
  // A picture of a slot: its place relative to the slot's left and the
  // bar's top, its colour and texture.
  struct Picture {
    float x = 0, y = 0, w = 0, h = 0;
    PackedColor color{0xFFFFFFFF};
    Ref<Texture> texture;
  };
  // A text of a slot: its font, size and the centre x, top y.
  struct Text {
    Ref<Font> font;
    float size = 0, x = 0, y = 0;
  };
  float left = 0, top = 0, width = 0, height = 0;
  float dimm = 1;
  // White (main), red, green, blue, yellow.
  PackedColor teams[5] = {PackedColor(0xFFFFFFFF), PackedColor(0xFFFFFFFF), PackedColor(0xFFFFFFFF),
                          PackedColor(0xFFFFFFFF), PackedColor(0xFFFFFFFF)};
  Picture background;
  Ref<Texture> textureNormal, textureSelected, textureFocus, texturePlayer;
  Picture icon;
  PackedColor iconPlayer{0xFFFFFFFF}, iconWounded{0xFFFFFFFF};
  Picture role, roleWounded, specialRole;
  Picture commandBackground, vehicleNumberBackground, unitNumberBackground, semaphore, prevPage, nextPage;
  Text commandText, vehicleNumberText, unitNumberText, groupText;
  Picture groupIcon;
  Ref<Texture> imageCommander, imageDriver, imageGunner, imageCargo, imageDefaultWeapons, imageNoWeapons;
  // "Picture" >> "color" and "colorProblems" of the units menu.
  PackedColor pictureColor{0xFFFFFFFF}, pictureProblems{0xFFFFFFFF};

  // The team's colour; white for a team outside 0..4.
  PackedColor TeamColor(int team) const { return team >= 0 && team < 5 ? teams[team] : PackedColor(0xFFFFFFFF); }
  // Reads "CommandBar" (and "Picture") of the interface class.
  void Read(const ParamEntry &ui);
  // The slot width and the left edge of slot k: sw = (width − 0.104)/11,
  // the first centre at left + 0.016 + sw/2, each next sw + 0.008 right.
  float SlotWidth() const { return (width - 0.104f) / 11; }
  float SlotLeft(int k) const;
};

// The bar's alpha factor t seconds after its last change: 1 up to 90 s,
// then (1 − f) + dimm·f with f = (t − 90)·0.2, and dimm from 95 s on.
float GroupBarAlpha(float t, float dimm);
