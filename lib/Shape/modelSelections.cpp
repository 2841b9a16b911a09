// The model's side of named selections and skeletons: selection lookups
// with the report of removed selections, use tracking, named points, the
// selection entries of the model configuration, and skeleton binding.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/namedSelection.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"

namespace {
// These constants are only the source name and line numbers passed to FailedAssertion. They label
// the reports and do not follow the lines of the code below, so moving code needs no change here.
constexpr const char *ModelSource = "lib/Shape/Shape";
constexpr int LineSkeletonSame = 1504;
constexpr int LineSkeletonFirst = 1499;
constexpr int LineLevelLocked = 1522;
constexpr int LineNotStreaming = 6555;
constexpr int LineNoSections = 2390;
// The bookkeeping a selection record costs beyond its own data.
constexpr double SelectionRecordBytes = 92;

// An exact, case-sensitive search that stops at the first match. The index is written only on a
// match, so a caller's initial -1 survives a miss; a null name, or an entry without data, matches
// nothing.
bool InNameList(const AutoArray<RString> &list, const char *name, int *index = nullptr) {
  for (int i = 0; i < list.Size(); ++i) {
    if (list[i].Data() && name && std::strcmp(list[i].Data(), name) == 0) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}
} // namespace

// ---- use tracking ----------------------------------------------------------------------

void NamedSelection::MarkUsed(LODShape *model, int level) const {
  // Nothing is recorded without a model, while the model is still loading, or for a selection
  // already flagged _used, so lookups made by the loading itself do not count as use.
  if (!model || model->_loading || _used) return;
  if (level == model->FindMemoryLevel()) return;
  // Selections of these levels are not recorded either. The level >= 0 test keeps a negative level
  // from matching a negative special index.
  for (SpecialLevel kind : {SLGeometry, SLFireGeometry, SLViewGeometry, SLViewPilotGeometry, SLViewGunnerGeometry,
                            SLViewCargoGeometry, SLLandContact, SLRoadway, SLPaths, SLHitpoints}) {
    if (level >= 0 && level == model->SpecialIndex(kind)) return;
  }
  const char *name = _name.Data() ? _name.Data() : "";
  // The list belongs to the model, not to a level: a name read at levels 0 and 2 is added and
  // logged once.
  if (InNameList(model->_usedSelections, name)) return;
  model->_usedSelections.Add(_name);
  LogReportLine("'%s': used selection '%s", model->GetName(), name);
}

uint8_t NamedSelectionAccess::Weight(int i) const {
  MarkUsed();
  return _selection->Vertices().Weight(i);
}

const IndexSelection &NamedSelectionAccess::VertexIndices() const {
  MarkUsed();
  return _selection->Vertices().Indices();
}

// A linear scan over the selection's vertices, so repeated tests on a large selection cost its
// full size each time the vertex is absent.
bool NamedSelectionAccess::ContainsVertex(int vertex) const {
  MarkUsed();
  const WeightedSelection &v = _selection->Vertices();
  for (int i = 0; i < v.Size(); ++i)
    if (v[i] == vertex) return true;
  return false;
}

const Buffer<int> &NamedSelectionAccess::Sections() const {
  MarkUsed();
  return _selection->Sections();
}

int NamedSelectionAccess::Size() const {
  MarkUsed();
  return _selection->Vertices().Size();
}

// ---- lookups ---------------------------------------------------------------------------

int LODShape::FindNamedSel(int level, const char *name) const {
  // A level out of range or without a shape counts as "not found" and still reaches the report
  // below, since the list of removed names is kept for the whole model.
  Shape *shape = level >= 0 && level < _nLods ? LevelShape(level) : nullptr;
  int index = shape ? shape->FindNamedSel(name) : -1;
  int removed = -1;
  if (index < 0 && InNameList(_removedSelections, name, &removed))
    LogReportLine("%s: used selection \"%s\" removed", GetName(), _removedSelections[removed].Data());
  return index;
}

// Tries altName only when name is missing at this level. Both lookups go straight to the shape, so
// the removed-selection report is left until both have failed and is written at most once.
int LODShape::FindNamedSelAlt(int level, const char *name, const char *altName) const {
  Shape *shape = level >= 0 && level < _nLods ? LevelShape(level) : nullptr;
  int index = -1;
  if (shape) {
    index = shape->FindNamedSel(name);
    if (index < 0 && altName) index = shape->FindNamedSel(altName);
  }
  if (index >= 0) return index;
  int removed = -1;
  // The || stops at the first hit, so removed holds the position of name if that was removed, and
  // of altName only otherwise.
  if (InNameList(_removedSelections, name, &removed) || (altName && InNameList(_removedSelections, altName, &removed)))
    LogReportLine("%s: used selection \"%s\" removed", GetName(), _removedSelections[removed].Data());
  return index;
}

bool LODShape::IsSelectionUsed(const char *name) const { return InNameList(_usedSelections, name); }

// ---- named points ----------------------------------------------------------------------

int LODShape::PointIndex(int level, const char *name) const {
  int index = FindNamedSel(level, name);
  if (index < 0) return -1;
  // A found index proves that the level is in range and has a shape, which is why LevelShape is
  // used here without a test.
  const NamedSelection &sel = LevelShape(level)->NamedSel(index);
  if (sel.Vertices().Size() == 0) {
    LogReportLine("No point in selection %s.", name);
    return -1;
  }
  // Only the first vertex stands for the point; further vertices of the selection are ignored.
  return sel.Vertices()[0];
}

// Takes no lock itself: the caller must keep the level in place, as LevelPointPosition does. The
// zero vector is also the answer for a missing point, so a result at the origin does not prove
// that the point exists.
Vector3P LODShape::NamedPointPosition(int level, const char *name, const char *altName) const {
  Shape *shape = level >= 0 && level < _nLods ? LevelShape(level) : nullptr;
  if (!shape) return Vector3P(0, 0, 0);
  int index = PointIndex(level, name);
  if (index < 0 && altName) index = PointIndex(level, altName);
  // The index may still be -1 here, when both names failed; this is the one test between it and
  // Pos.
  if (!shape->HasPos(index)) return Vector3P(0, 0, 0);
  return shape->Pos(index);
}

Vector3P LODShape::LevelPointPosition(int level, const char *name, const char *altName) const {
  if (level < 0 || level >= _nLods) return Vector3P(0, 0, 0);
  // The lock lasts to the end of the function, so the position is read and returned by value
  // before the level is released.
  ShapeUsedLock lock(this, level);
  if (!lock) return Vector3P(0, 0, 0);
  return NamedPointPosition(level, name, altName);
}

Vector3P LODShape::MemoryPoint(const char *name, const char *altName) const {
  int memory = FindMemoryLevel();
  if (memory < 0) return Vector3P(0, 0, 0);
  return LevelPointPosition(memory, name, altName);
}

// A selection that exists but has no vertices counts as absent, because PointIndex answers -1 for
// it.
bool LODShape::HasMemoryPoint(const char *name) const {
  int memory = FindMemoryLevel();
  if (memory < 0 || memory >= _nLods) return false;
  ShapeUsedLock lock(this, memory);
  if (!lock) return false;
  return PointIndex(memory, name) >= 0;
}

// ---- configuration ---------------------------------------------------------------------

void LODShape::CheckNoAnimations() const {
  // This only writes an error line. RemoveSelections carries on after it and calls it again for
  // each selection it removes.
  if (_animations) LogErrorLine("%s: Cannot remove selections when animations exists", GetName());
}

void LODShape::RemoveSelections(const AutoArray<RString> &names) {
  double saved = 0;
  for (int level = 0; level < _nLods; ++level) {
    Shape *shape = LevelShape(level);
    if (!shape) continue;
    // The index advances only past a selection that is kept. After a removal the next one slides
    // into the same place: with entry 1 of 0..3 removed, old entry 2 is now entry 1 and must still
    // be tested.
    for (int i = 0; i < shape->NNamedSel();) {
      if (!InNameList(names, shape->NamedSel(i).GetName().Data())) {
        ++i;
        continue;
      }
      CheckNoAnimations();
      // Measured before the removal, while the selection can still be asked for its size.
      saved += shape->NamedSel(i).GetMemoryUsed() + SelectionRecordBytes;
      shape->RemoveNamedSel(i);
    }
  }
  if (saved != 0) LogReportLine("%s: %s saved in selections", GetName(), FormatByteSize(uint32_t(saved)).Data());
}

// Here names lists what to keep, the reverse of RemoveSelections. Only the vertex lists of the
// others are emptied; the selections stay in place with their names, so indices into the level's
// list do not shift. Special levels are left alone.
void LODShape::KeepVertexSelections(const AutoArray<RString> &names) {
  double saved = 0;
  for (int level = 0; level < _nLods; ++level) {
    Shape *shape = LevelShape(level);
    if (!shape || IsSpecialShape(shape)) continue;
    for (int i = 0; i < shape->NNamedSel(); ++i) {
      NamedSelection &sel = shape->NamedSel(i);
      if (InNameList(names, sel.GetName().Data())) continue;
      double before = sel.GetMemoryUsed();
      sel.Vertices().Clear();
      saved += before - sel.GetMemoryUsed();
    }
  }
  if (saved != 0) LogReportLine("%s: %s saved in selections", GetName(), FormatByteSize(uint32_t(saved)).Data());
}

void LODShape::LoadProperties(const ParamEntry &cls) {
  if (!_name.Data() || !*_name.Data() || _nLods == 0) return;
  ParamEntryPtr properties = cls.FindEntry("properties");
  if (!properties || !properties->IsArray()) return;
  if (_streaming) FailedAssertion(ModelSource, LineNotStreaming, "!_streaming");
  // The properties go to the geometry level, or to level 0 when there is none or its shape is not
  // present.
  int target = FindGeometryLevel();
  Shape *shape = target >= 0 && target < _nLods ? LevelShape(target) : nullptr;
  if (!shape) shape = LevelShape(0);
  if (!shape) return;
  int size = properties->GetSize();
  // The array holds name, value, name, value. The bound size - 1 drops a trailing name without a
  // value: with 5 entries, i takes 0 and 2 and the fifth is ignored.
  for (int i = 0; i < size - 1; i += 2) {
    RStringB name = (*properties)[i].GetValueInterned();
    RStringB value = (*properties)[i + 1].GetValueInterned();
    shape->SetNamedProperty(name.Data() ? name.Data() : "", value.Data() ? value.Data() : "");
  }
  // Runs once, after the last pair is set, so that it sees the complete properties.
  UpdateSpecialLevels();
}

// Flags the selections that need sections of their own. It reads the "sections" array of cls, then
// follows "sectionsInherit" by name through cfgModels, adding the flags of each class it reaches.
// If class A inherits from B, the names of both are flagged. The walk ends at a class without
// "sectionsInherit", at an empty name, or at a name that is not a class in cfgModels.
void Shape::LoadSections(const ParamEntry &cls, const ParamEntry *cfgModels) {
  if (_sections.Size() != 0) FailedAssertion(ModelSource, LineNoSections, "_face._sections.Size()==0");
  const ParamEntry *current = &cls;
  ParamEntryPtr holder;
  // A chain that comes back to a class already read stops there.
  AutoArray<const ParamEntry *> seen;
  while (current) {
    for (int i = 0; i < seen.Size(); ++i)
      if (seen[i] == current) return;
    seen.Add(current);
    ParamEntryPtr sections = current->FindEntry("sections");
    if (sections && sections->IsArray()) {
      for (int i = 0; i < sections->GetSize(); ++i) {
        RStringB name = (*sections)[i].GetValueInterned();
        // A listed name that this level does not have is skipped silently.
        int index = FindNamedSel(name.Data());
        if (index >= 0) _namedSel[index].SetNeedsSections(true);
      }
    }
    ParamEntryPtr inherit = current->FindEntry("sectionsInherit");
    if (!inherit || !cfgModels) break;
    RString next = inherit->GetValue();
    if (!next.Data() || !*next.Data()) break;
    // current is taken from holder and read in the next pass, so holder has to live outside the
    // loop.
    holder = cfgModels->FindEntry(next.Data());
    current = holder && holder->IsClass() ? holder.GetPointer() : nullptr;
  }
}

// ---- skeleton binding ------------------------------------------------------------------

void LODShape::BindSkeleton(Skeleton *skeleton) {
  // The first bind stores the skeleton, and a different one already held is reported and then
  // replaced. Later binds only raise the count and expect the same skeleton.
  if (_skeletonBindCount++ == 0) {
    if (_skeleton && _skeleton.GetRef() != skeleton)
      FailedAssertion(ModelSource, LineSkeletonFirst, "!_skeleton || _skeleton==skeleton");
    _skeleton = skeleton;
    return;
  }
  if (_skeleton.GetRef() != skeleton) FailedAssertion(ModelSource, LineSkeletonSame, "_skeleton==skeleton");
}

void LODShape::ReleaseSkeleton(Skeleton *) {
  // The reference is dropped with the last bind. A release at count 0 does nothing, so the count
  // never goes below zero; the argument is not looked at.
  if (_skeletonBindCount > 0 && --_skeletonBindCount == 0) _skeleton.Free();
}

bool LODShape::IsLevelLocked(int level) const {
  ShapeRef *ref = level >= 0 && level < _nLods ? LevelRef(level) : nullptr;
  return ref && ref->IsLocked();
}

void LODShape::InitBoneMatrices(AutoArray<Matrix4P> &matrices, int level) const {
  if (!IsLevelLocked(level)) FailedAssertion(ModelSource, LineLevelLocked, "IsLevelLocked(level)");
  Shape *shape = level >= 0 && level < _nLods ? LevelShape(level) : nullptr;
  int n = shape ? shape->UsedBones().Size() : 0;
  // One identity matrix per bone this level uses, not per bone of the whole skeleton. Without a
  // shape the array becomes empty.
  matrices.Resize(n);
  for (int i = 0; i < n; ++i) matrices[i] = MIdentity;
}

Skeleton *LODShape::GetSkeleton() {
  // Each call that returns a skeleton adds one bind, even when it was already held, so two calls
  // need two ReleaseSkeleton calls before it is let go.
  if (_skeleton) {
    Skeleton *held = _skeleton;
    BindSkeleton(held);
    return held;
  }
  RStringB name = GetSkeletonName();
  if (!name.Data() || !*name.Data()) return nullptr;
  Skeleton *skeleton = GetSharedSkeleton(name);
  if (skeleton) BindSkeleton(skeleton);
  return skeleton;
}

RStringB LODShape::GetSkeletonName() const { return _skeletonSource ? _skeletonSource->GetName() : RStringB(); }

int LODShape::FindBone(const char *name) const { return _skeleton ? _skeleton->FindBone(name) : -1; }

// ---- welding ---------------------------------------------------------------------------

Ref<Shape> Shape::Weld() const {
  constexpr int LineWeld = 3620;
  FailedCheck(ModelSource, LineWeld, "Never used - Not tested properly");
  // The weld distance: the longest of the faces' shortest edges below 1.5.
  float longest2 = 0;
  for (int o = _face.Begin(); o < _face.End(); o = _face.Next(o)) {
    FaceView face = _face[o];
    if (face.N() < 2) continue;
    float shortest2 = -1;
    for (int i = 0; i < face.N(); ++i) {
      // The modulo closes the outline: for a quad the last edge runs from corner 3 to corner 0.
      float d2 = Pos(face.GetVertex(i)).Distance2(Pos(face.GetVertex((i + 1) % face.N())));
      if (shortest2 < 0 || d2 < shortest2) shortest2 = d2;
    }
    if (shortest2 < 1.5f * 1.5f && shortest2 > longest2) longest2 = shortest2;
  }
  // Distances stay squared throughout. The 1% margin is needed because the test below is a strict
  // "<", which would otherwise miss vertices exactly one such edge apart.
  float weld2 = longest2 * 1.01f;
  LogReportLine("  longest shortest edge %.1f", double(std::sqrt(weld2)));
  // In plain distance the limits are 0.5 and 1.5. If no face qualified, longest2 is 0 and the weld
  // distance becomes 0.5.
  weld2 = std::clamp(weld2, 0.25f, 2.25f);

  Ref<Shape> welded = new Shape;
  welded->TexCoord(0).Init(_texCoord[0].MinU(), _texCoord[0].MinV(), _texCoord[0].MaxU(), _texCoord[0].MaxV());
  std::vector<int> map(static_cast<size_t>(NVertex()), -1);
  // Each vertex joins the first welded vertex within range, not the nearest, and is compared with
  // that vertex's own position. At distance 0.5, points at x = 0, 0.4 and 0.8 give two vertices:
  // 0.4 joins 0, while 0.8 is too far from 0 and starts a new one. The order of the vertices
  // therefore matters, and the first of a group supplies the normal, clip and UV.
  for (int v = 0; v < NVertex(); ++v) {
    for (int w = 0; w < welded->NVertex(); ++w)
      if (welded->Pos(w).Distance2(Pos(v)) < weld2) {
        map[size_t(v)] = w;
        break;
      }
    if (map[size_t(v)] >= 0) continue;
    VertexData d;
    d.pos = Pos(v);
    d.norm = Normal(v);
    d.clip = Clip(v);
    d.u = U(v);
    d.v = V(v);
    map[size_t(v)] = welded->AddVertexAppend(d);
  }
  for (int o = _face.Begin(); o < _face.End(); o = _face.Next(o)) {
    FaceView face = _face[o];
    Poly poly;
    poly.SetN(face.N());
    // A face keeps its number of corners, so one whose corners were merged names the same vertex
    // more than once.
    for (int i = 0; i < face.N(); ++i) poly.Set(i, std::max(map[size_t(face.GetVertex(i))], 0));
    welded->AddFaceOnly(poly);
  }
  for (int s = 0; s < _sections.Size(); ++s) welded->AddSection(_sections[s]);
  // Each welded vertex keeps the last selection one of its vertices is in.
  std::vector<int> selectionOf(static_cast<size_t>(welded->NVertex()), -1);
  for (int s = 0; s < _namedSel.Size(); ++s) {
    const WeightedSelection &vertices = _namedSel[s].Vertices();
    for (int i = 0; i < vertices.Size(); ++i) {
      int v = vertices[i];
      if (v < 0 || v >= NVertex()) continue;
      // Works on welded indices. Two vertices of the same selection that were merged meet owner ==
      // s and are not reported.
      int &owner = selectionOf[size_t(map[size_t(v)])];
      if (owner >= 0 && owner != s)
        LogReportLine("Double selection %s, %s", _namedSel[owner].GetName().Data(), _namedSel[s].GetName().Data());
      owner = s;
    }
  }
  for (int s = 0; s < _namedSel.Size(); ++s) {
    std::vector<short> indices;
    // Collected in ascending order. A selection that lost its vertices to a later one is still
    // added, empty, so the selections keep their numbers and order; their weights are not carried
    // over.
    for (int w = 0; w < welded->NVertex(); ++w)
      if (selectionOf[size_t(w)] == s) indices.push_back(short(w));
    NamedSelection selection(_namedSel[s].GetName());
    selection.Vertices().Set(indices.data(), nullptr, int(indices.size()));
    welded->AddNamedSel(selection);
  }
  welded->CalculateMinMax();
  return welded;
}
