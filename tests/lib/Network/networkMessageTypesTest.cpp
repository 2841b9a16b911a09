/*
 * Exercises the table of network message types: creation by code, item defaults, binding of items
 * to members, and reference counting of the messages. One probe data class is registered at two
 * codes, once with every item bound and once with two items left out. The lines logged during that
 * registration are kept in a global, which a later test compares. Registration runs once per
 * process, so tests that need the probes call the registering function first. The remaining tests
 * walk the table by code or build a format of their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "lib/Network/networkMessage.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"

namespace {

// A data class of the test types: the object part and one member of each
// common kind.
class TypesProbeMessage : public NetworkMessageNetworkObject {
public:
  ~TypesProbeMessage() override { ++destroyed; }
  size_t GetSize() const override { return sizeof(*this); }

  // The start values differ from several item defaults used below: count starts at 0 while its
  // item default is -7, and ratio at 0.0 against 0.5. A created probe that shows -7 and 0.5
  // therefore proves that the defaults were written through the bound members.
  int32_t count = 0;
  float ratio = 0.0f;
  RString label;
  NetworkId ref;
  AutoArray<int> list;
  NetworkNestedMessage inner;
  // Atomic because the threaded test may drop a reference on any of its threads. Other tests
  // destroy probes too, so only differences of this counter mean anything.
  static std::atomic<int> destroyed;
};
std::atomic<int> TypesProbeMessage::destroyed{0};

// Two test types at codes whose own data classes have not landed: one
// binds every item, the other leaves "missing" and an unnamed item unbound.
constexpr int32_t TypesProbeBound = NMTAIStatsMPRowCreate;
constexpr int32_t TypesProbeOmitting = NMTAIStatsMPRowUpdate;

// The base class adds its four items first, at indices 0 to 3, so count is item 4 and inner is
// item 9. The items are only described here and stay unbound until the next function has run.
void DefineTypesProbeItems(NetworkMessageFormat &format) {
  NetworkMessageNetworkObject::CreateFormat(format);
  format.Add("count", NDTInteger, NCTDefault, int32_t(-7));
  format.Add("ratio", NDTFloat, NCTNone, 0.5f);
  format.Add("label", NDTString, NCTDefault, RString("abc"));
  format.Add("ref", NDTRef, NCTDefault, NetworkId{3, 9});
  format.Add("list", NDTIntArray, NCTNone, AutoArray<int>());
  format.Add("inner", NDTObjectOrNull, NCTNone, NetworkNestedMessage{TypesProbeBound, nullptr});
}

// Items are found by name, so this must run after they have been added. The type of each member
// must also fit the item's data type, otherwise the item stays unbound and an error is logged.
void BindTypesProbeItems(NetworkMessageFormat &format) {
  NetworkMessageNetworkObject::BindMembers(format);
  format.SetItemOffset("count", &TypesProbeMessage::count);
  format.SetItemOffset("ratio", &TypesProbeMessage::ratio);
  format.SetItemOffset("label", &TypesProbeMessage::label);
  format.SetItemOffset("ref", &TypesProbeMessage::ref);
  format.SetItemOffset("list", &TypesProbeMessage::list);
  format.SetItemOffset("inner", &TypesProbeMessage::inner);
}

std::vector<std::string> TypesProbeRegistrationLines;

void RegisterTypesProbes() {
  // The initialiser of a function-local static runs exactly once, whichever test comes first.
  // Later calls do nothing, and the captured lines stay as the first call left them.
  static const bool registered = [] {
    InitMsgFormats();
    // The capture has to exist before the two registrations, and its lines are copied out below
    // because it goes away when the lambda returns.
    streamtest::LineCapture lines;
    RegisterNetworkMessageType(
        TypesProbeBound, NMCCreate, [] { return std::unique_ptr<NetworkMessage>(new TypesProbeMessage); },
        [](int32_t, NetworkMessageFormat &format) {
          DefineTypesProbeItems(format);
          BindTypesProbeItems(format);
        });
    RegisterNetworkMessageType(
        TypesProbeOmitting, NMCCreate, [] { return std::unique_ptr<NetworkMessage>(new TypesProbeMessage); },
        [](int32_t, NetworkMessageFormat &format) {
          DefineTypesProbeItems(format);
          // These two become items 10 and 11. The binding function below names neither, so each of
          // them yields one error line at registration.
          format.Add("missing", NDTInteger, NCTNone, int32_t(0));
          format.Add(nullptr, NDTBool, NCTNone, false);
          BindTypesProbeItems(format);
        });
    TypesProbeRegistrationLines = lines.lines;
    return true;
  }();
  (void)registered;
}

TEST(NetworkMessageTypesTest, FactoryRefusesUnknownAndReservedCodes) {
  RegisterTypesProbes();
  streamtest::LineCapture lines;
  EXPECT_EQ(CreateNetworkMessage(238), nullptr);
  EXPECT_EQ(CreateNetworkMessage(-1), nullptr);
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"error: Unregistered message type Type_238",
                                                   "error: Unregistered message type Type_-1"}));
  // Emptied so that the check after the loop covers the reserved codes alone: they also give null,
  // but without a log line, and they keep a format with no items.
  lines.lines.clear();
  for (int32_t reserved : {87, 88, 189, 190, 193, 194, 195, 196}) {
    EXPECT_TRUE(IsReservedNetworkMessageType(reserved)) << reserved;
    EXPECT_EQ(CreateNetworkMessage(reserved), nullptr) << reserved;
    ASSERT_NE(GetNetworkMessageFormat(reserved), nullptr) << reserved;
    EXPECT_EQ(GetNetworkMessageFormat(reserved)->Size(), 0) << reserved;
  }
  EXPECT_TRUE(lines.lines.empty());

  const std::unique_ptr<NetworkMessage> made = CreateNetworkMessage(TypesProbeBound);
  const auto *probe = dynamic_cast<const TypesProbeMessage *>(made.get());
  ASSERT_NE(probe, nullptr);
  // A fresh message counts no references. The unique_ptr owns it here, and the counter only
  // matters once a Ref takes the object.
  EXPECT_EQ(probe->RefCounter(), 0);
  EXPECT_EQ(probe->time, 0);
  EXPECT_EQ(probe->encodedSize, 0);
  EXPECT_EQ(probe->deliveryLink[0], 0);
  EXPECT_EQ(probe->deliveryLink[1], 0);
  EXPECT_EQ(probe->headerWord, 0);
  // Every bound member takes its item's default.
  EXPECT_EQ(probe->count, -7);
  EXPECT_EQ(probe->ratio, 0.5f);
  EXPECT_STREQ(probe->label.Data(), "abc");
  EXPECT_EQ(probe->ref, (NetworkId{3, 9}));
  EXPECT_EQ(probe->list.Size(), 0);
  EXPECT_EQ(probe->inner.message, nullptr);
}

TEST(NetworkMessageTypesTest, CatalogueNamesEveryCode) {
  const struct {
    int32_t code;
    const char *name;
    int32_t formatClass;
  } rows[] = {
      {0, "MsgFormatItem", NMCCreate},      {3, "Messages", NMCCreate},
      {64, "UpdateObject", NMCUpdateGeneric}, {65, "CreateVehicle", NMCCreate},
      {67, "UpdatePositionVehicle", NMCUpdatePosition}, {120, "PlayerUpdate", NMCUpdatePosition},
      {121, "UpdateDamageVehicleAI", NMCUpdateDamage}, {122, "UpdateDamageObject", NMCUpdateDamage},
      {215, "UpdateDamageVehicle", NMCUpdateDamage}, {234, "UpdateClientInfoDpid", NMCUpdatePosition},
      {237, "UpdatePositionDoor", NMCUpdatePosition},
  };
  for (const auto &row : rows) {
    const NetworkMessageTypeInfo &info = GetNetworkMessageTypeInfo(row.code);
    EXPECT_EQ(info.code, row.code);
    EXPECT_STREQ(info.name, row.name);
    EXPECT_EQ(info.formatClass, row.formatClass) << row.code;
  }
  int reserved = 0;
  for (int32_t code = 0; code < NMTN; ++code) {
    // The entry at an index must carry that same code. A row left out or doubled in the table
    // would shift the entries after it and fail here.
    EXPECT_EQ(GetNetworkMessageTypeInfo(code).code, code);
    // The bool adds 0 or 1, so the sum counts the reserved codes. It must match the eight codes
    // listed in the factory test.
    reserved += IsReservedNetworkMessageType(code);
  }
  EXPECT_EQ(reserved, 8);
  EXPECT_EQ(NMCUpdateN, 3);
  // The codes still without a data class, for the record.
  std::string open;
  // This list is only printed and nothing is asserted about it, so a code gaining its data class
  // does not fail the test.
  for (int32_t code = 0; code < NMTN; ++code)
    if (!IsReservedNetworkMessageType(code) && !HasNetworkMessageClass(code)) open += " " + std::to_string(code);
  std::printf("message types without a data class:%s\n", open.c_str());
}

TEST(NetworkMessageTypesTest, DataClassesNameTheirOwnType) {
  // The update, position and damage classes (and the bases) keep -1.
  const auto keepsNone = [](int32_t code) {
    static const int32_t single[] = {64,  66,  67,  70,  72,  79,  82,  84,  86,  112, 113, 124, 134,
                                     137, 144, 145, 167, 191, 215, 234, 236, 237};
    for (int32_t c : single)
      if (c == code) return true;
    return (code >= 90 && code <= 109) || (code >= 118 && code <= 122);
  };
  for (int32_t code = 0; code < NMTN; ++code) {
    const std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(code);
    // Codes without a data class give null and are passed over. The two probe codes are left out
    // because the probe has no type of its own and would report the base's -1.
    if (!message || code == TypesProbeBound || code == TypesProbeOmitting) continue;
    EXPECT_EQ(message->GetNMType(), keepsNone(code) ? -1 : code) << code;
  }
  EXPECT_EQ(NetworkMessage().GetNMType(), -1);
  EXPECT_EQ(NetworkMessageNetworkObject().GetNMType(), -1);
}

TEST(NetworkMessageTypesTest, DerivedDataClassesAreLarger) {
  const std::unique_ptr<NetworkMessage> vehicle = CreateNetworkMessage(NMTCreateVehicle);
  ASSERT_NE(vehicle, nullptr);
  EXPECT_GT(NetworkMessageNetworkObject().GetSize(), NetworkMessage().GetSize());
  EXPECT_GT(vehicle->GetSize(), NetworkMessageNetworkObject().GetSize());
}

// Two threads copy and drop a reference a million times each while the outer Ref holds one, so the
// count must never reach zero. A lost update would show as a count other than 1 after the joins,
// or as an early deletion.
TEST(NetworkMessageTypesTest, LastReferenceDeletesOnceAcrossThreads) {
  const int before = TypesProbeMessage::destroyed;
  {
    Ref<NetworkMessage> shared(new TypesProbeMessage);
    auto churn = [&shared] {
      for (int i = 0; i < 1000000; ++i) {
        Ref<NetworkMessage> taken = shared;
        (void)taken;
      }
    };
    // The lambda holds shared by reference, so both threads must be joined before the enclosing
    // scope ends and releases the last reference.
    std::thread a(churn), b(churn);
    a.join();
    b.join();
    EXPECT_EQ(TypesProbeMessage::destroyed, before);
    EXPECT_EQ(shared->RefCounter(), 1);
  }
  EXPECT_EQ(TypesProbeMessage::destroyed, before + 1);
}

TEST(NetworkMessageTypesTest, BindingByNameAndType) {
  NetworkMessageFormat format;
  NetworkMessageNetworkObject::CreateFormat(format);
  // After the four object items the two named "a" take indices 4 and 5, and "wrong" takes 6. The
  // checks below rely on these positions.
  format.Add("a", NDTInteger, NCTNone, int32_t(1));
  format.Add("a", NDTInteger, NCTNone, int32_t(2));
  format.Add("wrong", NDTInteger, NCTNone, int32_t(0));
  streamtest::LineCapture lines;
  format.SetItemOffset("ObjectID", &NetworkMessageNetworkObject::objectId);
  format.SetItemOffset("a", &TypesProbeMessage::count);
  // Binding a name that no item has is passed over silently, unlike the type mismatch two steps
  // further on, which logs one line.
  format.SetItemOffset("nobody", &TypesProbeMessage::count);
  EXPECT_TRUE(lines.lines.empty());
  format.SetItemOffset("wrong", &TypesProbeMessage::label);
  EXPECT_EQ(lines.lines.size(), 1u);
  EXPECT_TRUE(format[1].IsBound());
  EXPECT_TRUE(format[4].IsBound());
  EXPECT_FALSE(format[5].IsBound()) << "the second item of a name stays unbound";
  EXPECT_FALSE(format[6].IsBound()) << "an item of another data type stays unbound";
  TypesProbeMessage probe;
  probe.objectId = 41;
  // A bound item yields the address of its member inside the object handed to it. The pointer must
  // equal that of the probe's own field, not merely lead to an equal value.
  EXPECT_EQ(static_cast<int32_t *>(format[1].member(probe)), &probe.objectId);
  EXPECT_EQ(*static_cast<int32_t *>(format[1].member(probe)), 41);
}

TEST(NetworkMessageTypesTest, StartCheckNamesUnboundItems) {
  RegisterTypesProbes();
  const std::string type = "Type_" + std::to_string(TypesProbeOmitting);
  // The lines follow the order in which the items were added. The second ends right after "item "
  // because that item was added with a null name.
  EXPECT_EQ(TypesProbeRegistrationLines,
            (std::vector<std::string>{"error: Invalid message format: message " + type + ", item missing",
                                      "error: Invalid message format: message " + type + ", item "}));
  const NetworkMessageFormat *format = GetNetworkMessageFormat(TypesProbeBound);
  ASSERT_NE(format, nullptr);
  const char *objectPart[] = {"objectCreator", "objectId", "objectPosition", "guaranteed"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ((*format)[i].name.Data(), objectPart[i]);
    EXPECT_TRUE((*format)[i].IsBound());
  }
}

} // namespace
