#pragma once
// Configured model animations. Each class of a model's "Animations"
// configuration becomes one animation type: it maps a scalar source value
// onto a transform of the skeleton bone its named selection stands for. The
// per-level part (bone, centre, axis) is bound as each level loads, from
// named selections and points of the level or of the memory level. The
// animation holder (declared with the model, lib/Shape/shape.hpp) keeps the
// types of one model in configuration order and, per level and bone, the
// indices of the types that drive that bone.
#include <cstdint>
#include <memory>

#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Shape/shape.hpp"

class ParamEntry;
class SerializeBinStream;

// How a source value outside [minValue, maxValue] is folded back.
enum AnimSourceAddress : int32_t {
  AnimAddressClamp = 0,
  AnimAddressLoop = 1,
  AnimAddressMirror = 2,
};
// "Clamp", "Loop", "Mirror" and the end row.
extern const EnumNameEntry AnimSourceAddressNames[];

// The model kind whose animations move vertices in software.
constexpr int32_t AnimTypeSoftware = 1;
// The model kind whose animations drive skeleton bones.
constexpr int32_t AnimTypeSkeletal = 2;

// ---- per-level geometry ----------------------------------------------------------------

// The skeleton bone one animation drives in each level (-1: not bound).
class AnimationBase {
public:
  AnimationBase();
  virtual ~AnimationBase();
  AnimationBase(const AnimationBase &) = delete;
  AnimationBase &operator=(const AnimationBase &) = delete;

  // {selection name, alternative name}, or null when none is set.
  virtual const RStringB *GetSelectionNames() const = 0;
  // The bone of the selection name (else the alternative) in the model's
  // skeleton; -1 without a skeleton or a match.
  virtual int FindBone(const LODShape *model, int level) const;
  // Per level: the legacy selection index (versions below 32), the bone.
  virtual void SerializeBinLevel(SerializeBinStream &f, int level);
  virtual void SerializeBin(SerializeBinStream &f) {}

  // Binds the level's bone (only for skeletal models).
  void BindBone(const LODShape *model, int level);
  int GetBone(int level) const { return level >= 0 && level < MaxLODLevels ? _bone[level] : -1; }
  void SetBone(int level, int bone) { _bone[level] = bone; }
  bool IsConfigured() const { return _configured; }

protected:
  int32_t _bone[MaxLODLevels];
  bool _configured = false;
};

// An animation bound through a named selection only (direct and hide types).
class Animation : public AnimationBase {
public:
  // Every bone back to -1; both names stored lower-cased.
  void SetSelection(const char *name, const char *altName);
  const RStringB *GetSelectionNames() const override { return _configured ? _names : nullptr; }
  virtual void Mirror(LODShape *model) {}

private:
  RStringB _names[2];
};

class AnimationRotation;
class AnimationTranslation;

// Where an animation's centre and axis come from: selection names, two
// point or axis names and whether to look in the memory level.
class AnimationDef {
public:
  AnimationDef(const char *selection, const char *altSelection, const char *name1, const char *name2, bool memory);
  virtual ~AnimationDef();
  // Whether the names this definition needs are present for the level.
  virtual bool HasAxis(const LODShape *model, int level) const = 0;
  const RStringB *SelectionNames() const { return _names; }
  const RStringB &Name1() const { return _name1; }
  const RStringB &Name2() const { return _name2; }
  bool Memory() const { return _memory; }

protected:
  // A non-empty name of a selection in the memory level (memory set; false
  // without a memory level), else in the level itself.
  bool HasAxisSelection(const LODShape *model, int level, const RStringB &name) const;

  RStringB _names[2];
  RStringB _name1, _name2;
  bool _memory = true;
};

class AnimationRotationDef : public AnimationDef {
public:
  using AnimationDef::AnimationDef;
  // Binds the bone and computes the level's centre and axis.
  virtual void InitLevel(AnimationRotation &animation, const LODShape *model, int level) const = 0;
};
class AnimationTranslationDef : public AnimationDef {
public:
  using AnimationDef::AnimationDef;
  virtual void InitLevel(AnimationTranslation &animation, const LODShape *model, int level) const = 0;
};

// "rotation" with "axis": centre at the axis's first point, axis towards
// its farthest point.
class AnimationRotationAxisDef : public AnimationRotationDef {
public:
  using AnimationRotationDef::AnimationRotationDef;
  bool HasAxis(const LODShape *model, int level) const override;
  void InitLevel(AnimationRotation &animation, const LODShape *model, int level) const override;
};
// "rotation" with "begin" and "end" points.
class AnimationRotationOrientedAxisDef : public AnimationRotationDef {
public:
  using AnimationRotationDef::AnimationRotationDef;
  bool HasAxis(const LODShape *model, int level) const override;
  void InitLevel(AnimationRotation &animation, const LODShape *model, int level) const override;
};
// "rotationX/Y/Z": centre of the axis selection.
class AnimationRotationAxisAlignedAxisDef : public AnimationRotationDef {
public:
  using AnimationRotationDef::AnimationRotationDef;
  bool HasAxis(const LODShape *model, int level) const override;
  void InitLevel(AnimationRotation &animation, const LODShape *model, int level) const override;
};
// "translation" with "axis": the (unnormalised) span of the axis points.
class AnimationTranslationAxisDef : public AnimationTranslationDef {
public:
  using AnimationTranslationDef::AnimationTranslationDef;
  bool HasAxis(const LODShape *model, int level) const override;
  void InitLevel(AnimationTranslation &animation, const LODShape *model, int level) const override;
};
// "translation" with "begin" and "end" points.
class AnimationTranslationOrientedAxisDef : public AnimationTranslationDef {
public:
  using AnimationTranslationDef::AnimationTranslationDef;
  bool HasAxis(const LODShape *model, int level) const override;
  void InitLevel(AnimationTranslation &animation, const LODShape *model, int level) const override;
};
// "translationX/Y/Z": only a centre, from the axis selection or the
// animation's own.
class AnimationTranslationAxisAlignedAxisDef : public AnimationTranslationDef {
public:
  using AnimationTranslationDef::AnimationTranslationDef;
  bool HasAxis(const LODShape *model, int level) const override { return true; }
  void InitLevel(AnimationTranslation &animation, const LODShape *model, int level) const override;
};

// The shared part of rotations and translations: a centre and an axis per
// level, and the definition they are computed from.
class AnimationWithAxis : public AnimationBase {
public:
  AnimationWithAxis();
  const RStringB *GetSelectionNames() const override;
  int FindBone(const LODShape *model, int level) const override;
  // Adds the centre and the axis of a bound level.
  void SerializeBinLevel(SerializeBinStream &f, int level) override;
  // Negates x and z of the centre and axis of every bound level.
  virtual void Mirror(const LODShape *model);

  const Vector3P &GetCenter(int level) const { return _center[level]; }
  const Vector3P &GetAxis(int level) const { return _axis[level]; }
  void SetCenterAndAxis(int level, const Vector3P &center, const Vector3P &axis) {
    _center[level] = center;
    _axis[level] = axis;
  }
  bool HasDef() const { return Def() != nullptr; }

protected:
  virtual const AnimationDef *Def() const = 0;

  Vector3P _center[MaxLODLevels];
  Vector3P _axis[MaxLODLevels];
};

class AnimationRotation : public AnimationWithAxis {
public:
  void SetDef(std::unique_ptr<AnimationRotationDef> def);
  // Binds the bone and computes centre and axis (bone only without a
  // definition).
  void InitLevel(const LODShape *model, int level);
  // The turn by angle about the level's axis through its centre.
  void GetRotation(Matrix4P &out, float angle, int level) const;
  // About the model's x axis through the centre by -angle; y by +angle;
  // z by -angle.
  void GetRotationX(Matrix4P &out, float angle, int level) const;
  void GetRotationY(Matrix4P &out, float angle, int level) const;
  void GetRotationZ(Matrix4P &out, float angle, int level) const;

protected:
  const AnimationDef *Def() const override { return _def.get(); }

private:
  std::unique_ptr<AnimationRotationDef> _def;
};

class AnimationTranslation : public AnimationWithAxis {
public:
  void SetDef(std::unique_ptr<AnimationTranslationDef> def);
  void InitLevel(const LODShape *model, int level);
  // A shift by value times the level's axis.
  void GetTranslation(Matrix4P &out, float value, int level) const;
  // A shift by value along the model's x, y or z axis (any level).
  void GetTranslationX(Matrix4P &out, float value, int level) const;
  void GetTranslationY(Matrix4P &out, float value, int level) const;
  void GetTranslationZ(Matrix4P &out, float value, int level) const;

protected:
  const AnimationDef *Def() const override { return _def.get(); }

private:
  std::unique_ptr<AnimationTranslationDef> _def;
};

// p1 = the first point of the named selection (name, else the alternative)
// of the level or the memory level, p2 = the point farthest from it; false
// when the selection is missing.
bool GetAxisPoints(Vector3P &p1, Vector3P &p2, const LODShape *model, int level, bool memory, const char *name,
                   const char *altName);
// The mean of the selection's vertex positions; zero for an empty one.
Vector3P SelectionCenter(const Shape &level, int selection);

// ---- animation types ---------------------------------------------------------------------

class AnimationType : public RefCount {
public:
  // Type ids of the binary model.
  enum Id : int32_t {
    IdRotation = 0,
    IdRotationX,
    IdRotationY,
    IdRotationZ,
    IdTranslation,
    IdTranslationX,
    IdTranslationY,
    IdTranslationZ,
    IdDirect,
    IdHide,
    NIds
  };

  // The common keys: name, source, value range and addressing.
  virtual void Load(const ParamEntry &cls, LODShape *model);
  virtual void InitLevel(LODShape *model, int level) = 0;
  virtual void DeinitLevel(LODShape *model, int level) {}
  double GetMemoryUsed() const override = 0;
  virtual int GetBone(int level) const = 0;
  virtual void GetMatrix(Matrix4P &out, int level, float value) const = 0;
  // Reports "No center supported" and answers zero.
  virtual Vector3P GetCenter() const;
  virtual Vector3P GetCenter(int level) const;
  virtual void SerializeBinLevel(SerializeBinStream &f, int level) = 0;
  // The type id (saving only), names, range, addressing and own values.
  virtual void SerializeBin(SerializeBinStream &f);
  virtual int GetAnimType() const = 0;
  // Turns the type's data half round the vertical axis.
  virtual void Mirror(LODShape *model) = 0;

  // The source value addressed, clamped to the phase range and mapped
  // linearly from [minValue, maxValue] onto [out0, out1].
  float GetPhase(float value, float out0, float out1) const;
  // The source values that change the output.
  void GetValueRange(float &low, float &high) const;

  const RStringB &GetName() const { return _name; }
  const RStringB &GetSource() const { return _source; }
  float GetPhaseBeg() const { return _phaseBeg; }
  float GetPhaseEnd() const { return _phaseEnd; }
  float GetMinValue() const { return _minValue; }
  float GetMaxValue() const { return _maxValue; }
  AnimSourceAddress GetSourceAddress() const { return _sourceAddress; }

protected:
  // The type's own values after the common ones (both directions).
  virtual void SerializeBinValues(SerializeBinStream &f) = 0;

  RStringB _name;
  RStringB _source;
  float _phaseBeg = 0;
  float _phaseEnd = 1;
  float _minValue = 0;
  float _maxValue = 1;
  AnimSourceAddress _sourceAddress = AnimAddressClamp;
};

// The shared part of the rotation and translation types.
template <class Geometry>
class AnimationWithAxisType : public AnimationType {
public:
  void InitLevel(LODShape *model, int level) override { _animation.InitLevel(model, level); }
  int GetBone(int level) const override { return _animation.GetBone(level); }
  // The centre of the first bound level; zero when none is bound.
  Vector3P GetCenter() const override;
  // The level's centre when bound, else GetCenter().
  Vector3P GetCenter(int level) const override;
  void SerializeBinLevel(SerializeBinStream &f, int level) override { _animation.SerializeBinLevel(f, level); }
  void Mirror(LODShape *model) override { _animation.Mirror(model); }
  Geometry &GetAnimation() { return _animation; }
  const Geometry &GetAnimation() const { return _animation; }
  float GetValue0() const { return _value0; }
  float GetValue1() const { return _value1; }

protected:
  void SerializeBinValues(SerializeBinStream &f) override;

  Geometry _animation;
  // The angles of rotations, the offsets of translations.
  float _value0 = 0;
  float _value1 = 0;
};

class AnimationRotationType : public AnimationWithAxisType<AnimationRotation> {
public:
  void Load(const ParamEntry &cls, LODShape *model) override;
  double GetMemoryUsed() const override { return sizeof(*this); }
  void GetMatrix(Matrix4P &out, int level, float value) const override;
  int GetAnimType() const override { return IdRotation; }
};

class AnimationRotationAxisAlignedBaseType : public AnimationRotationType {
public:
  void Load(const ParamEntry &cls, LODShape *model) override;
};

template <void (AnimationRotation::*Rotate)(Matrix4P &, float, int) const, int TypeId>
class AnimationRotationAxisAlignedType : public AnimationRotationAxisAlignedBaseType {
public:
  void GetMatrix(Matrix4P &out, int level, float value) const override {
    (_animation.*Rotate)(out, GetPhase(value, _value0, _value1), level);
  }
  int GetAnimType() const override { return TypeId; }
};

class AnimationRotationXType
    : public AnimationRotationAxisAlignedType<&AnimationRotation::GetRotationX, AnimationType::IdRotationX> {};
class AnimationRotationYType
    : public AnimationRotationAxisAlignedType<&AnimationRotation::GetRotationY, AnimationType::IdRotationY> {};
class AnimationRotationZType
    : public AnimationRotationAxisAlignedType<&AnimationRotation::GetRotationZ, AnimationType::IdRotationZ> {};

class AnimationTranslationType : public AnimationWithAxisType<AnimationTranslation> {
public:
  void Load(const ParamEntry &cls, LODShape *model) override;
  double GetMemoryUsed() const override { return sizeof(*this); }
  void GetMatrix(Matrix4P &out, int level, float value) const override;
  int GetAnimType() const override { return IdTranslation; }
};

class AnimationTranslationAxisAlignedBaseType : public AnimationTranslationType {
public:
  void Load(const ParamEntry &cls, LODShape *model) override;
};

template <void (AnimationTranslation::*Shift)(Matrix4P &, float, int) const, int TypeId>
class AnimationTranslationAxisAlignedType : public AnimationTranslationAxisAlignedBaseType {
public:
  // The addressed and clamped source value itself is the shift.
  void GetMatrix(Matrix4P &out, int level, float value) const override {
    (_animation.*Shift)(out, GetPhase(value, _minValue, _maxValue), level);
  }
  int GetAnimType() const override { return TypeId; }
};

class AnimationTranslationXType
    : public AnimationTranslationAxisAlignedType<&AnimationTranslation::GetTranslationX,
                                                 AnimationType::IdTranslationX> {};
class AnimationTranslationYType
    : public AnimationTranslationAxisAlignedType<&AnimationTranslation::GetTranslationY,
                                                 AnimationType::IdTranslationY> {};
class AnimationTranslationZType
    : public AnimationTranslationAxisAlignedType<&AnimationTranslation::GetTranslationZ,
                                                 AnimationType::IdTranslationZ> {};

// A turn about a fixed axis line together with a shift along it.
class AnimationGenericType : public AnimationType {
public:
  void Load(const ParamEntry &cls, LODShape *model) override;
  void InitLevel(LODShape *model, int level) override { _animation.BindBone(model, level); }
  double GetMemoryUsed() const override { return sizeof(*this); }
  int GetBone(int level) const override { return _animation.GetBone(level); }
  void GetMatrix(Matrix4P &out, int level, float value) const override;
  // Reports "No center for generic matrix animation" and answers zero.
  Vector3P GetCenter() const override;
  Vector3P GetCenter(int level) const override;
  void SerializeBinLevel(SerializeBinStream &f, int level) override { _animation.SerializeBinLevel(f, level); }
  int GetAnimType() const override { return IdDirect; }
  void Mirror(LODShape *model) override;

  const Vector3P &GetAxisPos() const { return _axisPos; }
  const Vector3P &GetAxisDir() const { return _axisDir; }
  float GetAngle() const { return _angle; }
  float GetAxisOffset() const { return _axisOffset; }

protected:
  void SerializeBinValues(SerializeBinStream &f) override;

private:
  Animation _animation;
  Vector3P _axisPos{0, 0, 0};
  Vector3P _axisDir{0, 0, 1};
  float _angle = 0; // radians
  float _axisOffset = 0;
};

// Collapses the bone to the origin from the hide value on.
class AnimationHideType : public AnimationType {
public:
  void Load(const ParamEntry &cls, LODShape *model) override;
  void InitLevel(LODShape *model, int level) override { _animation.BindBone(model, level); }
  double GetMemoryUsed() const override { return sizeof(*this); }
  int GetBone(int level) const override { return _animation.GetBone(level); }
  void GetMatrix(Matrix4P &out, int level, float value) const override;
  void SerializeBinLevel(SerializeBinStream &f, int level) override { _animation.SerializeBinLevel(f, level); }
  int GetAnimType() const override { return IdHide; }
  void Mirror(LODShape *model) override {}
  float GetHideValue() const { return _hideValue; }

protected:
  void SerializeBinValues(SerializeBinStream &f) override;

private:
  Animation _animation;
  float _hideValue = 1;
};

// From a configuration class by its "type"; null for "disabled" (no
// message) and for an unknown type ("Unknown animation type %s").
Ref<AnimationType> CreateAnimationType(const ParamEntry &cls, LODShape *model);
// Reads a type id and creates the empty type; an unknown id reports
// "Unknown animation type %d", sets LSUnsupportedFormat and gives null.
Ref<AnimationType> CreateAnimationType(SerializeBinStream &f);
// The count and every type (loading creates each from its id first).
void SerializeAnimationTypes(SerializeBinStream &f, RefArray<AnimationType> &types);
