// The target report: the kinds of the reported targets with their scores
// and text, the reasons nothing is said, the side word, the distances and
// directions to the group, the sender, the nearest unit and the nearest
// place, the map square, what the group learns when it hears the report,
// and the group's target reporting that sends it. The fixture's WEST group
// has leader L and units A, B and C on foot; EAST is its enemy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadioReport.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/AI/radioSaidFixture.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

// A namespace of its own: the test sources share a unity batch.
namespace radioreporttest {
namespace {

using namespace radiotest;

// The clock value the world is installed with. It is far enough above zero that Now - 5 is still
// an ordinary past time, and results such as Now + 300 can be compared exactly.
constexpr int32_t Now = 100000;

// Tank and Truck give a type both written and spoken words; Plain gives neither, so types built
// from it have empty words. The strings in versions are weight expressions over variables of the
// message: at 100 m from the group with a unit factor of 0.5, Near weighs 1 / 100 = 0.01 and Far
// 0.5 * 100 = 50.
const char *const ReportTypesConfig = R"cfg(
class Tank { textSingular = "tank"; textPlural = "tanks"; speechSingular[] = {"tankWord"}; speechPlural[] = {"tanksWord"}; };
class Truck { textSingular = "truck"; textPlural = "trucks"; speechSingular[] = {"truckWord"}; speechPlural[] = {"trucksWord"}; };
class Plain {};
class RadioProtocolReport {
  class SelectEnemyDetectedSentence { versions[] = {"Near", "1 / DistanceToGroup", "Far", "UnitDistanceFactor * DistanceToGroup"};
    class Near {}; class Far {}; };
};
)cfg";

// An entity type without a config entry of its own: the base gets a null entry, so the name is set
// by hand and only the speech is loaded from the given class. The config must therefore be parsed
// before one is made.
class ReportType : public EntityAIType {
public:
  ReportType(const char *name, const ParamEntry &cls) : EntityAIType(ParamEntryPtr()) {
    _name = name;
    LoadSpeech(cls);
  }
  bool IsAbstract() const override { return false; }
};

// The units and most targets stand on the z axis, so a distance is just a difference of z. For a
// target at z = 100, L is 100 m away, A 30, B 60 and C 150.
class RadioReportTest : public ::testing::Test {
protected:
  // The order matters: the types read their words from the parsed config, and the units need the
  // group and the plain type. The clearing at the start drops whatever an earlier test left in the
  // shared parameter file.
  RadioReportTest() {
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(ReportTypesConfig, std::strlen(ReportTypesConfig), "config.cpp"), LSOK);
    tank = new ReportType("TankType", *Pars().FindEntry("Tank"));
    truck = new ReportType("TruckType", *Pars().FindEntry("Truck"));
    plain = new ReportType("PlainType", *Pars().FindEntry("Plain"));
    other = new ReportType("OtherType", *Pars().FindEntry("Plain"));
    model = new LODShapeWithShadow();
    west = new AICenter(TWest);
    // A friendship of 0 makes EAST the enemy. The cases that need another relation change this
    // table or give the record another side.
    west->SetFriendship(TEast, 0.0f);
    world.SetCenter(TWest, west);
    group = new AIGroup(true);
    EXPECT_TRUE(west->AddGroup(group, 1));
    L = NewUnit(Vector3P(0, 0, 0));
    A = NewUnit(Vector3P(0, 0, 70));
    B = NewUnit(Vector3P(0, 0, 40));
    C = NewUnit(Vector3P(0, 0, -50));
    group->SetLeader(L);
    // The group faces +z, which is compass angle 0, so compass and relative angles agree until a
    // test turns the group.
    group->GetMainSubgroup()->SetDirection(Vector3P(0, 0, 1));
    AIGroup::State &state = group->GetState();
    // The core is filled in by hand, so the expected measures do not depend on where the units
    // stand. The distance to the group is taken from this centre, not from the leader, although
    // both are at the origin here.
    state._coreValid = true;
    state._coreCenter = Vector3P(0, 0, 0);
    state._coreRadius = 12;
    state._compactness = 0.5f;
    // A report is only said while the camera is on an object, so the fixture puts it on the
    // leader. One of the silent cases takes it away and has to put it back.
    world.SetCameraOnObject(L->GetPerson());
    // The marks live outside the fixture and would outlast a test. They are cleared at both ends,
    // so the tests that count marks start from none.
    ClearReportedTargetMarks();
  }
  // Teardown goes from users to what they use: first the world's pointers to persons and places,
  // then queued messages, the persons' ties to their units, the records, the centre and group, and
  // last the entities, types and model.
  ~RadioReportTest() override {
    ClearReportedTargetMarks();
    world.SetCameraOnObject(nullptr);
    world.SetRealPlayer(nullptr);
    while (world.Locations().Size() > 0) world.RemoveLocation(world.Locations()[0]);
    // The group may already be null here, because the test of the gone group releases it itself.
    if (group) group->GetOrderChannel()->CancelAll(nullptr);
    // The units are parted from their persons while the entities still exist, since the entities
    // are released a few steps later.
    for (Ref<AIBrain> &unit : units) unit->SetPerson(nullptr);
    records.clear();
    world.SetCenter(TWest, nullptr);
    group = nullptr;
    west = nullptr;
    units.clear();
    entities.clear();
    tank = truck = plain = other = nullptr;
    model = nullptr;
    Pars().Clear();
  }
  AIBrain *NewUnit(const Vector3P &position) {
    return AddWalkingUnit(*group, plain, model, position, entities, units);
  }
  // Makes an object and the group's record of it. The fixture's lists hold references to both, so
  // the returned plain pointer stays valid until records is cleared. The new entity is the last in
  // entities, which the case of the gone object relies on. The delay times are left as the record
  // sets them, which for delay means never.
  TargetInGroup *NewTarget(EntityAIType *type, const Vector3P &position, float cost = 1.0f, int side = TEast) {
    Ref<RadioEntity> entity = new RadioEntity(model, type);
    entity->Move(position);
    entities.push_back(entity);
    Ref<TargetInGroup> record = new TargetInGroup(group, entity);
    record->type = type;
    record->side = side;
    record->position = position;
    record->aggrGroupCost = cost;
    records.push_back(record);
    return record;
  }
  // Builds the message without sending or saying it, so a test can change the world between making
  // the report and using it. The order of the targets is kept, and the map square is taken from
  // the first one.
  Ref<RadioMessageReportTarget> Report(AIBrain *from, std::initializer_list<TargetNormal *> targets) {
    std::vector<Ref<TargetNormal>> list;
    for (TargetNormal *target : targets) list.push_back(target);
    return new RadioMessageReportTarget(from, group, RadioMessageReportTarget::ReportNew, list);
  }
  // Numbers count from 1, as in the sentence, so number 5 reads index 4. The result is null when
  // the parameter is of another kind, and the range is not checked: a test asserts the size of 14
  // before it asks.
  static const SentenceParamDistance *Distance(const Said &said, int number) {
    return dynamic_cast<const SentenceParamDistance *>(said.params[number - 1].GetRef());
  }
  static const SentenceParamDirection *Direction(const Said &said, int number) {
    return dynamic_cast<const SentenceParamDirection *>(said.params[number - 1].GetRef());
  }

  banktest::FrameLines lines;
  // The world is declared before the object that installs it by reference, and both before the
  // references below. Members are destroyed in reverse order, so the world outlives what was
  // placed in it.
  CameraUnitWorld world;
  InstalledWorld installed{world, Now};
  Ref<ReportType> tank, truck, plain, other;
  Ref<LODShapeWithShadow> model;
  Ref<AICenter> west;
  Ref<AIGroup> group;
  // Plain pointers into the brains that units holds; they are valid only until that list is
  // cleared.
  AIBrain *L = nullptr, *A = nullptr, *B = nullptr, *C = nullptr;
  std::vector<Ref<AIBrain>> units;
  std::vector<Ref<RadioEntity>> entities;
  std::vector<Ref<TargetInGroup>> records;
};

// ---- kinds and their scores ----

TEST_F(RadioReportTest, KindsAreScoredByCountTimesBestCostAndTheTwoStrongestAreSaid) {
  // The numbers tell the rule from similar ones: adding the tank costs gives 5 + 7 + 6 = 18, and
  // the best cost alone gives 7, and both would put the truck's 20 first. The truck also leads the
  // list and the best tank stands between the others, so the list order cannot produce the result.
  TargetInGroup *tank5 = NewTarget(tank, Vector3P(0, 0, 300), 5);
  TargetInGroup *tank7 = NewTarget(tank, Vector3P(0, 0, 200), 7);
  TargetInGroup *tank6 = NewTarget(tank, Vector3P(0, 0, 400), 6);
  TargetInGroup *truck20 = NewTarget(truck, Vector3P(0, 0, 500), 20);
  Ref<RadioMessageReportTarget> message = Report(A, {truck20, tank5, tank7, tank6});
  const Said said = Say(*message);
  EXPECT_EQ(said.name, "SelectEnemyDetectedSentence");
  ASSERT_EQ(said.params.Size(), 14);
  EXPECT_EQ(UnitOf(said, 1), A);

  // Tanks 3 x 7 = 21 before the truck's 1 x 20.
  const auto *kinds = dynamic_cast<const SentenceParamAggrTargets *>(said.params[1].GetRef());
  ASSERT_NE(kinds, nullptr);
  ASSERT_EQ(kinds->GetKinds().Size(), 2);
  EXPECT_EQ(kinds->GetKinds()[0].type, tank.GetRef());
  EXPECT_FALSE(kinds->GetKinds()[0].singular);
  EXPECT_EQ(kinds->GetKinds()[1].type, truck.GetRef());
  EXPECT_TRUE(kinds->GetKinds()[1].singular);
  // The written text joins the kinds with the localized word, while the spoken form checked below
  // uses the word "and" itself.
  const std::string expected = std::string("tanks ") + LocalizeStringByName("STR_AC_AND").Data() + " truck";
  EXPECT_EQ(std::string(kinds->GetText(1).Data()), expected);
  EXPECT_EQ(Words(kinds), "tanksWord and truckWord");

  // The best target is the tank of cost 7: the measures are taken at it.
  EXPECT_EQ(std::string(said.params[2]->GetText(1).Data()), std::string(PositionToGrid(tank7->position).Data()));
  // From the core centre at z = 0 to the tank at z = 200; A stands at z = 70, which leaves 130 for
  // the sender.
  EXPECT_FLOAT_EQ(message->GetDistanceToGroup(), 200);
  EXPECT_FLOAT_EQ(message->GetDistanceToSender(), 130);
  EXPECT_FLOAT_EQ(message->GetGroupCoreRadius(), 12);
  EXPECT_FLOAT_EQ(message->GetGroupCompactness(), 0.5f);
}

TEST_F(RadioReportTest, KindsWithoutSpeechAreOneKindWithEmptyWords) {
  // Two types without speech share the empty text: one kind of two.
  TargetInGroup *first = NewTarget(plain, Vector3P(0, 0, 100), 3);
  // This type is a separate object, though it is loaded from the same class as the first. It has
  // the higher cost, yet the kind keeps the type of the first record while the distance below
  // comes from this one.
  TargetInGroup *second = NewTarget(other, Vector3P(0, 0, 150), 4);
  TargetInGroup *single = NewTarget(tank, Vector3P(0, 0, 200), 5);
  Ref<RadioMessageReportTarget> message = Report(A, {first, second, single});
  const Said said = Say(*message);
  ASSERT_EQ(said.name, "SelectEnemyDetectedSentence");
  const auto *kinds = dynamic_cast<const SentenceParamAggrTargets *>(said.params[1].GetRef());
  ASSERT_NE(kinds, nullptr);
  ASSERT_EQ(kinds->GetKinds().Size(), 2);
  EXPECT_EQ(kinds->GetKinds()[0].type, plain.GetRef()) << "2 x 4 = 8 before 1 x 5";
  EXPECT_FALSE(kinds->GetKinds()[0].singular);
  // The plural text is empty but still takes its place, so the joined text begins with the space
  // before the joining word.
  EXPECT_EQ(std::string(kinds->GetText(1).Data()),
            std::string(" ") + LocalizeStringByName("STR_AC_AND").Data() + " tank");
  EXPECT_FLOAT_EQ(message->GetDistanceToGroup(), 150) << "the best of the kind costs 4";
}

// ---- nothing to say ----

TEST_F(RadioReportTest, NothingIsSaidWithoutWhatTheReportNeeds) {
  // prepare breaks one condition after the message is made and before it is said, so a report that
  // was valid when made must still fall silent. undo has to restore that condition, because the
  // cases share one fixture and a leftover change would silence the later ones for the wrong
  // reason.
  struct Case {
    const char *what;
    int side;
    std::function<void()> prepare, undo;
  };
  // In the second case the friendship with the own side is set to 0, so the target counts as
  // hostile by that number and is silenced by its side alone. In the last case pop_back drops the
  // entity NewTarget has just added; nothing is undone, since the next target brings its own
  // object.
  const Case cases[] = {
      {"all targets friendly", TWest, [] {}, [] {}},
      {"the best target of the centre's own side", TWest, [&] { west->SetFriendship(TWest, 0.0f); },
       [&] { west->SetFriendship(TWest, 1.0f); }},
      {"no camera object", TEast, [&] { world.SetCameraOnObject(nullptr); },
       [&] { world.SetCameraOnObject(L->GetPerson()); }},
      {"no centre", TEast, [&] { west->RemoveGroup(group); }, [&] { EXPECT_TRUE(west->AddGroup(group, 1)); }},
      {"no leader", TEast, [&] { group->SetLeader(nullptr); }, [&] { group->SetLeader(L); }},
      {"a dead sender", TEast, [&] { A->SetLifeState(LifeDead); }, [&] { A->SetLifeState(LifeAlive); }},
      {"the target's object is gone", TEast, [&] { entities.pop_back(); }, [] {}},
  };
  for (const Case &c : cases) {
    TargetInGroup *target = NewTarget(tank, Vector3P(0, 0, 100), 1, c.side);
    Ref<RadioMessageReportTarget> message = Report(A, {target});
    c.prepare();
    const Said said = Say(*message);
    EXPECT_EQ(said.name, "") << c.what;
    EXPECT_EQ(said.params.Size(), 0) << c.what;
    c.undo();
  }
  // With all in place again the report is said.
  Ref<RadioMessageReportTarget> message = Report(A, {NewTarget(tank, Vector3P(0, 0, 100))});
  EXPECT_EQ(Say(*message).name, "SelectEnemyDetectedSentence");
}

TEST_F(RadioReportTest, FriendlyRecordsLeaveTheListAndTheOthersAreReported) {
  // The friendly truck would win by cost, 50 against 1, and would set the distance to 500. The 100
  // expected below shows that it is gone before the best target is chosen.
  TargetInGroup *friendly = NewTarget(truck, Vector3P(0, 0, 500), 50, TWest);
  TargetInGroup *enemy = NewTarget(tank, Vector3P(0, 0, 100), 1);
  Ref<RadioMessageReportTarget> message = Report(A, {friendly, enemy});
  EXPECT_EQ(Say(*message).name, "SelectEnemyDetectedSentence");
  ASSERT_EQ(message->GetTargets().Size(), 1);
  EXPECT_EQ(message->GetTargets()[0].GetLink(), enemy);
  EXPECT_FLOAT_EQ(message->GetDistanceToGroup(), 100);
}

// The side word needs only a centre and its friendships, so this test runs without the fixture's
// world and group. No friendship towards TLogic is set here, and that side comes out as neutral.
TEST(RadioReportSideTest, SideWords) {
  Ref<AICenter> center = new AICenter(TWest);
  center->SetFriendship(TEast, 0.0f);
  struct Case {
    int side;
    const char *word, *key;
  };
  const Case cases[] = {{TSideUnknown, "unknown", "STR_WORD_UNKNOWN"},
                        {TEast, "enemy", "STR_WORD_ENEMY"},
                        {TWest, "friendly", "STR_WORD_FRIENDLY"},
                        {TLogic, "neutral", "STR_WORD_NEUTRAL"}};
  for (const Case &c : cases) {
    RadioSentence sentence;
    RadioMessageReportTarget::AddSideWord(sentence, *center, c.side);
    ASSERT_EQ(sentence.Size(), 1);
    AutoArray<RadioWord> words;
    sentence[0]->AppendWords(words, SentencePauses{}, 1);
    ASSERT_EQ(words.Size(), 1) << c.side;
    EXPECT_STREQ(words[0].word.Data(), c.word);
    EXPECT_STREQ(sentence[0]->GetText(1).Data(), LocalizeStringByName(c.key).Data());
  }
}

// ---- distances ----

TEST_F(RadioReportTest, DistancesToTheGroupTheSenderAndTheNearestUnits) {
  // A at 30 m and B at 60 m from the target; L at 100 m, C at 150 m.
  TargetInGroup *target = NewTarget(tank, Vector3P(0, 0, 100));
  // C sends the report because it is the farthest unit: the sender's 150 m cannot be confused with
  // the nearest unit's 30 m or the group's 100 m.
  Ref<RadioMessageReportTarget> message = Report(C, {target});
  const Said said = Say(*message);
  ASSERT_EQ(said.params.Size(), 14);
  EXPECT_FLOAT_EQ(message->GetDistanceToGroup(), 100);
  EXPECT_FLOAT_EQ(message->GetDistanceToSender(), 150);
  EXPECT_FLOAT_EQ(message->GetDistanceToUnit(), 30);
  // The factor is the nearest unit's distance over the second nearest one's: A's 30 m over B's 60
  // m.
  EXPECT_FLOAT_EQ(message->GetUnitDistanceFactor(), 0.5f);
  // Distance and direction come in pairs: 5 and 6 for the group, 7 and 8 for the sender, 9 and 10
  // for the nearest unit, 11 and 12 for the nearest place. Parameter 13 names the unit and 14 the
  // place.
  EXPECT_FLOAT_EQ(Distance(said, 5)->GetDistance(), 100);
  EXPECT_FLOAT_EQ(Distance(said, 7)->GetDistance(), 150);
  EXPECT_FLOAT_EQ(Distance(said, 9)->GetDistance(), 30);
  EXPECT_EQ(UnitOf(said, 13), A);
  EXPECT_EQ(Direction(said, 6)->GetMode(), 0);
  for (int number : {8, 10, 12}) EXPECT_EQ(Direction(said, number)->GetMode(), 1) << number;
  EXPECT_NEAR(Direction(said, 10)->GetCompassAngle(), 0, 1e-6) << "from A, straight ahead";
  EXPECT_NEAR(Direction(said, 8)->GetCompassAngle(), 0, 1e-6) << "from C";
  // The variables the phrasing is chosen by read the same measures.
  EXPECT_FLOAT_EQ(message->GetVariable(RadioMessage::FindVariable("DistanceToGroup")), 100);
  EXPECT_FLOAT_EQ(message->GetVariable(RadioMessage::FindVariable("UnitDistanceFactor")), 0.5f);
  EXPECT_FLOAT_EQ(message->GetVariable(RadioMessage::FindVariable("GroupCoreRadius")), 12);
}

// The distances have a floor of 1 m. Without it this target would be at 0, and a weight such as 1
// / DistanceToGroup in the config would divide by zero.
TEST_F(RadioReportTest, ATargetAtTheCoreCentreIsOneMetreAway) {
  TargetInGroup *target = NewTarget(tank, Vector3P(0, 0, 0));
  Ref<RadioMessageReportTarget> message = Report(A, {target});
  ASSERT_EQ(Say(*message).name, "SelectEnemyDetectedSentence");
  EXPECT_FLOAT_EQ(message->GetDistanceToGroup(), 1);
  EXPECT_FLOAT_EQ(message->GetDistanceToUnit(), 1) << "L stands on it";
}

TEST_F(RadioReportTest, WithoutUnitsOnFootOrCommandingNoUnitIsMeasured) {
  // Everyone rides a vehicle nobody commands, 50 m up and 60 m short of
  // the target: the sender's distance is horizontal, from the vehicle.
  Ref<RadioEntity> vehicle = new RadioEntity(model, truck);
  // The height is there to tell the two ways of measuring apart: along the ground the target is
  // 100 - 40 = 60 m away, in space it would be about 78 m.
  vehicle->Move(Vector3P(0, 50, 40));
  entities.push_back(vehicle);
  for (AIBrain *unit : {L, A, B, C}) unit->SetInVehicle(vehicle);
  TargetInGroup *target = NewTarget(tank, Vector3P(0, 0, 100));
  Ref<RadioMessageReportTarget> message = Report(A, {target});
  const Said said = Say(*message);
  ASSERT_EQ(said.params.Size(), 14);
  // This huge distance stands for "no unit was measured". The factor is then 1, so a weight
  // multiplied by it is left unchanged, and the unit's parameter is still present but holds null.
  EXPECT_FLOAT_EQ(message->GetDistanceToUnit(), 1e15f);
  EXPECT_FLOAT_EQ(message->GetUnitDistanceFactor(), 1);
  EXPECT_EQ(UnitOf(said, 13), nullptr);
  EXPECT_FLOAT_EQ(message->GetDistanceToSender(), 60);
  for (AIBrain *unit : {L, A, B, C}) unit->SetInVehicle(nullptr);
}

// ---- places ----

TEST_F(RadioReportTest, PlacesAreSearchedWithinHalfTheGroupDistanceAndAt500MetresAtMost) {
  // The last three fields are the expected results. Without a place the distance stays at 1e10 and
  // the angle at 0, and the parameters are still in the sentence, so its size does not change.
  struct Case {
    const char *what;
    Vector3P target, place;
    float radius;
    bool found;
    float distance, angle, inside;
  };
  const float half = 1.5707964f;
  // Half of 3000 m is cut to 500, so 550 m is out of reach and 450 m is not; half of 100 m is 50,
  // so 60 m is too far. The angle runs from the place to the target, hence a quarter turn for a
  // place to the west. A place of radius 70 at z = 60 holds both the target, 40 m off, and the
  // core centre, 60 m off: it is named, but the distance stays 1e10. With radius 30 at z = 90 it
  // holds only the target, and the 10 m are given.
  const Case cases[] = {
      {"3 km away, a place 550 m off", {0, 0, 3000}, {0, 0, 2450}, 10, false, 1e10f, 0, 0},
      {"3 km away, a place 450 m off", {0, 0, 3000}, {0, 0, 2550}, 10, true, 450, 0, 0},
      {"100 m away, a place 60 m off", {0, 0, 100}, {0, 0, 160}, 10, false, 1e10f, 0, 0},
      {"a place west of the target", {0, 0, 100}, {-20, 0, 100}, 10, true, 20, half, 0},
      {"a place holding the core centre and the target", {0, 0, 100}, {0, 0, 60}, 70, true, 1e10f, 0, 1},
      {"a place holding the target only", {0, 0, 100}, {0, 0, 90}, 30, true, 10, 0, 1},
  };
  for (const Case &c : cases) {
    while (world.Locations().Size() > 0) world.RemoveLocation(world.Locations()[0]);
    // A place the radio can name: it has words to say.
    Ref<DynamicLocation> place = new DynamicLocation();
    place->_position = c.place;
    place->_a = place->_b = c.radius;
    place->_text = RString("Village");
    place->_speech.Add(RString("village"));
    world.AddLocation(place);
    TargetInGroup *target = NewTarget(tank, c.target);
    Ref<RadioMessageReportTarget> message = Report(A, {target});
    const Said said = Say(*message);
    ASSERT_EQ(said.params.Size(), 14) << c.what;
    EXPECT_EQ(message->GetLocation(), c.found ? place.GetRef() : nullptr) << c.what;
    EXPECT_FLOAT_EQ(message->GetDistanceToLocation(), c.distance) << c.what;
    EXPECT_NEAR(Direction(said, 12)->GetCompassAngle(), c.angle, 1e-6) << c.what;
    EXPECT_FLOAT_EQ(Distance(said, 11)->GetDistance(), c.distance) << c.what;
    EXPECT_FLOAT_EQ(message->GetInsideLocation(), c.inside) << c.what;
    EXPECT_EQ(std::string(said.params[13]->GetText(1).Data()), c.found ? "Village" : "") << c.what;
  }
}

// ---- the frame and the square ----

TEST_F(RadioReportTest, RelativeAnglesAreInTheGroupsFrame) {
  struct Case {
    Vector3P direction;
    float relative;
  };
  // The target lies towards +x, at compass angle pi / 2, and the group's heading is subtracted:
  // heading 0 leaves pi / 2, heading pi / 2 leaves 0, and heading pi leaves -pi / 2.
  const Case cases[] = {{{0, 0, 1}, 1.5707964f}, {{1, 0, 0}, 0.0f}, {{0, 0, -1}, -1.5707964f}};
  for (const Case &c : cases) {
    group->GetMainSubgroup()->SetDirection(c.direction);
    TargetInGroup *target = NewTarget(tank, Vector3P(100, 0, 0));
    Ref<RadioMessageReportTarget> message = Report(A, {target});
    const Said said = Say(*message);
    ASSERT_EQ(said.params.Size(), 14);
    // The four directions share one relative angle, the one seen from the core centre. A stands at
    // z = 70, so an angle measured from the sender would differ from it.
    for (int number : {6, 8, 10, 12}) EXPECT_NEAR(Direction(said, number)->GetRelativeAngle(), c.relative, 1e-6);
    EXPECT_FLOAT_EQ(Direction(said, 6)->GetCompassAngle(), 1.5707964f) << "from the core centre";
  }
}

TEST_F(RadioReportTest, TheSquareOfTheFirstTarget) {
  // Both targets cost the same and lie far apart, so the square shows which record was used. The
  // numbers are already there before the report is said.
  TargetInGroup *first = NewTarget(tank, Vector3P(1000, 0, 192));
  TargetInGroup *second = NewTarget(tank, Vector3P(5000, 0, 5000));
  Ref<RadioMessageReportTarget> message = Report(A, {first, second});
  EXPECT_EQ(message->GetX(), 7);
  EXPECT_EQ(message->GetZ(), 1);

  // An empty list: square (0, 0) and nothing to say.
  Ref<RadioMessageReportTarget> empty = Report(A, {});
  EXPECT_EQ(empty->GetX(), 0);
  EXPECT_EQ(empty->GetZ(), 0);
  EXPECT_EQ(Say(*empty).name, "");

  const float inf = std::numeric_limits<float>::infinity();
  // Converting a float that is not a number or does not fit an int32_t is undefined in C++, so
  // such input is handled first: what is not finite gives 0, and what is too large stops at the
  // limits.
  EXPECT_EQ(RadioMessageReportTarget::SquareOf(std::nanf("")), 0);
  EXPECT_EQ(RadioMessageReportTarget::SquareOf(inf), 0);
  EXPECT_EQ(RadioMessageReportTarget::SquareOf(1e30f), INT32_MAX);
  EXPECT_EQ(RadioMessageReportTarget::SquareOf(-1e30f), INT32_MIN);
  // Squares are rounded down, not towards zero: -64 is half a square or less below the edge, or at
  // any rate less than one, and belongs to square -1.
  EXPECT_EQ(RadioMessageReportTarget::SquareOf(-64), -1);
}

// ---- when heard ----

TEST_F(RadioReportTest, HeardTheGroupKnowsTheTargetsWithin300Ms) {
  // This record has never been known, so both of its times are later than Now + 300 and are
  // brought down to it. The two times are limited separately, and hearing a report can only make
  // them earlier.
  TargetInGroup *unknown = NewTarget(tank, Vector3P(0, 0, 100));
  TargetInGroup *soon = NewTarget(tank, Vector3P(0, 0, 200));
  soon->delay = Time(Now + 100);
  soon->delaySensor = Time(Now - 5);
  Ref<RadioMessageReportTarget> message = Report(A, {unknown, soon});
  message->OnTransmitted(0);
  EXPECT_EQ(unknown->delay, Time(Now + 300));
  EXPECT_EQ(unknown->delaySensor, Time(Now + 300));
  EXPECT_EQ(soon->delay, Time(Now + 100)) << "an earlier time stays";
  EXPECT_EQ(soon->delaySensor, Time(Now - 5));
  EXPECT_TRUE(GetReportedTargetMarks().empty()) << "an AI leader marks nothing";
}

TEST_F(RadioReportTest, APlayerLedGroupMarksTheReportedEnemies) {
  // Marks are made only for a group led by the player, so the leader's person becomes the real
  // player first.
  world.SetRealPlayer(L->GetPerson());
  ASSERT_TRUE(group->IsPlayerLed());
  TargetInGroup *enemy = NewTarget(tank, Vector3P(1000, 0, 192));
  // A target of unknown side shows that marking and learning are separate: it gets no mark, yet
  // its delay is brought down like the enemy's.
  TargetInGroup *unknown = NewTarget(truck, Vector3P(0, 0, 200), 1, TSideUnknown);
  Ref<RadioMessageReportTarget> message = Report(A, {enemy, unknown});
  message->OnTransmitted(0);
  ASSERT_EQ(GetReportedTargetMarks().size(), 1u);
  const ReportedTargetMark &mark = GetReportedTargetMarks()[0];
  EXPECT_EQ(mark.object.GetLink(), enemy->GetObject());
  EXPECT_EQ(mark.type, tank.GetRef());
  EXPECT_EQ(mark.x, 7);
  EXPECT_EQ(mark.z, 1);
  EXPECT_EQ(unknown->delay, Time(Now + 300));
}

TEST_F(RadioReportTest, HeardFromADeadReporterOrByAGoneGroupNothingChanges) {
  // The group is player-led here so that a report that took effect would leave a mark; with an AI
  // leader the empty list at the end would prove nothing.
  world.SetRealPlayer(L->GetPerson());
  TargetInGroup *target = NewTarget(tank, Vector3P(0, 0, 100));
  Ref<RadioMessageReportTarget> dead = Report(A, {target});
  // The reporter dies after the message was made, so his state has to be looked at when the report
  // is heard.
  A->SetLifeState(LifeDead);
  dead->OnTransmitted(0);
  EXPECT_TRUE(target->delay.IsNever());
  A->SetLifeState(LifeAlive);

  Ref<RadioMessageReportTarget> gone = Report(A, {target});
  // The extra reference keeps the group alive through its removal from the centre. Clearing both
  // references then lets it go while the message still exists, so the message must cope with a
  // group that is no longer there.
  Ref<AIGroup> keep = group;
  west->RemoveGroup(group);
  group = nullptr;
  keep = nullptr;
  gone->OnTransmitted(0);
  EXPECT_TRUE(target->delay.IsNever());
  EXPECT_TRUE(GetReportedTargetMarks().empty());
}

// ---- the phrasing and the sending ----

TEST_F(RadioReportTest, ThePhrasingIsChosenByTheMeasures) {
  TargetInGroup *target = NewTarget(tank, Vector3P(0, 0, 100));
  Ref<RadioMessageReportTarget> message = Report(C, {target});
  // The report is said before a variant is picked, because the weights read the measures that are
  // taken for the sentence.
  ASSERT_EQ(Say(*message).name, "SelectEnemyDetectedSentence");
  ParamEntryPtr sentence = Pars().FindEntry("RadioProtocolReport")->FindEntry("SelectEnemyDetectedSentence");
  // Weights 0.01 and 50 from the measures.
  ParamEntryPtr variant = SelectSentenceVariant(message, sentence, 0.5f);
  // The weights add up to 50.01 and Near covers only the first 0.01 of it, so a value of 0.5, the
  // middle of the range, falls to Far.
  ASSERT_TRUE(variant);
  EXPECT_STREQ(variant->GetName().Data(), "Far");
}

TEST_F(RadioReportTest, TheGroupsReportGoesOnItsChannelWhenSomeoneCanHearIt) {
  TargetInGroup *target = NewTarget(tank, Vector3P(0, 0, 100));
  const std::vector<Ref<TargetNormal>> list = {target};
  // The report is only queued here, not spoken, so the test can read the message in the channel.
  // The pointer taken from the queue must not be used after CancelAll.
  group->ReportAggregatedTargets(A, list);
  const auto &queued = group->GetOrderChannel()->GetQueued();
  ASSERT_EQ(queued.Size(), 1);
  auto *report = dynamic_cast<RadioMessageReportTarget *>(queued[0].GetRef());
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetSender(), A);
  EXPECT_EQ(report->GetSubject(), RadioMessageReportTarget::ReportNew);
  ASSERT_EQ(report->GetTargets().Size(), 1);
  EXPECT_EQ(report->GetTargets()[0].GetLink(), target);
  EXPECT_STREQ(report->GetCategory().Data(), "Detected");

  // A dead reporter, or a group of one, sends nothing.
  group->GetOrderChannel()->CancelAll(nullptr);
  // A, L and C are still alive to hear it, so it is the dead reporter alone that stops the report.
  B->SetLifeState(LifeDead);
  group->ReportAggregatedTargets(B, list);
  EXPECT_EQ(group->GetOrderChannel()->GetQueued().Size(), 0);
  // A is alive and would be a valid reporter, so only the size of the group is left as a reason
  // for silence. The removed brains stay alive through the fixture's own references.
  for (AIBrain *unit : {L, B, C}) group->RemoveUnit(unit);
  ASSERT_EQ(group->CountUnits(), 1);
  group->ReportAggregatedTargets(A, list);
  EXPECT_EQ(group->GetOrderChannel()->GetQueued().Size(), 0);
}

} // namespace
} // namespace radioreporttest
