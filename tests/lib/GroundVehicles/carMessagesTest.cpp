// The car's network messages and save game: the message types, the formats
// of 101 and 102, the errors of a car against a message and of two
// messages, the transfers between an owner and a remote car (with the
// refusals of a peer's bad messages), and the twelve saved members.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carMessages.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/GroundVehicles/carFixture.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/Vehicles/messageTransfer.hpp"

namespace carmessagestest {

using messagetest::Send;
using messagetest::Receive;
using messagetest::ErrorOf;

// NewTurret stands ahead of CfgVehicles because Front and Back derive from it. CarClass closes the
// two classes it writes, so the last append closes CfgVehicles only.
std::string Config() {
  std::string text = "class NewTurret { TURRET_KEYS; };\nclass CfgVehicles {\n";
  text += cartest::CarClass("Wheeled", "maxSpeed = 72; armor = 10; fuelCapacity = 50; transportSoldier = 1;"
                                       "class Turrets { class Front : NewTurret {}; class Back : NewTurret {}; };");
  text += "};\n";
  return text;
}

// A car whose members the tests set, and whose turret moves are recorded.
class TestCar : public Car {
public:
  using Car::Car;
  // GetMass and GetInvMass are a reciprocal pair, 1000 and 0.001, and must be changed together.
  float GetMass() const override { return 1000.0f; }
  float GetInvMass() const override { return 1.0f / 1000.0f; }
  // Records the call and then forwards to Car, so the car still behaves as usual. The counter adds
  // up over calls, while the two matrices hold only the last one.
  void MoveTurrets(const Matrix3P &oldOrientation, const Matrix3P &newOrientation) override {
    ++turretMoves;
    oldTurret = oldOrientation;
    newTurret = newOrientation;
    Car::MoveTurrets(oldOrientation, newOrientation);
  }
  // Writes the members directly, with no clamping, so a test starts from exactly the values it
  // names.
  void SetWanted(float rpm, float thrust, float turn) {
    _rpmWanted = rpm;
    _thrustWanted = thrust;
    _turnWanted = turn;
  }
  void SetScudState(float state) { _scudState = state; }
  // Every saved member off its default.
  void SetAllSaved() {
    // Each value has to differ from the one a new car holds, because a member at its default is
    // not written and the key checks would then fail. The fractions are exact in binary (0.5,
    // 0.25, 0.125), so the text loses nothing. Wanted and actual values differ, 0.5 against 0.25,
    // so that swapped keys show up.
    _thrustWanted = 0.5f;
    _thrust = 0.25f;
    _turnWanted = -0.5f;
    _turn = -0.25f;
    _turnBySpeed = 0.125f;
    _turnSpeedWanted = 0.75f;
    _scudPos = Vector3P(1, 2, 3);
    _scudSpeed = Vector3P(-1, 0.5f, 4);
    _scudState = 2.5f;
    _reverseNeeded = true;
    _reverseTimeLeft = 1.5f;
    _forwardTimeLeft = 0.5f;
  }
  // Uses EXPECT rather than ASSERT, so one run lists every member that differs. A newly saved
  // member needs a line here, in SetAllSaved and in SavedKeys.
  void ExpectSavedEqual(const TestCar &other) const {
    EXPECT_FLOAT_EQ(_thrustWanted, other._thrustWanted);
    EXPECT_FLOAT_EQ(_thrust, other._thrust);
    EXPECT_FLOAT_EQ(_turnWanted, other._turnWanted);
    EXPECT_FLOAT_EQ(_turn, other._turn);
    EXPECT_FLOAT_EQ(_turnBySpeed, other._turnBySpeed);
    EXPECT_FLOAT_EQ(_turnSpeedWanted, other._turnSpeedWanted);
    EXPECT_EQ(_scudPos, other._scudPos);
    EXPECT_EQ(_scudSpeed, other._scudSpeed);
    EXPECT_FLOAT_EQ(_scudState, other._scudState);
    EXPECT_EQ(_reverseNeeded, other._reverseNeeded);
    EXPECT_FLOAT_EQ(_reverseTimeLeft, other._reverseTimeLeft);
    EXPECT_FLOAT_EQ(_forwardTimeLeft, other._forwardTimeLeft);
  }
  // Not reset between messages; a test that counts moves sets it to 0 just before Receive.
  int turretMoves = 0;
  Matrix3P oldTurret = M3Identity, newTurret = M3Identity;
};

// The keys are the member names without the underscore. Both the round trip and the base version
// test walk this list, one expecting every key and the other none.
const char *const SavedKeys[] = {"thrustWanted", "thrust",    "turnWanted",    "turn",
                                 "turnBySpeed",  "turnSpeedWanted", "scudPos", "scudSpeed",
                                 "scudState",    "reverseNeeded",   "reverseTimeLeft", "forwardTimeLeft"};

// Whether the archive text holds the key as a value or an array.
bool HasKey(const std::string &text, const std::string &key) {
  // The "=" directly after the key keeps "thrust" from matching "thrustWanted=". The "[]=" form is
  // for array values such as the vectors.
  return text.find(key + "=") != std::string::npos || text.find(key + "[]=") != std::string::npos;
}

// Holds two cars of one type in one process, a local owner and a remote one. A test sends a
// message from the first and receives it on the second, so both ends of a transfer can be checked
// without a connection.
class CarMessagesTest : public airtest::AirTypeTest {
protected:
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    globals.Set(world, scene, {.time = 100000, .network = &network});
    UseCrew(Config());
    // Needs the config that UseCrew has just been given, since "Wheeled" is defined there.
    type = typetest::LoadType<CarType>("Wheeled");
    owner = New();
    remote = New();
    remote->SetLocal(false);
  }
  void TearDown() override {
    // The references are dropped while the test's world, scene and network are still set. Left to
    // the fixture's destructor, the cars would go only after globals.Restore(). The base TearDown
    // runs last, mirroring SetUp.
    owner = nullptr;
    remote = nullptr;
    type = nullptr;
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }
  // Also makes the fresh cars that saves are loaded into. The fuel of 50 equals the fuelCapacity
  // in Config, so the tank is full.
  Ref<TestCar> New() {
    Ref<TestCar> made = new TestCar(type, nullptr);
    made->SetFuel(50);
    return made;
  }

  entitytest::WorldDouble world;
  SceneDouble scene;
  NetworkManager network;
  Ref<CarType> type;
  Ref<TestCar> owner, remote;
  airtest::StepGlobals globals;
};

// ---- types and formats ----

TEST_F(CarMessagesTest, MessageTypesAndTheFactory) {
  EXPECT_EQ(owner->GetNMType(NMCCreate), 65);
  EXPECT_EQ(owner->GetNMType(NMCUpdateGeneric), 101);
  EXPECT_EQ(owner->GetNMType(NMCUpdatePosition), 102);
  EXPECT_EQ(owner->GetNMType(NMCUpdateDamage), 121);
  // Class 3 is not one of the classes checked above, so the answer has to be the base's. The
  // qualified call bypasses the override.
  EXPECT_EQ(owner->GetNMType(3), owner->TankOrCar::GetNMType(3));
  EXPECT_NE(dynamic_cast<NetworkMessageUpdateCar *>(CreateNetworkMessage(101).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdatePositionCar *>(CreateNetworkMessage(102).get()), nullptr);
}

// A derived format must repeat its base's items first and in the same order, then add its own.
// Base items are compared by name only, the car's own by every property.
TEST_F(CarMessagesTest, TheFormatsEndWithTheCarsItems) {
  struct Row {
    const char *name;
    NetworkDataType type;
    NetworkCompressionType compression;
    int32_t errorType;
  };
  const struct {
    int32_t type, base;
    std::vector<Row> rows;
  } formats[] = {
      {101,
       NMTUpdateTankOrCar,
       {{"plateNumber", NDTString, NCTNone, NetworkErrorType::NotEqual},
        {"scudState", NDTFloat, NCTNone, NetworkErrorType::AbsDif}}},
      {102,
       NMTUpdatePositionVehicle,
       {{"rpmWanted", NDTFloat, NCTFloat0To2, NetworkErrorType::AbsDif},
        {"thrustWanted", NDTFloat, NCTFloatM1ToP1, NetworkErrorType::AbsDif},
        {"turnWanted", NDTFloat, NCTFloatM1ToP1, NetworkErrorType::AbsDif}}},
  };
  for (const auto &f : formats) {
    SCOPED_TRACE(f.type);
    const NetworkMessageFormat *format = GetNetworkMessageFormat(f.type);
    const NetworkMessageFormat *base = GetNetworkMessageFormat(f.base);
    ASSERT_NE(format, nullptr);
    ASSERT_NE(base, nullptr);
    // Has to be an ASSERT: the loops below index both formats by these sizes and would run past
    // the end of a short one.
    ASSERT_EQ(format->Size(), base->Size() + int(f.rows.size()));
    for (int i = 0; i < base->Size(); ++i) EXPECT_STREQ((*format)[i].name.Data(), (*base)[i].name.Data());
    for (size_t i = 0; i < f.rows.size(); ++i) {
      const NetworkFormatItem &item = (*format)[base->Size() + int(i)];
      EXPECT_STREQ(item.name.Data(), f.rows[i].name);
      EXPECT_EQ(item.type, f.rows[i].type);
      EXPECT_EQ(item.compression, f.rows[i].compression);
      EXPECT_EQ(item.errorType, f.rows[i].errorType);
      // The coefficient of 10 is what the error tests below count on: a difference of 0.5 in
      // scudState weighs 5.
      EXPECT_FLOAT_EQ(item.errorCoef, 10.0f);
      EXPECT_TRUE(bool(item.member));
    }
  }
  const NetworkMessageFormat *position = GetNetworkMessageFormat(102);
  const char *const entityItems[] = {"position", "orientation", "speed", "angVelocity", "prec"};
  // The last eight items are five of the entity's followed by the car's three wishes, so the
  // entity's begin at Size() - 8.
  const int first = position->Size() - 8;
  for (int i = 0; i < 5; ++i) EXPECT_STREQ((*position)[first + i].name.Data(), entityItems[i]);
  // A new message carries the items' defaults.
  std::unique_ptr<NetworkMessage> update = CreateNetworkMessage(101);
  EXPECT_STREQ(dynamic_cast<NetworkMessageUpdateCar &>(*update).plateNumber.Data(), "XXXXXXXX");
}

// ---- errors ----

TEST_F(CarMessagesTest, TheUpdateErrorComparesPlatesWithoutCaseAndWeighsTheLauncher) {
  owner->SetPlateNumber("AB-12");
  owner->SetScudState(1.0f);
  std::unique_ptr<NetworkMessage> update = Send(*owner, 101, NMCUpdateGeneric);
  // The error of the unchanged car against its own message. Subtracting it leaves only what the
  // plate and the launcher add.
  const float base = ErrorOf(*owner, *update, 101, NMCUpdateGeneric);
  // A plate that differs counts as 1, times 10 gives 10, however many letters differ. The launcher
  // adds |1.5 - 1.0| * 10 = 5.
  const struct {
    const char *plate;
    float scud, added;
  } cases[] = {{"AB-12", 1.0f, 0.0f}, {"ab-12", 1.0f, 0.0f}, {"AB-13", 1.0f, 10.0f}, {"AB-12", 1.5f, 5.0f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.plate);
    // Both values are set in each round, so nothing carries over from the case before.
    owner->SetPlateNumber(c.plate);
    owner->SetScudState(c.scud);
    EXPECT_NEAR(ErrorOf(*owner, *update, 101, NMCUpdateGeneric) - base, c.added, 1e-4f);
    // Message against message: the same sums.
    std::unique_ptr<NetworkMessage> later = Send(*owner, 101, NMCUpdateGeneric);
    // The message's error against itself is taken off for the same reason as base above.
    EXPECT_NEAR(later->CalculateError(*update) - update->CalculateError(*update), c.added, 1e-4f);
  }
}

TEST_F(CarMessagesTest, ThePositionErrorWeighsTheThreeWantedValues) {
  owner->SetWanted(0.2f, 0.3f, 0.3f);
  std::unique_ptr<NetworkMessage> position = Send(*owner, 102, NMCUpdatePosition);
  const float base = ErrorOf(*owner, *position, 102, NMCUpdatePosition);
  owner->SetWanted(0.3f, 0.5f, 0.0f);
  // The differences are 0.1, 0.2 and 0.3, together 0.6, and times 10 that makes 6. The car has not
  // moved, so the other items cancel out with base.
  EXPECT_NEAR(ErrorOf(*owner, *position, 102, NMCUpdatePosition) - base, 6.0f, 1e-4f);
  std::unique_ptr<NetworkMessage> later = Send(*owner, 102, NMCUpdatePosition);
  EXPECT_NEAR(later->CalculateError(*position) - position->CalculateError(*position), 6.0f, 1e-4f);
}

TEST_F(CarMessagesTest, AMessageOfAnotherClassIsReportedInTheErrors) {
  std::unique_ptr<NetworkMessage> transport = CreateNetworkMessage(NMTUpdateTransport);
  {
    // Each half has its own FrameLines, so a line logged by the first call cannot satisfy the
    // second check. The returned error is ignored; only the logged line counts here.
    banktest::FrameLines lines;
    (void)ErrorOf(*owner, *transport, 101, NMCUpdateGeneric);
    EXPECT_TRUE(lines.Has("dynamic_cast<NetworkMessageUpdateCar *>(ctx.GetNetworkMessage())"));
  }
  {
    banktest::FrameLines lines;
    (void)ErrorOf(*owner, *transport, 102, NMCUpdatePosition);
    EXPECT_TRUE(lines.Has("dynamic_cast<NetworkMessageUpdatePositionCar *>(ctx.GetNetworkMessage())"));
  }
}

// ---- transfer ----

TEST_F(CarMessagesTest, ThePlateAndTheLauncherReachTheRemoteCar) {
  owner->SetPlateNumber("QK 4471");
  owner->SetScudState(2.0f);
  // The brake belongs to the tank-or-car part, so its arrival shows that the base transfer ran
  // along with the car's own items.
  owner->SetPilotBrake(true);
  int32_t code = -1;
  std::unique_ptr<NetworkMessage> update = Send(*owner, 101, NMCUpdateGeneric, &code);
  ASSERT_EQ(code, TMOK);
  EXPECT_EQ(Receive(*remote, *update, 101, NMCUpdateGeneric), TMOK);
  EXPECT_STREQ(remote->GetPlateNumber().Data(), "QK 4471");
  EXPECT_FLOAT_EQ(remote->GetScudState(), 2.0f);
  EXPECT_TRUE(remote->GetPilotBrake());
}

TEST_F(CarMessagesTest, AFailedBaseTransferLeavesTheCarsItemsUntouched) {
  // The tank-or-car's brake item of the wrong data type fails the base
  // part; the car's own items would be readable.
  using M = NetworkMessageUpdateCar;
  // Built by hand, because the factory's format would carry the right type for the brake. Only the
  // two car items are bound to message members; the type mismatch ends the transfer before the
  // brake's value matters.
  NetworkMessageFormat format;
  format.Add("pilotBrake", NDTFloat, NCTNone, 0.0f, NetworkErrorType::AbsDif, 100.0f);
  format.Add("plateNumber", NDTString, NCTNone, RString("XXXXXXXX"), NetworkErrorType::NotEqual, 10.0f);
  format.Add("scudState", NDTFloat, NCTNone, 0.0f, NetworkErrorType::AbsDif, 10.0f);
  format.SetItemOffset("plateNumber", &M::plateNumber);
  format.SetItemOffset("scudState", &M::scudState);
  M message;
  message.plateNumber = "NEW";
  message.scudState = 3.0f;
  remote->SetPlateNumber("OLD");
  NetworkMessageContext context(&message, &format, NMCUpdateGeneric, false);
  EXPECT_EQ(remote->TransferMsg(context), TMBadType);
  EXPECT_STREQ(remote->GetPlateNumber().Data(), "OLD");
  // 0 is the value the new car started with, not the 3 in the message.
  EXPECT_FLOAT_EQ(remote->GetScudState(), 0.0f);
}

TEST_F(CarMessagesTest, ThePositionMovesTheTurretsFromTheKeptOrientationAndTheWishesRoundTrip) {
  owner->SetWanted(1.5f, 0.5f, -0.25f);
  Matrix3P turned;
  // Faces along x, so the orientation that arrives differs from the one the remote car starts
  // with.
  turned.SetUpAndDirection(Vector3P(0, 1, 0), Vector3P(1, 0, 0));
  owner->SetOrientation(turned);
  owner->SetPosition(Vector3P(10, 2, 30));
  int32_t code = -1;
  std::unique_ptr<NetworkMessage> position = Send(*owner, 102, NMCUpdatePosition, &code);
  ASSERT_EQ(code, TMOK);
  // The cast to a reference throws on a wrong class, so the test fails here instead of going
  // through a null pointer.
  const auto &sent = dynamic_cast<NetworkMessageUpdatePositionCar &>(*position);
  EXPECT_FLOAT_EQ(sent.rpmWanted, 1.5f);
  EXPECT_FLOAT_EQ(sent.thrustWanted, 0.5f);
  EXPECT_FLOAT_EQ(sent.turnWanted, -0.25f);

  remote->turretMoves = 0;
  // Copied before Receive, which overwrites the orientation. The turrets must be moved from this
  // one to the one the car ends up with.
  const Matrix3P before = remote->Orientation();
  EXPECT_EQ(Receive(*remote, *position, 102, NMCUpdatePosition), TMOK);
  EXPECT_EQ(remote->Position(), Vector3P(10, 2, 30));
  EXPECT_EQ(remote->Orientation().Direction(), turned.Direction());
  EXPECT_EQ(remote->turretMoves, 1);
  EXPECT_EQ(remote->oldTurret, before);
  EXPECT_EQ(remote->newTurret, remote->Orientation());
  EXPECT_FLOAT_EQ(remote->GetRpmWanted(), 1.5f);
  EXPECT_FLOAT_EQ(remote->GetThrustWantedValue(), 0.5f);
  EXPECT_FLOAT_EQ(remote->GetTurnWanted(), -0.25f);
}

TEST_F(CarMessagesTest, APeersBadWishesAreRefusedOrClamped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Items are handled one by one. With a NaN turn, rpm 1 and thrust 0.5 are still taken and turn
  // keeps 0.2. With an infinite rpm, the old 0.3 stays, yet thrust 3 is still clamped to 1 and
  // turn 0.5 is read. Finite values out of range are clamped without a refusal: rpm 5 to 2 and -1
  // to 0, thrust -3 and turn -7 to -1.
  const struct {
    float rpm, thrust, turn;
    bool refused;
    float rpmAfter, thrustAfter, turnAfter;
  } cases[] = {
      {1.0f, 0.5f, nan, true, 1.0f, 0.5f, 0.2f},
      {inf, 3.0f, 0.5f, true, 0.3f, 1.0f, 0.5f},
      {5.0f, -3.0f, -7.0f, false, 2.0f, -1.0f, -1.0f},
      {-1.0f, 0.25f, 0.75f, false, 0.0f, 0.25f, 0.75f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rpm);
    std::unique_ptr<NetworkMessage> position = Send(*owner, 102, NMCUpdatePosition);
    auto &m = dynamic_cast<NetworkMessageUpdatePositionCar &>(*position);
    // Written into the finished message, after Send, so the values reach Receive just as the table
    // has them.
    m.rpmWanted = c.rpm;
    m.thrustWanted = c.thrust;
    m.turnWanted = c.turn;
    // Starting values that differ from those sent, so a kept value can be told from a received
    // one.
    remote->SetWanted(0.3f, 0.1f, 0.2f);
    EXPECT_EQ(Receive(*remote, *position, 102, NMCUpdatePosition) != TMOK, c.refused);
    EXPECT_FLOAT_EQ(remote->GetRpmWanted(), c.rpmAfter);
    EXPECT_FLOAT_EQ(remote->GetThrustWantedValue(), c.thrustAfter);
    EXPECT_FLOAT_EQ(remote->GetTurnWanted(), c.turnAfter);
    remote->SetStopped(false);
    // One step of 0.1 s runs on the received wishes. A NaN or infinity that got through would
    // spread into thrust, turn or position, which are checked next.
    remote->Simulate(0.1f, SimulationImportance(0));
    EXPECT_TRUE(std::isfinite(remote->GetThrustValue()));
    EXPECT_TRUE(std::isfinite(remote->GetTurn()));
    EXPECT_TRUE(remote->Position().IsFinite());
  }
  // A launcher state that is not finite is refused as well.
  std::unique_ptr<NetworkMessage> update = Send(*owner, 101, NMCUpdateGeneric);
  dynamic_cast<NetworkMessageUpdateCar &>(*update).scudState = nan;
  remote->SetScudState(1.0f);
  EXPECT_NE(Receive(*remote, *update, 101, NMCUpdateGeneric), TMOK);
  EXPECT_FLOAT_EQ(remote->GetScudState(), 1.0f);
}

// Here the message is of a base class while the format and message class are the car's. The base
// part could read such a message, so the test makes sure that the refusal comes before it.
TEST_F(CarMessagesTest, AMessageOfAnotherClassIsRefusedWithNothingRead) {
  remote->SetPlateNumber("KEEP");
  remote->SetPilotBrake(true);
  remote->SetWanted(0.3f, 0.1f, 0.2f);
  const Vector3P where = remote->Position();
  struct Case {
    int32_t messageType, formatType;
    NetworkMessageClass cls;
    const char *line;
  };
  const Case cases[] = {
      {NMTUpdateTankOrCar, 101, NMCUpdateGeneric, "dynamic_cast<NetworkMessageUpdateCar *>(ctx.GetNetworkMessage())"},
      {NMTUpdatePositionVehicle, 102, NMCUpdatePosition,
       "dynamic_cast<NetworkMessageUpdatePositionCar *>(ctx.GetNetworkMessage())"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.messageType);
    std::unique_ptr<NetworkMessage> other = CreateNetworkMessage(c.messageType);
    // Markers that would show if the base part were read: a released brake and a moved position.
    // Each cast gives null for a message of the other kind, so it is skipped there.
    if (auto *m = dynamic_cast<NetworkMessageUpdateTankOrCar *>(other.get())) m->pilotBrake = false;
    if (auto *p = dynamic_cast<NetworkMessageUpdatePositionVehicle *>(other.get())) p->position = Vector3P(5, 5, 5);
    banktest::FrameLines lines;
    EXPECT_NE(Receive(*remote, *other, c.formatType, c.cls), TMOK);
    EXPECT_TRUE(lines.Has(c.line));
  }
  // Checked once after both messages, as neither may have changed anything.
  EXPECT_STREQ(remote->GetPlateNumber().Data(), "KEEP");
  EXPECT_TRUE(remote->GetPilotBrake());
  EXPECT_EQ(remote->Position(), where);
  EXPECT_FLOAT_EQ(remote->GetThrustWantedValue(), 0.1f);
}

// ---- save game ----

TEST_F(CarMessagesTest, TheTwelveMembersRoundTripAndDefaultsWriteNothing) {
  owner->SetAllSaved();
  const std::string text = testsupport::ArchiveSaveText(*owner, 1);
  for (const char *key : SavedKeys) EXPECT_TRUE(HasKey(text, key)) << key;
  Ref<TestCar> loaded = New();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  owner->ExpectSavedEqual(*loaded);

  // A new car has its members at their defaults, so none of the keys may appear.
  const std::string defaults = testsupport::ArchiveSaveText(*New(), 1);
  for (const char *key : SavedKeys) EXPECT_FALSE(HasKey(defaults, key)) << key;

  // A save without the launcher state loads 0.
  std::string without = text;
  const size_t at = without.find("scudState=");
  ASSERT_NE(at, std::string::npos);
  // Cuts from the key through its semicolon; the + 1 takes the semicolon along, leaving no empty
  // statement.
  without.erase(at, without.find(';', at) + 1 - at);
  loaded = New();
  // Set off 0 first, so that the 0 below must come from the load and not from a new car.
  loaded->SetScudState(3.0f);
  ASSERT_EQ(testsupport::ArchiveLoadText(without, *loaded), LSOK);
  EXPECT_FLOAT_EQ(loaded->GetScudState(), 0.0f);
  // The missing key affects its own member only: thrust still loads the saved 0.25.
  EXPECT_FLOAT_EQ(loaded->GetThrustValue(), 0.25f);
}

TEST_F(CarMessagesTest, AnArchiveOfTheBaseVersionKeepsTheCarsMembers) {
  owner->SetAllSaved();
  // With this version the car's own keys are not written, and on loading its members stay as they
  // were: the launcher keeps 0.75 and thrust the new car's 0.
  const std::string text = testsupport::ArchiveSaveText(*owner, 0x10005);
  for (const char *key : SavedKeys) EXPECT_FALSE(HasKey(text, key)) << key;
  Ref<TestCar> loaded = New();
  loaded->SetScudState(0.75f);
  // Switched on so that the load has something to change; finding the engine off afterwards shows
  // that the base part was read.
  loaded->SetEngineOff(false);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_TRUE(loaded->IsEngineOff());
  EXPECT_FLOAT_EQ(loaded->GetScudState(), 0.75f);
  EXPECT_FLOAT_EQ(loaded->GetThrustValue(), 0.0f);
}

TEST_F(CarMessagesTest, FailuresLogTheirStatement) {
  owner->SetAllSaved();
  const std::string text = testsupport::ArchiveSaveText(*owner, 1);
  {
    // A value that is not a number fails its statement.
    std::string bad = text;
    const size_t at = bad.find("thrust=");
    ASSERT_NE(at, std::string::npos);
    // Stops short of the semicolon, so the statement stays well formed and only its value is bad.
    // 1e999 is beyond the range of both float and double.
    bad.replace(at, bad.find(';', at) - at, "thrust=1e999");
    banktest::FrameLines lines;
    Ref<TestCar> loaded = New();
    EXPECT_NE(testsupport::ArchiveLoadText(bad, *loaded), LSOK);
    // The expected line holds the statement's own source text, so a change to its arguments in the
    // car's Serialize has to be repeated here.
    EXPECT_TRUE(lines.Has("Error in statement: ar.Serialize(\"thrust\", _thrust, 1, 0)"));
    EXPECT_FLOAT_EQ(loaded->GetThrustValue(), 0.0f);
  }
  {
    // A crewed vehicle's key held as a class fails the base part.
    std::string bad = text;
    const size_t at = bad.find("engineOff=");
    ASSERT_NE(at, std::string::npos);
    // The + 1 replaces the semicolon too, since the class brings its own. The failure is then
    // expected under the car's call to its base, not under a key of the car.
    bad.replace(at, bad.find(';', at) + 1 - at, "class engineOff {};");
    banktest::FrameLines lines;
    Ref<TestCar> loaded = New();
    EXPECT_NE(testsupport::ArchiveLoadText(bad, *loaded), LSOK);
    EXPECT_TRUE(lines.Has("Error in statement: base::Serialize(ar)"));
  }
}

} // namespace carmessagestest
