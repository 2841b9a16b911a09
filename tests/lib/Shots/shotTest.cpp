// Shots: the class the factory makes for each ammunition kind, their ids,
// what they take from their type, their answers as objects, the fly sound,
// the saved state and the end of a shell's time to live.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

// The world the shots live in: it finds the test's entities by their ids.
class ShotWorld : public World {
public:
  // The map key is the encoded id, the same value Shooter registers its entity under. An id that
  // is not in the map goes on to the base world, so other lookups behave as usual.
  SoftLink<Object> FindObject(const ObjectId &id) override {
    auto found = objects.find(id.Encode());
    if (found != objects.end()) return SoftLink<Object>(found->second);
    return World::FindObject(id);
  }
  // These are raw pointers that own nothing. A test that frees a shooter early has to clear the
  // map first, or a later lookup would link to a dead entity.
  std::map<int32_t, Object *> objects;
};

// An ammunition class with the keys a shot reads and the simulation given;
// the extra keys replace those of the same name.
std::string ShotAmmoClass(const std::string &name, const std::string &simulation, const std::string &extra = "") {
  // The simulation and the extra keys go in first, and the defaults are appended behind them.
  std::string body = "simulation = \"" + simulation + "\"; " + extra;
  const std::pair<const char *, const char *> defaults[] = {
      {"timeToLive", "timeToLive = 3;"},
      {"simulationStep", "simulationStep = 0.05;"},
      {"soundFly", "soundFly[] = {\"fly\", 1, 1, 100};"},
  };
  // A default is left out when its name occurs anywhere in the extra text. With "timeToLive = -1;"
  // the line "timeToLive = 3;" is dropped and the other two stay. The search is for plain text, so
  // a longer key that contains one of these names would suppress the default as well.
  for (const auto &[key, line] : defaults)
    if (extra.find(key) == std::string::npos) body += line;
  return "class " + name + " { " + body + " };\n";
}

// A landscape whose vehicle-id counter stands at 500, the world double, a
// camera at the origin, and the configuration the test writes.
class ShotTest : public typetest::TypeConfigTest {
protected:
  // The initialiser reads the global world before the body points it at the double, so the
  // destructor can put the old one back.
  ShotTest() : _previousWorld(GWorld) {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    GWorld = &world;
    // The unique_ptr owns the landscape and GLandscape merely points at it. The landscape gets the
    // world double directly as well as through the global.
    land = std::make_unique<Landscape>(GEngine, &world, true);
    GLandscape = land.get();
    // Fixing the counter makes the ids predictable: the first shot of each test gets 501.
    land->SetLastObjectId(ObjectId(500));
    GScene = &scene;
    scene.camera = VZero;
  }
  ~ShotTest() override {
    // This runs after TearDown. The landscape is destroyed while GLandscape and GWorld still point
    // at live objects, and those two globals change afterwards.
    GScene = nullptr;
    land.reset();
    GLandscape = nullptr;
    GWorld = _previousWorld;
  }
  // References go before the things they refer to: first the types held for the test, then the
  // entities in the world, then the type bank with the configuration, and the model caches last.
  void TearDown() override {
    held.clear();
    world.Vehicles().Clear();
    ClearTypesAndConfig();
    FlushModelCaches();
  }
  void UseShots(const std::string &ammoClasses) { Use("class CfgAmmo {\n" + ammoClasses + "};\n"); }
  AmmoType *Ammo(const char *name) {
    // The reference in held keeps the type alive until TearDown, so the raw pointer returned stays
    // valid even when the vector grows. The result is null for a type that is not ammunition.
    held.push_back(VehicleTypes().New(name));
    return dynamic_cast<AmmoType *>(held.back().GetRef());
  }
  // A firing entity of its own type, found by the world under its id.
  Ref<entitytest::OpenEntity> Shooter(int32_t vehicleId) {
    // The same number serves as the plain vehicle id and, wrapped by ObjectId::Vehicle, as the raw
    // object id that FindObject is asked for.
    Ref<entitytest::OpenEntity> shooter = new entitytest::OpenEntity(
        nullptr, shooterType.GetRef(), CreateObjectId{vehicleId, ObjectId::Vehicle(vehicleId)});
    world.objects[shooter->GetObjectIdRaw().Encode()] = shooter.GetRef();
    return shooter;
  }

  // Declared first, so it is built before the world, the landscape and the scene double, and
  // destroyed after them.
  banktest::DummyEngineScope engineScope;
  ShotWorld world;
  std::unique_ptr<Landscape> land;
  SceneDouble scene;
  entitytest::EntityLines lines;
  Ref<entitytest::TestType> shooterType = new entitytest::TestType();
  std::vector<Ref<EntityType>> held;

private:
  World *_previousWorld;
};

// ---- the factory ----

TEST_F(ShotTest, EachKindMakesItsClass) {
  // The enumerators double as indices into the table of expected class tokens below, so both must
  // keep the same order. None is 0 and selects the empty list.
  enum Made { None, Shell, Bullet, MissileShot, FlareShot, Smoke, Pipe, MineShot };
  struct Case {
    const char *simulation;
    Made made;
  };
  // Three rows expect no shot at all, and two pairs share a class: missile and rocket, time bomb
  // and pipe bomb.
  const Case cases[] = {
      {"shotShell", Shell},       {"shotMissile", MissileShot}, {"shotRocket", MissileShot}, {"shotBullet", Bullet},
      {"shotIlluminating", FlareShot}, {"shotSmoke", Smoke},    {"shotTimeBomb", Pipe},       {"shotPipeBomb", Pipe},
      {"shotMine", MineShot},     {"shotStroke", None},         {"laserDesignate", None},     {"", None},
  };
  std::string classes;
  // The class names come from the row number, because one of the simulation strings is empty and
  // could not name a class.
  for (size_t i = 0; i < std::size(cases); ++i)
    classes += ShotAmmoClass("Kind" + std::to_string(i), cases[i].simulation);
  classes += ShotAmmoClass("Guided", "shotMissile");
  UseShots(classes);
  Ref<entitytest::OpenEntity> shooter = Shooter(7);
  // Collects the tokens the shot answers to, bases included, in the fixed order of this list.
  // Comparing the whole vector therefore also catches a token that should not be there. The
  // expected lists must use the same order.
  auto kinds = [](const Shot *shot) {
    std::vector<const ObjectClassToken *> found;
    for (const ObjectClassToken *token : {&ShotClassToken, &ShotShellClassToken, &ShotBulletClassToken,
                                          &MissileClassToken, &FlareClassToken, &SmokeShellClassToken,
                                          &PipeBombClassToken, &MineClassToken})
      if (shot->IsKindOf(*token)) found.push_back(token);
    return found;
  };
  using Tokens = std::vector<const ObjectClassToken *>;
  const Tokens expected[] = {
      {},
      {&ShotClassToken, &ShotShellClassToken},
      {&ShotClassToken, &ShotShellClassToken, &ShotBulletClassToken},
      {&ShotClassToken, &MissileClassToken},
      {&ShotClassToken, &ShotShellClassToken, &FlareClassToken},
      {&ShotClassToken, &ShotShellClassToken, &SmokeShellClassToken},
      {&ShotClassToken, &PipeBombClassToken},
      {&ShotClassToken, &MineClassToken},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].simulation);
    // The log is emptied for each row, so the count of one error and the missing "Unsupported"
    // below speak of this row alone.
    lines.lines.clear();
    const std::string name = "Kind" + std::to_string(i);
    AmmoType *type = Ammo(name.c_str());
    ASSERT_NE(type, nullptr);
    // The baseline is read after the type was fetched and before the shot is made, so the
    // difference seen later comes from the shot alone.
    const int shapeRefs = type->GetShapeRefCount();
    Ref<Shot> shot = NewShot(shooter.GetRef(), type, nullptr, true, false);
    // The factory gives back its own reference; a shot made holds one while
    // it lives, as every typed object does.
    EXPECT_EQ(type->GetShapeRefCount(), shapeRefs + (shot ? 1 : 0));
    // Compared in both directions: the notice must appear for this one kind and for no other row,
    // although the shot is still made.
    const bool timeBomb = std::string(cases[i].simulation) == "shotTimeBomb";
    EXPECT_EQ(lines.Has("lib/shots(0) : Time bomb no longer supported"), timeBomb)
        << testing::PrintToString(lines.lines);
    // A refused kind gives a null shot and one error with the class name. The continue keeps the
    // rest of the loop from dereferencing that null.
    if (cases[i].made == None) {
      EXPECT_EQ(shot.GetRef(), nullptr);
      EXPECT_EQ(lines.Count("error: Unsupported ammo type (type name " + name + ")"), 1)
          << testing::PrintToString(lines.lines);
      continue;
    }
    ASSERT_NE(shot.GetRef(), nullptr);
    EXPECT_EQ(kinds(shot.GetRef()), expected[cases[i].made]);
    EXPECT_FALSE(lines.Has("Unsupported"));
    // Dropping the last reference destroys the shot, which must bring the count back to the
    // baseline.
    shot.Free();
    EXPECT_EQ(type->GetShapeRefCount(), shapeRefs);
  }
  // Kind 3 comes from no configuration value; it makes a missile too.
  AmmoType *guided = Ammo("Guided");
  // This changes the type object itself and so affects each later shot made from it. The separate
  // class "Guided" leaves the numbered rows untouched.
  guided->simulation = AmmoShotRocket;
  Ref<Shot> missile = NewShot(nullptr, guided, nullptr, true, false);
  ASSERT_NE(missile.GetRef(), nullptr);
  EXPECT_EQ(kinds(missile.GetRef()), expected[MissileShot]);
}

TEST_F(ShotTest, ShotsTakeConsecutiveVehicleIdsAndNoList) {
  UseShots(ShotAmmoClass("Shell", "shotShell"));
  AmmoType *type = Ammo("Shell");
  Ref<Shot> first = NewShot(nullptr, type, nullptr, true, false);
  Ref<Shot> second = NewShot(nullptr, type, nullptr, true, false);
  // The counter stood at 500, so the first shot is vehicle 501. Its encoded raw id is one higher,
  // 502, and the second shot follows with 502 and 503.
  EXPECT_EQ(first->GetId(), 501);
  EXPECT_EQ(first->GetObjectIdRaw().Encode(), 502);
  EXPECT_EQ(second->GetId(), 502);
  EXPECT_EQ(second->GetObjectIdRaw().Encode(), 503);
  // Another entity takes the next id in between.
  EXPECT_EQ(GLandscape->NextVehicleId(), 503);
  // The direct call above used up 503, so this shot gets 504: shots and other vehicles draw from
  // one counter.
  Ref<Shot> third = NewShot(nullptr, type, nullptr, true, false);
  EXPECT_EQ(third->GetId(), 504);
  EXPECT_EQ(third->GetList(), nullptr);
  // The factory puts the shot into no list and not into the world either. That is left to the
  // caller.
  EXPECT_EQ(world.Vehicles().Size(), 0);
}

// ---- construction ----

TEST_F(ShotTest, ConstructionTakesTheTypesValuesAndTheArguments) {
  UseShots(ShotAmmoClass("Shell", "shotShell") +
           ShotAmmoClass("Forever", "shotShell", "timeToLive = -1;") + ShotAmmoClass("Guided", "shotMissile") +
           ShotAmmoClass("Round", "shotBullet", "tracerStartTime = 0.1;"));
  Ref<entitytest::OpenEntity> shooter = Shooter(7);
  // The fourth argument decides whether the shell is live and the fifth whether it has a tracer.
  // This call passes false and true, the reverse of most others here, so a swap would show.
  Ref<Shot> shell = NewShot(shooter.GetRef(), Ammo("Shell"), nullptr, false, true);
  EXPECT_EQ(shell->GetTimeToLive(), 3.0f);
  EXPECT_EQ(shell->GetSimulationPrecision(), 0.05f);
  EXPECT_TRUE(lines.Has("report: No shape for ammo type Shell")) << testing::PrintToString(lines.lines);
  EXPECT_EQ(shell->GetShape(), nullptr);
  EXPECT_FALSE(static_cast<ShotShell *>(shell.GetRef())->IsLive());
  // A time to live of -1 in the configuration turns into the largest float, so the countdown
  // practically never ends. The temporary reference keeps the shot alive until the value has been
  // read.
  EXPECT_EQ(NewShot(nullptr, Ammo("Forever"), nullptr, true, false)->GetTimeToLive(),
            std::numeric_limits<float>::max());

  Ref<Object> target = Shooter(8);
  Ref<Shot> missile = NewShot(shooter.GetRef(), Ammo("Guided"), target.GetRef(), true, false);
  EXPECT_EQ(static_cast<Missile *>(missile.GetRef())->GetTarget(), target.GetRef());
  Ref<Shot> bullet = NewShot(shooter.GetRef(), Ammo("Round"), nullptr, true, true);
  EXPECT_TRUE(static_cast<ShotBullet *>(bullet.GetRef())->HasTracer());
  EXPECT_FALSE(static_cast<ShotBullet *>(NewShot(nullptr, Ammo("Round"), nullptr, true, false).GetRef())->HasTracer());

  // The parent link follows the shooter's life.
  EXPECT_EQ(shell->GetParent(), shooter.GetRef());
  // The map is cleared first because it holds a raw pointer to the shooter. Freeing the reference
  // then destroys it, since the shell, missile and bullet made for it do not keep it alive, and
  // the shell's link reads null.
  world.objects.clear();
  shooter.Free();
  EXPECT_EQ(shell->GetParent(), nullptr);
}

// ---- answers as an object ----

TEST_F(ShotTest, ShotsAnswerAsObjectsThatNeitherBlockNorMove) {
  // The model file has to exist before the type asks for it. The configuration names it without an
  // extension, and the shape check below shows that it is found all the same.
  engineScope.dir.Write("data/shell.p3d", p3dwriter::WriteFile("MLOD", {p3dwriter::Triangle()}));
  UseShots(ShotAmmoClass("Shell", "shotShell", "model = \"data\\shell\";") + ShotAmmoClass("Bare", "shotShell"));
  Ref<Shot> shot = NewShot(nullptr, Ammo("Shell"), nullptr, true, false);
  ASSERT_NE(shot->GetShape(), nullptr);
  EXPECT_EQ(shot->GetUpdatePriority(), 100.0f);
  EXPECT_EQ(shot->GetImpulseCoefficient(), 0.0f);
  EXPECT_EQ(shot->GetVisibleSize(), 0.0f);
  EXPECT_TRUE(shot->PrepareSimulation());
  EXPECT_FALSE(shot->Unnamed17());
  EXPECT_FALSE(shot->Unnamed18());
  EXPECT_FALSE(shot->Unnamed38());
  EXPECT_EQ(shot->GetNMType(0), -1);
  // Both vectors are non-zero, so a shot that took up either of them would show it in its speed or
  // its angular momentum.
  shot->AddImpulse(Vector3P(0, 0, 50), Vector3P(0, 5, 0));
  shot->IntegrateMotion(0.1f, VZero, VZero, VZero, VZero, 0.0f);
  EXPECT_TRUE(shot->GetAngMomentum() == VZero) << "an impulse changes nothing";
  EXPECT_TRUE(shot->GetSpeed() == VZero);

  struct Case {
    float x;
    bool invisible;
  };
  // Exactly 400 m: 160000 is not above 160000.
  for (const Case &c : {Case{401, true}, Case{399, false}, Case{400, false}}) {
    // The camera stands at the origin, so x is the distance: 401 squared is 160801 and above the
    // limit, 399 squared is 159201 and below it.
    shot->SetPosition(Vector3P(c.x, 0, 0));
    EXPECT_EQ(shot->IsInvisible(), c.invisible) << c.x;
    EXPECT_EQ(static_cast<const Object &>(*shot).Unnamed15(), c.invisible) << "the object's draw-test slot";
  }
  Ref<Shot> bare = NewShot(nullptr, Ammo("Bare"), nullptr, true, false);
  EXPECT_TRUE(bare->IsInvisible()) << "without a model";
}

// ---- the fly sound ----

TEST_F(ShotTest, TheFlySoundIsMadeOnceAudibleAndFollowsTheShot) {
  RecordingSoundScope sound;
  SoundScene soundScene;
  // The sound scene of this test is a local object, so the old global is kept and put back at the
  // end. Otherwise it would point at a destroyed scene.
  SoundScene *previous = GSoundScene;
  GSoundScene = &soundScene;
  UseShots(ShotAmmoClass("Shell", "shotShell") + ShotAmmoClass("Quiet", "shotShell", "soundFly[] = {\"\", 1, 1};"));
  AmmoType *type = Ammo("Shell");
  const SoundPars &fly = type->soundFly;
  Ref<Shot> shot = NewShot(nullptr, type, nullptr, true, false);
  shot->SetPosition(Vector3P(10, 2, 30));
  shot->SetSpeed(Vector3P(0, 0, 200));

  // With an estimate of 0 the call makes no wave but does not give up either: once the estimate is
  // 1, the next call makes it.
  sound.system.estimate = 0;
  shot->Sound(false, 0.1f);
  EXPECT_EQ(shot->GetFlySound(), nullptr) << "inaudible";
  sound.system.estimate = 1;
  shot->Sound(false, 0.1f);
  // The cast is unchecked. It holds because the recording sound system of this test makes the
  // waves.
  auto *wave = static_cast<RecordingWave *>(shot->GetFlySound());
  ASSERT_NE(wave, nullptr);
  EXPECT_STREQ(wave->Name().Data(), "fly.wss");
  // The 100 is the fourth element of "soundFly" in the default class text. The name "fly" has
  // gained the extension ".wss" on the way.
  EXPECT_EQ(wave->Last("SetMaxDistance"), std::vector<float>{100});
  EXPECT_EQ(wave->Last("SetVolume"), (std::vector<float>{fly.vol, fly.freq, 0}));
  // The third value is the step time handed to Sound, 0.1 here and 0.05 in the later call.
  EXPECT_EQ(wave->Last("SetObstruction"), (std::vector<float>{1, 1, 0.1f}));
  // The shot's position comes first, then its speed.
  EXPECT_EQ(wave->Last("SetPosition"), (std::vector<float>{10, 2, 30, 0, 0, 200, 0}));

  // Each later step keeps the sound at the shot.
  shot->SetPosition(Vector3P(10, 2, 50));
  shot->Sound(false, 0.05f);
  EXPECT_EQ(shot->GetFlySound(), wave);
  // One wave in total: the second call moved the existing one instead of opening another.
  EXPECT_EQ(sound.system.created.size(), 1u);
  EXPECT_EQ(wave->Last("SetPosition"), (std::vector<float>{10, 2, 50, 0, 0, 200, 0}));
  EXPECT_EQ(wave->Last("SetObstruction"), (std::vector<float>{1, 1, 0.05f}));

  // Removal stops and lets go of it; the destructor lets go of nothing more.
  shot->CleanUp();
  EXPECT_EQ(wave->Count("Stop"), 1);
  EXPECT_EQ(shot->GetFlySound(), nullptr);
  shot.Free();
  // No wave is open once the shot is gone, so CleanUp and the destructor together left none
  // behind.
  EXPECT_EQ(sound.system.OpenWaves(), 0);

  Ref<Shot> quiet = NewShot(nullptr, Ammo("Quiet"), nullptr, true, false);
  quiet->Sound(false, 0.1f);
  EXPECT_EQ(quiet->GetFlySound(), nullptr) << "no name, no sound";
  GSoundScene = previous;
}

// ---- saved state ----

// The binary archive (where a NaN survives) loaded in both passes.
LSError ShotBinaryRoundTrip(SerializeClass &saved, SerializeClass &loaded) {
  // The checks here are EXPECT and not ASSERT because a fatal check returns without a value, which
  // a function returning LSError does not allow.
  ParamArchiveSave save(1);
  EXPECT_EQ(saved.Serialize(save), LSOK);
  QOStrStream out;
  EXPECT_TRUE(save.SaveStream(out, true));
  // The length is passed along because binary data may contain zero bytes. The stream reads what
  // the output stream holds, so that one stays in scope until loading is done.
  QIStrStream in(out.Data(), uint32_t(out.DataSize()));
  ParamArchiveLoad ar(in, nullptr, true);
  EXPECT_TRUE(ar.IsLoaded());
  // The first pass reads the values. An error there is returned at once, and the second pass,
  // which resolves references to other objects, runs only after a good first one.
  if (LSError result = loaded.Serialize(ar); result != LSOK) return result;
  ar.SetPass(2);
  return loaded.Serialize(ar);
}

// A shell whose time to live the test sets.
class SettableShell : public ShotShell {
public:
  using ShotShell::ShotShell;
  // Writes the member of the base class directly, so a test can start from values no simulation
  // step would lead to.
  void SetTimeToLive(float seconds) { _timeToLive = seconds; }
};

TEST_F(ShotTest, SavedStateKeepsParentAndTimeToLive) {
  UseShots(ShotAmmoClass("Shell", "shotShell"));
  AmmoType *type = Ammo("Shell");
  Ref<entitytest::OpenEntity> shooter = Shooter(7);
  Ref<SettableShell> saved = new SettableShell(shooter.GetRef(), type, true);
  // The shell is built directly and not through NewShot, so the test gives it an id itself. 600
  // keeps it apart from the shooter's 7.
  saved->SetVehicleId(600);
  saved->SetTimeToLive(1.5f);
  const std::string text = testsupport::ArchiveSaveText(*saved);
  const size_t parentAt = text.find("class Parent");
  ASSERT_NE(parentAt, std::string::npos) << text;
  // If "oid=" were missing, find would give npos, the largest value, and the check would fail too.
  EXPECT_GT(parentAt, text.find("oid=")) << "after the entity's keys";

  Ref<SettableShell> loaded = new SettableShell(nullptr, type, true);
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(text, *loaded), LSOK);
  EXPECT_EQ(loaded->GetParent(), nullptr) << "references wait for the second pass";
  // This load runs through to the second pass, where the parent's id is looked up in ShotWorld and
  // gives the registered shooter.
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_EQ(loaded->GetParent(), shooter.GetRef());
  EXPECT_EQ(loaded->GetTimeToLive(), 1.5f);

  // No parent: none written, none loaded.
  Ref<SettableShell> orphan = new SettableShell(nullptr, type, true);
  orphan->SetVehicleId(601);
  const std::string orphanText = testsupport::ArchiveSaveText(*orphan);
  EXPECT_EQ(orphanText.find("Parent"), std::string::npos) << orphanText;
  // This shell starts with a parent on purpose: the null afterwards proves that loading cleared
  // the link and did not just leave it unset.
  Ref<SettableShell> relinked = new SettableShell(shooter.GetRef(), type, true);
  ASSERT_EQ(testsupport::ArchiveLoadText(orphanText, *relinked), LSOK);
  EXPECT_EQ(relinked->GetParent(), nullptr);
}

TEST_F(ShotTest, ALoadedTimeToLiveThatIsNoNumberTakesTheDefault) {
  UseShots(ShotAmmoClass("Shell", "shotShell"));
  AmmoType *type = Ammo("Shell");
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float saved, loaded;
  };
  // Only the NaN is replaced by 10. Both infinities survive, so the check in the loader has to ask
  // for NaN and not for a finite number.
  for (const Case &c : {Case{std::numeric_limits<float>::quiet_NaN(), 10}, Case{inf, inf}, Case{-inf, -inf}}) {
    Ref<SettableShell> saved = new SettableShell(nullptr, type, true);
    saved->SetVehicleId(600);
    saved->SetTimeToLive(c.saved);
    Ref<SettableShell> loaded = new SettableShell(nullptr, type, true);
    ASSERT_EQ(ShotBinaryRoundTrip(*saved, *loaded), LSOK);
    EXPECT_EQ(loaded->GetTimeToLive(), c.loaded) << c.saved;
  }
  // A save without the key.
  Ref<SettableShell> saved = new SettableShell(nullptr, type, true);
  saved->SetVehicleId(600);
  std::string text = testsupport::ArchiveSaveText(*saved);
  const size_t at = text.find("timeToLive=");
  ASSERT_NE(at, std::string::npos) << text;
  // Cuts from the first letter of the key up to and including its semicolon, which leaves the
  // neighbouring entries intact.
  text.erase(at, text.find(';', at) + 1 - at);
  Ref<SettableShell> loaded = new SettableShell(nullptr, type, true);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_EQ(loaded->GetTimeToLive(), 10.0f);
}

TEST_F(ShotTest, AFailingTransferReportsItsStatement) {
  UseShots(ShotAmmoClass("Shell", "shotShell"));
  AmmoType *type = Ammo("Shell");
  Ref<SettableShell> saved = new SettableShell(nullptr, type, true);
  saved->SetVehicleId(600);
  std::string text = testsupport::ArchiveSaveText(*saved);
  // The entity's frame without its aside vector.
  const size_t at = text.find("aside[]=");
  ASSERT_NE(at, std::string::npos) << text;
  text.erase(at, text.find(';', at) + 1 - at);
  Ref<SettableShell> loaded = new SettableShell(nullptr, type, true);
  // Drops what was logged while saving, so the statement found below comes from the load.
  lines.lines.clear();
  // The missing vector belongs to the entity's part of the state. The error code comes up through
  // the shot unchanged, and the log names the call to the base in which it arose.
  EXPECT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSNoEntry);
  EXPECT_TRUE(lines.Has("base::Serialize(ar)")) << testing::PrintToString(lines.lines);
}

// ---- creation from a type ----

TEST_F(ShotTest, TheCreatorsMakeShotsOfAmmunitionTypes) {
  UseShots(ShotAmmoClass("Shell", "shotShell") + ShotAmmoClass("Stroke", "shotStroke"));
  Ref<Object> made = NewNonAIVehicle(Ammo("Shell"), true);
  // The cast would also accept a class derived from the shell, so the token check further down
  // rules out a bullet.
  auto *shell = dynamic_cast<ShotShell *>(made.GetRef());
  ASSERT_NE(shell, nullptr);
  // This way of creation is given a type but no shooter, hence no parent.
  EXPECT_EQ(shell->GetParent(), nullptr);
  EXPECT_TRUE(shell->IsLive());
  EXPECT_FALSE(shell->IsKindOf(ShotBulletClassToken));
  EXPECT_EQ(NewNonAIVehicle(Ammo("Stroke"), true).GetRef(), nullptr);
  EXPECT_EQ(world.Vehicles().Size(), 0);
}

// ---- the time to live ----

TEST_F(ShotTest, AShellEndsWhenItsTimeToLiveReachesZero) {
  UseShots(ShotAmmoClass("Shell", "shotShell"));
  AmmoType *type = Ammo("Shell");
  struct Case {
    float timeToLive, step;
    int steps;
  };
  // Three steps of 0.1 leave 1.49e-8 of 0.3 in single precision.
  for (const Case &c : {Case{0.25f, 0.125f, 2}, Case{0.3f, 0.1f, 4}}) {
    SCOPED_TRACE(c.timeToLive);
    Ref<SettableShell> shot = new SettableShell(nullptr, type, true);
    shot->SetTimeToLive(c.timeToLive);
    int steps = 0;
    // The limit of 10 turns a shell that never finishes into a failed count instead of an endless
    // loop.
    while (!shot->IsFinished() && steps < 10) {
      shot->Simulate(c.step, 0);
      ++steps;
    }
    EXPECT_EQ(steps, c.steps);
  }
}

} // namespace
