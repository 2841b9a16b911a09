// The men's moves types: bone weight lists and their mixing, loading with
// the gestures type and the built-in action indices, the keys of body and
// gesture moves (head bob, masks, weight lists, capsules, variants) and the
// men's preload test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/support/rtmWriter.hpp"

using banktest::FrameLines;

namespace {

// Flattens a weight list to plain bone/weight pairs in list order, so that one comparison checks
// bones, weights and order together.
std::vector<std::pair<int, float>> Pairs(const BlendAnimSelections &list) {
  std::vector<std::pair<int, float>> out;
  for (const BlendAnimInfo &info : list) out.emplace_back(info.bone, info.weight);
  return out;
}

// The reverse of Pairs(): builds a list in the order given, neither sorting nor merging, so a test
// decides the exact starting state.
BlendAnimSelections List(const std::vector<std::pair<int, float>> &pairs) {
  BlendAnimSelections list;
  for (const auto &[bone, weight] : pairs) list.Add(BlendAnimInfo{bone, weight});
  return list;
}

} // namespace

// A bone found in both lists gets its own weight plus the scaled one: bone 1 has 1 + 0.5 * 0.5 =
// 1.25. Bones that only the other list has are appended in that list's order with the scaled
// weight, so bone 0 lands after bone 3 with 0.25. The result is therefore not sorted by bone.
TEST(BlendAnimSelections, AddWeightedAppendsWhatThisListLacks) {
  struct Case {
    std::vector<std::pair<int, float>> self, other;
    std::vector<std::pair<int, float>> result;
  } cases[] = {
      {{{1, 1}, {3, 1}}, {{0, 0.5f}, {1, 0.5f}, {2, 1}, {5, 1}}, {{1, 1.25f}, {3, 1}, {0, 0.25f}, {2, 0.5f}, {5, 0.5f}}},
      {{{1, 1}, {3, 1}}, {}, {{1, 1}, {3, 1}}},
      {{}, {{1, 0.4f}}, {{1, 0.2f}}},
  };
  for (const Case &c : cases) {
    BlendAnimSelections self = List(c.self);
    self.AddWeighted(List(c.other), 0.5f);
    const auto got = Pairs(self);
    // Fatal on purpose: the loop below indexes the expected list with got's size.
    ASSERT_EQ(got.size(), c.result.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.result[i].first) << i;
      EXPECT_FLOAT_EQ(got[i].second, c.result[i].second) << i;
    }
  }
}

namespace {

// Shared by the Default class of the gestures and that of the men. The head bob strength and mode
// are both 0 here, so a state that overrides neither gives no head bob warning.
const char *const MoveKeys = R"(
    file = ""; looped = 0; preload = 0; Actions = "NoActions"; speed = 1; relSpeedMin = 0; relSpeedMax = 1;
    soundEnabled = 0; soundOverride = ""; soundEdge[] = {}; equivalentTo = ""; interpolationSpeed = 6;
    interpolationRestart = 0; walkcycles = 1; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = "";
    disableWeapons = 1; enableOptics = 2; showWeaponAim = 1; forceAim = 1; enableMissile = 1; enableBinocular = 1;
    showItemInHand = 1; showItemInRightHand = 1; showHandGun = 1; canPullTrigger = 1;
    headBobStrength = 0; headBobMode = 0;)";

// Added to the Default class of the men only. The names given for aiming, aimingBody, leaning,
// legs and head refer to entries of "BlendAnims" in TestMen, so renaming one means changing both
// places.
const char *const ManKeys = R"(
    collisionShape = "data\coll_stand.p3d"; hasCollShapeSafe = 0; collisionShapeSafe = "";
    disableWeaponsLong = 1; enableAutoActions = 1; enableDirectControl = 1; onLandBeg = 1; onLandEnd = 1;
    onLadder = 1; duty = 0.25;
    aiming = "aimingA"; aimingBody = "short"; leaning = "lean"; legs = "legsL"; head = "headL";
    leaningFactorBeg = 0.1; leaningFactorEnd = 0.9; leaningFactorZeroPoint = 0.5; variantAfter[] = {2, 4, 8};
    boundingSphere = 3; limitGunMovement = 0.7; aimPrecision = 1.5; visibleSize = 0.8;
    variantsPlayer[] = {""}; variantsAI[] = {""};)";

// The bones come as name and parent pairs, which gives pelvis 0, spine 1 and head 2, the indices
// the weight tests expect. The flag adds or omits only the "gestures" key of TestMen; the
// TestGestures class is in the text either way.
std::string Classes(bool withGestures) {
  std::string text = R"(
class CfgSkeletons { class ManSkel { skeletonInherit = ""; isDiscrete = 0;
  skeletonBones[] = {"pelvis", "", "spine", "pelvis", "head", "spine"}; }; };
class TestGestures {
  skeletonName = "ManSkel";
  class ManActions {};
  class Actions { class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; }; };
  class Interpolations {}; transitionsInterpolated[] = {}; transitionsSimple[] = {}; transitionsDisabled[] = {};
  class BlendAnims { upperTorso[] = {"spine", 1, "head", 1}; };
  class Default {)" + std::string(MoveKeys) + R"( mask = "upperTorso"; };
  class States { class Other : Default {}; class Nod : Default {}; };
};
class TestMen {
  skeletonName = "ManSkel";
  )" + std::string(withGestures ? "gestures = \"TestGestures\";" : "") + R"(
  collisionVertexPattern[] = {"head"}; collisionGeomCompPattern[] = {3};
  class ManActions { Stop = ""; Crouch = ""; WalkF = ""; };
  class Actions { class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0;
    Stop[] = {"Nod", "gestures"}; Crouch[] = {"A", "Primary"}; WalkF = ""; }; };
  class Interpolations {}; transitionsInterpolated[] = {}; transitionsSimple[] = {}; transitionsDisabled[] = {};
  class BlendAnims {
    aimingA[] = {"Spine", 1, "Head", 0.5, "Foo", 0.3}; short[] = {"spine", 1, "head", 0.5, "pelvis"};
    lean[] = {"spine", 0.5}; legsL[] = {"pelvis", 1}; headL[] = {"head", 1};
  };
  class Default {)" + std::string(MoveKeys) + ManKeys + R"( };
  class States {
    class A : Default { file = "anim\a.rtm"; headBobStrength = 0.5; hasCollShapeSafe = 1;
      collisionShapeSafe = "data\coll_safe.p3d"; };
    class B : Default { file = "anim\b.rtm"; headBobStrength = 0.5; headBobMode = 1; variantAfter[] = {2}; };
    class C : Default { variantsPlayer[] = {"A", 0.3, "B"}; };
    class D : Default { variantsPlayer[] = {"A", 0.8, "B", 0.4}; };
    class E : Default { variantsPlayer[] = {"A", 0.5, "B", 0.5004}; variantsAI[] = {"B", 1}; };
    class F : Default { variantsPlayer[] = {"nosuch", 1}; };
  };
};
)";
  return text;
}

// Three phases at times 0, 0.5 and 1 with both bones held in place, since the tests here look at
// the settings of moves and not at motion. The head bone has no track in the file.
std::string ManAnimation() {
  testsupport::RtmFile file;
  file.boneNames = {"pelvis", "spine"};
  for (int p = 0; p < 3; ++p) {
    testsupport::RtmPhase phase;
    phase.time = float(p) / 2.0f;
    phase.bones = {testsupport::RtmAt("pelvis", 0, 1, 0), testsupport::RtmAt("spine", 0, 2, 0)};
    file.phases.push_back(phase);
  }
  return testsupport::WriteRtm(file);
}

class MovesTypeManTest : public ::testing::Test {
protected:
  // Writes the files that the configuration names. Each model gets a geometry level whose one
  // named selection is "head", the name that collisionVertexPattern asks for.
  void SetUp() override {
    scope.dir.Write("anim/a.rtm", ManAnimation());
    scope.dir.Write("anim/b.rtm", ManAnimation());
    for (const char *name : {"data/coll_stand.p3d", "data/coll_safe.p3d"}) {
      Ref<LODShape> m = shapetest::MakeModel({{1, 4}, {1e13f, 8}});
      Shape *geometry = m->LevelShape(1);
      while (geometry->NNamedSel() > 0) geometry->RemoveNamedSel(0);
      NamedSelection head{RString("head")};
      // The selection holds the single point 1, which is why the loaded capsule is later expected
      // to have exactly one point.
      short point = 1;
      head.Vertices().Set(&point, nullptr, 1);
      geometry->AddNamedSel(head);
      scope.dir.Write(name, shapetest::Save(*m));
    }
  }
  // These banks and Pars() are global, so leftovers would be found by the next test. The men's
  // types go before the gestures and animations they use, and the configuration goes last.
  void TearDown() override {
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    Pars().Clear();
  }
  // Parses the text and loads TestMen through the global bank. The parse check is an EXPECT
  // because a fatal assertion cannot be used in a function that returns a value. Messages of the
  // load are caught only if the caller has made its FrameLines beforehand.
  Ref<MovesTypeMan> Load(bool withGestures = true) {
    const std::string text = Classes(withGestures);
    EXPECT_EQ(Pars().ParseText(text.data(), text.size(), "config.cpp"), LSOK);
    return MovesTypeManBank().New("TestMen");
  }
  // The cast is unchecked and relies on the men's type holding MoveInfoMan for its moves. The name
  // must be one of the states: an unknown one gives index -1, for which there is no move to
  // dereference.
  static const MoveInfoMan &Move(const MovesTypeMan &type, const char *name) {
    return *static_cast<const MoveInfoMan *>(type.GetMoveInfo(type.FindMove(name)));
  }
  // Looks for a line with the given start and end, leaving the configuration path between them
  // open. The size test must come before the subtraction, which would wrap around for a line
  // shorter than the ending.
  bool HasLine(const FrameLines &frame, const std::string &begin, const std::string &end) {
    for (const std::string &line : frame.lines)
      if (line.rfind(begin, 0) == 0 && line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
        return true;
    return false;
  }

  banktest::DummyEngineScope scope;
};

} // namespace

TEST_F(MovesTypeManTest, BlendAnimsAreReadSortedAndShared) {
  FrameLines frame;
  Ref<MovesTypeMan> type = Load();
  EXPECT_TRUE(HasLine(frame, "report: Error: Bad bone name Foo in ", "BlendAnims.aimingA")) << frame.lines.size();
  const MoveInfoMan &a = Move(*type, "A");
  const MoveInfoMan &b = Move(*type, "B");
  ASSERT_TRUE(a._aiming && a._aimingBody && a._leaning && a._legs && a._head);
  const std::vector<std::pair<int, float>> aiming = Pairs(a._aiming->GetWeights());
  // The unknown "Foo" stays in the list as bone -1 with weight 0, not its 0.3, and sorting by bone
  // puts it first. "Spine" and "Head" find the bones in spite of their capitals.
  const std::vector<std::pair<int, float>> expected = {{-1, 0.0f}, {1, 1.0f}, {2, 0.5f}};
  EXPECT_EQ(aiming, expected);
  // No spare capacity is left once the list has been read.
  EXPECT_EQ(a._aiming->GetWeights().MaxSize(), a._aiming->GetWeights().Size());
  // Five items: two pairs, the last name left out.
  const std::vector<std::pair<int, float>> shortList = {{1, 1.0f}, {2, 0.5f}};
  EXPECT_EQ(Pairs(a._aimingBody->GetWeights()), shortList);
  EXPECT_EQ(Pairs(a._legs->GetWeights()), (std::vector<std::pair<int, float>>{{0, 1.0f}}));
  // A and B inherit the same list names, so they must share one object per list; these compare
  // pointers, not contents.
  EXPECT_EQ(a._aiming, b._aiming);
  EXPECT_EQ(a._head, b._head);
  EXPECT_EQ(a._aiming->GetClass().GetPointer(), (type->GetConfig() >> "BlendAnims" >> "aimingA").GetPointer());

  // The bank keeps weak links only.
  TLink<BlendAnimType> link(a._aiming.GetRef());
  // a and b refer into the type and must not be used from here on. The link was taken before this,
  // and it reads null only if nothing else, such as a bank, still owns the weight list.
  type.Free();
  MovesTypeManBank().Clear();
  EXPECT_EQ(link.GetLink(), nullptr);
}

TEST_F(MovesTypeManTest, GesturesAndActionIds) {
  FrameLines frame;
  Ref<MovesTypeMan> type = Load();
  ASSERT_NE(type->GetGestures(), nullptr);
  // Asking the gestures bank for the same name returns the object that the men's type already
  // holds, not a second load.
  EXPECT_EQ(MovesTypeGestureManBank().New("TestGestures"), type->GetGestures());
  const ActionMap *map = type->GetMoveActions(type->FindMove("A"));
  ASSERT_NE(map, nullptr);
  const ActionMapEntry &nod = map->GetEntry(type->FindActionIndex("Stop"));
  // The index of a layered entry counts in the gestures type, not in the men's. "Nod" follows
  // "Other" there and so has index 1, which in TestMen would be B.
  EXPECT_EQ(nod.move, type->GetGestures()->FindMove("Nod"));
  EXPECT_EQ(nod.move, 1);
  EXPECT_EQ(nod.layered, 1);
  const ActionMapEntry &crouch = map->GetEntry(type->FindActionIndex("Crouch"));
  // With "Primary" as the second element the name is looked up among the men's own moves, and the
  // entry is not layered.
  EXPECT_EQ(crouch.move, type->FindMove("A"));
  EXPECT_EQ(crouch.layered, 0);

  // Maps a built-in action number to the position in this class's ManActions. Stop, Crouch and
  // WalkF are declared in that order, so the built-in numbers 0, 40 and 11 give 0, 1 and 2.
  EXPECT_EQ(type->GetActionId(0), 0);
  EXPECT_EQ(type->GetActionId(40), 1);
  EXPECT_EQ(type->GetActionId(11), 2);
  int none = 0;
  for (int i = 0; i < ManActionCount; ++i) none += type->GetActionId(i) == -1;
  // The built-in actions that ManActions does not declare read -1: 84 in all less the three
  // declared.
  EXPECT_EQ(none, 81);

  // The gestures' moves and their mask.
  const auto *gesture = static_cast<const MoveInfoGestureMan *>(type->GetGestures()->GetMoveInfo(1));
  ASSERT_NE(gesture->_mask, nullptr);
  // Nod sets no mask itself; it gets "upperTorso" from the Default class of the gestures, and the
  // list is taken from that type's own BlendAnims.
  EXPECT_EQ(gesture->_mask->GetClass().GetPointer(),
            (type->GetGestures()->GetConfig() >> "BlendAnims" >> "upperTorso").GetPointer());
  EXPECT_EQ(type->GetGestures()->GetPreloadFunction(), &MoveInfoBase::Preload);
  // The men need a preload test of their own because their moves also wait for collision models.
  EXPECT_EQ(type->GetPreloadFunction(), &MovesTypeMan::Preload);
}

TEST_F(MovesTypeManTest, WithoutGesturesLayeredEntriesAreInvalid) {
  FrameLines frame;
  Ref<MovesTypeMan> type = Load(false);
  EXPECT_EQ(type->GetGestures(), nullptr);
  const ActionMap *map = type->GetMoveActions(type->FindMove("A"));
  // The entry cannot be resolved without a gestures type, so it reads -1, while the rest of the
  // map and the type still load.
  EXPECT_EQ(map->GetEntry(type->FindActionIndex("Stop")).move, -1);
  // The message gives the layer before the move name, the reverse of the array in the
  // configuration, and the action name in lower case.
  EXPECT_TRUE(HasLine(frame, "report: Invalid layered move gestures,Nod in action stop (", "NoActions/)"));
}

TEST_F(MovesTypeManTest, KeysOfMenAndTheirMoves) {
  FrameLines frame;
  Ref<MovesTypeMan> type = Load();
  const MoveInfoMan &a = Move(*type, "A");
  const MoveInfoMan &b = Move(*type, "B");
  const MoveInfoMan &c = Move(*type, "C");
  EXPECT_TRUE(a._disableWeapons && a._showWeaponAim && a._forceAim && a._enableMissile && a._enableBinocular &&
              a._showItemInHand && a._showItemInRightHand && a._showHandGun && a._canPullTrigger);
  // A number and not a flag: the 2 would be lost if it were read as true or false.
  EXPECT_EQ(a._enableOptics, 2);
  EXPECT_TRUE(a._disableWeaponsLong && a._enableAutoActions && a._enableDirectControl && a._onLandBeg &&
              a._onLandEnd && a._onLadder);
  EXPECT_FLOAT_EQ(a._duty, 0.25f);
  EXPECT_FLOAT_EQ(a._leaningFactorBeg, 0.1f);
  EXPECT_FLOAT_EQ(a._leaningFactorEnd, 0.9f);
  EXPECT_FLOAT_EQ(a._leaningFactorZeroPoint, 0.5f);
  EXPECT_FLOAT_EQ(a._boundingSphere, 3);
  EXPECT_FLOAT_EQ(a._limitGunMovement, 0.7f);
  EXPECT_FLOAT_EQ(a._aimPrecision, 1.5f);
  EXPECT_FLOAT_EQ(a._visibleSize, 0.8f);

  // Head bob: an unset mode with a strength becomes begin/end alignment.
  EXPECT_EQ(frame.Count("report: Warning: unset head bob mode in animation anim\\a.rtm with strength 0.5, changed to "
                        "begin/end alignment"),
            1);
  // A has strength 0.5 and the inherited mode 0, so its mode becomes 2. B names mode 1 and keeps
  // it, and C has strength 0, so its mode 0 stands without a warning.
  EXPECT_EQ(a._headBobMode, 2);
  EXPECT_EQ(b._headBobMode, 1);
  EXPECT_EQ(c._headBobMode, 0);
  EXPECT_FALSE(frame.Has("animation anim\\b.rtm"));

  // variantAfter: missing elements read 0.
  EXPECT_EQ(std::vector<float>(a._variantAfter, a._variantAfter + 3), (std::vector<float>{2, 4, 8}));
  // B's one-element array replaces the inherited {2, 4, 8} as a whole, so the tail is 0 and not 4
  // and 8.
  EXPECT_EQ(std::vector<float>(b._variantAfter, b._variantAfter + 3), (std::vector<float>{2, 0, 0}));

  // Capsules: shared by model, read once; none for a move without a file.
  ASSERT_NE(a._collisionShape, nullptr);
  EXPECT_EQ(a._collisionShape, b._collisionShape);
  EXPECT_TRUE(a._collisionShape->IsLoaded());
  // Only the point of the "head" selection is taken from the geometry level.
  EXPECT_EQ(a._collisionShape->NPoints(), 1);
  ASSERT_NE(a._collisionShapeSafe, nullptr);
  EXPECT_NE(a._collisionShapeSafe, a._collisionShape);
  // B inherits hasCollShapeSafe = 0, so no safe capsule is made for it.
  EXPECT_EQ(b._collisionShapeSafe, nullptr);
  EXPECT_EQ(c._collisionShape, nullptr);
  // One entry per model, however many moves use it: coll_stand and coll_safe.
  EXPECT_EQ(CollisionCapsuleBankSize(), 2);
}

TEST_F(MovesTypeManTest, VariantsLists) {
  FrameLines frame;
  Ref<MovesTypeMan> type = Load();
  const int A = type->FindMove("A"), B = type->FindMove("B");
  auto variants = [](const AutoArray<MoveVariant> &list) {
    std::vector<std::pair<int, float>> out;
    for (const MoveVariant &v : list) out.emplace_back(v.move, v.probability);
    return out;
  };
  const std::vector<std::pair<int, float>> c = variants(Move(*type, "C")._variantsPlayer);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].first, A);
  EXPECT_FLOAT_EQ(c[0].second, 0.3f);
  EXPECT_EQ(c[1].first, B);
  // The last name has no probability and takes what is left: 1 - 0.3 = 0.7.
  EXPECT_FLOAT_EQ(c[1].second, 0.7f);
  // One empty name: the AI list copies the player's.
  EXPECT_EQ(variants(Move(*type, "C")._variantsAI), c);
  // A list that E gives itself is used as it stands, with no copy from the player's list.
  EXPECT_EQ(variants(Move(*type, "E")._variantsAI), (std::vector<std::pair<int, float>>{{B, 1.0f}}));

  EXPECT_TRUE(HasLine(frame, "report: Animation config ", "D.variantsPlayer - wrong sum of probabilities (1.200)"));
  // 0.5 + 0.5004 = 1.0004 is close enough to 1 to pass, whereas D's 0.8 + 0.4 = 1.2 is reported.
  EXPECT_FALSE(frame.Has("E.variantsPlayer - wrong sum"));
  EXPECT_TRUE(Move(*type, "A")._variantsPlayer.Size() == 0);
  EXPECT_TRUE(HasLine(frame, "report: No default vars in ", "A.variantsPlayer"));
  // An empty player list is reported, but an empty AI list is not, since it falls back on the
  // player's.
  EXPECT_FALSE(frame.Has("No default vars in config.cpp/TestMen/States/A.variantsAI"));
  const std::vector<std::pair<int, float>> f = variants(Move(*type, "F")._variantsPlayer);
  // An unknown move keeps its place and probability with index -1, so users of the list must
  // expect -1. The name is logged once because the AI list is a copy and is not looked up again.
  EXPECT_EQ(f, (std::vector<std::pair<int, float>>{{-1, 1.0f}}));
  EXPECT_EQ(frame.Count("log: Warning: unknown value 'nosuch'"), 1);
}

TEST_F(MovesTypeManTest, PreloadAsksForTheCollisionModels) {
  const std::string text = Classes(true);
  // Only the configuration is parsed, without Load(), so the preload test runs before any type or
  // animation of TestMen has been loaded.
  ASSERT_EQ(Pars().ParseText(text.data(), text.size(), "config.cpp"), LSOK);
  ParamEntryPtr states = Pars() >> "TestMen" >> "States";
  EXPECT_TRUE(MovesTypeMan::Preload(states >> "A"));
  EXPECT_TRUE(MovesTypeMan::Preload(states >> "C"));
  {
    // The safe model of A is not ready yet; B does not ask for it.
    banktest::CountingFileFunctions files;
    files.notReady = "coll_safe";
    EXPECT_TRUE(MovesTypeMan::Preload(states >> "B"));
    EXPECT_FALSE(MovesTypeMan::Preload(states >> "A"));
  }
  {
    banktest::CountingFileFunctions files;
    files.notReady = "coll_stand";
    // B gets collisionShape from its Default class, so the standing model holds it back even
    // though B does not name the model itself.
    EXPECT_FALSE(MovesTypeMan::Preload(states >> "B"));
  }
}
