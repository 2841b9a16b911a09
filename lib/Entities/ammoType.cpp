#include "lib/Entities/ammoType.hpp"

#include <cmath>
#include <limits>

#include "Es/Strings/crt.hpp"
#include "lib/Entities/vehicleTypes.hpp"

const char *const AmmoType::SoundKindKeys[AmmoType::SoundKinds] = {
    "hitDefault", "hitGroundSoft", "hitGroundHard", "hitMan",   "hitArmor",   "hitIron",         "hitBuilding",
    "hitFoliage", "hitWood",       "hitGlass",      "hitGlassArmored", "hitConcrete", "hitRubber", "hitPlastic"};

namespace {

// The factory's row of CfgAmmo classes; filled before the main function
// (the slots are constant-initialised, so the order of static initialisers
// does not matter).
[[maybe_unused]] const bool AmmoTypeRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::Ammo, [](const ParamEntryPtr &cls) -> EntityType * { return new AmmoType(cls); });
  return true;
}();

float AmmoFloat(const ParamEntryPtr &cls, const char *name, float fallback) {
  ParamEntryPtr entry = cls->FindEntry(name);
  return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetFloat() : fallback;
}

RString AmmoText(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr entry = cls->FindEntry(name);
  return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetValue() : RString();
}

// Groups of five values; an incomplete last group is left out.
void LoadSoundList(SoundProbabList &list, const ParamEntryPtr &cls, const char *name) {
  list.Clear();
  ParamEntryPtr entry = cls->FindEntry(name);
  if (!entry || !entry->IsArray()) return;
  const int n = entry->GetSize() / 5;
  for (int i = 0; i < n; ++i) {
    SoundProbab e;
    e.name = (*entry)[i * 5].GetValueRaw();
    e.vol = (*entry)[i * 5 + 1].GetFloat();
    e.freq = (*entry)[i * 5 + 2].GetFloat();
    e.distance = (*entry)[i * 5 + 3].GetFloat();
    e.probability = (*entry)[i * 5 + 4].GetFloat();
    list.Add(e);
  }
}

} // namespace

SoundProbab SelectSoundByProbability(const SoundProbabList &list, float random) {
  if (list.Size() == 0) return SoundProbab();
  float sum = 0;
  for (int i = 0; i < list.Size(); ++i) {
    sum += list[i].probability;
    if (random <= sum) return list[i];
  }
  return list[list.Size() - 1];
}

void AmmoType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  EntityType::Load(cls, shapeName);
  hit = AmmoFloat(cls, "hit", 0);
  indirectHit = AmmoFloat(cls, "indirectHit", 0);
  indirectHitRange = AmmoFloat(cls, "indirectHitRange", 0);
  explosive = AmmoFloat(cls, "explosive", 0);
  visibleFire = AmmoFloat(cls, "visibleFire", 0);
  whistleDist = AmmoFloat(cls, "whistleDist", 0);
  whistleOnFire = AmmoFloat(cls, "whistleOnFire", 0);
  explosionEffects = AmmoText(cls, "explosionEffects");
  craterEffects = AmmoText(cls, "craterEffects");
  for (int k = 0; k < SoundKinds; ++k) LoadSoundList(hitSounds[k], cls, SoundKindKeys[k]);
  hitEffectSurfaces.Clear();
  hitEffectClasses.Clear();
  ParamEntryPtr effects = cls->FindEntry("HitEffects");
  if (effects && effects->IsClass()) {
    for (int i = 0; i < effects->GetEntryCount(); ++i) {
      ParamEntryPtr e = effects->GetEntry(i);
      if (!e || e->IsClass() || e->IsArray()) continue;
      hitEffectSurfaces.Add(RString(e->GetName().Data()));
      hitEffectClasses.Add(e->GetValue());
    }
  }
}

RString AmmoType::GetHitEffects(const RString &surface) const {
  if (surface.Data() && surface.Data()[0]) {
    for (int i = 0; i < hitEffectSurfaces.Size(); ++i)
      if (stricmp(hitEffectSurfaces[i].Data(), surface.Data()) == 0) return hitEffectClasses[i];
  }
  return RString(DefaultHitEffects);
}

const SoundProbabList &AmmoType::GetHitSounds(int kind) const {
  static const SoundProbabList none;
  return kind >= 0 && kind < SoundKinds ? hitSounds[kind] : none;
}

ShotShell::ShotShell(AmmoType *type, float mass) : Entity(nullptr, type, CreateObjectId{}), _ammo(type), _mass(mass) {}

RString ShotShell::GetAmmoName() const { return _ammo ? _ammo->GetName() : RString(); }

HitInfo::HitInfo(const AmmoType *ammoType, const Vector3P &pos, const Vector3P &normal, const Vector3P &vel,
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
  if (size2 <= std::numeric_limits<float>::min()) {
    speed = 0;
    direction = v;
    return;
  }
  speed = std::sqrt(size2);
  direction = v * (1.0f / speed);
}

} // namespace

EffectValueContext HitEffectValues(const HitInfo &info) {
  EffectValueContext values(0, std::numeric_limits<float>::quiet_NaN());
  float inSpeed, outSpeed;
  Vector3P inDir, outDir;
  SpeedAndDirection(info.velocity, inSpeed, inDir);
  SpeedAndDirection(info.objectVelocity, outSpeed, outDir);
  const float set[11] = {info.surfaceNormal[0], info.surfaceNormal[1], info.surfaceNormal[2], inSpeed, inDir[0],
                         inDir[1], inDir[2], outSpeed, outDir[0], outDir[1], outDir[2]};
  for (int i = 0; i < 11 && 5 + i < values.Size(); ++i) values[5 + i] = set[i];
  return values;
}
