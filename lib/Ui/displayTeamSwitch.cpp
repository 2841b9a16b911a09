// The team-switch display (its list, buttons, per-frame rules and the
// remembered offset) and the switch itself.
#include <cmath>
#include <new>

#include "El/Evaluator/gameState.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/QStream/qbank.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/multiplayerRoles.hpp"
#include "lib/Ui/scriptHandlers.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

namespace {

// The server state of a running mission.
constexpr int32_t TeamSwitchPlayingState = 7;
// The brain flag of a unit that a player has left.
constexpr int TeamSwitchLeftFlag = DATeamSwitch;
// The weapon slot masks whose first weapon pictures a row, in this order.
constexpr int TeamSwitchSlotMasks[] = {4, 1, 2};

// Whether the real player's unit is still being switched away from.
bool IsRealPlayerSwitching() {
  // False without a world, a player's person or a brain, so OnSimulate does not wait for a player
  // who is no longer there.
  const Person *person = GWorld ? CastToPerson(GWorld->GetRealPlayer()) : nullptr;
  const AIBrain *brain = person ? person->GetBrain() : nullptr;
  return brain && brain->GetLifeState() == LifeDeadSwitching;
}

// A negative exit code means the display is still open, so the first code given stays: a 2 that
// comes after a 1 changes nothing.
void EndTeamSwitch(ControlsContainer &display, int32_t code) {
  if (display.GetExitCode() < 0) display.Exit(code);
}

bool IsNetworkGame() { return GWorld && GWorld->GetMode() == World::GModeNetware; }

// A unit the player may take over: a brain with a person, alive, asleep or
// unconscious.
bool IsSwitchable(const AIBrain *unit) { return unit && unit->GetPerson() && unit->IsNotDead(); }

// The units the player's person may switch to: the network manager's in a
// network game (none when the person has no brain), else the world's list.
AutoArray<AIBrain *> TeamSwitchCandidates(const Person *person) {
  AutoArray<AIBrain *> units;
  if (IsNetworkGame()) {
    if (!person || !person->GetBrain()) return units;
    AutoArray<Person *> persons;
    NetworkManager::GetInstance().GetSwitchableUnits(persons, person);
    for (Person *candidate : persons)
      if (candidate && candidate->GetBrain()) units.Add(candidate->GetBrain());
    return units;
  }
  if (GWorld)
    for (const Ref<AIBrain> &unit : GWorld->SwitchableUnits())
      if (unit) units.Add(unit.GetRef());
  return units;
}

// The number a row finds its unit by again: the vehicle id of the unit's
// person (a switchable unit has one).
int32_t TeamSwitchUnitId(const AIBrain *unit) { return unit->GetPerson()->GetObjectIdRaw().Encode(); }

// The team-switch pictures of "CfgInGameUI" >> "GroupInfo", by their
// texture names.
Ref<Texture> GroupInfoPicture(const char *name) {
  ParamEntryPtr ui = Pars().FindEntry("CfgInGameUI");
  ParamEntryPtr info = ui && ui->IsClass() ? ui->FindEntry("GroupInfo") : ParamEntryPtr();
  if (!info || !info->IsClass()) return Ref<Texture>();
  const RString picture = ControlReadText(*info, name);
  return picture.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(NormalizeTextureName(picture).Data());
}

// A profile number that is not finite reads 0: the controls must not leave
// the screen.
float ProfileOffset(const ParamFile &profile, const char *name) {
  ParamEntryPtr entry = profile.FindEntry(name);
  const float value = entry ? entry->GetFloat() : 0.0f;
  return std::isfinite(value) ? value : 0.0f;
}

// "teamSwitchScript" runs from the scripts folder with [from, to] when the
// file is there.
void StartTeamSwitchScript(Person *from, Person *to) {
  GameArrayType args;
  args.Add(ObjectScriptValue(from));
  args.Add(ObjectScriptValue(to));
  StartConfiguredScript("teamSwitchScript", GameValue(args));
}

} // namespace

// ---- the switch ----

void PerformTeamSwitch(Person *to, Person *from, EntityAI *killer, bool respawn) {
  // In a network game the switch is only asked for, so a caller cannot take it as done on return;
  // the display waits for it in OnSimulate. The steps below are for the other modes.
  if (!GWorld || !to) return;
  if (IsNetworkGame()) {
    NetworkManager::GetInstance().AskForTeamSwitch(from, to, killer, respawn);
    return;
  }
  AIBrain *brain = to->GetBrain();
  Object *vehicle = brain ? brain->GetVehicle() : to;
  GWorld->SwitchCameraTo(vehicle, World::CamInternal, true);
  GWorld->SetTeamSwitched(true);
  GWorld->SetPlayerOn(to);
  GWorld->SetRealPlayer(to);
  if (auto *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI())) {
    ui->ResetTransientState();
    ui->OnCameraChanged(dynamic_cast<EntityAI *>(vehicle));
  }
  if (GWorld->_endMission == 1) GWorld->_endMission = 0;
  GWorld->TerminatePlayerScript();
  GWorld->SetCameraEffect(nullptr);
  GWorld->SetTitleEffect(nullptr);
  GWorld->ClearCutEffects();
  GWorld->_enableEndDialog = false;
  // The flag moves from the unit entered to the unit left, and the other bits of the mask stay.
  // The persons must differ: with the same one as from and to, the flag would end up set.
  if (brain) brain->SetDisabledAI(brain->GetDisabledAI() & ~TeamSwitchLeftFlag);
  if (AIBrain *left = from ? from->GetBrain() : nullptr) left->SetDisabledAI(left->GetDisabledAI() | TeamSwitchLeftFlag);
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  // A leader who heads another subgroup brings it back into the group's main one; a leader already
  // there is left alone, so no subgroup is joined to itself.
  if (brain && brain->GetUnit() && group && brain->IsGroupLeader()) {
    AISubgroup *subgroup = brain->GetSubgroup();
    AISubgroup *main = group->GetMainSubgroup();
    if (subgroup && main && subgroup != main) subgroup->JoinTo(main);
  }
  if (const AICenter *center = group ? group->GetCenter() : nullptr) GPlayerSide = center->GetSide();
  // Script and handler come last, so both find the new player, camera and side in place. The
  // person left may be null for both.
  StartTeamSwitchScript(from, to);
  GameValue ignored;
  (void)RunScriptHandler(
      FindSavedScriptHandler("OnTeamSwitch"),
      [&](GameState &state) {
        state.VarSetLocal("_from", ObjectScriptValue(from), false, true);
        state.VarSetLocal("_to", ObjectScriptValue(to), false, true);
      },
      ignored);
}

Ref<DisplayTeamSwitch> CreateDisplayTeamSwitch(Object *person, Object *killer, bool respawn, bool secondary) {
  return new (std::nothrow) DisplayTeamSwitch(person, killer, respawn, secondary);
}

Ref<DisplayTeamSwitch> CreateDisplayTeamSwitch(Display *parent, Object *person, Object *killer, bool respawn,
                                               bool secondary) {
  Ref<DisplayTeamSwitch> display = CreateDisplayTeamSwitch(person, killer, respawn, secondary);
  if (display && parent) parent->SetChild(display);
  return display;
}

// ---- the display ----

DisplayTeamSwitch::DisplayTeamSwitch(Object *person, Object *killer, bool respawn, bool secondary)
    : _person(person), _killer(killer), _respawn(respawn), _secondary(secondary) {
  ++GTeamSwitchDisplayCount;
  // Loading the resource makes the controls and so lets OnCreateCtrl set _list and _listControl;
  // whatever touches the list has to come after it.
  LoadDisplayResource(Resource);
  _imageNoWeapons = GroupInfoPicture("imageNoWeapons");
  _imageDefaultWeapons = GroupInfoPicture("imageDefaultWeapons");
  if (ParamEntryPtr cls = Pars().FindEntry(Resource); cls && cls->IsClass()) {
    ControlReadColor(*cls, "colorPlayer", _colorPlayer);
    ControlReadColor(*cls, "colorPlayerSelected", _colorPlayerSelected);
  }
  // Pictures and colours are loaded by now because the rows take them. In respawn mode without
  // candidates this call already respawns the person and ends the display.
  UpdateUnits();
  if (_listControl) {
    // The resource's place is noted before the saved offset moves it, since the destructor stores
    // the difference. With x 0.2 in the resource and 0.1 saved, the list stands at 0.3 and 0.3 -
    // 0.2 writes 0.1 again; noted after the move, the offset would be lost.
    _initialX = _listControl->GetPosition().x;
    _initialY = _listControl->GetPosition().y;
    ApplySavedOffset();
  }
  UpdateButtons();
  if (_respawn)
    if (IControl *cancel = GetCtrl(2)) cancel->EnableCtrl(false);
}

DisplayTeamSwitch::~DisplayTeamSwitch() {
  if (_listControl) {
    ParamFile profile;
    // The profile is parsed before the offsets are added, so saving keeps its other entries; when
    // it cannot be parsed, nothing is written.
    if (ParseUserParams(profile)) {
      profile.Add("teamSwitchOffsetX", _listControl->GetPosition().x - _initialX);
      profile.Add("teamSwitchOffsetY", _listControl->GetPosition().y - _initialY);
      (void)profile.SaveToOwnName();
    }
  }
  --GTeamSwitchDisplayCount;
}

Control *DisplayTeamSwitch::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == IdcUnits) {
    // Both pointers name the same control. One of another type leaves both null, and the list and
    // offset code is then skipped.
    _list = dynamic_cast<CListBoxContainer *>(control);
    _listControl = _list ? control : nullptr;
  }
  return control;
}

void DisplayTeamSwitch::UpdateButtons() {
  IControl *button = GetCtrl(1);
  if (!button) return;
  const bool choosable =
      _list && _list->InList(_list->GetCurSel()) && _list->GetValue(_list->GetCurSel()) != OwnUnitValue;
  button->EnableCtrl(choosable);
}

void DisplayTeamSwitch::OnLBSelChanged(IControl *control, int32_t row) {
  if (control && control->GetIDC() == IdcUnits) UpdateButtons();
}

void DisplayTeamSwitch::UpdateUnits() {
  if (!_list) return;
  // The selection is kept as a unit id and not as a row number, because rows shift when units come
  // or go between two rebuilds. It must be read before Clear empties the list.
  const int current = _list->GetCurSel();
  const int32_t remembered = _list->InList(current) ? _list->GetValue(current) : NoSelectionValue;
  const float top = _list->GetTopRow();
  _list->Clear();
  const Person *person = CastToPerson(_person.GetLink());
  const AutoArray<AIBrain *> candidates = TeamSwitchCandidates(person);
  int selection = -1;
  bool afterOwn = false;
  for (AIBrain *unit : candidates) {
    if (!IsSwitchable(unit)) continue;
    const int row = _list->AddString(FormatUnitDescription(unit));
    Texture *picture = nullptr;
    if (const auto *vehicle = dynamic_cast<const EntityAI *>(unit->GetInVehicle())) {
      picture = vehicle->GetAIType() ? vehicle->GetAIType()->GetPicture() : nullptr;
    } else {
      const Person *man = CastToPerson(unit->GetPerson());
      int weapon = -1;
      for (int mask : TeamSwitchSlotMasks) {
        // The first mask with a weapon ends the search. An index of 0 or more implies a valid man,
        // which the lookup below relies on.
        if (!man || weapon >= 0) break;
        weapon = man->FindWeaponBySlotMask(mask, 0);
      }
      const WeaponType *type = weapon >= 0 ? man->GetWeaponsState().GetWeapons()[weapon].GetRef() : nullptr;
      if (!type) picture = _imageNoWeapons;
      else picture = type->GetUIPicture() ? type->GetUIPicture() : _imageDefaultWeapons.GetRef();
    }
    _list->SetPicture(row, picture);
    if (unit->GetPerson() == _person.GetLink()) {
      // The continue below keeps this row out of the id comparison, so a selection on the own unit
      // is not restored but passes to the row after it, if there is one.
      _list->SetValue(row, OwnUnitValue);
      _list->SetFtColor(row, _colorPlayer);
      _list->SetSelColor(row, _colorPlayerSelected);
      afterOwn = true;
      continue;
    }
    const int32_t id = TeamSwitchUnitId(unit);
    _list->SetValue(row, id);
    // Without a remembered unit the row right after the own one is chosen: for rows A, own, B, C
    // that is row 2. If C was remembered, the last test replaces it with row 3; an A found earlier
    // is kept.
    if (afterOwn && selection < 0) selection = row;
    afterOwn = false;
    if (id == remembered) selection = row;
  }
  const int count = _list->GetItems().Size();
  // Still -1 here means that the remembered unit was not found and no row follows an own one; the
  // choice falls to row 0.
  if (selection >= count || (selection < 0 && count > 0)) selection = 0;
  // With no rows nothing can be selected.
  if (count > 0) _list->SetCurSel(selection, true);
  // The scroll position outlives the rebuild, but fewer rows may be left than before, hence the
  // clamp.
  _list->SetTopRow(top);
  _list->ClampTopRow();
  // Candidates are counted before IsSwitchable sorts them out, so one that gets no row still holds
  // the respawn back.
  if (_respawn && candidates.Size() == 0 && GetExitCode() < 0) {
    // The respawn runs once: the display may be drawn again before its
    // owner removes it. It touches no display, so this one stays.
    if (auto *dead = dynamic_cast<Person *>(_person.GetLink())) dead->ProcessRespawn(GetKillerEntity());
    EndTeamSwitch(*this, 2);
  }
}

void DisplayTeamSwitch::OnDraw(EntityAI *vehicle, float alpha) {
  // The rows are rebuilt for each frame drawn; once a switch is requested they stay frozen until
  // the display ends.
  if (!_switchRequested) UpdateUnits();
  Display::OnDraw(vehicle, alpha);
}

void DisplayTeamSwitch::OnButtonClicked(int32_t idc) {
  if (idc == 1 && _list && _list->InList(_list->GetCurSel())) {
    // The row holds only an id, so the unit is looked up again among the present candidates. One
    // that died or left since the last draw is not found, and no switch starts.
    const int32_t wanted = _list->GetValue(_list->GetCurSel());
    Person *from = dynamic_cast<Person *>(_person.GetLink());
    Person *target = nullptr;
    for (AIBrain *unit : TeamSwitchCandidates(from)) {
      if (IsSwitchable(unit) && TeamSwitchUnitId(unit) == wanted) {
        target = dynamic_cast<Person *>(unit->GetPerson());
        break;
      }
    }
    if (target && target != _person.GetLink()) {
      PerformTeamSwitch(target, from, GetKillerEntity(), _respawn);
      _switchRequested = true;
    }
  }
  // In respawn mode these two buttons do not reach the base: the display stays until OnSimulate
  // finds the switch done, or for another choice when no target was found.
  if ((idc == 1 || idc == 2) && _respawn) return;
  Display::OnButtonClicked(idc);
}

void DisplayTeamSwitch::ApplySavedOffset() {
  ParamFile profile;
  if (!ParseUserParams(profile)) return;
  // All controls move together, so the list's own shift, which the destructor measures, stands for
  // the whole display.
  MoveAll(ProfileOffset(profile, "teamSwitchOffsetX"), ProfileOffset(profile, "teamSwitchOffsetY"));
}

EntityAI *DisplayTeamSwitch::GetKillerEntity() const { return dynamic_cast<EntityAI *>(_killer.GetLink()); }

void DisplayTeamSwitch::OnRootClosed(int32_t exitCode) {
  if (_secondary && GWorld) GWorld->DestroyUserDialog();
}

void DisplayTeamSwitch::OnSimulate(EntityAI *vehicle) {
  if (_switchRequested) {
    // After the request the display only waits, and ends with code 1 once the real player's unit
    // is out of the switching state, or at once if it never was in it.
    if (!IsRealPlayerSwitching()) EndTeamSwitch(*this, 1);
    return;
  }
  // The action closes the display again, but not during a respawn, where control 2 is disabled
  // too.
  if (!_respawn && GInput().GetActionToDo(UATeamSwitch)) {
    EndTeamSwitch(*this, 2);
    return;
  }
  const bool network = IsNetworkGame();
  // In a network game the display lasts only while the server is in the playing state; in other
  // states it ends with code 2.
  if (!network || NetworkManager::GetInstance().GetServerState() == TeamSwitchPlayingState)
    Display::OnSimulate(vehicle);
  else EndTeamSwitch(*this, 2);
}
