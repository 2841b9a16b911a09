/*
 * Binds model points to suspension springs at set-up time, and turns ground displacement into
 * spring and damping forces during simulation. SetParameters and the AddDamper calls come before
 * Bind, which sizes the springs from the travel, the factors and the damper count; BindVertices
 * follows Bind because it reads the damper bones found there. The per-step methods are const and
 * change only the positions, flags and force values passed in, with positions and flags indexed
 * like the dampers. Within a step Move handles the touched points, and Relax then sinks the bound
 * dampers that Move left alone.
 */
#include "lib/GroundVehicles/dampers.hpp"

#include <cmath>
#include <optional>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Vehicles/transport.hpp"

namespace {
// Standard gravity times two: a spring carrying mass m holds 2 m g.
constexpr float DamperForcePerMass = 19.6132f;
// How fast an unloaded damper sinks, in units per second.
constexpr float DamperRelaxSpeed = 0.15f;

float ClampTravel(float value, float travel) {
  if (value > travel) return travel;
  if (value < -travel) return -travel;
  return value;
}

// The skeleton bone of the first bone reference of vertex i; -1 when the
// vertex has none.
int FirstSkeletonBone(const Shape &level, int i) {
  const AutoArray<VertexBoneRef> &refs = level.BoneRefs();
  if (i >= refs.Size() || refs[i].count <= 0) return -1;
  // The reference counts within the level's own sub-skeleton, so it is translated before being
  // compared with a damper's skeleton bone.
  int slot = refs[i].bones[0].index;
  return slot < level.SubSkeleton().Size() ? level.SubSkeleton()[slot] : -1;
}
} // namespace

// ---- springs ------------------------------------------------------------------------------

void DampedSpring::Init(float length, float force, float damping) {
  stiffness = force / length;
  this->length = length;
  linearDamping = 4 * damping;
  quadraticDamping = damping / (2 * length);
}

// ---- the animation source -------------------------------------------------------------------

AnimationSourceDamper::AnimationSourceDamper(const RStringB &name, int index, const RStringB &selection)
    : AnimationSource(name), _index(index), _selection(selection) {}

float AnimationSourceDamper::GetPhase(const Object *obj) const {
  if (_index < 0) return 0.0f;
  // The owner is the vehicle whose type holds the damper set.
  if (!obj || !obj->IsKindOf(TransportClassToken)) return 0.0f;
  // The cast relies on the IsKindOf test above.
  return static_cast<const Transport *>(obj)->GetDamperValue(_index);
}

// ---- the damper set --------------------------------------------------------------------------

void Dampers::SetParameters(float travel, float forceFactor, float dampingFactor) {
  _travel = travel;
  _forceFactor = forceFactor;
  _dampingFactor = dampingFactor;
}

Ref<AnimationSourceDamper> Dampers::AddDamper(const ParamEntry &cls) {
  RString selection = (cls >> "selection")->GetValue();
  // The size before the Add becomes the index, so a damper's index equals its place in _dampers
  // and in the positions sized by InitPositions.
  Ref<AnimationSourceDamper> damper = new AnimationSourceDamper(
      cls.GetName(), _dampers.Size(), RStringB(selection.Data() ? selection.Data() : ""));
  _dampers.Add(damper);
  return damper;
}

Ref<AnimationSourceDamper> Dampers::AddDamper() {
  Ref<AnimationSourceDamper> damper = new AnimationSourceDamper(RStringB(), _dampers.Size(), RStringB());
  _dampers.Add(damper);
  return damper;
}

void Dampers::Clear() {
  _dampers.Clear();
  _contactMap.Init(0);
  _vertexMap.Init(0);
  _springs.Init(0);
  _hasDampers = false;
}

int Dampers::FindDamperOfBone(int bone) const {
  // Unbound dampers also hold bone -1; without this exit a vertex without a bone would match the
  // first of them.
  if (bone < 0) return -1;
  for (int d = 0; d < _dampers.Size(); ++d)
    if (_dampers[d]->_bone == bone) return d;
  return -1;
}

void Dampers::Bind(LODShape *model, int level, const AnimationHolder &holder, const AnimationSourceArray &sources) {
  // Held to the end of the method because steps 2 to 4 read the shape. A level outside the model
  // gives nPoints 0: the damper bones are still looked up, but no damper gets a load.
  std::optional<ShapeUsedLock> lock;
  if (level >= 0 && level < model->NLevels()) lock.emplace(model, level);
  const Shape *shape = lock ? lock->GetShape() : nullptr;
  int nPoints = shape ? shape->NVertex() : 0;
  _contactMap.Init(nPoints);
  const Skeleton *skeleton = model->_skeleton;
  // The set is active while a land-contact point has a damper.
  _hasDampers = false;

  // 1. the bone of every damper
  for (int d = 0; d < _dampers.Size(); ++d) {
    AnimationSourceDamper &damper = *_dampers[d];
    const char *selection = damper._selection.Data();
    if (selection && *selection) {
      damper._bone = skeleton ? skeleton->FindBone(selection) : -1;
      continue;
    }
    damper._bone = -1;
    // holder and sources run in parallel, entry k of one belonging to entry k of the other. The
    // first animation driven by this damper decides, even when its bone is -1.
    for (int k = 0; k < holder.Size() && k < sources.Size(); ++k) {
      if (sources[k] != &damper) continue;
      damper._bone = holder[k] ? holder[k]->GetBone(level) : -1;
      break;
    }
  }

  // 2. the damper of every land-contact point
  for (int k = 0; k < nPoints; ++k) {
    int d = skeleton ? FindDamperOfBone(FirstSkeletonBone(*shape, k)) : -1;
    if (d >= 0) {
      _dampers[d]->_free = 0;
      _hasDampers = true;
    } else {
      const Vector3P &p = shape->Pos(k);
      LogReportLine("Error in %s: Landcontact point %g,%g,%g not connected to any wheel", model->GetName(), p.X(),
                    p.Y(), p.Z());
    }
    // Several points may share a damper. A point without one still counts in the mass split below,
    // though its load goes to no spring.
    _contactMap[k] = d;
  }

  // 3. the mass split: front points (ahead of the centre of mass) and back
  // points carry corrections that balance the load about the centre
  float mass = model->_mass;
  float center = model->_centerOfMass.Z();
  int nFront = 0, nBack = 0;
  float sumFront = 0, sumBack = 0;
  for (int k = 0; k < nPoints; ++k) {
    float z = shape->Pos(k).Z() - center;
    // A point exactly at the centre counts as back; sumBack adds up distances as positive numbers.
    if (z > 0) ++nFront, sumFront += z;
    else ++nBack, sumBack -= z;
  }
  float share = nPoints > 0 ? mass / float(nFront + nBack) : 0.0f;
  float moment = share * (sumFront - sumBack);
  float frontCorrection = 0, backCorrection = 0;
  if (std::fabs(moment) > 0.01f && nBack > 0) {
    // The corrections cancel the moment and add up to zero over all points, so the total stays the
    // mass. Mass 1000 with two points at +1 and two at -3 gives share 250, moment -1000 and
    // corrections +125 and -125; then 2 * 375 * 1 equals 2 * 125 * 3.
    frontCorrection = -moment / (sumFront + sumBack * float(nFront) / float(nBack));
    backCorrection = -float(nFront) * frontCorrection / float(nBack);
  }

  // 4. the springs; the last point of a shared damper sets its spring
  if (_springs.Size() != _dampers.Size()) {
    _springs.Init(_dampers.Size());
    for (int d = 0; d < _springs.Size(); ++d) _springs[d] = DampedSpring();
  }
  for (int k = 0; k < nPoints; ++k) {
    int d = _contactMap[k];
    if (d < 0) continue;
    float z = shape->Pos(k).Z() - center;
    // This must be the same z > 0 test as in the split, or the corrections would no longer add up
    // to zero.
    float load = share + (z > 0 ? frontCorrection : backCorrection);
    // Travel 0.2, force factor 2 and load 100 give a stiffness of 100 * 2 * 19.6132 / 0.4 =
    // 9806.6. RestPosition is then -0.1, a stretch of 0.1, and the force of 980.66 just carries
    // the load.
    _springs[d].Init(2 * _travel, load * _forceFactor * DamperForcePerMass, load * _dampingFactor);
  }
}

void Dampers::BindVertices(LODShape *model, int level) {
  std::optional<ShapeUsedLock> lock;
  if (level >= 0 && level < model->NLevels()) lock.emplace(model, level);
  const Shape *shape = lock ? lock->GetShape() : nullptr;
  int nPoints = shape ? shape->NVertex() : 0;
  _vertexMap.Init(nPoints);
  const Skeleton *skeleton = model->_skeleton;
  const SkeletonSource *source = skeleton ? skeleton->GetSource() : nullptr;
  int nBones = source ? source->NBones() : 0;
  for (int k = 0; k < nPoints; ++k) {
    _vertexMap[k] = -1;
    int bone = FirstSkeletonBone(*shape, k);
    if (bone < 0 || bone >= nBones) continue;
    // Damper order decides, not closeness: a lower-numbered damper on a distant ancestor wins over
    // a later one on the point's own bone.
    for (int d = 0; d < _dampers.Size() && _vertexMap[k] < 0; ++d) {
      int damperBone = _dampers[d]->_bone;
      if (damperBone < 0) continue;
      // Up the parent chain from the point's bone (at most one step per
      // bone, so a parent cycle of an embedded skeleton ends the walk).
      int b = bone;
      for (int steps = 0; b >= 0 && b < nBones && steps <= nBones; ++steps, b = source->GetParent(b)) {
        if (b != damperBone) continue;
        _vertexMap[k] = d;
        _dampers[d]->_free = 0;
        break;
      }
    }
  }
}

// ---- per-vehicle state ------------------------------------------------------------------------

float Dampers::RestPosition() const { return ClampTravel(-(1 - 1 / _forceFactor) * _travel, _travel); }

void Dampers::InitPositions(AutoArray<float> &positions) const {
  positions.Resize(_dampers.Size());
  const float position = RestPosition();
  for (int d = 0; d < positions.Size(); ++d) positions[d] = position;
}

// True for a contact point even when no damper is mapped to it; Move then gives zero forces and
// leaves the displacement whole.
bool Dampers::HasDamper(int point, bool contact) const { return contact || VertexDamper(point) >= 0; }

void Dampers::Move(AutoArray<float> &positions, DamperProcessedFlags &processed, int point, bool contact,
                   float &displacement, float velocity, float &springForce, float &dampingForce) const {
  springForce = 0;
  dampingForce = 0;
  int d = contact ? ContactDamper(point) : VertexDamper(point);
  // The vehicle's state holds a position and a flag per damper; a damper
  // beyond it is treated like none.
  if (d < 0 || d >= positions.Size() || d >= processed.Size() || d >= _springs.Size() || processed[d]) return;
  // A damper shared by several points moves only with the first of them handled in the step.
  processed[d] = true;
  float &p = positions[d];
  p += displacement;
  // With travel 0.2, position 0.15 and displacement 0.1 the damper stops at 0.2 and 0.05 is handed
  // back. A negative displacement is left as it came, even when the position is clamped.
  if (displacement > 0) {
    if (p > _travel) {
      displacement = p - _travel;
      p = _travel;
    } else {
      displacement = 0;
    }
  }
  if (p < -_travel) p = -_travel;
  const DampedSpring &spring = _springs[d];
  // Bind makes the length twice the travel, so the stretch is p + travel: zero at the lower stop,
  // the whole length at the upper one.
  springForce = (spring.length - (_travel - p)) * spring.stiffness;
  // The absolute value keeps the sign of the velocity in the quadratic part. Linear 40 and
  // quadratic 12.5 give 130 at velocity 2 and -130 at -2.
  dampingForce = velocity * (std::fabs(velocity) * spring.quadraticDamping + spring.linearDamping);
}

void Dampers::Relax(AutoArray<float> &positions, const DamperProcessedFlags &processed, float deltaT) const {
  for (int d = 0; d < _dampers.Size() && d < positions.Size(); ++d) {
    // No point can push a free damper back up, so it keeps its position.
    if (_dampers[d]->_free) continue;
    if (d < processed.Size() && processed[d]) continue;
    positions[d] = ClampTravel(positions[d] - DamperRelaxSpeed * deltaT, _travel);
  }
}

float Dampers::PotentialEnergy(const AutoArray<float> &positions) const {
  float energy = 0;
  for (int d = 0; d < _springs.Size() && d < positions.Size(); ++d) {
    const DampedSpring &spring = _springs[d];
    // The same stretch as in Move, which makes this the work done against its spring force.
    float stretch = spring.length - (_travel - positions[d]);
    energy += 0.5f * spring.stiffness * stretch * stretch;
  }
  return energy;
}
