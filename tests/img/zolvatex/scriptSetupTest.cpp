// The texture converter's script set-up: the core tables less the named ANY
// type and "disableSerialization", the default namespace, and the moment the
// picture and colour words join (when the hint list is read).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "img/zolvatex/scriptSetup.hpp"
#include "img/zolvatex/textureConverter.hpp"
#include "img/zolvatex/textureHints.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using namespace zolvatex;

// Counts table rows, not names: a name with three overloads adds 3. Both member pointers must
// stand for the same kind of command, because the group found for a listed name is used without a
// null check.
template <class Group>
int RowCount(const GameState &state, const Group *(GameState::*find)(const char *) const,
             void (GameState::*names)(AutoArray<RString> &, GameState::NameFilter) const) {
  AutoArray<RString> list;
  (state.*names)(list, nullptr);
  int count = 0;
  for (const RString &name : list) {
    // Lowered in a copy, since the list is const here and the lookups in these tests pass
    // lower-case names.
    RString lower(name);
    lower.Lower();
    count += (state.*find)(lower.Data())->_overloads.Size();
  }
  return count;
}

TEST(TextureConverterScripts, RegistersTheCoreSetWithoutAnyAndDisableSerialization) {
  // The hook has to be in place while the GameState is constructed, and it is put back straight
  // after, so that states built later in this process get the tables they had before.
  auto saved = GRegisterCoreTables;
  GRegisterCoreTables = RegisterTextureConverterScriptTables;
  GameState state;
  GRegisterCoreTables = saved;

  std::vector<std::string> types;
  for (const GameTypeType *type : state.GetTypes()) types.push_back(type->_name.Data());
  // Compares the order as well as the names; ANY must be absent.
  EXPECT_EQ(types, (std::vector<std::string>{"SCALAR", "BOOL", "ARRAY", "STRING", "NOTHING",
                                             "NAMESPACE", "IF", "WHILE", "FOR", "SWITCH",
                                             "EXCEPTION", "WITH", "CODE"}));
  EXPECT_EQ(RowCount(state, &GameState::FindFunction, &GameState::GetFunctionNames),
            ScriptFunctionCount);
  EXPECT_EQ(RowCount(state, &GameState::FindOperator, &GameState::GetOperatorNames),
            ScriptOperatorCount);
  // Nulars are counted by name, with no overloads to add up.
  AutoArray<RString> nulars;
  state.GetNularNames(nulars, nullptr);
  EXPECT_EQ(nulars.Size(), ScriptNularCount);
  EXPECT_EQ(state.FindNular("disableserialization"), nullptr);
  EXPECT_EQ(state.GetCallStackItemKinds().Size(), ScriptCallStackItemKindCount);
  // The rows carry their documentation; the evaluator keeps no lists.
  EXPECT_EQ(state.GetCommandDocs().Size(), 0);
  EXPECT_EQ(state.GetTypeDocs().Size(), 0);
  EXPECT_FALSE(state.FindFunction("sqrt")->_overloads[0]._description.IsEmpty());
  // Operands declared Any keep matching every type.
  EXPECT_EQ(state.FindFunction("typename")->_overloads[0]._operator->_argType, GameAny);
}

// Its tests share the one global state of the process, so whatever a test registers there is still
// seen by those that run after it.
class TextureConverterGlobal : public ::testing::Test {
protected:
  void SetUp() override { InitTextureConverter(); }
};

TEST_F(TextureConverterGlobal, EvaluatesAsTheCore) {
  GameState &state = GlobalGameState();
  EXPECT_EQ(state.GetTypes()[0]->_name, RStringB("SCALAR"));
  EXPECT_EQ(state.FindType("ANY"), nullptr);
  ASSERT_NE(state.FindNamespace("default"), nullptr);
  // The context holds a pointer to vars, so EndContext comes before vars leaves scope. The ASSERT
  // above stands before BeginContext, as its early return would otherwise leave the context open.
  GameVarSpace vars;
  state.BeginContext(&vars);
  EXPECT_NEAR(state.Evaluate("pi").GetScalar(), 3.14159f, 1e-5f);
  EXPECT_EQ(state.FindNular("halt")->_operator->_retType, GameNothing);
  EXPECT_STREQ(state.Evaluate("typeName [1]").GetString().Data(), "ARRAY");
  EXPECT_STREQ(state.Evaluate("typeName {1}").GetString().Data(), "CODE");
  EXPECT_STREQ(state.Evaluate("toUpper \"ab\"").GetString().Data(), "AB");
  // Not a command here: read as a variable that is not set.
  EXPECT_TRUE(state.Evaluate("disableSerialization").IsNil());
  // Reading the unset variable gives nil without raising an evaluation error.
  EXPECT_EQ(state.GetError(), EvalOK);
  state.EndContext();
}

// Points the registry store at a file of the test for the scope.
class RegistryScope {
public:
  explicit RegistryScope(const std::string &path) {
    const char *old = std::getenv("CT_REGISTRY");
    // Keeps "not set" apart from "set to an empty text", so the destructor restores either one
    // exactly.
    _had = old != nullptr;
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    if (old) _old = old;
    setenv("CT_REGISTRY", path.c_str(), 1);
  }
  ~RegistryScope() {
    if (_had) setenv("CT_REGISTRY", _old.c_str(), 1);
    else unsetenv("CT_REGISTRY");
  }

private:
  bool _had = false;
  std::string _old;
};

TEST_F(TextureConverterGlobal, PictureWordsJoinWhenTheHintListIsRead) {
  GameState &state = GlobalGameState();
  // The check below needs a state in which COLOR is still unknown, and the global state may
  // already have it.
  if (state.FindType("COLOR")) GTEST_SKIP() << "the hints were loaded by an earlier test";
  testsupport::TempDir dir;
  // __EXEC runs while the file is parsed and records how many COLOR types exist then: 10 + 0 = 10
  // if the words join later, 11 if they were there already. The 10 also tells a real result from a
  // plain 0.
  std::string cfg = dir.Write("hints.cfg",
                              "__EXEC(colorTypesWhileParsing = 10 + count supportInfo \"t:COLOR\");\n"
                              "convertVersion = 8;\n"
                              "class textureHints { class a { name = \"*\"; format = \"P8\"; }; };\n");
  // Declared after dir and so destroyed first: CT_REGISTRY is restored before the folder it points
  // into goes.
  RegistryScope registry(dir.Write("registry.txt",
                                   "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\n"
                                   "configPath=string:" + cfg + "\n"));
  ClearTextureHintsList();
  std::string pathText;
  ASSERT_EQ(LoadTextureHintsConfig(pathText), HintsConfigOk);
  GameVarSpace vars;
  state.BeginContext(&vars);
  EXPECT_EQ(state.Evaluate("colorTypesWhileParsing").GetScalar(), 10.0f);
  // The same query now finds the type, so it joined after the parse but before the load returned.
  EXPECT_EQ(state.Evaluate("count supportInfo \"t:COLOR\"").GetScalar(), 1.0f);
  // 0.25 is exact in binary, so its text has no rounding digits.
  EXPECT_STREQ(state.Evaluate("str (red color [0.25, 0, 0, 1])").GetString().Data(), "0.25");
  state.EndContext();
  // A second load registers nothing twice.
  ASSERT_EQ(LoadTextureHintsConfig(pathText), HintsConfigOk);
  // Two types join with the hint list; registering them again would make it more than + 2.
  EXPECT_EQ(state.GetTypes().Size(), ScriptTypeCount + 2);
  ClearTextureHintsList();
}

} // namespace
