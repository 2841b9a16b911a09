/*
 * Draws a cockpit display onto a panel spanned by three memory points of the vehicle's model.
 * MFD::Load reads the bones first and then a tree of groups, lines and texts, whose points are
 * resolved to those bones; InitShape afterwards looks up the named corner points. MFD::Draw
 * animates the corners, builds a canvas on the panel and passes a drawing context down the tree.
 * Each group works on its own copy of that context, so its colour, alpha, clipping and condition
 * reach only its descendants. Points are computed in panel units, and the drawing code scales y by
 * the canvas height.
 */
#include "lib/Vehicles/hud.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"

namespace {

// Panels shorter than this along either edge have no drawable area.
constexpr float HudMinPanelSize = 1e-6f;

// The items of a configuration array, as an entry or as a nested item.
struct HudItems {
  // One of the two pointers must be set: Count and At test only the entry and otherwise use the
  // value unchecked.
  const ParamEntry *entry = nullptr;
  const IParamArrayValue *value = nullptr;
  int Count() const { return entry ? entry->GetSize() : value->GetItemCount(); }
  const IParamArrayValue *At(int i) const { return entry ? &(*entry)[i] : (*value)[i]; }
};

Point2DFloat HudOffset(const IParamArrayValue &array) {
  // Missing items of a short offset read 0.
  Point2DFloat offset;
  const int count = array.GetItemCount();
  if (count > 0 && array[0]) offset.x = array[0]->GetFloat();
  if (count > 1 && array[1]) offset.y = array[1]->GetFloat();
  return offset;
}

HUDBone *HudFindBone(const HUDBoneList &bones, const char *name) {
  for (const Ref<HUDBone> &bone : bones)
    if (bone && stricmp(bone->GetName().Data(), name) == 0) return bone.GetRef();
  return nullptr;
}

// Reads a flat list of terms, each an optional bone name, an optional offset array and a weight.
// The list "A", {0.2, 0.1}, 1, "B", 0.5 gives two terms: A with that offset and weight 1, then B
// with a zero offset and weight 0.5.
void HudLoadPoint(AutoArray<HUDPointTerm> &terms, const HUDBoneList &bones, const HudItems &items) {
  terms.Clear();
  const int count = items.Count();
  // A complete term takes at least two items, so half the count is enough room.
  terms.Reserve(count / 2, count / 2);
  int i = 0;
  while (i < count) {
    HUDPointTerm term;
    const IParamArrayValue *item = items.At(i);
    // Anything but an array at the start of a term is read as a bone name, even a number; a term
    // without a bone must therefore begin with its offset.
    if (item && !item->IsArrayValue()) {
      const RStringB name = item->GetValueRaw();
      term.bone = HudFindBone(bones, name.Data());
      if (!term.bone) {
        LogErrorLine("HUD: bone %s not found", name.Data());
        // One unknown bone empties the whole point, which then lies at (0, 0), rather than leaving
        // a partial sum.
        terms.Clear();
        return;
      }
      // A list ending before the weight drops the unfinished term and keeps those already added.
      if (++i >= count) return;
      item = items.At(i);
    }
    if (item && item->IsArrayValue()) {
      term.offset = HudOffset(*item);
      if (++i >= count) return;
      item = items.At(i);
    }
    // The weight; an array here is no weight and begins nothing either.
    term.weight = item ? item->GetFloat() : 0.0f;
    ++i;
    terms.Add(std::move(term));
  }
}

Point2DFloat HudPointOf(const ParamEntry &cls, const char *name) {
  Point2DFloat point;
  const ParamEntryPtr entry = vehcfg::Member(cls, name);
  // A missing or non-array entry reads as (0, 0), as do the missing items of a short array.
  if (!entry || !entry->IsArray()) return point;
  if (entry->GetSize() > 0) point.x = (*entry)[0].GetFloat();
  if (entry->GetSize() > 1) point.y = (*entry)[1].GetFloat();
  return point;
}

// The context's canvas becomes a child of its base canvas clipped to the
// rectangle (the base deletes the one it replaces).
void HudReplaceCanvas(HUDDrawContext &context, const Rect2D &rect) {
  if (!context.baseCanvas) return;
  // A group may clip twice, so the child made by the first clip is deleted before the second
  // replaces it. The caller has copied that child's rectangle already, and the base canvas itself
  // is spared.
  if (context.canvas && context.canvas != context.baseCanvas) context.baseCanvas->DeleteClipped(context.canvas);
  UIViewport *child = context.baseCanvas->CreateClipped(Point2DFloat(0, 0), rect);
  // If no child can be made, drawing goes on unclipped on the base canvas.
  context.canvas = child ? child : context.baseCanvas;
}

void HudReadBones(HUDBoneList &bones, const ParamEntry &cls) {
  for (int i = 0; i < cls.GetEntryCount(); ++i) {
    const ParamEntryPtr entry = cls.GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    const RString type = vehcfg::Text(*entry, "type");
    const RString name = entry->GetName();
    Ref<HUDBone> bone;
    // Type names are compared with case, unlike bone names.
    if (strcmp(type.Data(), "fixed") == 0) bone = new HUDBoneFixed(name);
    else if (strcmp(type.Data(), "linear") == 0) bone = new HUDBoneLinear(name);
    else if (strcmp(type.Data(), "rotational") == 0) bone = new HUDBoneRotational(name);
    else if (strcmp(type.Data(), "horizon") == 0) bone = new HUDBoneHorizon(name);
    else if (strcmp(type.Data(), "ils") == 0) bone = new HUDBoneILS(name);
    else if (strcmp(type.Data(), "vector") == 0) bone = new HUDBoneVector(name);
    if (!bone) {
      // An unknown type skips only this bone; a point that refers to it will log an error of its
      // own and stay empty.
      LogErrorLine("Unknown HUD bone %s in %s", type.Data(), entry->GetContext().Data());
      continue;
    }
    bone->Load(*entry);
    bones.Add(bone);
  }
}

} // namespace

const EnumNameEntry *HUDTextAlignNames() {
  static const EnumNameEntry names[] = {
      {HUDAlignLeft, "left"}, {HUDAlignRight, "right"}, {HUDAlignCenter, "center"}, {-1, ""},
  };
  return names;
}

// ---- points ----

void HUDPoint::Load(const HUDBoneList &bones, const ParamEntry &array) {
  // A value that is not an array leaves no terms, which puts the point at (0, 0).
  if (!array.IsArray()) {
    _terms.Clear();
    return;
  }
  HudLoadPoint(_terms, bones, HudItems{&array, nullptr});
}

void HUDPoint::Load(const HUDBoneList &bones, const IParamArrayValue &array) {
  HudLoadPoint(_terms, bones, HudItems{nullptr, &array});
}

// The weights are used as they are, without dividing by their sum. Bones at (0.2, 0.4) and (0.6,
// 0.8) with weights of 0.5 give (0.4, 0.6). The y value is still unscaled, so callers multiply it
// by yScale.
Point2DFloat HUDPoint::GetPosition(const HUDDrawContext &context) const {
  Point2DFloat sum;
  for (const HUDPointTerm &term : _terms) {
    const Point2DFloat p = term.bone ? term.bone->GetPosition(context, term.offset) : term.offset;
    sum.x += term.weight * p.x;
    sum.y += term.weight * p.y;
  }
  return sum;
}

// ---- attributes ----

void HUDAttributeColor::Apply(HUDDrawContext &context) const {
  // Replaces the three colour bytes and keeps the alpha byte, while the alpha attribute does the
  // reverse; the two can be applied in either order.
  context.color = PackedColor((context.color.Value() & 0xFF000000u) | (_color.Value() & 0x00FFFFFFu));
}

HUDAttributeAlpha::HUDAttributeAlpha(float alpha) {
  // An alpha of 0.5 gives 127.5, which is rounded to 128.
  const float scaled = alpha * 255.0f;
  // Not a number clamps to 0 as well.
  _alpha = !(scaled > 0.0f) ? 0 : scaled >= 255.0f ? 255 : static_cast<uint8_t>(std::lround(scaled));
}

void HUDAttributeAlpha::Apply(HUDDrawContext &context) const {
  context.color = PackedColor(uint32_t(_alpha) << 24 | (context.color.Value() & 0x00FFFFFFu));
}

void HUDAttributeClipTL::Apply(HUDDrawContext &context) const {
  if (!context.canvas) return;
  Rect2D rect = context.canvas->GetClip();
  rect.x = std::max(rect.x, _point.x);
  rect.y = std::max(rect.y, _point.y * context.yScale);
  HudReplaceCanvas(context, rect);
}

void HUDAttributeClipBR::Apply(HUDDrawContext &context) const {
  if (!context.canvas) return;
  Rect2D rect = context.canvas->GetClip();
  // The right edge moves in but never out. With x 0.2, width 0.8 and a point at 0.7, the width
  // becomes min(1.0, 0.7) - 0.2 = 0.5; a point left of x gives 0 instead of a negative width.
  rect.w = std::max(0.0f, std::min(rect.x + rect.w, _point.x) - rect.x);
  rect.h = std::max(0.0f, std::min(rect.y + rect.h, _point.y * context.yScale) - rect.y);
  HudReplaceCanvas(context, rect);
}

void HUDAttributeCondition::Apply(HUDDrawContext &context) const {
  // The index of a name is also its bit: the second name belongs to flag 2, the third to flag 4.
  // The search stops at 32 names, the width of the flags. A missing list or an unknown name hides
  // the group.
  bool set = false;
  if (context.conditionNames)
    for (int i = 0; i < 32 && context.conditionNames[i]; ++i)
      if (strcmpi(context.conditionNames[i], _name.Data()) == 0) {
        set = (context.conditionFlags & (int32_t(1) << i)) != 0;
        break;
      }
  // Visibility is only ever taken away here, so a later condition that holds cannot bring back a
  // hidden group.
  if (!set) context.visible = false;
}

// ---- elements ----

void HUDElementGroup::Load(const HUDBoneList &bones, const ParamEntry &cls) {
  _elements.Clear();
  _attributes.Clear();
  if (ParamEntryPtr color = vehcfg::Optional(cls, "color")) {
    PackedColor value;
    TryGetPackedColor(value, *color);
    _attributes.Add(Ref<HUDAttribute>(new HUDAttributeColor(value)));
  }
  if (ParamEntryPtr alpha = vehcfg::Optional(cls, "alpha"))
    _attributes.Add(Ref<HUDAttribute>(new HUDAttributeAlpha(alpha->GetFloat())));
  // The attributes are applied in the order they are added. The bottom right clip comes after the
  // top left one because it measures its width and height from the corner that clip has moved.
  if (vehcfg::Optional(cls, "clipTL"))
    _attributes.Add(Ref<HUDAttribute>(new HUDAttributeClipTL(HudPointOf(cls, "clipTL"))));
  if (vehcfg::Optional(cls, "clipBR"))
    _attributes.Add(Ref<HUDAttribute>(new HUDAttributeClipBR(HudPointOf(cls, "clipBR"))));
  if (ParamEntryPtr condition = vehcfg::Optional(cls, "condition"))
    _attributes.Add(Ref<HUDAttribute>(new HUDAttributeCondition(condition->GetValue())));

  for (int i = 0; i < cls.GetEntryCount(); ++i) {
    const ParamEntryPtr entry = cls.GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    const ParamEntryPtr typeEntry = vehcfg::Optional(*entry, "type");
    // A class without a type is a group, so plain nesting needs no key.
    const RString type = typeEntry ? typeEntry->GetValue() : RString("group");
    Ref<HUDElement> element;
    if (strcmp(type.Data(), "line") == 0) element = new HUDElementLine();
    else if (strcmp(type.Data(), "group") == 0) element = new HUDElementGroup();
    else if (strcmp(type.Data(), "text") == 0) element = new HUDElementText();
    if (!element) {
      LogErrorLine("Unknown HUD element %s in %s", type.Data(), entry->GetContext().Data());
      continue;
    }
    // Groups load their own children through this call, all sharing the display's one bone list.
    element->Load(bones, *entry);
    _elements.Add(element);
  }
}

void HUDElementGroup::Draw(const HUDDrawContext &context) const {
  HUDDrawContext own = context;
  // The canvas inherited from the parent becomes the base, so clips nest inside it and the
  // deletion below cannot touch it.
  own.baseCanvas = own.canvas;
  for (const Ref<HUDAttribute> &attribute : _attributes) attribute->Apply(own);
  if (own.visible)
    for (const Ref<HUDElement> &element : _elements) element->Draw(own);
  // The clipped canvas is released after the children have drawn on it, and also when the group is
  // hidden, since clipping may have been applied before the condition.
  if (own.baseCanvas && own.canvas && own.canvas != own.baseCanvas) own.baseCanvas->DeleteClipped(own.canvas);
}

void HUDElementLine::Load(const HUDBoneList &bones, const ParamEntry &cls) {
  _lines.Clear();
  _width = 8.0f;
  const ParamEntryPtr points = vehcfg::Member(cls, "points");
  if (points && points->IsArray()) {
    AutoArray<HUDPoint> current;
    auto finish = [&] {
      // A single point makes no segment and is dropped.
      if (current.Size() >= 2) _lines.Add(std::move(current));
      current = AutoArray<HUDPoint>();
    };
    for (int i = 0; i < points->GetSize(); ++i) {
      const IParamArrayValue &item = (*points)[i];
      // Any item that is not an array ends the current line, so one list can hold several separate
      // lines.
      if (!item.IsArrayValue()) {
        finish();
        continue;
      }
      HUDPoint point;
      point.Load(bones, item);
      current.Add(std::move(point));
    }
    // The last line has no separator after it and would be lost without this call.
    finish();
  }
  _width = vehcfg::OptionalFloat(cls, "width", _width);
}

void HUDElementLine::Draw(const HUDDrawContext &context) const {
  if (!context.canvas) return;
  for (const AutoArray<HUDPoint> &line : _lines)
    for (int j = 1; j < line.Size(); ++j) {
      const Point2DFloat from = line[j - 1].GetPosition(context), to = line[j].GetPosition(context);
      context.canvas->DrawLine(Point2DFloat(from.x, from.y * context.yScale), Point2DFloat(to.x, to.y * context.yScale),
                               context.color, context.color, _width, HUDDrawFlags);
    }
}

void HUDElementText::Load(const HUDBoneList &bones, const ParamEntry &cls) {
  const RString align = vehcfg::Text(cls, "align");
  const int32_t value = GetEnumValue(HUDTextAlignNames(), align.Data());
  // An alignment of another name draws like "right": from the position on.
  _align = value == EnumValueNotFound ? HUDAlignRight : value;
  _source = ReadHUDValueSource(cls);
  _scale = vehcfg::Float(cls, "scale");
  _sourceScale = vehcfg::Float(cls, "sourceScale");
  const ParamEntryPtr pos = vehcfg::Member(cls, "pos");
  if (pos) _pos.Load(bones, *pos);
  const ParamEntryPtr right = vehcfg::Member(cls, "right");
  if (right) _right.Load(bones, *right);
  const ParamEntryPtr down = vehcfg::Member(cls, "down");
  if (down) _down.Load(bones, *down);
}

void HUDElementText::Draw(const HUDDrawContext &context) const {
  if (!context.canvas || !GEngine || !GEngine->IsFontReady(context.font.GetRef())) return;
  Point2DFloat p = _pos.GetPosition(context);
  // Both are points like the position, not directions; subtracting the position below turns them
  // into the text's width and height axes.
  const Point2DFloat right = _right.GetPosition(context), down = _down.GetPosition(context);
  Point2DFloat r(right.x - p.x, (right.y - p.y) * context.yScale);
  Point2DFloat d(down.x - p.x, (down.y - p.y) * context.yScale);
  // Scaled only now, because the two differences above need the unscaled y.
  p.y *= context.yScale;

  char text[64];
  // The number is rounded to a whole one: 27.8 with a source scale of 3.6 shows as 100. Longer
  // output is cut to the buffer.
  std::snprintf(text, sizeof text, "%.0f", HUDValue(_source, context) * _sourceScale);

  TextDrawAttr attr;
  // Measured at size 1, the width comes in multiples of the right axis, which is how the shift
  // below applies it.
  attr.size = 1.0f;
  attr.font = context.font.GetRef();
  const float width = GEngine->GetTextWidth(attr, text);
  float shift = 0.0f;
  // The text runs from the position along the right axis, so "left" moves it back by its full
  // width and it ends at the position. With width 2 and an axis of (0.05, 0) that is 0.1.
  if (_align == HUDAlignLeft) shift = width;
  else if (_align == HUDAlignCenter) shift = 0.5f * width;
  p.x -= shift * r.x;
  p.y -= shift * r.y;
  context.canvas->DrawText(p, r, d, 1.0f, context.font.GetRef(), context.color, text, HUDDrawFlags);
}

// ---- the display ----

void MFD::Load(const ParamEntry &cls) {
  _bones.Clear();
  // The bones must exist before the drawing tree is loaded, because its points look them up by
  // name at once and keep the result.
  if (const ParamEntryPtr bones = vehcfg::Member(cls, "Bones"); bones && bones->IsClass()) HudReadBones(_bones, *bones);
  if (const ParamEntryPtr draw = vehcfg::Member(cls, "Draw"); draw && draw->IsClass()) _root.Load(_bones, *draw);
  _color = PackedColor(0xFFFFFFFF);
  if (const ParamEntryPtr color = vehcfg::Member(cls, "color")) TryGetPackedColor(_color, *color);
  _topLeft = vehcfg::Text(cls, "topLeft");
  _topRight = vehcfg::Text(cls, "topRight");
  _bottomLeft = vehcfg::Text(cls, "bottomLeft");
  const RString fontName = vehcfg::Text(Pars(), "fontHelicopterHUD");
  const FontID font = GetFontID(fontName.Data());
  // Without an engine the font stays empty, and the text elements skip drawing when the font is
  // not ready.
  _font = GEngine ? GEngine->LoadFont(font.name, font.languageId) : Ref<Font>();
  _borderLeft = vehcfg::Float(cls, "borderLeft");
  _borderRight = vehcfg::Float(cls, "borderRight");
  _borderTop = vehcfg::Float(cls, "borderTop");
  _borderBottom = vehcfg::Float(cls, "borderBottom");
}

void MFD::InitShape(LODShape *shape) {
  // Reset before anything can return early, so that a shape without a memory level leaves indices
  // that Draw refuses, not those of an earlier shape.
  _topLeftIndex = _topRightIndex = _bottomLeftIndex = -1;
  const int memory = shape ? shape->FindMemoryLevel() : -1;
  if (memory < 0) return;
  // Holds the memory level in use while the three points are looked up.
  ShapeUsedLock level(shape, memory);
  if (!level) return;
  _topLeftIndex = shape->PointIndex(memory, _topLeft.Data());
  _topRightIndex = shape->PointIndex(memory, _topRight.Data());
  _bottomLeftIndex = shape->PointIndex(memory, _bottomLeft.Data());
}

void MFD::Draw(int cb, EntityAI *vehicle, const Matrix4P &transform, uint8_t pass) const {
  if (_topLeftIndex < 0 || _topRightIndex < 0 || _bottomLeftIndex < 0 || !vehicle || !vehicle->GetShape()) return;
  const int memory = vehicle->GetShape()->FindMemoryLevel();
  if (memory < 0) return;
  Vector3P tl, tr, bl;
  // The points are taken in their animated position, so the panel follows moving parts of the
  // model, and are then brought into the space of the given transform.
  vehicle->AnimatePoint(tl, memory, _topLeftIndex);
  vehicle->AnimatePoint(tr, memory, _topRightIndex);
  vehicle->AnimatePoint(bl, memory, _bottomLeftIndex);
  tl = transform.FastTransform(tl);
  tr = transform.FastTransform(tr);
  bl = transform.FastTransform(bl);

  const Vector3P right = tr - tl, down = bl - tl;
  // Borders are fractions of the panel's edges. With a 0.5 m top edge and left and right borders
  // of 0.1, the origin moves in by 0.05 m and 0.4 m of width remains.
  const Vector3P origin = tl + right * _borderLeft + down * _borderTop;
  const Vector3P widthVector = right * (1.0f - _borderLeft - _borderRight);
  const Vector3P heightVector = down * (1.0f - _borderTop - _borderBottom);
  // Coinciding memory points leave no panel (and the canvas height would
  // be 0/0 or infinite).
  if (!(widthVector.Size() >= HudMinPanelSize) || !(heightVector.Size() >= HudMinPanelSize)) return;

  // The canvas lives only for this call, so clipped children must be gone before it returns.
  Viewport3D canvas(cb, origin, widthVector, heightVector, nullptr, 1.0f, pass);
  HUDDrawContext context;
  context.visible = true;
  context.color = _color;
  context.font = _font;
  context.vehicle = vehicle;
  context.baseCanvas = context.canvas = &canvas;
  // The vehicle returns the names and fills the flags whose bits follow the order of the names;
  // the condition attributes test them.
  context.conditionNames = vehicle->GetHUDConditions(context.conditionFlags);
  // Multiplying by the canvas height lets a configured y of 1 reach the lower edge whatever the
  // panel's proportions.
  context.yScale = canvas.GetClip().h;
  _root.Draw(context);
  if (context.canvas != &canvas) canvas.DeleteClipped(context.canvas);
}
