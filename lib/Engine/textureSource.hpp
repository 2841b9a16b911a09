#pragma once
// Texture sources: objects that tell a texture its pixel format and mipmap
// levels and fill one level into memory the caller provides; their factories,
// chosen by texture name; the pixel formats, the level record and the usage
// category taken from a texture's name.

#include <cstdint>

#include "El/Enum/enumNames.hpp"

class RequestableObject;
class RequestContext;

// Pixel formats. P8 exists only as a source format.
enum PacFormat : int32_t {
  PacP8 = 0,
  PacAI88 = 1,
  PacRGB565 = 2,
  PacARGB1555 = 3,
  PacARGB4444 = 4,
  PacARGB8888 = 5,
  PacDXT1 = 6,
  PacDXT2 = 7,
  PacDXT3 = 8,
  PacDXT4 = 9,
  PacDXT5 = 10,
  PacUnknown = 11,
};
// PacFormatFromCode's answer for a code that is no format.
constexpr int32_t PacFormatNoCode = 12;

inline bool PacFormatIsDxt(int32_t format) { return format >= PacDXT1 && format <= PacDXT5; }

// The format names ("P8" .. "DXT5", "Unknown"), ended by value -1.
extern const EnumNameEntry PacFormatNames[];
// Short label used in messages ("1555", "DXT1"; "xxxx" outside 0..10).
const char *PacFormatShortName(int32_t format);
// The format of a 16-bit file code, or PacFormatNoCode.
int32_t PacFormatFromCode(uint16_t code);
// Bytes of a w x h level in memory.
int32_t PacLevelSize(int32_t format, int32_t w, int32_t h);

// One mipmap level as a source and its caller see it.
struct PacLevelMem {
  int16_t _w = 0;
  int16_t _h = 0;
  int16_t _pitch = 0;      // bytes from one destination row to the next
  uint8_t _sFormat = 0;    // format of the data in the source
  uint8_t _dFormat = PacARGB1555; // format wanted in memory
  int32_t _start = -1;     // file offset of the level header, -1 unknown

  void Reset() {
    _w = _h = _pitch = 0;
    _sFormat = 0;
    _dFormat = PacARGB1555;
    _start = -1;
  }
  void SetDestFormat(int32_t format) { _dFormat = uint8_t(format); }
};

// Usage category of a texture, from its name suffix or its procedural kind.
enum TexType : int32_t {
  TexTypeColor = 0,
  TexTypeMask = 1,
  TexTypeDetail = 2,
  TexTypeNormalMap = 3,
  TexTypeIrradiance = 4,
  TexTypeRandomTest = 5,
  TexTypeTreeCrown = 6,
  TexTypeMC = 7,
  TexTypeAS = 8,
  TexTypeSM = 9,
  TexTypeDither = 10,
  TexTypeDTSMDI = 11,
};

// The start of the file part of a path: after the last backslash, or after
// a drive prefix (a letter and a colon).
const char *GetFileNameStart(const char *path);
// The last point of the file part, or the end of the text when it has none.
const char *GetFileExtension(const char *path);
TexType GetTexTypeFromName(const char *path);
// The type of the suffix text (from its "_" through the point), fileName
// being the start of the file part the suffix belongs to.
TexType GetTexTypeFromSuffix(const char *suffix, const char *fileName);

class ITextureSource {
public:
  virtual ~ITextureSource() = default;
  // Fills levels (at most maxLevels) and the level count; false when the
  // source cannot be used.
  virtual bool Init(PacLevelMem *levels, int maxLevels) = 0;
  virtual int GetMipmapCount() const = 0;
  virtual PacFormat GetFormat() const = 0;
  virtual TexType GetTextureType() const = 0;
  virtual int GetSourceClass() const = 0;
  virtual bool IsAlpha() const = 0;
  virtual bool IsAlphaNonOpaque() const = 0;
  virtual bool IsTransparent() const = 0;
  virtual bool IsValid() const = 0;
  // Writes level `level` into mem in mip._dFormat; mip is the caller's
  // record and describes the memory (_w, _h, _pitch).
  virtual bool GetMipmapData(void *mem, const PacLevelMem &mip, int level, int reserved = 0) = 0;
  // Whether levels first..last can be read now without waiting.
  virtual bool RequestMipmapData(const PacLevelMem *levels, int first, int last, int priority) = 0;
  virtual uint32_t GetAverageColor() const = 0;
  virtual uint32_t GetMaxColor() const = 0;
  virtual void ForceAlpha() = 0;
  virtual uint32_t GetTimeStamp() const = 0;
  virtual int GetClamp() const = 0;
  virtual void SetClamp(int clampFlags) = 0;
};

class ITextureSourceFactory {
public:
  virtual ~ITextureSourceFactory() = default;
  virtual bool Check(const char *name) = 0;
  virtual bool Request(const char *name, RequestableObject *requester, RequestContext *context) = 0;
  // A new source after a successful Init, or null.
  virtual ITextureSource *Create(const char *name, PacLevelMem *levels, int maxLevels) = 0;
  virtual TexType GetTextureType(const char *name) = 0;
  virtual int GetSourceClass(const char *name) = 0;
};

// The factory for a name: "#..." procedural, ".pac"/".paa" texture files,
// ".jpg"/".jpeg" JPEG pictures (extensions compared exactly); anything else
// is reported and gives null.
ITextureSourceFactory *SelectTextureSourceFactory(const char *name);

// A source of fixed size, format and level count.
class TextureSourceSimple : public ITextureSource {
public:
  TextureSourceSimple(PacFormat format, int width, int height, int levels)
      : _nMipmaps(levels), _w(width), _h(height), _format(format) {}

  bool Init(PacLevelMem *levels, int maxLevels) override;
  int GetMipmapCount() const override { return _nMipmaps; }
  PacFormat GetFormat() const override { return _format; }
  bool IsTransparent() const override { return false; }
  bool IsValid() const override { return true; }
  bool RequestMipmapData(const PacLevelMem *, int, int, int) override { return true; }
  uint32_t GetMaxColor() const override { return 0xFFFFFFFF; }
  void ForceAlpha() override {}
  uint32_t GetTimeStamp() const override { return 0; }

protected:
  int32_t _nMipmaps;
  int32_t _w;
  int32_t _h;
  PacFormat _format;
};

// Each of the three factories, one static instance each.
ITextureSourceFactory *TextureSourcePacFactoryInstance();
ITextureSourceFactory *TextureSourceProcFactoryInstance();
ITextureSourceFactory *TextureSourceJPEGFactoryInstance();
