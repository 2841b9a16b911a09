// The man type's model set-up: memory points with their fallbacks and
// messages, first-person levels, moves type and skeleton (with a model
// bound to another skeleton), head bone, hit points, selections given as
// strings or arrays of any size, the per-level bindings in balance, the
// release of the set-up (also without one before it), and the compaction of
// the men's moves-type banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/Animation/rtAnimation.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/manType.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace {

using p3dwriter::Selection;

// Each pair in skeletonBones is a bone and its parent, and a bone's index is its place among the
// pairs: pelvis 0, spine 1, head 2, which is the head bone the tests expect. ManMoves names
// ManGestures as its gestures, and both stand on ManSkel. The classes A to D serve the bank test,
// which asks for each name both as a moves type and as a gestures type.
const char *const ManShapeMovesClasses = R"(
class CfgSkeletons {
  class ManSkel { skeletonInherit = ""; isDiscrete = 0; skeletonBones[] = {"pelvis", "", "spine", "pelvis", "head", "spine"}; };
  class Other { skeletonInherit = ""; isDiscrete = 0; skeletonBones[] = {"root", ""}; };
};
class ManGestures { skeletonName = "ManSkel"; class ManActions {}; class Actions {}; class States {}; };
class ManMoves { skeletonName = "ManSkel"; gestures = "ManGestures"; class ManActions {}; class Actions {}; class States {}; };
class A { skeletonName = "ManSkel"; class ManActions {}; class Actions {}; class States {}; };
class B : A {}; class C : A {}; class D : A {};
class CfgMimics { class Twitch { lBrow[] = {}; mBrow[] = {}; rBrow[] = {}; lMouth[] = {}; mMouth[] = {}; rMouth[] = {}; }; };
class CfgNonAIVehicles {
  class ProxyWeapon { scope = 2; simulation = "proxyweapon"; model = ""; };
  class ProxySecWeapon { scope = 2; simulation = "proxysecweapon"; model = ""; };
  class ProxyHandGun { scope = 2; simulation = "proxyhandgun"; model = ""; };
  class ProxyCargo { scope = 2; simulation = "proxycrew"; model = ""; crewPosition = 0; };
};
)";

const char *const ManShapeKeys = mantypetest::ManTypeKeys;

// Used for failure messages, so that a failed check on the frame's lines shows what was written
// instead.
std::string ManShapeJoined(const banktest::FrameLines &frame) {
  std::string text;
  for (const std::string &line : frame.lines) text += line + "\n";
  return text;
}

// Replaces the first match only. A text that is not found fails the test and comes back unchanged,
// so a key edited out of step with its test is noticed rather than silently tested with the old
// value.
std::string ManShapeReplaced(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The memory level's points, one selection of one point each.
const std::vector<std::string> ManShapeMemoryNames = {"pilot", "lstep", "rstep", "aim", "camera", "aimaxis",
                                              "leanaxis", "headaxis", "grenade", "damage"};

// Point i lies at x = i and belongs to selection i alone: with three names the second selection
// has the bytes 0, 1, 0. A name left out of the list therefore has neither a point nor a selection
// in the level, which is how the fallback test takes points away.
p3dwriter::Level ManShapeMemoryLevel(const std::vector<std::string> &names) {
  p3dwriter::Level memory;
  // This resolution is what makes the level the memory level that FindMemoryLevel looks for.
  memory.resolution = 1e15f;
  for (size_t i = 0; i < names.size(); ++i) {
    memory.points.push_back({float(i), 0, 0});
    std::vector<uint8_t> bytes(names.size(), 0);
    bytes[i] = 1;
    memory.tags.push_back(Selection(names[i], bytes, {}));
  }
  return memory;
}

// A visual box whose faces carry the texture, the first two faces in the
// selection "personality" and the next two in "headhide".
p3dwriter::Level ManShapeVisual(float resolution, const std::string &faceTexture) {
  // The box has 8 points and 12 faces, which the sizes of the selection vectors below must match.
  // Faces 0 and 1 get the given texture and faces 2 to 11 get hh.paa, so the level falls into two
  // sections by texture, 0 and 1.
  p3dwriter::Level level = boxmodels::Box(1, resolution, false);
  for (size_t f = 0; f < level.faces.size(); ++f) level.faces[f].texture = f < 2 ? faceTexture : "hh.paa";
  std::vector<uint8_t> face(12, 0), hide(12, 0);
  face[0] = face[1] = 1;
  hide[2] = hide[3] = 1;
  // Both selections take all the points; it is the face vectors that tell them apart.
  level.tags = {Selection("personality", std::vector<uint8_t>(8, 1), face),
                Selection("headhide", std::vector<uint8_t>(8, 1), hide)};
  return level;
}

Ref<LODShapeWithShadow> ManModel(std::vector<float> resolutions, bool withMemory,
                                 const std::vector<std::string> &names = ManShapeMemoryNames) {
  std::vector<p3dwriter::Level> levels;
  // Each visual level has a face texture named after its index, f0.paa, f1.paa and so on, so a
  // test can tell from a texture's name which level it came from.
  for (size_t i = 0; i < resolutions.size(); ++i)
    levels.push_back(ManShapeVisual(resolutions[i], "f" + std::to_string(i) + ".paa"));
  if (withMemory) levels.push_back(ManShapeMemoryLevel(names));
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel(levels);
  // The sections of the face and head-hide selections, as a model whose
  // configuration names them has them: one section each.
  for (size_t i = 0; i < resolutions.size(); ++i) {
    // Index i is used both for the resolutions and for the loaded levels, so the resolutions have
    // to be given in the order the model keeps them, ascending in these tests. The memory level
    // comes after them and is not touched here.
    Shape *level = model->LevelShape(int(i));
    for (const auto &[name, section] : {std::pair<const char *, int>{"personality", 0}, {"headhide", 1}}) {
      const int sel = level->FindNamedSel(name);
      // A selection that the loaded level does not have is left out, as a negative index must not
      // reach NamedSel.
      if (sel < 0) continue;
      level->NamedSel(sel).Sections().Init(&section, 1);
      level->NamedSel(sel).SetNeedsSections(true);
    }
  }
  return model;
}

// Fixture that loads a configuration with one class Man and makes man types on box models. The
// types it makes are held in a list until the test or TearDown clears it, so the raw pointers that
// TypeOn hands out stay valid that long.
class ManTypeShapeTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override { UseKeys(ManShapeKeys); }
  void TearDown() override {
    // The types hold moves types and skeletons, so they are let go before the banks are cleared,
    // and the configuration they were read from goes last.
    types.clear();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    ClearTypesAndConfig();
  }
  void UseKeys(const std::string &keys) {
    // Types made from the former configuration are dropped before it is replaced, so a pointer
    // from an earlier TypeOn must not be used after this call.
    types.clear();
    Use(std::string(ManShapeMovesClasses) + "class CfgVehicles { class Man { AI_TYPE_KEYS; " + keys + " }; };");
  }
  // A type of "Man" on the model with every level bound.
  ManType *TypeOn(LODShapeWithShadow *model) {
    // The order matters: the keys are loaded first, since the set-up of the model looks up the
    // names they give, then the model is set, and only then are its levels bound. Level 0 is bound
    // first, which decides the personality texture, and the memory level is bound like the others.
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    Ref<ManType> type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(model);
    for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    // The list keeps the type alive after the local reference is gone; the caller gets a plain
    // pointer.
    types.push_back(type);
    return type;
  }

  // Declared first, so it is constructed before the cache, the captured lines and the types, and
  // destroyed after them.
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  // Collects the lines written to the frame during the test. A test with several phases clears it
  // between them, so that a message of one phase cannot satisfy a check of the next.
  banktest::FrameLines lines;
  std::vector<Ref<ManType>> types;
};

TEST_F(ManTypeShapeTest, MemoryPointsLevelsMovesHeadBoneAndHitPoints) {
  // The level of resolution 1105 still counts as the 1100 level, while 1120, in the test of
  // missing points, counts as neither 1000 nor 1100.
  Ref<LODShapeWithShadow> model = ManModel({1.0f, 1000.0f, 1105.0f}, true);
  ManType *type = TypeOn(model);
  const int memory = model->FindMemoryLevel();
  // The index is used for the point lookups below, so the test stops here if there is no memory
  // level.
  ASSERT_GE(memory, 0);
  const std::pair<int, const char *> points[] = {
      {type->GetPilotPoint(), "pilot"},         {type->GetStepLPoint(), "lstep"},
      {type->GetStepRPoint(), "rstep"},         {type->GetAimPoint(), "aim"},
      {type->GetCameraTargetPoint(), "camera"}, {type->GetAimingAxisPoint(), "aimaxis"},
      {type->GetLeaningAxisPoint(), "leanaxis"}, {type->GetHeadAxisPoint(), "headaxis"},
      {type->GetHandGrenadePoint(), "grenade"}, {type->GetCommonDamagePoint(), "damage"}};
  for (const auto &[value, name] : points) {
    // Equality alone would also hold if both lookups came back with the same not-found value, so
    // the index is checked on its own first.
    EXPECT_GE(value, 0) << name;
    EXPECT_EQ(value, model->PointIndex(memory, name)) << name;
  }
  EXPECT_EQ(type->GetLevel1000(), 1);
  EXPECT_EQ(type->GetLevel1100(), 2);
  ASSERT_NE(type->GetMovesType(), nullptr);
  EXPECT_STREQ(type->GetMovesType()->GetName().Data(), "ManMoves");
  // The type takes its gestures from its moves type; as two null pointers would compare equal too,
  // the next check rules that out.
  EXPECT_EQ(type->GetGesturesType(), type->GetMovesType()->GetGestures());
  EXPECT_NE(type->GetGesturesType(), nullptr);
  // The head is the third bone of ManSkel, after pelvis and spine, and the hit points below are
  // numbered by their order in the HitPoints class.
  EXPECT_EQ(type->GetHeadBone(), 2);
  EXPECT_EQ(type->GetHitHead(), 0);
  EXPECT_EQ(type->GetHitLegs(), 3);
  // An empty triggerAnim key gives no animation at all.
  EXPECT_EQ(type->GetTriggerAnim(), nullptr);
  EXPECT_STREQ(type->GetPersonality().GetSelectionNames()[0].Data(), "personality");
  ASSERT_NE(type->GetPersonalityTexture(), nullptr);
  // TypeOn binds level 0 first, so the face texture comes from that level, which carries f0.paa.
  EXPECT_NE(std::string(type->GetPersonalityTexture()->GetName().Data()).find("f0.paa"), std::string::npos);
  EXPECT_FALSE(lines.Has("No aim point")) << ManShapeJoined(lines);
  EXPECT_FALSE(lines.Has("Assertion failed")) << ManShapeJoined(lines);

  // A second type of the same moves shares the moves type and the skeleton.
  ManType *second = TypeOn(model);
  // The bank gives one object per name, so the pointers themselves are equal and not just the
  // names.
  EXPECT_EQ(second->GetMovesType(), type->GetMovesType());
  EXPECT_EQ(second->GetHeadBone(), 2);

  // Releasing: the trigger animation and the moves type go, the gestures
  // stay with the type; a second set-up gives the same members.
  const int aim = type->GetAimPoint();
  type->DeinitShape();
  EXPECT_EQ(type->GetMovesType(), nullptr);
  EXPECT_NE(type->GetGesturesType(), nullptr);
  // Releasing the set-up also empties the wound sections of level 0, though no level was unbound
  // by hand.
  EXPECT_EQ(type->GetHeadWound().TextureSelections(0).Size(), 0);
  // The type kept its model, so InitShape works without another SetShape.
  type->InitShape();
  EXPECT_EQ(type->GetAimPoint(), aim);
  // The second type held the moves type all the while, so the new set-up finds the same object in
  // the bank instead of loading another.
  EXPECT_EQ(type->GetMovesType(), second->GetMovesType());
}

// The model's skeleton, with its user count as it was.
Skeleton *ManShapeBoundSkeleton(LODShape &model) {
  Skeleton *skeleton = model.GetSkeleton();
  // GetSkeleton counts a new user, which is given back at once. The returned pointer holds no user
  // of its own, so the tests only compare it with null.
  if (skeleton) model.ReleaseSkeleton(skeleton);
  return skeleton;
}

TEST_F(ManTypeShapeTest, TheLastReleaseDropsTheSkeletonAndTheMovesType) {
  Ref<LODShapeWithShadow> model = ManModel({1.0f}, true);
  ManType *first = TypeOn(model);
  ManType *second = TypeOn(model);
  // A TLink does not keep its object alive and turns null when the object goes, so it can show the
  // end of the moves type without delaying it.
  TLink<MovesTypeMan> moves(first->GetMovesType());
  MovesTypeGestureMan *gestures = first->GetGesturesType();
  first->DeinitShape();
  EXPECT_NE(ManShapeBoundSkeleton(*model), nullptr) << "the second type still uses it";
  second->DeinitShape();
  // The skeleton's users were the two types; with the second release none is left and the model
  // has no skeleton any more.
  EXPECT_EQ(ManShapeBoundSkeleton(*model), nullptr);
  EXPECT_TRUE(moves.IsNull()) << "no holder is left";
  EXPECT_EQ(first->GetGesturesType(), gestures);
  // Both the fixture's list and the global list of vehicle types are emptied, so that the one
  // reference counted on the model below is the local one of this test.
  types.clear();
  VehicleTypes().Clear();
  EXPECT_EQ(model->RefCounter(), 1) << "the types let the model go";
}

TEST_F(ManTypeShapeTest, AMissingHitPointReadsMinusOne) {
  // The whole class is cut out of the text. HitLegs is the last of the hit points, so the others
  // keep their indexes and HitHands stays at 2.
  UseKeys(ManShapeReplaced(ManShapeKeys, "class HitLegs { armor = 1; material = 1; name = \"legs\"; passThrough = 1; };", ""));
  ManType *type = TypeOn(ManModel({1.0f}, true));
  EXPECT_EQ(type->GetHitLegs(), -1);
  EXPECT_EQ(type->GetHitHands(), 2);
  EXPECT_TRUE(lines.Has("HitLegs")) << ManShapeJoined(lines);
}

TEST_F(ManTypeShapeTest, MissingPointsFallBackAndAreReported) {
  {
    // Without a memory level the points are -1 and nothing is reported. The level of resolution
    // 1120 is not taken for a first-person level, so both level members fall back to 0.
    ManType *type = TypeOn(ManModel({1.0f, 1120.0f}, false));
    for (int value : {type->GetPilotPoint(), type->GetStepLPoint(), type->GetAimPoint(), type->GetCameraTargetPoint(),
                      type->GetHeadAxisPoint(), type->GetCommonDamagePoint()})
      EXPECT_EQ(value, -1);
    EXPECT_EQ(type->GetLevel1000(), 0);
    EXPECT_EQ(type->GetLevel1100(), 0);
    EXPECT_FALSE(lines.Has("No aim point")) << ManShapeJoined(lines);
    EXPECT_FALSE(lines.Has("memoryPointCameraTarget")) << ManShapeJoined(lines);
  }
  lines.lines.clear();
  {
    // Here a memory level exists but lacks most points. The camera target takes the aim point and
    // reports it, and the head axis takes the aiming axis.
    ManType *type = TypeOn(ManModel({1.0f}, true, {"pilot", "aim", "aimaxis"}));
    EXPECT_EQ(type->GetCameraTargetPoint(), type->GetAimPoint());
    // Rules out that the two points above are equal only because both are -1.
    EXPECT_GE(type->GetAimPoint(), 0);
    EXPECT_EQ(type->GetHeadAxisPoint(), type->GetAimingAxisPoint());
    EXPECT_TRUE(lines.Has("Warning: No memoryPointCameraTarget specified for model box, using memoryPointAim instead"))
        << ManShapeJoined(lines);
    EXPECT_FALSE(lines.Has("No aim point")) << ManShapeJoined(lines);
  }
  lines.lines.clear();
  {
    // With the aim point missing too, the camera target falls back to a point that is itself -1.
    // The fallback is still reported, along with the missing aim point.
    ManType *type = TypeOn(ManModel({1.0f}, true, {"pilot"}));
    EXPECT_EQ(type->GetAimPoint(), -1);
    EXPECT_EQ(type->GetCameraTargetPoint(), -1);
    EXPECT_TRUE(lines.Has("No aim point in box")) << ManShapeJoined(lines);
    EXPECT_TRUE(lines.Has("using memoryPointAim instead")) << ManShapeJoined(lines);
  }
}

TEST_F(ManTypeShapeTest, AMissingHeadBoneIsReportedForMenOnly) {
  for (const bool isMan : {true, false}) {
    SCOPED_TRACE(isMan ? "man" : "not a man");
    // The skeleton has no bone of this name, so the index is -1 in both rounds; only the report
    // depends on isMan.
    std::string keys = ManShapeReplaced(ManShapeKeys, "boneHead = \"head\";", "boneHead = \"nosuch\";");
    if (!isMan) keys = ManShapeReplaced(keys, "isMan = 1;", "isMan = 0;");
    UseKeys(keys);
    // Cleared after the keys are loaded, so only what the set-up itself writes is judged.
    lines.lines.clear();
    ManType *type = TypeOn(ManModel({1.0f}, true));
    EXPECT_EQ(type->GetHeadBone(), -1);
    // One comparison covers both rounds: the line must be there for a man and must be absent
    // otherwise.
    EXPECT_EQ(lines.Has("Bone 'nosuch' not found in box"), isMan) << ManShapeJoined(lines);
  }
}

TEST_F(ManTypeShapeTest, AModelOnAnotherSkeletonIsReportedAndSetUpGoesOn) {
  Ref<LODShapeWithShadow> model = ManModel({1.0f}, true);
  // The skeleton Other has the single bone root. That the head bone is still 2 below shows that
  // the index is taken from the skeleton of the moves type and not from the one bound to the
  // model.
  Ref<Skeleton> other = new Skeleton(RStringB("Other"), (Pars() >> "CfgSkeletons").GetPointer());
  // Bound before the type is set up, so that the type meets a model that already has a skeleton.
  model->BindSkeleton(other);
  ManType *type = TypeOn(model);
  EXPECT_TRUE(lines.Has("_skeleton==skeleton")) << ManShapeJoined(lines);
  EXPECT_TRUE(lines.Has("lib/soldierOld(1046) : Assertion failed '_shape->GetSkeleton() == _moveType->GetSkeleton()'"))
      << ManShapeJoined(lines);
  EXPECT_EQ(type->GetHeadBone(), 2);
  type->DeinitShape();
  // Gives back the user that the test added with BindSkeleton; the release of the type does not
  // cover it.
  model->ReleaseSkeleton(other);
}

TEST_F(ManTypeShapeTest, TriggerAnimationOnTheMovesSkeleton) {
  // The shared keys leave triggerAnim empty, which gives a null animation, so a name has to be put
  // in before there is one to release.
  UseKeys(ManShapeReplaced(ManShapeKeys, "triggerAnim = \"\";", "triggerAnim = \"trig\";"));
  ManType *type = TypeOn(ManModel({1.0f}, true));
  ASSERT_NE(type->GetTriggerAnim(), nullptr);
  type->DeinitShape();
  EXPECT_EQ(type->GetTriggerAnim(), nullptr);
}

TEST_F(ManTypeShapeTest, WoundSelectionsOfEveryShapeAndBalancedLevels) {
  Ref<LODShapeWithShadow> model = ManModel({1.0f, 1000.0f}, true);
  ManType *type = TypeOn(model);
  // GetDefinition gives a base class pointer. The cast succeeds only for a definition that goes by
  // selection names, which is also how an empty name is told apart further down.
  const WoundTextureSelectionsNameDef *head =
      dynamic_cast<const WoundTextureSelectionsNameDef *>(type->GetHeadWound().GetDefinition());
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetSelection(), RString("head_w"));
  EXPECT_EQ(head->GetAltSelection(), RString("head_alt"));
  // The cases hold references into the type, so the type has to live through the loop. The right
  // arm's empty array and the left leg's {1, {2}} both stand with an empty name here, as neither
  // holds a string.
  const struct {
    const WoundTextureSelections &wound;
    const char *name, *alternative;
  } cases[] = {{type->GetBodyWound(), "body_w", ""},
               {type->GetLArmWound(), "larm_w", ""},
               {type->GetRArmWound(), "", ""},
               {type->GetLLegWound(), "", ""},
               {type->GetRLegWound(), "rleg_w", ""}};
  for (const auto &c : cases) {
    ASSERT_NE(c.wound.GetDefinition(), nullptr) << c.name;
    const auto *def = dynamic_cast<const WoundTextureSelectionsNameDef *>(c.wound.GetDefinition());
    if (!*c.name) {
      // An empty name is the wound selections' own form for "every section".
      EXPECT_EQ(def, nullptr);
      continue;
    }
    ASSERT_NE(def, nullptr) << c.name;
    // An empty string may hand out a null Data, which EXPECT_STREQ treats as different from \"\",
    // so null is turned into \"\" before the comparison.
    EXPECT_STREQ(def->GetSelection().Data() ? def->GetSelection().Data() : "", c.name);
    EXPECT_STREQ(def->GetAltSelection().Data() ? def->GetAltSelection().Data() : "", c.alternative);
    EXPECT_EQ(def->GetWounds(), head->GetWounds()) << "one definition for all six";
  }
  // Two more rounds of unbinding and binding every level keep the counts.
  for (int round = 0; round < 2; ++round) {
    for (int level = 0; level < model->NLevels(); ++level) type->DeinitShapeLevel(level);
    for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
  }
  // TypeOn bound every level once and the rounds twice more, so with this last pass there are
  // three binds and three unbinds per level. A binding that is skipped or made twice in either
  // direction would leave a count other than 0.
  for (int level = 0; level < model->NLevels(); ++level) type->DeinitShapeLevel(level);
  for (int level = 0; level < model->NLevels(); ++level) {
    EXPECT_EQ(type->GetPersonality().GetInitCount(level), 0) << level;
    EXPECT_EQ(type->GetHeadHide().GetInitCount(level), 0) << level;
    EXPECT_EQ(type->GetHeadWound().InitCount(level), 0) << level;
    EXPECT_EQ(type->GetRLegWound().InitCount(level), 0) << level;
  }
}

TEST_F(ManTypeShapeTest, DeinitShapeWithoutASetUpRemovesNoSkeletonUser) {
  Ref<LODShapeWithShadow> model = ManModel({1.0f}, true);
  // The model gets a skeleton of the same name as the moves skeleton, so a release that went ahead
  // without a set-up would find a matching skeleton to remove.
  Ref<Skeleton> skeleton = new Skeleton(RStringB("ManSkel"), (Pars() >> "CfgSkeletons").GetPointer());
  model->BindSkeleton(skeleton);
  ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
  Ref<ManType> type = new ManType(cls);
  type->Load(cls, "");
  // Called after Load but before any SetShape, so the type has neither a model nor a moves type to
  // release.
  type->DeinitShape();
  EXPECT_EQ(type->GetMovesType(), nullptr);
  // The model still holds the one user bound here.
  EXPECT_EQ(model->GetSkeleton(), skeleton.GetRef());
  // One release is for the bind above and one for the user that GetSkeleton added in the check.
  model->ReleaseSkeleton(skeleton);
  model->ReleaseSkeleton(skeleton);
}

// The textures of the bank whose names hold the part.
std::vector<int32_t> ManShapeHints(landtest::RecordingTextBank &bank, const std::string &part) {
  // Hints are appended with their repeats, so a comparison with a single 2 demands that the
  // texture was hinted exactly once.
  std::vector<int32_t> hints;
  for (auto &[name, texture] : bank.textures)
    if (name.find(part) != std::string::npos) {
      const auto &recorded = static_cast<landtest::RecordingTexture *>(texture.GetRef())->hints;
      hints.insert(hints.end(), recorded.begin(), recorded.end());
    }
  return hints;
}

TEST_F(ManTypeShapeTest, FirstPersonLevelsGetTheTextureHintAndTheFirstBoundFaceDecides) {
  landtest::RecordingTextureEngine engine;
  // The recording engine is local, so the global must point to the former one again before the
  // test returns.
  Engine *previous = GEngine;
  GEngine = &engine;
  {
    // This block makes the models and types go while the recording engine is still in place, as
    // their textures belong to its bank.
    Ref<LODShapeWithShadow> model = ManModel({1.0f, 1000.0f, 1105.0f}, true);
    TypeOn(model);
    EXPECT_EQ(ManShapeHints(engine.bank, "f1.paa"), std::vector<int32_t>{2});
    EXPECT_EQ(ManShapeHints(engine.bank, "f2.paa"), std::vector<int32_t>{2});
    // Level 0 is an ordinary level here, and its texture gets no hint.
    EXPECT_TRUE(ManShapeHints(engine.bank, "f0.paa").empty());

    // Without levels 1000 and 1100 no level is a first-person level, not
    // even level 0 where the members fall back to.
    Ref<LODShapeWithShadow> plain = ManModel({1.0f, 1120.0f}, true);
    TypeOn(plain);
    EXPECT_TRUE(ManShapeHints(engine.bank, "f0.paa").empty());

    // Level 1 bound first gives the face texture; level 0 keeps it.
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    Ref<ManType> type = new ManType(cls);
    type->Load(cls, "");
    // Set up by hand instead of with TypeOn, because TypeOn would start with level 0.
    type->SetShape(model);
    type->InitShapeLevel(1);
    ASSERT_NE(type->GetPersonalityTexture(), nullptr);
    EXPECT_NE(std::string(type->GetPersonalityTexture()->GetName().Data()).find("f1.paa"), std::string::npos);
    type->InitShapeLevel(0);
    // The type already has a personality texture, so binding level 0 afterwards does not replace
    // it with f0.paa.
    EXPECT_NE(std::string(type->GetPersonalityTexture()->GetName().Data()).find("f1.paa"), std::string::npos);
    // Only the two levels bound here are unbound; level 2 and the memory level were never bound
    // for this type.
    type->DeinitShapeLevel(0);
    type->DeinitShapeLevel(1);
    type.Free();
    types.clear();
  }
  GEngine = previous;
}

// ---- weapon proxies and the order of the level bindings ----

// Proxies of a level, each at its own place.
void ManShapeAddProxies(LODShape &model, int level, const std::vector<const char *> &names) {
  // Has to run before the type is set up on the model. The id equals the index in the list, so the
  // proxy indexes expected by the test can be read off the names.
  Shape *shape = model.LevelShape(level);
  for (size_t i = 0; i < names.size(); ++i) {
    Ref<ProxyObject> proxy = new ProxyObject;
    proxy->name = names[i];
    proxy->transform.SetPosition(Vector3P(float(i), 0, 0));
    proxy->id = int(i);
    shape->AddProxy(proxy);
  }
}

TEST_F(ManTypeShapeTest, TheMemoryLevelsWeaponProxiesAreFoundTheLaterOfAKindWinning) {
  Ref<LODShapeWithShadow> model = ManModel({1.0f, 1000.0f}, true);
  // The proxies get the indexes weapon 0, cargo 1 and handgun 2 and 3. All four are counted, and
  // of the two handguns the later one, 3, is kept.
  ManShapeAddProxies(*model, model->FindMemoryLevel(), {"\\p\\weapon", "\\p\\cargo", "\\p\\handgun", "\\p\\handgun"});
  // A secondary weapon proxy of a visual level is no proxy of the man.
  ManShapeAddProxies(*model, 0, {"\\p\\secweapon"});
  ManType *type = TypeOn(model);
  ASSERT_EQ(type->GetProxyCount(model->FindMemoryLevel()), 4);
  // The secondary weapon proxy of level 0 does exist and is of a weapon kind, so the -1 below
  // comes from its level and not from a failed load.
  ASSERT_NE(type->GetProxy(0, 0), nullptr);
  ASSERT_EQ(type->GetProxy(0, 0)->GetType()->GetWeaponProxyKind(), 1);
  EXPECT_EQ(type->GetPrimaryWeaponProxy(), 0);
  EXPECT_EQ(type->GetHandGunProxy(), 3);
  EXPECT_EQ(type->GetSecondaryWeaponProxy(), -1);
  // A new set-up forgets them until the memory level is bound again.
  type->InitShape();
  EXPECT_EQ(type->GetPrimaryWeaponProxy(), -1);
  // Binding the memory level alone is enough to find the proxies again.
  type->InitShapeLevel(model->FindMemoryLevel());
  EXPECT_EQ(type->GetPrimaryWeaponProxy(), 0);
}

// The order of the calls goes into the lines of the frame: the selection
// lookups report names the model removed, and the level references and
// textures below write their locks and usage hints there too.
std::vector<std::string> *ManShapeJournal = nullptr;

// Does nothing while no journal is set, so the helpers below can be in place during set-up without
// writing anything.
void ManShapeNote(const std::string &event) {
  if (ManShapeJournal) ManShapeJournal->push_back(event);
}

// Stands in for a model's own level reference and notes each lock and unlock with the level's
// index. The base versions are not called.
class ManShapeJournalRef : public ShapeRefPermanent {
public:
  ManShapeJournalRef(Shape *shape, int level) : ShapeRefPermanent(shape), _level(level) {}
  void Lock() override { ManShapeNote("lock " + std::to_string(_level)); }
  void Unlock() override { ManShapeNote("unlock " + std::to_string(_level)); }

private:
  int _level;
};

class ManShapeJournalTexture : public landtest::RecordingTexture {
public:
  using RecordingTexture::RecordingTexture;
  void SetUsageHint(int32_t hint) override {
    // The hint still goes to the recording base class; the journal only adds its place among the
    // other events.
    RecordingTexture::SetUsageHint(hint);
    ManShapeNote("usage " + std::to_string(hint) + " " + GetName().Data());
  }
};

class ManShapeJournalBank : public landtest::RecordingTextBank {
public:
  Ref<Texture> Load(const char *name) override {
    // One texture object per name: the first load makes it and later loads of the name return the
    // same one.
    Ref<Texture> &texture = textures[name];
    if (!texture) texture = new ManShapeJournalTexture(name);
    return texture;
  }
};

class ManShapeJournalEngine : public EngineDummy {
public:
  AbstractTextBank *TextBank() override { return &bank; }
  ManShapeJournalBank bank;
};

TEST_F(ManTypeShapeTest, LevelBindingsComeInTheirOrderAndTheFirstPersonLevelsAreHintedUnderALock) {
  // Every binding names a selection the model removed, so each lookup
  // writes its own line: the AI type's clan section, the head's face and
  // glasses, the man's face and head hide, then the six wounds.
  const std::string man = std::string("class ManBase { AI_TYPE_KEYS; ") + ManShapeKeys + " };" + R"(
    class Man : ManBase {
      selectionClan = "clan_s"; selectionPersonality = "face_s"; selectionGlasses = "glasses_s";
      selectionHeadHide = "hide_s"; selectionHeadWound[] = {"head_w", "head_alt"}; selectionBodyWound = "body_w";
      selectionLArmWound = "larm_w"; selectionRArmWound = "rarm_w"; selectionLLegWound = "lleg_w";
      selectionRLegWound = "rleg_w";
    };)";
  // The configuration is built here without UseKeys, since it needs two classes: Man overrides the
  // selection names that ManBase already holds, which would otherwise stand twice in one class.
  types.clear();
  Use(std::string(ManShapeMovesClasses) + "class CfgVehicles { " + man + " };");
  // These are ten names, but eleven lookups are expected below, because the head and the man each
  // look up face_s.
  const std::vector<std::string> names = {"clan_s", "face_s",  "glasses_s", "hide_s", "head_w",
                                          "body_w", "larm_w", "rarm_w",    "lleg_w", "rleg_w"};
  ManShapeJournalEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  {
    Ref<LODShapeWithShadow> model = ManModel({1.0f, 1000.0f, 1105.0f}, true);
    // A name on this list makes a lookup write a report line with the name in quotes, which is
    // what the loop below collects.
    for (const std::string &name : names) model->_removedSelections.Add(RString(name.c_str()));
    // Swaps the references of the visual levels only; the memory level is not bound in this test.
    for (int level = 0; level < 3; ++level)
      model->_lods[level] = new ManShapeJournalRef(model->LevelShape(level), level);
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    Ref<ManType> type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(model);
    // The journal writes into the same list as the frame, so lookups, locks and hints stand in one
    // order. It starts after SetShape, which keeps the events of the set-up out.
    ManShapeJournal = &lines.lines;
    for (int level = 0; level < 3; ++level) {
      SCOPED_TRACE(level);
      // Each level is judged by its own lines, so the lines of the level before it are dropped.
      lines.lines.clear();
      type->InitShapeLevel(level);
      // The lookups in their order, and what follows the last of them.
      std::vector<std::string> lookups;
      size_t last = 0;
      for (size_t i = 0; i < lines.lines.size(); ++i) {
        const std::string &line = lines.lines[i];
        const std::string head = "report: box: used selection \"";
        // Lock, unlock and hint lines are passed over; the rest of the loop cuts out the name
        // between the prefix and the next quote.
        if (line.rfind(head, 0) != 0) continue;
        lookups.push_back(line.substr(head.size(), line.find('"', head.size()) - head.size()));
        last = i;
      }
      const std::vector<std::string> order = {"clan_s", "face_s", "glasses_s", "face_s", "hide_s", "head_w",
                                              "body_w", "larm_w", "rarm_w",    "lleg_w", "rleg_w"};
      EXPECT_EQ(lookups, order) << ManShapeJoined(lines);
      // What follows the last lookup is the end of the last wound binding and then, on a
      // first-person level, the hints.
      std::vector<std::string> after(lines.lines.begin() + std::ptrdiff_t(last) + 1, lines.lines.end());
      // The wound binding unlocks the level after its lookup.
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after.front(), "unlock " + std::to_string(level));
      after.erase(after.begin());
      // Level 0 is not a first-person level, so after that unlock nothing more may come.
      if (level == 0) {
        EXPECT_TRUE(after.empty()) << ManShapeJoined(lines);
        continue;
      }
      // A lock, at least one hint and an unlock are needed before the front, the back and the
      // range between them can be checked.
      ASSERT_GE(after.size(), 3u) << ManShapeJoined(lines);
      EXPECT_EQ(after.front(), "lock " + std::to_string(level));
      EXPECT_EQ(after.back(), "unlock " + std::to_string(level));
      std::vector<std::string> hinted;
      for (size_t i = 1; i + 1 < after.size(); ++i) {
        ASSERT_EQ(after[i].rfind("usage 2 ", 0), 0u) << after[i];
        // The prefix \"usage 2 \" is 8 characters long, so the rest is the texture's name.
        hinted.push_back(after[i].substr(8));
      }
      // The order of the hints and how often a texture is hinted are left open, so the names are
      // sorted and made unique. The face texture then comes before hh.paa.
      std::sort(hinted.begin(), hinted.end());
      hinted.erase(std::unique(hinted.begin(), hinted.end()), hinted.end());
      ASSERT_EQ(hinted.size(), 2u) << ManShapeJoined(lines);
      EXPECT_NE(hinted[0].find("f" + std::to_string(level) + ".paa"), std::string::npos) << hinted[0];
      EXPECT_NE(hinted[1].find("hh.paa"), std::string::npos) << hinted[1];
    }
    // Turned off before the levels are unbound, so their locks are not written into the captured
    // lines.
    ManShapeJournal = nullptr;
    for (int level = 0; level < 3; ++level) type->DeinitShapeLevel(level);
    type.Free();
  }
  GEngine = previous;
}

// ---- wounds of an empty selection name ----

TEST_F(ManTypeShapeTest, AnEmptyWoundSelectionNameTakesEveryWoundedSectionOfTheLevel) {
  // Level 0: the faces of "personality" carry f0.paa, the others hh.paa;
  // the selection "headhide" is the hh.paa section. Both textures have a
  // wound texture.
  std::string keys = ManShapeReplaced(ManShapeKeys, "wounds[] = {};", "wounds[] = {\"f0.paa\", \"f0_w.paa\", \"hh.paa\", \"hh_w.paa\"};");
  // headhide is a selection the level really has, unlike body_w, so this case shows a named wound
  // taking just its own section, 1.
  keys = ManShapeReplaced(keys, "selectionBodyWound = \"body_w\";", "selectionBodyWound = \"headhide\";");
  keys = ManShapeReplaced(keys, "selectionRLegWound = \"rleg_w\";", "selectionRLegWound = \"\";");
  // The right arm and left leg keep their forms without a string from the shared keys; together
  // with the empty string above, all three ways to an empty name are tested.
  UseKeys(keys);
  ManType *type = TypeOn(ManModel({1.0f}, true));
  // Gives one inner list per texture selection of level 0, so the result shows both which sections
  // were taken and how they are split.
  const auto sectionsOf = [](const WoundTextureSelections &wound) {
    std::vector<std::vector<int>> sections;
    for (const auto &selection : wound.TextureSelections(0)) {
      const AutoArray<int> &s = selection.GetSections();
      sections.emplace_back(s.Data(), s.Data() + s.Size());
    }
    return sections;
  };
  // Section 0 carries f0.paa and section 1 hh.paa, and each makes a selection of its own, hence
  // two lists of one section and not one list of two.
  const std::vector<std::vector<int>> every = {{0}, {1}};
  const struct {
    const char *key;
    const WoundTextureSelections &wound;
    std::vector<std::vector<int>> sections;
  } cases[] = {
      {"{} (no items)", type->GetRArmWound(), every},
      {"{1, {2}} (no strings)", type->GetLLegWound(), every},
      {"\"\"", type->GetRLegWound(), every},
      {"\"headhide\"", type->GetBodyWound(), {{1}}},
      {"\"head_w\" (not in the level)", type->GetHeadWound(), {}},
  };
  for (const auto &c : cases) EXPECT_EQ(sectionsOf(c.wound), c.sections) << c.key;
}

// ---- the banks ----

TEST_F(ManTypeShapeTest, BanksReuseGoneEntriesAndCompact) {
  MovesTypeBankT<MovesTypeMan> &bank = MovesTypeManBank();
  // Starts from an empty bank, as the indexes and sizes below count from 0.
  bank.Clear();
  Ref<MovesTypeMan> a = bank.New("A"), b = bank.New("B"), c = bank.New("C");
  // The bank does not keep its entries alive: once the last reference goes, slot 1 reads null, but
  // the size stays 3.
  b.Free();
  ASSERT_EQ(bank.Size(), 3);
  EXPECT_EQ(bank.Get(1), nullptr);
  // A new name takes the first empty slot before the bank grows.
  Ref<MovesTypeMan> d = bank.New("D");
  EXPECT_EQ(bank.Get(1), d.GetRef());
  EXPECT_EQ(bank.Size(), 3);
  // A name that is still alive gives the existing object, not a second one.
  EXPECT_EQ(bank.New("C"), c);

  // The former B is gone and its slot belongs to D, so B is made anew at the end and the size
  // becomes 4.
  Ref<MovesTypeMan> e = bank.New("B");
  EXPECT_EQ(bank.Size(), 4);
  d.Free();
  e.Free();
  // The bank now reads A, null, C, null. Compaction drops the empty slots, keeps the order of the
  // others and cuts the capacity to the size, so C moves from index 2 to 1.
  CompactMovesTypeManBanks();
  ASSERT_EQ(bank.Size(), 2);
  EXPECT_EQ(bank.Capacity(), 2);
  EXPECT_EQ(bank.Get(0), a.GetRef());
  EXPECT_EQ(bank.Get(1), c.GetRef());

  // The same call compacts the gestures bank too, here from A, null, C, null to A, C.
  MovesTypeBankT<MovesTypeGestureMan> &gestures = MovesTypeGestureManBank();
  gestures.Clear();
  Ref<MovesTypeGestureMan> ga = gestures.New("A"), gb = gestures.New("B"), gc = gestures.New("C"),
                           gd = gestures.New("D");
  gb.Free();
  gd.Free();
  CompactMovesTypeManBanks();
  ASSERT_EQ(gestures.Size(), 2);
  EXPECT_EQ(gestures.Capacity(), 2);
  EXPECT_EQ(gestures.Get(1), gc.GetRef());

  a.Free();
  c.Free();
  ga.Free();
  gc.Free();
  CompactMovesTypeManBanks();
  EXPECT_EQ(bank.Size(), 0);
  // Compacting banks that are already empty must leave them empty.
  CompactMovesTypeManBanks();
  EXPECT_EQ(gestures.Size(), 0);
}

} // namespace
