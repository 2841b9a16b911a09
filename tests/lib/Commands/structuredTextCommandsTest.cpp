// The structured text value commands and the colour team commands,
// evaluated as script text on an evaluator with the game's command tables.
// The team fixture: group G with units A, B and C, the camera on A, an
// in-game interface, and unit D of another group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/HierWalker/hierWalker.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Engine/textFakes.hpp"

namespace structuredtexttest {

class StructuredTextCommandsTest : public commandtest::ScriptGroupTest<commandtest::CameraWorld> {
protected:
  // The order matters: the text types come before any node is made, the group before the soldiers
  // that join its main subgroup, and the interface is in the world before the scripts start.
  void SetUp() override {
    texttest::EnsureTextTypes();
    InstallWorld(FlatLand(4, 16, 10.0f));
    UseCrew("class CfgVehicles {};");
    plainType = new EntityAITypePlain(ParamEntryPtr());
    MakeGroup();
    A = Soldier("A", mainSubgroup, Vector3P(110, 10, 190));
    B = Soldier("B", mainSubgroup, Vector3P(120, 10, 190));
    C = Soldier("C", mainSubgroup, Vector3P(130, 10, 190));
    group->SetLeader(A);
    other = new AIGroup;
    ASSERT_TRUE(center->AddGroup(other, 2));
    // D is put together by hand: the unit is built on its person, linked back with SetUnit and
    // added to the second group. The persons list goes on holding the person after this local
    // reference ends.
    Ref<Person> person = new Person(nullptr, plainType, CreateObjectId{});
    D = new AIUnit(person);
    person->SetUnit(D);
    other->AddUnit(D);
    persons.push_back(person);
    Name("D", person);
    // The team commands work for the group of this unit; with no camera unit they change nothing,
    // as the team test shows.
    world.cameraBrain = A;
    ui = new InGameUI;
    world.SetInGameUI(ui);
    StartScripts();
    SetNames();
  }
  // The held values go first, and the world's pointers to the interface and the camera unit are
  // cleared rather than left to dangle. The world lets go of the interface before the fixture
  // drops its own reference.
  void Release() override {
    held.clear();
    world.SetInGameUI(nullptr);
    ui = nullptr;
    world.cameraBrain = nullptr;
    other = nullptr;
    D = nullptr;
  }
  // Gives null both for a value that is no text, which also fails the test, and for a text without
  // a node. The node is borrowed, so the value must stay alive while it is used.
  INode *Node(const GameValue &value) {
    const auto *text = dynamic_cast<const GameDataText *>(value.GetData());
    EXPECT_NE(text, nullptr) << state->GetTypeName(value.GetType()).Data();
    return text ? text->GetNode() : nullptr;
  }
  // The values stay held until the test ends, so their nodes do.
  // After an error the evaluator may answer nil in place of the command's
  // TEXT without node: either holds no node.
  static bool HoldsNoNode(const GameValue &value) {
    const auto *text = dynamic_cast<const GameDataText *>(value.GetData());
    return !text || !text->GetNode();
  }
  // The value is stored before its node is taken, so the pointer stays good after the call. Later
  // growth of the vector moves the values, not the nodes they refer to.
  INode *NodeOf(const std::string &script) {
    held.push_back(Run(script));
    return Node(held.back());
  }
  std::vector<GameValue> held;
  // The node must not be null: one that is no plain run is asked for its type name.
  static std::string RunText(const INode *node) {
    const auto *run = dynamic_cast<const TextASCII *>(node);
    return run ? run->GetText().Data() : std::string("<") + node->GetTypeName() + ">";
  }
  // The children of a root as run texts ("<type>" for other nodes).
  static std::vector<std::string> Children(INode *node) {
    std::vector<std::string> out;
    const auto *root = dynamic_cast<const NodeStructured *>(node);
    // A null or foreign node gives this one odd entry, so the comparison in the test fails with a
    // readable text instead of a crash.
    if (!root) return {"not a root"};
    for (int i = 0; i < root->NChildren(); ++i) out.push_back(RunText(root->GetChild(i)));
    return out;
  }
  // An attribute sits at the index its name has in GTextAttrTypes. An unknown name, a list too
  // short to reach that index and an empty slot all count as "not set".
  static bool HasAttribute(INode *node, const char *name) {
    const int index = GTextAttrTypes.Find(name);
    const NodeAttributes &attributes = static_cast<const INode *>(node)->Attributes();
    return index >= 0 && index < attributes.Size() && attributes[index];
  }
  // The numbers stand in the order A, B, C, D. In these tests 0 is no team, which is also MAIN, 1
  // is red and 3 is blue.
  std::vector<int> Teams() {
    std::vector<int> out;
    for (AIUnit *unit : {A, B, C, D.GetRef()}) out.push_back(ui->GetTeam(unit));
    return out;
  }

  AIUnit *A = nullptr, *B = nullptr, *C = nullptr;
  Ref<AIUnit> D;
  Ref<AIGroup> other;
  Ref<InGameUI> ui;
};

TEST_F(StructuredTextCommandsTest, ValuesHoldNewNodes) {
  INode *image = NodeOf("image \"pic.paa\"");
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image->GetTypeName(), "TextImage");
  EXPECT_TRUE(HasAttribute(image, "image"));
  EXPECT_EQ(RunText(NodeOf("text \"abc\"")), "abc");
  INode *parsed = NodeOf("parseText \"<t color='#ff0000'>a</t>\"");
  // The tagged part is a structured node of its own below the root, so the root's child shows as a
  // type name and not as the text "a".
  EXPECT_EQ(Children(parsed), std::vector<std::string>{"<NodeStructured>"});
  EXPECT_EQ(Children(NodeOf("parseText \"\"")), std::vector<std::string>{});
}

TEST_F(StructuredTextCommandsTest, SetAttributesChangesTheSharedNode) {
  const GameValue tValue = Run("text \"a\"");
  Set("txt", tValue);
  INode *t = Node(tValue);
  // The command answers the very node that the variable holds, so the new colour and size are
  // visible through tValue as well.
  EXPECT_EQ(NodeOf("txt setAttributes [\"color\", \"#ff0000\", \"size\", \"2\"]"), t);
  EXPECT_TRUE(HasAttribute(t, "color"));
  EXPECT_TRUE(HasAttribute(t, "size"));

  // A plain string on the left is first made into a text node; an empty list then leaves it
  // without attributes.
  INode *run = NodeOf("\"a\" setAttributes []");
  EXPECT_EQ(RunText(run), "a");
  EXPECT_FALSE(HasAttribute(run, "color"));

  GameValue result;
  // The list is read as pairs of name and value, so a single element is a size error.
  ErrorOf("txt setAttributes [\"image\"]", &result);
  EXPECT_EQ(Error(), EvalDim);
  EXPECT_TRUE(HoldsNoNode(result));
  const std::string error = ErrorOf("txt setAttributes [\"color\", 5]", &result);
  EXPECT_EQ(error, TypeError(GameScalar, GameString));
  EXPECT_FALSE(result.GetType() == GameText) << "nil";
}

TEST_F(StructuredTextCommandsTest, FormatTextFillsPlainArguments) {
  // The empty run is the text before %1. Then come the argument "5" and the text " and ", while %2
  // has no argument and adds no child.
  EXPECT_EQ(Children(NodeOf("formatText [\"%1 and %2\", 5]")), (std::vector<std::string>{"", "5", " and "}));
  const GameValue tValue = Run("text \"b\"");
  Set("txt", tValue);
  INode *root = NodeOf("formatText [\"%1\", txt]");
  ASSERT_EQ(Children(root).size(), 2u);
  // A text argument is linked in as the same node, not copied. It is child 1 because the empty run
  // before %1 is child 0.
  EXPECT_EQ(static_cast<NodeStructured *>(root)->GetChild(1), Node(tValue));
  EXPECT_EQ(Children(NodeOf("formatText [\"%1\", [1, 2]]")), (std::vector<std::string>{"", "[1,2]"}));
  // The format string is not parsed as markup: its tags stay letters in a single run.
  EXPECT_EQ(Children(NodeOf("formatText [\"<t>b</t>\"]")), std::vector<std::string>{"<t>b</t>"});

  GameValue result;
  ErrorOf("formatText []", &result);
  EXPECT_EQ(Error(), EvalDim);
  EXPECT_TRUE(HoldsNoNode(result));
  EXPECT_EQ(ErrorOf("formatText [5]", &result), TypeError(GameScalar, GameString));
  EXPECT_FALSE(result.GetType() == GameText) << "nil";
}

TEST_F(StructuredTextCommandsTest, ComposeTextLinksEachPiece) {
  const GameValue tValue = Run("text \"b\"");
  Set("txt", tValue);
  INode *root = NodeOf("composeText [\"a\", txt, txt]");
  ASSERT_EQ(Children(root), (std::vector<std::string>{"a", "b", "b"}));
  // The same node may hang below one root twice; both places point to it.
  EXPECT_EQ(static_cast<NodeStructured *>(root)->GetChild(1), Node(tValue));
  EXPECT_EQ(static_cast<NodeStructured *>(root)->GetChild(2), Node(tValue));
  EXPECT_EQ(Children(NodeOf("composeText []")), std::vector<std::string>{});
  // A nil piece is left out without an error.
  EXPECT_EQ(Children(NodeOf("composeText [nil]")), std::vector<std::string>{});

  GameValue result;
  const std::string error = ErrorOf("composeText [\"a\", 5]", &result);
  // Checks only that the message names the number type, not its whole wording.
  EXPECT_NE(error.find(state->GetTypeName(GameScalar).Data()), std::string::npos) << error;
  EXPECT_TRUE(HoldsNoNode(result));
}

TEST_F(StructuredTextCommandsTest, TeamsSortThePlayersGroup) {
  // Team names are matched in any case, and joining MAIN is the same as leaving the team.
  Run("A assignTeam \"red\"");
  EXPECT_EQ(Teams(), (std::vector<int>{1, 0, 0, 0}));
  Run("A assignTeam \"MAIN\"");
  EXPECT_EQ(Teams(), (std::vector<int>{0, 0, 0, 0}));
  Run("A assignTeam \"RED\"");
  Run("B assignTeam \"RED\"");
  Run("C assignTeam \"BLUE\"");
  Run("unassignTeam A");
  EXPECT_EQ(Teams(), (std::vector<int>{0, 1, 3, 0}));
  Run("A assignTeam \"RED\"");
  Run("dissolveTeam \"red\"");
  EXPECT_EQ(Teams(), (std::vector<int>{0, 0, 3, 0}));
  // MAIN cannot be dissolved away: C stays in blue.
  Run("dissolveTeam \"MAIN\"");
  EXPECT_EQ(Teams(), (std::vector<int>{0, 0, 3, 0}));

  // D belongs to another group and PURPLE is no team, so neither statement changes a number.
  Run("D assignTeam \"RED\"");
  Run("A assignTeam \"PURPLE\"");
  EXPECT_EQ(Teams(), (std::vector<int>{0, 0, 3, 0}));
  // The two needs are taken away one at a time: first the camera unit, then, with A back in place,
  // the interface. The fixture still holds the interface, so Teams can read it after the world has
  // let it go.
  world.cameraBrain = nullptr;
  Run("A assignTeam \"RED\"");
  Run("dissolveTeam \"BLUE\"");
  world.cameraBrain = A;
  world.SetInGameUI(nullptr);
  Run("A assignTeam \"RED\"");
  Run("unassignTeam C");
  Run("dissolveTeam \"BLUE\"");
  EXPECT_EQ(Teams(), (std::vector<int>{0, 0, 3, 0}));
}

} // namespace structuredtexttest
