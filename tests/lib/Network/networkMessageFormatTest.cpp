/*
 * Checks how message formats are described, bound to class members and looked up by type number. A
 * format is filled by Add, which gives each item an index, a default and an error entry;
 * SetItemOffset then ties an item to a member by name, and ApplyDefaults writes through that tie,
 * so the calls have to come in this order. NetworkFormatSpecs is tested apart from that as a typed
 * holder for one value. The last tests fill the global table through InitMsgFormats and compare it
 * with what a NetworkComponent returns.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/Network/networkComponent.hpp"
#include "lib/Network/networkMessage.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"

namespace {

// Has one integer and one string member, so that a binding can be tried with a fitting and with a
// wrong data type.
class FormatProbeMessage : public NetworkMessage {
public:
  int32_t position = 0;
  RString text;
};

// Add returns the index of the new item and accepts a name it already has, here in other letter
// case. The error entries lie in a list of their own that must keep step with the items: three
// items give three entries, even where the error type is None, and Clear empties both.
TEST(NetworkMessageFormatTest, AddKeepsErrorEntriesAndBindingIgnoresCase) {
  NetworkMessageFormat format;
  EXPECT_EQ(format.Add("position", NDTInteger, NCTNone, int32_t(0), NetworkErrorType::AbsDif, 0.5f), 0);
  EXPECT_EQ(format.Add("other", NDTString, NCTDefault, RString(), NetworkErrorType::NotEqual, 2.0f), 1);
  EXPECT_EQ(format.Add("POSITION", NDTInteger, NCTNone, int32_t(0), NetworkErrorType::None, 0.0f), 2);
  ASSERT_EQ(format.GetErrors().Size(), 3);
  EXPECT_EQ(format.GetErrors()[0].errType, NetworkErrorType::AbsDif);
  EXPECT_EQ(format.GetErrors()[0].errCoef, 0.5f);
  EXPECT_EQ(format.GetErrors()[1].errType, NetworkErrorType::NotEqual);
  EXPECT_EQ(format.GetErrors()[1].errCoef, 2.0f);

  streamtest::LineCapture lines;
  format.SetItemOffset("Position", &FormatProbeMessage::position);
  format.SetItemOffset("nothing", &FormatProbeMessage::position);
  EXPECT_TRUE(format[0].IsBound());
  EXPECT_FALSE(format[2].IsBound()) << "only the first match binds";
  EXPECT_TRUE(lines.lines.empty()) << "an unknown name is silent";
  // Item 1 is a string and position is an integer. Binding them would let a decoder write a string
  // over an integer, so the item stays unbound and one line is logged.
  format.SetItemOffset("other", &FormatProbeMessage::position);
  EXPECT_FALSE(format[1].IsBound()) << "a member of another data type stays unbound";
  EXPECT_EQ(lines.lines.size(), 1u);

  const NetworkFormatItem fresh;
  EXPECT_EQ(int(fresh.type), -1);
  EXPECT_FALSE(fresh.IsBound());
  format.Clear();
  EXPECT_EQ(format.Size(), 0);
  EXPECT_EQ(format.GetErrors().Size(), 0);
}

// Each default must come back as the variant alternative of its data type. The value 1 << 40 does
// not fit in 32 bits, so a narrowed int64 would show, and the matrix element at row 1, column 2 is
// 2 * 3 + 1 + 0.5 = 7.5.
TEST(NetworkMessageFormatTest, EachAddStoresTheDefaultOfItsType) {
  Matrix3P matrix;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) matrix.Set(r, c) = float(c * 3 + r) + 0.5f;
  AutoArray<int> ints;
  ints.Add(1);
  ints.Add(2);
  NetworkMessageFormat format;
  const struct {
    NetworkDataType type;
    NetworkValue def;
  } rows[] = {
      {NDTBool, true},
      {NDTInteger, int32_t(-7)},
      {NDTInt64, int64_t(1) << 40},
      {NDTFloat, 0.5f},
      {NDTTime, Time(1000)},
      {NDTString, RString("abc")},
      {NDTVector, Vector3P(1, 2, 3)},
      {NDTMatrix, matrix},
      {NDTRef, NetworkId{3, 9}},
      {NDTObject, NetworkNestedMessage{110, nullptr}},
      {NDTIntArray, ints},
  };
  // All rows use the same name, which Add allows, so the checks below go by index, in row order.
  for (const auto &row : rows) format.Add("item", row.type, NCTNone, row.def);
  EXPECT_TRUE(std::get<bool>(format[0].defaultValue));
  EXPECT_EQ(std::get<int32_t>(format[1].defaultValue), -7);
  EXPECT_EQ(std::get<int64_t>(format[2].defaultValue), int64_t(1) << 40);
  EXPECT_EQ(std::get<float>(format[3].defaultValue), 0.5f);
  EXPECT_EQ(std::get<Time>(format[4].defaultValue).Ms(), 1000);
  EXPECT_STREQ(std::get<RString>(format[5].defaultValue).Data(), "abc");
  EXPECT_EQ(std::get<Vector3P>(format[6].defaultValue).Z(), 3.0f);
  EXPECT_EQ(std::get<Matrix3P>(format[7].defaultValue).Get(1, 2), 7.5f);
  EXPECT_EQ(std::get<NetworkId>(format[8].defaultValue), (NetworkId{3, 9}));
  // For a nested message the default also supplies the type: its number 110 ends up in nestedType.
  EXPECT_EQ(format[9].nestedType, 110);
  EXPECT_EQ(std::get<AutoArray<int>>(format[10].defaultValue).Size(), 2);
  // A default of another data type is replaced by the type's empty value.
  streamtest::LineCapture lines;
  format.Add("mismatch", NDTString, NCTNone, int32_t(4));
  EXPECT_STREQ(std::get<RString>(format[11].defaultValue).Data(), "");
  EXPECT_EQ(lines.lines.size(), 1u);
}

// A NetworkItemDescription as fourth argument is not a default, so hasDefault is false although
// the stored value is still an empty 0. ApplyDefaults must go by hasDefault: position keeps 12,
// while text, which was added with "abc", is overwritten.
TEST(NetworkMessageFormatTest, AddWithoutDefaultLeavesTheMemberAlone) {
  NetworkMessageFormat format;
  EXPECT_EQ(format.Add("position", NDTInteger, NCTNone, NetworkItemDescription("where it is"),
                       NetworkErrorType::AbsDif, 2.0f),
            0);
  // A text given as the fourth argument stays a default.
  EXPECT_EQ(format.Add("text", NDTString, NCTDefault, "abc"), 1);
  EXPECT_FALSE(format[0].hasDefault);
  EXPECT_EQ(std::get<int32_t>(format[0].defaultValue), 0);
  EXPECT_EQ(format.GetErrors()[0].errType, NetworkErrorType::AbsDif);
  EXPECT_EQ(format.GetErrors()[0].errCoef, 2.0f);
  EXPECT_TRUE(format[1].hasDefault);
  EXPECT_STREQ(std::get<RString>(format[1].defaultValue).Data(), "abc");
  format.SetItemOffset("position", &FormatProbeMessage::position);
  format.SetItemOffset("text", &FormatProbeMessage::text);
  FormatProbeMessage message;
  message.position = 12;
  format.ApplyDefaults(message);
  EXPECT_EQ(message.position, 12);
  EXPECT_STREQ(message.text.Data(), "abc");
}

// A getter for another type returns null and logs one line, so callers have to check the pointer.
// The three nested kinds hold only the number of the message type, reached through GetObjectType,
// and a copy takes it along.
TEST(NetworkFormatSpecsTest, TypedAccessChecksTheType) {
  streamtest::LineCapture lines;
  NetworkFormatSpecs ints(NDTInteger, NCTNone);
  ASSERT_TRUE(ints.CreateValue());
  EXPECT_NE(ints.GetInt(), nullptr);
  EXPECT_EQ(ints.GetFloat(), nullptr);
  ASSERT_EQ(lines.lines.size(), 1u);
  EXPECT_EQ(lines.lines[0].rfind("error: Lib/Network/networkMsg(", 0), 0u) << lines.lines[0];
  EXPECT_NE(lines.lines[0].find(") : Unexpected type"), std::string::npos);
  for (int32_t nested : {NDTObject, NDTObjectArray, NDTObjectOrNull}) {
    NetworkFormatSpecs specs(nested, NCTNone);
    ASSERT_TRUE(specs.CreateValue());
    ASSERT_NE(specs.GetObjectType(), nullptr) << nested;
    *specs.GetObjectType() = 65;
    EXPECT_EQ(*NetworkFormatSpecs(specs).GetObjectType(), 65);
  }
  lines.lines.clear();
  // Neither type gets storage: CreateValue returns false, HasValue stays false, and each refusal
  // logs one line.
  for (int32_t refused : {int32_t(NDTData), int32_t(25)}) {
    NetworkFormatSpecs specs(refused, NCTNone);
    EXPECT_FALSE(specs.CreateValue());
    EXPECT_FALSE(specs.HasValue());
  }
  ASSERT_EQ(lines.lines.size(), 2u);
  EXPECT_NE(lines.lines[1].find("Unsupported type"), std::string::npos);
}

// The nested kinds store an int32_t, so their expected index is taken from that type and not from
// NetworkValueIndex. The generic type is left out because CreateValue refuses it.
TEST(NetworkFormatSpecsTest, EveryTypeMakesItsDefaultStorage) {
  for (int32_t type = 0; type < NetworkDataTypeCount; ++type) {
    if (type == NDTData) continue;
    NetworkFormatSpecs specs(type, NCTNone);
    ASSERT_TRUE(specs.CreateValue()) << type;
    const bool nested = type == NDTObject || type == NDTObjectArray || type == NDTObjectOrNull;
    const size_t kind = nested ? NetworkValueIndexOf<int32_t>() : NetworkValueIndex(type);
    EXPECT_EQ(specs.GetValue()->index(), kind) << type;
    NetworkFormatSpecs copy;
    copy.Copy(specs);
    EXPECT_EQ(copy.type, type);
    EXPECT_EQ(copy.GetValue()->index(), kind);
    specs.DestroyValue();
    EXPECT_EQ(specs.GetValue(), nullptr);
  }
  NetworkFormatSpecs id(NDTRef, NCTNone);
  ASSERT_TRUE(id.CreateValue());
  EXPECT_EQ(*id.GetNetworkId(), (NetworkId{0, 0}));
  NetworkFormatSpecs text(NDTLocalizedString, NCTNone);
  ASSERT_TRUE(text.CreateValue());
  EXPECT_EQ(text.GetLocalizedString()->kind, 0);
  EXPECT_STREQ(text.GetLocalizedString()->text.Data(), "");
}

// Relative to before, the copy adds one reference and the two array entries add two more, which
// gives before + 3. Assigning an integer value over the array must release both entries, so the
// count falls to before + 1, the copy's share.
TEST(NetworkFormatSpecsTest, CopiesShareStringsAndAssignmentReleasesFirst) {
  NetworkFormatSpecs specs(NDTString, NCTDefault);
  ASSERT_TRUE(specs.CreateValue());
  *specs.GetString() = RString("shared text");
  const RString probe = *specs.GetString();
  const int before = probe.RefCounter();
  NetworkFormatSpecs copy(specs);
  EXPECT_EQ(probe.RefCounter(), before + 1);
  EXPECT_EQ(copy.GetString()->Data(), probe.Data());

  NetworkFormatSpecs strings(NDTStringArray, NCTNone);
  ASSERT_TRUE(strings.CreateValue());
  strings.GetStringArray()->Add(probe);
  strings.GetStringArray()->Add(probe);
  EXPECT_EQ(probe.RefCounter(), before + 3);
  strings = NetworkFormatSpecs(NDTInteger, NCTNone);
  EXPECT_EQ(probe.RefCounter(), before + 1);
  EXPECT_EQ(strings.type, NDTInteger);
}

// A second InitMsgFormats must return the same number and add nothing. Since Add accepts repeated
// names, filling twice would double the items without an error, so the sizes of all types are kept
// and compared again.
TEST(NetworkMessageFormatTest, RegistryFillsOnce) {
  const int first = InitMsgFormats();
  EXPECT_GT(first, 0);
  // Every code of the table has a format of its own; the bundle (3) and the
  // reserved codes have no items.
  std::vector<int> sizes;
  std::set<const NetworkMessageFormat *> distinct;
  for (int32_t type = 0; type < NMTN; ++type) {
    const NetworkMessageFormat *format = GetNetworkMessageFormat(type);
    ASSERT_NE(format, nullptr) << type;
    distinct.insert(format);
    sizes.push_back(format->Size());
  }
  EXPECT_EQ(distinct.size(), size_t(NMTN));
  for (int32_t empty : {3, 87, 88, 189, 190, 193, 194, 195, 196}) EXPECT_EQ(sizes[size_t(empty)], 0) << empty;
  EXPECT_EQ(InitMsgFormats(), first);
  for (int32_t type = 0; type < NMTN; ++type) {
    const NetworkMessageFormat *format = GetNetworkMessageFormat(type);
    EXPECT_EQ(format ? format->Size() : -1, sizes[size_t(type)]) << type;
  }
  EXPECT_EQ(GetNetworkMessageFormat(NMTN), nullptr);
  EXPECT_EQ(GetNetworkMessageFormat(-1), nullptr);
  EXPECT_EQ(CreateNetworkMessage(NMTN), nullptr);
  ASSERT_NE(GetNetworkMessageFormat(NMTCreateVehicle), nullptr);
  EXPECT_EQ(GetNetworkMessageFormat(NMTCreateVehicle)->FindItem("OBJECTID"),
            GetNetworkMessageFormat(NMTCreateVehicle)->FindItem("objectId"));
  // Needed beside the comparison above, which would also hold if both lookups failed with the same
  // result.
  EXPECT_GE(GetNetworkMessageFormat(NMTCreateVehicle)->FindItem("OBJECTID"), 0);
}

// The pointers are compared, not the contents, so the endpoint must hand out the table's own
// entry. The types cover both ends of the range, the bundle and a reserved code.
TEST(NetworkMessageFormatTest, EndpointTakesTheTableEntry) {
  const NetworkComponent server;
  for (int32_t type : {0, 3, 87, int(NMTCreateVehicle), NMTN - 1})
    EXPECT_EQ(server.GetFormat(type), GetNetworkMessageFormat(type)) << type;
  EXPECT_EQ(server.GetFormat(NMTN), nullptr);
  EXPECT_EQ(server.GetFormat(-1), nullptr);
}

} // namespace
