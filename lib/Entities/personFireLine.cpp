// The fire line of a person for suppression: the line its weapon would fire
// along, swept across the front, which feeds the landscape's suppression
// cache so that the AI knows where fire may come.
#include <algorithm>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/World/glob.hpp"

namespace {

// The line waits this long after the person's last shot (its own fire
// suppresses already) and between two updates (ms).
constexpr int64_t FireLineAfterShotMs = 1000;
constexpr int64_t FireLineIntervalMs = 200;
// A person faster than this (m/s) draws no fire line.
constexpr float FireLineMaxSpeed = 10.0f;
// The longest line (m).
constexpr float FireLineMaxRange = 150.0f;
// The sweep: ten seconds of the world clock map onto 0..255, whose bits
// reversed give the angle from -30 to +30 degrees, so that consecutive
// updates spread over the whole front.
constexpr int32_t FireLineSweepMs = 10000;
constexpr float FireLineSweepSteps = 25.5f;
constexpr float FireLineAngleStep = 0.0041148709f;
constexpr float FireLineAngleStart = 0.524646f;
// How far ahead the terrain gives the slope the line rises with (m), and
// the factor that turns its height difference into the slope.
constexpr float FireLineSlopeAhead = 50.0f;
constexpr float FireLineSlopeFactor = 0.02f;
// The share of the ammunition's "hit" the line suppresses with.
constexpr float FireLineHitShare = 0.3f;

uint8_t ReverseBits(uint8_t v) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = uint8_t((r << 1) | ((v >> i) & 1));
  return r;
}

} // namespace

float Person::FireLineSweepAngle(int32_t timeMs) {
  int32_t phase = timeMs % FireLineSweepMs;
  if (phase < 0) phase += FireLineSweepMs;
  const int v = RoundToInt(float(phase) * 0.001f * FireLineSweepSteps);
  return float(ReverseBits(uint8_t(v))) * FireLineAngleStep - FireLineAngleStart;
}

void Person::UpdateFireLine(const TurretContext &context) {
  PROFILE_SCOPE(enTFS, "sim");
  WeaponsState &state = context._weapons ? *context._weapons : _weaponsState;
  if (!GLandscape) return;
  const Time now(Glob().time);
  if (int64_t(now.Ms()) - state._lastShotTime.Ms() < FireLineAfterShotMs) return;
  if (int64_t(now.Ms()) - state._lastFireLineTime.Ms() < FireLineIntervalMs) return;
  if (GetSpeed().SquareSize() > FireLineMaxSpeed * FireLineMaxSpeed) return;
  state._lastFireLineTime = now;

  int slot = state.CheckWeaponIndex(state._currentWeapon);
  if (slot < 0) slot = state.CheckWeaponIndex(0);
  if (slot < 0) return;
  const AmmoType *ammo = state.GetAmmoType(slot);
  const WeaponModeType *mode = state.GetSlot(slot)._mode;
  if (!ammo || !mode) return;
  const float range = std::min(FireLineMaxRange, mode->_maxRange);

  const Vector3P position = Transform().FastTransform(GetWeaponPosition(context, slot));
  Matrix3P sweep;
  sweep.SetRotationY(FireLineSweepAngle(now.Ms()));
  Vector3P direction = sweep * GetWeaponDirection(context, slot);
  // Rising terrain ahead lifts the line so that the slope does not cut it.
  const Vector3P ahead = position + direction * FireLineSlopeAhead;
  const float slope = (GLandscape->SurfaceY(ahead.X(), ahead.Z()) - GLandscape->SurfaceY(position.X(), position.Z())) *
                      FireLineSlopeFactor;
  if (slope > direction.Y()) direction[1] = slope;
  if (direction.NormalizeSize() <= 0) return;

  const float minimum = GLandscape->GetLandGrid() / 32.0f;
  float length;
  {
    PROFILE_SCOPE(tfsRa, "other");
    length = std::min(GLandscape->IntersectWithGroundOrSea(nullptr, position, direction, 0, range), range);
    if (length > minimum) {
      // The nearest building on the way ends the line.
      CollisionBuffer hits;
      GLandscape->ObjectCollision(hits, this, nullptr, position, position + direction * length, 0, IntersectFire,
                                  IntersectNone);
      float nearest = length;
      for (int i = 0; i < hits.Size(); ++i) {
        const CollisionInfo &hit = hits[i];
        if (!hit.object || !(hit.object->GetFlags() & Object::FlagStatic)) continue;
        nearest = std::min(nearest, hit.under * length);
      }
      length = nearest;
    }
  }
  if (!(length > minimum)) return;
  SuppressCache *cache = GLandscape->GetSuppressCache();
  if (cache) cache->AddSuppression(this, ammo->hit * FireLineHitShare, length, position, position + direction * length);
}
