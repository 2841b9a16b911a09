/*
 * Runs boarding, user actions, the gear screen and getting out as step-by-step activities, and
 * registers their types so that saved games can make them again. A method of Man builds an
 * activity and adds it to the man's list; an action context tied to it then turns the start,
 * cancellation and end of a move into events. OnEvent only switches the state, and the next
 * Simulate does that state's work; clearing the state is how these activities end. Getting out has
 * no such states: it counts a fade and returns false once the unit has left.
 */
#include "lib/Soldiers/activities.hpp"

#include "Es/Framework/appInit.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/world.hpp"

namespace {

// A type whose archive makes a new T in its default state.
template <class T> class CreatableActivityType : public ActivityClassTypeInfo {
public:
  using ActivityClassTypeInfo::ActivityClassTypeInfo;
  // The archive is not read here: the object starts out default-built, and its own Serialize fills
  // in the members.
  Ref<Activity> CreateObject(ParamArchive &) const override { return new T(); }
};

// Constructed before the main function, in this order.
const CreatableActivityType<ActivityGetIn> GetInType("GetIn");
const CreatableActivityType<ActivityUIAction> UIActionActivityType("UIAction");
const CreatableActivityType<ActivityGear> GearType("Gear");
const CreatableActivityType<ActivityGetOut> GetOutType("GetOut");

// The animated activities' own transfers start with the base's.
LSError SerializeAnimation(ActivityAnimation &activity, ParamArchive &ar) {
  // The qualified name bypasses virtual dispatch. A plain activity.Serialize(ar) would reach the
  // derived override, which calls this function first, and the two would recurse without end.
  LSError result = activity.ActivityAnimation::Serialize(ar);
  if (result != LSOK) ReportFailedStatement("base::Serialize(ar)");
  return result;
}

void RegisterSavedActivityTypes() {
  RegisterActivityType(&GetInType);
  RegisterActivityType(&UIActionActivityType);
  RegisterActivityType(&GearType);
  RegisterActivityType(&ActivityTypeFadeIn());
  RegisterActivityType(&GetOutType);
}

// Defined below the type objects, because objects in one source file are constructed in order of
// definition: the types exist by the time this registration does.
AppInitRegistration RegisterActivityTypesAtStartUp(ActivityTypesStartUpPriority, &RegisterSavedActivityTypes);

} // namespace

const ActivityClassTypeInfo &ActivityTypeGetIn() { return GetInType; }
const ActivityClassTypeInfo &ActivityTypeUIAction() { return UIActionActivityType; }
const ActivityClassTypeInfo &ActivityTypeGear() { return GearType; }
const ActivityClassTypeInfo &ActivityTypeGetOut() { return GetOutType; }

const ActivityClassTypeInfo &ActivityGetIn::GetTypeInfo() const { return GetInType; }

// Saves refer to a state by its place here, so 3 must stay SimulateFadeOut and 4 SimulateBoard.
// Reordering or inserting entries would make an existing save resume in a different state.
const ActivityGetIn::State::SimulateFunction ActivityGetIn::SimulationTable[5] = {
    &ActivityGetIn::SimulateStart, &ActivityGetIn::SimulateWait, &ActivityGetIn::SimulateApproach,
    &ActivityGetIn::SimulateFadeOut, &ActivityGetIn::SimulateBoard};
const ActivityGetIn::State::DrawFunction ActivityGetIn::DrawTable[2] = {&ActivityGetIn::DrawNone,
                                                                        &ActivityGetIn::DrawFade};

namespace {

// The boarding positions a saved or received activity may name.
bool ActGetInIsBoardingPosition(UIActionType position) {
  // Relies on the order of UIActionType: the boarding values must stay together, with
  // ATGetInCommander first and ATGetInTurret last.
  return position >= ATGetInCommander && position <= ATGetInTurret;
}

// The vehicle's kind of crew position for a boarding position.
GetInPosition ActGetInCrewPosition(UIActionType position) {
  // Positions without a case of their own count as turret seats. ATGetInCommander, for example,
  // passes the range check above and becomes GIPTurret.
  switch (position) {
  case ATGetInDriver:
  case ATGetInPilot:
    return GIPDriver;
  case ATGetInCargo:
    return GIPCargo;
  default:
    return GIPTurret;
  }
}

// Whether the entity is the object the world's camera is on.
bool ActIsCameraOn(const Entity *entity) {
  // The null test on the entity matters: without it, a null entity would match a world whose
  // camera is on no object. A true result also proves GWorld is set, which SimulatePrepare of the
  // user action relies on.
  return entity && GWorld && GWorld->GetCameraOn() == static_cast<const Object *>(entity);
}

constexpr const char *ActGetInSourceFile = "Lib/Soldiers/activities";
constexpr int ActGetInPersonLine = 0;

} // namespace

ActivityGetIn::ActivityGetIn() = default;
ActivityGetIn::~ActivityGetIn() = default;

ActivityGetIn::ActivityGetIn(Transport *vehicle, UIActionType position, Turret *turret, int cargoIndex)
    : _vehicle(vehicle), _position(position), _turret(turret), _cargoIndex(cargoIndex),
      _state(&ActivityGetIn::SimulateStart, &ActivityGetIn::DrawNone) {
  // Asked once here as the vehicle expects; the start state asks again and
  // acts on that answer.
  if (vehicle) (void)AskVehicle(vehicle);
}

Transport *ActivityGetIn::GetVehicle() const { return _vehicle.GetLink(); }

bool ActivityGetIn::AskVehicle(Transport *vehicle) const {
  return vehicle->PrepareGetIn(ActGetInCrewPosition(_position), _turret.GetLink(), _cargoIndex);
}

// An empty name covers a missing type, a negative seat, a turret that is gone and a position
// without a case, such as ATGetInCommander. SimulateStart reads it as "no move to play" and goes
// straight to the fade.
RStringB ActivityGetIn::BoardingMoveName(const Transport &vehicle) const {
  const TransportType *type = vehicle.Type();
  switch (_position) {
  case ATGetInDriver:
  case ATGetInPilot:
    return type ? type->GetGetInAction() : RStringB();
  case ATGetInCargo:
    // A negative index (from a saved game or a peer) names no seat.
    if (!type || _cargoIndex < 0) return RStringB();
    return type->GetCargoGetInAction(_cargoIndex);
  case ATGetInTurret: {
    TurretContext context;
    // The order of the tests counts: context is filled by the lookup, so its turret type is read
    // only after the lookup has succeeded.
    if (!_turret.GetLink() || !vehicle.FindTurretByTurret(_turret.GetLink(), context) || !context._turretType)
      return RStringB();
    return context._turretType->GetGunnerGetInAction();
  }
  default:
    return RStringB();
  }
}

void ActivityGetIn::PreloadWhenCamera(Entity *entity) {
  Transport *vehicle = GetVehicle();
  if (vehicle && ActIsCameraOn(entity)) vehicle->PreloadGetIn(_position);
}

bool ActivityGetIn::Simulate(Entity *entity, float deltaT, int32_t precision) {
  return _state.Simulate(*this, entity, deltaT);
}

void ActivityGetIn::SimulateStart(Entity *entity, float deltaT) {
  Transport *vehicle = GetVehicle();
  // A position that is no boarding type (a damaged save or a peer's
  // message) seats nobody: the activity ends as for a vanished vehicle.
  if (!vehicle || !ActGetInIsBoardingPosition(_position)) {
    _state.Clear();
    return;
  }
  auto *man = dynamic_cast<Person *>(entity);
  // A refusal leaves the start state in place, so the man is put into MAStop and the vehicle is
  // asked again at the next step, until it agrees or disappears.
  if (!AskVehicle(vehicle)) {
    if (man) man->SwitchActionMove(MAStop, nullptr);
    return;
  }
  // Set before the move or the context is touched, since either may send an event that sets the
  // next state. Were the wait state set afterwards, it would overwrite that change and the
  // activity would go on waiting for an event already spent.
  _state.Set(&ActivityGetIn::SimulateWait, &ActivityGetIn::DrawNone);
  Ref<ActionContextBase> context = new ActionContextAnimation(this, MFGetIn);
  RStringB name = BoardingMoveName(*vehicle);
  if (!man) {
    FailedAssertion(ActGetInSourceFile, ActGetInPersonLine, "person");
    return;
  }
  if (name.GetLength() == 0) {
    // No boarding move: the context ends at once, which fades.
    context->OnFinished();
    return;
  }
  man->SwitchActionByName(name, context.GetRef(), true);
}

// Has no exit of its own: the activity moves on when the context reports the start, cancellation
// or end of the move.
void ActivityGetIn::SimulateWait(Entity *entity, float deltaT) { PreloadWhenCamera(entity); }

void ActivityGetIn::SimulateApproach(Entity *entity, float deltaT) {
  // The 0.25 matches the fade rate of 4 a second in SimulateFadeOut: 4 * 0.25 = 1, so the screen
  // is fully black about when the move ends. Change one and the other must follow.
  if (auto *man = dynamic_cast<Man *>(entity); man && man->GetBodyMoveRemainingTime() <= 0.25f)
    _state.Set(&ActivityGetIn::SimulateFadeOut, &ActivityGetIn::DrawFade);
  PreloadWhenCamera(entity);
}

void ActivityGetIn::SimulateFadeOut(Entity *entity, float deltaT) {
  Transport *vehicle = GetVehicle();
  if (vehicle && ActIsCameraOn(entity)) {
    // With steps of 0.05 the fade grows by 0.2, so five steps cover the way from 0 to 1.
    _fadeOut += 4.0f * deltaT;
    vehicle->PreloadGetIn(_position);
  } else {
    // With the camera elsewhere, or the vehicle gone, there is nothing to fade for: the value
    // jumps to full and boarding follows at the next step. This also holds when the camera leaves
    // halfway through.
    _fadeOut = 1.0f;
  }
  if (_fadeOut >= 1.0f) {
    // The last step can overshoot, as in 0.9 + 0.2 = 1.1, and DrawFade passes the value on to the
    // engine. Drawing stays on DrawFade so the screen remains black until the man is seated.
    _fadeOut = 1.0f;
    _state.Set(&ActivityGetIn::SimulateBoard, &ActivityGetIn::DrawFade);
  }
}

// The links are followed again here because the vehicle may have vanished during the fade; then
// nobody is seated. The vehicle hears of the end only after the brain has processed the boarding,
// and the state is cleared in either case, so this runs once.
void ActivityGetIn::SimulateBoard(Entity *entity, float deltaT) {
  Transport *vehicle = GetVehicle();
  auto *man = dynamic_cast<EntityAI *>(entity);
  AIBrain *brain = man ? man->GetBrain() : nullptr;
  if (brain && vehicle) {
    brain->ProcessGetIn(vehicle, _position, _turret.GetLink(), _cargoIndex);
    vehicle->GetInFinished(ActGetInCrewPosition(_position), _turret.GetLink(), _cargoIndex);
  }
  _state.Clear();
}

void ActivityGetIn::DrawFade(Entity *entity) {
  if (GEngine) GEngine->FadeScreen(PackedColor(0xFF000000u), _fadeOut);
}

int ActivityGetIn::OnEvent(const ActivityEvent &event) {
  // Events of another class are ignored.
  const auto *animation = dynamic_cast<const ActivityEventAnimation *>(&event);
  if (!animation) return 0;
  switch (animation->_state) {
  case SStarted:
    _state.Set(&ActivityGetIn::SimulateApproach, &ActivityGetIn::DrawNone);
    break;
  case SCanceled:
    _state.Clear();
    break;
  case SFinished:
    // _fadeOut is kept, not reset. If the approach has already started the fade and it stands at
    // 0.6 when the move ends, it goes on from 0.6.
    _state.Set(&ActivityGetIn::SimulateFadeOut, &ActivityGetIn::DrawFade);
    break;
  }
  return 0;
}

LSError ActivityGetIn::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(SerializeAnimation(*this, ar), "base::Serialize(ar)");
  PAR_CHECK_AS(ar.SerializeRef("vehicle", _vehicle, 1), "ar.SerializeRef(\"vehicle\", _vehicle, 1)");
  PAR_CHECK_AS(ar.SerializeEnum("position", _position, 1, UIActionTypeNames),
               "ar.SerializeEnum(\"position\", _position, 1, UIActionTypeNames)");
  PAR_CHECK_AS(ar.SerializeRef("turret", _turret, 1), "ar.SerializeRef(\"turret\", _turret, 1)");
  // The default -1 means no seat, the same value a new activity starts with, and BoardingMoveName
  // finds no cargo move for it.
  PAR_CHECK_AS(ar.Serialize("cargoIndex", _cargoIndex, 1, -1), "ar.Serialize(\"cargoIndex\", _cargoIndex, 1, -1)");
  PAR_CHECK_AS(ar.SerializeObject("State", _state, 1), "ar.SerializeObject(\"State\", _state, 1)");
  // Saved beside the state, so a fade interrupted at 0.5 continues from there.
  PAR_CHECK_AS(ar.Serialize("fadeOut", _fadeOut, 1), "ar.Serialize(\"fadeOut\", _fadeOut, 1)");
  return LSOK;
}

const ActivityClassTypeInfo &ActivityUIAction::GetTypeInfo() const { return UIActionActivityType; }

const ActivityUIAction::State::SimulateFunction ActivityUIAction::SimulationTable[3] = {
    &ActivityUIAction::SimulateIdle, &ActivityUIAction::SimulatePrepare, &ActivityUIAction::SimulatePerform};
const ActivityUIAction::State::DrawFunction ActivityUIAction::DrawTable[1] = {&ActivityUIAction::DrawNone};

ActivityUIAction::ActivityUIAction() = default;
ActivityUIAction::ActivityUIAction(Action *action)
    : _action(action), _state(&ActivityUIAction::SimulatePrepare, &ActivityUIAction::DrawNone) {}
ActivityUIAction::~ActivityUIAction() = default;

bool ActivityUIAction::Simulate(Entity *entity, float deltaT, int32_t precision) {
  return _state.Simulate(*this, entity, deltaT);
}

// The action runs in the activity's own step, not inside the event that reported the end of the
// move. Without a brain or an action nothing is processed, but the state is cleared all the same,
// so there is no second try.
void ActivityUIAction::SimulatePerform(Entity *entity, float deltaT) {
  auto *person = dynamic_cast<EntityAI *>(entity);
  AIBrain *brain = person ? person->GetBrain() : nullptr;
  if (brain && _action) _action->Process(brain);
  _state.Clear();
}

int ActivityUIAction::OnEvent(const ActivityEvent &event) {
  const auto *animation = dynamic_cast<const ActivityEventAnimation *>(&event);
  if (!animation) return 0;
  // A started move changes nothing: the preparation simply continues until the move is cancelled
  // or finishes.
  if (animation->_state == SCanceled) _state.Clear();
  else if (animation->_state == SFinished) _state.Set(&ActivityUIAction::SimulatePerform, &ActivityUIAction::DrawNone);
  return 0;
}

LSError ActivityUIAction::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(SerializeAnimation(*this, ar), "base::Serialize(ar)");
  // Loaded as the kind its saved type names, so a weapon action keeps its
  // weapon.
  PAR_CHECK_AS(SerializeAction(ar, "action", _action, 1), "ar.Serialize(\"action\", _action, 1)");
  PAR_CHECK_AS(ar.SerializeObject("state", _state, 1), "ar.SerializeObject(\"state\", _state, 1)");
  return LSOK;
}

int TakenWeaponPreloadLevel(const LODShape &model, int cameraType) {
  if (cameraType != World::CamInternal) return 0;
  // A negative result means the model has no such level. Level 0 then replaces it, which exists
  // because the caller has already turned away models without levels.
  const int level = model.FindLevelByResolution(1100.0f);
  return level >= 0 ? level : 0;
}

void ActivityUIAction::SimulatePrepare(Entity *entity, float deltaT) {
  // The camera test also guards the GWorld access further down, which has no null check of its
  // own.
  if (!_action || !ActIsCameraOn(entity)) return;
  if (_action->GetType() != ATTakeWeapon && _action->GetType() != ATTakeDropWeapon) return;
  const auto *taking = dynamic_cast<const ActionWeapon *>(_action.GetRef());
  if (!taking || taking->GetWeapon().GetLength() == 0) return;
  // The local reference keeps the weapon type alive while the model pointer taken from it is in
  // use.
  Ref<WeaponType> weapon = WeaponTypes().New(taking->GetWeapon().Data());
  LODShapeWithShadow *model = weapon ? weapon->GetModel() : nullptr;
  if (!model || model->NLevels() <= 0) return;
  const int level = TakenWeaponPreloadLevel(*model, GWorld->GetCameraTypeBlended());
  // Requested until loaded; once it is, its textures are asked for while
  // the level is held.
  if (!model->CheckLevelLoaded(level, true)) return;
  ShapeUsedLock lock(model, level);
  if (lock) (void)lock->PrepareTextures(0.0f);
}

const ActivityClassTypeInfo &ActivityGear::GetTypeInfo() const { return GearType; }

const ActivityGear::State::SimulateFunction ActivityGear::SimulationTable[3] = {
    &ActivityGear::SimulateIdle, &ActivityGear::SimulatePrepare, &ActivityGear::SimulateOpen};
const ActivityGear::State::DrawFunction ActivityGear::DrawTable[1] = {&ActivityGear::DrawNone};

ActivityGear::ActivityGear() = default;

ActivityGear::ActivityGear(AIBrain *unit, EntityAI *target)
    : _unit(unit), _target(target), _state(&ActivityGear::SimulatePrepare, &ActivityGear::DrawNone) {
  // Must come after the initializers, since it reads both the unit and the target links.
  PrepareDisplay();
}

// A display still held was never shown: it goes with the activity.
ActivityGear::~ActivityGear() = default;

AIBrain *ActivityGear::GetUnit() const { return _unit.GetLink(); }

void ActivityGear::PrepareDisplay() {
  AIBrain *unit = GetUnit();
  // Returning here leaves a display that is already held untouched.
  if (!unit || !unit->IsAILocal()) return;
  EntityAI *target = GetTarget();
  Ref<DisplayGear> display;
  // Man is tested first because a man is a target too and would otherwise get the container's
  // display. The cast of a null target gives null, so that case falls through to the unit's own
  // gear.
  if (dynamic_cast<Man *>(target)) display = CreateDisplayGearBody(unit, target);
  else if (target) display = CreateDisplayGearOnContainer(unit, target);
  else display = CreateDisplayGear(unit, GearDisplayResource);
  // Each preparation makes a new display; the one held before goes.
  _display = std::move(display);
}

bool ActivityGear::Simulate(Entity *entity, float deltaT, int32_t precision) {
  return _state.Simulate(*this, entity, deltaT);
}

void ActivityGear::SimulatePrepare(Entity *entity, float deltaT) {
  // Asked so the display loads its controls; it is shown in any case.
  if (_display) (void)_display->IsReady();
}

void ActivityGear::SimulateOpen(Entity *entity, float deltaT) {
  // The only place the display leaves the activity: taken out before the
  // world is asked, so the activity never holds a display the world shows.
  Ref<DisplayGear> display = std::move(_display);
  // Leaves the member empty whatever the move above left in it, so GetDisplay returns null from
  // here on.
  _display = nullptr;
  if (display && GWorld) {
    GWorld->DestroyUserDialog();
    // Should another dialog still be open, the world refuses it, and the
    // display goes when this step ends.
    (void)GWorld->SetUserDialog(display.GetRef());
  }
  _state.Clear();
}

int ActivityGear::OnEvent(const ActivityEvent &event) {
  const auto *animation = dynamic_cast<const ActivityEventAnimation *>(&event);
  if (!animation) return 0;
  if (animation->_state == SCanceled) {
    _state.Clear();
    // Ended without opening: the prepared display is never shown.
    _display = nullptr;
  } else if (animation->_state == SFinished) {
    _state.Set(&ActivityGear::SimulateOpen, &ActivityGear::DrawNone);
  }
  return 0;
}

LSError ActivityGear::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(SerializeAnimation(*this, ar), "base::Serialize(ar)");
  PAR_CHECK_AS(ar.SerializeRef("Unit", _unit, 1), "ar.SerializeRef(\"Unit\", _unit, 1)");
  PAR_CHECK_AS(ar.SerializeRef("Target", _target, 1), "ar.SerializeRef(\"Target\", _target, 1)");
  PAR_CHECK_AS(ar.SerializeObject("state", _state, 1), "ar.SerializeObject(\"state\", _state, 1)");
  // The references are found in the second pass; the display is made then.
  if (ar.IsLoading() && ar.GetPass() == 2) PrepareDisplay();
  return LSOK;
}

const ActivityClassTypeInfo &ActivityGetOut::GetTypeInfo() const { return GetOutType; }

ActivityGetOut::ActivityGetOut() = default;
ActivityGetOut::ActivityGetOut(AIBrain *unit) : _unit(unit) {}
// An activity destroyed in mid-fade still holds its lock on the level, which is given back here.
// After a completed fade ReleaseLevel finds nothing left to do.
ActivityGetOut::~ActivityGetOut() { ReleaseLevel(); }

AIBrain *ActivityGetOut::GetUnit() const { return _unit.GetLink(); }

LSError ActivityGetOut::Serialize(ParamArchive &ar) {
  // Getting out derives directly from EntityActivity, so it does not go through SerializeAnimation
  // as the other three do.
  PAR_CHECK_AS(Activity::Serialize(ar), "base::Serialize(ar)");
  PAR_CHECK_AS(ar.Serialize("eject", _eject, 0, false), "ar.Serialize(\"eject\", _eject, 0, false)");
  return LSOK;
}

void ActivityGetOut::ReleaseLevel() {
  // Unlocking needs the pointer, so it comes before the reference is dropped. With no level held
  // both steps do nothing, and repeated calls cannot unlock twice.
  if (_heldLevel) _heldLevel->Unlock();
  _heldLevel.Free();
}

bool ActivityGetOut::Simulate(Entity *entity, float deltaT, int32_t precision) {
  auto *vehicle = dynamic_cast<Transport *>(entity);
  AIBrain *unit = GetUnit();
  // Asked at each step, not just the first: if the vehicle stops being ready during the fade,
  // _fade keeps its value and goes on growing once the vehicle agrees again.
  if (unit && vehicle && !vehicle->PrepareGetOut(unit)) return true;
  if (unit && GWorld && GWorld->GetCameraOnBrain() == unit) {
    // With steps of 0.1 the fade runs 0.3, 0.6, 0.9, 1.2, so the unit leaves in the fourth step.
    _fade += 3.0f * deltaT;
    if (Person *person = CastToPerson(unit->GetPerson()))
      person->SwitchCameraType(NonGunnerCameraType(GWorld->GetCameraType()));
    LODShapeWithShadow *model = vehicle ? vehicle->GetShape() : nullptr;
    // The test for a held level allows one Lock for the whole fade, to match the single Unlock in
    // ReleaseLevel. If the model has no loaded reference yet, the next step tries again.
    if (!_heldLevel && model && model->NLevels() > 0 && model->LevelRef(0)) {
      _heldLevel = model->LevelRef(0);
      _heldLevel->Lock();
    }
  } else {
    _fade = 1.0f;
  }
  if (_fade < 1.0f) return true;
  ReleaseLevel();
  if (unit) {
    // _unit is only a weak link, and leaving may drop other references to the brain. This one
    // keeps it alive for the GetOutFinished call below.
    Ref<AIBrain> held = unit;
    unit->LeaveVehicle(_eject, false, VZero);
    if (vehicle) vehicle->GetOutFinished(unit);
  }
  return false;
}

void ActivityGetOut::Draw(Entity *entity) {
  AIBrain *unit = GetUnit();
  // The same camera condition as in Simulate, so a unit the camera does not follow never darkens
  // the screen.
  if (!unit || !GWorld || GWorld->GetCameraOnBrain() != unit || !GEngine) return;
  GEngine->FadeScreen(PackedColor(0xFF000000u), _fade);
}

void Man::StartGetInActivity(EntityAI *vehicle, int position, Turret *turret, int cargoIndex) {
  // An entity that is no Transport becomes null, and the activity then ends at its first step. The
  // position is cast unchecked, as SimulateStart tests its range before using it for a move.
  auto *transport = dynamic_cast<Transport *>(vehicle);
  _activities.Add(
      Ref<EntityActivity>(new ActivityGetIn(transport, static_cast<UIActionType>(position), turret, cargoIndex)));
}

float Man::GetBodyMoveRemainingTime() const {
  const MovesTypeMan *type = GetMovesType();
  // Without a moves type the answer is 0, which SimulateApproach takes as a move about to end, so
  // the fade begins at once.
  return type ? _moves.GetRemainingTime(*type) : 0.0f;
}

// The returned context is a new counted object that nothing here holds, so the caller must take it
// into a Ref. The activity stays alive through the man's list. Without an action the context
// carries ATNone and the activity has nothing to perform.
ActionContextBase *Man::StartUIActionActivity(const UIAction &action) {
  Action *act = action.action.GetRef();
  Ref<ActivityUIAction> activity = new ActivityUIAction(act);
  _activities.Add(Ref<EntityActivity>(activity.GetRef()));
  return new ActionContextUIAction(activity.GetRef(), MFUIAction, act ? act->GetType() : ATNone);
}

Ref<ActionContextUIAction> Man::CreateGearContext(const UIAction &action) {
  Action *act = action.action.GetRef();
  // The constructor already prepares the display, so its controls can load while the move plays. A
  // null target, from a missing action or one without a target, selects the unit's own gear.
  Ref<ActivityGear> activity = new ActivityGear(GetBrain(), act ? act->GetTarget() : nullptr);
  _activities.Add(Ref<EntityActivity>(activity.GetRef()));
  return new ActionContextUIAction(activity.GetRef(), MFUIAction, act ? act->GetType() : ATNone);
}
