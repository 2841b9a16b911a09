// The speech, camera target and point light commands. The fixture: a
// world with entities S and P, a dead one D, a soldier Q with a brain, a
// house H, a light entity L, a camera K aimed at S and a camera without a
// target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Buildings/cameraHolder.hpp"
#include "lib/Buildings/soundObject.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/preloadLightCommands.hpp"
#include "lib/Commands/speechCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/lightPointEntity.hpp"
#include "lib/World/cameraEffect.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace speechlighttest {

using gamevaluetest::NumbersOf;

// A script camera that never moves.
class StillCamera : public CameraHolder {
public:
  using CameraHolder::CameraHolder;
  // Both commit steps are empty, so nothing here moves the camera or touches its target between
  // SetTarget and the moment a test reads it.
  void Commit(float) override {}
  void CommitPrepared(float) override {}
};

class SpeechLightCommandsTest : public ::testing::Test {
protected:
  // Builds the cast in order of need: S first, since camera is aimed at it, and Q before unitQ,
  // since the unit is constructed on its person. SetUnit then closes the link from the person back
  // to the unit.
  SpeechLightCommandsTest() {
    S = scope.MakeEntity(1);
    P = scope.MakeEntity(2);
    D = scope.MakeEntity(3);
    D->SetDead(true);
    // A place away from the origin, so that comparing a sound entity's position with the speaker's
    // means more than comparing two zero vectors.
    S->Move(Vector3P(10, 5, 20));
    house = new Object(nullptr, CreateObjectId{});
    light = new LightPointEntity();
    camera = new StillCamera(scope.aiType);
    camera->SetTarget(S.GetRef());
    blind = new StillCamera(scope.aiType);
    Q = new Person(nullptr, scope.aiType, CreateObjectId{});
    unitQ = new AIUnit(Q);
    Q->SetUnit(unitQ);
  }
  // This body runs before the members are destroyed, so the world, S and Q are all still alive
  // here. An ASSERT that ends a test early skips that test's own removal of the camera effect, so
  // the effect is taken out of the world again at this point. SetBrain undoes the link between Q
  // and its unit.
  ~SpeechLightCommandsTest() override {
    scope.world->SetCameraEffect(nullptr);
    Q->SetBrain(nullptr);
  }

  GameValue Value(::Object *object) { return CreateGameObject(object); }
  // Data() may be null when there is no error text, and a std::string must not be built from null.
  // The tests read the empty string as "no error".
  std::string Error() const {
    return scope.state->GetErrorText().Data() ? scope.state->GetErrorText().Data() : "";
  }
  // The found type comes first, then the expected one: TypeError(GameString, GameScalar) stands
  // for a text given where a number belongs.
  std::string TypeError(const GameType &found, const GameType &expected) const {
    return std::string("type ") + scope.state->GetTypeName(found).Data() + " " +
           scope.state->GetTypeName(expected).Data();
  }
  // The sound entities the world holds, oldest first.
  std::vector<SoundOnVehicle *> Sounds() const {
    // The slow list is gathered before the very slow one, and the cast leaves out vehicles of
    // other classes. The pointers are borrowed: they do not keep the entities alive once the world
    // lets them go.
    std::vector<SoundOnVehicle *> out;
    for (int i = 0; i < scope.world->SlowVehicles().Size(); ++i)
      if (auto *sound = dynamic_cast<SoundOnVehicle *>(scope.world->SlowVehicles()[i].GetRef())) out.push_back(sound);
    for (int i = 0; i < scope.world->VerySlowVehicles().Size(); ++i)
      if (auto *sound = dynamic_cast<SoundOnVehicle *>(scope.world->VerySlowVehicles()[i].GetRef()))
        out.push_back(sound);
    return out;
  }

  // C++ destroys members in reverse order, so the references further down are dropped before
  // scope, and scope before the engine. Keep new references to game objects below scope.
  banktest::DummyEngineScope engine;
  banktest::FrameLines lines;
  gamevaluetest::ScriptValueScope scope;
  gamevaluetest::ArgumentMessages messages;
  Ref<EntityAI> S, P, D;
  Ref<Object> house;
  Ref<LightPointEntity> light;
  Ref<StillCamera> camera, blind;
  Ref<Person> Q;
  Ref<AIUnit> unitQ;
};

// ---- speech ----

TEST_F(SpeechLightCommandsTest, EachStatementMakesOneSoundEntity) {
  using SayFunction = GameValue (*)(GameState *, const GameValue &, const GameValue &);
  // One row is one statement: say, speaker and sound are what is run, duringEffect sets up the
  // world, and the remaining fields are read back from the sound object.
  struct Case {
    const char *name;
    SayFunction say;
    GameValue speaker;
    GameValue sound;
    bool duringEffect;
    bool positional;
    float distance;
    float speed;
    AIBrain *addressee;
  };
  // A plain name gives distance 100 and speed 1. ["hello", 50] changes only the distance, and
  // ["hello", 50, 2] the speed too. An effect turns say into a sound without position, while say3D
  // stays positional under the same effect and say2D has no position even without one. A speaker
  // pair [S, Q] keeps S as the source and makes Q's unit the addressee.
  const Case cases[] = {
      {"say", ObjSay, Value(S), GameValue("hello"), false, true, 100, 1, nullptr},
      {"say during an effect", ObjSay, Value(S), GameValue("hello"), true, false, 100, 1, nullptr},
      {"say2D", ObjSay2D, Value(S), GameValue("hello"), false, false, 100, 1, nullptr},
      {"say3D during an effect", ObjSay3D, Value(S), GameValue("hello"), true, true, 100, 1, nullptr},
      {"to an addressee within 50 m", ObjSay, NumbersOf({Value(S), Value(Q)}), NumbersOf({"hello", 50.0f}), false,
       true, 50, 1, unitQ},
      {"at speed 2", ObjSay, Value(S), NumbersOf({"hello", 50.0f, 2.0f}), false, true, 50, 2, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own world, or the sounds of earlier cases would break the count of one
    // below. It has to come before the effect, which is set on the new world.
    scope.NewWorld();
    if (c.duringEffect) scope.world->SetCameraEffect(new CameraEffect(S));
    scope.state->SetError(EvalOK);
    c.say(scope.state.get(), c.speaker, c.sound);
    EXPECT_EQ(Error(), "");
    const std::vector<SoundOnVehicle *> sounds = Sounds();
    // Fatal on purpose, because sounds[0] is read next.
    ASSERT_EQ(sounds.size(), 1u);
    SoundOnVehicle *entity = sounds[0];
    EXPECT_EQ(entity->GetSource(), S.GetRef());
    EXPECT_EQ(entity->GetPosition(), S->GetPosition());
    SoundObject *sound = entity->GetSoundObject();
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(sound->GetName().Data(), "hello");
    EXPECT_EQ(sound->IsPositional(), c.positional);
    EXPECT_EQ(sound->GetTitleDistance(), c.distance);
    EXPECT_EQ(sound->GetTitleSpeed(), c.speed);
    EXPECT_EQ(sound->GetAddressee(), c.addressee);
    scope.world->SetCameraEffect(nullptr);
  }
}

TEST_F(SpeechLightCommandsTest, MalformedOperandsAreReportedAndSayNothing) {
  struct Case {
    const char *name;
    GameValue speaker;
    GameValue sound;
    std::string error;
  };
  // Elements are checked from the last to the first. In [1, 1, "f"] the name is wrong as well, yet
  // the error speaks of the third element; [1, "d"] reports the distance, and only [1, 1] gets as
  // far as the name. The size error gives the found size and then 2, even though three elements
  // are accepted too. Numbers that are not finite, a dead speaker and a null speaker are refused
  // without any error.
  const Case cases[] = {
      {"one speaker element", NumbersOf({Value(S)}), GameValue("x"), "dim 1 2"},
      {"four sound elements", Value(S), NumbersOf({"x", 1.0f, 2.0f, 3.0f}), "dim 4 2"},
      {"the last element first", Value(S), NumbersOf({1.0f, 1.0f, "f"}), TypeError(GameString, GameScalar)},
      {"then the distance", Value(S), NumbersOf({1.0f, "d"}), TypeError(GameString, GameScalar)},
      {"then the name", Value(S), NumbersOf({1.0f, 1.0f}), TypeError(GameScalar, GameString)},
      {"an addressee that is no object", NumbersOf({Value(S), 5.0f}), GameValue("x"),
       TypeError(GameScalar, GameObject)},
      {"a speaker that is no object", NumbersOf({5.0f, Value(S)}), GameValue("x"), TypeError(GameScalar, GameObject)},
      {"a distance that is no number", Value(S), NumbersOf({"x", std::nanf("")}), ""},
      {"a speed that is no number", Value(S), NumbersOf({"x", 1.0f, INFINITY}), ""},
      {"a dead speaker", Value(D), GameValue("x"), ""},
      {"no speaker", Value(nullptr), GameValue("x"), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the error of the case before, which would otherwise be read again in the cases that
    // expect none.
    scope.state->SetError(EvalOK);
    ObjSay(scope.state.get(), c.speaker, c.sound);
    EXPECT_EQ(Error(), c.error);
    // The world is kept through the whole loop, so a sound made by one case would fail the later
    // ones as well.
    EXPECT_TRUE(Sounds().empty());
  }
}

// ---- camera target ----

TEST_F(SpeechLightCommandsTest, TheCameraTargetIsAnObjectOrNil) {
  EXPECT_EQ(GetValueObject(CamGetTargetObj(scope.state.get(), Value(camera))), S.GetRef());
  // A camera without a target answers a value of the object type that holds null. Scripts can thus
  // tell it from the nil given for something that is no camera.
  const GameValue none = CamGetTargetObj(scope.state.get(), Value(blind));
  EXPECT_EQ(none.GetType(), GameObject);
  EXPECT_EQ(GetValueObject(none), nullptr);
  // Of an object that is no camera: nil, not objNull.
  EXPECT_FALSE(CamGetTargetObj(scope.state.get(), Value(S)).GetType() == GameObject);
  // A target that went.
  Ref<EntityAI> gone = scope.MakeEntity(9);
  camera->SetTarget(gone.GetRef());
  // Drops the world's reference and then the local one, while S, P and D stay held by the fixture.
  // The camera must not keep the entity alive or hand out a stale pointer: its answer becomes an
  // object value holding null.
  scope.world->objects.clear();
  gone = nullptr;
  const GameValue after = CamGetTargetObj(scope.state.get(), Value(camera));
  EXPECT_EQ(after.GetType(), GameObject);
  EXPECT_EQ(GetValueObject(after), nullptr);
}

// ---- lights ----

TEST_F(SpeechLightCommandsTest, LightColoursAreCheckedBeforeTheObject) {
  // Three numbers make an opaque colour: [1, 0, 0] arrives as (1, 0, 0, 1).
  LightSetColor(scope.state.get(), Value(light), NumbersOf({1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(light->GetLight()->GetDiffuse(), Color(1, 0, 0, 1));
  LightSetAmbient(scope.state.get(), Value(light), NumbersOf({0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(light->GetLight()->GetAmbient(), Color(0, 0, 1, 1));
  // Setting the ambient colour leaves the diffuse one alone.
  EXPECT_EQ(light->GetLight()->GetDiffuse(), Color(1, 0, 0, 1));

  struct Case {
    const char *name;
    ::Object *object;
    GameValue color;
    std::string error;
  };
  // The house tells the order of the checks: with three good numbers it is passed over silently,
  // but with two it still gives "dim 2 3", so the colour is checked first.
  const Case cases[] = {
      {"no light", house, NumbersOf({1.0f, 0.0f, 0.0f}), ""},
      {"two numbers, even for no light", house, NumbersOf({1.0f, 0.0f}), "dim 2 3"},
      {"a text", light, NumbersOf({1.0f, "g", 0.0f}), TypeError(GameString, GameScalar)},
      {"not a number", light, NumbersOf({std::nanf(""), 0.0f, 0.0f}), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    scope.state->SetError(EvalOK);
    LightSetColor(scope.state.get(), Value(c.object), c.color);
    // Both commands get the same operand and the error is read once, after the second. The red and
    // blue set above must survive every case.
    LightSetAmbient(scope.state.get(), Value(c.object), c.color);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(light->GetLight()->GetDiffuse(), Color(1, 0, 0, 1));
    EXPECT_EQ(light->GetLight()->GetAmbient(), Color(0, 0, 1, 1));
  }
}

TEST_F(SpeechLightCommandsTest, ALightIsAttachedWithItsOffsetInModelSpace) {
  LightAttachObject(scope.state.get(), Value(light), NumbersOf({Value(S), NumbersOf({1.0f, 2.0f, 3.0f})}));
  EXPECT_EQ(light->GetLightAttachedTo(), S.GetRef());
  // The script writes height last and the engine keeps it in the middle, so [1, 2, 3] becomes (1,
  // 3, 2).
  EXPECT_EQ(light->GetLightAttachOffset(), Vector3P(1, 3, 2));

  struct Case {
    const char *name;
    ::Object *object;
    GameValue operand;
    std::string error;
  };
  // Here the light is checked first, the reverse of the colour commands: [1] gives no error for
  // the house, while [P] gives "dim 1 2" for the light. The failing rows that name an object use
  // P, not S, so an attachment made before the offset was checked would show.
  const Case cases[] = {
      {"no light: the array is not looked at", house, NumbersOf({1.0f}), ""},
      {"a size other than 2", light, NumbersOf({Value(P)}), "dim 1 2"},
      {"no object", light, NumbersOf({5.0f, NumbersOf({0.0f, 0.0f})}), TypeError(GameScalar, GameObject)},
      {"no offset array", light, NumbersOf({Value(P), 5.0f}), TypeError(GameScalar, GameArray)},
      {"a short offset", light, NumbersOf({Value(P), NumbersOf({1.0f})}), "dim 1 3"},
      {"an offset that is no number", light, NumbersOf({Value(P), NumbersOf({INFINITY, 0.0f})}), ""},
      {"objNull", light, NumbersOf({Value(nullptr), NumbersOf({0.0f, 0.0f})}), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    scope.state->SetError(EvalOK);
    LightAttachObject(scope.state.get(), Value(c.object), c.operand);
    EXPECT_EQ(Error(), c.error);
    // A refused operand must leave both halves of the earlier attachment, object and offset, as
    // they were.
    EXPECT_EQ(light->GetLightAttachedTo(), S.GetRef());
    EXPECT_EQ(light->GetLightAttachOffset(), Vector3P(1, 3, 2));
  }
  // [x, y] stands for height 0.
  LightAttachObject(scope.state.get(), Value(light), NumbersOf({Value(P), NumbersOf({4.0f, 5.0f})}));
  // P takes the place of S directly; no detach is needed in between.
  EXPECT_EQ(light->GetLightAttachedTo(), P.GetRef());
  EXPECT_EQ(light->GetLightAttachOffset(), Vector3P(4, 0, 5));
}

} // namespace speechlighttest
