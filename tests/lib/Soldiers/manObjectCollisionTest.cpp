// The man's object-collision test: the answer and the contact flags, the
// surfaces he can step onto, the push out of the contacts (exact search,
// approximate rule and the search budget), the automatic actions on contact,
// the collision switch of men and the starting of actions by an entity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/collisionLevel.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/roadwayFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manContactFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace manobjcolltest {

// A model with a visual box and a geometry level holding one component; the
// geometry level carries the class property when one is given.
Ref<LODShapeWithShadow> GeometryModel(const std::string &modelClass = "") {
  // The class property sits on the geometry level, not on the visual box. An empty modelClass
  // leaves the level without any property, so such a model has no class to match.
  p3dwriter::Level geometry = boxmodels::Box(0.5f, mancolltest::GeometryResolution);
  if (!modelClass.empty()) geometry.tags.push_back(p3dwriter::Property("class", modelClass));
  return boxmodels::LoadModel({boxmodels::Box(1, 1.0f, false), geometry});
}

// An object that counts its animations and answers the walkable surface
// with a top at a fixed height of its model space (none below -50).
class SurfaceObject : public Object {
public:
  explicit SurfaceObject(LODShapeWithShadow *shape) : Object(shape, CreateObjectId{}) {}
  // Counts first and then hands over to the base, so the object still animates as usual. Comparing
  // animated with released shows whether each Animate was paired with a Deanimate.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override {
    ++animated;
    Object::Animate(context, level, skinned, parent, distance2);
  }
  void Deanimate(int level, bool skinned) override {
    ++released;
    Object::Deanimate(level, skinned);
  }
  // The answer is relative to the point: positive when the top lies above it, negative when below.
  // With top 0.3 and a point at y 0.1 it gives 0.2. The default top of -100 falls under the -50
  // limit, so a box has no surface until a test sets one.
  float WalkableSurfaceHeight(const Vector3P &point) override {
    return top < -50 ? NoWalkableSurface : top - point.Y();
  }
  float top = -100;
  int animated = 0, released = 0;
};

// An entity that offers the actions the test gives it.
class OfferingEntity : public EntityAI {
public:
  OfferingEntity(LODShapeWithShadow *shape, EntityAIType *type) : EntityAI(shape, type, CreateObjectId{}) {}
  // With withAction false the entry keeps its priority but carries a null action, which is how a
  // malformed offer is made. Otherwise the action has this entity as its target.
  void Offer(UIActionType type, float priority, bool withAction = true) {
    UIAction entry(withAction ? new ActionBasic(type, this) : nullptr);
    entry.priority = priority;
    offered.push_back(entry);
  }
  // Entries are appended in the order they were offered, so a choice among equal priorities
  // depends on that order. The expectation inside checks the caller: contact has to ask for
  // actions with both now and strict set.
  void GetActions(AutoArray<UIAction> &actions, AIBrain *, bool now, bool strict) override {
    EXPECT_TRUE(now && strict);
    for (const UIAction &a : offered) actions.Add(a);
  }
  std::vector<UIAction> offered;
};

// A man whose contact query answers the records the test lays down.
class ContactMan : public Man {
public:
  using Man::Man;
  // Takes the place of the man's own contact query. The records are kept between calls, so running
  // the collision again at a later time meets the same contacts. The counter tells a query that
  // was skipped from one that found nothing.
  void CollectObjectContacts(CollisionBuffer &result, const Matrix4P &, bool precise) override {
    ++queries;
    lastPrecise = precise;
    for (const CollisionInfo &info : records) result.Add(info);
  }
  // Only notes the type and runs nothing, so the tests can count the starts. A null action is
  // noted as ATNone.
  void StartAction(Action *action, AIBrain *) override { started.push_back(action ? action->GetType() : ATNone); }
  // A record of the object's component (the man's component 0).
  void Contact(Object *object, float depth, const Vector3P &normal = Vector3P(1, 0, 0), int component = 0,
               const Vector3P &pos = Vector3P(0.5f, 0.5f, 0)) {
    CollisionInfo info;
    info.object = object;
    info.under = depth;
    info.dirOut = normal;
    info.pos = pos;
    // Packs the two component numbers into one: the object's counts in steps of 100000 and the
    // rest is left to the man's, here 0. Component 1 of the object becomes 100000.
    info.component = component * 100000;
    info.geomLevel = -1;
    records.push_back(info);
  }
  std::vector<CollisionInfo> records;
  std::vector<int> started;
  int queries = 0;
  bool lastPrecise = false;
};

// Prepares a man type whose Stand move allows automatic actions, and hands out men whose contacts
// are scripted. The men list holds a reference to each man made by NewMan, so TearDown can still
// reach one whose local reference has already gone.
class ManObjectCollisionTest : public mancolltest::ManContactTest {
protected:
  void SetUp() override {
    ManContactTest::SetUp();
    std::string moves = mancolltest::MovesClasses();
    const std::string stand = "class Stand : Default { ";
    // Adds the key to Stand alone, so Lying stays a move without automatic actions, which a later
    // test relies on. The header text must match exactly: if it were not found, replace would get
    // npos and throw std::out_of_range.
    moves.replace(moves.find(stand), stand.size(), stand + "enableAutoActions = 1; ");
    LoadManType(moves + "class CfgVehicles { class Man { AI_TYPE_KEYS; " + mancolltest::CollMovesKeys() +
                " scope = 2; simulation = \"soldier\"; }; };");
  }
  // The brains are let go before the men.
  void TearDown() override {
    // MakePlayer ties the man to the world and to a unit built on his address. Both ties are
    // undone here while the men list still holds him, before the base fixture is torn down.
    world.SetRealPlayer(nullptr);
    for (const Ref<Man> &man : men) man->SetBrain(nullptr);
    ManContactTest::TearDown();
  }
  Ref<ContactMan> NewMan(const char *move = "Stand") {
    banktest::FrameLines quiet;
    Ref<ContactMan> man = new ContactMan(type.GetRef(), true);
    man->_moves.SwitchMove(*type->GetMovesType(), type->GetMovesType()->FindMove(move), nullptr);
    // The man starts with land contact and his ground point at height 0, so the heights of
    // surfaces in the tests can be read directly as heights above his feet. Tests of a man in the
    // air or on a slope change these values afterwards.
    man->SetContacts(true, false, false);
    man->_groundPoint = Vector3P(0, 0, 0);
    men.push_back(Ref<Man>(man.GetRef()));
    return man;
  }
  // Makes the man the player with a unit of his own.
  void MakePlayer(ContactMan &man) {
    // Contact starts automatic actions for the player's man; a man without this step behaves as an
    // AI man and gets none.
    man.SetBrain(new AIUnit(&man));
    world.SetRealPlayer(&man);
  }
  Ref<SurfaceObject> Box(bool soft = false, const std::string &modelClass = "") {
    Ref<SurfaceObject> box = new SurfaceObject(GeometryModel(modelClass));
    box->SetSoft(soft);
    return box;
  }
  // Runs the collision at the man's present transform and returns the depth. By default the
  // contact flags are updated, but the cursor object and its action are not followed; tests of
  // automatic actions must pass cursor as true.
  static float Test(ContactMan &man, bool flags = true, Vector3P *push = nullptr, bool cursor = false) {
    banktest::FrameLines quiet;
    return man.TestObjectCollision(man.GetTransform(), flags, push, cursor);
  }

};


} // namespace manobjcolltest

using namespace manobjcolltest;

TEST_F(ManObjectCollisionTest, AnswersWithoutContactsOrWithCollisionsOff) {
  Ref<SurfaceObject> box = Box();
  {
    SCOPED_TRACE("no contact clears the cursor object");
    Ref<ContactMan> man = NewMan();
    // The cursor object is set beforehand so that the null expected below proves that the run
    // cleared it.
    man->_cursorObject = SoftLink<Object>(box.GetRef());
    EXPECT_EQ(Test(*man, true, nullptr, true), 0.0f);
    EXPECT_EQ(man->_cursorObject.GetLink(), nullptr);
  }
  struct Case {
    const char *name;
    bool remote, ignore, deadLong, fallen;
    bool queried;
  } cases[] = {
      {"a remote AI man", true, false, false, false, false},
      {"collisions ignored", false, true, false, false, false},
      {"dead for 6 s", false, false, true, false, false},
      {"dead for 6 s but fallen", false, false, true, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<ContactMan> man = NewMan();
    man->Contact(box, 0.2f);
    if (c.remote) man->SetLocal(false);
    man->_ignoreCollisions = c.ignore;
    if (c.deadLong) {
      man->SetDead(true);
      // The time is in milliseconds. A man dead for 6 s no longer collides, while the last block
      // of this test shows that one dead for 4 s still does.
      man->_whenKilled = Now - 6000;
    }
    man->_fallenDown = c.fallen;
    // The remote case is left out of this formula on purpose: a remote AI man still answers true
    // to CanCollide, and yet the collision test returns 0 for him without a query.
    EXPECT_EQ(man->CanCollide(), !c.ignore && !(c.deadLong && !c.fallen));
    EXPECT_EQ(Test(*man), c.queried ? 0.2f : 0.0f);
    // Checks that the contact query itself is skipped, not merely that its records are dropped.
    EXPECT_EQ(man->queries, c.queried ? 1 : 0);
  }
  {
    SCOPED_TRACE("a remote player's man is tested; precise mode follows the flag unless fallen");
    Ref<ContactMan> man = NewMan();
    man->Contact(box, 0.2f);
    man->SetLocal(false);
    // A remote player number makes the difference from the remote AI man above: this man is
    // queried although he is not local.
    man->SetRemotePlayer(2);
    man->_preciseCollision = true;
    EXPECT_EQ(Test(*man), 0.2f);
    EXPECT_TRUE(man->lastPrecise);
    man->_fallenDown = true;
    Test(*man);
    EXPECT_FALSE(man->lastPrecise);
  }
  {
    SCOPED_TRACE("dead for 4 s");
    Ref<ContactMan> man = NewMan();
    man->SetDead(true);
    man->_whenKilled = Now - 4000;
    EXPECT_TRUE(man->CanCollide());
  }
}

TEST_F(ManObjectCollisionTest, ContactFlagsFollowTheObjectsMet) {
  Ref<ContactMan> other1 = NewMan(), other2 = NewMan();
  // Men are made soft here, so touching them sets the soft flag and leaves the solid one alone.
  other1->SetSoft(true);
  other2->SetSoft(true);
  Ref<SurfaceObject> solid = Box(), soft = Box(true), solid2 = Box();
  // Softness covers only an object's first component: component 1 of a soft object sets the solid
  // flag, though it does not set bumped. The two mixed cases hold the same contacts in opposite
  // order and expect the same flags, so a later contact must not wipe out what an earlier one set.
  struct Case {
    const char *name;
    std::vector<std::pair<Object *, int>> contacts;  // object, component
    bool menOnly, bumped, solidHit, softHit;
  } cases[] = {
      {"two soft men", {{other1, 0}, {other2, 0}}, true, false, false, true},
      {"a solid box", {{solid, 0}}, false, true, true, false},
      {"a soft object's first component", {{soft, 0}}, false, false, false, true},
      {"a soft object's second component", {{soft, 1}}, false, false, true, false},
      {"a soft man, then a solid box", {{other1, 0}, {solid, 0}}, false, true, true, true},
      {"a solid box, then a soft man", {{solid, 0}, {other1, 0}}, false, true, true, true},
      {"the same solid pair twice", {{solid2, 0}, {solid2, 0}}, false, true, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<ContactMan> man = NewMan();
    for (const auto &[object, component] : c.contacts) man->Contact(object, 0.2f, Vector3P(1, 0, 0), component);
    AutoArray<Ref<Object>> met;
    banktest::FrameLines quiet;
    EXPECT_EQ(man->TestObjectCollision(man->GetTransform(), true, nullptr, false, &met), 0.2f);
    EXPECT_EQ(man->_collidedMenOnly, c.menOnly);
    EXPECT_EQ(man->_bumped, c.bumped);
    EXPECT_EQ(man->_collidedSolid, c.solidHit);
    EXPECT_EQ(man->_collidedSoft, c.softHit);
    EXPECT_TRUE(man->GetObjectContact());
    // Each object met once per group.
    EXPECT_EQ(met.Size(), c.contacts.size() == 2 && c.contacts[0] == c.contacts[1] ? 1 : int(c.contacts.size()));
  }
  {
    SCOPED_TRACE("without update flags only the soft flag is written");
    Ref<ContactMan> man = NewMan();
    man->Contact(soft, 0.2f);
    man->Contact(solid, 0.2f);
    // These three values are the opposite of what a solid contact would write, so any write to
    // them would show up below.
    man->_collidedMenOnly = true;
    man->_collidedSolid = false;
    man->_bumped = false;
    EXPECT_EQ(Test(*man, false), 0.2f);
    EXPECT_TRUE(man->_collidedMenOnly);
    EXPECT_FALSE(man->_collidedSolid);
    EXPECT_FALSE(man->_bumped);
    EXPECT_TRUE(man->_collidedSoft);
  }
}

TEST_F(ManObjectCollisionTest, TheDeepestGroupGivesTheAnswer) {
  Ref<SurfaceObject> a = Box(), b = Box();
  Ref<ContactMan> man = NewMan();
  // Each group counts with its shallowest record.
  man->Contact(a, 0.4f);
  man->Contact(b, 0.5f);
  man->Contact(a, 0.1f);
  man->Contact(b, 0.3f);
  // The records of the two boxes are interleaved but still grouped by box. Box a counts with
  // min(0.4, 0.1) = 0.1 and box b with min(0.5, 0.3) = 0.3, and the deeper of the two is the
  // answer.
  EXPECT_FLOAT_EQ(Test(*man), 0.3f);
}

TEST_F(ManObjectCollisionTest, VegetationContactIsStamped) {
  for (const char *modelClass : {"bushsoft", "BushHard", "treesoft", "treehard", "house"}) {
    SCOPED_TRACE(modelClass);
    Ref<SurfaceObject> plant = Box(true, modelClass);
    Ref<ContactMan> man = NewMan();
    man->Contact(plant, 0.2f);
    Test(*man);
    const std::string name = modelClass;
    // BushHard counts in spite of its capitals, so the class is compared without regard to case. A
    // hard tree and a house leave the time at its initial LongAgo.
    const bool counts = name != "treehard" && name != "house";
    EXPECT_EQ(man->_vegetationContactTime, counts ? Now : ManTime::LongAgo);
  }
}

TEST_F(ManObjectCollisionTest, SurfacesLowEnoughToStepOntoAreIgnored) {
  struct Case {
    const char *name;
    float top;
    bool landContact, fallen;
    bool kept;
  } cases[] = {
      // The contact point lies at 0.1 m; the man stands at 0.
      {"table top 0.3 m up", 0.3f, true, false, false},
      {"table top 0.6 m up", 0.6f, true, false, true},
      {"no surface", -100, true, false, true},
      {"surface below the point", 0.08f, true, false, true},
      {"in the air, r 0.3", 0.4f, false, false, false},
      {"in the air, r 0.6", 0.7f, false, false, true},
      {"fallen: no filter", 0.3f, true, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<SurfaceObject> table = Box();
    // The surface answers top minus 0.1 at the contact point. On the ground the top's height above
    // the ground plane decides: 0.3 can be stepped onto, 0.6 cannot. In the air the rise over the
    // point decides: 0.4 - 0.1 = 0.3 is ignored and 0.7 - 0.1 = 0.6 is kept. A top of 0.08 lies
    // under the point and gives nothing to step onto.
    table->top = c.top;
    Ref<ContactMan> man = NewMan();
    man->SetContacts(c.landContact, false, false);
    man->_fallenDown = c.fallen;
    // Three records of the same object and component make one group, which is ignored only if
    // every record in it is low enough.
    for (int i = 0; i < 3; ++i) man->Contact(table, 0.2f, Vector3P(1, 0, 0), 0, Vector3P(0.5f, 0.1f, 0.1f * float(i)));
    man->_cursorObject = SoftLink<Object>(table.GetRef());
    banktest::FrameLines quiet;
    EXPECT_EQ(man->TestObjectCollision(man->GetTransform(), true, nullptr, true), c.kept ? 0.2f : 0.0f);
    // An ignored group has to leave the same state as no contact at all, including an empty cursor
    // object.
    if (!c.kept) {
      EXPECT_TRUE(man->_collidedMenOnly);
      EXPECT_FALSE(man->_collidedSolid);
      EXPECT_FALSE(man->_collidedSoft);
      EXPECT_EQ(man->_cursorObject.GetLink(), nullptr);
    }
    // Animated once per tested record (a failing record ends the run),
    // and released every time.
    const int tested = c.fallen ? 0 : c.kept ? 1 : 3;
    EXPECT_EQ(table->animated, tested);
    EXPECT_EQ(table->released, tested);
  }
  {
    SCOPED_TRACE("the ground plane tilts the step");
    Ref<SurfaceObject> table = Box();
    table->top = 0.3f;
    Ref<ContactMan> man = NewMan();
    // Ground rising 0.5 m per metre along x: the top at x 0.5 lies 0.05 m
    // above the plane through the ground point along its normal.
    man->_groundTiltX = 0.5f;
    man->_groundPoint = Vector3P(0, 0, 0);
    man->Contact(table, 0.2f, Vector3P(1, 0, 0), 0, Vector3P(0.5f, 0.1f, 0));
    EXPECT_EQ(Test(*man), 0.0f);
    // The ground now falls along x, so its plane lies at -0.25 under x 0.5. The top at 0.45 stands
    // 0.70 m over it, about 0.63 m along the normal, which is too high a step, and the contact is
    // kept.
    man->_groundTiltX = -0.5f;
    table->top = 0.45f;
    EXPECT_EQ(Test(*man), 0.2f);
  }
}

TEST_F(ManObjectCollisionTest, RetryingSteadyCountsOnlySoftFirstComponents) {
  Ref<SurfaceObject> solid = Box(), soft = Box(true);
  Ref<ContactMan> man = NewMan();
  // In this state solid contacts and the further components of soft objects are dropped. The
  // records of 0.5 and 0.4 would otherwise outweigh the last one, so an answer of 0.2 shows that
  // just the soft first component was counted.
  man->_retriedSteady = true;
  man->Contact(solid, 0.5f);
  man->Contact(soft, 0.4f, Vector3P(1, 0, 0), 1);
  man->Contact(soft, 0.2f);
  EXPECT_EQ(Test(*man), 0.2f);
  // Forced runs are not tested for surfaces.
  EXPECT_EQ(solid->animated, 0);
  // One animation for two records of the soft box: its component 1 was dropped before the surface
  // check, and only its component 0 went through it.
  EXPECT_EQ(soft->animated, 1);
  EXPECT_EQ(soft->released, 1);
}

TEST_F(ManObjectCollisionTest, PushOutOfTheContacts) {
  // Component of a unit vector along a diagonal, used for the slanted wall below.
  const float r = std::sqrt(0.5f);
  // Records with the same group number press against the same box. One record of each group is
  // enough to get clear of it, so several records in a group are alternatives.
  struct Record {
    int group;
    Vector3P normal;
    float depth;
  };
  struct Case {
    const char *name;
    std::vector<Record> records;
    float tiltX;
    Vector3P push;
  } cases[] = {
      {"two walls at a right angle", {{0, {1, 0, 0}, 0.2f}, {1, {0, 0, 1}, 0.2f}}, 0, {0.2070711f, 0, 0.2070711f}},
      {"one wall", {{0, {1, 0, 0}, 0.2f}}, 0, {0.21f, 0, 0}},
      {"the exact search keeps the shortest choice",
       {{0, {1, 0, 0}, 0.2f}, {0, {0, 0, 1}, 0.3f}, {1, {0, 0, 1}, 0.3f}},
       0,
       {0, 0, 0.31f}},
      {"no exact choice: the push turns aside",
       {{0, {1, 0, 0}, 0.2f}, {1, {-r, 0, r}, 0.2f}},
       0,
       // (0.2, 0, 0), then d = 0.2 + 0.2 r along n'' = (0, 0, r), n.n'' = 0.5,
       // giving (0.2, 0, 0.4828427), lengthened by 0.01.
       {0.2038268f, 0, 0.4920815f}},
      {"a normal that is not finite counts as zero",
       {{0, {1, 0, 0}, 0.2f}, {0, {NAN, 0, 0}, 0.1f}},
       0,
       {0.21f, 0, 0}},
      // u = (-0.5, 1, 0) / |.|: (1, 0, 0) projects to (0.8, 0.4, 0), length
      // 0.894427, and the depth 0.2 becomes 0.2236068.
      {"a ground slope", {{0, {1, 0, 0}, 0.2f}}, 0.5f, {0.2089443f, 0.1044721f, 0}},
      {"a normal along the ground's up leaves a group empty",
       {{0, {1, 0, 0}, 0.2f}, {1, {-0.5f / 1.118034f, 1 / 1.118034f, 0}, 0.3f}},
       0.5f,
       {0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Ref<SurfaceObject>> walls;
    Ref<ContactMan> man = NewMan();
    man->_groundTiltX = c.tiltX;
    for (const Record &record : c.records) {
      while (int(walls.size()) <= record.group) walls.push_back(Box());
      // A new box is made whenever a group number first appears, and the component stays 0, so the
      // groups of the table become the groups the collision test forms.
      man->Contact(walls[size_t(record.group)], record.depth, record.normal);
    }
    // The odd starting value shows that the push is written in every case, including the one where
    // the result is zero.
    Vector3P push(9, 9, 9);
    Test(*man, true, &push);
    // The push is lengthened by 0.01 m beyond the contact. Right angle: (0.2, 0, 0.2) is 0.2828
    // long, becomes 0.2928, and gives 0.2071 on each axis. Shortest choice: taking z in both
    // groups costs 0.3, taking x and z costs 0.36, so the push is 0.31 along z. If one group has
    // no usable normal, there is no push at all.
    mancolltest::ExpectNear(push, c.push);
  }
}

TEST_F(ManObjectCollisionTest, EightGroupsTakeTheApproximateRule) {
  struct Case {
    const char *name;
    bool opposite;
    Vector3P push;
  } cases[] = {
      // Eight walls along x of depths 0.1 .. 0.17: each adds what the
      // push still lacks.
      {"eight walls", false, {0.18f, 0, 0}},
      {"two opposite walls", true, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Ref<SurfaceObject>> walls;
    Ref<ContactMan> man = NewMan();
    for (int g = 0; g < 8; ++g) {
      walls.push_back(Box());
      // The first seven walls ask for up to 0.16 m along +x and the last for 0.17 m along -x. No
      // push can satisfy both, so none is expected, yet the depth is still reported as 0.17.
      const bool flip = c.opposite && g == 7;
      man->Contact(walls.back(), 0.1f + 0.01f * float(g), Vector3P(flip ? -1.0f : 1.0f, 0, 0));
    }
    Vector3P push(9, 9, 9);
    EXPECT_FLOAT_EQ(Test(*man, true, &push), 0.17f);
    // Walls in the same direction do not add up: the push grows from 0.1 to 0.17, the deepest
    // wall, and the extra 0.01 makes it 0.18.
    mancolltest::ExpectNear(push, c.push);
  }
}

TEST_F(ManObjectCollisionTest, TheExactSearchKeepsToItsBudget) {
  // 7 groups of 40 records: 40^7 choices, far past the budget; the answer
  // and its depth come at once, the push from the approximate rule.
  std::vector<Ref<SurfaceObject>> walls;
  Ref<ContactMan> man = NewMan();
  for (int g = 0; g < 7; ++g) {
    walls.push_back(Box());
    for (int i = 0; i < 40; ++i) {
      // Record 0 of each group points straight along x and is also its shallowest; the later ones
      // turn away by up to 0.39 rad and grow deeper. The expected numbers below depend on this
      // order.
      const float angle = 0.01f * float(i);
      man->Contact(walls.back(), 0.1f + 0.01f * float(g) + 0.001f * float(i),
                   Vector3P(std::cos(angle), 0, std::sin(angle)));
    }
  }
  Vector3P push(9, 9, 9);
  // The shallowest record of the last group is 0.1 + 0.06 = 0.16, the deepest among the groups.
  // The push is that depth plus 0.01.
  EXPECT_FLOAT_EQ(Test(*man, true, &push), 0.16f);
  // The approximate rule takes each group's first record, all along x.
  mancolltest::ExpectNear(push, Vector3P(0.17f, 0, 0));
}

TEST_F(ManObjectCollisionTest, WalkingIntoALadderStartsItsActionOnce) {
  Ref<OfferingEntity> ladder = new OfferingEntity(GeometryModel(), type.GetRef());
  // Getting over has the higher priority but is not a choice for contact, so the ladder action is
  // taken although its priority is lower.
  ladder->Offer(ATGetOver, 5);
  ladder->Offer(ATLadderOnUp, 1);
  Ref<ContactMan> man = NewMan();
  MakePlayer(*man);
  man->Contact(ladder, 0.2f);
  Test(*man, true, nullptr, true);
  EXPECT_EQ(man->_cursorObject.GetLink(), ladder.GetRef());
  EXPECT_EQ(man->_cursorAction, ATLadderOnUp);
  // The first contact only picks the action and sets the moment it may start, 750 ms later.
  // Continued contact must not move that moment, or the action would never start while the man
  // keeps pressing.
  EXPECT_EQ(man->_cursorCheckTime, Now + 750);
  EXPECT_FALSE(man->_cursorActionDone);
  for (int32_t t : {Now + 100, Now + 749}) {
    Glob().time = t;
    Test(*man, true, nullptr, true);
    EXPECT_TRUE(man->started.empty());
    EXPECT_EQ(man->_cursorCheckTime, Now + 750);
  }
  // The limit is inclusive: at 749 ms nothing has started, at exactly 750 ms the action starts.
  Glob().time = Now + 750;
  Test(*man, true, nullptr, true);
  EXPECT_EQ(man->started, std::vector<int>{ATLadderOnUp});
  EXPECT_TRUE(man->_cursorActionDone);
  // Contact still goes on well after the start, and the done flag keeps the action from being
  // started a second time.
  Glob().time = Now + 2000;
  Test(*man, true, nullptr, true);
  EXPECT_EQ(man->started.size(), 1u);
}

TEST_F(ManObjectCollisionTest, BoardingIsNeverStartedByContact) {
  Ref<OfferingEntity> vehicle = new OfferingEntity(GeometryModel(), type.GetRef());
  // The driver's seat is expected below: it beats cargo by priority and the gunner's seat, which
  // has equal priority, by being offered first.
  vehicle->Offer(ATGetInCargo, 1);
  vehicle->Offer(ATGetInDriver, 2);
  vehicle->Offer(ATGetInGunner, 2);
  Ref<ContactMan> man = NewMan();
  MakePlayer(*man);
  man->Contact(vehicle, 0.2f);
  // The later two times lie well past the 750 ms delay, so it is the kind of action that holds the
  // start back, not the clock. The done flag stays false as well.
  for (int32_t t : {Now, Now + 1000, Now + 5000}) {
    Glob().time = t;
    Test(*man, true, nullptr, true);
    EXPECT_EQ(man->_cursorAction, ATGetInDriver);
  }
  EXPECT_TRUE(man->started.empty());
  EXPECT_FALSE(man->_cursorActionDone);
}

TEST_F(ManObjectCollisionTest, AutomaticActionsNeedAnAbleMan) {
  Ref<OfferingEntity> ladder = new OfferingEntity(GeometryModel(), type.GetRef());
  ladder->Offer(ATLadderOnUp, 1);
  {
    SCOPED_TRACE("fallen, or a move without automatic actions");
    // Each round removes one condition: first a fallen man in a move that allows automatic
    // actions, then a man on his feet in a move that does not.
    for (bool fallen : {true, false}) {
      Ref<ContactMan> man = NewMan(fallen ? "Stand" : "Lying");
      MakePlayer(*man);
      man->_fallenDown = fallen;
      man->Contact(ladder, 0.2f);
      Test(*man, true, nullptr, true);
      Glob().time = Now + 800;
      Test(*man, true, nullptr, true);
      EXPECT_EQ(man->_cursorAction, ATNone);
      // No action was chosen, so the check at 800 ms does not mark the contact as done but sets a
      // new moment 750 ms ahead, at 1550 ms.
      EXPECT_EQ(man->_cursorCheckTime, Now + 800 + 750);
      EXPECT_TRUE(man->started.empty());
      // The clock and the player are put back because the next round counts its times from Now and
      // makes a player of its own.
      Glob().time = Now;
      world.SetRealPlayer(nullptr);
    }
  }
  {
    SCOPED_TRACE("an AI man");
    Ref<ContactMan> man = NewMan();
    man->Contact(ladder, 0.2f);
    Test(*man, true, nullptr, true);
    // For an AI man the contact is closed at once: the done flag is set on the first run with no
    // action chosen, so no delay is waited out.
    EXPECT_TRUE(man->_cursorActionDone);
    EXPECT_EQ(man->_cursorAction, ATNone);
  }
  {
    SCOPED_TRACE("an object that is no entity");
    Ref<SurfaceObject> box = Box();
    Ref<ContactMan> man = NewMan();
    MakePlayer(*man);
    man->Contact(box, 0.2f);
    Test(*man, true, nullptr, true);
    // A plain object has no actions to ask for, so even the player's contact with it is marked as
    // done at once.
    EXPECT_TRUE(man->_cursorActionDone);
  }
  {
    SCOPED_TRACE("an entry without an action");
    Ref<OfferingEntity> broken = new OfferingEntity(GeometryModel(), type.GetRef());
    // The broken entry has the higher priority, so it would win if it were not skipped. It has to
    // be reported once, and the choice then falls on the valid ladder entry.
    broken->Offer(ATLadderOnDown, 3, false);
    broken->Offer(ATLadderOnUp, 1);
    Ref<ContactMan> man = NewMan();
    MakePlayer(*man);
    man->Contact(broken, 0.2f);
    // The lines are collected here and the method is called directly, because Test keeps its
    // collected lines in a local of its own where they could not be counted.
    banktest::FrameLines frame;
    man->TestObjectCollision(man->GetTransform(), true, nullptr, true);
    EXPECT_EQ(frame.Count("error: lib/soldierOld(7385) : Assertion failed 'action.action'"), 1);
    EXPECT_EQ(man->_cursorAction, ATLadderOnUp);
  }
}

TEST_F(ManObjectCollisionTest, EntitiesStartActionsAtOnce) {
  // The base runs the action through its target at once; without a target
  // the action reports it.
  Ref<OfferingEntity> actor = new OfferingEntity(nullptr, type.GetRef());
  Ref<Action> action = new ActionBasic(ATLadderOnUp, nullptr);
  banktest::FrameLines frame;
  // The qualified call fixes the base version, whatever a derived class may override. The message
  // about the missing target appears before the call returns, which shows that the action was not
  // put off.
  actor->EntityAI::StartAction(action, nullptr);
  EXPECT_TRUE(frame.Has("Action::Process - No target"));
  // A null action has to be accepted; reaching the end of the test is the check.
  actor->EntityAI::StartAction(nullptr, nullptr);
}

TEST_F(ManObjectCollisionTest, AnObjectsRoadwayIsItsWalkableSurface) {
  // A deck 0.3 m above the model origin, 2 m square, at (10, 0, 10).
  Ref<Object> deck = new Object(roadtest::RoadwayModel({roadtest::Square(1, 0.3f)}, 2), CreateObjectId{});
  // The deck stands away from the origin while the points below are small numbers, so the points
  // must be taken in the object's model space and not in the world.
  deck->SetPosition(Vector3P(10, 0, 10));
  struct Case {
    const char *name;
    Vector3P point;
    float height;
  } cases[] = {
      {"below the deck", {0, 0.1f, 0}, 0.2f},
      {"above it", {0.5f, 0.5f, 0.5f}, -0.2f},
      {"more than 1.5 m below", {0, -1.3f, 0}, Object::NoWalkableSurface},
      {"beside it", {1.5f, 0.1f, 0}, Object::NoWalkableSurface},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The height is the deck's 0.3 minus the point's y: 0.3 - 0.1 = 0.2 below it and 0.3 - 0.5 =
    // -0.2 above it. At y -1.3 the distance is 1.6 m, beyond the 1.5 m reach, and x 1.5 lies
    // outside the deck's edge at 1.
    EXPECT_NEAR(deck->WalkableSurfaceHeight(c.point), c.height, 1e-6f);
  }
  // The geometry model has no roadway level, so even a point inside the box finds no surface.
  Ref<Object> plain = new Object(GeometryModel(), CreateObjectId{});
  EXPECT_EQ(plain->WalkableSurfaceHeight(Vector3P(0, 0, 0)), Object::NoWalkableSurface);
}

TEST_F(ManObjectCollisionTest, TheLandscapesContactsReachTheTest) {
  // A real box in the landscape pressing 0.15 m into the man's middle body
  // component (its animated centre lies 0.5 m below his origin at x 0.375)
  // from +z: the man's own query finds it and the push points to -z.
  banktest::FrameLines quiet;
  // A plain Man is used because ContactMan would replace the query that is to be tested here. He
  // is therefore added to the men list by hand, so that TearDown handles him like the others.
  Ref<Man> man = new Man(type.GetRef(), true);
  men.push_back(man);
  man->_moves.SwitchMove(*type->GetMovesType(), type->GetMovesType()->FindMove("Stand"), nullptr);
  const Vector3P at(100, 0, 100);
  Matrix4P frame = MIdentity;
  frame.SetPosition(at);
  man->SetTransform(frame);
  man->SetContacts(false, false, false);
  Ref<Object> box = new Object(GeometryModel(), CreateObjectId{});
  box->SetObjectType(Object::Primary);
  // In x and y the box is centred on the body component, so the shortest way out runs along z.
  box->SetPosition(at + Vector3P(0.375f, -0.5f, 0.6f));
  GLandscape->AddObject(box);
  Vector3P push(0, 0, 0);
  const float depth = man->TestObjectCollision(frame, true, &push, false);
  // The landscape is global, so the box is taken out again before the results are checked and does
  // not stay behind as an obstacle for other tests.
  GLandscape->RemoveObject(box);
  EXPECT_NEAR(depth, 0.15f, 1e-4f);
  EXPECT_TRUE(man->_collidedSolid);
  EXPECT_TRUE(man->GetObjectContact());
  EXPECT_NEAR(push.X(), 0, 1e-4f);
  // The depth of 0.15 plus the extra 0.01 m, pointing away from the box.
  EXPECT_NEAR(push.Z(), -0.16f, 1e-4f);
}
