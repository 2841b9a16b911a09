#pragma once
// A client fed with decoded messages as from the server: the server's
// clock with warnings recorded, the in-process transport pair, a documents
// folder of the test's own and the bot client holding the server's formats.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "El/Common/gameDirs.hpp"
#include "Es/Platform/files.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Network/voiceMessages.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/userProfile.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace clientmsgtest {

// The frame of these tests: the server's clock, with warnings recorded.
class ClientMessagesClock : public servertest::ServerClock {
public:
  void WarningMessage(const char *format, va_list args) override {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    warnings.push_back(buffer);
  }
  std::vector<std::string> warnings;
};

inline std::string Text(const RString &text) { return text.Data() ? text.Data() : ""; }

// Writes a file at the host path, its folders created.
inline void WriteHostFile(const std::string &path, const std::string &content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class ClientMessagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    env.Set("XDG_DOCUMENTS_DIR", documents.Path().string());
    env.Set("HOME", documents.Path().string());
    _previousName = GPlayerName;
    _previousFace = GIdentityFace;
    GPlayerName = "Bob";
    SetNetworkTmpName("Tmp2302");
    GChatList().Clear();
    client = std::make_unique<NetworkClientEndpoint>(nullptr, 0);
    ASSERT_NE(pair.client, nullptr);
    ASSERT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
  }
  void TearDown() override {
    client.reset();
    GChatList().Clear();
    SetNetworkTmpName(RString());
    GIdentityFace = _previousFace;
    GPlayerName = _previousName;
  }

  // The message object sent into a fresh data object of the type with the
  // client's format, and that handed to the client as from the server.
  void Feed(int32_t type, NetworkSimpleObject &object) {
    std::unique_ptr<NetworkMessage> message = client->CreateMessage(type);
    ASSERT_NE(message, nullptr) << type;
    NetworkMessageContext ctx(message.get(), client->GetFormat(type), NMCCreate, true);
    ctx.SetComponent(client.get());
    ASSERT_FALSE(TransferFailed(object.TransferMsg(ctx))) << type;
    client->HandleMessage(1, message.get(), type);
  }
  // The data objects of the type the client queued for the server.
  template <class Data>
  std::vector<const Data *> Sent(int32_t type) const {
    std::vector<const Data *> found;
    for (auto *queue : {&client->GetMessageQueue(), &client->GetMessageQueueNonGuaranteed()})
      for (const NetworkQueuedMessage &entry : *queue)
        if (entry.type == type) found.push_back(static_cast<const Data *>(entry.message.GetRef()));
    return found;
  }
  bool Reported(const std::string &text) const { return clock.Reported(text); }
  std::vector<std::string> ChatTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < GChatList().Size(); ++i) texts.push_back(Text(GChatList()[i]._text));
    return texts;
  }
  void Command(int32_t code, const std::vector<uint8_t> &content) {
    NetworkCommandMessage command;
    command.type = code;
    for (uint8_t byte : content) command.content.Add(byte);
    Feed(NMTNetworkCommand, command);
  }
  // The session's players folder on this machine.
  std::filesystem::path PlayersFolder() const { return clock.dataHome.Path() / "Yorv 2" / "players"; }

  ClientMessagesClock clock;
  clienttest::SessionTransportPair pair;
  testsupport::TempDir documents;
  scenetest::EnvironmentScope env;
  std::unique_ptr<NetworkClientEndpoint> client;

private:
  RString _previousName, _previousFace;
};

inline std::vector<uint8_t> Int32Bytes(int32_t value) {
  const uint32_t v = uint32_t(value);
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

} // namespace clientmsgtest
