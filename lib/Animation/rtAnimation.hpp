#pragma once
// Skeletons and skeletal animations: the skeleton definitions and their bank,
// the compressed bone transform, and the two animation file forms (the raw
// form written by the modelling tools, read only, and the converted "BMTR"
// form, read and written).
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Containers/interlockedList.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class LODShape;
class ParamClass;
class Shape;
class ParamEntry;
class QIStream;
class SerializeBinStream;

// ---- Float16 ---------------------------------------------------------------
// A 16-bit float: sign bit 15, exponent bits 10-14 (the float's exponent is
// the stored one plus 112), mantissa bits 0-9. No infinities or NaNs: the
// largest magnitude is 0x7fff (about 131008); magnitudes below 2^-14 are 0.
struct Float16 {
  static uint16_t Encode(float value);
  static float Decode(uint16_t value);
};

// ---- compressed bone transform -------------------------------------------------
// Orientation as a quaternion times 16384 whose squared length carries a
// uniform scale, position as three Float16 values (14 bytes).
struct BoneTransformCompressed {
  int16_t quaternion[4] = {0, 0, 0, 16384}; // x, y, z, w
  uint16_t position[3] = {0, 0, 0};

  void Encode(const Matrix4P &transform);
  Matrix4P Decode() const;
  bool IsIdentity() const {
    return quaternion[0] == 0 && quaternion[1] == 0 && quaternion[2] == 0 && quaternion[3] == 16384 &&
           position[0] == 0 && position[1] == 0 && position[2] == 0;
  }
};
static_assert(sizeof(BoneTransformCompressed) == 14);

// ---- skeletons ---------------------------------------------------------------------
struct SkeletonBone {
  RStringB name;
  RStringB parent; // empty for a root
};

// The definition of a skeleton: its bones in hierarchy order (every parent
// before its children), read from a "CfgSkeletons" class or embedded in a
// binary model. Never changes after construction.
class SkeletonSource : public RefCount {
public:
  // Reads the class of that name from cfgSkeletons; without one, a name
  // beginning with "$" stays empty (its definition comes embedded), any
  // other is read from the global configuration's "CfgSkeletons".
  SkeletonSource(const ParamEntry *cfgSkeletons, const RStringB &name);
  // Reads an embedded definition.
  SkeletonSource(const RStringB &name, SerializeBinStream &f);

  void SerializeBin(SerializeBinStream &f);
  // Reads an embedded definition and logs how many parts differ from this one.
  void CompareEmbedded(SerializeBinStream &f);

  const RStringB &GetName() const { return _name; }
  int NBones() const { return static_cast<int>(_bones.size()); }
  const SkeletonBone &GetBone(int i) const { return _bones[static_cast<size_t>(i)]; }
  int GetParent(int i) const { return _parents[static_cast<size_t>(i)]; }
  // Child counts of the nodes in depth-first pre-order, a virtual root first.
  const std::vector<uint8_t> &GetTree() const { return _tree; }
  bool IsDiscrete() const { return _discrete; }
  const RStringB &GetPivotsModel() const { return _pivotsModel; }

private:
  SkeletonSource() = default;
  // Reads the bones of class k and, first, of the classes it inherits from;
  // reading lists the classes being read so that a cycle stops.
  void LoadBones(const ParamEntry &k, std::vector<const ParamEntry *> &reading);
  void BuildParents();
  // Builds the tree; returns the bones in pre-order. A node keeps at most
  // 255 children (its byte), the others are left out like unreachable bones.
  std::vector<int> BuildTree();
  void SortHierarchy();

  RStringB _name;
  bool _discrete = false;
  std::vector<SkeletonBone> _bones;
  RStringB _pivotsModel;
  std::vector<uint8_t> _tree;
  std::vector<int> _preOrder;
  std::vector<int> _parents;
  bool _treeOverflow = false;
};

// The skeleton source bank: sources found by name, each held while something
// holds it. cfgSkeletons is where a source not yet in the bank is read from.
Ref<SkeletonSource> GetSkeletonSource(const RStringB &name, const ParamEntry *cfgSkeletons = nullptr);
// The bank's source of that name compared with the stream's definition, or a
// new source read from the stream and added to the bank.
Ref<SkeletonSource> GetEmbeddedSkeletonSource(const RStringB &name, SerializeBinStream &f);

// A named list of bones in hierarchy order, shared by models and animations.
class Skeleton : public RefCount {
public:
  Skeleton() = default;
  // From the bank's source of that name; an empty name gives no bones and
  // the discrete flag set.
  explicit Skeleton(const RStringB &name, const ParamEntry *cfgSkeletons = nullptr);

  const RStringB &GetName() const { return _name; }
  int NBones() const { return static_cast<int>(_bones.size()); }
  const RStringB &GetBone(int i) const { return _bones[static_cast<size_t>(i)]; }
  const SkeletonSource *GetSource() const { return _source.GetRef(); }
  bool IsDiscrete() const { return _discrete; }

  // Index of the first bone named so (without case); -1 when none, logged
  // while reporting is on.
  int FindBone(const char *name) const;
  // Index of the bone with exactly this (lower-case) name; -1 when none.
  int FindBoneExact(const RStringB &name) const;
  void SetReportMissingBones(bool report) { _reportMissing = report; }
  // A skeleton made for one use (the model preview's custom skeleton):
  // its bones become the names given, each without a parent; a source it
  // was read from is let go.
  void SetCustomBones(const std::vector<RStringB> &names) {
    _bones = names;
    _source = nullptr;
    _pivots.clear();
  }
  bool GetReportMissingBones() const { return _reportMissing; }

  // Reads "collisionVertexPattern" and "collisionGeomCompPattern" once.
  void LoadCollisionPatterns(const ParamEntry &cls);
  const std::vector<RString> &GetCollisionVertexPatterns() const { return _collisionVertexPatterns; }
  const std::vector<int> &GetCollisionComponentPatterns() const { return _collisionComponentPatterns; }

  // Gives each section of the level the highest-index bone whose named
  // selection lies inside the section's faces (-1 when none).
  void BindSections(const LODShape *model, Shape *level) const;

  // ---- pivots ----
  // One point per bone from the source's pivots model (its memory level);
  // empty when the source names none or the model has no memory level.
  const std::vector<Vector3P> &GetPivots() const { return _pivots; }
  void LoadPivots();
  void ClearSectionBones(const LODShape *model, Shape *level) const;

private:
  RStringB _name;
  std::vector<RStringB> _bones;
  bool _discrete = false;
  bool _reportMissing = true;
  Ref<SkeletonSource> _source;
  std::vector<RString> _collisionVertexPatterns;
  std::vector<int> _collisionComponentPatterns;
  std::vector<Vector3P> _pivots;
};

// The skeleton bank: models take a shared skeleton by name, created on first
// use and held until exit.
Skeleton *GetSharedSkeleton(const RStringB &name);

// ---- skeletal animations -------------------------------------------------------------
struct AnimationRTName {
  RString name;
  Ref<Skeleton> skeleton;
  bool reversed = false;
  bool streamingAllowed = false;
};

class AnimationRTCache;
class QIFStreamB;
class AnimationRT;
class AnimationContext;
struct VertexBoneRef;

// ---- blending ----------------------------------------------------------------------------
// A bone of a mask and the factor its masked items override it by.
struct BlendMaskEntry {
  int32_t bone = -1;
  float factor = 0;
};
using BlendMask = std::vector<BlendMaskEntry>;

// One phase of an animation taking part in a blend.
struct AnimationBlendItem {
  const AnimationRT *animation = nullptr;
  const std::vector<BoneTransformCompressed> *phase = nullptr;
  float weight = 0;
  const BlendMask *mask = nullptr; // null for the main list
  float maskFactor = 0;
  float time = 0;
  intptr_t value = 0;
};

// The bone matrices of one level: one per matrix slot, held inline up to
// 128 slots.
using SkinMatrices = AutoArray<Matrix4P, MemAllocLocal<Matrix4P, 128>>;

// The phases to mix: the main items, and masked items that override the
// bones of their mask by a factor.
class AnimationBlend {
public:
  using Items = AutoArray<AnimationBlendItem, MemAllocLocal<AnimationBlendItem, 8>>;
  AnimationBlend() = default;
  // Items point into the blend's own masks: a copy would point into the
  // original's.
  AnimationBlend(const AnimationBlend &) = delete;
  AnimationBlend &operator=(const AnimationBlend &) = delete;

  Items main;
  Items masked;
  // Masks built for this blend alone; they live as long as the blend.
  std::list<BlendMask> masks;

  // Keeps the mask with the blend; items may point to the result.
  const BlendMask *KeepMask(BlendMask mask) {
    masks.push_back(std::move(mask));
    return &masks.back();
  }

  // The blended transform of a skeleton bone relative to its parent. The
  // first bone's orientation is made orthonormal again; the mask of the
  // first masked item stands for all masked items.
  Matrix4P GetLocal(int bone) const;
  // start multiplied by the locals from the bone up to the root; the
  // identity with no main items.
  Matrix4P GetBoneMatrix(const Matrix4P &start, const Skeleton *skeleton, int bone) const;
  // The weighted sum over the vertex's pairs of the input carried from the
  // pair's bone to the model (slot 255: the input itself).
  void SkinMatrix(Matrix4P &matrix, const Skeleton *skeleton, const Shape &level, const VertexBoneRef &refs) const;
  void SkinPoint(Vector3P &point, const Skeleton *skeleton, const Shape &level, const VertexBoneRef &refs) const;
};

// The transform of an item's phase for a skeleton bone: the identity when
// the animation does not move the bone, or its phase holds no such slot.
Matrix4P DecompressedLocal(const AnimationBlendItem &item, int bone);

// Moves the level's vertices (and normals where the level needs them) by
// the matrices into the context.
void SkinVertices(AnimationContext &context, const LODShape *model, int level, const SkinMatrices &matrices);
// One vertex moved by the matrices; zero for an unloaded level.
Vector3P SkinVertex(const LODShape *model, int level, const SkinMatrices &matrices, int vertex);
// The point moved by the matrix as far as the factors of the vertex's bones
// say: each pair adds weight * (r * (M p) + (1 - r) * p).
void SkinPoint(Vector3P &point, const Shape &level, const Matrix4P &matrix, const BlendMask &factors, int vertex);
// Blends the transform into the matrices of the listed bones by weight.
void BlendBoneMatrices(const LODShape *model, int level, SkinMatrices &matrices, const Matrix4P &transform,
                       const std::vector<BlendMaskEntry> &bones);
// Makes the weights of the vertex's bone references sum to 255: one
// reference takes 255; with more, each weight after the first is scaled
// to the sum of 255 (rounded) and the first takes the rest. A sum of 0
// writes the error line "Sum zero".
void NormalizeBoneWeights(VertexBoneRef &references);

// A user's own window over a streaming animation: the phases current …
// current + size - 1 (wrapping past the last to 0), oldest at start.
struct AnimationRTWindow {
  std::vector<std::vector<BoneTransformCompressed>> phases;
  int start = 0;
  int current = 1;
};

// The phases of one animation cycle, each a transform per animated bone. The
// first phase is held for the animation's life; the others while its data is
// locked (the cache holds one lock on recently used animations).
class AnimationRT : public RefCount, private InterlockedListEntry {
public:
  static constexpr int32_t BinaryMagic = 0x52544D42; // "BMTR"
  static constexpr int32_t BinaryVersion = 3;

  explicit AnimationRT(const AnimationRTName &name);
  ~AnimationRT() override;

  // Reads a raw animation, or a converted one when the magic is no raw magic.
  void LoadRTM(QIStream &in, Skeleton *skeleton, const char *fileName, bool reversed);
  // Number of raw header bone names the skeleton holds; -1 for no raw file.
  static int ProbeBones(QIStream &in, Skeleton *skeleton, const char *fileName);
  // The bone names a raw file's header lists, as the file spells them;
  // none for a file that is missing or holds no raw animation.
  static std::vector<RStringB> RawBoneNames(const char *fileName);
  // Transfers the converted form; the stream's error: 4 wrong magic or bad
  // counts, 3 version outside 2..3, 6 saving a streaming animation.
  void SerializeBin(Skeleton *skeleton, SerializeBinStream &f);
  [[nodiscard]] bool LoadBinary(Skeleton *skeleton, QIStream &in);
  // Writes the converted form (version 3); true when the file was written
  // and closed under its name. An animation that was not read whole writes
  // nothing.
  [[nodiscard]] bool SaveBinaryFile(Skeleton *skeleton, const char *fileName);
  [[nodiscard]] bool LoadBinaryFile(Skeleton *skeleton, const char *fileName);

  // Every phase (or a streaming window) is held between a lock and its
  // unlock. The first lock loads the rest and hands the animation to the
  // cache; unless forced, it fails (returning 0) while the file's data is not
  // ready. Returns the lock count after the call.
  int LockData(bool forced = true);
  void UnlockData();
  // Asks, from any thread, for the data to be loaded at the end of the frame
  // (ProcessAnimationLoadRequests).
  void RequestLoad();
  // Keeps every phase of an animation of more than three phases loaded
  // until the matching release.
  void AddPreload();
  void ReleasePreload();
  // Asks the file to have its first bytes ready (all a move animation needs
  // when wholeFile, else its start); whether they are ready now.
  static bool RequestPreload(const char *fileName, int priority, bool wholeFile);
  // The capacities of the phase, time and name arrays, in bytes.
  double GetMemoryUsed() const override;
  // Whether the animation loops (decided by its users; undecided after
  // loading). A change logs a two-phase loop that moves, then trims the
  // phases past the loop's end.
  void SetLooped(bool looped);
  // The looped state: -1 not decided yet, 0 not looped, 1 looped.
  int GetLooped() const { return _looped; }
  const RString &GetName() const { return _name.name; }
  const AnimationRTName &GetKey() const { return _name; }
  // True when the phases are a window of the file (a long converted animation
  // with streaming allowed).
  bool IsStreaming() const { return _streaming; }
  // The bytes the cache counts for this animation.
  uint32_t CachedSize() const;

  // The data of phases p and q as a sampler may use them: clamped into the
  // loaded window (the user's for a streaming animation), phase 0 being the
  // first phase; with only the first phase loaded both are phase 0.
  void SelectPhases(int &p, int &q, bool looped, const AnimationRTWindow *window,
                    const std::vector<BoneTransformCompressed> *&pData,
                    const std::vector<BoneTransformCompressed> *&qData) const;
  // Whether the phase that would enter the window next has a known place in
  // the file.
  bool IsPhaseAvailable(const AnimationRTWindow &window) const;
  // Moves a user's window of a streaming animation forward until its first
  // phase is the one before the phase nearest to the time.
  void Advance(AnimationRTWindow &window, float time);

  // False when the file could not be read whole: a raw file that ends
  // before its last phase record (or a header whose counts do not fit the
  // file), or a converted file that failed to load. What was read stands in
  // for the animation, but nothing should be made from it.
  bool IsWhole() const { return _whole; }
  int GetPhaseCount() const { return _nPhases; }
  int GetPreloadCount() const { return _preloadCount; }
  int GetLockCount() const { return _lockCount; }
  const Vector3P &GetStep() const { return _step; }
  bool IsReversed() const { return _reversed; }
  int GetVersion() const { return _version; }
  int NBones() const { return static_cast<int>(_bones.size()); }
  const RStringB &GetBone(int slot) const { return _bones[static_cast<size_t>(slot)]; }
  // Animated slot of a skeleton bone, -1 when the animation does not move it.
  int GetSlot(int skeletonBone) const {
    return skeletonBone >= 0 && skeletonBone < static_cast<int>(_skeletonToSlot.size())
               ? _skeletonToSlot[static_cast<size_t>(skeletonBone)]
               : -1;
  }
  // Phases held now (the first alone until the rest is loaded).
  int GetLoadedPhaseCount() const { return static_cast<int>(_phases.size()); }
  const std::vector<float> &GetTimes() const { return _times; }
  const std::vector<BoneTransformCompressed> &GetPhase(int i) const { return _phases[static_cast<size_t>(i)]; }

  // ---- sampling ----
  // The phases around a time: next and previous (wrapping when looped).
  void FindPhases(float time, int &next, int &previous) const;
  // The one of the two phases around the time that is nearer.
  int FindNearestPhase(float time) const;
  // Adds the phase(s) around the time to the blend: to the masked list when
  // a mask is given, else to the main list.
  void AddToBlend(AnimationBlend &blend, float time, float weight, float maskFactor, const BlendMask *mask,
                  const AnimationRTWindow *window, intptr_t value);
  // Asks for the phases around the time: the data to be loaded, and a
  // streaming animation's window (the user's frame cache) moved to them.
  void PrepareFrames(AnimationRTWindow &cache, float time);
  // Whether the phases a sampler with this frame cache needs are loaded:
  // all of them, and for a streaming animation a window holding the time's
  // phases whose next phase can be read.
  bool AreFramesReady(const AnimationRTWindow &cache) const;
  // Fills the level's matrices from this animation alone.
  void Apply(SkinMatrices &matrices, float time, float weight, const Shape &level);
  // Fills the level's matrices (empty on entry) from a blend list.
  static void PrepareMatrices(SkinMatrices &matrices, const AnimationBlend &blend, const Shape &level);
  // The bone's model-space transform at the time.
  Matrix4P GetBoneMatrix(float time, int bone);
  // Moves the level's vertices in the context to the pose at the time.
  void ApplyToVertices(AnimationContext &context, const LODShape *model, int level, float time);
  Skeleton *GetSkeleton() const { return _name.skeleton; }
  // The inverse of the bone's model-space transform in the first phase
  // (kind 0), the last (1) or averaged over all phases (2), kept once made;
  // kinds 1 and 2 answer kind 0 while the data is not all loaded.
  Matrix4P GetDerivedMatrix(int kind, const AnimationBlendItem &item, const Skeleton *skeleton, int bone);
  // Kind 2: the first- and last-phase matrices mixed by factor; kind 3: the
  // average matrix; else the identity.
  Matrix4P GetMovementCompensation(int kind, float factor, const AnimationBlendItem &item, const Skeleton *skeleton,
                                   int bone);

  // Tests only: the version the converted writer writes (2 or 3).
  static void SetWriteVersionForTests(int version);

private:
  void SetIdentity(Skeleton *skeleton);
  // Reads phase records [first, count) of a raw file (the stream stands at
  // record first) into the phases and times.
  void ReadRawPhases(QIStream &in, Skeleton *skeleton, int first, int count);
  // False when the record is cut short (the stream ends inside it).
  bool ReadRawPhase(QIStream &in, Skeleton *skeleton, std::vector<BoneTransformCompressed> &phase, float &time);
  bool LoadData(bool forced);
  // Reads the phases after the first from the stream: up to the loop's end,
  // and no more than a streaming window when streaming is allowed.
  bool ReadConvertedPhases(SerializeBinStream &f);
  // Keeps the file open as the animation's own stream while it streams.
  void OpenOwnStream();
  void FreeData();
  void TrimLoopedPhases();

  friend class AnimationRTCache;
  friend void ProcessAnimationLoadRequests();
  friend void DiscardAnimationLoadRequests();
  bool TransferPhase(SerializeBinStream &f, std::vector<BoneTransformCompressed> &phase);

  AnimationRTName _name;
  Vector3P _step{0, 0, 0};
  int _nPhases = 0;
  int _preloadCount = 0;
  int _lockCount = 0;
  bool _reversed = false;
  int _version = 0;
  bool _lzo = false;
  std::vector<RStringB> _bones;
  std::vector<int> _skeletonToSlot;
  std::vector<float> _times;
  std::vector<std::vector<BoneTransformCompressed>> _phases;
  // Where the remaining phases of the file begin, and how raw records look.
  uint32_t _remainingOffset = 0;
  int _rawBoneCount = 0;
  bool _whole = true;
  int _looped = -1;
  bool _streaming = false;
  // Phases the loaded data represents (the loop's end for a looped one).
  int _bufferCount = 0;
  // Entry k: where phase k + 1 begins in the converted file; -1 until known.
  std::vector<int32_t> _streamOffsets;
  // The file, kept open while the phases stream.
  std::unique_ptr<QIFStreamB> _ownStream;
  std::atomic<bool> _requested{false};
  // First phase, last phase, average; a slot is empty while its first
  // element is not finite.
  std::unique_ptr<Matrix4P[]> _derived;
  bool _cached = false;
  std::list<AnimationRT *>::iterator _cachePosition;
};

// The least-recently-used cache of loaded animations: it holds one data lock
// on each, and an addition first evicts the oldest when more than 8192
// animations or more than 14 MB are cached.
class AnimationRTCache : public MemoryFreeOnDemandHelper {
public:
  static constexpr int MaxCount = 8192;
  static constexpr uint32_t MaxMemory = 14u * 1024 * 1024;

  AnimationRTCache();
  ~AnimationRTCache() override;

  void Add(AnimationRT *animation);
  void Remove(AnimationRT *animation);
  uint32_t FreeOneItem() override;
  float Priority() const override { return 0.1953125f; }
  RString GetDebugName() const override { return "Anim"; }
  uint32_t MemoryControlled() const override { return _memory; }
  int Count() const { return _count; }

  InterlockedList &LoadRequests() { return _loadRequests; }

private:
  std::list<AnimationRT *> _list; // oldest first
  InterlockedList _loadRequests;
  int _count = 0;
  uint32_t _memory = 0;
};

AnimationRTCache &GAnimationRTCache();

// The animations by key {file name (compared ignoring case), skeleton,
// reversed, streaming allowed}: one object per key, made on first request
// and held until the bank is cleared.
class AnimationRTBank {
public:
  Ref<AnimationRT> New(const AnimationRTName &key);
  int Size() const { return static_cast<int>(_animations.size()); }
  void Clear() { _animations.clear(); }

private:
  std::vector<Ref<AnimationRT>> _animations;
};
AnimationRTBank &GAnimationRTBank();
// The frame step's end: loads each requested animation into the cache.
void ProcessAnimationLoadRequests();
// Drops the requests without loading.
void DiscardAnimationLoadRequests();

