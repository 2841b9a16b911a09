// The game's command documentation arrays: their sizes, category blocks and
// sample rows, the invariants between documentation rows and command rows,
// the order of registration, and the command reference and help pages
// written from them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "El/Evaluator/commandDocs.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "lib/Commands/gameCommandDocs.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "tests/lib/Commands/commandDocsFixture.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace gamecommanddocstest {

using commanddocstest::Text;
using commanddocstest::TypeText;
using commanddocstest::UseCoreCommands;

// A signature: kind, name ignoring case, and the operand types.
std::string Signature(const std::string &name, const GameType &left, const GameType &right) {
  // Folds only the ASCII letters A to Z, so the result does not depend on the locale. "isNull" and
  // "ISNULL" both become "isnull", so rows whose names differ only in case get equal signatures.
  std::string lower;
  for (char c : name) lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // The kind follows from which operand types are empty, and the right one is tested first. No
  // right type makes a nular, a right type alone a unary, both a binary. The kind is part of the
  // text, so diag_server as a nular and diag_server with a string operand stay two signatures.
  const char *kind = right.IsEmpty() ? "nular" : left.IsEmpty() ? "unary" : "binary";
  return std::string(kind) + " " + TypeText(left) + " " + lower + " " + TypeText(right);
}
std::string Signature(const CommandDocRow &row) { return Signature(Text(row._name), row._leftType, row._rightType); }

// Searches the arrays in their order and returns the first row whose name matches exactly, case
// included. An empty right type accepts any row of that name, so a name with several rows, such as
// isNull, needs the type to pick one. The pointer refers to the array's own row and is null when
// nothing matches.
const CommandDocRow *FindDoc(const char *name, const GameType &right = GameType()) {
  for (std::span<const CommandDocRow> array : GameCommandDocArrays())
    for (const CommandDocRow &row : array)
      if (Text(row._name) == name && (right.IsEmpty() || row._rightType == right)) return &row;
  return nullptr;
}

// Array 0 holds the nulars, 1 to 3 the unaries and 4 to 7 the binaries. The loops below rely on
// this when they derive a row's expected shape from its array's index.
TEST(GameCommandDocs, ArraysAndCategoryBlocks) {
  struct Block {
    const char *category;
    int count;
    // Names of the first and last row of the block. They pin where a block starts and ends, which
    // a count alone would not. A null last name leaves the end unchecked by name.
    const char *first;
    const char *last;
  };
  struct Array {
    std::vector<Block> blocks;
  };
  const Array arrays[] = {
      {{{"VRN", 95, "player", "generateComRef"},
        {"VRN PC", 5, "configFile", "displayNull"},
        {"Vendrask", 4, "clearWeaponPool", "dialog"},
        {"Files", 2, "newConfig", "listConfigNames"},
        {"Agents", 3, "teamMemberNull", "agents"},
        {"Hierarchy", 1, "hierarchyHead", "hierarchyHead"},
        {"Debug", 2, "diag_stopVideo", "diag_captureDialog"},
        {"Debug PC", 7, "diag_server", "diag_operFieldsVehicles"}}},
      {{{"VRN", 153, "isNull", "isMarkedForCollection"}}},
      {{{"VRN", 159, "preloadSound", nullptr}}},
      {{{"VRN PC", 50, "configName", nullptr},
        {"Vendrask", 74, "createDialog", nullptr},
        {"Files", 1, "loadConfig", "loadConfig"},
        {"Agents", 12, "createTeam", "resources"},
        {"Hierarchy", 8, "listInventoryItems", "stopSim"},
        {"PXM", 6, "PXM_addHeader", "PXM_injuries"},
        {"Debug PC", 5, "diag_switchLandscape", "diag_operFieldSoldierTrap"},
        {"Debug", 11, "diag_setMapScale", "diag_startVideo"}}},
      {{{"VRN", 109, "setCaptive", "moveInTurret"}}},
      {{{"VRN", 149, "allowFleeing", "emptyPositions"}}},
      {{{"VRN", 82, "say3D", "assignToAirport"}}},
      {{{"VRN PC", 122, ">>", "displayRemoveAllEventHandlers"},
        {"Vendrask", 10, "saveStatus", "nearestObject"},
        {"Files", 9, "saveConfig", "!="},
        {"Agents", 15, "addTeamMember", "setCombatMode"},
        {"Debug", 3, "diag_debugFSM", "diag_setCombatMode"}}},
  };
  // Stated apart from the blocks as a cross-check: the blocks of array 0 add up to 95 + 5 + 4 + 2
  // + 3 + 1 + 2 + 7 = 119. All eight sizes add up to 1097, the number the reference test adds to
  // the evaluator's own rows.
  const int sizes[] = {119, 153, 159, 167, 109, 149, 82, 159};
  std::span<const std::span<const CommandDocRow>> docs = GameCommandDocArrays();
  ASSERT_EQ(docs.size(), std::size(arrays));
  for (size_t a = 0; a < docs.size(); ++a) {
    SCOPED_TRACE(a);
    ASSERT_EQ(int(docs[a].size()), sizes[a]);
    // Index of the current block's first row. Each block moves it on by its count, so a block with
    // one row too many or too few shifts the checks of the blocks after it.
    size_t next = 0;
    for (const Block &block : arrays[a].blocks) {
      SCOPED_TRACE(block.category);
      // Must hold before the rows are read, as the lines below index up to next + count - 1
      // without a check of their own.
      ASSERT_LE(next + block.count, docs[a].size());
      EXPECT_EQ(Text(docs[a][next]._name), block.first);
      if (block.last) EXPECT_EQ(Text(docs[a][next + block.count - 1]._name), block.last);
      for (int i = 0; i < block.count; ++i) EXPECT_EQ(Text(docs[a][next + i]._category), block.category);
      next += block.count;
    }
    // The blocks must use up the array exactly, so rows added behind the last block are noticed.
    EXPECT_EQ(next, docs[a].size());
    for (const CommandDocRow &row : docs[a]) {
      const bool binary = !row._leftType.IsEmpty();
      EXPECT_EQ(binary, a >= 4) << Text(row._name);
      // A config on the left with a string on the right has the priority name "compare", where the
      // other binary rows have "function". The command tables show the same split in numbers:
      // their CONFIG rows for >> and / have priority 3, the rest 4.
      const bool path = row._leftType == GameConfig && row._rightType == GameString;
      EXPECT_EQ(Text(row._priorityName), binary ? (path ? "compare" : "function") : "") << Text(row._name);
      EXPECT_FALSE(row._retType.IsEmpty()) << Text(row._name);
      // Only the nulars of array 0 have no right operand. A unary's single operand is stored as
      // the right one, so its left type is the empty one.
      EXPECT_EQ(row._rightType.IsEmpty(), a == 0) << Text(row._name);
    }
  }
  EXPECT_EQ(TypeText(docs[6][0]._leftType), TypeText(GameObjectOrArray()));
  EXPECT_EQ(docs[6][0]._rightType, GameString);
  EXPECT_EQ(docs[1][0]._rightType, GameObject);
}

TEST(GameCommandDocs, SampleRows) {
  const CommandDocRow *player = FindDoc("player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->_retType, GameObject);
  EXPECT_EQ(Text(player->_implementationName), "Player");
  EXPECT_EQ(Text(player->_example), "alive player");
  EXPECT_EQ(Text(player->_category), "VRN");

  // isNull has four rows, one for each operand type, so the lookup names the type instead of
  // taking the first row.
  const CommandDocRow *isNull = FindDoc("isNull", GameObject);
  ASSERT_NE(isNull, nullptr);
  EXPECT_EQ(isNull->_retType, GameBool);
  EXPECT_EQ(Text(isNull->_implementationName), "ObjIsNull");
  EXPECT_EQ(Text(isNull->_rightName), "obj");
  EXPECT_EQ(Text(isNull->_example), "isNull objNull");
  EXPECT_EQ(Text(isNull->_exampleResult), "true");

  const CommandDocRow *captive = FindDoc("setCaptive");
  ASSERT_NE(captive, nullptr);
  EXPECT_EQ(captive->_retType, GameNothing);
  EXPECT_EQ(Text(captive->_priorityName), "function");
  EXPECT_EQ(Text(captive->_implementationName), "ObjSetCaptive");
  EXPECT_EQ(captive->_leftType, GameObject);
  EXPECT_EQ(Text(captive->_leftName), "person");
  EXPECT_EQ(TypeText(captive->_rightType), TypeText(GameBoolOrScalar()));
  EXPECT_EQ(Text(captive->_rightName), "captive");
  EXPECT_EQ(Text(captive->_example), "setCaptive player");

  // Documentation-only rows.
  struct Case {
    // Name and right type together select the row, the remaining fields are compared with it. Both
    // are needed: diag_server occurs with no operand and with a string, and diag_debugFSM with an
    // object and with a scalar, each time with a different "since" text.
    const char *name;
    GameType right;
    GameType result;
    const char *rightName, *implementation, *category, *since;
  };
  const Case cases[] = {
      {"diag_server", GameType(), GameNothing, "", "Diag_Server", "Debug PC", "2.01"},
      {"diag_server", GameString, GameNothing, "command", "Diag_Server", "Debug", "2.69"},
      {"diag_debugFSM", GameObject, GameNothing, "unit", "Diag_DebugFSM", "Debug", "5153"},
      {"diag_debugFSM", GameScalar, GameNothing, "FSM handle", "Diag_DebugMissionFSM", "Debug", "5500"},
      {"loadConfig", GameString, GameFile, "filename", "ConfigLoad", "Files", "1.79"},
      {"teamMemberNull", GameType(), GameTeamMember, "", "TeamMemberNull", "Agents", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.implementation);
    const CommandDocRow *row = nullptr;
    // FindDoc does not fit here, because it takes an empty right type to mean any row, while this
    // search must match it literally to find the nular diag_server. Rows with a left type are
    // passed over, so a binary row of the same name is not picked.
    for (std::span<const CommandDocRow> array : GameCommandDocArrays())
      for (const CommandDocRow &r : array)
        if (Text(r._name) == c.name && r._rightType == c.right && r._leftType.IsEmpty()) row = &r;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->_retType, c.result);
    EXPECT_EQ(Text(row->_rightName), c.rightName);
    EXPECT_EQ(Text(row->_implementationName), c.implementation);
    EXPECT_EQ(Text(row->_category), c.category);
    EXPECT_EQ(Text(row->_since), c.since);
    EXPECT_EQ(Text(row->_changed), "");
  }
}

// Every documented command of the tables has exactly one row with its
// texts; the documentation-only rows document nothing the tables register,
// and nothing the evaluator documents itself.
TEST(GameCommandDocs, RowsMatchTheCommandRows) {
  // Each signature keeps a list of rows instead of one row, so that two rows with the same
  // signature show up as a size of 2 and do not overwrite each other.
  std::map<std::string, std::vector<const CommandDocRow *>> docs;
  for (std::span<const CommandDocRow> array : GameCommandDocArrays())
    for (const CommandDocRow &row : array) docs[Signature(row)].push_back(&row);

  std::set<std::string> registered;
  auto check = [&](const std::string &signature, const std::string &name, const GameType &result,
                   const RString &leftName, const RString &rightName, const GameCommandTexts &texts) {
    // Noted before the assertions, so that a command without a documentation row is still counted.
    // A failed ASSERT leaves only this lambda, and the loops below go on with the next command.
    registered.insert(signature);
    SCOPED_TRACE(signature);
    auto found = docs.find(signature);
    ASSERT_NE(found, docs.end());
    ASSERT_EQ(found->second.size(), 1u);
    const CommandDocRow &row = *found->second[0];
    // The signature ignores case, so the exact spelling of the name is compared separately.
    EXPECT_EQ(Text(row._name), name);
    EXPECT_EQ(row._retType, result);
    EXPECT_EQ(Text(row._leftName), Text(leftName));
    EXPECT_EQ(Text(row._rightName), Text(rightName));
    EXPECT_EQ(Text(row._description), texts.description);
    EXPECT_EQ(Text(row._example), texts.example);
    EXPECT_EQ(Text(row._exampleResult), texts.exampleResult);
    EXPECT_EQ(Text(row._since), texts.since);
    EXPECT_EQ(Text(row._changed), texts.changed);
    const std::string category = Text(row._category);
    // The three categories a registered command may have. The loop over the remaining rows demands
    // the opposite, so the category alone tells the two sorts of rows apart.
    EXPECT_TRUE(category == "VRN" || category == "VRN PC" || category == "Vendrask") << category;
  };
  // The three loops turn each table's rows into the same arguments. Kinds that lack an operand
  // pass an empty type and an empty name for it, which the documentation row must then have as
  // well.
  for (const GameNularCommand &c : GameNularCommands())
    check(Signature(c.name, GameType(), GameType()), c.name, GetGameCommandType(c.result), RString(), RString(),
          c.texts);
  for (const GameUnaryCommand &c : GameUnaryCommands())
    check(Signature(c.name, GameType(), GetGameCommandType(c.operand)), c.name, GetGameCommandType(c.result),
          RString(), RString(c.texts.rightName), c.texts);
  for (const GameBinaryCommand &c : GameBinaryCommands())
    check(Signature(c.name, GetGameCommandType(c.left), GetGameCommandType(c.right)), c.name,
          GetGameCommandType(c.result), RString(c.texts.leftName), RString(c.texts.rightName), c.texts);
  // 104 nulars, 436 unaries and 472 binaries make 1012. As this is a set, the count also shows
  // that no two commands share a signature.
  ASSERT_EQ(registered.size(), 1012u);

  UseCoreCommands();
  // A state without the game's registration, so its list holds the evaluator's rows alone.
  GameState core;
  std::set<std::string> own;
  for (const CommandDocRow &row : core.GetCommandDocs()) own.insert(Signature(row));
  // Compares the size of a set with the number of rows, so the evaluator's own signatures must be
  // distinct too.
  ASSERT_EQ(own.size(), size_t(CoreCommandDocCount));
  int documentationOnly = 0;
  for (std::span<const CommandDocRow> array : GameCommandDocArrays())
    for (const CommandDocRow &row : array) {
      const std::string signature = Signature(row);
      SCOPED_TRACE(signature);
      EXPECT_EQ(own.count(signature), 0u);
      // Rows of registered commands were compared above. What passes this line is documentation
      // only.
      if (registered.count(signature)) continue;
      ++documentationOnly;
      const std::string category = Text(row._category);
      EXPECT_TRUE(category != "VRN" && category != "VRN PC" && category != "Vendrask") << category;
    }
  // The rest of the 1097 rows once the 1012 registered ones are taken away: 15 in the nular
  // arrays, 43 among the unaries and 27 among the binaries.
  EXPECT_EQ(documentationOnly, 85);
  // Only documentation-only rows use the types no table registers.
  for (std::span<const CommandDocRow> array : GameCommandDocArrays())
    for (const CommandDocRow &row : array)
      for (const GameType *type : {&row._retType, &row._leftType, &row._rightType})
        if (*type == GameFile || *type == GameTeamMember || *type == GameHierarchyItem)
          EXPECT_EQ(registered.count(Signature(row)), 0u) << Signature(row);
}

TEST(GameCommandDocs, RegistrationAppendsCopiesAfterTheEvaluatorsRows) {
  UseCoreCommands();
  GameState state;
  std::vector<std::string> own;
  // Taken as text before the registration, because the list itself grows afterwards and could not
  // serve as its own reference.
  for (const CommandDocRow &row : state.GetCommandDocs()) own.push_back(Signature(row) + " " + Text(row._category));
  ASSERT_EQ(own.size(), size_t(CoreCommandDocCount));
  RegisterGameScriptCommandsWith(state, GameScriptCommandTables());
  const AutoArray<CommandDocRow> &docs = state.GetCommandDocs();
  // Runs on through both loops: first over the evaluator's rows, which must be unchanged and still
  // in front, then over the game's rows in array order.
  int next = 0;
  for (; next < CoreCommandDocCount; ++next) EXPECT_EQ(Signature(docs[next]) + " " + Text(docs[next]._category), own[next]);
  for (std::span<const CommandDocRow> array : GameCommandDocArrays())
    for (const CommandDocRow &row : array) {
      // Guards the index before the list is read, in case fewer rows were appended than the arrays
      // hold.
      ASSERT_LT(next, docs.Size());
      EXPECT_EQ(Signature(docs[next]), Signature(row));
      // A copy, not the row itself.
      EXPECT_NE(&docs[next], &row);
      EXPECT_EQ(Text(docs[next]._description), Text(row._description));
      ++next;
    }
  // Nothing may follow the last game row, so a registration that appended some rows twice would
  // fail here.
  EXPECT_EQ(next, docs.Size());
}

// The evaluator keeps its own copies: texts cleared in an array after the
// registration stay in its list.
TEST(GameCommandDocs, TheListKeepsItsOwnCopies) {
  UseCoreCommands();
  // A local copy of the nular rows, since the test has to change them and the game's arrays are
  // constant.
  std::vector<CommandDocRow> rows(GameNularCommandDocs().begin(), GameNularCommandDocs().end());
  const std::span<const CommandDocRow> arrays[] = {rows};
  GameScriptTables tables;
  // Only the documentation is filled in, the command members of the tables keep their defaults.
  // Documentation rows must therefore reach the list without commands to go with them.
  tables.commandDocs = arrays;
  GameState state;
  RegisterGameScriptCommandsWith(state, tables);
  for (CommandDocRow &row : rows) row._name = row._description = row._example = row._category = RString();
  // The evaluator's rows occupy the indexes below CoreCommandDocCount, so this is the first row
  // the game added. In the array its texts have just been cleared, and a list sharing the array's
  // rows would show that.
  const CommandDocRow &player = state.GetCommandDocs()[CoreCommandDocCount];
  EXPECT_EQ(Text(player._name), "player");
  EXPECT_EQ(Text(player._example), "alive player");
  EXPECT_EQ(Text(player._category), "VRN");
}

class GameCommandReference : public ::testing::Test {
protected:
  void SetUp() override {
    UseCoreCommands();
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
  }
  // The entries of the reference, each from its "<command" to "</command>".
  std::vector<std::string> Entries(const std::string &text) {
    std::vector<std::string> entries;
    // The leading tab and the attribute are part of the marker, so other text with the word
    // command in it is not taken for an entry. Searching from at + 1 moves past the entry just
    // found.
    for (size_t at = text.find("\t<command letter="); at != std::string::npos;
         at = text.find("\t<command letter=", at + 1))
      entries.push_back(text.substr(at, text.find("</command>", at) - at));
    return entries;
  }
  testsupport::TempDir dir;
  // Held by pointer because the state must not be made with the fixture's members: UseCoreCommands
  // has to run first, in SetUp.
  std::unique_ptr<GameState> state;
};

// Every description is markup that stands as an XML fragment: the
// reference writes it as it is.
TEST_F(GameCommandReference, EveryDescriptionIsWellFormedMarkup) {
  // One root element around all the descriptions makes them a single document, so one run of
  // xmllint covers every row. A stray "<" or an unclosed tag in any description makes the whole
  // document fail.
  std::string document = "<descriptions>\n";
  for (std::span<const CommandDocRow> array : GameCommandDocArrays())
    for (const CommandDocRow &row : array)
      document += "<description>" + Text(row._description) + "</description>\n";
  document += "</descriptions>\n";
  const std::string file = dir.Write("descriptions.xml", document);
  testsupport::RunResult lint = testsupport::RunProgram("/usr/bin/xmllint", {"--noout", file}, dir / "");
  // An exit code of -1 is taken to mean that the program could not be started. The test is then
  // skipped, so on a machine without xmllint it proves nothing about the markup.
  if (lint.exitCode == -1) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
}

TEST_F(GameCommandReference, TheReferenceHoldsEveryRow) {
  const std::string file = dir / "comref.xml";
  ASSERT_TRUE(WriteComRef(*state, file.c_str()));
  const std::string text = testsupport::TempDir::Read(file);
  const std::vector<std::string> entries = Entries(text);
  // The 1097 is the sum of the eight array sizes. A row left out or written twice by the reference
  // changes the count.
  ASSERT_EQ(entries.size(), size_t(CoreCommandDocCount) + 1097u);

  // Returns a copy of the first entry with this name that also contains the second text, or an
  // empty string. Since a search in an empty string finds nothing, checks for absence need a check
  // beside them that the entry was found.
  auto find = [&](const char *name, const char *also = "") {
    for (const std::string &entry : entries)
      if (entry.find(std::string("<name>") + name + "</name>") != std::string::npos && entry.find(also) != std::string::npos)
        return entry;
    return std::string();
  };
  // The operators that begin with no letter come first, under "#".
  const size_t equal = text.find("<name>==</name>"), firstA = text.find("\t<command letter=\"A\">");
  ASSERT_NE(equal, std::string::npos);
  ASSERT_NE(firstA, std::string::npos);
  EXPECT_LT(equal, firstA);
  // The backward search from the "==" entry shows that an entry under "#" begins before it.
  // Together with the comparison above, this places the operator ahead of the first entry under
  // "A".
  EXPECT_NE(text.rfind("\t<command letter=\"#\">", equal), std::string::npos);
  EXPECT_LT(text.find("<name>!=</name>"), firstA);

  const std::string player = find("player");
  ASSERT_FALSE(player.empty());
  // "oper" is contained in both "loper" and "roper", so one search shows that a nular has neither
  // operand element.
  EXPECT_EQ(player.find("oper"), std::string::npos);
  const std::string alive = find("alive");
  EXPECT_EQ(alive.find("<loper"), std::string::npos);
  EXPECT_NE(alive.find("<roper>"), std::string::npos);
  EXPECT_NE(alive.find("<ropertype>"), std::string::npos);
  const std::string captive = find("setCaptive");
  // The right operand of setCaptive is the union of bool and scalar. Its type element is still
  // written, but with no text in it.
  EXPECT_NE(captive.find("<ropertype></ropertype>"), std::string::npos) << captive;
  EXPECT_FALSE(find("loadConfig", "<roper>filename</roper>").empty());
  // Implementation names and priority names are kept in the documentation rows but must not reach
  // the reference. One known value of each is searched for in the whole text.
  EXPECT_EQ(text.find("ObjSetCaptive"), std::string::npos);
  EXPECT_EQ(text.find(">function<"), std::string::npos);

  // The four isNull rows stand together.
  std::vector<size_t> isNull;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].find("<name>isNull</name>") != std::string::npos) isNull.push_back(i);
  ASSERT_EQ(isNull.size(), 4u);
  // The indexes were collected in ascending order, so four of them spanning a distance of 3 can
  // only be consecutive.
  EXPECT_EQ(isNull.back() - isNull.front(), 3u);

  testsupport::RunResult lint = testsupport::RunProgram("/usr/bin/xmllint", {"--noout", file}, dir / "");
  if (lint.exitCode == -1) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
}

// Help comes from the command row, whose category is the tables' own.
TEST_F(GameCommandReference, HelpPagesComeFromTheCommandRow) {
  // The documentation row for player has the category "VRN", the command row has "General". The
  // category on the page therefore shows which of the two rows the page was written from.
  const NularCommandRow *player = state->FindNular("player");
  ASSERT_NE(player, nullptr);
  const std::string page = Text(GetHtmlHelp(*state, *player));
  EXPECT_NE(page.find("<h2>Example:</h2><p>alive player</p>"), std::string::npos) << page;
  EXPECT_NE(page.find("<h2>Category:</h2><p>General</p>"), std::string::npos) << page;
}

} // namespace gamecommanddocstest
