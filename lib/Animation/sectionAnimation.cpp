// Section animation: hiding, retexturing, animated texture frames and
// texture-coordinate offsets of a named selection's sections.
#include "lib/Animation/sectionAnimation.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {
// The numbers below and this name are handed to FailedCheck and FailedAssertion as the reported
// place. They are fixed values, so editing this file does not shift them.
constexpr const char *SectionAnimationFile = "lib/animation";
constexpr int SectionLineNoDef = 1502;
constexpr int SectionLineInitCount = 1531;
constexpr int SectionLineDeinitCount = 1543;
constexpr int SectionLineBound = 1557;
constexpr int SectionLineUVRestore = 1794;
constexpr int SectionLineUVOffset = 1818;

// Null counts as an empty name, because the copy could not be built from a null pointer.
RStringB SectionLowerName(const char *text) { return RStringB(AsciiLowerCopy(text ? text : "").c_str()); }
// Callers pass the result to "%s" or append it to a std::string, and neither may be given a null
// pointer.
const char *SectionNameText(const RStringB &name) { return name.Data() ? name.Data() : ""; }
const char *SectionAltOrNull(const char *name) { return name && *name ? name : nullptr; }

// The selection in the level (locked while searched); -1 when both names
// are empty.
int SectionFindSelection(const LODShape *model, int level, const char *name, const char *altName) {
  if ((!name || !*name) && (!altName || !*altName)) return -1;
  // This range test must stay ahead of the lock, which is taken on that very level.
  if (level < 0 || level >= model->NLevels()) return -1;
  // The lock lasts until the function returns. The result is a plain index, so it stays usable
  // after the level is released.
  ShapeUsedLock lock(model, level);
  return model->FindNamedSelAlt(level, name ? name : "", SectionAltOrNull(altName));
}

// The covered section indices of a selection of a shape.
const Buffer<int> *SectionSelectionSections(const Shape *shape, int selection) {
  // An unbound selection (-1) ends here as null, so callers test the returned pointer alone. The
  // result points into the shape and is not a copy.
  if (!shape || selection < 0 || selection >= shape->NNamedSel()) return nullptr;
  return &shape->NamedSel(selection).Sections();
}
} // namespace

// The three report lines that make the missing configuration entry; true
// when they were printed.
bool ReportSelectionMissingInConfig(const LODShape *model, const Shape &shape, int selection) {
  if (selection < 0 || selection >= shape.NNamedSel()) return false;
  const NamedSelection &sel = shape.NamedSel(selection);
  // A selection that has NeedsSections set counts as declared, so nothing is printed for it.
  if (sel.NeedsSections()) return false;
  LogReportLine("Selection missing in CfgModels");
  LogReportLine("  class %s", SectionsClassName(model->GetName()).Data());
  LogReportLine("    \"%s\",", sel.GetName().Data() ? sel.GetName().Data() : "");
  return true;
}

// Works on a copy of the name, and null gives an empty result. For example "my house(2).v1.p3d" is
// cut at its first dot to "my house(2)" and then becomes "my_house_2_".
RString SectionsClassName(const char *modelName) {
  std::string title(FileNamePart(std::string_view(modelName ? modelName : "")));
  const size_t dot = title.find('.');
  if (dot != std::string::npos) title.resize(dot);
  // strchr would also match a terminating zero, but a title taken from a C string holds none.
  for (char &c : title)
    if (std::strchr(" -/()", c)) c = '_';
  return RString(title.c_str());
}

// ---- the base ----------------------------------------------------------------------------

AnimationSectionBase::AnimationSectionBase() {
  // Unbound has to be -1, since 0 is a valid selection index.
  std::fill(std::begin(_selection), std::end(_selection), -1);
  std::fill(std::begin(_initCount), std::end(_initCount), 0);
}

AnimationSectionBase::~AnimationSectionBase() = default;

// The derived classes return their own pair of names. Here the call is reported and yields null,
// which a caller holding only a base pointer must expect.
const RStringB *AnimationSectionBase::GetSelectionNames() const {
  FailedCheck(SectionAnimationFile, SectionLineNoDef, "No def");
  return nullptr;
}

// Finds the selection again and overwrites the stored index without touching the binding count. A
// level the model does not have is stored as -1.
void AnimationSectionBase::BindSelection(const LODShape *model, int level, const char *name, const char *altName) {
  if (!IsLevel(level)) return;
  _selection[level] = SectionFindSelection(model, level, name, altName);
}

// The count goes up before CheckSections runs, because that method asserts through CheckBound that
// the level is already bound.
void AnimationSectionBase::InitLevel(const LODShape *model, int level, const char *name, const char *altName) {
  if (!IsLevel(level)) return;
  // The increment sits inside the condition and must run whether or not the check passes. A count
  // of 0 becomes 1 and passes, while -1 becomes 0 and is reported.
  if (!(++_initCount[level] > 0)) FailedAssertion(SectionAnimationFile, SectionLineInitCount, "++_initCount[level]>0");
  BindSelection(model, level, name, altName);
  CheckSections(model, level, name, altName);
}

// Mirrors InitLevel: a count of 1 drops to 0 quietly, while 0 drops to -1 and is reported as one
// unbinding too many.
void AnimationSectionBase::DeinitLevel(const LODShape *, int level) {
  if (!IsLevel(level)) return;
  if (!(--_initCount[level] >= 0)) FailedAssertion(SectionAnimationFile, SectionLineDeinitCount, "--_initCount[level]>=0");
  // From here CoveredSections returns null for the level, so later changes to it do nothing.
  _selection[level] = -1;
}

// Indexes the counts without a range test, so callers must have passed IsLevel first.
void AnimationSectionBase::CheckBound(int level) const {
  if (!(_initCount[level] > 0)) FailedAssertion(SectionAnimationFile, SectionLineBound, "_initCount[level]>0");
}

// The searched name is not needed, since the report reads the name from the selection that was
// found. An unbound level has nothing to check and returns early.
void AnimationSectionBase::CheckSections(const LODShape *model, int level, const char *, const char *altName) const {
  if (!IsLevel(level)) return;
  CheckBound(level);
  const int selection = _selection[level];
  const Shape *shape = selection >= 0 ? model->LevelShape(level) : nullptr;
  if (!shape) return;
  // The alternative is added only after the missing entry was printed, so it continues that list
  // of names.
  if (ReportSelectionMissingInConfig(model, *shape, selection) && altName && *altName)
    LogDeveloperLine("\"%s\",", altName);
}

// Callers must test the returned pointer and not the shape: the shape can be set while the result
// is null, but a non-null result guarantees a non-null shape.
const Buffer<int> *AnimationSectionBase::CoveredSections(const LODShape *model, int level, const Shape *&shape) const {
  shape = nullptr;
  // IsLevel has to come first, as it protects the array access that follows it.
  if (!IsLevel(level) || _selection[level] < 0 || level >= model->NLevels()) return nullptr;
  shape = model->LevelShape(level);
  return SectionSelectionSections(shape, _selection[level]);
}

// The body lives in this source file, so the template can be used only by code here. A class in
// another file would have to go through one of the ordinary methods.
template <class Change>
void AnimationSectionBase::ChangeSections(AnimationContext &context, const LODShape *model, int level,
                                          Change change) const {
  const Shape *shape = nullptr;
  const Buffer<int> *sections = CoveredSections(model, level, shape);
  if (!sections) return;
  // The copy must come before the loop, because the entries changed below are the context's own
  // and the model's sections stay as they were.
  context.CopySections(*shape);
  for (int i = 0; i < sections->Size(); ++i) {
    const int s = (*sections)[i];
    // The change receives the position in the selection, not the section index. If sections 4 and
    // 7 are covered, section 7 arrives with position 1, which is also its place in the kept
    // textures.
    if (s >= 0 && s < context.NSections()) change(context.Section(s), i);
  }
}

// Adds one bit and leaves the section's other special flags alone, so hiding twice equals hiding
// once.
void AnimationSectionBase::Hide(AnimationContext &context, const LODShape *model, int level) const {
  if (!IsLevel(level)) return;
  CheckBound(level);
  ChangeSections(context, model, level,
                 [](SectionProperties &section, int) { section.SetSpecial(section.Special() | SectionFlags::IsHidden); });
}

// Masks out the same bit that Hide sets and keeps the rest of the flags.
void AnimationSectionBase::Unhide(AnimationContext &context, const LODShape *model, int level) const {
  if (!IsLevel(level)) return;
  CheckBound(level);
  ChangeSections(context, model, level,
                 [](SectionProperties &section, int) { section.SetSpecial(section.Special() & ~SectionFlags::IsHidden); });
}

// The pointer is not tested here, so null reaches the sections as given.
void AnimationSectionBase::SetTexture(AnimationContext &context, const LODShape *model, int level,
                                      Texture *texture) const {
  if (!IsLevel(level)) return;
  CheckBound(level);
  ChangeSections(context, model, level, [texture](SectionProperties &section, int) { section.SetTexture(texture); });
}

void AnimationSectionBase::SetMaterial(AnimationContext &context, const LODShape *model, int level,
                                       TexMaterial *material) const {
  if (!IsLevel(level)) return;
  CheckBound(level);
  ChangeSections(context, model, level,
                 [material](SectionProperties &section, int) { section.SetMaterial(material); });
}

// Reads the model's level and not a context, so a texture given through SetTexture does not show
// up here. The first level with a covered section decides: if that section index is out of range
// the answer is null, and higher levels are not tried.
Texture *AnimationSectionBase::GetTexture(const LODShape *model) const {
  for (int level = 0; level < MaxLODLevels; ++level) {
    const Shape *shape = nullptr;
    const Buffer<int> *sections = CoveredSections(model, level, shape);
    if (!sections || sections->Size() == 0) continue;
    const int s = (*sections)[0];
    return s >= 0 && s < shape->NSections() ? shape->GetSection(s).GetTexture() : nullptr;
  }
  return nullptr;
}

// Searches as GetTexture does, and likewise does not see a material set in a context.
TexMaterial *AnimationSectionBase::GetMaterial(const LODShape *model) const {
  for (int level = 0; level < MaxLODLevels; ++level) {
    const Shape *shape = nullptr;
    const Buffer<int> *sections = CoveredSections(model, level, shape);
    if (!sections || sections->Size() == 0) continue;
    const int s = (*sections)[0];
    return s >= 0 && s < shape->NSections() ? shape->GetSection(s).GetMaterial() : nullptr;
  }
  return nullptr;
}

// ---- named sections ----------------------------------------------------------------------

void AnimationSection::SetSelection(const char *name, const char *altName) {
  // Only the names change here. A level that is already bound keeps its selection until InitLevel
  // looks it up again.
  _names[0] = SectionLowerName(name);
  _names[1] = SectionLowerName(altName);
  _configured = true;
}

void AnimationSection::InitLevel(const LODShape *model, int level) {
  InitLevel(model, level, _names[0].Data() ? _names[0].Data() : "", _names[1].Data() ? _names[1].Data() : "");
}

// ---- animated textures -------------------------------------------------------------------

void AnimationAnimatedTexture::SetSelection(const char *name, const char *altName) {
  // Indices found under the old names mean nothing for the new ones, so no level has a selection
  // again until InitLevel runs.
  std::fill(std::begin(_selection), std::end(_selection), -1);
  _names[0] = SectionLowerName(name);
  _names[1] = SectionLowerName(altName);
  _configured = true;
}

void AnimationAnimatedTexture::InitLevel(const LODShape *model, int level) {
  if (!IsLevel(level)) return;
  // The base call must come first, since CoveredSections below reads the selection it stores.
  AnimationSectionBase::InitLevel(model, level, SectionNameText(_names[0]), SectionNameText(_names[1]));
  // Cleared before the early return, so a selection that is no longer found leaves no textures of
  // an earlier binding behind.
  _textures[level].Clear();
  const Shape *shape = nullptr;
  const Buffer<int> *sections = CoveredSections(model, level, shape);
  if (!sections) return;
  ShapeUsedLock lock(model, level);
  // There is one entry per covered section, with null for an index out of range. Skipping such
  // entries would shift the later ones away from the positions ChangeSections reports.
  _textures[level].Resize(sections->Size());
  for (int i = 0; i < sections->Size(); ++i) {
    const int s = (*sections)[i];
    _textures[level][i] = s >= 0 && s < shape->NSections() ? shape->GetSection(s).GetTexture() : nullptr;
  }
}

void AnimationAnimatedTexture::DeinitLevel(const LODShape *model, int level) {
  if (!IsLevel(level)) return;
  _textures[level].Clear();
  AnimationSectionBase::DeinitLevel(model, level);
}

// The level is not tested, so callers ask only after CoveredSections has accepted it. A position
// beyond the kept list gives null, which they treat as a section to leave alone.
Texture *AnimationAnimatedTexture::Kept(int level, int position) const {
  const RefArray<Texture> &kept = _textures[level];
  return position >= 0 && position < kept.Size() ? kept[position].GetRef() : nullptr;
}

// Frames are taken from the texture kept at binding and not from the context, whose section may
// already show a single frame. Frame 5 of a four-frame texture changes nothing, so textures of
// different lengths can share a selection.
void AnimationAnimatedTexture::SetTextureFrame(AnimationContext &context, const LODShape *model, int level,
                                               int frame) const {
  if (frame < 0) return;
  ChangeSections(context, model, level, [&](SectionProperties &section, int i) {
    Texture *texture = Kept(level, i);
    if (texture && texture->AnimationLength() > frame) section.SetTexture(texture->GetAnimationFrame(frame));
  });
}

// Follows SetTextureFrame except for the last call, which may give a different frame from the one
// asked for.
void AnimationAnimatedTexture::SetTextureFrameLoaded(AnimationContext &context, const LODShape *model, int level,
                                                     int frame) const {
  if (frame < 0) return;
  ChangeSections(context, model, level, [&](SectionProperties &section, int i) {
    Texture *texture = Kept(level, i);
    if (texture && texture->AnimationLength() > frame) section.SetTexture(texture->GetReadyFrame(frame));
  });
}

// Splits the phase into n equal parts. With four frames, 0.6 gives 0.6 * 4 - 0.5 = 1.9, which
// rounds to frame 2, the one that covers 0.5 to 0.75.
void AnimationAnimatedTexture::SetTexturePhase(AnimationContext &context, const LODShape *model, int level,
                                               float phase) const {
  ChangeSections(context, model, level, [&](SectionProperties &section, int i) {
    Texture *texture = Kept(level, i);
    const int n = texture ? texture->AnimationLength() : 0;
    // Also catches a missing texture, for which n is 0; the clamp below needs an upper bound of at
    // least 0.
    if (n <= 1) return;
    // A phase outside 0 to 1 stays on the first or last frame.
    const int frame = std::clamp(RoundToInt(phase * float(n) - 0.5f), 0, n - 1);
    section.SetTexture(texture->GetAnimationFrame(frame));
  });
}

// Answers true when there is nothing to wait for: an unbound level, a negative frame or a texture
// too short for it. In those cases SetTextureFrame changes nothing either.
bool AnimationAnimatedTexture::AreFramesReady(const LODShape *model, int level, int frame) const {
  const Shape *shape = nullptr;
  const Buffer<int> *sections = CoveredSections(model, level, shape);
  if (!sections || frame < 0) return true;
  for (int i = 0; i < sections->Size(); ++i) {
    Texture *texture = Kept(level, i);
    if (texture && frame < texture->AnimationLength() && !texture->IsFrameLoaded(frame)) return false;
  }
  return true;
}

bool AnimationAnimatedTexture::PrepareFrames(const LODShape *model, int level, float z) const {
  const Shape *shape = nullptr;
  const Buffer<int> *sections = CoveredSections(model, level, shape);
  if (!sections) return true;
  bool ready = true;
  const void *previous = nullptr;
  for (int i = 0; i < sections->Size(); ++i) {
    Texture *texture = Kept(level, i);
    const int s = (*sections)[i];
    if (!texture || s < 0 || s >= shape->NSections()) continue;
    // Sections after one with the same animated texture add nothing.
    const void *animation = texture->GetAnimation() ? static_cast<const void *>(texture->GetAnimation()) : texture;
    // Compares with the preceding animation only. For textures A, A, B, A the second is skipped,
    // but the last is prepared again.
    if (animation == previous) continue;
    previous = animation;
    const float area = shape->GetSection(s).GetAreaOTex(0);
    for (int f = 0; f < texture->AnimationLength(); ++f) {
      Texture *frame = texture->GetAnimationFrame(f);
      // The loop goes on after a frame that is not ready, so that the remaining frames are
      // requested in the same call.
      if (frame && !frame->PrepareForArea(area, z, 0, nullptr)) ready = false;
    }
  }
  return ready;
}

// Stops at the first level that is both bound and locked, so the result says nothing about the
// levels after it.
bool AnimationAnimatedTexture::PrepareFramesAnyLevel(const LODShape *model, float z) const {
  for (int level = 0; level < MaxLODLevels && level < model->NLevels(); ++level)
    if (_selection[level] >= 0 && model->IsLevelLocked(level)) return PrepareFrames(model, level, z);
  return true;
}

// ---- texture-coordinate offsets ------------------------------------------------------------

AnimationUV::AnimationUV() { std::fill(std::begin(_selection), std::end(_selection), -1); }

void AnimationUV::SetSelection(const char *name) {
  _names[0] = SectionLowerName(name);
  _names[1] = RStringB("");
  std::fill(std::begin(_selection), std::end(_selection), -1);
}

// Software models get copies of their coordinates, while skeletal ones get new materials in the
// model itself. For other animation types only the selection is bound.
void AnimationUV::InitLevel(LODShape *model, int level) {
  if (level < 0 || level >= MaxLODLevels || level >= model->NLevels()) return;
  // Held to the end of the method, because the shape, its faces and its sections are used
  // throughout.
  ShapeUsedLock lock(model, level);
  Shape *shape = lock.GetShape();
  _selection[level] = SectionFindSelection(model, level, SectionNameText(_names[0]), SectionNameText(_names[1]));
  const Buffer<int> *sections = SectionSelectionSections(shape, _selection[level]);
  if (!sections) return;
  ReportSelectionMissingInConfig(model, *shape, _selection[level]);
  if (model->_animationType == AnimTypeSoftware) {
    const FaceData &faces = shape->Faces();
    const UVCompression &uv = shape->TexCoord(0);
    // Emptied first so that a second call replaces the values instead of appending to them.
    _u[level].Clear();
    _v[level].Clear();
    for (int i = 0; i < sections->Size(); ++i) {
      const int s = (*sections)[i];
      if (s < 0 || s >= shape->NSections()) continue;
      const ShapeSection &section = shape->GetSection(s);
      const bool textured = section.GetTexture() != nullptr;
      // Faces vary in length, so the offset must move on through Next and not by one.
      for (int o = section.beg; o < section.end && o < faces.End(); o = faces.Next(o)) {
        const FaceView face = faces[o];
        for (int k = 0; k < face.N(); ++k) {
          const int vertex = face.GetVertex(k);
          // Values are stored per face corner, not per vertex: a quad and a triangle add seven,
          // even where they share vertices. A corner without usable coordinates adds zero, which
          // keeps the later corners in place.
          const bool known = textured && vertex < shape->NVertex();
          _u[level].Add(known ? uv.GetU(vertex) : 0.0f);
          _v[level].Add(known ? uv.GetV(vertex) : 0.0f);
        }
      }
    }
    return;
  }
  if (model->_animationType != AnimTypeSkeletal) return;
  // The selection stays bound on such a level although no material is replaced, so UVOffset
  // repeats this test.
  if (model->IsShadowVolumeLevel(level)) {
    LogReportLine("Warning: Shadow volume '%s' has got irrelevant selection '%s'", model->GetName(),
                  SectionNameText(_names[0]));
    return;
  }
  for (int i = 0; i < sections->Size(); ++i) {
    const int s = (*sections)[i];
    if (s < 0 || s >= shape->NSections()) continue;
    ShapeSection &section = shape->GetSection(s);
    TexMaterial *material = section.GetMaterial();
    Ref<TexMaterial> copy;
    if (material) {
      // A material called "wall" gives "$wall_UVChange", which keeps the name apart from that of
      // its source.
      const std::string name = std::string("$") + SectionNameText(material->GetName()) + "_UVChange";
      copy = new TexMaterialUVChange(TexMaterialKey(RStringB(name.c_str()), material->GetType()), material);
    } else {
      // A section without a material gets a plain one to wrap, so that it can carry an offset too.
      Ref<TexMaterial> plain = new TexMaterial;
      copy = new TexMaterialUVChange(TexMaterialKey(RStringB("$Default_UVChange")), plain);
    }
    section.SetMaterial(copy);
  }
}

void AnimationUV::UVOffset(const LODShape *model, float u, float v, int level) {
  if (level < 0 || level >= MaxLODLevels || _selection[level] < 0) return;
  if (model->_animationType == AnimTypeSoftware) {
    FailedCheck(SectionAnimationFile, SectionLineUVOffset, "AnimTypeSoftware unexpected in AnimationUV::UVOffset");
    return;
  }
  if (model->_animationType != AnimTypeSkeletal || model->IsShadowVolumeLevel(level)) return;
  ShapeUsedLock lock(model, level);
  const Buffer<int> *sections = SectionSelectionSections(lock.GetShape(), _selection[level]);
  if (!sections) return;
  Shape *shape = lock.GetShape();
  for (int i = 0; i < sections->Size(); ++i) {
    const int s = (*sections)[i];
    if (s < 0 || s >= shape->NSections()) continue;
    // The cast gives null for a missing material as well as for another kind, and both are
    // skipped. The offset goes into the level's own material, so it is shared by the objects drawn
    // with that level.
    if (auto *material = dynamic_cast<TexMaterialUVChange *>(shape->GetSection(s).GetMaterial()))
      material->SetUVOffset(u, v);
  }
}

// Materials that InitLevel put into a skeletal model are left in place. Their levels have no
// stored coordinates, so clearing does nothing there.
void AnimationUV::DeinitLevel(const LODShape *, int level) {
  if (level < 0 || level >= MaxLODLevels) return;
  _u[level].Clear();
  _v[level].Clear();
}

void AnimationUV::Restore(const LODShape *model, int level) {
  if (level < 0 || level >= MaxLODLevels || _selection[level] < 0) return;
  if (model->_animationType == AnimTypeSoftware)
    FailedCheck(SectionAnimationFile, SectionLineUVRestore, "AnimTypeSoftware unexpected in AnimationUV::Restore");
}
