#pragma once
// The messages that carry script variables and conversation: a public
// variable (10), a variable of a team member (11), of an object (221) and
// of a group (225), a knowledge-base reaction with its arguments as public
// variables (220), and the three chat forms, typed text (12), radio
// sentence (13) and radio sound (14).
//
// Every type is a data class bound to its format (message class create,
// none weighed by the update error); its message object is a row of the
// message object table, generated there or, for the object and group
// variables, here. A transfer into a data object of another class
// writes the check line of its own class and moves nothing. Values are the
// bytes of script values as a peer sent them: they are carried unchanged,
// and only the saved bodies of 10, 221 and 225 read them, through the
// script value codec (GetScriptValueCodec).
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Objects/object.hpp"

// Said once when a saved variable's bytes do not read as a script value:
// the body is written without "value", and a reload gives the variable no
// value (nil).
constexpr const char *VariableValueNotSavedFormat = "Variable %s: its value cannot be read and is not saved";

// ---- variables ----

// 10: "name" and "value" (the bytes of the value).
class NetworkMessagePublicVariable : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTPublicVariable; }
  size_t GetSize() const override { return sizeof(*this); }
  bool CanBeSaved() const override { return true; }
  // "type", then "MsgBody" with "name" and "value" as a script value.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  RString name;
  AutoArray<uint8_t> value;
};

// 11: "id" and "creator" (the team member's network id, the id first, both
// small unsigned), "name" and "value".
class NetworkMessageTeamMemberSetVariable : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTTeamMemberSetVariable; }
  size_t GetSize() const override { return sizeof(*this); }

  int32_t id = 0;
  int32_t creator = 0;
  RString name;
  AutoArray<uint8_t> value;
};

// 221: "object", "name" and "value".
class NetworkMessageObjectSetVariable : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTObjectSetVariable; }
  size_t GetSize() const override { return sizeof(*this); }
  bool CanBeSaved() const override { return true; }
  // "type", then "MsgBody" with "object", "name" and "value".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  NetworkId object;
  RString name;
  AutoArray<uint8_t> value;
};

// 225: "group", "name" and "value".
class NetworkMessageGroupSetVariable : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTGroupSetVariable; }
  size_t GetSize() const override { return sizeof(*this); }
  bool CanBeSaved() const override { return true; }
  // "type", then "MsgBody" with "group", "name" and "value".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  NetworkId group;
  RString name;
  AutoArray<uint8_t> value;
};

// 220: "from", "to" (the speaking and the addressed unit), "topic",
// "message" and "arguments" (nested public variables, type 10).
class NetworkMessageKBReact : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTKBReact; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId from;
  NetworkId to;
  RString topic;
  RString message;
  AutoArray<NetworkNestedMessage> arguments;
};

// The message objects of the object and group variables: a permanent link
// to the object or the group, the name and the value's bytes.
#define NETWORK_OBJECT_SET_VARIABLE_MEMBERS(M)                                                               \
  M(PermanentLink<Object>, object)                                                                           \
  NETWORK_PUBLIC_VARIABLE_MEMBERS(M)
NETWORK_MESSAGE_OBJECT_FILLED(ObjectSetVariable, ObjectSetVariableMessage, NETWORK_OBJECT_SET_VARIABLE_MEMBERS)
#define NETWORK_GROUP_SET_VARIABLE_MEMBERS(M)                                                                \
  M(PermanentLink<AIGroup>, group)                                                                           \
  NETWORK_PUBLIC_VARIABLE_MEMBERS(M)
NETWORK_MESSAGE_OBJECT_FILLED(GroupSetVariable, GroupSetVariableMessage, NETWORK_GROUP_SET_VARIABLE_MEMBERS)

// ---- chat ----

// The three items every chat form begins with: "channel" (signed groups),
// "sender" and "units". Not a type of its own: the three forms derive from
// it side by side, so that none passes for another.
class NetworkMessageChatHead : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  int32_t channel = 0;
  NetworkId sender;
  AutoArray<NetworkId> units;
};

// 12: the head, "name" (the sender's shown name) and "text".
class NetworkMessageChat : public NetworkMessageChatHead {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTChat; }
  size_t GetSize() const override { return sizeof(*this); }

  RString name;
  RString text;
};

// 13: the head, "text" and "sentence" (the words with the pause after each).
class NetworkMessageRadioChat : public NetworkMessageChatHead {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTRadioChat; }
  size_t GetSize() const override { return sizeof(*this); }

  RString text;
  AutoArray<SentenceWord> sentence;
};

// 14: the head, "senderName" and "wave" (the sound to play).
class NetworkMessageRadioChatWave : public NetworkMessageChatHead {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTRadioChatWave; }
  size_t GetSize() const override { return sizeof(*this); }

  RString senderName;
  RString wave;
};
