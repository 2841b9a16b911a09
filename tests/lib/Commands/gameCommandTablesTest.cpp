// The game's nular, unary and binary command tables: their contents counted
// from the built rows, their unions and sample texts; registration with a
// test function in every slot (names, overload order, overload choice), and
// registration with the real slots, where a command not built yet stays
// unknown to scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/World/glob.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// ---- naming types and rows ----

// "OBJECT", "BOOL|SCALAR": a single type by its record, a union by the two
// types it is made of, as the tables write them.
std::string CmdTablesTypeText(const GameType &type) {
  // A simple type has exactly one record, and its name is used as it stands. Only compound types
  // go on to the list below.
  if (type.IsSimple()) return type.GetSingle()->_name.Data();
  const std::pair<const char *, GameType> unions[] = {
      {"BOOL|SCALAR", GameBool | GameScalar},       {"STRING|ARRAY", GameString | GameArray},
      {"SCALAR|ARRAY", GameScalar | GameArray},     {"CODE|STRING", GameCode | GameString},
      {"NOTHING|SCALAR", GameNothing | GameScalar}, {"OBJECT|GROUP", GameObject | GameGroup},
      {"OBJECT|ARRAY", GameObject | GameArray},     {"TEXT|STRING", GameText | GameString},
      {"BOOL|ARRAY", GameBool | GameArray},         {"OBJECT|STRING", GameObject | GameString},
      {"OBJECT|SCALAR", GameObject | GameScalar},
  };
  // The type is compared with each union made above, so the text has a fixed order whatever order
  // the table wrote the parts in, as far as the types compare equal.
  for (const auto &[text, made] : unions)
    if (made == type) return text;
  // A union missing from the list is not an error here. The "?" turns up as an unexpected key in
  // the counts below, so a new union must be added to the list before it can be counted.
  return "?";
}

// Changes ASCII letters only, independent of the locale, so that "SafeZoneX" and "safezonex" count
// as one name.
std::string CmdTablesLower(const char *name) {
  std::string lower(name);
  for (char &c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

// "nular player", "unary isNull DISPLAY", "binary OBJECT setCaptive BOOL|SCALAR".
std::string CmdTablesKey(const NularCommandRow &row) { return std::string("nular ") + row._name.Data(); }
std::string CmdTablesKey(const UnaryCommandRow &row) {
  // The operand type is part of the key because a name can have several rows: isNull alone has one
  // each for OBJECT, GROUP, CONTROL and DISPLAY. The name keeps its case, so a key must be spelled
  // as in the table.
  return std::string("unary ") + row._name.Data() + " " + CmdTablesTypeText(row._operator->_argType);
}
std::string CmdTablesKey(const BinaryCommandRow &row) {
  return "binary " + CmdTablesTypeText(row._operator->_argType1) + " " + row._name.Data() + " " +
         CmdTablesTypeText(row._operator->_argType2);
}

// Counts the rows by the text that get returns for each. Only values that occur become keys, so
// comparing the whole map with an expected one catches a new type as well as a changed number.
template <class Rows, class Get> std::map<std::string, int> CmdTablesCount(const Rows &rows, Get get) {
  std::map<std::string, int> counts;
  for (const auto &row : rows) ++counts[get(row)];
  return counts;
}

// The number of distinct implementation names. It is lower than the number of rows where rows
// share one, as the GROUP and OBJECT rows of units both use GrpUnits.
template <class Commands> int CmdTablesImplementations(const Commands &commands) {
  std::set<std::string> names;
  for (const auto &command : commands) names.insert(command.implementation);
  return int(names.size());
}

// Overloads and spellings in different case collapse into one entry, so the size is the number of
// names and not of rows. The set is also sorted, which the intersection of unary and binary names
// depends on.
template <class Rows> std::set<std::string> CmdTablesNames(const Rows &rows) {
  std::set<std::string> names;
  for (const auto &row : rows) names.insert(CmdTablesLower(row._name.Data()));
  return names;
}

// ---- table contents ----

TEST(GameCommandTables, NularTable) {
  std::span<const NularCommandRow> rows = GameNularCommandRows();
  ASSERT_EQ(rows.size(), 104u);
  EXPECT_EQ(std::string(rows.front()._name), "player");
  EXPECT_EQ(std::string(rows.back()._name), "generateComRef");
  // The numbers add up to the 104 rows. A row that changes its result type lowers one count and
  // raises another, so the map must be edited in two places.
  const std::map<std::string, int> results = {
      {"SCALAR", 29}, {"BOOL", 20},     {"NOTHING", 18}, {"SIDE", 9},  {"ARRAY", 9},   {"STRING", 5},  {"OBJECT", 4},
      {"NAMESPACE", 3}, {"CONFIG", 3}, {"GROUP", 1},    {"TEXT", 1},  {"CONTROL", 1}, {"DISPLAY", 1}};
  EXPECT_EQ(CmdTablesCount(rows, [](const NularCommandRow &r) { return CmdTablesTypeText(r._operator->_retType); }),
            results);
  // With 104 rows, 104 implementations and 104 names, no nular shares its name or its
  // implementation with another.
  EXPECT_EQ(CmdTablesImplementations(GameNularCommands()), 104);
  EXPECT_EQ(CmdTablesNames(rows).size(), 104u);
  // A nular has no operands to choose an overload by, so a name used by both the evaluator and the
  // game would be ambiguous. The name count in the registration test also relies on the two sets
  // being disjoint.
  for (const NularCommandRow &core : CoreNularOperators())
    EXPECT_EQ(CmdTablesNames(rows).count(CmdTablesLower(core._name.Data())), 0u) << core._name.Data();
  for (const NularCommandRow &row : rows) {
    const std::string name = row._name.Data();
    // rfind with position 0 tests for a prefix. The rows whose names begin with "SafeZone" must
    // have no description and every other row must have one, so the check works in both
    // directions.
    EXPECT_EQ(row._description.IsEmpty(), name.rfind("SafeZone", 0) == 0) << name;
    const bool isNull = name == "objNull" || name == "grpNull";
    EXPECT_EQ(std::string(row._exampleResult), isNull ? "false" : "") << name;
  }
}

TEST(GameCommandTables, UnaryTable) {
  std::span<const UnaryCommandRow> rows = GameUnaryCommandRows();
  ASSERT_EQ(rows.size(), 436u);
  EXPECT_EQ(CmdTablesKey(rows.front()), "unary isNull OBJECT");
  EXPECT_EQ(std::string(rows.back()._name), "deleteIdentity");
  // 436 rows share 416 names, so 20 rows are further overloads of a name already present.
  EXPECT_EQ(CmdTablesNames(rows).size(), 416u);
  EXPECT_EQ(CmdTablesImplementations(GameUnaryCommands()), 424);
  // The operand counts add up to 436, as do the result counts below. Unions count under their own
  // text: a row taking CODE|STRING adds nothing to "STRING".
  const std::map<std::string, int> operands = {
      {"OBJECT", 137},    {"ARRAY", 101},  {"STRING", 54},      {"CONTROL", 36},     {"SCALAR", 30},
      {"BOOL", 20},       {"CODE|STRING", 11}, {"GROUP", 10},   {"CONFIG", 10},      {"OBJECT|ARRAY", 6},
      {"OBJECT|GROUP", 5}, {"SIDE", 4},    {"TEXT|STRING", 3},  {"ANY", 3},          {"STRING|ARRAY", 2},
      {"SCRIPT", 2},      {"DISPLAY", 1},  {"BOOL|ARRAY", 1}};
  EXPECT_EQ(CmdTablesCount(rows, [](const UnaryCommandRow &r) { return CmdTablesTypeText(r._operator->_argType); }),
            operands);
  const std::map<std::string, int> results = {{"NOTHING", 154}, {"ARRAY", 63}, {"STRING", 60}, {"BOOL", 59},
                                              {"SCALAR", 56},   {"OBJECT", 28}, {"TEXT", 7},   {"SIDE", 3},
                                              {"GROUP", 2},     {"DISPLAY", 2}, {"SCRIPT", 1}, {"CONFIG", 1}};
  EXPECT_EQ(CmdTablesCount(rows, [](const UnaryCommandRow &r) { return CmdTablesTypeText(r._operator->_retType); }),
            results);
}

TEST(GameCommandTables, BinaryTable) {
  std::span<const BinaryCommandRow> rows = GameBinaryCommandRows();
  ASSERT_EQ(rows.size(), 472u);
  EXPECT_EQ(CmdTablesKey(rows.front()), "binary OBJECT setCaptive BOOL|SCALAR");
  EXPECT_EQ(CmdTablesKey(rows.back()), "binary ARRAY nearestObject SCALAR");
  // 472 rows under 438 names leave 34 rows that are further overloads. The rows share
  // implementations as well, so there are only 458 of those.
  EXPECT_EQ(CmdTablesNames(rows).size(), 438u);
  EXPECT_EQ(CmdTablesImplementations(GameBinaryCommands()), 458);
  const std::map<std::string, int> lefts = {
      {"OBJECT", 213}, {"CONTROL", 96}, {"OBJECT|ARRAY", 35}, {"STRING", 29}, {"ARRAY", 27},
      {"GROUP", 16},   {"SCALAR", 15},  {"OBJECT|GROUP", 12}, {"DISPLAY", 10}, {"SIDE", 6},
      {"CONFIG", 5},   {"ANY", 5},      {"TEXT", 2},          {"TEXT|STRING", 1}};
  EXPECT_EQ(CmdTablesCount(rows, [](const BinaryCommandRow &r) { return CmdTablesTypeText(r._operator->_argType1); }),
            lefts);
  const std::map<std::string, int> results = {
      {"NOTHING", 366}, {"BOOL", 32},   {"SCALAR", 23}, {"ARRAY", 23},         {"OBJECT", 9},
      {"STRING", 6},    {"CONFIG", 3},  {"ANY", 3},     {"SCRIPT", 2},         {"NOTHING|SCALAR", 2},
      {"TEXT", 1},      {"DISPLAY", 1}, {"CONTROL", 1}};
  EXPECT_EQ(CmdTablesCount(rows, [](const BinaryCommandRow &r) { return CmdTablesTypeText(r._operator->_retType); }),
            results);
  std::vector<std::string> priorityThree;
  // Goes by index because the built row and the command it was built from stand at the same
  // position in two lists. The implementation name is read from the second one.
  for (size_t i = 0; i < rows.size(); ++i) {
    // Priority 4 is the normal case. The rows that differ must have 3 and the implementation
    // ConfigGetEntry, and the comparison at the end limits them to two, in table order.
    if (rows[i]._priority == 4) continue;
    EXPECT_EQ(rows[i]._priority, 3) << CmdTablesKey(rows[i]);
    EXPECT_EQ(std::string(GameBinaryCommands()[i].implementation), "ConfigGetEntry");
    priorityThree.push_back(CmdTablesKey(rows[i]));
  }
  EXPECT_EQ(priorityThree, (std::vector<std::string>{"binary CONFIG >> STRING", "binary CONFIG / STRING"}));
}

TEST(GameCommandTables, NamesSharedByUnaryAndBinary) {
  const std::set<std::string> unary = CmdTablesNames(GameUnaryCommandRows());
  const std::set<std::string> binary = CmdTablesNames(GameBinaryCommandRows());
  std::vector<std::string> both;
  // Needs both ranges sorted, which the sets provide, and writes its result sorted too. That is
  // why the binary search below may be used on it.
  std::set_intersection(unary.begin(), unary.end(), binary.begin(), binary.end(), std::back_inserter(both));
  // A name may be unary and binary at once, as the number of operands keeps the two apart. The 416
  // unary and 438 binary names therefore make 809 different words.
  EXPECT_EQ(both.size(), 45u);
  // Written in lower case, because CmdTablesNames folds the names before they are compared.
  for (const char *name : {"createvehicle", "ctrlenable", "lbadd", "cuttext", "hintc", "execvm", "onmapsingleclick",
                           "skill", "nearestobject"})
    EXPECT_TRUE(std::binary_search(both.begin(), both.end(), name)) << name;
}

TEST(GameCommandTables, CategoryAndChangedValues) {
  const std::map<std::string, std::string> changed = {
      {"unary publicVariable", "1.34"},         {"binary globalChat", "1.34"},
      {"binary sideChat", "1.34"},              {"binary groupChat", "1.34"},
      {"binary vehicleChat", "1.34"},           {"binary join", "1.34"},
      {"binary distance", "2.92"},              {"binary joinSilent", "5140"},
      {"binary nearTargets", "5156"},           {"binary buildingExit", "5500"},
      {"binary addPublicVariableEventHandler", "5500"}, {"binary enableSimulation", "5500"},
      {"binary joinAs", "5500"},                {"binary joinAsSilent", "5500"},
      {"binary disableConversation", "5500"}};
  // Keyed by kind and name without operand types, so overloads of one name share an entry and the
  // last one with a text is kept.
  std::map<std::string, std::string> found;
  // A generic lambda, since the three kinds of row are separate types that have these members
  // under the same names.
  auto check = [&](const char *kind, const auto &row) {
    EXPECT_EQ(std::string(row._category), "General") << row._name.Data();
    if (!row._changed.IsEmpty()) found[std::string(kind) + " " + row._name.Data()] = row._changed.Data();
  };
  for (const NularCommandRow &row : GameNularCommandRows()) check("nular", row);
  for (const UnaryCommandRow &row : GameUnaryCommandRows()) check("unary", row);
  for (const BinaryCommandRow &row : GameBinaryCommandRows()) check("binary", row);
  EXPECT_EQ(found, changed);
}

TEST(GameCommandTables, UnionsComeFromTheConstants) {
  // Some of the constants are objects and some are functions returning a reference, so the list
  // holds addresses to treat them alike.
  const GameType *constants[] = {&GameBoolOrScalar(),    &GameStringOrArray,    &GameScalarOrArray(),
                                 &GameCodeOrString,      &GameNothingOrScalar(), &GameObjectOrGroup(),
                                 &GameObjectOrArray(),   &GameTextOrString()};
  auto isConstant = [&](const GameType &type) {
    // Compares the values and not the addresses, so a union written out in a table passes if it
    // equals one of the constants.
    return std::any_of(std::begin(constants), std::end(constants), [&](const GameType *c) { return *c == type; });
  };
  std::vector<std::string> inPlace;
  auto check = [&](const std::string &key, const GameType &type) {
    if (!type.IsCompound()) return;
    // Collects the unions that equal no constant. There may be exactly three, found in the order
    // unary rows first, then binary rows. The type is written a second time behind the key to tell
    // which operand or result is meant.
    if (!isConstant(type)) inPlace.push_back(key + " " + CmdTablesTypeText(type));
  };
  for (const UnaryCommandRow &row : GameUnaryCommandRows()) {
    check(CmdTablesKey(row), row._operator->_argType);
    check(CmdTablesKey(row), row._operator->_retType);
  }
  for (const BinaryCommandRow &row : GameBinaryCommandRows()) {
    check(CmdTablesKey(row), row._operator->_argType1);
    check(CmdTablesKey(row), row._operator->_argType2);
    check(CmdTablesKey(row), row._operator->_retType);
  }
  EXPECT_EQ(inPlace, (std::vector<std::string>{
                         "unary enableSaving BOOL|ARRAY BOOL|ARRAY",
                         "binary SCALAR preloadObject OBJECT|STRING OBJECT|STRING",
                         "binary ARRAY waypointAttachObject OBJECT|SCALAR OBJECT|SCALAR",
                     }));
  // Used as a set of names. Two rows have the result NOTHING|SCALAR according to the count in
  // BinaryTable, and two names are expected here, so addAction and addEventHandler have one such
  // row each.
  std::map<std::string, std::string> nothingOrScalar;
  for (const BinaryCommandRow &row : GameBinaryCommandRows()) {
    if (row._name == RString("setCaptive")) {
      EXPECT_EQ(row._operator->_argType2, GameBoolOrScalar());
    }
    if (row._operator->_retType == GameNothingOrScalar()) nothingOrScalar[row._name.Data()] = "";
  }
  EXPECT_EQ(nothingOrScalar, (std::map<std::string, std::string>{{"addAction", ""}, {"addEventHandler", ""}}));
}

// ---- sample texts ----

const UnaryCommandRow *CmdTablesUnary(const char *key) {
  // Builds the key of each row and compares the texts, so the operand type must be given along
  // with the name. The pointer leads to the table's own row and is null when the key matches none.
  for (const UnaryCommandRow &row : GameUnaryCommandRows())
    if (CmdTablesKey(row) == key) return &row;
  return nullptr;
}
const BinaryCommandRow *CmdTablesBinary(const char *key) {
  for (const BinaryCommandRow &row : GameBinaryCommandRows())
    if (CmdTablesKey(row) == key) return &row;
  return nullptr;
}

TEST(GameCommandTables, SampleTexts) {
  // field: the row's text of that name.
  struct Case {
    const char *key;
    const char *field;
    const char *text;
  } cases[] = {
      {"nular player", "description",
       "This is the person controlled by the player. In MP this value is different on each computer."},
      {"nular player", "example", "alive player"},
      {"nular objNull", "description", "A non-existing object. This value is not equal to anything, including itself."},
      {"nular objNull", "example", "player == objNull"},
      {"nular objNull", "exampleResult", "false"},
      {"nular vehicles", "description", "Return a list of vehicles in the current mission."},
      {"nular vehicles", "example", "_vehicles = vehicles"},
      {"nular vehicles", "since", "2.92"},
      {"unary isNull OBJECT", "right", "obj"},
      {"unary isNull OBJECT", "example", "isNull objNull"},
      {"unary isNull OBJECT", "exampleResult", "true"},
      {"unary count CONFIG", "right", "config"},
      {"unary count CONFIG", "description", "Returns count of subentries."},
      {"unary count CONFIG", "since", "2.35"},
      {"unary titleCut ARRAY", "description", "Obsolete."},
      {"unary enableSaving BOOL|ARRAY", "right", "enable or [enable, save]"},
      {"binary OBJECT setCaptive BOOL|SCALAR", "left", "person"},
      {"binary OBJECT setCaptive BOOL|SCALAR", "right", "captive"},
      {"binary OBJECT setCaptive BOOL|SCALAR", "example", "setCaptive player"},
      {"binary CONFIG >> STRING", "left", "config"},
      {"binary CONFIG >> STRING", "right", "name"},
      {"binary CONFIG >> STRING", "description", "Returns subentry of config entry with given name."},
      {"binary CONFIG >> STRING", "since", "2.35"},
      {"binary OBJECT == OBJECT", "left", "obj1"},
      {"binary OBJECT == OBJECT", "right", "obj2"},
      {"binary OBJECT == OBJECT", "example", "player == leader player"},
      {"binary SCALAR preloadObject OBJECT|STRING", "right", "object"},
      {"binary ARRAY waypointAttachObject OBJECT|SCALAR", "right", "idStatic or object"},
  };
  for (const Case &c : cases) {
    const std::string key = c.key;
    const std::string field = c.field;
    // Made anew for each case and filled only with the texts this kind of row has: a nular offers
    // neither "left" nor "right", a unary no "left".
    std::map<std::string, RString> texts;
    if (key.rfind("nular ", 0) == 0) {
      for (const NularCommandRow &row : GameNularCommandRows())
        if (CmdTablesKey(row) == key)
          texts = {{"description", row._description}, {"example", row._example},
                   {"exampleResult", row._exampleResult}, {"since", row._since}};
    } else if (const UnaryCommandRow *row = CmdTablesUnary(c.key)) {
      texts = {{"right", row->_operandName}, {"description", row->_description}, {"example", row->_example},
               {"exampleResult", row->_exampleResult}, {"since", row->_since}};
    } else if (const BinaryCommandRow *row = CmdTablesBinary(c.key)) {
      texts = {{"left", row->_leftName},   {"right", row->_rightName},
               {"description", row->_description}, {"example", row->_example},
               {"exampleResult", row->_exampleResult}, {"since", row->_since}};
    }
    // Fails if the key found no row, since the map is then empty, and also if this kind of row
    // lacks the field. It must stand before texts[field], which would otherwise insert an empty
    // text.
    ASSERT_EQ(texts.count(field), 1u) << key << " " << field;
    EXPECT_EQ(std::string(texts[field]), c.text) << key << " " << field;
  }
  const UnaryCommandRow *isNull = CmdTablesUnary("unary isNull OBJECT");
  ASSERT_NE(isNull, nullptr);
  // Only the beginning of the long descriptions is compared, again with rfind at position 0, so
  // the rest can be reworded without touching this test.
  EXPECT_EQ(std::string(isNull->_description).rfind("Checks whether the value is equal to objNull.", 0), 0u);
  const BinaryCommandRow *captive = CmdTablesBinary("binary OBJECT setCaptive BOOL|SCALAR");
  ASSERT_NE(captive, nullptr);
  EXPECT_EQ(std::string(captive->_description).rfind("Marks the unit as captive.", 0), 0u);
}

// ---- registration with a test function in every slot ----

struct CmdTablesCall {
  char kind; // 'n', 'u', 'b'
  // Position of the row in the table of its kind. It means nothing without the kind, since all
  // three tables count from 0.
  int index;
};
// A command's function is a plain function pointer and cannot carry a reference to the test. The
// calls are therefore logged in a global, which must be cleared before each evaluation whose calls
// are examined.
std::vector<CmdTablesCall> GCmdTablesCalls;

// An empty value of the row's result type where the type can make one.
GameValue CmdTablesResult(GameState *state, GameCommandType result) {
  const GameType type = GetGameCommandType(result);
  // A union does not name one type to create, and some single types have no create function. Both
  // cases give a default value, so an evaluation that needs the result's type can only use
  // commands whose result type can be created.
  if (!type.IsSimple() || !type.GetSingle()->_createFunction) return GameValue();
  return state->CreateGameValue(type);
}
// The function receives no hint as to which row it was called for, so the row's index is a
// template argument. Each row thus gets a function of its own: the one for I = 0 logs {'n', 0},
// the row of player.
template <int I> GameValue CmdTablesNularCall(GameState *state) {
  GCmdTablesCalls.push_back({'n', I});
  return CmdTablesResult(state, GameNularCommands()[I].result);
}
template <int I> GameValue CmdTablesUnaryCall(GameState *state, const GameValue &) {
  GCmdTablesCalls.push_back({'u', I});
  return CmdTablesResult(state, GameUnaryCommands()[I].result);
}
template <int I> GameValue CmdTablesBinaryCall(GameState *state, const GameValue &, const GameValue &) {
  GCmdTablesCalls.push_back({'b', I});
  return CmdTablesResult(state, GameBinaryCommands()[I].result);
}
// Expands the sequence 0, 1, 2 and so on into one function per index. Element i of the array
// therefore logs i, and RegisterFilled depends on this when it pairs row i with element i.
template <int... I> std::array<NularFunction, sizeof...(I)> CmdTablesNularCalls(std::integer_sequence<int, I...>) {
  return {&CmdTablesNularCall<I>...};
}
template <int... I> std::array<UnaryFunction, sizeof...(I)> CmdTablesUnaryCalls(std::integer_sequence<int, I...>) {
  return {&CmdTablesUnaryCall<I>...};
}
template <int... I>
std::array<BinaryFunction, sizeof...(I)> CmdTablesBinaryCalls(std::integer_sequence<int, I...>) {
  return {&CmdTablesBinaryCall<I>...};
}

class GameCommandTablesRegistration : public ::testing::Test {
protected:
  void SetUp() override {
    // The hook for the evaluator's own commands has to be set before the state is made on the next
    // line. A hook that is already set stays as it is.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    state = std::make_unique<GameState>();
    // The default namespace outlives the single test, so variables of an earlier test could be
    // read by this one. It is emptied before and after each test.
    GetDefaultNamespace()->Clear();
    GCmdTablesCalls.clear();
  }
  void TearDown() override { GetDefaultNamespace()->Clear(); }
  // The game's rows with a test function in every slot.
  void RegisterFilled() {
    // The sequences are made from the table counts, so a row added to a table gets its test
    // function without a change here.
    const auto nularCalls = CmdTablesNularCalls(std::make_integer_sequence<int, GameNularCommandCount>());
    const auto unaryCalls = CmdTablesUnaryCalls(std::make_integer_sequence<int, GameUnaryCommandCount>());
    const auto binaryCalls = CmdTablesBinaryCalls(std::make_integer_sequence<int, GameBinaryCommandCount>());
    for (int i = 0; i < GameNularCommandCount; ++i)
      nulars.push_back(MakeGameCommandRow(GameNularCommands()[i], nularCalls[i]));
    for (int i = 0; i < GameUnaryCommandCount; ++i)
      unaries.push_back(MakeGameCommandRow(GameUnaryCommands()[i], unaryCalls[i]));
    for (int i = 0; i < GameBinaryCommandCount; ++i)
      binaries.push_back(MakeGameCommandRow(GameBinaryCommands()[i], binaryCalls[i]));
    // Runs once all three lists are complete. The remaining three members stay empty, so nothing
    // but commands is registered.
    RegisterGameScriptCommandsWith(*state, GameScriptTables{nulars, unaries, binaries, {}, {}, {}});
  }
  GameValue Eval(const char *text) { return state->Evaluate(text, nullptr, GetDefaultNamespace()); }
  // The implementation of the one table row the evaluation called, "core"
  // when it called none, "several" when it called more than one.
  std::string CalledBy(const char *text) {
    // Drops the calls of earlier evaluations, which would otherwise turn a single call into
    // "several".
    GCmdTablesCalls.clear();
    Eval(text);
    std::vector<std::string> called;
    for (const CmdTablesCall &call : GCmdTablesCalls) {
      const char *implementation = call.kind == 'n'   ? GameNularCommands()[call.index].implementation
                                   : call.kind == 'u' ? GameUnaryCommands()[call.index].implementation
                                                      : GameBinaryCommands()[call.index].implementation;
      // The operands' own nulars (player, grpNull, configFile) are not the call asked about.
      if (call.kind != 'n') called.push_back(implementation);
    }
    // Also the answer when the evaluation failed before it called anything, so "core" alone does
    // not prove success. The caller has to look at the state's error as well.
    if (called.empty()) return "core";
    return called.size() == 1 ? called[0] : "several";
  }

  testsupport::DebugCapture log;
  std::unique_ptr<GameState> state;
  // Members and not locals of RegisterFilled, so the rows last as long as the state they were
  // registered with.
  std::vector<NularCommandRow> nulars;
  std::vector<UnaryCommandRow> unaries;
  std::vector<BinaryCommandRow> binaries;
};

TEST_F(GameCommandTablesRegistration, EveryNameReachesTheEvaluator) {
  RegisterFilled();
  AutoArray<RString> names;
  state->GetNularNames(names, nullptr);
  // A plain sum works because no game nular has a name of the evaluator's, which NularTable
  // checks.
  EXPECT_EQ(names.Size(), CoreNularOperatorCount + 104);
  EXPECT_EQ(state->FindOperator(">>")->_priority, 3);
  // The game's CONFIG / STRING row has priority 3, but the operator as a whole stays at 7. The
  // operator ">>" has the 3 of the game's row.
  EXPECT_EQ(state->FindOperator("/")->_priority, 7);
  // The lookup takes the name in lower case, while the row found keeps the spelling of the table.
  const NularCommandRow *safeZone = state->FindNular("safezonex");
  ASSERT_NE(safeZone, nullptr);
  EXPECT_EQ(std::string(safeZone->_name), "SafeZoneX");
  // The word in any case is the nular player, the first row.
  for (const char *text : {"player", "PLAYER", "Player"}) {
    GCmdTablesCalls.clear();
    // The object comes from CmdTablesResult, which makes an empty value of the row's result type,
    // so this also shows that the value of the test function reaches the caller.
    EXPECT_EQ(Eval(text).GetType(), GameObject) << text;
    ASSERT_EQ(GCmdTablesCalls.size(), 1u) << text;
    EXPECT_EQ(GCmdTablesCalls[0].kind, 'n');
    EXPECT_EQ(GCmdTablesCalls[0].index, 0);
  }
}

TEST_F(GameCommandTablesRegistration, OverloadsKeepTableOrder) {
  RegisterFilled();
  // Lists the operand types of all overloads of a name in the order the evaluator holds them, the
  // evaluator's own first if the name has any.
  auto unaryList = [&](const char *name) {
    std::vector<std::string> list;
    for (const UnaryCommandRow &row : state->FindFunction(name)->_overloads)
      list.push_back(CmdTablesTypeText(row._operator->_argType));
    return list;
  };
  // The flag chooses the operand to list. The rows of hintC differ on the right, those of
  // knowsAbout on the left.
  auto binaryList = [&](const char *name, bool left) {
    std::vector<std::string> list;
    for (const BinaryCommandRow &row : state->FindOperator(name)->_overloads)
      list.push_back(CmdTablesTypeText(left ? row._operator->_argType1 : row._operator->_argType2));
    return list;
  };
  using Texts = std::vector<std::string>;
  EXPECT_EQ(unaryList("isnull"), (Texts{"OBJECT", "GROUP", "CONTROL", "DISPLAY"}));
  // GROUP stands before OBJECT here, the other way round than for isNull: the order is that of the
  // table and is not sorted by type.
  EXPECT_EQ(unaryList("units"), (Texts{"GROUP", "OBJECT"}));
  EXPECT_EQ(binaryList("hintc", false), (Texts{"STRING", "TEXT", "ARRAY"}));
  EXPECT_EQ(binaryList("knowsabout", true), (Texts{"OBJECT|GROUP", "SIDE"}));
  int coreEquals = 0;
  // Adds 1 for each of the evaluator's rows named "==". Counting them keeps the test independent
  // of how many there are.
  for (const BinaryCommandRow &row : CoreBinaryOperators()) coreEquals += row._name == RString("==");
  Texts equals = binaryList("==", true);
  ASSERT_EQ(int(equals.size()), coreEquals + 7);
  // The game's seven rows follow the evaluator's in table order, so registering them must not move
  // or replace a row that was there.
  EXPECT_EQ(Texts(equals.begin() + coreEquals, equals.end()),
            (Texts{"OBJECT", "GROUP", "SIDE", "TEXT", "CONFIG", "DISPLAY", "CONTROL"}));
  // The category "Default" marks the evaluator's rows, the game's have "General". This shows that
  // the first entries really are the evaluator's.
  for (int i = 0; i < coreEquals; ++i)
    EXPECT_EQ(state->FindOperator("==")->_overloads[i]._category, RString("Default")) << i;
}

TEST_F(GameCommandTablesRegistration, OperandsChooseTheOverload) {
  RegisterFilled();
  struct Case {
    const char *text;
    // The implementation, "core", "TYPE" for a type error, or "GEN" where
    // each operand's type occurs among the name's rows but no row takes the
    // pair (how the evaluator reports that case).
    const char *called;
  } cases[] = {
      {"units grpNull", "GrpUnits"},
      {"units player", "GrpUnits"},
      {"units west", "TYPE"},
      {"enableSaving true", "EnableSaving"},
      {"enableSaving [true, false]", "EnableSaving"},
      {"enableSaving 1", "TYPE"},
      {"count [1, 2]", "core"},
      {"count configFile", "ConfigCount"},
      {"6 / 3", "core"},
      {"\"a\" / 1", "TYPE"},
      {"configFile / \"a\"", "ConfigGetEntry"},
      {"player == grpNull", "GEN"},
      {"player == player", "ObjCmpE"},
      {"west knowsAbout player", "SideKnowsAbout"},
      {"grpNull knowsAbout player", "GrpKnowsAbout"},
      {"\"a\" hintC \"b\"", "ShowHintC"},
  };
  for (const Case &c : cases) {
    // Evaluated before the error is read, since GetError reports on the latest evaluation.
    const std::string called = CalledBy(c.text);
    if (std::string(c.called) == "TYPE" || std::string(c.called) == "GEN") {
      // The two errors differ. "player == grpNull" gives EvalGen, as OBJECT and GROUP both occur
      // among the rows of "==" but not as a pair. "units west" gives EvalType, as no row of units
      // takes a SIDE.
      EXPECT_EQ(state->GetError(), std::string(c.called) == "TYPE" ? EvalType : EvalGen) << c.text;
      // No test function may have run when the types did not fit.
      EXPECT_EQ(called, "core") << c.text;
    } else {
      EXPECT_EQ(state->GetError(), EvalOK) << c.text;
      EXPECT_EQ(called, c.called) << c.text;
    }
  }
  // Which of the rows of one implementation ran: the GROUP row, then the
  // OBJECT row of units; the second knowsAbout row for a side.
  auto lastIndex = [&](const char *text) {
    GCmdTablesCalls.clear();
    Eval(text);
    return GCmdTablesCalls.empty() ? -1 : GCmdTablesCalls.back().index;
  };
  // The index logged by a test function is also the row's position among the built rows, so the
  // key with its operand types can be looked up. This tells rows apart that share an
  // implementation, which CalledBy cannot do.
  auto unaryKey = [](int i) { return i < 0 ? std::string("none") : CmdTablesKey(GameUnaryCommandRows()[i]); };
  auto binaryKey = [](int i) { return i < 0 ? std::string("none") : CmdTablesKey(GameBinaryCommandRows()[i]); };
  EXPECT_EQ(unaryKey(lastIndex("units grpNull")), "unary units GROUP");
  EXPECT_EQ(unaryKey(lastIndex("units player")), "unary units OBJECT");
  EXPECT_EQ(binaryKey(lastIndex("west knowsAbout player")), "binary SIDE knowsAbout OBJECT");
  EXPECT_EQ(binaryKey(lastIndex("\"a\" hintC parseText \"b\"")), "binary STRING hintC TEXT");
  // The evaluator's division still computes its result after the game has added a row to the same
  // operator.
  EXPECT_EQ(Eval("6 / 3").GetScalar(), 2.0f);
}

// ---- registration with the real slots ----

// The rows whose command is not built yet. A change that builds a command
// fills its row's slot and takes the row off this list.
const std::vector<std::string> GCmdTablesOpenRows = {};

class GameCommandTablesRealSlots : public GameCommandTablesRegistration {
protected:
  void SetUp() override {
    // Comes first because it makes the state that the commands are registered with two lines
    // below.
    GameCommandTablesRegistration::SetUp();
    // The game time is global and would carry over from other tests. It is set to zero before and
    // after, so a script's sleep starts from a known time.
    Glob().time = 0;
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
  }
  void TearDown() override {
    // Resets what this fixture changed first, then leaves the rest to the base class, in the
    // reverse order of SetUp.
    Glob().time = 0;
    GameCommandTablesRegistration::TearDown();
  }
  testsupport::TempDir dir;
};

TEST_F(GameCommandTablesRealSlots, OpenRowsAreTheRowsWithoutFunction) {
  // The keys contain the operand types, so one overload of a name can be open while another has
  // its function.
  std::vector<std::string> open;
  for (const NularCommandRow &row : GameNularCommandRows())
    if (!row._operator->_function) open.push_back(CmdTablesKey(row));
  for (const UnaryCommandRow &row : GameUnaryCommandRows())
    if (!row._operator->_function) open.push_back(CmdTablesKey(row));
  for (const BinaryCommandRow &row : GameBinaryCommandRows())
    if (!row._operator->_function) open.push_back(CmdTablesKey(row));
  std::vector<std::string> listed = GCmdTablesOpenRows;
  // The set differences below need both lists in the same sorted order. The list is copied first
  // because the global one is constant.
  std::sort(open.begin(), open.end());
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> notListed, listedButFilled;
  // Taken in both directions: a row that lost its function and a list entry whose row has gained
  // one are separate failures. While the list is empty, every row of the three tables must have a
  // function.
  std::set_difference(open.begin(), open.end(), listed.begin(), listed.end(), std::back_inserter(notListed));
  std::set_difference(listed.begin(), listed.end(), open.begin(), open.end(), std::back_inserter(listedButFilled));
  // The text behind << is only evaluated when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(notListed.empty()) << "without function but not listed: " << notListed.front();
  EXPECT_TRUE(listedButFilled.empty()) << "listed but with function: " << listedButFilled.front();
}

// Exactly the rows with a function are registered, each name's rows behind
// the core's in table order.
TEST_F(GameCommandTablesRealSlots, OnlyRowsWithFunctionAreRegistered) {
  GameState core; // the core's own rows, to know how many come first
  // For each lower-case name, the operators expected behind the evaluator's, held by address. The
  // addresses show that the registered rows refer to the table's operator objects, which equal
  // texts would not.
  std::map<std::string, std::vector<const void *>> unary, binary;
  for (const UnaryCommandRow &row : GameUnaryCommandRows()) {
    // Creates the entry even if no row of the name has a function. The empty list then demands
    // that registration added nothing under this name.
    std::vector<const void *> &list = unary[row._lowerName.Data()];
    if (row._operator->_function) list.push_back(row._operator.GetRef());
  }
  for (const BinaryCommandRow &row : GameBinaryCommandRows()) {
    std::vector<const void *> &list = binary[row._lowerName.Data()];
    if (row._operator->_function) list.push_back(row._operator.GetRef());
  }
  for (const auto &[name, expected] : unary) {
    const FunctionGroup *coreGroup = core.FindFunction(name.c_str());
    // The number of overloads the evaluator has on its own, or 0 for a name it does not know. The
    // comparison starts behind them.
    const int first = coreGroup ? coreGroup->_overloads.Size() : 0;
    const FunctionGroup *group = state->FindFunction(name.c_str());
    // A name may be unknown to the evaluator only if none of its rows has a function.
    if (!group) {
      EXPECT_TRUE(expected.empty()) << name;
      continue;
    }
    std::vector<const void *> found;
    for (int i = first; i < group->_overloads.Size(); ++i) found.push_back(group->_overloads[i]._operator.GetRef());
    // Compares the lists in order, so a missing row, an extra row and a changed sequence all fail.
    EXPECT_EQ(found, expected) << name;
  }
  for (const auto &[name, expected] : binary) {
    // The same comparison for the binaries, whose groups are a separate type with a separate
    // lookup.
    const OperatorGroup *coreGroup = core.FindOperator(name.c_str());
    const int first = coreGroup ? coreGroup->_overloads.Size() : 0;
    const OperatorGroup *group = state->FindOperator(name.c_str());
    if (!group) {
      EXPECT_TRUE(expected.empty()) << name;
      continue;
    }
    std::vector<const void *> found;
    for (int i = first; i < group->_overloads.Size(); ++i) found.push_back(group->_overloads[i]._operator.GetRef());
    EXPECT_EQ(found, expected) << name;
  }
  for (const NularCommandRow &row : GameNularCommandRows())
    EXPECT_EQ(state->FindNular(row._lowerName.Data()) != nullptr, row._operator->_function != nullptr)
        << row._name.Data();
}

// A word whose command is not built is no command: the script reads it as
// an unset variable, and nothing calls through an empty slot.
TEST_F(GameCommandTablesRealSlots, CommandsNotBuiltStayUnknown) {
  const NularCommandRow *player = nullptr;
  for (const NularCommandRow &row : GameNularCommandRows())
    if (row._name == RString("player")) player = &row;
  ASSERT_NE(player, nullptr);
  // Has something to check only while the row of player has no function. Once it has one, the word
  // is a command and the test is skipped.
  if (player->_operator->_function) GTEST_SKIP() << "player is built";
  EXPECT_EQ(state->FindNular("player"), nullptr);
  GameValue value = Eval("player");
  // An unset variable may come back as a value without data or as nil, and either is accepted. The
  // data is tested first, so IsNil is not asked of a value that has none.
  EXPECT_TRUE(!value.GetData() || value.IsNil());
}

TEST_F(GameCommandTablesRealSlots, BuiltCommandsRun) {
  // Uses the game's own functions, not the logging ones: both the nular and the unary must have
  // their slots filled for this to be true.
  EXPECT_TRUE(Eval("isNull objNull").GetBool());
  EXPECT_TRUE(Eval("isNull grpNull").GetBool());
  // The null tests run for nil operands too.
  EXPECT_TRUE(Eval("isNull nothingHere").GetBool());
  // The name nothingHere is never set, so the operand is nil. The command must still run and give
  // true without leaving an error behind.
  EXPECT_EQ(state->GetError(), EvalOK);
  EXPECT_EQ(std::string(Eval("west").GetText()), "WEST");
  // The script runs in the default namespace, so the variable it sets can be read from there after
  // it has ended.
  Ref<ScriptVM> vm = new ScriptVM(*state, dir.Write("sleeper.zxs", "sleep 0; done = 1;").c_str(), GetDefaultNamespace());
  // True means the script has ended. The sleep of 0 must be over within this one call, at the game
  // time of zero from SetUp, or the assignment after it would not have run.
  EXPECT_TRUE(vm->Simulate(0, 1.0f));
  GameValue done;
  GetDefaultNamespace()->VarGet("done", done);
  EXPECT_EQ(done.GetScalar(), 1.0f);
}

} // namespace
