// One level of a model: construction, memory, faces and sections, section
// checks and ordering, level-wide settings, clip flags, planes and colours.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/vertexDeclarations.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {
// Hints cover bits 8 to 27 of the clip flags; the low byte and the top four bits are masked off.
constexpr uint32_t HintMask = 0x0FFFFF00;
const char *const SectionsExist = "NFaces()==0 || NSections()>0";
} // namespace

Shape::Shape() = default;

// The copy shares no proxy objects with its source, as each is cloned. The face offset table and
// the load source are not in the copied set, so BuildFaceOffsets has to run again before the table
// is used on the copy.
Shape::Shape(const Shape &src, bool copyPhases, bool copySelections, bool copyVertexExtras)
    : VertexTable(src, copyVertexExtras, true), _face(src._face), _sections(src._sections),
      _vertexDeclaration(src._vertexDeclaration), _materialRenderBits(src._materialRenderBits),
      _vertexDeclarationValid(src._vertexDeclarationValid), _shadersSupported(src._shadersSupported),
      _canInstance(src._canInstance), _faceProperties(src._faceProperties), _plane(src._plane),
      _textures(src._textures), _pointToVertex(src._pointToVertex), _vertexToPoint(src._vertexToPoint),
      _namedProperties(src._namedProperties), _colorTop(src._colorTop), _color(src._color),
      _special(src._special), _planesValid(src._planesValid) {
  if (copyPhases) _phases = src._phases;
  if (copySelections) _namedSel = src._namedSel;
  // Null proxies are skipped, so later ones can have a lower index in the copy than in the source.
  for (int i = 0; i < src._proxies.Size(); ++i)
    if (src._proxies[i]) _proxies.Add(Ref<ProxyObject>(new ProxyObject(*src._proxies[i])));
}

Shape::~Shape() {
  // A level whose geometry the shape bank may drop leaves the bank's list.
  if (IsInList())
    if (ShapeBank *bank = GShapesIfAlive()) bank->ForgetGeometry(this);
}

// Arrays are charged by allocated capacity rather than by used elements, which is why Compact can
// lower the figure without removing data.
double Shape::GetMemoryUsed() const {
  double total = VertexTable::GetMemoryUsed();
  total += double(_face.Capacity()) + 36.0 * _sections.MaxSize();
  total += 20.0 * _faceProperties.MaxSize() + 16.0 * _plane.MaxSize() + 4.0 * _textures.MaxSize();
  total += 2.0 * (_pointToVertex.MaxSize() + _vertexToPoint.MaxSize());
  if (_faceIndexToOffset) total += _faceIndexToOffset->GetMemoryUsed();
  total += 92.0 * _namedSel.MaxSize();
  for (int i = 0; i < _namedSel.Size(); ++i) total += _namedSel[i].GetMemoryUsed();
  total += 8.0 * _namedProperties.MaxSize() + 16.0 * _phases.MaxSize() + 4.0 * _proxies.MaxSize();
  return total;
}

// The counter is chosen by scope, as in the lock methods. A level with no load source has nothing
// to load again from and counts as locked.
bool Shape::IsLoadLocked() const {
  if (!_loadSource) return true;
  bool inScope = GEngine && GEngine->IsInCBScope();
  return _geometryLocked[inScope ? 1 : 0] > 0;
}

int32_t Shape::GetMemoryEstimate(bool withFaces) const {
  uint32_t total = uint32_t(EstimateMemory(withFaces));
  if (withFaces) total += uint32_t(_face.Capacity()) + 36u * uint32_t(_sections.MaxSize());
  // Together with the 536 added at the end, the fixed part comes to 284. The arithmetic is
  // unsigned, so a total that dips below zero here wraps and is brought back by the later
  // additions.
  total -= 252;
  total += 4u * uint32_t((_faceIndexToOffset ? _faceIndexToOffset->Size() : 0) + _textures.MaxSize());
  total += 92u * uint32_t(_namedSel.MaxSize());
  for (int i = 0; i < _namedSel.Size(); ++i) total += uint32_t(_namedSel[i].GetMemoryUsed());
  total += 16u * uint32_t(_plane.MaxSize()) + 20u * uint32_t(_faceProperties.MaxSize());
  total += 2u * uint32_t(_pointToVertex.MaxSize() + _vertexToPoint.MaxSize());
  total += 8u * uint32_t(_namedProperties.MaxSize()) + 16u * uint32_t(_phases.MaxSize());
  total += 4u * uint32_t(_proxies.MaxSize()) + 536u;
  return int32_t(total);
}

// Dropping the load source and zeroing both counters go together, since the lock methods ignore a
// level that has no source. The body does not reset _proxies, _buffer or _special.
void Shape::Clear() {
  _loadSource.reset();
  _geometryLocked[0] = _geometryLocked[1] = 0;
  _plane.Clear();
  _planesValid = false;
  _textures.Clear();
  _namedSel.Clear();
  _namedProperties.Clear();
  _phases.Clear();
  ClearFaces();
  _faceProperties.Clear();
  _textureAreas.Clear();
  ClearTextureAreas();
  VertexTable::Clear();
}

// The point and vertex maps go along with the selections. With no selections left, AddSection
// accepts sections again.
void Shape::ClearSelections() {
  _namedSel.Clear();
  _pointToVertex.Clear();
  _vertexToPoint.Clear();
}

// Reallocating to the current size trims spare capacity; element values and indices stay as they
// were.
void Shape::Compact() {
  VertexTable::Compact();
  _face.Compact();
  _namedSel.Realloc(_namedSel.Size());
  _namedProperties.Realloc(_namedProperties.Size());
  _phases.Realloc(_phases.Size());
  _textures.Realloc(_textures.Size());
}

// ---- faces and sections ----------------------------------------------------------------

void Shape::SetFaces(const FaceData &faces, const AutoArray<ShapeSection> &sections) {
  _face = faces;
  _sections = sections;
  // The table holds offsets into the old face data. BuildFaceOffsets compares only the face count,
  // so a stale table of equal length would otherwise be kept.
  _faceIndexToOffset.Free();
  InvalidateSections();
}

// Takes over the storage of both arguments, so the caller must not rely on their contents
// afterwards.
void Shape::SetFaces(FaceData &&faces, AutoArray<ShapeSection> &&sections) {
  _face = std::move(faces);
  _sections = std::move(sections);
  _faceIndexToOffset.Free();
  InvalidateSections();
}

void Shape::ClearFaces() {
  _face.Clear();
  _sections.Clear();
  _faceIndexToOffset.Free();
  InvalidateSections();
}

// The result is the index of the stored properties, not the face's offset. No section is made, so
// a caller that needs sections has to add them separately.
int Shape::AddFace(FaceView face, const SectionProperties &properties) {
  _face.Add(face);
  return _faceProperties.Add(properties);
}

void Shape::AddSection(const ShapeSection &section) {
  // Selections refer to sections by index, so the list may not grow while any exist; the call is
  // reported and changes nothing.
  if (_namedSel.Size() > 0) {
    FailedCheck(ShapeSource::File, ShapeSource::LineAddSection, "AddSection no longer supports selections");
    return;
  }
  _sections.Add(section);
  InvalidateSections();
}

void Shape::AddFaceWithSection(FaceView face, const SectionProperties &properties) {
  // Sections address faces by offset in the half-open range beg to end, so the new section runs
  // from the offset Add returned up to the new end of the data.
  int beg = _face.Add(face);
  ShapeSection section(properties, beg, _face.End());
  // Both areas are marked as not computed, as no texture area has been worked out for the new
  // section yet.
  section.SetAreaOTex(0, SectionProperties::AreaNotComputed);
  section.SetAreaOTex(1, SectionProperties::AreaNotComputed);
  _sections.Add(section);
  InvalidateSections();
}

// Replaces all sections by one that spans from offset 0 to the end, so it has to be called after
// the last face is added.
void Shape::SetSingleSection(const SectionProperties &properties) {
  _sections.Clear();
  ShapeSection section(properties, 0, _face.End());
  section.SetAreaOTex(0, SectionProperties::AreaNotComputed);
  section.SetAreaOTex(1, SectionProperties::AreaNotComputed);
  _sections.Add(section);
  InvalidateSections();
}

void Shape::BuildFaceOffsets() {
  // A table with as many entries as there are faces is taken as current. Code that moves or
  // replaces faces must therefore free it.
  if (_faceIndexToOffset && _faceIndexToOffset->Size() == NFaces()) return;
  _faceIndexToOffset = new Buffer<int32_t>(NFaces());
  int i = 0;
  for (int o = _face.Begin(); o < _face.End(); o = _face.Next(o)) (*_faceIndexToOffset)[i++] = o;
}

// Faces differ in length, so the index is found by walking. With faces at offsets 0, 5 and 10,
// offset 5 gives 1, while 7 starts no face: the walk stops at 10 and returns -1.
int Shape::FaceIndexFromOffset(int offset) const {
  int i = 0;
  for (int o = _face.Begin(); o < _face.End(); o = _face.Next(o), ++i) {
    if (o == offset) return i;
    if (o > offset) break;
  }
  return -1;
}

// Returns at the first fault it finds, after logging it. A level without faces skips the offset
// and section checks and has only its clip flags checked.
bool Shape::VerifyStructure() const {
  if (NFaces() > 0) {
    int size = _face.Size();
    if (_faceIndexToOffset) {
      for (int i = 0; i < _faceIndexToOffset->Size(); ++i) {
        int o = (*_faceIndexToOffset)[i];
        if (o < 0 || o >= size) {
          LogReportLine("_faceIndexToOffset[i] invalid");
          return false;
        }
      }
    }
    auto checkSection = [&](const ShapeSection &ss) {
      if (ss.beg < 0 || ss.beg >= size) {
        LogReportLine("ss.beg invalid");
        return false;
      }
      // The end is exclusive and so may equal the size, whereas a beginning at the size would name
      // no face.
      if (ss.end < 0 || ss.end > size) {
        LogReportLine("ss.end invalid");
        return false;
      }
      return true;
    };
    for (int i = 0; i < _sections.Size(); ++i)
      if (!checkSection(_sections[i])) return false;
    // The last section has to reach the end of the face data, or the trailing faces would belong
    // to no section.
    if (_sections.Size() > 0 && _sections[_sections.Size() - 1].end != size) {
      LogReportLine("Final section offset incorrect");
      return false;
    }
    for (int s = 0; s < _namedSel.Size(); ++s) {
      const Buffer<int> &list = _namedSel[s].Sections();
      for (int k = 0; k < list.Size(); ++k) {
        // An index naming no section of the level is not a section to check.
        if (list[k] < 0 || list[k] >= _sections.Size()) continue;
        if (!checkSection(_sections[list[k]])) return false;
      }
    }
  }
  return CheckClipFlags();
}

// ---- ordering ----------------------------------------------------------------------------

namespace {

// std::less gives a total order over unrelated pointers, which the plain operator does not
// promise. The order follows addresses, so it can differ from one run to the next.
template <class T>
int ObjectOrder(const T *a, const T *b) {
  if (a == b) return 0;
  return std::less<const T *>()(a, b) ? -1 : 1;
}

// The tests run in priority order, so flags 0x90, with both 0x80 and 0x10 set, give class 2 and
// not 4. Sections with none of these bits get class 1, directly after class 0.
int SectionDrawClass(uint32_t flags) {
  if (flags & 0x100000) return 0;
  if (flags & 0x80) return 2;
  if (flags & 0x40000) return 3;
  if (flags & 0x10) return 4;
  return 1;
}

// Zero means equal shaders and stage textures, not the same object; the callers then decide by
// address. Both pointers must be non-null.
int CompareMaterials(TexMaterial *a, TexMaterial *b) {
  if (int d = a->GetVertexShaderID() - b->GetVertexShaderID()) return d < 0 ? -1 : 1;
  if (int d = a->GetPixelShaderID() - b->GetPixelShaderID()) return d < 0 ? -1 : 1;
  for (int i = 0; i < TexMaterial::MaxStages; ++i)
    if (int d = ObjectOrder(a->GetStageTexture(i), b->GetStageTexture(i))) return d;
  return 0;
}

// Steps 3 and 4 of the draw order: by material, flags and texture.
int CompareByMaterial(const SectionProperties &l, const SectionProperties &r) {
  // Flags and texture are compared only within one material, so they cannot split the run of
  // sections that share it.
  if (l.GetMaterial() == r.GetMaterial()) {
    if (l.Special() != r.Special()) return l.Special() < r.Special() ? -1 : 1;
    return ObjectOrder(l.GetTexture(), r.GetTexture());
  }
  // Content is compared only when both sides have a material. If one is null, the pointer order
  // below decides.
  if (l.GetMaterial() && r.GetMaterial())
    if (int d = CompareMaterials(l.GetMaterial(), r.GetMaterial())) return d;
  return ObjectOrder(l.GetMaterial(), r.GetMaterial());
}

int CompareForDraw(const SectionProperties &l, int li, const SectionProperties &r, int ri) {
  bool lastL = (l.Special() & SectionFlags::DrawLast) != 0, lastR = (r.Special() & SectionFlags::DrawLast) != 0;
  if (lastL != lastR) return lastL ? 1 : -1;
  // Sections marked DrawLast go behind all others and keep their relative order. If sections 0 and
  // 2 of three are marked, the result is 1, 0, 2.
  if (lastL) return li < ri ? -1 : li > ri ? 1 : 0;
  int cl = SectionDrawClass(l.Special()), cr = SectionDrawClass(r.Special());
  if (cl != cr) return cl < cr ? -1 : 1;
  return CompareByMaterial(l, r);
}

} // namespace

// Sorts section indices, then rebuilds the face data and the section offsets in that order. Faces
// outside every section are not copied, so the sections must cover all faces beforehand.
template <class Compare>
void Shape::SortSectionsWith(Compare compare) {
  int n = _sections.Size();
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[size_t(i)] = i;
  // The comparison reads _sections through the indices, so the array must stay untouched until
  // sorting is done. Stability keeps equal sections in their old order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
  FaceData faces;
  faces.Reserve(_face.Size());
  AutoArray<ShapeSection> sections;
  sections.Realloc(n);
  bool moved = false;
  for (int k = 0; k < n; ++k) {
    const ShapeSection &old = _sections[order[size_t(k)]];
    moved |= order[size_t(k)] != k;
    ShapeSection s = old;
    // The offsets are taken from the new data: a section of length 12 that moves to the front
    // becomes 0 to 12, wherever it was before.
    s.beg = faces.End();
    faces.AppendRange(_face, old.beg, old.end);
    s.end = faces.End();
    sections.Add(s);
  }
  // If no section changed place the rebuilt copies are dropped, and the offset table and planes
  // stay in use.
  if (!moved) return;
  _face = faces;
  _sections = sections;
  _faceIndexToOffset.Free();
  // Faces moved: per-face planes follow their faces again.
  if (_plane.Size() > 0) {
    // Planes are stored by face index, so once faces have moved each one is computed again from
    // its face.
    _plane.Resize(NFaces());
    _planesValid = true;
    CalculatePlanes(true);
  }
  InvalidateSections();
}

// Orders sections by DrawLast, then by draw class, then by material. Faces without any section are
// reported, but the call goes on.
void Shape::SortSections() {
  if (NFaces() != 0 && NSections() == 0)
    FailedAssertion(ShapeSource::File, ShapeSource::LineSectionsExist, SectionsExist);
  SortSectionsWith([&](int a, int b) { return CompareForDraw(_sections[a], a, _sections[b], b); });
}

// Uses the material order alone, so draw classes and the DrawLast flag have no separate influence
// here.
void Shape::SortSectionsByMaterial() {
  if (NFaces() != 0 && NSections() == 0)
    FailedAssertion(ShapeSource::File, ShapeSource::LineSectionsExist, SectionsExist);
  SortSectionsWith([&](int a, int b) { return CompareByMaterial(_sections[a], _sections[b]); });
}

// Joins runs of equal neighbours from start onwards; a negative start counts as 0 and one past the
// end does nothing. Equal sections that are not adjacent stay apart, so sorting first lets more of
// them join.
void Shape::MergeSections(int start) {
  if (NFaces() != 0 && NSections() == 0)
    FailedAssertion(ShapeSource::File, ShapeSource::LineSectionsExist, SectionsExist);
  if (start < 0) start = 0;
  if (start >= _sections.Size()) return;
  AutoArray<ShapeSection> merged;
  for (int i = 0; i < start; ++i) merged.Add(_sections[i]);
  merged.Add(_sections[start]);
  for (int i = start + 1; i < _sections.Size(); ++i) {
    ShapeSection &last = merged[merged.Size() - 1];
    // Only the end is moved, which relies on each section beginning where the previous one ended.
    if (last.IsEqual(_sections[i])) last.end = _sections[i].end;
    else merged.Add(_sections[i]);
  }
  merged.Realloc(merged.Size());
  // The count must be compared before _sections is replaced. An equal count means nothing was
  // joined.
  if (merged.Size() != _sections.Size()) InvalidateSections();
  _sections = merged;
}

// Appends a merged version of sections beg to end behind the existing ones, which stay in place,
// and returns how many were added. The range is clamped, and an empty one gives 0.
int Shape::AppendReducedSections(int beg, int end) {
  beg = std::max(beg, 0);
  end = std::min(end, _sections.Size());
  if (beg >= end) return 0;
  AutoArray<ShapeSection> reduced;
  reduced.Add(_sections[beg]);
  for (int i = beg + 1; i < end; ++i) {
    ShapeSection &last = reduced[reduced.Size() - 1];
    const ShapeSection &next = _sections[i];
    // Sections join only if they also touch. With 0-4, 4-8 and 8-12, where the first two have
    // equal properties, the result is 0-8 and 8-12.
    if (last.end == next.beg && last.IsEqual(next))
      last.end = next.end;
    else
      reduced.Add(next);
  }
  // Nothing is appended unless merging saved at least one section, so 0 also tells the caller to
  // use the original range.
  if (reduced.Size() >= end - beg) return 0;
  _sections.Reserve(_sections.Size() + reduced.Size(), _sections.Size() + reduced.Size());
  for (int i = 0; i < reduced.Size(); ++i) _sections.Add(reduced[i]);
  InvalidateSections();
  return reduced.Size();
}

// Compares each section with all earlier ones, so sections sharing a texture end up with matching
// clamp bits even when they are not neighbours.
void Shape::UnifyClamping() {
  for (int i = 0; i < _sections.Size(); ++i) {
    for (int j = 0; j < i; ++j) {
      ShapeSection &a = _sections[i], &b = _sections[j];
      if (a.GetTexture() != b.GetTexture()) continue;
      // A pair keeps the clamp bits both have: two bits against one of them leave that one. With
      // no common bit both get the default.
      uint32_t c = a.Special() & b.Special() & SectionFlags::ClampMask;
      if (c == 0) c = SectionFlags::ClampDefault;
      a.SetSpecial((a.Special() & ~SectionFlags::ClampMask) | c);
      b.SetSpecial((b.Special() & ~SectionFlags::ClampMask) | c);
    }
  }
}

// Collects the vertex components needed by all sections and takes the first declaration that
// supplies every one. The table order therefore decides between several that fit.
void Shape::CalculateVertexDeclaration() {
  _vertexDeclarationValid = true;
  uint32_t bits = 0;
  for (int i = 0; i < _sections.Size(); ++i) {
    TexMaterial *m = _sections[i].GetMaterial();
    // A section without a material counts as drawn with the basic vertex shader.
    bits |= m ? m->VertexComponents() : VertexShaderComponents(VSBasic);
  }
  if (_sections.Size() == 0 || bits == 0) {
    _vertexDeclaration = DefaultVertexDeclaration;
    return;
  }
  for (int d = 0; d < NVertexDeclarations; ++d) {
    // A declaration may supply more than is needed: required bits 011 accept 111 but not 001.
    if ((VertexDeclarationComponents[d] & bits) == bits) {
      _vertexDeclaration = d;
      return;
    }
  }
  LogReportLine("Warning: There is not a vertex declaration available to represent the shape. Using the default.");
  _vertexDeclaration = DefaultVertexDeclaration;
}

void Shape::CalculateMaterialSettings() {
  // One unsupported vertex shader is enough to clear the flag. Without an engine nothing can be
  // asked, so the flag stays true.
  _shadersSupported = true;
  for (int i = 0; i < _sections.Size(); ++i) {
    TexMaterial *m = _sections[i].GetMaterial();
    int32_t vs = m ? m->GetVertexShaderID() : int32_t(VSBasic);
    if (GEngine && !GEngine->IsVertexShaderSupported(vs)) {
      _shadersSupported = false;
      break;
    }
  }
  _materialRenderBits = 0;
  for (int i = 0; i < _sections.Size() && GEngine; ++i)
    if (TexMaterial *m = _sections[i].GetMaterial()) _materialRenderBits |= GEngine->GetMaterialRenderBits(*m);
  bool manyLevels = false;
  // Material detail levels matter only above 16 sections; up to that number they do not prevent
  // instancing.
  if (_sections.Size() > 16) {
    for (int i = 0; i < _sections.Size() && !manyLevels; ++i) {
      TexMaterial *m = _sections[i].GetMaterial();
      manyLevels = m && m->GetLodCount() > 1;
    }
  }
  bool selectionSections = false;
  for (int i = 0; i < _namedSel.Size() && !selectionSections; ++i) selectionSections = _namedSel[i].NeedsSections();
  // Instancing is only ever switched off here, so an earlier false survives a new calculation.
  if (manyLevels || selectionSections) _canInstance = false;
}

// Faces of one material are ordered by flags, texture and finally position, which keeps the result
// repeatable for otherwise equal faces. Different materials are separated by content and then by
// address.
int CompareFaceRecords(const FaceSortRecord &l, const FaceSortRecord &r) {
  const SectionProperties &a = *l.properties, &b = *r.properties;
  if (a.GetMaterial() == b.GetMaterial()) {
    if (a.Special() != b.Special()) return a.Special() < b.Special() ? -1 : 1;
    if (int d = ObjectOrder(a.GetTexture(), b.GetTexture())) return d;
    return l.position < r.position ? -1 : l.position > r.position ? 1 : 0;
  }
  if (a.GetMaterial() && b.GetMaterial())
    if (int d = CompareMaterials(a.GetMaterial(), b.GetMaterial())) return d;
  return ObjectOrder(a.GetMaterial(), b.GetMaterial());
}

int CompareFaceRecordsForDraw(const FaceSortRecord &l, const FaceSortRecord &r) {
  bool lastL = (l.properties->Special() & SectionFlags::DrawLast) != 0;
  bool lastR = (r.properties->Special() & SectionFlags::DrawLast) != 0;
  if (lastL != lastR) return lastL ? 1 : -1;
  // Faces marked DrawLast are ordered by orderKey alone, so material and texture cannot regroup
  // them.
  if (lastL) return l.orderKey < r.orderKey ? -1 : l.orderKey > r.orderKey ? 1 : 0;
  return CompareFaceRecords(l, r);
}

// Returns the index of a matching record or of a newly added one. Bone lists are compared element
// by element, so 1, 2 and 2, 1 are two different records.
int ShapeSectionBuilder::FindOrAdd(const SectionProperties &properties, const AutoArray<int32_t> &bones) {
  for (int i = 0; i < _records.Size(); ++i) {
    const Record &r = _records[i];
    if (r.properties.IsDifferent(properties) || r.bones.Size() != bones.Size()) continue;
    bool same = true;
    for (int k = 0; k < bones.Size() && same; ++k) same = r.bones[k] == bones[k];
    if (same) return i;
  }
  return _records.Add(Record{properties, bones});
}

void ShapeSectionBuilder::BuildOffsets() {
  _offsets.Clear();
  const FaceData &faces = _level->Faces();
  for (int o = faces.Begin(); o < faces.End(); o = faces.Next(o)) _offsets.Add(o);
  // The extra entry closes the last face, so face i always spans entries i to i + 1; three faces
  // give four entries.
  _offsets.Add(faces.End());
}

// Decided by the vertex shader alone; a missing material or a shader outside this list gives
// false.
bool IsLitThroughMaterial(TexMaterial *material) {
  if (!material) return false;
  switch (material->GetVertexShaderID()) {
  case VSNormalMapThrough:
  case VSNormalMapSpecularThrough:
  case VSNormalMapThroughNoFade:
  case VSNormalMapSpecularThroughNoFade:
  case VSTree:
  case VSTreeNoFade:
  case VSTreePRT:
  case VSTreePRTNoFade:
    return true;
  default:
    return false;
  }
}

// ---- level-wide setters ------------------------------------------------------------------

void Shape::SetSpecial(uint32_t flags) {
  _special = flags;
  for (int i = 0; i < _sections.Size(); ++i) _sections[i].SetSpecial(flags);
}

void Shape::AddFlags(uint32_t flags) {
  _special |= flags;
  for (int i = 0; i < _sections.Size(); ++i) _sections[i].SetSpecial(_sections[i].Special() | flags);
}

void Shape::AndFlags(uint32_t mask) {
  _special &= mask;
  for (int i = 0; i < _sections.Size(); ++i) _sections[i].SetSpecial(_sections[i].Special() & mask);
}

void Shape::SetTexturesUsage() {
  for (int i = 0; i < _sections.Size(); ++i)
    if (Texture *t = _sections[i].GetTexture()) t->SetUsageHint(2);
}

namespace {

// The usage hint of textures drawn with a pixel shader; 0 for none.
int32_t ShaderUsageHint(int32_t shader) {
  switch (shader) {
  case PSGrass:
    return 200;
  case PSNormalMapThrough:
  case PSNormalMapSpecularThrough:
  case PSNormalMapThroughSimple:
  case PSNormalMapSpecularThroughSimple:
  case PSTree:
  case PSTreePRT:
    return 100;
  default:
    return 0;
  }
}

} // namespace

void Shape::SetTextureUsageByShader() {
  for (int i = 0; i < _sections.Size(); ++i) {
    TexMaterial *material = _sections[i].GetMaterial();
    if (!material) continue;
    const int32_t hint = ShaderUsageHint(material->GetPixelShaderID(0));
    // A hint of 0 means the shader has no preference, so the textures keep the hint they had.
    if (hint == 0) continue;
    if (Texture *texture = _sections[i].GetTexture()) texture->SetUsageHint(hint);
    // The material's stage textures get the same hint as the section's own texture; empty stages
    // are skipped.
    for (int stage = 0; stage < material->GetStageCount(); ++stage)
      if (Texture *texture = material->GetStageTexture(stage)) texture->SetUsageHint(hint);
  }
}

// A null material is allowed, as the other methods test for it and treat the section as having
// none.
void Shape::SetMaterialAll(TexMaterial *material) {
  for (int i = 0; i < _sections.Size(); ++i) _sections[i].SetMaterial(material);
  InvalidateSections();
}

void Shape::SetMaterialAndTextureAll(TexMaterial *material, Texture *texture) {
  for (int i = 0; i < _sections.Size(); ++i) {
    _sections[i].SetMaterial(material);
    _sections[i].SetTexture(texture);
  }
  InvalidateSections();
}

// This and the setters below write through the material pointer, so the change reaches everything
// else that holds the same material. Sections without a material are passed over.
void Shape::SetEmmisiveAll(const Color &color) {
  for (int i = 0; i < _sections.Size(); ++i)
    if (TexMaterial *m = _sections[i].GetMaterial()) m->SetEmmisive(color);
}
void Shape::SetAmbientAll(const Color &color) {
  for (int i = 0; i < _sections.Size(); ++i)
    if (TexMaterial *m = _sections[i].GetMaterial()) m->SetAmbient(color);
}
void Shape::SetDiffuseAll(const Color &color) {
  for (int i = 0; i < _sections.Size(); ++i)
    if (TexMaterial *m = _sections[i].GetMaterial()) m->SetDiffuse(color);
}
void Shape::SetForcedDiffuseAll(const Color &color) {
  for (int i = 0; i < _sections.Size(); ++i)
    if (TexMaterial *m = _sections[i].GetMaterial()) m->SetForcedDiffuse(color);
}
void Shape::SetRenderFlagAll(int bit, bool on) {
  for (int i = 0; i < _sections.Size(); ++i)
    if (TexMaterial *m = _sections[i].GetMaterial()) m->SetRenderFlag(bit, on);
}

// ---- clip flags and bounds ---------------------------------------------------------------

void Shape::RecalculateFaceFlags() {
  // The AND side starts with all bits set so that the first vertex decides it. Clips 0x300 and
  // 0x100 give 0x300 for OR and 0x100 for AND.
  uint32_t orHints = 0, andHints = ~0u;
  for (int i = 0; i < _nVertex; ++i) {
    orHints |= _clip[i];
    andHints &= _clip[i];
  }
  SetHints(orHints & HintMask, andHints & HintMask);
}

namespace {
void ChangeEveryClip(CondensedArray<uint32_t> &clip, uint32_t andMask, uint32_t orValue) {
  // A condensed array holds one value for all vertices, so changing that value is enough and the
  // array stays condensed.
  if (clip.IsCondensed()) {
    clip.SetCondensed((clip.SingleValue() & andMask) | orValue, clip.Size());
    return;
  }
  for (int i = 0; i < clip.Size(); ++i) clip.Set(i, (clip[i] & andMask) | orValue);
}
} // namespace

void Shape::ChangeClipFlags(uint32_t andMask, uint32_t orValue) {
  // The new hints follow from the old ones without a pass over the vertices. For clips 0x300 and
  // 0x100, clearing 0x100 turns OR 0x300 into 0x200 and AND 0x100 into 0. This needs hints that
  // match the clips beforehand.
  uint32_t newOr = ((GetOrHints() & andMask) | orValue) & HintMask;
  uint32_t newAnd = ((GetAndHints() & andMask) | orValue) & HintMask;
  if (newOr == GetOrHints() && newAnd == GetAndHints()) return;
  SetHints(newOr, newAnd);
  ChangeEveryClip(_clip, andMask, orValue);
}

void Shape::AndClipFlags(uint32_t mask) { ChangeClipFlags(mask, 0); }
void Shape::ClearClipFlags(uint32_t mask) { ChangeClipFlags(mask, 0); }
void Shape::SetClipFlags(uint32_t mask) { ChangeClipFlags(~0u, mask); }

void Shape::CalculateMinMax() {
  if (_nVertex == 0) {
    SetBox(Vector3P(0, 0, 0), Vector3P(0, 0, 0));
    SetBoundingSphere(Vector3P(0, 0, 0), 0);
    return;
  }
  Vector3P min = Pos(0), max = min;
  for (int i = 1; i < _nVertex; ++i) {
    min.MinWith(Pos(i));
    max.MaxWith(Pos(i));
  }
  // The sphere is centred on the box and then sized by the farthest vertex, so it holds all
  // vertices but need not be the smallest such sphere. Squared distances are compared and one root
  // is taken at the end.
  Vector3P center = (min + max) * 0.5f;
  float r2 = 0;
  for (int i = 0; i < _nVertex; ++i) r2 = std::max(r2, Pos(i).Distance2(center));
  SetBox(min, max);
  SetBoundingSphere(center, std::sqrt(r2));
}

void Shape::GetBoundingBox(Vector3P (&box)[2], bool fromPositions) const {
  // The stored box is as old as the last SetBox; pass fromPositions after moving vertices without
  // recalculating it.
  if (!fromPositions) {
    box[0] = MinBox();
    box[1] = MaxBox();
    return;
  }
  if (_nVertex == 0) {
    box[0] = box[1] = Vector3P(0, 0, 0);
  } else {
    box[0] = box[1] = Pos(0);
    for (int i = 1; i < _nVertex; ++i) {
      box[0].MinWith(Pos(i));
      box[1].MaxWith(Pos(i));
    }
  }
  // A flat axis is given a little thickness, whichever source was used: a range of 0 to 0 becomes
  // 0 to 0.0001.
  for (int k = 0; k < 3; ++k)
    if (box[1][k] < box[0][k] + 0.0001f) box[1][k] = box[0][k] + 0.0001f;
}

void Shape::SetVertexByte(int vertex, float x) {
  while (_vertexBytes.Size() < _nVertex) _vertexBytes.Add(0);
  // Maps 0 to 1 onto 0 to 255 with rounding, so 0.5 gives 127.5 and then 128 in the default
  // rounding mode. Values outside are clamped, and a NaN fails both tests and becomes 0.
  float v = std::nearbyint(255.0f * x);
  _vertexBytes[vertex] = uint8_t(v > 255.0f ? 255 : v > 0.0f ? int(v) : 0);
}

// ---- planes and colours ------------------------------------------------------------------

void Shape::CalculatePlanes(bool exact) {
  // The quick form updates only the distance and keeps the stored normal, so it makes sense only
  // for planes that are already valid.
  if (!exact && !_planesValid) return;
  if (_plane.Size() > 0) {
    int i = 0;
    for (int o = _face.Begin(); o < _face.End() && i < _plane.Size(); o = _face.Next(o), ++i) {
      FaceView face = _face[o];
      if (face.N() > 2) {
        if (exact) _plane[i] = FacePlane(face, *this);
        else FacePlaneDistance(_plane[i], face, *this);
      } else {
        // A face with fewer than three corners spans no plane and gets a zero normal and distance.
        _plane[i] = Plane(Vector3P(0, 0, 0), 0.0f);
      }
    }
  }
  _planesValid = true;
}

void Shape::EnsurePlanes() {
  if (!_planesValid) CalculatePlanes(true);
}

void Shape::CreatePlanes() {
  // Existing planes are left alone, valid or not; EnsurePlanes is the call that refreshes them.
  if (_plane.Size() > 0) return;
  // The array must be sized first, because CalculatePlanes fills only the entries that exist.
  _plane.Resize(NFaces());
  CalculatePlanes(true);
}

// Compares each stored plane with a fresh one and also stores the fresh one. A false result
// therefore means the planes were off by more than 0.01 but are now replaced.
bool Shape::CheckPlanes() {
  if (_plane.Size() == 0) return true;
  bool ok = true;
  int failures = 0, i = 0;
  for (int o = _face.Begin(); o < _face.End() && i < _plane.Size(); o = _face.Next(o), ++i) {
    FaceView face = _face[o];
    Plane fresh = face.N() > 2 ? FacePlane(face, *this) : Plane(Vector3P(0, 0, 0), 0.0f);
    const Plane &old = _plane[i];
    if (std::fabs(fresh.D() - old.D()) > 0.01f || fresh.Normal().Distance(old.Normal()) > 0.01f) {
      ok = false;
      // Only the first three differences are logged, though all of them are corrected.
      if (failures++ < 3)
        LogReportLine("N,D (%.3f,%.3f,%.3f),%.3f (%.3f,%.3f,%.3f),%.3f", fresh.Normal().X(), fresh.Normal().Y(),
                      fresh.Normal().Z(), fresh.D(), old.Normal().X(), old.Normal().Y(), old.Normal().Z(), old.D());
    }
    _plane[i] = fresh;
  }
  return ok;
}

void Shape::CalculateColors() {
  double sumA = 0, sumAw = 0, sumT = 0, sumTw = 0;
  double colA[4] = {0, 0, 0, 1}, colT[4] = {0, 0, 0, 1};
  int i = 0, section = 0;
  for (int o = _face.Begin(); o < _face.End(); o = _face.Next(o), ++i) {
    const SectionProperties *props = nullptr;
    // A face's own properties come first. Otherwise its section is found by offset; offsets only
    // grow during the walk, so the section index never has to go back.
    if (i < _faceProperties.Size()) props = &_faceProperties[i];
    else {
      while (section < _sections.Size() && _sections[section].end <= o) ++section;
      if (section < _sections.Size()) props = &_sections[section];
    }
    Texture *texture = props ? props->GetTexture() : nullptr;
    TexMaterial *material = props ? props->GetMaterial() : nullptr;
    Color c(1, 1, 1, 1), m(1, 1, 1, 1);
    if (texture) texture->GetAverageColor(c);
    if (material) {
      const Color &e = material->GetEmmisive(), &a = material->GetAmbient(), &d = material->GetDiffuse(),
                  &f = material->GetForcedDiffuse();
      // Light terms are weighted into one colour: emissive 0, ambient 1, diffuse 1 and forced
      // diffuse 0 give 0.75 + 0.25 = 1.
      m = Color(e.r + 0.75f * a.r + 0.25f * (d.r + f.r), e.g + 0.75f * a.g + 0.25f * (d.g + f.g),
                e.b + 0.75f * a.b + 0.25f * (d.b + f.b), 1);
    }
    FaceView face = _face[o];
    float area = FaceArea(face, *this), top = FaceTopArea(face, *this), w;
    // For a texture without alpha, c.a scales the area; otherwise it is the weight. With area 2
    // and c.a 0.5, the first adds 1 to both sums and ends with alpha 1, while the second adds 2
    // and 1 and ends with 0.5.
    if (texture && !texture->IsAlpha()) {
      area *= c.a;
      top *= c.a;
      w = 1;
    } else {
      w = c.a;
    }
    double x[4] = {double(c.r * m.r), double(c.g * m.g), double(c.b * m.b), double(w)};
    sumA += area;
    sumAw += double(area) * w;
    sumT += top;
    sumTw += double(top) * w;
    for (int k = 0; k < 4; ++k) {
      colA[k] += double(area) * w * x[k];
      colT[k] += double(top) * w * x[k];
    }
  }
  auto finish = [](double (&col)[4], double sum, double sumW) {
    Color result = Color(float(col[0]), float(col[1]), float(col[2]), float(col[3]));
    // With no weight at all the start values remain, giving opaque black and avoiding a division
    // by zero.
    if (sumW > 0) {
      result = Color(float(col[0] / sumW), float(col[1] / sumW), float(col[2] / sumW), float(col[3] / sumW));
      if (sum > 0) result.a = float(sumW / sum);
    }
    return PackedColor(result);
  };
  _color = finish(colA, sumA, sumAw);
  _colorTop = finish(colT, sumT, sumTw);
}

// ---- animation phases --------------------------------------------------------------------

void Shape::FindPhases(float t, float b, int &prev, int &next, float &factor) const {
  // Finds the phases around time t. A negative b searches all phases; otherwise only those later
  // than b - 0.1 and before b + 1, treated as a cycle of length 1. The window search needs phases
  // sorted by time. On the early returns factor is not written, so the caller has to preset it.
  prev = next = 0;
  int n = _phases.Size();
  if (n < 2) return;
  int first = 0, end = n;
  if (b >= 0) {
    first = 0;
    while (first < n && !(_phases[first].time > b - 0.1f)) ++first;
    end = first;
    while (end < n && !(_phases[end].time >= b + 1.0f)) ++end;
    if (first >= end) return;
  }
  // These defaults apply when one side has no phase. In a cycle they wrap to the window's last and
  // first phase; without one they stop at the ends of the list.
  prev = b >= 0 ? end - 1 : 0;
  next = b >= 0 ? first : n - 1;
  bool havePrev = false, haveNext = false;
  for (int i = first; i < end; ++i) {
    float time = _phases[i].time;
    if (time <= t) {
      if (!havePrev || time > _phases[prev].time) prev = i, havePrev = true;
    } else {
      if (!haveNext || time < _phases[next].time) next = i, haveNext = true;
    }
  }
  if (prev == next) {
    factor = 1;
    return;
  }
  float span = _phases[next].time - _phases[prev].time;
  float offset = t - _phases[prev].time;
  if (b >= 0) {
    // Wrapping across the cycle end: with b 0, phases at 0, 0.25, 0.5 and 0.75 and t 0.9, prev is
    // 0.75 and next is 0. The span -0.75 becomes 0.25, the offset is 0.15 and the factor 0.6.
    if (span <= 0) span += 1;
    if (offset < 0) offset += 1;
  }
  factor = offset / span;
}

// Picks the latest phase not after t, in any storage order. If all are later it wraps to the last
// index, which is -1 when there are no phases.
int Shape::PhaseAtOrBefore(float t) const {
  int best = -1;
  for (int i = 0; i < _phases.Size(); ++i)
    if (_phases[i].time <= t && (best < 0 || _phases[i].time > _phases[best].time)) best = i;
  return best >= 0 ? best : _phases.Size() - 1;
}

// The counterpart picks the earliest phase after t and wraps to 0. It also returns 0 for an empty
// list, so check the size before using the index.
int Shape::PhaseAfter(float t) const {
  int best = -1;
  for (int i = 0; i < _phases.Size(); ++i)
    if (_phases[i].time > t && (best < 0 || _phases[i].time < _phases[best].time)) best = i;
  return best >= 0 ? best : 0;
}

void Shape::SetPhase(int phase) {
  const AutoArray<Vector3P> &positions = _phases[phase].positions;
  // The loop stops at the shorter of the two counts, and vertices beyond the phase's positions
  // keep their place. Bounds and planes are not recalculated here.
  for (int i = 0; i < positions.Size() && i < _nVertex; ++i) SetPos(i) = positions[i];
}

Vector3P Shape::AnimatedPoint(int vertex, float t, float b) const {
  if (_phases.Size() < 2) return Pos(vertex);
  int prev, next;
  // FindPhases leaves the factor alone when its window is empty; prev and next are then both 0,
  // and the result is the position in phase 0.
  float factor = 1;
  FindPhases(t, b, prev, next, factor);
  const Vector3P &a = _phases[prev].positions[vertex], &c = _phases[next].positions[vertex];
  return a + (c - a) * factor;
}

// ---- textures, selections, properties, references ----------------------------------------

Texture *Shape::FindTexture(const char *name) const {
  for (int i = 0; i < _textures.Size(); ++i) {
    Texture *t = _textures[i];
    // The comparison is case-sensitive, unlike FindNamedSel. Empty slots and textures without a
    // name are skipped.
    if (t && t->GetName().Data() && std::strcmp(t->GetName().Data(), name) == 0) return t;
  }
  return nullptr;
}

namespace {
// Where the texture preparation reports from.
constexpr const char *PrepareTexturesFile = "lib/Shape/shape";
constexpr int LinePrepareTexturesQuality = 7672;

// Asks the texture (and with frames the textures of its animation) for the
// area at the size factor; the count of refusals.
int PrepareTextureForArea(Texture *texture, float area, float sizeFactor, uint8_t usage, bool frames,
                          float *quality) {
  int left = 0;
  if (!texture->PrepareForArea(area, sizeFactor, usage, quality)) ++left;
  if (frames && texture->GetAnimation()) {
    for (int i = 0; i < texture->AnimationLength(); ++i) {
      Texture *frame = texture->GetAnimationFrame(i);
      // The texture itself can appear among its frames; it has already been asked above and must
      // not be counted twice.
      if (frame && frame != texture && !frame->PrepareForArea(area, sizeFactor, usage, quality)) ++left;
    }
  }
  return left;
}
} // namespace

int Shape::PrepareTextures(float sizeFactor, const AnimationContext *context, bool withAnimations, float *quality) {
  if (quality) *quality = 1;
  int left = 0;
  // A refusal always leaves a quality below 1.
  auto checkQuality = [&] {
    if (!(left == 0 || !quality || *quality < 1))
      FailedAssertion(PrepareTexturesFile, LinePrepareTexturesQuality, "left==0 || !quality || *quality<1");
  };
  // A valid area table replaces the walk over sections, so materials are not asked separately in
  // that case.
  if (_textureAreaTable.IsValid()) {
    for (int i = 0; i < _textureAreaTable.Size(); ++i) {
      const TextureAreaTable::Entry &entry = _textureAreaTable[i];
      if (!entry.texture) continue;
      left += PrepareTextureForArea(entry.texture, entry.value, sizeFactor, entry.flag, withAnimations, quality);
      checkQuality();
    }
    return left;
  }
  const bool copied = context && context->AreSectionsCopied();
  for (int i = 0; i < _sections.Size(); ++i) {
    const SectionProperties &section =
        copied && i < context->NSections() ? context->Section(i) : _sections[i].Properties();
    if (Texture *texture = section.GetTexture()) {
      left += PrepareTextureForArea(texture, section.GetAreaOTex(0), sizeFactor, 0, withAnimations, quality);
      checkQuality();
    }
    if (TexMaterial *material = section.GetMaterial()) {
      const float areas[2] = {section.GetAreaOTex(0), section.GetAreaOTex(1)};
      // The material gets both areas and counts as one refusal, however many of its textures fall
      // short.
      if (!material->PrepareTextures(areas, sizeFactor, quality)) ++left;
      checkQuality();
    }
  }
  return left;
}

int Shape::FindNamedSel(const char *name) const {
  // A null or empty name matches nothing, so it cannot pick up an unnamed selection.
  if (!name || !*name) return -1;
  for (int i = 0; i < _namedSel.Size(); ++i) {
    const char *own = _namedSel[i].GetName().Data();
    if (own && stricmp(own, name) == 0) return i;
  }
  return -1;
}

const RString &Shape::GetNamedProperty(const char *name) const {
  // The method returns a reference, so a missing property needs a string that outlives the call.
  static const RString empty;
  int i = FindNamedPair(_namedProperties, name);
  return i >= 0 ? _namedProperties[i].value : empty;
}

void Shape::SetNamedProperty(const char *name, const char *value) {
  int i = FindNamedPair(_namedProperties, name);
  // An existing property is overwritten in place, which keeps its index and avoids a second entry
  // for the name.
  if (i >= 0) _namedProperties[i].value = RString(value);
  else _namedProperties.Add(NamedProperty{RString(name), RString(value)});
}

// The reference is created on first request and returned again on later ones.
ShapeRef *Shape::GetShapeRef() {
  if (_shapeRef) return _shapeRef;
  // The new reference sets the back-pointer; the level's owner keeps it.
  new ShapeRefPermanent(this);
  return _shapeRef;
}
