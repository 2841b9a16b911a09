// The airplane's construction, what it and the AI airplane save and load,
// the servo sound and the small entity queries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Entities/entityActivity.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/GroundVehicles/carCollisionsContactResolver.hpp"
#include "lib/World/soundScene.hpp"
#include "tests/lib/AirVehicles/airplaneFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

using airplanetest::AirplaneTest;

// An activity whose save fails, so that the entity part fails.
class AirplaneStateFailingActivity : public EntityActivity {
public:
  const ActivityClassTypeInfo &GetTypeInfo() const override {
    static const ActivityClassTypeInfo type("AirplaneStateTestFailing");
    return type;
  }
  bool Simulate(Entity *, float, int32_t) override { return true; }
  // The error is returned without touching the archive, so the failure arises in the entity part,
  // below the vehicle classes that call it through their base.
  LSError Serialize(ParamArchive &) override { return LSStructure; }
};

// Opens the AI airplane's protected members to the tests. The using declarations change access
// only, so a test that writes one of them changes the state the airplane itself saves.
class StateTestAuto : public AirplaneAuto {
public:
  using AirplaneAuto::AirplaneAuto;
  void FailActivities() { _activities.Add(Ref<EntityActivity>(new AirplaneStateFailingActivity())); }
  using AirplaneAuto::_brakeControl;
  using AirplaneAuto::_defPilotHeight;
  using AirplaneAuto::_headingControl;
  using AirplaneAuto::_heightControl;
  using AirplaneAuto::_pilotAvoidHigh;
  using AirplaneAuto::_pilotAvoidLow;
  using AirplaneAuto::_pilotAvoidLowHeight;
  using AirplaneAuto::_smoothing;
  using AirplaneAuto::_speedControl;
  using AirplaneAuto::_stopMode;
  using AirplaneAuto::_stopPosition;
  using AirplaneAuto::_throttleKeysLast;
  using AirplaneAuto::_thrustFactor;
};

class AirplaneStateTest : public AirplaneTest {
protected:
  Ref<airplanetest::TestAirplane> Fresh(const char *name = "Flyer") {
    return new airplanetest::TestAirplane(Type(name), nullptr, true);
  }
  Ref<StateTestAuto> FreshAuto() { return new StateTestAuto(Type("Flyer"), nullptr, true); }
  // The flight keys an archive text holds.
  static bool Holds(const std::string &text, const std::string &key) {
    // The character before the key must be a line break, ';', a blank or a tab, and '=' must
    // follow. So "thrust" does not match "thrustWanted=0.55", nor a longer name that merely ends
    // in the key. A key at the very start of the text has nothing before it and is not found.
    return text.find("\n" + key + "=") != std::string::npos || text.find(";" + key + "=") != std::string::npos ||
           text.find(" " + key + "=") != std::string::npos || text.find("\t" + key + "=") != std::string::npos;
  }
  // The text is taken by value, so a caller can alter the same saved text again for its next case.
  // With the value "9", "pilotFlaps=1;" becomes "pilotFlaps=9;".
  static std::string Replace(std::string text, const std::string &key, const std::string &value) {
    const size_t at = text.find(key + "=");
    // A save leaves out some keys that equal their defaults, and such a key cannot be replaced.
    // The check then fails the test and the text goes back unchanged, so callers first set a value
    // that differs from the default.
    EXPECT_NE(at, std::string::npos) << key << " in\n" << text;
    if (at == std::string::npos) return text;
    // The ';' itself stays in place. With no ';' after the key, end is npos and replace stops at
    // the end of the text.
    const size_t end = text.find(';', at);
    text.replace(at, end - at, key + "=" + value);
    return text;
  }
};

TEST_F(AirplaneStateTest, ConstructionBindsTheEffectsAndStartsFrozen) {
  Ref<airplanetest::TestAirplane> made = Fresh();
  EXPECT_TRUE(made->GetPilotGear());
  EXPECT_FLOAT_EQ(made->GetPilotBrake(), 1);
  EXPECT_GT(made->GetIndividualFactor(), 0.95f);
  EXPECT_LE(made->GetIndividualFactor(), 1.0f);
  EXPECT_TRUE(made->IsStopped());
  EXPECT_FLOAT_EQ(made->GetSimulationPrecision(), 0.06666667f);
  EXPECT_FLOAT_EQ(made->GetSimulationAIPrecision(), 0.06666667f);
  const AirplaneType *type = made->Type();
  struct Source {
    EffectsSource &source;
    const RString &name;
    int kind;
  } sources[] = {{made->LeftDust(), type->_leftDustEffect, 2},
                 {made->RightDust(), type->_rightDustEffect, 2},
                 {made->ThrustDust(), type->_dustEffect, 5},
                 {made->ThrustWater(), type->_waterEffect, 5},
                 {made->DamageEffects(), type->_damageEffect, 4}};
  for (const Source &s : sources) {
    EXPECT_EQ(s.source.GetEmitterOwner(), made.GetRef());
    EXPECT_EQ(s.source.GetEmitterKind(), s.kind) << s.name.Data();
    EXPECT_STREQ(s.source.GetEmitterClass().Data(), s.name.Data());
  }
}

TEST_F(AirplaneStateTest, OnlyTheFirstAirplaneOfATypeMeasuresTheGearPlane) {
  Ref<AirplaneType> type = Type("Flyer");
  // The type must come without a measured plane, or the next airplane would not be the first and
  // the test would prove nothing.
  ASSERT_FALSE(type->_contactPlaneKnown);
  Ref<Airplane> first = new Airplane(type, nullptr, true);
  EXPECT_TRUE(type->_contactPlaneKnown);
  // Without a geometry level the plane is the level ground.
  EXPECT_FLOAT_EQ(type->_contactPlane.Normal().Y(), 1);
  // A later airplane leaves what the type holds.
  type->_contactPlane = Plane(Vector3P(1, 0, 0), 7.0f);
  // The plane set above, with its normal along x and a distance of 7, cannot come from measuring
  // level ground. Finding it again shows that the second constructor did not measure.
  Ref<Airplane> second = new Airplane(type, nullptr, true);
  EXPECT_FLOAT_EQ(type->_contactPlane.Normal().X(), 1);
  EXPECT_FLOAT_EQ(type->_contactPlane.D(), 7.0f);
}

TEST_F(AirplaneStateTest, ThrustVectoringOfClassThreeStartsVectored) {
  struct Case {
    const char *type;
    float vector;
  } cases[] = {{"Vtol3", 1}, {"Vtol2", 0}, {"Flyer", 0}};
  for (const Case &c : cases) {
    Ref<airplanetest::TestAirplane> made = Fresh(c.type);
    // The current and the wanted vector start equal, so a new airplane has no change of vector
    // pending.
    EXPECT_EQ(made->GetThrustVector(), c.vector) << c.type;
    EXPECT_EQ(made->GetThrustVectorWanted(), c.vector) << c.type;
  }
}

TEST_F(AirplaneStateTest, TheAIAirplaneStartsWithItsPilotDefaults) {
  Ref<StateTestAuto> made = FreshAuto();
  EXPECT_EQ(made->_defPilotHeight, 100);
  EXPECT_EQ(made->_pilotAvoidLowHeight, 100000);
  EXPECT_EQ(made->_smoothing, 0.5f);
  EXPECT_TRUE(made->_speedControl && made->_headingControl && made->_heightControl && made->_brakeControl);
  EXPECT_EQ(made->_throttleKeysLast, 3.4028235e38f);
  EXPECT_EQ(made->_thrustFactor, 1);
  EXPECT_EQ(made->GetHomeAirport(), -1);
  EXPECT_EQ(made->GetLandAtAirport(), -1);
  // A new AI airplane is in state 0, while a load that finds no state gives 1. Because the two
  // differ, state 0 has to be written to the archive.
  EXPECT_EQ(made->GetPlaneState(), 0);
  // This is one above the smallest 32-bit number, so both avoid times lie before a game time of 0
  // or later.
  EXPECT_EQ(made->_pilotAvoidHigh.Ms(), -2147483647);
  EXPECT_EQ(made->_pilotAvoidLow.Ms(), -2147483647);
}

TEST_F(AirplaneStateTest, AnInitialAirplaneSavesOnlyWhatDiffersFromTheDefaults) {
  Ref<airplanetest::TestAirplane> made = Fresh();
  const std::string text = testsupport::ArchiveSaveText(*made, 20);
  for (const char *key : {"rpm=0", "pilotBrake=1", "vtolMode=0"})
    EXPECT_NE(text.find(key), std::string::npos) << key << " in\n" << text;
  // These values equal their defaults and are left out of the text, so the load has to supply the
  // same defaults again. Changing one of them changes what an already saved text loads as.
  for (const char *key : {"thrust", "thrustWanted", "rotorSpeed", "elevator", "rudder", "aileron", "flaps",
                          "pilotFlaps", "gearsUp", "brake", "cabinPos", "pilotGear"})
    EXPECT_FALSE(Holds(text, key)) << key << " in\n" << text;
  // A text without "pilotGear" gives the gear down.
  Ref<airplanetest::TestAirplane> loaded = Fresh();
  // The gear is set up first, so that a gear found down afterwards must come from the load and not
  // from the constructor.
  loaded->SetPilotGear(false);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_TRUE(loaded->GetPilotGear());
  EXPECT_FALSE(loaded->GetVtolMode());
}

TEST_F(AirplaneStateTest, EveryFlightKeyRoundTrips) {
  Ref<airplanetest::TestAirplane> made = Fresh();
  // The numbers all differ, so two keys that swap places show up in the checks, and the actual
  // value of a control cannot pass for the wanted one.
  made->_rpm = 0.7f;
  made->_thrust = 0.6f;
  made->SetThrustWanted(0.55f);
  made->_thrustVector = 0.25f;
  made->SetThrustVectorWanted(0.3f);
  made->_elevator = 0.1f;
  made->SetElevatorWanted(0.15f);
  made->_rudder = -0.2f;
  made->SetRudderWanted(-0.25f);
  made->_aileron = 0.35f;
  made->SetAileronWanted(0.4f);
  made->_flaps = 0.5f;
  made->SetPilotFlaps(2);
  made->_gearsUp = 0.75f;
  made->_brake = 0.8f;
  made->SetPilotBrake(0.45f);
  made->SetPilotGear(false);
  made->SetVtolMode(true);
  const std::string text = testsupport::ArchiveSaveText(*made, 20);
  Ref<airplanetest::TestAirplane> loaded = Fresh();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  // The checks ask for exact equality, so the text must carry enough digits to give back the same
  // float.
  EXPECT_EQ(loaded->GetRpm(), 0.7f);
  EXPECT_EQ(loaded->GetThrust(), 0.6f);
  EXPECT_EQ(loaded->GetThrustWanted(), 0.55f);
  EXPECT_EQ(loaded->GetThrustVector(), 0.25f);
  EXPECT_EQ(loaded->GetThrustVectorWanted(), 0.3f);
  EXPECT_EQ(loaded->GetElevator(), 0.1f);
  EXPECT_EQ(loaded->GetElevatorWanted(), 0.15f);
  EXPECT_EQ(loaded->GetRudder(), -0.2f);
  EXPECT_EQ(loaded->GetAileron(), 0.35f);
  EXPECT_EQ(loaded->GetAileronWanted(), 0.4f);
  EXPECT_EQ(loaded->GetFlaps(), 0.5f);
  EXPECT_EQ(loaded->GetPilotFlaps(), 2);
  EXPECT_EQ(loaded->GetGearsUp(), 0.75f);
  EXPECT_EQ(loaded->GetBrake(), 0.8f);
  EXPECT_EQ(loaded->GetPilotBrake(), 0.45f);
  EXPECT_FALSE(loaded->GetPilotGear());
  EXPECT_TRUE(loaded->GetVtolMode());

  // A reduced archive carries the base classes' state only.
  const std::string reduced = testsupport::ArchiveSaveText(*made, 0x10000);
  for (const char *key : {"rpm", "thrust", "pilotBrake", "vtolMode"})
    EXPECT_FALSE(Holds(reduced, key)) << key << " in\n" << reduced;
  // Finding "type" shows that the reduced archive is not simply empty, which would pass the loop
  // above as well.
  EXPECT_TRUE(Holds(reduced, "type")) << reduced;
}

TEST_F(AirplaneStateTest, LoadedValuesOutOfRangeOrNotFiniteTakeTheDefaults) {
  Ref<airplanetest::TestAirplane> made = Fresh();
  // Each key to be altered needs a value other than its default, or the save leaves it out and
  // Replace finds nothing.
  made->_thrust = 0.5f;
  made->_gearsUp = 0.5f;
  made->SetPilotFlaps(1);
  const std::string text = testsupport::ArchiveSaveText(*made, 20);
  // 1e39 is beyond the largest float, about 3.4e38, so it does not read as a finite number. The
  // load still answers LSOK: one bad number takes its default and does not fail the archive.
  struct Case {
    const char *key, *value;
  } cases[] = {{"pilotFlaps", "9"}, {"pilotFlaps", "-1"}, {"thrust", "1e39"}, {"gearsUp", "1e39"}};
  for (const Case &c : cases) {
    Ref<airplanetest::TestAirplane> loaded = Fresh();
    ASSERT_EQ(testsupport::ArchiveLoadText(Replace(text, c.key, c.value), *loaded), LSOK) << c.key;
    if (std::string(c.key) == "pilotFlaps") { EXPECT_EQ(loaded->GetPilotFlaps(), 0) << c.value; }
    if (std::string(c.key) == "thrust") { EXPECT_EQ(loaded->GetThrust(), 0); }
    if (std::string(c.key) == "gearsUp") { EXPECT_EQ(loaded->GetGearsUp(), 0); }
  }
}

TEST_F(AirplaneStateTest, TheAIAirplaneSavesItsPilotState) {
  Ref<StateTestAuto> made = FreshAuto();
  made->SetPlaneState(7);
  made->_stopMode = SMGetOut;
  made->_stopPosition = Vector3P(10, 0, 20);
  made->_pilotAvoidHigh = Time(12345);
  const std::string text = testsupport::ArchiveSaveText(*made, 20);
  EXPECT_NE(text.find("planeState=7"), std::string::npos) << text;
  EXPECT_NE(text.find("stopMode=\"GetOut\""), std::string::npos) << text;
  EXPECT_NE(text.find("pilotAvoidHigh=12345"), std::string::npos) << text;
  Ref<StateTestAuto> loaded = FreshAuto();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->GetPlaneState(), 7);
  EXPECT_EQ(loaded->_stopMode, SMGetOut);
  EXPECT_EQ(loaded->_stopPosition.X(), 10);
  EXPECT_EQ(loaded->_stopPosition.Z(), 20);
  EXPECT_EQ(loaded->_pilotAvoidHigh.Ms(), 12345);

  // A parked airplane saves its state (the default is 1, taking off).
  made->SetPlaneState(0);
  EXPECT_NE(testsupport::ArchiveSaveText(*made, 20).find("planeState=0"), std::string::npos);
  made->SetPlaneState(1);
  EXPECT_FALSE(Holds(testsupport::ArchiveSaveText(*made, 20), "planeState"));

  // A state beyond the pilot's phases loads the default.
  made->SetPlaneState(7);
  Ref<StateTestAuto> bad = FreshAuto();
  ASSERT_EQ(testsupport::ArchiveLoadText(Replace(testsupport::ArchiveSaveText(*made, 20), "planeState", "40"), *bad),
            LSOK);
  // The fresh airplane began in state 0, so the 1 shows that the load itself put in the default
  // for 40.
  EXPECT_EQ(bad->GetPlaneState(), 1);
}

TEST_F(AirplaneStateTest, AFailingBaseIsNamedAndStopsTheTransfer) {
  Ref<StateTestAuto> made = FreshAuto();
  made->FailActivities();
  lines.lines.clear();
  ParamArchiveSave ar(20);
  EXPECT_EQ(made->Serialize(ar), LSStructure);
  // The crewed vehicle, the airplane and the AI airplane each name their
  // base's failure; nothing of the flight state is written.
  EXPECT_GE(LineOf("Error in statement: base::Serialize(ar)"), 0);
  EXPECT_EQ(LineOf("planeState"), -1);
}

TEST_F(AirplaneStateTest, TheServoSoundFollowsTheServoVolume) {
  // The recording scope and the scene are declared before the airplane, so they are destroyed
  // after it and outlive the wave it may still hold.
  RecordingSoundScope sound;
  SoundScene scene;
  // GSoundScene is global, so the earlier pointer is kept and put back at the end. Otherwise later
  // code would use a scene that has left the stack.
  SoundScene *previousScene = GSoundScene;
  GSoundScene = &scene;
  Ref<airplanetest::TestAirplane> made = New("Servo");
  made->SetServoVolume(0.5f);
  made->Sound(true, 0.1f);
  std::vector<RecordingWave *> waves = sound.system.Named("servowave.wss");
  ASSERT_EQ(waves.size(), 1u);
  RecordingWave *wave = waves[0];
  EXPECT_EQ(made->GetServoSound(), wave);
  EXPECT_FALSE(wave->Has("Play"));
  const std::vector<float> volume = wave->Last("SetVolume");
  ASSERT_GE(volume.size(), 2u);
  const SoundPars &pars = made->Type()->GetSound(EntityAIType::SoundServo);
  // The servo volume scales the volume of the configured sound, here by half, while the frequency
  // goes through as configured.
  EXPECT_FLOAT_EQ(volume[0], pars.vol * 0.5f);
  EXPECT_FLOAT_EQ(volume[1], pars.freq);
  // The wave is not positional, yet its position is still set and follows the airplane: x is 1000
  // at first and 1010 after the move.
  EXPECT_EQ(wave->Last("SetPositional"), std::vector<float>{0});
  EXPECT_FLOAT_EQ(wave->position.X(), 1000);
  // The same wave stays open while the servo moves.
  made->SetPosition(Vector3P(1010, 100, 1000));
  made->Sound(false, 0.1f);
  EXPECT_EQ(sound.system.Named("servowave.wss").size(), 1u);
  EXPECT_FLOAT_EQ(wave->position.X(), 1010);
  // 0.0005 counts as silence: the airplane lets go of its wave instead of keeping it open at next
  // to no volume.
  made->SetServoVolume(0.0005f);
  made->Sound(false, 0.1f);
  EXPECT_EQ(made->GetServoSound(), nullptr);
  EXPECT_TRUE(wave->stopped || wave->Has("Stop"));
  GSoundScene = previousScene;
}

TEST_F(AirplaneStateTest, TheEntityQueriesAnswerAsAnAircraft) {
  Ref<airplanetest::TestAirplane> made = Fresh();
  made->_thrust = 0.3f;
  made->_flaps = 0.6f;
  made->_thrustVector = 0.9f;
  EXPECT_EQ(made->GetRangeValue(), 200);
  EXPECT_STREQ(made->GetControlSchemeName().Data(), "Aircraft");
  // Reading through the Transport interface shows that code knowing only the base class gets the
  // airplane's own thrust and flaps.
  const Transport &asTransport = *made;
  EXPECT_EQ(asTransport.GetThrust(), 0.3f);
  EXPECT_EQ(asTransport.GetFlapsPosition(), 0.6f);
  EXPECT_EQ(made->GetThrustVector(), 0.9f);
  EXPECT_TRUE(made->IsKindOf(AirplaneClassToken));
  EXPECT_TRUE(made->IsKindOf(PlaneOrHeliClassToken));
  EXPECT_TRUE(made->IsKindOf(TransportClassToken));
  EXPECT_TRUE(made->IsKindOf(EntityClassToken));
  EXPECT_FALSE(made->IsKindOf(CarClassToken));
}

} // namespace
