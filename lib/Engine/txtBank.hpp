#pragma once
// Textures and the texture bank. A texture is a named image the render
// engine owns and hands out through its bank; every load goes through
// GlobLoadTexture, which checks the name, recognises animated texture names
// and asks the bank. The base classes hold what every engine shares: the
// name, surface, animation group and mipmap request state of a texture; the
// bank's cache of unused textures, its animation groups, its surfaces and
// its request list. TextureSampler keeps a small texture in memory for code
// that samples it (surface height maps).
#include <atomic>
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Containers/interlockedList.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Memory/frameStore.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Strings/rString.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "lib/Engine/textureSource.hpp"

class AbstractTextBank;
class QFBank;
class AnimatedTexture;
class SurfaceInfo;
class ParamEntry;
class TextureSourceSimple;
class TexMaterial;

// The source position of the bank's messages.
namespace TxtBankSource {
constexpr const char *File = "Lib/txtBank";
constexpr int LineBadCaseLoad = 377;
constexpr int LineBadCaseInit = 276;
constexpr int LineObsoleteSurface = 725;
constexpr const char *DrainFile = "lib/textbank";
constexpr int LineDrain = 562;
} // namespace TxtBankSource

class Texture;
// The entry of a texture on its bank's request list.
struct TextureRequestEntry : InterlockedListEntry {
  Texture *owner = nullptr;
};

class Texture : public RequestableObject, public LinkBidirWithFrameStoreT<FrameStoreTraits> {
  friend class AbstractTextBank;

public:
  Texture();
  ~Texture() override;
  Texture(const Texture &) = delete;
  Texture &operator=(const Texture &) = delete;

  // With a name and an engine bank the texture waits in the bank's unused
  // cache; otherwise it is deleted.
  void OnUnused() const override;

  virtual int32_t MemoryUsed() const { return 0; }
  virtual void DriverNotify(int32_t) {}
  virtual void Touch() {}
  virtual void Prepare() {}
  virtual bool IsLoadable() const { return true; }
  virtual void SetUsageHint(int32_t) {}
  // Whether the texture is drawn at present; only textures in use are
  // asked for mipmaps ahead of drawing.
  virtual bool IsInUse() const { return true; }
  virtual void DriverRelease() {}
  virtual int32_t AreaOfLevel(int level) = 0;
  virtual int32_t Width(int level) = 0;
  virtual int32_t Height(int level) = 0;
  virtual int32_t MipmapCount() const = 0;
  virtual int32_t LevelQueryA() const = 0;
  virtual int32_t LevelQueryB(int32_t) const = 0;
  virtual int32_t LevelQueryC(int32_t) const = 0;
  virtual void SetNoCoordinates(int32_t on) = 0;
  virtual Color GetColorAt(float u, float v, int32_t level) = 0;
  virtual bool HasMaxColor() { return false; }
  // Copies the rectangle (x, y, w, h) of data in format into the level.
  virtual bool CopyLevelIn(int level, int x, int y, int w, int h, int32_t format, void *data) { return false; }
  virtual bool RequestLevels(int level, int a, int b, int c, int d) { return true; }
  virtual void GetAverageColor(Color &out) = 0;
  virtual PacFormat GetFormat() = 0;
  virtual bool IsTransparent() = 0;
  virtual bool IsAlpha() = 0;
  virtual bool IsAlphaNonOpaque() = 0;
  // The file time stamp of the texture's source.
  virtual uint32_t GetTimeStamp() { return 0; }
  virtual int GetClamp() = 0;
  virtual void SetClamp(int clampFlags) = 0;
  virtual void DriverNotify2(int32_t, int32_t) {}
  virtual bool QueryFlag(int32_t) = 0;
  virtual TexType GetTextureType() = 0;
  virtual int GetSourceClass() = 0;
  // The size counted for the texture in the unused cache.
  virtual int32_t CachedSize() const { return 80; }
  virtual void DriverReset() {}
  // Asks the texture to read its source again when the file changed; the
  // base keeps no texel data and has nothing to read.
  virtual void Reload() {}

  // Sets the name (reporting a name that is not lower case), the surface
  // and a fresh request state.
  void Init(const char *name);
  const RStringB &GetName() const { return _name; }
  SurfaceInfo *GetSurface() const { return _surface; }
  void SetSurface(SurfaceInfo *surface) { _surface = surface; }
  AnimatedTexture *GetAnimation() const { return _animation; }
  void SetAnimation(AnimatedTexture *animation) { _animation = animation; }

  int AnimationLength() const;
  Texture *GetAnimationFrame(int i);
  bool IsFrameReady(int i, int level);
  // Whether frame i has mipmap data loaded (a texture without frames: yes).
  bool IsFrameLoaded(int i);
  Texture *GetReadyFrame(int i);

  // Mipmap request state: the needed measure grows with the area asked for;
  // the texture is ready when the needed measure is not above the loaded one.
  void PrepareMipmapLevel(float area, float factor, uint8_t usageFlags);
  bool PrepareForArea(float area, float factor, uint8_t usageFlags, float *quality);
  bool IsReady() const { return _neededMeasure <= _loadedMeasure; }
  // Asks for every level of the texture; true when the needed ones are loaded.
  bool RequestWholeTexture() {
    _wholeTexture = 1;
    return IsReady();
  }
  // Asks for every level and queues the request with the bank when the
  // texture is not ready, or always with force.
  void RequestAll(bool force);
  void SetLoadedMeasure(float measure) { _loadedMeasure = measure; }
  float NeededMeasure() const { return _neededMeasure; }
  uint8_t UsageFlags() const { return _usageFlags; }
  bool IsQueued() const { return _queued.load() != 0; }

private:
  void ResetRequestState();

  TextureRequestEntry _requestEntry;
  std::atomic<int32_t> _queued{0};
  AnimatedTexture *_animation = nullptr;
  SurfaceInfo *_surface;
  RStringB _name;
  uint8_t _wholeTexture = 0;
  uint8_t _usageFlags = 0;
  float _areaA = 1000.0f, _areaB = 1000.0f;
  int32_t _valueA = 0, _valueB = 0;
  float _loadedMeasure = 0.0f;
  float _neededMeasure = 1.0f;
};

// An animation group: its frame textures in frame order.
class AnimatedTexture : public RefCount {
public:
  explicit AnimatedTexture(AbstractTextBank *bank) : _bank(bank) {}
  ~AnimatedTexture() override;
  int Size() const { return _frames.Size(); }
  Texture *Get(int i) const { return _frames[i].GetRef(); }
  // Appends the frame and points it at the group.
  void Add(Texture *frame);
  AbstractTextBank *GetBank() const { return _bank; }

private:
  RefArray<Texture> _frames;
  AbstractTextBank *_bank;
};

// The level a mipmap is asked for and the level in use.
struct MipmapState {
  Texture *texture = nullptr;
  int32_t level = -1;
};
struct UseMipmapResult {
  int32_t levelAsked = 0;
  int32_t levelInUse = 0;
};
// What the bank gives back around a rewrite of a texture file.
using TextureMakeHandle = void *;

// The free-on-demand face of a texture cache.
class MHInstanceTexCache : public MemoryFreeOnDemandHelper {
public:
  uint32_t FreeOneItem() override { return FreeOneUnused(); }
  float Priority() const override { return CachePriority(); }
  RString GetDebugName() const override { return CacheName(); }
  uint32_t MemoryControlled() const override { return CacheMemoryControlled(); }
  uint32_t MemoryControlledRecent() const override { return CacheMemoryRecent(); }
  void AgeRecent() override { FrameStep(); }

  virtual uint32_t FreeOneUnused() = 0;
  virtual float CachePriority() const = 0;
  virtual RString CacheName() const = 0;
  virtual uint32_t CacheMemoryControlled() const = 0;
  virtual uint32_t CacheMemoryRecent() const = 0;
  virtual void FrameStep() = 0;
};

class AbstractTextBank : public MHInstanceTexCache {
public:
  AbstractTextBank();
  ~AbstractTextBank() override;

  // The oldest unused texture leaves the cache and is deleted; its stored
  // size, 0 when the cache is empty.
  uint32_t FreeOneUnused() override;
  float CachePriority() const override { return 0.005f; }
  RString CacheName() const override { return RString("TexCache"); }
  uint32_t CacheMemoryControlled() const override { return uint32_t(_unused.SizeUpTo(2)); }
  uint32_t CacheMemoryRecent() const override { return uint32_t(_unused.SizeUpTo(1)); }
  void FrameStep() override { _unused.FrameStep(); }

  // A texture made by code from a source.
  virtual Ref<Texture> CreateTexture(ITextureSource *source) = 0;
  virtual void PreloadNotify(int32_t) {}
  // The textures take the state a new mission starts with; counted until
  // textures keep mission state.
  virtual void RefreshMission() { ++_missionRefreshes; }
  int GetMissionRefreshes() const { return _missionRefreshes; }
  // Forgets what the loading of a mission left of the bank's load state;
  // counted until the bank keeps one.
  virtual void ResetLoadState() { ++_loadStateResets; }
  int GetLoadStateResets() const { return _loadStateResets; }
  virtual Ref<Texture> Load(const char *name) = 0;
  virtual UseMipmapResult UseMipmap(Texture *texture, int level, int top, int priority) = 0;
  virtual MipmapState GetMipmapState(Texture *texture) = 0;
  virtual void Reset() = 0;
  virtual void OnWorldLoaded() {}
  // Releases what the bank holds from the archive bank before it closes;
  // the base keeps nothing per archive.
  virtual void FlushBank(QFBank *bank) {}
  virtual void Notify(int32_t a, int32_t b) {}
  virtual bool CanLoad(int32_t) const { return true; }
  // Whether the texture is ready to draw (asked with 1, 0, 100); asks for
  // what is missing.
  virtual bool PrepareTexture(Texture *texture, int32_t a, int32_t b, int32_t priority) { return true; }
  // Every texture the bank knows (null where a slot is empty).
  virtual void ListTextures(RefArray<Texture> &out) = 0;
  // Before a texture file is rewritten; the handle is given back to EndMake.
  virtual TextureMakeHandle BeginMake(TextureMakeHandle &handle, const char *fileName) { return handle = nullptr; }
  virtual void EndMake(TextureMakeHandle handle) {}
  virtual void OnObjectRemoved(void *object) = 0;
  virtual void LoadSurfaces();
  virtual int32_t LoadingProgress() const { return 0; }
  // A frame of the scene starts; nothing in the base.
  virtual void StartFrame() {}
  // Whether the textures needed for the scene are loaded; the base bank
  // answers yes.
  virtual bool IsReady() const { return true; }

  // The unused cache.
  void StoreUnused(Texture *texture);
  // Deletes every unused texture, then releases the animation groups only
  // the bank holds whose frames only the group holds.
  void FlushUnused();
  int32_t UnusedCount(int age) const { return _unused.CountUpTo(age); }
  // The age list (0 this frame, 1 the previous, 2 earlier) holding the texture, or -1.
  int UnusedListOf(const Texture *texture) const;

  // Animation groups.
  AnimatedTexture *LoadAnimated(const char *name);
  const RefArray<AnimatedTexture> &Animations() const { return _animations; }

  // Surfaces.
  SurfaceInfo *FindSurfaceForTexture(const char *name);
  SurfaceInfo *GetSurfaceInfo(const char *name);
  const RefArray<SurfaceInfo> &Surfaces() const { return _surfaces; }

  // Request list: a texture is on it at most once and the list holds one
  // reference of it.
  void PushRequest(Texture *texture);
  // Takes every texture off the list, clearing its flag and releasing it.
  void DrainRequests();

  void SetMipBias(float bias);
  float GetMipBias() const { return _mipBias; }
  float GetBaseBias() const { return _baseBias; }
  void SetBaseBias(float bias) { _baseBias = bias; }
  float GetQualityFactor() const { return _qualityFactor; }

  static Ref<Texture> CreateFromSource(TextureSourceSimple *source);

protected:
  RefArray<SurfaceInfo> _surfaces;
  RefArray<AnimatedTexture> _animations;
  FramedMemoryControlledList<Texture> _unused;
  InterlockedList _requests;
  float _mipBias = 0.0f;
  float _baseBias = 0.0f;
  int _missionRefreshes = 0;
  int _loadStateResets = 0;
  float _qualityFactor = 1.0f;
};

// Empties the global list of data requested while a mission loaded;
// counted until the list is kept.
void ClearGlobalLoadList();
int GlobalLoadListClears();

// The frame number of an animated texture name, or -1.
int IsAnimatedName(const char *name);
struct AnimatedNameParts {
  RString prefix; // through the first point after the last backslash
  RString suffix; // from the second point on
  int number = -1;
};
AnimatedNameParts SplitAnimatedName(const char *name);

// Loads a texture through the global engine's bank.
Ref<Texture> GlobLoadTexture(const char *name);

// A texture held in memory for sampling by code.
class TextureSampler : public RefCount {
public:
  static constexpr int MaxLevels = 6;
  explicit TextureSampler(const char *name);
  ~TextureSampler() override;
  TextureSampler(const TextureSampler &) = delete;
  TextureSampler &operator=(const TextureSampler &) = delete;
  Color Sample(float u, float v, int level) const;
  int Levels() const { return _levelCount; }

private:
  ITextureSource *_source = nullptr;
  PacLevelMem _mips[MaxLevels];
  uint8_t *_buffers[MaxLevels] = {};
  int _levelCount = 0;
};

// ---- surfaces ----

enum HitSound : int32_t {
  HitNone, HitSoftGround, HitHardGround, HitBody, HitMetal, HitIron, HitBuilding, HitFoliage, HitWood,
  HitGlass, HitGlassArmored, HitConcrete, HitPlastic, HitRubber,
};

struct SurfaceClutter {
  float probability = 0.0f; // cumulative
  RStringB name;
  int32_t index = -1;
};

// How a texture's surface feels, sounds and grows clutter.
class SurfaceInfo : public RefCount {
public:
  static constexpr int GroundTypes = 6;
  // A surface with cleared values.
  SurfaceInfo() = default;
  // "#class" loads the class of CfgSurfaces; another name is a surface file.
  explicit SurfaceInfo(const char *name);
  // The older form: reports that no name was supplied.
  explicit SurfaceInfo(const ParamEntry &entry);
  SurfaceInfo(const SurfaceInfo &) = delete;
  SurfaceInfo &operator=(const SurfaceInfo &) = delete;

  float GetGroundWeight(int i) const { return i >= 0 && i < _groundWeights.Size() ? _groundWeights[i] : 0.0f; }

  RString _filesPattern;
  RString _pattern;
  RString _name;
  RString _entryName;
  float _roughness = 0, _dust = 0, _bulletFactor = 0;
  bool _isWater = false;
  RString _soundEnviron, _impact;
  AutoArray<SurfaceClutter> _clutter;
  Ref<TextureSampler> _heightMap;
  AutoArray<float> _groundWeights;
  float _terrainClutterFactor = 0;
  int32_t _hitSound = HitNone;
  uint32_t _timeStamp = 0;

private:
  void Load(const ParamEntry &entry);
  void Clear();
};

// The surface of textures that have none.
SurfaceInfo *GlobalDefaultSurface();

// The files match of surface patterns (case-sensitive, '?' one character,
// '*' the rest), with the six-question-mark tail allowed to match nothing.
bool SurfaceFilesMatch(const char *pattern, const char *name);

// ---- preloaded textures ----

// The core textures by index, filled by the set-up from the configuration;
// every lookup answers null until then.
class PreloadedTextures {
public:
  static constexpr int Count = 54;
  static constexpr int DefaultIndex = 4;
  static constexpr int LineIndex = 5;
  // The cursor that marks a selected target ("select_target").
  static constexpr int SelectTargetCursorIndex = 17;
  // Loads indices 0 to 5; with full also the rest. Nothing once the array
  // holds Count entries.
  static void Init(bool full);
  static Texture *Get(int index);
  // Empties the array.
  static void Release();
  static RefArray<Texture> &Array();
};

// The texture at the default index while it lives.
Texture *GetDefaultTexture();
// The entry of that exact name, else the texture loaded and appended.
Texture *PreloadTexture(const char *name);

// ---- preloaded materials ----

// Six plain materials for shadows, sprites and untransformed drawing, built
// by the set-up; every lookup answers null until then.
class PreloadedMaterials {
public:
  static constexpr int Count = 6;
  static void Init();
  static TexMaterial *Get(int index);
  static RefArray<TexMaterial> &Array();
};
// The preloaded material at index, or null.
TexMaterial *GlobPreloadedMaterial(int index);
// Empties the preloaded texture and material arrays, then the material bank
// deletes its unused materials.
void ReleasePreloaded();
