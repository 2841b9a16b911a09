// The binary model file: one transfer routine per record that reads or
// writes depending on the stream. Reading trusts nothing: every count,
// offset and index is checked against the file and the arrays before it is
// used, and any failure sets stream error 4 (unsupported format).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/shapeStreaming.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/txtBank.hpp"

// The transfer templates below move whole arrays as n * sizeof(Type) raw bytes, so these sizes are
// part of the file format. A padding byte or an extra member would shift everything read after the
// array.
static_assert(sizeof(Vector3P) == 12 && sizeof(Matrix3P) == 36 && sizeof(Matrix4P) == 48);
static_assert(sizeof(TangentPair) == 8 && sizeof(UVPair) == 4 && sizeof(VertexNeighborInfo) == 32);

namespace {
// Stored low byte first, the word gives the bytes 4F 44 4F 4C, the four letters in reading order.
constexpr uint32_t Magic = 0x4C4F444F; // "ODOL"
// No single array of a model needs more, whatever its count says.
constexpr int64_t MaxArrayBytes = 64 << 20;
// Selections and point maps store vertex indices as signed 16-bit numbers, so a larger limit would
// let indices turn negative.
constexpr int32_t MaxVertices = MaxLevelVertices; // below 32768
// Positions of the check lines of the reader.
constexpr const char *BinaryFile = "lib/Shape/shapeBinary";
constexpr int LineLevelEnd = 1254;
constexpr int LineSectionEnd = 3390;
constexpr int LineStages = 3457;
constexpr int LineUVStages = 3602;
constexpr int LineMinShadow = 1302;

// Levels that every reader keeps in memory.
bool IsPermanentResolution(double r) {
  // Resolutions up to 900 belong to graphical levels. The same bound separates the two kinds in
  // LODShape::SerializeBin, so the places have to change together.
  if (r <= 900) return false;
  // The last argument is a thousandth of the reference value. Exact comparison would not do: a
  // number such as 1e13 has no exact float representation.
  if (ResolutionNear(r, 1e13, 1e10) || ResolutionNear(r, 1e15, 1e12) || ResolutionNear(r, 2e15, 2e12)) return true;
  for (double ref : {3e15, 4e15, 5e15, 6e15, 7e15, 1.3e16, 1.5e16, 8e15, 1.7e16, 2.1e16})
    if (ResolutionRelative(r, ref)) return true;
  return false;
}

// Collision-like levels whose point map is kept.
bool IsGeometryTypeResolution(double r) {
  if (r <= 900) return false;
  // These values are a subset of the ones in IsPermanentResolution. The level reader asks only
  // about permanent levels, and a level that fails this test loses both of its point maps.
  if (ResolutionNear(r, 1e13, 1e10) || ResolutionNear(r, 4e15, 4e12) || ResolutionNear(r, 6e15, 6e12)) return true;
  for (double ref : {7e15, 1.3e16, 1.5e16, 8e15})
    if (ResolutionRelative(r, ref)) return true;
  return false;
}

// The first error stays in place, so a later check cannot hide the real cause. The false result
// lets a caller write "return Bad(f)", and void routines cast it away.
bool Bad(SerializeBinStream &f) {
  if (f.GetError() == LSOK) f.SetError(LSUnsupportedFormat);
  return false;
}

// False (error 4) once the input ran past its end or an error is set.
bool Ok(SerializeBinStream &f) {
  // A read past the end only marks the input stream as failed. This turns that mark into a stream
  // error, so call it after reading a value and before acting on it.
  if (f.IsLoading() && f.GetError() == LSOK && f.GetLoadStream()->Failed()) f.SetError(LSUnsupportedFormat);
  return f.GetError() == LSOK;
}


// A count read from the file: 0..maxCount, and at least minBytes bytes per
// item must still lie in the file.
bool CheckCount(SerializeBinStream &f, int32_t n, int64_t maxCount, int64_t minBytes) {
  // A failed read leaves n meaningless, so the stream state is tested before the number itself.
  if (!Ok(f)) return false;
  if (n < 0 || n > maxCount) return Bad(f);
  // With 12 bytes per item, a count of 100 needs 1200 bytes still in the file; with 1199 left it
  // is rejected before any memory is taken. Pass 0 for minBytes when the data may be compressed or
  // condensed, since the count then says little about the bytes in the file.
  if (minBytes > 0 && int64_t(n) * minBytes > int64_t(f.LoadBytesLeft())) return Bad(f);
  return true;
}

// A compressed block of n bytes: raw ones must lie in the file.
bool CheckBlock(SerializeBinStream &f, int64_t bytes) {
  if (bytes > MaxArrayBytes) return Bad(f);
  // From the threshold upwards a block may be shorter in the file than in memory, so the bytes
  // left prove nothing about it and only the size cap applies.
  if (bytes < SerializeBinStream::CompressThreshold && bytes > int64_t(f.LoadBytesLeft())) return Bad(f);
  return true;
}

// int n; one compressed block of n elements.
template <class Type>
bool TransferPlain(SerializeBinStream &f, AutoArray<Type> &a, int32_t maxCount) {
  // When saving, n is the array's own size. When loading, the same variable is overwritten by the
  // file's count and then has to pass both checks before the array grows.
  int32_t n = a.Size();
  f.Transfer(n);
  if (f.IsLoading()) {
    if (!CheckCount(f, n, maxCount, 0) || !CheckBlock(f, int64_t(n) * int64_t(sizeof(Type)))) return false;
    a.Clear();
    a.Realloc(n);
    a.Resize(n);
  }
  // On loading, CheckBlock has already held the product to 64 MB, so narrowing it to 32 bits loses
  // nothing.
  f.TransferBinary(a.Data(), int32_t(n * int32_t(sizeof(Type))), true);
  return Ok(f);
}

// int n; byte allSame; one element or a compressed block of n.
template <class Type>
bool TransferCondensed(SerializeBinStream &f, CondensedArray<Type> &a, int32_t maxCount) {
  // An array whose entries are all equal travels as one value. For 500 equal 12-byte vectors that
  // makes 4 + 1 + 12 = 17 bytes instead of a block of 6000.
  int32_t n = a.Size();
  f.Transfer(n);
  uint8_t same = a.IsCondensed() ? 1 : 0;
  f.Transfer(same);
  if (f.IsSaving()) {
    if (same) {
      Type value = a.SingleValue();
      f.Transfer(value);
    } else {
      // TransferBinary serves both directions and therefore takes a writable pointer, which is why
      // const is cast away here.
      f.TransferBinary(const_cast<Type *>(a.RawData()), int32_t(n * int32_t(sizeof(Type))), true);
    }
    return Ok(f);
  }
  if (!CheckCount(f, n, maxCount, 0)) return false;
  // A condensed array costs the same few bytes whatever its count, so the file size cannot bound
  // n. Only maxCount does, and callers have to pass a real limit.
  if (same) {
    Type value{};
    f.Transfer(value);
    a.SetCondensed(value, n);
    return Ok(f);
  }
  if (!CheckBlock(f, int64_t(n) * int64_t(sizeof(Type)))) return false;
  f.TransferBinary(a.DataForLoad(n), int32_t(n * int32_t(sizeof(Type))), true);
  return Ok(f);
}

// int n; n ints one by one.
bool TransferIntList(SerializeBinStream &f, AutoArray<int32_t> &list, int32_t maxCount) {
  int32_t n = list.Size();
  f.Transfer(n);
  if (f.IsLoading()) {
    // The ints are not compressed, so four bytes each must remain: a full list of 255 needs 1020
    // bytes.
    if (!CheckCount(f, n, maxCount, 4)) return false;
    list.Clear();
    list.Resize(n);
  }
  for (int32_t i = 0; i < n; ++i) f.Transfer(list[i]);
  return Ok(f);
}

// int n; n strings one by one. Even an empty string takes a byte in the file, hence the minimum of
// 1 in the count check.
bool TransferStringList(SerializeBinStream &f, AutoArray<RString> &list, int32_t maxCount) {
  int32_t n = list.Size();
  f.Transfer(n);
  if (f.IsLoading()) {
    if (!CheckCount(f, n, maxCount, 1)) return false;
    list.Clear();
    list.Resize(n);
  }
  for (int32_t i = 0; i < n; ++i) f.Transfer(list[i]);
  return Ok(f);
}

// A weighted selection: 16-bit indices, then 8-bit weights (0 or n of them).
bool TransferWeighted(SerializeBinStream &f, WeightedSelection &sel, int32_t indexLimit) {
  // Both directions go through these two temporary arrays. When loading, the selection is set only
  // after the counts and every index have passed, so a damaged record leaves it as it was.
  AutoArray<int16_t> indices;
  AutoArray<uint8_t> weights;
  if (f.IsSaving()) {
    for (int i = 0; i < sel.Size(); ++i) indices.Add(sel[i]);
    for (int i = 0; i < sel.Weights().Size(); ++i) weights.Add(sel.Weights()[i]);
  }
  if (!TransferPlain(f, indices, MaxVertices) || !TransferPlain(f, weights, MaxVertices)) return false;
  if (f.IsLoading()) {
    // No weights at all is a valid form. Otherwise there must be exactly one per index, because
    // Set receives a single count for both arrays.
    if (weights.Size() != 0 && weights.Size() != indices.Size()) return Bad(f);
    for (int i = 0; i < indices.Size(); ++i)
      if (indices[i] < 0 || indices[i] >= indexLimit) return Bad(f);
    sel.Set(reinterpret_cast<const short *>(indices.Data()), weights.Size() ? weights.Data() : nullptr,
            indices.Size());
  }
  return true;
}

// One selection record: name, weighted faces, the needsSections byte, section indices, weighted
// vertices. The three limits come from the level, so its vertices, faces and sections must have
// been transferred before. They are applied only when loading.
bool TransferNamedSelection(SerializeBinStream &f, NamedSelection &sel, int32_t nFaces, int32_t nVertices,
                            int32_t nSections) {
  RString name = sel.GetName();
  f.Transfer(name);
  if (!TransferWeighted(f, sel.Faces(), nFaces)) return false;
  uint8_t needsSections = sel.NeedsSections() ? 1 : 0;
  f.Transfer(needsSections);
  AutoArray<int32_t> sections;
  if (f.IsSaving())
    for (int i = 0; i < sel.Sections().Size(); ++i) sections.Add(sel.Sections()[i]);
  if (!TransferPlain(f, sections, 1 << 20)) return false;
  if (!TransferWeighted(f, sel.Vertices(), nVertices)) return false;
  // The name, flag and sections are stored after the last read and check. The face and vertex
  // selections were already set by TransferWeighted, so a failure here can leave the selection
  // half filled; the stream error tells the caller to give up the level.
  if (f.IsLoading()) {
    for (int i = 0; i < sections.Size(); ++i)
      if (sections[i] < 0 || sections[i] >= nSections) return Bad(f);
    sel.SetName(name);
    sel.SetNeedsSections(needsSections != 0);
    sel.Sections() = Buffer<int>(sections.Size());
    for (int i = 0; i < sections.Size(); ++i) sel.Sections()[i] = sections[i];
  }
  return Ok(f);
}

// Below version 45 a UV set travels as float pairs.
struct UVFloat {
  float u, v;
  bool operator==(const UVFloat &) const = default;
};

// Moves one UV set in the form the version calls for. From version 45 that is a range followed by
// packed pairs; before it, float pairs that are converted to and from the packed form here.
bool TransferUVSet(SerializeBinStream &f, UVCompression &set, int32_t maxCount) {
  if (f.GetVersion() >= 45) {
    float range[4] = {set.MinU(), set.MinV(), set.MaxU(), set.MaxV()};
    for (float &value : range) f.Transfer(value);
    // Packed pairs are relative to this range, so it travels ahead of them in the order minU,
    // minV, maxU, maxV.
    if (f.IsLoading()) set.SetRange(range[0], range[1], range[2], range[3]);
    return TransferCondensed(f, set.Pairs(), maxCount);
  }
  CondensedArray<UVFloat> floats;
  if (f.IsSaving()) {
    int n = set.Pairs().Size();
    for (int i = 0; i < n; ++i) floats.Add(UVFloat{set.GetU(i), set.GetV(i)});
    // Condensing lets a set with one repeated coordinate be written as a single float pair.
    floats.Condense();
  }
  if (!TransferCondensed(f, floats, maxCount)) return false;
  if (f.IsLoading()) {
    int n = floats.Size();
    // Three cases when converting: an empty set has no range to compute, a condensed one becomes a
    // uniform set without being expanded, and the rest needs its range measured first.
    if (n == 0) {
      set.Pairs().Clear();
    } else if (floats.IsCondensed()) {
      set.InitUniform(floats.SingleValue().u, floats.SingleValue().v, n);
    } else {
      // The maxima start at -FLT_MAX, not FLT_MIN, which is the smallest positive normal float and
      // would spoil a set with only negative coordinates.
      float minU = FLT_MAX, minV = FLT_MAX, maxU = -FLT_MAX, maxV = -FLT_MAX;
      for (int i = 0; i < n; ++i) {
        minU = std::min(minU, floats[i].u), maxU = std::max(maxU, floats[i].u);
        minV = std::min(minV, floats[i].v), maxV = std::max(maxV, floats[i].v);
      }
      // Pack needs the final range, so the pairs take a second pass. For u values 0.25, 1 and 3
      // the first pass finds 0.25 to 3, and only then can any of them be packed.
      set.Init(minU, minV, maxU, maxV);
      set.Pairs().Clear();
      for (int i = 0; i < n; ++i) set.Pairs().Add(set.Pack(floats[i].u, floats[i].v));
    }
  }
  return true;
}

Vector3Compressed Negated(Vector3Compressed c) { return Vector3Compressed(-c.Get()); }

// Sub-skeleton index bytes: below the sub-skeleton size, or 255 (none).
bool ValidBoneByte(uint8_t index, int subSkeletonSize) { return index == 255 || index < subSkeletonSize; }

} // namespace

RString ShapeLoadSource::GetName() const { return "???"; }

// ---- the geometry block ------------------------------------------------------------------

void Shape::SerializeGeometryBin(SerializeBinStream &f, const LODShape *model) {
  int32_t version = f.GetVersion();
  int32_t geometrySize = 0;
  uint32_t sizePos = 0;
  // The block opens with its own length, which is known only at the end: a placeholder is written
  // now and patched last. A level loaded without geometry uses the length to jump over the block.
  if (f.IsSaving()) sizePos = f.WritePlaceholder();
  else f.Transfer(geometrySize);
  if (!Ok(f)) return;
  if (!TransferUVSet(f, _texCoord[0], MaxVertices)) return;
  int32_t nSets = 1;
  // The second set is written only if it has a pair for every vertex. Files below version 35 carry
  // no set count, and on loading nSets then keeps its initial 1.
  if (f.IsSaving()) nSets = (_nVertex > 0 && _texCoord[1].Pairs().Size() == _nVertex) ? 2 : 1;
  if (version >= 35) f.Transfer(nSets);
  if (!Ok(f)) return;
  if (nSets < 1 || nSets > 2) {
    FailedCheck(BinaryFile, LineUVStages,
                "(nUVStages > 0) && (nUVStages <= (sizeof(_texCoord)/sizeof(*(_texCoord)))+1)");
    Bad(f);
    return;
  }
  if (nSets == 2) {
    if (!TransferUVSet(f, _texCoord[1], MaxVertices)) return;
  } else if (f.IsLoading()) {
    // Without this a second set from earlier contents would survive and could disagree with the
    // new vertex count in the size checks below.
    _texCoord[1] = UVCompression();
  }
  AutoArray<Vector3P> &pos = PositionsForLoad();
  if (!TransferPlain(f, pos, MaxVertices)) return;
  if (version >= 45) {
    if (!TransferCondensed(f, _norm, MaxVertices)) return;
  } else {
    // Before version 45 normals are stored as plain float vectors. They are condensed again for
    // writing, and a condensed array stays condensed on the way in.
    CondensedArray<Vector3P> normals;
    if (f.IsSaving()) {
      for (int i = 0; i < _norm.Size(); ++i) normals.Add(_norm[i].Get());
      normals.Condense();
    }
    if (!TransferCondensed(f, normals, MaxVertices)) return;
    if (f.IsLoading()) {
      _norm.Clear();
      if (normals.IsCondensed()) _norm.SetCondensed(Vector3Compressed(normals.SingleValue()), normals.Size());
      else
        for (int i = 0; i < normals.Size(); ++i) _norm.Add(Vector3Compressed(normals[i]));
    }
  }
  if (version >= 45) {
    if (!TransferPlain(f, _tangents, MaxVertices)) return;
  } else if (version >= 29) {
    // Versions 29 to 44 store tangents as one flat list u, v, u, v, which explains the doubled
    // limit and the test for an even count. Earlier files hold none.
    AutoArray<Vector3P> pairs;
    if (f.IsSaving())
      for (int i = 0; i < _tangents.Size(); ++i) pairs.Add(_tangents[i].u.Get()), pairs.Add(_tangents[i].v.Get());
    if (!TransferPlain(f, pairs, 2 * MaxVertices)) return;
    if (f.IsLoading()) {
      if (pairs.Size() % 2) return (void)Bad(f);
      _tangents.Clear();
      for (int i = 0; i + 1 < pairs.Size(); i += 2)
        _tangents.Add(TangentPair{Vector3Compressed(pairs[i]), Vector3Compressed(pairs[i + 1])});
    }
  }
  if (!TransferPlain(f, _vertexBoneRef, MaxVertices)) return;
  if (!TransferPlain(f, _neighborBoneRef, MaxVertices)) return;
  if (f.IsSaving()) {
    // The length counts its own four bytes: 1000 bytes of arrays give 1004. The skipping reader in
    // Shape::SerializeBin relies on that.
    f.PatchInt(sizePos, int32_t(f.TellP() - sizePos));
    return;
  }
  // Every per-vertex array holds one entry per position (or none where
  // that is allowed), and bone bytes address the sub-skeleton.
  int n = pos.Size();
  // The vertex count normally comes from the clip flags read earlier, and the positions must agree
  // with it. If it is still 0, the positions decide it below.
  if (n != _nVertex && _nVertex != 0) return (void)Bad(f);
  // Captures the position count. An empty array means the level lacks that attribute, while a
  // partly filled one would be indexed past its end.
  auto fits = [n](int size, bool mayBeEmpty) { return size == n || (mayBeEmpty && size == 0); };
  if (!fits(_norm.Size(), true) || !fits(_texCoord[0].Pairs().Size(), true) ||
      !fits(_texCoord[1].Pairs().Size(), true) || !fits(_tangents.Size(), true) ||
      !fits(_vertexBoneRef.Size(), true) || !fits(_neighborBoneRef.Size(), true))
    return (void)Bad(f);
  for (int i = 0; i < _vertexBoneRef.Size(); ++i) {
    const VertexBoneRef &ref = _vertexBoneRef[i];
    // Only the first count entries of a reference are examined, and a vertex has at most four
    // bones. The sub-skeleton must already be loaded, as its size is the limit for the index
    // bytes.
    if (ref.count < 0 || ref.count > 4) return (void)Bad(f);
    for (int k = 0; k < ref.count; ++k)
      if (!ValidBoneByte(ref.bones[k].index, _subSkeleton.Size())) return (void)Bad(f);
  }
  // Normals and tangents read from version 45, and from no other, are reversed. A condensed normal
  // array has a single value to flip, so it is set again as a whole instead of entry by entry.
  if (version == 45) {
    for (int i = 0; i < _norm.Size(); ++i)
      if (!_norm.IsCondensed()) _norm.Set(i, Negated(_norm[i]));
    if (_norm.IsCondensed()) _norm.SetCondensed(Negated(_norm.SingleValue()), _norm.Size());
    for (TangentPair &pair : _tangents) pair = TangentPair{Negated(pair.u), Negated(pair.v)};
  }
  _nVertex = n;
  // Keeps one clip word per vertex also when the count was taken from the positions.
  _clip.Resize(n);
  (void)model;
}

// ---- faces ---------------------------------------------------------------------------------

void Shape::SerializeFacesBin(SerializeBinStream &f, bool keep) {
  // The size written here is that of the faces in memory, not in the file. The two differ by one
  // byte per face, since a corner count is two bytes in memory and one in the file.
  int32_t nFaces = _face.NFaces();
  int32_t dataSize = _face.Size();
  int16_t unused = 0;
  f.Transfer(nFaces);
  f.Transfer(dataSize);
  f.Transfer(unused);
  if (f.IsSaving()) {
    // Faces vary in length, so the walk goes by byte offset and Next steps over one whole face.
    for (int offset = _face.Begin(); offset < _face.End(); offset = _face.Next(offset)) {
      FaceView face = _face[offset];
      uint8_t n = uint8_t(face.N());
      f.Transfer(n);
      for (int i = 0; i < face.N(); ++i) {
        uint16_t v = uint16_t(face.GetVertex(i));
        f.Transfer(v);
      }
    }
    return;
  }
  // Every face takes at least its count byte and two bytes per corner.
  if (!CheckCount(f, nFaces, 1 << 24, 1)) return;
  // Every face takes at least its 2-byte count in memory; the file holds
  // (data size - face count) bytes of them.
  if (dataSize < 2 * int64_t(nFaces) || (dataSize & 1) || int64_t(dataSize) - nFaces > int64_t(f.LoadBytesLeft()) ||
      dataSize > MaxArrayBytes)
    return (void)Bad(f);
  _face.Clear();
  // With keep false the faces are still read and checked in full but not stored. The face array
  // then stays empty, and the caller has to get the counts elsewhere.
  if (keep) _face.Reserve(dataSize);
  // The faces take (data size - face count) bytes: read them at once, then
  // check every face against the block and the vertices.
  const uint32_t bytes = uint32_t(dataSize - nFaces);
  // A triangle and a quad take 8 + 10 = 18 bytes in memory and 7 + 9 = 16 in the file, which is 18
  // less the two faces.
  f.HintSequential(bytes);
  std::vector<uint8_t> block(bytes);
  if (bytes > 0 && f.GetLoadStream()->Read(block.data(), int(bytes)) != int(bytes)) return (void)Bad(f);
  int64_t total = 0;
  size_t at = 0;
  // Holds the faces in their memory form: for each one its corner count, then its vertices, all
  // 16-bit. The data size was found even above, so the division is exact.
  std::vector<uint16_t> words(size_t(dataSize / 2));
  size_t out = 0;
  for (int32_t i = 0; i < nFaces; ++i) {
    if (at >= block.size()) return (void)Bad(f);
    int n = block[at++];
    // Tested before any corner is read: the count is within the limit, two bytes per corner remain
    // in the block, and the output has room for the count and all corners.
    if (n > MaxFaceVertices || at + 2 * size_t(n) > block.size() || out + 1 + size_t(n) > words.size())
      return (void)Bad(f);
    words[out++] = uint16_t(n);
    for (int k = 0; k < n; ++k, at += 2) {
      // The low byte comes first: bytes 34 12 give 0x1234. Assembling it by hand also avoids
      // reading a 16-bit value from an odd address.
      uint16_t v = uint16_t(block[at] | block[at + 1] << 8);
      // Needs _nVertex, which the level record sets from the clip flags before it comes to the
      // faces.
      if (v >= _nVertex) return (void)Bad(f);
      words[out++] = v;
    }
    // Counted in memory bytes: 8 for a triangle, 10 for a quad.
    total += 2 + 2 * n;
  }
  // Equality proves both buffers were used up exactly: the words are full, and the file bytes
  // consumed, total less one per face, are the whole block.
  if (total != dataSize) return (void)Bad(f);
  if (keep) _face.AppendRaw(words.data(), dataSize, nFaces);
  if (total != dataSize) return (void)Bad(f);
}

// ---- the level record ----------------------------------------------------------------------

void Shape::SerializeBin(SerializeBinStream &f, bool loadGeometry, BinaryRanges &ranges, LODShape *model) {
  // The parts follow each other in the fixed order of the file, and later ones are checked against
  // earlier ones: faces against vertices, sections against face data, proxies against selections.
  // Moving a part changes the format and can leave a check without its limit.
  const int32_t version = f.GetVersion();
  const bool loading = f.IsLoading();
  const char *modelName = model ? model->GetName() : "";

  // 1. proxies
  int32_t nProxies = _proxies.Size();
  f.Transfer(nProxies);
  if (loading && !CheckCount(f, nProxies, 1 << 16, 60)) return;
  if (loading) _proxies.Clear();
  for (int32_t i = 0; i < nProxies; ++i) {
    // A fresh object is filled when loading and the existing one is read when saving, so the same
    // transfer lines serve both. A proxy joins the list only once its record has been read without
    // error.
    Ref<ProxyObject> proxy = loading ? Ref<ProxyObject>(new ProxyObject) : _proxies[i];
    f.Transfer(proxy->name);
    f.Transfer(proxy->transform);
    f.Transfer(proxy->id);
    f.Transfer(proxy->index);
    f.Transfer(proxy->bone);
    // Older files name no section for a proxy. The value -1 stands for none and passes the range
    // check made after the selections.
    if (version >= 40) f.Transfer(proxy->section);
    else proxy->section = -1;
    if (!Ok(f)) return;
    if (loading) {
      // The inverse is not in the file and is derived here.
      proxy->invTransform = proxy->transform.InverseGeneral();
      _proxies.Add(proxy);
    }
  }

  // 2, 3. sub-skeleton and the lists from skeleton bones into it
  if (!TransferIntList(f, _subSkeleton, 255)) return;
  // The bones a level uses are its sub-skeleton's, one matrix per entry, as
  // the bone sections made them.
  if (loading) _usedBones = _subSkeleton;
  // One list per skeleton bone, naming its entries in the sub-skeleton. The sub-skeleton is
  // limited to 255 entries because vertices address it by byte and the value 255 means no bone.
  int32_t nBones = _skeletonToSubSkeleton.Size();
  f.Transfer(nBones);
  if (loading) {
    if (!CheckCount(f, nBones, 1 << 16, 4)) return;
    _skeletonToSubSkeleton.Clear();
    _skeletonToSubSkeleton.Resize(nBones);
  }
  for (int32_t i = 0; i < nBones; ++i) {
    if (!TransferIntList(f, _skeletonToSubSkeleton[i], 255)) return;
    if (loading)
      for (int32_t index : _skeletonToSubSkeleton[i])
        if (index < 0 || index >= _subSkeleton.Size()) return (void)Bad(f);
  }

  // 4, 5. clip flags and their hint words
  if (!loading) _clip.Condense();
  if (!TransferCondensed(f, _clip, MaxVertices)) return;
  // From here on the clip count is the level's vertex count. The faces, point maps, selections,
  // phases and geometry block are all measured against it.
  if (loading) _nVertex = _clip.Size();
  // The mask limits what is written: 0xF0080134 goes out as 0x00080100. On loading, the file's
  // words replace the masked values and are taken whole.
  uint32_t orHints = _orHints & 0x0FFFFF00, andHints = _andHints & 0x0FFFFF00;
  f.Transfer(orHints);
  f.Transfer(andHints);
  if (loading) _orHints = orHints, _andHints = andHints;

  // 6. box and sphere
  f.Transfer(_minMax[0]);
  f.Transfer(_minMax[1]);
  f.Transfer(_boundingCenter);
  f.Transfer(_boundingSphere);

  // 7. textures (writing: every section texture is in the list)
  RefArray<Texture> textures = _textures;
  // Sections refer to textures by position in this list. Missing ones are appended to a local
  // copy, so saving does not change the level's own list.
  if (!loading)
    for (const ShapeSection &section : _sections)
      if (section.GetTexture() && textures.Find(section.GetTexture()) < 0) textures.Add(Ref<Texture>(section.GetTexture()));
  int32_t nTextures = textures.Size();
  f.Transfer(nTextures);
  if (loading) {
    if (!CheckCount(f, nTextures, 1 << 16, 1)) return;
    textures.Clear();
  }
  for (int32_t i = 0; i < nTextures; ++i) {
    // An empty slot is written as an empty name and read back as an empty reference. Dropping it
    // would shift the indices of all textures after it.
    RString name = loading ? RString() : RString(textures[i] ? textures[i]->GetName().Data() : "");
    f.Transfer(name);
    if (!Ok(f)) return;
    if (loading) textures.Add(name.GetLength() > 0 ? GlobLoadTexture(name.Data()) : Ref<Texture>());
  }
  if (loading) _textures = textures;

  // 8. materials: the named ones the sections use, in order of first use
  RefArray<TexMaterial> materials;
  if (!loading)
    for (const ShapeSection &section : _sections) {
      // Sections using A, B, A give the list A, B and the indices 0, 1, 0. A material without a
      // name is left out, and its section is written with index -1.
      TexMaterial *m = section.GetMaterial();
      if (m && m->GetName().GetLength() > 0 && materials.Find(m) < 0) materials.Add(Ref<TexMaterial>(m));
    }
  int32_t nMaterials = materials.Size();
  f.Transfer(nMaterials);
  if (loading && !CheckCount(f, nMaterials, 1 << 16, 2)) return;
  for (int32_t i = 0; i < nMaterials; ++i) {
    if (loading) {
      RString name;
      f.Transfer(name);
      if (!Ok(f)) return;
      // The material's data follows its name directly. This call has to consume just what
      // TexMaterial::SerializeBin wrote, or the next name would be read from the wrong place.
      Ref<TexMaterial> m = GTexMaterialBank().NewFromRecord(RStringB(name.Data() ? name.Data() : ""), f, modelName);
      if (!Ok(f)) return;
      materials.Add(m);
    } else {
      RString name(materials[i]->GetName().Data());
      f.Transfer(name);
      materials[i]->SerializeBin(f);
    }
  }

  // 9. point maps
  if (!TransferPlain(f, _pointToVertex, 1 << 20) || !TransferPlain(f, _vertexToPoint, MaxVertices)) return;
  if (loading) {
    // The value -1 is allowed and marks a point that has no vertex.
    for (int16_t v : _pointToVertex)
      if (v < -1 || v >= _nVertex) return (void)Bad(f);
  }

  // 10. faces
  ranges.faceStart = loading ? f.TellG() : f.TellP();
  // A load without geometry still reads the faces to check them, then drops them. The byte range
  // around the record is reported to the caller either way.
  SerializeFacesBin(f, !loading || loadGeometry);
  if (!Ok(f)) return;
  ranges.faceEnd = loading ? f.TellG() : f.TellP();
  // The face data size the sections and selections are checked against.
  int32_t faceDataSize = _face.Size();
  int32_t nFaceCount = _face.NFaces();
  if (loading && !loadGeometry) {
    // The faces were dropped: take their size from the record itself.
    uint32_t back = f.TellG();
    // The face record starts with the face count and then the data size, so two reads from its
    // start recover both. The position is then put back behind the faces.
    f.SeekG(ranges.faceStart);
    f.Transfer(nFaceCount);
    f.Transfer(faceDataSize);
    f.SeekG(back);
  }
  std::vector<bool> faceStart;
  if (loading && loadGeometry) {
    // One mark per byte offset plus one for the end. A triangle followed by a quad marks 0, 8 and
    // 18, the only places where a section may begin or end. With the faces dropped the table stays
    // empty, and sections are checked by range alone.
    faceStart.assign(size_t(faceDataSize) + 1, false);
    for (int offset = _face.Begin(); offset < _face.End(); offset = _face.Next(offset)) faceStart[size_t(offset)] = true;
    faceStart[size_t(faceDataSize)] = true;
  }

  // 11. sections
  int32_t nSections = _sections.Size();
  f.Transfer(nSections);
  if (loading) {
    if (!CheckCount(f, nSections, 1 << 20, 30)) return;
    _sections.Clear();
    _sections.Resize(nSections);
  }
  for (int32_t i = 0; i < nSections; ++i) {
    ShapeSection &section = _sections[i];
    f.Transfer(section.beg);
    f.Transfer(section.end);
    f.Transfer(section.boneStart);
    f.Transfer(section.boneCount);
    // Written as 0. A nonzero value from a file is only reported and has no effect on the section.
    int32_t oldMaterial = 0;
    f.Transfer(oldMaterial);
    int16_t texture = -1;
    if (!loading && section.GetTexture()) texture = int16_t(textures.Find(section.GetTexture()));
    f.Transfer(texture);
    uint32_t special = section.Special();
    f.Transfer(special);
    int32_t material = -1;
    if (!loading && section.GetMaterial()) material = materials.Find(section.GetMaterial());
    f.Transfer(material);
    RString materialName;
    // A name follows only where the index points to no listed material. Both directions decide
    // this by the same test, so the material list must be complete before the first section.
    if (material < 0 || material >= materials.Size()) f.Transfer(materialName);
    if (!Ok(f)) return;
    // Files below version 36 store one area; the second then keeps the value the section already
    // had.
    float areas[2] = {section.GetAreaOTex(0), section.GetAreaOTex(1)};
    if (version < 36) {
      f.Transfer(areas[0]);
    } else {
      int32_t nStages = 2;
      f.Transfer(nStages);
      if (!Ok(f)) return;
      if (nStages != 2) {
        FailedCheck(BinaryFile, LineStages, "2 == nStages");
        return (void)Bad(f);
      }
      f.Transfer(areas[0]);
      f.Transfer(areas[1]);
    }
    if (!Ok(f)) return;
    if (!loading) continue;
    if (oldMaterial != 0) LogReportLine("Old style material %d used in %s", oldMaterial, modelName);
    // Ranges lie inside the face data, on face boundaries when the faces
    // are here; bone windows inside the sub-skeleton.
    if (section.beg < 0 || section.end < section.beg || section.end > faceDataSize) return (void)Bad(f);
    if (!faceStart.empty() && (!faceStart[size_t(section.beg)] || !faceStart[size_t(section.end)]))
      return (void)Bad(f);
    // An empty bone window may have any start that is not negative. The sum is formed in 64 bits,
    // since two large 32-bit values could overflow and slip below the limit.
    if (section.boneStart < 0 || section.boneCount < 0 ||
        (section.boneCount > 0 && int64_t(section.boneStart) + section.boneCount > _subSkeleton.Size()))
      return (void)Bad(f);
    if (texture < -1 || texture >= textures.Size()) return (void)Bad(f);
    section.SetTexture(texture >= 0 ? textures[texture].GetRef() : nullptr);
    section.SetSpecial(special);
    if (material >= 0 && material < materials.Size()) {
      section.SetMaterial(materials[material]);
    } else if (materialName.GetLength() > 0) {
      std::string lower(materialName.Data());
      // Material names given directly are looked up in lower case, so spellings that differ only
      // in case lead to the same bank entry.
      for (char &c : lower) c = AsciiLower(c);
      section.SetMaterial(GTexMaterialBank().New(lower.c_str()));
    } else {
      section.SetMaterial(nullptr);
    }
    section.SetAreaOTex(0, areas[0]);
    section.SetAreaOTex(1, areas[1]);
  }
  if (loading) {
    // Sections should cover the faces to the end. A gap is reported but does not fail the load,
    // and the test needs the faces in memory.
    if (loadGeometry && nSections > 0 && _sections[nSections - 1].end != faceDataSize)
      FailedCheck(BinaryFile, LineSectionEnd,
                  "!loadGeometry || _face._sections.Size()==0 || _face._sections[_face._sections.Size()-1].end==EndFaces()");
    for (int32_t i = 0; i + 1 < nSections; ++i) {
      const ShapeSection &a = _sections[i], &b = _sections[i + 1];
      // Sections flagged DrawLast belong behind all others, so comparing neighbours finds any
      // break in that order. It is logged and marks the level as having warnings; the sections
      // stay in file order.
      if ((a.Special() & SectionFlags::DrawLast) && !(b.Special() & SectionFlags::DrawLast)) {
        auto materialText = [](const ShapeSection &s) {
          return s.GetMaterial() ? s.GetMaterial()->GetName().Data() : "";
        };
        LogReportLine("  bad section order: %s before %s", materialText(a), materialText(b));
        _warnings = true;
      }
    }
  }

  // 12. named selections
  int32_t nSel = _namedSel.Size();
  f.Transfer(nSel);
  if (loading) {
    if (!CheckCount(f, nSel, 1 << 16, 18)) return;
    _namedSel.Clear();
    _namedSel.Resize(nSel);
  }
  for (int32_t i = 0; i < nSel; ++i)
    if (!TransferNamedSelection(f, _namedSel[i], nFaceCount, _nVertex, nSections)) return;
  // Proxy records come first in the file, but their selection and section indices can be checked
  // only now that both counts are known. Every proxy needs a valid selection, while its section
  // may be -1.
  if (loading)
    for (const Ref<ProxyObject> &proxy : _proxies)
      if (proxy->index < 0 || proxy->index >= nSel || proxy->section < -1 || proxy->section >= nSections)
        return (void)Bad(f);

  // 13. named properties
  int32_t nProps = _namedProperties.Size();
  f.Transfer(nProps);
  if (loading) {
    if (!CheckCount(f, nProps, 1 << 16, 2)) return;
    _namedProperties.Clear();
    _namedProperties.Resize(nProps);
  }
  for (int32_t i = 0; i < nProps; ++i) {
    f.Transfer(_namedProperties[i].name);
    f.Transfer(_namedProperties[i].value);
  }
  if (!Ok(f)) return;

  // 14. keyframe phases (a level without the keyframe property has none)
  bool keyframe = false;
  {
    // Has to come after the properties are loaded. The value must parse to a nonzero number: "1"
    // turns keyframes on, while "0", an empty value or plain text does not.
    const RString &value = GetNamedProperty("keyframe");
    keyframe = value.GetLength() > 0 && std::atoi(value.Data()) != 0;
  }
  AutoArray<AnimationPhase> dropped;
  // When a level without the property is saved, the empty array takes the place of the phases: a
  // count of 0 is written and the level's own phases stay untouched.
  AutoArray<AnimationPhase> &phases = (!loading && !keyframe) ? dropped : _phases;
  int32_t nPhases = phases.Size();
  f.Transfer(nPhases);
  if (loading) {
    if (!CheckCount(f, nPhases, 1 << 16, 8)) return;
    phases.Clear();
    phases.Resize(nPhases);
  }
  for (int32_t i = 0; i < nPhases; ++i) {
    f.Transfer(phases[i].time);
    int32_t m = phases[i].positions.Size();
    f.Transfer(m);
    if (loading) {
      if (!CheckCount(f, m, MaxVertices, 12)) return;
      // A phase moves every vertex, so it must hold exactly one position for each.
      if (m != _nVertex) return (void)Bad(f);
      phases[i].positions.Clear();
      phases[i].positions.Resize(m);
    }
    for (int32_t k = 0; k < m; ++k) f.Transfer(phases[i].positions[k]);
    if (!Ok(f)) return;
  }
  // The phases were read in full before being dropped, because the parts after them can only be
  // reached that way. The size logged is 12 bytes per position: 3 phases of 100 vertices give
  // 3600.
  if (loading && nPhases > 0 && !keyframe) {
    LogReportLine("Keyframe animation, no keyframe property");
    LogDebugLine("  memory used %d", _phases[0].positions.Size() * nPhases * 12);
    _phases.Clear();
    _warnings = true;
  }

  // 15, 16. colours, flags, single-bone mark
  f.Transfer(_colorTop);
  f.Transfer(_color);
  f.Transfer(_special);
  uint8_t singleBone = _singleBone ? 1 : 0;
  f.Transfer(singleBone);
  if (!Ok(f)) return;
  if (loading) {
    _singleBone = singleBone != 0;
    // Land-contact bits stay only where the level keeps them.
    bool keeps = _nVertex == 0 || (_andHints & 0x80000) || ((_special & 2) && (_andHints & 0x0F00) != 0x0100);
    // The sum of both counts is positive when the level has faces, even if they were dropped. Bits
    // 20 to 27 are then cleared in the vertices and in both hint words alike, so that the hints
    // keep matching the vertices: 0x01200100 becomes 0x00000100.
    if (_face.NFaces() + nFaceCount > 0 && (_orHints & 0x0FF00000) && !keeps) {
      if (_clip.IsCondensed()) _clip.SetCondensed(_clip.SingleValue() & ~0x0FF00000u, _clip.Size());
      else
        for (int i = 0; i < _clip.Size(); ++i) _clip.Set(i, _clip[i] & ~0x0FF00000u);
      _orHints &= ~0x0FF00000u;
      _andHints &= ~0x0FF00000u;
    }
  }

  // 17, 18. the geometry block
  if (!loading) {
    // Done before the block is written, so that arrays with one repeated value go out as a single
    // entry.
    _norm.Condense();
    for (UVCompression &set : _texCoord) set.Pairs().Condense();
  }
  ranges.geometryStart = loading ? f.TellG() : f.TellP();
  if (loading && !loadGeometry) {
    int32_t geometrySize = 0;
    f.Transfer(geometrySize);
    // The length includes its own four bytes, which have just been read. A length of 1004
    // therefore needs 1000 more bytes, and anything below 4 cannot be right.
    if (!Ok(f) || geometrySize < 4 || uint32_t(geometrySize - 4) > f.LoadBytesLeft()) return (void)Bad(f);
    ranges.geometryEnd = ranges.geometryStart + uint32_t(geometrySize);
    f.SeekG(ranges.geometryEnd);
  } else {
    SerializeGeometryBin(f, model);
    if (!Ok(f)) return;
    ranges.geometryEnd = loading ? f.TellG() : f.TellP();
  }
  if (loading) {
    // Runs last, when the sub-skeleton, sections, textures and materials are all in place.
    if (model && model->_skeleton) model->BindSkeleton(model->_skeleton);
    CalculateMaterialSettings();
    SetTextureUsageByShader();
  }
}

// ---- the model ----------------------------------------------------------------------------

namespace {

// The model header, fields 1 to 53.
void TransferHeader(SerializeBinStream &f, LODShape &m) {
  // The order of the fields is the format. A field added by a later version is guarded by its
  // version test, and when the test fails the member keeps the value it had.
  const int32_t version = f.GetVersion();
  const bool loading = f.IsLoading();
  f.Transfer(m._specialFlags);
  f.Transfer(m._boundingSphere);
  f.Transfer(m._geometrySphere);
  f.Transfer(m._properties);
  f.Transfer(m._andHints);
  f.Transfer(m._orHints);
  f.Transfer(m._aimingCenter);
  f.Transfer(m._color);
  f.Transfer(m._colorTop);
  f.Transfer(m._viewDensity);
  f.Transfer(m._minMax[0]);
  f.Transfer(m._minMax[1]);
  f.Transfer(m._boundingCenter);
  f.Transfer(m._geometryCenter);
  f.Transfer(m._centerOfMass);
  f.Transfer(m._inertia);
  auto flag = [&](bool &value) {
    uint8_t b = value ? 1 : 0;
    // Flags travel as one byte each; any nonzero value loads as true.
    f.Transfer(b);
    if (loading) value = b != 0;
  };
  flag(m._autoCenter);
  flag(m._lockAutoCenter);
  flag(m._canOcclude);
  flag(m._canBeOccluded);
  float unused[4] = {0, 0, 0, 0};
  // Four floats from version 42 and two more from version 43. They are written as zeros and thrown
  // away on reading, but must be passed over to reach the next field.
  if (version >= 42) for (float &u : unused) f.Transfer(u);
  if (version >= 43) f.Transfer(unused[0]), f.Transfer(unused[1]);
  if (version >= 33) flag(m._forceNotAlpha);
  if (version >= 37) {
    f.Transfer(m._shadowSource);
    flag(m._preferShadowVolume);
  }
  if (version >= 48) {
    if (!loading) {
      m._shadowOffset = LODShape::UnsetShadowOffset;
      m.SetShadowOffset(m._shadowOffset);
    }
    f.Transfer(m._shadowOffset);
  }
  // The byte only tells type 1 from the others. If a skeleton name follows, loading sets type 2
  // whatever the byte said.
  uint8_t software = m._animationType == 1 ? 1 : 0;
  f.Transfer(software);
  RString skeletonName = m._skeletonSource ? RString(m._skeletonSource->GetName().Data()) : RString();
  f.Transfer(skeletonName);
  if (!Ok(f)) return;
  if (loading) {
    m._animationType = software ? 1 : 0;
    if (software && (m._orHints & 0x0800)) LogReportLine("SW keep height animation used for %s", m.GetName());
  }
  if (skeletonName.GetLength() > 0) {
    if (loading) {
      m._animationType = 2;
      // The skeleton's own data lies directly behind its name and is read from the same stream
      // here. Without a name there is no such data.
      m._skeletonSource = GetEmbeddedSkeletonSource(RStringB(skeletonName.Data()), f);
    } else {
      m._skeletonSource->SerializeBin(f);
    }
    if (!Ok(f)) return;
  }
  uint8_t mapType = uint8_t(m._mapType);
  f.Transfer(mapType);
  if (loading) m._mapType = mapType;
  // The point masses are kept only to be written again: a model converted
  // from a converted one keeps them. The totals come from the file.
  AutoArray<float> masses;
  // Masses kept from an earlier load take precedence over the model's own mass array.
  if (!loading) masses = m._pointMasses.Size() > 0 ? m._pointMasses : m._massArray;
  if (!TransferPlain(f, masses, 1 << 20)) return;
  if (loading) m._pointMasses = masses;
  f.Transfer(m._mass);
  f.Transfer(m._invMass);
  f.Transfer(m._armor);
  f.Transfer(m._invArmor);
  static constexpr SpecialLevel Kinds[12] = {SLMemory,     SLGeometry,   SLFireGeometry,       SLViewGeometry,
                                             SLViewPilotGeometry, SLViewGunnerGeometry, NSpecialLevels,
                                             SLViewCargoGeometry, SLLandContact, SLRoadway, SLPaths, SLHitpoints};
  int8_t obsoleteCommander = -1;
  // Twelve level indices in fixed order, with NSpecialLevels holding the place of a kind that has
  // no slot in _special. When loading, the values are read only to step over them; the caller runs
  // FindSpecialLevels after the header.
  for (SpecialLevel kind : Kinds) {
    int8_t &index = kind == NSpecialLevels ? obsoleteCommander : m._special[kind];
    int8_t value = loading ? int8_t(-1) : index;
    f.Transfer(value);
    if (kind == NSpecialLevels) obsoleteCommander = value;
  }
  if (loading && obsoleteCommander >= 0) LogReportLine("%s: Geometry view commander lod found - obsolete", m.GetName());
  int32_t minShadow = m._minShadow;
  f.Transfer(minShadow);
  if (loading) m._minShadow = minShadow;
  if (version >= 38) flag(m._configDeclaresSkeleton);
  f.Transfer(m._className);
  f.Transfer(m._damageName);
  flag(m._frequent);
  if (version >= 31) TransferStringList(f, m._removedSelections, 1 << 16);
  // What follows is derived from the loaded fields, so a save has nothing left to do.
  if (!Ok(f) || !loading) return;
  m._centerAtLoad = m._boundingCenter;
  // The logarithm of zero is not finite, so an armour value near zero gets the fixed 25 instead.
  m._logArmor = m._armor > 1e-10f ? std::log(m._armor) : 25.0f;
  bool identity = m._inertia == M3Identity;
  if (m._mass > 0 && !identity) {
    Matrix3P scaled = m._inertia;
    scaled *= m._mass;
    // The mass cancels out, leaving the inverse of the inertia itself. A diagonal entry of 2 with
    // mass 10 goes 20, 0.05, 0.5. The inverse is thus taken of the scaled matrix, and a model with
    // no mass or an identity inertia keeps the identity.
    m._invInertia = scaled.InverseGeneral();
    m._invInertia *= m._mass;
  } else {
    m._invInertia = M3Identity;
  }
}

// The summary a streamed level answers without loading.
void TransferSummary(SerializeBinStream &f, const ShapeRef *ref, LevelSummary &summary, bool hasSkeleton) {
  // Saving fills the summary from the level itself. Loading has no level yet, and ref is null
  // then.
  if (f.IsSaving()) {
    PackedColor color;
    summary.faces = ref->NFaces();
    summary.color = ref->GetColor(color);
    summary.special = ref->Special();
    summary.orHints = ref->GetOrHints();
    summary.hasSubSkeleton = ref->HasBones();
  }
  f.Transfer(summary.faces);
  f.Transfer(summary.color);
  f.Transfer(summary.special);
  f.Transfer(summary.orHints);
  uint8_t bones = summary.hasSubSkeleton ? 1 : 0;
  // Files below version 39 do not say whether a level has bones, so it is assumed to have them if
  // the model has a skeleton. The header must therefore be read first.
  if (f.GetVersion() >= 39) f.Transfer(bones);
  else bones = hasSkeleton ? 1 : 0;
  summary.hasSubSkeleton = bones != 0;
  if (f.IsLoading() && summary.faces < 0) Bad(f);
}

// The stream's data as a counted buffer the streamed levels read again.
Ref<IFileBuffer> SourceOf(QIStream &in) {
  // If the stream already reads from a shared buffer, that one is used. Otherwise the whole input
  // is copied from its start, because level offsets count from there, and the read position is
  // restored.
  if (auto *source = dynamic_cast<QIStreamDataSource *>(&in); source && source->GetSource())
    return Ref<IFileBuffer>(source->GetSource());
  uint32_t size = in.DataSize(), back = in.TellG();
  Ref<FileBufferMemory> copy(new FileBufferMemory(int32_t(size)));
  in.SeekG(0);
  in.Read(copy->GetWritableData(), int(size));
  in.SeekG(back);
  return Ref<IFileBuffer>(copy.GetRef());
}

} // namespace

// The byte hasAnimations, then the holder's own record and its record of
// every level in order. A holder read from the file is attached to the
// model but not registered as its load handler: its per-level data is what
// the file holds.
static void TransferAnimationHolder(SerializeBinStream &f, LODShape &shape, int32_t levels) {
  uint8_t hasAnimations = shape.GetAnimationHolder() ? 1 : 0;
  f.Transfer(hasAnimations);
  if (!Ok(f) || hasAnimations == 0) return;
  if (f.IsLoading()) {
    // Only 0 and 1 are valid for this byte.
    if (hasAnimations != 1) return (void)Bad(f);
    shape.SetAnimationHolder(std::make_unique<AnimationHolder>());
  }
  AnimationHolder *holder = shape.GetAnimationHolder();
  holder->SerializeBin(f);
  for (int32_t level = 0; level < levels && Ok(f); ++level) holder->SerializeBinLevel(f, level);
}

// Transfers the whole model: magic word, version, level resolutions, header, animations, the
// tables of level starts, ends and permanent flags, the summaries of streamed levels, and finally
// the level records. Loading reads the permanent levels at once and leaves the others as
// references to their byte ranges. Values derived from the levels are rebuilt at the end.
void LODShape::SerializeBin(SerializeBinStream &f) {
  const bool loading = f.IsLoading();
  uint32_t magic = Magic;
  f.Transfer(magic);
  if (loading && (!Ok(f) || magic != Magic)) {
    // A different error from a damaged file: LoadBinaryStream shows no message for it. An input
    // too short for the magic word ends up here as well.
    f.SetError(LSNoFile);
    return;
  }
  bool supported = f.Version(OldestBinaryVersion, loading ? BinaryVersion : _binarySaveVersion);
  // A file too short for its version is damaged, not of another version.
  if (loading && (!Ok(f) || f.GetVersion() == -1)) return (void)Bad(f);
  if (!supported) {
    LogDebugLine("Error: Model %s is in unsupported format %d (current format is %d, minimum supported is %d)",
                 GetName(), f.GetVersion(), BinaryVersion, OldestBinaryVersion);
    f.SetError(LSStructure);
    return;
  }
  const int32_t version = f.GetVersion();
  if (loading && version < 31) LogDebugLine("%s: Old model format %d", GetName(), version);
  // Must be set before the first compressed block. The streamed levels are given the same setting
  // further down.
  if (version >= 44) f.UseLZO(true);

  int32_t n = _nLods;
  f.Transfer(n);
  if (loading) {
    // The tables below are fixed arrays of MaxLODLevels entries, and the end of the routine relies
    // on at least one level.
    if (!Ok(f) || n < 1 || n > MaxLODLevels) return (void)Bad(f);
    _nLods = n;
    _isBinary = true;
  }
  for (int32_t i = 0; i < n; ++i) f.Transfer(_resolutions[i]);
  if (loading) {
    for (int32_t i = 0; i < n; ++i) _lods[i].Free();
    FindSpecialLevels();
  }
  TransferHeader(f, *this);
  if (!Ok(f)) return;
  if (loading) {
    FindSpecialLevels();
    if (_minShadow < 0) {
      // Reported, then read on with shadows from the first level.
      FailedCheck(BinaryFile, LineMinShadow, "_minShadow>=0");
      _minShadow = 0;
    }
  }
  if (version >= 30) TransferAnimationHolder(f, *this, n);
  if (!Ok(f)) return;

  // Permanent flags: special levels the engine always holds, and the last
  // graphical level when there are two or it is small.
  int nGraphical = 0;
  while (nGraphical < n && _resolutions[nGraphical] <= 900) ++nGraphical;
  // Resolutions 1, 2, 4 and 1e13 give three graphical levels, so the level at 4 and the one at
  // 1e13 are permanent. A single graphical level is permanent only below 100 faces. When loading,
  // the flags come from the file.
  uint8_t permanent[MaxLODLevels] = {};
  if (!loading)
    for (int32_t i = 0; i < n; ++i)
      permanent[i] = IsPermanentResolution(_resolutions[i]) ||
                     (i == nGraphical - 1 && (nGraphical >= 2 || _lods[i]->NFaces() < 100));

  uint32_t startPos[MaxLODLevels] = {}, endPos[MaxLODLevels] = {};
  int32_t starts[MaxLODLevels], ends[MaxLODLevels];
  if (!loading) {
    // The positions are not known yet. These slots are filled in as each record is written.
    for (int32_t i = 0; i < n; ++i) startPos[i] = f.WritePlaceholder();
    for (int32_t i = 0; i < n; ++i) endPos[i] = f.WritePlaceholder();
  } else {
    for (int32_t i = 0; i < n; ++i) f.Transfer(starts[i]);
    for (int32_t i = 0; i < n; ++i) f.Transfer(ends[i]);
  }
  for (int32_t i = 0; i < n; ++i) f.Transfer(permanent[i]);
  if (!Ok(f)) return;
  if (loading) {
    uint32_t size = f.GetLoadStream()->DataSize();
    // Every level must be a non-empty range inside the file. The streamed ranges and the seeks
    // below depend on it.
    for (int32_t i = 0; i < n; ++i)
      if (starts[i] < 0 || ends[i] <= starts[i] || uint32_t(ends[i]) > size) return (void)Bad(f);
  }

  // Summaries of the streamed levels; writing, then the records.
  Ref<IFileBuffer> file;
  if (loading) file = SourceOf(*f.GetLoadStream());
  for (int32_t i = 0; i < n; ++i) {
    if (permanent[i]) continue;
    LevelSummary summary;
    TransferSummary(f, loading ? nullptr : _lods[i].GetRef(), summary, _skeletonSource != nullptr);
    if (!Ok(f)) return;
    if (loading) {
      // The streamed level sees only its own bytes and keeps the buffer alive by reference. The
      // version and compression setting are passed along because the level record holds neither.
      Ref<IFileBuffer> range(new FileBufferSub(file, uint32_t(starts[i]), uint32_t(ends[i] - starts[i])));
      _lods[i] = new ShapeRefLoadable(range, this, i, summary, version, f.IsUsingLZO());
      _streaming = true;
    }
  }

  if (!loading) {
    std::vector<int> order;
    for (int32_t i = 0; i < n; ++i) order.push_back(i);
    // Special permanent levels go first, then the rest, each group by falling resolution: 1, 4 and
    // 1e13 are written as 1e13, 4, 1. The offset tables are indexed by level, so readers do not
    // depend on this order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      bool pa = IsPermanentResolution(_resolutions[a]), pb = IsPermanentResolution(_resolutions[b]);
      if (pa != pb) return pa;
      return _resolutions[a] > _resolutions[b];
    });
    for (int level : order) {
      uint32_t start = f.TellP();
      Shape::BinaryRanges ranges;
      _lods[level]->GetShape()->SerializeBin(f, true, ranges, this);
      if (!Ok(f)) return;
      // Patched at the level's own index, not at its place in the writing order.
      f.PatchInt(startPos[level], int32_t(start));
      f.PatchOffset(endPos[level]);
    }
    return;
  }

  // Reading: permanent levels in file order.
  std::vector<int> order;
  for (int32_t i = 0; i < n; ++i) order.push_back(i);
  // Sorting by start makes the reader move forward through the file, whatever order the records
  // were written in.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return starts[a] < starts[b]; });
  for (int level : order) {
    if (!permanent[level]) continue;
    f.SeekG(uint32_t(starts[level]));
    Ref<Shape> shape(new Shape);
    Shape::BinaryRanges ranges;
    shape->SerializeBin(f, true, ranges, this);
    if (!Ok(f)) return;
    // A mismatch is only reported. It cannot spread, since each level seeks to its own start.
    if (uint32_t(ends[level]) != f.TellG()) FailedCheck(BinaryFile, LineLevelEnd, "levelEndOffset[level]==f.TellG()");
    _lods[level] = new ShapeRefPermanent(shape);
    if (shape->PointToVertex().Size() > 0) {
      // The map is trivial if every point is the vertex of the same number. Collision-like levels
      // keep their map even so; all others drop both maps, whatever they contain.
      bool identity = shape->PointToVertex().Size() == shape->NVertex();
      for (int k = 0; identity && k < shape->PointToVertex().Size(); ++k) identity = shape->PointToVertex()[k] == k;
      if (IsGeometryTypeResolution(_resolutions[level])) {
        if (!identity)
          LogDebugLine("Non-trivial point to vertex conversion in %s:%s", GetName(), LevelResolutionName(_resolutions[level]));
      } else {
        shape->PointToVertex().Clear();
        shape->VertexToPoint().Clear();
      }
    }
    if (shape->HasWarnings()) LogDebugLine("%s (%s): warnings", GetName(), LevelResolutionName(_resolutions[level]));
  }
  // The level that starts last may be a streamed one that was not read, so the stream is moved to
  // its end explicitly.
  int last = order.back();
  f.SeekG(uint32_t(ends[last]));
  if (!Ok(f)) return;

  // Rebuilt after the levels.
  if (_minShadow < _nLods) {
    // A _minShadow equal to _nLods means that no level casts shadows. That is set here when the
    // index points beyond the graphical levels.
    if (_resolutions[_minShadow] >= 900) {
      _minShadow = _nLods;
    } else if (_lods[_minShadow]->NFaces() > 999) {
      // Looks for a coarser level below 1000 faces: with 5000, 1500 and 600 faces the third is
      // taken. If a special level comes first, the last graphical one before it is used.
      for (int j = _minShadow + 1; j < _nLods; ++j) {
        if (_resolutions[j] > 900) {
          if (j - 1 > _minShadow) _minShadow = j - 1;
          break;
        }
        if (_lods[j]->NFaces() < 1000) {
          _minShadow = j;
          break;
        }
      }
    }
    // The chosen level may still have 1000 to 1999 faces; from 2000 on shadows are switched off.
    if (_minShadow < _nLods && _lods[_minShadow]->NFaces() > 1999) {
      LogReportLine("Too detailed shadow lod in %s (%d:%f : %d) - shadows disabled", GetName(), _minShadow,
                    double(_resolutions[_minShadow]), _lods[_minShadow]->NFaces());
      _minShadow = _nLods;
    }
  }
  UpdateSpecialLevels();
  AfterBinaryLoad();
  if (Shape *geometry = FindGeometryLevel() >= 0 ? LevelShape(FindGeometryLevel()) : nullptr) {
    if ((_orHints & 0x0F00) && geometry->GetNamedProperty("placement") == "slope")
      LogReportLine("%s: bogus land flags %x", GetName(), _orHints);
  }
  if ((_mapType == 0 || _mapType == 1 || _mapType == 2 || _mapType == 11) && (_orHints & 0x0F00))
    LogReportLine("%s: wrong land flags %x", GetName(), _orHints);
  // Replaces the density read with the header, using the colour's top byte. A byte of 85 gives e =
  // 0.5 and a density of about -2.77, 0 gives a density of 0, and from 169 upwards e is too small
  // and -100 is used.
  float e = 1.0f - float(_color.Value() >> 24) / 255.0f * 1.5f;
  _viewDensity = e > 0.01f ? 4.0f * std::log(e) : -100.0f;
  // These files lack the preferShadowVolume flag, so it is taken from the geometry level's
  // property.
  if (version < 37 && FindGeometryLevel() >= 0 && LevelShape(FindGeometryLevel()) &&
      LevelShape(FindGeometryLevel())->GetNamedProperty("shadow") == "hybrid")
    _preferShadowVolume = false;
  if (version < 48) SetShadowOffset(_shadowOffset);
  DefaultShadowOffset();
  // Streamed levels that are not in memory are passed over.
  for (int i = 0; i < _nLods; ++i)
    if (_lods[i] && _lods[i]->IsLoaded()) OnLevelLoaded(i);
  // Face counts should fall with the resolution.
  for (int i = 1; i < _nLods && _resolutions[i] <= 900; ++i) {
    // Rounds down to the hundred, so level i is compared with the finer levels of its own band:
    // 250 gives 200. An exact 300 falls on the tie 2.5, which default rounding takes to 2, so its
    // band starts at 200.
    float F = 100.0f * std::nearbyint(_resolutions[i] / 100.0f - 0.5f);
    for (int j = i - 1; j >= 0 && _resolutions[j] >= F; --j) {
      int fi = _lods[i]->NFaces(), fj = _lods[j]->NFaces();
      // Equal counts are reported too, except when both levels are empty.
      if (fi >= fj && (fi > 0 || fj > 0)) {
        // Copied first, because the log call below asks LevelResolutionName for a second name.
        std::string ri = LevelResolutionName(_resolutions[i]);
        LogReportLine("Warning: '%s': LODs not ordered by face count %d (%s): %d faces < %d (%s) %d faces", GetName(),
                      j, LevelResolutionName(_resolutions[j]), fj, i, ri.c_str(), fi);
      }
    }
  }
}

int32_t LODShape::LoadBinaryStream(QIStream &in) {
  SerializeBinStream f(&in);
  SerializeBin(f);
  switch (f.GetError()) {
  // No message here: the input simply does not begin with the magic word. The caller still gets
  // the error code.
  case LSNoFile:
  case LSOK:
    break;
  case LSStructure:
    ShowErrorMessage("Bad version %d in p3d file '%s'", f.GetVersion(), GetName());
    break;
  default:
    ShowErrorMessage("Bad file format in p3d file '%s'.", GetName());
    break;
  }
  return f.GetError();
}

// Called once the levels are attached and the special levels updated.
void LODShape::AfterBinaryLoad() { BuildComponents(); }

bool LODShape::LoadBinaryFile(QIStream &in) { return LoadBinaryStream(in) == LSOK; }

// All levels must be in memory before writing, since SerializeBin works directly on the shape of
// each one.
int32_t LODShape::SaveBinary(QOStream &out) {
  // A level that cannot be read cannot be written either.
  if (!MakeLevelsPermanent(false)) return LSBadFile;
  SerializeBinStream f(&out);
  {
    // The levels' arrays compress independently: a first pass over the model
    // starts them all on the other processors, and the save proper writes
    // the results in its own order, the bytes a serial save writes.
    QOStrStream scratch;
    SerializeBinStream first(&scratch);
    first.RecordCompressionAhead();
    if (first.CompressesAhead()) {
      SerializeBin(first);
      // Only the compressed results are taken over; the scratch bytes are discarded. If the first
      // pass fails, nothing is taken and the save proper runs on its own and returns its own
      // error.
      if (first.GetError() == LSOK) f.TakeCompressionAhead(first);
    }
  }
  SerializeBin(f);
  // The serializer can finish without an error although the output failed, so the stream is asked
  // as well. LSDiskError is used when it has no code of its own.
  if (f.GetError() == LSOK && out.Failed()) return out.GetError() != LSOK ? out.GetError() : LSDiskError;
  return f.GetError();
}

bool LODShape::SaveBinaryFile(const char *name) {
  QOFStream out(name);
  if (out.Failed()) return false;
  if (SaveBinary(out) != LSOK) {
    // A failed save is aborted instead of closed, so that it does not count as a finished file.
    out.Abort();
    return false;
  }
  out.Close();
  // Asked again after closing, because the last buffered bytes may fail only then.
  return !out.Failed();
}
