// The sound, music, radio, chat, radio trigger and sound source commands
// evaluated as script text, and the random placement by markers. The
// fixture: ground that rises 0.2 m per metre eastwards; west and east
// centres with side and command channels; a group with its channel and
// soldiers s and t (t with a direct speaking channel, s sitting in the
// car); a car with its vehicle channel commanded by t; markers "m1" and
// "m2"; triggers of the radio calls 1, 3 and 3.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Buildings/dynSoundSource.hpp"
#include "lib/Buildings/soundObject.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/soundRadioCommands.hpp"
#include "lib/Commands/vehicleCreation.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace soundradiotest {

// The tests' script text refers to these class names. The HQ identity has a displayed name that
// differs from its class name, so a test can tell which of the two a command uses. In this raw
// string the backslashes of the file names are single, while the tests write them doubled.
const char *SoundRadioConfig = R"(
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Car : Vehicle {};
  class SoundSource1 { sound = "wind"; };
};
class CfgSounds { class alarm { sound[] = {"sound\alarm.wss", 1, 1}; }; };
class CfgMusic { class track1 { sound[] = {"music\track1.ogg", 1, 1}; }; };
class CfgHQIdentities { class HQ { name = "Papa Bear"; }; };
)";

// The draws the placement takes, in turn (repeating from the start).
std::vector<float> GDraws;
// Has to go back to 0 whenever GDraws is replaced, or the new sequence starts in the middle.
size_t GDrawIndex = 0;
// Without a list each draw is 0.5. With {0.5, 0.2} the third draw is 0.5 again.
float NextTestDraw() { return GDraws.empty() ? 0.5f : GDraws[GDrawIndex++ % GDraws.size()]; }

// A person with a direct speaking channel of its own.
class TalkingPerson : public Person {
public:
  using Person::Person;
  RadioChannel *GetRadioChannel() override { return direct.GetRef(); }
  // The person holds a reference to its channel, so the plain pointer handed out stays valid as
  // long as the person lives.
  Ref<RadioChannel> direct = new RadioChannel(RadioChannel::KindDirect, ParamEntryPtr());
};

// A car whose commander the test names.
class CommandedCar : public Transport {
public:
  using Transport::Transport;
  AIBrain *GetCommanderBrain() const override { return commander; }
  // A plain pointer that keeps nothing alive; the fixture points it at the brain of t.
  AIBrain *commander = nullptr;
};

// Stands in for the session: it notes each announced vehicle and reports success, so a test can
// check what would have been sent.
class RecordingVehicleNetwork : public NetworkManager {
public:
  struct Created {
    Entity *entity;
    int32_t list;
    std::string name;
    int32_t index;
  };
  bool CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) override {
    // A name without characters may have null data, so it is stored as an empty string.
    created.push_back({entity, list, name.Data() ? name.Data() : "", index});
    return true;
  }
  std::vector<Created> created;
};

// Beyond the world, landscape and network of the base, this fixture swaps in a recording sound
// system, a sound scene and a fixed source of placement draws. The commands work through the
// game's globals as usual, and the tests look at what arrives: queued radio messages, chat rows,
// waves and announcements.
class SoundRadioCommandsTest : public commandtest::ScriptWorldTest<World, RecordingVehicleNetwork> {
protected:
  // The order matters: the landscape must be installed before the markers, whose heights are read
  // from it, and the types must be loaded before the car is made from one of them.
  void SetUp() override {
    // The vertices lie 10 m apart and rise by 2 m each. Vertex 5, at x = 50, is 10 m high. A slope
    // makes a height taken at the wrong point visible.
    InstallWorld(terrain.Make(4, 64, 10.0f, [](int x, int) { return float(x) * 2.0f; }));
    InstallNetwork();
    previousSystem = GSoundSystem;
    GSoundSystem = &sound;
    // Created after the recording system has been installed, so that no other sound system is
    // current while the scene is built.
    scene = std::make_unique<SoundScene>();
    previousScene = GSoundScene;
    GSoundScene = scene.get();
    // Returns the draw function used so far, which TearDown puts back.
    previousDraw = SetPlacementDraw(NextTestDraw);
    GDraws.clear();
    GDrawIndex = 0;
    UseCrew(SoundRadioConfig);
    plainType = new EntityAITypePlain(ParamEntryPtr());

    // East gets channels of its own as well, so a test can show that a text for West does not turn
    // up there.
    for (int side : {TWest, TEast}) {
      AICenter *center = world.CreateCenter(side);
      center->SetSideRadio(new RadioChannel(RadioChannel::KindSide, ParamEntryPtr()));
      center->SetCommandRadio(new RadioChannel(RadioChannel::KindCommand, ParamEntryPtr()));
    }
    group = new AIGroup(true);
    ASSERT_TRUE(world.GetCenter(TWest)->AddGroup(group));
    group->SetRadio(new RadioChannel(RadioChannel::KindGroup, ParamEntryPtr()));
    s = Soldier(1);
    t = Soldier(2);
    car = new CommandedCar(Make("Car"), nullptr, true);
    // t commands the car without sitting in it, while s sits in it without commanding. This
    // separates commands that go by the passenger from those that go by the commander.
    car->commander = t->GetBrain();
    s->GetBrain()->SetInVehicle(car);

    // The mission template is global, so markers left by others are removed before the two of this
    // fixture are added.
    GMissionTemplate().markers.Clear();
    AddMarker("m1", 100, 100);
    AddMarker("m2", 200, 200);
    // Index 0 is the trigger of call 1, and indices 1 and 2 share call 3, so a command that
    // stopped at the first match would be noticed.
    for (ArcadeSensorActivation kind : {ASAAlpha, ASACharlie, ASACharlie}) {
      Ref<Detector> trigger = new Detector(plainType, nullptr, CreateObjectId{});
      trigger->SetActivation(kind, ASATPresent, false);
      triggers.push_back(trigger);
      // The world's map gets a soft link; the fixture's vector holds the references that keep the
      // triggers alive.
      world.SensorsMap().Add(SoftLink<Object>(trigger.GetRef()));
    }
    GChatList().Clear();
    StartScripts();
    Set("s", s);
    Set("t", t);
    Set("car", car);
  }
  // The evaluator goes first and the world is emptied while the soldiers, triggers and car still
  // exist. The base comes last because it takes the world and landscape away.
  void TearDown() override {
    state.reset();
    GChatList().Clear();
    GMissionTemplate().markers.Clear();
    world.Clear();
    // A person and its unit refer to each other, so the brain is detached before the fixture drops
    // its references.
    for (Person *person : persons) person->SetBrain(nullptr);
    persons.clear();
    triggers.clear();
    car = nullptr;
    group = nullptr;
    plainType = nullptr;
    SetPlacementDraw(previousDraw);
    // The global pointer is put back before the scene is destroyed, and the recording system stays
    // installed until the scene is gone.
    GSoundScene = previousScene;
    scene.reset();
    GSoundSystem = previousSystem;
    ScriptWorldTest::TearDown();
  }

  // The id is the soldier's number in the group. The plain pointer returned is valid as long as
  // persons holds the reference.
  TalkingPerson *Soldier(int id) {
    Ref<TalkingPerson> person = new TalkingPerson(nullptr, plainType, CreateObjectId{});
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    group->AddUnit(unit, id);
    persons.push_back(person);
    return person;
  }
  void AddMarker(const char *name, float x, float z) {
    MissionMarker marker;
    marker.name = RString(name);
    // The marker lies on the surface: at x = 100 that is a height of 20.
    marker.position = Vector3P(x, Surface(x, z), z);
    GMissionTemplate().markers.Add(marker);
  }
  // Reads the installed landscape, so it can be used between InstallWorld and the base's TearDown.
  static float Surface(float x, float z) { return GLandscape->SurfaceYAboveWaterExt(x, z); }
  // The radio texts queued on the channel.
  static std::vector<RadioMessageText *> Texts(RadioChannel *channel) {
    // Messages of other kinds are skipped. The pointers belong to the queue and are good as long
    // as their messages stay in it.
    std::vector<RadioMessageText *> texts;
    for (const Ref<RadioMessage> &message : channel->GetQueued())
      if (auto *text = dynamic_cast<RadioMessageText *>(message.GetRef())) texts.push_back(text);
    return texts;
  }
  std::vector<SoundOnVehicle *> PlayedSounds() {
    // Looks through the slow entities alone; a sound placed in another list would not be found.
    std::vector<SoundOnVehicle *> found;
    for (int i = 0; i < world.SlowVehicles().Size(); ++i)
      if (auto *played = dynamic_cast<SoundOnVehicle *>(world.SlowVehicles()[i].GetRef())) found.push_back(played);
    return found;
  }
  AICenter *West() const { return world.GetCenter(TWest); }

  RecordingSoundSystem sound;
  std::unique_ptr<SoundScene> scene;
  Ref<AIGroup> group;
  std::vector<Ref<TalkingPerson>> persons;
  std::vector<Ref<Detector>> triggers;
  // Plain pointers to soldiers that persons owns.
  TalkingPerson *s = nullptr, *t = nullptr;
  Ref<CommandedCar> car;

private:
  SoundSystem *previousSystem = nullptr;
  SoundScene *previousScene = nullptr;
  PlacementDraw previousDraw = nullptr;
};

// ---- sounds and music ----

TEST_F(SoundRadioCommandsTest, PlaySoundPutsAFreeSoundIntoTheSlowEntities) {
  Eval("playSound \"alarm\"");
  ASSERT_EQ(Error(), EvalOK);
  const std::vector<SoundOnVehicle *> played = PlayedSounds();
  ASSERT_EQ(played.size(), 1u);
  // A free sound has no object that it comes from.
  EXPECT_EQ(played[0]->GetSource(), nullptr);
  const SoundObject *object = played[0]->GetSoundObject();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(std::string(object->GetName().Data()), "alarm");
  EXPECT_TRUE(object->IsPositional());
  EXPECT_FLOAT_EQ(object->GetTitleDistance(), 100.0f);
  EXPECT_FLOAT_EQ(object->GetTitleSpeed(), 1.0f);
}

TEST_F(SoundRadioCommandsTest, PlayMusicStartsSkipsAndStops) {
  const std::string file = "music\\track1.ogg";
  Eval("playMusic \"track1\"");
  // Each successful start asks for a new wave, so the number of waves under this file name counts
  // the starts.
  ASSERT_EQ(sound.Named(file).size(), 1u);
  // The plain form starts at 0; the second element of the array form is the position to skip to.
  EXPECT_EQ(sound.Named(file)[0]->Last("Skip"), std::vector<float>{0.0f});
  EXPECT_EQ(scene->GetMusic(), sound.Named(file)[0]);

  Eval("playMusic [\"track1\", 30]");
  ASSERT_EQ(sound.Named(file).size(), 2u);
  EXPECT_EQ(sound.Named(file)[1]->Last("Skip"), std::vector<float>{30.0f});
  EXPECT_EQ(scene->GetMusic(), sound.Named(file)[1]);

  // An unknown track leaves the music playing.
  Eval("playMusic \"nothing\"");
  EXPECT_EQ(scene->GetMusic(), sound.Named(file)[1]);
  for (const char *stop : {"playMusic \"\"", "playMusic [\"\", 5]"}) {
    // The music is started anew for each form of the stop command, and checked, so that there is
    // something to stop.
    Eval("playMusic \"track1\"");
    ASSERT_NE(scene->GetMusic(), nullptr);
    Eval(stop);
    EXPECT_EQ(scene->GetMusic(), nullptr) << stop;
  }
}

TEST_F(SoundRadioCommandsTest, PlayMusicArraysAreCheckedAndAnEndlessTimeStartsNothing) {
  Eval("playMusic [\"track1\"]");
  EXPECT_EQ(Error(), EvalDim);
  // The message gives the size found and then the size expected.
  EXPECT_EQ(ErrorText(), "dim 1 2");
  Eval("playMusic [\"track1\", \"a\"]");
  EXPECT_EQ(Error(), EvalType);
  EXPECT_TRUE(sound.Named("music\\track1.ogg").empty());

  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    // These calls bypass Eval, which would have cleared the error of the previous text.
    state->SetError(EvalOK);
    PlayMusic(state.get(), gamevaluetest::NumbersOf({GameValue(RString("track1")), GameValue(bad)}));
    EXPECT_EQ(Error(), EvalOK);
  }
  // The endless times raised no error, so the absence of a wave is what shows that nothing
  // started.
  EXPECT_TRUE(sound.Named("music\\track1.ogg").empty());
  EXPECT_EQ(scene->GetMusic(), nullptr);
}

TEST_F(SoundRadioCommandsTest, PreloadSoundAnswersWhetherTheWaveIsReady) {
  // A sound that does not exist counts as ready, so a script that waits for the answer is not held
  // up by it.
  EXPECT_TRUE(Eval("preloadSound \"nothing\"").GetBool());
  EXPECT_TRUE(Eval("preloadSound \"alarm\"").GetBool());
  sound.notReady.insert("sound\\alarm.wss");
  // The answer turns false once the wave's file is listed as not ready, which also shows that the
  // earlier true came from asking about it.
  EXPECT_FALSE(Eval("preloadSound \"alarm\"").GetBool());
  // The same file named directly.
  EXPECT_FALSE(Eval("preloadSound \"@sound\\alarm.wss\"").GetBool());
  // A file name that leads out of the game folder makes no wave.
  const size_t asked = sound.requests.size();
  for (const char *outside : {"@..\\secret.wss", "@/etc/secret.wss", "@\\\\host\\secret.wss", "@c:\\secret.wss",
                              "@\\sound\\alarm.wss", "@sound\\..\\..\\alarm.wss"})
    EXPECT_TRUE(Eval(std::string("preloadSound \"") + outside + "\"").GetBool()) << outside;
  // The answer alone proves nothing here, since a ready wave gives true as well. The unchanged
  // number of requests shows that the sound system was never asked.
  EXPECT_EQ(sound.requests.size(), asked);
}

// ---- radio ----

TEST_F(SoundRadioCommandsTest, RadioTextsGoOnTheChannelsOfTheSender) {
  AIBrain *sBrain = s->GetBrain();
  // Each row names the one channel its text must reach. The vehicle row uses s, who sits in the
  // car, and the direct row uses t.
  const struct {
    const char *text;
    RadioChannel *channel;
    AIBrain *sender;
  } cases[] = {
      {"s globalRadio \"hi\"", world.GetRadio(), sBrain},
      {"s sideRadio \"hi\"", West()->GetSideRadio(), sBrain},
      {"s commandRadio \"hi\"", West()->GetCommandRadio(), sBrain},
      {"s groupRadio \"hi\"", group->GetRadio(), sBrain},
      {"s vehicleRadio \"hi\"", car->GetRadio(), sBrain},
      {"t directSay \"hi\"", t->direct.GetRef(), t->GetBrain()},
  };
  for (const auto &c : cases) {
    ASSERT_NE(c.channel, nullptr) << c.text;
    Eval(c.text);
    EXPECT_EQ(Error(), EvalOK) << c.text;
    const std::vector<RadioMessageText *> texts = Texts(c.channel);
    // Exactly one text: had an earlier row sent its text to this channel by mistake, there would
    // be two.
    ASSERT_EQ(texts.size(), 1u) << c.text;
    EXPECT_EQ(std::string(texts[0]->GetWave().Data()), "hi");
    EXPECT_EQ(texts[0]->GetSender(), c.sender) << c.text;
    EXPECT_FLOAT_EQ(texts[0]->GetTimeToLive(), 2.0f);
  }
  // Only the chosen channels heard anything.
  EXPECT_TRUE(Texts(world.GetCenter(TEast)->GetSideRadio()).empty());
}

TEST_F(SoundRadioCommandsTest, HeadquartersRadioNeedsAnIdentityAndACentre) {
  Eval("[west, \"HQ\"] sideRadio \"hi\"");
  EXPECT_EQ(Error(), EvalOK);
  std::vector<RadioMessageText *> texts = Texts(West()->GetSideRadio());
  ASSERT_EQ(texts.size(), 1u);
  // The radio message carries the identity's class name, not its displayed name, and it has no
  // sending unit.
  EXPECT_EQ(std::string(texts[0]->GetSenderName().Data()), "HQ");
  EXPECT_EQ(texts[0]->GetSender(), nullptr);
  Eval("[east, \"HQ\"] commandRadio \"go\"");
  EXPECT_EQ(Texts(world.GetCenter(TEast)->GetCommandRadio()).size(), 1u);

  Eval("[west, \"Nobody\"] sideRadio \"hi\"");
  // An identity that the config does not know is an error, and the queue keeps its single text.
  EXPECT_EQ(Error(), EvalGen);
  EXPECT_EQ(Texts(West()->GetSideRadio()).size(), 1u);
  // A side without a centre is no error; the text just goes nowhere.
  Eval("[sideEnemy, \"HQ\"] sideRadio \"hi\"");
  EXPECT_EQ(Error(), EvalOK);
  Eval("[west] sideRadio \"hi\"");
  EXPECT_EQ(ErrorText(), "dim 1 2");
  // Both elements are valid in themselves but in the wrong order, so the type check refuses them.
  Eval("[\"HQ\", west] sideRadio \"hi\"");
  EXPECT_EQ(Error(), EvalType);
  EXPECT_EQ(Texts(West()->GetSideRadio()).size(), 1u);
}

TEST_F(SoundRadioCommandsTest, RadioWithoutAChannelDoesNothing) {
  // Built by hand instead of through Soldier, which would put him into the group. Without a group
  // he has neither a group channel nor a side.
  Ref<TalkingPerson> loner = new TalkingPerson(nullptr, plainType, CreateObjectId{});
  Ref<AIUnit> unit = new AIUnit(loner);
  loner->SetUnit(unit);
  // Goes into persons so that TearDown detaches his brain too.
  persons.push_back(loner);
  Set("loner", loner);
  // Each sender lacks what its command needs: t sits in no vehicle, the loner has no group, and
  // the car is no person. None of this is an error.
  for (const char *text : {"t vehicleRadio \"hi\"", "loner sideRadio \"hi\"", "loner groupRadio \"hi\"",
                           "objNull globalRadio \"hi\"", "car directSay \"hi\""}) {
    Eval(text);
    EXPECT_EQ(Error(), EvalOK) << text;
  }
  // Being the car's commander does not help t, since he does not sit in it.
  EXPECT_TRUE(Texts(car->GetRadio()).empty());
  // The world's channel needs no unit: the text goes without a sender.
  const std::vector<RadioMessageText *> global = Texts(world.GetRadio());
  ASSERT_EQ(global.size(), 1u);
  EXPECT_EQ(global[0]->GetSender(), nullptr);
}

// ---- chat ----

TEST_F(SoundRadioCommandsTest, ChatLinesNeedAnAudibleChannel) {
  Eval("s sideChat \"hi\"");
  // The side channel is not audible yet, so the line is dropped without an error.
  EXPECT_EQ(GChatList().Size(), 0);
  West()->GetSideRadio()->SetAudible(true);
  Eval("s sideChat \"hi\"");
  ASSERT_EQ(GChatList().Size(), 1);
  EXPECT_EQ(GChatList()[0]._channel, CCSide);
  EXPECT_EQ(GChatList()[0]._from, ChatList::MakeDesignation(CCSide, s->GetBrain()));
  // The row holds the text in capitals.
  EXPECT_EQ(std::string(GChatList()[0]._text.Data()), "HI");

  Eval("[west, \"HQ\"] commandChat \"hi\"");
  // Making the side channel audible does nothing for the command channel: the count stays at 1.
  EXPECT_EQ(GChatList().Size(), 1);
  West()->GetCommandRadio()->SetAudible(true);
  Eval("[west, \"HQ\"] commandChat \"hi\"");
  ASSERT_EQ(GChatList().Size(), 2);
  EXPECT_EQ(GChatList()[0]._channel, CCCommand) << "the newest row first";
  // Chat shows the identity's displayed name, where a radio message carries the class name.
  EXPECT_EQ(std::string(GChatList()[0]._from.Data()), "Papa Bear");
  Eval("[west, \"Nobody\"] commandChat \"hi\"");
  EXPECT_EQ(Error(), EvalGen);

  car->GetRadio()->SetAudible(true);
  group->GetRadio()->SetAudible(true);
  world.GetRadio()->SetAudible(true);
  Eval("car vehicleChat \"hi\"");
  Eval("s groupChat \"hi\"");
  Eval("s globalChat \"hi\"");
  // A soldier is no vehicle.
  Eval("s vehicleChat \"hi\"");
  // Two rows from before and one each for vehicle, group and global; the soldier's vehicle line
  // adds none. With the newest first, the vehicle row is at index 2.
  ASSERT_EQ(GChatList().Size(), 5);
  EXPECT_EQ(GChatList()[2]._channel, CCVehicle);
  // The car's line is signed by its commander, t, and not by its passenger.
  EXPECT_EQ(GChatList()[2]._from, ChatList::MakeDesignation(CCVehicle, t->GetBrain()));
  EXPECT_EQ(GChatList()[1]._channel, CCGroup);
  EXPECT_EQ(GChatList()[0]._channel, CCGlobal);
  // Chat lines stay on this machine and never reach the radio queues.
  EXPECT_TRUE(network.created.empty());
  EXPECT_TRUE(Texts(West()->GetSideRadio()).empty());
}

TEST_F(SoundRadioCommandsTest, ClearRadioEmptiesTheRadioProtocol) {
  West()->GetSideRadio()->SetAudible(true);
  Eval("s sideChat \"hi\"");
  // One row comes from a command and this one is added directly, so the clear is shown to take
  // both.
  GChatList().AddRow(CCGlobal, RString("HQ"), RString("over"), false, true);
  ASSERT_EQ(GChatList().Size(), 2);
  Eval("clearRadio");
  EXPECT_EQ(Error(), EvalOK);
  EXPECT_EQ(GChatList().Size(), 0);
  Eval("s sideChat \"again\"");
  EXPECT_EQ(GChatList().Size(), 1) << "the protocol goes on after a clear";
}

// ---- radio triggers ----

TEST_F(SoundRadioCommandsTest, SetRadioMsgNamesTheTriggersOfTheRadioCall) {
  // A trigger without a text may give null data, which is turned into an empty string.
  const auto text = [&](int i) { return std::string(triggers[size_t(i)]->GetText().Data() ? triggers[size_t(i)]->GetText().Data() : ""); };
  // 3.4 counts as 3, and both triggers of that call get the text while the one of call 1 stays
  // unnamed.
  Eval("3.4 setRadioMsg \"Charlie\"");
  EXPECT_EQ(text(0), "");
  EXPECT_EQ(text(1), "Charlie");
  EXPECT_EQ(text(2), "Charlie");
  Eval("1 setRadioMsg \"Alpha\"");
  EXPECT_EQ(text(0), "Alpha");
  // 0, 11 and the result of 0/0 stand for no call of these triggers, so the texts set before must
  // remain.
  for (const char *none : {"0 setRadioMsg \"x\"", "11 setRadioMsg \"x\"", "(0/0) setRadioMsg \"x\""}) Eval(none);
  EXPECT_EQ(text(0), "Alpha");
  EXPECT_EQ(text(1), "Charlie");
}

// ---- placement ----

TEST_F(SoundRadioCommandsTest, PlacementDrawsMarkersAndADisc) {
  // The third number is a height above the surface, not an absolute one: at x = 50 the surface is
  // 10 m high, so the point lies at 13.
  const GameValue at = gamevaluetest::NumbersOf({GameValue(50.0f), GameValue(60.0f), GameValue(3.0f)});
  const GameValue none = gamevaluetest::NumbersOf({});
  const GameValue both = gamevaluetest::NumbersOf({GameValue(RString("m1")), GameValue(RString("m2"))});
  Vector3P position;

  // 0.5 picks "m2", then 0.2 picks "m1": the last draw wins.
  GDraws = {0.5f, 0.2f};
  // The given position counts as one more choice after the markers, so two markers make three
  // choices: 0.5 * 3 = 1.5 gives index 1 and 0.2 * 3 = 0.6 gives index 0.
  ASSERT_TRUE(PlaceRandomly(state.get(), at, both, GameValue(0.0f), position));
  EXPECT_FLOAT_EQ(position.X(), 100);
  EXPECT_FLOAT_EQ(position.Z(), 100);
  // A chosen marker brings its own height on the surface; the 3 m of the given position are not
  // added.
  EXPECT_NEAR(position.Y(), Surface(100, 100), 1e-3f);
  // 0.9 picks index 2, which keeps the given position.
  GDraws = {0.9f};
  GDrawIndex = 0;
  ASSERT_TRUE(PlaceRandomly(state.get(), at, both, GameValue(0.0f), position));
  EXPECT_FLOAT_EQ(position.X(), 50);
  EXPECT_NEAR(position.Y(), Surface(50, 60) + 3, 1e-3f);
  GDraws = {0.0f};
  GDrawIndex = 0;
  // The draw picks index 0, but no marker has that name, so the given position is kept.
  ASSERT_TRUE(PlaceRandomly(state.get(), at, gamevaluetest::NumbersOf({GameValue(RString("nowhere"))}),
                            GameValue(0.0f), position));
  EXPECT_FLOAT_EQ(position.X(), 50);

  // Radius 10: (0.9, 0.1) gives (8, -8), outside; (0.7, 0.6) gives (4, 2).
  GDraws = {0.9f, 0.1f, 0.7f, 0.6f};
  GDrawIndex = 0;
  // A draw d becomes the offset (2d - 1) * 10. The first pair has 64 + 64 = 128, more than the
  // squared radius 100, and is drawn again. The second has 16 + 4 = 20 and is taken, which leads
  // to (50 + 4, 60 + 2).
  ASSERT_TRUE(PlaceRandomly(state.get(), at, none, GameValue(10.0f), position));
  EXPECT_NEAR(position.X(), 54, 1e-4f);
  // At x = 54 the surface is 10.8 m high, so the point belongs at 13.8; a height carried over from
  // x = 50 would be 13.
  EXPECT_NEAR(position.Z(), 62, 1e-4f);
  // The height above the sloping ground is kept at the new point.
  EXPECT_NEAR(position.Y() - Surface(54, 62), 3.0f, 1e-3f);
}

TEST_F(SoundRadioCommandsTest, PlacementFailsOnBadOperandsAndAnEndlessRadius) {
  const GameValue at = gamevaluetest::NumbersOf({GameValue(50.0f), GameValue(60.0f)});
  const GameValue none = gamevaluetest::NumbersOf({});
  // Recognisable values, so the checks can see that a failed placement leaves the caller's
  // position untouched.
  Vector3P position(1, 2, 3);
  // The array is well formed but holds a number where a marker's name belongs; the next call
  // passes no array at all.
  EXPECT_FALSE(PlaceRandomly(state.get(), at, gamevaluetest::NumbersOf({GameValue(5.0f)}), GameValue(0.0f), position));
  EXPECT_EQ(Error(), EvalType);
  EXPECT_EQ(position, Vector3P(1, 2, 3));
  state->SetError(EvalOK);
  EXPECT_FALSE(PlaceRandomly(state.get(), at, GameValue(5.0f), GameValue(0.0f), position));
  EXPECT_EQ(Error(), EvalType);
  state->SetError(EvalOK);
  EXPECT_FALSE(PlaceRandomly(state.get(), at, none, GameValue(RString("far")), position));
  EXPECT_EQ(Error(), EvalType);
  state->SetError(EvalOK);
  // No draw ever lands inside an endless disc: no placement, no error.
  for (float r : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    // Comparisons with NaN are false, so drawing until a point lies inside could go on forever.
    // The call has to refuse such a radius before that.
    EXPECT_FALSE(PlaceRandomly(state.get(), at, none, GameValue(r), position));
    EXPECT_EQ(Error(), EvalOK);
    EXPECT_EQ(position, Vector3P(1, 2, 3));
  }
}

// ---- sound sources ----

TEST_F(SoundRadioCommandsTest, CreateSoundSourcePlacesAndAnnouncesTheSource) {
  // The announcement depends on this mode: the same command in arcade mode below makes a source
  // but records nothing.
  world.SetMode(World::GModeNetware);
  const GameValue made = Eval("createSoundSource [\"SoundSource1\", [50, 50], [], 0]");
  ASSERT_EQ(Error(), EvalOK);
  auto *source = dynamic_cast<DynSoundSource *>(GetValueObject(made));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(std::string(source->GetSoundName().Data()), "wind");
  EXPECT_FLOAT_EQ(source->GetPosition().X(), 50);
  EXPECT_FLOAT_EQ(source->GetPosition().Z(), 50);
  // A position of two numbers puts the source on the surface itself.
  EXPECT_NEAR(source->GetPosition().Y(), Surface(50, 50), 1e-3f);
  // The source may be in either list; the test does not depend on which.
  EXPECT_TRUE(world.SlowVehicles().Contains(source) || world.VerySlowVehicles().Find(source) >= 0);
  ASSERT_EQ(network.created.size(), 1u);
  EXPECT_EQ(network.created[0].entity, source);
  EXPECT_EQ(network.created[0].list, 6);
  EXPECT_EQ(network.created[0].name, "");
  EXPECT_EQ(network.created[0].index, -1);

  // Outside a session nothing is announced.
  world.SetMode(World::GModeArcade);
  // The source is still created, and the count of announcements stays at 1.
  EXPECT_NE(GetValueObject(Eval("createSoundSource [\"SoundSource1\", [50, 50], [], 0]")), nullptr);
  EXPECT_EQ(network.created.size(), 1u);
}

TEST_F(SoundRadioCommandsTest, CreateSoundSourceRefusesMalformedOperands) {
  EXPECT_EQ(GetValueObject(Eval("createSoundSource [\"SoundSource1\", [50, 50], []]")), nullptr);
  EXPECT_EQ(ErrorText(), "dim 3 4");
  EXPECT_EQ(GetValueObject(Eval("createSoundSource [1, [50, 50], [], 0]")), nullptr);
  EXPECT_EQ(Error(), EvalType);
  const GameValue endless = gamevaluetest::NumbersOf(
      {GameValue(RString("SoundSource1")), gamevaluetest::NumbersOf({GameValue(50.0f), GameValue(50.0f)}),
       gamevaluetest::NumbersOf({}), GameValue(std::numeric_limits<float>::infinity())});
  // Passed as a value because the radius is infinite. The placement fails, so no object comes
  // back.
  EXPECT_EQ(GetValueObject(SoundSourceCreate(state.get(), endless)), nullptr);
  // Covers all three refusals: none of them may leave a half-made source in the world's lists.
  EXPECT_EQ(world.SlowVehicles().Size() + world.VerySlowVehicles().Size(), 0);
}

} // namespace soundradiotest
