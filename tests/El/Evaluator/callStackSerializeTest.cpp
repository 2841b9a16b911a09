// Running code saved into and loaded from text archives: the call stack of a
// suspended script, resumed in a fresh evaluator.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "El/Evaluator/callStack.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/QStream/qstream.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// One evaluator with a suspendable context running in the default namespace.
struct Runner {
  Runner() {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    state = std::make_unique<GameState>();
    context._canSuspend = true;
  }
  void Start(const char *text) {
    SourceDoc doc(RString("test"), RString(text));
    context._doc = doc;
    context.PushItem(new CallStackItemSimple(GetDefaultNamespace(), nullptr, nullptr, 0, state.get(),
                                             RString("test"), doc, true, true));
  }
  bool Resume() {
    VMContext *previous = state->_context;
    state->_context = &context;
    Ref<GameDataNamespace> ns = state->SetCurrentNamespace(GetDefaultNamespace());
    bool done = context.Run(*state, 0, nullptr, nullptr);
    state->SetCurrentNamespace(ns);
    state->_context = previous;
    return done;
  }
  std::string Save() {
    ParamArchiveSave ar(1, state.get());
    EXPECT_EQ(context.Serialize(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out));
    return std::string(out.Data(), out.DataSize());
  }
  // Both passes, in the default namespace; the first error stops.
  LSError Load(const std::string &text) {
    Ref<GameDataNamespace> ns = state->SetCurrentNamespace(GetDefaultNamespace());
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in, state.get());
    EXPECT_TRUE(ar.IsLoaded());
    LSError result = context.Serialize(ar);
    if (result == LSOK) {
      ar.SetPass(2);
      result = context.Serialize(ar);
    }
    loadedNamespace = state->SetCurrentNamespace(ns);
    return result;
  }
  static float Global(const char *name) {
    GameValue value;
    GetDefaultNamespace()->VarGet(name, value);
    return value.GetScalar();
  }

  std::unique_ptr<GameState> state;
  VMContext context{true};
  Ref<GameDataNamespace> loadedNamespace;
};

std::string Replace(std::string text, const std::string &from, const std::string &to, size_t start = 0) {
  size_t at = text.find(from, start);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class CallStackArchiveTest : public ::testing::Test {
protected:
  void SetUp() override { GetDefaultNamespace()->Clear(); }
  void TearDown() override { GetDefaultNamespace()->Clear(); }
  testsupport::DebugCapture _log;
};

TEST_F(CallStackArchiveTest, SuspendedScriptResumesInAFreshEvaluator) {
  std::string saved;
  {
    Runner first;
    first.Start("g = false; waitUntil {g}; done = 1;");
    ASSERT_FALSE(first.Resume());
    saved = first.Save();
  }
  Runner second;
  ASSERT_EQ(second.Load(saved), LSOK) << saved;
  EXPECT_FALSE(second.Resume());
  EXPECT_EQ(Runner::Global("done"), 0.0f);
  GetDefaultNamespace()->VarSet("g", GameValue(true));
  EXPECT_TRUE(second.Resume());
  EXPECT_EQ(Runner::Global("done"), 1.0f);
}

TEST_F(CallStackArchiveTest, ForLoopSavedInItsSecondPassResumesInItsThird) {
  GetDefaultNamespace()->VarSet("release", GameValue(1.0f));
  Runner first;
  first.Start("for \"_i\" from 1 to 3 do {seen = _i; waitUntil {release >= _i}}; finished = 1");
  ASSERT_FALSE(first.Resume());
  ASSERT_EQ(Runner::Global("seen"), 2.0f);
  const std::string saved = first.Save();
  // Items below the top save the index of the one below them.
  for (const char *parent : {"parent=-1;", "parent=0;", "parent=1;"}) {
    EXPECT_NE(saved.find(parent), std::string::npos) << parent << "\n" << saved;
  }

  Runner second;
  ASSERT_EQ(second.Load(saved), LSOK);
  GetDefaultNamespace()->VarSet("release", GameValue(2.0f));
  EXPECT_FALSE(second.Resume());
  EXPECT_EQ(Runner::Global("seen"), 3.0f);
  GetDefaultNamespace()->VarSet("release", GameValue(3.0f));
  EXPECT_TRUE(second.Resume());
  EXPECT_EQ(Runner::Global("finished"), 1.0f);
}

TEST_F(CallStackArchiveTest, MaskProfileLeavesOutStackLast) {
  const ScriptArchiveProfile saved = GScriptArchiveProfile;
  GScriptArchiveProfile = ScriptArchiveProfile{true, false, false};
  Runner first;
  first.Start("g = false; waitUntil {g}; done = 1;");
  ASSERT_FALSE(first.Resume());
  const std::string text = first.Save();
  EXPECT_EQ(text.find("stackLast"), std::string::npos) << text;
  EXPECT_NE(text.find("stackBottom"), std::string::npos);
  Runner second;
  EXPECT_EQ(second.Load(text), LSOK);
  GScriptArchiveProfile = saved;
}

TEST_F(CallStackArchiveTest, DamagedCallStacks) {
  Runner first;
  first.Start("g = false; waitUntil {g}; done = 1;");
  ASSERT_FALSE(first.Resume());
  const std::string saved = first.Save();
  const size_t stackAt = saved.find("class callStack");
  ASSERT_NE(stackAt, std::string::npos);

  {
    // An unknown kind at the top leaves a null entry; loading goes on.
    Runner r;
    std::string text = Replace(saved, "typeName=\"waitUntil\"", "typeName=\"nosuch\"");
    EXPECT_EQ(r.Load(text), LSOK);
    EXPECT_TRUE(_log.Has("Unknown call stack item type: nosuch"));
    ASSERT_EQ(r.context.GetCallStackSize(), 2);
    EXPECT_EQ(r.context.GetItem(1), nullptr);
    // Such a stack does not run on.
    EXPECT_TRUE(r.Resume());
    EXPECT_EQ(r.context.GetCallStackSize(), 0);
    EXPECT_EQ(Runner::Global("done"), 0.0f);
  }
  struct Case {
    const char *name;
    std::string text;
    LSError expected;
  } cases[] = {
      {"parent not below", Replace(saved, "parent=0;", "parent=1;"), LSStructure},
      {"parent far away", Replace(saved, "parent=0;", "parent=7;"), LSStructure},
      {"oversized items", Replace(saved, "items=2;", "items=2000000000;", stackAt), LSNoEntry},
      {"stack bottom below zero", Replace(saved, "stackBottom=0;", "stackBottom=-16;"), LSStructure},
      {"stack bottom above the stack", Replace(saved, "stackBottom=0;", "stackBottom=9;"), LSStructure},
  };
  for (const Case &c : cases) {
    Runner r;
    VMContext outer(false);
    r.state->_context = &outer;
    EXPECT_EQ(r.Load(c.text), c.expected) << c.name;
    // The evaluator's current context is back whatever happened.
    EXPECT_EQ(r.state->_context, &outer) << c.name;
    r.state->_context = nullptr;
  }
}

TEST_F(CallStackArchiveTest, WithBlockInTheMiddleLeavesItsNamespaceCurrent) {
  // Namespaces keep a reference to themselves, so releases never dispose of
  // them: the test owns each, and it outlives the runner whose variables and
  // stack name it.
  std::string saved;
  {
    std::unique_ptr<GameDataNamespace> space;
    Runner first;
    space.reset(new GameDataNamespace(first.state.get(), "space", true));
    first.state->VarSet("space", GameValue(space.get()), false, false, GetDefaultNamespace());
    first.Start("with space do {waitUntil {false}}");
    ASSERT_FALSE(first.Resume());
    saved = first.Save();
    // The default namespace outlives this scope: it must not keep the value.
    first.state->VarDelete("space", GetDefaultNamespace());
    ASSERT_NE(saved.find("typeName=\"with\""), std::string::npos) << saved;
  }
  std::unique_ptr<GameDataNamespace> space;
  Runner second;
  space.reset(new GameDataNamespace(second.state.get(), "space", true));
  ASSERT_EQ(second.Load(saved), LSOK);
  EXPECT_EQ(second.loadedNamespace.GetRef(), space.get());
  second.context._callStack.Clear();
}

} // namespace
