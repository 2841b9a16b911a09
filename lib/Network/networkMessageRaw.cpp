/*
 * Turns typed values into the little-endian bytes of a network message and back. Each Write method
 * has a Read method that must be called with the same compression and in the same order, because
 * the bytes carry neither types nor lengths of their own. All of them meet in WriteBytes,
 * ReadBytes and the seven-bit groups, which share the one cursor _pos. Reads return false when the
 * data runs out, and a compression a method does not know is logged and refused before any byte is
 * moved. The free functions at the end pack directions, positions and orientations into fixed-size
 * fields.
 */
#include "lib/Network/networkMessageRaw.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/messageStringTables.hpp"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the wire forms are little-endian");

namespace {

// The read steps and bounds of the quantised floats, at single precision as
// the format fixes them.
constexpr float NetPi = 3.1415927f;
constexpr float NetInv2Pi = 0.15915494f;
constexpr float NetStep0To1 = 0.003937008f;
constexpr float NetStep0To2 = 0.007874016f;
constexpr float NetStepAngle = 0.02473695f;

// Writing computes (value - min) * scale * 254 and reading computes n * step + min, so step must
// equal 1 / (254 * scale). For -1 to 1 the scale is 0.5 and the step 2 / 254 = 0.007874; changing
// one without the other makes values drift between writer and reader.
struct NetFloatRange {
  float min, scale, step;
};

NetFloatRange NetFloatRangeOf(int32_t compression) {
  switch (compression) {
  case NCTFloat0To1: return {0.0f, 1.0f, NetStep0To1};
  case NCTFloat0To2: return {0.0f, 0.5f, NetStep0To2};
  case NCTFloatM1ToP1: return {-1.0f, 0.5f, NetStep0To2};
  case NCTFloatAngle: return {-NetPi, NetInv2Pi, NetStepAngle};
  case NCTFloatMostly0To1: return {0.0f, 1.0f, NetStep0To1};
  case NCTFloatMostlyAngle: return {-NetPi, NetInv2Pi, NetStepAngle};
  default: break;
  }
  return {0.0f, 1.0f, NetStep0To1};
}

// round(v) held to -limit..limit; NaN gives 0.
int32_t NetRoundClamped(float v, int32_t limit) {
  if (std::isnan(v)) return 0;
  const float l = float(limit);
  if (v <= -l) return -limit;
  if (v >= l) return limit;
  return int32_t(std::nearbyintf(v));
}

// The field must have no bits set above its width. With 11 bits, 0x7FF ^ 0x400 is 0x3FF, and less
// 0x400 that gives -1; 0x3FF becomes 0x7FF and gives 1023.
int32_t NetSignExtend(uint32_t field, int bits) {
  const uint32_t sign = 1u << (bits - 1);
  return int32_t((field ^ sign) - sign);
}

// Returns false so that callers can log and fail in one statement.
bool RefuseCompression(int32_t compression) {
  LogErrorLine("Unsupported compression method %d", int(compression));
  return false;
}

// The fixed box of packed positions: centre, half extent and the
// reciprocals used when writing.
constexpr float NetPosCx = 6400.0f, NetPosCy = 500.0f, NetPosCz = 6400.0f;
constexpr float NetPosHx = 6400.0f, NetPosHy = 500.0f, NetPosHz = 6400.0f;
constexpr float NetPosRx = 0.00015625f, NetPosRy = 0.002f, NetPosRz = 0.00015625f;
constexpr float NetInv1023 = 0.0009775171f;
constexpr float NetInv127 = 0.007874016f;
constexpr float NetInv16384 = 1.0f / 16384.0f;

} // namespace

// Keeps only the pointer, so the block must outlive the reads made from it. Null data or a size
// below 1 is held as an empty message.
void NetworkMessageRaw::SetExternal(const uint8_t *data, int size) {
  _external = data;
  _externalSize = data && size > 0 ? size : 0;
  _pos = 0;
}

// Empties the own buffer for a new message; a block given to SetExternal stays set.
void NetworkMessageRaw::Rewind() {
  _buffer.Resize(0);
  _pos = 0;
}

// Writes at the cursor, not at the end: bytes already there are overwritten and the buffer grows
// only when the write passes its size.
void NetworkMessageRaw::WriteBytes(const void *data, int n) {
  if (n <= 0) return;
  const int end = _pos + n;
  if (end > _buffer.Size()) _buffer.Resize(end);
  std::memcpy(_buffer.Data() + _pos, data, size_t(n));
  _pos = end;
}

bool NetworkMessageRaw::ReadBytes(void *data, int n) {
  // Compares with the bytes left instead of adding n to _pos, which could overflow for a large n.
  // A failed read moves neither the cursor nor any data.
  if (n < 0 || _pos < 0 || n > GetSize() - _pos) return false;
  if (n > 0) std::memcpy(data, GetData() + _pos, size_t(n));
  _pos += n;
  return true;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
// Five bytes are enough, since 32 bits fill at most five groups.
void NetworkMessageRaw::WriteUnsignedGroups(uint32_t value) {
  uint8_t bytes[5];
  int n = 0;
  while (value >= 0x80) {
    bytes[n++] = uint8_t((value & 0x7F) | 0x80);
    value >>= 7;
  }
  bytes[n++] = uint8_t(value);
  WriteBytes(bytes, n);
}

void NetworkMessageRaw::WriteSignedGroups(int32_t value) {
  const uint32_t v = uint32_t(value);
  // The sign goes into the lowest bit, which keeps small magnitudes short for both signs: 3 is
  // sent as 6 and -3 as 7. The arithmetic is unsigned so that the shift and the subtraction wrap
  // instead of overflowing.
  WriteUnsignedGroups(value >= 0 ? v << 1 : 1u - (v << 1));
}

// On running out of data it returns false with the cursor past the bytes it took and a partial sum
// in value, so callers must check the result before using the value.
bool NetworkMessageRaw::ReadUnsignedGroups(uint32_t &value) {
  value = 0;
  const uint8_t *data = GetData();
  const int size = GetSize();
  // The mask keeps the shift below 32, beyond which shifting a 32-bit value is undefined. The
  // writer's five groups use the shifts 0, 7, 14, 21 and 28.
  for (int shift = 0;; shift = (shift + 7) & 31) {
    if (_pos < 0 || _pos >= size) return false;
    const uint8_t b = data[_pos++];
    value += uint32_t(b & 0x7F) << shift;
    if (b < 0x80) return true;
  }
}

bool NetworkMessageRaw::ReadSignedGroups(int32_t &value) {
  uint32_t u = 0;
  const bool ok = ReadUnsignedGroups(u);
  // Undoes WriteSignedGroups: 7 is odd, so it gives -(7 >> 1) = -3, and 6 gives 3.
  value = (u & 1) ? int32_t(0u - (u >> 1)) : int32_t(u >> 1);
  return ok;
}

bool NetworkMessageRaw::WriteBool(bool value, int32_t compression) {
  if (compression != NCTNone && compression != NCTDefault) return RefuseCompression(compression);
  const uint8_t b = value ? 1 : 0;
  WriteBytes(&b, 1);
  return true;
}

bool NetworkMessageRaw::ReadBool(bool &value, int32_t compression) {
  if (compression != NCTNone && compression != NCTDefault) return RefuseCompression(compression);
  uint8_t b = 0;
  if (!ReadBytes(&b, 1)) return false;
  value = b != 0;
  // A byte of 2 or more fails the read, but value has already been set to true and the cursor has
  // passed the byte.
  if (b >= 2) {
    LogReportLine("Received %d, expected bool", int(b));
    return false;
  }
  return true;
}

bool NetworkMessageRaw::WriteInt(int32_t value, int32_t compression) {
  switch (compression) {
  case NCTNone: WriteBytes(&value, 4); return true;
  // A negative value is sent as its unsigned pattern and takes all five bytes; ReadInt turns it
  // back into the same number.
  case NCTSmallUnsigned: WriteUnsignedGroups(uint32_t(value)); return true;
  case NCTDefault: WriteSignedGroups(value); return true;
  default: return RefuseCompression(compression);
  }
}

bool NetworkMessageRaw::ReadInt(int32_t &value, int32_t compression) {
  switch (compression) {
  case NCTNone: return ReadBytes(&value, 4);
  case NCTSmallUnsigned: {
    uint32_t u = 0;
    const bool ok = ReadUnsignedGroups(u);
    value = int32_t(u);
    return ok;
  }
  case NCTDefault: return ReadSignedGroups(value);
  default: return RefuseCompression(compression);
  }
}

bool NetworkMessageRaw::WriteInt64(int64_t value, int32_t compression) {
  if (compression != NCTNone) return RefuseCompression(compression);
  WriteBytes(&value, 8);
  return true;
}

bool NetworkMessageRaw::ReadInt64(int64_t &value, int32_t compression) {
  if (compression != NCTNone) return RefuseCompression(compression);
  return ReadBytes(&value, 8);
}

// One byte with 255 levels, 0 to 254, so that the middle of a range is exactly level 127: in the
// -1 to 1 range, 0 gives 127 and reads back as 0 to within float rounding. Values outside the
// range are held to its ends.
uint8_t QuantiseNetworkFloatByte(float value, int32_t compression) {
  const NetFloatRange r = NetFloatRangeOf(compression);
  const float t = (value - r.min) * r.scale * 254.0f;
  // Written as a negation so that NaN, which fails every comparison, also gives 0.
  if (!(t > 0.0f)) return 0;
  if (t >= 254.0f) return 254;
  return uint8_t(std::nearbyintf(t));
}

float NetworkFloatFromByte(uint8_t byte, int32_t compression) {
  const NetFloatRange r = NetFloatRangeOf(compression);
  return float(byte) * r.step + r.min;
}

// For values mostly but not strictly inside the range. Subtracting 127 puts the middle at 0, where
// WriteSignedGroups is shortest: for 0 to 1, 0.5 gives 0 and one byte, 1.0 gives 127 and two
// bytes, and 2.0 still passes as 381.
int32_t QuantiseNetworkFloatInt(float value, int32_t compression) {
  const NetFloatRange r = NetFloatRangeOf(compression);
  const float t = (value - r.min) * r.scale * 254.0f - 127.0f;
  // -127 is the number for the lower end of the range, so NaN arrives as the minimum.
  if (std::isnan(t)) return -127;
  // 2147483648 is exact as a float while INT32_MAX is not, so the bounds are tested with it before
  // the cast.
  if (t >= 2147483648.0f) return INT32_MAX;
  if (t <= -2147483648.0f) return INT32_MIN;
  return int32_t(std::nearbyintf(t));
}

float NetworkFloatFromInt(int32_t n, int32_t compression) {
  const NetFloatRange r = NetFloatRangeOf(compression);
  // The sum is taken in 64 bits because n can be as large as INT32_MAX.
  return float(int64_t(n) + 127) * r.step + r.min;
}

bool NetworkMessageRaw::WriteFloat(float value, int32_t compression) {
  switch (compression) {
  case NCTNone:
  case NCTDefault: WriteBytes(&value, 4); return true;
  case NCTFloat0To1:
  case NCTFloat0To2:
  case NCTFloatM1ToP1:
  case NCTFloatAngle: {
    const uint8_t b = QuantiseNetworkFloatByte(value, compression);
    WriteBytes(&b, 1);
    return true;
  }
  case NCTFloatMostly0To1:
  case NCTFloatMostlyAngle: WriteSignedGroups(QuantiseNetworkFloatInt(value, compression)); return true;
  default: return RefuseCompression(compression);
  }
}

bool NetworkMessageRaw::ReadFloat(float &value, int32_t compression) {
  switch (compression) {
  case NCTNone:
  case NCTDefault: return ReadBytes(&value, 4);
  case NCTFloat0To1:
  case NCTFloat0To2:
  case NCTFloatM1ToP1:
  case NCTFloatAngle: {
    uint8_t b = 0;
    if (!ReadBytes(&b, 1)) return false;
    value = NetworkFloatFromByte(b, compression);
    return true;
  }
  case NCTFloatMostly0To1:
  case NCTFloatMostlyAngle: {
    int32_t n = 0;
    if (!ReadSignedGroups(n)) return false;
    value = NetworkFloatFromInt(n, compression);
    return true;
  }
  default: return RefuseCompression(compression);
  }
}

// With a table, a known string is sent as its index plus one: index 4 is the single byte 5. Zero
// is left free to announce plain text, which follows with its closing null. Only the index
// travels, so both ends need the same table in the same order.
bool NetworkMessageRaw::WriteString(const RString &value, int32_t compression) {
  const char *text = value.Data() ? value.Data() : "";
  if (compression == NCTDefault || compression == NCTStringMoves) {
    const DynEnum &table = compression == NCTDefault ? GeneralMessageStrings() : MoveMessageStrings();
    const int32_t index = table.GetValueLowCase(text);
    if (index >= 0) {
      WriteUnsignedGroups(uint32_t(index) + 1);
      return true;
    }
    // This byte is also the group form of 0, which is how ReadString meets it.
    const uint8_t zero = 0;
    WriteBytes(&zero, 1);
  } else if (compression != NCTNone) {
    return RefuseCompression(compression);
  }
  WriteBytes(text, int(std::strlen(text)) + 1);
  return true;
}

bool NetworkMessageRaw::ReadText(RString &value) {
  const uint8_t *data = GetData();
  const int size = GetSize();
  if (_pos < 0 || _pos >= size) return false;
  // The closing null must be found inside the message before the string is built, as the
  // constructor reads up to a null and knows no size.
  const void *end = std::memchr(data + _pos, 0, size_t(size - _pos));
  if (!end) return false;
  const int length = int(static_cast<const uint8_t *>(end) - (data + _pos));
  value = RString(reinterpret_cast<const char *>(data + _pos));
  // The cursor skips the null too: "abc" moves it by four.
  _pos += length + 1;
  return true;
}

bool NetworkMessageRaw::ReadString(RString &value, int32_t compression) {
  if (compression == NCTNone) return ReadText(value);
  if (compression != NCTDefault && compression != NCTStringMoves) return RefuseCompression(compression);
  uint32_t n = 0;
  if (!ReadUnsignedGroups(n)) return false;
  // Numbers with the top bit set turn negative here and are read as text like 0, which also keeps
  // the index below from being negative.
  if (int32_t(n) < 1) return ReadText(value);
  const DynEnum &table = compression == NCTDefault ? GeneralMessageStrings() : MoveMessageStrings();
  const int32_t index = int32_t(n) - 1;
  // An index outside the table gives an empty string and fails the read; only the general table
  // logs it.
  if (index >= table.ItemCount()) {
    if (compression == NCTDefault)
      LogReportLine("String id out of range %d / %d", int(index), table.ItemCount() - 1);
    value = RString();
    return false;
  }
  value = RString(table.GetName(index).Data());
  return true;
}

bool NetworkMessageRaw::WriteTime(Time value, int32_t compression) {
  if (compression != NCTNone && compression != NCTDefault) return RefuseCompression(compression);
  const int32_t ms = value.Ms();
  WriteBytes(&ms, 4);
  return true;
}

bool NetworkMessageRaw::ReadTime(Time &value, int32_t compression) {
  if (compression != NCTNone && compression != NCTDefault) return RefuseCompression(compression);
  int32_t ms = 0;
  if (!ReadBytes(&ms, 4)) return false;
  value = Time(ms);
  return true;
}

bool NetworkMessageRaw::WriteVector(const Vector3P &value, int32_t compression) {
  switch (compression) {
  case NCTNone:
  case NCTDefault: {
    const float xyz[3] = {value.X(), value.Y(), value.Z()};
    WriteBytes(xyz, 12);
    return true;
  }
  // For a vector this compression means a packed direction in four bytes, not three floats
  // quantised from 0 to 1.
  case NCTFloat0To1: {
    const uint32_t packed = PackDirection(value);
    WriteBytes(&packed, 4);
    return true;
  }
  case NCTVectorPosition: {
    const uint32_t packed = PackPosition(value);
    WriteBytes(&packed, 4);
    return true;
  }
  default: return RefuseCompression(compression);
  }
}

bool NetworkMessageRaw::ReadVector(Vector3P &value, int32_t compression) {
  switch (compression) {
  case NCTNone:
  case NCTDefault: {
    float xyz[3];
    if (!ReadBytes(xyz, 12)) return false;
    value = Vector3P(xyz[0], xyz[1], xyz[2]);
    return true;
  }
  case NCTFloat0To1:
  case NCTVectorPosition: {
    uint32_t packed = 0;
    if (!ReadBytes(&packed, 4)) return false;
    value = compression == NCTFloat0To1 ? UnpackDirection(packed) : UnpackPosition(packed);
    return true;
  }
  default: return RefuseCompression(compression);
  }
}

bool NetworkMessageRaw::WriteMatrix(const Matrix3P &value, int32_t compression) {
  switch (compression) {
  case NCTNone:
  case NCTDefault: {
    // Sent column by column: row 1 of column 2 is e[7]. ReadMatrix uses the same index, so the two
    // must change together.
    float e[9];
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) e[c * 3 + r] = value.Get(r, c);
    WriteBytes(e, 36);
    return true;
  }
  case NCTMatrixOrientation: {
    uint8_t bytes[10];
    PackOrientation(value, bytes);
    WriteBytes(bytes, 10);
    return true;
  }
  default: return RefuseCompression(compression);
  }
}

bool NetworkMessageRaw::ReadMatrix(Matrix3P &value, int32_t compression) {
  switch (compression) {
  case NCTNone:
  case NCTDefault: {
    float e[9];
    if (!ReadBytes(e, 36)) return false;
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) value.Set(r, c) = e[c * 3 + r];
    return true;
  }
  case NCTMatrixOrientation: {
    uint8_t bytes[10];
    if (!ReadBytes(bytes, 10)) return false;
    value = UnpackOrientation(bytes);
    return true;
  }
  default: return RefuseCompression(compression);
  }
}

bool NetworkMessageRaw::WriteNetworkId(const NetworkId &value, int32_t compression) {
  if (compression != NCTNone && compression != NCTDefault) return RefuseCompression(compression);
  WriteUnsignedGroups(uint32_t(value.creator));
  WriteUnsignedGroups(uint32_t(value.id));
  return true;
}

bool NetworkMessageRaw::ReadNetworkId(NetworkId &value, int32_t compression) {
  if (compression != NCTNone && compression != NCTDefault) return RefuseCompression(compression);
  uint32_t creator = 0, id = 0;
  // Both parts are read before value is touched, so an id cut off after its creator leaves the old
  // one whole.
  if (!ReadUnsignedGroups(creator) || !ReadUnsignedGroups(id)) return false;
  value = NetworkId{int32_t(creator), int32_t(id)};
  return true;
}

bool NetworkMessageRaw::WriteMatrixRaw(const NetworkMatrixRaw &value, int32_t compression) {
  if (compression != NCTNone) return RefuseCompression(compression);
  WriteBytes(value.bytes, 36);
  return true;
}

bool NetworkMessageRaw::ReadMatrixRaw(NetworkMatrixRaw &value, int32_t compression) {
  if (compression != NCTNone) return RefuseCompression(compression);
  return ReadBytes(value.bytes, 36);
}

bool NetworkMessageRaw::WriteRecord16(const NetworkRecord16 &value, int32_t compression) {
  if (compression != NCTNone) return RefuseCompression(compression);
  WriteBytes(value.bytes, 16);
  return true;
}

bool NetworkMessageRaw::ReadRecord16(NetworkRecord16 &value, int32_t compression) {
  if (compression != NCTNone) return RefuseCompression(compression);
  return ReadBytes(value.bytes, 16);
}

bool NetworkMessageRaw::WriteLocalizedString(const LocalizedString &value, int32_t compression) {
  // Checked before the kind goes out; if only WriteString refused, the kind would already be in
  // the message.
  if (compression != NCTNone && compression != NCTDefault && compression != NCTStringMoves)
    return RefuseCompression(compression);
  WriteUnsignedGroups(uint32_t(value.kind));
  return WriteString(value.text, compression);
}

bool NetworkMessageRaw::ReadLocalizedString(LocalizedString &value, int32_t compression) {
  if (compression != NCTNone && compression != NCTDefault && compression != NCTStringMoves)
    return RefuseCompression(compression);
  uint32_t kind = 0;
  if (!ReadUnsignedGroups(kind)) return false;
  // Stored before the text is read, so a failure in ReadString leaves the new kind beside whatever
  // text was there.
  value.kind = int32_t(kind);
  return ReadString(value.text, compression);
}

// Components go in negated as 11, 11 and 10 bits, scaled by 1023, 1023 and 511. For (0, 1, 0), y
// becomes -1023, stored as 0x401, and UnpackDirection multiplies it by -1/1023 to get about 1.
// Components beyond -1 to 1 are clamped.
uint32_t PackDirection(const Vector3P &dir) {
  const int32_t x = NetRoundClamped(-1023.0f * dir.X(), 1023);
  const int32_t y = NetRoundClamped(-1023.0f * dir.Y(), 1023);
  const int32_t z = NetRoundClamped(-511.0f * dir.Z(), 511);
  return (uint32_t(x) & 0x7FF) | ((uint32_t(y) & 0x7FF) << 11) | ((uint32_t(z) & 0x3FF) << 22);
}

Vector3P UnpackDirection(uint32_t packed) {
  const int32_t x = NetSignExtend(packed & 0x7FF, 11);
  const int32_t y = NetSignExtend((packed >> 11) & 0x7FF, 11);
  const int32_t z = NetSignExtend(packed >> 22, 10);
  return Vector3P(float(x) * -0.0009775171f, float(y) * -0.0009775171f, float(z) * -0.0019569471f);
}

// Each offset from the centre is measured in half extents, and the largest picks one level for all
// three axes, so a far x also coarsens y and z. For (16000, 500, 6400), dx is 1.5, which gives
// level 1 and the field -767; it reads back as about 15997. The height has 8 bits against 11 for
// the others.
uint32_t PackPosition(const Vector3P &pos) {
  // The all-ones word marks this special position. A real one cannot produce it: level 3 needs an
  // offset above 8 half extents, which gives a field of at least 16 in magnitude, not the -1 that
  // all ones would mean.
  if (pos.X() == -FLT_MAX) return 0xFFFFFFFFu;
  const float dx = (pos.X() - NetPosCx) * NetPosRx;
  const float dy = (pos.Y() - NetPosCy) * NetPosRy;
  const float dz = (pos.Z() - NetPosCz) * NetPosRz;
  // A NaN component takes no part in the level (its field is 0).
  const float r = std::fmax(std::fmax(std::fabs(dx), std::fabs(dy)), std::fabs(dz));
  // Each m is the reciprocal of the matching entry of Reach in UnpackPosition. Level 3 reaches 64
  // half extents; anything further is clamped to that edge.
  uint32_t level = 3;
  float m = 0.015625f;
  if (r <= 1.0f) {
    level = 0;
    m = 1.0f;
  } else if (r <= 2.0f) {
    level = 1;
    m = 0.5f;
  } else if (r <= 8.0f) {
    level = 2;
    m = 0.125f;
  }
  const int32_t x = NetRoundClamped(-1023.0f * m * dx, 1023);
  const int32_t y = NetRoundClamped(-127.0f * m * dy, 127);
  const int32_t z = NetRoundClamped(-1023.0f * m * dz, 1023);
  return (uint32_t(x) & 0x7FF) | ((uint32_t(y) & 0xFF) << 11) | ((uint32_t(z) & 0x7FF) << 19) | (level << 30);
}

Vector3P UnpackPosition(uint32_t packed) {
  if (packed == 0xFFFFFFFFu) return Vector3P(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  static constexpr float Reach[4] = {1.0f, 2.0f, 8.0f, 64.0f};
  const float d = Reach[packed >> 30];
  const int32_t x = NetSignExtend(packed & 0x7FF, 11);
  const int32_t y = NetSignExtend((packed >> 11) & 0xFF, 8);
  const int32_t z = NetSignExtend((packed >> 19) & 0x7FF, 11);
  return Vector3P(NetPosCx - d * NetPosHx * (float(x) * NetInv1023), NetPosCy - d * NetPosHy * (float(y) * NetInv127),
                  NetPosCz - d * NetPosHz * (float(z) * NetInv1023));
}

// Keeps x and y of the up and direction columns as 16-bit fractions of 16384, and only the sign of
// each z. The reader rebuilds z from unit length, so other lengths are not kept. A direction
// shorter than 0.5 leaves all ten bytes zero, which UnpackOrientation reads as the zero matrix.
void PackOrientation(const Matrix3P &orient, uint8_t bytes[10]) {
  std::memset(bytes, 0, 10);
  const Vector3P &up = orient.DirectionUp();
  const Vector3P &dir = orient.Direction();
  const float length2 = dir.X() * dir.X() + dir.Y() * dir.Y() + dir.Z() * dir.Z();
  // A NaN length counts as short.
  if (!(length2 >= 0.25f)) return;
  const int16_t fields[4] = {
      int16_t(NetRoundClamped(up.X() * 16384.0f, 16384)), int16_t(NetRoundClamped(up.Y() * 16384.0f, 16384)),
      int16_t(NetRoundClamped(dir.X() * 16384.0f, 16384)), int16_t(NetRoundClamped(dir.Y() * 16384.0f, 16384))};
  std::memcpy(bytes, fields, 8);
  // 1 or 0xFF, not 0, because a zero in byte 8 is the mark of the zero matrix.
  bytes[8] = up.Z() >= 0.0f ? 1 : 0xFF;
  bytes[9] = dir.Z() >= 0.0f ? 1 : 0xFF;
}

namespace {
// Recovers z as the root of 1 - x² - y²: a column (0.6, 0, 0.8) is sent as 9830, 0 and a plus
// sign, and z comes back as about 0.8.
Vector3P NetUnpackUnitColumn(const uint8_t *xy, uint8_t sign) {
  int16_t s[2];
  std::memcpy(s, xy, 4);
  const float x = float(s[0]) * NetInv16384;
  const float y = float(s[1]) * NetInv16384;
  const float radicand = 1.0f - x * x - y * y;
  // Rounded or arbitrary fields can make x² + y² exceed 1; z is then 0 instead of the NaN a
  // negative root would give.
  const float z = radicand > 0.0f ? std::sqrt(radicand) : 0.0f;
  return Vector3P(x, y, int8_t(sign) < 0 ? -z : z);
}
} // namespace

Matrix3P UnpackOrientation(const uint8_t bytes[10]) {
  Matrix3P m;
  // Only byte 8 is tested, so whatever the other nine hold is ignored in this case.
  if (bytes[8] == 0) {
    m.SetZero();
    return m;
  }
  const Vector3P up = NetUnpackUnitColumn(bytes, bytes[8]);
  const Vector3P dir = NetUnpackUnitColumn(bytes + 4, bytes[9]);
  m.SetDirectionAndUp(dir, up);
  return m;
}
