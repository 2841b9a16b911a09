#pragma once
// The set-up of the tests of commands that find script files: an evaluator
// with the game's command tables, a world of the test's own as GWorld, a
// session double, the game clock at 0, and a temporary working folder with
// a mission folder "mission\", a campaign script folder
// "campaign\scripts\" and the global script folder "scripts\" that
// FindScript searches.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace scriptlaunchtest {

// A session whose client the test installs or leaves out.
class SessionDouble : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return client; }
  NetworkClient *client = nullptr;
};

class ScriptLaunchTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    _previousFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
    ScriptFolders() = ScriptFolderSettings{RString("mission\\"), RString("campaign\\scripts\\"), RString("scripts\\")};
    _previousWorld = GWorld;
    GWorld = &world;
    _previousNetwork = NetworkManager::SetInstance(&session);
    _previousTime = Glob().time;
    Glob().time = 0;
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
    ns = world.GetMissionNamespace();
    ns->Clear();
  }
  void TearDown() override {
    world.Clear();
    ns->Clear();
    state.reset();
    Glob().time = _previousTime;
    NetworkManager::SetInstance(_previousNetwork);
    GWorld = _previousWorld;
    ScriptFolders() = ScriptFolderSettings();
    (void)Platform::SetCurrentFolder(_previousFolder);
  }

  GameValue Eval(const char *text, GameDataNamespace *space = nullptr) {
    state->SetError(EvalOK);
    return state->EvaluateMultiple(text, nullptr, space ? space : ns);
  }
  GameValue Get(const char *name, GameDataNamespace *space = nullptr) const {
    GameValue value;
    RString lower(name);
    lower.Lower();
    (space ? space : ns)->VarGet(lower.Data(), value);
    return value;
  }
  bool Has(const char *name, GameDataNamespace *space = nullptr) const {
    GameValue value;
    RString lower(name);
    lower.Lower();
    return (space ? space : ns)->VarGet(lower.Data(), value);
  }
  // One step of the world's scripts at the game time.
  void Step(int timeMs = 0) {
    Glob().time = timeMs;
    world.SimulateScripts(0, 1.0f);
  }
  void Write(const std::string &name, const std::string &text) { dir.Write(name, text); }

  banktest::FrameLines lines;
  testsupport::TempDir dir;
  World world;
  SessionDouble session;
  std::unique_ptr<GameState> state;
  GameDataNamespace *ns = nullptr;

private:
  std::string _previousFolder;
  World *_previousWorld = nullptr;
  NetworkManager *_previousNetwork = nullptr;
  int32_t _previousTime = 0;
};

} // namespace scriptlaunchtest
