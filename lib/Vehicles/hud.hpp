#pragma once
// A crewed vehicle's head-up displays: flat panels of its model (a gunsight
// glass, a cockpit screen) on which lines and numbers follow the vehicle's
// state. Each display is one subclass of "MFD" in the vehicle's class: a
// tree of groups, polylines and numbers whose points are weighted sums of
// named bones (hudBones.hpp), drawn onto a canvas laid over the panel.
//
// Display coordinates: (0, 0) is the top-left corner of the drawable panel,
// (1, 1) its bottom-right corner, y downwards; y is multiplied by the
// canvas's y scale before drawing.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Vehicles/hudBones.hpp"

class EntityAI;
class LODShape;

using HUDBoneList = RefArray<HUDBone>;

// The draw flags of every line and text of a display.
constexpr uint32_t HUDDrawFlags = 0x800;

// "left" ends the text at its position, "center" centres it there, and
// anything else (right) starts it there.
enum HUDTextAlign : int32_t { HUDAlignLeft = 0, HUDAlignRight = 1, HUDAlignCenter = 2 };
// "left", "right", "center"; end row -1.
const EnumNameEntry *HUDTextAlignNames();

// One term of a point: weight x (the bone's position for the offset), or
// weight x offset without a bone.
struct HUDPointTerm {
  float weight = 0;
  Ref<HUDBone> bone;
  Point2DFloat offset;
};

// A point of the display: the sum of its terms; (0, 0) without terms.
class HUDPoint {
public:
  // Reads the point syntax from an array: terms of an optional bone name
  // (an item that is not an array), an optional offset (an array of x and
  // y) and a weight. A term the array ends inside is dropped; an unknown
  // bone ("HUD: bone %s not found") empties the point and ends the reading.
  void Load(const HUDBoneList &bones, const ParamEntry &array);
  void Load(const HUDBoneList &bones, const IParamArrayValue &array);
  Point2DFloat GetPosition(const HUDDrawContext &context) const;
  const AutoArray<HUDPointTerm> &Terms() const { return _terms; }

private:
  AutoArray<HUDPointTerm> _terms;
};

// A change a group makes to its drawing state.
class HUDAttribute : public RefCount {
public:
  ~HUDAttribute() override = default;
  virtual void Apply(HUDDrawContext &context) const = 0;
};

// The red, green and blue of the colour; its alpha stays.
class HUDAttributeColor : public HUDAttribute {
public:
  explicit HUDAttributeColor(PackedColor color) : _color(color) {}
  void Apply(HUDDrawContext &context) const override;
  PackedColor GetColor() const { return _color; }

private:
  PackedColor _color;
};

// The alpha of the colour: the number x 255, rounded and clamped to 0..255.
class HUDAttributeAlpha : public HUDAttribute {
public:
  explicit HUDAttributeAlpha(float alpha);
  void Apply(HUDDrawContext &context) const override;
  uint8_t GetAlpha() const { return _alpha; }

private:
  uint8_t _alpha = 0;
};

// The clip's top-left corner moves to at least the point (its size stays);
// the group then draws on a clipped child of its base canvas.
class HUDAttributeClipTL : public HUDAttribute {
public:
  explicit HUDAttributeClipTL(Point2DFloat point) : _point(point) {}
  void Apply(HUDDrawContext &context) const override;

private:
  Point2DFloat _point;
};

// The clip's bottom-right corner moves to at most the point; a corner left
// of or above the clip's origin leaves an empty clip.
class HUDAttributeClipBR : public HUDAttribute {
public:
  explicit HUDAttributeClipBR(Point2DFloat point) : _point(point) {}
  void Apply(HUDDrawContext &context) const override;

private:
  Point2DFloat _point;
};

// Hides the group unless the vehicle lists the condition (without case)
// and sets its flag.
class HUDAttributeCondition : public HUDAttribute {
public:
  explicit HUDAttributeCondition(const RString &name) : _name(name) {}
  void Apply(HUDDrawContext &context) const override;

private:
  RString _name;
};

// A piece of the display tree.
class HUDElement : public RefCount {
public:
  ~HUDElement() override = default;
  virtual void Load(const HUDBoneList &bones, const ParamEntry &cls) = 0;
  virtual void Draw(const HUDDrawContext &context) const = 0;
};

// Elements drawn in order under attributes applied in order; colour, alpha,
// clip and visibility changes reach only the group's own subtree.
class HUDElementGroup : public HUDElement {
public:
  // The attributes whose keys are present (color, alpha, clipTL, clipBR,
  // condition), then every subclass as an element: "type" "line", "group"
  // (also without "type") or "text"; any other type reports "Unknown HUD
  // element %s in %s" and is skipped.
  void Load(const HUDBoneList &bones, const ParamEntry &cls) override;
  void Draw(const HUDDrawContext &context) const override;
  const RefArray<HUDElement> &Elements() const { return _elements; }
  const RefArray<HUDAttribute> &Attributes() const { return _attributes; }

private:
  RefArray<HUDElement> _elements;
  RefArray<HUDAttribute> _attributes;
};

// Polylines of at least two points each.
class HUDElementLine : public HUDElement {
public:
  // "points": array items are points of the current polyline, any other
  // item ends it (kept with two or more points); "width" when present.
  void Load(const HUDBoneList &bones, const ParamEntry &cls) override;
  void Draw(const HUDDrawContext &context) const override;
  const AutoArray<AutoArray<HUDPoint>> &Lines() const { return _lines; }
  float GetWidth() const { return _width; }

private:
  AutoArray<AutoArray<HUDPoint>> _lines;
  float _width = 8.0f;
};

// A number: the value of a source times a scale, written "%.0f" along the
// right point and down the down point. "scale" is read and not used.
class HUDElementText : public HUDElement {
public:
  void Load(const HUDBoneList &bones, const ParamEntry &cls) override;
  void Draw(const HUDDrawContext &context) const override;
  int32_t GetAlign() const { return _align; }
  int32_t GetSource() const { return _source; }
  float GetScale() const { return _scale; }
  float GetSourceScale() const { return _sourceScale; }

private:
  HUDPoint _pos, _right, _down;
  int32_t _align = HUDAlignRight;
  float _scale = 0;
  int32_t _source = HUDAltitudeAGL;
  float _sourceScale = 0;
};

// One head-up display of a vehicle type.
class MFD {
public:
  // Fills the record from one subclass of "MFD"; every key is required
  // (a missing one is reported and reads as empty or zero). The font is
  // "fontHelicopterHUD" of the global configuration's root.
  void Load(const ParamEntry &cls);
  // The three points' vertex indices in the model's memory level; -1 when
  // unresolved.
  void InitShape(LODShape *shape);
  // Draws the display over the panel of the vehicle's memory points with
  // the draw call's handle, model-to-world transform and pass flag. Nothing
  // for unresolved points or a panel without width or height.
  void Draw(int cb, EntityAI *vehicle, const Matrix4P &transform, uint8_t pass) const;

  const RString &GetTopLeft() const { return _topLeft; }
  const RString &GetTopRight() const { return _topRight; }
  const RString &GetBottomLeft() const { return _bottomLeft; }
  int GetTopLeftIndex() const { return _topLeftIndex; }
  int GetTopRightIndex() const { return _topRightIndex; }
  int GetBottomLeftIndex() const { return _bottomLeftIndex; }
  const HUDBoneList &Bones() const { return _bones; }
  const HUDElementGroup &Root() const { return _root; }
  Font *GetFont() const { return _font.GetRef(); }
  PackedColor GetColor() const { return _color; }

private:
  RString _topLeft, _topRight, _bottomLeft;
  int _topLeftIndex = -1, _topRightIndex = -1, _bottomLeftIndex = -1;
  float _borderLeft = 0, _borderRight = 0, _borderTop = 0, _borderBottom = 0;
  HUDBoneList _bones;
  HUDElementGroup _root;
  Ref<Font> _font;
  PackedColor _color{0xFFFFFFFF};
};
