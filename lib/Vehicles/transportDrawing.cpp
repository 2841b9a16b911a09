// Drawing a crewed vehicle: its crew at the crew proxies of each model
// level, the missiles on its pylons, the shadows and preloading of those
// proxies, their face counts, the per-level animation of the dashboard and
// damage light, the crew's flag and the vehicle's own draw with its head-up
// displays and squad title.
#include <cmath>
#include <cstdint>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/proxyObjectTyped.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// A crew member above this hidden value sits turned in.
constexpr float DrawingTurnedIn = 0.1f;
// The view levels by resolution (within 1%).
constexpr float DrawingGunnerView = 1000.0f, DrawingPilotView = 1100.0f, DrawingCargoView = 1200.0f;
// The simulation of the missile proxies, compared over this many
// characters.
constexpr const char *DrawingMissileSimulation = "maverickweapon";
// The name is 14 characters long, so comparing 15 takes in its terminator. The whole name has to
// match then: a simulation name that merely starts with it and goes on differs at the fifteenth
// character.
constexpr int DrawingMissileCompare = 15;
// The dashboard lights up above this night factor.
constexpr float DrawingDashboardNight = 0.01f;
// The damage light blinks with this half period (ms).
constexpr float DrawingDamageBlinkMs = 500.0f;

// The tolerance is a share of the wanted resolution: 1100 accepts 1089 to 1111, while 1000 reaches
// up to 1010 and 1200 down to 1188. The three view windows therefore do not overlap, and a level
// can match at most one of them. A missing model or a level outside it matches nothing, so callers
// may pass an unchecked level.
bool DrawingResolutionIs(const LODShape *model, int level, float resolution) {
  if (!model || level < 0 || level >= model->NLevels()) return false;
  return std::fabs(model->Resolution(level) - resolution) <= resolution * 0.01f;
}

bool DrawingIsViewLevel(const LODShape *model, int level) {
  return DrawingResolutionIs(model, level, DrawingCargoView) || DrawingResolutionIs(model, level, DrawingPilotView) ||
         DrawingResolutionIs(model, level, DrawingGunnerView);
}

// The lowest matching level wins. A null model ends the loop before its first pass and gives -1,
// the same answer as a model without such a level, so callers must test for a negative result
// before using it as an index.
int DrawingFindLevel(const LODShape *model, float resolution) {
  for (int i = 0; model && i < model->NLevels(); ++i)
    if (DrawingResolutionIs(model, i, resolution)) return i;
  return -1;
}

// The bounded comparison stops at the end of either name.
bool DrawingIsMissileProxy(const Object *proxy) {
  const EntityType *type = proxy ? proxy->GetType() : nullptr;
  const char *simulation = type ? type->GetSimName().Data() : nullptr;
  // strnicmp ignores case, so the spelling of the simulation name in a type does not matter. A
  // null proxy, or one without a type, leaves the name null and counts as no missile.
  return simulation && strnicmp(simulation, DrawingMissileSimulation, DrawingMissileCompare) == 0;
}

// The person of the brain the camera is on; null without one.
const Person *DrawingCameraPerson() {
  const AIBrain *unit = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  return unit ? CastToPerson(unit->GetPerson()) : nullptr;
}

// Whether the camera type is one of the views from outside (2 external, 3).
bool DrawingExternalCamera(int type) { return type == 2 || type == 3; }

float DrawingCameraDistance2(const Vector3P &position) {
  // Without a scene the distance is 0, as if the camera stood at the position.
  return GScene ? position.Distance2(GScene->GetCameraPosition()) : 0.0f;
}

// The level of a model for the squared distance: a level, 127 for none,
// negative while none is ready.
int DrawingLevelFor(const LODShape *model, float distance2) {
  if (!model) return LODShape::NoLevel;
  // Callers have to tell three results apart: a usable level, LODShape::NoLevel for nothing to
  // draw, and a negative value for not ready yet. NoLevel is positive, so a test for negative
  // values alone would let it through as an index.
  return GScene ? GScene->ObjectLevel(model, distance2) : 0;
}

// Whether the proxy's faces are hidden in the level (the animation
// context's sections where it keeps its own copy).
bool DrawingProxyHidden(const Shape &shape, const AnimationContext *context, int index) {
  // A proxy index past the shape's list, or a proxy without a section, counts as not hidden. The
  // same holds for a section number outside the chosen table, because the flags then stay 0.
  const int section = index < shape.Proxies().Size() ? shape.Proxies()[index]->section : -1;
  if (section < 0) return false;
  uint32_t flags = 0;
  // The context's copy has to be asked first: once sections are copied, hiding done for this draw
  // is found there, and the shared shape may still show the section as visible.
  if (context && context->AreSectionsCopied() && section < context->NSections())
    flags = context->Section(section).Special();
  else if (section < shape.NSections())
    flags = shape.GetSection(section).Special();
  return (flags & SectionFlags::IsHidden) != 0;
}

// The colour scaled, its alpha kept.
Color DrawingScaled(const Color &colour, float factor) {
  return Color(colour.r * factor, colour.g * factor, colour.b * factor, colour.a);
}

// The main light scaled for the vehicle's own drawing; put back however
// the drawing ends.
class DrawingLightScope {
public:
  // The engine pointer is kept as a member so that the destructor restores the light on the same
  // engine it was read from, even if GEngine changes in between. Without an engine both ends do
  // nothing.
  DrawingLightScope(float diffuse, float ambient) : _engine(GEngine) {
    if (!_engine) return;
    _saved = _engine->GetMainLight();
    EngineMainLight scaled = _saved;
    scaled.diffuse = DrawingScaled(scaled.diffuse, diffuse);
    scaled.ambient = DrawingScaled(scaled.ambient, ambient);
    _engine->SetMainLight(scaled);
  }
  ~DrawingLightScope() {
    if (_engine) _engine->SetMainLight(_saved);
  }
  // A copy would carry the saved light too and put it back a second time, at the end of its own
  // life, so copying is ruled out.
  DrawingLightScope(const DrawingLightScope &) = delete;
  DrawingLightScope &operator=(const DrawingLightScope &) = delete;

private:
  Engine *_engine;
  EngineMainLight _saved;
};

} // namespace

// ---- the proxies as the scene sees them ----

Matrix4P Transport::AnimatedCrewProxy(int level, const Object *proxyObject, const Matrix4P &recordTransform) const {
  if (!_transportType || !proxyObject) return recordTransform;
  for (int i = 0; i < _transportType->GetProxyCount(level); ++i) {
    if (_transportType->GetProxy(level, i) != proxyObject) continue;
    const int bone = _transportType->GetProxyBone(level, i);
    if (bone < 0) break;
    Matrix4P animation;
    AnimateBoneMatrix(animation, level, bone);
    // The order matters: the record places the proxy in the model first, and the bone's animation
    // then moves that place. Swapped, the animation would act in the proxy's own axes.
    return animation * recordTransform;
  }
  return recordTransform;
}

namespace {

// The model-space place of a person at a crew proxy: the animated record
// moved by the centre of the person's model.
Matrix4P DrawingPersonPlace(const Transport &vehicle, int level, const Matrix4P &record, const Object *proxyObject,
                            const Person &person) {
  Matrix4P place = vehicle.AnimatedCrewProxy(level, proxyObject, record);
  // The centre is given in the person's model space, so it is turned by the place's orientation
  // before it is added. Adding it unturned would shift a person in a rotated seat in the wrong
  // direction.
  if (const LODShapeWithShadow *model = person.GetShape())
    place.SetPosition(place.Position() + place.Orientation() * model->BoundingCenter());
  return place;
}

// What a crew proxy index of a level names.
struct DrawingCrewProxy {
  enum Kind { None, Other, Cargo, Driver, Turret } kind = None;
  // Other: the index among the level's proxies; cargo: the seat; turret:
  // the index among the turret proxies.
  int index = -1;
};

// Maps a running index to a crew place by peeling off one group after another: other proxies,
// cargo, driver, turrets. With 2 other proxies, 3 cargo seats, a driver proxy and 1 turret proxy,
// 0 and 1 are other, 2 to 4 cargo, 5 the driver, 6 the turret and 7 nothing. GetProxy and
// CastsProxyShadow both go through here, so an index means the same to both.
DrawingCrewProxy DrawingProxyAt(const Transport &vehicle, const LevelProxies &proxies, int level, int index) {
  DrawingCrewProxy at;
  if (index < 0) return at;
  if (index < proxies.drawn.Size()) return {DrawingCrewProxy::Other, proxies.drawn[index]};
  index -= proxies.drawn.Size();
  if (index < proxies.cargo.Size()) return {DrawingCrewProxy::Cargo, index};
  index -= proxies.cargo.Size();
  // The driver takes up an index only in a level that has a driver proxy. Without one, the turrets
  // start right after the cargo seats.
  if (proxies.driver.object) {
    if (index == 0) return {DrawingCrewProxy::Driver, 0};
    --index;
  }
  int turrets = 0;
  CountGunnerProxy count(&turrets, level);
  vehicle.ForEachTurret(count);
  if (index < turrets) return {DrawingCrewProxy::Turret, index};
  return at;
}

} // namespace

// The sum has to cover the same groups as DrawingProxyAt, since the indices below this count are
// the ones that function can name. A new kind of proxy must be added in both places. Empty seats
// are counted as well: the count follows the model level and not the people aboard.
int Transport::CountLevelProxies(int level) const {
  if (!_transportType) return 0;
  const LevelProxies &proxies = _transportType->GetLevelProxies(level);
  int count = proxies.driver.object ? 1 : 0;
  CountGunnerProxy turrets(&count, level);
  ForEachTurret(turrets);
  return count + proxies.cargo.Size() + proxies.drawn.Size();
}

// Gives the object at a proxy index with its model and its place under the parent transform. A
// null result is normal for an index within the count, for instance an empty seat, so callers must
// check it. The transform is written only when an object is returned, while levelShape is set to
// null in every case.
Object *Transport::GetProxy(Ref<LODShapeWithShadow> &shape, Shape *&levelShape, int level, Matrix4P &transform,
                            const Matrix4P &parentTransform, int index) const {
  shape = nullptr;
  levelShape = nullptr;
  if (!_transportType) return nullptr;
  const LevelProxies &proxies = _transportType->GetLevelProxies(level);
  const DrawingCrewProxy at = DrawingProxyAt(*this, proxies, level, index);
  const Matrix4P *record = nullptr;
  const Object *proxyObject = nullptr;
  Person *person = nullptr;
  switch (at.kind) {
  case DrawingCrewProxy::None: return nullptr;
  case DrawingCrewProxy::Other: {
    Object *proxy = _transportType->GetProxy(level, at.index);
    if (!proxy) return nullptr;
    shape = proxy->GetShape();
    transform = parentTransform * GetProxyTransform(level, at.index, *proxy);
    return proxy;
  }
  case DrawingCrewProxy::Cargo:
    // The level can have more cargo proxies than the vehicle has seats, so the seat list is
    // checked separately. DrawingProxyAt has already bounded the index for the proxy list used on
    // the next lines.
    person = at.index < _manCargo.Size() ? _manCargo[at.index].GetMan() : nullptr;
    record = &proxies.cargo[at.index].transform;
    proxyObject = proxies.cargo[at.index].object;
    break;
  case DrawingCrewProxy::Driver:
    if (_driverHidden > DrawingTurnedIn) return nullptr;
    person = GetDriver();
    record = &proxies.driver.transform;
    proxyObject = proxies.driver.object;
    break;
  case DrawingCrewProxy::Turret: {
    int turret = at.index;
    const GunnerProxyTransform *gunnerProxy = nullptr;
    // The functor gets addresses because the walk over the turrets hands its results back through
    // them: the proxy record and the person at the wanted turret index. The record staying null
    // means that no turret answered.
    GetGunnerProxy find(&turret, &gunnerProxy, &person, level);
    ForEachTurret(find);
    if (!gunnerProxy) return nullptr;
    record = &gunnerProxy->transform;
    proxyObject = gunnerProxy->proxy;
    break;
  }
  }
  if (!person || !proxyObject) return nullptr;
  shape = person->GetShape();
  transform = parentTransform * DrawingPersonPlace(*this, level, *record, proxyObject, *person);
  return person;
}

// Uses the same numbering as GetProxy. Other proxies cast a shadow without further conditions,
// whereas a crew place needs both somebody in it and the type's permission for that kind of seat.
// An index that names nothing casts none.
bool Transport::CastsProxyShadow(int level, int index) const {
  if (!_transportType) return true;
  const LevelProxies &proxies = _transportType->GetLevelProxies(level);
  const DrawingCrewProxy at = DrawingProxyAt(*this, proxies, level, index);
  switch (at.kind) {
  case DrawingCrewProxy::Other: return true;
  case DrawingCrewProxy::Cargo:
    return at.index < _manCargo.Size() && _manCargo[at.index].GetMan() && _transportType->CastCargoShadow();
  case DrawingCrewProxy::Driver:
    return GetDriver() && !(_driverHidden > DrawingTurnedIn) && _transportType->CastDriverShadow();
  case DrawingCrewProxy::Turret: {
    int turret = at.index;
    const GunnerProxyTransform *gunnerProxy = nullptr;
    Person *gunner = nullptr;
    bool cast = false;
    CastGunnerShadow shadow(&turret, &gunnerProxy, &gunner, &cast, level);
    ForEachTurret(shadow);
    // The gunner is tested along with the flag, so an unoccupied turret place casts no crew shadow
    // whatever its type allows.
    return cast && gunner;
  }
  case DrawingCrewProxy::None: break;
  }
  return false;
}

// ---- preloading and complexity ----

bool Transport::PreloadCrewModel(const Person *person, float distance2) const {
  LODShapeWithShadow *model = person ? person->GetShape() : nullptr;
  if (!model) return true;
  const int level = DrawingLevelFor(model, distance2);
  if (level == LODShape::NoLevel) return true;
  return PrepareDrawnModelLevel(model, level, distance2);
}

int Transport::GetCrewComplexity(const Person *person, const Matrix4P &transform, float distance2) const {
  const LODShapeWithShadow *model = person ? person->GetShape() : nullptr;
  if (!model) return 0;
  int level;
  // Seen from inside, the camera's own person is counted at level 0 whatever the distance. From
  // the outside views that person is counted like the others, by distance.
  if (person == DrawingCameraPerson() && !(GWorld && DrawingExternalCamera(GWorld->GetCameraType())))
    level = 0;
  else
    level = DrawingLevelFor(model, distance2);
  // A level that is not ready, not drawn or past the model's end adds no faces, which also keeps a
  // bad index from reaching the person's own count.
  if (level < 0 || level == LODShape::NoLevel || level >= model->NLevels()) return 0;
  return person->GetComplexity(level, transform);
}

// Asks for the models of the crew and the missiles and reports whether all of them are ready. The
// request stands to the left of && on purpose: with ready first, the short circuit would skip the
// remaining requests after the first model that is not loaded, and the models would then be
// requested one after another over several calls. The entity's own proxies are asked last in the
// same way.
bool Transport::PrepareProxies(int level, const Matrix4P &transform, float distance2) const {
  bool ready = true;
  if (_transportType) {
    const LevelProxies &proxies = _transportType->GetLevelProxies(level);
    const bool view = DrawingIsViewLevel(GetShape(), level);
    if (GetDriver() && proxies.driver.object && (view || !(_driverHidden > DrawingTurnedIn)))
      ready = PreloadCrewModel(GetDriver(), distance2) && ready;
    PreloadGunner gunners(&ready, level, distance2, !view);
    ForEachTurret(gunners);
    for (int i = 0; i < _manCargo.Size(); ++i) {
      const Person *person = _manCargo[i].GetMan();
      if (!person) continue;
      if (i >= proxies.cargo.Size() || !proxies.cargo[i].object) break;
      ready = PreloadCrewModel(person, distance2) && ready;
    }
    for (int i = 0; i < _transportType->GetProxyCount(level); ++i) {
      if (!DrawingIsMissileProxy(_transportType->GetProxy(level, i))) continue;
      const ProxyObjectTyped *entry = _transportType->GetProxyObjects()->Get(level, i);
      LODShapeWithShadow *missile = entry ? GuidedMissileProxy(entry->id) : nullptr;
      const int missileLevel = missile ? DrawingLevelFor(missile, distance2) : LODShape::NoLevel;
      if (missileLevel != LODShape::NoLevel) ready = PrepareDrawnModelLevel(missile, missileLevel, distance2) && ready;
    }
  }
  return EntityAIFull::PrepareProxies(level, transform, distance2) && ready;
}

int Transport::GetProxyComplexity(int level, const Matrix4P &transform, float distance2) const {
  int sum = 0;
  if (_transportType) {
    const LevelProxies &proxies = _transportType->GetLevelProxies(level);
    const LODShape *model = GetShape();
    const bool hiddenCount =
        DrawingResolutionIs(model, level, DrawingCargoView) || DrawingResolutionIs(model, level, DrawingPilotView);
    if (GetDriver() && proxies.driver.object && (hiddenCount || !(_driverHidden > DrawingTurnedIn)))
      sum += GetCrewComplexity(GetDriver(), transform, distance2);
    GetGunnerComplexity gunners(&sum, level, transform, distance2, !hiddenCount);
    ForEachTurret(gunners);
    for (int i = 0; i < _manCargo.Size(); ++i) {
      const Person *person = _manCargo[i].GetMan();
      if (!person) continue;
      if (i >= proxies.cargo.Size() || !proxies.cargo[i].object) break;
      sum += GetCrewComplexity(person, transform, distance2);
    }
    const int carried = CountGuidedMissiles();
    for (int i = 0; i < _transportType->GetProxyCount(level); ++i) {
      if (!DrawingIsMissileProxy(_transportType->GetProxy(level, i))) continue;
      const ProxyObjectTyped *entry = _transportType->GetProxyObjects()->Get(level, i);
      // Missile proxies are numbered by id, and the ones beyond the carried number add no faces.
      // With 2 missiles carried, the proxy with id 2 is counted and the one with id 3 is skipped.
      if (!entry || entry->id > carried) continue;
      LODShapeWithShadow *missile = GuidedMissileProxy(entry->id);
      // Here -1 stands for a missing missile model, so the range test on the next line covers that
      // case too and the model is not touched through a null pointer.
      const int missileLevel = missile ? DrawingLevelFor(missile, distance2) : -1;
      if (missileLevel >= 0 && missileLevel < missile->NLevels()) sum += missile->GetLevelFaces(missileLevel);
    }
  }
  return sum + EntityAIFull::GetProxyComplexity(level, transform, distance2);
}

// ---- per-level animation ----

void Transport::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  LODShape *model = GetShape();
  if (_transportType && model && level >= 0 && level < model->NLevels()) {
    // The level is held in use while its sections are switched. The lock ends with this block,
    // before the entity's own animation runs.
    ShapeUsedLock lock(model, level);
    const float night = GScene ? GScene->GetMainLightNight() : 0.0f;
    const AnimationSection &dashboard = _transportType->GetDashboardSection();
    // Both outcomes are written out, here and for the damage light, so the section's state follows
    // from the present conditions and not from what the context held before. The dashboard needs
    // darkness and a running engine together.
    if (night > DrawingDashboardNight && IsEngineOn())
      dashboard.Unhide(context, model, level);
    else
      dashboard.Hide(context, model, level);
    const AnimationSection &damage = _transportType->GetShowDamageSection();
    bool showDamage = false;
    if (_damageAlarm) {
      // Both times are widened to signed 64 bits before the subtraction, so an alarm time already
      // passed gives a negative rest and cannot wrap round to a huge one.
      const int64_t left = int64_t(_damageAlarmUntil.Ms()) - int64_t(Glob().time);
      // The light shows while the rounded number of half periods is odd: 700 ms left gives 1 and
      // shows, 1000 ms gives 2 and hides. The test is against 0 and not 1 because the remainder of
      // a negative odd number is -1 in C++; at -600 ms the light therefore still shows.
      showDamage = RoundToInt(float(left) / DrawingDamageBlinkMs) % 2 != 0;
    }
    if (showDamage)
      damage.Unhide(context, model, level);
    else
      damage.Hide(context, model, level);
    const RefArray<TurretType> &types = _transportType->GetTurrets();
    // Turrets and their types are paired by index, so the loop stops at the shorter list and
    // passes over a pair with a missing half.
    for (int i = 0; i < _turrets.Size() && i < types.Size(); ++i)
      if (_turrets[i] && types[i]) _turrets[i]->AnimateFireFlash(*types[i], context, model, level);
  }
  EntityAIFull::Animate(context, level, skinned, parent, distance2);
}

// The turrets' part of the animation only switches sections of the
// animation context, which goes with the draw; the entity undoes its own.
void Transport::Deanimate(int level, bool skinned) { EntityAIFull::Deanimate(level, skinned); }

// ---- flags, weapon proxies and missiles ----

Texture *Transport::GetFlagTexture() const {
  Texture *texture = nullptr;
  GunnerFlagTexture gunners(&texture);
  // A true result means a gunner's flag was found and the walk ended early, so flags at the
  // turrets go before those in cargo. Among the cargo, the first person with a flag carrier
  // decides, even if that carrier has no texture.
  if (ForEachTurret(gunners)) return texture;
  for (int i = 0; i < _manCargo.Size(); ++i) {
    const Person *person = _manCargo[i].GetMan();
    const EntityAI *carrier = person ? person->GetFlagCarrier() : nullptr;
    if (carrier) return carrier->GetFlagTexture();
  }
  return nullptr;
}

// Visible is the default: an unknown slot, an empty one or ammunition without a proxy shape leaves
// the proxy shown. Only bullet weapons within view range of the camera are put to the type's
// distance test.
bool Transport::IsWeaponProxyVisible(const WeaponsState &weapons, int slot) const {
  if (slot < 0 || slot >= weapons.CountSlots()) return true;
  const MagazineSlot &item = weapons.GetSlot(slot);
  const MagazineType *magazineType = item._magazine ? item._magazine->GetType() : nullptr;
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  if (!item._muzzle || !ammo || !ammo->GetProxyShape()) return true;
  if (ammo->simulation == AmmoShotBullet && IsInViewRangeOfCamera(Position())) {
    const EntityAIType *type = GetAIType();
    return !type || type->ProxySectionsVisible(DrawingCameraDistance2(Position()));
  }
  return true;
}

Matrix4P Transport::GetMissileProxyTransform(int index, bool &found) const {
  // The identity matrix returned on failure could also be a real place, so found is what tells the
  // caller whether the result counts. It is cleared first to cover each way out. The search uses
  // level 0 and takes the first missile proxy with the wanted id.
  found = false;
  const ProxyObjectTypedBuffer *proxies = _transportType ? _transportType->GetProxyObjects() : nullptr;
  for (int i = 0; proxies && i < proxies->Count(0); ++i) {
    const ProxyObjectTyped *entry = proxies->Get(0, i);
    if (!entry || entry->id != index || !DrawingIsMissileProxy(entry->obj)) continue;
    Matrix4P transform = entry->transform;
    // Reversing both the aside and the forward axis is a half turn about the up axis. Reversing
    // just one of them would mirror the missile.
    transform.SetDirectionAside(-transform.DirectionAside());
    transform.SetDirection(-transform.Direction());
    found = true;
    return transform;
  }
  return MIdentity;
}

// ---- drawing ----

void Transport::DrawCrewProxy(const CrewDrawPass &pass, const Matrix4P &proxyTransform, const Object *proxyObject,
                              Person *person) {
  LODShapeWithShadow *model = person ? person->GetShape() : nullptr;
  if (!model || !GScene) return;
  const Matrix4P world =
      *pass.parentTransform * DrawingPersonPlace(*this, pass.level, proxyTransform, proxyObject, *person);
  const float distance2 = DrawingCameraDistance2(world.Position());
  const bool cameraOwn = person == DrawingCameraPerson() && GWorld &&
                         !DrawingExternalCamera(GWorld->GetCameraTypeBlended()) && !GWorld->GetCameraEffect();
  int level;
  if (cameraOwn) {
    // Seen from inside, the person's own choice of level is used instead of the distance. A choice
    // outside the model falls back to level 0, so the player's own body does not drop out of the
    // view.
    level = person->GetInsideViewLevel();
    if (level < 0 || level >= model->NLevels()) level = 0;
  } else {
    level = DrawingLevelFor(model, distance2);
    if (level < 0) return;
  }
  if (level == LODShape::NoLevel) return;
  // A draw without a sort entry uses 63 as its clip flags, and the vehicle itself stands in as the
  // root object. DrawMissileProxies falls back in the same way.
  const int clipFlags = pass.entry ? pass.entry->_clipFlags : 63;
  Object *root = pass.entry && pass.entry->_root ? pass.entry->_root.GetRef() : this;
  GScene->AddProxyForDrawing(person, person, level, level, clipFlags, distance2, world, root);

  // The person is already in the draw list here. The rest is for what the person carries as
  // proxies, which needs the person animated at a level of its own choosing.
  if (!person->HasProxiesToAdd()) return;
  int second;
  if (cameraOwn) {
    second = DrawingFindLevel(model, DrawingPilotView);
    // Without a pilot view level, a model that has no levels beyond its visual ones is taken by
    // distance, while a model with further levels uses level 0.
    if (second < 0) second = model->NVisualLevels() >= model->NLevels() ? DrawingLevelFor(model, distance2) : 0;
  } else {
    second = DrawingLevelFor(model, distance2);
  }
  // 127 and the levels past the model's name nothing to prepare or
  // animate; the person is left as it is.
  if (second < 0 || second == LODShape::NoLevel || second >= model->NLevels()) return;
  ShapeUsedLock lock(model, second);
  SkinMatrices bones;
  person->PrepareBoneMatrices(bones, model, second);
  AnimationContextStorage storage;
  AnimationContext context(storage);
  // The proxies are drawn between Animate and Deanimate because they read the animated state
  // through the context. An early return added in between would leave the person animated.
  person->Animate(context, second, false, this, distance2);
  person->DrawProxies(&context, second, world, pass.dp ? *pass.dp : DefaultDrawParameters, pass.entry);
  person->Deanimate(second, false);
}

void Transport::DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                            const DrawParameters &dp, SortObject *entry) {
  LODShape *model = GetShape();
  if (_transportType && model && level >= 0 && level < model->NLevels()) {
    const LevelProxies &proxies = _transportType->GetLevelProxies(level);
    const bool view = DrawingIsViewLevel(model, level);
    // The pass holds the addresses of this call's arguments, so it must not be kept after the call
    // returns.
    const CrewDrawPass pass{context, level, &parentTransform, &dp, entry};
    if (GetDriver() && proxies.driver.object && (!view || !(_driverHidden > DrawingTurnedIn)))
      DrawCrewProxy(pass, proxies.driver.transform, proxies.driver.object, GetDriver());
    PrepareGunnerForDrawing gunners(pass, view);
    ForEachTurret(gunners);
    for (int i = 0; i < _manCargo.Size(); ++i) {
      Person *person = _manCargo[i].GetMan();
      if (!person) continue;
      if (i >= proxies.cargo.Size()) break;
      if (proxies.cargo[i].object) DrawCrewProxy(pass, proxies.cargo[i].transform, proxies.cargo[i].object, person);
    }
    DrawMissileProxies(context, level, parentTransform, entry);
  }
  EntityAIFull::DrawProxies(context, level, parentTransform, dp, entry);
}

// The transport type is used without a check, and DrawProxies calls this only after testing the
// type, the model and the level. A new caller has to do the same. The proxy count is tested before
// the lock, so a level without proxies does not touch its shape.
void Transport::DrawMissileProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                                   SortObject *entry) {
  LODShape *model = GetShape();
  const ProxyObjectTypedBuffer *proxies = _transportType->GetProxyObjects();
  if (!GScene || !proxies || proxies->Count(level) == 0) return;
  ShapeUsedLock lock(model, level);
  const Shape *shape = lock.GetShape();
  if (!shape) return;
  const int clipFlags = entry ? entry->_clipFlags : 63;
  Object *root = entry && entry->_root ? entry->_root.GetRef() : this;
  for (int i = 0; i < proxies->Count(level); ++i) {
    const ProxyObjectTyped *proxy = proxies->Get(level, i);
    // The index i serves both the typed proxy list and the shape's own list, so the two must be in
    // the same order. A proxy whose faces are hidden, in the context's copy or in the shape, gets
    // no missile.
    if (!proxy || !DrawingIsMissileProxy(proxy->obj) || DrawingProxyHidden(*shape, context, i)) continue;
    LODShapeWithShadow *missile = GuidedMissileProxy(proxy->id);
    if (!missile) continue;
    const Matrix4P transform = parentTransform * GetProxyTransform(level, i, *proxy->obj);
    const float distance2 = DrawingCameraDistance2(transform.Position());
    const int missileLevel = DrawingLevelFor(missile, distance2);
    if (missileLevel < 0 || missileLevel == LODShape::NoLevel) continue;
    // The missile is drawn through an object of its own for this frame's
    // draw list only; it never enters the world.
    Ref<Object> drawn = new Object(missile, CreateObjectId{});
    drawn->SetTransform(transform);
    GScene->AddProxyForDrawing(drawn, drawn, missileLevel, missileLevel, clipFlags, distance2, transform, root);
  }
}

void Transport::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                     float distance2, const Matrix4P &transform, SortObject *entry) {
  {
    // Both factors start at 1 and go to ViewShadow to be adjusted; where it leaves them alone, the
    // light stays as it was. The inner block ends the light's scope before the displays and the
    // squad title are drawn, so these get the unscaled main light.
    float diffuse = 1.0f, ambient = 1.0f;
    ViewShadow(level, true, diffuse, ambient);
    DrawingLightScope light(diffuse, ambient);
    EntityAIFull::Draw(cb, level, clipFlags, dp, info, distance2, transform, entry);
  }
  const LODShape *model = GetShape();
  if (!_transportType || !model || level < 0 || level >= model->NLevels()) return;
  // The displays belong to the levels past the visual ones. The wreck level can lie there too and
  // is therefore excluded by its index, and a shadow pass draws none of them.
  if (!dp.IsShadowPass() && level >= model->NVisualLevels() && level != model->SpecialIndex(SLWreck))
    for (const MFD &display : _transportType->GetMFDs()) display.Draw(cb, this, transform, 0);
  const AIBrain *commander = GetCommanderBrain();
  const Person *person = commander ? CastToPerson(commander->GetPerson()) : nullptr;
  // Without a person the reference binds to a temporary empty string, which the language keeps
  // alive until the end of the function. The commander may be missing, or may have no person, and
  // then no title is drawn.
  const RString &title = person ? person->GetInfo().squadTitle : RString();
  if (person && !title.IsEmpty()) _transportType->GetSquadTitles().Draw(level, transform, title.Data());
}
