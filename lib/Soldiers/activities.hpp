#pragma once
// The soldiers' activities: the five activity types with their names, the
// three animated activities of a man (boarding, gear and user actions),
// the vehicle's get-out, and the start-up registration of the types that
// saved games load ("GetIn", "UIAction", "Gear", "FadeIn" and "GetOut").

#include "El/ParamArchive/activityTypes.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/entityActivity.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"

class AIBrain;


// Getting into a vehicle: the man asks the vehicle, plays its boarding
// move, fades the player's screen to black near the move's end and takes
// the seat. The states, in the order of the simulation table (a saved
// form): start, wait, approach, fade out, board; draws: none, fade.
class ActivityGetIn : public ActivityAnimation {
public:
  using State = ActivityState<ActivityGetIn>;

  // A loaded activity: it ends at its first step unless the archive gives
  // a state.
  ActivityGetIn();
  // In the start state; asks the vehicle once (the answer is not used).
  ActivityGetIn(Transport *vehicle, UIActionType position, Turret *turret, int cargoIndex);
  ~ActivityGetIn() override;

  const ActivityClassTypeInfo &GetTypeInfo() const override;
  // "vehicle", "position" (by name), "turret", "cargoIndex", "State",
  // "fadeOut" after the base's.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // SStarted: approach; SCanceled: the end; SFinished: fade out.
  int OnEvent(const ActivityEvent &event) override;
  bool Simulate(Entity *entity, float deltaT, int32_t precision) override;
  void Draw(Entity *entity) override { _state.Draw(*this, entity); }
  bool LocksMovement(const Entity *entity) const override { return true; }

  void SimulateStart(Entity *entity, float deltaT);
  void SimulateWait(Entity *entity, float deltaT);
  void SimulateApproach(Entity *entity, float deltaT);
  void SimulateFadeOut(Entity *entity, float deltaT);
  void SimulateBoard(Entity *entity, float deltaT);
  void DrawNone(Entity *entity) {}
  void DrawFade(Entity *entity);

  static const State::SimulateFunction SimulationTable[5];
  static const State::DrawFunction DrawTable[2];

  Transport *GetVehicle() const;
  UIActionType GetPosition() const { return _position; }
  int GetCargoIndex() const { return _cargoIndex; }
  float GetFadeOut() const { return _fadeOut; }
  const State &GetState() const { return _state; }

private:
  // The vehicle's answer whether the man may board now.
  bool AskVehicle(Transport *vehicle) const;
  // The boarding move's action name for the position; empty for none.
  RStringB BoardingMoveName(const Transport &vehicle) const;
  // The view of the position preloaded while the man is the camera's.
  void PreloadWhenCamera(Entity *entity);

  SoftLink<Transport> _vehicle;
  UIActionType _position = ATNone;
  PermanentLink<Turret> _turret;
  int _cargoIndex = -1;
  State _state;
  float _fadeOut = 0.0f;
};

// A user action carried out when the animation of the action finishes.
// The states, in the order of the simulation table (a saved form): idle,
// prepare, perform; the only draw is none.
class ActivityUIAction : public ActivityAnimation {
public:
  using State = ActivityState<ActivityUIAction>;

  ActivityUIAction();
  // In the prepare state.
  explicit ActivityUIAction(Action *action);
  ~ActivityUIAction() override;

  const ActivityClassTypeInfo &GetTypeInfo() const override;
  // "action" (nested) and "state" after the base's.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // SCanceled: the end; SFinished: perform.
  int OnEvent(const ActivityEvent &event) override;
  bool Simulate(Entity *entity, float deltaT, int32_t precision) override;
  void Draw(Entity *entity) override { _state.Draw(*this, entity); }

  void SimulateIdle(Entity *entity, float deltaT) {}
  // While the man is the camera's, a weapon about to be taken has its
  // model level and textures loaded (see TakenWeaponPreloadLevel).
  void SimulatePrepare(Entity *entity, float deltaT);
  void SimulatePerform(Entity *entity, float deltaT);
  void DrawNone(Entity *entity) {}

  static const State::SimulateFunction SimulationTable[3];
  static const State::DrawFunction DrawTable[1];

  Action *GetAction() const { return _action.GetRef(); }
  const State &GetState() const { return _state; }

private:
  Ref<Action> _action;
  State _state;
};

// A gear screen over a dead man's body, a supply or the man's own gear:
// the display is made when the reaching move starts and shown when it
// ends. The states, in the order of the simulation table (a saved form):
// idle, prepare, open; the only draw is none.
//
// The activity owns the prepared display until the open state hands it to
// the world as the user dialog; from then on the world alone holds it, so
// the activity's end never destroys a shown display, and a display that
// was never shown goes with the activity's end.
class ActivityGear : public ActivityAnimation {
public:
  using State = ActivityState<ActivityGear>;

  ActivityGear();
  // In the prepare state, with the display prepared at once.
  ActivityGear(AIBrain *unit, EntityAI *target);
  ~ActivityGear() override;

  const ActivityClassTypeInfo &GetTypeInfo() const override;
  // "Unit", "Target" and "state" after the base's; loading's second pass
  // (once the references are found) prepares the display again. The
  // display itself is not saved.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // SCanceled: the end, the prepared display dropped; SFinished: open.
  int OnEvent(const ActivityEvent &event) override;
  bool Simulate(Entity *entity, float deltaT, int32_t precision) override;
  void Draw(Entity *entity) override { _state.Draw(*this, entity); }

  void SimulateIdle(Entity *entity, float deltaT) {}
  void SimulatePrepare(Entity *entity, float deltaT);
  void SimulateOpen(Entity *entity, float deltaT);
  void DrawNone(Entity *entity) {}

  static const State::SimulateFunction SimulationTable[3];
  static const State::DrawFunction DrawTable[1];

  // Only for a local unit: the body display over a man, the supply display
  // over another target, the unit's own display without one. A display
  // different from the held one replaces it.
  void PrepareDisplay();

  AIBrain *GetUnit() const;
  EntityAI *GetTarget() const { return _target.GetLink(); }
  // The prepared display, still owned by the activity; null once handed
  // over or when there is none.
  DisplayGear *GetDisplay() const { return _display.GetRef(); }
  const State &GetState() const { return _state; }

private:
  LLink<AIBrain> _unit;
  SoftLink<EntityAI> _target;
  Ref<DisplayGear> _display;
  State _state;
};

// The level of a weapon's model loaded before the weapon is taken: the
// level of resolution 1100 (within 1 %) when the camera type in effect is
// the first-person one (0), else level 0; level 0 also for a model without
// such a level.
int TakenWeaponPreloadLevel(const LODShape &model, int cameraType);

// Getting out of a crewed vehicle, attached to the vehicle: the screen of
// the player whose unit leaves fades to black over a third of a second
// (another unit leaves in the first step), then the unit leaves, ejecting
// when the person bails out instead of leaving through the door. While it
// fades the vehicle's first model level stays loaded.
class ActivityGetOut : public EntityActivity {
public:
  ActivityGetOut();
  explicit ActivityGetOut(AIBrain *unit);
  ~ActivityGetOut() override;
  const ActivityClassTypeInfo &GetTypeInfo() const override;
  // The type's name (when saving), then "eject" (default false).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // Waits while the vehicle is not ready to let the unit out; the fade
  // grows by 3 a second while the camera's brain is the unit (which then
  // looks through its non-gunner camera), else it is full at once; once
  // full the unit leaves and the vehicle hears of it. False when done.
  bool Simulate(Entity *entity, float deltaT, int32_t precision) override;
  // Black over the screen at the fade while the camera follows the unit.
  void Draw(Entity *entity) override;
  bool IsEject() const { return _eject; }
  void SetEject(bool eject) { _eject = eject; }
  AIBrain *GetUnit() const;
  float GetFade() const { return _fade; }
  // The vehicle level held loaded while the screen fades; null otherwise.
  ShapeRef *GetHeldLevel() const { return _heldLevel.GetRef(); }

private:
  void ReleaseLevel();

  LLink<AIBrain> _unit;
  float _fade = 0.0f;
  bool _eject = false;
  Ref<ShapeRef> _heldLevel;
};

// The static type objects, one per activity class.
const ActivityClassTypeInfo &ActivityTypeGetIn();
const ActivityClassTypeInfo &ActivityTypeUIAction();
const ActivityClassTypeInfo &ActivityTypeGear();
const ActivityClassTypeInfo &ActivityTypeGetOut();
// (ActivityTypeFadeIn, the fade-in's, comes with the entities: lib/Entities/entityActivity.hpp.)
const ActivityClassTypeInfo &ActivityTypeFadeIn();

// The start-up priority at which the saved activity types are registered.
constexpr int32_t ActivityTypesStartUpPriority = 10;
