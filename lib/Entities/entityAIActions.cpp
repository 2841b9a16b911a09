// In-game actions of AI entities: what an entity offers a unit, the texts
// of an action, and carrying an action out. Actions reach an entity from
// the menu, from the AI and from other machines, so an action's index or
// id is checked against what the entity has before it is used.
#include <cstdint>
#include <cstring>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

namespace {

// The squared reach of script user actions in the action menu (10 m), and
// of first aid (m^2).
constexpr float UserActionReach2 = 100.0f;
// Compared with squared distances, so the reach itself is the root of 6, about 2.45 m.
constexpr float FirstAidReach2 = 6.0f;
// The life state of a unit that needs first aid.
constexpr int FirstAidLifeState = LifeUnconscious;
// The priority steps between the actions of one kind.
constexpr float UserActionPriorityStep = 0.001f;
// Multiplied by the slot index: slot 3 ranks 0.03 below the default priority, which keeps the
// entries in slot order.
constexpr float SwitchWeaponPriorityStep = 0.01f;
constexpr float UseMagazinePriorityStep = 0.0001f;

// Null without a world. The evaluator calls below receive that null as it is, while
// StartUserActionScript leaves before it gets here.
GameDataNamespace *ActionNamespace() { return GWorld ? GWorld->GetMissionNamespace() : nullptr; }

// A variable space of its own under the global one while it lives.
class ActionScope {
public:
  // Opens the context on the shared evaluator, and the destructor closes it. Scopes must therefore
  // end in reverse order of opening, which holds as long as they are plain locals. A copy would
  // call EndContext a second time, hence the deleted copy operations.
  explicit ActionScope(GameState &state) : _state(state), _vars(nullptr, false) { _state.BeginContext(&_vars); }
  ~ActionScope() { _state.EndContext(); }
  ActionScope(const ActionScope &) = delete;
  ActionScope &operator=(const ActionScope &) = delete;
  // "this" = the entity, read-only.
  void SetThis(const EntityAI *entity) {
    // The cast is there because const callers such as TypeActionCondition need a script value too.
    // The read-only flag covers the variable "this", not the object behind it.
    _state.VarSetLocal("this", ObjectScriptValue(const_cast<EntityAI *>(entity)), true, true);
  }

private:
  GameState &_state;
  // Destroyed after the destructor body has run, so the evaluator has left this space before it
  // goes away.
  GameVarSpace _vars;
};

// Stands in for a null Data(), because stricmp, strrchr and "%s" must not be given a null pointer.
const char *TextOf(const RString &text) { return text.Data() ? text.Data() : ""; }

// The type's first user action of the name (without case); null for none.
const UserTypeAction *FindTypeUserAction(const EntityAIType *type, const char *name) {
  if (!type || !name) return nullptr;
  const AutoArray<UserTypeAction> &actions = type->GetUserTypeActions();
  // With two actions of one name the later one cannot be reached by name, though ATUserType still
  // reaches it by its index.
  for (int i = 0; i < actions.Size(); ++i)
    if (stricmp(TextOf(actions[i].name), name) == 0) return &actions[i];
  return nullptr;
}

// The condition of a type user action with "this" = the entity.
bool TypeActionCondition(const EntityAI *entity, const UserTypeAction &action) {
  GameState &state = GlobalGameState();
  // The scope has to live until the evaluation has returned, or the condition could not resolve
  // "this".
  ActionScope scope(state);
  scope.SetThis(entity);
  return state.EvaluateMultipleBool(TextOf(action.condition), nullptr, ActionNamespace());
}

// The index or id an action carries; -1 for an action of another class.
int ActionIndexOf(const Action *action) {
  // dynamic_cast of a null pointer gives null, so a null action also yields -1. The range checks
  // on ATUserType refuse that value.
  const auto *indexed = dynamic_cast<const ActionIndex *>(action);
  return indexed ? indexed->GetIndex() : -1;
}

// Whether the script name's extension (the text after its last dot) is
// "zxf", the extension of compiled scripts.
bool IsCompiledScriptName(const RString &name) {
  // "a.b.zxf" leaves ".zxf" and matches. "zxf" has no dot and does not, nor does "dir.zxf/run",
  // where the text after the last dot is "zxf/run".
  const char *dot = std::strrchr(TextOf(name), '.');
  return dot && stricmp(dot + 1, "zxf") == 0;
}

// Starts the script of a user action with its argument; a name FindScript
// refuses or does not find starts nothing.
void StartUserActionScript(const RString &name, const GameValue &argument) {
  if (!GWorld) return;
  // The lookup result decides for both script kinds whether anything starts, but only the compiled
  // branch passes the found path on. The line script is given the name.
  const RString path = FindScript(name);
  if (path.IsEmpty()) return;
  GameDataNamespace *space = ActionNamespace();
  if (IsCompiledScriptName(name)) {
    GWorld->AddScriptVM(new ScriptVM(GlobalGameState(), path.Data(), argument, space), false);
    return;
  }
  GWorld->AddScript(NewWorldLineScript(GlobalGameState(), name, argument, space, -1), false);
}

// The action for the list with the entry's own menu switches.
UIAction MenuEntry(Action *action, const Vector3P &position, float priority, bool showWindow, bool hideOnUse,
                   int shortcut) {
  // The constructor's own priority is overwritten here. Entries built directly from UIAction, such
  // as the lights and healing, keep it.
  UIAction entry(action, position);
  entry.priority = priority;
  entry.showWindow = showWindow;
  entry.hideOnUse = hideOnUse;
  entry.shortcut = shortcut;
  return entry;
}

// The display names of the magazines joined with ", ".
RString MagazineNames(const RefArray<Magazine> &magazines) {
  // Magazines are not grouped: two of type A give "A, A", where MagazineCounts gives "2 x A".
  RString names;
  for (int i = 0; i < magazines.Size(); ++i) {
    const MagazineType *type = magazines[i] ? magazines[i]->GetType() : nullptr;
    if (i > 0) names = names + ", ";
    names = names + (type ? type->GetDisplayName() : RString());
  }
  return names;
}

// The magazines grouped by type in order of first appearance, "%d x %s"
// each, joined with ", ".
RString MagazineCounts(const RefArray<Magazine> &magazines) {
  // Parallel arrays: counts[i] belongs to types[i]. For magazines of types A, B, A they end as {A,
  // B} and {2, 1}, and the text is "2 x A, 1 x B".
  AutoArray<const MagazineType *> types;
  AutoArray<int> counts;
  for (int i = 0; i < magazines.Size(); ++i) {
    const MagazineType *type = magazines[i] ? magazines[i]->GetType() : nullptr;
    int at = 0;
    while (at < types.Size() && types[at] != type) ++at;
    // The search ran off the end, so the type is new. Both arrays grow together to keep their
    // indices aligned, and the increment below then serves new and known types alike.
    if (at == types.Size()) {
      types.Add(type);
      counts.Add(0);
    }
    ++counts[at];
  }
  RString text;
  for (int i = 0; i < types.Size(); ++i) {
    if (i > 0) text = text + ", ";
    text = text + FormatString("%d x %s", counts[i], types[i] ? TextOf(types[i]->GetDisplayName()) : "");
  }
  return text;
}

// A pointer as the 32-bit number the reports show.
unsigned ReportAddress(const void *pointer) { return unsigned(reinterpret_cast<uintptr_t>(pointer)); }

const char *ActionTypeName(const Action *action) {
  return GetUIActionTypeName(action ? action->GetType() : ATNone).Data();
}

// The carried magazine of the identity; its index in the holder, -1 for none.
int FindHolderMagazine(const WeaponsState &state, int creator, int id) {
  // Creator and id must both match, since the pair is the identity. The returned index is a
  // position in this list, so it should be used before the list changes.
  const RefArray<Magazine> &magazines = state.GetMagazines();
  for (int i = 0; i < magazines.Size(); ++i)
    if (magazines[i] && magazines[i]->_creator == creator && magazines[i]->_id == id) return i;
  return -1;
}

// A muzzle's name: the name of its class.
RString MuzzleName(const MuzzleType *muzzle) {
  // LoadMagazine matches muzzles by this name instead of by pointer. A null muzzle, or one without
  // a class, gives an empty name.
  return muzzle && muzzle->_parClass ? RString(muzzle->_parClass->GetName().Data()) : RString();
}

// The first slot whose muzzle accepts the magazine type; -1 for none.
int FindAcceptingSlot(const WeaponsState &state, const MagazineType *type) {
  // Slots are tried in index order, so where several muzzles accept the type the lowest slot gets
  // the magazine.
  for (int i = 0; i < state.CountSlots(); ++i) {
    const MuzzleType *muzzle = state.GetSlot(i)._muzzle;
    if (muzzle && muzzle->CanUse(type)) return i;
  }
  return -1;
}

} // namespace

// ---- EntityAI ------------------------------------------------------------------------------

bool EntityAI::HasLights() const {
  for (const RefArray<LightReflectorOnVehicle> &group : _reflectors)
    if (group.Size() > 0) return true;
  return false;
}

// Drops the result of Process; PerformActionWith is the variant that reports it.
void EntityAI::StartAction(Action *action, AIBrain *unit) {
  if (action) action->Process(unit);
}

// Appends to the list without clearing it. With strict set, distance and placement count; without
// it those tests are skipped, and type actions marked onlyForPlayer are left out instead. The
// order of the blocks matters: script actions, type actions and lights come before the destroyed
// check, so a destroyed entity can still offer them, while supply, healing and first aid come
// after it.
void EntityAI::GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {
  if (!unit) return;
  Object *unitVehicle = unit->GetVehicle();
  const bool ownVehicle = unitVehicle == this;

  // Script user actions, within reach and in front of the unit.
  bool inReach = true;
  if (strict && !ownVehicle) {
    // The entity's position is taken into the frame of the unit's vehicle, where a positive Z lies
    // ahead. An entity 7 m to the side and 6 m ahead passes (49 + 36 = 85, below 100); at 8 m
    // ahead the sum is 113 and it fails. The null test must stay first, as both later terms use
    // the pointer.
    inReach = unitVehicle && unitVehicle->GetInvTransform().FastTransform(Position()).Z() > 0 &&
              unitVehicle->Position().Distance2(Position()) < UserActionReach2;
  }
  if (inReach) {
    GameState &state = GlobalGameState();
    for (int i = 0; i < _userActions.Size(); ++i) {
      const EntityUserAction &user = _userActions[i];
      // An action without a condition is offered as soon as the reach test passes.
      if (!user.condition.IsEmpty()) {
        // One scope per action, so variables set by one condition do not carry over to the next.
        // The continue below also leaves this block and so closes the scope.
        ActionScope scope(state);
        state.VarSetLocal("_this", ObjectScriptValue(unit->GetPerson()), false, true);
        state.VarSetLocal("_target", ObjectScriptValue(this), false, true);
        if (!state.EvaluateCompiledBool(user.condition.Data(), user.compiledCondition, nullptr, ActionNamespace(), ""))
          continue;
      }
      // Carries the action's id, not its place i in the array, because GetActionText and
      // PerformAction hand this number to FindUserAction. The id also orders the entries: id 3
      // lowers the priority by 0.003.
      actions.Add(MenuEntry(new ActionIndex(ATUser, this, user.id), Position(),
                            user.priority - float(user.id) * UserActionPriorityStep, user.showWindow, user.hideOnUse,
                            user.shortcut));
    }
  }

  // The type's user actions at points of its model.
  if (const EntityAIType *type = GetAIType()) {
    const AutoArray<UserTypeAction> &defined = type->GetUserTypeActions();
    // The unit's position in this entity's model space, worked out once, so each action's model
    // point can be compared directly. Without a unit vehicle the model origin stands in.
    const Vector3P at = unitVehicle ? GetInvTransform().FastTransform(unitVehicle->Position()) : Vector3P(0, 0, 0);
    for (int i = 0; i < defined.Size(); ++i) {
      const UserTypeAction &action = defined[i];
      if (!strict && action.onlyForPlayer) continue;
      // Squares on both sides avoid a root: with a radius of 3, a unit 4 m from the point gives 16
      // > 9 and is skipped, and one at exactly 3 m is kept. The cheap tests come before the
      // condition, which runs a script.
      if (strict && at.Distance2(action.position) > action.radius * action.radius) continue;
      if (!TypeActionCondition(this, action)) continue;
      // Unlike ATUser, this entry carries the index into the type's array, which is range-checked
      // again when the action is described or performed.
      actions.Add(MenuEntry(new ActionIndex(ATUserType, this, i), Position(),
                            action.priority - float(i) * UserActionPriorityStep, action.showWindow, action.hideOnUse,
                            action.shortcut));
    }
  }

  // The lights, for the driver.
  if (DriverBrain() == unit && unit->GetLifeState() == LifeAlive && HasLights()) {
    // Switching off is offered at any hour, switching on only while the scene's night value is
    // above zero.
    if (_lightOn)
      actions.Add(UIAction(new ActionBasic(ATLightOff, this), Position()));
    else if (GScene && GScene->GetMainLightNight() > 0)
      actions.Add(UIAction(new ActionBasic(ATLightOn, this), Position()));
  }

  if (IsDestroyedAI()) return;

  if (_supply && !unit->IsEnemy(GetTargetSide())) GetSupplyActions(actions, unit, strict);
  EntityAI *unitEntity = CastToEntityAI(unitVehicle);
  const EntityAIType *unitType = unitEntity ? unitEntity->GetAIType() : nullptr;
  // Ends the list for units in a vehicle and for those whose type lacks the attendant flag, so
  // first aid below is also limited to attendants on foot. Past this line unitType is set, which
  // means unitEntity is set as well.
  if (unit->IsInVehicle() || !unitType || !unitType->GetFlag(EntityAIType::FlagAttendant)) return;

  // Healing by an attendant on foot.
  if ((unitEntity->CanSupply(this) || ownVehicle) && !_dead && GetTotalDamage() > 0) {
    // The supply point belongs to the attendant's model, so the attendant's transform places it in
    // the world. The action's target is still this entity, the one to be healed.
    const Vector3P point = unitEntity->Transform().FastTransform(unitType->GetSupplyPoint());
    actions.Add(UIAction(new ActionBasic(ATHealSoldier, this), point));
  }

  // First aid for an unconscious commander.
  if (AIBrain *commander = CommanderUnit()) {
    // Measured from the attendant to this entity, and only for strict callers.
    const bool near = !strict || unitVehicle->Position().Distance2(Position()) < FirstAidReach2;
    if (near && !_dead && commander->GetLifeState() == FirstAidLifeState)
      actions.Add(UIAction(new ActionBasic(ATFirstAid, this), unitVehicle->Position()));
  }
}

// Adds the text as separate parts in a fixed order and returns true only once they are added; the
// failing paths return before adding a part. An actor that is no person skips the tests of what it
// could take.
bool EntityAI::GetActionText(ActionTextContext &text, const Action *action, EntityAI *actor) const {
  Person *person = CastToPerson(actor);
  switch (action ? action->GetType() : ATNone) {
  case ATTakeWeapon:
  case ATTakeDropWeapon: {
    const auto *named = dynamic_cast<const ActionWeapon *>(action);
    const RString name = named ? named->GetWeapon() : RString();
    Ref<WeaponType> weapon = name.IsEmpty() ? Ref<WeaponType>() : WeaponTypes().New(name.Data());
    int count = 0;
    RefArray<Magazine> toDrop;
    // The order of the terms matters: a missing weapon stops before FindWeapon, which supplies the
    // count shown below, and the person's check comes last with the list of magazines to drop.
    if (!weapon || !FindWeapon(weapon, &count) || (person && !person->CheckTakeWeapon(weapon, toDrop))) {
      LogReportLine("Action %s - bad weapon 0x%x %s", ActionTypeName(action), ReportAddress(weapon.GetRef()),
                    TextOf(name));
      return false;
    }
    text.AddPlain(weapon->GetDisplayName());
    // Added for this action type even when nothing has to be dropped, so the number left stays the
    // third part.
    if (action->GetType() == ATTakeDropWeapon) text.AddPlain(MagazineNames(toDrop));
    text.AddPlain(FormatString(" (%d left)", count));
    return true;
  }
  case ATTakeMagazine:
  case ATTakeDropMagazine: {
    const auto *named = dynamic_cast<const ActionMagazineType *>(action);
    const RString name = named ? named->GetMagazine() : RString();
    int count = 0;
    Magazine *magazine = FindSupplyMagazine(name, &count);
    RefArray<Magazine> toDrop;
    if (!magazine || !magazine->GetType() || (person && !person->CheckTakeMagazine(magazine->GetType(), toDrop))) {
      LogReportLine("Action %s - bad magazine 0x%x %s", ActionTypeName(action), ReportAddress(magazine),
                    TextOf(name));
      return false;
    }
    text.AddPlain(magazine->GetType()->GetDisplayName());
    if (action->GetType() == ATTakeDropMagazine) text.AddPlain(MagazineCounts(toDrop));
    text.AddPlain(FormatString(" (%d left)", count));
    return true;
  }
  case ATUser: {
    // An action of another class arrives as -1. Unlike the other cases, an action that is not
    // found returns without a report.
    const EntityUserAction *user = FindUserAction(ActionIndexOf(action));
    if (!user) return false;
    text.AddStructured(user->text);
    return true;
  }
  case ATUserType: {
    const EntityAIType *type = GetAIType();
    const int index = ActionIndexOf(action);
    // With three defined actions, indices 0 to 2 pass. The test must precede the array access
    // below, as the action may come from another machine.
    if (!type || index < 0 || index >= type->GetUserTypeActions().Size()) {
      LogReportLine("Unknown action %s", ActionTypeName(action));
      return false;
    }
    const UserTypeAction &defined = type->GetUserTypeActions()[index];
    text.AddStructured(defined.displayName);
    text.AddStructured(defined.displayNameDefault);
    return true;
  }
  default: LogReportLine("Unknown action %s", ActionTypeName(action)); return false;
  }
}

bool EntityAI::GetActionParams(ActionTextContext &params, const Action *action, AIBrain *unit) {
  // The actor is the unit's person, not the vehicle it sits in, because the text depends on what
  // that person can carry.
  return GetActionText(params, action, unit ? CastToEntityAI(unit->GetPerson()) : nullptr);
}

bool EntityAI::PerformActionWith(Action *action, AIBrain *brain) { return action && action->Process(brain); }

// True means the action was taken on here. Cases that break out of the switch reach the report at
// the end and return false; cases that return false themselves leave no report.
bool EntityAI::PerformAction(Action *action, AIBrain *unit) {
  const int32_t type = action ? action->GetType() : ATNone;
  // Stays null without a unit. The cases that need a person test it and then return false.
  Person *person = unit ? CastToPerson(unit->GetPerson()) : nullptr;
  switch (type) {
  case ATLightOn: _lightOn = true; return true;
  case ATLightOff: _lightOn = false; return true;
  case ATGetInCommander:
  case ATGetInDriver:
  case ATGetInPilot:
  case ATGetInGunner:
  case ATGetInCargo:
  case ATGetInTurret:
  case ATMoveToDriver:
  case ATMoveToPilot:
  case ATMoveToGunner:
  case ATMoveToCommander:
  case ATMoveToCargo:
  case ATMoveToTurret:
  case ATDropWeapon:
  case ATPutWeapon:
  case ATDropMagazine:
  case ATPutMagazine:
    // The person gets the first chance to handle the action. GetInAction is tried only if it
    // declines, even for the weapon and magazine types in this group.
    if (person && person->PerformUserAction(type, this)) return true;
    return person && GetInAction(person, action);
  case ATUser: {
    if (const EntityUserAction *user = FindUserAction(ActionIndexOf(action))) {
      if (!user->script.IsEmpty()) {
        // The script's argument is an array in fixed order: this entity, the acting person, the
        // action's id and the action's own parameter. Scripts read it by position, so new elements
        // belong at the end.
        GameArrayType argument;
        argument.Add(ObjectScriptValue(this));
        argument.Add(ObjectScriptValue(unit ? unit->GetPerson() : nullptr));
        argument.Add(GameValue(float(user->id)));
        argument.Add(user->param);
        StartUserActionScript(user->script, GameValue(argument));
      }
      // Reached for an action without a script too, and also when the script was not found:
      // success means that the action exists.
      return true;
    }
    break;
  }
  case ATUserType: {
    const EntityAIType *aiType = GetAIType();
    const int index = ActionIndexOf(action);
    if (aiType && index >= 0 && index < aiType->GetUserTypeActions().Size()) {
      GameState &state = GlobalGameState();
      // Keeps "this" defined while the statement runs; it closes on return, after Execute has
      // finished.
      ActionScope scope(state);
      scope.SetThis(this);
      state.Execute(TextOf(aiType->GetUserTypeActions()[index].statement), nullptr, ActionNamespace());
      return true;
    }
    break;
  }
  case ATHealSoldier:
    if (person && person->PerformUserAction(type, this)) return true;
    return person && HealAction(person, action);
  // No fallback here, unlike healing: the person's answer is final.
  case ATFirstAid: return person && person->PerformUserAction(type, this);
  default: break;
  }
  const EntityAIType *aiType = GetAIType();
  EntityAI *target = action ? action->GetTarget() : nullptr;
  LogReportLine("%s (%s): Unknown action %s, target %s", TextOf(GetDebugName()),
                aiType ? TextOf(aiType->GetDisplayName()) : "", ActionTypeName(action),
                target ? TextOf(target->GetDebugName()) : "<null>");
  return false;
}

// Runs the statement without testing the condition. A caller that cares asks
// IsTypeUserActionDisabled first.
void EntityAI::RunTypeUserAction(const char *name) {
  const UserTypeAction *action = FindTypeUserAction(GetAIType(), name);
  if (!action) return;
  GameState &state = GlobalGameState();
  ActionScope scope(state);
  scope.SetThis(this);
  state.Execute(TextOf(action->statement), nullptr, ActionNamespace());
}

bool EntityAI::IsTypeUserActionDisabled(const char *name) const {
  const UserTypeAction *action = FindTypeUserAction(GetAIType(), name);
  // An unknown name counts as disabled, as does an entity without a type. Otherwise the condition
  // is evaluated afresh on each call.
  return !action || !TypeActionCondition(this, *action);
}

// ---- EntityAIFull --------------------------------------------------------------------------

void EntityAIFull::GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {
  // The base entries come first, and they are kept when the unit turns out to be no gunner below.
  EntityAI::GetActions(actions, unit, now, strict);
  if (!unit) return;
  TurretContext context;
  if (!FindTurretByGunner(unit->GetPerson(), context) || !context._weapons) return;
  const WeaponsState &state = *context._weapons;
  const int current = state.CheckWeaponIndex(state.GetCurrentWeapon());
  // Stays null when the checked index is negative; then no muzzle is excluded as the current one.
  const MuzzleType *currentMuzzle = current >= 0 ? state.GetSlot(current)._muzzle.GetRef() : nullptr;
  for (int i = 0; i < state.CountSlots(); ++i) {
    const MuzzleType *muzzle = state.GetSlot(i)._muzzle;
    // Neighbouring slots that share a muzzle give one entry, for the first of them: slots M, M, N
    // yield entries for 0 and 2. Only the previous slot is compared, so this relies on slots of
    // one muzzle standing side by side.
    if (!muzzle || (i > 0 && state.GetSlot(i - 1)._muzzle.GetRef() == muzzle)) continue;
    // Compares muzzles instead of slots, so the other slots of the muzzle in hand are not offered
    // either.
    if (!muzzle->_showSwitchAction || !state.IsUsableSlot(i, 0) || muzzle == currentMuzzle) continue;
    UIAction entry(new ActionWeaponIndex(ATSwitchWeapon, this, context._gunner, i), Position());
    entry.priority -= float(i) * SwitchWeaponPriorityStep;
    actions.Add(entry);
  }
  const RefArray<Magazine> &magazines = state.GetMagazines();
  for (int i = 0; i < magazines.Size(); ++i) {
    const Magazine *magazine = magazines[i];
    if (!magazine || magazine->GetAmmo() <= 0 || !magazine->GetType() || !magazine->GetType()->GetUseAction())
      continue;
    // Names the magazine by creator and id, not by i, so the action still finds it if the list has
    // changed before it is performed.
    UIAction entry(new ActionMagazine(ATUseMagazine, this, context._gunner, magazine->_creator, magazine->_id),
                   Position());
    entry.priority -= float(i) * UseMagazinePriorityStep;
    actions.Add(entry);
  }
}

namespace {
// The actions on the weapons and magazines of a weapons state, which the
// full entity answers itself.
bool IsWeaponActionType(int32_t type) {
  // The switches in GetActionText and PerformAction rely on this list: a type added here without a
  // case of its own falls into their default branches, which treat it as a magazine or load
  // action.
  switch (type) {
  case ATSwitchWeapon:
  case ATHideWeapon:
  case ATSwitchMagazine:
  case ATUseWeapon:
  case ATLoadMagazine:
  case ATLoadOtherMagazine:
  case ATLoadEmptyMagazine:
  case ATUseMagazine: return true;
  default: return false;
  }
}
} // namespace

bool EntityAIFull::GetActionText(ActionTextContext &text, const Action *action, EntityAI *actor) const {
  const int32_t type = action ? action->GetType() : ATNone;
  // A null action has type ATNone and goes to the base class here, so action is not null in the
  // rest of the method.
  if (!IsWeaponActionType(type)) return EntityAI::GetActionText(text, action, actor);
  TurretContext context;
  if (!FindTurretByGunner(actor, context) || !context._weapons) {
    LogReportLine("Action %s - wrong weapon system", ActionTypeName(action));
    return false;
  }
  const WeaponsState &state = *context._weapons;
  switch (type) {
  case ATSwitchWeapon:
  case ATHideWeapon:
  case ATSwitchMagazine:
  case ATUseWeapon: {
    const auto *weapon = dynamic_cast<const ActionWeaponIndex *>(action);
    int slot = weapon ? weapon->GetSlot() : -1;
    // A negative slot means the current weapon, except for ATUseWeapon, which must name its slot.
    // The range check below still applies, since the current index can be negative too.
    if (slot < 0 && type != ATUseWeapon) slot = state.GetCurrentWeapon();
    if (!action->GetTarget()) {
      LogReportLine("Action %s - wrong target", ActionTypeName(action));
      return false;
    }
    if (slot < 0 || slot >= state.CountSlots()) {
      LogReportLine("Action %s - wrong weapon %d", ActionTypeName(action), slot);
      return false;
    }
    const MagazineSlot &held = state.GetSlot(slot);
    text.AddPlain(held._weapon ? held._weapon->GetDisplayName() : RString());
    if (type == ATUseWeapon) {
      const MagazineType *magazineType = held._magazine ? held._magazine->GetType() : nullptr;
      int count = 0;
      // Counts the carried magazines of the held type that have rounds left: ammo of 30, 0 and 12
      // gives "2". With no magazine in the slot the count is 0.
      for (const Ref<Magazine> &magazine : state.GetMagazines())
        if (magazine && magazineType && magazine->GetType() == magazineType && magazine->GetAmmo() > 0) ++count;
      text.AddPlain(FormatString("%d", count));
    }
    return true;
  }
  default: {
    const auto *named = dynamic_cast<const ActionMagazine *>(action);
    const int creator = named ? named->GetCreator() : 0, id = named ? named->GetId() : 0;
    const int index = named ? FindHolderMagazine(state, creator, id) : -1;
    const Magazine *magazine = index >= 0 ? state.GetMagazines()[index].GetRef() : nullptr;
    if (!magazine || !magazine->GetType()) {
      // The load actions fail without a report; only using a magazine logs the missing identity.
      if (type == ATUseMagazine) LogReportLine("Action %s - wrong magazine %d:%d", ActionTypeName(action), creator, id);
      return false;
    }
    text.AddPlain(magazine->GetType()->GetDisplayName());
    text.AddPlain(FormatString("%d", magazine->GetAmmo()));
    return true;
  }
  }
}

bool EntityAIFull::LoadMagazine(const TurretContext &context, int creator, int id, const RString &weapon,
                                const RString &muzzle) {
  if (!context._weapons) return false;
  WeaponsState &state = *context._weapons;
  const int index = FindHolderMagazine(state, creator, id);
  if (index < 0) return false;
  for (int i = 0; i < state.CountSlots(); ++i) {
    const MagazineSlot &slot = state.GetSlot(i);
    if (!slot._weapon || !slot._muzzle || slot._weapon->GetName() != weapon || MuzzleName(slot._muzzle) != muzzle)
      continue;
    // The first slot with matching weapon and muzzle names decides. If its muzzle refuses the
    // magazine, later slots are not tried.
    if (!slot._muzzle->CanUse(state.GetMagazines()[index]->GetType())) return false;
    return StartReloadMagazine(state, i, index);
  }
  return false;
}

namespace {
// Finds the first holder that carries the magazine of the identity.
class FindMagazineHolder : public ITurretFunc {
public:
  FindMagazineHolder(int creator, int id) : _creator(creator), _id(id) {}
  bool operator()(EntityAI *, const TurretContext &context) override {
    // Returning true marks the holder as found. The context is copied first, because LoadMagazine
    // uses it after the visit is over.
    if (!context._weapons || FindHolderMagazine(*context._weapons, _creator, _id) < 0) return false;
    found = context;
    return true;
  }
  TurretContext found;

private:
  int _creator, _id;
};
} // namespace

bool EntityAIFull::LoadMagazine(int creator, int id, const RString &weapon, const RString &muzzle) {
  // Looks for the turret that carries the magazine and then loads within that turret's weapons
  // state; the magazine is not moved between holders.
  FindMagazineHolder find(creator, id);
  if (!ForEachTurret(find)) return false;
  return LoadMagazine(find.found, creator, id, weapon, muzzle);
}

bool EntityAIFull::PerformAction(Action *action, AIBrain *unit) {
  const int32_t type = action ? action->GetType() : ATNone;
  if (!IsWeaponActionType(type)) return EntityAI::PerformAction(action, unit);
  TurretContext context;
  // Only noted here, not acted on, because the load family can do without the unit's own turret
  // and searches them all instead.
  const bool found = unit && FindTurretByGunner(unit->GetPerson(), context) && context._weapons;
  switch (type) {
  case ATSwitchWeapon:
  case ATHideWeapon:
  case ATSwitchMagazine: {
    if (!found) return false;
    const auto *weapon = dynamic_cast<const ActionWeaponIndex *>(action);
    // An action of another class asks for slot -1, and the method still returns true.
    RequestSelectWeapon(context, weapon ? weapon->GetSlot() : -1);
    OnWeaponsChanged();
    return true;
  }
  case ATUseWeapon: {
    const auto *weapon = dynamic_cast<const ActionWeaponIndex *>(action);
    return found && weapon && Fire(context, weapon->GetSlot(), nullptr);
  }
  case ATUseMagazine: {
    const auto *named = dynamic_cast<const ActionMagazine *>(action);
    if (!found || !named) return false;
    WeaponsState &state = *context._weapons;
    const int index = FindHolderMagazine(state, named->GetCreator(), named->GetId());
    if (index < 0) return false;
    // The Ref keeps the magazine alive while ReloadMagazine works on the list. The index may no
    // longer fit afterwards, so the code below uses this reference.
    Ref<Magazine> magazine = state.GetMagazines()[index];
    const int slot = FindAcceptingSlot(state, magazine->GetType());
    if (slot < 0 || !ReloadMagazine(state, slot, index, true)) return false;
    // Cleared after the reload and before the shot; the order is reload, clear, fire, all on the
    // same slot.
    magazine->_reload = 0;
    return Fire(context, slot, nullptr);
  }
  default: {
    // The load family.
    if (RefusesMagazineLoad()) return false;
    const auto *named = dynamic_cast<const ActionMagazineAndMuzzle *>(action);
    if (!named) return false;
    // LoadMagazine matches by name, so the weapon and muzzle are reduced to theirs. A null weapon
    // gives an empty name.
    const RString weapon = named->GetWeapon() ? named->GetWeapon()->GetName() : RString();
    const RString muzzle = MuzzleName(named->GetMuzzle());
    bool loaded;
    // A unit acting in this entity loads from its own turret. For other units, or one that is no
    // gunner here, the turret carrying the magazine is searched for.
    if (unit && unit->GetVehicle() == this && found)
      loaded = LoadMagazine(context, named->GetCreator(), named->GetId(), weapon, muzzle);
    else
      loaded = LoadMagazine(named->GetCreator(), named->GetId(), weapon, muzzle);
    // Called whether or not the load succeeded, but not after the two refusals above.
    OnActionProcessed(action);
    return loaded;
  }
  }
}
