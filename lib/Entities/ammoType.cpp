/*
 * Fills an ammunition type from its configuration class and turns a finished hit into numbers for
 * its effects. A static initialiser puts a constructor function in the factory's Ammo slot, and
 * Load then reads the values, converting some of them to the form kept at run time. InitShape and
 * DeinitShape bracket the life of the model data: the cartridge type is held together with one
 * shape reference on it, so both of them and the destructor let it go through ReleaseCartridge.
 * ShotHitInfo copies the damage values out of the type, and HitEffectValues lays out the hit's
 * geometry by index.
 */
#include "lib/Entities/ammoType.hpp"

#include <cmath>
#include <limits>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/shapeBank.hpp"

// Indexed by HitSoundMaterial, so the strings must stay in the order of that enum; a swapped pair
// would load one material's sounds into another's list.
const char *const AmmoType::HitSoundKeys[HitMaterialCount] = {
    "hitDefault",  "hitGroundSoft",   "hitGroundHard", "hitMan",     "hitArmor",   "hitIron",
    "hitBuilding", "hitFoliage",      "hitWood",       "hitGlass",   "hitGlassArmored",
    "hitConcrete", "hitPlastic",      "hitRubber",     "hitMetal",   "hitMetalplate", "bulletFly"};

namespace {

// The factory's row of CfgAmmo classes; filled before the main function
// (the slots are constant-initialised, so the order of static initialisers
// does not matter).
[[maybe_unused]] const bool AmmoTypeRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::Ammo, [](const ParamEntryPtr &cls) -> EntityType * { return new AmmoType(cls); });
  return true;
}();

bool AmmoMemberBool(const ParamEntryPtr &cls, const char *name) { return MemberInt(cls, name) != 0; }

// An entry that exists wins even when its value is 0; the fallback stands in only for an absent
// one.
float AmmoOptionalFloat(const ParamEntryPtr &cls, const char *name, float fallback) {
  ParamEntryPtr entry = cls->FindEntry(name);
  return entry ? entry->GetFloat() : fallback;
}

// A missing key is reported once and gives what an array of another size
// gives (opaque white).
PackedColor AmmoMemberColor(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr entry = cls >> name;
  if (!entry || entry->IsError()) return PackedColor(0xFFFFFFFFu);
  return GetPackedColor(*entry);
}

// The target is reset first, so a key that is missing or in error leaves an empty sound, not the
// one of an earlier load.
void AmmoMemberSound(SoundPars &pars, const ParamEntryPtr &cls, const char *name) {
  pars = SoundPars();
  ParamEntryPtr entry = cls >> name;
  if (entry && !entry->IsError()) (void)LoadSoundPars(pars, *entry);
}

struct AmmoSimulationName {
  const char *name;
  AmmoSimulation kind;
};
// Load scans the rows from the top and takes the first name that matches with case ignored. A kind
// without a row here can't be reached from a configuration class, which then loads as AmmoNone.
constexpr AmmoSimulationName AmmoSimulationNames[] = {
    {"shotShell", AmmoShotShell},       {"shotMissile", AmmoShotMissile},   {"shotRocket", AmmoShotMissile},
    {"shotBullet", AmmoShotBullet},     {"shotIlluminating", AmmoShotIlluminating},
    {"shotSmoke", AmmoShotSmoke},       {"shotTimeBomb", AmmoShotTimeBomb}, {"shotPipeBomb", AmmoShotPipeBomb},
    {"shotMine", AmmoShotMine},         {"shotStroke", AmmoShotStroke},     {"laserDesignate", AmmoShotLaser},
};

// The order the hit sound lists are read in (the fly-by list comes last,
// and only when the class has it).
constexpr HitSoundMaterial AmmoHitSoundLoadOrder[] = {
    HitMaterialGroundSoft, HitMaterialGroundHard,   HitMaterialMan,      HitMaterialArmor,
    HitMaterialIron,       HitMaterialBuilding,     HitMaterialFoliage,  HitMaterialWood,
    HitMaterialGlass,      HitMaterialGlassArmored, HitMaterialPlastic,  HitMaterialConcrete,
    HitMaterialRubber,     HitMaterialMetalplate,   HitMaterialMetal,    HitMaterialDefault};

constexpr float AmmoDegreesToRadians = 0.017453292f;
constexpr float AmmoNeverEnds = std::numeric_limits<float>::max();

} // namespace

// The Ref member would drop only the object reference; the shape reference taken in InitShape has
// to be given back by hand, also when DeinitShape was not called before.
AmmoType::~AmmoType() { ReleaseCartridge(); }

void AmmoType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  EntityType::Load(cls, shapeName);
  cost = MemberFloat(cls, "cost");
  hit = MemberFloat(cls, "hit");
  indirectHit = MemberFloat(cls, "indirectHit");
  indirectHitRange = MemberFloat(cls, "indirectHitRange");
  maxControlRange = MemberFloat(cls, "maxControlRange");
  maneuvrability = MemberFloat(cls, "maneuvrability");
  trackOversteer = MemberFloat(cls, "trackOversteer");
  trackLead = MemberFloat(cls, "trackLead");
  thrust = MemberFloat(cls, "thrust");
  thrustTime = MemberFloat(cls, "thrustTime");
  initTime = MemberFloat(cls, "initTime");
  explosionTime = MemberFloat(cls, "explosionTime");
  fuseDistance = MemberFloat(cls, "fuseDistance");
  maxSpeed = MemberFloat(cls, "maxSpeed");
  sideAirFriction = MemberFloat(cls, "sideAirFriction");
  simulationStep = MemberFloat(cls, "simulationStep");
  airFriction = AmmoOptionalFloat(cls, "airFriction", -0.0005f);
  coefGravity = AmmoOptionalFloat(cls, "coefGravity", 1.0f);
  // Only the square is kept, which can be set against a squared speed without taking a root: 900
  // is stored as 810000.
  const float typicalSpeed = MemberFloat(cls, "typicalSpeed");
  typicalSpeed2 = typicalSpeed * typicalSpeed;
  tracerScale = AmmoOptionalFloat(cls, "tracerScale", 1.0f);
  ParamEntryPtr nvg = cls->FindEntry("nvgOnly");
  nvgOnly = nvg ? nvg->GetInt() != 0 : false;
  tracerStartTime = AmmoOptionalFloat(cls, "tracerStartTime", -1.0f);
  tracerEndTime = AmmoOptionalFloat(cls, "tracerEndTime", 4.0f);
  visibleFire = MemberFloat(cls, "visibleFire");
  audibleFire = MemberFloat(cls, "audibleFire");
  visibleFireTime = MemberFloat(cls, "visibleFireTime");
  irLock = AmmoMemberBool(cls, "irLock");
  laserLock = AmmoMemberBool(cls, "laserLock");
  airLock = AmmoMemberBool(cls, "airLock");
  manualControl = AmmoMemberBool(cls, "manualControl");
  explosive = MemberFloat(cls, "explosive");
  caliber = MemberFloat(cls, "caliber");
  deflecting = MemberFloat(cls, "deflecting");
  explosionEffects = MemberText(cls, "explosionEffects");
  craterEffects = MemberText(cls, "craterEffects");
  // Emptied first because Add appends; a second Load would otherwise keep the old pairs in front,
  // and the lookup takes the first match.
  hitEffects.Clear();
  ParamEntryPtr effects = cls >> "HitEffects";
  if (effects && !effects->IsError() && effects->IsClass()) {
    for (int i = 0; i < effects->GetEntryCount(); ++i) {
      ParamEntryPtr e = effects->GetEntry(i);
      // Only entries with a value name an effects class.
      if (!e || e->IsClass() || e->IsArray()) continue;
      hitEffects.Add(HitEffect{RString(e->GetName().Data()), e->GetValue()});
    }
  }
  effectsMissile = MemberText(cls, "effectsMissile");
  effectsSmoke = MemberText(cls, "effectsSmoke");
  // An angle of 30 degrees becomes 0.5. Zero and negative values stay as they were read, so they
  // remain distinguishable by sign from a real angle.
  if (deflecting > 0) deflecting = std::sin(deflecting * AmmoDegreesToRadians);
  timeToLive = MemberFloat(cls, "timeToLive");
  // The two limits treat zero differently: a timeToLive of 0 stays 0 and only a negative one
  // becomes unlimited, while an explosionTime of 0 already means never.
  if (timeToLive < 0) timeToLive = AmmoNeverEnds;
  if (explosionTime <= 0) explosionTime = AmmoNeverEnds;
  ParamEntryPtr magazine = cls->FindEntry("defaultMagazine");
  defaultMagazine = magazine ? magazine->GetValue() : RString();
  // Ammunition models are always reversed.
  _reversed = true;
  for (HitSoundMaterial material : AmmoHitSoundLoadOrder)
    LoadSoundProbabArray(hitSounds[material], cls, HitSoundKeys[material]);
  // This list is optional, so its key is looked up before loading; without it the list is cleared
  // so that nothing from an earlier load remains.
  if (cls->FindEntry(HitSoundKeys[HitMaterialBulletFly]))
    LoadSoundProbabArray(hitSounds[HitMaterialBulletFly], cls, HitSoundKeys[HitMaterialBulletFly]);
  else hitSounds[HitMaterialBulletFly].Clear();
  AmmoMemberSound(soundFly, cls, "soundFly");
  AmmoMemberSound(soundEngine, cls, "soundEngine");
  AmmoMemberSound(_supersonicCrackNear, cls, "supersonicCrackNear");
  AmmoMemberSound(_supersonicCrackFar, cls, "supersonicCrackFar");
  tracerColor = AmmoMemberColor(cls, "tracerColor");
  tracerColorR = AmmoMemberColor(cls, "tracerColorR");
  // The entity type has read "simulation" already (and reported it missing).
  const RString &sim = GetSimName();
  simulation = AmmoNone;
  // An RString may hand out a null pointer for its text, which stricmp must not be given.
  const char *simText = sim.Data() ? sim.Data() : "";
  bool known = false;
  for (const AmmoSimulationName &row : AmmoSimulationNames) {
    if (stricmp(simText, row.name) == 0) {
      simulation = row.kind;
      known = true;
      break;
    }
  }
  // Reached with simulation still AmmoNone. An empty name is passed over silently here, and only a
  // name that matches no row is logged.
  if (!known && simText[0]) LogErrorLine("%s: Bad ammo simulation %s", GetName().Data(), simText);
  whistleDist = MemberFloat(cls, "whistleDist");
  whistleOnFire = MemberInt(cls, "whistleOnFire");
}

void AmmoType::InitShape() {
  EntityType::InitShape();
  if (!HasParamEntry()) return;
  // Model data built again for another model replaces what it held.
  ReleaseCartridge();
  _proxyShape.Free();
  const RString cartridge = MemberText(_par, "cartridge");
  if (!cartridge.IsEmpty()) {
    // The local reference keeps the type alive during the test; a type that isn't kept is let go
    // at the end of this block.
    Ref<EntityType> type = VehicleTypes().New(cartridge.Data());
    // The kind is tested before any model reference is taken: a cartridge
    // naming this very class (or any other ammunition) is no AI type and
    // never enters its InitShape.
    if (auto *aiType = dynamic_cast<EntityAIType *>(type.GetRef())) {
      // These two steps belong together: ReleaseCartridge takes a non-null _cartridge as proof
      // that one shape reference is held on it.
      _cartridge = aiType;
      _cartridge->ShapeAddRef();
    }
  }
  const RString proxy = MemberText(_par, "proxyShape");
  if (!proxy.IsEmpty()) _proxyShape = GShapes().New(NormalizeModelName(proxy).Data(), 0);
}

// Undoes InitShape in reverse, the added references first and the base class's model data last.
void AmmoType::DeinitShape() {
  ReleaseCartridge();
  _proxyShape.Free();
  EntityType::DeinitShape();
}

void AmmoType::ReleaseCartridge() {
  // Only a cartridge taken by InitShape holds a model reference.
  if (!_cartridge) return;
  // The shape reference goes back while the type is still held, since freeing the Ref may destroy
  // it. Free also leaves the pointer null, so DeinitShape followed by the destructor releases only
  // once.
  _cartridge->ShapeRelease();
  _cartridge.Free();
}

const SoundPars &AmmoType::GetBulletFlySound(float random) const {
  return SelectSoundByProbability(hitSounds[HitMaterialBulletFly], random);
}

// A linear search in entry order, so of two entries for one surface the earlier wins. A null name
// is compared as an empty text.
RString AmmoType::GetHitEffects(const RString &surface) const {
  const char *name = surface.Data() ? surface.Data() : "";
  for (const HitEffect &pair : hitEffects)
    if (stricmp(pair.surface.Data(), name) == 0) return pair.effects;
  return RString(DefaultHitEffects);
}

const SoundProbabList &AmmoType::GetHitSounds(int material) const {
  // The result is a reference, so an index such as -1 or HitMaterialCount needs a list that
  // outlives the call.
  static const SoundProbabList none;
  return material >= 0 && material < HitMaterialCount ? hitSounds[material] : none;
}

// The damage values are copied, so the record can be changed without touching the shared type.
// With a null type they keep the zeros of their member initialisers.
ShotHitInfo::ShotHitInfo(const AmmoType *ammoType, const Vector3P &pos, const Vector3P &normal, const Vector3P &vel,
                 const Vector3P &objectVel)
    : ammo(ammoType), position(pos), surfaceNormal(normal), velocity(vel), objectVelocity(objectVel) {
  if (ammoType) {
    hit = ammoType->hit;
    indirectHit = ammoType->indirectHit;
    indirectHitRange = ammoType->indirectHitRange;
    explosive = ammoType->explosive;
  }
}

namespace {

// Speed and unit direction; a vector no longer than the smallest normal
// float gives speed 0 and stays as it is.
void SpeedAndDirection(const Vector3P &v, float &speed, Vector3P &direction) {
  const float size2 = v.SquareSize();
  // The limit is compared with the squared length, so vectors shorter than about 1.1e-19 count as
  // having no speed, and the division below never meets a zero. A vector (3, 0, 4) passes and
  // gives speed 5 and direction (0.6, 0, 0.8).
  if (size2 <= std::numeric_limits<float>::min()) {
    speed = 0;
    direction = v;
    return;
  }
  speed = std::sqrt(size2);
  direction = v * (1.0f / speed);
}

} // namespace

EffectValueContext HitEffectValues(const ShotHitInfo &info) {
  EffectValueContext values(0, std::numeric_limits<float>::quiet_NaN());
  float inSpeed, outSpeed;
  Vector3P inDir, outDir;
  SpeedAndDirection(info.velocity, inSpeed, inDir);
  SpeedAndDirection(info.objectVelocity, outSpeed, outDir);
  // The position in this array decides the index in the context: 5 to 7 hold the normal, 8 the
  // shot's speed, 9 to 11 its direction, 12 the struck object's speed and 13 to 15 its direction.
  const float set[11] = {info.surfaceNormal[0], info.surfaceNormal[1], info.surfaceNormal[2], inSpeed, inDir[0],
                         inDir[1], inDir[2], outSpeed, outDir[0], outDir[1], outDir[2]};
  // The second condition stops the copy at the context's own size, so a smaller one loses the last
  // values and is not written past its end.
  for (int i = 0; i < 11 && 5 + i < values.Size(); ++i) values[5 + i] = set[i];
  return values;
}
