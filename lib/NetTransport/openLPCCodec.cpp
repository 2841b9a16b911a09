/*
 * Compresses speech to frames of a pitch byte, a gain byte and ten packed filter coefficients, and
 * synthesises speech from them. Encode and Decode check the room, set up their state when it is
 * needed and then work frame by frame. EncodeFrame analyses one and a half frames, so it keeps the
 * end of its filtered input for the next frame; DecodeFrame starts from the previous frame's
 * pitch, gain and coefficients. Frames must therefore be decoded in the order they were encoded.
 */
#include "lib/NetTransport/openLPCCodec.hpp"

#include <cmath>
#include <numbers>

namespace {

// Coefficient bits b1..b10 for each B.
constexpr int8_t LPCBits32[OpenLPCCodec::Order] = {5, 5, 5, 4, 3, 3, 2, 2, 2, 1};
constexpr int8_t LPCBits40[OpenLPCCodec::Order] = {6, 5, 5, 5, 4, 4, 3, 3, 3, 2};
constexpr int8_t LPCBits48[OpenLPCCodec::Order] = {7, 6, 6, 5, 5, 4, 4, 4, 4, 3};
constexpr int8_t LPCBits80[OpenLPCCodec::Order] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

constexpr float LPCPi = std::numbers::pi_v<float>;

float LPCLogRange() { return std::log(8.0f); }

// Truncation toward zero that stays defined for any float (NaN gives 0).
int64_t LPCTrunc(float value)
{
  if (!(value == value)) return 0;
  if (value >= 9.2233715e18f) return INT64_MAX;
  if (value <= -9.2233715e18f) return INT64_MIN;
  return int64_t(value);
}

// The coefficient field of a frame: shifts up (encoding) or down (decoding)
// by b bits (1..8), byte by byte.
void LPCFieldShiftUp(uint8_t *field, int32_t size, int32_t b)
{
  // Runs from the last byte down, because each byte takes the top bits of its lower neighbour
  // before that one is shifted. Shifting down runs the other way for the same reason.
  for (int32_t i = size - 1; i > 0; --i)
    field[i] = uint8_t((uint32_t(field[i]) << b) | (uint32_t(field[i - 1]) >> (8 - b)));
  field[0] = uint8_t(uint32_t(field[0]) << b);
}

void LPCFieldShiftDown(uint8_t *field, int32_t size, int32_t b)
{
  for (int32_t i = 0; i + 1 < size; ++i)
    field[i] = uint8_t((uint32_t(field[i]) >> b) | (uint32_t(field[i + 1]) << (8 - b)));
  field[size - 1] = uint8_t(uint32_t(field[size - 1]) >> b);
}

}  // namespace

OpenLPCCodec::OpenLPCCodec(int32_t sampleBits, int32_t frameSamples, int32_t requestedBits)
  : _sampleBits(sampleBits),
    _frameSamples(frameSamples < MinFrameSamples ? MinFrameSamples
                  : frameSamples > MaxFrameSamples ? MaxFrameSamples
                                                   : frameSamples)
{
  // The request is rounded up to a supported size, with 80 as the end: 36 gives 40, 49 gives 80,
  // and anything up to 32 gives 32.
  if (requestedBits > 48) {
    _bits = 80;
    _coefBits = LPCBits80;
  } else if (requestedBits > 40) {
    _bits = 48;
    _coefBits = LPCBits48;
  } else if (requestedBits > 32) {
    _bits = 40;
    _coefBits = LPCBits40;
  } else {
    _bits = 32;
    _coefBits = LPCBits32;
  }
  _frameBytes = (_bits + 7) / 8 + 2;
  _analysis = 3 * _frameSamples / 2;
  _decAnalysis = _analysis;
  Reset();
}

Ref<VoNCodec> OpenLPCCodec::FromParams(int32_t sampleBits, int32_t length, const uint8_t *block)
{
  // The length test comes first because block[5] is read below. A frame size out of range is
  // refused here, while the constructor would clamp it.
  if (length <= 5 || block[0] != ParamKind || VoNParamU16(block, 1) != SampleRate) return nullptr;
  int32_t frame = VoNParamU16(block, 3);
  if (frame < MinFrameSamples || frame > MaxFrameSamples) return nullptr;
  return new OpenLPCCodec(sampleBits, frame, block[5]);
}

int32_t OpenLPCCodec::GainCode(int32_t gainTerm)
{
  // Rounds to the nearest multiple of 4, leaving the two low bits free for the voicing flags: 101
  // gives 100, 102 gives 104. The cap is needed because 254 would round to 256 and not fit the
  // byte.
  int32_t code = (gainTerm + 2) & ~3;
  return code > 252 ? 252 : code;
}

void OpenLPCCodec::GetInfo(VoNCodecInfo &info) const
{
  info = VoNCodecInfo{};
  info.SetName("OpenLPC codec");
  info.codecClass = VoNCodecClassLPC;
  info.variant = 7;
  info.bitRate = (SampleRate / _frameSamples) * _frameBytes * 8;
  info.minBitRate = 960;
  info.maxBitRate = 4800;
  info.sampleBits = _sampleBits;
  info.minSampleBits = 8;
  info.maxSampleBits = 16;
  info.sampleRate = info.minSampleRate = info.maxSampleRate = SampleRate;
  info.frameSamples = _frameSamples;
  info.minFrameSamples = 160;
  info.maxFrameSamples = 400;
}

uint16_t OpenLPCCodec::WriteParams(uint8_t *buffer) const
{
  if (buffer) {
    buffer[0] = ParamKind;
    VoNPutParamU16(buffer, 1, SampleRate);
    VoNPutParamU16(buffer, 3, _frameSamples);
    // The size in use is stored, not the requested one, so FromParams selects the same coefficient
    // table.
    buffer[5] = uint8_t(_bits);
  }
  return 6;
}

void OpenLPCCodec::InitEncoder()
{
  int32_t m = _analysis;
  for (int32_t i = 0; i < m; ++i) {
    _s[i] = 0;
    _y[i] = 0;
    // A Hamming window; the factor 1.5863 brings its mean square from about 0.397 to about 1, so
    // windowing roughly keeps the signal's energy.
    _h[i] = 1.5863f * (0.54f - 0.46f * std::cos(2 * LPCPi * float(i) / float(m - 1)));
  }
  _hpIn1 = _hpIn2 = _hpOut1 = _hpOut2 = 0;
  _lpOut1 = _lpOut2 = 0;
  _emphIn1 = _emphOut1 = 0;
  _needsInit = false;
}

void OpenLPCCodec::InitDecoder()
{
  _decAnalysis = _analysis;
  _prevPeriod = _prevGain = 0;
  for (int32_t i = 0; i <= Order; ++i) {
    _prevK[i] = 0;
    _z[i] = 0;
  }
  _excitation = 0;
  _pitchCounter = 0;
  _noise = 1;
  _needsInit = false;
}

int32_t OpenLPCCodec::NextNoise()
{
  _noise = _noise * 1103515245u + 12345u;
  return int32_t((_noise >> 16) & 0x7FFF);
}

float OpenLPCCodec::Pitch(const float *v) const
{
  constexpr int32_t lags = 40;
  int32_t n = _frameSamples / 5;
  float x[BufferSize / 5 + 1];
  // Every fifth sample is kept, so one lag step stands for five samples, and the lags 6 to 39
  // searched below cover periods of 30 to 195.
  for (int32_t i = 0; i < n; ++i) x[i] = v[5 * i];
  float r[lags + 1];
  for (int32_t j = 0; j <= lags; ++j) {
    float sum = 0;
    for (int32_t i = 0; i + j < n; ++i) sum += x[i] * x[i + j];
    r[j] = sum;
  }
  int32_t best = 0;
  float bestSum = 0;
  for (int32_t m = 6; m <= 39; ++m) {
    if (r[m - 1] < r[m] && r[m] > r[m + 1]) {
      float sum = r[m - 1] + r[m] + r[m + 1];
      // bestSum starts at 0 and only grows, so once a peak is chosen the division by it below
      // cannot be by zero.
      if (sum > bestSum) {
        bestSum = sum;
        best = m;
      }
    }
  }
  if (best == 0) return 0;
  int32_t m = best;
  // The weighted mean of three lags places the peak between whole steps: values 2, 4, 2 at lags 9,
  // 10, 11 give (22 + 18 + 40) / 8 = 10, a period of 50 samples.
  float p = (float(m + 1) * r[m + 1] + float(m - 1) * r[m - 1] + float(m) * r[m]) / bestSum;
  float ratio = r[0] == 0 ? 0 : r[m] / r[0];
  float threshold = r[0] > 0.002f ? 0.25f : 0.6f;
  return p > 5 && p < 41 && ratio > threshold ? 5 * p : 0;
}

void OpenLPCCodec::EncodeFrame(SampleRegion &source, uint8_t *out, int32_t offset, float gain)
{
  const int32_t l = _frameSamples, m = _analysis, fresh = m - l;
  const float scale = _sampleBits == 8 ? 128.0f : 32768.0f;
  // 1, 2: high-pass into the analysis buffer, low-pass into the pitch buffer.
  for (int32_t n = 0; n < l; ++n) {
    // The difference wraps as unsigned and is then sign-extended from the sample width: an 8-bit
    // 100 with offset 128 becomes 0xE4, that is -28.
    uint32_t raw = uint32_t(source.Read(_sampleBits)) - uint32_t(offset);
    int32_t d = _sampleBits == 8 ? int32_t(int8_t(raw & 0xFF)) : int32_t(int16_t(raw & 0xFFFF));
    float g = gain * float(d) * 0.9459783f / scale;
    float u = g - 2 * _hpIn1 + _hpIn2 + 1.889039f * _hpOut1 - 0.8948743f * _hpOut2;
    _hpIn2 = _hpIn1;
    _hpIn1 = g;
    _hpOut2 = _hpOut1;
    _hpOut1 = u;
    _s[fresh + n] = u;
    // Pitch looks at every fifth sample only, so higher frequencies must be damped first or they
    // would fold into its correlation.
    float t = 0.04699658f * u + 1.6696186f * _lpOut1 - 0.71661526f * _lpOut2;
    _lpOut2 = _lpOut1;
    _lpOut1 = t;
    _y[fresh + n] = t;
  }
  // 3: two emphasis stages over the new samples; the second restarts each frame.
  float m1 = 0, o1 = 0;
  // The older samples have already been through both stages in the previous frame, so only the new
  // ones may pass here.
  for (int32_t n = fresh; n < m; ++n) {
    float a = 1.584f * _s[n];
    float p = 0.7222222f * a - 0.6944444f * _emphIn1 + 0.6944444f * _emphOut1;
    _emphIn1 = a;
    _emphOut1 = p;
    float mm = 1.584f * p;
    float o = 0.7222222f * mm - 0.6944444f * m1 + 0.6944444f * o1;
    m1 = mm;
    o1 = o;
    _s[n] = o;
  }
  // 4: window and autocorrelation.
  for (int32_t i = 0; i < m; ++i) _w[i] = _h[i] * _s[i];
  for (int32_t j = 0; j <= Order; ++j) {
    float sum = 0;
    for (int32_t i = 0; i + j < m; ++i) sum += _w[i] * _w[i + j];
    _r[j] = sum;
  }
  // 5: Levinson-Durbin.
  float a[Order + 1] = {}, k[Order + 1] = {};
  float e = _r[0];
  bool silent = false;
  for (int32_t i = 1; i <= Order; ++i) {
    // Zero energy, as in digital silence, would divide by zero below; the remaining coefficients
    // stay 0 and the gain becomes 0.
    if (e == 0) {
      silent = true;
      break;
    }
    float acc = _r[i];
    for (int32_t j = 1; j < i; ++j) acc += a[j] * _r[i - j];
    k[i] = -acc / e;
    // The update mixes a[j] with its mirror a[i - j] and needs both from before this round: for i
    // = 3, a[1] would already be changed when a[2] uses it.
    float old[Order + 1];
    for (int32_t j = 1; j < i; ++j) old[j] = a[j];
    a[i] = k[i];
    for (int32_t j = 1; j < i; ++j) a[j] = old[j] + k[i] * old[i - j];
    e = e * (1 - k[i] * k[i]);
  }
  float g = silent || e < 0 ? 0.0f : std::sqrt(e);
  // 6, 7: pitch of the older and of the newest part, and the frame's period.
  float p1 = Pitch(_y), p2 = Pitch(_y + fresh);
  float period = p1 > 0 && p2 > 0 ? (p1 + p2) / 2 : p1 > 0 ? p1 : p2 > 0 ? p2 : 0;
  // 8: pitch byte.
  out[0] = period == 0 ? 0 : uint8_t(uint64_t(LPCTrunc(256 * std::log(period / 25) / LPCLogRange())) & 0xFF);
  // 9: gain byte with the voicing bits.
  int64_t gainTerm = LPCTrunc(256 * std::log(1 + 0.1718f * g));
  if (gainTerm > 255) gainTerm = 255;
  if (gainTerm < 0) gainTerm = 0;
  // Bit 0 flags the older part and bit 1 the newest; the decoder applies them to its first and
  // second half. Gain code 100 with both set is stored as 103, and the decoder's mask 0xFC gives
  // back 100.
  out[1] = uint8_t(GainCode(int32_t(gainTerm)) | (p1 > 0 ? 1 : 0) | (p2 > 0 ? 2 : 0));
  // 10: coefficient codes, code 1 ending in the highest bits.
  uint8_t *field = out + 2;
  const int32_t fieldBytes = _frameBytes - 2;
  for (int32_t i = 0; i < fieldBytes; ++i) field[i] = 0;
  for (int32_t i = 1; i <= Order; ++i) {
    int32_t b = _coefBits[i - 1];
    // The arcsine gives the first two coefficients finer steps near -1 and 1; the decoder undoes
    // it with a sine.
    float kv = i <= 2 ? 2 / LPCPi * std::asin(k[i]) : k[i];
    float x = kv * 127;
    int64_t qn = VoNRoundToInt(x + (x < 0 ? 0.6f : 0.4f) * float(1 << (8 - b)));
    // Keeps the top b bits of the 8-bit value. With b = 5 and k[i] = 0.5 for i > 2, 63.5 + 3.2
    // rounds to 67, 67 >> 3 is 8, and the decoder returns 8 * 8 / 128 = 0.5.
    uint32_t code = uint32_t(uint64_t(qn) & 0xFF) >> (8 - b);
    LPCFieldShiftUp(field, fieldBytes, b);
    field[0] = uint8_t(field[0] | code);
  }
  // 11: the buffers move on by one frame.
  for (int32_t i = 0; i < fresh; ++i) {
    _s[i] = _s[i + l];
    _y[i] = _y[i + l];
  }
}

int32_t OpenLPCCodec::Encode(SampleRegion &source, int32_t &samples, uint8_t *out, int32_t &bytes, int32_t offset,
                             float gain)
{
  int32_t result;
  if (VoNEmptyRegion(source, samples, bytes, result)) return result;
  // A part frame counts as a whole one and the source must hold all of it: 200 samples at 160 per
  // frame need 320. The 64-bit sum cannot overflow near the largest int32_t.
  int64_t frames = samples > 0 ? (int64_t(samples) + _frameSamples - 1) / _frameSamples : 0;
  if (samples < 0 || source.Length() < frames * _frameSamples) return VoNNoRoom(samples, bytes);
  if (_needsInit) InitEncoder();
  for (int64_t f = 0; f < frames; ++f) EncodeFrame(source, out + f * _frameBytes, offset, gain);
  samples = int32_t(frames * _frameSamples);
  bytes = int32_t(frames * _frameBytes);
  return VoNCodecDone;
}

void OpenLPCCodec::DecodeFrame(SampleRegion &destination, const uint8_t *in)
{
  const int32_t l = _frameSamples, half = l / 2;
  // 1: pitch and the periods of both halves.
  float period = in[0] == 0 ? 0.0f : 25 * std::exp(float(in[0]) * LPCLogRange() / 256);
  float halfPeriod[2] = {(in[1] & 1) ? period : 0.0f, (in[1] & 2) ? period : 0.0f};
  // 2: gain.
  float gainValue = (std::exp(float(in[1] & 0xFC) / 256) - 1) * 5.820721769499418f;
  // 3: coefficients, code 10 first from the lowest bits.
  uint8_t field[10];
  const int32_t fieldBytes = _frameBytes - 2;
  for (int32_t i = 0; i < fieldBytes; ++i) field[i] = in[2 + i];
  float k[Order + 1] = {}, dk[Order + 1] = {}, kr[Order + 1] = {};
  for (int32_t i = Order; i >= 1; --i) {
    int32_t b = _coefBits[i - 1];
    int32_t q = field[0] & ((1 << b) - 1);
    // Sign extension of a b-bit code: with b = 5, code 24 has bit 4 set and becomes -8, that is
    // -0.5.
    if (q & (1 << (b - 1))) q -= 1 << b;
    LPCFieldShiftDown(field, fieldBytes, b);
    k[i] = float(q * (1 << (8 - b))) / 128;
    if (i <= 2) k[i] = std::sin(k[i] * LPCPi / 2);
  }
  for (int32_t i = 1; i <= Order; ++i) {
    // One step per sample of the whole frame, so the running kr arrives at k when the frame ends.
    dk[i] = (k[i] - _prevK[i]) / float(l);
    kr[i] = _prevK[i];
  }
  // 4: both halves; an odd frame's last sample continues the second half.
  const float outScale = _sampleBits == 8 ? 127.0f : 32767.0f;
  for (int32_t h = 0; h < 2; ++h) {
    const int32_t count = h == 0 ? half : l - half;
    const float ph = halfPeriod[h];
    const float amplitude = std::sqrt((ph > 0 ? ph : 3.0f) / float(_decAnalysis));
    float gainNow = _prevGain;
    // The gain ramp takes the first half only: _prevGain equals gainValue after it, so the step is
    // 0 in the second.
    const float gainStep = (gainValue - _prevGain) / float(half);
    float periodNow, periodStep = 0;
    // Only a change between two voiced periods glides, as from 50 to 60 in steps of 0.125 over 80
    // samples; a switch to or from noise is immediate.
    if (_prevPeriod == 0) {
      periodNow = ph;
    } else if (ph == 0) {
      periodNow = 0;
    } else {
      periodNow = _prevPeriod;
      periodStep = (ph - _prevPeriod) / float(half);
    }
    if (periodNow == 0) _pitchCounter = 0;
    for (int32_t n = 0; n < count; ++n) {
      float excitation;
      if (periodNow == 0) {
        excitation = (float(NextNoise()) / 32768 - 0.5f) * amplitude * gainNow;
      } else {
        if (_pitchCounter == 0) {
          _excitation = 0.25f * amplitude * gainNow;
          _pitchCounter = int32_t(LPCTrunc(periodNow));
        } else {
          --_pitchCounter;
          // The pulse falls in a straight line, from a quarter of the scaled gain to about minus a
          // quarter over one period, so its mean stays near zero.
          _excitation = _excitation - 0.5f * gainNow * amplitude / periodNow;
        }
        excitation = _excitation;
      }
      // Lattice synthesis.
      float f[Order + 1];
      f[Order] = excitation - kr[Order] * _z[Order - 1];
      for (int32_t j = Order - 1; j >= 1; --j) f[j] = f[j + 1] - kr[j] * _z[j - 1];
      float out = f[1];
      // Goes down from the top because _z[j] needs the old _z[j - 1]; _z[0] is replaced last.
      for (int32_t j = Order; j >= 1; --j) _z[j] = _z[j - 1] + kr[j] * f[j];
      _z[0] = out;
      // Only the written sample is limited; the filter memory keeps the unlimited value.
      float clamped = out > 0.9999f ? 0.9999f : out < -0.9999f ? -0.9999f : out;
      destination.Write(_sampleBits, int32_t(VoNRoundToInt(clamped * outScale)));
      periodNow += periodStep;
      gainNow += gainStep;
      for (int32_t i = 1; i <= Order; ++i) kr[i] += dk[i];
    }
    _prevPeriod = ph;
    _prevGain = gainValue;
  }
  // 5: the decoded coefficients start the next frame.
  for (int32_t i = 1; i <= Order; ++i) _prevK[i] = k[i];
}

int32_t OpenLPCCodec::Decode(SampleRegion &destination, int32_t &samples, const uint8_t *in, int32_t &bytes)
{
  int32_t result;
  if (VoNEmptyRegion(destination, samples, bytes, result)) return result;
  // An incomplete frame at the end is left out: 15 bytes with 6-byte frames decode 2 frames and
  // report 12 bytes used.
  int64_t frames = bytes > 0 ? bytes / _frameBytes : 0;
  if (destination.Length() < frames * _frameSamples) return VoNNoRoom(samples, bytes);
  if (_needsInit) InitDecoder();
  for (int64_t f = 0; f < frames; ++f) DecodeFrame(destination, in + f * _frameBytes);
  samples = int32_t(frames * _frameSamples);
  bytes = int32_t(frames * _frameBytes);
  return VoNCodecDone;
}
