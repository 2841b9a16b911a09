// The administration commands a player types into the chat line ("#kick",
// "#vote mission", ...), turned into network commands and votes for the
// server, and the texts of the player lists.
#include <cstdio>
#include <string>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/World/glob.hpp"

namespace {
// Building a std::string from a null pointer is undefined, so a null Data() becomes an empty text.
std::string ChatCommandText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The name of the current difficulty; empty for an index outside the names.
RString ChatCommandDifficultyName() {
  const Config &config = Glob().config;
  if (config.difficulty < 0 || config.difficulty >= config.diffNames.RowCount()) return RString();
  return RString(config.diffNames.GetName(config.difficulty).Data());
}

// The first word of the text (up to the first space) and the rest after
// the spaces that follow it.
struct ChatCommandSplit {
  std::string word;
  std::string argument;
};
// Only the first run of spaces splits, so a name with spaces stays whole: "kick  Bob Ray" gives
// "kick" and "Bob Ray". Text with nothing but spaces after the word gives an empty argument.
ChatCommandSplit ChatCommandSplitWord(const std::string &text) {
  const size_t space = text.find(' ');
  if (space == std::string::npos) return {text, std::string()};
  const size_t rest = text.find_first_not_of(' ', space);
  return {text.substr(0, space), rest == std::string::npos ? std::string() : text.substr(rest)};
}

int32_t ChatCommandCodeOf(const std::string &word) { return FindChatCommand(word.c_str(), int(word.size())); }

// Network command codes the chat commands send.
enum ChatNetworkCommand : int32_t {
  // These values go out as the type of the message, so renumbering one changes what the server is
  // asked to do.
  CNCLogin = 0,
  CNCLogout = 2,
  CNCKick = 3,
  CNCRestart = 4,
  CNCMission = 5,
  CNCMissions = 6,
  CNCShutdown = 7,
  CNCReassign = 8,
  CNCMonitor = 9,
  CNCVote = 11,
  CNCInit = 15,
  CNCLock = 16,
  CNCDebug = 18,
  CNCExec = 21,
  CNCService = 23,
};

// The content of a command: texts, 32-bit values and bytes in order.
struct ChatCommandContent {
  // Holds the bytes being built. Its type stays unset, because SendNetworkCommand puts the content
  // into a message of its own.
  NetworkCommandMessage message;
  // Returning the object lets calls be chained, and the order of the chain is the order of the
  // fields. No field tags are added here, so the reader has to take the fields in the same order.
  ChatCommandContent &Text(const std::string &text) {
    message.WriteString(RString(text.c_str()));
    return *this;
  }
  ChatCommandContent &Int(int32_t value) {
    message.Write(&value, 4);
    return *this;
  }
  ChatCommandContent &Float(float value) {
    message.Write(&value, 4);
    return *this;
  }
  ChatCommandContent &Byte(uint8_t value) {
    message.Write(&value, 1);
    return *this;
  }
};
} // namespace

RString NetworkClient::GetPlayerDisplayText(const PlayerIdentity &identity) {
  char ping[32];
  std::snprintf(ping, sizeof ping, "%d ms", identity.avgPing);
  std::string status = ping;
  // The bits are tested in the order 8, 2, 4 and the first one set decides. The server text
  // replaces the ping, while the two master texts follow it: a ping of 50 with bit 2 gives "50 ms,
  // " and the text, and bit 4 puts that text between asterisks.
  if (identity.rights & 8)
    status = ChatCommandText(LocalizeStringByName("STR_MP_SERVER"));
  else if (identity.rights & 2)
    status += ", " + ChatCommandText(LocalizeStringByName("STR_MP_MASTER"));
  else if (identity.rights & 4)
    status += ", *" + ChatCommandText(LocalizeStringByName("STR_MP_MASTER")) + "*";
  const std::string name = ChatCommandText(identity.name);
  return RString((status.empty() ? name : name + " (" + status + ")").c_str());
}

// The common exit for the numbered commands, sent guaranteed. Mission votes go through
// SendVoteMission, which has its own message type.
void NetworkClientEndpoint::SendNetworkCommand(int32_t type, const AutoArray<uint8_t> &content) {
  NetworkCommandMessage message;
  message.type = type;
  message.content = content;
  SendMsgToServerGuaranteed(&message);
}

void NetworkClientEndpoint::SendVoteMission(const RString &mission, const RString &difficulty) {
  VoteMissionMessage message;
  message.name = mission;
  message.diff = difficulty;
  SendMsgToServerGuaranteed(&message);
}

void NetworkClientEndpoint::KickPlayer(int32_t player) {
  // Takes the player's network id, not the playerid shown in the list, and sends the same content
  // as "#kick" does.
  SendNetworkCommand(CNCKick, ChatCommandContent().Int(player).message.content);
}

// The value means what it does for "#lock" and "#unlock": 1 locks, 0 unlocks.
void NetworkClientEndpoint::SendCommandFlag(uint8_t value) {
  SendNetworkCommand(CNCLock, ChatCommandContent().Byte(value).message.content);
}

int32_t NetworkClientEndpoint::FindPlayerByText(const RString &text) const {
  const char *name = text.Data() ? text.Data() : "";
  // Names go first, over the whole list and ignoring case, so a player named "12" is found before
  // the one whose playerid is 12. If two names are equal, the earlier entry wins.
  for (const PlayerIdentity &identity : _identities)
    if (stricmp(identity.name.Data() ? identity.name.Data() : "", name) == 0) return identity.player;
  const int32_t number = CrtStrtol(name, nullptr, 10);
  for (const PlayerIdentity &identity : _identities)
    if (identity.playerid == number) return identity.player;
  // 1 stands for no player; callers must test for it before they send.
  return 1;
}

bool NetworkClientEndpoint::ProcessChatCommand(const RString &text) {
  const std::string line = ChatCommandText(text);
  // False leaves the line to the caller as ordinary chat. From here on the answer is true, even
  // for an unknown word or a command the player has no right to, so true does not mean that
  // something was sent.
  if (line.empty() || line[0] != '#') return false;
  const ChatCommandSplit command = ChatCommandSplitWord(line.substr(1));
  const std::string &argument = command.argument;
  NetworkManager *parent = GetParent();
  const bool host = parent && parent->HasServer();
  const bool master = _gameMaster;
  // Kick, lock and debug are open to the master and to the player whose program runs the server;
  // most other commands ask for the master alone.
  const bool masterOrHost = master || host;
  // Commands without arguments use the default, an empty content.
  auto send = [this](int32_t type, const ChatCommandContent &content = ChatCommandContent()) {
    SendNetworkCommand(type, content.message.content);
  };
  switch (ChatCommandCodeOf(command.word)) {
  case CCLogin: send(CNCLogin, ChatCommandContent().Text(argument)); break;
  case CCLogout:
    if (master) send(CNCLogout);
    break;
  case CCKick:
    if (masterOrHost) {
      // A name or number that matches nobody ends here silently.
      const int32_t player = FindPlayerByText(RString(argument.c_str()));
      if (player != 1) send(CNCKick, ChatCommandContent().Int(player));
    }
    break;
  case CCRestart:
    if (master) send(CNCRestart);
    break;
  case CCMission:
    // Mission first, then difficulty. An index outside the difficulty names sends an empty second
    // text, so the field count stays the same.
    if (master) send(CNCMission, ChatCommandContent().Text(argument).Text(ChatCommandText(ChatCommandDifficultyName())));
    break;
  case CCMissions:
    if (master) send(CNCMissions);
    break;
  case CCShutdown:
    if (master) send(CNCShutdown);
    break;
  case CCReassign:
    if (master) send(CNCReassign);
    break;
  case CCMonitor:
    if (master) {
      // A decimal number in the C form whatever the user's locale; text that
      // is none reads as 0.
      const float interval = argument.empty() ? 10.0f : float(CrtStrtod(argument.c_str(), nullptr));
      send(CNCMonitor, ChatCommandContent().Float(interval));
    }
    break;
  case CCUserList: {
    // A master who got the rights by vote sees no ids, unless this program also hosts the server.
    const bool withIds = (master && !_gameMasterVoted) || host;
    for (const PlayerIdentity &identity : _identities) {
      // The number in front is the playerid, which FindPlayerByText accepts: an entry starting "3:
      // " can be named as "#kick 3".
      std::string entry = std::to_string(identity.playerid) + ": " + ChatCommandText(GetPlayerDisplayText(identity));
      if (withIds) entry += " (id = " + ChatCommandText(identity.id) + ")";
      GChatList().AddMessage(CCGlobal, nullptr, RString(entry.c_str()), false, true);
    }
    break;
  }
  case CCVote: {
    // The argument is split once more: "#vote kick Bob" gives the word "kick" and the argument
    // "Bob". Votes need no rights here.
    const ChatCommandSplit vote = ChatCommandSplitWord(argument);
    switch (ChatCommandCodeOf(vote.word)) {
    case CCKick:
    case CCAdmin: {
      const int32_t player = FindPlayerByText(RString(vote.argument.c_str()));
      // The first value names what is voted on. 3 equals CNCKick, as the 4, 6 and 8 below equal
      // the codes of their own commands; 14 has no name in the enumeration.
      const int32_t subject = ChatCommandCodeOf(vote.word) == CCKick ? 3 : 14;
      if (player != 1) send(CNCVote, ChatCommandContent().Int(subject).Int(player));
      break;
    }
    case CCRestart: send(CNCVote, ChatCommandContent().Int(4)); break;
    case CCMission: {
      std::string name = vote.argument;
      // Lowers A to Z alone, whatever the locale; other bytes of the name pass unchanged.
      // "#mission" sends its name as typed.
      for (char &c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      SendVoteMission(RString(name.c_str()), ChatCommandDifficultyName());
      break;
    }
    case CCMissions: send(CNCVote, ChatCommandContent().Int(6)); break;
    case CCReassign: send(CNCVote, ChatCommandContent().Int(8)); break;
    default: break;
    }
    break;
  }
  case CCInit:
    if (master) send(CNCInit);
    break;
  case CCDebug:
    if (masterOrHost) send(CNCDebug, ChatCommandContent().Text(argument));
    break;
  case CCExec:
    if (master) send(CNCExec, ChatCommandContent().Text(argument));
    break;
  case CCLock:
  case CCUnlock:
    // One network command serves both words, and the byte tells them apart.
    if (masterOrHost) send(CNCLock, ChatCommandContent().Byte(ChatCommandCodeOf(command.word) == CCLock ? 1 : 0));
    break;
  case CCBEServer:
    if (master) send(CNCService, ChatCommandContent().Text(argument));
    break;
  default: break;
  }
  return true;
}
