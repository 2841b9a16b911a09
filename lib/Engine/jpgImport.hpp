#pragma once
// JPEG pictures as texture sources: the JPEG library is loaded on first use
// and unloaded when no source needs it; a source keeps the whole file and
// decodes each level with the library's scaled decoding (whole, half,
// quarter, eighth) into a 16-bit format.

#include <cstdint>
#include <string>
#include <vector>

#include "img/Jpeg/jpegLayer.hpp"
#include "lib/Engine/textureSource.hpp"

// The one binding of the library. Every call runs with the floating-point
// environment the library left when it was loaded; entry points that are
// missing answer -12.
class JpegLibrary {
public:
  static constexpr int32_t MissingEntry = -12;
  // Takes a use (loading the library on the first), then initialises.
  static int32_t Initialise(JpegLayer::Properties *properties);
  static int32_t Read(JpegLayer::Properties *properties, int32_t mode);
  // Frees, then gives the use back (unloading after the last).
  static int32_t Free(JpegLayer::Properties *properties);
  // Gives a use back without freeing (initialisation failed).
  static void Release();
  static int32_t UseCount();
};

class TextureSourceJPEG final : public ITextureSource {
public:
  explicit TextureSourceJPEG(const char *name) : _name(name ? name : "") {}
  ~TextureSourceJPEG() override;
  TextureSourceJPEG(const TextureSourceJPEG &) = delete;
  TextureSourceJPEG &operator=(const TextureSourceJPEG &) = delete;

  bool Init(PacLevelMem *levels, int maxLevels) override;
  int GetMipmapCount() const override;
  PacFormat GetFormat() const override { return PacARGB1555; }
  TexType GetTextureType() const override { return TexTypeColor; }
  int GetSourceClass() const override { return 7; }
  bool IsAlpha() const override { return false; }
  bool IsAlphaNonOpaque() const override { return false; }
  bool IsTransparent() const override { return false; }
  bool IsValid() const override { return true; }
  bool GetMipmapData(void *mem, const PacLevelMem &mip, int level, int reserved = 0) override;
  bool RequestMipmapData(const PacLevelMem *, int, int, int) override { return true; }
  uint32_t GetAverageColor() const override { return 0xFF000000; }
  uint32_t GetMaxColor() const override { return 0xFFFFFFFF; }
  void ForceAlpha() override {}
  uint32_t GetTimeStamp() const override { return _timeStamp; }
  int GetClamp() const override { return 0; }
  void SetClamp(int) override {}

  // Levels prepared by Init.
  int PreparedLevels() const { return _nMipmaps; }

private:
  void ReleaseLibrary();

  JpegLayer::Properties _prop;
  std::vector<uint8_t> _bytes;
  std::string _name;
  uint32_t _timeStamp = 0;
  int32_t _nMipmaps = 0;
  bool _initialised = false;
  bool _useTaken = false;
};
