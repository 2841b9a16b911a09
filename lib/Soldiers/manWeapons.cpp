// The weapons a man holds: which weapon or item model each proxy of his
// model shows, where a weapon points, where its muzzle, sight and hand
// grenade are, where spent cartridges leave it, whether the moves allow its
// optics, the handgun toggle after weapons come or go, and the small
// weapon answers of the armed entity.
#include <cfloat>
#include <cstring>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/proxyTypes.hpp"
#include "lib/Entities/weaponObject.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"

namespace {

// The slot values of weapons (the weapon type's "type").
constexpr int MwSlotPrimary = 1, MwSlotHandGun = 2, MwSlotSecondary = 4, MwSlotRightHand = 0x3000;

// The ammunition kind of the slot's magazine; AmmoNone without one.
int MwAmmoKind(const WeaponsState &state, int slot) {
  const AmmoType *ammo = state.GetAmmoType(slot);
  return ammo ? int(ammo->simulation) : int(AmmoNone);
}

// The first slot whose weapon is the weapon; -1 for none.
int MwFirstSlotOf(const WeaponsState &state, const WeaponType *weapon) {
  // Without this test a null argument would match the first slot that holds no weapon, and the
  // caller would take that slot for a real one.
  if (!weapon) return -1;
  for (int i = 0; i < state.CountSlots(); ++i)
    if (state.GetSlot(i)._weapon.GetRef() == weapon) return i;
  return -1;
}

// The body move description of a move; null for move -1 and for a move
// without one.
const MoveInfoManCommon *MwMoveInfo(const MovesTypeBase *type, int move) {
  // Callers pass the -1 of an unset move straight through, so it is caught before the table is
  // asked. The dynamic_cast adds a second way to null: a move info of another class has none of
  // the body fields.
  if (!type || move < 0) return nullptr;
  return dynamic_cast<const MoveInfoManCommon *>(type->GetMoveInfo(move));
}

// The primary value, ANDed with the secondary's while the layer blends.
int MwCombined(const MovesTypeBase *type, const MotionState &state, int32_t MoveInfoManCommon::*value,
               int defaultValue) {
  // The values are bit masks, and a bit survives a blend only when both moves have it: primary 5
  // and secondary 3 give 1. A move without info contributes defaultValue. With -1 as that default
  // all bits are set, so such a move takes nothing away from the other.
  const MoveInfoManCommon *primary = MwMoveInfo(type, state._primary._move.move);
  const int v = primary ? int(primary->*value) : defaultValue;
  if (state._primaryFactor >= 0.999999f) return v;
  const MoveInfoManCommon *secondary = MwMoveInfo(type, state._secondary._move.move);
  return v & (secondary ? int(secondary->*value) : defaultValue);
}

// The weapon object to draw for a model object: the object itself when it
// is one.
WeaponObject *MwAsWeaponObject(Object *object) {
  return object && object->IsKindOf(WeaponObjectClassToken) ? static_cast<WeaponObject *>(object) : nullptr;
}

} // namespace

// The static is built on the first call and shared afterwards, so the returned reference stays
// valid. The vector has length 1 and rises from the forward axis by atan(0.4), about 21.8 degrees.
const Vector3P &Man::ThrowDirection() {
  static const Vector3P direction = Vector3P(0, 0.4f, 1).Normalized();
  return direction;
}

// Flatter than ThrowDirection, about 16.7 degrees above forward. GetCursorWeaponDirection passes
// it to WeaponModelDirection, where it matters only for a slot without a proxy whose ammunition is
// AmmoShotShell; for other slots the cursor follows the weapon or the gun.
const Vector3P &Man::CursorThrowDirection() {
  static const Vector3P direction = Vector3P(0, 0.3f, 1).Normalized();
  return direction;
}

// ---- proxies, directions and points ----

int Man::GetWeaponProxyIndex(int slot) const {
  const WeaponsState &state = GetWeaponsState();
  // A slot that is not there has no proxy: every caller then takes the
  // fallbacks of a weapon without one.
  if (state.CheckWeaponIndex(slot) < 0) return -1;
  const WeaponType *weapon = state.GetSlot(slot)._weapon.GetRef();
  const ManType *type = GetManType();
  if (!weapon || !type) return -1;
  const int value = weapon->GetWeaponType();
  // The type value is tested bit by bit and the first match wins, so a weapon with value 5 (1 | 4)
  // sits in the primary proxy. A value with none of the three bits, such as 0x1000, has no proxy
  // and ends in -1.
  if (value & MwSlotPrimary) return type->GetPrimaryWeaponProxy();
  if (value & MwSlotSecondary) return type->GetSecondaryWeaponProxy();
  if (value & MwSlotHandGun) return type->GetHandGunProxy();
  return -1;
}

// Gives the weapon's place in the model space of the man, not of the world. The frame is written
// only after the last failure test, so on false the caller's matrix is unchanged and must not be
// read as a result.
bool Man::GetWeaponProxyFrame(int slot, Matrix4P &frame) const {
  const int proxy = GetWeaponProxyIndex(slot);
  const LODShapeWithShadow *shape = GetShape();
  const EntityType *type = GetType();
  const int memory = shape ? shape->FindMemoryLevel() : -1;
  if (proxy < 0 || memory < 0 || !type) return false;
  // The index was found in the type's memory level; the model in use may
  // have fewer proxies there, and then the weapon has none.
  const Object *object = proxy < type->GetProxyCount(memory) ? type->GetProxy(memory, proxy) : nullptr;
  if (!object) return false;
  frame = object->Transform();
  const int bone = type->GetProxyBone(memory, proxy);
  // A proxy tied to a bone has to follow the animated pose. The bone matrix stands on the left, so
  // it moves the proxy's resting frame as a whole; with no bone the resting frame is already the
  // answer.
  if (bone >= 0) {
    Matrix4P boneMatrix;
    AnimateBoneMatrix(boneMatrix, memory, bone);
    frame = boneMatrix * frame;
  }
  return true;
}

// Three sources are tried. A slot without a proxy but with AmmoShotShell ammunition is thrown, so
// throwDirection is turned with the gun matrices. A slot with a proxy takes the muzzle's own axis
// or its sight axis, as muzzleAxis says. A bad slot, a missing muzzle or a proxy the model lacks
// falls through to the plain gun direction.
Vector3P Man::WeaponModelDirection(int slot, const Vector3P &throwDirection, bool muzzleAxis) const {
  const WeaponsState &state = GetWeaponsState();
  if (state.CheckWeaponIndex(slot) >= 0) {
    Matrix4P frame;
    if (GetWeaponProxyIndex(slot) < 0) {
      if (MwAmmoKind(state, slot) == AmmoShotShell) return (_gunBodyTrans * _gunTrans).Rotate(throwDirection);
    } else if (const MuzzleType *muzzle = state.GetSlot(slot)._muzzle.GetRef();
               muzzle && GetWeaponProxyFrame(slot, frame)) {
      return frame.Rotate(muzzleAxis ? muzzle->_model.muzzleDir : muzzle->_model.cameraDir);
    }
  }
  return _gunBodyTrans.Rotate(_gunTrans.Direction());
}

// Builds the sight's frame in model space: position and direction come from the muzzle's camera
// data, the up vector from the proxy. Without a usable proxy it takes the gun's orientation and
// puts it at the animated pilot point, so the caller gets a full transform in either case.
Matrix4P Man::GetWeaponModelTransform(int slot) const {
  const WeaponsState &state = GetWeaponsState();
  Matrix4P frame;
  const MuzzleType *muzzle = state.CheckWeaponIndex(slot) >= 0 ? state.GetSlot(slot)._muzzle.GetRef() : nullptr;
  if (muzzle && GetWeaponProxyFrame(slot, frame)) {
    Matrix4P result;
    result.SetDirectionAndUp(frame.Rotate(muzzle->_model.cameraDir), frame.DirectionUp());
    result.SetPosition(frame.FastTransform(muzzle->_model.cameraPos));
    return result;
  }
  Matrix4P result;
  result.SetOrientation((_gunBodyTrans * _gunTrans).Orientation());
  const ManType *type = GetManType();
  result.SetPosition(AnimatedMemoryPoint(type ? type->GetPilotPoint() : -1));
  return result;
}

// Rotate applies just the orientation of the man, as a direction must not pick up his position
// when it goes from model to world space.
Vector3P Man::GetWeaponDirection(const TurretContext &context, int weapon) const {
  return Transform().Rotate(GetWeaponModelDirection(weapon, false));
}

Vector3P Man::GetCursorWeaponDirection(const TurretContext &context, int weapon) const {
  return Transform().Rotate(WeaponModelDirection(weapon, CursorThrowDirection(), false));
}

Vector3P Man::GetWeaponCenter(const TurretContext &context) const {
  const ManType *type = GetManType();
  return AnimatedMemoryPoint(type ? type->GetAimingAxisPoint() : -1);
}

Vector3P Man::GetWeaponPosition(const TurretContext &context, int weapon) const {
  const WeaponsState &state = GetWeaponsState();
  const WeaponsState &slots = context._weapons ? *context._weapons : state;
  // The index has to exist in both the context's weapons and the man's own, because the lines
  // below read the slot from the man's own state whatever the context holds.
  const bool valid = slots.CheckWeaponIndex(weapon) >= 0 && state.CheckWeaponIndex(weapon) >= 0;
  const LODShapeWithShadow *shape = GetShape();
  const bool memory = shape && shape->FindMemoryLevel() >= 0;
  if (valid) {
    Matrix4P frame;
    const MuzzleType *muzzle = state.GetSlot(weapon)._muzzle.GetRef();
    if (muzzle && GetWeaponProxyFrame(weapon, frame))
      return frame.FastTransform(MwAmmoKind(state, weapon) == AmmoShotBullet ? muzzle->_model.muzzleEnd
                                                                             : muzzle->_model.muzzlePos);
    const ManType *type = GetManType();
    const int grenade = type ? type->GetHandGrenadePoint() : -1;
    // Reached when the weapon has no usable frame. Only AmmoShotShell ammunition starts from the
    // hand grenade point, and only if the model has the memory level in which that point is
    // animated.
    if (grenade >= 0 && memory && MwAmmoKind(state, weapon) == AmmoShotShell)
      return AnimatedMemoryPoint(grenade);
  }
  // The last resort is the man's visible position, converted to model space because the results
  // above are in model space too.
  return PositionWorldToModel(VisiblePosition());
}

// Fills transform and velocity in the man's model space and returns true only when a cartridge can
// leave the weapon. A bad index or a weapon without a proxy is logged; a missing muzzle, frame or
// cartridge point returns false quietly. On false neither output has been written.
bool Man::GetCartridgeEject(const TurretContext &context, int weapon, Matrix4P &transform,
                            Vector3P &velocity) const {
  const WeaponsState &state = GetWeaponsState();
  if (state.CheckWeaponIndex(weapon) < 0) {
    LogReportLine("Cannot find cartridge pos, weapon index %d out of bounds", weapon);
    return false;
  }
  Matrix4P frame;
  if (GetWeaponProxyIndex(weapon) < 0) {
    const WeaponType *type = state.GetSlot(weapon)._weapon.GetRef();
    LogReportLine("Cannot find cartridge pos for %s, wrong weaponType", type ? type->GetName().Data() : "<NULL>");
    return false;
  }
  const MuzzleType *muzzle = state.GetSlot(weapon)._muzzle.GetRef();
  // A proxy that the model in use lacks ejects nothing, as a muzzle
  // without cartridge points does.
  if (!muzzle || !GetWeaponProxyFrame(weapon, frame)) return false;
  const MuzzleModelData &model = muzzle->_model;
  if (model.cartridgeOutPosIndex < 0 || model.cartridgeOutEndIndex < 0) return false;
  // Spreads the ejection speed around the modelled one so that cartridges do not all fly alike: a
  // draw of 0 gives factor 0.75, a draw of 0.5 gives 1.
  const float r = 0.75f + 0.5f * GRandGen.NextFloat();
  Matrix4P local;
  local.SetDirectionAndUp(model.muzzleDir, Vector3P(0, 1, 0));
  local.SetPosition(model.cartridgePos);
  transform = frame * local;
  // The cartridge velocity is turned out of weapon space by the proxy frame, then the man's own
  // model-space speed is added, so that cartridges thrown by a running man move along with him.
  velocity = frame.Rotate(model.cartridgeVel * r) + GetModelSpeed();
  return true;
}

void Man::GetAIGunTurnLimits(float &minimal, float &maximal, const TurretContext &context, int weapon) const {
  const ManType *type = GetManType();
  minimal = type ? type->GetMinGunTurnAI() : 0.0f;
  maximal = type ? type->GetMaxGunTurnAI() : 0.0f;
}

Vector3P Man::GetWantedHeadDirection() const {
  float elevation = _headXRotWantedCont + _headXRotWanted;
  float heading = _headYRotInput + _headYRotWantedCont + _headYRotWanted;
  // The limits apply to the sums, not to the single parts, so they have to come after both
  // additions and before the matrices are built.
  LimitLook(heading, elevation);
  Matrix3P turn, raise;
  turn.SetRotationY(heading);
  raise.SetRotationX(-elevation);
  // The vector is raised about X first and turned about Y second. In the other order a heading of
  // 90 degrees would put it along X, where the raising would no longer change it.
  return Transform().Rotate(turn * (raise * Vector3P(0, 0, 1)));
}

Vector3P Man::GetGunAimDirection(const TurretContext &context) const {
  Matrix3P turn, raise;
  turn.SetRotationY(_gunYRotAim);
  raise.SetRotationX(-_gunXRotAim);
  return Transform().Rotate(turn * (raise * Vector3P(0, 0, 1)));
}

// ---- the proxy choice ----

void Man::SelectWeaponModel(ProxyObjectChoice &choice, const WeaponType *weapon, bool create) const {
  choice.weapon = weapon;
  choice.animation = weapon ? &weapon->GetFireAnimation() : nullptr;
  Object *model = weapon ? weapon->GetObject() : nullptr;
  const WeaponsState &state = GetWeaponsState();
  const int current = state.CheckWeaponIndex(state.GetCurrentWeapon());
  // Only the weapon in the current slot is checked for a loaded model, since that slot's magazine
  // is the one looked at. Model and fire animation are swapped together, because the animation of
  // the magazine type belongs to its special object and not to the weapon's own model.
  if (weapon && current >= 0 && state.GetSlot(current)._weapon.GetRef() == weapon) {
    // A loaded launcher shows its loaded model.
    const Magazine *magazine = state.GetSlot(current)._magazine.GetRef();
    const MagazineType *type = magazine ? magazine->GetType() : nullptr;
    if (type && magazine->GetAmmo() > 0 && type->GetSpecialObject()) {
      model = type->GetSpecialObject();
      choice.animation = &type->GetFireAnimation();
    }
  }
  // Without create the choice points at the model object held by the weapon or magazine type,
  // which is shared. With create a new WeaponObject is made from the same shape, and
  // choice.created holds the reference while choice.object points at the same object.
  if (!create) {
    choice.object = model;
    return;
  }
  const auto *typed = model && model->IsKindOf(ObjectTypedClassToken) ? static_cast<const ObjectTyped *>(model) : nullptr;
  // A model without an entity type cannot be wrapped, so the method leaves choice.object as it
  // found it.
  if (!typed || !typed->GetEntityType()) return;
  CreateObjectId id;
  id.id = -1;
  choice.created = new WeaponObject(model->GetShape(), typed->GetEntityType(), id);
  choice.object = choice.created.GetRef();
}

// Each early return leaves the choice empty, because it was released first. A choice that ends up
// with a weapon object carries a context set at the end, so ReleaseProxyObject has to be called on
// it after use.
void Man::SelectProxyObject(ProxyObjectChoice &choice, const Object *proxy, bool create) const {
  // A choice used again lets its last object go first.
  ReleaseProxyObject(choice);
  const EntityType *type = proxy ? proxy->GetType() : nullptr;
  if (!type) return;
  // Compared with the case kept: only this exact name is drawn by the
  // ordinary proxy drawing.
  const char *simulation = type->GetSimName().Data();
  if (simulation && strcmp(simulation, "alwaysshow") == 0) return;
  switch (InventoryProxyKind(type)) {
  case ProxyWeaponType::InventoryPrimaryWeapon:
    if (_showPrimaryWeapon) {
      const int w = FindWeaponBySlotMask(MwSlotPrimary, 0);
      if (w >= 0) SelectWeaponModel(choice, GetWeaponsState().GetWeapons()[w], create);
    }
    break;
  case ProxyWeaponType::InventorySecondaryWeapon:
    if (_showSecondaryWeapon) {
      const int w = FindWeaponBySlotMask(MwSlotSecondary, MwSlotPrimary);
      if (w >= 0) SelectWeaponModel(choice, GetWeaponsState().GetWeapons()[w], create);
    }
    // Drawn, but never animated nor flashed.
    choice.weapon = nullptr;
    break;
  case ProxyWeaponType::InventoryRightHand:
    if (CurrentMoveHas(&MoveInfoMan::_showItemInRightHand)) {
      const int w = FindWeaponBySlotMask(MwSlotRightHand, 0);
      if (w >= 0) {
        const WeaponType *item = GetWeaponsState().GetWeapons()[w];
        choice.weapon = item;
        choice.animation = nullptr;
        choice.object = item ? item->GetObject() : nullptr;
      }
    }
    // Tested after the item on purpose of order: when the move has both flags and a handgun is
    // found, the handgun replaces the item as the choice's weapon.
    if (CurrentMoveHas(&MoveInfoMan::_showHandGun)) {
      const int w = FindWeaponBySlotMask(MwSlotHandGun, 0);
      if (w >= 0) {
        choice.created.Free();
        SelectWeaponModel(choice, GetWeaponsState().GetWeapons()[w], create);
      }
    }
    break;
  case ProxyWeaponType::InventoryLeftHand:
    if (CurrentMoveHas(&MoveInfoMan::_showItemInHand)) {
      if (const WeaponType *item = GetItemInHand()) {
        choice.weapon = item;
        choice.animation = nullptr;
        choice.object = item->GetObject();
      }
    }
    break;
  case ProxyWeaponType::InventoryGoggles:
    // The goggles are drawn as the proxy itself, so no weapon is set and the method leaves before
    // any weapon context is made.
    if (_showHead && IsNVGOn() && CanUseNVG()) choice.object = const_cast<Object *>(proxy);
    break;
  default: break;
  }
  // Keeps the rule that a choice without an object has neither weapon nor animation, for example
  // when the weapon found has no model.
  if (!choice.object) {
    choice.weapon = nullptr;
    choice.animation = nullptr;
  }
  if (!choice.weapon) return;
  WeaponObject *drawn = MwAsWeaponObject(choice.object);
  if (!drawn) return;
  const WeaponsState &state = GetWeaponsState();
  // Phase -1 stands for no flash. A real phase is passed only if the weapon has a fire animation,
  // its object is the man's current _weaponProxyObject and the state's muzzle flash is current, so
  // other weapons he carries stay dark while one fires.
  int phase = -1;
  if (choice.animation && choice.weapon->GetObject() && _weaponProxyObject.GetRef() == choice.weapon->GetObject() &&
      state.IsMuzzleFlashCurrent())
    phase = state.GetMuzzleFlashPhase();
  // A weapon can be in the weapon list without being in a slot; the context then gets a null slot
  // instead of an index of -1 being looked up.
  const int slot = MwFirstSlotOf(state, choice.weapon);
  drawn->SetWeaponContext(choice.weapon, slot >= 0 ? &state.GetSlot(slot) : nullptr, choice.animation, phase);
}

// Undoes SelectProxyObject. A created object loses its context and then its reference. A shared
// one must lose its context as well, or it would go on pointing at this man's slot. The fields are
// nulled last because both branches read them, and a second call then does nothing.
void Man::ReleaseProxyObject(ProxyObjectChoice &choice) const {
  if (choice.created) {
    if (WeaponObject *drawn = MwAsWeaponObject(choice.created.GetRef())) drawn->ClearWeaponContext();
    choice.created.Free();
  } else if (choice.weapon || choice.animation) {
    if (WeaponObject *drawn = MwAsWeaponObject(choice.object)) drawn->ClearWeaponContext();
  }
  choice.weapon = nullptr;
  choice.animation = nullptr;
  choice.object = nullptr;
}

// The weapon in use comes first if its muzzle works as a binocular, then a weapon of the binocular
// kind, then the first slot with such a muzzle. The result may be null, which SelectProxyObject
// takes as an empty hand.
const WeaponType *Man::GetItemInHand() const {
  const WeaponsState &state = GetWeaponsState();
  const int current = state.CheckWeaponIndex(state.GetCurrentWeapon());
  if (current >= 0) {
    const MagazineSlot &slot = state.GetSlot(current);
    if (slot._muzzle && slot._muzzle->_useAsBinocular && slot._weapon) return slot._weapon.GetRef();
  }
  const int binocular = FindWeaponByKind(WSBinocular);
  if (binocular >= 0) return state.GetWeapons()[binocular];
  for (int i = 0; i < state.CountSlots(); ++i) {
    const MagazineSlot &slot = state.GetSlot(i);
    if (slot._muzzle && slot._muzzle->_useAsBinocular) return slot._weapon.GetRef();
  }
  return nullptr;
}

// ---- moves and optics ----

bool Man::CurrentMoveHas(bool MoveInfoMan::*flag) const {
  // During a blend the move with the larger share decides, and at exactly 0.5 that is the primary
  // one.
  const MotionMove &dominant = _moves._primaryFactor >= 0.5f ? _moves._primary : _moves._secondary;
  const MovesTypeMan *type = GetMovesType();
  const MoveInfoMan *info = type && dominant._move.move >= 0 ? GetManMoveInfo(*type, dominant._move.move) : nullptr;
  // Without a move info each flag reads as set. Items are then shown and the binocular is allowed,
  // but WeaponsDisabled answers true as well.
  return !info || info->*flag;
}

int Man::CombinedMovesValue(int32_t MoveInfoManCommon::*value, int defaultValue) const {
  return MwCombined(GetMovesType(), _moves, value, defaultValue);
}

int Man::CombinedGestureValue(int32_t MoveInfoManCommon::*value, int defaultValue) const {
  return MwCombined(GetGesturesType(), _gesture, value, defaultValue);
}

bool Man::WeaponAllowsOptics() const {
  const WeaponsState &state = GetWeaponsState();
  const int current = state.CheckWeaponIndex(state.GetCurrentWeapon());
  const WeaponType *weapon = current >= 0 ? state.GetSlot(current)._weapon.GetRef() : nullptr;
  if (!weapon) return false;
  // The mask uses the same bits as the weapon type, and the default -1 allows all of them.
  int mask = CombinedMovesValue(&MoveInfoManCommon::_enableOptics, -1);
  // A running gesture is ORed in, so it can add permission but never remove it: moves mask 0 with
  // gesture mask 1 allows a weapon of type 1.
  if (_gestureFactor > 0 && GetGesturesType()) mask |= CombinedGestureValue(&MoveInfoManCommon::_enableOptics, -1);
  return (mask & weapon->GetWeaponType()) != 0;
}

bool Man::IsBinocularSelected() const {
  const WeaponsState &state = GetWeaponsState();
  const int current = state.CheckWeaponIndex(state.GetCurrentWeapon());
  const WeaponType *weapon = current >= 0 ? state.GetSlot(current)._weapon.GetRef() : nullptr;
  return weapon && weapon->GetSimulation() == WSBinocular;
}

bool Man::CanUseOptics() const {
  if (IsBinocularSelected() && !CurrentMoveHas(&MoveInfoMan::_enableBinocular)) return false;
  return WeaponAllowsOptics();
}

int Man::FindPrimaryWeaponSlot() const {
  const int w = FindWeaponBySlotMask(MwSlotPrimary, 0);
  // FindWeaponBySlotMask gives an index into the weapon list, which is not a slot index, so the
  // weapon is looked up again among the slots.
  return w < 0 ? -1 : MwFirstSlotOf(GetWeaponsState(), GetWeaponsState().GetWeapons()[w]);
}

bool Man::UsesMissileWeapon() const {
  const WeaponsState &state = GetWeaponsState();
  const int current = state.CheckWeaponIndex(state.GetCurrentWeapon());
  if (current < 0) return false;
  const int kind = MwAmmoKind(state, current);
  return kind == AmmoShotMissile || kind == AmmoShotRocket;
}

bool Man::WeaponsDisabled() const {
  if (!CurrentMoveHas(&MoveInfoMan::_disableWeapons)) {
    const MovesTypeGestureMan *gestures = GetGesturesType();
    // The gesture is asked only when the moves themselves do not disable weapons. Unlike a move, a
    // gesture without info disables nothing, and only the primary gesture counts during a blend.
    if (_gestureFactor <= 0 || !gestures) return false;
    const MoveInfoManCommon *gesture = MwMoveInfo(gestures, _gesture._primary._move.move);
    return gesture && gesture->_disableWeapons;
  }
  return true;
}

bool Man::GetAutoAim(const TurretContext &context, int weapon) const {
  if (WeaponsDisabled()) return false;
  return EntityAIFull::GetAutoAim(context, weapon);
}

bool Man::IsWeaponReady(const WeaponsState &state, int slot) const {
  const MovesTypeMan *type = GetMovesType();
  // Only missile and rocket weapons depend on posture: they need up degree 1, and without a moves
  // type they are not ready.
  return !(UsesMissileWeapon() && (!type || _moves.GetUpDegree(*type) != 1));
}

bool Man::AreWeaponTexturesReady(const TurretContext &context, int weapon) const {
  const WeaponsState &state = context._weapons ? *context._weapons : GetWeaponsState();
  if (state.CheckWeaponIndex(weapon) < 0) return true;
  const MagazineSlot &slot = state.GetSlot(weapon);
  const Magazine *magazine = slot._magazine.GetRef();
  const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  // True here means there is nothing to wait for. Only bullet ammunition goes on to the check of
  // the fire animation's textures.
  if (!ammo || !slot._muzzle || ammo->simulation != AmmoShotBullet) return true;
  if (!IsInRangeOfCamera(FLT_MAX) || !GScene) return true;
  const WeaponType *type = slot._weapon.GetRef();
  const LODShapeWithShadow *shape = type ? type->GetModel() : nullptr;
  const AnimationAnimatedTexture *animation = type ? &type->GetFireAnimation() : nullptr;
  // The same choice as in SelectWeaponModel: a loaded magazine with a special object is drawn with
  // that object, so its textures are the ones to prepare.
  if (magazine->GetAmmo() > 0 && magazineType->GetSpecialObject()) {
    shape = magazineType->GetSpecialObject()->GetShape();
    animation = &magazineType->GetFireAnimation();
  }
  if (!shape || !animation) return true;
  return animation->PrepareFramesAnyLevel(shape, GScene->GetCameraPosition().Distance2(Position()));
}

// ---- the handgun toggle ----

void Man::OnWeaponAdded() {
  RefreshNVGState();
  const bool handGun = FindWeaponBySlotMask(MwSlotHandGun, 0) >= 0;
  // Losing the last handgun ends the handgun state, and gaining one starts it only if there is no
  // primary weapon. A man with both keeps whatever he had selected.
  if (_handGun && !handGun)
    SelectHandGun(false);
  else if (!_handGun && handGun && FindWeaponBySlotMask(MwSlotPrimary, 0) < 0)
    SelectHandGun(true);
}
