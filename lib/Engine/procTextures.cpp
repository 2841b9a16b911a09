/*
 * Computes textures from formulas instead of reading them from files. A name such as
 * "#(ARGB,8,8,3)Color(1,0,0,1)" is parsed into a declaration and a kind, the kind selects a source
 * object, and the factory runs Init on it to fill the caller's level table. Texels are not kept:
 * each request computes a level straight into the caller's memory, in the format its level record
 * asks for. Kinds with one formula per texel share a base class that walks the level; the
 * single-colour and dither sources fill it themselves. Sources are returned as raw pointers that
 * the caller owns.
 */
#include "lib/Engine/procTextures.hpp"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "El/Enum/enumNames.hpp"
#include "El/Math/perlinNoise.hpp"
#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {

constexpr const char *ProcCheckFile = "lib/txtProc";
constexpr int LineUnsupportedFormat = 118;
constexpr int LineUnsupportedKind = 1073;
constexpr int LineAlreadyCreated = 1121;

// The parser only asks whether the value is 1 or 2, which give PacARGB8888; the other names give
// PacAI88.
const EnumNameEntry ProcTexFormatNames[] = {{0, "AI"}, {1, "ARGB"}, {2, "RGB"}, {3, "A"}, {4, "I"}, {-1, ""}};
const EnumNameEntry ProcTexKindNames[] = {
    {ProcIrradiance, "Irradiance"},   {ProcColor, "Color"},         {ProcDither, "Dither"},
    {ProcPerlinNoise, "PerlinNoise"}, {ProcWaterIrradiance, "WaterIrradiance"},
    {ProcFresnelGlass, "FresnelGlass"}, {ProcTreeCrown, "TreeCrown"}, {ProcTreeCrownAmb, "TreeCrownAmb"},
    {ProcPoint, "Point"},             {ProcFresnel, "Fresnel"},     {-1, ""}};

// x times 255, rounded and clamped to 0..255.
uint32_t B(float x) {
  float v = x * 255.0f;
  // Written as a negated comparison so that a NaN from one of the formulas also ends as 0 instead
  // of reaching the integer conversion.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return uint32_t(RoundToInt(v));
}

// j / (n - 1), with a side of 1 taken as if n - 1 were 1.
float Frac(int j, int n) { return float(j) / float(n > 1 ? n - 1 : 1); }

void UnsupportedFormat() { FailedCheck(ProcCheckFile, LineUnsupportedFormat, "Unsupported format"); }

// In the 16-bit case alpha goes to the high byte and intensity to the low one: argb 0x80FF4020
// with intensity 0x20 is stored as 0x8020. memcpy keeps the write valid for a row at any
// alignment.
void Store(uint8_t *row, int j, int32_t format, uint32_t argb, uint32_t intensity) {
  if (format == PacARGB8888) {
    std::memcpy(row + 4 * j, &argb, 4);
  } else {
    uint16_t v = uint16_t(((argb >> 24) << 8) | intensity);
    std::memcpy(row + 2 * j, &v, 2);
  }
}

// A kind defined by one formula per texel, as ARGB8888 with the AI88
// intensity in the blue channel.
class ProcFormulaSource : public TextureSourceSimple {
public:
  ProcFormulaSource(PacFormat format, int w, int h, int levels, TexType type, int sourceClass, uint32_t average,
                    int clamp)
      : TextureSourceSimple(format, w, h, levels), _type(type), _class(sourceClass), _average(average), _clamp(clamp) {}

  TexType GetTextureType() const override { return _type; }
  int GetSourceClass() const override { return _class; }
  bool IsAlpha() const override { return true; }
  bool IsAlphaNonOpaque() const override { return false; }
  uint32_t GetAverageColor() const override { return _average; }
  int GetClamp() const override { return _clamp; }
  void SetClamp(int) override {}

  // The size comes from the level record, not from the constructor, so each level evaluates the
  // formula anew over its whole range instead of shrinking the level above.
  bool GetMipmapData(void *mem, const PacLevelMem &mip, int level, int) override {
    if (mip._dFormat != PacAI88 && mip._dFormat != PacARGB8888) {
      UnsupportedFormat();
      return false;
    }
    BeginLevel();
    uint8_t *base = static_cast<uint8_t *>(mem);
    for (int i = 0; i < mip._h; ++i) {
      // The pitch counts bytes, and rows may be longer than their texels; the padding is left
      // untouched.
      uint8_t *row = base + size_t(i) * mip._pitch;
      for (int j = 0; j < mip._w; ++j) {
        uint32_t argb = Texel(j, i, mip._w, mip._h);
        Store(row, j, mip._dFormat, argb, argb & 0xFF);
      }
    }
    return true;
  }

protected:
  // Runs once before the first texel of a level, for sources that carry state from texel to texel.
  // Texels are then asked for row by row, left to right.
  virtual void BeginLevel() {}
  virtual uint32_t Texel(int j, int i, int w, int h) = 0;
  // The multiplication copies grey into red, green and blue: alpha 0x80 and grey 0x40 give
  // 0x80404040. Both values must fit in 8 bits, which B ensures.
  static uint32_t AlphaGrey(uint32_t alpha, uint32_t grey) { return (alpha << 24) | (grey * 0x010101u); }

private:
  TexType _type;
  int _class;
  uint32_t _average;
  int _clamp;
};

class TextureSourceIrradiance final : public ProcFormulaSource {
public:
  TextureSourceIrradiance(PacFormat f, int w, int h, int l, float p)
      : ProcFormulaSource(f, w, h, l, TexTypeIrradiance, 1, 0xFFFFFFFF, 3), _p(p) {}
  uint32_t Texel(int j, int i, int w, int h) override {
    uint32_t x = B(Frac(j, w)), y = B(std::pow(Frac(i, h), _p));
    // The column sets the grey and the row, raised to _p, the alpha: with _p 2, halfway down gives
    // 0.25, stored as 64. Where the grey rounds to 0 the alpha is cleared as well.
    return x == 0 ? 0 : AlphaGrey(y, x);
  }
  float _p;
};

class TextureSourceWaterIrradiance final : public ProcFormulaSource {
public:
  TextureSourceWaterIrradiance(PacFormat f, int w, int h, int l, float p)
      : ProcFormulaSource(f, w, h, l, TexTypeIrradiance, 1, 0xFFFFFFFF, 3), _p(p) {}
  uint32_t Texel(int j, int i, int w, int h) override {
    uint32_t y = B(std::pow(Frac(i, h), _p));
    const float n1 = 1.0002927f, n2 = 1.337f;
    float c = Frac(j, w);
    // c is the cosine of the angle of incidence and s that of the refracted ray, by Snell's law;
    // the factor is (n1 / n2) squared and must change together with the two indices.
    float s = std::sqrt(1.0f - (1.0f - c * c) * 0.55974644f);
    float rs = (n1 * c - n2 * s) / (n1 * c + n2 * s);
    float rp = (n2 * c - n1 * s) / (n2 * c + n1 * s);
    // Alpha is the mean of the two squared Fresnel terms. At c = 1 it is about 0.021, stored as 5;
    // at c = 0 both terms are -1 and it is 255.
    return AlphaGrey(B((rs * rs + rp * rp) / 2.0f), y);
  }
  float _p;
};

class TextureSourceFresnelGlass final : public ProcFormulaSource {
public:
  TextureSourceFresnelGlass(PacFormat f, int w, float n)
      : ProcFormulaSource(f, w, 1, 1, TexTypeIrradiance, 1, 0xFFFFFFFF, 3), _n(n) {
    // The index is a divisor in Texel, so zero or less is reported and replaced by a small
    // positive value.
    if (_n <= 0) {
      LogReportLine("Glass refraction index must be >0, given %g", double(_n));
      _n = 0.001f;
    }
  }
  uint32_t Texel(int j, int, int w, int) override {
    // In the last column acos gives 0, and without the small offset t and u would both be 0 and
    // the two quotients below 0 / 0.
    float t = std::acos(Frac(j, w)) + 0.000001f;
    float u = std::asin(std::sin(t) * 1.0002927f / _n);
    float rp = std::tan(t - u) / std::tan(t + u);
    float rs = std::sin(t - u) / std::sin(t + u);
    float r = (rp * rp + rs * rs) / 2.0f;
    // Combines the reflection at both faces of a pane. With index 1.7 the last column has r about
    // 0.067, which becomes 0.126 and is stored as alpha 32. The colour channels stay 0.
    return B(2.0f * r / (r + 1.0f)) << 24;
  }
  float _n;
};

// Keeps division by zero out of the Fresnel terms: when both values are near zero the quotient is
// 1, and when only the divisor is, it is the largest float with the sign of the quotient.
float SafeDivide(float x, float y) {
  const float tiny = 1.1754944e-38f;
  if (std::fabs(y) >= tiny) return x / y;
  if (std::fabs(x) < tiny) return 1.0f;
  return (x * y < 0 || (x < 0) != (y < 0)) ? -3.4028235e38f : 3.4028235e38f;
}

class TextureSourceFresnel final : public ProcFormulaSource {
public:
  TextureSourceFresnel(PacFormat f, int w, float n, float k)
      : ProcFormulaSource(f, w, 1, 1, TexTypeIrradiance, 1, 0xFFFFFFFF, 3), _n(n), _k(k) {
    if (_n <= 0) {
      LogReportLine("Fresnel n must be >0, given n=%g,k=%g", double(_n), double(_k));
      _n = 0.001f;
    }
    // Checked after n, so this message already shows the replaced n when both values were out of
    // range.
    if (_k <= 0) {
      LogReportLine("Fresnel k must be >0, given n=%g,k=%g", double(_n), double(_k));
      _k = 0.001f;
    }
  }
  uint32_t Texel(int j, int, int w, int) override {
    float t = std::acos(Frac(j, w));
    float s = std::sin(t), c = std::cos(t), g = std::tan(t);
    // q is at least as large as the magnitude of A, so both roots below are taken of values that
    // are not negative, even when A is negative.
    float A = _n * _n - _k * _k - s * s;
    float q = std::sqrt(A * A + 4 * _n * _n * _k * _k);
    float a = std::sqrt((q + A) / 2), b2 = (q - A) / 2;
    float rs = SafeDivide(a * a + b2 - 2 * a * c + c * c, a * a + b2 + 2 * a * c + c * c);
    // Column 0 is the grazing angle of 90 degrees, where the tangent g has no usable value, so rp
    // takes over rs there. Elsewhere rp is rs times a correction that becomes 1 at normal
    // incidence.
    float rp = j == 0 ? rs
                      : SafeDivide(rs * (a * a + b2 - 2 * a * s * g + s * s * g * g),
                                   a * a + b2 + 2 * a * s * g + s * s * g * g);
    return B((rs + rp) / 2) << 24;
  }
  float _n, _k;
};

class TextureSourceTreeCrown final : public ProcFormulaSource {
public:
  TextureSourceTreeCrown(PacFormat f, int w, int h, int l, float d)
      : ProcFormulaSource(f, w, h, l, TexTypeTreeCrown, 1, 0xFFFFFFFF, 3), _d(d) {}
  uint32_t Texel(int j, int i, int w, int h) override {
    // The logarithm below needs a positive _d; otherwise the whole texture is 0.
    if (_d <= 0) return 0;
    float ln = std::log(_d);
    // exp(ln * f) is _d to the power f, so alpha runs down the rows and grey along the columns,
    // both from 1 to _d. With _d 0.25 the last texel stores 64.
    return AlphaGrey(B(std::exp(ln * Frac(i, h))), B(std::exp(ln * Frac(j, w))));
  }
  float _d;
};

class TextureSourceTreeCrownAmb final : public ProcFormulaSource {
public:
  TextureSourceTreeCrownAmb(PacFormat f, int w, int h, int l, float d)
      : ProcFormulaSource(f, w, h, l, TexTypeTreeCrown, 1, 0xFFFFFFFF, 3), _d(d) {}
  uint32_t Texel(int j, int i, int w, int h) override {
    if (_d <= 0) return 0;
    // x runs from 0 to 1 but y from -1 to 1, so the level covers half a disc whose centre is the
    // middle of the left edge.
    float x = Frac(j, w), y = 2 * Frac(i, h) - 1, r2 = x * x + y * y;
    // The value is _d at the centre and reaches 1 at the rim and beyond. With _d 0.5 and r2 0.25
    // it is 0.5 to the power 0.75, about 0.595, stored as 152 in all four channels.
    float v = r2 < 1 ? std::pow(_d, 1 - r2) : 1.0f;
    return B(v) * 0x01010101u;
  }
  float _d;
};

class TextureSourcePerlin final : public ProcFormulaSource {
public:
  TextureSourcePerlin(PacFormat f, int w, int h, int l, float xs, float ys, float min, float max)
      : ProcFormulaSource(f, w, h, l, TexTypeDetail, 2, 0x80808080, 0), _xs(xs), _ys(ys), _min(min), _max(max) {}
  uint32_t Texel(int j, int i, int w, int h) override {
    // Sampled at texel centres and scaled by the level's size, so every level covers the same area
    // of noise.
    float n = ImprovedNoise::Noise((j + 0.5f) / w * _xs, (i + 0.5f) / h * _ys, 0.0f);
    // Maps noise from -1..1 to _min.._max: noise 0 with 0.2 and 0.6 gives 0.4, stored as 102. B
    // clamps what falls outside 0..1.
    return B(_min + (n + 1) / 2 * (_max - _min)) * 0x01010101u;
  }
  float _xs, _ys, _min, _max;
};

class TextureSourcePoint final : public ProcFormulaSource {
public:
  TextureSourcePoint(PacFormat f, int w, int h, int l)
      : ProcFormulaSource(f, w, h, l, TexTypeDetail, 2, 0x80808080, 3) {}
  uint32_t Texel(int j, int i, int w, int h) override {
    float x = 2 * (Frac(j, w) - 0.5f), y = 2 * (Frac(i, h) - 0.5f);
    // White, with alpha falling linearly from the centre: x 0.6 and y 0 give 0.4, stored as 102.
    // Outside the unit circle the value is negative and B makes it 0.
    return (B(1 - std::sqrt(x * x + y * y)) << 24) | 0xFFFFFF;
  }
};

class TextureSourceRandomTest final : public ProcFormulaSource {
public:
  TextureSourceRandomTest() : ProcFormulaSource(PacAI88, 64, 64, 7, TexTypeRandomTest, 2, 0xFF000000, 0) {}
  // A new generator for every level, so its values do not depend on which levels were read before.
  void BeginLevel() override { _random = RandomGenerator(); }
  uint32_t Texel(int, int, int, int) override { return uint32_t(RoundToInt(_random.NextFloat() * 255)) << 24; }
  RandomGenerator _random;
};

// The nearest of the reference colours, or the colour type 0.
TexType TypeByColor(float r, float g, float b, float a) {
  static const struct {
    float r, g, b, a;
    TexType type;
  } refs[] = {{0.5f, 0.5f, 0.5f, 1, TexTypeDetail}, {0.5f, 0.5f, 1, 1, TexTypeNormalMap}, {1, 1, 1, 1, TexTypeMask},
              {0, 0, 0, 0, TexTypeMC},             {1, 1, 1, 0, TexTypeMC},             {1, 0, 0, 1, TexTypeSM},
              {1, 0, 1, 1, TexTypeSM}};
  // Distances are squared, and a reference must be closer than 0.5 to count. Green (0, 1, 0, 1) is
  // at least 0.75 from each reference, so it stays TexTypeColor. On a tie the earlier entry wins.
  float best = 0.5f;
  TexType type = TexTypeColor;
  for (const auto &ref : refs) {
    float d = (r - ref.r) * (r - ref.r) + (g - ref.g) * (g - ref.g) + (b - ref.b) * (b - ref.b) + (a - ref.a) * (a - ref.a);
    if (d < best) best = d, type = ref.type;
  }
  return type;
}

class TextureSourceColor final : public TextureSourceSimple {
public:
  // type 12 or more: chosen by the colour.
  TextureSourceColor(float r, float g, float b, float a, int type)
      : TextureSourceSimple(PacARGB8888, 1, 1, 1), _r(r), _g(g), _b(b), _a(a),
        _type(type >= 12 ? TypeByColor(r, g, b, a) : TexType(type)) {}

  TexType GetTextureType() const override { return _type; }
  int GetSourceClass() const override { return 0; }
  bool IsAlpha() const override { return _a < 1; }
  bool IsAlphaNonOpaque() const override { return _a < 0.05f; }
  uint32_t GetAverageColor() const override { return Packed(); }
  int GetClamp() const override { return 0; }
  void SetClamp(int) override {}

  bool GetMipmapData(void *mem, const PacLevelMem &mip, int, int) override {
    // Scales to the channel's largest value and clamps, so components outside 0..1 cannot spill
    // into neighbouring bits. Opaque red becomes 0xFC00 in PacARGB1555 and 0xFF00 in PacARGB4444.
    auto round = [](float x, int max) {
      int v = RoundToInt(x * float(max));
      return uint32_t(v < 0 ? 0 : v > max ? max : v);
    };
    uint32_t value;
    int bytes = 2;
    switch (mip._dFormat) {
    case PacAI88: value = (B(_a) << 8) | B(0.299f * _r + 0.587f * _g + 0.114f * _b); break;
    case PacARGB1555:
      value = (round(_a, 1) << 15) | (round(_r, 31) << 10) | (round(_g, 31) << 5) | round(_b, 31);
      break;
    case PacARGB4444: value = (round(_a, 15) << 12) | (round(_r, 15) << 8) | (round(_g, 15) << 4) | round(_b, 15); break;
    case PacARGB8888: value = Packed(), bytes = 4; break;
    default: UnsupportedFormat(); return false;
    }
    uint8_t *base = static_cast<uint8_t *>(mem);
    // The 16-bit formats copy the first two bytes of value, which are its low half on a
    // little-endian machine.
    for (int i = 0; i < mip._h; ++i)
      for (int j = 0; j < mip._w; ++j) std::memcpy(base + size_t(i) * mip._pitch + size_t(j) * bytes, &value, bytes);
    return true;
  }

private:
  uint32_t Packed() const { return (B(_a) << 24) | (B(_r) << 16) | (B(_g) << 8) | B(_b); }
  float _r, _g, _b, _a;
  TexType _type;
};

class TextureSourceDither final : public ITextureSource {
public:
  TextureSourceDither(PacFormat format, int size, int low, int high)
      : _format(format), _size(size), _low(low), _high(high) {}

  // Ignores the level count of the name: the side is halved down to 1 or until the table is full,
  // so 64 gives 7 levels. GetMipmapCount returns 0 until this has run.
  bool Init(PacLevelMem *levels, int maxLevels) override {
    int count = 0;
    for (int n = _size; n >= 1 && count < maxLevels; n >>= 1, ++count) {
      PacLevelMem &mip = levels[count];
      mip._w = mip._h = int16_t(n);
      mip._pitch = 0;
      mip._sFormat = mip._dFormat = uint8_t(_format);
      mip._start = -1;
    }
    _nMipmaps = count;
    return true;
  }
  int GetMipmapCount() const override { return _nMipmaps; }
  PacFormat GetFormat() const override { return _format; }
  TexType GetTextureType() const override { return TexTypeDither; }
  int GetSourceClass() const override { return 1; }
  bool IsAlpha() const override { return true; }
  bool IsAlphaNonOpaque() const override { return false; }
  bool IsTransparent() const override { return false; }
  bool IsValid() const override { return true; }
  bool RequestMipmapData(const PacLevelMem *, int, int, int) override { return true; }
  // Low 0 and high 255 average to 127, giving 0x7F7F7F7F.
  uint32_t GetAverageColor() const override { return uint32_t((_low + _high) / 2 & 0xFF) * 0x01010101u; }
  uint32_t GetMaxColor() const override { return 0xFFFFFFFF; }
  void ForceAlpha() override {}
  uint32_t GetTimeStamp() const override { return 0; }
  int GetClamp() const override { return 0; }
  void SetClamp(int) override {}

  bool GetMipmapData(void *mem, const PacLevelMem &mip, int, int) override {
    if (mip._dFormat != PacAI88) {
      UnsupportedFormat();
      return false;
    }
    // Levels are square, so the width serves as both sides. The texels are written one directly
    // after another, so mem must have room for n * n 16-bit values.
    const int n = mip._w;
    std::vector<uint16_t> acc(size_t(n) * n, 0);
    int a = _low, b = _high;
    // Builds an ordered dither pattern. The first pass repeats every 2 texels with the widest
    // steps, and each later pass doubles the period and divides the range by 4.
    for (int s = 2; s <= n; s *= 2) {
      const int half = s / 2;
      // With 0 and 255 the first pass adds 0, 128, 192 or 64 by quadrant, the second 0, 32, 48 or
      // 16. In a 4 x 4 level the texel at x 3, y 2 gets 128 + 16.
      const int add[4] = {a, b + (2 * (a - b)) / 4, b - (b - a) / 4, b + (3 * (a - b)) / 4};
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          int quadrant = ((y % s) >= half ? 2 : 0) + ((x % s) >= half ? 1 : 0);
          acc[size_t(y) * n + x] = uint16_t(acc[size_t(y) * n + x] + add[quadrant]);
        }
      b = (b - a) / 4;
      // The low value enters in the first pass only; later passes must add just the finer steps.
      a = 0;
    }
    uint16_t *out = static_cast<uint16_t *>(mem);
    for (size_t k = 0; k < acc.size(); ++k) {
      // The accumulator is read back as signed, so a sum below zero is seen as negative. Half of
      // the remaining step centres the result: with 0, 255 and side 4 that is 7, making the
      // example above 151.
      int sum = int(int16_t(acc[k])) + (b - a) / 2;
      uint32_t v = (sum < 0 || sum > 255) ? 255 : uint32_t(sum);
      out[k] = uint16_t((v << 8) | v);
    }
    return true;
  }

private:
  PacFormat _format;
  int _size, _low, _high;
  int _nMipmaps = 0;
};

// A number that begins with a decimal digit and is followed directly by the
// terminator.
bool ScanProcInt(const char *&p, char terminator, int32_t &value) {
  // strtol would accept blanks and a sign; demanding a digit first rules them out. "0x10" fails as
  // well, because the number ends at the x. On failure p stays where it was.
  if (*p < '0' || *p > '9') return false;
  char *end;
  value = CrtStrtol(p, &end, 10);
  if (*end != terminator) return false;
  p = end + 1;
  return true;
}

// A real number beginning with a digit, followed by a comma (more follow)
// or the end of the text. p is null after the last number.
bool ScanProcFloat(const char *&p, float &value) {
  // The null test makes a further call after the last number fail, so too few numbers are
  // detected. Signs and a leading point, as in ".5", are refused.
  if (!p || *p < '0' || *p > '9') return false;
  char *end;
  value = float(CrtStrtod(p, &end));
  if (*end == ',') {
    p = end + 1;
    return true;
  }
  if (*end == 0) {
    p = nullptr;
    return true;
  }
  return false;
}

// Succeeds only with exactly count numbers: for 2, "0.5,1" passes, while "0.5", "0.5,1,2" and
// "0.5,1," fail. values may be partly overwritten on failure.
bool ScanFloats(const char *text, float *values, int count) {
  const char *p = text;
  for (int i = 0; i < count; ++i)
    if (!ScanProcFloat(p, values[i])) return false;
  return p == nullptr;
}

// The text up to the stop character, at most 63 characters; null when the
// character is missing or the text longer.
bool CopyUpTo(const char *p, char stop, std::string &out, const char *&after) {
  // p is a copy, so a caller may pass the same variable as p and as after; after changes only on
  // success.
  const char *q = std::strchr(p, stop);
  if (!q || q - p > 63) return false;
  out.assign(p, size_t(q - p));
  after = q + 1;
  return true;
}

// A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64.
bool IsPowerOf2(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

} // namespace

int32_t ParseProceduralName(const char *name, ProcTexDecl &decl) {
  const char *syntax = "Procedural texture declaration syntax error in '%s',";
  // The first character may be anything but the terminator; only the parenthesis behind it is
  // checked. decl may be partly filled when ProcError is returned.
  if (!name || name[0] == 0 || name[1] != '(') {
    LogDebugLine(syntax, name ? name : "");
    return ProcError;
  }
  const char *p = name + 2;
  std::string word;
  int32_t formatWord;
  // The order of the conditions is the grammar: each step moves p past its terminator, and the
  // next one reads on from there.
  if (!CopyUpTo(p, ',', word, p) || (formatWord = GetEnumValue(ProcTexFormatNames, word.c_str())) == EnumValueNotFound ||
      !ScanProcInt(p, ',', decl.width) || !ScanProcInt(p, ',', decl.height) || !ScanProcInt(p, ')', decl.levels)) {
    LogDebugLine(syntax, name);
    return ProcError;
  }
  decl.format = (formatWord == 1 || formatWord == 2) ? PacARGB8888 : PacAI88;
  // The longer side limits the levels: 8 x 1 allows 4, since 8 >= 1 << 3, but not 5. The test for
  // more than 31 levels comes before the shift to keep it in range.
  if (decl.levels <= 0 || decl.width <= 0 || decl.height <= 0 || !IsPowerOf2(decl.width) || !IsPowerOf2(decl.height) ||
      decl.levels > 31 || std::max(decl.width, decl.height) < (int64_t(1) << (decl.levels - 1))) {
    LogDebugLine("Invalid texture dimensions in '%s',", name);
    return ProcError;
  }
  const char *kindText = p;
  int32_t kind;
  // The arguments are only cut out here, up to the first closing parenthesis; their numbers are
  // checked when the source is created. Text behind that parenthesis is ignored.
  if (!CopyUpTo(p, '(', word, p) || (kind = GetEnumValue(ProcTexKindNames, word.c_str())) == EnumValueNotFound ||
      !CopyUpTo(p, ')', decl.arguments, p)) {
    LogDebugLine(syntax, kindText);
    return ProcError;
  }
  return kind;
}

// Reads the arguments for the kind and builds the source without running Init. Returns null, after
// a log message, when they do not fit.
ITextureSource *CreateProceduralSource(int32_t kind, const ProcTexDecl &d) {
  const char *args = d.arguments.c_str();
  float v[4];
  auto bad = [&](const char *format) -> ITextureSource * {
    LogDebugLine(format, args);
    return nullptr;
  };
  switch (kind) {
  case ProcIrradiance:
    if (!ScanFloats(args, v, 1)) return bad("Syntax error in irradiance arguments '%s'");
    return new TextureSourceIrradiance(d.format, d.width, d.height, d.levels, v[0]);
  case ProcWaterIrradiance:
    if (!ScanFloats(args, v, 1)) return bad("Syntax error in water irradiance arguments '%s'");
    return new TextureSourceWaterIrradiance(d.format, d.width, d.height, d.levels, v[0]);
  case ProcColor: {
    // The first three numbers must each be followed by a comma. After the fourth, p is null at the
    // end of the text or points to a type word.
    const char *p = args;
    for (int i = 0; i < 4; ++i)
      if (!ScanProcFloat(p, v[i]) || (i < 3 && !p)) return bad("Syntax error in color arguments '%s'");
    int type = 12;
    if (p) {
      char suffix[32];
      // "1,0,0,1,CO" becomes "_co.", the shape of a suffix in a file name. The precision of 29
      // leaves room for the underscore, the point and the terminator in 32 bytes.
      CrtFormat(suffix, sizeof(suffix), "_%.29s.", p);
      for (char *c = suffix; *c; ++c) *c = AsciiLower(*c);
      type = GetTexTypeFromSuffix(suffix, suffix);
    }
    return new TextureSourceColor(v[0], v[1], v[2], v[3], type);
  }
  case ProcDither:
    if (!ScanFloats(args, v, 2)) return bad("Syntax error in dither arguments '%s'");
    // The dither source is square and takes the longer side.
    return new TextureSourceDither(d.format, std::max(d.width, d.height), RoundToInt(v[0]), RoundToInt(v[1]));
  case ProcPerlinNoise:
    if (!ScanFloats(args, v, 4)) return bad("Syntax error in perlin arguments '%s'");
    return new TextureSourcePerlin(d.format, d.width, d.height, d.levels, v[0], v[1], v[2], v[3]);
  case ProcFresnelGlass:
    // Empty arguments keep this default; text that is present must hold exactly one number.
    v[0] = 1.7f;
    if (*args && !ScanFloats(args, v, 1)) return bad("Syntax error in fresnel glass arguments '%s'");
    return new TextureSourceFresnelGlass(d.format, d.width, v[0]);
  case ProcTreeCrown:
    if (!ScanFloats(args, v, 1)) return bad("Syntax error in tree crown arguments '%s'");
    return new TextureSourceTreeCrown(d.format, d.width, d.height, d.levels, v[0]);
  case ProcTreeCrownAmb:
    if (!ScanFloats(args, v, 1)) return bad("Syntax error in tree crown ambient arguments '%s'");
    return new TextureSourceTreeCrownAmb(d.format, d.width, d.height, d.levels, v[0]);
  case ProcPoint: return new TextureSourcePoint(d.format, d.width, d.height, d.levels);
  case ProcFresnel:
    // Both values have to be given or neither: a single number is a syntax error.
    v[0] = 0.96977f, v[1] = 0.0118f;
    if (*args && !ScanFloats(args, v, 2)) return bad("Syntax error in fresnel arguments '%s'");
    return new TextureSourceFresnel(d.format, d.width, v[0], v[1]);
  default: FailedCheck(ProcCheckFile, LineUnsupportedKind, "Unsupported procedural texture type"); return nullptr;
  }
}

ITextureSource *CreatePerlinSource(int width, int height, int levels, float xScale, float yScale, float min,
                                   float max) {
  return new TextureSourcePerlin(PacAI88, width, height, levels, xScale, yScale, min, max);
}

ITextureSource *CreateColorSource(float r, float g, float b, float a) { return new TextureSourceColor(r, g, b, a, 12); }

ITextureSource *CreateRandomTestSource() { return new TextureSourceRandomTest(); }

// PacAI88 is the one format in which the dither source delivers its levels.
ITextureSource *CreateDitherSource(int size, int low, int high) {
  return new TextureSourceDither(PacAI88, size, low, high);
}

namespace {

class TextureSourceProcFactory final : public ITextureSourceFactory {
public:
  // Tests the declaration but not the arguments, so Create can still return null for a name
  // accepted here.
  bool Check(const char *name) override {
    ProcTexDecl decl;
    return ParseProceduralName(name, decl) != ProcError;
  }
  // There is nothing to load, so the requester is told at once, before this call returns.
  bool Request(const char *, RequestableObject *requester, RequestContext *context) override {
    if (requester) requester->RequestDone(context, 0);
    return true;
  }
  ITextureSource *Create(const char *name, PacLevelMem *levels, int maxLevels) override {
    ProcTexDecl decl;
    int32_t kind = ParseProceduralName(name, decl);
    if (kind == ProcError) return nullptr;
    ITextureSource *source = CreateProceduralSource(kind, decl);
    // A source that fails Init is deleted here, so the caller gets either a source ready for use
    // or null.
    if (source && !source->Init(levels, maxLevels)) {
      delete source;
      return nullptr;
    }
    return source;
  }
  TexType GetTextureType(const char *name) override {
    std::unique_ptr<ITextureSource> source(Temporary(name));
    return source ? source->GetTextureType() : TexTypeColor;
  }
  int GetSourceClass(const char *name) override {
    std::unique_ptr<ITextureSource> source(Temporary(name));
    return source ? source->GetSourceClass() : 0;
  }

private:
  // Builds a source just to be asked for one property, without Init. Each use reports a failed
  // check, yet an answer is still given. The caller must delete the result, which may be null.
  ITextureSource *Temporary(const char *name) {
    FailedCheck(ProcCheckFile, LineAlreadyCreated, "Procedural textures should always be already created");
    ProcTexDecl decl;
    int32_t kind = ParseProceduralName(name, decl);
    return kind == ProcError ? nullptr : CreateProceduralSource(kind, decl);
  }
};

} // namespace

// One shared instance, built on the first call; callers must not delete it.
ITextureSourceFactory *TextureSourceProcFactoryInstance() {
  static TextureSourceProcFactory factory;
  return &factory;
}
