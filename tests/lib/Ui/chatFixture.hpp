#pragma once
// The set-up of the chat channel and chat sending tests:
//  - ChatRecorder: the network manager of a session whose client state,
//    host and administrator flags, own player id and identities the test
//    sets, and which writes down the chat, voice, radio and marker calls;
//  - ChatWorldTest: a flat 160 m world with a group of the west centre,
//    the recorder installed, the chat channel, the saved channel, the voice
//    toggle and the chat list put back after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/chatChannels.hpp"
#include "lib/Ui/chatSending.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"

namespace chatsend {

class ChatRecorder : public gamevaluetest::ScriptNetwork {
public:
  int32_t GetClientState() const override { return clientState; }
  bool HasServer() const override { return host; }
  bool IsGameMaster() const override { return admin; }
  int32_t GetPlayer() const override { return self; }
  const PlayerIdentity *FindIdentity(int32_t player) const override {
    for (const PlayerIdentity &identity : identities)
      if (identity.player == player) return &identity;
    return nullptr;
  }
  void SetVoiceChannel(int32_t channel) override { Note("voice " + std::to_string(channel)); }
  bool StopVoiceCapture() override {
    Note("stop capture");
    return true;
  }
  void ChatUnit(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &units,
                const RString &text) override {
    Sent("chat", channel, units, text);
  }
  void ChatChannel(int32_t channel, const RString &text) override {
    Note("chat without unit " + std::to_string(channel) + " " + text.Data());
  }
  bool ProcessChatCommand(const RString &text) override {
    Note(std::string("command ") + text.Data());
    return true;
  }
  void RadioChat(int32_t channel, AIBrain *sender, const AutoArray<NetworkObject *> &units, const RString &text,
                 const AutoArray<RadioWord> &words) override {
    Sent("radio", channel, units, text);
  }
  void RadioChatWave(int32_t channel, const AutoArray<NetworkObject *> &units, const RString &wave, AIBrain *sender,
                     const RString &senderName) override {
    Sent("wave", channel, units, wave);
  }
  void MarkerCreate(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &units,
                    const MissionMarker &marker) override {
    Sent("marker", channel, units, RString(""));
  }
  void AddIdentity(int32_t player, const char *name) {
    PlayerIdentity &identity = identities[identities.Add(PlayerIdentity())];
    identity.player = player, identity.name = name;
  }

  int32_t clientState = 10, self = 2;
  bool host = false, admin = false;
  AutoArray<PlayerIdentity> identities;
  std::vector<std::string> calls;
  // The recipients of the last send.
  std::vector<NetworkObject *> recipients;

private:
  void Note(std::string call) { calls.push_back(std::move(call)); }
  void Sent(const char *what, int32_t channel, const AutoArray<NetworkObject *> &units, const RString &text) {
    recipients.assign(units.Data(), units.Data() + units.Size());
    Note(std::string(what) + " " + std::to_string(channel) + " to " + std::to_string(units.Size()) +
         (text.GetLength() > 0 ? std::string(" ") + text.Data() : std::string()));
  }
};

inline constexpr const char *ChatCrewConfig = R"(
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Car : Vehicle {};
};
)";

class ChatWorldTest : public commandtest::ScriptGroupTest<gamevaluetest::ScriptWorld, ChatRecorder> {
protected:
  void SetUp() override {
    _channel = GChatChannel, _saved = GSavedChatChannel, _toggle = GVoiceToggleOn;
    _uiTime = Glob().uiTime;
    GChatChannel = GSavedChatChannel = CCGlobal;
    GVoiceToggleOn = false;
    InstallWorld(FlatLand(8, 16, 10.0f));
    UseCrew(std::string(ChatCrewConfig) + Resources());
    plainType = new EntityAITypePlain(ParamEntryPtr());
    MakeGroup();
    InstallNetwork();
    GChatList().Clear();
    const std::string csv = "LANGUAGE,English\nSTR_CHANNEL_GLOBAL,Global\nSTR_CHANNEL_SIDE,Side\n"
                            "STR_CHANNEL_COMMAND,Command\nSTR_CHANNEL_GROUP,Group\nSTR_CHANNEL_VEHICLE,Vehicle\n"
                            "STR_CHANNEL_DIRECT,Direct\n";
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
  }
  void Release() override {
    this->world.SetRealPlayer(nullptr);
    for (AIUnit *unit : units) unit->SetInVehicle(nullptr);
    vehicles.clear();
    GChatList().Clear();
    GChatList().ResetScroll();
    ClearStringtables();
    GChatChannel = _channel, GSavedChatChannel = _saved, GVoiceToggleOn = _toggle;
    Glob().uiTime = _uiTime;
  }

  // The display classes a suite adds to the configuration.
  virtual const char *Resources() const { return ""; }
  // A unit of the group at the position (moving puts it on the land's
  // object lists).
  AIUnit *Unit(const Vector3P &position) { return Soldier(nullptr, mainSubgroup, position); }
  // The local player's unit.
  AIUnit *Player(const Vector3P &position = Vector3P(100, 10, 100)) {
    AIUnit *unit = Unit(position);
    this->world.SetRealPlayer(PersonOf(unit));
    return unit;
  }
  // A unit driven by the player of the id on another machine.
  AIUnit *Remote(const Vector3P &position, int32_t id) {
    AIUnit *unit = Unit(position);
    PersonOf(unit)->SetRemotePlayer(id);
    PersonOf(unit)->SetLocal(false);
    return unit;
  }
  NetworkObject *Net(AIUnit *unit) { return PersonOf(unit); }
  std::vector<NetworkObject *> Collected(int32_t channel, const ChatAudience &audience) {
    ChatRecipients recipients;
    CollectRecipients(recipients, channel, audience);
    std::vector<NetworkObject *> out;
    for (int i = 0; i < recipients.Size(); ++i) out.push_back(recipients[i].GetRef());
    return out;
  }

  std::vector<Transport *> vehicles;

private:
  int32_t _channel = 0, _saved = 0, _uiTime = 0;
  bool _toggle = false;
};

} // namespace chatsend
