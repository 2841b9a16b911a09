// In-game actions, their type names and the action-type table.
#include "lib/Ui/uiActions.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/inGameUINames.hpp"
#include "lib/World/glob.hpp"

// Each name has two uses: ReloadUIActionTypes looks for a class of that name inside CfgActions,
// and archives store it as the action's type. Renaming a row therefore cuts the type off from its
// configuration and makes saves holding the former name fail to load. A new type needs a row here,
// an enum value and a raised UIActionTypeCount, because the range checks and the description table
// go by that count.
const EnumNameEntry UIActionTypeNames[] = {
    {ATNone, "None"},
    {ATGetInCommander, "GetInCommander"},
    {ATGetInDriver, "GetInDriver"},
    {ATGetInPilot, "GetInPilot"},
    {ATGetInGunner, "GetInGunner"},
    {ATGetInCargo, "GetInCargo"},
    {ATGetInTurret, "GetInTurret"},
    {ATHeal, "Heal"},
    {ATRepair, "Repair"},
    {ATRefuel, "Refuel"},
    {ATRearm, "Rearm"},
    {ATGetOut, "GetOut"},
    {ATLightOn, "LightOn"},
    {ATLightOff, "LightOff"},
    {ATEngineOn, "EngineOn"},
    {ATEngineOff, "EngineOff"},
    {ATSwitchWeapon, "SwitchWeapon"},
    {ATHideWeapon, "HideWeapon"},
    {ATSwitchMagazine, "SwitchMagazine"},
    {ATUseWeapon, "UseWeapon"},
    {ATLoadMagazine, "LoadMagazine"},
    {ATLoadOtherMagazine, "LoadOtherMagazine"},
    {ATLoadEmptyMagazine, "LoadEmptyMagazine"},
    {ATTakeWeapon, "TakeWeapon"},
    {ATTakeDropWeapon, "TakeDropWeapon"},
    {ATTakeMagazine, "TakeMagazine"},
    {ATTakeDropMagazine, "TakeDropMagazine"},
    {ATTakeFlag, "TakeFlag"},
    {ATReturnFlag, "ReturnFlag"},
    {ATTurnIn, "TurnIn"},
    {ATTurnOut, "TurnOut"},
    {ATWeaponInHand, "WeaponInHand"},
    {ATWeaponOnBack, "WeaponOnBack"},
    {ATSitDown, "SitDown"},
    {ATLand, "Land"},
    {ATCancelLand, "CancelLand"},
    {ATEject, "Eject"},
    {ATMoveToDriver, "MoveToDriver"},
    {ATMoveToPilot, "MoveToPilot"},
    {ATMoveToGunner, "MoveToGunner"},
    {ATMoveToCommander, "MoveToCommander"},
    {ATMoveToCargo, "MoveToCargo"},
    {ATMoveToTurret, "MoveToTurret"},
    {ATHideBody, "HideBody"},
    {ATTouchOff, "TouchOff"},
    {ATStartTimer, "StartTimer"},
    {ATSetTimer, "SetTimer"},
    {ATDeactivate, "Deactivate"},
    {ATNVGoggles, "NVGoggles"},
    {ATNVGogglesOff, "NVGogglesOff"},
    {ATManualFire, "ManualFire"},
    {ATManualFireCancel, "ManualFireCancel"},
    {ATAutoHover, "AutoHover"},
    {ATAutoHoverCancel, "AutoHoverCancel"},
    {ATStrokeFist, "StrokeFist"},
    {ATStrokeGun, "StrokeGun"},
    {ATLadderUp, "LadderUp"},
    {ATLadderDown, "LadderDown"},
    {ATLadderOnDown, "LadderOnDown"},
    {ATLadderOnUp, "LadderOnUp"},
    {ATLadderOff, "LadderOff"},
    {ATFireInflame, "FireInflame"},
    {ATFirePutDown, "FirePutDown"},
    {ATLandGear, "LandGear"},
    {ATLandGearUp, "LandGearUp"},
    {ATFlapsDown, "FlapsDown"},
    {ATFlapsUp, "FlapsUp"},
    {ATSalute, "Salute"},
    {ATScudLaunch, "ScudLaunch"},
    {ATScudStart, "ScudStart"},
    {ATScudCancel, "ScudCancel"},
    {ATUser, "User"},
    {ATDropWeapon, "DropWeapon"},
    {ATPutWeapon, "PutWeapon"},
    {ATDropMagazine, "DropMagazine"},
    {ATPutMagazine, "PutMagazine"},
    {ATUserType, "UserType"},
    {ATHandGunOn, "HandGunOn"},
    {ATHandGunOnStand, "HandGunOnStand"},
    {ATHandGunOff, "HandGunOff"},
    {ATHandGunOffStand, "HandGunOffStand"},
    {ATTakeMine, "TakeMine"},
    {ATDeactivateMine, "DeactivateMine"},
    {ATUseMagazine, "UseMagazine"},
    {ATIngameMenu, "IngameMenu"},
    {ATCancelTakeFlag, "CancelTakeFlag"},
    {ATCancelAction, "CancelAction"},
    {ATMarkEntity, "MarkEntity"},
    {ATMarkWeapon, "MarkWeapon"},
    {ATTeamSwitch, "TeamSwitch"},
    {ATGear, "Gear"},
    {ATHealSoldier, "HealSoldier"},
    {ATSurrender, "Surrender"},
    {ATGetOver, "GetOver"},
    {ATFirstAid, "FirstAid"},    {-1, ""},
};

const RStringB &GetUIActionTypeName(int32_t type) { return GetEnumName(UIActionTypeNames, type); }

// The table's own not-found value becomes -1, which fails the range check in NewAction, so an
// unknown name reaches SerializeAction as a null action.
int32_t FindUIActionType(const char *name) {
  const int32_t value = GetEnumValue(UIActionTypeNames, name);
  return value == EnumValueNotFound ? -1 : value;
}

namespace {
// Declared ahead because CreateAction stands before the definition.
Action *NewAction(int32_t type);
} // namespace

// ---- actions ---------------------------------------------------------------------

bool Action::Process(AIBrain *unit) {
  // The target is a soft link that may have gone null since the action was made, so it is resolved
  // once and the pointer that was tested is the one used.
  EntityAI *target = GetTarget();
  if (!target) {
    LogReportLine("Action::Process - No target");
    return false;
  }
  target->PerformAction(this, unit);
  return true;
}

// The derived classes call this first and then add their own entries. On load the type is read a
// second time here: SerializeAction has already read it as text, only to pick the class.
LSError Action::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeEnum("type", _type, 1, UIActionTypeNames));
  // An unknown name is no type: the load fails instead of making one.
  if (ar.IsLoading() && (_type < 0 || _type >= UIActionTypeCount)) return ar.NoEntryError();
  PAR_CHECK(ar.Serialize("fromGUI", _fromGUI, 1, false));
  PAR_CHECK(ar.Serialize("processed", _processed, 1, false));
  return LSOK;
}

// Control splits by direction and pass: saving writes a subclass, loading in pass 1 creates the
// object, and later passes reuse it. All paths that hold an open subclass and an action meet again
// at the shared Serialize call below.
LSError SerializeAction(ParamArchive &ar, const char *name, Ref<Action> &action, int32_t minVersion) {
  // An archive older than the member leaves the action as it was and counts as success.
  if (ar.GetArVersion() < minVersion) return LSOK;
  ParamArchive sub;
  if (ar.IsSaving()) {
    // No subclass is written for a null action, which is what loading turns back into null.
    if (!action) return LSOK;
    if (!ar.OpenSubclass(name, sub, true)) {
      ar.OnError(ar.NoEntryError(), name);
      return ar.NoEntryError();
    }
  } else if (!ar.OpenSubclass(name, sub)) {
    // Only pass 1 may reset the pointer; later passes leave alone whatever pass 1 settled.
    if (ar.GetPass() == 1) action = nullptr;
    return LSOK;
  } else if (ar.GetPass() == 1) {
    // The type is read as text because the object that would hold it does not exist yet. For
    // example "TakeWeapon" gives 23, NewAction makes an ActionWeapon, and its Serialize then reads
    // "weapon" from the same subclass.
    RString typeName;
    PAR_CHECK(sub.Serialize("type", typeName, 1));
    action = CreateAction(FindUIActionType(typeName.Data()));
    if (!action) {
      sub.OnError(ar.NoEntryError(), "type");
      LogReportLine("%s: Unknown enum value %s", ArchiveErrorContext().Data(), typeName.Data());
      // This path leaves before the common close below, so it has to close the subclass itself.
      ar.CloseSubclass(sub);
      return ar.NoEntryError();
    }
  }
  // The result is kept instead of returned at once, so that the subclass is closed after a failure
  // too.
  LSError result = action ? action->Serialize(sub) : LSOK;
  ar.CloseSubclass(sub);
  if (result != LSOK) ReportFailedStatement("action->Serialize(sub)");
  return result;
}

LSError ActionIndex::Serialize(ParamArchive &ar) {
  PAR_CHECK(Action::Serialize(ar));
  PAR_CHECK(ar.Serialize("index", _index, 1, -1));
  return LSOK;
}

LSError ActionTurret::Serialize(ParamArchive &ar) {
  PAR_CHECK(Action::Serialize(ar));
  PAR_CHECK(ar.Serialize("turret", _turret, 1, -1));
  return LSOK;
}

LSError ActionWeapon::Serialize(ParamArchive &ar) {
  PAR_CHECK(Action::Serialize(ar));
  PAR_CHECK(ar.Serialize("weapon", _weapon, 1));
  return LSOK;
}

LSError ActionMagazineType::Serialize(ParamArchive &ar) {
  PAR_CHECK(Action::Serialize(ar));
  PAR_CHECK(ar.Serialize("magazineType", _magazineType, 1));
  return LSOK;
}

LSError ActionWeaponIndex::Serialize(ParamArchive &ar) {
  PAR_CHECK(Action::Serialize(ar));
  PAR_CHECK(ar.Serialize("slot", _slot, 1, -1));
  return LSOK;
}

Ref<Action> CreateAction(int32_t type) { return NewAction(type); }

namespace {

// This choice must agree with the Serialize methods: a type whose class saves further entries
// needs its case here, or loading makes an ActionBasic that never reads them.
Action *NewAction(int32_t type) {
  if (type < 0 || type >= UIActionTypeCount) return nullptr;
  const UIActionType t = static_cast<UIActionType>(type);
  switch (t) {
  case ATGetInCargo:
  case ATMoveToCargo:
    return new ActionIndex(t);
  case ATGetInTurret:
  case ATMoveToTurret:
    return new ActionTurret(t);
  case ATTakeWeapon:
  case ATTakeDropWeapon:
  case ATDropWeapon:
  case ATPutWeapon:
    return new ActionWeapon(t);
  case ATTakeMagazine:
  case ATTakeDropMagazine:
  case ATDropMagazine:
  case ATPutMagazine:
    return new ActionMagazineType(t);
  case ATHideBody:
    return new ActionObject(t);
  case ATUseWeapon:
    return new ActionWeaponIndex(t);
  case ATUser:
  case ATUserType:
    return new ActionIndex(t);
  default:
    return new ActionBasic(t);
  }
}

} // namespace

// ---- the action-type table ---------------------------------------------------------

namespace {

// A function-local static is built on the first call, so callers do not depend on the order in
// which globals of different files are initialized.
UIActionTypeDesc *ActionTypeRows() {
  static UIActionTypeDesc rows[UIActionTypeCount];
  return rows;
}

bool &ActionTypesLoaded() {
  static bool loaded = false;
  return loaded;
}

// An entry that is missing leaves its field alone, so a class need only name what differs from the
// defaults: one with just a priority still has show, showWindow and hideOnUse true.
void ReadActionType(const ParamEntry &cls, UIActionTypeDesc &desc) {
  if (ParamEntryPtr e = cls.FindEntry("priority")) desc.priority = e->GetFloat();
  if (ParamEntryPtr e = cls.FindEntry("show")) desc.show = e->GetBool();
  if (ParamEntryPtr e = cls.FindEntry("showWindow")) desc.showWindow = e->GetBool();
  if (ParamEntryPtr e = cls.FindEntry("hideOnUse")) desc.hideOnUse = e->GetBool();
  if (ParamEntryPtr e = cls.FindEntry("shortcut")) desc.shortcut = e->GetValue();
  if (ParamEntryPtr e = cls.FindEntry("text")) desc.text = e->GetValue();
  if (ParamEntryPtr e = cls.FindEntry("textDefault")) desc.textDefault = e->GetValue();
  if (ParamEntryPtr e = cls.FindEntry("textSimple")) desc.textSimple = e->GetValue();
}

} // namespace

void ReloadUIActionTypes() {
  UIActionTypeDesc *rows = ActionTypeRows();
  ParamEntryPtr actions = Pars().FindEntry("CfgActions");
  for (int32_t type = 0; type < UIActionTypeCount; ++type) {
    // Resetting the row first keeps values of the previous configuration from surviving when a
    // class or an entry has disappeared.
    rows[type] = UIActionTypeDesc();
    // Continues instead of stopping, so that the remaining rows are reset as well.
    if (!actions || !actions->IsClass()) continue;
    if (ParamEntryPtr cls = actions->FindEntry(GetUIActionTypeName(type).Data()); cls && cls->IsClass())
      ReadActionType(*cls, rows[type]);
  }
  // Set even when CfgActions was not found; otherwise each lookup would search for it again.
  ActionTypesLoaded() = true;
}

// The reference points into the static table. It stays valid for the whole run, but
// ReloadUIActionTypes rewrites the rows in place, so a caller that needs stable values copies
// them, as UIAction does.
const UIActionTypeDesc &GetUIActionTypeDesc(int32_t type) {
  static const UIActionTypeDesc none;
  if (type < 0 || type >= UIActionTypeCount) return none;
  if (!ActionTypesLoaded()) ReloadUIActionTypes();
  return ActionTypeRows()[type];
}

// A null action asks for type -1 and so gets the default row. The values are copies: a later
// reload does not change entries already made.
UIAction::UIAction(Action *action, const Vector3P &position) : action(action), position(position) {
  const UIActionTypeDesc &desc = GetUIActionTypeDesc(action ? action->GetType() : -1);
  priority = desc.priority;
  show = desc.show;
  showWindow = desc.showWindow;
  hideOnUse = desc.hideOnUse;
}

// ---- action texts ------------------------------------------------------------------

ActionTextContext::ActionTextContext() = default;
ActionTextContext::~ActionTextContext() = default;

void ActionTextContext::AddPlain(const RString &text) { _texts.Add(Ref<INode>(CreateTextASCII(nullptr, text))); }

void ActionTextContext::AddStructured(const RString &markup) {
  _texts.Add(Ref<INode>(CreateTextStructured(nullptr, markup)));
}

// The index is not checked here; it must lie below Size().
RString ActionTextContext::GetPlain(int index) const {
  INode *node = _texts[index].GetRef();
  return node ? GetPlainText(node, nullptr) : RString();
}

// ---- the action's own texts ---------------------------------------------------------

namespace {
// Two arrays are needed because the formatter takes bare pointers: nodes owns the argument texts
// and keeps them alive through the call, while pointers only lists them in the order of %1, %2 and
// so on.
Ref<INode> ActionFormattedText(const Action &action, const RString &format) {
  AutoArray<RString> arguments;
  action.GetTextArguments(arguments);
  AutoArray<Ref<INode>> nodes;
  AutoArray<INode *> pointers;
  for (int i = 0; i < arguments.Size(); ++i) {
    nodes.Add(Ref<INode>(CreateTextASCII(nullptr, arguments[i])));
    pointers.Add(nodes[i].GetRef());
  }
  return Ref<INode>(CreateTextFormatted(format.Data() ? format.Data() : "", pointers.Data(), pointers.Size(), true));
}
} // namespace

// Overrides call this before adding their own arguments, which fixes the target's name as %1 for
// every class.
void Action::GetTextArguments(AutoArray<RString> &out) const {
  out.Clear();
  const EntityAI *target = GetTarget();
  const EntityAIType *type = target ? target->GetAIType() : nullptr;
  // An empty text is added even without a target. Leaving it out would move a weapon name from %2
  // to %1.
  out.Add(type ? type->GetDisplayName() : RString());
}

// With target name "Crate" and weapon "Rifle", the format "Take %2 from %1" reads "Take Rifle from
// Crate".
void ActionWeapon::GetTextArguments(AutoArray<RString> &out) const {
  Action::GetTextArguments(out);
  out.Add(_weapon);
}

void ActionMagazineType::GetTextArguments(AutoArray<RString> &out) const {
  Action::GetTextArguments(out);
  out.Add(_magazineType);
}

Ref<INode> Action::GetText() const { return ActionFormattedText(*this, GetUIActionTypeDesc(_type).text); }
Ref<INode> Action::GetTextDefault() const {
  return ActionFormattedText(*this, GetUIActionTypeDesc(_type).textDefault);
}

// Further arguments are not compared, so two ActionIndex objects of one type on one target match
// whatever their indices. Two actions of the same type without targets match too, since both links
// read null.
bool IsSameAction(const Action *a, const Action *b) {
  if (a == b) return true;
  return a && b && a->GetType() == b->GetType() && a->GetTarget() == b->GetTarget();
}

// The clock difference is in milliseconds and becomes seconds first. At 11 s, halfway between the
// two limits, the answer is 0.5.
float UIActionMenu::GetFade() const {
  const float t = float(Glob().time - changeTime) * 0.001f;
  if (t <= ActionListFadeStart) return 1.0f;
  if (t >= ActionListFadeEnd) return 0.0f;
  return (ActionListFadeEnd - t) * ActionListFadeFactor;
}

// Not a plain query: it may drop the current action and close the list, so the members can differ
// after the call.
int UIActionMenu::GetCurrentIndex() {
  if (current) {
    bool offered = false;
    for (int i = 0; i < entries.Size(); ++i) {
      if (!IsSameAction(entries[i].action.GetRef(), current.GetRef())) continue;
      if (entries[i].show) return i;
      // An entry holds the action but is not listed. The current action is kept, and the index
      // falls back to the first listed entry below.
      offered = true;
    }
    if (!offered) {
      DropCurrent(WithdrawnPriority);
      listOpen = false;
    }
  }
  for (int i = 0; i < entries.Size(); ++i)
    if (entries[i].show) return i;
  return -1;
}
