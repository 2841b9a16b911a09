#pragma once
// The mission resources' game folder with the file banks in use, a mission
// session and a network manager standing for a server that record their
// calls in one log, and helpers that write banks, binary mission files and
// string tables. Mounted banks and the table "Temporary" go at the end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/bankPacker.hpp"
#include "El/QStream/qbankList.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/packedMissions.hpp"
#include "tests/lib/Ui/missionResourcesFixture.hpp"

namespace packedtest {

using missionrestest::Str;

// The session's and the network manager's calls, in the order they came.
class MissionCallLog {
public:
  std::vector<std::string> calls;
};

class RecordingSession : public missionrestest::GameMissionSession {
public:
  explicit RecordingSession(MissionCallLog &log) : _log(log) {}
  void SetMission(RString world, RString mission, RString subdirectory, RString parameters, RString displayName,
                  bool reset) override {
    _log.calls.push_back("SetMission(" + Str(world) + "," + Str(mission) + "," + Str(subdirectory) + "," +
                         Str(parameters) + "," + Str(displayName) + "," + (reset ? "reset" : "keep") + ")");
    MissionSessionFunctions::SetMission(world, mission, subdirectory, parameters, displayName, reset);
  }
  void SetCampaign(bool inUserFolder, RString directory, bool reset) override {
    _log.calls.push_back(std::string("SetCampaign(") + (inUserFolder ? "user" : "game") + "," + Str(directory) +
                         "," + (reset ? "reset" : "keep") + ")");
    MissionSessionFunctions::SetCampaign(inUserFolder, directory, reset);
  }

private:
  MissionCallLog &_log;
};

// A manager that stands for a server and notes the server's mission.
class RecordingServer : public NetworkManager {
public:
  explicit RecordingServer(MissionCallLog &log) : _log(log), _previous(NetworkManager::SetInstance(this)) {}
  ~RecordingServer() override { NetworkManager::SetInstance(_previous); }
  bool HasServer() const override { return true; }
  void InitMission(const RString &mission, const RString &world) override {
    _log.calls.push_back("InitMission(" + Str(mission) + "," + Str(world) + ")");
  }

private:
  MissionCallLog &_log;
  NetworkManager *_previous;
};

// The mission resources' game folder with the file banks in use, a
// session and a server that record their calls; mounted banks are
// unloaded at the end.
class PackedMissionTest : public missionrestest::MissionResourcesTest {
protected:
  void SetUp() override {
    MissionResourcesTest::SetUp();
    _previousUseBanks = GUseFileBanks;
    GUseFileBanks = true;
    _banksBefore = GFileBanks.Size();
    SetMissionSession(&recorder);
  }
  void TearDown() override {
    UnloadBanksByPrefix(SinglePlayerMountPrefix);
    UnloadBanksByPrefix(MultiplayerMountPrefix);
    UnloadStringtable("Temporary");
    MissionResourcesTest::TearDown();
    GUseFileBanks = _previousUseBanks;
  }
  // Packs the files into the bank name + ".pbo" below the game folder
  // (name with '/').
  void Bank(const std::string &name, const std::map<std::string, std::string> &files) {
    const std::string source = "src/" + name;
    for (const auto &[file, text] : files) dir.Write(source + "/" + file, text);
    const std::string bank = dir / ("game/" + name + ".pbo");
    ASSERT_TRUE(Platform::CreateFolders(bank.substr(0, bank.rfind('/'))));
    BankPacker packer;
    ASSERT_EQ(packer.CreateBank(bank.c_str(), (dir / source).c_str(), false, true,
                                nullptr, nullptr, nullptr, 0, nullptr, 0),
              0);
  }
  // The binary form of a configuration text.
  static std::string Binary(const std::string &text) {
    ParamFile file;
    EXPECT_EQ(file.ParseText(text.c_str(), text.size(), "mission.zxm"), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ParamFileSaveBin(file, out));
    return std::string(out.Data(), out.DataSize());
  }
  static void Strings(const char *table, float priority, const std::string &rows) {
    const std::string csv = "LANGUAGE,English\n" + rows;
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable(table, in, priority, true, false);
  }
  static void GlobalStrings(const std::string &rows) { Strings("Global", 0, rows); }
  static const QFBank *BankWithPrefix(const char *prefix) {
    for (const QFBank &bank : GFileBanks)
      if (Str(bank.GetPrefix()) == prefix) return &bank;
    return nullptr;
  }
  static bool TemporaryTableLoaded() { return GStringTables().Find("Temporary") != nullptr; }

  MissionCallLog log;
  RecordingSession recorder{log};
  RecordingServer server{log};
  int _banksBefore = 0;

private:
  bool _previousUseBanks = false;
};

} // namespace packedtest
