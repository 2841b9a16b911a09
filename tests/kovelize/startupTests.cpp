// The start-up functions that libraries register reach the built converter:
// its run registers every string id of the table "Global", and the game's
// script types, call-stack item kinds and command rows reach the global
// evaluator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "El/Stringtable/stringIds.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// The start-up probe run in the folder with the arguments; it must succeed.
testsupport::RunResult RunProbe(const testsupport::TempDir &dir, const std::vector<std::string> &args) {
  auto result = testsupport::RunProgram(KOVELIZE_STARTUP_PROBE_PATH, args, dir.Path().string(),
                                        {{"CT_REGISTRY", dir / "registry.txt"}});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  return result;
}

TEST(KovelizeStartup, RegistersTheStringIdsOfItsLibraries) {
  testsupport::TempDir dir;
  // The table "Global" holds the first registered key only; every other key
  // is reported as unknown when the registration runs.
  const std::string known = RegisteredStringKeys[0];
  const std::string unknown = RegisteredStringKeys[1];
  dir.Write("kovelize/bin/stringtable.csv", "LANGUAGE,English\r\n" + known + ",Some text\r\n");
  dir.Write("kovelize/bin/config.cpp", "class Settings {};\n");
  dir.Write("src/notes.txt", "x");
  auto result = testsupport::RunProgram(KOVELIZE_PATH, {"src", "dst"}, dir.Path().string(),
                                        {{"CT_REGISTRY", dir / "registry.txt"}});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::string message = "Cannot register unknown string ";
  EXPECT_NE(result.debug.find(message + unknown + "\n"), std::string::npos);
  EXPECT_EQ(result.debug.find(message + known + "\n"), std::string::npos);
  // Once each: the registration ran exactly once.
  EXPECT_EQ(testsupport::CountOccurrences(result.debug, message), static_cast<size_t>(RegisteredStringCount - 1));
}

TEST(KovelizeStartup, GivesTheGlobalEvaluatorTheGameTypesAndTheSleepKind) {
  testsupport::TempDir dir;
  dir.Write("tool/bin/config.cpp", "class Settings {};\n");
  auto result = testsupport::RunProgram(KOVELIZE_STARTUP_PROBE_PATH, {(dir / "tool") + "/"}, dir.Path().string(),
                                        {{"CT_REGISTRY", dir / "registry.txt"}});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("type CONFIG\n"), std::string::npos) << result.out << result.debug;
  EXPECT_NE(result.out.find("kind sleep\n"), std::string::npos) << result.out << result.debug;
  // Game values made later find the types registered: no second record.
  EXPECT_NE(result.out.find("OBJECT records 1\n"), std::string::npos) << result.out;
  // The game's command rows are registered too; >> binds at 3 once its
  // command is built, and stays unknown until then.
  EXPECT_NE(result.out.find("nular west\n"), std::string::npos) << result.out;
  bool pathBuilt = false;
  for (const GameBinaryCommand &command : GameBinaryCommands())
    if (std::string(command.name) == ">>") pathBuilt = command.function != nullptr;
  EXPECT_NE(result.out.find(pathBuilt ? "operator >> 3\n" : "operator >> unknown\n"), std::string::npos)
      << result.out;
}

// The start-up only queues the game's command tables: the evaluator is made
// when something first uses it, and then holds what a start-up that
// registered everything at once gives it, in the same order. Without a main
// configuration nothing is parsed, so nothing uses the evaluator during the
// start-up (a parse makes it, and the registrations then go in at once).
TEST(KovelizeStartup, RegistersTheGameTablesOnFirstUseInTheOrderOfAnEagerStartUp) {
  testsupport::TempDir dir;
  dir.Write("tool/notes.txt", "x");
  const std::string lazy = RunProbe(dir, {(dir / "tool") + "/"}).out;
  const std::string eager = RunProbe(dir, {(dir / "tool") + "/", "eager"}).out;
  EXPECT_NE(lazy.find("made at start-up no\n"), std::string::npos) << lazy.substr(0, 200);
  EXPECT_NE(eager.find("made at start-up yes\n"), std::string::npos) << eager.substr(0, 200);
  const size_t lazyTables = lazy.find("tables:\n");
  const size_t eagerTables = eager.find("tables:\n");
  ASSERT_NE(lazyTables, std::string::npos);
  ASSERT_NE(eagerTables, std::string::npos);
  const std::string tables = lazy.substr(lazyTables);
  // The game's rows are there, not just the core ones.
  EXPECT_NE(tables.find("\ntype OBJECT\n"), std::string::npos);
  EXPECT_NE(tables.find("\nkind sleep\n"), std::string::npos);
  EXPECT_NE(tables.find("\nnular west "), std::string::npos);
  EXPECT_GT(testsupport::CountOccurrences(tables, "\nfunction "), size_t(50));
  EXPECT_NE(tables.find("\narray format ParticleArray\n"), std::string::npos);
  EXPECT_NE(tables.find("\ntype doc Hierarchy item\n"), std::string::npos);
  EXPECT_TRUE(tables == eager.substr(eagerTables)) << "the lazily made evaluator differs from the eager one";
}

// The location module registers through its own start-up node: the built
// converter's evaluator knows its type and its commands.
TEST(KovelizeStartup, GivesTheGlobalEvaluatorTheLocationTypeAndCommands) {
  testsupport::TempDir dir;
  dir.Write("tool/notes.txt", "x");
  const std::string out = RunProbe(dir, {(dir / "tool") + "/"}).out;
  const size_t tables = out.find("tables:\n");
  ASSERT_NE(tables, std::string::npos) << out.substr(0, 200);
  EXPECT_NE(out.find("\ntype LOCATION\n", tables), std::string::npos);
  EXPECT_NE(out.find("\nfunction createLocation ", tables), std::string::npos);
  EXPECT_NE(out.find(" [type, position, sizeX, sizeZ])\n", tables), std::string::npos);
  EXPECT_NE(out.find("\ntype doc Location\n", tables), std::string::npos);
}

// A JPEG library still held when main returns is unloaded at exit, once;
// a run that never loaded it logs nothing of it.
TEST(KovelizeStartup, UnloadsAHeldJpegLibraryAtExit) {
  testsupport::TempDir dir;
  dir.Write("tool/notes.txt", "x");
  const auto held = RunProbe(dir, {(dir / "tool") + "/", "lazy", "jpeg"});
  ASSERT_NE(held.out.find("jpeg initialised "), std::string::npos) << held.out;
  EXPECT_EQ(testsupport::CountOccurrences(held.debug, "JPGLibrary loaded"), 1u) << held.debug;
  EXPECT_EQ(testsupport::CountOccurrences(held.debug, "JPGLibrary unloaded"), 1u) << held.debug;
  const auto none = RunProbe(dir, {(dir / "tool") + "/"});
  EXPECT_EQ(none.debug.find("JPGLibrary"), std::string::npos) << none.debug;
}

} // namespace
