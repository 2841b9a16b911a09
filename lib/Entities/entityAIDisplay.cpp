// What an AI entity draws or readies for a crew view: the readiness of a
// view's level and textures, proxy transforms, the upright blend, the
// target tags, the aiming cursor, the optics of the current muzzle, the
// fire-effect test and the recoil felt through the input devices.
#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Bit 5 of a crew position's "...CanSee" shows the target tags.
constexpr int TargetTagsCanSee = 32;
// The visibility radius of a tag target: 0.5 m up to 20 m, 12 m beyond
// 700 m, linear between.
constexpr float TagRadiusNear = 0.5f, TagRadiusFar = 12.0f;
// The slope is (12 - 0.5) / (700 - 20), so the line meets both flat ends without a jump; a change
// to a radius or a distance needs a new slope. At 360 m it gives 0.5 + 340 x 0.0169 = 6.25 m.
constexpr float TagNearDistance = 20.0f, TagFarDistance = 700.0f, TagRadiusSlope = 0.016911766f;
// Beyond this the fire effects are not worth testing (m).
constexpr float FireEffectsRange = 200.0f;
// Within this the ammunition's effect object is asked too (m).
constexpr float FireEffectsNearRange = 100.0f;
// The recoil offsets' scale towards the input devices.
constexpr float RecoilFeedbackScale = 10.0f;

// The CanSee bits of the viewer's crew position on the entity: commander,
// driver, then gunner; 0 when it holds none of them.
int TagCanSeeBits(const EntityAIFull &entity, const AIBrain *brain) {
  // The order decides when one brain fills several positions: a commander who also drives gets the
  // commander's bits, and the driver's are not consulted.
  const EntityAIType *type = entity.GetAIType();
  if (!type || !brain) return 0;
  if (entity.CommanderUnit() == brain) return type->GetCommanderCanSee();
  if (entity.DriverBrain() == brain) return type->GetDriverCanSee();
  if (entity.GunnerBrain() == brain) return type->GetGunnerCanSee();
  return 0;
}

// The current muzzle of the holder; null without a valid selection.
const MuzzleType *DisplayCurrentMuzzle(const TurretContext &context) {
  // A result other than null implies that the context has weapons; GetOpticsFlag relies on this
  // when it reads the laser state.
  const WeaponsState *state = context._weapons;
  if (!state) return nullptr;
  const int slot = state->CheckWeaponIndex(state->GetCurrentWeapon());
  return slot < 0 ? nullptr : state->GetSlot(slot)._muzzle.GetRef();
}

// The weights add up to 1, so white light of strength 1 has luminance 1, the scale that the glare
// limits in DrawTargetTags are set against.
float TagLuminance(const Color &c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

} // namespace

// ---- views and proxies -------------------------------------------------------------------

bool EntityAI::IsViewReady(int index, int kind) {
  // Kind 0 checks the entity's own model at the view's level, kind 1 the separate view model at
  // level 0, and kind 2 the own model at level 0. True also means that there is nothing to wait
  // for: no model, no such level or an unknown kind.
  LODShape *model = nullptr;
  int level = 0;
  switch (kind) {
  case 0:
    level = GetViewLevel(index);
    if (level < 0) return true;
    model = GetShape();
    break;
  case 1:
    model = GetViewModel(index);
    break;
  case 2:
    model = GetShape();
    break;
  default:
    return true;
  }
  if (!model || level >= model->NLevels()) return true;
  ShapeRef *handle = model->LevelRef(level);
  if (!handle) return true;
  // A level that is not loaded is requested and reported as not ready, so the caller has to ask
  // again later to see it become ready.
  if (!handle->IsLoaded()) {
    handle->Request(false);
    return false;
  }
  // The lock is held while the textures are prepared and the animation is checked. Failing to get
  // it counts as not ready, as does a positive result from PrepareTextures.
  ShapeUsedLock lock(model, level);
  if (!lock) return false;
  if (lock->PrepareTextures(0.0f) > 0) return false;
  // The animation check takes a level of this entity, which the level of a separate view model is
  // not, so kind 1 skips it.
  return kind == 1 || IsLevelAnimationReady(level);
}

Matrix4P EntityAI::GetProxyTransform(int level, int index, const Object &proxy) const {
  const EntityType *type = GetEntityType();
  const int bone = type ? type->GetProxyBone(level, index) : -1;
  // Without a bone the proxy stays where the model places it. With one, its own transform applies
  // first and the bone's animation then moves the result.
  if (bone < 0) return proxy.Transform();
  return AnimationMatrix(level, bone) * proxy.Transform();
}

void EntityAI::GetProxyWorldTransform(Matrix4P &out, int level, int index, const Object &proxy,
                                      const Matrix4P &parent) const {
  const EntityAIType *type = GetAIType();
  // The level is mapped before the bone lookup, so both the bone and its animation matrix belong
  // to the mapped level; without a type the level is used as given.
  const int mapped = type ? type->MapProxyLevel(level) : level;
  out = parent * GetProxyTransform(mapped, index, proxy);
}

// Moves the orientation towards identity by the upright factor: 0 or less leaves it alone, 1 or
// more replaces it. At 0.25 a diagonal entry of 0.6 becomes 0.6 x 0.75 + 0.25 = 0.7, and an entry
// of 0.8 off the diagonal becomes 0.6.
void EntityAI::BlendToUpright(Matrix3P &orientation) const {
  const float x = GetUprightFactor();
  if (x <= 0) return;
  if (x >= 1) {
    orientation = M3Identity;
    return;
  }
  Matrix3P blend = orientation;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) blend.Set(r, c) = orientation.Get(r, c) * (1 - x) + (r == c ? x : 0.0f);
  // A linear mix of two rotations is in general not a rotation. Halfway from a quarter turn to
  // identity, the axes in the turning plane have length 0.707 and would shrink whatever is
  // transformed.
  blend.Orthonormalize();
  orientation = blend;
}

// ---- target tags -------------------------------------------------------------------------

void EntityAIFull::DrawTargetTags(Person *viewer, bool inside) {
  // The viewer must be alive and hold a crew position whose bits include the tags, but the targets
  // come from the list of the commander's group. Without a commander in a group nothing is drawn.
  if (!viewer || !GScene || !GEngine || !GWorld) return;
  AIBrain *brain = viewer->GetBrain();
  if (!brain || brain->GetLifeState() != LifeAlive) return;
  if (!(TagCanSeeBits(*this, brain) & TargetTagsCanSee)) return;
  if (IsDestroyed()) return;
  const DifficultySettings &difficulty = Glob().config.GetDifficultySettings();
  float visionAid = difficulty.visionAid;
  float peripheralAid = difficulty.peripheralVisionAid;
  if (visionAid <= 0 && peripheralAid <= 0) return;
  if (inside) {
    TurretContext context;
    if (FindTurretByGunner(viewer, context)) {
      if (const MuzzleType *muzzle = DisplayCurrentMuzzle(context)) {
        // An inside view through a muzzle's optics weakens both aids by the same share: 0.5 halves
        // them, and from 0.95 on no tag is drawn. Other views keep the full aids.
        const float v = muzzle->_opticsDisablePeripherialVision;
        if (v >= 0.95f) return;
        visionAid *= 1 - v;
        peripheralAid *= 1 - v;
      }
    }
  }
  AIBrain *commander = CommanderUnit();
  const AIGroup *group = commander ? commander->GetGroup() : nullptr;
  const Camera *camera = GScene->GetCamera();
  if (!group || !camera) return;
  const InGameUI *ui = dynamic_cast<const InGameUI *>(GWorld->GetInGameUI());
  // Without the in-game UI or a texture name the texture stays null, and the tags are still
  // submitted in their colour.
  Ref<Texture> texture = ui && ui->tagTexture.GetLength() > 0 ? GlobLoadTexture(ui->tagTexture.Data()) : nullptr;
  // The commander sees from its vehicle, which is this entity while it
  // rides in it.
  const Object *observer = commander->GetVehicle() ? commander->GetVehicle() : this;
  const AIGroup *viewerGroup = brain->GetGroup();
  const Vector3P cameraPosition = camera->Position();
  Matrix4P toCamera;
  camera->GetInvTransform(toCamera);
  const float zoom = camera->InvLeft();
  const float width = float(GEngine->Width()), height = float(GEngine->Height());
  const float viewDistance = GScene->GetViewDistance();
  // The glare of the sun dims every tag alike.
  float glare = GScene->GetFlashValue();
  if (glare > 0) {
    // Brighter scene light lowers the limit on the glare: with a diffuse luminance of 0.5 it is at
    // most 0.52, which leaves a tag at least 0.48 of its strength.
    glare = std::min(glare, 0.97f);
    glare = std::min(glare, 1.02f - TagLuminance(GScene->GetMainLightDiffuse()));
    glare = std::min(glare, 1.02f - TagLuminance(GScene->GetMainLightAmbient()));
  }
  const bool groupInfo = Glob().config.IsEnabled(DTHUDGroupInfo);
  const bool enemyTag = Glob().config.IsEnabled(DTEnemyTag);

  const TargetListInGroup &list = group->GetTargetList();
  for (int c = 0; c < TgtCatCount; ++c) {
    const RefArray<TargetNormal> &sublist = list.Sublist(c);
    for (int i = 0; i < sublist.Size(); ++i) {
      const TargetNormal *record = sublist[i];
      if (!record) continue;
      EntityAI *entity = record->GetEntity();
      if (!entity || entity == this || entity->IsHiddenForDrawing() || !entity->GetShape() || entity->IsDestroyed())
        continue;
      const float distance = entity->Position().Distance(cameraPosition);
      const float radius = distance < TagNearDistance  ? TagRadiusNear
                           : distance > TagFarDistance ? TagRadiusFar
                                                       : TagRadiusNear + (distance - TagNearDistance) * TagRadiusSlope;
      // Beyond the view distance the strength is zero without the cost of a visibility query.
      float a = distance > viewDistance ? 0.0f : GWorld->GetViewVisibility(observer, entity, radius);
      // The fog value is taken out of 255: a value of 51 leaves 0.8 of the strength.
      a *= 1 - GScene->GetFogValue(distance * distance) / 255.0f;
      a *= 1 - glare;
      // This early cut spares barely visible targets the aiming point, the projection and the side
      // lookup.
      if (a < 0.1f) continue;
      Vector3P aim;
      entity->AimingPosition(aim, nullptr);
      const Vector3P projected = toCamera * aim;
      const float depth = projected.Z();
      // Targets behind the camera or almost level with it are dropped; the divisions by depth
      // below rely on this.
      if (depth < 0.001f) continue;
      // The size is a share of the screen width. A radius of 3 m at 100 m with a zoom of 1 gives
      // 0.12; at 60 m it would be 0.2 and is held to 0.15 below.
      float size = entity->GetRadius() * zoom * 4 / distance;
      const float lateral = std::sqrt(projected.X() * projected.X() + projected.Y() * projected.Y());
      // Moving targets stand out more. The direction factor is 1 until the sideways offset exceeds
      // twice the depth, then falls: 40 m sideways at 10 m depth gives 0.5. The test for a zero
      // offset avoids a division by zero.
      a *= entity->VisibleMovement() * 0.05f * (lateral > 0 ? std::min(1.0f, 2 * depth / lateral) : 1.0f);
      // The cut must come before the clamps, which would lift even the smallest values to a
      // drawable minimum.
      if (size < 0.01f || a < 0.01f) continue;
      size = std::clamp(size, 0.01f, 0.15f);
      a = std::clamp(a, 0.02f, 0.3f);
      const float x = projected.X() * camera->InvLeft() / depth;
      // The sign is turned because screen y grows downwards while y in camera space grows upwards.
      const float y = -projected.Y() * camera->InvTop() / depth;
      float alpha;
      if (x >= -1 && x <= 1 && y >= -1 && y <= 1) {
        const float e = std::max(0.0f, std::min(33.333336f * std::min(x + 1, 1 - x), 20.0f * std::min(y + 1, 1 - y)));
        alpha = a * (visionAid * e + peripheralAid * (1 - e));
      } else {
        // A centre off the screen gets the peripheral aid alone. The largest tag, 0.15 of the
        // width, still reaches into the picture while its centre is less than 0.075 of the width
        // past a side edge.
        alpha = a * peripheralAid;
      }
      if (alpha < 0.01f) continue;
      const EntityAIFull *full = dynamic_cast<const EntityAIFull *>(entity);
      const AIBrain *targetCommander = full ? full->CommanderUnit() : entity->CommanderUnit();
      const AIGroup *targetGroup = targetCommander ? targetCommander->GetGroup() : nullptr;
      // The groups are compared as pointers, so for a viewer without a group this also skips
      // targets that have none.
      if (groupInfo && targetGroup == viewerGroup) continue;
      // The side follows the type as recognised in the record, not the entity's real type, so an
      // unrecognised target starts as unknown.
      const EntityAIType *recognised = record->GetType();
      int side = recognised ? recognised->GetSide() : TSideUnknown;
      // Renegades are handled first, so one without a group keeps its recognised side instead of
      // turning civilian. It becomes an enemy once the record says so.
      if (entity->IsRenegade()) {
        if (record->GetSide() == TEnemy) side = TEnemy;
      } else if (!targetGroup) {
        // Nobody commands it (an empty vehicle): it fights for no side.
        side = TCivilian;
      }
      if (enemyTag && record->IsSideChecked()) side = TCivilian;
      PackedColor colour = ui ? ui->neutralColor : PackedColor(0xFFFFFFFF);
      if (ui) {
        // The enemy test comes first, so a civilian side that the viewer's brain counts as hostile
        // gets the enemy colour. A side that matches no test keeps the neutral one.
        if (brain->IsEnemy(side)) colour = ui->enemyColor;
        else if (side == TCivilian) colour = ui->neutralColor;
        else if (brain->IsFriendly(side)) colour = ui->friendlyColor;
      }
      const uint32_t packedAlpha = uint32_t(std::clamp(std::lround(alpha * 255.0f), 0L, 255L));
      // The alpha replaces the top byte and the colour bytes stay: 0.2 x 255 = 51 turns white into
      // 0x33FFFFFF.
      colour = PackedColor((colour.Value() & 0x00FFFFFF) | packedAlpha << 24);
      Draw2DPars pars;
      pars.Init();
      pars.SetColor(colour);
      pars.mip.texture = texture;
      // Both sides derive from the width, so the tag is square at any aspect ratio: a size of 0.05
      // on a width of 1600 gives 80 pixels.
      const float side2D = size * width;
      const float centreX = (x + 1) * 0.5f * width, centreY = (y + 1) * 0.5f * height;
      GEngine->Draw2DPixel(pars, Rect2D(centreX - side2D * 0.5f, centreY - side2D * 0.5f, side2D, side2D),
                           Rect2D(0, 0, width, height));
    }
  }
}

// ---- cursor and optics -------------------------------------------------------------------

bool EntityAIFull::GetSeatTurret(const Person *person, TurretContext &context) const {
  return FindTurretByGunner(person, context);
}

bool EntityAIFull::AcceptsWeaponStation(const TurretContext &context) const {
  return context._weapons && context._weapons->CountSlots() > 0;
}

// An invalid slot skips the muzzle's checks and leaves the decision to the person's role. The
// entity's commander and gunner get the cursor for any context, others just for the one they are
// gunner of.
bool EntityAIFull::ShowAimCursor(const TurretContext &context, int slot, int cameraKind, Person *person) const {
  if (cameraKind == 1) return false;
  const WeaponsState *state = context._weapons;
  if (state && state->CheckWeaponIndex(slot) >= 0) {
    const MuzzleType *muzzle = state->GetSlot(slot)._muzzle;
    if (cameraKind == 0 && muzzle && !muzzle->_showAimCursorInternal) return false;
    // Auto-aim hides the cursor from the context's own gunner; a commander looking at the same
    // context keeps it.
    if (muzzle && muzzle->_autoAimEnabled && person && context._gunner == person &&
        Glob().config.IsEnabled(DTAutoAim))
      return false;
  }
  if (!person) return false;
  const AIBrain *brain = person->GetBrain();
  if (brain && (CommanderUnit() == brain || GunnerBrain() == brain)) return true;
  return context._gunner == person;
}

// A person who is no turret's gunner, or has no valid weapon selected, gets the neutral zoom of 1;
// the model and flag queries below answer null and 0 in the same cases.
float EntityAIFull::GetOpticsZoom(const Person *gunner) const {
  TurretContext context;
  if (!FindTurretByGunner(gunner, context)) return 1.0f;
  const MuzzleType *muzzle = DisplayCurrentMuzzle(context);
  return muzzle ? muzzle->GetOpticsZoom() : 1.0f;
}

LODShapeWithShadow *EntityAIFull::GetOpticsModel(const Person *gunner) const {
  TurretContext context;
  if (!FindTurretByGunner(gunner, context)) return nullptr;
  const MuzzleType *muzzle = DisplayCurrentMuzzle(context);
  return muzzle ? muzzle->GetOpticsModel() : nullptr;
}

int EntityAIFull::GetOpticsFlag(const Person *gunner) const {
  TurretContext context;
  if (!FindTurretByGunner(gunner, context)) return 0;
  const MuzzleType *muzzle = DisplayCurrentMuzzle(context);
  return muzzle ? muzzle->GetOpticsFlag(context._weapons->_laserTargetOn) : 0;
}

// ---- the selected slot -------------------------------------------------------------------

float EntityAIFull::GetCurrentReloadState() const {
  // This and the two queries below read the entity's own weapons state, while the optics queries
  // go through the turret of a given gunner.
  const int slot = _weaponsState.CheckWeaponIndex(_weaponsState.GetCurrentWeapon());
  return slot >= 0 ? _weaponsState.GetSlot(slot).GetReloadPhase() : 0.0f;
}

Magazine *EntityAIFull::GetCurrentMagazine() const {
  const int slot = _weaponsState.CheckWeaponIndex(_weaponsState.GetCurrentWeapon());
  // The slot keeps its reference and the caller gets a plain pointer, which is null for a slot
  // without a magazine too.
  return slot >= 0 ? _weaponsState.GetSlot(slot)._magazine.GetRef() : nullptr;
}

const WeaponModeType *EntityAIFull::GetCurrentWeaponMode() const {
  const int slot = _weaponsState.CheckWeaponIndex(_weaponsState.GetCurrentWeapon());
  return slot >= 0 ? _weaponsState.GetSlot(slot)._mode.GetRef() : nullptr;
}

// ---- fire effects ------------------------------------------------------------------------

bool EntityAIFull::ShowFireEffects(const WeaponsState &state, int slot) const {
  if (!IsInRangeOfCamera(FireEffectsRange)) return true;
  if (state.CheckWeaponIndex(slot) < 0) return true;
  const MagazineSlot &magazineSlot = state.GetSlot(slot);
  if (!magazineSlot._magazine || !magazineSlot._mode) return true;
  if (!ShowSlotFireEffects(state, slot)) return false;
  const MagazineType *magazineType = magazineSlot._magazine->GetType();
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  const Entity *effect = ammo ? ammo->GetEffectObject() : nullptr;
  if (!effect || !IsInRangeOfCamera(FireEffectsNearRange) || !GScene) return true;
  const LODShape *model = GetShape();
  const bool finest = model && GScene->ObjectLevel(model, Position().Distance2(GScene->GetCameraPosition())) == 0;
  // Past the slot's own test, the answer is false in one case: the model is drawn at its finest
  // level while the ammunition's effect object is more than 200 m from the camera.
  return !finest || effect->IsInRangeOfCamera(FireEffectsRange);
}

// ---- recoil ------------------------------------------------------------------------------

void EntityAIFull::StartRecoil(RecoilFunction *curve, float strength) {
  // A missing or neutral curve leaves a running recoil untouched.
  if (!curve || curve->IsNeutral()) return;
  // A stronger recoil that still runs goes on.
  if (_startedRecoil && !_startedRecoil->IsFinished(_recoilTime) && _startedRecoilFactor > strength) return;
  _startedRecoil = curve;
  // Time and segment belong to the curve and restart with it; an old segment would point into the
  // previous curve.
  _recoilTime = 0;
  _recoilSegment = 0;
  _startedRecoilFactor = strength;
  for (float &factor : _recoilRandom) factor = GRandGen.NextFloat() + 0.5f;
  // The devices are driven at the start just for the entity the camera is on.
  if (GWorld && GWorld->GetCameraOn() == this) ApplyRecoilFeedback();
}

void EntityAIFull::ApplyRecoilFeedback() {
  float x = 0, y = 0, value = 0;
  if (_startedRecoil && _startedRecoil->GetValue(_recoilTime, x, y, value)) {
    x *= RecoilFeedbackScale * _startedRecoilFactor;
    y *= RecoilFeedbackScale * _startedRecoilFactor;
  } else {
    // Without a running curve zeros are still sent, so that the devices do not go on holding the
    // last offset.
    x = y = value = 0;
  }
  GJoysticks().ApplyEffect(x, y, value);
  if (CheckDifficultyKeyLock()) GHeadTracker().ApplyEffect(x, y, value);
}
