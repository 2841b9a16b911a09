#pragma once
// The light object classes that the world's static objects are made as: a
// plain object, a plain object never drawn instanced, an object that sways
// in the wind and an object with its own colour. They add no simulation;
// each changes a handful of operations of Object.
#include <bit>
#include <cstdint>

#include "lib/Objects/object.hpp"

class ObjectPlain : public Object {
public:
  ObjectPlain(LODShapeWithShadow *shape, const CreateObjectId &id) : Object(shape, id) {}
  size_t GetClassSize() const override { return sizeof(ObjectPlain); }
};

class ObjectPlainNoInstancing : public Object {
public:
  ObjectPlainNoInstancing(LODShapeWithShadow *shape, const CreateObjectId &id) : Object(shape, id) {}
  size_t GetClassSize() const override { return sizeof(ObjectPlainNoInstancing); }
  bool CanBeInstanced(int level, float distance2, const DrawParameters &pars) const override { return false; }
  bool CanBeInstancedShadow(int level) const override { return false; }
  bool CanInstanceColor() const override { return false; }
  bool CanBeInstancedAtAll() const override { return false; }
};

// How an object sways: speed of the sway, a second figure the bend does not
// use, amplitude and offset of the bend, and whether the model bends about
// the height of its centre (with the wind turned into its orientation).
struct WindParameters {
  float speed = 0;
  float unused = 0;
  float amplitude = 0;
  float offset = 0;
  bool aroundCentre = false;
};

// The fast inverse square root of the wind bend: the bit trick with
// 0x5F3759DF and one Newton step. Inline: clutter draw records take one
// per instance.
inline float WindFastInvSqrt(float x) {
  constexpr uint32_t Magic = 0x5F3759DFu;
  const float y = std::bit_cast<float>(Magic - (std::bit_cast<uint32_t>(x) >> 1));
  return y * (1.5f - 0.5f * x * y * y);
}
// The sway phase (radians) of the object whose seed is -_objId at a time
// in milliseconds.
float WindBendPhase(int32_t seed, const WindParameters &pars, int32_t timeMs);
// Bends the transform for the wind w at the time; c is the model's bounding
// centre.
void WindBendTransform(Matrix4P &transform, int32_t seed, const WindParameters &pars, const Vector3P &center,
                       const Vector3P &wind, int32_t timeMs);

class ObjectWindAnim : public Object {
public:
  static constexpr float WindBoundsFactor = 1.05f;
  ObjectWindAnim(LODShapeWithShadow *shape, const CreateObjectId &id) : Object(shape, id) {}
  size_t GetClassSize() const override { return sizeof(ObjectWindAnim); }
  Color GetAmbientColor() const override { return Color(0.45f, 0.375f, 0.18f, 0.7f); }
  float Unnamed22() const override { return 0.5f; }
  // The Object box, radius and collision radius, each x 1.05: the bend
  // moves the model a little beyond them.
  float GetBoundingBox(Vector3P (&box)[2]) const override;
  float GetCollisionRadius() const override { return Object::GetCollisionRadius() * WindBoundsFactor; }
  virtual WindParameters GetWindParameters() const = 0;

  // Bends a transform of this object (or of an instance of it) for the
  // world's wind at its position and the time in milliseconds.
  void BendTransform(Matrix4P &transform, int32_t timeMs) const { BendTransformOf(*this, transform, timeMs); }
  // The same with the sway phase of another object (an instance drawn
  // through this one).
  void BendTransformOf(const Object &object, Matrix4P &transform, int32_t timeMs) const;

  // Outside a shadow pass the level is drawn with the transform bent by the
  // wind at the game time.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;
  // Each instance's transform bent, except in a shadow pass or for a batch
  // whose largest covered area is 400 or less (too small to see the sway).
  void DrawLevelPrimitives(int cb, int level, uint32_t clipFlags, const DrawParameters &dp,
                           const ObjectInstanceInfo *instances, int count, float distance2, const LightList &lights,
                           SortObject *entry, float coveredArea) override;

protected:
  // 0 for a model drawn with the vegetation shaders, else 1: the step its
  // engine draw modes take.
  int VegetationModeStep() const;
};

class ObjectColored : public Object {
public:
  // The model's levels become permanently loaded and never instanced.
  ObjectColored(LODShapeWithShadow *shape, const CreateObjectId &id);
  size_t GetClassSize() const override { return sizeof(ObjectColored); }
  bool CanBeInstanced(int level, float distance2, const DrawParameters &pars) const override { return false; }
  uint32_t GetSpecialFlags() const override;
  uint32_t GetObjectSpecialFlags() const override { return _specialFlags; }
  void SetConstantColor(const Color &color) override { _color = color; }
  const Color &GetConstantColor() const override { return _color; }
  void SetObjectSpecialFlags(uint32_t flags) { _specialFlags = flags; }

protected:
  Color _color{1, 1, 1, 1};
  uint32_t _specialFlags = 0;
};
