// The man's answers to the entity operations besides his simulation step:
// the clutter he flattens and bends, when he is dead for good, his scream
// on a damaged hit point, the sinking offset of a hidden body (man.hpp),
// the clean-up when he leaves the world and the release of his sounds.
#include <cmath>
#include <cstdint>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

// How long after a scream the man stays silent (ms).
constexpr int64_t MentScreamPause = 3000;
// The danger a scream reports to the units around, and how far it carries.
constexpr int MentScreamDangerKind = 7;
constexpr float MentScreamDangerRadius = 80.0f;
// A scream from inside or on a vehicle is muffled to this share.
constexpr float MentAttachedVolume = 0.2f;
// The strength with which a lying man pushes the clutter away.
constexpr float MentBendStrength = 5.0f;

void MentStopAndRelease(Ref<AbstractWave> &wave) {
  if (wave) wave->Stop();
  wave.Free();
}

} // namespace

// ---- clutter ----------------------------------------------------------------------------------

float Man::ClutterBendingSphere(const Vector3P &position, float radius, Vector3P &center) const {
  if (position.Distance(_aimingPositionWorld) > ClutterReach + radius + 2) return 0;
  if (!(GetOnLandValue() > 0)) return 0;
  center = _aimingPositionWorld;
  return ClutterReach + 2;
}

float Man::ClutterFlattening(float &a, float &b, const Vector3P &position, float radius) const {
  a = b = 0;
  const float g = ClutterReach;
  Vector3P d = position - _aimingPositionWorld;
  const float size = d.Size();
  if (size > radius) {
    if (size > radius + g) return 0;
    d = d - d * (radius / size);
  } else {
    d = Vector3P(0, 0, 0);
  }
  const Matrix4P frame = GetTransform();
  const float side = 2 * d.DotProduct(frame.DirectionAside());
  const float ahead = d.DotProduct(frame.Direction());
  const float e2 = side * side + ahead * ahead;
  if (e2 > g * g) return 0;
  const float w = GetOnLandValue();
  const float horizontal = std::sqrt(d.X() * d.X() + d.Z() * d.Z());
  if (horizontal > 0) {
    a = MentBendStrength * w * d.X() / horizontal;
    b = MentBendStrength * w * d.Z() / horizontal;
  }
  const float e = std::sqrt(e2);
  if (e < g / 4) {
    const float k = e / (g / 4);
    a *= k, b *= k;
    return 1;
  }
  if (e < g / 2) return 1;
  if (e > g) {
    a = b = 0;
    return 0;
  }
  const float k = 1 - (e - g / 2) / (g - g / 2);
  a *= k, b *= k;
  return k;
}

// ---- death and hits ---------------------------------------------------------------------------

void Man::UpdateDeadState() {
  if (!IsDead()) {
    const ManType *type = GetManType();
    auto destroyed = [this](int index) { return index >= 0 && IsHitPartDestroyed(index); };
    if (IsDestroyed() || (type && (destroyed(type->GetHitHead()) || destroyed(type->GetHitBody())))) SetDead(true);
  }
  if (IsDead()) _turnWanted = 0;
}

void Man::OnHitPointDamaged(int hitIndex, Object *killer) {
  const AIBrain *brain = GetBrain();
  if (brain && brain->IsAlive()) Scream(killer);
  Person::OnHitPointDamaged(hitIndex, killer);
}

void Man::Scream(Object *source) {
  const ManType *type = GetManType();
  if (!type) return;
  const AutoArray<HitDamageSet> &sets = type->GetHitDamage();
  // A row outside the type's sets (-1 for a type without any) has nothing
  // to scream.
  if (_hitDamageRow < 0 || _hitDamageRow >= sets.Size()) return;
  if (type->GetHitHead() >= 0 && IsHitPartDestroyed(type->GetHitHead())) return;
  // In 64 bits, so that a clock near either end of the 32-bit range does
  // not wrap; the initial "never" lies after now.
  const int64_t now = Glob().time;
  const int64_t last = _whenScreamed;
  if (now - MentScreamPause <= last && last <= now) return;

  const SoundProbabList &alternatives = sets[_hitDamageRow].alternatives;
  float u = GRandGen.NextFloat();
  const SoundProbab *picked = nullptr;
  for (int i = 0; i < alternatives.Size() && !picked; ++i) {
    u -= alternatives[i].probability;
    if (u <= 0) picked = &alternatives[i];
  }
  if (!picked) return;
  _whenScreamed = Glob().time;

  const Vector3P position = GetWorldPosition();
  const Vector3P velocity = GetSpeedVector();
  const bool attached = GetHierParent() || IsAttached();
  float volume = picked->vol;
  if (attached) volume *= MentAttachedVolume;
  const float frequency = picked->freq * (0.95f + 0.1f * GRandGen.NextFloat());
  if (GSoundScene) {
    Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(picked->name.Data(), this, false, position, velocity, volume,
                                                      frequency, picked->distance);
    if (wave) {
      wave->SetMode(1, -1.0f);
      GSoundScene->AdjustForSoundDelay(wave);
      GSoundScene->AddSound(wave);
    }
  }
  if (attached || !source || !GLandscape) return;
  // Only an armed entity has a side and a group the units can answer.
  if (auto *cause = dynamic_cast<EntityAI *>(source))
    GLandscape->RevealShooter(MentScreamDangerKind, cause, position, MentScreamDangerRadius, false, false);
}

// ---- leaving the world ------------------------------------------------------------------------

void Man::CleanUp() {
  // Every handle but the refused ones (-1) goes to the engine; the list is
  // left empty, so a second clean-up has nothing to destroy.
  DestroyPostProcessEffects();
  Person::CleanUp();
}

void Man::UnloadSound() {
  MentStopAndRelease(_soundFurther1);
  MentStopAndRelease(_soundBreath);
  MentStopAndRelease(_soundEnviron);
  MentStopAndRelease(_soundEquipment);
  MentStopAndRelease(_soundGear);
  MentStopAndRelease(_soundFurther2);
  MentStopAndRelease(_soundHit);
  MentStopAndRelease(_soundVegetation);
  Person::UnloadSound();
}
