#pragma once
// The moving reference points of a vehicle's head-up display: bones that
// read a value or a direction from the vehicle and turn a 2D offset into a
// position in display coordinates (x to the right, y downwards, (0, 0) to
// (1, 1) across the panel), the scalar and vector values they read, and the
// drawing state handed down the display's element tree.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/font.hpp"

class EntityAI;
class Target;
class UIViewport;

// What one group of the display draws with; every group works on its own
// copy.
struct HUDDrawContext {
  bool visible = true;
  // The vehicle's condition names, ending with a null entry (may be null),
  // and their flags: bit i belongs to the i-th name.
  const char *const *conditionNames = nullptr;
  int32_t conditionFlags = 0;
  PackedColor color{0xFFFFFFFF};
  EntityAI *vehicle = nullptr;
  Ref<Font> font;
  // The canvas of the enclosing group and the one drawn on (a clipped child
  // of the base, or the base itself).
  UIViewport *baseCanvas = nullptr;
  UIViewport *canvas = nullptr;
  // The height of the canvas in its own units: y of display coordinates is
  // multiplied by it before drawing.
  float yScale = 1.0f;
};

// The scalar values of the vehicle a bone or a text reads.
enum HUDValueSource : int32_t {
  HUDAltitudeAGL = 0,
  HUDAltitudeASL = 1,
  HUDSpeed = 2,
  HUDRPM = 3,
  HUDVSpeed = 4,
  HUDFuel = 5,
  HUDTargetDist = 6,
  HUDHeading = 7,
  HUDValueSourceCount = 8
};
// "altitudeAGL", "altitudeASL", "speed", "rpm", "vspeed", "fuel",
// "targetDist", "heading"; end row -1.
const EnumNameEntry *HUDValueSourceNames();

// The directions of the vehicle (in its model space) a vector bone reads.
enum HUDVectorSource : int32_t { HUDVelocity = 0, HUDTargetVector = 1, HUDWeaponVector = 2, HUDVectorSourceCount = 3 };
// "velocity", "target", "weapon"; end row -1.
const EnumNameEntry *HUDVectorSourceNames();

// The value of the source for the context's vehicle; 0 for a source out
// of range or without a vehicle.
float HUDValue(int32_t source, const HUDDrawContext &context);
// The vector of the source in the vehicle's model space; the zero vector
// for a source out of range or without a vehicle.
Vector3P HUDVector(int32_t source, const HUDDrawContext &context);
// The target the vehicle's instruments show: the primary gunner turret's;
// the player's locked target when the player is that gunner, else the
// turret's fire target. None without such a turret.
Target *HUDTarget(const EntityAI *vehicle);

// The source named by the class's "source" (names without case). An
// unknown name reports "Value %s not recognized as a source" and gives a
// value out of range (which reads as 0 or the zero vector).
int32_t ReadHUDValueSource(const ParamEntry &cls);
int32_t ReadHUDVectorSource(const ParamEntry &cls);

// A named reference point of the display. Every key of a bone is
// required: a missing one is reported by the configuration and reads as
// zero.
class HUDBone : public RefCount {
public:
  explicit HUDBone(const RString &name) : _name(name) {}
  ~HUDBone() override = default;
  virtual void Load(const ParamEntry &cls) = 0;
  // The bone's position for the offset in display coordinates.
  virtual Point2DFloat GetPosition(const HUDDrawContext &context, Point2DFloat offset) const = 0;
  // The name of the class that defined it; points find bones by it without
  // case.
  const RString &GetName() const { return _name; }

private:
  RString _name;
};

// "pos" + offset.
class HUDBoneFixed : public HUDBone {
public:
  using HUDBone::HUDBone;
  void Load(const ParamEntry &cls) override;
  Point2DFloat GetPosition(const HUDDrawContext &context, Point2DFloat offset) const override;
  Point2DFloat GetPos() const { return _pos; }

private:
  Point2DFloat _pos;
};

// A bone driven by a value between "min" and "max"; no position of its own.
class HUDBoneSource : public HUDBone {
public:
  using HUDBone::HUDBone;
  void Load(const ParamEntry &cls) override;
  // 0 below min, 1 above max, else the share of the way from min to max;
  // 0 inside an empty range (max equal to min).
  float Normalized(const HUDDrawContext &context) const;
  int32_t GetSource() const { return _source; }
  float GetMin() const { return _min; }
  float GetMax() const { return _max; }

private:
  int32_t _source = HUDAltitudeAGL;
  float _min = 0, _max = 0;
};

// Between "maxPos" (at the value min) and "minPos" (at the value max), the
// way the configurations expect it.
class HUDBoneLinear : public HUDBoneSource {
public:
  using HUDBoneSource::HUDBoneSource;
  void Load(const ParamEntry &cls) override;
  Point2DFloat GetPosition(const HUDDrawContext &context, Point2DFloat offset) const override;
  Point2DFloat GetMinPos() const { return _minPos; }
  Point2DFloat GetMaxPos() const { return _maxPos; }

private:
  Point2DFloat _minPos, _maxPos;
};

// The offset turned about "center" by an angle between "minAngle" and
// "maxAngle" (kept in radians).
class HUDBoneRotational : public HUDBoneSource {
public:
  using HUDBoneSource::HUDBoneSource;
  void Load(const ParamEntry &cls) override;
  Point2DFloat GetPosition(const HUDDrawContext &context, Point2DFloat offset) const override;
  Point2DFloat GetCenter() const { return _center; }
  float GetMinAngle() const { return _minAngle; }
  float GetMaxAngle() const { return _maxAngle; }

private:
  Point2DFloat _center;
  float _minAngle = 0, _maxAngle = 0;
};

// The pitch ladder and horizon line: "pos10" is where the line of 10
// degrees above "angle" stands; the offset turns with the bank.
class HUDBoneHorizon : public HUDBone {
public:
  using HUDBone::HUDBone;
  void Load(const ParamEntry &cls) override;
  Point2DFloat GetPosition(const HUDDrawContext &context, Point2DFloat offset) const override;
  float GetAngle() const { return _angle; }
  Point2DFloat GetPos0() const { return _pos0; }
  Point2DFloat GetPos10() const { return _pos10; }

private:
  float _angle = 0;
  Point2DFloat _pos0, _pos10;
};

// A direction cue (flight path, target, weapon): "pos10" is where a
// direction 10 degrees right and 10 degrees down stands.
class HUDBoneVector : public HUDBone {
public:
  using HUDBone::HUDBone;
  void Load(const ParamEntry &cls) override;
  Point2DFloat GetPosition(const HUDDrawContext &context, Point2DFloat offset) const override;
  Point2DFloat GetPos0() const { return _pos0; }
  Point2DFloat GetPos10() const { return _pos10; }
  int32_t GetSource() const { return _source; }

private:
  Point2DFloat _pos0, _pos10;
  int32_t _source = HUDVelocity;
};

// The landing approach cue of the best suited airport: "pos3" is where an
// approach 3 degrees right and 3 degrees up of the vehicle stands.
class HUDBoneILS : public HUDBone {
public:
  using HUDBone::HUDBone;
  void Load(const ParamEntry &cls) override;
  Point2DFloat GetPosition(const HUDDrawContext &context, Point2DFloat offset) const override;
  Point2DFloat GetPos0() const { return _pos0; }
  Point2DFloat GetPos3() const { return _pos3; }

private:
  Point2DFloat _pos0, _pos3;
};
