#pragma once
// In-game actions: what a unit can do to or with an entity (get in, heal,
// take a weapon, ...). An action has a type, a target entity and, by class,
// further arguments; its type table, read from "CfgActions", gives each type
// its menu priority, switches and texts. Actions are saved by class: the
// type, by name, picks the class on load.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/HierWalker/hierWalker.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/entityAI.hpp"

class AIBrain;

enum UIActionType : int32_t {
  ATNone = 0,
  ATGetInCommander = 1,
  ATGetInDriver = 2,
  ATGetInPilot = 3,
  ATGetInGunner = 4,
  ATGetInCargo = 5,
  ATGetInTurret = 6,
  ATHeal = 7,
  ATRepair = 8,
  ATRefuel = 9,
  ATRearm = 10,
  ATGetOut = 11,
  ATLightOn = 12,
  ATLightOff = 13,
  ATEngineOn = 14,
  ATEngineOff = 15,
  ATSwitchWeapon = 16,
  ATHideWeapon = 17,
  ATSwitchMagazine = 18,
  ATUseWeapon = 19,
  ATLoadMagazine = 20,
  ATLoadOtherMagazine = 21,
  ATLoadEmptyMagazine = 22,
  ATTakeWeapon = 23,
  ATTakeDropWeapon = 24,
  ATTakeMagazine = 25,
  ATTakeDropMagazine = 26,
  ATTakeFlag = 27,
  ATReturnFlag = 28,
  ATTurnIn = 29,
  ATTurnOut = 30,
  ATWeaponInHand = 31,
  ATWeaponOnBack = 32,
  ATSitDown = 33,
  ATLand = 34,
  ATCancelLand = 35,
  ATEject = 36,
  ATMoveToDriver = 37,
  ATMoveToPilot = 38,
  ATMoveToGunner = 39,
  ATMoveToCommander = 40,
  ATMoveToCargo = 41,
  ATMoveToTurret = 42,
  ATHideBody = 43,
  ATTouchOff = 44,
  ATStartTimer = 45,
  ATSetTimer = 46,
  ATDeactivate = 47,
  ATNVGoggles = 48,
  ATNVGogglesOff = 49,
  ATManualFire = 50,
  ATManualFireCancel = 51,
  ATAutoHover = 52,
  ATAutoHoverCancel = 53,
  ATStrokeFist = 54,
  ATStrokeGun = 55,
  ATLadderUp = 56,
  ATLadderDown = 57,
  ATLadderOnDown = 58,
  ATLadderOnUp = 59,
  ATLadderOff = 60,
  ATFireInflame = 61,
  ATFirePutDown = 62,
  ATLandGear = 63,
  ATLandGearUp = 64,
  ATFlapsDown = 65,
  ATFlapsUp = 66,
  ATSalute = 67,
  ATScudLaunch = 68,
  ATScudStart = 69,
  ATScudCancel = 70,
  ATUser = 71,
  ATDropWeapon = 72,
  ATPutWeapon = 73,
  ATDropMagazine = 74,
  ATPutMagazine = 75,
  ATUserType = 76,
  ATHandGunOn = 77,
  ATHandGunOnStand = 78,
  ATHandGunOff = 79,
  ATHandGunOffStand = 80,
  ATTakeMine = 81,
  ATDeactivateMine = 82,
  ATUseMagazine = 83,
  ATIngameMenu = 84,
  ATCancelTakeFlag = 85,
  ATCancelAction = 86,
  ATMarkEntity = 87,
  ATMarkWeapon = 88,
  ATTeamSwitch = 89,
  ATGear = 90,
  ATHealSoldier = 91,
  ATSurrender = 92,
  ATGetOver = 93,
  ATFirstAid = 94,
  UIActionTypeCount = 95,
};

// The type names by value ("None" .. "FirstAid"), then the end row {-1, ""}.
extern const EnumNameEntry UIActionTypeNames[];
// The name of a type; empty for a value outside the table.
const RStringB &GetUIActionTypeName(int32_t type);
// The type of a name ignoring case; -1 for an unknown name.
int32_t FindUIActionType(const char *name);

// Counted, and weakly linkable: a link to an action reads null once the
// action is gone.
class Action : public RemoveLLinks, public SerializeClass {
public:
  explicit Action(UIActionType type = ATNone, EntityAI *target = nullptr) : _type(type), _target(target) {}

  UIActionType GetType() const { return _type; }
  EntityAI *GetTarget() const { return _target.GetLink(); }
  void SetTarget(EntityAI *target) { _target = target; }
  bool IsFromGUI() const { return _fromGUI; }
  void SetFromGUI(bool fromGUI) { _fromGUI = fromGUI; }
  bool IsProcessed() const { return _processed; }
  void SetProcessed(bool processed) { _processed = processed; }

  // Has the target perform the action for the unit. Without a target
  // (gone, or never given) reports "Action::Process - No target" and
  // answers false.
  virtual bool Process(AIBrain *unit);
  // Takes further arguments from a script array; the base takes none.
  virtual bool ReadParams(const GameArrayType &params) { return false; }
  // The action's texts for the list and for the hint: its type's "text"
  // and "textDefault" formats (markup) with %1, %2, ... the arguments.
  Ref<INode> GetText() const;
  Ref<INode> GetTextDefault() const;
  // The texts' arguments: the target's display name (empty without a
  // target), then what the class adds (a weapon or magazine name).
  virtual void GetTextArguments(AutoArray<RString> &out) const;

  // The type by name and the two flags. A type name that is not in the
  // table fails the load.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

protected:
  UIActionType _type;
  SoftLink<EntityAI> _target;
  bool _fromGUI = false;
  bool _processed = false;
};

// An action with a target only.
class ActionBasic : public Action {
public:
  using Action::Action;
};

// An action with an index besides (a cargo position, ...).
class ActionIndex : public Action {
public:
  ActionIndex(UIActionType type = ATNone, EntityAI *target = nullptr, int32_t index = -1)
      : Action(type, target), _index(index) {}
  int32_t GetIndex() const { return _index; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  int32_t _index;
};

// An action on a turret of the target, given by its index.
class ActionTurret : public Action {
public:
  ActionTurret(UIActionType type = ATNone, EntityAI *target = nullptr, int32_t turret = -1)
      : Action(type, target), _turret(turret) {}
  int32_t GetTurret() const { return _turret; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  int32_t _turret;
};

// An action on a weapon type, named by its class ("weapon" in the archive).
// The name is shared with the caller's, not copied; it is released before
// the target link.
class ActionWeapon : public Action {
public:
  ActionWeapon(UIActionType type = ATNone, EntityAI *target = nullptr, const RString &weapon = RString())
      : Action(type, target), _weapon(weapon) {}
  const RString &GetWeapon() const { return _weapon; }
  void GetTextArguments(AutoArray<RString> &out) const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  RString _weapon;
};

// An action on a magazine type, named by its class ("magazineType" in the
// archive). The name is shared, and released before the target link.
class ActionMagazineType : public Action {
public:
  ActionMagazineType(UIActionType type = ATNone, EntityAI *target = nullptr, const RString &magazine = RString())
      : Action(type, target), _magazineType(magazine) {}
  const RString &GetMagazine() const { return _magazineType; }
  void GetTextArguments(AutoArray<RString> &out) const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  RString _magazineType;
};

// An action on an object besides the target.
class ActionObject : public Action {
public:
  ActionObject(UIActionType type = ATNone, EntityAI *target = nullptr, Object *object = nullptr)
      : Action(type, target), _object(object) {}
  Object *GetObject() const { return _object.GetLink(); }

private:
  SoftLink<Object> _object;
};

// An action on one weapon slot of an entity, for a gunner.
class ActionWeaponIndex : public Action {
public:
  ActionWeaponIndex(UIActionType type = ATNone, EntityAI *entity = nullptr, EntityAI *gunner = nullptr,
                    int32_t slot = -1)
      : Action(type, entity), _gunner(gunner), _slot(slot) {}
  EntityAI *GetGunner() const { return _gunner.GetLink(); }
  int32_t GetSlot() const { return _slot; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  SoftLink<EntityAI> _gunner;
  int32_t _slot;
};

// An action on one magazine of the target, named by its network identity,
// done by a person.
class ActionMagazine : public Action {
public:
  ActionMagazine(UIActionType type = ATNone, EntityAI *target = nullptr, EntityAI *person = nullptr,
                 int32_t creator = 0, int32_t id = 0)
      : Action(type, target), _person(person), _creator(creator), _id(id) {}
  EntityAI *GetPerson() const { return _person.GetLink(); }
  int32_t GetCreator() const { return _creator; }
  int32_t GetId() const { return _id; }

private:
  SoftLink<EntityAI> _person;
  int32_t _creator, _id;
};

// An action on one magazine for a muzzle of a weapon.
class ActionMagazineAndMuzzle : public ActionMagazine {
public:
  ActionMagazineAndMuzzle(UIActionType type = ATNone, EntityAI *target = nullptr, EntityAI *person = nullptr,
                          int32_t creator = 0, int32_t id = 0, WeaponType *weapon = nullptr,
                          MuzzleType *muzzle = nullptr)
      : ActionMagazine(type, target, person, creator, id), _weapon(weapon), _muzzle(muzzle) {}
  WeaponType *GetWeapon() const { return _weapon.GetRef(); }
  MuzzleType *GetMuzzle() const { return _muzzle.GetRef(); }

private:
  Ref<WeaponType> _weapon;
  Ref<MuzzleType> _muzzle;
};

// A new action of the class that carries the type's arguments; null for a
// type outside the table.
Ref<Action> CreateAction(int32_t type);

// An owned action as a member of an archive: a subclass named after the
// member, written by the action (nothing for a null one). Loading makes, in
// pass 1, the action of the class its saved type names and lets it load; in
// later passes the action loaded before reads the subclass again. A missing
// subclass loads a null action; a type name that is not in the table fails
// with the archive's error.
[[nodiscard]] LSError SerializeAction(ParamArchive &ar, const char *name, Ref<Action> &action, int32_t minVersion);

// What "CfgActions" says of one action type.
struct UIActionTypeDesc {
  float priority = 0;
  bool show = true;
  bool showWindow = true;
  bool hideOnUse = true;
  RString shortcut;
  RString text;
  RString textDefault;
  RString textSimple;
};

// The entry of a type (defaults for a type outside the table). The table is
// read from "CfgActions" on first use.
const UIActionTypeDesc &GetUIActionTypeDesc(int32_t type);
// Reads the table again from the current configuration.
void ReloadUIActionTypes();

// An entry of an action list: the action, where it happens, its priority
// and menu switches (from the type's entry).
struct UIAction {
  // The position of an action that has none of its own (its x).
  static constexpr float NoPositionX = -3.40282347e38f;
  Ref<Action> action;
  Vector3P position{NoPositionX, 0, 0};
  float priority = 0;
  bool show = true;
  bool showWindow = true;
  bool hideOnUse = true;
  // The user input action that chooses it at once; -1 for none.
  int32_t shortcut = -1;
  // The unit's person is already busy with this action.
  bool pending = false;
  // The hint's key label pulses.
  bool highlight = false;
  // When the entry was made (global time, ms).
  int32_t createdTime = 0;

  UIAction() = default;
  explicit UIAction(Action *action, const Vector3P &position = Vector3P(NoPositionX, 0, 0));
  bool HasPosition() const { return position.X() != NoPositionX; }
};

// The actions offered to the player: the entries, the current action and
// its priority, whether the player opened the list, and when the offer last
// changed (global time, ms).
class UIActionMenu {
public:
  // The priority a current action gets when the list fades out, and when it
  // is no longer offered.
  static constexpr float FadedOutPriority = -1.17549435e-38f;
  static constexpr float WithdrawnPriority = -3.40282347e38f;

  AutoArray<UIAction> entries;
  Ref<Action> current;
  float currentPriority = 0;
  bool listOpen = false;
  int32_t changeTime = 0;

  // 1 up to 10 s after the last change, 0 from 12 s, linear between.
  float GetFade() const;
  // The first listed entry holding the current action, else (the current
  // action dropped when no entry holds it any more, and an open list
  // closed) the first listed entry; -1 when none is listed.
  int GetCurrentIndex();
  // Forgets the current action, leaving the priority given.
  void DropCurrent(float priority) {
    current = nullptr;
    currentPriority = priority;
  }
};

// Whether the entry's action stands for the same thing as the action: the
// same object, or the same type on the same target.
bool IsSameAction(const Action *a, const Action *b);

// The texts an entity gives for one action: the menu line first, then the
// further lines, each a structured text.
class ActionTextContext {
public:
  ActionTextContext();
  ~ActionTextContext();
  ActionTextContext(const ActionTextContext &) = delete;
  ActionTextContext &operator=(const ActionTextContext &) = delete;
  // A text shown as it is written.
  void AddPlain(const RString &text);
  // A text read as structured-text markup.
  void AddStructured(const RString &markup);
  int Size() const { return _texts.Size(); }
  INode *GetText(int index) const { return _texts[index].GetRef(); }
  // The text of a line without its markup.
  RString GetPlain(int index) const;

private:
  AutoArray<Ref<INode>> _texts;
};
