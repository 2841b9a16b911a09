#pragma once
// The soldier entity: a person that walks, crouches, lies, aims, turns its
// head, leans, takes cover, climbs ladders, places pipe bombs, carries a
// flag, talks on a direct-speaking channel and plays its own sounds, driven
// through two motion states (the body and the gesture layer) by the moves
// types of its man type. This file holds the man's members in declaration
// order with their initial values, construction, destruction, the face,
// glasses and lips of the head, the moves advance and status step
// (manMoves.cpp), and the man's part of the save game.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/links.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Buildings/vegetationCover.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/zoom.hpp"
#include "lib/Soldiers/head.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "lib/Paths/cover.hpp"

class AbstractWave;
class CollisionBuffer;
class GroundContactArray;
class SurfaceInfo;
class ActionContextBase;
class ActionContextUIAction;
struct ActionAxisValue;
class AnimationAnimatedTexture;
class MuzzleType;
class WeaponType;

// The phase of taking cover: none, moving straight into the cover area,
// in cover, leaving through the entry.
enum CoverState : int32_t { CoverNo = 0, CoverMovingInDirect = 1, CoverInCover = 2, CoverMovingOut = 3 };
extern const EnumNameEntry CoverStateNames[];
// The names of a cover type and of a cover phase; empty for an unknown one.
const RStringB &GetCoverTypeName(int type);
const RStringB &GetCoverStateName(int state);

// Where a man stands in a cover of a type: the side offsets (m, along the
// cover's aside axis) hidden and peeking, the offset back from the cover
// position, and the border kept from the edges of the free area.
struct CoverOffsets {
  float sideHidden, sidePeeking, back, border;
};
// The row of the type; a type outside CoverType answers the row of
// CoverNone.
const CoverOffsets &GetCoverOffsets(int type);

// The objects near a man; empty until the near-object queries fill it.
struct ManNearObjects {
  AutoArray<SoftLink<Object>> objects;
};

extern const ObjectClassToken ManClassToken;

// What a proxy of the man's model shows: the weapon type whose animations
// and fire textures apply (or none), the fire textures to draw it with (or
// none), the object to draw (or none) and the object made for this draw
// alone (or none). Filled by Man::SelectProxyObject and emptied by
// Man::ReleaseProxyObject; ManProxyDraw pairs the two.
struct ProxyObjectChoice {
  ProxyObjectChoice() = default;
  ProxyObjectChoice(const ProxyObjectChoice &) = delete;
  ProxyObjectChoice &operator=(const ProxyObjectChoice &) = delete;
  const WeaponType *weapon = nullptr;
  const AnimationAnimatedTexture *animation = nullptr;
  Object *object = nullptr;
  Ref<Object> created;
};

// Clock values of the man's times (ms of the world clock).
namespace ManTime {
constexpr int32_t Never = 0x7FFFFFFF;
constexpr int32_t LongAgo = int32_t(0x80000001u);
} // namespace ManTime

// A move and its layer: 0 the body, any other value the gesture layer;
// move -1 is none.
struct ManMoveId {
  int move = -1;
  int layer = 0;
  bool IsGesture() const { return layer != 0; }
};

class Man : public Person {
public:
  // The type must be a man type; the flag goes to the person unchanged.
  Man(EntityAIType *type, bool fullCreate);
  ~Man() override;

  size_t GetClassSize() const override { return sizeof(Man); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  // ---- the operations a man adds ----
  // The flash of the man's own shot, 0..1; none for a plain man.
  virtual float GetGunFlash() const { return 0.0f; }
  // Whether the man's weapon is lowered; never for a plain man.
  virtual bool IsWeaponLowered() const { return false; }
  // The man's own no-ground-gear state; set from outside until his
  // movement keeps it.
  bool IsNoGroundGear() const override { return _noGroundGear; }
  void SetNoGroundGear(bool on) { _noGroundGear = on; }
  // Makes the move of the built-in action (a ManActionId) the external
  // move of the body (manMoveCommands.cpp).
  virtual bool SetExternalAction(int action, ActionContextBase *context, bool flag);

  // ---- move commands (manMoveCommands.cpp) ----
  // Every request takes a move identifier, a context or none, and a flag
  // that ends the context (OnFinished, then its function) when the request
  // gives no move.
  // The move of a built-in action (a ManActionId) in the action map of the
  // current body move, or without one in the moves type's map of the
  // current posture; a layered entry is a gesture move.
  ManMoveId GetActionMove(int manAction) const;
  // The same for an action named by the moves type's action names.
  ManMoveId GetActionMoveByName(const RStringB &action) const;
  // The body move of that name.
  ManMoveId GetMoveByName(const RStringB &move) const;
  // A gesture restarts the gesture layer at once (refused without gestures);
  // a body move goes to the end of _queuedMoves. True when taken.
  bool QueueMove(ManMoveId id, ActionContextBase *context, bool flag);
  // A body move drops the queued moves (without OnCanceled) and becomes the
  // watched external move; gestures and no move go as in QueueMove.
  bool SetExternalMove(ManMoveId id, ActionContextBase *context, bool flag);
  // The body at once in the move (the default move for none): the current
  // move's context is done, every aim, head, look and lean angle is 0 and
  // the transforms are rebuilt. Gestures cannot be switched.
  void SwitchMove(ManMoveId id, ActionContextBase *context, bool flag);

  bool QueueMoveByName(const RStringB &move, ActionContextBase *context) override;
  bool SetExternalMoveByName(const RStringB &move, ActionContextBase *context) override;
  void SwitchMoveByName(const RStringB &move, ActionContextBase *context) override;
  // A gesture move counts as none (and is reported).
  bool HasActionMove(const RStringB &action) const override;
  // A vehicle's crew and get-in moves are action names that the man is
  // switched to at once: he can play one when it gives a body move in his
  // current action map (HasActionMove). A seat that names no move asks
  // for none.
  bool IsAbleToPlayMove(const RStringB &move) const override {
    return move.GetLength() == 0 || HasActionMove(move);
  }
  bool QueueActionByName(const RStringB &action, ActionContextBase *context, bool flag) override;
  bool SetExternalActionByName(const RStringB &action, ActionContextBase *context, bool flag) override;
  void SwitchActionByName(const RStringB &action, ActionContextBase *context, bool flag) override;
  float GetMoveTime() const override;
  // Moves then step by the sound system's clock, stamped now (0 without one).
  void SetUseAudioTime(bool use) override;
  // Reported as not implemented; nothing changes.
  bool QueueGestureByName(const RStringB &gesture, ActionContextBase *context) override;
  // The gesture of that name starts on the gesture layer; the name is kept
  // as a person keeps it. A name the gestures lack, or a man without
  // gestures, plays nothing.
  void PlayGesture(const RString &name) override;
  void SwitchGestureByName(const RStringB &gesture, ActionContextBase *context) override;
  bool QueueAction(int action, ActionContextBase *context, bool flag) override;
  void SwitchActionMove(int action, ActionContextBase *context) override;
  // Boarding (activities.cpp): a get-in activity appended in its start
  // state, and the time left in the current body move.
  void StartGetInActivity(EntityAI *vehicle, int position, Turret *turret, int cargoIndex) override;
  float GetBodyMoveRemainingTime() const;
  // A user action's activity in its prepare state, with a new context of
  // MFUIAction for the action's move (activities.cpp).
  ActionContextBase *StartUIActionActivity(const UIAction &action) override;
  // A gear activity of this man's brain over the action's target (none:
  // his own gear) in its prepare state, its display prepared at once, and
  // a new context of MFUIAction for the action's move (activities.cpp).
  Ref<ActionContextUIAction> CreateGearContext(const UIAction &action);
  // ---- user actions (manUserActions.cpp, manUserActionsPerform.cpp) ----
  // What the man offers the unit: a dead man's weapon, magazine, gear,
  // body and flag actions at his supply point; the player's own weapon,
  // handgun and mapped gesture actions; the bomb and mine actions. strict
  // asks for the distance tests; both flags go to the base.
  void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) override;
  // The words of the action's menu text; false (reported) when they cannot
  // be built. Dead entries of the placed bombs leave while counted.
  bool GetActionParams(ActionTextContext &params, const Action *action, AIBrain *unit) override;
  // The display name of the weapon type of the name as a parameter; the
  // reports name the action type. False without a man, for an empty name
  // and for a name that gives no weapon type.
  static bool AddWeaponNameParam(ActionTextContext &params, const Man *man, const RString &name, int actionType);
  // The man, as the unit's person, begins the action: the move it plays
  // (with a user-action context), the medic placement of the heal actions,
  // or the action at once.
  void StartAction(Action *action, AIBrain *unit) override;
  // Carries out the action on this man as its target; nothing for a unit
  // that is neither alive nor asleep.
  bool PerformAction(Action *action, AIBrain *unit) override;
  // This man, as the supplier, serves the receiver: rearming from his
  // magazines, and a dead man's weapons and magazines taken or given back.
  bool SupplyAction(EntityAI *receiver, Action *action) override;
  // The take checks of the actions on a body or a store are the man's
  // slot checks: a weapon must fit beside his weapons (CheckWeapon; the
  // weapons that would have to go are no magazines, so none are listed),
  // a magazine beside his magazines, with those that would have to go
  // (CheckMagazineType).
  bool CheckTakeWeapon(const WeaponType *weapon, RefArray<Magazine> &toDrop) const override {
    RefArray<WeaponType> conflicts;
    return CheckWeapon(weapon, conflicts);
  }
  bool CheckTakeMagazine(const MagazineType *type, RefArray<Magazine> &toDrop) const override {
    return CheckMagazineType(type, toDrop);
  }
  // A local dead body's inventory: a weapon with the magazines the free
  // mask takes, a magazine of a type, and what comes back to it. A living
  // or remote body reports and changes nothing.
  void GiveWeapon(EntityAIFull *taker, const WeaponType *weapon, int room) override;
  void GiveMagazine(EntityAIFull *taker, const MagazineType *type) override;
  void AddBodyWeapon(const WeaponType *weapon) override;
  void AddBodyMagazine(Magazine *magazine) override;
  // The placement of a heal: the person who stays turns where he stands
  // towards the one who comes, who is put 1 m from him on his own side at
  // the surface, facing him; both get 2 s of collision grace.
  static void PlaceForHealing(Person *stays, Person *comes);
  // Removes the placed bombs that are gone or no bombs.
  void DropDeadPipeBombs();

  // The named action's move at once, without a context (crew positions).
  void SwitchAction(const RStringB &action, Object *context = nullptr, bool flag = true) override;

  // ---- the AI pilot (manAIPilot.cpp) ----
  // The AI driver of the man: the unit's steering gives the wanted speeds
  // and turn, the unit's orders, weapons and threats the posture, and the
  // result is played as a built-in action.
  void AIPilot(float deltaT, SimulationImportance precision);
  // A held unit: no movement wish, only the external move plays.
  void AIPilotHeld(float deltaT, SimulationImportance precision);
  // The unit's pending path action. A ladder end starts the climb (a
  // LadderDown user action at the top, LadderUp at the bottom) and plays
  // its move with the action's context, and the unit is told; true then,
  // and the pilot ends. A door is opened, and while it is not open the
  // three wishes are 0; the pilot goes on. A building that is gone, or a
  // ladder it does not have, ends the action without starting anything
  // (the unit is told as for a started one). A man busy with an action
  // starts no climb.
  bool PathActionStep(AIBrain &unit, float &wz, float &t, float &wx, SimulationImportance precision);
  // ---- the player control (manPlayerControl.cpp) ----
  // The player's person under a scripted camera effect: no wish, no head
  // input; the external move plays, else the current map's "Stop".
  virtual void PlayerHeld(float deltaT, SimulationImportance precision);
  // The player's controls of one world frame: aim and look, walk and run,
  // turn, lean, posture and evasive keys, then the move that plays them
  // and the stance shown to the commander (both steps are counted).
  virtual void PlayerControl(float deltaT, SimulationImportance precision);
  // The lean keys of the player's person: the two toggles and the two held
  // keys give _leanZRotWanted (-1 full left, 1 full right); nothing lying.
  void LeanInput();
  // Whether an entity controller holds the man (its stop requests); none
  // in this form.
  virtual bool IsHeldByEntityController() const { return false; }
  // The armed entity's aiming by the player's two aim axes over the time
  // step at the field of view; counted in this form.
  virtual void WeaponAimInput(const ActionAxisValue &heading, const ActionAxisValue &elevation, float deltaT,
                              float fov) {
    ++_weaponAimInputs;
  }
  // The armed entity's auto-target and missile-guide steps of the player;
  // counted in this form.
  virtual void PlayerWeaponSteps(float deltaT) { ++_playerWeaponSteps; }
  // An aim direction of a lying man kept within 110 degrees of the ground
  // normal: one further away keeps its horizontal part and gets the
  // vertical part that puts it at 110 degrees (unit length).
  static Vector3P LimitLyingAim(const Vector3P &direction, const Vector3P &normal);
  // The action (ManActionId) of the movement table for the speed mode m
  // (0 walk, 1 run, 2 fast) and the signs fb (back -1, forward 1) and ss
  // (left -1, right 1); MAStop in the middle column.
  static int PlayerMovementTableAction(int m, int fb, int ss);
  // The commander's stance indicator of a posture level: 4 up to 4, 3 up
  // to 8, else 2.
  static int StanceIndicator(int level);
  // The end of the direct control: now + the hold, summed in 64 bits and
  // kept in the 32-bit clock.
  static int32_t DirectControlUntil(int32_t now);
  // The hold of direct control after the last small deflection (s).
  static constexpr float DirectControlHold = 0.33f;
  int _weaponAimInputs = 0;
  int _playerWeaponSteps = 0;
  // The action the last player control step chose (-1 none).
  int _playerAction = -1;
  // When the stance shown to the commander last changed (ms).
  int32_t _playerPostureLevelTime = 0;
  // The AI's weapon handling of one step; counted in this form.
  virtual void AIFireStep(float deltaT);
  // The fire step of the man's own weapons state; counted in this form.
  virtual void WeaponsFireStep(float deltaT) { ++_weaponsFireSteps; }
  // The posture the AI wants; a hold that lasts longer ends now.
  void SetAIPosture(int posture);
  // The end of a posture hold: now + round((ability + 0.5) x hold x random
  // x 1000) ms, summed in 64 bits and kept in the 32-bit clock.
  static int32_t PostureHoldUntil(int32_t now, float ability, float hold, float random);
  // The largest speed (m/s) for a turn of t (rad) of a type of maxSpeed
  // km/h: none beyond 90 degrees, less the more the man turns. A maximum
  // that is negative or not finite counts as 0.
  static float TurnSpeedLimit(float maxSpeedKmh, float turn);

  // What the posture range depends on.
  struct PostureInput {
    bool uprightOrder = false;    // planning mode 3, or the commander's upright flag
    bool launcherAimed = false;   // a launcher aimed at a fire target while nearly still
    bool launcherArmour = false;  // a loaded launcher, combat above 3, armour known
    int stance = UPAuto;          // the effective stance order
    bool danger = false;
    bool hasDestination = false;
    int combatMode = 3;
    float wz = 0;
    bool lying = false;
    bool pathUsesObject = false;
    bool enemyWithin30 = false;   // at the type's crouch probability
    bool hasExposureMap = false;
    float exposure = 0;
    bool fireTargetWithin60 = false;
    bool enemyWithin60 = false;   // at 0.8
    float lyingLimitSpeedCombat = 0;
    float lyingLimitSpeedStealth = 0;
    bool legsUnusable = false;
    float waterDepth = 0;
    bool hasLauncher = false;
    bool swimming = false;
    int current = MPStand;        // the posture of the current move
    // The cover: its phase (CoverState), its type, whether the man carries
    // magazines, and the side wish.
    int coverState = 0;
    int coverType = 0;
    bool hasMagazines = false;
    float wx = 0;
  };
  // The posture range (ManPosId) and the base of its hold (s).
  static void AIPostureRange(const PostureInput &in, int &min, int &max, float &hold);

  // What the choice of the action depends on.
  struct ActionChoice {
    int current = MPStand;        // the posture of the current move
    bool swimming = false;
    int aiPosture = MPStand;
    bool holdPassed = true;       // _aiPostureUntil has passed
    bool binocular = false;       // the optics rule holds
    bool handGun = false;         // the handgun is held
    bool hasPrimary = true;
    // The movement: the wishes (wz capped in deep water), the map's speed
    // limit and the rules of the slope, the water and the turn.
    float wz = 0, wx = 0, turnWanted = 0, speedLimit = 5;
    float slopeForward = 0, waterDepth = 0;
    bool runAllowed = true, lying = false, directControl = false;
    bool relaxed = false;         // no fire target and a combat mode below 4
    bool hasTurnLRelaxed = false, hasTurnRRelaxed = false, hasStopRelaxed = false;
  };
  // The action (ManActionId) to play, by the first rule that matches.
  static int ChooseAIAction(ActionChoice &choice);
  // The action from the posture cur to the wanted posture; -1 for none (an
  // unhandled pair is reported).
  static int PostureTransition(int wanted, int cur, bool handGun);
  // The walking, sliding, turning or standing action of the wishes.
  static int MovementAction(ActionChoice &choice);

  int _playerHeldSteps = 0;
  int _playerControlSteps = 0;
  int _aiFireSteps = 0;
  int _weaponsFireSteps = 0;
  // The world frame of the last player control step.
  int _playerControlFrame = -1;

  // ---- cover (manCover.cpp) ----
  // The steering of a man near, into or in a cover: forward and side
  // speeds (m/s), the turn (rad, positive towards larger headings) and a
  // flag the steering clears.
  struct CoverSteering {
    float forward = 0, side = 0, turn = 0;
    bool flag = true;
  };
  // Takes the cover: inside its free area the man is in cover; outside,
  // with the unit's path ending at the man, he moves straight in. A frame
  // that cannot be inverted leaves the cover untaken.
  void TryEnterCover(CoverVars *cover);
  // Without a cover, takes this one in the phase; true when taken.
  bool SetCoverIfNone(CoverVars *cover, CoverState state);
  // Moving in or in cover: the phase becomes MovingOut and 0 is answered;
  // otherwise the phase minus 2, and nothing changes.
  int LeaveCover();
  // The count of reasons to stay in cover; the cover may be left at 0.
  virtual void LockCover() { ++_leaveCoverSemaphore; }
  void UnlockCover() { --_leaveCoverSemaphore; }
  virtual bool CanLeaveCover() const { return _leaveCoverSemaphore <= 0; }
  // Whether a cover was entered since the last call; reported once.
  virtual bool CheckCoverEntered();
  // The cover's entry, or the man's position without a cover.
  virtual Vector3P GetCoverPosition() const;
  virtual bool IsInCover() const { return _inOpenCover || _cover; }
  // The player's man is exposed until he has stood still for 2 s; any
  // other man while he is not in his cover.
  virtual bool IsExposed() const;
  // Hidden: in cover and not exposed there.
  bool IsHidden() const override { return IsInCover() && !IsExposed(); }
  // The name of the current body move.
  RString GetCurrentMoveName() const override { return NetworkMoveName(); }
  // False while the unit searches cover, and while the man stays in cover.
  virtual bool IsFreeToMove() const;
  // The pending search's cover point or the cover's position within 1.5 m.
  virtual bool IsNearCoverPosition(const Vector3P &position) const;
  // Gives up the cover when the reasons to stay are gone; true when the
  // man may go on without cover.
  virtual bool ReleaseCover();
  // The step's take-over of the unit's cover: its found cover, or the open
  // ground when the unit wants open cover.
  void TakeOverUnitCover();
  // The body heading in the cover for the wanted direction; the cover
  // heading and the lean weight (1 leaning out, negative leaning back)
  // are written.
  float CoverBodyHeading(const CoverVars &cover, const Vector3P &wanted, float &coverHeading, float &leanWeight) const;
  // The first steps of the cover steering: the inverse of the cover frame,
  // the cover heading, the lean weight and the turn towards the body
  // heading. False (the steering written as stopped) when the frame has no
  // inverse or the turn is a quarter turn or more.
  bool CoverTurnTowards(const CoverVars &cover, const Vector3P &wanted, CoverSteering &out, Matrix4P &inverse,
                        float &coverHeading, float &leanWeight) const;
  // Steering towards the target near the cover (moving in or out).
  void SteerNearCover(const CoverVars &cover, const Vector3P &target, const Vector3P &wanted, CoverSteering &out);
  // Steering to the hiding or peeking point in the cover, and the lean.
  void HoldCover(const CoverVars &cover, const Vector3P &wanted, CoverSteering &out);
  // The pilot's cover steering. The wanted direction faces the fire
  // target when there is one, else out of the cover along its direction
  // axis (horizontal; targetPos null for no target).
  Vector3P CoverWantedDirection(const Vector3P *targetPos) const;
  // Leaving: steers out to the cover's entry; once there, or once the
  // steering stops, the cover is released, the phase is CoverNo and one
  // reason to stay is dropped.
  void SteerOutOfCover(const Vector3P &wanted, CoverSteering &out);
  // Moving in: steers to the cover position; in cover: holds the hiding or
  // peeking point. False (nothing written) in any other phase.
  bool SteerInCover(const Vector3P &wanted, CoverSteering &out);
  // The heading of the cover's direction axis, atan2(d.x, d.z).
  static float CoverHeading(const CoverVars &cover);
  // The man's heading by the same measure.
  float CoverCurrentHeading() const;

  // ---- cover candidates (manCoverCandidate.cpp) ----
  // Tests a candidate of the unit's cover search (position, heading and
  // guessed type) against the geometry around it, the danger lying towards
  // the reference point: walls and edges are confirmed by probes, corners
  // are found by walking along the obstacle to its right or left end and
  // classed by their height. True when the candidate is usable; the
  // record's type, position, frame and free area are then filled (a
  // rejection may leave them partly written).
  bool GetCoverPose(CoverVars &cover, const OperCoverPoint &candidate, const Vector3P &danger) override;
  // Whether the man's unit has a cover search under way, as IsFreeToMove
  // reads it; false without a unit.
  virtual bool IsCoverSearchPending() const;
  // The most steps of the corner walk; a walk that needs more fails.
  static constexpr int CoverCornerWalkSteps = 64;

  // ---- state-machine functions (manFSM.cpp) ----
  // The lookups the man type hands to the machines of its configuration:
  // the men's names (compared without case, in table order) and, for any
  // other name, Entity's lookups.
  static FSMEntityConditionFunc *CreateFSMCondition(const char *name);
  static FSMEntityActionFunc *CreateFSMEnterAction(const char *name);
  static FSMEntityActionFunc *CreateFSMExitAction(const char *name);
  // The named functions. Each reads the man's AI unit first: without one a
  // condition gives 0 and an action does nothing.
  float FSMBehaviourCombat(FSMEntity *machine, const float *params, int count) const;
  float FSMVehicleAir(FSMEntity *machine, const float *params, int count) const;
  float FSMVehicle(FSMEntity *machine, const float *params, int count) const;
  float FSMFormationIsLeader(FSMEntity *machine, const float *params, int count) const;
  float FSMReloadNeeded(FSMEntity *machine, const float *params, int count) const;
  float FSMCoverReached(FSMEntity *machine, const float *params, int count) const;
  float FSMRandomDelay(FSMEntity *machine, const float *params, int count) const;
  float FSMFormationCanLeaveCover(FSMEntity *machine, const float *params, int count) const;
  void FSMFormationExcluded(FSMEntity *machine, const float *params, int count);
  void FSMSearchPath(FSMEntity *machine, const float *params, int count);
  void FSMFormationProvideCover(FSMEntity *machine, const float *params, int count);
  void FSMFormationHideInCover(FSMEntity *machine, const float *params, int count);
  void FSMFormationLeader(FSMEntity *machine, const float *params, int count);
  void FSMFormationNextTarget(FSMEntity *machine, const float *params, int count);
  void FSMSetUnitPosToDown(FSMEntity *machine, const float *params, int count);
  void FSMReload(FSMEntity *machine, const float *params, int count);
  void FSMFormationCleanUp(FSMEntity *machine, const float *params, int count);
  // Fetches the unit and returns: the entry functions without work and
  // every exit function.
  void FSMUnitNothing(FSMEntity *machine, const float *params, int count);
  // The man's AI unit; null without a brain or when the brain is no unit.
  AIUnit *FSMUnit() const;

  // ---- accessors ----
  const ManType *GetManType() const { return static_cast<const ManType *>(GetAIType()); }
  MovesTypeMan *GetMovesType() const;
  MovesTypeGestureMan *GetGesturesType() const;
  // Whether the man carries night-vision goggles; without them night
  // vision is off.
  void RefreshNVGState();

  // ---- the person interface (manPerson.cpp) ----
  // A type named in the man type's "identityTypes" (ignoring case); every
  // type when that list is empty.
  bool IsIdentityType(const RString &type) const override;
  void ToggleZoomIn() override { _zoomInToggled = !_zoomInToggled; }
  bool IsZoomInToggled() const override { return _zoomInToggled; }
  void ClearZoomInToggle() override { _zoomInToggled = false; }
  void ToggleZoomOut() override { _zoomOutToggled = !_zoomOutToggled; }
  bool IsZoomOutToggled() const override { return _zoomOutToggled; }
  void ClearZoomOutToggle() override { _zoomOutToggled = false; }
  // The first carried weapon of the simulation kind; -1 for none.
  int FindWeaponByKind(int kind) const override;
  bool IsNVGOn() const override { return _nvg; }
  void SetNVG(bool on) override { _nvg = on; }
  void ResetGroundTransform() override { _groundTrans = MIdentity; }
  void SetPendingLanding(bool pending) override { _pendingLanding = pending; }
  RadioChannel *GetRadioChannel() override { return &_directSpeaking; }
  const RadioChannel *GetRadioChannel() const override { return &_directSpeaking; }
  void SetVoiceLink(AbstractWave *wave) override { _voiceLink = wave; }
  void SetSpeechWave(AbstractWave *wave) override { _speechWave = wave; }
  // A speech wave, a voice link with a target, the local or AI man under
  // the player's manual control, or a remote player's man not under manual
  // control here.
  bool HasVoice() const override;
  // The step over one phase of the animation of the move the named action
  // has in the current move's action map; zero without move or animation.
  Vector3P GetActionStep(const RStringB &action) const override;
  // The man type's aim, pilot and common-damage points in the memory
  // level, animated; zero for a point the type lacks.
  Vector3P GetAimPointPosition() const override { return MemoryPointPosition(GetManType()->GetAimPoint()); }
  Vector3P GetPilotPointPosition() const override { return MemoryPointPosition(GetManType()->GetPilotPoint()); }
  Vector3P GetCommonDamagePointPosition() const override {
    return MemoryPointPosition(GetManType()->GetCommonDamagePoint());
  }
  Vector3P MemoryPointPosition(int point) const;
  bool IsCursorActionDone(int32_t kind, const Object *object) const override {
    return kind == _cursorAction && object == _cursorObject.GetLink() && !_cursorActionDone;
  }
  // The commanded stance unless it is UPAuto, else the scripted one unless
  // that is UPAuto, else the state machine's.
  UnitPosition GetUnitPosition() const override;
  void SetUnitPosCommanded(UnitPosition pos) override { _unitPosCommanded = pos; }
  void SetUnitPosScripted(UnitPosition pos) override { _unitPosScripted = pos; }
  void SetUnitPosFSM(UnitPosition pos) override { _unitPosFSM = pos; }
  float GetMovePhase() const override;
  // Headings turn about y, elevations about x: a heading h and an
  // elevation e point along (-sin h cos e, sin e, cos h cos e), so that
  // -atan2(x, z) gives the heading back.
  static Vector3P DirectionFromAngles(float heading, float elevation);
  void SetLookDirection(const Vector3P &direction) override;
  Vector3P GetHeadDirection() const override { return DirectionFromAngles(_headYRot, _headXRot); }
  Vector3P GetHeadWantedDirection() const override {
    return DirectionFromAngles(_headYRotWanted, _headXRotWanted);
  }
  Vector3P GetLookDirection() const override { return DirectionFromAngles(_lookYRot, _lookXRot); }
  void TurnHeadAndLook(float heading, float elevation, const void *context, bool turnHeading,
                       bool turnElevation) override;
  // The player's look keys: the continuous head turns, then the look
  // turned freely (in free look or with the camera in cargo) or by the
  // fixed look keys; "LookCenter" and a new "LookAround" level the look.
  void ReadHeadInput(float deltaT, bool freeLook) override;
  // The fixed look keys: the elevation change of the held look keys over
  // the step, or the heading of the first held sideways key with no
  // elevation change; both 0 when "LookCenter" fired (center).
  static void ReadLookKeys(float deltaT, bool center, float &elevation, float &heading);
  Zoom *GetZoom() override { return &_zoom; }
  const Zoom *GetZoom() const { return &_zoom; }
  // The head of a seated man at rest: a player's turns at rate 1; an AI
  // man waits out the look timer, holds the head ahead while the hold
  // timer runs and draws new timers when both ran out. True when the head
  // moved.
  bool SimulateIdleLook(float deltaT);
  void AddHeadRotation(float heading, float elevation) override {
    _headYRotWanted += heading;
    _headXRotWanted += elevation;
  }
  void ResetHeadAndLookElevation() override { _headXRotWanted = _lookXRotWanted = 0; }
  // ---- the man in a crew seat's view (manSeatView.cpp) ----
  // The current weapon's direction in his model, for the first aim too.
  Vector3P GetAimingDirection() const override;
  // The eye point ("memoryPointPilot") in his model; the origin without it.
  Vector3P GetCameraPositionInModel() const override;
  // The head's current and wanted angles turned to the orientation's
  // direction.
  void SetHeadOrientation(const Matrix3P &orientation) override;
  // The look's wanted angles turned by the speeds over the step (a
  // positive dive speed lowers the look) and kept within the view's
  // limits; the head follows the look.
  void TurnHeadInView(float headingSpeed, float diveSpeed, const ViewPars &view, float deltaT) override;
  void ClearSwimming() override { _swimming = false; }
  float GetMoveSpeed(const char *move) const override;
  bool UseInternalLODInVehicles() const override { return GetManType()->UseInternalLODInVehicles(); }
  void SetShowHead(bool show) override { _showHead = show; }
  void SetShowWeapons(bool show) override { _showPrimaryWeapon = _showSecondaryWeapon = show; }
  EntityAI *GetFlagCarrier() const override { return _flagCarrier.GetLink(); }
  void SetFlagCarrier(EntityAI *carrier) override { _flagCarrier = SoftLink<EntityAI>(carrier); }
  void HideBody() override { _hideBodyWanted = 1; }
  bool IsOnThisLadder(const Object *building, int ladder) const override {
    return building == _ladderBuilding.GetLink() && ladder == _ladderIndex;
  }
  bool IsWoman() const override { return GetManType()->IsWoman(); }
  RString GetGenericNames() const override { return GetManType()->GetGenericNames(); }
  RString GetFaceType() const override { return GetManType()->GetFaceType(); }

  // Night vision: _hasNvg, and for the player's manually controlled man
  // not while destroyed; the goggles' optics model ready when any link of
  // item, first muzzle, optics model and first level is missing.
  bool CanUseNVG() const override;
  bool IsNVGModelReady() const override;
  // The first level of the goggles' optics model over the view, its
  // animated textures at the frame of the world time, while night vision
  // can be used; nothing when a link to the model is missing.
  void DrawNVG() override;
  // The goggles' texture frame at the time (ms): ((t mod 2500) / 50) mod 5.
  static int NVGTextureFrame(int32_t timeMs);
  // The weapons but the equipment items and every magazine go, "Throw" and
  // "Put" come back; the in-game interface is told when the controlling
  // brain's vehicle is this man.
  void RemoveAllWeapons() override;
  // The person's selection, then the goggles and handgun flags.
  void WeaponsChanged() override;
  // The built-in weapons "Throw" and "Put".
  void AddDefaultWeapons() override;

  // ---- moves of the person interface (manPerson.cpp) ----
  // The named action's move at once (a dead man's "Die"; an empty name is
  // "Default" in the standard posture); an unknown name switches nothing.
  void ResetToNamedMove(float time, const RStringB &action) override;
  // The built-in action's move at once: "Die" for a dead man, "Default" in
  // the standard posture for a negative action.
  void SwitchAction(float time, int manAction);
  // Switches the body at once to the move the action (an action index of
  // the moves type) has in the posture: the current move's, or the
  // standard one with isDefault, no map or a map without posture; the
  // posture the weapons call for takes over when the current map has it.
  // Then the man stands still, the queue empty, every angle 0. An action
  // without a move switches and resets nothing.
  void ResetToActionMove(float time, int action, bool isDefault);
  // Asks the body for the move; when the plan changed, "AnimChanged" is
  // raised with the name of the move it now leads to. Answers the request.
  bool PlayMove(int move, ActionContextBase *context);
  using Person::PlayMove;
  void QueuePutDownEnd() override;
  // Seated in a vehicle: the idle variant when its time came, the idle
  // head movement, then the moves advanced by the scaled step and the
  // per-step status.
  void SimulateInVehicle(float deltaT, SimulationImportance precision, float timeFactor) override;
  // The next idle variant after the posture move; -1 for none (with the
  // importance below 2 a draw from the player's or the AI's list).
  int NextIdleVariant(SimulationImportance precision);

  // ---- gun, head and look turning (manAim.cpp) ----
  // The look and head limits: the view ellipse of "ViewPilot" for the
  // look, of "HeadLimits" for the head (Man::LimitViewAngles).
  virtual void LimitLook(float &heading, float &elevation) const;
  virtual void LimitHead(float &heading, float &elevation) const;
  // One step of the look and head towards their wanted angles at the
  // aiming skill x the speed factor x 8 per second (an AI man's capped at
  // 2.5, or 3.5 when alert above "SAFE"), the head following the look;
  // true when the look changed.
  virtual bool TurnHead(float deltaT, float speedFactor);
  // Keeps an elevation x and a heading y inside the type's view ellipse
  // ("HeadLimits" with head, else "ViewPilot"; a radius of 0 counts its
  // term unscaled); with head, an AI man's heading also stays within the
  // type's AI head turn.
  void LimitViewAngles(float &x, float &y, bool head) const;
  // The wanted look (limited) and then the wanted head (the limited look
  // limited again) towards a world direction.
  void LookAtDirection(const Vector3P &direction);
  // The AI's look step: outside a look-around period the wanted angles
  // return ahead, and a direction within 15 degrees of the body axis makes
  // the next look-around come twice as fast; else the look turns towards
  // the direction, or with a target towards where the brain looks for it.
  void LookAt(const Vector3P &direction, const Target *target, float deltaT);
  void ClearLookWanted();
  // One step of the running recoil over the frame, in sub-steps of at most
  // 0.02 s: the curve's values go to SetRecoilRates, the rates are added to
  // the gun steps dx, dy and the largest point sum met is the shake. The
  // recoil ends at its last point.
  void StepRecoil(float deltaT, float &dx, float &dy, float &shake);
  // A memory-level point as drawn (AnimatePoint: the moves with the man's
  // rotations); the zero point without the point or a memory level.
  Vector3P AnimatedMemoryPoint(int index) const;
  // Count points at once by the body moves alone (the axes the rotations
  // turn about), through one blend of the moves; an index of -1 gives the
  // zero point.
  void AnimatedMemoryPoints(const int *indices, Vector3P *out, int count);
  // Whether the man is the world's player person.
  bool IsWorldPlayerPerson() const;
  // The dexterity of the current weapon; 1 without one.
  float CurrentDexterity() const;

  // The posture of the combat mode (1 careless, 2 safe, others alert)
  // for the handgun flag, whether the man has any weapon and whether he
  // has a primary one.
  static int StandardPostureFor(int combatMode, bool handGun, bool hasWeapon, bool hasPrimary);
  // The man's own: "Stand" without a brain.
  int GetStandardPosture() const;
  // The time (ms) of the next idle variant: now + round(delay x 1000),
  // summed in 64 bits; a delay that is not finite gives now + 600000, a
  // negative one now, and the sum is held at 0x7FFFFFFF.
  static int32_t NextVariantTime(int32_t now, float delay);

  // ---- the simulation step (manSimulate.cpp) ----
  // One physical step: a ladder climb, the moves alone of a remote or
  // frozen copy, a fall, or a step on foot with collision resolution by
  // the importance, then breath, drowning, weapon smoke, the optics
  // effects, the move-change event, the person step and the flag.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // An AI man's new position held near his unit's route (manSimulate.cpp):
  // for a man who is not the player's person, whose unit's state flags
  // have bits 1 and 3 clear and who is not in cover. A route of fewer than
  // two points leaves it to the unit's correction. Otherwise, when both the
  // new and the current position lie within 0.5 m vertically of their
  // nearest route points, the new one strays further from its point than
  // the current one and than half a field cell, and the man stands on
  // land, its horizontal offset is cut to half a field cell, keeping its
  // height above the surface.
  void HoldToPath(Matrix4P &transform) const;
  // Keeps the man down until now + the seconds, when that is later; a
  // swimmer does not fall.
  void FallDown(float seconds) override;
  // The lean the obstacles allow: the segment from the eye upright to the
  // eye leaning to the side of lean, both moved by (side, 0, height) in the
  // leaning body's frame, cut at its first hit.
  float LimitLean(float lean, float side, float height);
  // The eye point in the world for the man's transform and lean transform:
  // his position plus the move's head offset (the head axis point of the
  // memory level, 1.6 m up without one) through the lean transform.
  virtual Vector3P LeanProbeEyePosition() const;
  // ---- ladders (manLadder.cpp) ----
  // Gets on the ladder of the building at its top or bottom, facing it and
  // upright; without a building only the state is set. A building whose
  // type has no such ladder catches nothing (the link becomes none). True
  // when the man is on the ladder.
  bool CatchLadder(Object *building, int ladder, bool top) override;
  // Off the ladder; the place along it is kept. Reads neither argument.
  bool DropLadder(Object *building, int ladder) override;
  // The climbing step: the moves and the status advance, the climbing input
  // (the player's controls, the AI's direction, none for a remote copy)
  // moves the man along the ladder, the ladder moves are requested, and the
  // man stands on the ladder line. A move that is no ladder move drops it.
  virtual void SimulateLadder(float deltaT, SimulationImportance precision);
  // The fall of a man knocked down (manFreeFall.cpp): the body moves as a
  // rigid body with gravity, drag and ground friction, exchanges impulses
  // with the objects it hits, takes landing and impact damage, is
  // straightened as it comes down and freed when stuck; the new transform
  // comes out. Always true.
  virtual bool SimulateFreeFall(Matrix4P &transform, float deltaT, SimulationImportance precision);
  // Resolves the collisions of the new transform by the importance (0 full
  // resolution with push-outs and retries, 1 acceptance, 2 and above
  // neither) and accepts or reverts the step (manGroundContact.cpp).
  virtual void ResolveCollisions(Matrix4P &transform, float turn, bool &moved, float deltaT, int importance);
  // An exhausted swimmer lets go of what a weapon holder can take; nothing
  // in this form.
  virtual void DropForSwimming() {}
  // Whether the man carries anything a weapon holder can take: a magazine
  // or a weapon that takes a slot.
  bool CarriesDroppable() const;
  // The person's own step (the team switch of a dead player, the armed
  // entity's step).
  virtual void SimulatePerson(float deltaT, SimulationImportance precision) { Person::Simulate(deltaT, precision); }
  // Whether the weapon in the hands rests: not while a reload runs.
  virtual bool IsWeaponIdle() const { return !IsActionInProgress(2); }
  // Whether the body could stand in the body move at the man's place: the
  // object-collision test of that move at the current frame, and once more
  // pushed out when the push needed is shorter than 0.5 m. The body move is
  // back on return (manUserActions.cpp).
  virtual bool FitsMove(int move) const;
  // The lean factor of the current moves at their phases.
  float GetLeanFactor() const;

  // ---- the object-collision test (manObjectCollision.cpp) ----
  // How deep the man placed at frame would be inside the objects around
  // him (0: free). With updateFlags the contact flags are recomputed; with
  // push the shortest move out of the objects is given (zero when none is
  // found); with cursorUpdate the automatic action on contact runs on the
  // deepest object; objects receives every object met, once per group.
  float TestObjectCollision(const Matrix4P &frame, bool updateFlags, Vector3P *push, bool cursorUpdate,
                            AutoArray<Ref<Object>> *objects = nullptr);
  void ClearCursorObject() { _cursorObject = SoftLink<Object>(); }
  // False while collisions are ignored, and for a man dead for at least
  // 5 s who has not fallen down.
  bool CanCollide() const override;
  // The contacts of the man's geometry placed at frame with the objects
  // around him (the landscape's object query, the precise contact
  // generator in precise mode). Contact records carry the object's
  // component i and the man's j as i * 100000 + j.
  virtual void CollectObjectContacts(CollisionBuffer &result, const Matrix4P &frame, bool precise);
  // The automatic action on contact with the object (the cursor object).
  void UpdateContactAction(Object *object);
  // The budget of records the exact push-out search visits.
  static constexpr int PushSearchBudget = 10000;

  // ---- ground contact and collision resolution (manGroundContact.cpp) ----
  // The ground and water contacts of the man's geometry placed at frame,
  // against a surface raised by offset (the landscape's ground collision).
  virtual void CollectGroundContacts(GroundContactArray &result, const Matrix4P &frame, float offset);
  // _groundTrans for the man at the transform: the slopes at the ground
  // contact clamped to +-0.5 and taken into model axes, as a shear of model
  // y, a rotation onto the ground normal, or their blend by the on-land
  // value of the moves.
  void UpdateGroundTrans(const Matrix4P &transform);
  // The collision depth at the transform after at most one push-out, the
  // push limited by the speed to about 15 m/s; a better pushed transform
  // replaces it. first goes to the test as its cursor update.
  float PushOutOfCollision(Matrix4P &transform, float turn, float deltaT, float reference, bool first);
  // The same without the speed limit and without orientation; the push
  // found and the objects met come out.
  float PushOutOfCollisionPlain(Matrix4P &transform, Vector3P &push, AutoArray<Ref<Object>> *objects,
                                float deltaT, bool cursorUpdate);
  // The collision depth (with the contact flags) of the saved move state at
  // the man's transform; the current move state is back on return.
  float SavedStateCollision();
  // Restores the saved-state block: moves, ground fit, body hiding,
  // contacts, water, surface and speeds; the acceleration is zeroed.
  void RevertMovement();
  // The damage of being pushed depth metres into objects (local men, from
  // 0.15 m on; halved lying).
  void CollisionDamage(float depth);
  // How many times one resolution may start its attempts again.
  static constexpr int MaxCollisionRestarts = 2;
  // The surface record under the man and its saved value; surfaces belong
  // to the texture bank or the landscape.
  const SurfaceInfo *_surfaceRecord = nullptr;
  const SurfaceInfo *_savedSurfaceRecord = nullptr;

  // ---- free fall (manFreeFall.cpp) ----
  // The body step of a fall: the saved-state block, the moves and the gun,
  // the impulses and the predicted transform (pressed onto the ground and
  // following the animation's step while resting), the friction force and
  // torque friction of drag and medium, the sweep of the body point
  // against objects (its correction is added to offset), straightening
  // near the surface and the turn while resting; then the ground contact.
  // True.
  bool PrepareFreeFall(Matrix4P &transform, Vector3P &friction, Vector3P &torqueFriction, Vector3P &offset,
                       float deltaT, int importance);
  // The ground and water contact of a falling man at the transform: lifted
  // onto the deepest land contact with its tilt, the ground fit, the water
  // depth and swimming.
  void PlaceOnGroundFalling(Matrix4P &transform);
  // The hits of the body's sweep from one point to another against the
  // objects around (the landscape's line collision, radius 0.5, the man
  // excluded).
  virtual void CollectSweepHits(CollisionBuffer &result, const Vector3P &from, const Vector3P &to);
  // Writes the saved-state block the collision step may revert to: moves,
  // ground fit, body hiding, contacts, water, surface, speeds and the
  // collision flags.
  void SaveMovementState();

  // ---- moves advance and status (manMoves.cpp) ----
  // Saves the state the collision step may undo, advances the moves, turns
  // their steps into the new transform (with slope sliding of the player
  // and the hiding of a dead body) and puts it on the ground; true when the
  // man moved.
  virtual bool PrepareMovement(Matrix4P &transform, float &turn, float deltaT, int importance);
  // The slopes of the surface under the man along his direction and aside,
  // and whether he stands on a roadway object.
  void SlopeAtFeet();
  // Advances the body and gesture layers at the speed factor of the wanted
  // speeds; the steps of the animation (or, under direct control, of the
  // wanted speeds) and the turn come out. True when the pose changed.
  virtual bool AdvanceMoves(float &turn, float &moveX, float &moveZ, float deltaT, int importance);
  // Fatigue, radio range, speaking, the head and its mimics, the death move
  // and the frames the moves need.
  virtual void SimulateStatus(float deltaT, int importance);
  // Plays a move, or an idle variant of its posture once the variant time
  // came; false for move -1.
  bool PlayAction(int move, ActionContextBase *context, bool useVariants);
  using Person::PlayAction;
  // What a context does while its move plays, and when the move ended.
  void ContextProgress(ActionContextBase *context, float time);
  void ContextDone(ActionContextBase *context);
  // What a fire context (function 3) does when its move ends
  // (manFireContext.cpp): the strike of a melee slot lands on the nearest
  // object within reach, any other slot fires along its muzzle. A slot
  // outside the weapons state does nothing (contexts are saved with the
  // game).
  void FireContextDone(int slot);
  // The move of "Default" in the standard posture.
  int DefaultMove() const;

  // ---- the action contexts (manContexts.cpp) ----
  // The contexts asked are, in this order: the primary move's of _moves,
  // its external move's, then those of _queuedMoves in queue order.
  // Whether a context of the function is there; the gesture layer is asked
  // last when the type has gestures.
  bool IsActionInProgress(int kind) const override;
  // The first of the contexts that exists (not the gesture layer's); none.
  ActionContextBase *GetActionInProgress() const;
  // On a ladder, or with a user-action context of a ladder climb.
  bool IsOnLadder() const override;
  // Carrying out a user action: a context of MFUIAction in progress.
  bool IsPerformingAction() const override;
  bool IsPerformingActionOfType(int actionType) const override;
  // A living man under the player's manual control, on foot, whose action
  // in progress boards a vehicle, fires, or is a take, take-and-drop or
  // gear user action (the soldier's weapon lowering waits for it).
  bool IsBusyWithGear() const override;
  // Cancels one context per call: the primary move's (then the map's
  // default move plays), else the external move's (the same, then the
  // queue advances), else the first queued one's, whose entry goes.
  void CancelAction();
  // The first queued move becomes the external move of _moves (with its
  // context) when that has none or has finished; nothing with an empty queue.
  void AdvanceQueuedMoves();
  // Puts the proposed transform on the ground: with applyTurn it is
  // oriented (upright and turned, or a dead body following the slope),
  // lifted onto the highest ground contact, the water and swimming state
  // are taken and _groundTrans is rebuilt (manGroundContact.cpp).
  virtual void PlaceOnGround(Matrix4P &transform, float turn, float deltaT, bool applyTurn);
  // The ground state a saved game does not carry, taken again at the
  // man's transform: the slopes, point, surface and water under his feet
  // and _groundTrans, as the last step left them (manGroundContact.cpp).
  void RebuildGroundFit();
  // One turning step of the gun towards its wanted angles (with the
  // recoil and the controllers' shake), then of the head; true when the
  // pose changed, and then the aim transforms have been rebuilt. Every
  // call is counted.
  virtual bool TurnGun(float deltaT, bool poseChanged);
  // Whether the local player, or the player of the id, talks on the voice
  // network; false until the network layer answers.
  virtual bool IsLocalPlayerTalking() const { return _localPlayerTalking; }
  virtual bool IsPlayerTalking(int player) const { return _remotePlayerTalking; }
  // The speed factor of the wanted speeds for a man of the fatigue over a
  // move of the natural step speeds (x, z), within its relative limits.
  static float SpeedFactor(float tired, float wantedX, float wantedZ, float x, float z, float relMin, float relMax);
  // The turn of a step at the wanted rate, limited by the move's rate.
  static float StepTurn(float turnWanted, float maxTurn, float deltaT);
  // The random-mimic class of a living man's situation.
  static const char *StatusMimics(bool danger, bool hurt, int combatMode, bool armed);
  // The range [min, max] of a move along one axis: -speed x step times the
  // relative limits, the smaller first; 0..0 for a move without speed.
  static void MoveRange(float speed, float step, float relMin, float relMax, float &min, float &max);
  // The speed ranges of the current moves (the secondary's blended in by
  // the primary factor below 0.999999).
  void GetSpeedRanges(float &xMin, float &xMax, float &zMin, float &zMax) const;
  // The current moves' on-land value: "onLandBeg" x (1 - phase) +
  // "onLandEnd" x phase, blended by the primary factor.
  float GetOnLandValue() const;

  // A footprint of the foot at its memory point, on ground that is not a
  // raised roadway; a blood pool under a dead man.
  void PlaceFootprint(bool left);
  void PlaceBloodPool();

  bool _localPlayerTalking = false;
  bool _remotePlayerTalking = false;
  bool _noGroundGear = false;
  // Whether a head animation of the turning step runs.
  bool _headAnimationRunning = false;

  // ---- bounding volumes (grown with the moves' bounding-sphere factor;
  // larger and fixed while the man carries a flag) ----
  ManBounds GetBounds() const;
  float GetCollisionRadius() const override { return GetBounds().CollisionRadius(); }
  float GetLevelSphere(int level, Vector3P &center, float &radius, const Matrix4P &transform,
                       float scale) const override {
    return GetBounds().LevelSphere(center, radius, transform, scale);
  }
  float GetBoundingBox(Vector3P (&box)[2]) const override { return GetBounds().CollisionBox(box); }
  // The box of the body's core with its centre.
  float GetCoreBox(Vector3P &center, Vector3P (&box)[2]) const { return GetBounds().CoreBox(center, box); }

  // ---- the head ----
  // The face of the man type's face type (an empty name is a check and
  // means "Default"); a head still without face texture is reported.
  void SetFace(const RString &face, const RString &player) override;
  // The glasses (an empty name is a check and means "None").
  void SetGlasses(const RString &glasses) override;
  // The face's lips: random movement while talking, 1 while talking or
  // holding lip data, the spoken sound's lip file (the camera interest
  // raised to at least 50), and whether that file's data is ready.
  void SetTalking(bool talking) override { _head.SetTalking(talking); }
  float GetSpeaking() const override { return _head._talking || _head._lipData ? 1.0f : 0.0f; }
  void StartLipSync(AbstractWave *wave, float value) override;
  bool CanSpeak(const RString &file) const override { return Head::IsLipSyncReady(file.Data()); }
  // The mimic a script forces on the face (a state of "CfgMimics" >>
  // "States"): the face blends into it, and no random mimic is drawn while
  // it is set. An empty name clears it and leaves the face as it is.
  void SetForceMimic(const RString &mimic) { _head.SetForceMimic(mimic.Data()); }
  const RString &GetForcedMimic() const { return _head._forcedMimic; }

  // ---- transforms ----
  // The gun, gun body, head and look transforms from the angles, turning
  // about the animated aiming, leaning and head axis points; the gun keeps
  // up to 10 degrees of each angle, the body the rest.
  void UpdateAimTransforms();
  // The lean transform from the lean: the current move's lean angle and
  // shift for the side, scaled by the lean factor and the lean, as the
  // rotation about the leaning axis point and the sideways shift; the
  // identity when all are within 1e-6 of zero.
  void UpdateLeanTransform();
  // How many times the lean transform was rebuilt.
  int _leanTransformUpdates = 0;
  // The world points the man aims from and looks from, from his transform.
  void UpdateAimingPositions();

  // ---- placement, positions and views (manPlacement.cpp) ----
  // The aiming point for the transform: the type's aim point animated, or
  // (reported on every call) the model's aiming centre, 1.25 m lower when
  // lying. A point index the memory level lacks counts as no point.
  Vector3P ComputeAimingPosition(const Matrix4P &transform);
  // The eye point for the transform: the type's eye point ("memoryPointPilot")
  // animated, else the aiming point given.
  Vector3P ComputeEyePosition(const Matrix4P &transform, const Vector3P &aiming);
  // Whether the memory level has the point.
  bool HasMemoryPoint(int index) const;
  // In a lying posture (2 to 5).
  bool IsLyingPosture() const;
  // Dead, or damaged in total to 1.
  bool IsDestroyedMan() const;
  // The selected weapon slot's muzzle when the slot is valid; null else.
  const MuzzleType *SelectedMuzzle() const;
  // Whether the move of the body or, with gestures, of the gesture layer
  // has the flag.
  bool EitherLayerHas(bool MoveInfoMan::*flag) const;
  // The dead state: destroyed, or "HitHead" or "HitBody" destroyed, marks
  // the man dead for good; a dead man wants no turn (manEntity.cpp).
  void UpdateDeadState();

  void AimingPosition(Vector3P &out, const WeaponType *weapon) const override { out = _aimingPositionWorld; }
  void AimingPosition2(Vector3P &out) const override { out = _cameraPositionWorld; }
  Vector3P EyePosition() const override { return _cameraPositionWorld; }
  Vector3P VisiblePosition() const override { return _cameraPositionWorld; }
  Vector3P GetNetworkPosition() const override { return _cameraPositionWorld; }
  // The speed while fallen; else the speed x the looped share of the moves.
  Vector3P GetPredictedSpeed() const override;
  Vector3P GetCentreOfMass() const override;
  // The model's visible-size radius x the moves' "visibleSize" x the share
  // not hidden (the scale is not applied).
  float GetVisibleSize() const override;
  // The visible-size radius when lying.
  float GetGroundSize() const override;
  // The positions follow the transform; with init the default move plays
  // at once; the night vision is refreshed.
  void OnTransformChanged(const Matrix4P &transform, bool init) override;
  // The contacts and the bump are cleared, the positions recomputed and the
  // slopes at the feet updated.
  void OnPositionReset() override;
  // The frame's vectors and position, and its inverse's, are finite and
  // its vectors not zero; the first failing check is reported.
  bool CheckPosition() const override;
  // Upright, at the height of the surface below the point 0.5 m above.
  void PlaceOnSurface(Matrix4P &transform) override;
  using Person::PlaceOnSurface;
  // The man's model origin stands on the surface.
  Vector3P GetLandContactOffset() const override { return VZero; }
  float GetCameraFOV() override { return _zoom.GetFov(); }
  // The first-person level of the model (the pilot's view); none without.
  int GetInsideViewLevel() const override;
  bool ShowsLensFlare(int kind) const override;
  bool ShowsOwnBodyInView(int kind) const override;
  bool IsViewKindAvailable(int kind) const override { return kind >= 0 && kind <= 2; }
  bool ShowWeaponProxyInView(const WeaponType *weapon, int kind) const override;
  // The view limits by camera kind (2 counts as 0): a dead man's or the
  // player's first-person view centred, the optics view centred with the
  // weapon's zoom range (0.21 without weapon).
  void LimitView(int kind, float &heading, float &dive, float &fov) const override;
  void GetInitAngles(int kind, float &heading, float &dive, float &fov) const override;
  // The player's person looks along the gun's (or without weapons the
  // head's) wanted direction, with the look added while commanding from
  // cargo.
  void GetFirstPersonViewDirection(Vector3P &direction) const override;
  // The gun body's direction turned by the look, in world space.
  Vector3P GetViewDirection() const override {
    return GetTransform().Orientation() * _lookTrans.Rotate(_gunBodyTrans.Orientation().Direction());
  }
  // The external camera's distance factor and the camera query of 150.
  float CameraFigureA() const override { return 10.0f; }
  float CameraFigureB() const override { return 150.0f; }
  bool AllowsCameraCentering(int cameraType) const override { return true; }
  // Drops the post-process effects made for the man's optics.
  void DestroyPostProcessEffects();

  // ---- the camera frame (manCamera.cpp) ----
  // One animation of the moves being played, with its weight, its phase
  // and its move: the body moves (the primary by the blend factor, the
  // secondary by the rest), then the gesture layer's scaled by the gesture
  // factor. Moves without an animation are left out.
  struct BlendEntry {
    AnimationRT *animation = nullptr;
    float weight = 0;
    float phase = 0;
    const MoveInfoManCommon *info = nullptr;
  };
  using BlendList = AutoArray<BlendEntry, MemAllocLocal<BlendEntry, 4>>;
  void GetMovesBlendList(BlendList &list) const;
  // ---- skeleton animation (manSkeleton.cpp) ----
  // A kind of bone weight list of a move ("aiming", "legs", ...).
  using BoneListAccessor = Ref<BlendAnimType> MoveInfoMan::*;
  // The bone list of the current body moves: the primary move's alone at a
  // factor of at least 0.999999 (null without a move or list); the shared
  // list when both moves name the same one; else both weighted by the
  // factor, built into out. Answers the list to use.
  const BlendAnimSelections *GetBlendedBones(BlendAnimSelections &out, BoneListAccessor list) const;
  // The same over the gesture layer's bone masks; null without a gestures
  // moves type.
  const BlendAnimSelections *GetGestureMask(BlendAnimSelections &out) const;
  // The bone matrices of a locked level: the moves with the gesture layer,
  // the trigger finger, the head, lean, aim and ground transforms on their
  // bone lists, and the face bones.
  bool AnimateMatrices(SkinMatrices &matrices, LODShape *shape, int level);
  bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) override {
    return AnimateMatrices(matrices, shape, level);
  }
  // False while the man is the camera's object in the optics view of a
  // weapon that allows it and has an optics model to show, with the view
  // blended in at least 0.95 (both camera types set) or 0.85. blend: the
  // optics view's share (0 unless the man looks through his weapon).
  bool IsVisibleInOptics(float &blend) const;
  // The camera's frame in model space. The optics view sits on the
  // selected weapon's sight with a small sway; the other views stand at
  // the animated pilot point (the third-person and group views at the
  // camera target point when the type has one; the identity without
  // either) and turn with the head bone of the moves played, by each
  // move's head-bob settings and the player's head-bob option, and with
  // the look and gun-body rotations.
  Matrix4P GetCameraTransform(int cameraKind) const override;
  // The point of the level with both body moves in their base pose (a
  // looped move at phase 0, another at its phase).
  Vector3P GetBasePosePointPosition(int level, int index) const;
  // The selected weapon's optics model while it can be used now: none for
  // the binoculars in a move without "enableBinocular", for a missile
  // weapon while a body move in use lacks "enableMissile", or when the
  // moves do not allow the weapon's optics.
  LODShapeWithShadow *GetOpticsModel(const Person *person) const override;
  // Those tests of the moves and the weapon alone.
  bool MovesAllowOptics() const;
  // The bone that head-bob mode 5 follows: the type's second head bone, or
  // the head bone while the type has none.
  int GetHeadBobSecondBone() const;

  // ---- drawing (manDraw.cpp) ----
  // A level's animation: the skinned and point levels get the appearance
  // step (head, wounds, widened bounds, then the armed entity's step), a
  // one-point level animated for the picture alone its point at skeleton
  // point 0; the collision level, unless setEngineStuff, the geometry step.
  void Animate(AnimationContext &context, int level, bool setEngineStuff, Object *parent, float distance2) override;
  // The per-level appearance: the head-hide section by _showHead, the face
  // (reported when it has no texture) and glasses, the wounds, the bounds
  // widened about the level's centre.
  void AnimateAppearance(AnimationContext &context, int level, bool setEngineStuff, Object *parent,
                         float distance2);
  // The wound textures of the hit points by the user's blood setting.
  void AnimateWounds(AnimationContext &context, int level, float distance2);
  // The wound level of a hit point's damage d with threshold t: 2 at the
  // high blood setting from t, 1 from t/2, else 0.
  static int WoundLevel(int blood, float damage, float threshold);
  // Level 127 draws nothing; in a vehicle by its seat's rules, else the
  // body.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;
  // The body unless the optics view hides it, then the optics blur.
  void DrawBody(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                float distance2, const Matrix4P &transform, SortObject *entry);
  // The body in a vehicle seat: weapons shown by the seat's flags, the
  // head hidden in the man's own view; every flag back afterwards.
  void DrawInVehicle(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                     float distance2, const Matrix4P &transform, SortObject *entry);
  // The weapons and items of the level's proxies, then the entity's.
  void DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                   const DrawParameters &dp, SortObject *entry) override;
  // The weapon's optics model over the view and the red flash after a hit.
  void DrawCameraOverlay() override;
  // The alpha (0..1) of the hit flash f ms after the scream; 0 outside
  // (300, 2600].
  static float HitFlashAlpha(int64_t f);
  // The seat rules: whether the seat hides the weapons, and whether the
  // view is the man's own (the camera's controlling person, not in an
  // external view nor a camera effect).
  bool SeatHidesWeapons() const;
  bool IsOwnView() const;
  // The proxy flag: cleared while the man is drawn in a vehicle seat, set
  // again at once.
  bool _proxyFlag = true;

  // ---- object overrides (manObjectOverrides.cpp) ----
  float GetImpulseCoefficient() const override { return 0.6f; }
  float Unnamed05() const override { return 0.0f; }
  // The head's deanimation with the head bone's matrix, then the entity's.
  void Deanimate(int level, bool skinned) override;
  // The optics focus (m) by the optics blend; -1 outside the optics view.
  void UpdateOpticsFocus() override;
  // The focus distance for the blend b and the distance d: -1 up to 0.4,
  // else from 8 m at 0 to d at 1.
  static float OpticsFocusFor(float blend, float distance);
  int IsAnimated(int level) const override { return 2; }
  bool Unnamed17() const override { return false; }
  // 3 for the camera's own first-person man or a first-person level, else
  // -3.
  int GetViewLevelMode(int level) const override;
  // The object the level's proxy shows (a weapon or item), with its world
  // transform; null when it shows nothing.
  Object *GetProxy(Ref<LODShapeWithShadow> &shape, Shape *&level, int levelIndex, Matrix4P &transform,
                   const Matrix4P &parentTransform, int index) const override;
  bool MustBeDrawnAlone() const override { return true; }
  // The proxies' levels and textures for the distance; the first-person
  // level of the type needs the proxies' 1100 levels.
  bool PreloadForDrawing(int level, float distance2, bool flag) override;
  bool PreloadFirstPersonView() override;
  // Only a model with a shadow-volume level casts one.
  bool CastsShadowVolume(int level) const override;
  // The type's armour, doubled lying; its inverse halved lying.
  float GetArmor() const override;
  float GetInvArmor() const override;
  bool UseAimingDistance() const override { return true; }
  // The entity's effects, then the direction of the last hit on the
  // screen's border.
  void DrawHUDEffects(int viewer) override;
  // The screen position (x, y in -1..1) the hit indicator points from for
  // the hit direction in camera space and the camera's projection factors.
  static void HitIndicatorDirection(const Vector3P &hit, float projX, float projY, float &x, float &y);
  // The armed entity's handling of the damage just applied, then the dead
  // state follows it.
  void OnDamaged(EntityAI *killer, float damage, const RString &ammo, bool wasDestroyed) override;
  // A man with a brain is killed by the killer.
  void Destroy(EntityAI *killer, float overkill, float minExplosion, float maxExplosion) override;
  // A strong hit is recorded for the hit effect and indicator, then the
  // object's hit.
  void DirectHit(DamageResult &result, const Vector3P &position, float value, float radius, const RString &ammo,
                 const Vector3P &direction) override;
  // The point animated by the moves, then the head, lean, aim and ground
  // rotations by the point's bone weights in the blended bone lists.
  void AnimatePoint(Vector3P &out, int level, int index) const override;
  // The bone's matrix by the moves, then the rotations blended by the
  // bone's weights.
  void AnimateBoneMatrix(Matrix4P &out, int level, int bone) const override;
  // The spent case's sound by the surface under the man.
  SoundPars GetBulletSound(const WeaponType *weapon, int muzzle) const override;
  // The skeleton blend of the body moves with the gesture layer.
  void MovesBlend(AnimationBlend &blend) const;

  // ---- entity operations (manEntity.cpp) ----
  // A lying man (on-land value above 0) flattens the clutter within 3 m of
  // his aiming position when the point lies within ClutterReach + radius
  // + 2 of it; 0 otherwise.
  float ClutterBendingSphere(const Vector3P &position, float radius, Vector3P &center) const override;
  // The lean of clutter at the point (radius measured from a sphere of
  // that radius): away from the man in the horizontal plane by 5 x the
  // on-land value, within an ellipse of ClutterReach twice as narrow
  // sideways, fading out over its outer half; answers the weight.
  float ClutterFlattening(float &a, float &b, const Vector3P &position, float radius) const override;
  // The man's scream unless his brain is dead, then the armed entity's
  // notification.
  void OnHitPointDamaged(int hitIndex, Object *killer) override;
  // A scream from the man's hit-damage set, at most one every 3 s; it is
  // heard by units near a man on foot when a source caused it.
  void Scream(Object *source);
  // The hidden body sinks into the ground.
  void GetModelOffset(Vector3P &offset) const override { offset = Vector3P(0, -_hideBody, 0); }
  // The optics effects go, then the person's clean-up.
  void CleanUp() override;
  // Every sound slot of the man stopped and released, then the weapons'.
  void UnloadSound() override;
  // The clutter radius of a man.
  static constexpr float ClutterReach = 1.0f;

  // ---- the sounds of the body (manSounds.cpp) ----
  // The frame's sounds: the slide, the pain sound while wounded, the
  // equipment, gear and step sounds of a due step, the vegetation pushed
  // through, the breath of a tired man, then the speech and the weapons.
  // inside: the listener is this man.
  void Sound(bool inside, float deltaT) override;
  // Places the speech wave and the voice link's wave at the position with
  // the velocity, gives the network voice its listener (the player's own
  // man) or the remote player's voice its place, and runs the weapons'
  // sounds.
  void UpdateSpeechSounds(bool inside, const Vector3P &position, const Vector3P &velocity, float deltaT);
  // A man seated in a vehicle: his speech heard where the seat is.
  void UpdateSpeech(const Vector3P &position, const Vector3P &speed, float deltaT) override {
    UpdateSpeechSounds(false, position, speed, deltaT);
  }

  // ---- weapons in hands (manWeapons.cpp) ----
  // The directions a thrown weapon leaves the gun's frame along:
  // normalised (0, 0.4, 1), and for the cursor normalised (0, 0.3, 1).
  static const Vector3P &ThrowDirection();
  static const Vector3P &CursorThrowDirection();
  // The proxy (in the memory level) the slot's weapon hangs on: the
  // primary, secondary or handgun proxy by the weapon's slot value; -1 for
  // another weapon and for a slot that is not there.
  int GetWeaponProxyIndex(int slot) const;
  // The frame of the slot's weapon proxy in model space, moved with its
  // bone; false without a proxy, a memory level or that proxy in the level
  // of the model in use.
  bool GetWeaponProxyFrame(int slot, Matrix4P &frame) const;
  // The slot's weapon direction in model space: along the muzzle (or the
  // sight) of the weapon on its proxy; a thrown shell along the throw
  // direction through the gun transforms; otherwise the gun's direction.
  Vector3P WeaponModelDirection(int slot, const Vector3P &throwDirection, bool muzzleAxis) const;
  Vector3P GetWeaponModelDirection(int slot, bool muzzleAxis) const {
    return WeaponModelDirection(slot, ThrowDirection(), muzzleAxis);
  }
  // The frame of the slot's weapon sight in model space; without a weapon
  // proxy the gun transforms at the pilot point.
  Matrix4P GetWeaponModelTransform(int slot) const;
  // Fills the choice for a carried weapon: its model, or a loaded
  // magazine's own model when the weapon is the selected one; with create
  // a weapon object of its own.
  void SelectWeaponModel(ProxyObjectChoice &choice, const WeaponType *weapon, bool create) const;
  // Fills the choice for a proxy object of the man's model by its
  // inventory container and binds the weapon shown to the object drawn.
  void SelectProxyObject(ProxyObjectChoice &choice, const Object *proxy, bool create) const;
  // Drops the created object, or unbinds the weapon from the object drawn;
  // the choice is empty afterwards.
  void ReleaseProxyObject(ProxyObjectChoice &choice) const;
  // The item the left hand shows: the selected binocular-muzzle weapon,
  // else the first binocular, else the first binocular-muzzle weapon.
  const WeaponType *GetItemInHand() const;
  // The moves allow the optics of the selected weapon (its slot value
  // against the moves' "enableOptics").
  bool WeaponAllowsOptics() const;
  bool IsBinocularSelected() const;
  // The flag of the dominant body move (the primary at a factor of at
  // least 0.5, else the secondary); true without a move.
  bool CurrentMoveHas(bool MoveInfoMan::*flag) const;
  // A move value of the body moves or of the gesture moves: the primary's,
  // AND the secondary's during a blend (the default standing for a
  // missing move).
  int CombinedMovesValue(int32_t MoveInfoManCommon::*value, int defaultValue) const;
  int CombinedGestureValue(int32_t MoveInfoManCommon::*value, int defaultValue) const;
  // The first slot of the primary weapon; -1 for none.
  int FindPrimaryWeaponSlot() const;
  // Whether the selected weapon fires missiles or rockets.
  bool UsesMissileWeapon() const;
  // The current body move or, with gestures playing, the gesture move has
  // "disableWeapons".
  bool WeaponsDisabled() const override;

  // ---- answers to the entity-AI queries (manQueries.cpp) ----
  // True for a type that is not a man ("isMan" 0).
  bool IsNotMan() const override;
  // 0..1: the seconds since death over 2; 0 alive, before death is noted,
  // or when the death time lies ahead.
  float GetDeathProgress() const override;
  // "<mode> spdw <wanted forward speed in km/h> " before the entity's
  // text; the mode is the selected slot's fire mode, "Prep" without one
  // or while the fire is only prepared.
  RString DebugText() const override;
  // Fire effects show for every slot of a man.
  bool ShowFireEffects(const WeaponsState &state, int slot) const override { return true; }
  // Where the eyes look: the head's direction in world space.
  Vector3P GetHolderEyeDirection(const TurretContext &context) const override;
  // The wanted look with the head inputs added, within the look limits,
  // in world space.
  Vector3P GetLookDirectionWanted() const override;
  // The fire visibility above 1; else the base answer times the blended
  // visible size of the body moves and (1 - the sunk share of the body).
  float Visible() const override;
  float VisibleMovement() const override;
  // The larger of the fire audibility and the type's "audible" times the
  // walking noise (half the horizontal speed, up to 4), at least 1.2 for
  // 30 s after a scream, else at least 0.05.
  float Audible() const override;
  // 1 - the vegetation cover around the man for a viewer at the distance.
  float GetExposure(float distance) const override;
  VegetationCover &GetVegetationCover() const { return _vegetationCover; }
  // The model's radius x 0.2293578.
  float GetTargetRadius() const override;
  // The sensor record's posture: the lean, and the aiming point's height
  // above the man's position.
  void GetVisibilityPosture(float &lean, float &height) const override;
  // While the weapons are disabled: reloading (1), no magazine and no
  // mode; otherwise the selected slot's.
  float GetCurrentReloadState() const override;
  Magazine *GetCurrentMagazine() const override;
  const WeaponModeType *GetCurrentWeaponMode() const override;
  // The selected muzzle's optics are usable now: it has optics, and the
  // moves and the weapon allow them (as GetOpticsModel tests).
  bool IsOpticsInUse() const override;
  // The person's answer, in a move with "enableBinocular" only.
  bool IsForcedOptics(int mode) const override;
  // The view blends between the optics (1) and the first- or third-person
  // view (0, 2) while the weapons are enabled and the optics usable; it
  // fades only between views other than the optics. A change runs at 4.5
  // per second among the first-person and optics views (0, 1) without an
  // optics model, else at 3.
  bool CanBlendCameraTypes(int from, int to) const override;
  bool CanFadeCameraTypes(int from, int to) const override;
  float GetCameraTransitionSpeed(int from, int to) const override;
  // A destroyed man's cargo is what he carried: his own weapons and
  // magazines by index (none outside the lists); else the entity's cargo.
  int GetWeaponCargoSize() const override;
  WeaponType *GetWeaponCargo(int index) const override;
  int GetMagazineCargoSize() const override;
  Magazine *GetMagazineCargo(int index) const override;
  // 0..1: the worst hit point when at least 0.3, else the total damage
  // (0 up to 0.05); 0 for a dead man.
  float GetMedicalNeed() const override;
  float NeedsRepair() const override { return 0.0f; }
  float NeedsRefuel() const override { return 0.0f; }
  // 0..1: the free magazine slots weighted 4 (primary) and 2 (secondary,
  // hand gun) over the weighted capacity; 1 when the main weapon has no
  // magazine left and room for one.
  float NeedsRearm() const override;
  // The legs are damaged less than 0.9.
  bool CanWalk() const override;
  // The type's respawn magazines (full), then its respawn weapons, in list
  // order.
  void AddRespawnEquipment() override;
  // The carried flag's texture and owner go to the flag carrier in
  // _flagCarrier; without one there is no texture and nothing changes.
  Texture *GetFlagTexture() const override;
  void SetFlagOwner(Person *person) override;
  void CancelTakeFlag() override;
  // "autoAimEnabled" of the slot's muzzle (true for a slot that is not
  // there); never while the weapons are disabled.
  bool GetAutoAim(const TurretContext &context, int weapon) const override;
  // Men get no aim assistance: the angles stay as they are.
  void GetAutoAimAngles(const TurretContext &context, AutoAimAxis &heading, AutoAimAxis &elevation, float weight,
                        float strength) override {}
  bool IsSwimming() const { return _swimming; }
  // The optics of the selected weapon may be used: binoculars only in a
  // move with "enableBinocular".
  bool CanUseOptics() const;
  // The wanted head and the gun's aim in world space.
  Vector3P GetWantedHeadDirection() const;
  Vector3P GetGunAimDirection(const TurretContext &context) const;
  // The orientation of the man times the slot's model direction (the
  // cursor's with the cursor throw direction).
  Vector3P GetWeaponDirection(const TurretContext &context, int weapon) const override;
  Vector3P GetCursorWeaponDirection(const TurretContext &context, int weapon) const;
  // The animated aiming axis point; zero without it.
  Vector3P GetWeaponCenter(const TurretContext &context) const override;
  // The slot's muzzle point in model space (the muzzle end for bullets),
  // a thrown shell's hand point, else the eye in model space.
  Vector3P GetWeaponPosition(const TurretContext &context, int weapon) const override;
  // Where and how fast a spent cartridge of the slot leaves the weapon, in
  // model space; false (reported for a bad slot or a weapon without a
  // proxy) when it cannot.
  bool GetCartridgeEject(const TurretContext &context, int weapon, Matrix4P &transform,
                         Vector3P &velocity) const override;
  // The man type's AI gun turn.
  void GetAIGunTurnLimits(float &minimal, float &maximal, const TurretContext &context, int weapon) const override;
  // Whether the textures of the slot's weapon (or loaded magazine) model
  // are ready for a bullet weapon in camera range; true otherwise.
  bool AreWeaponTexturesReady(const TurretContext &context, int weapon) const;
  bool IsHandGunSelected() const override { return _handGun; }
  void SelectHandGun(bool handGun) override { _handGun = handGun; }
  // After a weapon came or went: the goggles' flags, and the handgun held
  // when it is the only hand weapon, let go when it is gone.
  void OnWeaponAdded();
  void OnWeaponRemoved() { OnWeaponAdded(); }
  void OnWeaponsChanged() override { OnWeaponAdded(); }
  void OnWeaponsRemoved() override { OnWeaponRemoved(); }
  // The next look-around within 0.3 s.
  void LookAroundSoon() {
    if (_lookAroundWait > 0.3f) _lookAroundWait = 0.3f;
  }
  // A missile weapon is ready only in the weapon posture.
  bool IsWeaponReady(const WeaponsState &state, int slot) const override;

  // ---- weapon and magazine exchange with a giver (manExchange.cpp) ----
  // Each runs only where the man is local: a remote man reports
  // "IsLocal()" and changes nothing. What goes back to the giver is handed
  // to it directly when it is local, else through the network manager.
  // Asks the giver for the weapon, with the magazine room its magazines may
  // fill (MagazineRoomFor); nothing when the man cannot carry it at all.
  void TakeWeapon(EntityAI *giver, const WeaponType *weapon) override;
  // Asks the giver for a magazine of the type when the man can carry one.
  void TakeMagazine(EntityAI *giver, const MagazineType *type) override;
  // Takes the weapon: the magazines loaded in the weapons it displaces go
  // back, then those weapons, then every magazine no weapon left can use;
  // the weapon is added only where the slot rules let it in.
  void ReceiveWeapon(EntityAI *giver, const WeaponType *weapon) override;
  // Takes the magazine when it fits, after the magazines it displaces went
  // back, and loads it into the first empty slot whose muzzle takes it and
  // reloads by itself (any such muzzle with load).
  void ReceiveMagazine(EntityAI *giver, Magazine *magazine, bool load) override;
  // The magazine room left for the weapon's magazines once the weapons in
  // conflicts are gone: per field (0xF00, 0xF0) the type's "weaponSlots"
  // less what the magazines usable by the kept weapons take (those loaded
  // in a leaving weapon leave with it), floored at 0, summed.
  int MagazineRoomFor(const RefArray<WeaponType> &conflicts) const;

  // ---- firing, reloading and explosives (manFiring.cpp) ----
  // The reaction of a man who may not fire now: a pending "DefaultAction"
  // press is used up and the current map's "FireNotPossible" becomes the
  // pending move; with the handgun selected outside a handgun posture,
  // "HandGunOn" when standing, else the primary weapon is selected.
  void FireNotPossible();
  // The move of the built-in action (a ManActionId) in the action map of
  // the current body move (a layered entry is reported and counts as
  // none); -1 for none.
  int ActionMapMove(int manAction) const;
  // That move becomes the pending move with the context; false when the
  // map has none.
  bool StartActionMove(int manAction, ActionContextBase *context);
  // How far the model-space direction lies inside the gun's elevation
  // range: 0 straight up or down and beyond the limit's slope, 1 up to
  // half of it, falling linearly between.
  float FireAngleInRange(const TurretContext &context, int weapon, const Vector3P &direction) const override;
  // An AI man loads a magazine whose type has a "reloadAction" with that
  // move (unless the muzzle reloads by itself); otherwise, or when the
  // move does not start, the armed entity's reload. False while a reload
  // runs.
  bool StartReloadMagazine(WeaponsState &state, int slot, int magazineIndex) override;
  // Placed pipe bombs wait, armed for touching off.
  bool CanTouchOff() const { return _pipeBombs.Size() > 0 && _pipeBombsReady; }
  // Sets off every placed pipe bomb within 300 m; gone or foreign entries
  // leave the list, bombs farther away stay.
  void TouchOff();

  // ---- death and respawn (manRespawn.cpp) ----
  // The killed handler of the man's owner: the death message of a player,
  // the session's respawn mode, and the unit's leaving of its group's
  // bookkeeping. A remote man reports "IsLocal()" and is left to his owner.
  void Killed(EntityAI *killer) override;
  // What follows the death of the man's owner by the session's respawn
  // mode (the killed or respawn script, a new unit, a switch or a bird);
  // Killed runs it once the death is announced, and the forced team-switch
  // display with nobody to switch to.
  void ProcessRespawn(EntityAI *killer) override;
  // The damage; a dead man whose damage no longer kills him comes back to
  // life when he still has a brain.
  void SetDamage(float damage) override;
  // The man's droppable gear goes into a new weapon holder before him.
  void DropAllWeapons();

  // ---- save game ----
  // The person, then (except in an identity-only archive) the man's
  // members; loading recomputes the angles, transforms and points.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- network messages (manNetwork.cpp) ----
  // 95 for the update, 96 for the position update; the person's for the
  // other classes.
  int32_t GetNMType(int32_t messageClass) const override;
  // The person's format of the class, then for the update (0) the eleven
  // soldier items and for the position update (1) the nine angles, "move"
  // and "gesture".
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The person's transfer, then the man's items of the update or the
  // position update. A message of another data class is reported and not
  // read (TMBadMessage); values from a peer are checked before they are
  // stored, and a received move applies only when the moves know it (or,
  // before the game runs, as a switch by name).
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The person's error, + the man's own against the last message sent.
  float CalculateError(NetworkMessageContext &context) override;
  // The names sent of the current body move and gesture ("" while the
  // gesture layer does not show).
  RString NetworkMoveName() const;
  RString NetworkGestureName() const;

  // ---- aiming at targets and AI fire control (manAimFire.cpp) ----
  // The spread of the man's aim (rad): hurt hands and tiredness widen it,
  // moving widens it, the moves' "aimPrecision" scales it; a laser
  // designator's is a fifth.
  float GetAimPrecision() const;
  // The aim spread shown on the player's weapon cursor.
  float GetAimPrecisionValue() const;
  // Wanted gun angles for the world direction with the player's hand sway;
  // true when the gun is on them (at once while no weapon is forced and
  // for explosives and designators).
  bool AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction) override;
  bool AimWeaponDirect(const TurretContext &context, int weapon, const Vector3P &direction) override {
    return AimWeapon(context, weapon, direction);
  }
  // Aims the slot at the record with lead and drop, which becomes the fire
  // target; false when no aim can be computed.
  bool AimWeaponAtTarget(const TurretContext &context, int weapon, Target *target) override;
  // Aims the current slot for a shot without a target: up, grenades and
  // shells lower; explosives need no aim, a designator cannot aim so.
  bool AimUp(const TurretContext &context) override;
  // Where to aim at the record with the slot: the estimate led by the
  // relative velocity over the flight time (at most 4 s) and raised by the
  // drop.
  bool CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data, const Target *target,
                            bool exact) const override;
  // The target estimate the aiming works with: the confidence, the
  // position and the velocity.
  virtual float AimTargetEstimate(const TurretContext &context, const Target *target, int weapon, bool exact,
                                  Vector3P &position, Vector3P &velocity) const;
  // The AI's aim at the record: along the cover's edge while in cover.
  void AimAtTarget(const TurretContext &context, int weapon, Target *target, float deltaT);
  // The AI's gun turns towards the world direction at its aiming speed,
  // with its hand sway and aiming error walking.
  void AIAimAtDirection(const TurretContext &context, int weapon, const Vector3P &direction, const Target *target,
                        float deltaT);
  // The aim direction kept on the open side of a cover's edge: reference
  // is the direction into the cover (horizontal part used), type the
  // cover type. Corners fold the sideways part beyond the edge into
  // forward; a wall turns the aim away from it.
  static Vector3P FoldAimAtCoverEdge(int coverType, const Vector3P &reference, const Vector3P &direction);
  // The next look-around period and wait (s) of the AI for the random
  // numbers r and r2: binoculars look long and rarely, a man in combat
  // with a primary weapon briefly, a moving man less often.
  static void LookAroundPeriod(bool binocular, bool combat, bool moving, float r, float r2, float &time, float &wait);
  // How close the man may stand to a placed pipe bomb of the ammunition
  // when he touches it off (m).
  static float PipeBombSafeDistance(const AmmoType &ammo);
  // The fire state's target and weapon brought up to date for the AI
  // step.
  virtual void UpdateFireTarget(const TurretContext &context) { SelectWeaponAndTarget(context); }
  // How well the slot is aimed at the record, 0..1; the AI fires at 0.5.
  // Unguided shots compare the predicted miss with the allowed one,
  // explosives the reach, guided missiles the turn still to make.
  float GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) override;
  // The thrown grenade's aim offset below the line, atan(0.4).
  static const float GrenadeAimOffset;

  // ---- members, in declaration order ----
  // Aiming, head and look angles.
  float _gunYRot = 0, _gunXRot = 0, _gunYRotWanted = 0, _gunXRotWanted = 0;
  float _gunXRotAim = 0, _gunYRotAim = 0, _gunYRotLast = 0;
  float _gunXSpeed = 0, _gunYSpeed = 0;
  float _recoilXSpeed = 0, _recoilYSpeed = 0, _recoilShift = 0;
  float _headYRot = 0, _headYRotWanted = 0, _headYRotWantedCont = 0, _headYRotInput = 0;
  float _headXRot = 0, _headXRotWanted = 0, _headXRotWantedCont = 0;
  float _lookXRotSaved = 0;
  float _lookYRot = 0, _lookYRotWanted = 0, _lookYRotAux = 0;
  float _lookXRot = 0, _lookXRotWanted = 0, _lookXRotAux = 0, _lookXRotLast = 0;
  // Camera zoom.
  Zoom _zoom;
  // Zoom latches, vehicle seat, lean, look-around and cover.
  bool _zoomOutToggled = false;
  bool _zoomInToggled = false;
  const void *_gunnerContext = nullptr;
  float _leanZRot = 0, _leanZRotWanted = 0;
  float _lookAroundWait = 0, _lookAroundTime = 0;
  CoverState _coverState = CoverNo;
  Ref<CoverVars> _cover;
  bool _inOpenCover = false;
  int8_t _coverEntered = 0;
  int32_t _leaveCoverSemaphore = 0;
  // Skeleton transforms and aiming points.
  Matrix4P _headTrans = MIdentity;
  Matrix4P _lookTrans = MIdentity;
  Matrix4P _gunTrans = MIdentity;
  Matrix4P _gunBodyTrans = MIdentity;
  Matrix4P _leanTrans = MIdentity;
  Matrix4P _groundTrans = MIdentity;
  Matrix4P _groundTransSaved = _groundTrans;
  bool _headTransIdentity = true;
  bool _gunTransIdentity = true;
  bool _leanTransIdentity = true;
  Vector3P _aimingPositionWorld{0, 0, 0};
  Vector3P _cameraPositionWorld{0, 0, 0};
  float _hideBody = 0, _hideBodyWanted = 0;
  float _hideBodySaved = _hideBody;
  // Sounds.
  Ref<Object> _weaponProxyObject;
  Ref<AbstractWave> _soundEnviron;
  Ref<AbstractWave> _soundBreath;
  Ref<AbstractWave> _soundEquipment;
  Ref<AbstractWave> _soundGear;
  Ref<AbstractWave> _soundHit;
  Ref<AbstractWave> _soundVegetation;
  int32_t _hitSoundTime = 0;
  int _breathSoundRow = -1;
  int _hitDamageRow = -1;
  // Carried objects, equipment and input toggles.
  SoftLink<EntityAI> _flagCarrier;
  // The cover sample the exposure reads; a sample is a cache of the
  // surroundings, so the queries may refresh it.
  mutable VegetationCover _vegetationCover;
  RefArray<Entity> _pipeBombs;
  bool _pipeBombsReady = false;
  bool _surfaceSoundPending = false;
  bool _sliding = false;
  bool _runAllowed = true;
  bool _nvg = false;
  bool _hasNvg = false;
  bool _walkToggled = false;
  bool _walkRunToggled = false;
  bool _walkRunToggleHeld = false;
  bool _pathUsesObject = false;
  int32_t _vegetationContactTime = ManTime::LongAgo;
  bool _leanLeftToggleHeld = false;
  bool _leanLeftToggled = false;
  bool _leanRightToggleHeld = false;
  bool _leanRightToggled = false;
  bool _handGun = false;
  bool _onSurfaceObject = false;
  // Movement, fatigue, aiming noise, hits, death and timing.
  float _slopeForward = 0, _slopeAside = 0, _slideSpeed = 0;
  float _breathHold = 0, _tired = 0, _breath = 1;
  RString _surfaceSound;
  bool _fallenDown = false;
  int32_t _fallDownUntil;
  int32_t _freeFallStart = ManTime::Never;
  bool _swimming = false;
  float _swayX = 0, _swayY = 0;
  int32_t _swayTime;
  float _aimError = 0;
  int32_t _aimErrorTime;
  float _waterDepth = 0;
  float _waterDepthSaved = _waterDepth;
  int32_t _whenKilled = 0;
  int32_t _lastHardMoveTime;
  int32_t _whenScreamed = ManTime::Never;
  int32_t _hitTime = ManTime::LongAgo;
  float _hitAmount = 0;
  Vector3P _hitPos{0, 0, 0};
  int _postureMove = -1;
  int32_t _variantTime;
  bool _useAudioTimeForMoves = false;
  int32_t _lastAudioTime = 0;
  // Moves.
  MotionState _moves{10};
  MotionState _gesture{-1};
  float _gestureFactor = 0;
  // Saved simulation state, collision flags and the action cursor.
  int _savedMove = -1;
  Ref<ActionContextBase> _savedMoveContext;
  int _savedSecondaryMove = -1;
  Ref<ActionContextBase> _savedSecondaryContext;
  float _savedFactor = 1, _savedPrimaryTime = 0, _savedSecondaryTime = 0;
  float _groundTiltX = 0, _groundTiltZ = 0;
  bool _savedEntityFlag1 = false, _savedEntityFlag2 = false;
  Vector3P _groundPoint{0, -1000000.0f, 0};
  bool _bumped = false;
  bool _groundContact = false;
  bool _collidedMenOnly = false;
  bool _collidedSolid = false;
  bool _collidedSoft = false;
  bool _collidedSoftSaved = false;
  bool _retriedSteady = false;
  RString _savedSurfaceSound;
  Vector3P _savedSpeed{0, 0, 0}, _savedAngVelocity{0, 0, 0};
  float _lastCollision = 1000000.0f;
  int32_t _preciseCollisionUntil;
  bool _preciseCollision = true;
  bool _preciseCollisionSaved = _preciseCollision;
  SoftLink<Object> _cursorObject;
  MotionPath _queuedMoves;
  // Visibility, ladders, postures, collision shape and walking wishes.
  bool _showPrimaryWeapon = true;
  bool _showSecondaryWeapon = true;
  bool _showHead = true;
  // The building whose ladder the man uses.
  SoftLink<Object> _ladderBuilding;
  int32_t _ladderIndex = -1;
  float _ladderPosition = 0;
  int32_t _ladderMove = 0;
  int _playerPostureLevel = 10;
  int _aiPosture = 10;
  int32_t _aiPostureUntil = ManTime::Never;
  bool _safeCollisionEnabled = true;
  bool _useSafeCollisionShape = false;
  bool _useSafeCollisionShapeSaved = _useSafeCollisionShape;
  bool _cursorActionDone = false;
  int32_t _cursorCheckTime = 0;
  int32_t _cursorAction = 0;
  float _walkSpeedWantedZ = 0, _walkSpeedWantedX = 0;
  float _turnWanted = 0;
  bool _directControl = false;
  int32_t _directControlUntil = ManTime::LongAgo;
  bool _pendingLanding = false;
  bool _ignoreCollisions = false;
  int32_t _stuckSince = ManTime::Never;
  ManNearObjects _nearObjects;
  // Unit position, head, optics, speech and effects.
  UnitPosition _unitPosCommanded = UPAuto;
  UnitPosition _unitPosScripted = UPAuto;
  UnitPosition _unitPosFSM = UPAuto;
  Head _head;
  float _opticsFocus = -1;
  // The blur strength of the optics effect of the man's view.
  float _opticsEffectStrength = 0;
  AutoArray<int32_t> _ppeHndls;
  Ref<AbstractWave> _speechWave;
  RadioChannel _directSpeaking;
  TLink<AbstractWave> _voiceLink;

  // How many times the aiming transforms were recomputed.
  int _aimTransformUpdates = 0;
  // Whether "LookAround" was held above 0.5 at the last head input.
  bool _lookAroundHeld = false;
  // Two further wave slots that only the sound release empties.
  Ref<AbstractWave> _soundFurther1;
  Ref<AbstractWave> _soundFurther2;

private:
  // The man's members after the person's (entries 1 to 34).
  [[nodiscard]] LSError SerializeMembers(ParamArchive &ar);
};

Man *CastToMan(Object *object);

// One draw of a proxy of a man's model: the choice is made on entry and
// released on exit, so no drawn object keeps a weapon bound after it.
class ManProxyDraw {
public:
  ManProxyDraw(const Man &man, const Object *proxy, bool create) : _man(man) {
    man.SelectProxyObject(_choice, proxy, create);
  }
  ~ManProxyDraw() { _man.ReleaseProxyObject(_choice); }
  ManProxyDraw(const ManProxyDraw &) = delete;
  ManProxyDraw &operator=(const ManProxyDraw &) = delete;
  const ProxyObjectChoice &Choice() const { return _choice; }

private:
  const Man &_man;
  ProxyObjectChoice _choice;
};
