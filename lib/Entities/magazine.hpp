#pragma once
// Magazines in the world: a counted reference to the type, the rounds left,
// the reload timers of the weapon they are loaded in and a network identity
// {creator, id}; their save-game form and their network message (type 110).
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Network/networkMessage.hpp"

namespace MagazineSource {
// Source position of the magazine's assertion on a message of another
// class.
constexpr const char *File = "Lib/weapons";
constexpr int TransferLine = 2281;
constexpr const char *TransferExpression = "dynamic_cast<NetworkMessageMagazine *>(ctx.GetMsg())";
} // namespace MagazineSource

// The data of message type 110: one magazine.
class NetworkMessageMagazine : public NetworkMessage {
public:
  RString type;
  int32_t ammo = 0;
  int32_t burstLeft = 0;
  float reload = 0;
  float reloadDuration = 0;
  float reloadMagazine = 0;
  float reloadMagazineTotal = 0;
  int32_t creator = 0;
  int32_t id = 0;

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTMagazine; }
  // Saved nested in the cargo messages: "type" and the items in "MsgBody".
  bool CanBeSaved() const override { return true; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return SerializeNetworkMessageData(ar, NMTMagazine, *this); }
};

class Magazine : public RefCount, public SerializeClass {
public:
  // Holds the type (may be null) with one shape user on it; no rounds,
  // timers at rest (a reload of 1 s), the local player as creator (0
  // without a session) and the world's next magazine number (0 without a
  // world), which moves the world's counter on.
  explicit Magazine(MagazineType *type);
  ~Magazine() override;
  Magazine(const Magazine &) = delete;
  Magazine &operator=(const Magazine &) = delete;

  MagazineType *GetType() const { return _type.GetRef(); }
  // The rounds left. The count is kept masked in memory; these are the only
  // ways to it.
  int GetAmmo() const { return int(_ammoMasked ^ AmmoMask); }
  void SetAmmo(int ammo) { _ammoMasked = uint32_t(ammo) ^ AmmoMask; }
  // The word that holds the count, for checks that it is masked.
  uint32_t GetAmmoWord() const { return _ammoMasked; }

  // Every member with minimum version 1; saving writes "type" and omits the
  // values equal to their defaults. Archives whose version has 1 in its
  // upper 16 bits (object status) hold neither "creator" nor "id".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // A magazine made from an archive: "type" read (none when it cannot be),
  // a non-empty name asked from the magazine type bank, "" giving a
  // magazine without a type. The archive then transfers its members.
  static Ref<Magazine> CreateObject(ParamArchive &ar);

  // The format of message type 110 and its binding to the data class.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // Sending fills every item; receiving sets every member but the type,
  // which was chosen when the magazine was made. A context of another data
  // class is asserted and nothing is transferred (TMBadMessage).
  int32_t TransferMsg(NetworkMessageContext &context);
  // A magazine made from a received message: its "type" item names the type
  // (none when empty), then the message fills it. The name comes from a
  // peer: one that has no class in "CfgMagazines" also gives no type, and
  // the type bank gains no record for it. Null for a message of another
  // data class (asserted) or one that fails to transfer.
  static Ref<Magazine> CreateFromMessage(NetworkMessageContext &context);
  // Moves the magazine through the nested message item (type 110) of the
  // name; a received one is made by CreateFromMessage. The replacing form
  // (replace true) always makes a new magazine, the updating form keeps and
  // fills the one the holder has (NetworkMessageContext::TransferOwned).
  static TMError TransferNested(NetworkMessageContext &context, const char *name, Ref<Magazine> &magazine,
                                bool replace);

  // Shots left in the running burst.
  int32_t _burstLeft = 0;
  // The reload timer of the next shot and the length of that reload.
  float _reload = 0;
  float _reloadDuration = 1;
  // The magazine change timer and the length of the running change.
  float _reloadMagazine = 0;
  float _reloadMagazineTotal = 0;
  // The network creator and the number within that creator.
  int32_t _creator = 0;
  int32_t _id = 0;
  // The number of the weapon step that counted this magazine down last
  // (0: none yet); a second slot meeting it within one step holds a
  // duplicate.
  uint64_t _stepMark = 0;

private:
  static constexpr uint32_t AmmoMask = 0x5A3C96E1u;
  Ref<MagazineType> _type;
  uint32_t _ammoMasked = AmmoMask;
};
