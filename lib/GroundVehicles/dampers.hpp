#pragma once
// The suspension of wheeled vehicles. Every model animation whose source is
// "damper" gets an AnimationSourceDamper, collected in the vehicle type's
// damper set (Dampers). The set binds the land-contact points of the model
// to the dampers through the skeleton, spreads the vehicle's mass over the
// contact points so that the load balances about the centre of mass, and
// gives each damper a damped spring. The vehicle keeps the per-vehicle state
// (a position per damper, and per simulation step a processed flag per
// damper), moves the dampers by the ground contact and reads the forces back.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Containers/buffer.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Animation/animationSource.hpp"

class LODShape;
class ParamEntry;
class AnimationHolder;

// A spring with linear and quadratic damping.
struct DampedSpring {
  float stiffness = 0;
  float length = 0;
  float linearDamping = 0;
  float quadraticDamping = 0;

  // Stiffness force / length, linear damping 4 * damping, quadratic damping
  // damping / (2 * length).
  void Init(float length, float force, float damping);
};

// The per-step processed flags of a vehicle's dampers (32 flags inline).
using DamperProcessedFlags = AutoArray<bool, MemAllocLocal<bool, 32>>;

// The position of one damper of the owning vehicle, as its animation's value.
class AnimationSourceDamper : public AnimationSource {
public:
  AnimationSourceDamper(const RStringB &name, int index, const RStringB &selection);

  // 0 for no damper (index -1), else the owning vehicle's value of the damper.
  float GetPhase(const Object *obj) const override;
  // The value belongs to the vehicle: setting it does nothing.
  void SetPhase(Object *obj, float phase) override {}

  int GetIndex() const { return _index; }
  int GetBone() const { return _bone; }
  bool IsFree() const { return _free != 0; }
  const RStringB &GetSelection() const { return _selection; }

private:
  friend class Dampers;

  int _index;
  // The skeleton bone the damper moves; -1 until bound.
  int _bone = -1;
  // 1 until a point is bound to the damper.
  uint8_t _free = 1;
  RStringB _selection;
};

// The damper set of a vehicle type.
class Dampers {
public:
  // "damperSize", "damperForce" and "damperDamping" of the type.
  void SetParameters(float travel, float forceFactor, float dampingFactor);
  // A damper named after the class, with its "selection", at the next index.
  Ref<AnimationSourceDamper> AddDamper(const ParamEntry &cls);
  // A damper with no name and no selection.
  Ref<AnimationSourceDamper> AddDamper();
  // Forgets the dampers, their bindings and springs; the parameters stay.
  void Clear();

  // Binds the dampers to their bones (the selection's skeleton bone, else the
  // bone the animation driven by the damper moves in the level), the points
  // of the land-contact level to the dampers of their bones, and gives every
  // damper a spring for its share of the model's mass.
  void Bind(LODShape *model, int level, const AnimationHolder &holder, const AnimationSourceArray &sources);
  // Gives each point of the level the first damper whose bone is the
  // point's bone or one of its ancestors; whether the set is active stays
  // as Bind found it.
  void BindVertices(LODShape *model, int level);

  // The position a damper rests at: -(1 - 1 / force factor) * travel,
  // clamped to the travel.
  float RestPosition() const;
  // One rest position per damper.
  void InitPositions(AutoArray<float> &positions) const;
  // Whether the point moves with a damper: always for a contact point.
  bool HasDamper(int point, bool contact) const;
  // Moves the damper of the point (the contact map's for a contact point,
  // else the vertex map's) by displacement; a positive displacement beyond
  // the travel stops there and the excess is handed back in displacement
  // (0 when it fits). Gives the spring force and the damping force of the
  // velocity; both 0 for a point without a damper or a damper already
  // processed in this step.
  void Move(AutoArray<float> &positions, DamperProcessedFlags &processed, int point, bool contact,
            float &displacement, float velocity, float &springForce, float &dampingForce) const;
  // Lets every bound damper that was not processed in the step sink by
  // 0.15 per second.
  void Relax(AutoArray<float> &positions, const DamperProcessedFlags &processed, float deltaT) const;
  // The energy stored in the springs.
  float PotentialEnergy(const AutoArray<float> &positions) const;

  int NDampers() const { return _dampers.Size(); }
  AnimationSourceDamper *GetDamper(int i) const { return _dampers[i]; }
  const DampedSpring &GetSpring(int i) const { return _springs[i]; }
  int NSprings() const { return _springs.Size(); }
  // The damper of a land-contact point, or of a point of the level; -1 when
  // none (also for an index outside the map).
  int ContactDamper(int point) const { return MapEntry(_contactMap, point); }
  int VertexDamper(int point) const { return MapEntry(_vertexMap, point); }
  float GetTravel() const { return _travel; }
  float GetForceFactor() const { return _forceFactor; }
  float GetDampingFactor() const { return _dampingFactor; }
  // Active: a land-contact point has a damper (after Bind).
  bool HasDampers() const { return _hasDampers; }

private:
  static int MapEntry(const Buffer<int> &map, int point) {
    return point >= 0 && point < map.Size() ? map[point] : -1;
  }
  // The first damper moving that bone; -1 when none.
  int FindDamperOfBone(int bone) const;

  RefArray<AnimationSourceDamper> _dampers;
  Buffer<int> _contactMap;
  Buffer<int> _vertexMap;
  Buffer<DampedSpring> _springs;
  float _travel = 0;
  float _forceFactor = 1.0f;
  float _dampingFactor = 1.0f;
  bool _hasDampers = false;
};
