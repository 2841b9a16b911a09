/*
 * Builds the landscape's table of clutter types from the config, together with the rain drop's
 * model and object. InitClutterTypes loads each model, adapts its materials, derives draw
 * distances and wind limits from its height and checks its sections for alpha blending.
 * BindSurfaceClutter then writes table indices into the rows of a surface, which the position maps
 * read when they generate cells. So the table has to be filled before surfaces are bound, and
 * surfaces bound before cells are generated.
 */
#include "lib/Clutter/clutterTypes.hpp"

#include <algorithm>
#include <cstring>

#include "El/Math/fastScalar.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {

// The section flag of alpha-blended faces.
constexpr uint32_t ClutterSectionAlpha = 0x100;
// The model flags every clutter model and the rain drop gain.
constexpr uint32_t ClutterModelFlags = 0x80000;
constexpr uint32_t RainDropModelFlags = 0x80114;

// A flagged section without a material counts as blended, since nothing can switch it to alpha
// testing. Any one of the three test flags is enough to clear it.
bool UsesAlphaBlending(const ShapeSection &section) {
  if (!(section.Special() & ClutterSectionAlpha)) return false;
  TexMaterial *material = section.GetMaterial();
  return !material || !(material->GetRenderFlag(RFAlphaTest32) || material->GetRenderFlag(RFAlphaTest64) ||
                        material->GetRenderFlag(RFAlphaTest128));
}

// Software lighting: lit by the sun, grass pixels get the grass vertex
// program, and the diffuse colour moves into the forced diffuse colour.
void AdjustSoftwareLit(TexMaterial &material) {
  material.SetMainLight(ML_Sun);
  // Only materials still on the basic vertex shader are switched; another vertex shader is left in
  // place.
  if (material.GetPixelShaderID(0) == PSGrass && material.GetVertexShaderID(0) == VSBasic)
    material.SetShaders(PSGrass, VSGrass);
  const Color forced = material.GetForcedDiffuse(), diffuse = material.GetDiffuse();
  // The sum has to be taken before the diffuse colour is blacked out: forced 0.1 and diffuse 0.6
  // give 0.7. A second run would add the diffuse alpha of 1 again, so the caller marks each
  // material it has adjusted.
  material.SetForcedDiffuse(Color(forced.r + diffuse.r, forced.g + diffuse.g, forced.b + diffuse.b, forced.a + diffuse.a));
  material.SetDiffuse(Color(0, 0, 0, 1));
}

// The alpha checks of the model's levels; true when level 0 blends.
bool CheckClutterAlpha(LODShapeWithShadow &shape) {
  Shape *first = shape.LevelShape(0);
  if (!first) return false;
  for (int i = 0; i < first->NSections(); ++i)
    if (UsesAlphaBlending(first->GetSection(i))) {
      // One blended section in level 0 settles the answer, and the lower levels are then neither
      // checked nor patched.
      LogReportLine("Error: Clutter %s uses alpha blending - use renderflag AlphaTest instead", shape.GetName());
      return true;
    }
  bool fixed = false;
  for (int level = 1; level < shape.NVisualLevels(); ++level) {
    Shape *lower = shape.LevelShape(level);
    if (!lower) continue;
    for (int i = 0; i < lower->NSections(); ++i) {
      ShapeSection &section = lower->GetSection(i);
      // Only flagged sections with no material at all are patched; one that has its own material
      // is kept as it is.
      if (section.GetMaterial() || !(section.Special() & ClutterSectionAlpha)) continue;
      // Equal section counts are taken to mean that the sections correspond by index. Level 0 has
      // passed the check above, so each of its flagged sections has an alpha-tested material to
      // lend.
      if (lower->NSections() == first->NSections()) {
        section.SetMaterial(first->GetSection(i).GetMaterial());
        fixed = true;
      } else {
        LogReportLine("Cannot hotfix alpha clutter %s", shape.GetName());
      }
    }
  }
  if (fixed) LogReportLine("Clutter %s uses alpha blending in some LOD - use renderflag AlphaTest instead", shape.GetName());
  return false;
}

} // namespace

GroundClutter::GroundClutter(LODShapeWithShadow *shape) : Object(shape, CreateObjectId{}) {}

uint32_t GroundClutter::GetSpecialFlags() const { return Object::GetSpecialFlags() | ClutterSpecial; }

void SetClutterDerivedValues(ClutterInfo &info, bool hasHeight, float h, float w) {
  const float height = hasHeight ? h : 0.0f;
  // Taller clutter is seen from farther away: a height of 0.6 lies halfway between 0.2 and 1,
  // giving 60 and 225. Without a model the height is 0 and the distances are 20 and 50.
  info._drawDistMin = InterpolateClamped(height, 0.2f, 1.0f, 20.0f, 100.0f);
  info._drawDistMax = InterpolateClamped(height, 0.2f, 1.0f, 50.0f, 400.0f);
  // A type without a model, or one that the wind does not touch, never moves.
  if (!hasHeight || !(w > 0)) {
    // No item scale reaches FLT_MAX, so MakeClutterDrawRecord takes its still branch and keeps the
    // stored orientation.
    info._swayScaleStart = info._swayScaleFull = FLT_MAX;
    info._bendScaleStart = info._bendScaleFull = FLT_MAX;
    return;
  }
  // The limits are item scales, so division by h turns a real height into a scale: sway starts
  // where the scaled item is 0.35 high, bending at 0.2. For h = 0.7 and w = 0.5 sway starts at 0.5
  // and is full at 0.5 + 0.5 / 0.5 = 1.5. The cap of 0.9 keeps 1 - s positive for short models, so
  // the full scale stays above the start.
  const float s = std::min(0.35f / h, 0.9f);
  info._swayScaleStart = s;
  info._swayScaleFull = s + (1 - s) / w;
  info._bendScaleStart = 0.2f / h;
  info._bendScaleFull = 0.6f / h;
}

void BindSurfaceClutter(SurfaceInfo &surface, const Landscape &landscape) {
  for (SurfaceClutter &row : surface._clutter) {
    if (row.name.GetLength() == 0) continue;
    const int index = landscape.FindClutterType(row.name);
    // A name missing from the table leaves the row's index as it was; call UnbindSurfaceClutter
    // first if stale indices must not survive.
    if (index >= 0) row.index = index;
  }
}

void UnbindSurfaceClutter(SurfaceInfo &surface) {
  // With -1 in its rows, a position map generated from this surface has only empty cells. Cells
  // generated earlier keep their types until they are dropped.
  for (SurfaceClutter &row : surface._clutter) row.index = -1;
}

// ---- the landscape's clutter table ----

int Landscape::FindClutterType(const RStringB &name) const {
  // Names are matched through GetRef, and the table holds them in lower case. If two types share a
  // name, the first one is found.
  for (int i = 0; i < _clutterTypes.Size(); ++i)
    if (_clutterTypes[i]._name.GetRef() == name.GetRef()) return i;
  return -1;
}

void Landscape::InitClutterTypes(const ParamEntry &cls) {
  _clutterTypes.Clear();
  _clutterAlpha = false;
  ParamEntryPtr clutter = cls.FindEntry("Clutter");
  int n = clutter && clutter->IsClass() ? clutter->GetEntryCount() : 0;
  if (n > MaxClutterTypes) {
    LogReportLine("Too many clutter types present: max %d allowed, %d present", MaxClutterTypes, n);
    // Entries past the limit are ignored. Position maps store a type index in one byte and use
    // 0xFF for an empty cell, so the table cannot grow freely.
    n = MaxClutterTypes;
  }
  for (int i = 0; i < n; ++i) {
    ParamEntryPtr entry = clutter->GetEntry(i);
    ClutterInfo &info = _clutterTypes[_clutterTypes.Add(ClutterInfo())];
    RString name(entry->GetName().Data() ? entry->GetName().Data() : "");
    name.Lower();
    info._name = RStringB(name.Data() ? name.Data() : "");

    const RString model = (*entry >> "model")->GetValue();
    if (model.GetLength() > 0) {
      info._shape = GShapes().New(model.Data(), 0);
      // A model without levels is treated as no model. The type still keeps its place in the
      // table, so indices follow the order of the config entries.
      if (info._shape && info._shape->NLevels() == 0) info._shape = Ref<LODShapeWithShadow>();
    }
    if (info._shape) info._object = new GroundClutter(info._shape);
    const bool swLighting = (*entry >> "swLighting")->GetBool();
    float h = 0;
    if (LODShapeWithShadow *shape = info._shape) {
      shape->MakeLevelsPermanent(false);
      shape->AddFlags(ClutterModelFlags);
      if (Shape *first = shape->LevelShape(0))
        for (int s = 0; s < first->NSections(); ++s) {
          TexMaterial *material = first->GetSection(s).GetMaterial();
          if (!material) continue;
          if (!material->IsLoaded()) material->Load();
          // Materials load with their model, so "not loaded yet" cannot
          // tell which were changed already: the material keeps that mark.
          if (swLighting && !material->IsSoftwareLit()) {
            AdjustSoftwareLit(*material);
            material->SetSoftwareLit();
          }
        }
      // The box is relative to the bounding centre, so adding the centre gives the top's height
      // above the model's origin: a top of 0.4 with the centre at 0.4 gives 0.8.
      h = shape->_minMax[1].Y() + shape->_boundingCenter.Y();
    }
    info._scaleMin = (*entry >> "scaleMin")->GetFloat();
    info._scaleMax = (*entry >> "scaleMax")->GetFloat();
    SetClutterDerivedValues(info, info._shape.NotNull(), h, (*entry >> "affectedByWind")->GetFloat());
    if (ParamEntryPtr byGround = entry->FindEntry("colorByGround"); byGround && byGround->GetFloat() > 0)
      LogReportLine("colorByGround no longer supported (used in %s)", entry->GetContext().Data());
    info._surfaceColor = Color(1, 1, 1, 1);
    info._hasSurfaceColor = false;
    if (ParamEntryPtr color = entry->FindEntry("surfaceColor"); color && color->IsArray()) {
      const int count = color->GetSize();
      // An array of any other length is ignored, leaving white and no surface colour flag. With
      // three values the alpha is 1.
      if (count == 3 || count == 4) {
        info._surfaceColor = Color((*color)[0].GetFloat(), (*color)[1].GetFloat(), (*color)[2].GetFloat(),
                                   count == 4 ? (*color)[3].GetFloat() : 1.0f);
        info._hasSurfaceColor = true;
      }
    }
    // Done after the material loop, because the check reads the render flags of the materials
    // loaded there.
    if (info._shape && info._shape->NLevels() > 0) info._alphaBlended = CheckClutterAlpha(*info._shape);
    if (info._alphaBlended) _clutterAlpha = true;
  }

  // Cleared before the config is read, so each early return below leaves both null, and
  // DrawRainDrops then draws nothing.
  _clutterModel = Ref<LODShapeWithShadow>();
  _clutterObject = Ref<Object>();
  ParamEntryPtr rain = cls.FindEntry("Rain");
  ParamEntryPtr drop = rain && rain->IsClass() ? rain->FindEntry("raindrop") : ParamEntryPtr();
  if (!drop) return;
  RString dropName = drop->GetValue();
  dropName.Lower();
  // A name without any dot gets the model extension: "drop" becomes "drop.p3d", while "drop.p3d"
  // stays as it is.
  if (dropName.GetLength() > 0 && !std::strchr(dropName.Data(), '.')) dropName = dropName + RString(".p3d");
  if (dropName.GetLength() == 0) return;
  _clutterModel = GShapes().New(dropName.Data(), 0);
  if (!_clutterModel) return;
  _clutterModel->MakeLevelsPermanent(false);
  _clutterModel->AddFlags(RainDropModelFlags);
  _clutterObject = new GroundClutter(_clutterModel);
}
