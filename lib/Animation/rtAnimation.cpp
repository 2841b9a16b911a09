// Skeletons and the two skeletal animation file forms.
#include "lib/Animation/rtAnimation.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "El/Math/fastScalar.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/vertex.hpp"
#include "lib/Engine/paramFileExt.hpp"

// ---- Float16 ---------------------------------------------------------------

namespace {
constexpr const char *MathStoreSource = "El/Math/mathStore";
constexpr int MathStoreOverflowLine = 62;
} // namespace

// Packs a float into a sign bit, five exponent bits and ten mantissa bits. The exponent is rebased
// by 112, so 1.0 (exponent 127) becomes 15 and gives 0x3C00. The low 13 mantissa bits are cut off,
// not rounded, so a stored value is never larger in magnitude than its input.
uint16_t Float16::Encode(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const uint32_t exponent = (bits >> 23) & 0xffu;
  // Magnitudes below 2^-14 become plain zero and lose their sign. There is no denormal form, so
  // exponent field 0 is produced for zero alone.
  if (exponent <= 112) return 0;
  // Field 31 is an ordinary exponent here, not infinity, so the range reaches up to 131008. From
  // 131072 on, infinities and NaN included, the failure is reported and the largest magnitude is
  // returned with the sign kept.
  if (exponent >= 144) {
    FailedCheck(MathStoreSource, MathStoreOverflowLine, "Overflow");
    return static_cast<uint16_t>(sign | 0x7fffu);
  }
  return static_cast<uint16_t>(sign | ((exponent - 112) << 10) | ((bits >> 13) & 0x3ffu));
}

// Undoes Encode by adding 112 back to the exponent field: 0x3C00 has field 15, which gives 127 and
// so 1.0. Zero needs its own case because the rebased exponent would otherwise turn it into 2^-15.
float Float16::Decode(uint16_t value) {
  if (value == 0) return 0.0f;
  const uint32_t bits = (uint32_t(value & 0x8000u) << 16) | ((uint32_t((value >> 10) & 0x1fu) + 112) << 23) |
                        (uint32_t(value & 0x3ffu) << 13);
  float result;
  std::memcpy(&result, &bits, sizeof(result));
  return result;
}

// ---- compressed bone transform -------------------------------------------------

namespace {
int16_t RoundComponent(float value) {
  // The result is clamped rather than wrapped, because a wrapped component would flip its sign and
  // turn the bone the other way.
  long rounded = std::lrint(value); // the default rounding mode: halfway to even
  if (rounded > 32767) rounded = 32767;
  if (rounded < -32768) rounded = -32768;
  return static_cast<int16_t>(rounded);
}
} // namespace

// Stores a matrix as a quaternion with a uniform scale folded into its length, plus a 16-bit float
// position. Each quaternion component is multiplied by the square root of the scale; Decode uses
// products of two components, so the scale comes back whole. Different scales per axis are
// replaced by their root mean square, and shear is not kept.
void BoneTransformCompressed::Encode(const Matrix4P &transform) {
  float m[3][3];
  float sum = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      m[r][c] = transform.Get(r, c);
      sum += m[r][c] * m[r][c];
    }
  // The nine squares of a pure rotation add up to 3, so this is the mean squared scale: a matrix
  // scaled by 2 has the sum 12 and gives 4.
  const float scale2 = sum / 3.0f;
  float q[4] = {0, 0, 0, 1};
  // An all-zero orientation cannot be normalised. It keeps the unit quaternion, which the zero
  // scale root below then turns into zeros, so it decodes as a zero orientation again.
  if (scale2 > 0) {
    const float inv = InvSqrt(scale2);
    for (auto &row : m)
      for (float &e : row) e *= inv;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // A positive trace means that w is large enough to divide by. The identity has trace 3, so t
    // is 2, w is 1 and v is 0.25.
    if (trace > 0) {
      const float t = std::sqrt(trace + 1.0f);
      q[3] = t * 0.5f;
      const float v = 0.5f / t;
      q[0] = (m[1][2] - m[2][1]) * v;
      q[1] = (m[2][0] - m[0][2]) * v;
      q[2] = (m[0][1] - m[1][0]) * v;
    } else {
      // Here w may be close to zero, so the largest diagonal element picks the component to divide
      // by. A half turn about x has the diagonal 1, -1, -1: i is 0, u is 2 and q[0] becomes 1
      // while w stays 0.
      int i = m[1][1] > m[0][0] ? 1 : 0;
      if (m[2][2] > m[i][i]) i = 2;
      const int j = (i + 1) % 3, k = (j + 1) % 3;
      // Rounding can push the sum slightly below zero, and the square root of that would be NaN.
      // When u is zero, v is zero as well, which avoids the division.
      const float u = std::sqrt(std::max(0.0f, m[i][i] - m[j][j] - m[k][k] + 1.0f));
      q[i] = u * 0.5f;
      const float v = u != 0 ? 0.5f / u : 0.0f;
      q[j] = v * (m[j][i] + m[i][j]);
      q[k] = v * (m[k][i] + m[i][k]);
      q[3] = v * (m[j][k] - m[k][j]);
    }
  }
  // This is the square root of the scale, since scale2 is already the scale squared. With a scale
  // of 4 the factor is 2, and a component of 1 becomes 16384 * 2 = 32768, which clamps to 32767.
  // Larger scales can therefore not be stored exactly.
  const float scaleRoot = std::sqrt(std::sqrt(scale2));
  for (int i = 0; i < 4; ++i) {
    const int16_t unit = RoundComponent(q[i] * 16384.0f);
    quaternion[i] = RoundComponent(static_cast<float>(unit) * scaleRoot);
  }
  const Vector3P &p = transform.Position();
  for (int i = 0; i < 3; ++i) position[i] = Float16::Encode(p[i]);
}

// Rebuilds the matrix without normalising the quaternion, because its squared length is the scale
// that Encode put there. The diagonal is therefore written with all four squares instead of the
// shorter 1 - 2(...) form, which holds for unit quaternions only.
Matrix4P BoneTransformCompressed::Decode() const {
  const float x = quaternion[0] / 16384.0f, y = quaternion[1] / 16384.0f;
  const float z = quaternion[2] / 16384.0f, w = quaternion[3] / 16384.0f;
  Matrix3P o;
  o.SetDirectionAside(Vector3P(w * w + x * x - y * y - z * z, 2 * x * y - 2 * z * w, 2 * y * w + 2 * x * z));
  o.SetDirectionUp(Vector3P(2 * z * w + 2 * x * y, w * w - x * x + y * y - z * z, 2 * y * z - 2 * x * w));
  o.SetDirection(Vector3P(2 * x * z - 2 * y * w, 2 * y * z + 2 * x * w, w * w - x * x - y * y + z * z));
  return Matrix4P(o, Vector3P(Float16::Decode(position[0]), Float16::Decode(position[1]),
                              Float16::Decode(position[2])));
}

// ---- skeleton sources ----------------------------------------------------------------

namespace {
RStringB BoneLowerName(const char *text) { return RStringB(AsciiLowerCopy(text ? text : "").c_str()); }

bool SameText(const RStringB &a, const RStringB &b) { return std::strcmp(a.Data(), b.Data()) == 0; }

// The bank of skeleton sources: a source lives while something besides the
// bank holds it; what is left is released at exit.
std::map<std::string, Ref<SkeletonSource>> &SourceBank() {
  // Being local to the function, the map is built on first use, whatever the order in which other
  // static objects start. Its keys compare with case, so two spellings of a name are two sources.
  static std::map<std::string, Ref<SkeletonSource>> bank;
  return bank;
}
} // namespace

// Fills the bones from the given configuration class or, failing that, from the global
// CfgSkeletons. A name starting with '$' reads nothing. Whatever was found, the hierarchy is
// sorted last, so the parent indices and the tree match the final bone order.
SkeletonSource::SkeletonSource(const ParamEntry *cfgSkeletons, const RStringB &name) : _name(name) {
  ParamEntryPtr cls;
  if (cfgSkeletons && cfgSkeletons->IsClass()) cls = cfgSkeletons->FindEntry(name.Data());
  if (cls && cls->IsClass()) {
    std::vector<const ParamEntry *> reading;
    LoadBones(*cls, reading);
    _discrete = (*cls >> "isDiscrete")->GetBool();
    ParamEntryPtr pivots = cls->FindEntry("pivotsModel");
    if (pivots) _pivotsModel = pivots->GetValueInterned();
  } else if (name.Data()[0] == '$') {
    // The definition arrives embedded in a binary model.
  } else {
    LogReportLine("Obsolete CfgSkeletons for %s, move to model.cfg", name.Data());
    ParamEntryPtr global = Pars().FindEntry("CfgSkeletons");
    ParamEntryPtr old = global && global->IsClass() ? global->FindEntry(name.Data()) : ParamEntryPtr();
    if (old && old->IsClass()) {
      std::vector<const ParamEntry *> reading;
      LoadBones(*old, reading);
      _discrete = (*old >> "isDiscrete")->GetBool();
    }
  }
  SortHierarchy();
}

// Loading from a stream does not go through SortHierarchy: the bones keep the order of the stream,
// and the walking order is stored apart in _preOrder.
SkeletonSource::SkeletonSource(const RStringB &name, SerializeBinStream &f) : _name(name) { SerializeBin(f); }

// Reads the inherited class first and appends this class's own pairs after it. Inherited bones
// therefore come first, and when both list the same bone the inherited entry wins. The reading
// list holds the classes that are still open along the chain.
void SkeletonSource::LoadBones(const ParamEntry &k, std::vector<const ParamEntry *> &reading) {
  const RString context = k.GetContext();
  // Catches longer loops such as A inheriting B and B inheriting A: the second visit to A finds it
  // still open and stops. The comparison is by address, so classes of the same name in different
  // places are not confused.
  for (const ParamEntry *open : reading)
    if (open == &k) {
      LogReportLine("Error: Infinite inheritance recursion in %s", context.Data());
      return;
    }
  const RString inherit = (k >> "skeletonInherit")->GetValue();
  if (inherit.GetLength() > 0) {
    if (stricmp(inherit.Data(), k.GetName().Data()) == 0) {
      LogReportLine("Error: Infinite inheritance recursion in %s", context.Data());
      return;
    }
    // The base is looked up in the class that contains this one, so a skeleton inherits from its
    // siblings. A base that is not found there is skipped without a message.
    ParamClassPtr owner = k.GetParent();
    ParamEntryPtr base = owner ? owner->FindEntry(inherit.Data()) : ParamEntryPtr();
    if (base && base->IsClass()) {
      reading.push_back(&k);
      LoadBones(*base, reading);
      reading.pop_back();
    }
  }
  // The array is flat: bone, parent, bone, parent. With an odd count the last name has no partner
  // and is dropped; of five entries the pairs at 0 and 2 are read.
  ParamEntryPtr bones = k >> "skeletonBones";
  const int size = bones->IsArray() ? bones->GetSize() : 0;
  if (size % 2 != 0) LogReportLine("Error: Bad entry count in %s skeleton", context.Data());
  for (int i = 0; i + 1 < size; i += 2) {
    const RStringB bone = BoneLowerName((*bones)[i].GetValueInterned().Data());
    const RStringB parent = BoneLowerName((*bones)[i + 1].GetValueInterned().Data());
    bool listed = false;
    // Names are already lower case at this point, so an exact comparison also finds duplicates
    // that differ in case. The first listing is kept together with its parent.
    for (const SkeletonBone &b : _bones) listed = listed || SameText(b.name, bone);
    if (listed) {
      LogReportLine("Warning: bone %s already listed in %s skeleton", bone.Data(), context.Data());
    } else if (SameText(bone, parent)) {
      LogReportLine("Error: bone %s is parent of itself", bone.Data());
    } else {
      _bones.push_back({bone, parent});
    }
  }
}

// Turns parent names into indices into _bones. An empty or unknown parent gives -1, which makes
// the bone a root. The indices hold only for the current order of _bones, so this must run again
// after any reordering.
void SkeletonSource::BuildParents() {
  _parents.assign(_bones.size(), -1);
  for (size_t i = 0; i < _bones.size(); ++i) {
    const SkeletonBone &bone = _bones[i];
    if (bone.parent.GetLength() == 0) continue;
    int found = -1;
    for (size_t j = 0; j < _bones.size() && found < 0; ++j)
      if (SameText(_bones[j].name, bone.parent)) found = static_cast<int>(j);
    if (found < 0)
      LogReportLine("%s: Invalid parent bone '%s' for '%s'", _name.Data(), bone.parent.Data(), bone.name.Data());
    _parents[i] = found;
  }
}

// Writes the hierarchy into _tree as one child count per node in pre-order, led by a virtual root,
// and returns the bone indices in the order visited. A root with two leaf children gives the bytes
// 1, 2, 0, 0. Bones in a parent cycle have no path from the virtual root and are missing from the
// result.
std::vector<int> SkeletonSource::BuildTree() {
  _tree.clear();
  _treeOverflow = false;
  std::vector<int> order;
  // Iterative depth-first walk: a stack of {node, its byte, children taken, next bone to look at}.
  struct Frame {
    int bone;
    // A position rather than a pointer, because _tree grows during the walk and may move its
    // storage.
    size_t byte;
    int children;
    size_t next;
  };
  std::vector<Frame> stack;
  _tree.push_back(0);
  stack.push_back({-1, 0, 0, 0});
  while (!stack.empty()) {
    Frame &top = stack.back();
    size_t j = top.next;
    while (j < _bones.size() && _parents[j] != top.bone) ++j;
    if (j >= _bones.size()) {
      // The count is known only once no further child is found, so the zero pushed on entry is
      // replaced here.
      _tree[top.byte] = static_cast<uint8_t>(top.children);
      stack.pop_back();
      continue;
    }
    // Must be set before the push below, which may move the stack and leave the reference top
    // dangling. It also makes the walk go on behind this child instead of finding it again.
    top.next = j + 1;
    // A count has to fit in one byte. Further children are left out together with everything below
    // them, and the flag lets a caller reject the tree.
    if (top.children == 255) {
      _treeOverflow = true;
      continue;
    }
    ++top.children;
    order.push_back(static_cast<int>(j));
    _tree.push_back(0);
    stack.push_back({static_cast<int>(j), _tree.size() - 1, 0, 0});
  }
  return order;
}

// Reorders the bones into the pre-order of the tree, so a parent has a smaller index than its
// children. Bones the walk did not reach are dropped after the message.
void SkeletonSource::SortHierarchy() {
  BuildParents();
  const std::vector<int> order = BuildTree();
  if (order.size() < _bones.size())
    LogReportLine("Skeleton %s contains bones unaccessible by hierarchy chain (cycles?)", _name.Data());
  std::vector<SkeletonBone> sorted;
  sorted.reserve(order.size());
  for (int i : order) sorted.push_back(_bones[static_cast<size_t>(i)]);
  _bones.swap(sorted);
  // The first set of parent indices refers to the old order and has to be rebuilt. _tree stays
  // valid, since it holds only counts in the order the bones now have.
  BuildParents();
}

// Runs the same transfers for loading and saving, so their order is the file layout and must not
// change without a version test. Streams up to version 22 carry no discrete flag and load as
// discrete; those up to 40 carry no pivots model.
void SkeletonSource::SerializeBin(SerializeBinStream &f) {
  const int32_t version = f.GetVersion();
  if (version > 22) {
    uint8_t discrete = _discrete ? 1 : 0;
    f.Transfer(discrete);
    _discrete = discrete != 0;
  } else if (f.IsLoading()) {
    _discrete = true;
  }
  int32_t count = static_cast<int32_t>(_bones.size());
  f.Transfer(count);
  if (f.IsLoading()) {
    // Each pair takes at least two bytes.
    QIStream *in = f.GetLoadStream();
    // The minimum keeps the unsigned difference from wrapping when the position is past the end.
    // The count is tested before the array is sized by it: with 100 bytes left, more than 50 bones
    // are refused.
    const uint32_t left = in->DataSize() - std::min(in->DataSize(), in->TellG());
    if (count < 0 || static_cast<uint32_t>(count) > left / 2 || in->Failed()) {
      f.SetError(LSUnsupportedFormat);
      return;
    }
    _bones.assign(static_cast<size_t>(count), SkeletonBone());
  }
  for (SkeletonBone &bone : _bones) {
    f.Transfer(bone.name);
    f.Transfer(bone.parent);
    if (std::any_of(bone.name.Data(), bone.name.Data() + bone.name.GetLength(),
                    [](char c) { return c >= 'A' && c <= 'Z'; }))
      LogReportLine("Bone %s is not lowercase", bone.name.Data());
    if (std::any_of(bone.parent.Data(), bone.parent.Data() + bone.parent.GetLength(),
                    [](char c) { return c >= 'A' && c <= 'Z'; }))
      LogReportLine("parent %s is not lowercase", bone.parent.Data());
  }
  if (version > 40) f.Transfer(_pivotsModel);
  if (f.IsLoading()) {
    BuildParents();
    _preOrder = BuildTree();
    // A node with more children than its byte holds cannot be walked.
    if (_treeOverflow) f.SetError(LSUnsupportedFormat);
    if (version <= 40) _tree.shrink_to_fit();
  }
}

// Reads the definition into a temporary and counts how it differs from this source, which stays as
// it is. The read is needed even though the result is thrown away, because it moves the stream
// past the embedded skeleton to the data behind it.
void SkeletonSource::CompareEmbedded(SerializeBinStream &f) {
  SkeletonSource other;
  other._name = _name;
  other.SerializeBin(f);
  int diff = 0;
  if (other._discrete != _discrete) ++diff;
  if (!SameText(other._pivotsModel, _pivotsModel)) ++diff;
  // With different bone counts the lists cannot be compared index by index, so the whole mismatch
  // counts as one difference.
  if (other._bones.size() != _bones.size()) {
    ++diff;
  } else {
    for (size_t i = 0; i < _bones.size(); ++i) {
      if (!SameText(other._bones[i].name, _bones[i].name)) ++diff;
      if (!SameText(other._bones[i].parent, _bones[i].parent)) ++diff;
    }
  }
  if (diff > 0) LogReportLine("Embedded skeleton %s different in different p3d files, diff=%d", _name.Data(), diff);
}

namespace {
// Holds a source in the bank while anything else holds it: the bank's entry is
// dropped once the bank's own count is the last.
void TrimSourceBank() {
  auto &bank = SourceBank();
  for (auto it = bank.begin(); it != bank.end();) {
    // A count of 1 is the bank's own reference, so no skeleton uses the source any more.
    if (it->second->RefCounter() == 1) {
      it = bank.erase(it);
    } else {
      ++it;
    }
  }
}
} // namespace

// Returns the source of that name or creates it. The configuration matters only for a name that is
// not in the bank; later calls get the existing source whatever class they pass. Trimming comes
// first, so a source nobody uses is read anew instead of being reused.
Ref<SkeletonSource> GetSkeletonSource(const RStringB &name, const ParamEntry *cfgSkeletons) {
  TrimSourceBank();
  auto &bank = SourceBank();
  auto it = bank.find(name.Data());
  if (it != bank.end()) return it->second;
  Ref<SkeletonSource> source = new SkeletonSource(cfgSkeletons, name);
  bank.emplace(name.Data(), source);
  return source;
}

// Shares the bank with GetSkeletonSource, so a source already made from configuration takes
// precedence over the embedded one. In both branches the stream is read past the definition.
Ref<SkeletonSource> GetEmbeddedSkeletonSource(const RStringB &name, SerializeBinStream &f) {
  TrimSourceBank();
  auto &bank = SourceBank();
  auto it = bank.find(name.Data());
  if (it != bank.end()) {
    it->second->CompareEmbedded(f);
    return it->second;
  }
  Ref<SkeletonSource> source = new SkeletonSource(name, f);
  bank.emplace(name.Data(), source);
  return source;
}

// ---- skeletons ----------------------------------------------------------------------------

Skeleton::Skeleton(const RStringB &name, const ParamEntry *cfgSkeletons) : _name(name) {
  // Without a name there is no source and there are no bones. Code that calls GetSource therefore
  // has to accept null, as the sampling functions below do.
  if (name.GetLength() == 0) {
    _discrete = true;
    return;
  }
  _source = GetSkeletonSource(name, cfgSkeletons);
  _discrete = _source->IsDiscrete();
  // The names are taken in the order of the source, so a bone index means the same bone in the
  // skeleton and in its source. Parent lookups during sampling depend on that.
  for (int i = 0; i < _source->NBones(); ++i) _bones.push_back(_source->GetBone(i).name);
  LoadPivots();
}

// Finds a bone without regard to case, unlike FindBoneExact, and gives -1 when there is none. When
// reporting is enabled, the report stack is logged first to show what was being loaded.
int Skeleton::FindBone(const char *name) const {
  for (size_t i = 0; i < _bones.size(); ++i)
    if (stricmp(_bones[i].Data(), name) == 0) return static_cast<int>(i);
  if (_reportMissing) {
    RString stack;
    ReportStack().Join(stack);
    LogReportLine("ReportStack: %s", stack.Data());
    LogReportLine("Error: Bone %s doesn't exist in some skeleton ", name);
  }
  return -1;
}

int Skeleton::FindBoneExact(const RStringB &name) const {
  for (size_t i = 0; i < _bones.size(); ++i)
    if (SameText(_bones[i], name)) return static_cast<int>(i);
  return -1;
}

// Returns at once when both lists are filled, so the first class that supplies them wins. A class
// without the vertex pattern supplies nothing; one that has it is also asked for the component
// pattern.
void Skeleton::LoadCollisionPatterns(const ParamEntry &cls) {
  if (!_collisionVertexPatterns.empty() && !_collisionComponentPatterns.empty()) return;
  ParamEntryPtr vertex = cls.FindEntry("collisionVertexPattern");
  if (!vertex) return;
  if (vertex->IsArray())
    for (int i = 0; i < vertex->GetSize(); ++i) _collisionVertexPatterns.push_back(RString((*vertex)[i].GetValueInterned().Data()));
  ParamEntryPtr component = cls >> "collisionGeomCompPattern";
  if (component->IsArray())
    for (int i = 0; i < component->GetSize(); ++i) _collisionComponentPatterns.push_back((*component)[i].GetInt());
}

// The bank keeps its reference until exit, which is why a bare pointer can be returned. That
// reference also holds the skeleton's source, so TrimSourceBank does not drop it.
Skeleton *GetSharedSkeleton(const RStringB &name) {
  static std::map<std::string, Ref<Skeleton>> bank;
  Ref<Skeleton> &slot = bank[name.Data()];
  if (slot.IsNull()) slot = new Skeleton(name);
  return slot;
}

// ---- skeletal animations ----------------------------------------------------------------------

namespace {
constexpr int RawNameSize = 32;
int GWriteVersion = AnimationRT::BinaryVersion;

// Gives 0 instead of a huge wrapped number when the position is past the end, so the count checks
// built on it also hold for cut-off files.
uint32_t AnimationBytesLeft(const QIStream &in) {
  const uint32_t size = in.DataSize(), pos = in.TellG();
  return pos < size ? size - pos : 0;
}

// A 32-byte name field: the 32nd byte counts as a terminator.
bool ReadRawName(QIStream &in, char (&name)[RawNameSize]) {
  if (in.Read(name, RawNameSize) != RawNameSize) return false;
  name[RawNameSize - 1] = 0;
  // Bone names from configuration are lower case, and FindBoneExact compares with case, so the
  // names of the file have to be lowered to match.
  for (char &c : name) c = AsciiLower(c);
  return true;
}

// A short read gives 0, which cannot be told from a stored zero. A caller that cares has to test
// the stream as well.
int32_t ReadInt(QIStream &in) {
  int32_t value = 0;
  if (in.Read(&value, sizeof(value)) != static_cast<int>(sizeof(value))) return 0;
  return value;
}
} // namespace

void AnimationRT::SetWriteVersionForTests(int version) { GWriteVersion = version; }

AnimationRT::AnimationRT(const AnimationRTName &name) : _name(name) {
  ReportStackItem context(name.name);
  QIFStreamB in;
  in.AutoOpen(name.name.Data());
  // A missing file is not fatal: the animation becomes a single still phase, so users can sample
  // it like any other.
  if (in.Failed() || in.DataSize() == 0) {
    LogReportLine("Animation %s not found or empty", name.name.Data());
    SetIdentity(name.skeleton);
    return;
  }
  LoadRTM(in, name.skeleton, name.name.Data(), name.reversed);
}

// Makes one phase at time 0 in which slot i belongs to bone i. With a single phase there is
// nothing left to load, stream or preload.
void AnimationRT::SetIdentity(Skeleton *skeleton) {
  _times.assign(1, 0.0f);
  _phases.assign(1, std::vector<BoneTransformCompressed>(static_cast<size_t>(skeleton ? skeleton->NBones() : 0)));
  _bones.clear();
  _skeletonToSlot.clear();
  if (skeleton)
    for (int i = 0; i < skeleton->NBones(); ++i) {
      _bones.push_back(skeleton->GetBone(i));
      _skeletonToSlot.push_back(i);
    }
  _step = Vector3P(0, 0, 0);
  _nPhases = 1;
  _lockCount = 0;
}

namespace {

// The bone names of a raw file's header; false when the stream holds no raw
// animation. A count the file cannot hold gives no names.
bool ReadRawHeaderBones(QIStream &in, const char *fileName, bool logOld, std::vector<RStringB> &names) {
  char magic[8];
  if (in.Read(magic, 8) != 8) return false;
  if (std::memcmp(magic, "RTM_0100", 8) == 0) {
    if (logOld) LogReportLine("Old format used in animation %s", fileName);
    // Skips the step of the movement: one float in the old format, three in the current one. The
    // phase count behind it is read only to get past it.
    in.SeekG(in.TellG() + 4);
  } else if (std::memcmp(magic, "RTM_0101", 8) == 0) {
    in.SeekG(in.TellG() + 12);
  } else {
    return false;
  }
  ReadInt(in);
  const int32_t nBones = ReadInt(in);
  if (nBones < 0 || static_cast<uint32_t>(nBones) > AnimationBytesLeft(in) / RawNameSize) return true;
  for (int i = 0; i < nBones; ++i) {
    char name[RawNameSize];
    if (!ReadRawName(in, name)) break;
    names.push_back(RStringB(name));
  }
  return true;
}

} // namespace

// Tells how well a raw file fits a skeleton: the number of its bone names the skeleton knows, or
// -1 when the stream is not in a raw format. A result of 0 means a raw file that shares no bone
// with the skeleton.
int AnimationRT::ProbeBones(QIStream &in, Skeleton *skeleton, const char *fileName) {
  std::vector<RStringB> names;
  if (!ReadRawHeaderBones(in, fileName, true, names)) return -1;
  int found = 0;
  for (const RStringB &name : names)
    if (skeleton && skeleton->FindBoneExact(name) >= 0) ++found;
  return found;
}

std::vector<RStringB> AnimationRT::RawBoneNames(const char *fileName) {
  std::vector<RStringB> names;
  QIFStreamB in;
  in.AutoOpen(fileName ? fileName : "");
  if (!in.Failed()) (void)ReadRawHeaderBones(in, fileName, false, names);
  return names;
}

// Reads a raw or a converted animation. For raw files it checks the counts, maps the file's bones
// to slots and reads the first phase; the remaining phases are read now or left to LoadData. Any
// failure of the checks goes through badFormat, which leaves an animation without phases, and the
// sampling functions return early for that.
void AnimationRT::LoadRTM(QIStream &in, Skeleton *skeleton, const char *fileName, bool reversed) {
  ReportStackItem context(fileName);
  _reversed = reversed;
  _lockCount = 0;
  _step = Vector3P(0, 0, 0);
  _phases.clear();
  _times.clear();
  _bones.clear();
  _version = 0;
  _whole = true;
  // Remembered because the converted format has its own header: when the magic is not a raw one,
  // LoadBinary has to start again from here.
  const uint32_t start = in.TellG();
  char magic[8] = {};
  const bool gotMagic = in.Read(magic, 8) == 8;
  const bool old = gotMagic && std::memcmp(magic, "RTM_0100", 8) == 0;
  const bool current = gotMagic && std::memcmp(magic, "RTM_0101", 8) == 0;
  auto badFormat = [&] {
    _nPhases = 0;
    _phases.clear();
    _times.clear();
    _bones.clear();
    _skeletonToSlot.clear();
    _whole = false;
    ShowErrorMessage("Bad animation file format in file '%s'.", fileName);
  };
  if (!old && !current) {
    in.SeekG(start);
    if (!LoadBinary(skeleton, in)) badFormat();
    return;
  }
  if (old) {
    float z = 0;
    in.Read(&z, sizeof(z));
    _step = Vector3P(0, 0, z);
    LogReportLine("Old format used in animation %s", fileName);
  } else {
    float step[3] = {0, 0, 0};
    in.Read(step, sizeof(step));
    _step = Vector3P(step[0], step[1], step[2]);
  }
  const int32_t nPhases = ReadInt(in);
  const int32_t nBones = ReadInt(in);
  // Counts are checked before anything is sized by them.
  if (in.Failed() || nPhases < 0 || nBones < 0 || static_cast<uint32_t>(nBones) > AnimationBytesLeft(in) / RawNameSize) {
    badFormat();
    return;
  }
  // Cannot wrap, because the names were just shown to fit. Each phase needs at least four bytes
  // for its time, so with 400 bytes left after the names more than 100 phases are refused.
  const uint32_t afterNames = AnimationBytesLeft(in) - static_cast<uint32_t>(nBones) * RawNameSize;
  if (static_cast<uint32_t>(nPhases) > afterNames / 4) {
    badFormat();
    return;
  }
  _nPhases = nPhases;
  // Counts all bones of the file, also those the skeleton lacks, since every phase record contains
  // them. _bones gets only the known ones: for file bones a, x, b and a skeleton with a and b, the
  // count is 3 while a and b take slots 0 and 1.
  _rawBoneCount = nBones;
  const int skeletonBones = skeleton ? skeleton->NBones() : 0;
  _skeletonToSlot.assign(static_cast<size_t>(skeletonBones), -1);
  for (int i = 0; i < nBones; ++i) {
    char name[RawNameSize];
    if (!ReadRawName(in, name)) break;
    const int bone = skeleton ? skeleton->FindBone(name) : -1;
    if (bone >= 0) {
      _skeletonToSlot[static_cast<size_t>(bone)] = static_cast<int>(_bones.size());
      _bones.push_back(skeleton->GetBone(bone));
    }
  }
  // Phase 0 is read in any case and stays in memory, so there is a pose to show while the others
  // are not loaded. The minimum covers a file with no phases.
  ReadRawPhases(in, skeleton, 0, std::min(_nPhases, 1));
  // LoadData seeks to this place to read from phase 1 on, without parsing the header again.
  _remainingOffset = in.TellG();
  // Loading is put off only for the current format with more than three phases and no preload.
  // Otherwise everything is read now, and a lock count of 1 keeps paired lock and unlock calls
  // from reaching zero and freeing the phases.
  if (!(_preloadCount < 1 && _nPhases > 3 && current)) {
    ReadRawPhases(in, skeleton, 1, _nPhases);
    _lockCount = 1;
    if (_preloadCount == 0) _preloadCount = 1;
  }
}

// A phase that could not be read whole is still appended, so _phases and _times keep matching
// indices. Clearing _whole makes SaveBinaryFile refuse such an animation.
void AnimationRT::ReadRawPhases(QIStream &in, Skeleton *skeleton, int first, int count) {
  for (int i = first; i < count; ++i) {
    std::vector<BoneTransformCompressed> phase;
    float time = 0;
    if (!ReadRawPhase(in, skeleton, phase, time)) _whole = false;
    _phases.push_back(std::move(phase));
    _times.push_back(time);
  }
}

// Reads one record, a time and then a name with twelve floats for each bone of the file, and turns
// the model-space matrices into transforms relative to the parent. Returns false for a cut-off
// record but keeps the bones read up to there.
bool AnimationRT::ReadRawPhase(QIStream &in, Skeleton *skeleton, std::vector<BoneTransformCompressed> &phase,
                               float &time) {
  if (in.Read(&time, sizeof(time)) != static_cast<int>(sizeof(time)) || in.Failed()) {
    LogReportLine("Broken animation file");
    time = 0;
    return false;
  }
  bool whole = true;
  std::vector<Matrix4P> modelSpace;
  for (int b = 0; b < _rawBoneCount; ++b) {
    char name[RawNameSize];
    float e[12];
    if (!ReadRawName(in, name) || in.Read(e, sizeof(e)) != static_cast<int>(sizeof(e))) {
      // The file ends inside the record: the bones read so far are kept.
      LogReportLine("Broken animation file");
      whole = false;
      break;
    }
    // The record has been consumed by now, so skipping an unknown bone leaves the stream at the
    // next one. Matrices are collected in reading order, which means that a phase has to list its
    // bones in the order of the header for them to land in the right slots.
    if (!skeleton || skeleton->FindBoneExact(RStringB(name)) < 0) continue;
    if (modelSpace.size() >= _bones.size()) continue; // a bone the header did not list
    // Turns the animation half way round the vertical axis: x and z of the position change sign,
    // and so do the four rotation elements that mix y with x or z. The other elements would change
    // sign twice and stay.
    if (_reversed)
      for (int k : {1, 3, 5, 7, 9, 11}) e[k] = -e[k];
    Matrix4P m;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r) m.Set(r, c) = e[c * 3 + r];
    modelSpace.push_back(m);
  }
  phase.assign(modelSpace.size(), BoneTransformCompressed());
  // Relative to the parent, walking parents before children.
  const SkeletonSource *source = skeleton ? skeleton->GetSource() : nullptr;
  if (!source) return whole;
  Matrix4P identity;
  identity.SetIdentity();
  // Holds the model-space matrix of each bone already visited. Reading a parent's entry is
  // meaningful only when the parent has the smaller index, as SortHierarchy arranges.
  std::vector<Matrix4P> walked(static_cast<size_t>(source->NBones()), identity);
  for (int b = 0; b < source->NBones() && b < skeleton->NBones(); ++b) {
    const int parent = source->GetParent(b);
    const Matrix4P &parentSpace = parent >= 0 ? walked[static_cast<size_t>(parent)] : identity;
    const int slot = GetSlot(b);
    // A bone without data takes over its parent's matrix, so its children are stored relative to
    // the nearest ancestor that is animated. This agrees with sampling, where such a bone counts
    // as the identity.
    if (slot < 0 || slot >= static_cast<int>(modelSpace.size())) {
      walked[static_cast<size_t>(b)] = parentSpace;
      continue;
    }
    Matrix4P inverse;
    inverse.SetInverseGeneral(parentSpace);
    // The inverse of the parent times the model-space matrix is what sampling multiplies back down
    // the chain. Without rotation, a parent at x = 2 and a child at x = 5 store 3 for the child.
    phase[static_cast<size_t>(slot)].Encode(inverse * modelSpace[static_cast<size_t>(slot)]);
    walked[static_cast<size_t>(b)] = modelSpace[static_cast<size_t>(slot)];
  }
  return whole;
}

// Counts only the phases after the first, as those are what FreeData gives back. The size of phase
// 1 stands for the others.
uint32_t AnimationRT::CachedSize() const {
  if (_phases.size() < 2) return 0;
  return static_cast<uint32_t>((_phases.size() - 1) * _phases[1].size() * sizeof(BoneTransformCompressed));
}

// The cache holds a bare pointer to the animation, so the entry has to go before the object does.
AnimationRT::~AnimationRT() {
  if (_cached) GAnimationRTCache().Remove(this);
}

// Returns the new lock count, or 0 when the data is not ready yet. The first lock loads the phases
// and enters the animation into the cache, which takes a lock of its own: the count goes from 0 to
// 1 and then 2. After the caller's unlock it is 1, so the phases stay until the cache lets go.
int AnimationRT::LockData(bool forced) {
  // The count is raised before loading because TrimLoopedPhases, called from LoadData, acts only
  // on a locked animation. If the load fails it is set back.
  if (_lockCount++ == 0) {
    if (!LoadData(forced)) {
      _lockCount = 0;
      return 0;
    }
    GAnimationRTCache().Add(this);
  }
  return _lockCount;
}

void AnimationRT::UnlockData() {
  if (_lockCount <= 0) return;
  if (--_lockCount == 0) FreeData();
}

// Drops everything but phase 0. The times of a raw file lie between its phases and are read again
// with them, so they are cut as well; a converted file has them in the header, which is not read
// again, so they must stay.
void AnimationRT::FreeData() {
  if (_phases.size() > 1) _phases.erase(_phases.begin() + 1, _phases.end());
  if (_version == 0 && _times.size() > 1) _times.erase(_times.begin() + 1, _times.end());
  _streaming = false;
  _ownStream.reset();
  _bufferCount = _phases.empty() ? 0 : 1;
}

namespace {
// The bytes the file must have ready before its remaining phases are read.
constexpr uint32_t PreloadBytes = 280256;
// The most bytes of phases a streaming window holds.
constexpr int32_t StreamWindowBytes = 262144;
} // namespace

// Returns false only when an unforced load finds that the bytes are not available yet. A file that
// cannot be opened counts as done, with phase 0 alone, so that nobody waits for it.
bool AnimationRT::LoadData(bool forced) {
  QIFStreamB in;
  in.AutoOpen(_name.name.Data());
  if (in.Failed() || in.DataSize() == 0) {
    LogReportLine("Animation %s not found or empty", _name.name.Data());
    return true;
  }
  if (!forced && !in.RequestRange(nullptr, nullptr, 10, 0, std::min(PreloadBytes, in.DataSize()))) return false;
  if (_phases.empty()) return true;
  in.SeekG(_remainingOffset);
  Skeleton *skeleton = _name.skeleton;
  _phases.resize(1);
  if (_version == 0) {
    if (_times.size() > 1) _times.erase(_times.begin() + 1, _times.end());
    ReadRawPhases(in, skeleton, 1, _nPhases);
    TrimLoopedPhases();
    return true;
  }
  SerializeBinStream f(&in);
  // The stream starts in the middle of the file and does not see the header that set these, so the
  // version and the compression are restored from the values kept at the first load.
  f.SetVersion(_version);
  f.UseLZO(_lzo);
  ReadConvertedPhases(f);
  OpenOwnStream();
  if (_streaming) LogDebugLine("Animation %s is streamed", _name.name.Data());
  return true;
}

// Reads the phases after the first, either all of them or, when streaming is allowed and they
// exceed the window, only as many as fit. For a looped animation, phases from the first time above
// 0.999 on are left out: times 0, 0.5 and 1 give a count of 2, so one phase is read here.
bool AnimationRT::ReadConvertedPhases(SerializeBinStream &f) {
  int count = _nPhases;
  if (_looped == 1)
    for (size_t i = 1; i < _times.size(); ++i)
      if (_times[i] > 0.999f) {
        count = static_cast<int>(i);
        break;
      }
  int remaining = count - 1;
  _streaming = false;
  if (_name.streamingAllowed && !_phases.empty() && !_phases[0].empty()) {
    // The window is measured in phases, each taken with four bytes for its count. With 1000 bytes
    // of transforms per phase it is 262144 / 1004 = 261 phases.
    const int32_t window =
        StreamWindowBytes / (static_cast<int32_t>(_phases[0].size() * sizeof(BoneTransformCompressed)) + 4);
    if (window < remaining) {
      _streaming = true;
      remaining = window;
    }
  }
  _bufferCount = count;
  // Entry k is the file position of phase k + 1, with -1 for a position not known yet. Compressed
  // phases have no fixed length, so a position is learnt only by reading the phase before it.
  // Entries found by an earlier load are kept.
  if (_streamOffsets.empty()) _streamOffsets.push_back(static_cast<int32_t>(_remainingOffset));
  _streamOffsets.resize(static_cast<size_t>(std::max(count, 1)), -1);
  for (int i = 0; i < remaining; ++i) {
    std::vector<BoneTransformCompressed> phase;
    if (!TransferPhase(f, phase)) return false;
    _phases.push_back(std::move(phase));
    if (i + 1 < count) _streamOffsets[static_cast<size_t>(i + 1)] = static_cast<int32_t>(f.GetLoadStream()->TellG());
  }
  return true;
}

// The stream used by LoadData ends with that call, while Advance needs one for as long as the
// animation is streamed. If it cannot be opened, the pointer stays empty and Advance does nothing.
void AnimationRT::OpenOwnStream() {
  _ownStream.reset();
  if (!_streaming) return;
  _ownStream = std::make_unique<QIFStreamB>();
  _ownStream->AutoOpen(_name.name.Data());
  if (_ownStream->Failed() || _ownStream->DataSize() == 0) _ownStream.reset();
}

// Finds the data for phases p and q, changing them to the nearest usable choice when the ring does
// not hold them. Phase 0 can always be used, since it stays in memory outside the ring. The
// pointers lead into _phases or the window and are valid only until either changes.
void AnimationRT::SelectPhases(int &p, int &q, bool looped, const AnimationRTWindow *window,
                               const std::vector<BoneTransformCompressed> *&pData,
                               const std::vector<BoneTransformCompressed> *&qData) const {
  pData = qData = _phases.empty() ? nullptr : &_phases[0];
  if (_phases.size() < 2) {
    p = q = 0;
    return;
  }
  // The ring: the animation's own (phases 1 … in order), or the user's.
  const bool useWindow = _streaming && window && !window->phases.empty();
  if (_streaming && !useWindow) FailedAssertion("lib/rtAnimation", 0, "buffer");
  // The ring holds m successive phases from b on and wraps at n. With n = 10, b = 8 and m = 4 it
  // holds 8, 9, 0 and 1, so end is 11 and both last and wrapEnd are 1.
  const int b = useWindow ? window->current : 1;
  const int m = useWindow ? static_cast<int>(window->phases.size()) : static_cast<int>(_phases.size()) - 1;
  const int start = useWindow ? window->start : 0;
  const int n = useWindow ? std::max(_bufferCount, 1) : static_cast<int>(_phases.size());
  const int end = b + m - 1;
  const int last = end >= n ? end - n : end;
  const int wrapEnd = end >= n ? end - n : -1; // the wrapped part holds 0 … wrapEnd
  auto inWindow = [&](int k) { return (k >= b && k <= std::min(end, n - 1)) || (k >= 0 && k <= wrapEnd); };
  if (!inWindow(p)) p = p < b ? 0 : last;
  if (!inWindow(q)) {
    if (q < b && q != 0) q = b;
    else if (q > last) q = looped ? 0 : last;
  }
  auto data = [&](int k) -> const std::vector<BoneTransformCompressed> * {
    if (k == 0) return &_phases[0];
    // Phases behind the wrap are counted on by n: in the ring 8, 9, 0, 1 phase 1 gives 1 - 8 + 10
    // = 3, the last slot after start.
    int slot = (start + k - b + (k < b ? n : 0)) % m;
    return useWindow ? &window->phases[static_cast<size_t>(slot)] : &_phases[static_cast<size_t>(slot) + 1];
  };
  pData = data(p);
  qData = data(q);
}

// Tells whether the window can take its next step: the phase that would enter is phase 0, or its
// file position is known. With n = 10, m = 4 and current at 3, phase 7 would enter and entry 6 is
// tested.
bool AnimationRT::IsPhaseAvailable(const AnimationRTWindow &window) const {
  if (window.phases.empty()) return true;
  const int n = std::max(_bufferCount, 1), m = static_cast<int>(window.phases.size());
  const int o = (window.current + 1) % n;
  int f = o + m - 1;
  if (f >= n) f -= n;
  return f == 0 || (f - 1 < static_cast<int>(_streamOffsets.size()) && _streamOffsets[static_cast<size_t>(f - 1)] != -1);
}

// Moves a user's window forward, one phase at a time, until it starts just before the phase
// nearest to the time. It moves in one direction only, so going back means running on through the
// wrap. Any return in between leaves a usable window, and the next call goes on from there.
void AnimationRT::Advance(AnimationRTWindow &window, float time) {
  if (!_streaming || !_ownStream) return;
  if (window.phases.empty()) {
    // The first use copies the phases that were loaded with the animation. After that each user
    // moves a window of its own, so several can play the same animation at different times.
    window.phases.assign(_phases.begin() + 1, _phases.end());
    window.start = 0;
    window.current = 1;
  }
  if (window.phases.empty()) return;
  const int n = _bufferCount;
  // The phase nearest to the time.
  int a = 0;
  for (int i = 1; i < n && i < static_cast<int>(_times.size()); ++i)
    if (std::fabs(_times[static_cast<size_t>(i)] - time) < std::fabs(_times[static_cast<size_t>(a)] - time)) a = i;
  // Starts one phase early, so that the pair around the time is inside also when the nearest phase
  // lies after it. Nearest phase 5 gives 4; 0 and 1 both give 1, as phase 0 is in memory anyway.
  const int target = std::min(a >= 2 ? a - 1 : 1, n - 1);
  const int m = static_cast<int>(window.phases.size());
  const uint32_t phaseBytes = static_cast<uint32_t>(_phases[0].size() * sizeof(BoneTransformCompressed) + 4);
  SerializeBinStream f(_ownStream.get());
  f.SetVersion(_version);
  f.UseLZO(_lzo);
  while (window.current != target) {
    const int o = (window.current + 1) % n;
    int entering = m + o - 1;
    if (entering >= n) entering -= n;
    // The slot at start holds the oldest phase, the one that leaves the window, and is reused for
    // the one that enters.
    auto &slot = window.phases[static_cast<size_t>(window.start)];
    if (entering == 0) {
      slot = _phases[0];
    } else {
      const int32_t offset = _streamOffsets[static_cast<size_t>(entering - 1)];
      if (offset < 0) {
        FailedCheck("lib/rtAnimation", 0, "Bad animation offset");
        return;
      }
      // When the bytes are not there yet the step is simply tried again on a later call, without
      // waiting for the file here.
      if (!_ownStream->RequestRange(nullptr, nullptr, 10, static_cast<uint32_t>(offset), phaseBytes)) return;
      _ownStream->SeekG(static_cast<uint32_t>(offset));
      // Read into a local first, so a failed or wrongly sized read leaves the slot with its old,
      // still valid phase.
      std::vector<BoneTransformCompressed> phase;
      if (!TransferPhase(f, phase) || phase.size() != _phases[0].size()) return;
      slot = std::move(phase);
      // The stream now stands at the start of the following phase, which is how the next step
      // learns where to read.
      if (entering < n) _streamOffsets[static_cast<size_t>(entering)] = static_cast<int32_t>(_ownStream->TellG());
    }
    // The slot, start and current have to change together; SelectPhases works out the slot of a
    // phase from all three.
    window.start = (window.start + 1) % m;
    window.current = o;
  }
}

// Called ahead of sampling. The load request is only queued, so on the first calls Advance may
// find nothing to stream yet and return.
void AnimationRT::PrepareFrames(AnimationRTWindow &cache, float time) {
  if (_nPhases <= 0) return;
  RequestLoad();
  Advance(cache, time);
}

bool AnimationRT::AreFramesReady(const AnimationRTWindow &cache) const {
  if (_nPhases <= 1) return true;
  if (_phases.size() < 2) return false;
  if (!_streaming) return true;
  return !cache.phases.empty() && IsPhaseAvailable(cache);
}

// Cuts a looped animation at its first phase later than 0.999, because FindPhases goes from the
// last phase straight back to phase 0. Times and phases are cut at the same index to stay
// parallel.
void AnimationRT::TrimLoopedPhases() {
  if (_looped != 1 || _lockCount <= 0) return;
  for (size_t i = 1; i < _times.size(); ++i)
    if (_times[i] > 0.999f) {
      _times.resize(i);
      if (_phases.size() > i) _phases.resize(i);
      return;
    }
}

// ReleasePreload has the same test on the phase count, so for short animations neither call
// touches the locks and the pairs stay balanced.
void AnimationRT::AddPreload() {
  if (_nPhases <= 3) return;
  ++_preloadCount;
  LockData(true);
}

void AnimationRT::ReleasePreload() {
  if (_nPhases <= 3) return;
  --_preloadCount;
  UnlockData();
}

// Returns true once the wanted bytes are available. A file that cannot be opened also gives true,
// so a caller polling this does not wait for ever.
bool AnimationRT::RequestPreload(const char *fileName, int priority, bool wholeFile) {
  QIFStreamB in;
  in.AutoOpen(fileName);
  if (in.Failed()) return true;
  const uint32_t want = std::min<uint32_t>(wholeFile ? PreloadBytes : 23488, in.DataSize());
  return in.RequestRange(nullptr, nullptr, priority, 0, want);
}

double AnimationRT::GetMemoryUsed() const {
  double bytes = 0;
  if (_phases.size() > 1)
    bytes += double(_phases.capacity() - 1) * double(_phases[1].size()) * sizeof(BoneTransformCompressed);
  bytes += 12.0 * double(_phases.capacity());
  bytes += 4.0 * double(_times.capacity()) + 4.0 * double(_bones.capacity());
  return bytes;
}

void AnimationRT::RequestLoad() {
  // The exchange lets only the first of several requests through, so the animation is linked into
  // the list once. The reference taken next keeps it alive while queued and must come before the
  // push, since whoever pops the entry releases it.
  if (_requested.exchange(true)) return;
  AddRef();
  GAnimationRTCache().LoadRequests().Push(this);
}

// Loads what RequestLoad queued. The lock is given back at once, but the cache's own lock keeps
// the phases in memory. When the bytes are not ready the request is dropped, and the next sampling
// queues it again.
void ProcessAnimationLoadRequests() {
  InterlockedList &requests = GAnimationRTCache().LoadRequests();
  while (InterlockedListEntry *entry = requests.Pop()) {
    auto *animation = static_cast<AnimationRT *>(entry);
    // Cleared before loading, so a request made from now on is queued anew. Release comes last
    // because it may destroy the animation.
    animation->_requested = false;
    if (animation->LockData(false) > 0) animation->UnlockData();
    animation->Release();
  }
  if (!requests.IsEmpty()) FailedAssertion("lib/rtAnimation", 0, "!entry");
}

// Empties the queue without loading, giving back the reference each entry holds.
void DiscardAnimationLoadRequests() {
  InterlockedList &requests = GAnimationRTCache().LoadRequests();
  while (InterlockedListEntry *entry = requests.Pop()) {
    auto *animation = static_cast<AnimationRT *>(entry);
    animation->_requested = false;
    animation->Release();
  }
}

// ---- the cache ----------------------------------------------------------------

AnimationRTCache::AnimationRTCache() { EmptyInit(this); }

AnimationRTCache::~AnimationRTCache() {
  while (!_list.empty()) Remove(_list.front());
}

// Keeps the list in order of use, the oldest at the front. A repeated Add only moves the entry to
// the back. The limits are soft: they are tested before the new entry is counted, and at most one
// old entry is freed per call.
void AnimationRTCache::Add(AnimationRT *animation) {
  if (animation->_cached) {
    animation->LockData();
    _list.splice(_list.end(), _list, animation->_cachePosition);
    animation->UnlockData();
    return;
  }
  if (_count > MaxCount || _memory > MaxMemory) FreeOneItem();
  ++animation->_lockCount; // the cache's own lock; the data is already loaded
  animation->_cachePosition = _list.insert(_list.end(), animation);
  animation->_cached = true;
  _memory += animation->CachedSize();
  ++_count;
}

// The size is read before UnlockData, which may free the phases it is computed from. The minimum
// guards the unsigned total, since the phases can have been trimmed since they were added.
// Clearing _cached before unlocking keeps a second Remove from doing anything.
void AnimationRTCache::Remove(AnimationRT *animation) {
  if (!animation->_cached) return;
  _memory -= std::min(_memory, animation->CachedSize());
  --_count;
  _list.erase(animation->_cachePosition);
  animation->_cached = false;
  animation->UnlockData();
}

// Takes the oldest entry out and returns the size it was counted with. Its phases are freed only
// when the cache held the last lock.
uint32_t AnimationRTCache::FreeOneItem() {
  if (_list.empty()) return 0;
  AnimationRT *oldest = _list.front();
  const uint32_t size = oldest->CachedSize();
  Remove(oldest);
  return size;
}

AnimationRTCache &GAnimationRTCache() {
  static AnimationRTCache cache;
  return cache;
}

bool AnimationRT::TransferPhase(SerializeBinStream &f, std::vector<BoneTransformCompressed> &phase) {
  int32_t count = static_cast<int32_t>(phase.size());
  f.Transfer(count);
  if (f.IsLoading()) {
    QIStream *in = f.GetLoadStream();
    // A phase cannot have more transforms than the animation has bones. The test comes before the
    // allocation, so a damaged count cannot ask for a large block.
    if (in->Failed() || count < 0 || count > static_cast<int32_t>(_bones.size())) {
      f.SetError(LSUnsupportedFormat);
      return false;
    }
    phase.assign(static_cast<size_t>(count), BoneTransformCompressed());
  }
  f.TransferBinary(phase.data(), count * static_cast<int32_t>(sizeof(BoneTransformCompressed)), true);
  return f.GetError() == LSOK && !(f.IsLoading() && f.GetLoadStream()->Failed());
}

// Loads or saves the converted format with one sequence of transfers, whose order is the layout of
// the file. Loading reads the header and phase 0, and the rest only when the file asks for
// preloading; otherwise LoadData fetches it later.
void AnimationRT::SerializeBin(Skeleton *skeleton, SerializeBinStream &f) {
  // Phases that are not in memory cannot be written, so the caller has to lock the data first, as
  // SaveBinaryFile does.
  if (f.IsSaving() && GetLoadedPhaseCount() < _nPhases) {
    f.SetError(LSVersionTooOld);
    return;
  }
  if (!f.Version(BinaryMagic, BinaryMagic)) {
    f.SetError(LSUnsupportedFormat);
    return;
  }
  if (f.IsLoading()) {
    if (!f.Version(2, 3)) {
      f.SetError(LSStructure);
      return;
    }
  } else {
    static_cast<void>(f.Version(GWriteVersion, GWriteVersion));
  }
  const int32_t version = f.GetVersion();
  // Must be set before the arrays are transferred, since versions from 3 on store them with LZO
  // compression.
  if (version >= 3) f.UseLZO(true);
  uint8_t reversed = _reversed ? 1 : 0;
  f.Transfer(reversed);
  _reversed = reversed != 0;
  float step[3] = {_step[0], _step[1], _step[2]};
  f.TransferBinary(step, sizeof(step));
  _step = Vector3P(step[0], step[1], step[2]);
  int32_t nPhases = _nPhases, preload = _preloadCount;
  f.Transfer(nPhases);
  f.Transfer(preload);
  int32_t firstBones = _phases.empty() ? 0 : static_cast<int32_t>(_phases[0].size());
  f.Transfer(firstBones);
  QIStream *in = f.GetLoadStream();
  auto countFits = [&](int32_t count, uint32_t unit) {
    // Dividing the bytes left, instead of multiplying the count, keeps a large count from
    // overflowing the test.
    return count >= 0 && !in->Failed() && static_cast<uint32_t>(count) <= AnimationBytesLeft(*in) / unit;
  };
  if (f.IsLoading()) {
    // Every phase needs at least its count.
    if (!countFits(nPhases, 4)) {
      f.SetError(LSUnsupportedFormat);
      return;
    }
    _nPhases = nPhases;
    _preloadCount = preload;
    _version = version;
    _lzo = f.IsUsingLZO();
  }
  int32_t nBones = static_cast<int32_t>(_bones.size());
  f.Transfer(nBones);
  if (f.IsLoading()) {
    if (!countFits(nBones, 1)) {
      f.SetError(LSUnsupportedFormat);
      return;
    }
    _bones.assign(static_cast<size_t>(nBones), RStringB());
  }
  for (RStringB &bone : _bones) f.Transfer(bone);
  if (f.IsLoading()) {
    // Slots follow the order of the bones in the file, and bones the skeleton lacks keep their
    // slot but are not mapped. Skeleton bones the file does not name stay at -1 and sample as the
    // identity.
    _skeletonToSlot.assign(static_cast<size_t>(skeleton ? skeleton->NBones() : 0), -1);
    for (size_t i = 0; i < _bones.size() && skeleton; ++i) {
      const int b = skeleton->FindBone(_bones[i].Data());
      if (b >= 0) _skeletonToSlot[static_cast<size_t>(b)] = static_cast<int>(i);
    }
  }
  int32_t nTimes = static_cast<int32_t>(_times.size());
  f.Transfer(nTimes);
  if (f.IsLoading()) {
    // One time per phase (the phase count is already checked against the file).
    if (nTimes < 0 || nTimes > _nPhases) {
      f.SetError(LSUnsupportedFormat);
      return;
    }
    _times.assign(static_cast<size_t>(nTimes), 0.0f);
  }
  f.TransferBinary(_times.data(), nTimes * static_cast<int32_t>(sizeof(float)), true);
  if (f.IsSaving()) {
    for (auto &phase : _phases) TransferPhase(f, phase);
    return;
  }
  _phases.clear();
  if (_nPhases > 0) {
    std::vector<BoneTransformCompressed> first;
    if (!TransferPhase(f, first)) return;
    _phases.push_back(std::move(first));
    _remainingOffset = in->TellG();
    _streamOffsets.assign(1, static_cast<int32_t>(_remainingOffset));
    if (_preloadCount > 0) {
      if (!ReadConvertedPhases(f)) return;
      OpenOwnStream();
    }
  }
  // A preloaded animation starts with one lock that stands for the preload, so that ordinary lock
  // and unlock pairs do not free its phases.
  _lockCount = _preloadCount > 0 ? 1 : 0;
}

bool AnimationRT::LoadBinary(Skeleton *skeleton, QIStream &in) {
  SerializeBinStream f(&in);
  SerializeBin(skeleton, f);
  return f.GetError() == LSOK && !in.Failed();
}

bool AnimationRT::LoadBinaryFile(Skeleton *skeleton, const char *fileName) {
  QIFStreamB in;
  in.AutoOpen(fileName);
  if (in.Failed()) return false;
  return LoadBinary(skeleton, in);
}

// Locks with force so that all remaining phases are read before writing. _whole is tested after
// that, because this very read may be the one that finds the file cut off.
bool AnimationRT::SaveBinaryFile(Skeleton *skeleton, const char *fileName) {
  LockData(true);
  if (!_whole) {
    UnlockData();
    return false;
  }
  QOFStream out;
  out.Open(fileName);
  bool ok = !out.Failed();
  if (ok) {
    SerializeBinStream f(&out);
    SerializeBin(skeleton, f);
    ok = f.GetError() == LSOK && !out.Failed();
  }
  if (ok) {
    out.Close();
    // Tested once more because the stream can still fail while it is being closed.
    ok = !out.Failed();
  } else {
    out.Abort();
  }
  UnlockData();
  return ok;
}

// ---- binding sections to bones ----------------------------------------------------------------

namespace {
constexpr const char *BindSectionsSource = "lib/rtAnimation";
constexpr int LineNoWeighting = 1118;

// Whether every face of the selection lies in the section's byte range.
bool FacesInsideSection(const WeightedSelection &faces, const std::vector<int> &offsets,
                        const ShapeSection &section) {
  // An empty selection has to be refused here: it would otherwise pass the loop and match every
  // section.
  if (faces.Size() == 0) return false;
  for (int i = 0; i < faces.Size(); ++i) {
    int f = faces[i];
    if (f < 0 || f >= static_cast<int>(offsets.size())) return false;
    int o = offsets[static_cast<size_t>(f)];
    if (o < section.beg || o >= section.end) return false;
  }
  return true;
}
} // namespace

// Gives each section the bone whose named selection lies completely inside it, or -1 when there is
// none. Bones are tried from the highest index down, so with several matches the last bone wins;
// for a skeleton that is not discrete each further match is reported.
void Skeleton::BindSections(const LODShape *model, Shape *level) const {
  (void)model;
  if (!level) return;
  // Faces are reached by offset and their spacing is not fixed, so the data is walked once to turn
  // face numbers into offsets.
  std::vector<int> offsets;
  offsets.reserve(static_cast<size_t>(level->NFaces()));
  const FaceData &data = level->Faces();
  for (int o = data.Begin(); o < data.End(); o = data.Next(o)) offsets.push_back(o);
  for (int s = 0; s < level->NSections(); ++s) {
    ShapeSection &section = level->GetSection(s);
    section.bone = -1;
    for (int b = NBones() - 1; b >= 0; --b) {
      int sel = level->FindNamedSel(GetBone(b).Data());
      if (sel < 0) continue;
      if (!FacesInsideSection(level->NamedSel(sel).Faces(), offsets, section)) continue;
      if (section.bone < 0) section.bone = b;
      else if (!_discrete) FailedCheck(BindSectionsSource, LineNoWeighting, "No weigting supported");
    }
  }
}

void Skeleton::ClearSectionBones(const LODShape *model, Shape *level) const {
  (void)model;
  if (!level) return;
  for (int s = 0; s < level->NSections(); ++s) level->GetSection(s).bone = -1;
}

// ---- sampling, blending and skinning ----------------------------------------------------

namespace {
constexpr const char *SamplingSource = "lib/rtAnimation";
constexpr int LinePhasesEmpty = 1212;
constexpr int LineMatricesEmpty = 1371;
constexpr int LineSumZero = 1676;
constexpr int LineUndefinedReferences = 1588;
constexpr int LineNotReached = 1532;
constexpr int LineBlendLocked = 1620;
constexpr int LineBlendIndex = 1627;
// Items of smaller weight are left out of a blend.
constexpr float MinBlendWeight = 0.000001f;
// Below this weight Apply leaves the pose alone.
constexpr float MinApplyWeight = 0.01f;

const Matrix4P &IdentityDecoded() {
  static const Matrix4P identity = BoneTransformCompressed().Decode();
  return identity;
}

// The orientation rebuilt from its up and direction columns, up kept.
void RebuildFromUp(Matrix4P &m) {
  Matrix3P o;
  o.SetUpAndDirection(m.DirectionUp(), m.Direction());
  m.SetOrientation(o);
}

// A slot byte of a vertex pair as a matrix: 255 (and any slot the array
// does not hold) is the identity.
const Matrix4P &SlotMatrix(const SkinMatrices &matrices, int slot) {
  return slot < matrices.Size() ? matrices[slot] : MIdentity;
}
} // namespace

void AnimationRT::SetLooped(bool looped) {
  const int value = looped ? 1 : 0;
  if (_looped == value) return;
  _looped = value;
  if (_nPhases == 2 && _step.SquareSize() > 0.0001f)
    LogDebugLine("%s: Strange looped movement, 2 phases, step %g,%g,%g", _name.name.Data() ? _name.name.Data() : "",
                 double(_step.X()), double(_step.Y()), double(_step.Z()));
  TrimLoopedPhases();
}

// Finds the two phases around a time by binary search; lo ends at the first phase later than the
// time. For times 0, 0.5 and 0.8, the time 0.6 gives previous 1 and next 2. At 0.9 a looped
// animation gives next 0, while any other gives 2 for both. A time equal to a phase counts as
// having reached it.
void AnimationRT::FindPhases(float time, int &next, int &previous) const {
  if (_phases.empty()) FailedAssertion(SamplingSource, LinePhasesEmpty, "_phasesBuffer.Initialized()");
  const int n = static_cast<int>(_times.size());
  const int b = n - 1;
  int lo = 0, hi = b;
  while (hi >= lo) {
    const int mid = (lo + hi) / 2;
    if (time >= _times[static_cast<size_t>(mid)]) lo = mid + 1;
    else hi = mid - 1;
  }
  const bool looped = _looped == 1;
  previous = lo - 1;
  if (previous < 0) previous = looped ? b : 0;
  next = lo < n ? lo : (looped ? 0 : b);
  if (n == 0) next = previous = 0;
}

int AnimationRT::FindNearestPhase(float time) const {
  int next = 0, previous = 0;
  FindPhases(time, next, previous);
  if (_times.empty()) return 0;
  const float dp = std::fabs(_times[static_cast<size_t>(previous)] - time);
  const float dn = std::fabs(_times[static_cast<size_t>(next)] - time);
  return dn < dp ? next : previous;
}

// Adds the one or two phases around a time to the main or the masked list, sharing the weight
// between them. The items point to the phase data, so the blend has to be used before the phases
// are freed or the window moves on.
void AnimationRT::AddToBlend(AnimationBlend &blend, float time, float weight, float maskFactor, const BlendMask *mask,
                             const AnimationRTWindow *window, intptr_t value) {
  if (_nPhases <= 0) return;
  // Sampling itself causes the load: until the request is served, SelectPhases falls back to the
  // phases in memory.
  RequestLoad();
  if (_phases.empty() || _times.empty()) {
    RString stack;
    ReportStack().Join(stack);
    LogReportLine("ReportStack: %s", stack.Data());
    char message[512];
    CrtFormat(message, sizeof message, "_phases.Size()==0, name=%s", _name.name.Data() ? _name.name.Data() : "");
    FailedCheck(SamplingSource, LinePhasesEmpty, message);
    return;
  }
  if (_skeletonToSlot.empty()) return;
  int next = 0, previous = 0;
  FindPhases(time, next, previous);
  float t0 = _times[static_cast<size_t>(previous)], t1 = _times[static_cast<size_t>(next)];
  int p = previous, q = next;
  const std::vector<BoneTransformCompressed> *pData = nullptr, *qData = nullptr;
  SelectPhases(p, q, _looped == 1, window, pData, qData);
  AnimationBlend::Items &items = mask ? blend.masked : blend.main;
  auto add = [&](const std::vector<BoneTransformCompressed> *phase, float w, float phaseTime) {
    if (w <= MinBlendWeight) return;
    AnimationBlendItem item;
    item.animation = this;
    item.phase = phase;
    item.weight = w;
    item.mask = mask;
    item.maskFactor = maskFactor;
    item.time = phaseTime;
    item.value = value;
    items.Add(item);
  };
  if (previous == next) {
    add(pData, weight, t0);
    return;
  }
  // Bridges the wrap of a loop, taking one cycle as 1. At time 0.9 between phases at 0.8 and 0, t1
  // becomes 1 and g is 0.1 / 0.2 = 0.5. At 0.05 between phases at 0.8 and 0.1, t0 becomes -0.2 and
  // g is about 0.83.
  if (time >= t1) t1 += 1;
  if (time < t0) t0 -= 1;
  const float g = t1 > t0 ? (time - t0) / (t1 - t0) : 1.0f;
  add(pData, (1 - g) * weight, _times[static_cast<size_t>(previous)]);
  add(qData, g * weight, _times[static_cast<size_t>(next)]);
}

Matrix4P DecompressedLocal(const AnimationBlendItem &item, int bone) {
  const int slot = item.animation ? item.animation->GetSlot(bone) : -1;
  if (slot < 0 || !item.phase || static_cast<size_t>(slot) >= item.phase->size()) return IdentityDecoded();
  return (*item.phase)[static_cast<size_t>(slot)].Decode();
}

Matrix4P AnimationBlend::GetLocal(int bone) const {
  Matrix4P local = MZero;
  for (const AnimationBlendItem &item : main) local.AddMultiplied(DecompressedLocal(item, bone), item.weight);
  // A weighted sum of rotations is in general no rotation any more. The root's orientation is
  // rebuilt since an error there would pass on to the whole skeleton.
  if (bone == 0) RebuildFromUp(local);
  if (masked.Size() == 0) return local;
  const AnimationBlendItem &first = masked[0];
  if (!first.mask) return local;
  for (const BlendMaskEntry &entry : *first.mask) {
    if (entry.bone != bone) continue;
    const float x = first.maskFactor * entry.factor;
    if (x > 0) {
      Matrix4P override = MZero;
      for (const AnimationBlendItem &item : masked) override.AddMultiplied(DecompressedLocal(item, bone), item.weight * x);
      Matrix4P result;
      result.SetMultiplied(local, 1 - x);
      result += override;
      return result;
    }
    break;
  }
  return local;
}

// Multiplies the local transforms from the bone up to its root, the parent's on the left each
// time. The step limit also ends the walk when the parents form a loop.
Matrix4P AnimationBlend::GetBoneMatrix(const Matrix4P &start, const Skeleton *skeleton, int bone) const {
  if (main.Size() == 0) return MIdentity;
  const SkeletonSource *source = skeleton ? skeleton->GetSource() : nullptr;
  const int nBones = source ? source->NBones() : 0;
  Matrix4P result = start;
  // A bone chain is never longer than the skeleton.
  for (int steps = 0; bone >= 0 && steps <= nBones; ++steps) {
    result = GetLocal(bone) * result;
    bone = bone < nBones ? source->GetParent(bone) : -1;
  }
  return result;
}

// Computes the matrix of each slot of a level in a single walk down its bone tree, so a parent's
// product is not repeated for every child. Slots the walk does not reach stay zero, and an empty
// blend gives identities.
void AnimationRT::PrepareMatrices(SkinMatrices &matrices, const AnimationBlend &blend, const Shape &level) {
  if (matrices.Size() != 0) FailedAssertion(SamplingSource, LineMatricesEmpty, "matrices.Size()==0");
  const AutoArray<int32_t> &slotBones = level.SubSkeleton();
  const int nSlots = slotBones.Size();
  matrices.Resize(nSlots);
  for (int s = 0; s < nSlots; ++s) matrices[s] = MZero;
  if (blend.main.Size() == 0) {
    for (int s = 0; s < nSlots; ++s) matrices[s] = MIdentity;
    return;
  }
  // With a single item no sum is needed. Its weight is put into the root as a scale, which every
  // product below inherits, so it is applied exactly once per chain.
  const bool single = blend.main.Size() == 1 && blend.masked.Size() == 0;
  Matrix4P root = MIdentity;
  if (single) {
    const float w = blend.main[0].weight;
    root = Matrix4P(Matrix3P(Vector3P(w, 0, 0), Vector3P(0, w, 0), Vector3P(0, 0, w)), VZero);
  }
  // The level's bone tree: the child counts of a virtual root and then of
  // each node in pre-order; node k stands for slot k - 1.
  const AutoArray<uint8_t> &tree = level.BoneTree();
  const int nNodes = std::min(tree.Size() - 1, nSlots);
  if (nNodes <= 0) return;
  const AutoArray<AutoArray<int32_t>> &bonesToSlots = level.SkeletonToSubSkeleton();
  struct Frame {
    Matrix4P transform;
    int remaining;
  };
  AutoArray<Frame, MemAllocLocal<Frame, 128>> stack;
  stack.Add(Frame{root, tree[0]});
  for (int k = 1; k <= nNodes; ++k) {
    while (stack.Size() > 1 && stack[stack.Size() - 1].remaining <= 0) stack.Delete(stack.Size() - 1);
    Frame &parent = stack[stack.Size() - 1];
    --parent.remaining;
    // Copied because adding a frame to the stack may move it and leave the reference parent
    // dangling.
    const Matrix4P parentTransform = parent.transform;
    const int bone = slotBones[k - 1];
    Matrix4P r = parentTransform;
    // A node without a bone hands its parent's transform on to its children. Where a bone has
    // several slots, they all get the same matrix.
    if (bone >= 0) {
      r = parentTransform * (single ? DecompressedLocal(blend.main[0], bone) : blend.GetLocal(bone));
      matrices[k - 1] = r;
      if (bone < bonesToSlots.Size())
        for (int32_t s : bonesToSlots[bone])
          if (s >= 0 && s < nSlots) matrices[s] = r;
    }
    stack.Add(Frame{r, tree[k]});
  }
}

// Fills the matrices from this animation alone. For a weight from 0.01 on the array has to arrive
// empty, as PrepareMatrices asserts; below that an existing pose is kept and an empty array
// becomes identities.
void AnimationRT::Apply(SkinMatrices &matrices, float time, float weight, const Shape &level) {
  if (_nPhases <= 0) return;
  if (weight < MinApplyWeight) {
    if (matrices.Size() > 0) return;
    const int nSlots = level.SubSkeleton().Size();
    matrices.Resize(nSlots);
    for (int s = 0; s < nSlots; ++s) matrices[s] = MIdentity;
    return;
  }
  if (level.SubSkeleton().Size() == 0) return;
  RequestLoad();
  AnimationBlend blend;
  AddToBlend(blend, time, weight, 1, nullptr, nullptr, 0);
  PrepareMatrices(matrices, blend, level);
}

Matrix4P AnimationRT::GetBoneMatrix(float time, int bone) {
  if (_nPhases <= 0) return MIdentity;
  AnimationBlend blend;
  AddToBlend(blend, time, 1, 1, nullptr, nullptr, 0);
  return blend.GetBoneMatrix(MIdentity, _name.skeleton, bone);
}

// Poses the vertices of a level at full weight. A model without a skeleton is only reported, and
// missing matrices are filled up with identities, so skinning runs with a complete array either
// way.
void AnimationRT::ApplyToVertices(AnimationContext &context, const LODShape *model, int level, float time) {
  if (_nPhases <= 0) return;
  ShapeUsedLock lock(model, level);
  if (!lock || !model->LevelRef(level)->IsLoaded()) return;
  const Shape &shape = *lock.GetShape();
  SkinMatrices matrices;
  Apply(matrices, time, 1, shape);
  const int nSlots = shape.SubSkeleton().Size();
  if (!model->_skeleton) {
    LogReportLine("Error: Skeleton not available in model %s", model->GetName());
  } else if (matrices.Size() < nSlots) {
    FailedCheck(SamplingSource, LineNotReached, "We shouldn't reach this point");
    while (matrices.Size() < nSlots) matrices.Add(MIdentity);
  }
  SkinVertices(context, model, level, matrices);
}

void SkinVertices(AnimationContext &context, const LODShape *model, int level, const SkinMatrices &matrices) {
  if (matrices.Size() == 0) return;
  ShapeUsedLock lock(model, level);
  if (!lock) return;
  const Shape &shape = *lock.GetShape();
  // The geometry, view and fire geometry levels get new positions only; the work of turning
  // normals is saved there.
  const bool normals = level != model->FindGeometryLevel() && level != model->FindViewGeometryLevel() &&
                       level != model->FindFireGeometryLevel();
  const bool discrete = model->_skeleton && model->_skeleton->IsDiscrete();
  // The context needs its own copy of the vertices before any is set, since the loop writes there
  // and keeps reading the untouched positions of the shape.
  if (!context.IsInitialized()) context.Init(shape);
  context.CopyVertices(shape);
  const AutoArray<VertexBoneRef> &refs = shape.BoneRefs();
  const int n = std::min(shape.NVertex(), context.NPos());
  for (int v = 0; v < n; ++v) {
    const Vector3P &pos = shape.Pos(v);
    const Vector3P normal = shape.Normal(v);
    const VertexBoneRef *ref = v < refs.Size() ? &refs[v] : nullptr;
    const int count = ref ? std::clamp(ref->count, 0, 4) : 0;
    Vector3P p = pos, nrm = normal;
    // A discrete skeleton moves each vertex with its first bone alone, at full strength and
    // without looking at the stored weight.
    if (count > 0 && discrete) {
      const Matrix4P &m = SlotMatrix(matrices, ref->bones[0].index);
      p = m.FastTransform(pos);
      nrm = m.Rotate(normal);
    } else if (count > 0) {
      p = VZero;
      nrm = VZero;
      for (int i = 0; i < count; ++i) {
        const Matrix4P &m = SlotMatrix(matrices, ref->bones[i].index);
        // Weights are bytes with 255 for 1, so 128 and 127 make a full sum. A smaller total would
        // pull the vertex towards the origin, which is what NormalizeBoneWeights prevents.
        const float w = float(ref->bones[i].weight) * (1.0f / 255);
        p += m.FastTransform(pos) * w;
        if (normals) nrm += m.Rotate(normal) * w;
      }
      if (!normals) nrm = normal;
    }
    context.SetPos(v) = p;
    if (normals && v < context.NNorm()) context.SetNormal(v, nrm);
  }
  // The planes still belong to the old positions and have to be computed again.
  context.InvalidatePlanes(shape);
}

// Computes one vertex without a context. A single bone acts at full strength whatever its weight,
// and a vertex without bones stays where it is. An unusable index or level gives the zero vector,
// which a caller cannot tell from a real position.
Vector3P SkinVertex(const LODShape *model, int level, const SkinMatrices &matrices, int vertex) {
  ShapeUsedLock lock(model, level);
  if (!lock) return VZero;
  const Shape &shape = *lock.GetShape();
  const AutoArray<VertexBoneRef> &refs = shape.BoneRefs();
  if (refs.Size() == 0) {
    FailedCheck(SamplingSource, LineUndefinedReferences, "Error: Accessing undefined vertex bone references");
    return VZero;
  }
  if (vertex < 0 || vertex >= refs.Size() || vertex >= shape.NVertex()) return VZero;
  const VertexBoneRef &ref = refs[vertex];
  const Vector3P &pos = shape.Pos(vertex);
  const int count = std::clamp(ref.count, 0, 4);
  if (count == 0) return pos;
  if (count == 1) return SlotMatrix(matrices, ref.bones[0].index).FastTransform(pos);
  Vector3P sum = VZero;
  for (int i = 0; i < count; ++i)
    sum += SlotMatrix(matrices, ref.bones[i].index).FastTransform(pos) * (float(ref.bones[i].weight) * (1.0f / 255));
  return sum;
}

// Applies an extra transform to the listed bones, each by its own factor. The first slot of a bone
// stands for all of them, which is right as long as they hold equal matrices, as PrepareMatrices
// leaves them. Children are not moved along; they have to be listed themselves.
void BlendBoneMatrices(const LODShape *model, int level, SkinMatrices &matrices, const Matrix4P &transform,
                       const std::vector<BlendMaskEntry> &bones) {
  if (!model->IsLevelLocked(level)) FailedAssertion(SamplingSource, LineBlendLocked, "lShape->IsLevelLocked(level)");
  const Shape *shape = model->LevelShape(level);
  if (!shape) return;
  const AutoArray<AutoArray<int32_t>> &map = shape->SkeletonToSubSkeleton();
  for (const BlendMaskEntry &entry : bones) {
    if (entry.bone < 0 || entry.bone >= map.Size()) {
      FailedAssertion(SamplingSource, LineBlendIndex, "(si) < _skeletonToSubSkeleton.Size()");
      continue;
    }
    const AutoArray<int32_t> &slots = map[entry.bone];
    if (slots.Size() == 0 || slots[0] < 0 || slots[0] >= matrices.Size()) continue;
    const Matrix4P &s = matrices[slots[0]];
    const Matrix4P moved = transform * s;
    Matrix4P result;
    // A factor of 0.25 gives three quarters of the old matrix and one quarter of the moved one.
    // Above 0.99 the moved matrix is taken as it is, which saves the mixing.
    if (entry.factor <= 0.99f) {
      // s (1 - f) + moved f, element by element in one pass.
      const float f = entry.factor, g = 1 - f;
      Matrix3P &o = result.Orientation();
      const Matrix3P &so = s.Orientation(), &mo = moved.Orientation();
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) o.Set(r, c) = so.Get(r, c) * g + mo.Get(r, c) * f;
      result.SetPosition(s.Position() * g + moved.Position() * f);
    } else {
      result = moved;
    }
    for (int32_t slot : slots)
      if (slot >= 0 && slot < matrices.Size()) matrices[slot] = result;
  }
}

// Scales the weights of a vertex so that they add up to 255. All but the first are rounded and the
// first takes what is left, so rounding cannot spoil the sum: 100, 50, 50 becomes 127, 64, 64. A
// bad count or a zero sum is reported and changes nothing.
void NormalizeBoneWeights(VertexBoneRef &references) {
  const int count = references.count;
  if (count == 0) return;
  if (count == 1) {
    references.bones[0].weight = 255;
    return;
  }
  int sum = 0;
  for (int i = 0; i < count && i < 4; ++i) sum += references.bones[i].weight;
  if (count < 0 || count > 4 || sum <= 0) {
    FailedCheck(SamplingSource, LineSumZero, "Sum zero");
    return;
  }
  if (sum == 255) return;
  int others = 0;
  for (int i = 1; i < count; ++i) {
    int w = RoundToInt(float(references.bones[i].weight) * 255.0f / float(sum));
    w = std::clamp(w, 0, 255);
    references.bones[i].weight = uint8_t(w);
    others += w;
  }
  references.bones[0].weight = uint8_t(std::clamp(255 - others, 0, 255));
}

namespace {
// The skeleton bone of a vertex pair's slot; -1 for 255 or a slot the
// level does not hold.
int PairBone(const Shape &level, int slot) {
  return slot < level.SubSkeleton().Size() ? level.SubSkeleton()[slot] : -1;
}
bool IsFilled(const Matrix4P &m) { return std::isfinite(m.Get(0, 0)); }
} // namespace

// Moves a point towards its transformed place, by the mask factor of each of its bones and the
// weight of that bone. A bone outside the mask has factor 0 and holds the point: with one bone of
// full weight and factor 0.25, a point moved from 0 to 4 ends at 1.
void SkinPoint(Vector3P &point, const Shape &level, const Matrix4P &matrix, const BlendMask &factors, int vertex) {
  const AutoArray<VertexBoneRef> &refs = level.BoneRefs();
  if (refs.Size() == 0) {
    FailedCheck(SamplingSource, LineUndefinedReferences, "Error: Accessing undefined vertex bone references");
    return;
  }
  if (vertex < 0 || vertex >= refs.Size()) return;
  const VertexBoneRef &ref = refs[vertex];
  const int count = std::clamp(ref.count, 0, 4);
  if (count == 0) return;
  const Vector3P moved = matrix.FastTransform(point);
  Vector3P sum = VZero;
  for (int i = 0; i < count; ++i) {
    const float h = float(ref.bones[i].weight) * (1.0f / 255);
    const int bone = PairBone(level, ref.bones[i].index);
    float r = 0;
    for (const BlendMaskEntry &entry : factors)
      if (bone >= 0 && entry.bone == bone) {
        r = entry.factor;
        break;
      }
    sum += (moved * r + point * (1 - r)) * h;
  }
  point = sum;
}

void AnimationBlend::SkinMatrix(Matrix4P &matrix, const Skeleton *skeleton, const Shape &level,
                                const VertexBoneRef &refs) const {
  const float first = float(refs.bones[0].weight) * (1.0f / 255);
  if (main.Size() == 0) {
    matrix.SetMultiplied(MIdentity, first);
    return;
  }
  const int count = std::clamp(refs.count, 1, 4);
  Matrix4P sum = MZero;
  for (int i = 0; i < count; ++i) {
    const float h = float(refs.bones[i].weight) * (1.0f / 255);
    // A pair without a bone contributes the incoming matrix unchanged, so its share of the weight
    // is not lost from the sum.
    const int bone = PairBone(level, refs.bones[i].index);
    sum.AddMultiplied(bone >= 0 ? GetBoneMatrix(matrix, skeleton, bone) : matrix, h);
  }
  matrix = sum;
}

// Poses a single point by the full blend, going up the bone chain for each of its bones. That
// suits a few points; for whole levels PrepareMatrices does the walk once.
void AnimationBlend::SkinPoint(Vector3P &point, const Skeleton *skeleton, const Shape &level,
                               const VertexBoneRef &refs) const {
  if (main.Size() == 0) return;
  const int count = std::clamp(refs.count, 1, 4);
  Vector3P sum = VZero;
  for (int i = 0; i < count; ++i) {
    const float h = float(refs.bones[i].weight) * (1.0f / 255);
    const int bone = PairBone(level, refs.bones[i].index);
    sum += (bone >= 0 ? GetBoneMatrix(MIdentity, skeleton, bone).FastTransform(point) : point) * h;
  }
  point = sum;
}

// Gives the inverse of a bone's matrix in the first phase (0), the last phase (1, or the first
// again when looped) or the mean of all phases (2). Results are kept per kind and not per bone, so
// the animation has to be asked with the same skeleton and bone each time.
Matrix4P AnimationRT::GetDerivedMatrix(int kind, const AnimationBlendItem &item, const Skeleton *skeleton, int bone) {
  if (kind < 0 || kind > 2) return MIdentity;
  if (!_derived) {
    _derived = std::make_unique<Matrix4P[]>(3);
    for (int k = 0; k < 3; ++k) {
      _derived[k] = MIdentity;
      // NaN in the first element marks an entry that is not computed yet; IsFilled tests just this
      // element.
      _derived[k].Set(0, 0) = std::numeric_limits<float>::quiet_NaN();
    }
  }
  if (IsFilled(_derived[kind])) return _derived[kind];
  const int loaded = static_cast<int>(_phases.size());
  // The last phase and the mean need all phases in memory. Until then the first phase is used, and
  // nothing is stored under the requested kind, so a later call can still compute it.
  if (kind > 0 && (_lockCount <= 0 || _streaming)) return GetDerivedMatrix(0, item, skeleton, bone);
  if (loaded == 0) return MIdentity;
  AnimationBlend blend;
  AnimationBlendItem part = item;
  part.animation = this;
  part.mask = nullptr;
  auto add = [&](int phase, float weight) {
    part.phase = &_phases[static_cast<size_t>(phase)];
    part.weight = weight;
    part.time = phase < static_cast<int>(_times.size()) ? _times[static_cast<size_t>(phase)] : 0;
    blend.main.Add(part);
  };
  if (kind == 0) add(0, 1);
  else if (kind == 1) add(_looped == 1 ? 0 : loaded - 1, 1);
  else
    for (int p = 0; p < loaded; ++p) add(p, 1.0f / float(loaded));
  Matrix4P m = blend.GetBoneMatrix(MIdentity, skeleton, bone);
  Matrix3P o;
  // The mean of several matrices is no clean rotation, so the orientation is rebuilt from
  // direction and up before inverting.
  o.SetDirectionAndUp(m.Direction(), m.DirectionUp());
  m.SetOrientation(o);
  _derived[kind] = m.InverseGeneral();
  return _derived[kind];
}

// The kinds here are not those of GetDerivedMatrix. Kind 2 goes from the inverse of the first
// phase to that of the last, so a factor of 0.25 takes three quarters of the first; kind 3 uses
// the mean; any other gives the identity.
Matrix4P AnimationRT::GetMovementCompensation(int kind, float factor, const AnimationBlendItem &item,
                                              const Skeleton *skeleton, int bone) {
  if (kind == 2) {
    const Matrix4P a = GetDerivedMatrix(0, item, skeleton, bone);
    const Matrix4P b = GetDerivedMatrix(1, item, skeleton, bone);
    if (!IsFilled(a) || !IsFilled(b)) return MIdentity;
    Matrix4P result;
    result.SetMultiplied(a, 1 - factor);
    result.AddMultiplied(b, factor);
    return result;
  }
  if (kind == 3) {
    const Matrix4P average = GetDerivedMatrix(2, item, skeleton, bone);
    return IsFilled(average) ? average : MIdentity;
  }
  return MIdentity;
}

// ---- the animation bank --------------------------------------------------------------------

Ref<AnimationRT> AnimationRTBank::New(const AnimationRTName &key) {
  const char *name = key.name.Data() ? key.name.Data() : "";
  for (const Ref<AnimationRT> &animation : _animations) {
    // Two requests share an animation only when the skeleton, the direction, the streaming
    // permission and the name agree, the name without regard to case. The bank keeps a reference
    // of its own, so an animation stays here after its last user has gone.
    const AnimationRTName &own = animation->GetKey();
    if (own.skeleton == key.skeleton && own.reversed == key.reversed &&
        own.streamingAllowed == key.streamingAllowed && stricmp(own.name.Data() ? own.name.Data() : "", name) == 0)
      return animation;
  }
  Ref<AnimationRT> animation = new AnimationRT(key);
  _animations.push_back(animation);
  return animation;
}

AnimationRTBank &GAnimationRTBank() {
  // Never destroyed: animations released after the cache at exit would
  // touch it.
  static AnimationRTBank *bank = new AnimationRTBank;
  return *bank;
}
