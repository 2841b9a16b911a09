/*
 * Checks the lowest layer of the wire format, where NetworkMessageRaw turns single values into
 * bytes and back. Most tests write a value with a compression code, compare the exact bytes, and
 * read them through a second object. The bytes have no type marks, so a reader must use the same
 * order of calls and the same codes as the writer. The string tables are pinned too, since a
 * string can travel as its place in one of them. The packing functions for directions, positions
 * and orientations are tested directly, with their loss of precision.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lib/Network/messageStringTables.hpp"
#include "lib/Network/networkMessageRaw.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const NetworkMessageRaw &raw) {
  const AutoArray<uint8_t> &b = raw.GetBuffer();
  return Bytes(b.Data(), b.Data() + b.Size());
}

// The 32-bit FNV-1a hash, which wraps around in unsigned arithmetic. The newline between names
// makes the hash depend on where one name ends and the next begins.
uint32_t FnvOfNames(const DynEnum &table) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < table.ItemCount(); ++i) {
    if (i > 0) h = (h ^ uint8_t('\n')) * 16777619u;
    for (const char *c = table.GetName(i).Data(); *c; ++c) h = (h ^ uint8_t(*c)) * 16777619u;
  }
  return h;
}

// A reference on the wire is a position in these lists, so an inserted, removed or moved name
// would change the meaning of others. The hashes cover the names between the first and the last,
// which are the only ones compared by text.
TEST(MessageStringTablesTest, TablesHoldTheWireEntriesInOrder) {
  const DynEnum &general = GeneralMessageStrings();
  const DynEnum &moves = MoveMessageStrings();
  EXPECT_EQ(general.ItemCount(), 443);
  EXPECT_EQ(moves.ItemCount(), 218);
  EXPECT_STREQ(general.GetName(0).Data(), "HandGrenade");
  EXPECT_STREQ(general.GetName(442).Data(), "unit");
  EXPECT_STREQ(moves.GetName(0).Data(), "amovpercmevasraswrfldf");
  EXPECT_STREQ(moves.GetName(217).Data(), "aidlpknlmstpsraswrfldnon_player_idlesteady03");
  // Hashes of the names joined by newlines, taken once from the lists.
  EXPECT_EQ(FnvOfNames(general), 0xdb600500u);
  EXPECT_EQ(FnvOfNames(moves), 0x7a286b48u);
  EXPECT_EQ(general.GetValueLowCase("handgrenade"), -1) << "lookup keeps case";
}

// Each byte holds seven bits, lowest first, and its top bit says that more follow: 300 is 0x2C
// with that bit set, then 2. The signed form doubles the magnitude and puts the sign in the lowest
// bit, so -64 becomes 129, sent as 0x81 0x01.
TEST(NetworkMessageRawTest, GroupsWriteTheirBytesAndReadBack) {
  const struct {
    int32_t value;
    bool isSigned;
    Bytes bytes;
  } rows[] = {
      {0, false, {0x00}},
      {127, false, {0x7F}},
      {128, false, {0x80, 0x01}},
      {300, false, {0xAC, 0x02}},
      {16384, false, {0x80, 0x80, 0x01}},
      {-1, false, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {0, true, {0x00}},
      {1, true, {0x02}},
      {-1, true, {0x03}},
      {-2, true, {0x05}},
      {63, true, {0x7E}},
      {64, true, {0x80, 0x01}},
      {-64, true, {0x81, 0x01}},
      {1000, true, {0xD0, 0x0F}},
  };
  for (const auto &row : rows) {
    NetworkMessageRaw raw;
    if (row.isSigned)
      raw.WriteSignedGroups(row.value);
    else
      raw.WriteUnsignedGroups(uint32_t(row.value));
    EXPECT_EQ(BytesOf(raw), row.bytes) << row.value << " signed " << row.isSigned;
    NetworkMessageRaw in(row.bytes.data(), int(row.bytes.size()));
    int32_t back = 0;
    uint32_t ub = 0;
    ASSERT_TRUE(row.isSigned ? in.ReadSignedGroups(back) : in.ReadUnsignedGroups(ub));
    EXPECT_EQ(row.isSigned ? back : int32_t(ub), row.value);
    EXPECT_EQ(in.GetPos(), int(row.bytes.size()));
  }
  // A run of continued bytes up to the end of the block fails there.
  const Bytes run(80, 0x80);
  // The reader does not stop at the five bytes a 32-bit value needs. It takes all 80 and fails at
  // the end of the block.
  NetworkMessageRaw in(run.data(), int(run.size()));
  uint32_t u = 0;
  EXPECT_FALSE(in.ReadUnsignedGroups(u));
  EXPECT_EQ(in.GetPos(), 80);
}

TEST(NetworkMessageRawTest, FloatsQuantiseToTheirBytes) {
  const struct {
    int32_t code;
    float value;
    Bytes bytes;
  } rows[] = {
      {NCTFloat0To1, 0.25f, {0x40}},      {NCTFloat0To1, 0.5f, {0x7F}},
      {NCTFloat0To1, 1.0f, {0xFE}},       {NCTFloat0To1, 1.5f, {0xFE}},
      {NCTFloat0To1, -0.1f, {0x00}},      {NCTFloat0To2, 1.5f, {0xBE}},
      {NCTFloatM1ToP1, 0.5f, {0xBE}},     {NCTFloatM1ToP1, -1.0f, {0x00}},
      {NCTFloatAngle, -3.1415927f, {0x00}}, {NCTFloatAngle, 0.0f, {0x7F}},
      {NCTFloatMostly0To1, 0.5f, {0x00}}, {NCTFloatMostly0To1, 0.0f, {0xFF, 0x01}},
      {NCTFloatMostly0To1, 1.0f, {0xFE, 0x01}}, {NCTFloatMostly0To1, 2.0f, {0xFA, 0x05}},
      {NCTFloatMostlyAngle, 1.5707964f, {0x80, 0x01}},
      // Values without a defined integer: NaN is the range's minimum,
      // infinities clamp.
      {NCTFloat0To1, NAN, {0x00}},        {NCTFloat0To1, INFINITY, {0xFE}},
      {NCTFloatMostly0To1, NAN, {0xFF, 0x01}},
      {NCTFloatMostly0To1, INFINITY, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}},
      {NCTFloat0To1, 0.0f, {0x00}},       {NCTNone, 1.0f, {0x00, 0x00, 0x80, 0x3F}},
  };
  for (const auto &row : rows) {
    NetworkMessageRaw raw;
    EXPECT_TRUE(raw.WriteFloat(row.value, row.code));
    EXPECT_EQ(BytesOf(raw), row.bytes) << row.code << " " << row.value;
    NetworkMessageRaw in(row.bytes.data(), int(row.bytes.size()));
    float back = 0;
    // Only success is checked here, since most rows lose precision.
    EXPECT_TRUE(in.ReadFloat(back, row.code));
  }
  EXPECT_EQ(NetworkFloatFromByte(0x40, NCTFloat0To1), 64.0f * 0.003937008f);
  EXPECT_EQ(NetworkFloatFromInt(381, NCTFloatMostly0To1), 2.0f);
  EXPECT_EQ(NetworkFloatFromByte(0xFF, NCTFloatAngle), 255.0f * 0.02473695f + -3.1415927f);
  EXPECT_EQ(NetworkFloatFromByte(0xFF, NCTFloatM1ToP1), 255.0f * 0.007874016f - 1.0f);
}

// With a table code the first number is the index plus one, and 0 means that plain text follows.
// The name "unit" has index 442, so 443 is sent as 0xBB 0x03. NCTNone has no such number and
// starts with the text at once.
TEST(NetworkMessageRawTest, StringsAsTextOrTableReferences) {
  const struct {
    int32_t code;
    const char *text;
    Bytes bytes;
  } rows[] = {
      {NCTNone, "ab", {0x61, 0x62, 0x00}},
      {NCTNone, "", {0x00}},
      {NCTDefault, "HandGrenade", {0x01}},
      {NCTDefault, "unit", {0xBB, 0x03}},
      {NCTDefault, "handgrenade", {0x00, 'h', 'a', 'n', 'd', 'g', 'r', 'e', 'n', 'a', 'd', 'e', 0x00}},
      {NCTDefault, "", {0x00, 0x00}},
      {NCTStringMoves, "amovpercmevasraswrfldf", {0x01}},
  };
  for (const auto &row : rows) {
    NetworkMessageRaw raw;
    EXPECT_TRUE(raw.WriteString(row.text, row.code));
    EXPECT_EQ(BytesOf(raw), row.bytes) << row.text;
    NetworkMessageRaw in(row.bytes.data(), int(row.bytes.size()));
    // Starts with a text so that reading an empty string has to replace it.
    RString back("x");
    EXPECT_TRUE(in.ReadString(back, row.code));
    EXPECT_STREQ(back.Data(), row.text);
  }
  streamtest::LineCapture lines;
  const Bytes beyondGeneral{0xBC, 0x03};
  // 0xBC 0x03 is 444, which means index 443, one past the last. The string is emptied although the
  // read fails, so the old value does not survive.
  NetworkMessageRaw in(beyondGeneral.data(), 2);
  RString s("x");
  EXPECT_FALSE(in.ReadString(s, NCTDefault));
  EXPECT_STREQ(s.Data(), "");
  ASSERT_EQ(lines.lines.size(), 1u);
  EXPECT_EQ(lines.lines[0], "report: String id out of range 443 / 442");
  const Bytes beyondMoves{0xDB, 0x01};
  NetworkMessageRaw moves(beyondMoves.data(), 2);
  s = "x";
  EXPECT_FALSE(moves.ReadString(s, NCTStringMoves));
  EXPECT_STREQ(s.Data(), "");
  // A text without its 0 byte fails and leaves the position at its start.
  const Bytes open{0x00, 'a', 'b'};
  NetworkMessageRaw text(open.data(), 3);
  EXPECT_FALSE(text.ReadString(s, NCTDefault));
  // Position 1 is just behind the 0 that announces a text; that byte stays consumed.
  EXPECT_EQ(text.GetPos(), 1);
}

void ExpectNear3(const Vector3P &a, const Vector3P &b, float tolerance, const char *what) {
  EXPECT_NEAR(a.X(), b.X(), tolerance) << what;
  EXPECT_NEAR(a.Y(), b.Y(), tolerance) << what;
  EXPECT_NEAR(a.Z(), b.Z(), tolerance) << what;
}

// The lowest 11 bits hold x, the next 11 y and the top 10 z. The rows show negated two's
// complement fields: x = 1 gives 0x401, which is -1023 in 11 bits, and z = -1 gives 511. A NaN
// component packs as 0.
TEST(NetworkMessageRawTest, DirectionsPackIntoThirtyTwoBits) {
  const struct {
    Vector3P dir;
    uint32_t packed;
  } rows[] = {
      {Vector3P(0, 1, 0), 0x00200800u},
      {Vector3P(1, 0, 0), 0x00000401u},
      {Vector3P(0, 0, -1), 0x7FC00000u},
      {Vector3P(NAN, 1, 0), 0x00200800u},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(PackDirection(row.dir), row.packed);
    // The NaN row is not compared, because no comparison with NaN can succeed. The tolerance 0
    // demands exact values for the others.
    if (!std::isnan(row.dir.X())) ExpectNear3(UnpackDirection(row.packed), row.dir, 0.0f, "direction");
  }
}

// The box has its centre at (6400, 500, 6400) and half extents of the same size. Above 11 bits of
// x, 8 of y and 11 of z, the top two bits choose a level with a wider range. At x = 32000, four
// half extents out, level 2 has coarser steps and returns 32025.023. A position with x at -FLT_MAX
// packs to all ones, which unpacks to -FLT_MAX in all three components.
TEST(NetworkMessageRawTest, PositionsPackAroundTheFixedBox) {
  EXPECT_EQ(PackPosition(Vector3P(6400, 500, 6400)), 0u);
  const struct {
    Vector3P pos;
    uint32_t packed;
    Vector3P back;
  } rows[] = {
      {Vector3P(12800, 500, 6400), 0x00000401u, Vector3P(12800, 500, 6400)},
      {Vector3P(0, 0, 0), 0x1FFBFBFFu, Vector3P(0, 0, 0)},
      {Vector3P(32000, 500, 6400), 0x80000600u, Vector3P(32025.023f, 500, 6400)},
      {Vector3P(-FLT_MAX, 0, 0), 0xFFFFFFFFu, Vector3P(-FLT_MAX, -FLT_MAX, -FLT_MAX)},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(PackPosition(row.pos), row.packed);
    const Vector3P back = UnpackPosition(row.packed);
    EXPECT_FLOAT_EQ(back.X(), row.back.X());
    EXPECT_FLOAT_EQ(back.Y(), row.back.Y());
    EXPECT_FLOAT_EQ(back.Z(), row.back.Z());
  }
  EXPECT_EQ(PackPosition(Vector3P(6400, 1000, 6400)), 0x00040800u);
  // 100 half extents out: level 3, the field clamped.
  const uint32_t far = PackPosition(Vector3P(6400 + 100 * 6400, 500, 6400));
  EXPECT_EQ(far >> 30, 3u);
  // 0x401 is the same full value that one half extent gives at level 0, so only the level tells
  // the two apart.
  EXPECT_EQ(far & 0x7FF, 0x401u);
  // A NaN field packs as 0 and takes no part in the level.
  EXPECT_EQ(PackPosition(Vector3P(NAN, 500, 6400)), 0u);
}

TEST(NetworkMessageRawTest, OrientationsPackIntoTenBytes) {
  uint8_t bytes[10];
  PackOrientation(M3Identity, bytes);
  EXPECT_EQ(Bytes(bytes, bytes + 10), (Bytes{0, 0, 0, 0x40, 0, 0, 0, 0, 1, 1}));
  const Matrix3P identity = UnpackOrientation(bytes);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(identity.Get(r, c), M3Identity.Get(r, c));

  Matrix3P shortDir = M3Identity;
  shortDir.SetDirection(Vector3P(0, 0, 0.4f));
  PackOrientation(shortDir, bytes);
  // The buffer still held the identity, so all ten bytes must be written. A direction as short as
  // 0.4 has no orientation to pack, and ten zero bytes read back as a zero matrix.
  EXPECT_EQ(Bytes(bytes, bytes + 10), Bytes(10, 0));
  const Matrix3P zero = UnpackOrientation(bytes);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(zero.Get(r, c), 0.0f);

  const float a = 30.0f * 3.1415927f / 180.0f;
  Matrix3P turned;
  turned.SetDirectionAndUp(Vector3P(std::sin(a), 0, std::cos(a)), Vector3P(0, 1, 0));
  PackOrientation(turned, bytes);
  const Matrix3P back = UnpackOrientation(bytes);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back.Get(r, c), turned.Get(r, c), 1.0f / 8192.0f) << r << c;
}

// The first 23 bytes are 1 for the bool, 4 and 8 for the integers, 4 for the time, 3 for the id,
// whose 300 needs two, and 3 for the localized string, whose kind comes before its text.
TEST(NetworkMessageRawTest, RawFormsOfTheFixedSizeTypes) {
  NetworkMessageRaw raw;
  EXPECT_TRUE(raw.WriteBool(true, NCTNone));
  EXPECT_TRUE(raw.WriteInt(0x01020304, NCTNone));
  EXPECT_TRUE(raw.WriteInt64(int64_t(1) << 40, NCTNone));
  EXPECT_TRUE(raw.WriteTime(Time(1000), NCTDefault));
  EXPECT_TRUE(raw.WriteNetworkId(NetworkId{3, 300}, NCTDefault));
  EXPECT_TRUE(raw.WriteLocalizedString(LocalizedString(RString("x"), 1), NCTNone));
  EXPECT_EQ(BytesOf(raw), (Bytes{0x01, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 1, 0, 0, 0xE8, 0x03, 0, 0, 0x03, 0xAC,
                                 0x02, 0x01, 0x78, 0x00}));
  EXPECT_TRUE(raw.WriteVector(Vector3P(1, 2, 3), NCTDefault));
  EXPECT_EQ(raw.GetSize(), 23 + 12);
  Matrix3P m;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m.Set(r, c) = float(c * 3 + r + 1);
  EXPECT_TRUE(raw.WriteMatrix(m, NCTNone));
  NetworkMatrixRaw mr;
  for (int i = 0; i < 36; ++i) mr.bytes[i] = uint8_t(i);
  EXPECT_TRUE(raw.WriteMatrixRaw(mr, NCTNone));
  NetworkRecord16 rec;
  rec.bytes[15] = 9;
  EXPECT_TRUE(raw.WriteRecord16(rec, NCTNone));
  EXPECT_EQ(raw.GetSize(), 35 + 36 + 36 + 16);
  // The matrix lies aside, up, direction.
  float first[3];
  // The matrix starts at byte 35, after the 23 bytes and the vector's 12. Its first three floats
  // are column 0, which holds 1, 2 and 3.
  std::memcpy(first, raw.GetBuffer().Data() + 35, 12);
  EXPECT_EQ(first[0], 1.0f);
  EXPECT_EQ(first[2], 3.0f);

  NetworkMessageRaw in(raw.GetBuffer().Data(), raw.GetSize());
  bool b = false;
  int32_t i = 0;
  int64_t l = 0;
  Time t;
  NetworkId id;
  LocalizedString ls;
  Vector3P v;
  Matrix3P mb;
  NetworkMatrixRaw mrb;
  NetworkRecord16 recb;
  EXPECT_TRUE(in.ReadBool(b, NCTNone) && b);
  EXPECT_TRUE(in.ReadInt(i, NCTNone));
  EXPECT_EQ(i, 0x01020304);
  EXPECT_TRUE(in.ReadInt64(l, NCTNone));
  EXPECT_EQ(l, int64_t(1) << 40);
  EXPECT_TRUE(in.ReadTime(t, NCTDefault));
  EXPECT_EQ(t.Ms(), 1000);
  EXPECT_TRUE(in.ReadNetworkId(id, NCTDefault));
  EXPECT_EQ(id, (NetworkId{3, 300}));
  EXPECT_TRUE(in.ReadLocalizedString(ls, NCTNone));
  EXPECT_EQ(ls.kind, 1);
  EXPECT_STREQ(ls.text.Data(), "x");
  EXPECT_TRUE(in.ReadVector(v, NCTDefault));
  EXPECT_EQ(v.Z(), 3.0f);
  EXPECT_TRUE(in.ReadMatrix(mb, NCTNone));
  EXPECT_EQ(mb.Get(1, 2), m.Get(1, 2));
  EXPECT_TRUE(in.ReadMatrixRaw(mrb, NCTNone));
  EXPECT_EQ(mrb.bytes[35], 35);
  EXPECT_TRUE(in.ReadRecord16(recb, NCTNone));
  EXPECT_EQ(recb.bytes[15], 9);
  EXPECT_EQ(in.GetPos(), in.GetSize());
}

// A refused code writes nothing and consumes nothing, which is why ReadBool still finds the 0x02.
// That byte is consumed and stored as true, yet the call returns false. The short integer read
// leaves the position alone and logs no line, so four lines are expected.
TEST(NetworkMessageRawTest, RefusedCodesAndBadDataFail) {
  streamtest::LineCapture lines;
  NetworkMessageRaw raw;
  EXPECT_FALSE(raw.WriteInt(5, NCTStringMoves));
  EXPECT_EQ(raw.GetSize(), 0);
  const Bytes data{0x02, 0x00, 0x00};
  NetworkMessageRaw in(data.data(), 3);
  int32_t i = 0;
  EXPECT_FALSE(in.ReadInt(i, NCTStringMoves));
  bool b = false;
  EXPECT_FALSE(in.ReadBool(b, NCTNone));
  EXPECT_TRUE(b);
  const int at = in.GetPos();
  EXPECT_FALSE(in.ReadInt(i, NCTNone)) << "two bytes left";
  EXPECT_EQ(in.GetPos(), at);
  EXPECT_FALSE(raw.WriteFloat(1.0f, 11));
  EXPECT_EQ(lines.lines, (std::vector<std::string>{
                             "error: Unsupported compression method 3",
                             "error: Unsupported compression method 3",
                             "report: Received 2, expected bool",
                             "error: Unsupported compression method 11",
                         }));
}

// The capacities 32 and 72 pin how the buffer grows. After SetExternal the size is that of the
// block, 3, and reading starts at its first byte.
TEST(NetworkMessageRawTest, BufferGrowsByTheArrayRuleAndReadsAnExternalBlock) {
  NetworkMessageRaw raw;
  const uint8_t some[40] = {};
  raw.WriteBytes(some, 1);
  EXPECT_EQ(raw.GetBuffer().MaxSize(), 32);
  raw.WriteBytes(some, 40);
  EXPECT_EQ(raw.GetBuffer().MaxSize(), 72);
  const uint8_t block[3] = {7, 8, 9};
  raw.SetExternal(block, 3);
  EXPECT_EQ(raw.GetSize(), 3);
  uint8_t got[3];
  EXPECT_TRUE(raw.ReadBytes(got, 3));
  EXPECT_EQ(got[2], 9);
}

} // namespace
