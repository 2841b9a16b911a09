// The commands that add and remove an AI entity's own event handlers: the
// indices they hand out, the operand errors in their order, the objects
// and events that take no handler, the range report of a removal outside
// the list (NaN included), and the dispatch running what they stored.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/objectEventCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace objecteventcommandstest {

using gamevaluetest::ArgumentMessages;
using gamevaluetest::NumbersOf;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Calls the command functions directly with ready-made operands instead of evaluating script text,
// which lets a test pass a null object or NaN and read the returned index.
class ObjectEventCommands : public ::testing::Test {
protected:
  ObjectEventCommands() {
    // The extension types are registered before a test wraps an object in a GameValueExt and hands
    // it to a command.
    RegisterGameStateExtTypes(state);
    soldier = new EntityAI(nullptr, aiType, CreateObjectId{1, ObjectId::Vehicle(1)});
    // A plain Object and no EntityAI, so it has no handler lists that the commands could use.
    house = new objlisttest::TestObject(nullptr, ObjectId::Vehicle(40), Object::Temporary);
  }
  std::string Error() const { return state.GetErrorText().Data() ? state.GetErrorText().Data() : ""; }
  // The direct calls do not clear an earlier error, so a test that checks several failures in turn
  // has to reset it between them.
  void Reset() { state.SetError(EvalOK); }
  std::vector<std::string> List(EntityEvent event) const {
    std::vector<std::string> texts;
    // The cast to const picks the read-only GetEventHandlers. The texts are copied, so a result
    // stays as it was when later commands change the list.
    const AutoArray<RString> &list = static_cast<const EntityAI &>(*soldier).GetEventHandlers(event);
    for (int i = 0; i < list.Size(); ++i) texts.push_back(list[i].Data() ? list[i].Data() : "");
    return texts;
  }
  // Gives the index at which the handler was stored, or -1 when it was refused.
  float Add(Object *object, const GameValue &operand) {
    return VehAddEventHandler(&state, GameValueExt(object), operand).GetScalar();
  }
  void Remove(Object *object, const GameValue &operand) {
    VehRemoveEventHandler(&state, GameValueExt(object), operand);
  }
  // The type error's text: the found type, then the expected one.
  std::string TypeText(const GameType &found, const GameType &expected) {
    return std::string("type ") + state.GetTypeName(found).Data() + " " + state.GetTypeName(expected).Data();
  }
  static GameValue Pair(const char *event, const GameValue &second) { return NumbersOf({GameValue(event), second}); }

  // Members are destroyed in reverse order, so the objects go before their type, the type before
  // the script state, and the state before the world and the captured lines.
  banktest::FrameLines lines;
  entitytest::WorldScope world;
  ArgumentMessages messages;
  GameState state;
  // Initialised here and not in the constructor body, because the body already needs it to build
  // the soldier.
  Ref<gamevaluetest::ScriptAIType> aiType = new gamevaluetest::ScriptAIType;
  Ref<EntityAI> soldier;
  Ref<Object> house;
};

TEST_F(ObjectEventCommands, AddedHandlersGetTheirPlaceInTheEventsList) {
  const GameValue code = state.Evaluate("{b}");
  ASSERT_EQ(code.GetType(), GameCode);
  EXPECT_EQ(Add(soldier, Pair("killed", GameValue("a"))), 0.0f);
  // Event names match whatever their case, so this joins the same list at index 1. A code value is
  // stored as its text without the braces: {b} becomes "b".
  EXPECT_EQ(Add(soldier, Pair("KILLED", code)), 1.0f);
  EXPECT_EQ(List(EEKilled), (std::vector<std::string>{"a", "b"}));
  // Each event counts from 0 on its own, and an empty text still takes a place in the list.
  EXPECT_EQ(Add(soldier, Pair("Dammaged", GameValue(""))), 0.0f);
  EXPECT_EQ(List(EEDammaged), (std::vector<std::string>{""}));
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
}

TEST_F(ObjectEventCommands, AddReportsMalformedArraysAndSilentlyRefusesTheRest) {
  struct Case {
    Object *object;
    GameValue operand;
    std::string error; // empty: no error
  };
  const Case cases[] = {
      {soldier, Pair("NoSuchEvent", GameValue("a")), ""},
      {soldier, NumbersOf({GameValue(5.0f), GameValue("a")}), TypeText(GameScalar, GameString)},
      {soldier, Pair("Hit", GameValue(5.0f)), TypeText(GameScalar, GameString)},
      {soldier, NumbersOf({GameValue("Hit"), GameValue("a"), GameValue(1.0f)}), "dim 3 2"},
      {house, Pair("Hit", GameValue("a")), ""},
      {nullptr, Pair("Hit", GameValue("a")), ""},
      // The array is checked before the object is looked at.
      {nullptr, NumbersOf({GameValue("Hit")}), "dim 1 2"},
  };
  for (const Case &c : cases) {
    Reset();
    EXPECT_EQ(Add(c.object, c.operand), -1.0f) << c.error;
    // The googletest macros are written so that the else below pairs with this if, even without
    // braces.
    if (c.error.empty()) EXPECT_EQ(state.GetError(), EvalOK) << Error();
    else EXPECT_EQ(Error(), c.error);
  }
  // Goes through the lists of all events, so a refused handler filed under a wrong event would
  // show as well.
  for (int event = 0; event < EntityEventCount; ++event) EXPECT_TRUE(List(EntityEvent(event)).empty()) << event;
}

TEST_F(ObjectEventCommands, RemovalShiftsTheLaterHandlersDown) {
  for (const char *text : {"a", "b", "c"}) Add(soldier, Pair("Killed", GameValue(text)));
  Remove(soldier, Pair("Killed", GameValue(0.0f)));
  EXPECT_EQ(List(EEKilled), (std::vector<std::string>{"b", "c"}));
  // The new index is the present length of the list, not a running number: two handlers are left,
  // so "d" gets 2. An index a script kept from before a removal may therefore name another
  // handler.
  EXPECT_EQ(Add(soldier, Pair("Killed", GameValue("d"))), 2.0f);
  // Indices are rounded, halves to even.
  Remove(soldier, Pair("Killed", GameValue(1.6f)));
  // 1.6 rounds to 2, which was "d".
  EXPECT_EQ(List(EEKilled), (std::vector<std::string>{"b", "c"}));
  // 0.5 lies halfway between 0 and 1 and goes to the even 0, so "b" is removed and "c" stays.
  Remove(soldier, Pair("Killed", GameValue(0.5f)));
  EXPECT_EQ(List(EEKilled), (std::vector<std::string>{"c"}));
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
  EXPECT_FALSE(lines.Has("Array index out of range"));
}

TEST_F(ObjectEventCommands, AnIndexOutsideTheListIsReportedAndRemovesNothing) {
  Add(soldier, Pair("Killed", GameValue("a")));
  Add(soldier, Pair("Killed", GameValue("b")));
  // NaN rounds to 0 by the plain rounding; it must name no handler at all.
  for (float index : {2.0f, -1.0f, NaN, 1e30f}) {
    // Cleared on each pass so that every index has to produce its own report. With two handlers
    // stored, 2 is the first index past the end.
    lines.lines.clear();
    Remove(soldier, Pair("Killed", GameValue(index)));
    EXPECT_EQ(List(EEKilled), (std::vector<std::string>{"a", "b"})) << index;
    EXPECT_TRUE(lines.Has("Array index out of range")) << index;
  }
  lines.lines.clear();
  // No handler was added for this event, so even index 0 is out of range.
  Remove(soldier, Pair("Fired", GameValue(0.0f)));
  EXPECT_TRUE(lines.Has("Array index out of range"));
  // A bad index is reported as a line of output and does not become a script error.
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
}

TEST_F(ObjectEventCommands, RemoveReportsMalformedArraysAndIgnoresOtherObjects) {
  // Stored first so that a removal that wrongly goes through would show in the last check.
  Add(soldier, Pair("Killed", GameValue("a")));
  Remove(soldier, NumbersOf({GameValue("Killed")}));
  EXPECT_EQ(Error(), "dim 1 2");
  Reset();
  Remove(soldier, Pair("Killed", GameValue("0")));
  EXPECT_EQ(Error(), TypeText(GameString, GameScalar));
  Reset();
  lines.lines.clear();
  Remove(house, Pair("Killed", GameValue(0.0f)));
  Remove(soldier, Pair("NoSuchEvent", GameValue(0.0f)));
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
  EXPECT_FALSE(lines.Has("Array index out of range"));
  EXPECT_EQ(List(EEKilled), (std::vector<std::string>{"a"}));
}

TEST_F(ObjectEventCommands, TheDispatchRunsAStoredHandlerUntilItIsRemoved) {
  GameDataNamespace *mission = world.world.GetMissionNamespace();
  // The handler adds to this variable, so it needs a number to start from. It lives in the mission
  // namespace, where the result is read back.
  mission->VarSet("hits", GameValue(0.0f));
  Add(soldier, Pair("Hit", GameValue("hits = hits + 1")));
  ASSERT_TRUE(soldier->HasEventHandler(EEHit));
  soldier->OnEventObjectNumber(EEHit, soldier, 0.5f);
  EXPECT_EQ(entitytest::MissionGlobal(world.world, "hits").GetScalar(), 1.0f);
  Remove(soldier, Pair("Hit", GameValue(0.0f)));
  EXPECT_FALSE(soldier->HasEventHandler(EEHit));
  // The same event is sent again after the removal. The count staying at 1 shows that the handler
  // is really gone and not just missing from the list.
  soldier->OnEventObjectNumber(EEHit, soldier, 0.5f);
  EXPECT_EQ(entitytest::MissionGlobal(world.world, "hits").GetScalar(), 1.0f);
}


TEST_F(ObjectEventCommands, RemovingAllHandlersEmptiesOneEventsOwnList) {
  // This handler belongs to the type and not to the soldier's own list, so removing the soldier's
  // handlers must leave it alone.
  aiType->SetDefaultEventHandler(EEKilled, "configured");
  for (const char *text : {"a", "b"}) Add(soldier, Pair("Killed", GameValue(text)));
  Add(soldier, Pair("Hit", GameValue("h")));
  VehRemoveAllEventHandlers(&state, GameValueExt(soldier.GetRef()), GameValue("killed"));
  EXPECT_TRUE(List(EEKilled).empty());
  EXPECT_EQ(List(EEHit), (std::vector<std::string>{"h"}));
  EXPECT_STREQ(soldier->GetDefaultEventHandler(EEKilled).Data(), "configured") << "the type's handler stays";
  // The emptied list counts from 0 again.
  EXPECT_EQ(Add(soldier, Pair("Killed", GameValue("c"))), 0.0f);

  const struct {
    Object *object;
    const char *event;
  } silent[] = {{soldier, "NoSuchEvent"}, {house, "Hit"}, {nullptr, "Hit"}};
  // An unknown event, an object that is no AI entity and a null object are passed over without an
  // error. The lists checked afterwards show that nothing was removed on the way.
  for (const auto &c : silent) {
    Reset();
    VehRemoveAllEventHandlers(&state, GameValueExt(c.object), GameValue(c.event));
    EXPECT_EQ(state.GetError(), EvalOK) << c.event;
  }
  EXPECT_EQ(List(EEHit), (std::vector<std::string>{"h"}));
  EXPECT_EQ(List(EEKilled), (std::vector<std::string>{"c"}));
  aiType->SetDefaultEventHandler(EEKilled, RString());
}

} // namespace objecteventcommandstest
