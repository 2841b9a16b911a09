// Bone sections of a skinned level: vertex bone references from the
// selections named after the skeleton's bones, sections split so that each
// needs at most the bones-per-section limit, the level's sub-skeleton with
// a window per section, and the references rewritten as sub-skeleton
// indices (vertices duplicated where sections need different windows).
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/skinning.hpp"
#include "lib/Animation/rtAnimation.hpp"

namespace {

constexpr const char *BoneSectionsSource = "lib/Shape/Shape";
constexpr int LineBonesInterval = 4870;
constexpr int LineFaceBones = 4720;
constexpr int LineSetSucceeded = 4790;
constexpr int LineVertexLimit = 4840;

// Returns the slot within the reference, or -1 when the bone is not among the used slots.
int FindBoneIn(const VertexBoneRef &ref, int bone) {
  for (int i = 0; i < ref.count; ++i)
    if (ref.bones[i].index == bone) return i;
  return -1;
}

// The skeleton bones a face's vertices use, in first-use order.
std::vector<int> FaceBones(FaceView face, const std::vector<VertexBoneRef> &refs) {
  std::vector<int> bones;
  for (int i = 0; i < face.N(); ++i) {
    const VertexBoneRef &ref = refs[size_t(face.GetVertex(i))];
    for (int k = 0; k < ref.count; ++k)
      if (std::find(bones.begin(), bones.end(), ref.bones[k].index) == bones.end())
        bones.push_back(ref.bones[k].index);
  }
  return bones;
}

} // namespace

bool Shape::SplitSectionsByBones(const Skeleton *skeleton, bool shadowVolume, int bonesInterval) {
  if (bonesInterval > 128) FailedAssertion(BoneSectionsSource, LineBonesInterval, "bonesInterval <= 128");
  // Without a skeleton there is nothing to split, and the level stays unchanged.
  if (!skeleton) return true;
  // Skeleton indices sit in the 8-bit slots until they are converted.
  int nBones = std::min(skeleton->NBones(), 255);
  int nv = NVertex();
  std::vector<VertexBoneRef> refs(static_cast<size_t>(nv));
  std::vector<bool> boneHasVertices(static_cast<size_t>(nBones), false);
  // Bones run from last to first, so a vertex of a discrete skeleton, which keeps only its first
  // reference, ends up with the highest-numbered bone that selects it.
  for (int b = nBones - 1; b >= 0; --b) {
    int s = FindNamedSel(skeleton->GetBone(b).Data());
    if (s < 0) continue;
    const WeightedSelection &sel = _namedSel[s].Vertices();
    for (int i = 0; i < sel.Size(); ++i) {
      int v = sel[i];
      if (v < 0 || v >= nv) continue;
      // Set before the reference can be turned down below, so the bone still gets a place in the
      // sub-skeleton.
      boneHasVertices[size_t(b)] = true;
      VertexBoneRef &ref = refs[size_t(v)];
      if (skeleton->IsDiscrete() && ref.count > 0) continue;
      uint8_t weight = sel.Weight(i);
      if (FindBoneIn(ref, b) >= 0) continue;
      if (ref.count < 4) {
        ref.bones[ref.count++] = VertexBoneRef::Pair{uint8_t(b), weight};
        continue;
      }
      // All four slots are taken, so a heavier bone replaces the lightest one. With weights 90,
      // 80, 50 and 35, a new 60 takes the place of 35; an equal weight changes nothing.
      int lightest = 0;
      for (int k = 1; k < 4; ++k)
        if (ref.bones[k].weight < ref.bones[lightest].weight) lightest = k;
      if (ref.bones[lightest].weight < weight) ref.bones[lightest] = VertexBoneRef::Pair{uint8_t(b), weight};
    }
  }
  bool singleBone = true;
  for (VertexBoneRef &ref : refs) {
    // Normalising waits until all bones are in, since a replacement above can still change the set
    // of weights.
    NormalizeBoneWeights(ref);
    if (ref.count > 1) singleBone = false;
  }
  SetSingleBone(singleBone);

  // Split the sections so that each needs at most bonesInterval bones.
  struct OutSection {
    ShapeSection section;
    SectionBoneSet bones;
  };
  std::vector<OutSection> out;
  int oldSections = _sections.Size();
  for (int s = 0; s < _sections.Size(); ++s) {
    const ShapeSection &source = _sections[s];
    // Opens as an empty range at the source's start; the end is set when the section is closed.
    OutSection current{ShapeSection(source.Properties(), source.beg, source.beg), {}};
    for (int o = source.beg; o < source.end; o = _face.Next(o)) {
      std::vector<int> faceBones = FaceBones(_face[o], refs);
      std::vector<int> added;
      for (int b : faceBones) {
        bool held = false;
        for (int k = 0; k < current.bones.bones.Size() && !held; ++k) held = current.bones.bones[k] == b;
        if (!held) added.push_back(b);
      }
      // Sections are filled greedily in face order. With a limit of 4, bones 1, 2, 3 held and a
      // face using 3, 5, 6, two bones would be added, making 5, so the section closes before this
      // face.
      if (current.bones.bones.Size() + int(added.size()) > bonesInterval) {
        // A face cannot be divided, so one that needs more bones than the limit makes the whole
        // split fail.
        if (int(faceBones.size()) > bonesInterval) {
          FailedAssertion(BoneSectionsSource, LineFaceBones, "faceBonesAll.Size() <= bonesInterval");
          return false;
        }
        current.section.end = o;
        out.push_back(current);
        current = OutSection{ShapeSection(source.Properties(), o, o), {}};
        // The new section holds no bones yet, so all of the face's bones are added, also those the
        // old section held.
        added = faceBones;
      }
      for (int b : added) current.bones.bones.Add(b);
    }
    // Closes the last piece. A source without faces still yields one empty section with its
    // properties.
    current.section.end = source.end;
    out.push_back(current);
  }

  // Windows of the sub-skeleton.
  AutoArray<int32_t> subSkeleton;
  int start = 0;
  std::vector<size_t> group; // consecutive sections with the current start
  for (size_t i = 0; i < out.size(); ++i) {
    SectionBoneSet &set = out[i].bones;
    if (FitBoneWindow(start, bonesInterval, subSkeleton, set)) {
      int length = set.windowLength;
      // Sections sharing a start also share the longest length: lengths 10 and 14 both become 14.
      for (size_t k : group) length = std::max(length, int(out[k].bones.windowLength));
      for (size_t k : group) out[k].bones.windowLength = length;
      set.windowLength = length;
      group.push_back(i);
      continue;
    }
    bool fitted = false;
    // Searches from the front, so places already listed are tried first. The last try, at Size(),
    // lies behind all present entries.
    for (int a = 0; a <= subSkeleton.Size() && !fitted; ++a) fitted = FitBoneWindow(a, bonesInterval, subSkeleton, set);
    if (!fitted) {
      FailedAssertion(BoneSectionsSource, LineSetSucceeded, "setSucceeded");
      return false;
    }
    start = set.windowStart;
    // The new group holds only this section; the following ones are tried against its start first.
    group.assign(1, i);
  }
  for (int b = 0; b < nBones; ++b) {
    bool listed = false;
    for (int k = 0; k < subSkeleton.Size() && !listed; ++k) listed = subSkeleton[k] == b;
    // Bones that have vertices but are in no section's set go to the end, so the windows already
    // placed do not move.
    if (boneHasVertices[size_t(b)] && !listed) subSkeleton.Add(b);
  }
  // With at most 255 entries the highest index is 254, which leaves 255 free as the mark for a
  // bone that is not found.
  if (subSkeleton.Size() > 255) {
    FailedAssertion(BoneSectionsSource, LineSetSucceeded, "setSucceeded");
    return false;
  }
  _skeletonToSubSkeleton.Clear();
  _skeletonToSubSkeleton.Resize(nBones);
  // A bone can have several places, hence a list for each: sub-skeleton 4, 7, 4 gives bone 4 the
  // places 0 and 2.
  for (int k = 0; k < subSkeleton.Size(); ++k) _skeletonToSubSkeleton[subSkeleton[k]].Add(k);

  // Rewrite the references per window; a vertex needed by another window
  // is duplicated.
  _vertexBoneRef.Clear();
  _vertexBoneRef.Resize(nv);
  // Holds the window start that owns the original vertex, or -1 while no face has used it.
  std::vector<int> windowOf(static_cast<size_t>(nv), -1);
  std::map<std::pair<int, int>, int> copies; // (vertex, window start) -> vertex
  FaceData faces = _face;
  // Turns skeleton indices into places in the whole sub-skeleton, not relative to the window: a
  // bone found at place 12 of a window starting at 10 becomes 12.
  auto convert = [&](const VertexBoneRef &ref, int windowStart, int windowLength) {
    VertexBoneRef converted;
    converted.count = ref.count;
    for (int k = 0; k < ref.count; ++k) {
      // Stays 255 if the window does not hold the bone.
      int sub = 255;
      for (int s = windowStart; s < windowStart + windowLength && s < subSkeleton.Size(); ++s)
        if (subSkeleton[s] == ref.bones[k].index) {
          sub = s;
          break;
        }
      converted.bones[k] = VertexBoneRef::Pair{uint8_t(sub), ref.bones[k].weight};
    }
    return converted;
  };
  FaceData rebuilt;
  rebuilt.Reserve(_face.Size());
  _sections.Clear();
  for (OutSection &section : out) {
    int windowStart = section.bones.windowStart, windowLength = section.bones.windowLength;
    for (int o = section.section.beg; o < section.section.end; o = faces.Next(o)) {
      Poly poly;
      FaceView face = faces[o];
      poly.SetN(face.N());
      for (int i = 0; i < face.N(); ++i) {
        int v = face.GetVertex(i);
        int use = v;
        // The first window to use a vertex keeps the original. If vertex 5 is first used by window
        // 0 and then by window 20, the second use gets a duplicate, which the other faces of
        // window 20 find in copies.
        if (windowOf[size_t(v)] < 0) {
          windowOf[size_t(v)] = windowStart;
          _vertexBoneRef[v] = convert(refs[size_t(v)], windowStart, windowLength);
        } else if (windowOf[size_t(v)] != windowStart) {
          auto it = copies.find({v, windowStart});
          if (it != copies.end()) {
            use = it->second;
          } else {
            use = DuplicateVertex(v);
            // A negative index means that no further vertex could be made, which ends the split.
            if (use < 0) {
              FailedAssertion(BoneSectionsSource, LineVertexLimit, VertexSource::TooManyVertices);
              return false;
            }
            while (_vertexBoneRef.Size() <= use) _vertexBoneRef.Add(VertexBoneRef());
            // Converts from refs, which still hold skeleton indices; the entry of v has already
            // been rewritten for its own window.
            _vertexBoneRef[use] = convert(refs[size_t(v)], windowStart, windowLength);
            copies[{v, windowStart}] = use;
          }
        }
        poly.Set(i, use);
      }
      // Faces keep their corner count and order, so the sections' begin and end offsets also fit
      // the rebuilt data, provided the sections cover the faces in order without gaps.
      rebuilt.Add(poly);
    }
    section.section.boneStart = windowStart;
    section.section.boneCount = windowLength;
    _sections.Add(section.section);
  }
  // Vertices no face uses keep their references in the first window.
  for (int v = 0; v < nv; ++v)
    if (windowOf[size_t(v)] < 0) _vertexBoneRef[v] = convert(refs[size_t(v)], 0, subSkeleton.Size());
  _face = rebuilt;
  // The table was made for the replaced face data, so it is dropped along with it.
  _faceIndexToOffset.Free();
  _subSkeleton = subSkeleton;
  _usedBones.Clear();
  for (int k = 0; k < subSkeleton.Size(); ++k) _usedBones.Add(subSkeleton[k]);
  InvalidateSections();
  (void)shadowVolume; // neighbour references are made when the volume is prepared
  LogReportLine("Info: Old sections %d, new sections %d", oldSections, _sections.Size());
  return true;
}
