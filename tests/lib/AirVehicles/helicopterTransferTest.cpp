// The helicopter's state in saved games and on the network: the archive
// keys of the helicopter and the AI helicopter with their defaults, the
// creation, update and position message types and formats, round trips
// from an owner copy to a remote copy, the errors message against message
// and helicopter against message, and what a remote copy refuses from a
// peer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Entities/entityActivity.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterTransfer.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/Vehicles/messageTransfer.hpp"

namespace {

using messagetest::Send;
using messagetest::Receive;
using messagetest::ErrorOf;

// VEHICLE_KEYS stands inside a raw string, where the preprocessor expands nothing, so the text
// reaches UseCrew with that word still in it. Truck inherits from HeliBase and replaces only the
// simulation, which gives the tests a crewed type that is no helicopter.
const char *const HeliXferConfig = R"(
class CfgVehicles {
  class HeliBase { scope = 2; simulation = "helicopter"; VEHICLE_KEYS; };
  class Heli : HeliBase { maxSpeed = 300; gearRetracting = 1; mainRotorSpeed = 1; backRotorSpeed = 1; };
  class Truck : HeliBase { simulation = "car"; };
};
)";

// The tests put these two into messages and members to stand for a number no helicopter can use.
// NaN compares unequal even to itself, so a refused NaN is checked by the old value still being
// there or by std::isfinite, not by comparing with NaN.
constexpr float HeliXferInf = std::numeric_limits<float>::infinity();
constexpr float HeliXferNaN = std::numeric_limits<float>::quiet_NaN();

// An activity whose save fails, so that the entity part fails.
class HeliXferFailingActivity : public EntityActivity {
public:
  // The type info is a function-local static, so the returned reference stays valid and is the
  // same object for all activities of this class.
  const ActivityClassTypeInfo &GetTypeInfo() const override {
    static const ActivityClassTypeInfo type("HeliXferTestFailing");
    return type;
  }
  bool Simulate(Entity *, float, int32_t) override { return true; }
  // Fails at once and leaves the archive untouched. The code LSStructure is what the failing save
  // must hand back through the helicopter's own Serialize.
  LSError Serialize(ParamArchive &) override { return LSStructure; }
};

// An AI helicopter open to the test; the orientations its turrets are told
// of are recorded.
class XferHeli : public HelicopterAuto {
public:
  using HelicopterAuto::HelicopterAuto;
  // The call is recorded first and then passed on, so the turrets still turn as they do in the
  // base class.
  void MoveTurrets(const Matrix3P &oldOrientation, const Matrix3P &newOrientation) override {
    turns.push_back({oldOrientation, newOrientation});
    HelicopterAuto::MoveTurrets(oldOrientation, newOrientation);
  }
  // The new activity goes straight into a Ref, so the helicopter's list shares ownership and the
  // test has nothing to free.
  void FailActivities() { _activities.Add(Ref<EntityActivity>(new HeliXferFailingActivity())); }
  // Holds copies, not references: the orientations passed to MoveTurrets may change or go away
  // after the call, while the test reads them later.
  struct Turn {
    Matrix3P from, to;
  };
  // In call order, one entry for each MoveTurrets call, so the size also tells how often the
  // turrets were told to turn.
  std::vector<Turn> turns;
  using HelicopterAuto::_backRotor;
  using HelicopterAuto::_backRotorWanted;
  using HelicopterAuto::_bankWanted;
  using HelicopterAuto::_cyclicAside;
  using HelicopterAuto::_cyclicAsideWanted;
  using HelicopterAuto::_cyclicForward;
  using HelicopterAuto::_cyclicForwardWanted;
  using HelicopterAuto::_defPilotHeight;
  using HelicopterAuto::_diveWanted;
  using HelicopterAuto::_gearsUp;
  using HelicopterAuto::_hoveringAutopilot;
  using HelicopterAuto::_mainRotor;
  using HelicopterAuto::_mainRotorWanted;
  using HelicopterAuto::_pilotDirHelper;
  using HelicopterAuto::_pilotDive;
  using HelicopterAuto::_pilotGear;
  using HelicopterAuto::_pilotHeading;
  using HelicopterAuto::_pilotHeight;
  using HelicopterAuto::_pilotHeightHelper;
  using HelicopterAuto::_pilotSpeed;
  using HelicopterAuto::_pilotSpeedHelper;
  using HelicopterAuto::_rotorDive;
  using HelicopterAuto::_rotorDiveWanted;
  using HelicopterAuto::_rotorPosition;
  using HelicopterAuto::_rotorSpeed;
  using HelicopterAuto::_rotorSpeedWanted;
  using HelicopterAuto::_state;
  using HelicopterAuto::_stopMode;
  using HelicopterAuto::_stopPosition;
  using HelicopterAuto::_stopResult;
};

// The client state of the session, set by the test.
class HeliXferNetwork : public NetworkManager {
public:
  // Reads the field at the time of the call, so a test sets clientState before it hands a message
  // to the receiver.
  int32_t GetClientState() const override { return clientState; }
  // At 10 a message that is not initial leaves the rotor's current values alone. Tests that want
  // the rotor to follow at once set 3 or 7.
  int32_t clientState = 10;
};

// A world whose network creations make a helicopter for the type "Heli"
// and a plain crewed vehicle for any other.
class HeliXferWorld : public entitytest::WorldDouble {
public:
  // Only the type name decides; the other two arguments are ignored. "Truck" gives a Transport
  // that is not a HelicopterAuto, which is how a creation message of the wrong entity class is
  // played through. Both type pointers must be set before the first creation.
  Ref<Entity> NewNonAIVehicleWithID(const char *typeName, const char *, bool) override {
    if (std::string(typeName) == "Heli") return Ref<Entity>(new XferHeli(heli, nullptr, true));
    return Ref<Entity>(new Transport(other, nullptr, true));
  }
  // Plain pointers that own nothing: the fixture's Refs keep both types alive and are released
  // only after the world is gone.
  HelicopterType *heli = nullptr;
  TransportType *other = nullptr;
};

// Gives a test its own world, network and types. The world and the network are reached through
// globals, so the previous ones are saved in SetUp and put back in TearDown; otherwise a later
// test would work on destroyed objects.
class HelicopterTransferTest : public airtest::AirTypeTest {
protected:
  // The order matters: the world and the network are installed first, then the configuration, and
  // only then are the types loaded, since they are looked up in it by class name. The world gets
  // its type pointers last, when the types exist.
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    world.emplace();
    savedWorld = GWorld;
    GWorld = &*world;
    savedNetwork = NetworkManager::SetInstance(&network);
    UseCrew(HeliXferConfig);
    type = typetest::LoadType<HelicopterType>("Heli");
    truck = Make("Truck");
    world->heli = type;
    world->other = truck;
  }
  void TearDown() override {
    // The fixture's own references to the helicopters go first, while the world, the types and the
    // network are still there for their destructors.
    made.clear();
    // The world's lists hold the created helicopters: they go before the
    // types and the configuration.
    GWorld = savedWorld;
    // Emptying the optional destroys the world at this point, after GWorld has stopped pointing to
    // it and before the types are released. Left to the fixture's destructor, it would outlive the
    // base class's teardown.
    world.reset();
    type = nullptr;
    truck = nullptr;
    NetworkManager::SetInstance(savedNetwork);
    airtest::AirTypeTest::TearDown();
  }
  // The returned plain pointer stays valid until TearDown because the list of made helicopters
  // keeps a reference; callers must not delete it. With remote set, the helicopter is marked as
  // not local, which makes it the receiving copy of a transfer.
  XferHeli *New(bool remote = false) {
    Ref<XferHeli> heli = new XferHeli(type, nullptr, true);
    if (remote) heli->SetLocal(false);
    made.push_back(heli);
    return heli;
  }
  // The names of a format's items from the index on.
  static std::vector<std::string> ItemsFrom(const NetworkMessageFormat &format, int from) {
    // With the size of the base format as start, the result is just what the derived format
    // appends; a start at or past the end gives an empty list.
    std::vector<std::string> names;
    for (int i = from; i < format.Size(); ++i) names.push_back(format[i].name.Data());
    return names;
  }
  // Whether an archive text holds the key.
  static bool Holds(const std::string &text, const std::string &key) {
    // The key must follow a separator and be followed directly by "=" or "[]=". So "rotorSpeed" is
    // not found in "rotorSpeedWanted=", nor "pilotHeight" in "_pilotHeight=". The form with
    // brackets is for array values. A key at the very start of the text, with no character before
    // it, is not found.
    for (const char *before : {"\n", ";", " ", "\t"})
      if (text.find(before + key + "=") != std::string::npos || text.find(before + key + "[]=") != std::string::npos)
        return true;
    return false;
  }
  // The text with the key's value statement replaced by a class of the
  // same name, which fails the key's transfer.
  static std::string AsClass(std::string text, const std::string &key) {
    // The search includes the line break or tab in front, so that a key which merely ends with the
    // same letters is not taken. The first match is the one replaced.
    size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) at = text.find("\t" + key + "=");
    EXPECT_NE(at, std::string::npos) << key << " in\n" << text;
    // EXPECT_NE reports but goes on, so the missing key has to be caught here: the increment below
    // would wrap npos round to 0 and the replacement would hit the start of the text.
    if (at == std::string::npos) return text;
    // Steps over the separator, which stays in the text.
    ++at;
    const size_t end = text.find(';', at);
    // The range ends before the semicolon, which then closes the class: "rotorSpeed=0.3;" becomes
    // "class rotorSpeed {};".
    text.replace(at, end - at, "class " + key + " {}");
    return text;
  }

  // An optional, so that the world is built in SetUp after the base fixture is ready and destroyed
  // in TearDown at a chosen moment.
  std::optional<HeliXferWorld> world;
  HeliXferNetwork network;
  Ref<HelicopterType> type;
  Ref<crewtest::OpenTransportType> truck;
  // Owns what New hands out, for the length of one test.
  std::vector<Ref<XferHeli>> made;

private:
  // The global world before SetUp, put back in TearDown.
  World *savedWorld = nullptr;
  NetworkManager *savedNetwork = nullptr;
};

// Every saved member at a value other than its default.
void HeliXferSetEveryKey(XferHeli &heli) {
  // The float members below get values that differ from one another, so two members stored under
  // each other's keys would show up after the load. A new saved member needs a line here and a
  // check in the round trip test.
  heli._rotorPosition = 0.25f;
  heli._rotorSpeed = 0.3f;
  heli._rotorSpeedWanted = 0.4f;
  heli._backRotor = 0.1f;
  heli._backRotorWanted = 0.15f;
  heli._mainRotor = 0.2f;
  heli._mainRotorWanted = 0.35f;
  heli._cyclicForward = -0.1f;
  heli._cyclicForwardWanted = -0.2f;
  heli._cyclicAside = 0.05f;
  heli._cyclicAsideWanted = 0.06f;
  heli._rotorDive = 0.07f;
  heli._rotorDiveWanted = 0.08f;
  heli._gearsUp = 0.75f;
  // False, because the archive's default for this key is true.
  heli._pilotGear = false;
  heli._defPilotHeight = 120;
  heli._pilotHeight = 33;
  // Three different components, so a mix-up of axes would be seen.
  heli._pilotSpeed = Vector3P(1, 2, 3);
  heli._stopPosition = Vector3P(10, 20, 30);
  heli._stopMode = SMGetIn;
  heli._stopResult = SPFound;
  // Neither AutopilotFar, which a new helicopter starts with, nor AutopilotNear, which a missing
  // key loads, so the loaded value can only come from the text.
  heli._state = AutopilotAlign;
  heli._hoveringAutopilot = true;
}

// ---- save and load ----

TEST_F(HelicopterTransferTest, EverySavedKeyRoundTripsAndTheStateIsSavedByName) {
  XferHeli *heli = New();
  HeliXferSetEveryKey(*heli);
  const std::string text = testsupport::ArchiveSaveText(*heli, 20);
  // The state is stored as a name from the enum's table and not as a number, so renaming an entry
  // there would make older texts load the default.
  EXPECT_NE(text.find("state=\"ALIGN\""), std::string::npos) << text;
  for (const char *key : {"_pilotHeight", "_pilotSpeed", "_stopPosition", "defPilotHeight"})
    EXPECT_TRUE(Holds(text, key)) << key << " in\n" << text;
  // A second, fresh helicopter takes the load, so nothing can pass by having kept the first one's
  // values.
  XferHeli *loaded = New();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  // The floats are compared exactly: the text must carry enough digits to give back the same
  // float, not just one close to it.
  EXPECT_EQ(loaded->_rotorPosition, 0.25f);
  EXPECT_EQ(loaded->_rotorSpeed, 0.3f);
  EXPECT_EQ(loaded->_rotorSpeedWanted, 0.4f);
  EXPECT_EQ(loaded->_backRotor, 0.1f);
  EXPECT_EQ(loaded->_backRotorWanted, 0.15f);
  EXPECT_EQ(loaded->_mainRotor, 0.2f);
  EXPECT_EQ(loaded->_mainRotorWanted, 0.35f);
  EXPECT_EQ(loaded->_cyclicForward, -0.1f);
  EXPECT_EQ(loaded->_cyclicForwardWanted, -0.2f);
  EXPECT_EQ(loaded->_cyclicAside, 0.05f);
  EXPECT_EQ(loaded->_cyclicAsideWanted, 0.06f);
  EXPECT_EQ(loaded->_rotorDive, 0.07f);
  EXPECT_EQ(loaded->_rotorDiveWanted, 0.08f);
  EXPECT_EQ(loaded->_gearsUp, 0.75f);
  EXPECT_FALSE(loaded->_pilotGear);
  EXPECT_EQ(loaded->_defPilotHeight, 120);
  EXPECT_EQ(loaded->_pilotHeight, 33);
  EXPECT_EQ(loaded->_pilotSpeed.Y(), 2);
  EXPECT_EQ(loaded->_pilotSpeed.Z(), 3);
  EXPECT_EQ(loaded->_stopPosition.X(), 10);
  EXPECT_EQ(loaded->_stopPosition.Z(), 30);
  EXPECT_EQ(loaded->_stopMode, SMGetIn);
  EXPECT_EQ(loaded->_stopResult, SPFound);
  EXPECT_EQ(loaded->_state, AutopilotAlign);
  EXPECT_TRUE(loaded->_hoveringAutopilot);
}

TEST_F(HelicopterTransferTest, MissingKeysLoadTheirDefaults) {
  // A helicopter at every default saves none of these keys.
  XferHeli *defaults = New();
  // These three are set by hand because the archive's default is not simply the value a new
  // helicopter has. The state, for instance, starts as AutopilotFar but defaults to AutopilotNear
  // in the archive.
  defaults->_rotorSpeed = 1;
  defaults->_rotorSpeedWanted = 1;
  defaults->_state = AutopilotNear;
  // A value equal to its key's default is left out of the text, which the checks below rely on.
  const std::string text = testsupport::ArchiveSaveText(*defaults, 20);
  for (const char *key : {"rotorSpeed", "rotorSpeedWanted", "pilotGear", "_pilotHeight", "defPilotHeight", "state",
                          "stopMode", "stopResult", "hoveringAutopilot"})
    EXPECT_FALSE(Holds(text, key)) << key << " in\n" << text;
  XferHeli *loaded = New();
  // The target starts away from the defaults. A load that merely skipped a missing key would leave
  // the rotor speed at 0.3 and not bring it to 1.
  HeliXferSetEveryKey(*loaded);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->_rotorSpeed, 1);
  EXPECT_EQ(loaded->_rotorSpeedWanted, 1);
  EXPECT_TRUE(loaded->_pilotGear);
  EXPECT_EQ(loaded->_pilotHeight, 2.5f);
  EXPECT_EQ(loaded->_defPilotHeight, 50);
  EXPECT_EQ(loaded->_state, AutopilotNear);
  EXPECT_EQ(loaded->_stopMode, SMNone);
  EXPECT_EQ(loaded->_stopResult, SPNotReady);
  EXPECT_FALSE(loaded->_hoveringAutopilot);
  EXPECT_EQ(loaded->_mainRotor, 0);
  EXPECT_EQ(loaded->_gearsUp, 0);

  // A state name the table does not know loads the default too.
  XferHeli *named = New();
  // Must not be AutopilotNear: being the default, that would not be written and there would be no
  // name to replace.
  named->_state = AutopilotAlign;
  std::string unknown = testsupport::ArchiveSaveText(*named, 20);
  const size_t at = unknown.find("\"ALIGN\"");
  ASSERT_NE(at, std::string::npos) << unknown;
  // Seven characters: the five letters of ALIGN and its two quotes.
  unknown.replace(at, 7, "\"SIDEWAYS\"");
  XferHeli *odd = New();
  // A third state, neither the one saved nor the default, shows that the load really writes the
  // member when it meets the unknown name, and still reports LSOK.
  odd->_state = AutopilotBrake;
  EXPECT_EQ(testsupport::ArchiveLoadText(unknown, *odd), LSOK);
  EXPECT_EQ(odd->_state, AutopilotNear);
}

TEST_F(HelicopterTransferTest, AStatusArchiveKeepsOnlyTheBaseState) {
  XferHeli *heli = New();
  // With the members away from their defaults, a key absent from the text was skipped on purpose
  // and not dropped for being at its default.
  HeliXferSetEveryKey(*heli);
  const std::string text = testsupport::ArchiveSaveText(*heli, 0x10005);
  for (const char *key : {"rotorPosition", "rotorSpeed", "mainRotorWanted", "cyclicAside", "gearsUp", "pilotGear",
                          "defPilotHeight", "_pilotHeight", "_pilotSpeed", "_stopPosition", "stopMode", "state",
                          "hoveringAutopilot"})
    EXPECT_FALSE(Holds(text, key)) << key << " in\n" << text;
  // Loading it leaves the helicopter's own state alone.
  XferHeli *loaded = New();
  HeliXferSetEveryKey(*loaded);
  // Differs both from the source's 0.3 and from the archive default of 1, so either kind of
  // overwrite would be noticed.
  loaded->_rotorSpeed = 0.9f;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_EQ(loaded->_rotorSpeed, 0.9f);
  EXPECT_EQ(loaded->_state, AutopilotAlign);
}

TEST_F(HelicopterTransferTest, AFailingKeyIsNamedAndEndsTheLoad) {
  XferHeli *heli = New();
  HeliXferSetEveryKey(*heli);
  const std::string text = testsupport::ArchiveSaveText(*heli, 20);
  // The statement is the source text of the call that failed, default value included. Changing a
  // key, a default such as 2.5 or the form of the call in the helicopter's Serialize changes the
  // expected text here.
  struct Case {
    const char *key;
    const char *statement;
  } cases[] = {
      {"rotorSpeed", "Error in statement: ar.Serialize(\"rotorSpeed\", _rotorSpeed, 1, 1)"},
      {"pilotGear", "Error in statement: ar.Serialize(\"pilotGear\", _pilotGear, 1, true)"},
      {"_pilotHeight", "Error in statement: ar.Serialize(\"_pilotHeight\", _pilotHeight, 1, 2.5)"},
      {"state", "Error in statement: ar.SerializeEnum(\"state\", _state, 1, AutopilotNear)"},
  };
  for (const Case &c : cases) {
    // The captured lines add up over the test, so they are cleared to let the count of 1 below
    // belong to this key alone.
    lines.lines.clear();
    XferHeli *loaded = New();
    // The key now names a class where a value is expected, which makes its transfer fail and ends
    // the load with an error.
    EXPECT_NE(testsupport::ArchiveLoadFirstPass(AsClass(text, c.key), *loaded), LSOK) << c.key;
    EXPECT_EQ(Lines(c.statement), 1) << c.key;
  }
  // The keys after a failing one are not read.
  XferHeli *stopped = New();
  EXPECT_NE(testsupport::ArchiveLoadFirstPass(AsClass(text, "rotorSpeed"), *stopped), LSOK);
  // The text holds 0.35 for this key and ALIGN for the state. That both members still have their
  // starting values shows that the load stopped at rotorSpeed, which is read before them.
  EXPECT_EQ(stopped->_mainRotorWanted, 0);
  EXPECT_EQ(stopped->_state, AutopilotFar);

  // The crewed vehicle's failure is named by both helicopter classes and
  // nothing of their own is written.
  XferHeli *failing = New();
  failing->FailActivities();
  lines.lines.clear();
  // The archive is used directly here because the test needs the return code of Serialize.
  ParamArchiveSave ar(20);
  EXPECT_EQ(failing->Serialize(ar), LSStructure);
  // One report from each of the two helicopter classes as the error passes up through them;
  // classes further down may add their own, so the count is a lower bound.
  EXPECT_GE(Lines("Error in statement: base::Serialize(ar)"), 2);
  EXPECT_EQ(Lines("rotorSpeed"), 0);
}

// ---- types and formats ----

TEST_F(HelicopterTransferTest, MessageTypesAndDataClasses) {
  XferHeli *heli = New();
  // These numbers tie three things together: what the helicopter answers for a message class, what
  // CreateNetworkMessage builds and which format is looked up. They have to agree, or a message
  // would be read with another one's layout.
  EXPECT_EQ(heli->GetNMType(NMCCreate), 123);
  EXPECT_EQ(heli->GetNMType(NMCUpdateGeneric), 105);
  EXPECT_EQ(heli->GetNMType(NMCUpdatePosition), 106);
  EXPECT_EQ(heli->GetNMType(NMCUpdateDamage), 121);
  EXPECT_EQ(NetworkMessageCreateHelicopter().GetNMType(), 123);
  // The update message object does not know its number and answers -1. The 105 comes from the
  // helicopter, and the tests pass it along explicitly.
  EXPECT_EQ(NetworkMessageUpdateHelicopter().GetNMType(), -1);
  // The created message is a temporary that lives to the end of the statement, so the pointer is
  // only tested against null and not kept.
  EXPECT_NE(dynamic_cast<NetworkMessageCreateHelicopter *>(CreateNetworkMessage(123).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdateHelicopter *>(CreateNetworkMessage(105).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdatePositionHelicopter *>(CreateNetworkMessage(106).get()), nullptr);
  // The helicopter's update extends the transport's update, so its number has to count as one of
  // the transport updates too.
  EXPECT_TRUE(IsUpdateTransport(heli->GetNMType(NMCUpdateGeneric)));
  // Each class's size covers its own members.
  EXPECT_EQ(CreateNetworkMessage(105)->GetSize(), sizeof(NetworkMessageUpdateHelicopter));
  // A message class that did not override GetSize would answer with its base's size and fail here.
  EXPECT_EQ(CreateNetworkMessage(106)->GetSize(), sizeof(NetworkMessageUpdatePositionHelicopter));
  EXPECT_EQ(CreateNetworkMessage(123)->GetSize(), sizeof(NetworkMessageCreateHelicopter));
  // The update's defaults come from its format.
  auto update = CreateNetworkMessage(105);
  // Casting to a reference throws on a wrong class, so the test ends there and does not read
  // members that do not exist. The reference is valid as long as the message it points into.
  const auto &u = dynamic_cast<NetworkMessageUpdateHelicopter &>(*update);
  EXPECT_EQ(u.stopResult, 2);
  EXPECT_TRUE(u.pilotHeightHelper);
  EXPECT_TRUE(u.pilotDirHelper);
  EXPECT_FALSE(u.pilotSpeedHelper);
  EXPECT_EQ(u.lock, 1);
}

TEST_F(HelicopterTransferTest, FormatsAppendTheHelicoptersItemsToTheBases) {
  using namespace NetworkErrorType;
  const NetworkMessageFormat &base = *GetNetworkMessageFormat(94);
  const NetworkMessageFormat &update = *GetNetworkMessageFormat(105);
  // ASSERT, because the loops below index the format by the base's size plus up to 11.
  ASSERT_EQ(update.Size(), base.Size() + 12);
  // The base's items come first and in the same order, so the helicopter's own start exactly at
  // the base's size.
  for (int i = 0; i < base.Size(); ++i) EXPECT_STREQ(update[i].name.Data(), base[i].name.Data());
  // The coefficient weighs the item's error: with AbsDif it multiplies the difference, with
  // NotEqual it is added once when the values differ. A height off by 2 gives 2 * 10 = 20; a stop
  // position 30 away gives 30 * 0.1 = 3. The expected errors in UpdateErrorsWeighEachItem follow
  // from these rows and must be changed with them.
  struct Row {
    const char *name;
    NetworkDataType type;
    NetworkCompressionType compression;
    int32_t errorType;
    float coef;
  };
  const Row rows[] = {
      {"rotorSpeedWanted", NDTFloat, NCTFloat0To1, AbsDif, 10},
      {"state", NDTInteger, NCTSmallUnsigned, NotEqual, 100},
      {"pilotHeight", NDTFloat, NCTNone, AbsDif, 10},
      {"pilotSpeed", NDTVector, NCTNone, AbsDif, 1},
      {"stopMode", NDTInteger, NCTSmallUnsigned, NotEqual, 100},
      {"stopResult", NDTInteger, NCTSmallUnsigned, NotEqual, 100},
      {"stopPosition", NDTVector, NCTNone, AbsDif, 0.1f},
      {"pilotSpeedHelper", NDTBool, NCTNone, NotEqual, 10},
      {"pilotHeightHelper", NDTBool, NCTNone, NotEqual, 10},
      {"pilotDirHelper", NDTBool, NCTNone, NotEqual, 10},
      {"pilotGear", NDTBool, NCTNone, NotEqual, 100},
      {"hoveringAutopilot", NDTBool, NCTNone, NotEqual, 100},
  };
  // Order counts: the row index is also the item's place behind the base's items.
  for (int i = 0; i < 12; ++i) {
    const NetworkFormatItem &item = update[base.Size() + i];
    EXPECT_STREQ(item.name.Data(), rows[i].name);
    EXPECT_EQ(item.type, rows[i].type) << rows[i].name;
    EXPECT_EQ(item.compression, rows[i].compression) << rows[i].name;
    EXPECT_EQ(item.errorType, rows[i].errorType) << rows[i].name;
    EXPECT_FLOAT_EQ(item.errorCoef, rows[i].coef) << rows[i].name;
  }
  // std::get throws when the default is held as another type, so this checks the type of the
  // default as well as its value.
  EXPECT_EQ(std::get<int32_t>(update[update.FindItem("stopResult")].defaultValue), 2);
  EXPECT_TRUE(std::get<bool>(update[update.FindItem("pilotHeightHelper")].defaultValue));
  EXPECT_TRUE(std::get<bool>(update[update.FindItem("pilotDirHelper")].defaultValue));
  // The message's default for the gear is false while the archive's is true; the two are set
  // independently.
  EXPECT_FALSE(std::get<bool>(update[update.FindItem("pilotGear")].defaultValue));

  const NetworkMessageFormat &entityPosition = *GetNetworkMessageFormat(67);
  const NetworkMessageFormat &position = *GetNetworkMessageFormat(106);
  // The position message extends the entity's position format with nine items, the pilot's and
  // rotors' wishes.
  ASSERT_EQ(position.Size(), entityPosition.Size() + 9);
  EXPECT_EQ(ItemsFrom(position, entityPosition.Size()),
            (std::vector<std::string>{"backRotorWanted", "mainRotorWanted", "cyclicForwardWanted",
                                      "cyclicAsideWanted", "rotorDiveWanted", "bankWanted", "diveWanted",
                                      "pilotHeading", "pilotDive"}));
  for (int i = entityPosition.Size(); i < position.Size(); ++i) {
    // The heading is an angle and may lie outside -1 to 1, so it has a compression of its own; the
    // other eight are packed as values from -1 to 1.
    const bool heading = position[i].name == "pilotHeading";
    EXPECT_EQ(position[i].compression, heading ? NCTFloatMostlyAngle : NCTFloatM1ToP1) << position[i].name.Data();
    EXPECT_EQ(position[i].type, NDTFloat);
    EXPECT_EQ(position[i].errorType, AbsDif);
    EXPECT_FLOAT_EQ(position[i].errorCoef, 10);
  }

  const NetworkMessageFormat &entityCreate = *GetNetworkMessageFormat(65);
  const NetworkMessageFormat &create = *GetNetworkMessageFormat(123);
  ASSERT_EQ(create.Size(), entityCreate.Size() + 1);
  EXPECT_EQ(ItemsFrom(create, entityCreate.Size()), std::vector<std::string>{"rotorSpeed"});
  EXPECT_EQ(create[entityCreate.Size()].compression, NCTFloat0To1);
  // The rotor speed in a creation message has no error weighting, unlike the wanted rotor speed in
  // the update.
  EXPECT_EQ(create[entityCreate.Size()].errorType, None);
}

// ---- round trips ----

TEST_F(HelicopterTransferTest, TheUpdateMovesThePilotsState) {
  XferHeli *owner = New();
  // Lies within 0 to 1, the range named by this item's compression.
  owner->_rotorSpeedWanted = 0.8f;
  owner->_state = AutopilotReached;
  owner->_pilotHeight = 40;
  owner->_pilotSpeed = Vector3P(1, -2, 15);
  owner->_stopMode = SMLand;
  owner->_stopResult = SPNotFound;
  owner->_stopPosition = Vector3P(100, 5, 200);
  owner->_pilotSpeedHelper = false;
  owner->_pilotHeightHelper = false;
  owner->_pilotDirHelper = false;
  owner->_pilotGear = false;
  owner->_hoveringAutopilot = true;
  int32_t sent = -1;
  auto message = Send(*owner, 105, NMCUpdateGeneric, &sent);
  EXPECT_EQ(sent, TMOK);
  const auto &m = dynamic_cast<NetworkMessageUpdateHelicopter &>(*message);
  EXPECT_EQ(m.state, AutopilotReached);
  EXPECT_EQ(m.stopMode, SMLand);

  XferHeli *remote = New(true);
  network.clientState = 10;
  // Differs from the sent wish of 0.8, so a rotor that jumped to the wish would be seen below.
  remote->_rotorSpeed = 0.1f;
  EXPECT_EQ(Receive(*remote, *message, 105, NMCUpdateGeneric), TMOK);
  EXPECT_EQ(remote->_rotorSpeedWanted, 0.8f);
  EXPECT_EQ(remote->_state, AutopilotReached);
  EXPECT_EQ(remote->_pilotHeight, 40);
  EXPECT_EQ(remote->_pilotSpeed.Z(), 15);
  EXPECT_EQ(remote->_pilotSpeed.Y(), -2);
  EXPECT_EQ(remote->_stopMode, SMLand);
  EXPECT_EQ(remote->_stopResult, SPNotFound);
  EXPECT_EQ(remote->_stopPosition.Z(), 200);
  EXPECT_FALSE(remote->_pilotSpeedHelper);
  EXPECT_FALSE(remote->_pilotHeightHelper);
  EXPECT_FALSE(remote->_pilotDirHelper);
  EXPECT_FALSE(remote->_pilotGear);
  EXPECT_TRUE(remote->_hoveringAutopilot);
  // In the game and not an initial update: the rotor keeps its speed.
  EXPECT_EQ(remote->_rotorSpeed, 0.1f);
  // An unchanged helicopter measures no error of its own against it.
  EXPECT_FLOAT_EQ(ErrorOf(*owner, *message, 105, NMCUpdateGeneric), ErrorOf(*remote, *message, 105, NMCUpdateGeneric));
}

TEST_F(HelicopterTransferTest, APositionUpdateMovesTheWishesAndTurnsTheTurrets) {
  XferHeli *owner = New();
  // In the order of the format's items. The values differ from one another, so two swapped items
  // would show; only the heading, 2.5, leaves the range from -1 to 1.
  const float wishes[9] = {0.1f, 0.2f, 0.3f, -0.4f, 0.5f, -0.6f, 0.7f, 2.5f, -0.9f};
  // Pointers to the members in the same order as the wishes. The receiver's list below must keep
  // that order, as the two are compared by index.
  float *const ownerMembers[9] = {&owner->_backRotorWanted, &owner->_mainRotorWanted, &owner->_cyclicForwardWanted,
                                  &owner->_cyclicAsideWanted, &owner->_rotorDiveWanted, &owner->_bankWanted,
                                  &owner->_diveWanted, &owner->_pilotHeading, &owner->_pilotDive};
  for (int i = 0; i < 9; ++i) *ownerMembers[i] = wishes[i];
  Matrix3P turned;
  // A turn away from the starting orientation, so that the old and the new orientation passed to
  // MoveTurrets can be told apart.
  turned.SetRotationY(0.5f);
  owner->SetTransform(Matrix4P(turned, Vector3P(100, 50, 200)));
  auto message = Send(*owner, 106, NMCUpdatePosition);

  XferHeli *remote = New(true);
  // The sent main rotor wish is 0.2. At client state 10 and without the initial flag only the wish
  // may move, so this value has to survive.
  remote->_mainRotor = 0.05f;
  EXPECT_EQ(Receive(*remote, *message, 106, NMCUpdatePosition), TMOK);
  const float *const remoteMembers[9] = {&remote->_backRotorWanted, &remote->_mainRotorWanted,
                                         &remote->_cyclicForwardWanted, &remote->_cyclicAsideWanted,
                                         &remote->_rotorDiveWanted, &remote->_bankWanted, &remote->_diveWanted,
                                         &remote->_pilotHeading, &remote->_pilotDive};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(*remoteMembers[i], wishes[i]) << i;
  EXPECT_EQ(remote->_mainRotor, 0.05f);
  // Exactly one call for one position message; ASSERT, because the entry is indexed next.
  ASSERT_EQ(remote->turns.size(), 1u);
  // The old orientation must be the one from before the message, with the helicopter still facing
  // along Z. Had the transform been changed before the old one was read, this would show the
  // turned direction.
  EXPECT_NEAR(remote->turns[0].from.Direction().Z(), 1.0f, 1e-5f);
  EXPECT_NEAR(remote->turns[0].to.Direction().X(), turned.Direction().X(), 1e-5f);
  EXPECT_NEAR(remote->turns[0].to.Direction().Z(), turned.Direction().Z(), 1e-5f);
  EXPECT_NEAR(remote->Position().X(), 100, 1e-4f);
}

TEST_F(HelicopterTransferTest, AReceiverNotYetInTheGameSnapsItsRotor) {
  // The rotor snaps when the update is initial or the client state is low enough; 7 and 8 sit on
  // either side of that limit. Snapping means copying the received wish into the current value:
  // the update message does it for the rotor speed, the position message for the main rotor.
  struct Case {
    int32_t clientState;
    bool initial;
    bool snaps;
  } cases[] = {{7, false, true}, {3, false, true}, {10, false, false}, {10, true, true}, {8, false, false}};
  XferHeli *owner = New();
  owner->_rotorSpeedWanted = 0.9f;
  owner->_mainRotorWanted = 0.6f;
  // The two messages are sent once and then received by a new remote helicopter in each case, so
  // the cases differ only in state and flag.
  auto update = Send(*owner, 105, NMCUpdateGeneric);
  auto position = Send(*owner, 106, NMCUpdatePosition);
  for (const Case &c : cases) {
    network.clientState = c.clientState;
    XferHeli *remote = New(true);
    // Unlike the wishes of 0.9 and 0.6, so the end value tells whether the rotor jumped or stayed.
    remote->_rotorSpeed = 0.2f;
    remote->_mainRotor = 0.1f;
    EXPECT_EQ(Receive(*remote, *update, 105, NMCUpdateGeneric, c.initial), TMOK);
    EXPECT_EQ(Receive(*remote, *position, 106, NMCUpdatePosition, c.initial), TMOK);
    EXPECT_EQ(remote->_rotorSpeed, c.snaps ? 0.9f : 0.2f) << c.clientState << " " << c.initial;
    EXPECT_EQ(remote->_mainRotor, c.snaps ? 0.6f : 0.1f) << c.clientState << " " << c.initial;
  }
}

TEST_F(HelicopterTransferTest, ACreationMessageMakesAHelicopterWithItsRotorSpeed) {
  XferHeli *owner = New();
  owner->_rotorSpeed = 0.75f;
  auto sent = Send(*owner, 123, NMCCreate);
  // A reference into the sent message: the changes made through it below are seen by the contexts,
  // which are built on the same object.
  auto &m = dynamic_cast<NetworkMessageCreateHelicopter &>(*sent);
  EXPECT_EQ(m.rotorSpeed, 0.75f);
  // The fields a peer would fill in are set by hand. The type name picks what the world creates,
  // here an XferHeli.
  m.type = "Heli";
  m.position = Vector3P(10, 20, 30);
  m.objectCreator = 2;
  m.objectId = 9;
  NetworkMessageContext context(sent.get(), GetNetworkMessageFormat(123), NMCCreate, false);
  // Goes through the global world, so it needs the fixture's world, whose creation method answers
  // by type name.
  Ref<Entity> created = HelicopterAuto::CreateFromMessage(context);
  auto *heli = dynamic_cast<XferHeli *>(created.GetRef());
  ASSERT_NE(heli, nullptr);
  EXPECT_EQ(heli->_rotorSpeed, 0.75f);
  // An entity made from a message belongs to the sender, so the copy must not count as local.
  EXPECT_FALSE(heli->IsLocal());
  EXPECT_NEAR(heli->Position().Y(), 20, 1e-4f);

  // A creation message of another entity class makes no helicopter.
  m.type = "Truck";
  NetworkMessageContext other(sent.get(), GetNetworkMessageFormat(123), NMCCreate, false);
  EXPECT_EQ(HelicopterAuto::CreateFromMessage(other).GetRef(), nullptr);

  // A creation rotor speed that is not finite is not taken.
  m.type = "Heli";
  m.rotorSpeed = HeliXferNaN;
  NetworkMessageContext bad(sent.get(), GetNetworkMessageFormat(123), NMCCreate, false);
  Ref<Entity> refused = HelicopterAuto::CreateFromMessage(bad);
  // The helicopter is still created when its rotor speed is refused; ASSERT, because it is
  // dereferenced next.
  ASSERT_NE(refused.GetRef(), nullptr);
  EXPECT_TRUE(std::isfinite(dynamic_cast<XferHeli &>(*refused)._rotorSpeed));
}

// ---- errors ----

struct HeliXferErrorCase {
  // Names the case in a failure report.
  const char *what;
  // The two edits must make the same change, one to a message and one to a helicopter, so that a
  // single expected value fits both ways of measuring.
  std::function<void(NetworkMessageUpdateHelicopter &)> message;
  std::function<void(XferHeli &)> heli;
  // What the change adds on top of the error measured without it, not the whole error.
  float expected;
};

TEST_F(HelicopterTransferTest, UpdateErrorsWeighEachItem) {
  const HeliXferErrorCase cases[] = {
      {"state", [](auto &m) { m.state = AutopilotAlign; }, [](XferHeli &h) { h._state = AutopilotAlign; }, 100},
      {"pilotDirHelper", [](auto &m) { m.pilotDirHelper = false; }, [](XferHeli &h) { h._pilotDirHelper = false; },
       10},
      {"pilotHeight", [](auto &m) { m.pilotHeight += 2; }, [](XferHeli &h) { h._pilotHeight += 2; }, 20},
      {"pilotSpeed", [](auto &m) { m.pilotSpeed = m.pilotSpeed + Vector3P(0, 3, 0); },
       [](XferHeli &h) { h._pilotSpeed = h._pilotSpeed + Vector3P(0, 3, 0); }, 3},
      {"stopPosition", [](auto &m) { m.stopPosition = m.stopPosition + Vector3P(30, 0, 0); },
       [](XferHeli &h) { h._stopPosition = h._stopPosition + Vector3P(30, 0, 0); }, 3},
      {"rotorSpeedWanted", [](auto &m) { m.rotorSpeedWanted += 0.5f; }, [](XferHeli &h) { h._rotorSpeedWanted += 0.5f; },
       5},
      {"stopMode", [](auto &m) { m.stopMode = SMGetOut; }, [](XferHeli &h) { h._stopMode = SMGetOut; }, 100},
      {"stopResult", [](auto &m) { m.stopResult = SPFound; }, [](XferHeli &h) { h._stopResult = SPFound; }, 100},
      {"pilotSpeedHelper", [](auto &m) { m.pilotSpeedHelper = !m.pilotSpeedHelper; },
       [](XferHeli &h) { h._pilotSpeedHelper = !h._pilotSpeedHelper; }, 10},
      {"pilotGear", [](auto &m) { m.pilotGear = !m.pilotGear; }, [](XferHeli &h) { h._pilotGear = !h._pilotGear; },
       100},
      {"hoveringAutopilot", [](auto &m) { m.hoveringAutopilot = true; },
       [](XferHeli &h) { h._hoveringAutopilot = true; }, 100},
  };
  XferHeli *heli = New();
  // A known height in the message; the copies below are given the same one.
  heli->_pilotHeight = 10;
  auto sent = Send(*heli, 105, NMCUpdateGeneric);
  const auto &original = dynamic_cast<NetworkMessageUpdateHelicopter &>(*sent);
  // The error without any change is subtracted from the results, so the checks see the changed
  // item alone, whatever the base classes contribute.
  const float messageBase = original.CalculateError(original);
  const float heliBase = ErrorOf(*heli, *sent, 105, NMCUpdateGeneric);
  for (const HeliXferErrorCase &c : cases) {
    // A copy by value, so one case's change does not reach the original or the next case.
    NetworkMessageUpdateHelicopter changed = original;
    c.message(changed);
    // Measured in both directions with the same result: a height 2 higher or 2 lower gives 20
    // either way, as the difference is taken without its sign.
    EXPECT_NEAR(changed.CalculateError(original) - messageBase, c.expected, 1e-4f) << c.what;
    EXPECT_NEAR(original.CalculateError(changed) - messageBase, c.expected, 1e-4f) << c.what;
    Ref<XferHeli> copy = New();
    // Matches the height in the sent message; otherwise the height item would add its own error to
    // the other cases.
    copy->_pilotHeight = 10;
    c.heli(*copy);
    EXPECT_NEAR(ErrorOf(*copy, *sent, 105, NMCUpdateGeneric) - heliBase, c.expected, 1e-4f) << c.what;
  }
  // Against a message of another class only the base part counts, after
  // the check's report.
  lines.lines.clear();
  NetworkMessageUpdateTransport transport;
  // Copying into the base class keeps only the transport part of the message, so the right side is
  // the base error by itself. Equality shows that the helicopter's items added nothing.
  EXPECT_FLOAT_EQ(original.CalculateError(transport), NetworkMessageUpdateTransport(original).CalculateError(transport));
  // The expected report holds the place and the exact expression of the check, so moving or
  // rewording the check means changing this text.
  EXPECT_EQ(Lines("lib/helicopterTransfer(78) : Assertion failed "
                  "'dynamic_cast<const NetworkMessageUpdateHelicopter *>(&other)'"),
            1);
}

TEST_F(HelicopterTransferTest, PositionErrorsSumTheWishesAndRepairInfiniteOnes) {
  XferHeli *heli = New();
  auto sent = Send(*heli, 106, NMCUpdatePosition);
  const auto &original = dynamic_cast<NetworkMessageUpdatePositionHelicopter &>(*sent);
  const float messageBase = original.CalculateError(original);
  const float heliBase = ErrorOf(*heli, *sent, 106, NMCUpdatePosition);

  NetworkMessageUpdatePositionHelicopter changed = original;
  changed.pilotHeading += 0.5f;
  // 0.5 * 10 = 5.
  EXPECT_NEAR(changed.CalculateError(original) - messageBase, 5, 1e-4f);
  changed.rotorDiveWanted -= 0.25f;
  // The changes add up on the same message: 5 for the heading plus 0.25 * 10 = 2.5 for the rotor
  // tilt.
  EXPECT_NEAR(changed.CalculateError(original) - messageBase, 7.5f, 1e-4f);
  heli->_pilotHeading += 0.5f;
  EXPECT_NEAR(ErrorOf(*heli, *sent, 106, NMCUpdatePosition) - heliBase, 5, 1e-4f);
  // Restores the heading so that the next measurement starts again from heliBase.
  heli->_pilotHeading -= 0.5f;

  // An infinite wish is named and counts as 1000.
  lines.lines.clear();
  heli->_pilotDive = HeliXferInf;
  const float repaired = ErrorOf(*heli, *sent, 106, NMCUpdatePosition);
  // The wish counts as 1000 against the sent 0, and 1000 * 10 gives 10000. The tolerance is wider
  // here because a float of that size has fewer digits left after the point.
  EXPECT_NEAR(repaired - heliBase, 10000, 1e-2f);
  // Measuring the error writes to the helicopter: the infinite value is replaced in the member
  // itself and not only in the sum.
  EXPECT_EQ(heli->_pilotDive, 1000);
  EXPECT_EQ(Lines("Lib/helicopter(2094) : Infinite value _pilotDive=="), 1);
  EXPECT_EQ(Lines("_finite(error)"), 0);

  // The rotor tilt wish is not repaired: the sum is not finite and fails
  // the check.
  lines.lines.clear();
  // Back to a finite value, so that the rotor tilt is the only infinite wish in the next sum.
  heli->_pilotDive = 0;
  heli->_rotorDiveWanted = HeliXferInf;
  EXPECT_FALSE(std::isfinite(ErrorOf(*heli, *sent, 106, NMCUpdatePosition)));
  EXPECT_FALSE(std::isfinite(heli->_rotorDiveWanted));
  EXPECT_EQ(Lines("Infinite value"), 0);
  EXPECT_EQ(Lines("Lib/helicopter(2114) : Assertion failed '_finite(error)'"), 1);
}

// ---- what a peer sends ----

TEST_F(HelicopterTransferTest, AMessageOfAnotherClassMovesNothingOfTheHelicoptersOwn) {
  // The message is built as one type and received with the format number of another, so the
  // receiver meets an object of a class it does not expect. The last member is the report expected
  // from the check that notices it.
  struct Case {
    int32_t messageType;
    int32_t formatType;
    NetworkMessageClass cls;
    const char *check;
  } cases[] = {
      {NMTUpdateObject, 105, NMCUpdateGeneric,
       "Lib/helicopter(1960) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdateHelicopter *>(ctx.GetNetworkMessage())'"},
      {NMTUpdateTransport, 105, NMCUpdateGeneric,
       "Lib/helicopter(1960) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdateHelicopter *>(ctx.GetNetworkMessage())'"},
      {NMTUpdatePositionVehicle, 106, NMCUpdatePosition,
       "Lib/helicopter(2004) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdatePositionHelicopter *>(ctx.GetNetworkMessage())'"},
      {NMTCreateVehicle, 123, NMCCreate,
       "Lib/helicopter(1934) : Assertion failed "
       "'dynamic_cast<NetworkMessageCreateHelicopter *>(ctx.GetNetworkMessage())'"},
  };
  // At 3 an accepted message would also snap the rotor, so the unchanged rotor values below show
  // that this step was not reached either.
  network.clientState = 3;
  for (const Case &c : cases) {
    lines.lines.clear();
    XferHeli *remote = New(true);
    remote->_pilotHeight = 12;
    remote->_rotorSpeed = 0.4f;
    remote->_mainRotor = 0.3f;
    remote->_pilotHeading = 1.5f;
    auto message = CreateNetworkMessage(c.messageType);
    // ASSERT, since the message is dereferenced on the next line.
    ASSERT_NE(message, nullptr);
    EXPECT_NE(Receive(*remote, *message, c.formatType, c.cls), TMOK) << c.messageType;
    EXPECT_EQ(Lines(c.check), 1) << c.messageType;
    EXPECT_EQ(remote->_pilotHeight, 12) << c.messageType;
    EXPECT_EQ(remote->_rotorSpeed, 0.4f) << c.messageType;
    EXPECT_EQ(remote->_mainRotor, 0.3f) << c.messageType;
    EXPECT_EQ(remote->_pilotHeading, 1.5f) << c.messageType;
    // Not set above: AutopilotFar is what a new helicopter starts with.
    EXPECT_EQ(remote->_state, AutopilotFar) << c.messageType;
  }
}

TEST_F(HelicopterTransferTest, ReceivedValuesAHelicopterCannotTakeLeaveTheirMembers) {
  XferHeli *owner = New();
  owner->_pilotHeight = 40;
  owner->_pilotSpeed = Vector3P(0, 0, 20);
  owner->_state = AutopilotBrake;
  owner->_hoveringAutopilot = true;
  auto sent = Send(*owner, 105, NMCUpdateGeneric);
  // One spoiled value per case. The check looks at the member that value was meant for, which must
  // keep what the remote helicopter had before. The integer cases lie outside the accepted range,
  // and the state is tried on both sides, with 9 and with -1.
  struct Case {
    const char *what;
    std::function<void(NetworkMessageUpdateHelicopter &)> spoil;
    std::function<bool(const XferHeli &)> unchanged;
  } cases[] = {
      {"HeliXferNaN pilotHeight", [](auto &m) { m.pilotHeight = HeliXferNaN; }, [](const XferHeli &h) { return h._pilotHeight == 5; }},
      {"state 9", [](auto &m) { m.state = 9; }, [](const XferHeli &h) { return h._state == AutopilotAlign; }},
      {"state -1", [](auto &m) { m.state = -1; }, [](const XferHeli &h) { return h._state == AutopilotAlign; }},
      {"stopMode 4", [](auto &m) { m.stopMode = 4; }, [](const XferHeli &h) { return h._stopMode == SMGetIn; }},
      {"stopResult 3", [](auto &m) { m.stopResult = 3; },
       [](const XferHeli &h) { return h._stopResult == SPFound; }},
      {"infinite rotorSpeedWanted", [](auto &m) { m.rotorSpeedWanted = HeliXferInf; },
       [](const XferHeli &h) { return h._rotorSpeedWanted == 0.5f && h._rotorSpeed == 0.5f; }},
      {"HeliXferNaN pilotSpeed", [](auto &m) { m.pilotSpeed = Vector3P(0, HeliXferNaN, 0); },
       [](const XferHeli &h) { return h._pilotSpeed.Z() == 7; }},
      {"infinite stopPosition", [](auto &m) { m.stopPosition = Vector3P(HeliXferInf, 0, 0); },
       [](const XferHeli &h) { return h._stopPosition.X() == 8; }},
  };
  // At 3 the update also copies the rotor speed wish into the rotor speed. With an infinite wish
  // refused, the copy has to use the kept 0.5, which is why that case checks both members.
  network.clientState = 3;
  for (const Case &c : cases) {
    auto message = CreateNetworkMessage(105);
    // Assigned through the helicopter's message class on both sides, so the helicopter's own
    // fields are copied along; an assignment through a base class would leave them out.
    dynamic_cast<NetworkMessageUpdateHelicopter &>(*message) = dynamic_cast<NetworkMessageUpdateHelicopter &>(*sent);
    c.spoil(dynamic_cast<NetworkMessageUpdateHelicopter &>(*message));
    XferHeli *remote = New(true);
    // These starting values differ from the ones the owner sent, for example 5 against a height of
    // 40, so a kept member can be told from a received one.
    remote->_pilotHeight = 5;
    remote->_state = AutopilotAlign;
    remote->_stopMode = SMGetIn;
    remote->_stopResult = SPFound;
    remote->_rotorSpeedWanted = 0.5f;
    remote->_pilotSpeed = Vector3P(0, 0, 7);
    remote->_stopPosition = Vector3P(8, 0, 0);
    // One refused value makes the result an error even though the remaining items are applied, so
    // an error here does not mean that nothing changed.
    EXPECT_NE(Receive(*remote, *message, 105, NMCUpdateGeneric), TMOK) << c.what;
    EXPECT_TRUE(c.unchanged(*remote)) << c.what;
    // The rest of the message is taken.
    EXPECT_TRUE(remote->_hoveringAutopilot) << c.what;
    EXPECT_TRUE(std::isfinite(remote->_rotorSpeed)) << c.what;
  }

  // A non-finite position wish is refused the same way, the others taken.
  auto position = Send(*owner, 106, NMCUpdatePosition);
  // A reference into the message, so the two edits below change what is received.
  auto &p = dynamic_cast<NetworkMessageUpdatePositionHelicopter &>(*position);
  p.mainRotorWanted = HeliXferNaN;
  p.bankWanted = 0.25f;
  XferHeli *remote = New(true);
  remote->_mainRotorWanted = 0.4f;
  EXPECT_NE(Receive(*remote, *position, 106, NMCUpdatePosition), TMOK);
  EXPECT_EQ(remote->_mainRotorWanted, 0.4f);
  // The client state is still 3 from above, so the main rotor snaps: it takes the kept wish of 0.4
  // and never sees the NaN.
  EXPECT_EQ(remote->_mainRotor, 0.4f);
  EXPECT_EQ(remote->_bankWanted, 0.25f);
}

} // namespace
