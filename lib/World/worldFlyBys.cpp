// Fly-by sounds: fast objects whose path passes close to the camera are
// queued with the time they take to get there, and each sound step starts
// the sounds of those that have arrived, a few at a time.
#include <cmath>
#include <cstdint>
#include <utility>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

int GFlyBySoundsPerStep = 2;

namespace {
// Only objects farther than 30 m are queued (squared).
constexpr float FlyByMinDistance2 = 900.0f;
// The squared distance from the camera within which a path passes close
// enough, and within which a due object sounds.
constexpr float FlyByNear2 = 10.0f;
// Nearer than this (squared) the sound plays at its full volume.
constexpr float FlyByFullVolume2 = 0.1f;
} // namespace

void World::AddFlyBy(Entity *entity) {
  if (!entity || !GScene) return;
  const Vector3P camera = GScene->GetCameraPosition();
  const Vector3P position = entity->Position();
  const Vector3P toCamera = camera - position;
  const float distance2 = toCamera.SquareSize();
  if (!(distance2 > FlyByMinDistance2)) return;
  const Vector3P forward = entity->Transform().Direction();
  const Vector3P nearest = position + forward * toCamera.DotProduct(forward);
  if (!((nearest - camera).SquareSize() < FlyByNear2)) return;
  // An entity at rest never arrives; a slow one would arrive beyond the
  // game clock's range and waits at its end.
  const float speed2 = entity->GetSpeed().SquareSize();
  if (!(speed2 > 0)) return;
  const double due = double(Glob().time) + std::round(double(distance2 / speed2 * 1000.0f));
  FlyBy entry;
  entry.due = due >= double(INT32_MAX) ? INT32_MAX : int32_t(due);
  entry.entity = SoftLink<Object>(entity);
  _flyBys.Add(std::move(entry));
}

void World::SimulateFlyBySounds() {
  PROFILE_SCOPE(simFB, "sound");
  const Vector3P camera = GScene ? GScene->GetCameraPosition() : VZero;
  const int32_t now = Glob().time;
  int started = 0, kept = 0;
  FlyBy *entries = _flyBys.Data();
  const int count = _flyBys.Size();
  for (int i = 0; i < count; ++i) {
    FlyBy &entry = entries[i];
    if (Object *object = entry.entity.GetLink()) {
      if (entry.due <= now && !entry.sound && started < GFlyBySoundsPerStep) {
        const float distance2 = (object->Position() - camera).SquareSize();
        const EntityType *type = object->GetType();
        if (distance2 < FlyByNear2 && type) {
          const SoundPars &pars = type->GetFlyBySound(GRandGen.NextFloat());
          const float volume = distance2 < FlyByFullVolume2 ? 1.0f : 1.0f - (distance2 - FlyByFullVolume2) * 0.1f;
          if (GSoundScene && !pars.name.IsEmpty())
            entry.sound = GSoundScene->OpenAndPlay(pars.name.Data(), object, false, object->Position(),
                                                   object->GetSpeed(), pars.vol * volume, pars.freq, pars.distance);
          if (entry.sound) ++started;
        }
      }
    } else if (!entry.sound || entry.sound->IsTerminated()) {
      // The object is gone and so is its sound.
      continue;
    }
    if (kept != i) entries[kept] = std::move(entry);
    ++kept;
  }
  _flyBys.Resize(kept);
}
