// The unit bar (one slot per unit of the player's group, ten per page,
// dimming when nothing changed for a while) and the high-command bar (one
// slot per commanded group), their look, and the texts they share with the
// units menu.
#include <cstdio>
#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponSlots.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/groupBars.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"

// ---- shared texts ---------------------------------------------------------------------

bool UnitBarSlot::operator==(const UnitBarSlot &o) const {
  // Links are compared by the object they point to now, so two slots whose vehicles are both gone
  // count as equal there. DrawUnitBar uses the result to restart the dimming clock: a field not
  // compared here can change without brightening the bar.
  return active == o.active && addressed == o.addressed && selected == o.selected && inTrouble == o.inTrouble &&
         player == o.player && playersVehicle == o.playersVehicle && vehicle.GetLink() == o.vehicle.GetLink() &&
         person.GetLink() == o.person.GetLink() && combatMode == o.combatMode && state == o.state &&
         role == o.role && commandType == o.commandType && vehicleNumber == o.vehicleNumber && team == o.team;
}

// The position in the table is the command number, so the entries must stay in the order of the
// Command values. Numbers outside the table give null, and DrawUnitBar then leaves the text empty
// and draws no command background.
const char *CommandStateTextKey(int commandType) {
  static constexpr const char *keys[] = {
      "STR_STATE_NOCOMMAND", "STR_STATE_WAIT",   "STR_STATE_ATTACK",   "STR_STATE_HIDE",    "STR_STATE_MOVE",
      "STR_STATE_HEAL",      "STR_STATE_REPAIR", "STR_STATE_REFUEL",   "STR_STATE_REARM",   "STR_STATE_SUPPORT",
      "STR_STATE_JOIN",      "STR_STATE_GETIN",  "STR_STATE_FIRE",     "STR_STATE_GETOUT",  "STR_STATE_STOP",
      "STR_STATE_EXPECT",    "STR_STATE_ACTION", "STR_STATE_SCRIPTED", "STR_STATE_DISMISS",
  };
  // The combined type shares the attack text. The folding stands before the range check, so its
  // own number is not used as an index.
  if (commandType == Command::AttackAndFire) commandType = Command::Attack;
  // With 19 keys, 0 to 18 pass; -1 and 19 give null.
  if (commandType < 0 || commandType >= int(sizeof keys / sizeof keys[0])) return nullptr;
  return keys[commandType];
}

// Walks the text one character at a time and returns the byte offset reached. A byte that starts
// no valid sequence counts as one character, so each round moves forward. For the bytes C3 A9 61
// 62 and a count of 2, the offset goes 0, 2, 3 and the result is 3.
size_t Utf8PrefixLength(const char *text, size_t length, size_t count) {
  size_t at = 0;
  for (size_t n = 0; n < count && at < length; ++n) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t size = 1;
    // C0 and C1 could only begin overlong forms, and bytes from F5 up lie beyond Unicode, so they
    // keep size 1, as do stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) size = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) size = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) size = 4;
    // The length test comes before the bytes are read, so a sequence cut off at the end is not
    // read past it. E2 82 as the last two bytes asks for size 3, fails, and is stepped over as two
    // single characters.
    bool valid = size > 1 && at + size <= length;
    // Continuation bytes have the form 10xxxxxx. A failed test consumes just the lead byte, so the
    // byte that broke the sequence is examined as a possible lead in the next round.
    for (size_t k = 1; valid && k < size; ++k) valid = (static_cast<unsigned char>(text[at + k]) & 0xC0) == 0x80;
    at += valid ? size : 1;
  }
  // Never more than length: a longer step is taken only when it fits, and the one-byte step starts
  // from an offset below length.
  return at;
}

// The count is in characters, while Substring is given the byte offset worked out for it, so a
// multi-byte character is not split. A null buffer is read as an empty text and gives a cut of 0.
RString Utf8Prefix(const RString &text, size_t count) {
  const char *data = text.Data() ? text.Data() : "";
  const size_t length = std::strlen(data);
  const size_t cut = Utf8PrefixLength(data, length, count);
  return text.Substring(0, int(cut));
}

namespace {
// Comparing the characters directly keeps the test independent of the C locale and well defined
// for negative char values, which UTF-8 bytes are where char is signed.
bool GroupBarSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
} // namespace

// Changes the string in place, and assigns only when there is something to remove. A text of
// nothing but spaces becomes empty.
void TrimLeft(RString &text) {
  const char *data = text.Data() ? text.Data() : "";
  size_t skip = 0;
  while (data[skip] && GroupBarSpace(data[skip])) ++skip;
  // The new string is built before text is assigned, so the buffer that data points into is still
  // held while it is read.
  if (skip > 0) text = RString(data + skip);
}

// Searches backwards from the end, so spaces inside the text stay. If the whole text is space, end
// reaches 0 and the result is empty.
void TrimRight(RString &text) {
  const char *data = text.Data() ? text.Data() : "";
  const size_t length = std::strlen(data);
  size_t end = length;
  while (end > 0 && GroupBarSpace(data[end - 1])) --end;
  if (end < length) text = text.Substring(0, int(end));
}

// The opacity t seconds after the last change: full up to 90, the configured dimm from 95 on, and
// a straight line between. With dimm 0.5, t = 92.5 gives f = 0.5 and a result of 0.5 + 0.25 =
// 0.75.
float GroupBarAlpha(float t, float dimm) {
  if (t <= 90) return 1;
  if (t >= 95) return dimm;
  // The factor 0.2 is one over the five seconds of the transition, so f runs from 0 to 1 and both
  // ends meet the constant parts without a jump.
  const float f = (t - 90) * 0.2f;
  return (1 - f) + dimm * f;
}

// ---- look ------------------------------------------------------------------------------

namespace {
// An empty name gives a null reference, which GroupBarDraw skips; a picture without a texture is
// therefore simply not drawn.
Ref<Texture> GroupBarTexture(const ParamEntry &cls, const char *name) {
  const RString texture = ControlReadText(cls, name);
  return texture.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(texture.Data());
}

// Fills p from the named subclass of parent. When parent or the subclass is missing, p keeps the
// values it had, so the defaults of the look survive an incomplete configuration.
void GroupBarPicture(const ParamEntryPtr &parent, const char *name, GroupBarLook::Picture &p) {
  ParamEntryPtr cls = parent ? ControlClassEntry(*parent, name) : ParamEntryPtr();
  if (!cls) return;
  p.x = ControlReadFloat(*cls, "x"), p.y = ControlReadFloat(*cls, "y");
  p.w = ControlReadFloat(*cls, "w"), p.h = ControlReadFloat(*cls, "h");
  ControlReadColor(*cls, "color", p.color);
  p.texture = GroupBarTexture(*cls, "texture");
}

// Works like GroupBarPicture for text: a missing class leaves font, size and position as they
// were.
void GroupBarText(const ParamEntryPtr &parent, const char *name, GroupBarLook::Text &t) {
  ParamEntryPtr cls = parent ? ControlClassEntry(*parent, name) : ParamEntryPtr();
  if (!cls) return;
  t.font = ControlLoadFont(*cls, "font");
  t.size = ControlReadFloat(*cls, "SizeEx");
  t.x = ControlReadFloat(*cls, "x"), t.y = ControlReadFloat(*cls, "y");
}

// The picture's rectangle in a slot, in UI units.
void GroupBarDraw(const GroupBarLook::Picture &p, Texture *texture, PackedColor color, float slotX, float top) {
  // The null test here lets the callers pass textures of the look unchecked. Texture and colour
  // come separately from p because one rectangle serves several pictures: the slot background is
  // drawn as normal or selected, then with the focus and player textures.
  if (!texture) return;
  MenuFilledBox(texture, color, slotX + p.x, top + p.y, p.w, p.h);
}

// The text centred on x with its top at y.
void GroupBarCentredText(const GroupBarLook::Text &look, float size, PackedColor color, float x, float y,
                         const char *text) {
  TextDrawAttr attr;
  attr.font = look.font.GetRef();
  attr.size = size;
  attr.color = color;
  GEngine->DrawText(x - GEngine->GetTextWidth(attr, text) * 0.5f, y, attr, text);
}

// Must set up the attributes as GroupBarCentredText does, or the fit test in DrawUnitBar would
// measure another text than the one drawn.
float GroupBarTextWidth(const GroupBarLook::Text &look, float size, const char *text) {
  TextDrawAttr attr;
  attr.font = look.font.GetRef();
  attr.size = size;
  return GEngine->GetTextWidth(attr, text);
}

RString GroupBarNumber(int number) {
  // Enough for the longest 32-bit value, which takes 11 characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  return RString(text);
}
} // namespace

// Reads the look in stages, each stopping where its class is missing: the picture colours, then
// the bar, then the parts of a slot under "UnitInfo". Values not reached keep what they held
// before the call.
void GroupBarLook::Read(const ParamEntry &ui) {
  ParamEntryPtr bar = ControlClassEntry(ui, "CommandBar");
  // Read before the test for the bar, so these two colours are taken even when "CommandBar" is
  // absent.
  if (ParamEntryPtr picture = ControlClassEntry(ui, "Picture")) {
    ControlReadColor(*picture, "color", pictureColor);
    ControlReadColor(*picture, "colorProblems", pictureProblems);
  }
  if (!bar) return;
  const ParamEntry &c = *bar;
  left = ControlReadFloat(c, "left"), top = ControlReadFloat(c, "top");
  width = ControlReadFloat(c, "width"), height = ControlReadFloat(c, "height");
  // With the default of 1 the bar does not dim: GroupBarAlpha then yields (1 - f) + f = 1
  // throughout.
  dimm = ControlReadFloat(c, "dimm", 1);
  // The order fixes the team numbers: entry i fills teams[i], so white is 0 and yellow is 4.
  static constexpr const char *teamKeys[5] = {"colorWhiteTeam", "colorRedTeam", "colorGreenTeam", "colorBlueTeam",
                                              "colorYellowTeam"};
  for (int i = 0; i < 5; ++i) ControlReadColor(c, teamKeys[i], teams[i]);
  imageCommander = GroupBarTexture(c, "imageCommander");
  imageDriver = GroupBarTexture(c, "imageDriver");
  imageGunner = GroupBarTexture(c, "imageGunner");
  imageCargo = GroupBarTexture(c, "imageCargo");
  imageDefaultWeapons = GroupBarTexture(c, "imageDefaultWeapons");
  imageNoWeapons = GroupBarTexture(c, "imageNoWeapons");
  ParamEntryPtr info = ControlClassEntry(c, "UnitInfo");
  if (!info) return;
  GroupBarPicture(info, "UnitBackground", background);
  // The class is opened a second time because GroupBarPicture reads only the keys common to all
  // pictures; the state textures share the background's rectangle.
  if (ParamEntryPtr cls = ControlClassEntry(*info, "UnitBackground")) {
    textureNormal = GroupBarTexture(*cls, "textureNormal");
    textureSelected = GroupBarTexture(*cls, "textureSelected");
    textureFocus = GroupBarTexture(*cls, "textureFocus");
    texturePlayer = GroupBarTexture(*cls, "texturePlayer");
  }
  GroupBarPicture(info, "UnitIcon", icon);
  // As with the background, the shared keys are already read and these colours replace the icon's
  // normal one for the player and for units in trouble.
  if (ParamEntryPtr cls = ControlClassEntry(*info, "UnitIcon")) {
    ControlReadColor(*cls, "colorPlayer", iconPlayer);
    ControlReadColor(*cls, "colorWounded", iconWounded);
  }
  GroupBarPicture(info, "UnitRole", role);
  GroupBarPicture(info, "UnitSpecialRole", specialRole);
  GroupBarPicture(info, "CommandBackground", commandBackground);
  GroupBarPicture(info, "VehicleNumberBackground", vehicleNumberBackground);
  GroupBarPicture(info, "UnitNumberBackground", unitNumberBackground);
  GroupBarPicture(info, "Semaphore", semaphore);
  GroupBarPicture(info, "prevPage", prevPage);
  GroupBarPicture(info, "nextPage", nextPage);
  GroupBarPicture(info, "GroupIcon", groupIcon);
  GroupBarText(info, "CommandText", commandText);
  GroupBarText(info, "VehicleNumberText", vehicleNumberText);
  GroupBarText(info, "UnitNumberText", unitNumberText);
  GroupBarText(info, "HcGroupText", groupText);
}

// Slots start 0.016 right of the bar's edge and stand 0.008 apart. With left 0 and a slot width of
// 0.09, the slots 0, 1 and 2 begin at 0.016, 0.114 and 0.212.
float GroupBarLook::SlotLeft(int k) const {
  const float sw = SlotWidth();
  return left + 0.016f + float(k) * (sw + 0.008f);
}

// ---- unit bar --------------------------------------------------------------------------

namespace {
// The unit's seat in its vehicle: whether the unit commands it, and the
// turret it sits in (null for none).
struct UnitBarSeat {
  // Null when the unit is on foot or the vehicle is no EntityAI. The other fields then keep their
  // defaults.
  EntityAI *vehicle = nullptr;
  // True by default, so a unit without a vehicle does not look like a passenger under someone
  // else's command.
  bool commands = true;
  bool driver = false;
  // Compares the unit with the vehicle's observer, independently of the turret type that
  // turretObserver is taken from.
  bool observerSeat = false;
  bool hasTurret = false;
  bool turretObserver = false;
  bool turretWeapons = false;
};

// Starts from the defaults for a unit on foot and fills in more as each step succeeds. The turret
// fields change only when a turret with a type is found for the unit's person.
UnitBarSeat UnitBarSeatOf(AIBrain &unit) {
  UnitBarSeat seat;
  if (!unit.IsInVehicle()) return seat;
  seat.vehicle = CastToEntityAI(unit.GetVehicle());
  if (!seat.vehicle) return seat;
  seat.commands = seat.vehicle->CommanderUnit() == &unit;
  seat.driver = seat.vehicle->DriverBrain() == &unit;
  seat.observerSeat = seat.vehicle->GetObserverBrain() == &unit;
  TurretContext context;
  const EntityAIFull *armed = CastToEntityAIFull(seat.vehicle);
  if (armed && armed->GetSeatTurret(CastToPerson(unit.GetPerson()), context) && context._turretType) {
    seat.hasTurret = true;
    seat.turretObserver = context._turretType->IsPrimaryObserver();
    // Either source of weapons is enough: those of the turret type or those in the turret's
    // current state, which may be absent.
    seat.turretWeapons = context._turretType->GetWeapons()._weapons.Size() > 0 ||
                         (context._weapons && context._weapons->GetWeapons().Size() > 0);
  }
  return seat;
}

// Compares pointers, so the same object must be in the list; an empty list gives false.
bool UnitBarListed(const AutoArray<AIBrain *> &list, const AIBrain *unit) {
  for (const AIBrain *entry : list)
    if (entry == unit) return true;
  return false;
}

// The count of the bar: the index after the last slot that holds a unit
// with a subgroup that the group does not report lost.
int UnitBarCount(const AIGroup &group) {
  // Not a count of units: with listed units at 0 and 4 alone the result is 5. The gaps stay as
  // empty slots, so each unit keeps its place in the bar.
  int n = 0;
  for (int i = 0; i < group.NUnits(); ++i) {
    const AIBrain *unit = group.GetUnit(i);
    if (unit && unit->GetSubgroup() && !group.IsReportedDown(unit)) n = i + 1;
  }
  return n;
}

} // namespace

// Picks the picture of one carried weapon. The result is null when the soldier is no EntityAIFull,
// "none" when no weapon is found, and "fallback" when the weapon has no loadable picture.
// DrawUnitBar passes null for both, so those slots show no role picture.
Ref<Texture> SoldierWeaponPicture(EntityAI *soldier, Texture *fallback, Texture *none) {
  const EntityAIFull *person = CastToEntityAIFull(soldier);
  if (!person) return Ref<Texture>();
  const WeaponsState &weapons = person->GetWeaponsState();
  // The masks are tried in the order 4, 1, 2 and the first weapon found wins: a soldier with
  // weapons under both 4 and 1 shows the one under 4.
  int index = FindWeaponBySlotMask(weapons, 4, 0);
  if (index < 0) index = FindWeaponBySlotMask(weapons, 1, 0);
  if (index < 0) index = FindWeaponBySlotMask(weapons, 2, 0);
  if (index < 0 || index >= weapons.GetWeapons().Size() || !weapons.GetWeapons()[index]) return Ref<Texture>(none);
  const RString &picture = weapons.GetWeapons()[index]->GetPicture();
  Ref<Texture> texture = picture.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(picture.Data());
  return texture ? texture : Ref<Texture>(fallback);
}

// Returns 0 for a unit in the main subgroup, 2 if that unit is away, 1 for a unit apart from it
// without a command, and 3 for one carrying out a command. The command number is passed out with 3
// and is zero for the others.
int UnitCommandState(AIBrain &unit, const AIGroup &group, int &commandType) {
  commandType = 0;
  AISubgroup *subgroup = unit.GetSubgroup();
  // The subgroup is tested for null first; otherwise a unit without one would match a group that
  // has no main subgroup either.
  if (subgroup && subgroup == group.GetMainSubgroup()) {
    const AIUnit *asUnit = unit.GetUnit();
    return asUnit && asUnit->IsAway() ? 2 : 0;
  }
  const Command *command = subgroup ? subgroup->GetCommand() : nullptr;
  if (!command) return 1;
  commandType = command->_message;
  return 3;
}

// Works in two passes: the first rebuilds the slots from the group and notes any difference from
// the last frame, the second draws them. They cannot be merged, since a change in the last slot
// brightens the first one too.
void InGameUI::DrawUnitBar(AIBrain *brain) {
  if (!brain || !GEngine) return;
  AIGroup *group = brain->GetGroup();
  if (!group) return;
  const GroupBarLook &look = Settings().bar;
  const int n = UnitBarCount(*group);
  AutoArray<AIBrain *> selected;
  ListSelectedUnits(selected);
  // Slots become active for the group's leader only; for another unit of the group they stay
  // empty.
  const bool leads = group->Leader() == brain;
  const EntityAI *playerVehicle = brain->IsInVehicle() ? CastToEntityAI(brain->GetVehicle()) : nullptr;

  bool anyActive = false;
  for (int k = 0; k < UnitBarSlots; ++k) {
    // The slot's place in the whole group: on a page starting at 10, slot 3 shows unit 13. From n
    // on, the unit is null and the slot stays inactive.
    const int index = unitBarFirst + k;
    AIBrain *unit = index >= 0 && index < n ? group->GetUnit(index) : nullptr;
    UnitBarSlot slot;
    if (unit && unit->GetSubgroup() && !group->IsReportedDown(unit) && leads) {
      slot.active = true;
      // The next command goes to the selected units.
      slot.selected = UnitBarListed(selected, unit);
      slot.addressed = slot.selected;
      slot.inTrouble = group->GetWorstState(unit) > 1;
      slot.player = unit == brain;
      const UnitBarSeat seat = UnitBarSeatOf(*unit);
      slot.playersVehicle = seat.vehicle && seat.vehicle == playerVehicle;
      slot.vehicle = seat.vehicle;
      slot.person = CastToEntityAI(unit->GetPerson());
      slot.combatMode = unit->GetSemaphore();
      slot.team = GetTeam(unit);
      // States from 4 up describe a passenger's seat, where UnitCommandState's 0 to 3 describe
      // orders: 4 is a seat without a turret, 5 the driver, 6 an armed turret that is not the
      // observer's, 7 any other turret.
      if (seat.vehicle && !seat.commands) {
        AIBrain *commander = seat.vehicle->CommanderUnit();
        // A commander outside the group has no number the player could use; -1 is drawn as a dash.
        slot.vehicleNumber = commander && commander->GetGroup() == group ? commander->GetUnitNumber() : -1;
        if (seat.driver) slot.state = 5;
        else if (!seat.hasTurret) slot.state = 4;
        else slot.state = !seat.turretObserver && seat.turretWeapons ? 6 : 7;
      } else {
        // On foot or in command of the vehicle, the state tells the orders and the seat goes into
        // role, with the same numbers 5 to 7.
        slot.state = UnitCommandState(*unit, *group, slot.commandType);
        if (seat.vehicle) {
          if (seat.driver) slot.role = 5;
          else if (seat.observerSeat) slot.role = 7;
          else if (seat.hasTurret) slot.role = !seat.turretObserver && seat.turretWeapons ? 6 : 7;
        }
      }
    }
    // The comparison must come before the slot is overwritten. Inactive slots take part, so a unit
    // that disappears counts as a change.
    if (!(slot == _unitBar[k])) _unitBarChanged = true;
    _unitBar[k] = slot;
    anyActive |= slot.active;
  }

  // Leaving here keeps _unitBarChanged set, so the clock starts when the bar is drawn again and it
  // appears at full brightness.
  if (!anyActive && unitBarFirst == 0 && n <= UnitBarSlots) return;
  if (_unitBarChanged) {
    _unitBarChanged = false;
    _unitBarChangeTime = Glob().time;
  }
  // The clock runs in milliseconds and the fade in seconds: a change at 10000 seen at 102500 gives
  // 92.5, halfway through the fade.
  const float alpha = GroupBarAlpha(float(Glob().time - _unitBarChangeTime) * 0.001f, look.dimm);
  const float sw = look.SlotWidth();
  const float top = look.top;
  const PackedColor white(0xFFFFFFFF);

  for (int k = 0; k < UnitBarSlots; ++k) {
    const UnitBarSlot &slot = _unitBar[k];
    if (!slot.active) continue;
    const int index = unitBarFirst + k;
    AIBrain *unit = group->GetUnit(index);
    const float x = look.SlotLeft(k);
    EntityAI *person = slot.person.GetLink();
    const EntityAIType *personType = person ? person->GetAIType() : nullptr;
    EntityAI *vehicle = slot.vehicle.GetLink();
    Ref<Texture> unitPicture, rolePicture;
    Texture *specialPicture = nullptr;
    // Indexed by state or role minus 5: 5 is the driver, 6 the gunner, 7 the commander picture.
    Texture *seatPictures[3] = {look.imageDriver.GetRef(), look.imageGunner.GetRef(), look.imageCommander.GetRef()};
    // People on foot and passengers show their own picture; a unit commanding a vehicle shows the
    // vehicle's icon.
    if (!vehicle || slot.state >= 4) {
      unitPicture = personType && personType->GetPicture() ? Ref<Texture>(personType->GetPicture()) : look.imageDefaultWeapons;
      specialPicture = personType ? personType->GetIcon() : nullptr;
      if (slot.state >= 5) rolePicture = seatPictures[slot.state - 5];
      else if (slot.state != 4 || !vehicle) rolePicture = SoldierWeaponPicture(person, nullptr, nullptr);
    } else {
      const EntityAIType *vehicleType = vehicle->GetAIType();
      unitPicture = vehicleType ? vehicleType->GetIcon() : nullptr;
      if (slot.role >= 5) rolePicture = seatPictures[slot.role - 5];
    }
    if (unitPicture) {
      // The order is the layering: background, focus, icon, player frame. The backgrounds stay at
      // full opacity and only the icon dims.
      GroupBarDraw(look.background, slot.selected ? look.textureSelected.GetRef() : look.textureNormal.GetRef(),
                   white, x, top);
      if (index == unitBarFocused) GroupBarDraw(look.background, look.textureFocus.GetRef(), white, x, top);
      // Trouble takes precedence, so a wounded player has the wounded colour and is still marked
      // by the player frame.
      const PackedColor color = slot.inTrouble ? look.iconWounded : slot.player ? look.iconPlayer : look.icon.color;
      GroupBarDraw(look.icon, unitPicture.GetRef(), FadedColor(color, alpha), x, top);
      if (slot.player) GroupBarDraw(look.background, look.texturePlayer.GetRef(), white, x, top);
    }
    GroupBarDraw(look.role, rolePicture.GetRef(), FadedColor(slot.inTrouble ? look.iconWounded : look.role.color, alpha),
                 x, top);
    GroupBarDraw(look.specialRole, specialPicture, FadedColor(look.specialRole.color, alpha), x, top);

    RString text;
    if (slot.state == 1) text = LocalizeStringByName("STR_STATE_WAIT");
    else if (slot.state == 2) text = LocalizeStringByName("STR_AWAY");
    else if (slot.state == 3) {
      if (const char *key = CommandStateTextKey(slot.commandType)) text = LocalizeStringByName(key);
    } else if (slot.state >= 4) {
      const GroupBarLook::Picture &back = look.vehicleNumberBackground;
      GroupBarDraw(back, back.texture.GetRef(), FadedColor(back.color, alpha), x, top);
      const RString number = slot.vehicleNumber < 0 ? RString("-") : GroupBarNumber(slot.vehicleNumber);
      const GroupBarLook::Text &t = look.vehicleNumberText;
      GroupBarCentredText(t, t.size, FadedColor(white, alpha), x + t.x, top + t.y, number.Data());
    }
    // Passengers show a vehicle number instead, so a slot carries at most one of the two labels.
    if (slot.state >= 1 && slot.state <= 3 && !text.IsEmpty()) {
      const GroupBarLook::Picture &back = look.commandBackground;
      GroupBarDraw(back, back.texture.GetRef(), FadedColor(back.color, alpha), x, top);
      const GroupBarLook::Text &t = look.commandText;
      float size = t.size, y = top + t.y;
      // Text wider than 95% of the slot is first set at 65% of its size, and shortened to nine
      // characters and a dot if it still does not fit. A size of 0.02 becomes 0.013, and y moves
      // down by 0.0035 to keep the text's middle in place.
      if (GroupBarTextWidth(t, size, text.Data()) > 0.95f * sw) {
        size = t.size * 0.65f;
        y += (t.size - size) * 0.5f;
        if (GroupBarTextWidth(t, size, text.Data()) > 0.95f * sw) text = Utf8Prefix(text, 9) + ".";
      }
      GroupBarCentredText(t, size, FadedColor(white, alpha), x + t.x, y, text.Data());
    }
    DrawUnitNumber(unit ? unit->GetUnitNumber() : index + 1, look.TeamColor(slot.team), x, top, alpha);
    if (slot.combatMode < 3)
      GroupBarDraw(look.semaphore, look.semaphore.texture.GetRef(), FadedColor(look.semaphore.color, alpha), x, top);
  }
  // The page arrows are placed from the bar's left edge, not from a slot. With 25 units and a page
  // starting at 10, both are drawn, as 20 < 25 and 10 > 0.
  if (unitBarFirst + UnitBarSlots < n)
    GroupBarDraw(look.nextPage, look.nextPage.texture.GetRef(), look.nextPage.color, look.left, top);
  if (unitBarFirst > 0)
    GroupBarDraw(look.prevPage, look.prevPage.texture.GetRef(), look.prevPage.color, look.left, top);
}

// The background goes first so that the number lies on top of it; both take the bar's current
// opacity.
void InGameUI::DrawUnitNumber(int number, PackedColor color, float slotX, float top, float alpha) {
  if (!GEngine) return;
  const GroupBarLook &look = Settings().bar;
  const GroupBarLook::Picture &back = look.unitNumberBackground;
  GroupBarDraw(back, back.texture.GetRef(), FadedColor(back.color, alpha), slotX, top);
  const GroupBarLook::Text &t = look.unitNumberText;
  GroupBarCentredText(t, t.size, FadedColor(color, alpha), slotX + t.x, top + t.y, GroupBarNumber(number).Data());
}

// ---- high-command bar ------------------------------------------------------------------

void InGameUI::DrawHCBar(AIBrain *brain) {
  AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  if (!unit || !GEngine) return;
  // A copy: the rows share their labels and group links with the unit's
  // list, so a group deleted while drawing only leaves a row without group.
  const AutoArray<AIHCGroup> rows = unit->GetHCGroups();
  // Needed for the last-row access after the loop as well, which requires at least one row.
  if (rows.Size() == 0) return;
  const GroupBarLook &look = Settings().bar;
  const float top = look.top;
  const PackedColor white(0xFFFFFFFF);
  const int first = hcBarFirst;
  int k = 0;
  for (int i = 0; i < rows.Size() && k < UnitBarSlots; ++i) {
    const AIHCGroup &row = rows[i];
    // Relies on rows in ascending order of number: lower ones belong to earlier pages, and the
    // first one beyond this page ends the loop.
    if (row.number < first) continue;
    if (row.number >= first + UnitBarSlots) break;
    AIGroup *group = row.group.GetLink();
    if (!group) continue;
    // The place advances only for groups that still exist, so later rows close the gap. The
    // printed number comes from row.number and does not shift.
    const float x = look.SlotLeft(k++);
    GroupBarDraw(look.background, row.selected ? look.textureSelected.GetRef() : look.textureNormal.GetRef(), white,
                 x, top);
    if (row.number == hcBarFocused) GroupBarDraw(look.background, look.textureFocus.GetRef(), white, x, top);
    const GroupMarkers &markers = group->GetGroupMarkers();
    PackedColor iconColor(markers._markerColor);
    // Keeps the colour but makes it opaque: 0x80112233 becomes 0xFF112233.
    iconColor = PackedColor((iconColor.Value() & 0xFFFFFFu) | 0xFF000000u);
    const GroupBarLook::Picture &gi = look.groupIcon;
    for (const GroupMarkers::Icon &icon : markers._groupMakers) {
      if (!icon.texture) continue;
      // Icon offsets are in multiples of the icon's size, so 0.5 moves it by half its width or
      // height.
      MenuFilledBox(icon.texture.GetRef(), iconColor, x + gi.x + icon._offsetX * gi.w, top + gi.y + icon._offsetY * gi.h,
                    gi.w, gi.h);
    }
    DrawHCGroupLabel(row.name, look.TeamColor(row.team), row.selected, row.number, x, top);
    if (group == brain->GetGroup()) GroupBarDraw(look.background, look.texturePlayer.GetRef(), white, x, top);
  }
  if (rows[rows.Size() - 1].number >= first + UnitBarSlots)
    GroupBarDraw(look.nextPage, look.nextPage.texture.GetRef(), look.nextPage.color, look.left, top);
  if (first > 0) GroupBarDraw(look.prevPage, look.prevPage.texture.GetRef(), look.prevPage.color, look.left, top);
}

void InGameUI::DrawHCGroupLabel(const RString &label, PackedColor color, bool, int index, float slotX, float top) {
  if (!GEngine) return;
  const GroupBarLook &look = Settings().bar;
  // Cut before trimming, so spaces use up the two characters: "A 1" becomes "A " and then "A".
  RString shown = Utf8Prefix(label, 2);
  TrimLeft(shown);
  TrimRight(shown);
  const GroupBarLook::Text &t = look.groupText;
  GroupBarCentredText(t, t.size, color, slotX + t.x, top + t.y, shown.Data() ? shown.Data() : "");
  const GroupBarLook::Picture &back = look.unitNumberBackground;
  GroupBarDraw(back, back.texture.GetRef(), back.color, slotX, top);
  const GroupBarLook::Text &n = look.unitNumberText;
  // Counts from the start of the page: number 12 on a page starting at 10 is shown as 3.
  GroupBarCentredText(n, n.size, color, slotX + n.x, top + n.y, GroupBarNumber(index - hcBarFirst + 1).Data());
}
