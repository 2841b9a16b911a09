/*
 * Keeps textures, animation groups and surface records findable by name, from first load to
 * release. A name enters through GlobLoadTexture, which sends it to the engine's bank as a plain
 * texture or an animation group. Texture::Init picks the surface from the bank's _surfaces, so
 * LoadSurfaces has to run earlier for configured surfaces to match. When the last reference goes,
 * a named texture passes to the bank's unused cache, which FreeOneUnused and FlushUnused empty.
 * PrepareMipmapLevel raises a texture's needed measure and queues it in the bank. Preloaded
 * textures and materials sit in arrays addressed by fixed index.
 */
#include "lib/Engine/txtBank.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "El/ParamFile/paramBin.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/wildcard.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/texelDecode.hpp"

namespace {

bool IsLowerCase(const char *name) {
  for (const char *c = name; *c; ++c)
    if (AsciiLower(*c) != *c) return false;
  return true;
}

// The caller passes its own line constant, so the report tells a bad name met in Init from one met
// in GlobLoadTexture. Loading goes on with the name unchanged.
void ReportBadCase(const char *name, int line) {
  LogReportLine("Bad case in %s", name);
  FailedCheck(TxtBankSource::File, line, "Bad case in texture name");
}

// Null while there is no engine; the callers test for it and fall back to a default or do nothing.
AbstractTextBank *EngineBank() { return GEngine ? GEngine->TextBank() : nullptr; }

} // namespace

// ---- Texture ----

Texture::Texture() : _surface(GlobalDefaultSurface()) { _requestEntry.owner = this; }

Texture::~Texture() {
  static_cast<TLinkBidir<1> *>(this)->Unlink();
  ClearLLinks();
}

// Decides what becomes of an unreferenced texture. A named one goes to the bank's cache, which
// from then on is responsible for deleting it; an unnamed one could not be found again by name and
// is deleted here, as is any texture when there is no bank.
void Texture::OnUnused() const {
  Texture *self = const_cast<Texture *>(this);
  AbstractTextBank *bank = EngineBank();
  if (_name.GetLength() > 0 && bank) {
    // Links are cleared before the texture is cached, so no link still leads to a texture that
    // FreeOneUnused may delete at any later time.
    self->ClearLLinks();
    bank->StoreUnused(self);
    return;
  }
  delete this;
}

// A null name is treated as empty, which gives the global default surface and means the texture is
// deleted, not cached, once unused.
void Texture::Init(const char *name) {
  if (!name) name = "";
  if (!IsLowerCase(name)) ReportBadCase(name, TxtBankSource::LineBadCaseInit);
  _name = RStringB(name);
  AbstractTextBank *bank = EngineBank();
  _surface = (*name && bank) ? bank->FindSurfaceForTexture(name) : GlobalDefaultSurface();
  ResetRequestState();
}

void Texture::ResetRequestState() {
  _areaA = _areaB = 1000.0f;
  _wholeTexture = _usageFlags = 0;
  _valueA = _valueB = 0;
  _loadedMeasure = 0.0f;
  // Needed starts above loaded (1 against 0), so the first PrepareMipmapLevel after a reset queues
  // the texture even when its own measure is tiny.
  _neededMeasure = 1.0f;
}

int Texture::AnimationLength() const { return _animation ? _animation->Size() : 1; }

Texture *Texture::GetAnimationFrame(int i) { return _animation ? _animation->Get(i) : this; }

// Level 0 is the largest, so a smaller number is finer: with level 2 wanted, a level 1 in use
// counts as ready and a level 3 does not. This goes through UseMipmap, while IsFrameLoaded just
// reads the bank's state. The frame index is not range-checked here.
bool Texture::IsFrameReady(int i, int level) {
  if (!_animation) return true;
  AbstractTextBank *bank = _animation->GetBank();
  UseMipmapResult used = bank->UseMipmap(_animation->Get(i), level + 1, level, 100);
  return level >= used.levelInUse;
}

bool Texture::IsFrameLoaded(int i) {
  if (!_animation) return true;
  if (i < 0 || i >= _animation->Size()) return false;
  Texture *frame = _animation->Get(i);
  if (!frame) return false;
  MipmapState state = _animation->GetBank()->GetMipmapState(frame);
  // A level outside 0..MipmapCount()-1 means that no level of the frame is in memory.
  return state.level >= 0 && state.level < frame->MipmapCount();
}

// Finds the loaded frame nearest to i, trying the earlier neighbour before the later one at each
// distance. With 8 frames and i = 5 the order is 5, 4, 6, 3, 7, 2, 1, 0. If none is loaded, frame
// i itself is returned, so the caller may still get one that is not ready.
Texture *Texture::GetReadyFrame(int i) {
  if (!_animation) return this;
  auto ready = [&](int j) { return IsFrameLoaded(j); };
  int n = _animation->Size();
  if (i >= 0 && i < n && ready(i)) return _animation->Get(i);
  for (int d = 1; d < n; ++d) {
    if (i - d >= 0 && i - d < n && ready(i - d)) return _animation->Get(i - d);
    if (i + d >= 0 && i + d < n && ready(i + d)) return _animation->Get(i + d);
  }
  return _animation->Get(i);
}

void Texture::PrepareMipmapLevel(float area, float factor, uint8_t usageFlags) {
  _usageFlags |= usageFlags;
  float measure = area * factor;
  // The needed measure only grows here; ResetRequestState is what brings it back to 1. Several
  // uses of one texture therefore leave the largest demand standing.
  if (measure > _neededMeasure) _neededMeasure = measure;
  if (_neededMeasure <= _loadedMeasure) return;
  AbstractTextBank *bank = EngineBank();
  if (bank) bank->PushRequest(this);
}

void Texture::RequestAll(bool force) {
  // RequestWholeTexture stands left of the && and so runs on each call, also when force is set.
  if (RequestWholeTexture() && !force) return;
  if (AbstractTextBank *bank = EngineBank()) bank->PushRequest(this);
}

bool Texture::PrepareForArea(float area, float factor, uint8_t usageFlags, float *quality) {
  PrepareMipmapLevel(area, factor, usageFlags);
  AbstractTextBank *bank = EngineBank();
  // The quality factor scales the need in this answer but not in PrepareMipmapLevel. With needed
  // 4, loaded 1 and a factor of 0.25 the texture is queued, yet the result is true because 4 *
  // 0.25 does not exceed 1.
  float scaled = _neededMeasure * (bank ? bank->GetQualityFactor() : 1.0f);
  if (scaled <= _loadedMeasure) return true;
  // The share of the need that is loaded, for example 0.25 for loaded 1 against a scaled need of
  // 4. It is written only when the result is false, so the caller has to preset it.
  if (quality) *quality = scaled > 0 ? _loadedMeasure / scaled : 0.0f;
  return false;
}

// ---- AnimatedTexture ----

AnimatedTexture::~AnimatedTexture() {
  for (int i = 0; i < _frames.Size(); ++i)
    if (_frames[i] && _frames[i]->GetAnimation() == this) _frames[i]->SetAnimation(nullptr);
}

void AnimatedTexture::Add(Texture *frame) {
  _frames.Add(Ref<Texture>(frame));
  frame->SetAnimation(this);
}

// ---- animated names ----

int IsAnimatedName(const char *name) {
  if (!name || name[0] == '#') return -1;
  const char *slash = std::strrchr(name, '\\');
  if (!slash) {
    LogDebugLine("Bad texture name '%s'", name);
    return -1;
  }
  const char *first = std::strchr(slash + 1, '.');
  if (!first) return -1;
  if (!std::strchr(first + 1, '.')) return -1;
  const char *c = first + 1;
  int number = 0;
  bool digits = false;
  while (*c >= '0' && *c <= '9') {
    // Further digits are dropped once the number reaches 100000000, so it stays at or below
    // 999999999 and cannot overflow an int.
    if (number < 100000000) number = number * 10 + (*c - '0');
    digits = true;
    ++c;
  }
  if (!digits || *c != '.') {
    LogDebugLine("Texture name %s looked like animated", name);
    return -1;
  }
  return number;
}

// Cuts "data\fire.03.paa" into "data\fire.", 3 and ".paa"; the prefix keeps its point and the
// suffix starts with one. With fewer than two points the parts are returned as constructed. Unlike
// IsAnimatedName, it accepts a name without a folder.
AnimatedNameParts SplitAnimatedName(const char *name) {
  AnimatedNameParts parts;
  const char *slash = std::strrchr(name, '\\');
  const char *start = slash ? slash + 1 : name;
  const char *first = std::strchr(start, '.');
  if (!first) return parts;
  const char *second = std::strchr(first + 1, '.');
  if (!second) return parts;
  parts.prefix = RString(std::string(name, size_t(first + 1 - name)).c_str());
  parts.suffix = RString(second);
  int number = 0;
  for (const char *c = first + 1; c < second && *c >= '0' && *c <= '9'; ++c)
    if (number < 100000000) number = number * 10 + (*c - '0');
  parts.number = number;
  return parts;
}

namespace {
// Pads to at least two digits: 3 gives "03", 12 gives "12" and 100 gives "100".
std::string FrameName(const AnimatedNameParts &parts, int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", n);
  return std::string(parts.prefix.Data()) + digits + parts.suffix.Data();
}
} // namespace

// An animated name yields the first frame of its group, whichever frame was named; the other
// frames are reached from it through GetAnimationFrame. The result is empty for an empty name,
// without a bank, or when nothing was loaded.
Ref<Texture> GlobLoadTexture(const char *name) {
  if (!name || !*name) return Ref<Texture>();
  if (!IsLowerCase(name)) ReportBadCase(name, TxtBankSource::LineBadCaseLoad);
  AbstractTextBank *bank = EngineBank();
  if (!bank) return Ref<Texture>();
  if (IsAnimatedName(name) >= 0) {
    AnimatedTexture *animation = bank->LoadAnimated(name);
    if (!animation || animation->Size() == 0) return Ref<Texture>();
    return Ref<Texture>(animation->Get(0));
  }
  return bank->Load(name);
}

// ---- AbstractTextBank ----

AbstractTextBank::AbstractTextBank() { RegisterFreeOnDemandMemory(this); }

AbstractTextBank::~AbstractTextBank() {
  FlushUnused();
  DrainRequests();
}

// Deletes directly, since a cached texture has no references left. The result is the size the
// cache kept for the texture; 0 is returned when the cache is empty.
uint32_t AbstractTextBank::FreeOneUnused() {
  int32_t size = 0;
  Texture *texture = _unused.TakeOldest(&size);
  if (!texture) return 0;
  delete texture;
  return uint32_t(size);
}

void AbstractTextBank::StoreUnused(Texture *texture) { _unused.Add(texture, texture->CachedSize()); }

int AbstractTextBank::UnusedListOf(const Texture *texture) const {
  for (int age = 0; age < FramedMemoryControlledList<Texture>::Ages; ++age)
    for (Texture *t = _unused.List(age).First(); t; t = _unused.List(age).Next(t))
      if (t == texture) return age;
  return -1;
}

// Empties the cache, then drops the animation groups nobody else uses. A count of 1 on the group
// is the bank's own reference, and a count of 1 on a frame is the group's; a single frame held
// elsewhere keeps the whole group. Dropped groups leave empty slots, which LoadAnimated fills
// again.
void AbstractTextBank::FlushUnused() {
  while (Texture *texture = _unused.TakeOldest()) delete texture;
  for (int i = 0; i < _animations.Size(); ++i) {
    AnimatedTexture *animation = _animations[i].GetRef();
    if (!animation || animation->RefCounter() != 1) continue;
    bool framesFree = true;
    for (int f = 0; f < animation->Size(); ++f)
      if (animation->Get(f) && animation->Get(f)->RefCounter() != 1) framesFree = false;
    if (framesFree) _animations[i] = Ref<AnimatedTexture>();
  }
  // Frames released with their groups have entered the cache.
  while (Texture *texture = _unused.TakeOldest()) delete texture;
}

// Returns the group for a frame name, building it on first use. The pointer is owned by
// _animations, so callers that keep it must take a reference. The group may have no frames if even
// the plain load fails, which is why GlobLoadTexture tests its size.
AnimatedTexture *AbstractTextBank::LoadAnimated(const char *name) {
  for (int i = 0; i < _animations.Size(); ++i) {
    AnimatedTexture *animation = _animations[i].GetRef();
    if (animation && animation->Size() > 0 && std::strcmp(animation->Get(0)->GetName().Data(), name) == 0)
      return animation;
  }
  AnimatedNameParts parts = SplitAnimatedName(name);
  // The prefix ends with its point, so "data\fire." finds a group from any of its frame names but
  // does not match "data\fire2.01.paa".
  int prefixLength = parts.prefix.GetLength();
  for (int i = 0; i < _animations.Size(); ++i) {
    AnimatedTexture *animation = _animations[i].GetRef();
    if (animation && animation->Size() > 0 &&
        std::strncmp(animation->Get(0)->GetName().Data(), parts.prefix.Data(), size_t(prefixLength)) == 0)
      return animation;
  }
  Ref<AnimatedTexture> animation(new AnimatedTexture(this));
  // Walks back from the named frame to the start of its unbroken run, but not below 1:
  // "fire.05.paa" can start the group at 01, while frame 00 is included only when it was named
  // itself. The loop after it goes forward and stops at the first gap or failed load.
  int n = parts.number;
  while (n > 1 && QIFStreamB::FileExist(FrameName(parts, n - 1).c_str())) --n;
  for (; n <= 9999; ++n) {
    std::string frameName = FrameName(parts, n);
    if (!QIFStreamB::FileExist(frameName.c_str())) break;
    Ref<Texture> frame = Load(frameName.c_str());
    if (!frame) break;
    animation->Add(frame.GetRef());
  }
  // No numbered file was loaded, as with "fire.1.paa", for which FrameName looks for
  // "fire.01.paa". The name as given then becomes the sole frame.
  if (animation->Size() == 0) {
    Ref<Texture> plain = Load(name);
    if (plain) animation->Add(plain.GetRef());
  }
  for (int i = 0; i < _animations.Size(); ++i) {
    if (!_animations[i]) {
      _animations[i] = animation;
      return animation.GetRef();
    }
  }
  _animations.Add(animation);
  return animation.GetRef();
}

void AbstractTextBank::PushRequest(Texture *texture) {
  int32_t expected = 0;
  // A texture has one list entry inside it, so it may be in the list just once. The atomic change
  // from 0 to 1 lets a single caller through; the others return, as the request is already
  // waiting.
  if (!texture->_queued.compare_exchange_strong(expected, 1)) return;
  // The queue holds a reference, so the texture and its embedded entry stay alive until
  // DrainRequests releases them.
  texture->AddRef();
  _requests.Push(&texture->_requestEntry);
}

// Drops the waiting requests without loading anything. The list is emptied into a vector first, so
// no texture is released while its entry is still linked.
void AbstractTextBank::DrainRequests() {
  std::vector<Texture *> taken;
  while (InterlockedListEntry *entry = _requests.Pop()) taken.push_back(static_cast<TextureRequestEntry *>(entry)->owner);
  for (Texture *texture : taken) {
    // The flag goes back to 0 before Release, because Release may destroy the texture.
    texture->_queued.store(0);
    texture->Release();
  }
  // Releases above may not push again; anything left is a fault.
  if (!_requests.IsEmpty()) FailedAssertion(TxtBankSource::DrainFile, TxtBankSource::LineDrain, "!entry");
}

void AbstractTextBank::SetMipBias(float bias) {
  _mipBias = bias;
  // 1.3862944 is ln 4, so the factor is 4 to the power of -bias: bias 0 gives 1, bias 1 gives 0.25
  // and bias -1 gives 4. One mipmap step quarters the texel count in the same way.
  _qualityFactor = float(std::exp(-1.3862944 * double(bias)));
}

// Uses the engine's bank, not necessarily this object. Without a bank the source is not deleted
// here.
Ref<Texture> AbstractTextBank::CreateFromSource(TextureSourceSimple *source) {
  AbstractTextBank *bank = EngineBank();
  if (!bank) return Ref<Texture>();
  return bank->CreateTexture(source);
}

// ---- TextureSampler ----

TextureSampler::TextureSampler(const char *name) {
  ITextureSourceFactory *factory = SelectTextureSourceFactory(name);
  if (!factory || !factory->Check(name)) {
    ShowWarningMessage("Unknown sampler texture type %s.", name);
    return;
  }
  _source = factory->Create(name, _mips, MaxLevels);
  if (!_source) {
    ShowWarningMessage("Cannot load sampler texture %s.", name);
    return;
  }
  // Create was given room for MaxLevels records, so a source reporting more levels is cut to
  // those.
  _levelCount = std::min(_source->GetMipmapCount(), MaxLevels);
  for (int i = 0; i < _levelCount; ++i) {
    PacLevelMem &mip = _mips[i];
    int32_t format = mip._sFormat;
    int32_t size = PacLevelSize(format, mip._w, mip._h);
    if (size <= 0 || mip._h <= 0) {
      // A level without a usable size ends the list; the levels before it remain usable.
      _levelCount = i;
      break;
    }
    _buffers[i] = new uint8_t[size_t(size)];
    // Bytes per pixel row: a 64 x 64 level of 16384 bytes gets a pitch of 256. The destination
    // format is the source's own, so the data is stored unconverted and GetPixel decodes it when
    // sampled.
    mip._pitch = int16_t(size / mip._h);
    mip.SetDestFormat(format);
    // A failed read leaves a zeroed buffer, so Sample does not see uninitialised memory.
    if (!_source->GetMipmapData(_buffers[i], mip, i)) std::memset(_buffers[i], 0, size_t(size));
  }
}

TextureSampler::~TextureSampler() {
  for (uint8_t *buffer : _buffers) delete[] buffer;
  delete _source;
}

// Nearest-texel lookup with wrapping; a level outside the loaded ones gives (0, 0, 0, 0).
Color TextureSampler::Sample(float u, float v, int level) const {
  if (level < 0 || level >= _levelCount) return Color(0, 0, 0, 0);
  const PacLevelMem &mip = _mips[level];
  // Subtracting 0.5 puts texel centres on whole numbers: u = 10.5/64 gives 10. The mask wraps, so
  // with width 64 u = 1 becomes 64 and then 0, and u = 0 becomes -1 and then 63. This needs sizes
  // that are powers of two.
  int x = int(std::lround(u * mip._w - 0.5f)) & (mip._w - 1);
  int y = int(std::lround(v * mip._h - 0.5f)) & (mip._h - 1);
  uint32_t argb = GetPixel(mip, _buffers[level], x, y);
  return Color(float((argb >> 16) & 255) / 255, float((argb >> 8) & 255) / 255, float(argb & 255) / 255,
               float(argb >> 24) / 255);
}

// ---- surfaces ----

SurfaceInfo *GlobalDefaultSurface() {
  static SurfaceInfo *surface = [] {
    auto *s = new SurfaceInfo();
    // This extra reference keeps the count above zero when textures let go of theirs.
    s->AddRef(); // lives until the process ends
    return s;
  }();
  return surface;
}

// "#Name" reads the class Name from CfgSurfaces, and any other name is opened as a file. Config
// surfaces have no file and so take time stamp 0. The name must not be null.
SurfaceInfo::SurfaceInfo(const char *name) : _name(name) {
  if (name[0] == '#') {
    ParamEntryPtr surfaces = Pars() >> "CfgSurfaces";
    if (surfaces && !surfaces->IsError()) {
      ParamEntryPtr cls = surfaces->FindEntry(name + 1);
      if (cls) Load(*cls);
    }
    _timeStamp = 0;
    return;
  }
  ParamFile file;
  if (!ParamFileParseBinOrTxt(file, name)) {
    LogReportLine("Cannot load surface info %s", name);
    // Clear leaves _name set, so GetSurfaceInfo finds this record the next time and does not open
    // the unreadable file again.
    Clear();
    return;
  }
  Load(file);
  _timeStamp = QIFStreamB::TimeStamp(name);
}

SurfaceInfo::SurfaceInfo(const ParamEntry &entry) : _name(entry.GetName().GetString()) {
  FailedCheck(TxtBankSource::File, TxtBankSource::LineObsoleteSurface, "Obsolete - name not supplied");
  Load(entry);
}

void SurfaceInfo::Clear() {
  _roughness = _dust = _bulletFactor = _terrainClutterFactor = 0;
  _timeStamp = 0;
  _isWater = false;
  _filesPattern = _pattern = _entryName = _soundEnviron = _impact = RString();
  _clutter.Clear();
  _heightMap = Ref<TextureSampler>();
  _groundWeights.Clear();
  _hitSound = HitNone;
}

namespace {

RString LowerText(const RString &text) {
  std::string lower(text.Data());
  for (char &c : lower) c = AsciiLower(c);
  return RString(lower.c_str());
}

struct HitSoundName {
  const char *name;
  int32_t value;
};
// Names are in lower case because Load lowers the config text before comparing.
constexpr HitSoundName HitSoundNames[] = {
    {"soft_ground", HitSoftGround}, {"hard_ground", HitHardGround}, {"body", HitBody},
    {"metal", HitMetal},            {"metal_plate", HitMetal},      {"iron", HitIron},
    {"building", HitBuilding},      {"foliage", HitFoliage},        {"wood", HitWood},
    {"glass", HitGlass},            {"glass_armored", HitGlassArmored}, {"concrete", HitConcrete},
    {"plastic", HitPlastic},        {"rubber", HitRubber},
};

struct GroundWeightName {
  const char *environ;
  int ground;
};
// Several environments share one ground index, such as grass, drygrass and forest. Each index must
// be below GroundTypes, as Load writes straight to that weight.
constexpr GroundWeightName GroundWeightNames[] = {
    {"road", 5}, {"gravel", 4}, {"rock", 1}, {"sand", 2}, {"hallway", 1},
    {"grass", 0}, {"drygrass", 0}, {"forest", 0}, {"mud", 3},
};

constexpr int MaxDefaultClutters = 4;

} // namespace

// Entries reached with >> are required and read without a test; those looked up with FindEntry may
// be absent and have a fallback.
void SurfaceInfo::Load(const ParamEntry &entry) {
  _entryName = entry.GetName().GetString();
  _roughness = (entry >> "rough")->GetFloat();
  _dust = (entry >> "dust")->GetFloat();
  _soundEnviron = (entry >> "soundEnviron")->GetValue();
  _impact = (entry >> "impact")->GetValue();
  _isWater = (entry >> "isWater")->GetBool();
  ParamEntryPtr clutterFactor = entry.FindEntry("terrainClutterFactor");
  // Without an entry the factor depends on _isWater, which must therefore be read first.
  _terrainClutterFactor = clutterFactor ? clutterFactor->GetFloat() : (_isWater ? 1.0f : 0.0f);

  ParamEntryPtr character = entry.FindEntry("character");
  if (character) {
    ParamEntryPtr characters = Pars() >> "CfgSurfaceCharacters";
    ParamEntryPtr cls = characters ? characters->FindEntry(character->GetValue().Data()) : ParamEntryPtr();
    if (cls && cls->IsClass()) {
      ParamEntryPtr probability = cls->FindEntry("probability");
      ParamEntryPtr names = cls->FindEntry("names");
      int count = probability ? probability->GetSize() : 0;
      RString path = cls->GetContext();
      // The limit applies just to the default names; a class with its own names may have more
      // entries.
      if (!names && count > MaxDefaultClutters) {
        LogReportLine("Too many clutter types in %s (%d>%d)", path.Data(), count, MaxDefaultClutters);
        count = MaxDefaultClutters;
      }
      // A difference is logged but does not stop the load: the probability array sets the count,
      // and surplus names are ignored.
      if (names && names->GetSize() != count)
        LogReportLine("Clutter names value count different in %s (%d!=%d)", path.Data(), names->GetSize(), count);
      if (!names) LogReportLine("Default clutter names TypeX used for %s", path.Data());
      float sum = 0;
      for (int i = 0; i < count; ++i) {
        SurfaceClutter clutter;
        sum += (*probability)[i].GetFloat();
        // Stores the running sum, not the entry's own share: 0.2, 0.3, 0.1 become 0.2, 0.5, 0.6.
        clutter.probability = sum;
        if (names) {
          // Names beyond the end of a shorter array stay empty.
          if (i < names->GetSize()) clutter.name = RStringB(LowerText((*names)[i].GetValueRaw().GetString()));
        } else {
          char typeName[16];
          std::snprintf(typeName, sizeof typeName, "type%d", i + 1);
          clutter.name = RStringB(typeName);
        }
        _clutter.Add(clutter);
      }
    }
  }

  ParamEntryPtr heightMap = entry.FindEntry("heightMap");
  // The lowered temporary lives to the end of the full expression, so the pointer is valid
  // throughout the sampler's constructor.
  if (heightMap) _heightMap = Ref<TextureSampler>(new TextureSampler(LowerText(heightMap->GetValue()).Data()));

  ParamEntryPtr penetrability = entry.FindEntry("bulletPenetrability");
  // An inverse scale: penetrability 50 gives 20000. A surface without the entry gets 0.
  _bulletFactor = penetrability ? 1000000.0f / penetrability->GetFloat() : 0.0f;

  _hitSound = HitNone;
  ParamEntryPtr soundHit = entry.FindEntry("soundHit");
  if (soundHit) {
    char lower[64];
    // The copy is cut to 63 characters. The table's names are far shorter, so a cut text cannot
    // match one by accident.
    std::snprintf(lower, sizeof lower, "%s", soundHit->GetValue().Data());
    for (char &c : lower) c = AsciiLower(c);
    bool known = false;
    for (const HitSoundName &hit : HitSoundNames)
      if (std::strcmp(lower, hit.name) == 0) _hitSound = hit.value, known = true;
    if (!known) LogReportLine("Unknown hit sound type in %s", entry.GetContext().Data());
  }

  _groundWeights.Clear();
  // One weight per ground type, at most one of them 1. An environment missing from the table
  // leaves them all 0.
  for (int i = 0; i < GroundTypes; ++i) _groundWeights.Add(0.0f);
  for (const GroundWeightName &weight : GroundWeightNames)
    if (stricmp(_soundEnviron.Data(), weight.environ) == 0) _groundWeights[weight.ground] = 1.0f;
}

// Case-sensitive match in which '?' stands for one character and '*' accepts whatever follows, so
// text after a '*' is not looked at. An empty pattern matches just an empty name.
bool SurfaceFilesMatch(const char *pattern, const char *name) {
  const char *p = pattern, *n = name;
  for (;;) {
    if (*p == *n) {
      if (!*p) return true;
      ++p, ++n;
      continue;
    }
    if (*p == '*') return true;
    if (!*n || *p != '?') break;
    ++p, ++n;
  }
  size_t pl = std::strlen(pattern), nl = std::strlen(name);
  constexpr size_t Tail = 6;
  if (pl != nl + Tail || pl >= 262) return false;
  for (size_t i = pl - Tail; i < pl; ++i)
    if (pattern[i] != '?') return false;
  std::string shorter(pattern, pl - Tail);
  return SurfaceFilesMatch(shorter.c_str(), name);
}

void AbstractTextBank::LoadSurfaces() {
  ParamFile &config = Pars();
  if (config.GetEntryCount() == 0) return;
  ParamEntryPtr surfaces = config.FindEntry("CfgSurfaces");
  if (!surfaces || !surfaces->IsClass()) return;
  for (int i = 0; i < surfaces->GetEntryCount(); ++i) {
    ParamEntryPtr cls = surfaces->GetEntry(i);
    if (!cls->IsClass()) continue;
    // The "#" makes the constructor read the class from CfgSurfaces and is part of the name
    // GetSurfaceInfo later compares.
    std::string name = std::string("#") + cls->GetName().Data();
    Ref<SurfaceInfo> surface(new SurfaceInfo(name.c_str()));
    ParamEntryPtr pattern = cls->FindEntry("pattern");
    if (pattern)
      surface->_pattern = pattern->GetValue();
    else if (ParamEntryPtr files = cls->FindEntry("files"))
      surface->_filesPattern = files->GetValue();
    _surfaces.Add(surface);
  }
  _surfaces.Realloc(_surfaces.Size());
}

// Names are compared without regard to case. A refused file name gives null, whereas an accepted
// file that cannot be read gives a cleared record. The list owns the result.
SurfaceInfo *AbstractTextBank::GetSurfaceInfo(const char *name) {
  for (int i = 0; i < _surfaces.Size(); ++i)
    if (stricmp(_surfaces[i]->_name.Data(), name) == 0) return _surfaces[i].GetRef();
  // A surface file named by data is opened only when the program accepts
  // the name (it reports a refusal itself).
  if (name[0] != '#' && !GetDataNameFunctions().AcceptFileName(name)) return nullptr;
  Ref<SurfaceInfo> surface(new SurfaceInfo(name));
  _surfaces.Add(surface);
  return surface.GetRef();
}

// Tries the full name against each _pattern, then the bare name against each _filesPattern, then
// the surfaces that accept "default". Within a pass the first in list order wins, so config order
// matters. The result is not null.
SurfaceInfo *AbstractTextBank::FindSurfaceForTexture(const char *name) {
  for (int i = 0; i < _surfaces.Size(); ++i) {
    SurfaceInfo *surface = _surfaces[i].GetRef();
    if (surface->_pattern.GetLength() > 0 && WildcardMatch(name, surface->_pattern.Data())) return surface;
  }
  const char *slash = std::strrchr(name, '\\');
  std::string bare(slash ? slash + 1 : name);
  // The bare name is held in 260 bytes.
  if (bare.size() > 259) bare.resize(259);
  // Cuts at the last point: "data\grass_01.paa" is matched as "grass_01", and "data\fire.03.paa"
  // as "fire.03".
  size_t point = bare.rfind('.');
  if (point != std::string::npos) bare.resize(point);
  for (int i = 0; i < _surfaces.Size(); ++i)
    if (SurfaceFilesMatch(_surfaces[i]->_filesPattern.Data(), bare.c_str())) return _surfaces[i].GetRef();
  for (int i = 0; i < _surfaces.Size(); ++i)
    if (SurfaceFilesMatch(_surfaces[i]->_filesPattern.Data(), "default")) return _surfaces[i].GetRef();
  return GlobalDefaultSurface();
}

// ---- preloaded textures ----

namespace {

// Formats a format text from data holding exactly one integer conversion
// (flags, width and precision allowed; "%%" kept as a percent sign); false
// for any other conversion, which would read arguments that are not there.
bool FormatOneInteger(char *out, size_t size, const char *format, int value) {
  std::string checked;
  int conversions = 0;
  for (const char *c = format; *c; ++c) {
    if (*c != '%') continue;
    if (c[1] == '%') {
      ++c;
      continue;
    }
    // Skips flags, width and precision in the order printf expects, so "%03d" passes. "%ld" and
    // "%*d" are refused, as they would read a different or an additional argument. The tests of *d
    // matter because strchr also finds the ending zero.
    const char *d = c + 1;
    while (*d && std::strchr("-+ #0", *d)) ++d;
    while (*d >= '0' && *d <= '9') ++d;
    if (*d == '.') {
      ++d;
      while (*d >= '0' && *d <= '9') ++d;
    }
    if (!*d || !std::strchr("diuxXo", *d)) return false;
    ++conversions;
    c = d;
  }
  if (conversions != 1) return false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(out, size, format, value);
#pragma GCC diagnostic pop
  return true;
}

LLink<Texture> &DefaultTextureLink() {
  static LLink<Texture> link;
  return link;
}

ParamEntryPtr FindPath(std::initializer_list<const char *> path) {
  ParamEntryPtr entry;
  bool first = true;
  for (const char *name : path) {
    entry = first ? Pars().FindEntry(name) : (entry ? entry->FindEntry(name) : ParamEntryPtr());
    first = false;
    if (!entry) return entry;
  }
  return entry;
}

// Leaves the slot empty when the path is missing or ends in a class. The index is not checked, so
// Init must have sized the array.
void LoadPreloaded(int index, std::initializer_list<const char *> path, bool normalise) {
  ParamEntryPtr entry = FindPath(path);
  if (!entry || entry->IsClass()) return;
  RString name = entry->GetValue();
  if (normalise) name = NormalizeTextureName(name);
  PreloadedTextures::Array()[index] = GlobLoadTexture(name.Data());
}

} // namespace

RefArray<Texture> &PreloadedTextures::Array() {
  static RefArray<Texture> textures;
  return textures;
}

Texture *PreloadedTextures::Get(int index) {
  RefArray<Texture> &textures = Array();
  // Null can also mean a slot whose texture is missing from the config or failed to load.
  return index >= 0 && index < textures.Size() ? textures[index].GetRef() : nullptr;
}

void PreloadedTextures::Release() { Array().Clear(); }

Texture *GetDefaultTexture() { return DefaultTextureLink().GetLink(); }

void PreloadedTextures::Init(bool full) {
  RefArray<Texture> &textures = Array();
  // A sized array ends the call, so Init(true) after Init(false) adds nothing unless Release comes
  // between.
  if (textures.Size() >= Count) return;
  // Drops whatever PreloadTexture added earlier, so Init belongs before it; textures added later
  // go after the fixed slots.
  textures.Clear();
  textures.Resize(Count);
  LoadPreloaded(1, {"CfgCoreData", "textureHalf"}, false);
  LoadPreloaded(2, {"CfgCoreData", "textureBlack"}, false);
  LoadPreloaded(3, {"CfgCoreData", "textureZero"}, false);
  LoadPreloaded(4, {"CfgCoreData", "textureDefault"}, false);
  DefaultTextureLink() = textures[DefaultIndex].GetRef();
  LoadPreloaded(5, {"CfgCoreData", "textureLine"}, false);
  if (Texture *line = textures[LineIndex].GetRef()) {
    line->DriverNotify2(1, 1);
    if (AbstractTextBank *bank = EngineBank()) bank->PreloadNotify(1);
  }
  if (!full) return;
  LoadPreloaded(25, {"CfgCoreData", "textureTrack"}, false);
  LoadPreloaded(26, {"CfgCoreData", "textureTrackFour"}, false);
  LoadPreloaded(21, {"CfgInGameUI", "imageCornerElement"}, true);
  LoadPreloaded(22, {"CfgWrapperUI", "Background", "texture"}, true);
  LoadPreloaded(23, {"CfgWrapperUI", "TitleBar", "texture"}, true);
  LoadPreloaded(24, {"CfgWrapperUI", "GroupBox2", "texture"}, true);
  // The position sets the slot, from 6 for "tactical" to 20 for "outArrow"; a name put in the
  // middle would shift the later ones.
  const char *cursors[] = {"tactical",    "attack",         "move",      "selectOver", "getin",
                           "watch",       "iconBoardOut",   "unitUnconscious", "iconComplex", "aim",
                           "weapon",      "select_target",  "lock_target", "gunner_lock", "outArrow"};
  for (int i = 0; i < 15; ++i) LoadPreloaded(6 + i, {"CfgInGameUI", "Cursor", cursors[i]}, true);
  const char *compass[] = {"texture0", "texture90", "texture180", "texture270"};
  for (int i = 0; i < 4; ++i) {
    LoadPreloaded(33 + i, {"CfgInGameUI", "Compass", compass[i]}, false);
    if (textures[33 + i]) textures[33 + i]->SetUsageHint(3);
  }
  const char *signs[] = {"eastSign", "westSign", "guerrilaSign", "eastFlag", "westFlag", "guerrilaFlag"};
  for (int i = 0; i < 6; ++i) LoadPreloaded(27 + i, {"CfgWorlds", signs[i]}, true);
  if (ParamEntryPtr flare = FindPath({"CfgWorlds", "maskTextureFlare"}); flare && !flare->IsClass()) {
    RString format = flare->GetValue();
    for (int i = 0; i < 16; ++i) {
      // The value is a format with one integer placeholder; only that one
      // integer is passed, so the text is checked to hold no other conversion.
      char name[1024];
      // The format is the same on each pass, so a refusal on the first one ends the loop. With
      // "flare%02d.paa", i = 3 gives "flare03.paa" in slot 41.
      if (!FormatOneInteger(name, sizeof name, format.Data(), i)) break;
      textures[38 + i] = GlobLoadTexture(name);
    }
  }
  LoadPreloaded(37, {"CfgWorlds", "eyeFlare"}, false);
}

// The array keeps the texture alive until Release. A failed load adds an empty slot, which the
// search skips, so the next call tries again.
Texture *PreloadTexture(const char *name) {
  RefArray<Texture> &textures = PreloadedTextures::Array();
  RStringB interned(name);
  for (int i = 0; i < textures.Size(); ++i)
    if (textures[i] && textures[i]->GetName() == interned) return textures[i].GetRef();
  Ref<Texture> texture = GlobLoadTexture(name);
  textures.Add(texture);
  return texture.GetRef();
}

// ---- preloaded materials ----

RefArray<TexMaterial> &PreloadedMaterials::Array() {
  static RefArray<TexMaterial> materials;
  return materials;
}

void PreloadedMaterials::Init() {
  RefArray<TexMaterial> &materials = Array();
  materials.Clear();
  materials.Resize(Count);
  const Color spriteDiffuse(0.15f, 0.15f, 0.15f, 1), spriteForced(0.45f, 0.45f, 0.45f, 1);
  for (int i = 0; i < Count; ++i) {
    Ref<TexMaterial> m(new TexMaterial());
    switch (i) {
    case 0:
      m->SetShaders(PSWhite, VSShadowVolume);
      m->SetFogMode(FM_None);
      break;
    case 1:
    case 2:
      m->SetShaders(PSSprite, VSSprite);
      m->SetFogMode(FM_Alpha);
      m->SetDiffuse(spriteDiffuse);
      m->SetForcedDiffuse(spriteForced);
      // Slot 2 is the sprite of slot 1 with an emissive colour and additive blending.
      if (i == 2) {
        m->SetEmmisive(Color(0.5f, 0.5f, 0.5f, 0));
        m->SetRenderFlag(RFAddBlend, true);
      }
      break;
    case 3:
      m->SetShaders(PSNonTL, VSBasic);
      m->SetMainLight(ML_None);
      m->SetFogMode(FM_None);
      break;
    case 4:
      m->SetShaders(PSNonTLFlare, VSBasic);
      m->SetFogMode(FM_None);
      m->SetRenderFlag(RFAddBlend, true);
      break;
    // Catches the remaining indices, so after Init no slot is left empty.
    default:
      m->SetShaders(PSWhite, VSBasic);
      m->SetMainLight(ML_None);
      m->SetFogMode(FM_None);
      break;
    }
    materials[i] = m;
  }
}

TexMaterial *PreloadedMaterials::Get(int index) {
  RefArray<TexMaterial> &materials = Array();
  return index >= 0 && index < materials.Size() ? materials[index].GetRef() : nullptr;
}

TexMaterial *GlobPreloadedMaterial(int index) { return PreloadedMaterials::Get(index); }

// The arrays give up their references before the flush, so materials held by them alone already
// count as unused when the bank is flushed.
void ReleasePreloaded() {
  PreloadedTextures::Release();
  PreloadedMaterials::Array().Clear();
  GTexMaterialBank().FlushUnused();
}

static int GGlobalLoadListClears = 0;
void ClearGlobalLoadList() { ++GGlobalLoadListClears; }
int GlobalLoadListClears() { return GGlobalLoadListClears; }
