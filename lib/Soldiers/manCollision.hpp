#pragma once
// A man's collision geometry and bounding volumes. Before his geometry
// level is used, the pattern points of the current move's collision shape
// are written into his animated copy of the level, the components that
// shape lacks are switched off, and his body component follows the tilt of
// the ground he stands on. The volumes he reports to collisions and
// placement grow with the current move's bounding-sphere factor; a man
// carrying a flag reports a larger fixed volume in every posture.
#include "El/Math/math3dP.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"

class AnimationContext;
class LODShape;
class ManType;

// The move object of a men's move; null for -1 or a move without one.
const MoveInfoMan *GetManMoveInfo(const MovesTypeMan &type, int move);

// A value of the current moves: the primary move's (def without a move
// object) alone once the primary factor f reaches 0.999999; else blended
// with the secondary's as s * (1 - f) + p * f, or with def as
// p * f + def * (1 - f) when the secondary has no move object.
template <class ValueOf>
float GetMoveValue(const MotionState &moves, const MovesTypeMan &type, ValueOf valueOf, float def) {
  const MoveInfoMan *primary = GetManMoveInfo(type, moves._primary._move.move);
  const float p = primary ? float(valueOf(*primary)) : def;
  const float f = moves._primaryFactor;
  if (f >= 0.999999f) return p;
  const MoveInfoMan *secondary = GetManMoveInfo(type, moves._secondary._move.move);
  if (secondary) return float(valueOf(*secondary)) * (1 - f) + p * f;
  return p * f + def * (1 - f);
}
float GetMoveValue(const MotionState &moves, const MovesTypeMan &type, float MoveInfoMan::*member, float def);

// The geometry level's step of a man's level animation, for the level of
// the model whose context this is: the current move's collision shape
// (the safe one while both safe flags are set and the move has one; else
// the normal one, and useSafeShape takes the answer, false), then the
// type's body components turned by the ground orientation, then the
// planes marked for recalculation with the context holding its own
// geometry. Without a current move every component of the level is
// switched off and nothing else changes.
void AnimateManGeometryLevel(AnimationContext &context, const LODShape &model, int level, const ManType &type,
                             const MotionState &moves, bool safeShapeEnabled, bool &useSafeShape,
                             const Matrix3P &groundOrientation);

// What a man's bounding volumes read of him: k, the bounding-sphere factor
// of his moves; tall, neither dead nor lying, or with moves queued; and
// whether he carries a flag.
struct ManBounds {
  float k = 0;
  bool tall = true;
  bool flag = false;

  // The bounds of the moves (k 0 and the default posture without a type).
  static ManBounds Of(const MotionState &moves, const MovesTypeMan *type, bool flagCarried);

  // 3 with a flag; else 2 * k when k is above 1, else 2.
  float CollisionRadius() const;
  // Centre: the transform's position (the level is not read); radius:
  // scale * 3 with a flag, else scale * 2. Answers the radius.
  float LevelSphere(Vector3P &center, float &radius, const Matrix4P &transform, float scale) const;
  // The box in model space (min, max); answers its radius.
  float CollisionBox(Vector3P (&minMax)[2]) const;
  // The box of the body's core with its centre; answers k when above 1,
  // else 1.
  float CoreBox(Vector3P &center, Vector3P (&minMax)[2]) const;
};
