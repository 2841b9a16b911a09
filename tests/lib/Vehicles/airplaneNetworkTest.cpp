// The AI airplane on the network: its message types, round trips of the
// update and the position update from an owner copy to a remote copy, the
// owner's error against the message last sent, and what a remote copy
// refuses from a peer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "lib/Vehicles/airplane.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"
#include "tests/lib/Vehicles/airplaneFixture.hpp"

namespace {

// NaN makes every ordered comparison false, so a test of the form "below the minimum or above the
// maximum" lets it through. That is why it gets cases of its own beside the range cases.
constexpr float PlaneNetTestNaN = std::numeric_limits<float>::quiet_NaN();

// An AI airplane open to the test; the orientations its turrets are told
// of are recorded.
class PlaneNetAuto : public AirplaneAuto {
public:
  using AirplaneAuto::AirplaneAuto;
  // Records the pair first and then runs the real method, so the airplane behaves as usual and
  // `turns` has one entry for each call.
  void MoveTurrets(const Matrix3P &oldOrientation, const Matrix3P &newOrientation) override {
    turns.push_back({oldOrientation, newOrientation});
    AirplaneAuto::MoveTurrets(oldOrientation, newOrientation);
  }
  struct Turn {
    Matrix3P from, to;
  };
  std::vector<Turn> turns;
  using AirplaneAuto::_aileronWanted;
  using AirplaneAuto::_elevatorWanted;
  using AirplaneAuto::_gearDamage;
  using AirplaneAuto::_pilotBrake;
  using AirplaneAuto::_pilotFlaps;
  using AirplaneAuto::_pilotGear;
  using AirplaneAuto::_pilotSpeed;
  using AirplaneAuto::_planeState;
  using AirplaneAuto::_rudderWanted;
  using AirplaneAuto::_stopMode;
  using AirplaneAuto::_stopPosition;
  using AirplaneAuto::_stopResult;
  using AirplaneAuto::_thrustVectorWanted;
  using AirplaneAuto::_thrustWanted;
  using AirplaneAuto::_vtolMode;
};

class AirplaneNetworkTest : public airplanetest::AirplaneTest {
protected:
  // The returned raw pointer stays valid until TearDown, because `autos` holds a reference to each
  // airplane. A remote copy is the same object with its local flag taken away after construction.
  PlaneNetAuto *Auto(bool remote = false) {
    Ref<PlaneNetAuto> made = new PlaneNetAuto(Type("Flyer"), nullptr, true);
    if (remote) made->SetLocal(false);
    autos.push_back(made);
    return made;
  }
  void TearDown() override {
    // The airplanes go before the base fixture takes down what it set up for them.
    autos.clear();
    airplanetest::AirplaneTest::TearDown();
  }
  // The last context argument selects the direction: true fills the message from the object, false
  // reads it in Receive and ErrorOf. A failed transfer marks the test as failed but still returns
  // the message, so the caller goes on.
  static std::unique_ptr<NetworkMessage> Send(NetworkObject &from, int32_t type, NetworkMessageClass cls) {
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(type), cls, true);
    EXPECT_EQ(from.TransferMsg(context), TMOK);
    return message;
  }
  // Hands the result back unchecked, since several tests expect a refusal and compare it with TMOK
  // themselves.
  static int32_t Receive(NetworkObject &to, NetworkMessage &message, int32_t type, NetworkMessageClass cls) {
    NetworkMessageContext context(&message, GetNetworkMessageFormat(type), cls, false);
    return to.TransferMsg(context);
  }
  // Compares the object's present state with the values held by the message. The tests pass a
  // message the same owner sent earlier, so the result grows with what has changed since then.
  static float ErrorOf(NetworkObject &object, NetworkMessage &message, int32_t type, NetworkMessageClass cls) {
    NetworkMessageContext context(&message, GetNetworkMessageFormat(type), cls, false);
    return object.CalculateError(context);
  }
  // An owner whose every transferred item differs from its default.
  PlaneNetAuto *Owner() {
    // Each call makes a new airplane, so a case that changes one member does not affect the next
    // case.
    PlaneNetAuto *owner = Auto();
    owner->_pilotFlaps = 2;
    owner->_gearDamage = true;
    owner->_pilotGear = false;
    owner->_vtolMode = true;
    owner->_planeState = 7;
    owner->_stopMode = SMGetOut;
    owner->_stopResult = SPFound;
    owner->_stopPosition = Vector3P(300, 10, -40);
    owner->_thrustWanted = 0.8f;
    owner->_thrustVectorWanted = 0.3f;
    owner->_elevatorWanted = -0.2f;
    owner->_rudderWanted = 0.4f;
    owner->_aileronWanted = -0.6f;
    owner->_pilotBrake = 0.25f;
    owner->_pilotSpeed = 80;
    return owner;
  }

  std::vector<Ref<PlaneNetAuto>> autos;
};

TEST_F(AirplaneNetworkTest, MessageTypesByClass) {
  PlaneNetAuto *plane = Auto();
  // 103 and 104 are the type numbers the other tests pass to Send, Receive and ErrorOf together
  // with the matching class.
  EXPECT_EQ(plane->GetNMType(NMCUpdateGeneric), 103);
  EXPECT_EQ(plane->GetNMType(NMCUpdatePosition), 104);
  EXPECT_EQ(plane->GetNMType(NMCUpdateDamage), 121);
  EXPECT_EQ(plane->GetNMType(NMCCreate), 65);
}

TEST_F(AirplaneNetworkTest, TheUpdateAndThePositionUpdateMoveEveryItem) {
  PlaneNetAuto *owner = Owner();
  Matrix3P turned;
  turned.SetRotationY(0.75f);
  owner->SetTransform(Matrix4P(turned, Vector3P(500, 120, 600)));
  auto update = Send(*owner, 103, NMCUpdateGeneric);
  auto position = Send(*owner, 104, NMCUpdatePosition);

  PlaneNetAuto *remote = Auto(true);
  EXPECT_EQ(Receive(*remote, *update, 103, NMCUpdateGeneric), TMOK);
  EXPECT_EQ(remote->_pilotFlaps, 2);
  EXPECT_TRUE(remote->_gearDamage);
  EXPECT_FALSE(remote->_pilotGear);
  EXPECT_TRUE(remote->_vtolMode);
  EXPECT_EQ(remote->_planeState, 7);
  EXPECT_EQ(remote->_stopMode, SMGetOut);
  EXPECT_EQ(remote->_stopResult, SPFound);
  EXPECT_EQ(remote->_stopPosition.X(), 300);
  EXPECT_EQ(remote->_stopPosition.Z(), -40);
  // The generic update alone must not turn the turrets. They are told only when the position
  // update brings a new orientation.
  EXPECT_TRUE(remote->turns.empty());

  EXPECT_EQ(Receive(*remote, *position, 104, NMCUpdatePosition), TMOK);
  // Exact comparison is meant here: the floats must arrive unrounded.
  EXPECT_EQ(remote->_thrustWanted, 0.8f);
  EXPECT_EQ(remote->_thrustVectorWanted, 0.3f);
  EXPECT_EQ(remote->_elevatorWanted, -0.2f);
  EXPECT_EQ(remote->_rudderWanted, 0.4f);
  EXPECT_EQ(remote->_aileronWanted, -0.6f);
  EXPECT_EQ(remote->_pilotBrake, 0.25f);
  EXPECT_EQ(remote->_pilotSpeed, 80);
  // One position update gives one turn, from the remote copy's own unturned orientation, whose
  // direction has Z = 1, to the owner's orientation at 0.75 radians around Y.
  ASSERT_EQ(remote->turns.size(), 1u);
  EXPECT_NEAR(remote->turns[0].from.Direction().Z(), 1, 1e-5f);
  EXPECT_NEAR(remote->turns[0].to.Direction().X(), turned.Direction().X(), 1e-5f);
  EXPECT_NEAR(remote->turns[0].to.Direction().Z(), turned.Direction().Z(), 1e-5f);
}

TEST_F(AirplaneNetworkTest, TheOwnersErrorWeighsEachItem) {
  struct Case {
    const char *what;
    NetworkMessageClass cls;
    std::function<void(PlaneNetAuto &)> change;
    float expected;
  } cases[] = {
      {"pilotFlaps 2 to 0", NMCUpdateGeneric, [](PlaneNetAuto &p) { p._pilotFlaps = 0; }, 200},
      {"stopPosition 30 m", NMCUpdateGeneric,
       [](PlaneNetAuto &p) { p._stopPosition = p._stopPosition + Vector3P(0, 0, 30); }, 3},
      {"gearDamage", NMCUpdateGeneric, [](PlaneNetAuto &p) { p._gearDamage = false; }, 100},
      {"pilotGear", NMCUpdateGeneric, [](PlaneNetAuto &p) { p._pilotGear = true; }, 100},
      {"vtolMode", NMCUpdateGeneric, [](PlaneNetAuto &p) { p._vtolMode = false; }, 100},
      {"planeState", NMCUpdateGeneric, [](PlaneNetAuto &p) { p._planeState = 8; }, 100},
      {"stopMode", NMCUpdateGeneric, [](PlaneNetAuto &p) { p._stopMode = SMLand; }, 100},
      {"stopResult", NMCUpdateGeneric, [](PlaneNetAuto &p) { p._stopResult = SPNotFound; }, 100},
      {"pilotSpeed 80 to 81", NMCUpdatePosition, [](PlaneNetAuto &p) { p._pilotSpeed = 81; }, 10},
      {"elevatorWanted", NMCUpdatePosition, [](PlaneNetAuto &p) { p._elevatorWanted += 0.5f; }, 5},
      {"pilotBrake", NMCUpdatePosition, [](PlaneNetAuto &p) { p._pilotBrake = 0; }, 2.5f},
  };
  for (const Case &c : cases) {
    PlaneNetAuto *owner = Owner();
    const int32_t type = c.cls == NMCUpdateGeneric ? 103 : 104;
    auto sent = Send(*owner, type, c.cls);
    // The error is taken once before the change and subtracted afterwards, so whatever else
    // contributes to it drops out and only the changed item is measured.
    const float base = ErrorOf(*owner, *sent, type, c.cls);
    c.change(*owner);
    EXPECT_NEAR(ErrorOf(*owner, *sent, type, c.cls) - base, c.expected, 1e-4f) << c.what;
  }
}

// The message is built as one type but read with the airplane's format, so the cast to the
// airplane's message class gives null. The transfer must then fail and log its assertion.
TEST_F(AirplaneNetworkTest, AMessageOfAnotherClassMovesNothingOfTheAirplanesOwn) {
  struct Case {
    int32_t messageType, formatType;
    NetworkMessageClass cls;
    const char *check;
  } cases[] = {
      {NMTUpdateTransport, 103, NMCUpdateGeneric,
       "Lib/airplane(3412) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdateAirplane *>(ctx.GetNetworkMessage())'"},
      {NMTUpdatePositionVehicle, 104, NMCUpdatePosition,
       "Lib/airplane(3448) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdatePositionAirplane *>(ctx.GetNetworkMessage())'"},
  };
  for (const Case &c : cases) {
    // The assertion lines are counted for each case, so those of the case before must go first.
    lines.lines.clear();
    PlaneNetAuto *remote = Auto(true);
    // These values differ from the defaults, so a member that was reset would show up as well as
    // one that was overwritten.
    remote->_pilotFlaps = 1;
    remote->_planeState = 3;
    remote->_thrustWanted = 0.5f;
    auto message = CreateNetworkMessage(c.messageType);
    EXPECT_NE(Receive(*remote, *message, c.formatType, c.cls), TMOK) << c.messageType;
    EXPECT_EQ(Lines(c.check), 1) << c.messageType;
    EXPECT_EQ(remote->_pilotFlaps, 1);
    EXPECT_EQ(remote->_planeState, 3);
    EXPECT_EQ(remote->_thrustWanted, 0.5f);
  }
  // The owner's error against such a message counts the base part only.
  lines.lines.clear();
  PlaneNetAuto *owner = Owner();
  auto transport = CreateNetworkMessage(NMTUpdateTransport);
  (void)ErrorOf(*owner, *transport, 103, NMCUpdateGeneric);
  // The error value is ignored here. Only the single logged assertion is checked, and the text
  // given is the start of that line.
  EXPECT_EQ(Lines("Lib/airplane(3487) : Assertion failed"), 1);
}

// Each case spoils one field of an otherwise valid update. The receiver must report a failure and
// keep its old value for that field, yet still take the other items.
TEST_F(AirplaneNetworkTest, ReceivedValuesOutOfRangeOrNotFiniteLeaveTheirMembers) {
  PlaneNetAuto *owner = Owner();
  auto sent = Send(*owner, 103, NMCUpdateGeneric);
  struct Case {
    const char *what;
    std::function<void(NetworkMessageUpdateAirplane &)> spoil;
    std::function<bool(const PlaneNetAuto &)> unchanged;
  } cases[] = {
      {"planeState 40", [](auto &m) { m.planeState = 40; }, [](const PlaneNetAuto &p) { return p._planeState == 5; }},
      {"planeState -1", [](auto &m) { m.planeState = -1; }, [](const PlaneNetAuto &p) { return p._planeState == 5; }},
      {"pilotFlaps 3", [](auto &m) { m.pilotFlaps = 3; }, [](const PlaneNetAuto &p) { return p._pilotFlaps == 1; }},
      {"stopMode 4", [](auto &m) { m.stopMode = 4; }, [](const PlaneNetAuto &p) { return p._stopMode == SMLand; }},
      {"stopResult -1", [](auto &m) { m.stopResult = -1; },
       [](const PlaneNetAuto &p) { return p._stopResult == SPNotReady; }},
      {"stopPosition NaN", [](auto &m) { m.stopPosition = Vector3P(PlaneNetTestNaN, 0, 0); },
       [](const PlaneNetAuto &p) { return p._stopPosition.X() == 1; }},
  };
  for (const Case &c : cases) {
    auto message = CreateNetworkMessage(103);
    auto &m = dynamic_cast<NetworkMessageUpdateAirplane &>(*message);
    // Assigning through the derived type copies all the fields, so `sent` stays as it was for the
    // next case and only the copy is spoiled.
    m = dynamic_cast<NetworkMessageUpdateAirplane &>(*sent);
    c.spoil(m);
    PlaneNetAuto *remote = Auto(true);
    // The old values differ both from the spoiled ones and from the owner's: the state is 5 here,
    // 7 at the owner and 40 or -1 in the message. `_stopResult` is not set, so its case relies on
    // a new airplane starting at SPNotReady.
    remote->_planeState = 5;
    remote->_pilotFlaps = 1;
    remote->_stopMode = SMLand;
    remote->_stopPosition = Vector3P(1, 0, 0);
    EXPECT_NE(Receive(*remote, *message, 103, NMCUpdateGeneric), TMOK) << c.what;
    EXPECT_TRUE(c.unchanged(*remote)) << c.what;
    // The valid items are taken.
    EXPECT_TRUE(remote->_vtolMode) << c.what;
  }

  auto position = Send(*owner, 104, NMCUpdatePosition);
  auto &p = dynamic_cast<NetworkMessageUpdatePositionAirplane &>(*position);
  // Only the thrust is spoiled. The speed of 80 checked below shows that the rest of the same
  // message is still applied.
  p.thrustWanted = PlaneNetTestNaN;
  PlaneNetAuto *remote = Auto(true);
  remote->_thrustWanted = 0.1f;
  EXPECT_NE(Receive(*remote, *position, 104, NMCUpdatePosition), TMOK);
  EXPECT_EQ(remote->_thrustWanted, 0.1f);
  EXPECT_EQ(remote->_pilotSpeed, 80);
}

} // namespace
