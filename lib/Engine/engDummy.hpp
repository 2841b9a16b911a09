#pragma once
// The engine without rendering: it draws nothing, answers device queries
// with fixed values and owns a texture bank whose textures read only their
// file headers (names, sizes, formats and time stamps are all the converter
// needs of a texture).
#include <functional>
#include <memory>
#include <queue>
#include <unordered_map>
#include <vector>

#include "Es/Types/lLinks.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"

// Source position of the level-copy assertions.
namespace EngDummySource {
constexpr const char *File = "LIB\\engDummy";
constexpr int LineX = 335;
constexpr int LineY = 336;
constexpr int LineW = 337;
constexpr int LineH = 338;
} // namespace EngDummySource

class TextBankDummy;

class TextureDummy : public Texture {
  friend class TextBankDummy;

public:
  static constexpr int MaxMipmaps = 10;

  TextureDummy() = default;
  // A texture made by code: the headers are read at once.
  explicit TextureDummy(ITextureSource *source);
  ~TextureDummy() override;

  // A texture of a bank waits in that bank's unused cache, so that it never
  // outlives the bank it reports its slot to.
  void OnUnused() const override;

  int32_t AreaOfLevel(int level) override;
  int32_t Width(int level) override;
  int32_t Height(int level) override;
  int32_t MipmapCount() const override { return 8; }
  int32_t LevelQueryA() const override { return 0; }
  int32_t LevelQueryB(int32_t) const override { return 0; }
  int32_t LevelQueryC(int32_t) const override { return 0; }
  void SetNoCoordinates(int32_t) override {}
  Color GetColorAt(float, float, int32_t) override { return Color(0, 0, 0, 1); }
  bool HasMaxColor() override;
  bool CopyLevelIn(int level, int x, int y, int w, int h, int32_t format, void *data) override;
  bool RequestLevels(int level, int a, int b, int c, int d) override;
  void GetAverageColor(Color &out) override;
  PacFormat GetFormat() override;
  bool IsTransparent() override;
  bool IsAlpha() override;
  bool IsAlphaNonOpaque() override;
  uint32_t GetTimeStamp() override;
  int GetClamp() override;
  void SetClamp(int clampFlags) override;
  bool QueryFlag(int32_t) override { return true; }
  TexType GetTextureType() override;
  int GetSourceClass() override;

  // Number of levels of at least 2 x 2 pixels.
  int UsableLevels() { return ReadHeaders() ? _nMipmaps : 0; }
  bool HasSource() const { return _source != nullptr; }

private:
  // Opens the source and reads the level headers once; false without a source.
  bool ReadHeaders();
  bool TakeSource(ITextureSource *source);

  std::unique_ptr<ITextureSource> _source;
  // The bank slot that links the texture; the bank is told when it dies.
  TextBankDummy *_bank = nullptr;
  int _slot = -1;
  bool _headersRead = false;
  int32_t _width = 0, _height = 0;
  int32_t _nMipmaps = 0;
  PacLevelMem _mipmaps[MaxMipmaps];
};

class TextBankDummy : public AbstractTextBank {
public:
  TextBankDummy() = default;
  ~TextBankDummy() override;

  Ref<Texture> CreateTexture(ITextureSource *source) override;
  Ref<Texture> Load(const char *name) override;
  UseMipmapResult UseMipmap(Texture *texture, int level, int top, int priority) override { return {level, top}; }
  MipmapState GetMipmapState(Texture *texture) override { return {texture, 0}; }
  void Reset() override {}
  void OnWorldLoaded() override {}
  void Notify(int32_t, int32_t) override {}
  void ListTextures(RefArray<Texture> &out) override;
  void OnObjectRemoved(void *) override {}
  // Nothing is ever drawn: no texture is ready.
  bool PrepareTexture(Texture *, int32_t, int32_t, int32_t) override { return false; }

private:
  friend class TextureDummy;
  // A linked texture died: its slot is free again.
  void SlotFreed(int slot, const RStringB &name);

  LLinkArray<TextureDummy> _textures;
  // Live textures by interned name, and the empty slots, lowest first, so
  // that a load neither searches every slot nor scans for an empty one.
  std::unordered_map<const void *, int> _byName;
  std::priority_queue<int, std::vector<int>, std::greater<int>> _freeSlots;
};

class EngineDummy : public Engine {
public:
  EngineDummy();
  ~EngineDummy() override;

  int32_t GetDeviceLevel() const override { return 0; }
  void SetMaterialLights(int32_t, const TLMaterial &) override {}
  void PrepareControlObjectsDraw(float, float, float, float) override {}
  void SetLights(const Color &, const Color &) override {}
  bool SetVideoMode(int32_t, int32_t, int32_t) override { return true; }
  void SetVideoFlag(int32_t, bool) override {}
  void ApplyVideoMode(bool) override {}
  RString GetDeviceName() const override { return RString("No"); }
  void ListResolutions(std::vector<DisplayMode> &) override {}
  void ListRefreshRates(std::vector<int32_t> &) override {}
  void SetGamma(float) override {}
  float GetGamma() const override { return 1.0f; }
  float GetDefaultGamma() const override { return 1.0f; }
  void SetTexture(int32_t, const MipInfo &, const TLMaterial *, uint32_t) override {}
  void DrawSprite3D(const MipInfo &, PackedColor, const Rect2D &) override {}
  void Draw2DPixelExt(const Draw2DParsExt &, const Rect2D &, const Rect2D &) override {}
  void SetPolyTexture(const MipInfo &, uint32_t) override {}
  void BeginLines() override {}
  void DrawPolyPixels(const Vertex2DPixel *, int, const Rect2D &) override {}
  void DrawPolyPixels2(const Vertex2DPixel *, int, const Rect2D &) override {}
  void DrawLinePixels(const Line2D &, PackedColor, PackedColor, const Rect2D &) override {}
  void DrawPolyList() override {}
  void SetSpecialFlags(int32_t, uint32_t) override {}
  bool CanDrawSection(int32_t, const void *, uint32_t) override { return true; }
  void EndSection(int32_t, const void *) override {}
  AbstractTextBank *TextBank() override { return _textBank.get(); }
  float GetZNear() const override { return 0.0f; }
  float GetDepthOfField() const override { return 0.0f; }
  int32_t GetRenderTarget() const override { return 0; }
  void SetBias(int32_t, int32_t) override {}
  bool IsDepthOfFieldOn() const override { return false; }
  int32_t GetDeviceWidth() const override { return 160; }
  int32_t GetDeviceHeight() const override { return 120; }
  int32_t PixelSize() const override { return 32; }
  int32_t RefreshRate() const override { return 0; }
  bool IsWindowed() const override { return _windowed; }
  bool CanCreateTexturesInBackground() const override { return true; }

  // The video settings are only stored: nothing here draws by them.
  bool SetWindowed(bool windowed) override { return _windowed = windowed, true; }
  void SetQualityLevelA(int32_t level) override { _levelA = level; }
  int32_t GetQualityLevelA() const override { return _levelA; }
  void SetQualityLevelB(int32_t level) override { _levelB = level; }
  int32_t GetQualityLevelB() const override { return _levelB; }
  void SetQualityLevelK(int32_t level) override { _levelK = level; }
  int32_t GetQualityLevelK() const override { return _levelK; }
  void SetQualityLevelD(int32_t level) override { _levelD = level; }
  int32_t GetQualityLevelD() const override { return _levelD; }
  void SetAnisotropyLevel(int32_t level) override { _anisotropy = level; }
  int32_t GetAnisotropyLevel() const override { return _anisotropy; }
  void SetPostprocessLevel(int32_t level) override { _postprocess = level; }
  int32_t GetPostprocessLevel() const override { return _postprocess; }

private:
  bool _windowed = true;
  int32_t _levelA = 0, _levelB = 0, _levelK = 1, _levelD = 0, _anisotropy = 0, _postprocess = 0;
  std::unique_ptr<TextBankDummy> _textBank;
};
