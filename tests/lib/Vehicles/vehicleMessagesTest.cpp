// The update message data of ground vehicles and airplanes (97, 103, 104)
// and the contract every class of the update and position update chains
// keeps: the factory, the data class sizes, the bound members inside them,
// construction and destruction, no saving, and the errors between two
// messages, including messages of another class and extreme values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Objects/objectMessages.hpp"
#include "lib/Vehicles/transportMessages.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace vehiclemessagestest {

// An absolute bound, so it is loose for small errors and strict for large ones. Near 200
// neighbouring floats are about 1.5e-5 apart, so there it accepts just the exact float.
constexpr float Tolerance = 1e-5f;

// The message must not be null. The reference cast throws std::bad_cast on a class that does not
// fit, which ends the test at the wrong line of use instead of handing back a null. The result is
// valid as long as the unique_ptr keeps the message.
template <class T>
T &As(const std::unique_ptr<NetworkMessage> &message) {
  return dynamic_cast<T &>(*message);
}

TEST(VehicleMessagesTest, FactoryCreatesTheDataClassOfEachCode) {
  // The temporary message lives until the end of the statement, so the cast sees a live object.
  // The pointer it yields dangles afterwards and is compared with null, nothing more.
  EXPECT_NE(dynamic_cast<NetworkMessageUpdateTankOrCar *>(CreateNetworkMessage(97).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdateAirplane *>(CreateNetworkMessage(103).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdatePositionAirplane *>(CreateNetworkMessage(104).get()), nullptr);
  // The receiver starts from the format's defaults.
  auto airplane = CreateNetworkMessage(103);
  // The non-zero default matters further down: the error row for stopResult has to write 0, not 2,
  // to make the two messages differ.
  EXPECT_EQ(As<NetworkMessageUpdateAirplane>(airplane).stopResult, 2);
  EXPECT_EQ(As<NetworkMessageUpdateAirplane>(airplane).respawnSide, 4);
  EXPECT_FLOAT_EQ(As<NetworkMessageUpdateAirplane>(airplane).respawnDelay, -1.0f);
  auto position = CreateNetworkMessage(104);
  EXPECT_EQ(As<NetworkMessageUpdatePositionAirplane>(position).prec, 4);
}

// Checks names, order and error rules together. The rows of one type must stand in the order of
// its format, because their positions are counted up from the size of the base format.
TEST(VehicleMessagesTest, OwnItemsFollowTheBaseItemsWithTheirErrorRules) {
  struct Row {
    int32_t type;
    const char *name;
    NetworkDataType data;
    NetworkCompressionType compression;
    int32_t errorType;
    float coef;
  };
  using namespace NetworkErrorType;
  const Row rows[] = {
      {97, "pilotBrake", NDTBool, NCTNone, NotEqual, 100},
      {103, "pilotFlaps", NDTInteger, NCTSmallUnsigned, AbsDif, 100},
      {103, "gearDamage", NDTBool, NCTNone, NotEqual, 100},
      {103, "pilotGear", NDTBool, NCTNone, NotEqual, 100},
      {103, "vtolMode", NDTBool, NCTNone, NotEqual, 100},
      {103, "planeState", NDTInteger, NCTSmallUnsigned, NotEqual, 100},
      {103, "stopMode", NDTInteger, NCTSmallUnsigned, NotEqual, 100},
      {103, "stopResult", NDTInteger, NCTSmallUnsigned, NotEqual, 100},
      {103, "stopPosition", NDTVector, NCTNone, AbsDif, 0.1f},
      {104, "thrustWanted", NDTFloat, NCTFloat0To1, AbsDif, 10},
      {104, "thrustVectorWanted", NDTFloat, NCTFloat0To1, AbsDif, 10},
      {104, "elevatorWanted", NDTFloat, NCTFloatM1ToP1, AbsDif, 10},
      {104, "rudderWanted", NDTFloat, NCTFloatM1ToP1, AbsDif, 10},
      {104, "aileronWanted", NDTFloat, NCTFloatM1ToP1, AbsDif, 10},
      {104, "pilotBrake", NDTFloat, NCTFloat0To1, AbsDif, 10},
      {104, "pilotSpeed", NDTFloat, NCTNone, AbsDif, 10},
  };
  // The size of a base format is also the index of the first item its derived format adds. Types
  // 97 and 103 both extend 94, while 104 extends 67.
  const int base[] = {GetNetworkMessageFormat(94)->Size(), GetNetworkMessageFormat(67)->Size()};
  int next97 = base[0], next103 = base[0], next104 = base[1];
  for (const Row &row : rows) {
    const NetworkMessageFormat &format = *GetNetworkMessageFormat(row.type);
    // A reference, so that the increment below moves the counter of this row's type and leaves the
    // other two alone. With a base of size B, pilotFlaps is expected at B, gearDamage at B + 1 and
    // stopPosition at B + 7.
    int &next = row.type == 97 ? next97 : row.type == 103 ? next103 : next104;
    // Fatal on purpose: after one missing or moved item the counter no longer matches the format,
    // and the index below could run past its end.
    ASSERT_EQ(format.FindItem(row.name), next) << row.type << " " << row.name;
    const NetworkFormatItem &item = format[next++];
    EXPECT_EQ(item.type, row.data) << row.name;
    EXPECT_EQ(item.compression, row.compression) << row.name;
    EXPECT_EQ(item.errorType, row.errorType) << row.name;
    EXPECT_FLOAT_EQ(item.errorCoef, row.coef) << row.name;
    EXPECT_TRUE(item.member) << row.name;
  }
  // The counters now stand one past the last row, so equality proves that no item follows the
  // listed ones. For 103 that is the base size plus 8, for 104 plus 7.
  EXPECT_EQ(GetNetworkMessageFormat(97)->Size(), next97);
  EXPECT_EQ(GetNetworkMessageFormat(103)->Size(), next103);
  EXPECT_EQ(GetNetworkMessageFormat(104)->Size(), next104);
}

// The codes in the chain run from base to derived, each class adding members to the one before. A
// class that forgot to override GetSize would answer its base's size and fail both the exact and
// the growth check.
TEST(VehicleMessagesTest, EveryClassOfTheChainsAnswersItsOwnSizeNoTypeAndNoSaving) {
  struct Row {
    int32_t type;
    size_t size;
  };
  const Row chain[] = {{64, sizeof(NetworkMessageUpdateObject)},
                       {66, sizeof(NetworkMessageUpdateVehicle)},
                       {91, sizeof(NetworkMessageUpdateVehicleAI)},
                       {92, sizeof(NetworkMessageUpdateVehicleAIFull)},
                       {94, sizeof(NetworkMessageUpdateTransport)},
                       {97, sizeof(NetworkMessageUpdateTankOrCar)}};
  size_t previous = 0;
  for (const Row &row : chain) {
    auto message = CreateNetworkMessage(row.type);
    ASSERT_TRUE(message) << row.type;
    EXPECT_EQ(message->GetSize(), row.size) << row.type;
    // Strict growth relies on the row order. The first row is compared with 0, so an answer of 0
    // fails there too.
    EXPECT_GT(message->GetSize(), previous) << row.type;
    previous = message->GetSize();
  }
  // 103 branches off 94 beside 97, so it is compared with 94 here and not put into the chain
  // above, where it would be measured against 97.
  EXPECT_GT(CreateNetworkMessage(103)->GetSize(), CreateNetworkMessage(94)->GetSize());
  EXPECT_EQ(CreateNetworkMessage(103)->GetSize(), sizeof(NetworkMessageUpdateAirplane));
  EXPECT_EQ(CreateNetworkMessage(67)->GetSize(), sizeof(NetworkMessageUpdatePositionVehicle));
  EXPECT_EQ(CreateNetworkMessage(104)->GetSize(), sizeof(NetworkMessageUpdatePositionAirplane));
  EXPECT_GT(CreateNetworkMessage(104)->GetSize(), CreateNetworkMessage(67)->GetSize());

  // The position messages 67 and 104 join this loop because neither answer depends on the place in
  // a chain.
  for (int32_t type : {64, 66, 67, 91, 92, 94, 97, 103, 104}) {
    auto message = CreateNetworkMessage(type);
    EXPECT_EQ(message->GetNMType(), -1) << type;
    EXPECT_FALSE(message->CanBeSaved()) << type;
  }
}

TEST(VehicleMessagesTest, SavingAMessageOfTheChainIsRefusedWithTheReason) {
  // Must exist before the save below, otherwise the error would be written before anything
  // collects it.
  banktest::FrameLines lines;
  auto message = CreateNetworkMessage(103);
  ParamArchiveSave ar(1);
  // The refusal answers 0: a save goes on without the message.
  EXPECT_EQ(SerializeNetworkMessageData(ar, 103, *message), LSOK);
  // A count of exactly 1 also catches a refusal that is reported again by a base class.
  EXPECT_EQ(lines.Count("error: lib/network/networkObject(100) : Only selected NetworkMessages can be serialized!"), 1);
}

// Every member bound in a format built for the test lies inside the size
// its message reports, so a decoder that checks bound offsets against the
// size accepts each of them.
TEST(VehicleMessagesTest, BoundMembersLieInsideTheReportedSize) {
  struct Row {
    void (*create)(NetworkMessageFormat &);
    void (*bind)(NetworkMessageFormat &);
    std::unique_ptr<NetworkMessage> message;
  };
  // The unique_ptr makes a row impossible to copy, which is why the loop below takes the rows by
  // reference.
  Row rows[] = {{NetworkMessageUpdateAirplane::CreateFormat, NetworkMessageUpdateAirplane::BindMembers,
                 std::make_unique<NetworkMessageUpdateAirplane>()},
                {NetworkMessageUpdatePositionAirplane::CreateFormat,
                 NetworkMessageUpdatePositionAirplane::BindMembers,
                 std::make_unique<NetworkMessageUpdatePositionAirplane>()},
                {NetworkMessageUpdateTankOrCar::CreateFormat, NetworkMessageUpdateTankOrCar::BindMembers,
                 std::make_unique<NetworkMessageUpdateTankOrCar>()}};
  for (Row &row : rows) {
    // A new format for each class, filled and bound here. CreateFormat has to run first, since
    // BindMembers works on the items it made.
    NetworkMessageFormat format;
    row.create(format);
    row.bind(format);
    // Offsets are counted from the NetworkMessage part of the object. They agree with GetSize,
    // which covers the whole object, as long as that part sits at the very start.
    const char *begin = reinterpret_cast<const char *>(row.message.get());
    for (int i = 0; i < format.Size(); ++i) {
      const NetworkFormatItem &item = format[i];
      ASSERT_TRUE(item.member) << item.name.Data();
      const char *member = static_cast<const char *>(item.member(*row.message));
      ASSERT_NE(member, nullptr) << item.name.Data();
      // The type of the default value stands in for the type of the bound member, so a default of
      // another type than the member would give a wrong width here. For a container this is the
      // size of the object itself, not of its elements.
      const size_t size = std::visit([](const auto &v) { return sizeof v; }, item.defaultValue);
      // Not covered by the next check: a member 4 bytes before the start with a size of 4 would
      // wrap around to an end of 0 and pass it.
      EXPECT_GE(member, begin) << item.name.Data();
      // The end of the member may equal the size. In a message of 64 bytes, a 4 byte member at
      // offset 60 ends at 64 and passes, one at offset 61 does not.
      EXPECT_LE(size_t(member - begin) + size, row.message->GetSize()) << item.name.Data();
    }
  }
}

TEST(VehicleMessagesTest, ConstructionEmptiesArraysNullsReferencesAndZeroesIds) {
  // Built directly and not through CreateNetworkMessage, so what is seen is the work of the
  // constructor and not of the format's defaults.
  NetworkMessageUpdateAirplane message;
  EXPECT_EQ(message.time, 0);
  EXPECT_EQ(message.animations.Size(), 0);
  EXPECT_EQ(message.manCargo.Size(), 0);
  EXPECT_EQ(message.cargoLocked.Size(), 0);
  EXPECT_EQ(message.supply.message, nullptr);
  EXPECT_EQ(message.weapons.message, nullptr);
  for (const NetworkId &id : {message.fireTarget, message.driver, message.effCommander, message.comFireTarget,
                              message.respawnUnit})
    EXPECT_TRUE(id == (NetworkId{0, 0}));
}

TEST(VehicleMessagesTest, DestructionReleasesOnlyItsOwnHoldOfNestedMessages) {
  // The shared_ptr takes over the factory's unique_ptr, so the use count starts at 1.
  std::shared_ptr<NetworkMessage> weapons = CreateNetworkMessage(167);
  std::shared_ptr<NetworkMessage> supply = std::make_shared<NetworkMessage>();
  {
    // Held through a pointer to the base class, so the release at the end of the block depends on
    // a virtual destructor.
    auto message = CreateNetworkMessage(103);
    As<NetworkMessageUpdateAirplane>(message).weapons.message = weapons;
    As<NetworkMessageUpdateAirplane>(message).supply.message = supply;
    As<NetworkMessageUpdateAirplane>(message).manCargo.Add(NetworkId{1, 2});
    // One hold is the local pointer, the other the message's. After the block the count must be
    // back at 1: a higher number means a leaked hold, a lower one a release too many.
    EXPECT_EQ(weapons.use_count(), 2);
  }
  EXPECT_EQ(weapons.use_count(), 1);
  EXPECT_EQ(supply.use_count(), 1);
}

// Pairs of messages equal except where a row changes the first one; the
// error above the base class's error.
TEST(VehicleMessagesTest, ErrorsAboveTheBaseError) {
  struct Row {
    const char *what;
    int32_t type;
    // Called on the first message of a pair. The casts inside the rows are static and unchecked,
    // so a row's type must fit the class its function casts to.
    void (*change)(NetworkMessage &);
    float error;
  };
  using TC = NetworkMessageUpdateTankOrCar;
  using AP = NetworkMessageUpdateAirplane;
  using PA = NetworkMessageUpdatePositionAirplane;
  // An AbsDif item costs its coefficient times the difference: 30 m of stopPosition at 0.1 give 3,
  // flaps of 2 against 0 at 100 give 200. A NotEqual item costs its coefficient once, however far
  // apart the values are, so planeState 7 against 0 gives 100 and not 700.
  const Row rows[] = {
      {"97 pilotBrake", 97, [](NetworkMessage &m) { static_cast<TC &>(m).pilotBrake = true; }, 100},
      {"97 pilotBrake and fuel 10 apart", 97,
       [](NetworkMessage &m) {
         static_cast<TC &>(m).pilotBrake = true;
         // Fuel belongs to the transport part and adds 1 for a difference of 10, which shows that
         // own and inherited errors are summed: 100 + 1.
         static_cast<TC &>(m).fuel = 10;
       },
       101},
      {"103 stopPosition 30 m apart", 103, [](NetworkMessage &m) { static_cast<AP &>(m).stopPosition = {0, 30, 0}; },
       3},
      {"103 pilotFlaps 0 vs 2", 103, [](NetworkMessage &m) { static_cast<AP &>(m).pilotFlaps = 2; }, 200},
      {"103 gearDamage", 103, [](NetworkMessage &m) { static_cast<AP &>(m).gearDamage = true; }, 100},
      {"103 pilotGear", 103, [](NetworkMessage &m) { static_cast<AP &>(m).pilotGear = true; }, 100},
      {"103 vtolMode", 103, [](NetworkMessage &m) { static_cast<AP &>(m).vtolMode = true; }, 100},
      {"103 planeState", 103, [](NetworkMessage &m) { static_cast<AP &>(m).planeState = 7; }, 100},
      {"103 stopMode", 103, [](NetworkMessage &m) { static_cast<AP &>(m).stopMode = 1; }, 100},
      {"103 stopResult", 103, [](NetworkMessage &m) { static_cast<AP &>(m).stopResult = 0; }, 100},
      {"103 an item of the transport", 103, [](NetworkMessage &m) { static_cast<AP &>(m).engineOff = true; }, 100},
      {"104 pilotSpeed 80 vs 81", 104, [](NetworkMessage &m) { static_cast<PA &>(m).pilotSpeed = 81; }, 10},
      {"104 thrustWanted 0.25 vs 0.75", 104,
       [](NetworkMessage &m) { static_cast<PA &>(m).thrustWanted = 0.75f; }, 5},
      {"104 elevatorWanted -1 vs 1", 104, [](NetworkMessage &m) { static_cast<PA &>(m).elevatorWanted = 1; }, 20},
      {"104 pilotSpeed and positions 2 m apart", 104,
       [](NetworkMessage &m) {
         static_cast<PA &>(m).pilotSpeed = 81;
         // Two metres of position add 2 to the 10 of pilotSpeed, 12 together.
         static_cast<PA &>(m).position = {2, 0, 0};
       },
       12},
  };
  for (const Row &row : rows) {
    // Both sides come from the factory with the same defaults, so an item no row touches adds
    // nothing.
    auto changed = CreateNetworkMessage(row.type), old = CreateNetworkMessage(row.type);
    // Every member compared is set on both sides.
    for (NetworkMessage *m : {changed.get(), old.get()})
      if (auto *p = dynamic_cast<PA *>(m)) {
        // The rows for 104 count on these three values: 81 against 80 at coefficient 10 gives 10,
        // 0.75 against 0.25 gives 5, and 1 against -1 gives 20.
        p->pilotSpeed = 80;
        p->thrustWanted = 0.25f;
        p->elevatorWanted = -1;
      }
    // Has to follow the presets above, which would otherwise overwrite the change.
    row.change(*changed);
    EXPECT_NEAR(changed->CalculateError(*old), row.error, Tolerance) << row.what;
    // The error must not depend on which of the two messages is asked.
    EXPECT_NEAR(old->CalculateError(*changed), row.error, Tolerance) << row.what;
    EXPECT_EQ(changed->CalculateError(*changed), 0.0f) << row.what;
  }
}

TEST(VehicleMessagesTest, TimeGrownErrorsAreTheBaseClassErrors) {
  auto a = CreateNetworkMessage(104), b = CreateNetworkMessage(104);
  // The lengths of the two vectors are added and then scaled by the time: (3 + 4) x 0.5 = 3.5.
  As<NetworkMessageUpdatePositionAirplane>(a).speed = {3, 0, 0};
  As<NetworkMessageUpdatePositionAirplane>(a).angVelocity = {0, 4, 0};
  // An own member that differs as well. The expected 3.5 leaves no room for it, so it must not
  // grow with time.
  As<NetworkMessageUpdatePositionAirplane>(a).pilotSpeed = 50;
  EXPECT_NEAR(a->CalculateErrorDt(*b, 0.5f), 3.5f, Tolerance);
  // The qualified name switches virtual dispatch off, so the base implementation runs on the same
  // object and gives the value to match.
  EXPECT_NEAR(a->CalculateErrorDt(*b, 0.5f),
              static_cast<NetworkMessageUpdatePositionVehicle &>(*a).NetworkMessageUpdatePositionVehicle::CalculateErrorDt(
                  *b, 0.5f),
              Tolerance);

  // The airplane's nested messages grow as the transport's do.
  auto p = CreateNetworkMessage(103), q = CreateNetworkMessage(103);
  // The other side keeps a null weapons message, so the difference is a nested message present on
  // one side only.
  As<NetworkMessageUpdateAirplane>(p).weapons.message = CreateNetworkMessage(167);
  // Flaps count in CalculateError but must not appear in the time grown error, or the match with
  // the transport below fails.
  As<NetworkMessageUpdateAirplane>(p).pilotFlaps = 2;
  auto t = CreateNetworkMessage(94);
  As<NetworkMessageUpdateTransport>(t).weapons.message = CreateNetworkMessage(167);
  banktest::FrameLines lines;
  // The transport may be measured against an airplane because the airplane is derived from it, and
  // both left sides hold the same kind of weapons message.
  EXPECT_NEAR(p->CalculateErrorDt(*q, 0.5f), t->CalculateErrorDt(*q, 0.5f), Tolerance);
  EXPECT_NEAR(p->CalculateErrorDt(*q, 0.5f), 100.0f, Tolerance);
}

// When the cast to the message's own class fails, the error is reported and the inherited part
// still counts. In the pair 103 and 97 the two classes are siblings, so what they share is the
// transport part.
TEST(VehicleMessagesTest, AMessageOfAnotherClassIsReportedAndMeasuredByTheBasePart) {
  struct Row {
    int32_t type, otherType;
    const char *line;
  };
  const Row rows[] = {
      {103, 94, "lib/vehicleMessages(118) : Assertion failed "
                "'dynamic_cast<const NetworkMessageUpdateAirplane *>(&other)'"},
      {97, 94, "lib/vehicleMessages(61) : Assertion failed "
               "'dynamic_cast<const NetworkMessageUpdateTankOrCar *>(&other)'"},
      {103, 97, "lib/vehicleMessages(118) : Assertion failed "
                "'dynamic_cast<const NetworkMessageUpdateAirplane *>(&other)'"},
      {104, 67, "lib/vehicleMessages(162) : Assertion failed "
                "'dynamic_cast<const NetworkMessageUpdatePositionAirplane *>(&other)'"},
  };
  for (const Row &row : rows) {
    // A new collector for each row, so the count below cannot include the report of an earlier
    // pair.
    banktest::FrameLines lines;
    auto message = CreateNetworkMessage(row.type), other = CreateNetworkMessage(row.otherType);
    // A transport item differs, and so do the message's own members.
    if (auto *t = dynamic_cast<NetworkMessageUpdateTransport *>(message.get())) t->fuel = 10;
    // Would cost 200 if it were counted, as pilotBrake would cost 100. The expected total of 1
    // therefore proves that own members are left out.
    if (auto *a = dynamic_cast<NetworkMessageUpdateAirplane *>(message.get())) a->pilotFlaps = 2;
    if (auto *c = dynamic_cast<NetworkMessageUpdateTankOrCar *>(message.get())) c->pilotBrake = true;
    if (auto *p = dynamic_cast<NetworkMessageUpdatePositionAirplane *>(message.get())) {
      // One metre costs 1, the same as the 10 of fuel in the transport rows, so one expected value
      // serves all the rows.
      p->position = {1, 0, 0};
      p->pilotSpeed = 50;
    }
    EXPECT_NEAR(message->CalculateError(*other), 1.0f, Tolerance) << row.type << " " << row.otherType;
    EXPECT_EQ(lines.Count(std::string("error: ") + row.line), 1) << row.type << " " << row.otherType;
  }
}

TEST(VehicleMessagesTest, ExtremeFlapsFromAPeerGiveAFiniteError) {
  auto a = CreateNetworkMessage(103), b = CreateNetworkMessage(103);
  // The difference is 4294967295, which does not fit into 32 bits with a sign. Subtracting as
  // int32_t would overflow, which is undefined, so the calculation has to widen first.
  As<NetworkMessageUpdateAirplane>(a).pilotFlaps = std::numeric_limits<int32_t>::min();
  As<NetworkMessageUpdateAirplane>(b).pilotFlaps = std::numeric_limits<int32_t>::max();
  const float error = a->CalculateError(*b);
  EXPECT_TRUE(std::isfinite(error));
  // 4294967295 x 100 is about 4.2949673e11, well inside the range of a float.
  EXPECT_FLOAT_EQ(error, 4.2949673e11f);
  EXPECT_FLOAT_EQ(b->CalculateError(*a), 4.2949673e11f);
}

} // namespace vehiclemessagestest
