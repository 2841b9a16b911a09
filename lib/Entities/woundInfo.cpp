// Wound definitions, their per-level section index and its application to
// an animation context.
#include "lib/Entities/woundInfo.hpp"

#include <algorithm>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/namedSelection.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// The configuration's text value of an item; a nested array gives "".
RString WoundItemText(const ParamEntry &list, int i) {
  const IParamArrayValue &item = list[i];
  RStringB text = item.GetValueInterned();
  // Never hands a null pointer to the RString constructor: a text without data becomes "".
  return RString(text.Data() ? text.Data() : "");
}

RString WoundLowerName(const RString &name) {
  return RString(AsciiLowerCopy(name.Data() ? name.Data() : "").c_str());
}

// A "tex" name as a texture name: ".pac" when the name has no extension,
// then lower-cased (a procedural "#" name is only lower-cased).
RString WoundTextureName(const RString &name) {
  return WoundLowerName(NormalizeFileName(name, ".pac"));
}

// The texture of a "tex" name; null for an empty name.
Ref<Texture> WoundLoadTexture(const RString &name) {
  // The empty test comes after the name has been normalized, so it holds only as long as
  // WoundTextureName gives an empty result for an empty name.
  RString file = WoundTextureName(name);
  return file.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(file.Data());
}

// The material of a "mat" name with the default material type; an empty
// name names no material.
Ref<TexMaterial> WoundFindMaterial(const RString &name) {
  // The bank is asked by the lower-cased name, so spellings that differ only in case share one
  // key. ScanSections compares materials by pointer, so a record matches a section only when both
  // refer to the same material object.
  RString lower = WoundLowerName(name);
  if (lower.IsEmpty()) return Ref<TexMaterial>();
  return GTexMaterialBank().New(TexMaterialKey(RStringB(lower.Data())));
}

// The section as the context has it, else as the level has it.
const SectionProperties &WoundSectionOf(const AnimationContext &context, const Shape &shape, int s) {
  // Before CopySections the context has no sections of its own and the level's are read.
  // Afterwards the copies are read, so a selection applied later sees what earlier ones put there.
  if (context.AreSectionsCopied() && s < context.NSections()) return context.Section(s);
  return shape.GetSection(s);
}

// The largest area value of a stage over the sections, from the "unset"
// value up.
float WoundLargestArea(const AnimationContext &context, const Shape &shape, const AutoArray<int> &sections,
                       int stage) {
  // With an empty list, or one without a valid index, this starting value is returned unchanged.
  float area = SectionProperties::AreaNotComputed;
  for (int i = 0; i < sections.Size(); ++i) {
    const int s = sections[i];
    if (s >= 0 && s < shape.NSections()) area = std::max(area, WoundSectionOf(context, shape, s).GetAreaOTex(stage));
  }
  return area;
}

// The empty lists that stand for a level outside the tables.
const AutoArray<WoundTextureSelection<Texture>> &NoTextureSelections() {
  // The static lives until the program ends, so the returned reference stays valid after the call.
  static const AutoArray<WoundTextureSelection<Texture>> none;
  return none;
}
const AutoArray<WoundTextureSelection<TexMaterial>> &NoMaterialSelections() {
  static const AutoArray<WoundTextureSelection<TexMaterial>> none;
  return none;
}

} // namespace

// ---- the definition ------------------------------------------------------------------------

WoundInfo::WoundInfo() = default;
WoundInfo::~WoundInfo() = default;

// Replaces whatever an earlier Load left. Selections that were already scanned hold their own
// references to the old textures and materials and do not change until their level is scanned
// again.
void WoundInfo::Load(const ParamEntry &entry) {
  _textures.Clear();
  _materials.Clear();
  ParamEntryPtr texList;
  ParamEntryPtr matList;
  if (entry.IsClass()) {
    texList = entry >> "tex";
    matList = entry >> "mat";
  }
  // An entry that is no class leaves both pointers null: the entry itself is then read as the
  // texture list, and the function returns before the materials.
  const ParamEntry &textures = texList ? *texList : entry;
  // A member array does not know its class: the class names it.
  const RString texContext = texList ? entry.GetContext("tex") : entry.GetContext();

  const int texCount = textures.IsArray() ? textures.GetSize() : 0;
  if (texCount % 2 != 0) LogReportLine("Array %s not even", texContext.Data());
  _textures.Realloc(texCount / 2);
  // An odd count is only reported and the last item is dropped. With 5 items the bound is 4, so i
  // takes 0 and 2 and item 4 is never read. A count of 0 gives a bound of -1 and no pass.
  for (int i = 0; i < texCount - 1; i += 2) {
    Ref<Texture> intact = WoundLoadTexture(WoundItemText(textures, i));
    // A record with a null intact texture would match every section that has no texture in
    // ScanSections, so the pair is left out.
    if (!intact) continue;
    Ref<Texture> wound = WoundLoadTexture(WoundItemText(textures, i + 1));
    // A pair names one wound texture, which serves damage levels 1 and 2 alike. It may be null:
    // the record is kept, and applying it sets a null texture on the sections.
    _textures.Add(WoundRecord<Texture>{intact, wound, wound});
  }
  // Skipped pairs leave fewer records than were reserved, so the array is cut to the number kept.
  _textures.Realloc(_textures.Size());

  if (!matList) return;
  const ParamEntry &materials = *matList;
  const int matCount = materials.IsArray() ? materials.GetSize() : 0;
  if (matCount % 3 != 0) LogReportLine("Array %s not multiply of 3", entry.GetContext("mat").Data());
  _materials.Realloc(matCount / 3);
  // Incomplete triples are dropped as above: 7 items give a bound of 5, so i takes 0 and 3 and
  // item 6 is ignored.
  for (int i = 0; i < matCount - 2; i += 3) {
    Ref<TexMaterial> intact = WoundFindMaterial(WoundItemText(materials, i));
    // As with textures, a null intact material would match sections without a material.
    if (!intact) continue;
    _materials.Add(WoundRecord<TexMaterial>{intact, WoundFindMaterial(WoundItemText(materials, i + 1)),
                                            WoundFindMaterial(WoundItemText(materials, i + 2))});
  }
  _materials.Realloc(_materials.Size());
}

// ---- one selection -------------------------------------------------------------------------

template <>
void WoundTextureSelection<Texture>::Apply(AnimationContext &context, const Shape &shape, Texture *value,
                                           float distance2) const {
  // A null value needs no preparation, and a negative distance skips it, so both go straight to
  // the sections.
  if (distance2 >= 0 && value) {
    // Keeps the squared distance above zero: an object at distance 0 is prepared as if at 0.01, a
    // distance of 0.1.
    distance2 = std::max(distance2, 0.01f);
    const float area = WoundLargestArea(context, shape, _sections, 0);
    // The return must come before CopySections, so that a texture that is not ready leaves the
    // context exactly as it was.
    if (!value->PrepareForArea(area, distance2, 0, nullptr)) return;
  }
  // SetTexture below writes to the context's own sections, so they must exist first.
  context.CopySections(shape);
  for (int i = 0; i < _sections.Size(); ++i)
    if (const int s = _sections[i]; s >= 0 && s < context.NSections()) context.Section(s).SetTexture(value);
}

template <>
void WoundTextureSelection<TexMaterial>::Apply(AnimationContext &context, const Shape &shape, TexMaterial *value,
                                               float distance2) const {
  // Works as for textures, except that the material is prepared with one area for each of stages 0
  // and 1.
  if (distance2 >= 0 && value) {
    distance2 = std::max(distance2, 0.01f);
    const float areas[2] = {WoundLargestArea(context, shape, _sections, 0),
                            WoundLargestArea(context, shape, _sections, 1)};
    if (!value->PrepareTextures(areas, distance2, nullptr)) return;
  }
  context.CopySections(shape);
  for (int i = 0; i < _sections.Size(); ++i)
    if (const int s = _sections[i]; s >= 0 && s < context.NSections()) context.Section(s).SetMaterial(value);
}

// ---- the definition classes ----------------------------------------------------------------

void WoundTextureSelectionsBasicDef::InitLevel(WoundTextureSelections &owner, LODShape *shape, int level) const {
  // Hands control back to the owner, which holds the tables and counts; the definition only
  // supplies the wounds and the way to scan.
  owner.InitLevelBasic(shape, level, _wounds);
}

void WoundTextureSelectionsNameDef::InitLevel(WoundTextureSelections &owner, LODShape *shape, int level) const {
  owner.InitLevelByName(shape, level, _wounds, _selection.Data(), _altSelection.Data());
}

// ---- the per-level selections --------------------------------------------------------------

WoundTextureSelections::WoundTextureSelections() = default;
WoundTextureSelections::~WoundTextureSelections() = default;
WoundTextureSelections::WoundTextureSelections(const WoundTextureSelections &) = default;
WoundTextureSelections &WoundTextureSelections::operator=(const WoundTextureSelections &) = default;

// Without a shape there are 0 levels, so IsLevel refuses every index. Counts {1, 0, 2} become {1,
// 0, 2, 0} for 4 levels and {1, 0} for 2. IsLevel tests only the size of _textures, so all three
// tables must keep the same length.
void WoundTextureSelections::ResizeTables(LODShape *shape) {
  const int levels = shape ? shape->NLevels() : 0;
  _textures.Init(levels);
  _materials.Init(levels);
  // The counts of the levels that remain are kept.
  _initCount.resize(size_t(levels), 0);
}

void WoundTextureSelections::Init(LODShape *shape, WoundInfo *wounds, const RString &selection,
                                  const RString &altSelection) {
  if (selection.IsEmpty()) {
    // InitBasic records the call itself, hence the return without a second CallInit.
    InitBasic(shape, wounds);
    return;
  }
  ResizeTables(shape);
  // A new definition is made instead of changing the old one, which copies of this object may
  // share. No level is scanned here; that waits for InitLevel.
  _def = std::make_shared<WoundTextureSelectionsNameDef>(wounds, selection, altSelection);
  _calls.Add(Call{CallInit, -1});
}

void WoundTextureSelections::InitBasic(LODShape *shape, WoundInfo *wounds) {
  ResizeTables(shape);
  _def = std::make_shared<WoundTextureSelectionsBasicDef>(wounds);
  _calls.Add(Call{CallInit, -1});
}

void WoundTextureSelections::InitLevel(LODShape *shape, int level) {
  // Recorded before any check, so calls without a definition or with a level outside the tables
  // appear as well.
  _calls.Add(Call{CallInitLevel, level});
  if (_def) _def->InitLevel(*this, shape, level);
}

// Makes one selection per record that matches at least one section. If sections 0, 1, 2 carry
// textures A, B, A, a record with intact A gives the list {0, 2}. Sections are matched by the
// model's own texture and material, not by a context's. The caller must have checked the level,
// and new selections are appended to those already there.
void WoundTextureSelections::ScanSections(const Shape &shape, int level, const WoundInfo &wounds,
                                          const int *sections, int count) {
  auto valid = [&](int s) { return s >= 0 && s < shape.NSections(); };
  AutoArray<WoundTextureSelection<Texture>, MemAllocD> &textures = _textures[level];
  const AutoArray<WoundRecord<Texture>> &texRecords = wounds.GetTextures();
  for (int r = 0; r < texRecords.Size(); ++r) {
    AutoArray<int> found;
    for (int i = 0; i < count; ++i)
      if (valid(sections[i]) && shape.GetSection(sections[i]).GetTexture() == texRecords[r].intact.GetRef())
        found.Add(sections[i]);
    // Records without a match are left out, which lets ApplyLevel return early when both lists are
    // empty. The selection takes over the index array and copies the record's references.
    if (found.Size() > 0) textures.Add(WoundTextureSelection<Texture>(std::move(found), texRecords[r]));
  }
  textures.Realloc(textures.Size());

  AutoArray<WoundTextureSelection<TexMaterial>, MemAllocD> &materials = _materials[level];
  const AutoArray<WoundRecord<TexMaterial>> &matRecords = wounds.GetMaterials();
  for (int r = 0; r < matRecords.Size(); ++r) {
    AutoArray<int> found;
    for (int i = 0; i < count; ++i)
      if (valid(sections[i]) && shape.GetSection(sections[i]).GetMaterial() == matRecords[r].intact.GetRef())
        found.Add(sections[i]);
    if (found.Size() > 0) materials.Add(WoundTextureSelection<TexMaterial>(std::move(found), matRecords[r]));
  }
  materials.Realloc(materials.Size());
}

void WoundTextureSelections::InitLevelBasic(LODShape *shape, int level, const WoundInfo *wounds) {
  if (!IsLevel(level)) return;
  int32_t &count = _initCount[size_t(level)];
  if (count < 0) FailedAssertion(WoundSource::File, WoundSource::LineInitLevelBasic, "_initCount[level]>=0");
  // Counted before the wounds and the shape are checked, so a level with nothing to scan still
  // pairs with its DeinitLevel and passes the assertion in ApplyLevel.
  ++count;
  if (!wounds || !shape) return;
  // Held to the end of the function, because levelShape refers to the locked level while it is
  // scanned.
  ShapeUsedLock lock(shape, level);
  if (!lock) return;
  const Shape &levelShape = *lock.GetShape();
  // Lists every index, for example 0, 1, 2 for three sections, so that both kinds of scan share
  // ScanSections.
  std::vector<int> all(size_t(levelShape.NSections()));
  for (size_t s = 0; s < all.size(); ++s) all[s] = int(s);
  ScanSections(levelShape, level, *wounds, all.data(), int(all.size()));
}

void WoundTextureSelections::InitLevelByName(LODShape *shape, int level, const WoundInfo *wounds,
                                             const char *selection, const char *altSelection) {
  if (!IsLevel(level)) return;
  // A level that lacks the selection is counted too: it ends with empty lists, and applying it
  // changes nothing.
  ++_initCount[size_t(level)];
  if (!wounds || !shape) return;
  ShapeUsedLock lock(shape, level);
  if (!lock) return;
  const Shape &levelShape = *lock.GetShape();
  const int found =
      shape->FindNamedSelAlt(level, selection ? selection : "", altSelection && *altSelection ? altSelection : nullptr);
  // A negative index means neither name was found. The upper bound protects the NamedSel call
  // below.
  if (found < 0 || found >= levelShape.NNamedSel()) return;
  ReportSelectionMissingInConfig(shape, levelShape, found);
  // Must outlive the scan, since sections is a reference obtained from it. ScanSections copies the
  // indices it keeps.
  NamedSelectionAccess access(levelShape.NamedSel(found), shape, level);
  const Buffer<int> &sections = access.Sections();
  ScanSections(levelShape, level, *wounds, sections.Data(), sections.Size());
}

void WoundTextureSelections::DeinitLevel(LODShape *, int level) {
  _calls.Add(Call{CallDeinitLevel, level});
  // IsLevel comes first so that the count is never read outside the table.
  if (!IsLevel(level) || _initCount[size_t(level)] <= 0) {
    // A release without a matching initialisation leaves the count at 0.
    FailedAssertion(WoundSource::File, WoundSource::LineDeinitLevel, "_initCount[level]>0");
  } else {
    --_initCount[size_t(level)];
  }
  // The assertion branch arrives here too, so the level is tested again before the lists are
  // indexed.
  if (!IsLevel(level)) return;
  _textures[level].Clear();
  _materials[level].Clear();
}

// The definition stays as well, so a later InitLevel can fill the lists again.
void WoundTextureSelections::ClearLevels() {
  for (int level = 0; level < _textures.Size(); ++level) {
    _textures[level].Clear();
    _materials[level].Clear();
  }
  _calls.Add(Call{CallClear, -1});
}

const AutoArray<WoundTextureSelection<Texture>> &WoundTextureSelections::TextureSelections(int level) const {
  return IsLevel(level) ? _textures[level] : NoTextureSelections();
}

const AutoArray<WoundTextureSelection<TexMaterial>> &WoundTextureSelections::MaterialSelections(int level) const {
  return IsLevel(level) ? _materials[level] : NoMaterialSelections();
}

void WoundTextureSelections::ApplyLevel(AnimationContext &context, LODShape *shape, int level, int damageLevel,
                                        Texture *match, Texture *replacement, float distance2,
                                        int assertionLine) const {
  // Only reports; the checks below decide whether anything is applied. The line passed in tells
  // which public function was called.
  if (!IsLevel(level) || _initCount[size_t(level)] <= 0)
    FailedAssertion(WoundSource::File, assertionLine, "_initCount[level]>0");
  // The level is also compared with this shape, which may have fewer levels than the one the
  // tables were sized for.
  if (!IsLevel(level) || !shape || level >= shape->NLevels()) return;
  // GetWound gives null for any other damage level, and applying that would take the textures and
  // materials off the sections.
  if (damageLevel != 1 && damageLevel != 2) return;
  const AutoArray<WoundTextureSelection<Texture>, MemAllocD> &textures = _textures[level];
  const AutoArray<WoundTextureSelection<TexMaterial>, MemAllocD> &materials = _materials[level];
  if (textures.Size() == 0 && materials.Size() == 0) return;
  const Shape *levelShape = shape->LevelShape(level);
  if (!levelShape) return;
  for (int i = 0; i < textures.Size(); ++i) {
    const WoundTextureSelection<Texture> &selection = textures[i];
    // With match A, replacement R and damage level 2, the selection whose intact texture is A gets
    // R and the others get their second wound texture. A null replacement turns the override off.
    Texture *value = replacement && selection.GetIntact() == match ? replacement : selection.GetWound(damageLevel);
    selection.Apply(context, *levelShape, value, distance2);
  }
  // Materials come after the textures and take no override.
  for (int i = 0; i < materials.Size(); ++i)
    materials[i].Apply(context, *levelShape, materials[i].GetWound(damageLevel), distance2);
}

void WoundTextureSelections::Apply(AnimationContext &context, LODShape *shape, int level, int damageLevel,
                                   float distance2) const {
  // The null replacement makes every texture selection use its own wound texture.
  ApplyLevel(context, shape, level, damageLevel, nullptr, nullptr, distance2, WoundSource::LineApply);
}

void WoundTextureSelections::ApplyWithOverride(AnimationContext &context, LODShape *shape, int level,
                                               int damageLevel, Texture *match, Texture *replacement,
                                               float distance2) const {
  ApplyLevel(context, shape, level, damageLevel, match, replacement, distance2, WoundSource::LineApplyWithOverride);
}
