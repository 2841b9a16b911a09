// The airplane's answers to the entity tree (queries, sounds, the stall
// shake, the jet wash, status bits, actions and lights) and the AI airplane
// on the network: its message types, round trips of the update and the
// position update from an owner copy to a remote copy, the owner's error
// against the message last sent, and what a remote copy refuses from a
// peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"
#include "tests/lib/AirVehicles/airplaneFixture.hpp"
#include "tests/lib/Vehicles/messageTransfer.hpp"

namespace {

using messagetest::Receive;
using messagetest::ErrorOf;

// A NaN compares unequal to everything, itself included, so the tests that send it check that the
// member kept its earlier value and do not look for the NaN.
constexpr float PlaneNetTestNaN = std::numeric_limits<float>::quiet_NaN();

// An AI airplane open to the test; the orientations its turrets are told
// of are recorded.
class PlaneNetAuto : public AirplaneAuto {
public:
  using AirplaneAuto::AirplaneAuto;
  // Records the pair and then forwards it, so the turrets still turn as in the base class while a
  // test can count the calls and see both frames.
  void MoveTurrets(const Matrix3P &oldOrientation, const Matrix3P &newOrientation) override {
    turns.push_back({oldOrientation, newOrientation});
    AirplaneAuto::MoveTurrets(oldOrientation, newOrientation);
  }
  struct Turn {
    Matrix3P from, to;
  };
  // Grows by one with each MoveTurrets call and is not cleared here, so a test that counts turns
  // needs a fresh airplane.
  std::vector<Turn> turns;
  using AirplaneAuto::_aileronWanted;
  using AirplaneAuto::_gearsUp;
  using AirplaneAuto::_individualFactor;
  using AirplaneAuto::_rotorSpeed;
  using AirplaneAuto::_rpm;
  using AirplaneAuto::_thrust;
  using AirplaneAuto::_thrustVector;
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

// Tests here work on AI airplanes from Auto() and mostly name them `plane`, which hides the
// fixture's own TestAirplane member of that name.
class AirplaneNetworkTest : public airplanetest::AirplaneTest {
protected:
  // The returned pointer is borrowed: the Ref in `autos` keeps the airplane alive until TearDown.
  // Unlike New(), this sets no position, fuel, contacts or engine state, so a test sets what it
  // depends on. With `remote` true the airplane is a non-local copy, the side that receives.
  PlaneNetAuto *Auto(bool remote = false) {
    Ref<PlaneNetAuto> made = new PlaneNetAuto(Type("Flyer"), nullptr, true);
    if (remote) made->SetLocal(false);
    autos.push_back(made);
    return made;
  }
  // The airplanes are released before the base clears their types and takes down the landscape
  // they were built on.
  void TearDown() override {
    autos.clear();
    airplanetest::AirplaneTest::TearDown();
  }
  // Fills a new message of `type` from the object; the final true makes the context a sending one.
  // A failed transfer is reported with EXPECT because ASSERT cannot be used in a function that
  // returns a value. The caller owns the message and may compare or deliver it more than once.
  static std::unique_ptr<NetworkMessage> Send(NetworkObject &from, int32_t type, NetworkMessageClass cls) {
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(type), cls, true);
    EXPECT_EQ(from.TransferMsg(context), TMOK);
    return message;
  }
  // An owner whose every transferred item differs from its default.
  PlaneNetAuto *Owner() {
    // A value equal to the default would let a forgotten item pass unnoticed in the round trip.
    // The numbers must also stay inside the ranges a receiver accepts, because the refusal test
    // starts from this same airplane and spoils one item at a time.
    PlaneNetAuto *owner = Auto();
    owner->SetEngineOff(false);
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

// The later tests pass 103 and 104 as literals to Send, Receive and ErrorOf, so a change of these
// numbers has to be carried through there as well.
TEST_F(AirplaneNetworkTest, MessageTypesByClass) {
  PlaneNetAuto *plane = Auto();
  EXPECT_EQ(plane->GetNMType(NMCUpdateGeneric), 103);
  EXPECT_EQ(plane->GetNMType(NMCUpdatePosition), 104);
  EXPECT_EQ(plane->GetNMType(NMCUpdateDamage), 121);
  EXPECT_EQ(plane->GetNMType(NMCCreate), 65);
}

TEST_F(AirplaneNetworkTest, TheUpdateAndThePositionUpdateMoveEveryItem) {
  PlaneNetAuto *owner = Owner();
  Matrix3P turned;
  // A turn of 0.75 rad gives the direction an X part of size 0.68 and a Z part of 0.73, so both
  // differ clearly from the unturned 0 and 1.
  turned.SetRotationY(0.75f);
  // The frame is set before sending because the position message takes it from the owner at that
  // moment.
  owner->SetTransform(Matrix4P(turned, Vector3P(500, 120, 600)));
  auto update = Send(*owner, 103, NMCUpdateGeneric);
  auto position = Send(*owner, 104, NMCUpdatePosition);

  PlaneNetAuto *remote = Auto(true);
  // The two messages are delivered one after the other, so the checks in between show what the
  // generic update does by itself.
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
  // The generic update carries no orientation, so the turrets have not been told of a turn yet.
  EXPECT_TRUE(remote->turns.empty());

  EXPECT_EQ(Receive(*remote, *position, 104, NMCUpdatePosition), TMOK);
  // The floats are compared exactly: the transfer must hand them over without rounding or packing.
  EXPECT_EQ(remote->_thrustWanted, 0.8f);
  EXPECT_EQ(remote->_thrustVectorWanted, 0.3f);
  EXPECT_EQ(remote->_elevatorWanted, -0.2f);
  EXPECT_EQ(remote->_rudderWanted, 0.4f);
  EXPECT_EQ(remote->_aileronWanted, -0.6f);
  EXPECT_EQ(remote->_pilotBrake, 0.25f);
  EXPECT_EQ(remote->_pilotSpeed, 80);
  ASSERT_EQ(remote->turns.size(), 1u);
  // `from` has to be the frame held before the message. If the new frame were stored first, this Z
  // would read 0.73 and not 1, and the turrets would see no turn at all.
  EXPECT_NEAR(remote->turns[0].from.Direction().Z(), 1, 1e-5f);
  EXPECT_NEAR(remote->turns[0].to.Direction().X(), turned.Direction().X(), 1e-5f);
  EXPECT_NEAR(remote->turns[0].to.Direction().Z(), turned.Direction().Z(), 1e-5f);
}

// Each case gives the rise in error caused by one changed item. Two flap steps give 200, so 100 a
// step; 30 m of stop position give 3, so 0.1 a metre; one unit of pilot speed gives 10; half a
// unit of elevator gives 5. The flags, the plane state and the stop items give 100 for the change
// shown.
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
    // A fresh owner for each case keeps the changes from adding up.
    PlaneNetAuto *owner = Owner();
    // The message type has to match the class, or the error would be taken against the wrong
    // format.
    const int32_t type = c.cls == NMCUpdateGeneric ? 103 : 104;
    auto sent = Send(*owner, type, c.cls);
    // The error of the unchanged owner is measured first and subtracted, so whatever the inherited
    // items contribute drops out and the difference belongs to the changed item.
    const float base = ErrorOf(*owner, *sent, type, c.cls);
    c.change(*owner);
    EXPECT_NEAR(ErrorOf(*owner, *sent, type, c.cls) - base, c.expected, 1e-4f) << c.what;
  }
}

// The format is the airplane's but the message object is the transport's or the vehicle's. The
// cast to the airplane's message then gives null, which is logged and makes the transfer fail, and
// the airplane's items must stay as they were.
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
    // Cleared for each case, so the count of one below cannot include a line logged by an earlier
    // case.
    lines.lines.clear();
    PlaneNetAuto *remote = Auto(true);
    // Known values are set beforehand so that an overwritten member would show.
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
  // The error's value is dropped above; the logged line is the evidence that the airplane's part
  // noticed the foreign message.
  EXPECT_EQ(Lines("Lib/airplane(3487) : Assertion failed"), 1);
}

// A refused item must not block the others: the transfer reports an error, the bad item keeps its
// old value, and the remaining items are still stored.
TEST_F(AirplaneNetworkTest, ReceivedValuesOutOfRangeOrNotFiniteLeaveTheirMembers) {
  PlaneNetAuto *owner = Owner();
  // One good message is the pattern for the cases; it is copied and never spoiled itself.
  auto sent = Send(*owner, 103, NMCUpdateGeneric);
  struct Case {
    const char *what;
    std::function<void(NetworkMessageUpdateAirplane &)> spoil;
    // Each check names the value the remote held before, which differs from both the owner's and
    // the spoiled one. For planeState these are 5, 7 and 40, so it tells a refusal from a normal
    // transfer and from a stored bad value.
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
    // Copied by value through references, so spoiling touches this copy alone. A message of the
    // wrong class would throw at the cast.
    m = dynamic_cast<NetworkMessageUpdateAirplane &>(*sent);
    c.spoil(m);
    PlaneNetAuto *remote = Auto(true);
    // The stop result is not set here; its case relies on a new airplane starting at SPNotReady,
    // while the owner sends SPFound.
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
  // The position update follows the same rule: thrustWanted stays at 0.1, while pilotSpeed still
  // arrives as 80.
  p.thrustWanted = PlaneNetTestNaN;
  PlaneNetAuto *remote = Auto(true);
  remote->_thrustWanted = 0.1f;
  EXPECT_NE(Receive(*remote, *position, 104, NMCUpdatePosition), TMOK);
  EXPECT_EQ(remote->_thrustWanted, 0.1f);
  EXPECT_EQ(remote->_pilotSpeed, 80);
}

// ---- the propeller and the gun's flash ----

// An airplane type on a one-level model whose first section is covered by
// the selections named in `covering` and by none of the others; the
// propeller selections are "prop move" and "prop still", the flash "flash".
class PlaneNetAnimation {
public:
  // The order matters. The model is loaded and level 0 locked before its shape is touched, the
  // type takes the model, the selections are named, and InitShapeLevel binds them. Last, the
  // section lists are rewritten, so that one section answers for the chosen selections alone.
  PlaneNetAnimation(Ref<AirplaneType> type, const std::vector<std::string> &covering)
      : _type(type) {
    _model = boxmodels::LoadModel({airtest::TexturedLevel(1, "data\\outside.pac", {"prop move", "prop still", "flash"})});
    _lock.emplace(_model, 0);
    // The type's own pass reads the selections from the configuration:
    // they are named after it, then bound.
    _type->SetShape(_model);
    _type->_rotorMove.SetSelection("prop move", "");
    _type->_rotorStill.SetSelection("prop still", "");
    // The type hands out its fire animation as const, so the cast is needed to name the selection
    // for the test.
    const_cast<AnimationAnimatedTexture &>(_type->GetFireAnim()).SetSelection("flash", "");
    _type->InitShapeLevel(0);
    Shape &shape = *const_cast<Shape *>(_model->LevelShape(0));
    const int first = 0;
    for (const char *name : {"prop move", "prop still", "flash"}) {
      const int selection = _model->FindNamedSelAlt(0, name, nullptr);
      EXPECT_GE(selection, 0) << name;
      // A missing selection has been reported by the line above; skipping it avoids indexing the
      // shape with a negative number.
      if (selection < 0) continue;
      const bool covers = std::find(covering.begin(), covering.end(), name) != covering.end();
      // The list holds index 0 or nothing. With `covering` of just "flash", the flash gets section
      // 0 and both propeller selections get an empty list, so hiding them cannot affect the
      // result.
      shape.NamedSel(selection).Sections().Init(&first, covers ? 1 : 0);
    }
  }
  // The level is released by the type while the lock still holds it; only then does the lock go.
  ~PlaneNetAnimation() {
    _type->DeinitShapeLevel(0);
    _lock.reset();
  }
  // Whether the first section is hidden after the airplane's animation.
  static bool Hidden(Airplane &plane) {
    // The storage is declared first because the context works on it and must not outlive it.
    AnimationContextStorage storage;
    AnimationContext context(storage);
    plane.Animate(context, 0, false, nullptr, 0);
    // A context without sections counts as not hidden, and the guard keeps section 0 from being
    // read when there is none.
    return context.NSections() > 0 && (context.Section(0).Special() & SectionFlags::IsHidden) != 0;
  }

private:
  Ref<AirplaneType> _type;
  Ref<LODShapeWithShadow> _model;
  // Optional because the lock can be made only once the constructor body has loaded the model, and
  // must be dropped by hand in the destructor.
  std::optional<ShapeUsedLock> _lock;
};

TEST_F(AirplaneNetworkTest, ThePropellerHidesItsMovingOrItsStillSelection) {
  Ref<AirplaneType> type = Type("Flyer");
  PlaneNetAnimation rig(type, {"prop move"});
  // Built directly on the type the rig prepared; Auto() would ask for a type of its own.
  Ref<PlaneNetAuto> plane = new PlaneNetAuto(type, nullptr, true);
  // At half speed the moving-propeller selection is hidden and at full speed it is shown. Just
  // that selection covers the section, so the answer cannot come from the still one.
  plane->_rotorSpeed = 0.5f;
  EXPECT_TRUE(PlaneNetAnimation::Hidden(*plane));
  plane->_rotorSpeed = 1;
  EXPECT_FALSE(PlaneNetAnimation::Hidden(*plane));
}

TEST_F(AirplaneNetworkTest, TheGunsFlashShowsWhileTheLastFlashIsRecent) {
  Ref<AirplaneType> type = Type("Flyer");
  PlaneNetAnimation rig(type, {"flash"});
  Ref<PlaneNetAuto> plane = new PlaneNetAuto(type, nullptr, true);
  plane->_rotorSpeed = 1;
  WeaponsState &weapons = plane->GetWeaponsState();
  // Times are in milliseconds. A shot fired now shows the flash; one 5000 ms old no longer does.
  weapons._mGunFireTime = Time(int32_t(Glob().time));
  EXPECT_FALSE(PlaneNetAnimation::Hidden(*plane));
  weapons._mGunFireTime = Time(int32_t(Glob().time) - 5000);
  EXPECT_TRUE(PlaneNetAnimation::Hidden(*plane));
}

// ---- queries, sounds and the stall shake ----

TEST_F(AirplaneNetworkTest, QueriesSoundsAndTheStallShake) {
  PlaneNetAuto *plane = Auto();
  plane->SetPosition(Vector3P(1000, 100, 1000));
  plane->_rpm = 0.02f;
  // With the argument 10, a point 45 m away is near and one 51 m away is not. The same 45 m fails
  // at an rpm of 0.01, which no longer counts as running.
  EXPECT_TRUE(plane->IsNearRunningEngine(Vector3P(1045, 100, 1000), 10));
  EXPECT_FALSE(plane->IsNearRunningEngine(Vector3P(1051, 100, 1000), 10));
  plane->_rpm = 0.01f;
  EXPECT_FALSE(plane->IsNearRunningEngine(Vector3P(1045, 100, 1000), 10));

  // Aiming within 30 degrees of the nose.
  const float rad = 0.017453292f;
  // The factor 5 shows that the length of the direction does not matter, only its angle: 29
  // degrees passes and 31 does not.
  EXPECT_TRUE(plane->CanAimAt(Vector3P(std::sin(29 * rad), 0, std::cos(29 * rad)) * 5.0f));
  EXPECT_FALSE(plane->CanAimAt(Vector3P(std::sin(31 * rad), 0, std::cos(31 * rad))));
  EXPECT_NEAR(plane->GetTrackingOffset().Z(), 4, 1e-5f);
  EXPECT_EQ(Airplane::AimPriority, 10);
  EXPECT_EQ(Airplane::ManualFireUserAction, 151);

  plane->_thrust = 0.5f;
  plane->_rpm = 1;
  plane->_individualFactor = 0.98f;
  float frequency = 0;
  EXPECT_FLOAT_EQ(plane->GetEngineSound(frequency), 1.0f);
  // At full rpm the frequency is the airplane's individual factor, so two airplanes need not sound
  // alike.
  EXPECT_FLOAT_EQ(frequency, 0.98f);
  EXPECT_FLOAT_EQ(plane->GetEngineRpm(), 1.0f);

  // The wind against the top speed of 360 km/h; none without a top speed.
  plane->SetSpeed(Vector3P(0, 0, 50));
  // 360 km/h is 100 m/s, so a speed of 50 m/s gives a volume of 0.5.
  EXPECT_FLOAT_EQ(plane->GetEnvironmentSoundPars(frequency), 0.5f);
  EXPECT_EQ(frequency, 1);
  Ref<PlaneNetAuto> still = new PlaneNetAuto(Type("NoSpeed"), nullptr, true);
  still->SetSpeed(Vector3P(0, 0, 50));
  // With a top speed of 0 the ratio has no meaning, and the volume must be 0 rather than the
  // result of a division by zero.
  EXPECT_EQ(still->GetEnvironmentSoundPars(frequency), 0);

  EntityAI::ForceFeedbackValues values;
  plane->GetForceFeedback(values);
  EXPECT_FLOAT_EQ(values.values[0], 7.0f);
  // Compared with the airplane's own stall factor, so the test fixes the scale of 0.25 and not the
  // factor itself.
  EXPECT_FLOAT_EQ(values.values[1], plane->GetStallFactor() * 0.25f);
  EXPECT_FLOAT_EQ(values.values[2], 0.6f);
  EXPECT_FLOAT_EQ(values.values[3], 0.6f);

  plane->SetContacts(true, false, false);
  EXPECT_FALSE(plane->IsAirborne());
  plane->SetContacts(false, false, false);
  EXPECT_TRUE(plane->IsAirborne());
}

// At full rpm and half thrust the wash adds 15 m/s along the jet at 10 m, and nothing ahead of the
// nozzle or at 45 m. A thrust vector of 1 turns the jet from backward to downward, so the point
// behind then gets nothing.
TEST_F(AirplaneNetworkTest, TheJetWashBlowsBehindOrBelowTheNozzle) {
  struct Case {
    const char *what;
    float thrustVector;
    Vector3P point;
    Vector3P added;
  } cases[] = {
      {"10 m behind", 0, Vector3P(0, 0, -10), Vector3P(0, 0, -15)},
      {"10 m ahead", 0, Vector3P(0, 0, 10), Vector3P(0, 0, 0)},
      {"45 m behind", 0, Vector3P(0, 0, -45), Vector3P(0, 0, 0)},
      {"10 m below a vertical nozzle", 1, Vector3P(0, -10, 0), Vector3P(0, -15, 0)},
      {"10 m behind a vertical nozzle", 1, Vector3P(0, 0, -10), Vector3P(0, 0, 0)},
  };
  PlaneNetAuto *plane = Auto();
  const Vector3P at(1000, 100, 1000);
  // With the identity orientation, the offsets in the table are both model and world offsets.
  plane->SetTransform(Matrix4P(M3Identity, at));
  plane->_rpm = 1;
  plane->_thrust = 0.5f;
  const Vector3P base(1, 2, 3);
  for (const Case &c : cases) {
    plane->_thrustVector = c.thrustVector;
    // The wind passed in is not zero, which shows that the wash is added to it and does not
    // replace it.
    const Vector3P flow = plane->AdjustAirFlow(at + c.point, base) - base;
    EXPECT_NEAR(flow.X(), c.added.X(), 1e-4f) << c.what;
    EXPECT_NEAR(flow.Y(), c.added.Y(), 1e-4f) << c.what;
    EXPECT_NEAR(flow.Z(), c.added.Z(), 1e-4f) << c.what;
  }
}

TEST_F(AirplaneNetworkTest, TheAimAxesAreThePlayersAimingInputTripled) {
  PlaneNetAuto *plane = Auto();
  // The input is global, so keys are cleared here and again at the end to keep values from leaking
  // between tests.
  GInput().ClearKeys();
  GInput().FeedActionValue(UAAimRight, 0.25f);
  GInput().FeedActionValue(UAAimDown, 0.5f);
  // The expected axes are read from the same input, so the test checks the factor 3 without
  // assuming how a fed value is scaled.
  const float right = GInput().GetActionAxis(UAAimRight, UAAimLeft);
  const float up = GInput().GetActionAxis(UAAimUp, UAAimDown);
  // Without these two checks the test could pass on silent input, since 3 x 0 equals 0.
  ASSERT_GT(right, 0);
  ASSERT_LT(up, 0);
  float heading = 0, dive = 0;
  plane->GetAimAxes(heading, dive);
  EXPECT_FLOAT_EQ(heading, 3 * right);
  EXPECT_FLOAT_EQ(dive, 3 * up);
  GInput().ClearKeys();
}

// ---- status bits, actions and lights ----

TEST_F(AirplaneNetworkTest, StatusBitsFollowTheEngineAndTheGear) {
  PlaneNetAuto *plane = Auto();
  // Starts at -1 so that a call that failed to write the flags would be noticed.
  int32_t flags = -1;
  plane->SetEngineOff(true);
  EXPECT_EQ(plane->GetHUDConditions(flags), nullptr);
  EXPECT_EQ(flags, 0);
  plane->SetEngineOff(false);
  plane->SetPilotGear(false);
  const char *const *names = plane->GetHUDConditions(flags);
  EXPECT_EQ(flags, 1);
  ASSERT_EQ(names, AirVehicleStatusNames());
  EXPECT_STREQ(names[0], "on");
  EXPECT_STREQ(names[1], "ils");
  EXPECT_STREQ(names[2], "mgun");
  EXPECT_STREQ(names[3], "missile");
  // The list of names ends with a null pointer, which is how a reader finds its end.
  EXPECT_EQ(names[4], nullptr);
  plane->SetPilotGear(true);
  plane->GetHUDConditions(flags);
  // Engine on is 1 and gear down is 2, so together they give 3.
  EXPECT_EQ(flags, 3);

  // The current weapon's ammunition: bullets bit 2, anything else bit 3.
  WeaponsState &weapons = plane->GetWeaponsState();
  Ref<MuzzleType> muzzle = new MuzzleType();
  const int gun = entitytest::AddSlot(weapons, new Magazine(MagazineTypes().New("PlaneGunBelt")), muzzle, nullptr);
  const int missile =
      entitytest::AddSlot(weapons, new Magazine(MagazineTypes().New("PlaneMissiles")), muzzle, nullptr);
  weapons._currentWeapon = gun;
  plane->GetHUDConditions(flags);
  // The gear is still down from above, so a bullet weapon gives 1 + 2 + 4 = 7. Below, the gear is
  // raised and the missile selected, which gives 1 + 8 = 9.
  EXPECT_EQ(flags, 1 | 2 | 4);
  weapons._currentWeapon = missile;
  plane->SetPilotGear(false);
  plane->GetHUDConditions(flags);
  EXPECT_EQ(flags, 1 | 8);
  // The current weapon is reset before the slots are cleared, so the index never points at a
  // removed slot. The global bank of magazine types is emptied last, after the magazines made from
  // it.
  weapons._currentWeapon = -1;
  weapons._magazineSlots.Clear();
  weapons._magazines.Clear();
  MagazineTypes().Clear();
}

TEST_F(AirplaneNetworkTest, ActionsSetTheWishesWithinTheirRanges) {
  PlaneNetAuto *plane = Auto();
  const auto perform = [&](UIActionType type) {
    Ref<Action> action = new Action(type, plane);
    return plane->PerformAction(action, nullptr);
  };
  // The flaps go from 1 to 2 and then stay at 2, and from 0 they stay at 0. An action at the limit
  // still returns true: it was handled, although nothing moved.
  plane->_pilotFlaps = 1;
  EXPECT_TRUE(perform(ATFlapsDown));
  EXPECT_EQ(plane->_pilotFlaps, 2);
  EXPECT_TRUE(perform(ATFlapsDown));
  EXPECT_EQ(plane->_pilotFlaps, 2);
  plane->_pilotFlaps = 0;
  EXPECT_TRUE(perform(ATFlapsUp));
  EXPECT_EQ(plane->_pilotFlaps, 0);
  EXPECT_TRUE(perform(ATLandGearUp));
  EXPECT_FALSE(plane->_pilotGear);
  EXPECT_TRUE(perform(ATLandGear));
  EXPECT_TRUE(plane->_pilotGear);
  EXPECT_TRUE(perform(ATAutoHover));
  EXPECT_TRUE(plane->_vtolMode);
  EXPECT_TRUE(perform(ATAutoHoverCancel));
  EXPECT_FALSE(plane->_vtolMode);
  // Other actions are the crewed vehicle's.
  EXPECT_TRUE(perform(ATEngineOff));
  EXPECT_FALSE(plane->IsEngineOn());

  // For these actions the call succeeds but leaves the text empty; a new text context in each pass
  // keeps one action's result from hiding another's.
  for (UIActionType type : {ATLand, ATCancelLand, ATAutoHover, ATAutoHoverCancel, ATLandGear, ATLandGearUp,
                            ATFlapsDown, ATFlapsUp, ATMoveToDriver, ATMoveToPilot, ATMoveToGunner,
                            ATMoveToCommander, ATMoveToCargo, ATManualFire, ATManualFireCancel}) {
    Ref<Action> action = new Action(type, plane);
    ActionTextContext text;
    EXPECT_TRUE(plane->GetActionText(text, action, nullptr)) << int(type);
    EXPECT_EQ(text.Size(), 0) << int(type);
  }
}

TEST_F(AirplaneNetworkTest, LightsOnTheGearGoOutWhileItRetracts) {
  Ref<AirplaneType> type = Type("Flyer");
  PlaneNetAuto *plane = Auto();
  plane->SetLightOn(true);
  plane->_gearsUp = 0.02f;
  EXPECT_TRUE(plane->IsLightOn());
  // The type is fetched from the airplane itself, because the flag has to be set on the type this
  // airplane reads.
  type = const_cast<AirplaneType *>(plane->Type());
  type->_lightOnGear = true;
  // At 0.02 the light was on until the flag tied it to the gear. At 0.01 it is on again, so that
  // small a value still counts as gear down.
  EXPECT_FALSE(plane->IsLightOn());
  plane->_gearsUp = 0.01f;
  EXPECT_TRUE(plane->IsLightOn());
  // The switch still decides: with the gear down, a light turned off stays off.
  plane->SetLightOn(false);
  EXPECT_FALSE(plane->IsLightOn());
}

} // namespace
