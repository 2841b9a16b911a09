// The soldier entity's members, construction and destruction, the face and
// glasses of its head, its stance orders and the night-vision state.
#include "lib/Soldiers/man.hpp"

#include <cmath>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace ManSource {
// Source position of the man's checks.
constexpr const char *File = "lib/soldierOld";
// The two line numbers go to FailedCheck as fixed values, so a report keeps its position when
// lines are added or moved here.
constexpr int FaceLine = 8234;
constexpr int GlassesLine = 8376;
} // namespace ManSource

// Man::IsKindOf compares the address of this object, not its text, so there must be exactly one; a
// copy with the same name would not match.
const ObjectClassToken ManClassToken{"Man"};

const EnumNameEntry CoverStateNames[] = {{CoverNo, "No"},
                                         {CoverMovingInDirect, "MovingInDirect"},
                                         {CoverInCover, "InCover"},
                                         {CoverMovingOut, "MovingOut"},
                                         {-1, ""}};

namespace {

constexpr float ManSimulationStep = 0.2f;
constexpr int32_t ManSavedPosture = 1;

// Null for a null type as well as for a type of another class, so each caller tests the result
// before using it.
const ManType *ManTypeOf(const EntityAIType *type) { return dynamic_cast<const ManType *>(type); }

// The head data of the type; an empty one for a type that is no man type.
const HeadType &HeadTypeOf(const EntityAIType *type) {
  // Built once on the first call and kept until the program ends, so the returned reference stays
  // valid for a head that holds on to it.
  static const HeadType none;
  const ManType *man = ManTypeOf(type);
  return man ? man->GetHeadType() : none;
}

const char *FaceTypeOf(const EntityAIType *type) {
  const ManType *man = ManTypeOf(type);
  return man ? man->GetFaceType().Data() : "";
}

// The result is a null entry when "RadioChannels" is absent or is a plain value instead of a
// class.
ParamEntryPtr DirectSpeakingClass() {
  ParamEntryPtr channels = Pars().FindEntry("RadioChannels");
  return channels && channels->IsClass() ? channels->FindEntry("DirectSpeakingChannel") : ParamEntryPtr();
}

// r * n + 0.5 rounded to the nearest integer, kept within 0..n-1; -1 for
// no rows. The clamp is made on the integer, so no draw can index past the
// table.
int PickRow(int n) {
  // The number is drawn before the count is tested, so the random sequence advances by one even
  // when there are no rows.
  const float r = GRandGen.NextFloat();
  if (n <= 0) return -1;
  int row = int(std::lround(r * float(n) + 0.5f));
  if (row < 0) row = 0;
  if (row > n - 1) row = n - 1;
  return row;
}

// Stop comes before Free because another holder may keep the wave alive, and dropping this
// reference alone would then leave it playing. The slot ends up empty, so a second call does
// nothing.
void StopAndRelease(Ref<AbstractWave> &wave) {
  if (wave) wave->Stop();
  wave.Free();
}

} // namespace

// Members are initialised in declaration order, whatever the order of this list. The head can use
// GetShape() because the Person part is complete by then. The clock members start at the current
// world time, not at 0.
Man::Man(EntityAIType *type, bool fullCreate)
    : Person(type, fullCreate), _fallDownUntil(Glob().time), _swayTime(Glob().time), _aimErrorTime(Glob().time),
      _lastHardMoveTime(Glob().time), _variantTime(Glob().time), _preciseCollisionUntil(Glob().time),
      _head(HeadTypeOf(type), GetShape(), FaceTypeOf(type)),
      _directSpeaking(RadioChannel::KindDirect, DirectSpeakingClass()) {
  SetSimulationSteps(ManSimulationStep, ManSimulationStep);
  RandomizeSimulationTime();
  UpdateAimTransforms();
  UpdateLeanTransform();
  const ManType *manType = ManTypeOf(type);
  _breathSoundRow = PickRow(manType ? manType->GetBreathSounds().Size() : 0);
  _hitDamageRow = PickRow(manType ? manType->GetHitDamage().Size() : 0);
  SetDestructType(DestructMan);
  _head.SetRandomMimics("neutral");
  RefreshNVGState();
  if (!_head._faceTexture)
    LogReportLine("White head warning: missing face texture on %s (after construction)", GetDebugName().Data());
  // Only fov is used afterwards. The call is virtual, but during construction it runs Man's
  // version even when the object is of a derived class. Without a world the camera kind is 0.
  float heading = 0, dive = 0, fov = 0;
  GetInitAngles(GWorld ? GWorld->GetCameraType() : 0, heading, dive, fov);
  _zoom.Init(fov);
  // The saved state starts as the state of a fresh body.
  {
    // The temporary is built with 1, while the live _moves starts from 10. The contexts are stored
    // in Ref members, which keep them alive after this block ends.
    MotionState fresh(ManSavedPosture);
    _savedMove = fresh._primary._move.move;
    _savedMoveContext = fresh._primary._move.context;
    _savedSecondaryMove = fresh._secondary._move.move;
    _savedSecondaryContext = fresh._secondary._move.context;
    _savedFactor = fresh._primaryFactor;
    _savedPrimaryTime = fresh._primary._time;
    _savedSecondaryTime = fresh._secondary._time;
  }
  // The default initialisers copied these values before the constructor body ran; copying again
  // picks up whatever the steps above changed.
  _groundTransSaved = _groundTrans;
  _hideBodySaved = _hideBody;
  _waterDepthSaved = _waterDepth;
  _preciseCollisionSaved = _preciseCollision;
  _useSafeCollisionShapeSaved = _useSafeCollisionShape;
  _savedSpeed = GetSpeed();
  _savedAngVelocity = GetAngVelocity();
}

// Releases members in the reverse of their declaration order, before the automatic member
// destruction and the Person destructor. A sound slot goes through StopAndRelease; the voice link
// is only cleared, without a Stop.
Man::~Man() {
  StopAndRelease(_soundFurther2);
  StopAndRelease(_soundFurther1);
  _voiceLink = nullptr;
  StopAndRelease(_speechWave);
  DestroyPostProcessEffects();
  _ladderBuilding = SoftLink<Object>();
  _queuedMoves.Clear();
  _cursorObject = SoftLink<Object>();
  _savedSurfaceSound = RString();
  _savedSecondaryContext.Free();
  _savedMoveContext.Free();
  _surfaceSound = RString();
  _pipeBombs.Clear();
  _flagCarrier = SoftLink<EntityAI>();
  StopAndRelease(_soundVegetation);
  StopAndRelease(_soundHit);
  StopAndRelease(_soundGear);
  StopAndRelease(_soundEquipment);
  StopAndRelease(_soundBreath);
  StopAndRelease(_soundEnviron);
  _weaponProxyObject.Free();
  _cover.Free();
}

bool Man::IsKindOf(const ObjectClassToken &token) const { return &token == &ManClassToken || Person::IsKindOf(token); }

// The unchecked cast relies on IsKindOf: a class that answers true for ManClassToken must derive
// from Man.
Man *CastToMan(Object *object) {
  return object && object->IsKindOf(ManClassToken) ? static_cast<Man *>(object) : nullptr;
}

// Tests the type and gives null when it is no man type, unlike GetManType, which casts without a
// test.
MovesTypeMan *Man::GetMovesType() const {
  const ManType *type = ManTypeOf(GetAIType());
  return type ? type->GetMovesType() : nullptr;
}

MovesTypeGestureMan *Man::GetGesturesType() const {
  const ManType *type = ManTypeOf(GetAIType());
  return type ? type->GetGesturesType() : nullptr;
}

ManBounds Man::GetBounds() const { return ManBounds::Of(_moves, GetMovesType(), _flagCarrier.GetLink() != nullptr); }

// Setting a higher order back to UPAuto uncovers the next one. With the first two at UPAuto the
// state machine's value is returned as it is, so the answer can itself be UPAuto.
UnitPosition Man::GetUnitPosition() const {
  if (_unitPosCommanded != UPAuto) return _unitPosCommanded;
  if (_unitPosScripted != UPAuto) return _unitPosScripted;
  return _unitPosFSM;
}

int Man::FindWeaponByKind(int kind) const {
  const RefArray<WeaponType> &weapons = GetWeaponsState().GetWeapons();
  // Empty slots are skipped but still counted, so the result is a real slot index, valid until the
  // weapon list changes.
  for (int i = 0; i < weapons.Size(); ++i)
    if (weapons[i] && weapons[i]->GetSimulation() == kind) return i;
  return -1;
}

void Man::RefreshNVGState() {
  _hasNvg = FindWeaponByKind(WSNVGoggles) >= 0;
  // Works one way: losing the goggles switches night vision off, but gaining them does not switch
  // it on.
  if (!_hasNvg) _nvg = false;
}

void Man::SetFace(const RString &face, const RString &player) {
  RString name = face;
  // An empty name is reported and then replaced, so the head still gets a face.
  if (name.GetLength() == 0) {
    FailedCheck(ManSource::File, ManSource::FaceLine, "Face");
    name = RString("Default");
  }
  _head.SetFace(HeadTypeOf(GetAIType()), FaceTypeOf(GetAIType()), GetShape(), name.Data(),
                player.Data() ? player.Data() : "");
  if (!_head._faceTexture)
    LogReportLine("SetFace warning: missing face texture on %s (after SetFace)", GetDebugName().Data());
}

void Man::SetGlasses(const RString &glasses) {
  RString name = glasses;
  if (name.GetLength() == 0) {
    FailedCheck(ManSource::File, ManSource::GlassesLine, "Glasses");
    name = RString("None");
  }
  _head.SetGlasses(HeadTypeOf(GetAIType()), GetShape(), name.Data());
}

void Man::StartLipSync(AbstractWave *wave, float value) {
  _head.AttachLipSync(wave, value);
  // Only ever raises the interest: 20 becomes 50, while 80 stays 80.
  if (GetCameraInterest() < 50) SetCameraInterest(50);
}

void Man::DestroyPostProcessEffects() { DestroyOpticsEffects(_ppeHndls); }
