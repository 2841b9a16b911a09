#pragma once
// The soldier entity: a person that walks, crouches, lies, aims, turns its
// head, leans, takes cover, climbs ladders, places pipe bombs, carries a
// flag, talks on a direct-speaking channel and plays its own sounds, driven
// through two motion states (the body and the gesture layer) by the moves
// types of its man type. This file holds the man's members in declaration
// order with their initial values, construction, destruction, the face and
// glasses of the head, and the man's part of the save game.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/links.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/zoom.hpp"
#include "lib/Soldiers/head.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "lib/pathSteer/cover.hpp"

class AbstractWave;
class ActionContextBase;

// The stance orders of a man: standing, crouching, prone, and no order.
enum UnitPosition : int32_t { UPUp = 0, UPMiddle = 1, UPDown = 2, UPAuto = 3 };
extern const EnumNameEntry UnitPositionNames[];

// The phase of taking cover: none, moving straight into the cover area,
// in cover, leaving through the entry.
enum CoverState : int32_t { CoverNo = 0, CoverMovingInDirect = 1, CoverInCover = 2, CoverMovingOut = 3 };
extern const EnumNameEntry CoverStateNames[];

// The objects near a man; empty until the near-object queries fill it.
struct ManNearObjects {
  AutoArray<SoftLink<Object>> objects;
};

extern const ObjectClassToken ManClassToken;

// Clock values of the man's times (ms of the world clock).
namespace ManTime {
constexpr int32_t Never = 0x7FFFFFFF;
constexpr int32_t LongAgo = int32_t(0x80000001u);
} // namespace ManTime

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
  // Makes the move of the action the external move of the body; declared
  // here, carried out by the move commands.
  virtual bool SetExternalAction(int action, ActionContextBase *context, bool flag);

  // ---- accessors ----
  const ManType *GetManType() const { return static_cast<const ManType *>(GetAIType()); }
  MovesTypeMan *GetMovesType() const;
  MovesTypeGestureMan *GetGesturesType() const;
  const Zoom &GetZoom() const { return _zoom; }
  Zoom &GetZoom() { return _zoom; }
  RadioChannel &GetRadioChannel() { return _directSpeaking; }
  const RadioChannel &GetRadioChannel() const { return _directSpeaking; }
  // The commanded stance unless it is UPAuto, else the scripted one unless
  // that is UPAuto, else the state machine's.
  UnitPosition GetUnitPosition() const;
  void SetUnitPosCommanded(UnitPosition pos) { _unitPosCommanded = pos; }
  void SetUnitPosScripted(UnitPosition pos) { _unitPosScripted = pos; }
  void SetUnitPosFSM(UnitPosition pos) { _unitPosFSM = pos; }
  // Whether the man carries night-vision goggles; without them night
  // vision is off.
  void RefreshNVGState();
  // The first carried weapon of the simulation kind; -1 for none.
  int FindWeaponByKind(int kind) const;
  EntityAI *GetFlagCarrier() const override { return _flagCarrier.GetLink(); }
  void SetFlagCarrier(EntityAI *carrier) override { _flagCarrier = SoftLink<EntityAI>(carrier); }
  bool IsNVGogglesInUse() const override { return _hasNvg && _nvg; }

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

  // ---- transforms ----
  // The head, look and gun transforms from the angles; identities until
  // the turning code computes them.
  void UpdateAimTransforms();
  // The lean transform from the lean; the identity until then.
  void UpdateLeanTransform();
  // The world points the man aims from and looks from, from his transform.
  void UpdateAimingPositions();
  // Drops the post-process effects made for the man's optics.
  void DestroyPostProcessEffects();

  // ---- save game ----
  // The person, then (except in an identity-only archive) the man's
  // members; loading recomputes the angles, transforms and points.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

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
  AutoArray<int32_t> _ppeHndls;
  Ref<AbstractWave> _speechWave;
  RadioChannel _directSpeaking;
  TLink<AbstractWave> _voiceLink;

  // How many times the aiming transforms were recomputed.
  int _aimTransformUpdates = 0;

private:
  // The man's members after the person's (entries 1 to 34).
  [[nodiscard]] LSError SerializeMembers(ParamArchive &ar);
};

Man *CastToMan(Object *object);
