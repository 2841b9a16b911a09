#pragma once
// The base of the network endpoints (client and server): the operations the
// message layer reaches an endpoint through, and the encoding of whole
// messages and bundles into bytes and back. The base answers as a server:
// the format of a message type is the format table's entry.
//
// Wire form of one message: the type in unsigned groups, the time as 4 raw
// bytes, then every item of the type's format in format order. A bundle
// (type 3) carries its time, the count of messages, then per message its
// type and items (no time of its own).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Es/Containers/array.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Network/incomingFiles.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkMessageRaw.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkUpdateInfo.hpp"
#include "lib/Network/playerRole.hpp"

// The send flags handed to the session transport: guaranteed delivery; a
// queued message sent by itself rather than in a bundle; a message above
// the payload limit (set with NMFGuaranteed).
constexpr int32_t NMFGuaranteed = 1;
constexpr int32_t NMFSentAlone = 4;
constexpr int32_t NMFOversize = 8;

// The largest datagram, and the largest single message sent without
// guaranteed delivery (the datagram less the transport's own header).
constexpr int NetworkDatagramLimit = 1490;
constexpr int NetworkPayloadLimit = NetworkDatagramLimit - 52;

// Received formats may nest a message in itself; a decode that goes deeper
// than this many nested messages fails.
constexpr int NetworkNestingLimit = 16;

// One message waiting to be sent: its type and the data object. An update
// the server's bookkeeping queued for one player also carries the records
// it belongs to (the object, the player's copy and the class's update
// info), kept per item because one message object is queued for many
// players.
struct NetworkQueuedMessage {
  NetworkQueuedMessage() = default;
  NetworkQueuedMessage(int32_t type, Ref<NetworkMessage> message) : type(type), message(std::move(message)) {}
  int32_t type = 0;
  Ref<NetworkMessage> message;
  Ref<NetworkObjectInfo> objectInfo;
  Ref<NetworkPlayerObjectInfo> playerObjectInfo;
  NetworkUpdateInfo *updateInfo = nullptr;
  // A client's update names the local object record by its id and class
  // (-1 for none), found again when the queue is flushed.
  NetworkId localObject;
  int32_t localClass = -1;
};

// One received message whose handling waits for the endpoint's next update.
struct NetworkDeferredMessage {
  int32_t from = 0;
  int32_t type = 0;
  Ref<NetworkMessage> message;
};

// The answer of a send the transport refused (E_FAIL).
constexpr int32_t NetworkSendFailed = int32_t(0x80004005u);

class NetworkManager;
class TransferFileMessage;

// The segments of one file as they are sent, in order.
using FileSegmentList = std::vector<std::unique_ptr<TransferFileMessage>>;

class NetworkComponent : public INetworkComponent {
public:
  // An endpoint of the network manager that owns it (none for an endpoint
  // by itself), with no deferred message.
  explicit NetworkComponent(NetworkManager *parent = nullptr) : _parent(parent) {}
  NetworkComponent(const NetworkComponent &) = delete;
  NetworkComponent &operator=(const NetworkComponent &) = delete;
  ~NetworkComponent() override = default;

  // The format this endpoint encodes and decodes a message type with: the
  // table's entry for 0 to NMTN - 1, none for other codes. The twin for an
  // endpoint that may change answers what the constant one answers, so an
  // endpoint overrides the constant one only.
  const NetworkMessageFormat *GetFormat(int32_t type) const override;
  const NetworkMessageFormat *GetFormat(int32_t type) override {
    return static_cast<const NetworkComponent *>(this)->GetFormat(type);
  }
  // Whether the data object is of the data class the receive entry makes
  // for the type (the class that answers the type code, or the one of a
  // class that answers none); false for null.
  static bool IsOfDataClass(const NetworkMessage *message, int32_t type);
  // The network manager that owns the endpoint; null for none.
  NetworkManager *GetParent() const { return _parent; }
  // The network object of an id; the base knows none.
  NetworkObject *GetObject(const NetworkId &id) const override { return nullptr; }
  // The handler of every received message (and of every deferred one).
  virtual void OnMessage(int32_t from, NetworkMessage *message, int32_t type) {}
  // Whether the player is a bot client; never in the base.
  virtual bool IsBotClient(int32_t player) const { return false; }
  // The per-frame diagnostics the manager runs after drawing the
  // connection indicator; nothing in the base.
  virtual void UpdateDiagnostics() {}

  // The session's players and the mission's roles as this endpoint knows
  // them, in list order.
  AutoArray<PlayerIdentity> &GetIdentities() { return _identities; }
  const AutoArray<PlayerIdentity> &GetIdentities() const { return _identities; }
  AutoArray<PlayerRole> &GetRoles() { return _roles; }
  const AutoArray<PlayerRole> &GetRoles() const { return _roles; }
  // The first identity of the player id; null when none has it.
  const PlayerIdentity *FindIdentity(int32_t player) const;
  // The first role the player id holds; null when it holds none.
  const PlayerRole *FindPlayerRole(int32_t player) const;
  // The role at the index; null outside 0 to the role count - 1.
  const PlayerRole *GetRole(int index) const;
  // The player id of this endpoint's own player.
  int32_t GetOwnPlayer() const { return _ownPlayer; }
  void SetOwnPlayer(int32_t player) { _ownPlayer = player; }
  // The connection quality (0 good, 1 poor, 2 bad; a client measures it)
  // and the desynchronisation level (0 none, 1 low, 2 high).
  int32_t GetConnectionQuality() const { return _connectionQuality; }
  void SetConnectionQuality(int32_t quality) { _connectionQuality = quality; }
  int32_t GetDesyncLevel() const { return _desyncLevel; }
  void SetDesyncLevel(int32_t level) { _desyncLevel = level; }

  // Sends an object to a player: its create message (GetNMType(NMCCreate))
  // is made with the current time, filled by the object's transfer and
  // handed to SendNetworkMessage, whose answer is the result. -1 for a null
  // object, a type without a data class, or a failed transfer.
  virtual int32_t SendObjectMessage(int32_t to, NetworkSimpleObject *object, int32_t flags);
  // Decodes a received block: one message, or a bundle (type 3) whose
  // members take the bundle's time. Each decoded message goes to
  // OnMessage. A type without a format drops the message (the rest of a
  // bundle); a bundle ends at the first type code or message that cannot
  // be read. Bytes left over are written to the network log, except after
  // a type without a format, which drops the rest silently.
  void ReceiveRawMessage(int32_t from, NetworkMessageRaw &raw);
  // Defers a received message to the next DispatchQueuedMessages.
  void DeferMessage(int32_t from, NetworkMessage *message, int32_t type);
  // Hands every deferred message to OnMessage in order (also those the
  // handler defers meanwhile), then empties the queue.
  void DispatchQueuedMessages();
  int DeferredCount() const { return _deferred.Size(); }

  // The per-frame update: the next network log line is preceded by the
  // simulation time.
  virtual void Update() { _logTimePending = true; }
  // Writes a line of the network log (a debug line); the first after an
  // update is preceded by "Network simulation, time = %.3f" with the game
  // time in seconds.
  void NetworkLog(const char *format, ...) ES_PRINTF_FORMAT(2, 3);

  // Encodes one message and sends it to the player; the message id, or -1
  // when the type has no format or the send failed. The encoded size is
  // stored in the message. A message above the payload limit is sent
  // guaranteed (flags NMFGuaranteed | NMFOversize added) unless it was.
  int32_t EncodeMessage(int32_t to, NetworkMessage &message, int32_t type, int32_t flags);
  // Sends the entries first to last - 1 of the queue: one entry by itself
  // (flag NMFSentAlone added), more as one bundle with the current time.
  // An entry whose type has no format is left out; -1 when none is left.
  int32_t EncodeMessages(int32_t to, const AutoArray<NetworkQueuedMessage> &queue, int first, int last,
                         int32_t flags);
  // Writes every item of the format: the bound member of the message, or
  // the item's default for an unbound item (and for every item when the
  // message is null).
  void EncodeItems(NetworkMessageRaw &raw, NetworkMessage *message, const NetworkMessageFormat &format);
  // Writes one value of the item's data type (the value is a member of
  // that type); false when the compression or the data type is refused.
  bool EncodeItem(NetworkMessageRaw &raw, const NetworkMessage *message, const void *value,
                  const NetworkFormatItem &item);

  // Decodes the items of the format from the reader into the message (a
  // fresh data object of the type). False when an item is bound outside
  // the data class, has a bad data type, or its array count, nested
  // message or generic value cannot be read; a single value that cannot be
  // read is reported and skipped (the member keeps what it had).
  bool DecodeMessage(NetworkMessage &message, NetworkMessageRaw &raw, const NetworkMessageFormat &format,
                     int32_t type);
  bool DecodeItem(NetworkMessageRaw &raw, NetworkMessage &message, void *value, const NetworkFormatItem &item);

  // Copies every bound item of the format from the source to the
  // destination (two data objects of one type); nested messages are new
  // objects, null ones stay null.
  void CopyMessage(NetworkMessage &destination, const NetworkMessage &source, const NetworkMessageFormat &format);
  // The number of bytes EncodeMessage writes for the message; -1 when the
  // type has no format. The bundle type is refused (it is no message).
  int CalculateMessageSize(const NetworkMessage &message, int32_t type);

  // Hands an encoded buffer to the transport and counts it ("netSN" the
  // buffers, "netSS" their bytes); the message id, or -1 when the send
  // failed (reported with the recipient's name). At level 2 or more the
  // result is written to the network log.
  int32_t SendRawMsg(int32_t to, NetworkMessageRaw &raw, int32_t flags, int level = 0);
  // The transport's send of the bytes; false when refused. The base has no
  // transport.
  virtual bool SendMsg(int32_t to, NetworkMessageRaw &raw, int32_t &messageId, int32_t flags) { return false; }
  // The send of one message object: it is put into the recipient's
  // guaranteed queue under NMFGuaranteed, else into the other one; 1 when
  // queued, -1 when not.
  virtual int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags);
  virtual bool EnqueueMsg(int32_t to, NetworkMessage *message, int32_t type) { return false; }
  virtual bool EnqueueMsgNonGuaranteed(int32_t to, NetworkMessage *message, int32_t type) { return false; }

  // The step before a received message of type 4 or more is decoded; the
  // server's does nothing.
  virtual void InitMessageDefaults(NetworkMessage &message, int32_t type) {}
  // The name of a player of the session; null when the id is no player's.
  virtual const char *FindPlayerName(int32_t player) const { return nullptr; }
  // The time in milliseconds a bundle is stamped with.
  virtual int32_t CurrentTimeMs() const;
  // A new data object of the type, as the decoder and the copy make them.
  virtual std::unique_ptr<NetworkMessage> CreateMessage(int32_t type) const;

  // Stores one received segment of a file (types 20, 22, 23): 0 while the
  // file is incomplete (or the segment was dropped, with a log line), 1 when
  // the segment completed it and it was stored (the path "." in
  // NetworkMemoryFileBuffer, any other path as a file), -1 when it was
  // complete but could not be written. The entry leaves the list once the
  // file is complete.
  int ReceiveFileSegment(const TransferFileMessage &segment);
  IncomingFileList &GetIncomingFiles() { return _incomingFiles; }
  const IncomingFileList &GetIncomingFiles() const { return _incomingFiles; }

  // Replaces the list by the segments of the source file sent to the
  // destination path (462 bytes each); none for a file that cannot be read
  // or is empty.
  void PrepareFileSegments(FileSegmentList &segments, const RString &destination, const char *source);
  // Sends every segment of the source file to the player at once, each
  // guaranteed (send flags 1) as a TransferFile message.
  void SendFile(int32_t to, const RString &destination, const char *source);
  // Send the named player's custom face ("face.paa", else "face.jpg") or
  // its sound files (every plain file of its "sound" folder) from the
  // session's temporary folder to the player; the server machine's own
  // player gets copies at the resolved destinations instead.
  void SendFace(int32_t to, const RString &name);
  void SendSounds(int32_t to, const RString &name);
  // SendFile, or for a bot client a copy of the source at the resolved
  // destination (its folders created).
  void SendOrCopyFile(int32_t to, const RString &destination, const char *source);

protected:
  AutoArray<PlayerIdentity> _identities;
  AutoArray<PlayerRole> _roles;
  int32_t _ownPlayer = 0;
  int32_t _connectionQuality = 0;
  int32_t _desyncLevel = 0;

private:
  // The type, the time and the items of one message, into a buffer with
  // room for an ordinary message.
  void WriteMessage(NetworkMessageRaw &raw, NetworkMessage &message, int32_t type, const NetworkMessageFormat &format);
  bool DecodeItems(NetworkMessage &message, NetworkMessageRaw &raw, const NetworkMessageFormat &format,
                   int32_t type);
  bool DecodeNested(NetworkMessageRaw &raw, const NetworkMessage &outer, NetworkNestedMessage &nested,
                    int32_t nestedType);
  bool EncodeNested(NetworkMessageRaw &raw, const NetworkMessage *outer, NetworkMessage *nested, int32_t nestedType);
  bool EncodeGeneric(NetworkMessageRaw &raw, const NetworkMessage *message, const NetworkFormatSpecs &value,
                     const NetworkFormatItem &item);
  bool DecodeGeneric(NetworkMessageRaw &raw, NetworkMessage &message, NetworkFormatSpecs &value,
                     const NetworkFormatItem &item);
  // Decodes the items of one received message of the type into a new data
  // object and hands it to OnMessage: Read also when the type has no data
  // class (nothing to read), Broken when decoding failed, NoFormat when the
  // type has no format.
  enum class ReceiveResult { Read, Broken, NoFormat };
  ReceiveResult ReceiveOne(int32_t from, NetworkMessageRaw &raw, int32_t type, int32_t time);
  NetworkManager *_parent = nullptr;
  int _decodeDepth = 0;
  int _encodeDepth = 0;
  AutoArray<NetworkDeferredMessage> _deferred;
  IncomingFileList _incomingFiles;
  bool _logTimePending = false;
};
