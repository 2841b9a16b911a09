// Script values, types and variables saved into and loaded from text
// archives, with the evaluator as the archive's params.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/QStream/qstream.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// Gives a test its own evaluator and two helpers that take an object to archive text and back. The
// evaluator is passed to both archives as their params, which loading needs in order to look up
// types and namespaces.
class ValueArchiveTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    _state = new GameState;
  }
  void TearDown() override { delete _state; }

  // The object is not const because saving can change it: a value holding a NOTHING datum loses
  // that datum. A failed save is reported but does not end the test, so the text may then be
  // incomplete.
  template <class T> std::string Save(T &object) {
    ParamArchiveSave ar(1, _state);
    EXPECT_EQ(object.Serialize(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out));
    return std::string(out.Data(), out.DataSize());
  }
  // Both passes over the text; the first error stops.
  template <class T> LSError Load(const std::string &text, T &object) {
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in, _state);
    EXPECT_TRUE(ar.IsLoaded()) << text;
    // Both passes use one archive and one object, so what pass 1 built is still there for pass 2
    // to complete or check.
    LSError result = object.Serialize(ar);
    if (result != LSOK) return result;
    ar.SetPass(2);
    return object.Serialize(ar);
  }
  // Makes the checks independent of layout. Spaces go everywhere, also between the word class and
  // a name and inside quoted strings, so expected texts are written as classdata or
  // classVariables. The result is for searching, not for loading.
  static std::string Squeeze(const std::string &text) {
    std::string out;
    for (char c : text) {
      if (c != ' ' && c != '\r' && c != '\n' && c != '\t') out += c;
    }
    return out;
  }

  testsupport::DebugCapture _log;
  GameState *_state = nullptr;
};

TEST_F(ValueArchiveTest, VariableOfANumberHasTheDocumentedForm) {
  GameVariable x("x", GameValue(5.0f), false);
  const std::string text = Squeeze(Save(x));
  // The type is stored as a list of names in a class of its own, beside the value. A nil entry
  // appears just for nil values, which the check after this one confirms.
  EXPECT_NE(text.find("name=\"x\";classdata{classtype{type[]={\"SCALAR\"};};value=5;};readOnly=0;"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("nil"), std::string::npos);

  GameVariable back;
  ASSERT_EQ(Load(Save(x), back), LSOK);
  EXPECT_EQ(std::string(back._name), "x");
  EXPECT_EQ(back._value.GetScalar(), 5.0f);
  EXPECT_FALSE(back._readOnly);
}

TEST_F(ValueArchiveTest, ValuesRoundTrip) {
  // The list mixes types and holds one element without data, so the round trip also covers an
  // empty value nested in an array.
  GameArrayType list;
  list.Add(GameValue(1.0f));
  list.Add(GameValue("word"));
  list.Add(GameValue());
  list.Add(GameValue(true));
  struct Case {
    const char *name;
    GameValue value;
  } cases[] = {
      {"string", GameValue("two words")},
      {"bool", GameValue(true)},
      {"if", GameValue(new GameDataIf(true))},
      {"array", GameValue(list)},
      {"nil string", GameValue(new GameDataNil(GameString))},
  };
  for (Case &c : cases) {
    GameValue back;
    ASSERT_EQ(Load(Save(c.value), back), LSOK) << c.name;
    // Values are compared by their script text, which for the array covers the elements too. The
    // type is checked separately, as the text of a nil does not have to show its type.
    EXPECT_EQ(std::string(back.GetText()), std::string(c.value.GetText())) << c.name;
    EXPECT_TRUE(back.GetType() == c.value.GetType()) << c.name;
  }
}

TEST_F(ValueArchiveTest, NothingAndNilForms) {
  // No data saves NOTHING and loads as no data; a NOTHING datum is dropped.
  GameValue none;
  EXPECT_NE(Squeeze(Save(none)).find("type[]={\"NOTHING\"}"), std::string::npos);
  // Writing NOTHING for an empty value must not leave a datum behind in the value that was saved.
  EXPECT_EQ(none.GetData(), nullptr);
  GameValue nothing(new GameDataNothing);
  (void)Save(nothing);
  EXPECT_EQ(nothing.GetData(), nullptr);
  // Starts with a number so that the empty result is known to come from the load.
  GameValue back(1.0f);
  ASSERT_EQ(Load(Save(none), back), LSOK);
  EXPECT_EQ(back.GetData(), nullptr);

  GameValue nilString(new GameDataNil(GameString));
  const std::string text = Squeeze(Save(nilString));
  // The nil mark comes before the type, and no value is written between them: a nil is its type
  // alone.
  EXPECT_NE(text.find("nil=1;classtype{type[]={\"STRING\"};}"), std::string::npos) << text;
  GameValue loaded;
  ASSERT_EQ(Load(Save(nilString), loaded), LSOK);
  EXPECT_TRUE(loaded.IsNil());
  EXPECT_TRUE(loaded.GetType() == GameString);

  GameValue nilAny(new GameDataNil(GameAny));
  // The type that stands for anything is written under one name, whereas the set of two types
  // below is written as two names in one list.
  EXPECT_NE(Squeeze(Save(nilAny)).find("type[]={\"ANY\"}"), std::string::npos);
  GameValue nilSet(new GameDataNil(GameScalar | GameString));
  const std::string setText = Squeeze(Save(nilSet));
  EXPECT_NE(setText.find("type[]={\"SCALAR\",\"STRING\"}"), std::string::npos) << setText;
  ASSERT_EQ(Load(Save(nilSet), loaded), LSOK);
  EXPECT_TRUE(loaded.GetType() == (GameScalar | GameString));
}

TEST_F(ValueArchiveTest, TypeListsSkipUnknownNames) {
  // An unknown name is logged and skipped, and the rest of the list still counts. A missing list
  // gives the empty type. An empty name widens the whole result to GameAny, even with SCALAR
  // beside it.
  struct Case {
    const char *list;
    GameType expected;
    bool unknownLogged;
  } cases[] = {
      {"type[]={\"NOSUCH\",\"SCALAR\"};", GameScalar, true},
      {"", GameType(), false},
      {"type[]={\"\",\"SCALAR\"};", GameAny, false},
  };
  for (const Case &c : cases) {
    _log.Clear();
    std::string text = std::string("version=1;class data{nil=1;class type{") + c.list + "};};";
    GameValue back;
    ASSERT_EQ(Load(text, back), LSOK) << c.list;
    ASSERT_TRUE(back.IsNil()) << c.list;
    // Reads the stored type of the nil directly, since the empty type has to be told apart from
    // the others.
    EXPECT_TRUE(static_cast<GameDataNil *>(back.GetData())->_type == c.expected) << c.list;
    EXPECT_EQ(_log.Has("Unknown variable type NOSUCH"), c.unknownLogged) << c.list;
  }
}

TEST_F(ValueArchiveTest, CodeIsCompiledAgainFromItsText) {
  GameValue code = _state->Evaluate("{a = 1; a + 2}");
  ASSERT_TRUE(code.GetType() == GameCode);
  GameValue back;
  ASSERT_EQ(Load(Save(code), back), LSOK);
  auto *data = static_cast<GameDataCode *>(back.GetData());
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->IsCompiled());
  // The archive carries the source text of the code. A nonempty instruction list after the load
  // shows that the text was compiled again.
  EXPECT_GT(data->_value._instructions.Size(), 0);

  const char *broken = "version=1;class data{class type{type[]={\"CODE\"};};value=\"a = (1 + \";};";
  // Code that does not compile is no load error. The value keeps its text but has no instructions,
  // so callers have to ask IsCompiled instead of relying on LSOK.
  ASSERT_EQ(Load(broken, back), LSOK);
  data = static_cast<GameDataCode *>(back.GetData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data->GetCode()), "a = (1 + ");
  EXPECT_FALSE(data->IsCompiled());
  EXPECT_EQ(data->_value._instructions.Size(), 0);
}

TEST_F(ValueArchiveTest, TypeMismatchAndMissingPartsInPassTwo) {
  GameValue number(2.0f);
  const std::string saved = Save(number);
  // A datum whose type changed between the passes.
  QIStrStream in(saved.data(), static_cast<uint32_t>(saved.size()));
  ParamArchiveLoad ar(in, _state);
  GameValue loaded;
  ASSERT_EQ(loaded.Serialize(ar), LSOK);
  // After pass 1 the value is a number. Swapping in a string makes its type differ from the saved
  // SCALAR, which pass 2 has to refuse rather than read the number into a string.
  loaded._data = new GameDataString("x");
  ar.SetPass(2);
  EXPECT_EQ(loaded.Serialize(ar), LSStructure);
  EXPECT_TRUE(_log.Has("Value type not matching"));

  // Data without "type" loads as no data.
  GameValue none(1.0f);
  // The entry value=3 is ignored because nothing says what type it has. The load succeeds and also
  // clears the number the object held before.
  ASSERT_EQ(Load("version=1;class data{value=3;};", none), LSOK);
  EXPECT_EQ(none.GetData(), nullptr);
}

TEST_F(ValueArchiveTest, NamespaceValueNamesALiveNamespace) {
  // A namespace keeps a reference to itself, so releases never dispose of
  // it: the test owns it, and it outlives the values that name it.
  std::unique_ptr<GameDataNamespace> owned(new GameDataNamespace(_state, "shared", true));
  GameDataNamespace *ns = owned.get();
  GameValue value(ns);
  const std::string text = Save(value);
  EXPECT_NE(Squeeze(text).find("name=\"shared\""), std::string::npos) << text;
  GameValue back;
  ASSERT_EQ(Load(text, back), LSOK);
  // Compares pointers: the archive holds just the name, and loading finds the existing namespace
  // under it instead of making a copy.
  EXPECT_EQ(back.GetData(), ns);

  // Without params the assertion is reported and the transfer goes on.
  ParamArchiveSave bare(1);
  EXPECT_EQ(value.Serialize(bare), LSOK);
  // The expected text includes the place quoted in the assertion, so the message has to match it
  // exactly.
  EXPECT_TRUE(_log.Has("El/Evaluator/express(3074) : Assertion failed 'ar.GetParams()'"));

  GameValue missing;
  // A name that matches no namespace is not an error either; the value simply ends up without
  // data, which callers must expect.
  ASSERT_EQ(Load("version=1;class data{class type{type[]={\"NAMESPACE\"};};name=\"absent\";};", missing), LSOK);
  EXPECT_EQ(missing.GetData(), nullptr);
}

TEST_F(ValueArchiveTest, VariableTables) {
  GameVarSpace vars;
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "v%d", i);
    vars.VarSet(name, GameValue(float(i)));
  }
  const std::string text = Save(vars);
  EXPECT_NE(Squeeze(text).find("classVariables{items=40;slots="), std::string::npos) << text;
  GameVarSpace back;
  // A load replaces the contents of the table, so this variable has to be gone afterwards.
  back.VarSet("stale", GameValue(1.0f));
  ASSERT_EQ(Load(text, back), LSOK);
  EXPECT_EQ(back._vars.NItems(), 40);
  GameValue v;
  EXPECT_TRUE(back.VarGet("v17", v));
  EXPECT_EQ(v.GetScalar(), 17.0f);
  EXPECT_FALSE(back.VarGet("stale", v));

  // The count differs in pass 2.
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in, _state);
  GameVarSpace changed;
  ASSERT_EQ(changed.Serialize(ar), LSOK);
  // Pass 1 has filled the table with the 40 saved variables. One more makes 41, and the message
  // gives the saved count first.
  changed.VarSet("extra", GameValue(1.0f));
  ar.SetPass(2);
  EXPECT_EQ(changed.Serialize(ar), LSStructure);
  EXPECT_TRUE(_log.Has("Item count not matching: 40!=41"));

  // An "items" beyond the entries fails with the no-entry code and no table.
  GameVarSpace oversized;
  // The huge counts have no item entries behind them. The load has to fail at the missing entry
  // without first reserving room for two billion variables.
  EXPECT_EQ(Load("version=1;class Variables{items=2000000000;slots=2000000000;};", oversized), LSNoEntry);
  // An empty table writes only its count.
  GameVarSpace empty;
  EXPECT_EQ(Squeeze(Save(empty)), "version=1;classVariables{items=0;};");
  // The table still holds 40 variables from the earlier load, so the zero below shows that an
  // empty save clears it.
  EXPECT_EQ(Load(Save(empty), back), LSOK);
  EXPECT_EQ(back._vars.NItems(), 0);
}

TEST_F(ValueArchiveTest, VariableRenamedBetweenPassesFails) {
  // Read-only is set here, unlike in the first test, so that a true flag is seen to survive the
  // load.
  GameVariable x("x", GameValue(5.0f), true);
  const std::string text = Save(x);
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in, _state);
  GameVariable back;
  ASSERT_EQ(back.Serialize(ar), LSOK);
  EXPECT_TRUE(back._readOnly);
  back._name = "X"; // case does not count
  ar.SetPass(2);
  EXPECT_EQ(back.Serialize(ar), LSOK);
  back._name = "y";
  // Pass 2 compares the current name with the saved one, ignoring case: X passed for x, but y does
  // not. The same archive can run pass 2 again after the name is changed.
  EXPECT_EQ(back.Serialize(ar), LSStructure);
  EXPECT_TRUE(_log.Has("Variable name changed: y!=x in"));
}

TEST_F(ValueArchiveTest, StringWithDefault) {
  // A minimal object with one string entry whose default is Frame. It shows both halves of the
  // rule: a value equal to the default is not written, and a missing entry loads as the default.
  struct Holder : SerializeClass {
    RString debugName;
    LSError Serialize(ParamArchive &ar) override {
      return ar.SerializeStringDef("debugName", debugName, 1, RString("Frame"));
    }
  } holder;
  holder.debugName = "Frame";
  EXPECT_EQ(Squeeze(Save(holder)), "version=1;");
  // A different text is put in first, so that reading Frame back proves the load assigned the
  // default and did not just leave the field alone.
  holder.debugName = "other";
  ASSERT_EQ(Load("version=1;", holder), LSOK);
  EXPECT_EQ(std::string(holder.debugName), "Frame");
  ASSERT_EQ(Load("version=1;debugName=\"kept\";", holder), LSOK);
  EXPECT_EQ(std::string(holder.debugName), "kept");
}

} // namespace

namespace {

// The profile of a program whose types are bit masks.
class MaskProfile {
public:
  // The current profile is copied before three of its switches are changed: types become masks,
  // the variable name check goes off, and so does stackLast.
  MaskProfile() : _saved(GScriptArchiveProfile) {
    GScriptArchiveProfile.typeMasks = true;
    GScriptArchiveProfile.variableNameCheck = false;
    GScriptArchiveProfile.stackLast = false;
  }
  // Restores the whole profile when the object leaves scope, also when a failed ASSERT returns
  // from the test early. Otherwise the following tests would save in the mask form.
  ~MaskProfile() { GScriptArchiveProfile = _saved; }

private:
  ScriptArchiveProfile _saved;
};

TEST_F(ValueArchiveTest, MaskProfileWritesTypeMasks) {
  // Must stand before the first save or load, since the global profile decides the form of both.
  MaskProfile profile;
  // The bit is the index of the type in GetTypes: SCALAR at 0 gives 1 and STRING at 3 gives 8. The
  // two asserts below stop the test if the registration order ever differs, because the expected
  // masks would then be wrong.
  const int scalarBit = 1 << 0, stringBit = 1 << 3; // registration order of the core types
  ASSERT_EQ(std::string(_state->GetTypes()[0]->_name.Data()), "SCALAR");
  ASSERT_EQ(std::string(_state->GetTypes()[3]->_name.Data()), "STRING");

  GameVariable x("x", GameValue(5.0f), false);
  const std::string text = Squeeze(Save(x));
  // The type is now a plain number entry, where the default profile writes a class with a list of
  // names.
  EXPECT_NE(text.find("classdata{type=" + std::to_string(scalarBit) + ";value=5;}"), std::string::npos) << text;
  GameVariable back;
  ASSERT_EQ(Load(Save(x), back), LSOK);
  EXPECT_EQ(back._value.GetScalar(), 5.0f);
  back._name = "renamed"; // no name check in pass 2
  const std::string saved = Save(x);
  QIStrStream in(saved.data(), static_cast<uint32_t>(saved.size()));
  ParamArchiveLoad ar(in, _state);
  ASSERT_EQ(back.Serialize(ar), LSOK);
  // The name is set again because the load in pass 1 has put the saved name back. With the check
  // switched off, pass 2 accepts the difference that fails under the default profile.
  back._name = "renamed";
  ar.SetPass(2);
  EXPECT_EQ(back.Serialize(ar), LSOK);

  GameValue nil(new GameDataNil(GameString));
  EXPECT_NE(Squeeze(Save(nil)).find("nil=1;type=" + std::to_string(stringBit) + ";"), std::string::npos);
  GameValue loaded;
  ASSERT_EQ(Load(Save(nil), loaded), LSOK);
  EXPECT_TRUE(loaded.IsNil());
  EXPECT_TRUE(loaded.GetType() == GameString);
}

} // namespace

namespace {

// The variable names in the map's iteration order.
std::vector<std::string> VariableOrder(const GameVarSpace &vars) {
  std::vector<std::string> names;
  // Walks the buckets by index and the entries within a bucket in their stored order, so two
  // spaces give equal lists only if the names are laid out in the same sequence.
  for (int b = 0; b < vars._vars.NTables(); ++b) {
    const auto *bucket = vars._vars.GetTable(b);
    // A map without allocated buckets gives null here, and the list stays empty.
    if (!bucket) break;
    for (int i = 0; i < bucket->Size(); ++i) names.emplace_back((*bucket)[i]._name.Data());
  }
  return names;
}

// Adds v0 to v(n-1), with the index as the value. The order of insertion is fixed, so spaces
// filled alike can be compared.
void FillVariables(GameVarSpace &vars, int n) {
  for (int i = 0; i < n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "v%d", i);
    vars.VarSet(name, GameValue(float(i)));
  }
}

// The text without its "slots" entry.
std::string WithoutSlots(std::string text) {
  const size_t at = text.find("slots=");
  // Erases from the entry name through its semicolon. With slots=15; at 20 the semicolon is at 28,
  // so 28 + 1 - 20 = 9 characters go. A text without the entry is returned unchanged.
  if (at != std::string::npos) text.erase(at, text.find(';', at) + 1 - at);
  return text;
}

} // namespace

TEST_F(ValueArchiveTest, VariableSpacesKeepTheirBucketsAndOrder) {
  // The bucket count comes from the saved slots entry when there is one. Without it, the load
  // picks a count from the number of items: 15 for 100 variables, 63 for 1000.
  struct Case {
    const char *label;
    int variables;
    int keep;            // variables left after removals before saving
    bool dropSlots;      // the save lost its "slots"
    int expectedBuckets;
  };
  const Case cases[] = {
      {"saved with 15 buckets", 40, 40, false, 15},
      {"no slots, 100 variables", 100, 100, true, 15},
      {"no slots, 1000 variables", 1000, 1000, true, 63},
      // A space that once held many variables keeps its buckets.
      {"two left of 1000", 1000, 2, false, 63},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    GameVarSpace vars;
    FillVariables(vars, c.variables);
    // Removes the variables from index keep upwards. In the last case v2 to v999 go and two
    // remain, yet the table keeps the 63 buckets it grew to, and the save has to carry that
    // number.
    for (int i = c.keep; i < c.variables; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "v%d", i);
      vars._vars.Remove(name);
    }
    std::string text = Save(vars);
    if (c.dropSlots) text = WithoutSlots(text);
    GameVarSpace back;
    ASSERT_EQ(Load(text, back), LSOK);
    EXPECT_EQ(back._vars.NItems(), c.keep);
    EXPECT_EQ(back._vars.NTables(), c.expectedBuckets);
    // The order is compared just where slots was saved. Without it the loaded table may have a
    // different number of buckets, and the iteration order depends on them.
    if (!c.dropSlots) EXPECT_EQ(VariableOrder(back), VariableOrder(vars));
  }
}

TEST_F(ValueArchiveTest, VariableSpaceLoadFailures) {
  GameVarSpace five;
  FillVariables(five, 5);
  const std::string text = Save(five);
  // The fourth item is gone.
  std::string missing = text;
  const size_t at = missing.find("class Item3");
  ASSERT_NE(at, std::string::npos) << text;
  // Items are numbered from 0, so Item3 is the fourth. Renaming its class keeps the text well
  // formed while the lookup by name fails.
  missing.replace(at, std::string("class Item3").size(), "class Other");
  GameVarSpace back;
  EXPECT_EQ(Load(missing, back), LSNoEntry);
  // After a failed load the error context holds the path of the entry that could not be found.
  EXPECT_STREQ(ArchiveErrorContext().Data(), "/Variables.Item3");

  // A bucket count beyond any real space fails without a table that size.
  GameVarSpace huge;
  EXPECT_EQ(Load("version=1;class Variables{items=0;slots=2000000000;};", huge), LSStructure);
  EXPECT_TRUE(_log.Has("Error in statement: arCls.Serialize(\"slots\", nTables, minVersion, 0)")) << _log.Text();
  // The space must still have an ordinary number of buckets: the saved count is refused before a
  // table of that size is made.
  EXPECT_LT(huge._vars.NTables(), 1000);
  // A negative one counts as absent.
  GameVarSpace negative;
  EXPECT_EQ(Load("version=1;class Variables{items=0;slots=-4;};", negative), LSOK);
  // With the negative count ignored and no items to size the table by, the space has 15 buckets.
  EXPECT_EQ(negative._vars.NTables(), 15);
}

TEST_F(ValueArchiveTest, CompiledTextRunsInTheGivenNamespace) {
  std::unique_ptr<GameDataNamespace> owned(new GameDataNamespace(_state, "compiled", false));
  GameInstructionList code;
  _state->BeginContext(nullptr);
  _state->CompileText("a = 1; b = 2", code, owned.get());
  // The error is read before EndContext, while the context in which the text was compiled is still
  // open.
  EXPECT_EQ(_state->GetError(), EvalOK);
  _state->EndContext();
  EXPECT_GT(code.Size(), 0);
  // The source text is passed again along with its instructions, and the same namespace is given
  // to compiling and to running. The variables are then looked up in that namespace directly, so
  // assignments that landed elsewhere would fail the test.
  _state->ExecuteCompiled("a = 1; b = 2", code, nullptr, owned.get(), nullptr);
  GameValue a, b;
  ASSERT_TRUE(owned->VarGet("a", a));
  ASSERT_TRUE(owned->VarGet("b", b));
  EXPECT_EQ(a.GetScalar(), 1.0f);
  EXPECT_EQ(b.GetScalar(), 2.0f);
}
