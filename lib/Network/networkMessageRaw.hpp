#pragma once
// The byte buffer of one encoded message and the wire forms of single item
// values: raw little-endian numbers, unsigned and signed 7-bit groups,
// quantised floats, string-table references, and the packed direction,
// position and orientation. Writers append at the position; readers take
// bytes from a received block when one is set, else from the buffer, and
// never read past its end (a failed fixed-size read leaves the position
// where it was). A compression code that a data type does not accept is
// reported ("Unsupported compression method %d") and writes or reads
// nothing.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/Network/networkMessage.hpp"

class NetworkMessageRaw {
public:
  NetworkMessageRaw() = default;
  // Reads a received block in place (it must outlive the reads).
  NetworkMessageRaw(const uint8_t *data, int size) { SetExternal(data, size); }

  void SetExternal(const uint8_t *data, int size);
  bool HasExternal() const { return _external != nullptr; }
  // The size of the encoded message: the received block's, else the
  // buffer's count.
  int GetSize() const { return _external ? _externalSize : _buffer.Size(); }
  const uint8_t *GetData() const { return _external ? _external : _buffer.Data(); }
  const AutoArray<uint8_t> &GetBuffer() const { return _buffer; }
  int GetPos() const { return _pos; }
  void SetPos(int pos) { _pos = pos; }
  // Room for n bytes without growing.
  void Reserve(int n) { _buffer.Reserve(n, n); }
  // Empties the buffer (keeping its room) and returns to the start.
  void Rewind();

  void WriteBytes(const void *data, int n);
  bool ReadBytes(void *data, int n);

  // Unsigned and signed 7-bit groups. A group read that meets the end of
  // the data fails there (the position stays after the bytes it took).
  void WriteUnsignedGroups(uint32_t value);
  void WriteSignedGroups(int32_t value);
  bool ReadUnsignedGroups(uint32_t &value);
  bool ReadSignedGroups(int32_t &value);

  // Each writer answers false when the code is refused (nothing written);
  // each reader false when the data ended, did not fit or the code is
  // refused.
  bool WriteBool(bool value, int32_t compression);
  bool WriteInt(int32_t value, int32_t compression);
  bool WriteInt64(int64_t value, int32_t compression);
  bool WriteFloat(float value, int32_t compression);
  bool WriteString(const RString &value, int32_t compression);
  bool WriteTime(Time value, int32_t compression);
  bool WriteVector(const Vector3P &value, int32_t compression);
  bool WriteMatrix(const Matrix3P &value, int32_t compression);
  bool WriteNetworkId(const NetworkId &value, int32_t compression);
  bool WriteMatrixRaw(const NetworkMatrixRaw &value, int32_t compression);
  bool WriteRecord16(const NetworkRecord16 &value, int32_t compression);
  bool WriteLocalizedString(const LocalizedString &value, int32_t compression);

  // A byte of 2 or more reports "Received %d, expected bool" and fails with
  // the value true.
  bool ReadBool(bool &value, int32_t compression);
  bool ReadInt(int32_t &value, int32_t compression);
  bool ReadInt64(int64_t &value, int32_t compression);
  bool ReadFloat(float &value, int32_t compression);
  // A table reference beyond its table fails with the string empty (the
  // general table reports "String id out of range %d / %d").
  bool ReadString(RString &value, int32_t compression);
  // A zero-terminated text; without a 0 byte before the end it fails and
  // the position stays at its start.
  bool ReadText(RString &value);
  bool ReadTime(Time &value, int32_t compression);
  bool ReadVector(Vector3P &value, int32_t compression);
  bool ReadMatrix(Matrix3P &value, int32_t compression);
  bool ReadNetworkId(NetworkId &value, int32_t compression);
  bool ReadMatrixRaw(NetworkMatrixRaw &value, int32_t compression);
  bool ReadRecord16(NetworkRecord16 &value, int32_t compression);
  bool ReadLocalizedString(LocalizedString &value, int32_t compression);

private:
  AutoArray<uint8_t> _buffer;
  int _pos = 0;
  const uint8_t *_external = nullptr;
  int _externalSize = 0;
};

// The byte of a float in a bounded range (codes 4 to 7) and back; the
// integer of a float mostly in a range (codes 8 and 9) and back. A NaN
// gives the range's minimum, values beyond it clamp (codes 8 and 9 to the
// 32-bit range).
uint8_t QuantiseNetworkFloatByte(float value, int32_t compression);
float NetworkFloatFromByte(uint8_t byte, int32_t compression);
int32_t QuantiseNetworkFloatInt(float value, int32_t compression);
float NetworkFloatFromInt(int32_t n, int32_t compression);

// A unit direction in 32 bits (11, 11 and 10 bit fields).
uint32_t PackDirection(const Vector3P &dir);
Vector3P UnpackDirection(uint32_t packed);
// A world position in 32 bits around the fixed box of the format; the
// invalid position (x the lowest float) is all ones.
uint32_t PackPosition(const Vector3P &pos);
Vector3P UnpackPosition(uint32_t packed);
// The up and direction columns of an orientation in 10 bytes; a direction
// shorter than 0.5 gives ten zero bytes, which read as the zero matrix.
void PackOrientation(const Matrix3P &orient, uint8_t bytes[10]);
Matrix3P UnpackOrientation(const uint8_t bytes[10]);
