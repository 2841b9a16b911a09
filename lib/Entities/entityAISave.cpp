// The saved state of AI entities and of the user actions scripts added to
// them. A reduced archive (0x10000 in the upper 16 bits of the version)
// keeps only what a world's objects need to come back: the type, the
// destruction, the supply store, the user's stop and the variable name.
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

namespace EntityAISaveStatement {
// These texts go to PAR_CHECK_AS beside the call they describe and are never used as archive keys.
// The keys are the literals in the Serialize calls further down, so a changed key needs its text
// changed here by hand, and a changed text leaves the saved format as it is.
constexpr const char *Base = "base::Serialize(ar)";
constexpr const char *Type = "ar.Serialize(\"type\", type, 1)";
constexpr const char *MoveOut = "ar.Serialize(\"moveOut\", moveOut, 1, false)";
constexpr const char *StratGoToPos = "::Serialize(ar, \"stratGoToPos\", _stratGoToPos, 1, VZero)";
constexpr const char *LimitSpeed = "ar.Serialize(\"limitSpeed\", _limitSpeed, 1, 0)";
constexpr const char *IsDead = "ar.Serialize(\"isDead\", _isDead, 1, false)";
constexpr const char *WhenDestroyed = "ar.Serialize(\"whenDestroyed\", _whenDestroyed, 1, TIME_MAX)";
constexpr const char *AllowDamage = "ar.Serialize(\"allowDamage\", _allowDamage, 1, true)";
constexpr const char *SensorColID = "ar.Serialize(\"sensorColID\", _sensorColID, 1, -1)";
constexpr const char *LandContact = "ar.Serialize(\"landContact\", _landContact, 1, false)";
constexpr const char *ObjectContact = "ar.Serialize(\"objectContact\", _objectContact, 1, false)";
constexpr const char *WaterContact = "ar.Serialize(\"waterContact\", _waterContact, 1)";
constexpr const char *InFormation = "ar.Serialize(\"inFormation\", _inFormation, 1, true)";
constexpr const char *IsStopped = "ar.Serialize(\"isStopped\", _isStopped, 1, false)";
constexpr const char *UpsideDown = "ar.Serialize(\"upsideDown\", _isUpsideDown, 1, false)";
constexpr const char *NextUserActionId = "ar.Serialize(\"nextUserActionId\", _nextUserActionId, 1, 0)";
constexpr const char *UserActions = "ar.Serialize(\"UserActions\", _userActions, 1)";
// One text serves the whole loop over the events, so it does not tell which event's array was
// being transferred. PositionsHistory below is shared by its loop in the same way.
constexpr const char *EventHandlers = "ar.SerializeArray(name, _eventHandlers[i], 1)";
constexpr const char *Variables = "ar.Serialize(\"Variables\", _vars, 1)";
constexpr const char *ObjectTextures = "ar.SerializeArray(\"setObjectTextures\", textures, 0)";
constexpr const char *Supply = "ar.Serialize(\"Supply\", *_supply, 1)";
constexpr const char *SupplyUnits = "ar.SerializeRefs(\"SupplyUnits\", _supply->_suppliedUnits, 1)";
constexpr const char *UserStopped = "ar.Serialize(\"userStopped\", _userStopped, 1, false)";
constexpr const char *VarName = "ar.Serialize(\"varName\", _varName, 1, \"\")";

// From here to WeaponsState the texts belong to EntityAIFull::Serialize, while Base above is used
// by both entity classes.
constexpr const char *AttackTarget = "ar.SerializeRef(\"attackTarget\", _attackTarget, 1)";
constexpr const char *AttackAggressivePos = "::Serialize(ar, \"attackAggresivePos\", _attackAggresivePos, 1, VZero)";
constexpr const char *AttackEconomicalPos = "::Serialize(ar, \"attackEconomicalPos\", _attackEconomicalPos, 1, VZero)";
constexpr const char *FireState = "ar.SerializeEnum(\"fireState\", _fireState, 1, FireDone)";
constexpr const char *FireStateDelay = "ar.Serialize(\"fireStateDelay\", _fireStateDelay, 1)";
constexpr const char *LastShotAtAssignedTarget =
    "ar.Serialize(\"lastShotAtAssignedTarget\", _lastShotAtAssignedTarget, 1, 0)";
constexpr const char *NewTargetsTime = "ar.Serialize(\"newTargetsTime\", _newTargetsTime, 1, Glob.time)";
constexpr const char *TrackTargetsTimeEn = "ar.Serialize(\"trackTargetsTimeEn\", _trackTargetsTime[0], 1, Glob.time)";
constexpr const char *TrackTargetsTimeFr = "ar.Serialize(\"trackTargetsTimeFr\", _trackTargetsTime[2], 1, Glob.time)";
constexpr const char *CameraInterest = "ar.Serialize(\"cameraInterest\", _cameraInterest, 1, 0)";
constexpr const char *PositionsHistory = "::Serialize(ar, name, _positionsHistory[i], 1, VZero)";
constexpr const char *NextPositionToHistory = "ar.Serialize(\"nextPositionToHistory\", _nextPositionToHistory, 1, 0)";
constexpr const char *LastMoved = "ar.Serialize(\"lastMoved\", _lastMoved, 1, 0)";
constexpr const char *NextSampleIndex = "ar.Serialize(\"nextSampleIndex\", _nextSampleIndex, 1, 0)";
constexpr const char *LastWantedUpdate = "ar.SerializeTime(\"lastWantedUpdate\", _lastWantedUpdate, 1)";
constexpr const char *LastWantedPosition = "::Serialize(ar, \"lastWantedPosition\", _lastWantedPosition, 1, VZero)";
constexpr const char *UseSuppressiveFire = "ar.SerializeEnum(\"useSuppressiveFire\", _useSuppressiveFire, 1, No)";
constexpr const char *WeaponsState = "_weaponsState.Serialize(this, ar)";

constexpr const char *ActionId = "ar.Serialize(\"id\", _id, 1)";
constexpr const char *ActionText = "ar.Serialize(\"text\", _text, 1, \"\")";
constexpr const char *ActionScript = "ar.Serialize(\"script\", _script, 1, \"\")";
constexpr const char *ActionParam = "ar.Serialize(\"param\", _param, 1)";
constexpr const char *ActionPriority = "ar.Serialize(\"priority\", _priority, 1, 0)";
constexpr const char *ActionShowWindow = "ar.Serialize(\"showWindow\", _showWindow, 1, true)";
constexpr const char *ActionHideOnUse = "ar.Serialize(\"hideOnUse\", _hideOnUse, 1, false)";
constexpr const char *ActionShortcut = "ar.Serialize(\"shortcut\", _shortcut, 1, -1)";
constexpr const char *ActionCondition = "ar.Serialize(\"condition\", _condition, 1, \"\")";
} // namespace EntityAISaveStatement

// Only the upper half of the version is compared, and only the exact value 1 there means reduced.
// Version 0x10005 masks to 0x10000 and is reduced; 0x00005 masks to 0 and 0x20005 to 0x20000, and
// both count as full.
bool IsFullAIArchive(const ParamArchive &ar) { return (ar.GetArVersion() & 0xFFFF0000) != 0x10000; }

// Runs a transfer with the archive's parameters on the given ones.
template <class Transfer> LSError WithArchiveParams(ParamArchive &ar, void *params, Transfer transfer) {
  // The archive carries one parameter pointer at a time, so the caller's pointer is kept here and
  // put back below. This lets calls nest, as when an entity is itself serialized under someone
  // else's parameters.
  void *previous = ar.GetParams();
  ar.SetParams(params);
  // The result is held rather than returned at once, so a failed transfer also restores the
  // previous parameters.
  const LSError result = transfer();
  ar.SetParams(previous);
  return result;
}

// The reference to a target record: its object's reference (nothing for
// none); loaded in the second pass (no class loads as none).
LSError SerializeTargetLink(ParamArchive &ar, const char *name, LLink<Target> &link) {
  ParamArchive arRef;
  if (ar.IsSaving()) {
    Target *target = link.GetLink();
    // No target writes no class at all and is not an error. The missing class is what the load
    // below turns back into an empty link.
    if (!target) return LSOK;
    if (!ar.OpenSubclass(name, arRef, true)) {
      ar.OnError(ar.NoEntryError(), name);
      return ar.NoEntryError();
    }
    // The subclass is closed before the result is returned, so an error from SaveRef does not
    // leave it open.
    const LSError result = target->SaveRef(arRef);
    ar.CloseSubclass(arRef);
    return result;
  }
  // The first pass leaves the link untouched, so the target must not be relied on until the second
  // pass is over.
  if (ar.GetPass() != 2) return LSOK;
  if (!ar.OpenSubclass(name, arRef)) {
    // Clearing matters when the entity held a target before the load: without it the old link
    // would survive an archive that says there was none.
    link = nullptr;
    return LSOK;
  }
  link = Target::LoadRef(arRef);
  ar.CloseSubclass(arRef);
  return LSOK;
}

} // namespace

namespace AISave = EntityAISaveStatement;

LSError EntityUserAction::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("id", id, 1), AISave::ActionId);
  PAR_CHECK_AS(ar.Serialize("text", text, 1, RString()), AISave::ActionText);
  PAR_CHECK_AS(ar.Serialize("script", script, 1, RString()), AISave::ActionScript);
  // The parameter is a script value, so it is transferred with the global game state as the
  // archive's parameters, like the entity's variables in EntityAI::Serialize. It has no default,
  // unlike the text and script around it.
  PAR_CHECK_AS(WithArchiveParams(ar, &GlobalGameState(), [&] { return ar.SerializeObject("param", param, 1); }),
               AISave::ActionParam);
  PAR_CHECK_AS(ar.Serialize("priority", priority, 1, 0.0f), AISave::ActionPriority);
  PAR_CHECK_AS(ar.Serialize("showWindow", showWindow, 1, true), AISave::ActionShowWindow);
  PAR_CHECK_AS(ar.Serialize("hideOnUse", hideOnUse, 1, false), AISave::ActionHideOnUse);
  PAR_CHECK_AS(ar.Serialize("shortcut", shortcut, 1, int32_t(-1)), AISave::ActionShortcut);
  PAR_CHECK_AS(ar.Serialize("condition", condition, 1, RString()), AISave::ActionCondition);
  // Compiling has to follow the read of the condition text above. It is done in the first pass
  // only, so the second pass does not repeat it.
  if (ar.IsLoading() && ar.GetPass() == 1) CompileCondition();
  return LSOK;
}

LSError EntityAI::Serialize(ParamArchive &ar) {
  const bool full = IsFullAIArchive(ar);
  // False while saving and in the second loading pass. It guards the steps that must happen once
  // per load, such as replacing the supply store, which would throw away loaded contents if it ran
  // again.
  const bool firstPass = ar.IsLoading() && ar.GetPass() == 1;

  PAR_CHECK_AS(Entity::Serialize(ar), AISave::Base);

  if (ar.IsSaving()) {
    // The type name is written here but not read back by this method. An entity without a held
    // type writes an empty name.
    RString type = _heldType ? _heldType->GetName() : RString();
    PAR_CHECK_AS(ar.Serialize("type", type, 1), AISave::Type);
  }

  if (full) {
    if (ar.IsSaving() && _moveOutState == MOMovingOut)
      FailedAssertion(EntityAISource::File, EntityAISource::MoveOutSaveLine, EntityAISource::MoveOutSaveExpression);
    // The state is reduced to a flag, so a load yields only MOIn or MOMovedOut. A state between
    // the two cannot come back, which is why saving during MOMovingOut is asserted against above.
    bool moveOut = _moveOutState > MOIn;
    PAR_CHECK_AS(ar.Serialize("moveOut", moveOut, 1, false), AISave::MoveOut);
    if (firstPass) _moveOutState = moveOut ? MOMovedOut : MOIn;
    PAR_CHECK_AS(::Serialize(ar, "stratGoToPos", _stratGoToPos, 1, VZero), AISave::StratGoToPos);
    PAR_CHECK_AS(ar.Serialize("limitSpeed", _limitSpeed, 1, 0.0f), AISave::LimitSpeed);
  }

  PAR_CHECK_AS(ar.Serialize("isDead", _dead, 1, false), AISave::IsDead);
  // Without the key the time reads as Never, so the entity does not count as having a destruction
  // time.
  PAR_CHECK_AS(ar.SerializeTime("whenDestroyed", _whenDestroyed, 1, Time::Never()), AISave::WhenDestroyed);

  if (full) {
    PAR_CHECK_AS(ar.Serialize("allowDamage", _allowDamage, 1, true), AISave::AllowDamage);
    PAR_CHECK_AS(ar.Serialize("sensorColID", _sensorColID, 1, int32_t(-1)), AISave::SensorColID);
    // A column the world's sensor matrix does not have would read another
    // entity's column: the world registers the entity again instead.
    if (firstPass) {
      // Without a world there are no columns, so any loaded index becomes -1. With 8 columns,
      // index 7 is kept and 8 is reset.
      const int columns = GWorld ? GWorld->SensorsMap().Size() : 0;
      if (_sensorColID < 0 || _sensorColID >= columns) _sensorColID = -1;
    }
    PAR_CHECK_AS(ar.Serialize("landContact", _landContact, 1, false), AISave::LandContact);
    PAR_CHECK_AS(ar.Serialize("objectContact", _objectContact, 1, false), AISave::ObjectContact);
    // The water contact has a key of its own, always written; older
    // archives held it as a second "objectContact", which reads as the
    // object contact.
    if (ar.IsSaving() || ar.HasMember("waterContact")) {
      PAR_CHECK_AS(ar.Serialize("waterContact", _waterContact, 1), AISave::WaterContact);
    } else if (firstPass) {
      // This copy needs the object contact already read, so the two transfers above must stay in
      // this order.
      _waterContact = _objectContact;
    }
    PAR_CHECK_AS(ar.Serialize("inFormation", _inFormation, 1, true), AISave::InFormation);
    PAR_CHECK_AS(ar.Serialize("isStopped", _isStopped, 1, false), AISave::IsStopped);
    PAR_CHECK_AS(ar.Serialize("upsideDown", _isUpsideDown, 1, false), AISave::UpsideDown);
    PAR_CHECK_AS(ar.Serialize("nextUserActionId", _nextUserActionId, 1, int32_t(0)), AISave::NextUserActionId);
    PAR_CHECK_AS(ar.SerializeArray("UserActions", _userActions, 1), AISave::UserActions);
    const EnumNameEntry *events = EntityEventNames();
    for (int i = 0; i < EntityEventCount; ++i) {
      // The key is built from the event's name, as "EventHandlers" followed by that name. The name
      // table is therefore part of the saved format: after renaming an event, handlers saved under
      // the old name are no longer found.
      const RString name = RString("EventHandlers") + RString(events[i].name.Data());
      MarkOwnHandlers(i);
      PAR_CHECK_AS(ar.SerializeArray(name.Data(), _eventHandlers[i], 1), AISave::EventHandlers);
      SettleOwnHandlers(i);
    }
    // A saved game without the entity's variables is fine.
    if (ar.IsSaving() || ar.HasMember("Variables")) {
      if (!_vars._enabledSerialization)
        FailedAssertion(EntityAISource::File, EntityAISource::VariablesLine, EntityAISource::VariablesExpression);
      PAR_CHECK_AS(WithArchiveParams(ar, &GlobalGameState(), [&] { return _vars.Serialize(ar); }), AISave::Variables);
    }
    if (ar.IsSaving()) {
      AutoArray<RString> textures;
      // A slot without a texture is saved as an empty name so the later ones keep their index.
      // Textures in slots 0 and 2 give three names with the middle one empty, and the load then
      // sets slot 1 to null.
      for (int i = 0; i < _objectTextures.Size(); ++i)
        textures.Add(_objectTextures[i] ? RString(_objectTextures[i]->GetName().Data()) : RString());
      PAR_CHECK_AS(ar.SerializeArray("setObjectTextures", textures, 0), AISave::ObjectTextures);
    } else if (firstPass) {
      AutoArray<RString> textures;
      PAR_CHECK_AS(ar.SerializeArray("setObjectTextures", textures, 0), AISave::ObjectTextures);
      // Names beyond the type's hidden selections have nothing to go to.
      const EntityAIType *type = GetAIType();
      // An entity without a type has no selections, so none of the names is applied. With 2
      // selections and 3 saved names, the third is dropped.
      const int selections = type ? type->GetHiddenSelectionCount() : 0;
      for (int i = 0; i < textures.Size() && i < selections; ++i)
        SetObjectTexture(i, textures[i].IsEmpty() ? nullptr : GlobLoadTexture(textures[i].Data()).GetRef());
    }
  }

  // The store held before the load is detached and dropped even if the archive has none, so an
  // entity saved without supply ends up without it.
  if (firstPass && _supply) {
    _supply->Detach();
    _supply.reset();
  }
  // The new store is empty and is filled just below. It stays for the second pass, where the same
  // block runs again on it. When saving without a store, neither key is written.
  if (firstPass && ar.HasMember("Supply")) _supply = std::make_unique<::Supply>(this);
  if (_supply) {
    // Here the parameters are the entity itself, not the game state. The supplied units that
    // follow are written beside the "Supply" class, not inside it.
    PAR_CHECK_AS(WithArchiveParams(ar, this, [&] { return ar.SerializeObject("Supply", *_supply, 1); }), AISave::Supply);
    PAR_CHECK_AS(ar.SerializeRefs("SupplyUnits", _supply->SuppliedUnits(), 1), AISave::SupplyUnits);
  }

  PAR_CHECK_AS(ar.Serialize("userStopped", _userStopped, 1, false), AISave::UserStopped);
  PAR_CHECK_AS(ar.Serialize("varName", _varName, 1, RString()), AISave::VarName);

  // This position has no key of its own; it is taken afresh from the entity's position in both
  // loading passes.
  if (ar.IsLoading()) _coarsePosition = GetPosition();
  return LSOK;
}

LSError EntityAIFull::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(EntityAI::Serialize(ar), AISave::Base);

  if (IsFullAIArchive(ar)) {
    // The current time is the default for the target timers below, so an archive without them
    // starts those timers at the moment of loading.
    const Time now(Glob().time);
    PAR_CHECK_AS(SerializeTargetLink(ar, "attackTarget", _attackTarget), AISave::AttackTarget);
    // The key differs from the member's name by one letter. Archives hold the key as spelled here;
    // altering it would make the position in existing ones read as VZero.
    PAR_CHECK_AS(::Serialize(ar, "attackAggresivePos", _attackAggressivePos, 1, VZero), AISave::AttackAggressivePos);
    PAR_CHECK_AS(::Serialize(ar, "attackEconomicalPos", _attackEconomicalPos, 1, VZero), AISave::AttackEconomicalPos);
    // The enum travels through an integer that starts with the member's present value. That value
    // is what gets saved, and it is handed back unchanged if a pass reads nothing.
    int32_t fireState = _fireState;
    PAR_CHECK_AS(SerializeEnumInTable(ar, "fireState", fireState, 1, FireStateNames(), FireDone), AISave::FireState);
    _fireState = FireStateValue(fireState);
    PAR_CHECK_AS(ar.SerializeTime("fireStateDelay", _fireStateDelay, 1), AISave::FireStateDelay);
    PAR_CHECK_AS(ar.SerializeTime("lastShotAtAssignedTarget", _lastShotAtAssignedTarget, 1, Time(0)),
                 AISave::LastShotAtAssignedTarget);
    PAR_CHECK_AS(ar.SerializeTime("newTargetsTime", _newTargetsTime, 1, now), AISave::NewTargetsTime);
    PAR_CHECK_AS(ar.SerializeTime("trackTargetsTimeEn", _trackTargetsTime[TrackEnemy], 1, now), AISave::TrackTargetsTimeEn);
    PAR_CHECK_AS(ar.SerializeTime("trackTargetsTimeFr", _trackTargetsTime[TrackFriendly], 1, now),
                 AISave::TrackTargetsTimeFr);
    PAR_CHECK_AS(ar.Serialize("cameraInterest", _cameraInterest, 1, 0.0f), AISave::CameraInterest);
    for (int i = 0; i < PositionsHistoryLength; ++i) {
      char name[32];
      // The keys run from positionsHistory0 upwards. The 16 letters, at most 11 characters of
      // number and the terminator make 28, which fits the 32 bytes. If the history grows, entries
      // an older archive lacks read as VZero.
      std::snprintf(name, sizeof name, "positionsHistory%d", i);
      PAR_CHECK_AS(::Serialize(ar, name, _positionsHistory[i], 1, VZero), AISave::PositionsHistory);
    }
    PAR_CHECK_AS(ar.SerializeTime("nextPositionToHistory", _nextPositionToHistory, 1, Time(0)),
                 AISave::NextPositionToHistory);
    PAR_CHECK_AS(ar.SerializeTime("lastMoved", _lastMoved, 1, Time(0)), AISave::LastMoved);
    PAR_CHECK_AS(ar.Serialize("nextSampleIndex", _nextSampleIndex, 1, int32_t(0)), AISave::NextSampleIndex);
    // The index picks a slot of the history: a loaded one outside it starts
    // the history over.
    if (_nextSampleIndex < 0 || _nextSampleIndex >= PositionsHistoryLength) _nextSampleIndex = 0;
    int32_t suppressive = _useSuppressiveFire;
    PAR_CHECK_AS(SerializeEnumInTable(ar, "useSuppressiveFire", suppressive, 1, SuppressiveFireNames(),
                                      SuppressiveFireNo),
                 AISave::UseSuppressiveFire);
    _useSuppressiveFire = SuppressiveFire(suppressive);
    // When the pilot last moved the brain's wanted position, and where to:
    // it moves it again half a second later at the soonest, so a loaded
    // entity keeps the rhythm of the saved one.
    PAR_CHECK_AS(ar.SerializeTime("lastWantedUpdate", _lastWantedUpdate, 1, Time(Time::EarliestMs)),
                 AISave::LastWantedUpdate);
    PAR_CHECK_AS(::Serialize(ar, "lastWantedPosition", _lastWantedPosition, 1, VZero), AISave::LastWantedPosition);
  }

  // This stands outside the test for a full archive, so the weapons state is also called for
  // reduced ones and has to handle both kinds itself.
  PAR_CHECK_AS(_weaponsState.Serialize(this, ar), AISave::WeaponsState);
  return LSOK;
}
