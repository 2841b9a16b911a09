#pragma once
// Ground clutter types: the table entry of one type, the object that draws
// every instance of it, and the binding of surface clutter names to the
// landscape's table.
#include <cfloat>
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Objects/object.hpp"

class Landscape;
class LODShapeWithShadow;
class SurfaceInfo;

// The drawing proxy of one clutter type; never placed in the object lists.
class GroundClutter : public Object {
public:
  static constexpr uint32_t ClutterSpecial = 0x200000;

  explicit GroundClutter(LODShapeWithShadow *shape);
  size_t GetClassSize() const override { return sizeof(GroundClutter); }
  uint32_t GetSpecialFlags() const override;
  uint32_t GetObjectSpecialFlags() const override { return ClutterSpecial; }
  void SetConstantColor(const Color &color) override { _constantColor = color; }
  const Color &GetConstantColor() const override { return _constantColor; }

private:
  Color _constantColor{1, 1, 1, 1};
};

// One clutter type of the world.
struct ClutterInfo {
  RStringB _name; // lower-case class name
  Ref<GroundClutter> _object;
  Ref<LODShapeWithShadow> _shape;
  float _swayScaleStart = 0, _swayScaleFull = 0;
  float _bendScaleStart = 0, _bendScaleFull = 0;
  float _scaleMin = 0, _scaleMax = 0;
  float _drawDistMin = 0, _drawDistMax = 0;
  bool _alphaBlended = false;
  bool _hasSurfaceColor = false;
  Color _surfaceColor{1, 1, 1, 1};
};

// The table holds at most this many types, so every index fits a signed byte.
constexpr int MaxClutterTypes = 127;
// A model below this height needs no coverage texture.
constexpr float LowClutterHeight = 0.1f;

// Fills the draw distances and the sway and bend thresholds from the model's
// top height h and "affectedByWind" w. A type without a model (hasHeight
// false) gets the shortest distances and never sways nor bends.
void SetClutterDerivedValues(ClutterInfo &info, bool hasHeight, float h, float w);

// Stores the table index of each named row that names a known type.
void BindSurfaceClutter(SurfaceInfo &surface, const Landscape &landscape);
// Sets every row's index to -1.
void UnbindSurfaceClutter(SurfaceInfo &surface);
