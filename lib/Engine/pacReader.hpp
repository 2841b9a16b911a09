#pragma once
// The engine's texture file reader (".paa", ".pac"): the file sources read
// the format code, the tagged blocks and the palette, build the level table
// from the OFFS block or the level headers, and decode one level on request
// straight into the caller's memory. The file is opened anew for every
// operation. A level is written only within what its level record describes
// (_w, _h, _pitch); a level header that disagrees with the record fails the
// level.

#include <cstdint>
#include <string>

#include "lib/Engine/textureSource.hpp"

class QIStream;
class QIFStreamB;
namespace TextureFile {
class TextureInput;
}

// The summary of a texture file.
struct PacInfo {
  int32_t paletteCount = 0;
  uint32_t palette[256] = {}; // 0x00RRGGBB
  float averageR = 0, averageG = 0, averageB = 0, averageA = 0;
  uint32_t averageColor = 0;
  uint32_t maxColor = 0xFFFFFFFF;
  int32_t clamp = 0;
  int32_t transparentIndex = -1;
  bool maxColorPresent = false;
  bool alpha = false;
  bool transparent = false;
  bool alphaNonOpaque = false;
};

// Reads the tagged blocks and the palette: 0 success, 1 palette above 256
// entries, -1 data that ends early. Up to maxOffsets OFFS values go to offsets.
int ReadPacTags(TextureFile::TextureInput &in, PacInfo &info, int32_t *offsets, int maxOffsets, int32_t format);

class TextureSourcePacBase : public ITextureSource {
public:
  ~TextureSourcePacBase() override = default;

  bool Init(PacLevelMem *levels, int maxLevels) override;
  int GetMipmapCount() const override { return _nMipmaps; }
  PacFormat GetFormat() const override { return _format; }
  TexType GetTextureType() const override { return _texType; }
  int GetSourceClass() const override { return 7; }
  bool IsAlpha() const override { return _info.alpha; }
  bool IsAlphaNonOpaque() const override { return _info.alphaNonOpaque; }
  bool IsTransparent() const override { return _info.transparent; }
  bool IsValid() const override { return _valid; }
  bool GetMipmapData(void *mem, const PacLevelMem &mip, int level, int reserved = 0) override;
  bool RequestMipmapData(const PacLevelMem *levels, int first, int last, int priority) override;
  uint32_t GetAverageColor() const override { return _info.averageColor; }
  uint32_t GetMaxColor() const override { return _info.maxColor; }
  void ForceAlpha() override {
    if (!_info.alpha && !_info.maxColorPresent) _info.alpha = true;
  }
  int GetClamp() const override { return _info.clamp; }
  void SetClamp(int clampFlags) override { _info.clamp = clampFlags; }

  // The stream of the file positioned anywhere, or null; CloseStream ends
  // its use.
  virtual QIStream *OpenStream() = 0;
  virtual void CloseStream(QIStream *stream) = 0;

  void SetName(const char *name);
  const PacInfo &Info() const { return _info; }

protected:
  PacInfo _info;
  std::string _name;
  int32_t _nMipmaps = 0;
  PacFormat _format = PacP8;
  bool _isPaa = false;
  bool _valid = false;
  TexType _texType = TexTypeColor;
};

// A file opened by name through the bank-aware file stream.
class TextureSourcePac : public TextureSourcePacBase {
public:
  ~TextureSourcePac() override;
  QIStream *OpenStream() override;
  void CloseStream(QIStream *stream) override;
  uint32_t GetTimeStamp() const override { return _timeStamp; }

private:
  QIFStreamB *_stream = nullptr;
  uint32_t _timeStamp = 0;
};

// A file held by a stream the source owns.
class TextureSourcePacMem : public TextureSourcePacBase {
public:
  explicit TextureSourcePacMem(QIStream *stream) : _stream(stream) {}
  ~TextureSourcePacMem() override;
  QIStream *OpenStream() override;
  void CloseStream(QIStream *) override {}
  uint32_t GetTimeStamp() const override { return 0; }

private:
  QIStream *_stream;
};

// A memory source owning the stream, with the name set; the caller runs Init.
TextureSourcePacMem *CreatePacMemSource(QIStream *stream, const char *name);
