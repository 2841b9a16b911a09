/*
 * Moves lasting network messages and the ids inside them between memory and a save-game archive.
 * SerializeNetworkMessageRef opens the named subclass through NetMsgArchiveMember, which on the
 * first loading pass reads the type and makes the object, then lets the message transfer itself.
 * SerializeNetworkMessageData walks the items of the type's format and hands each to
 * SerializeNetworkItem by data type; a nested message item leads back to
 * SerializeNetworkMessageRef, so the path is recursive and a per-thread level counter bounds it.
 * Loading runs in passes: objects and ids are set in the first, and later ones work on what it
 * left.
 */
#include "lib/Network/networkMessageArchive.hpp"

#include <memory>
#include <type_traits>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"

// Rows are found by type, so their order carries no meaning. The longest row has four keys and the
// slots left out are null, which keeps the closing null; a row with five keys would lose it.
// SerializeNetworkMessageData names its entries by the format's items, not by these keys.
const NetworkSavedBody NetworkSavedBodies[20] = {
    {NMTPublicVariable, {"name", "value"}},
    {NMTObjectSetVariable, {"object", "name", "value"}},
    {NMTGroupSetVariable, {"group", "name", "value"}},
    {NMTAskForAnimationPhase, {"vehicle", "animation", "phase"}},
    {NMTAddWeaponCargo, {"vehicle", "weapon"}},
    {NMTRemoveWeaponCargo, {"vehicle", "weapon"}},
    {NMTAddMagazineCargo, {"vehicle", "magazine"}},
    {NMTRemoveMagazineCargo, {"vehicle", "type", "ammo"}},
    {NMTAskForAirportSetSide, {"airportId", "side"}},
    {NMTVehicleInit, {"vehicle", "init"}},
    {NMTWaypointsCopy, {"to", "from"}},
    {NMTWaypointCreate, {"group", "index", "waypoint"}},
    {NMTWaypointUpdate, {"group", "index", "waypoint"}},
    {NMTWaypointDelete, {"group", "index", "waypoint"}},
    {NMTHCSetGroup, {"unit", "group", "team", "name"}},
    {NMTHCRemoveGroup, {"unit", "group"}},
    {NMTHCClearGroups, {"unit"}},
    {NMTGroupSetUnconsciousLeader, {"unit", "group"}},
    {NMTGroupSelectLeader, {"unit", "group"}},
    {NMTStaticObjectDestructed, {"object", "now"}},
};

const NetworkSavedBody *FindNetworkSavedBody(int32_t type) {
  for (const NetworkSavedBody &body : NetworkSavedBodies)
    if (body.type == type) return &body;
  return nullptr;
}

bool IsSaveableNetworkMessageType(int32_t type) {
  return FindNetworkSavedBody(type) || type == NMTMagazine || type == NMTWaypoint || type == NMTEffects;
}

// Save games of the version range 0x10000 to 0x1FFFF are of an older
// format that kept no network ids: references are neither written nor read
// there, whatever the member's minimum version.
bool IsNetworkIdFreeArchive(const ParamArchive &ar) { return (ar.GetArVersion() & 0xFFFF0000) == 0x10000; }

LSError SerializeNetworkIdRef(ParamArchive &ar, const char *name, NetworkId &id, int32_t minVersion) {
  // Both cases count as success and leave the id untouched, so a caller that needs a defined value
  // must set it before the call.
  if (IsNetworkIdFreeArchive(ar) || ar.GetArVersion() < minVersion) return LSOK;
  ParamArchive arRef;
  if (ar.IsSaving()) {
    // No id, and the ids of static objects, which the map gives again.
    if (id.creator == 0 || id.creator == 1) return LSOK;
    if (!ar.OpenSubclass(name, arRef, true)) {
      ar.OnError(ar.NoEntryError(), name);
      return ar.NoEntryError();
    }
  } else if (ar.GetPass() != 1 || !ar.OpenSubclass(name, arRef)) {
    return LSOK;
  }
  // The parts go through locals, so a load that reads "creator" but fails on "id" leaves the
  // caller's id whole instead of half replaced.
  int32_t creator = id.creator, number = id.id;
  LSError result = arRef.Serialize("creator", creator, minVersion, 0);
  if (result != LSOK) {
    ReportFailedStatement("ar.Serialize(\"creator\", creator, minVersion, 0)");
  } else if ((result = arRef.Serialize("id", number, minVersion, 0)) != LSOK) {
    ReportFailedStatement("ar.Serialize(\"id\", id, minVersion, 0)");
  }
  // Reached after a failure as well, so an opened subclass is closed on each path.
  ar.CloseSubclass(arRef);
  if (result == LSOK && ar.IsLoading()) id = NetworkId{creator, number};
  return result;
}

namespace {

// The depth of the message subclass being transferred on this thread.
thread_local int NetMsgArchiveLevel = 0;

// Raises the level for one block and lowers it on each way out, early returns included. A copy
// would lower the count without having raised it, hence the deleted copy operations.
struct NetMsgArchiveLevelScope {
  NetMsgArchiveLevelScope() { ++NetMsgArchiveLevel; }
  ~NetMsgArchiveLevelScope() { --NetMsgArchiveLevel; }
  NetMsgArchiveLevelScope(const NetMsgArchiveLevelScope &) = delete;
  NetMsgArchiveLevelScope &operator=(const NetMsgArchiveLevelScope &) = delete;
};

// The shared steps of both member forms. current is the member's message;
// the first loading pass sets renew and leaves in made the message the
// member is to hold (null for none).
LSError NetMsgArchiveMember(ParamArchive &ar, const char *name, NetworkMessage *current, bool &renew,
                            std::unique_ptr<NetworkMessage> &made, int32_t &madeType, int32_t minVersion) {
  renew = false;
  // renew is still false here, so an archive below the minimum version leaves the member as it is,
  // while a missing entry further down sets it to null.
  if (ar.GetArVersion() < minVersion) return LSOK;
  const bool firstLoad = ar.IsLoading() && ar.GetPass() == 1;
  // A null message writes nothing when saving; on a later loading pass it means the first pass
  // made none.
  if (!firstLoad && !current) return LSOK;
  if (firstLoad && !ar.HasMember(name)) {
    renew = true;
    return LSOK;
  }
  // The level counts the message subclasses already open: with a depth of 8 the eighth is entered
  // at level 7 and a ninth is refused at level 8. On the first pass renew is set with nothing
  // made, so the refused member ends up null.
  if (NetMsgArchiveLevel >= NetworkMessageArchiveDepth) {
    renew = firstLoad;
    ar.OnError(ar.NoEntryError(), name);
    return ar.NoEntryError();
  }
  ParamArchive arRef;
  if (!ar.OpenSubclass(name, arRef, ar.IsSaving())) {
    renew = firstLoad;
    ar.OnError(ar.NoEntryError(), name);
    return ar.NoEntryError();
  }
  // Must live until the return: message->Serialize below can come back here for nested members,
  // and they have to see the raised level.
  NetMsgArchiveLevelScope level;
  NetworkMessage *message = current;
  if (firstLoad) {
    // Set before the body is read, so the callers take over the new message even when its
    // Serialize then fails.
    renew = true;
    int32_t type = -1;
    // Only a class that can be saved is made: any other would keep the
    // members its constructor left and go to every player who joins.
    if (arRef.HasMember("type") && arRef.Serialize("type", type, 1) == LSOK) {
      made = CreateNetworkMessage(type);
      if (made && !made->CanBeSaved()) made.reset();
    } else {
      // A missing or unreadable type counts as no message, so its error is cleared and the member
      // becomes null with LSOK.
      arRef.CancelError();
    }
    madeType = type;
    message = made.get();
    if (!message) {
      ar.CloseSubclass(arRef);
      return LSOK;
    }
  }
  // In later loading passes this is the message the first pass made, so it is loaded further, not
  // replaced.
  const LSError result = message->Serialize(arRef);
  ar.CloseSubclass(arRef);
  if (result != LSOK) ReportFailedStatement("value->Serialize(arRef)");
  return result;
}

} // namespace

LSError SerializeNetworkMessageRef(ParamArchive &ar, const char *name, Ref<NetworkMessage> &message,
                                   int32_t minVersion) {
  bool renew = false;
  std::unique_ptr<NetworkMessage> made;
  int32_t type = -1;
  const LSError result = NetMsgArchiveMember(ar, name, message.GetRef(), renew, made, type, minVersion);
  // release() hands the object to the counted reference; without it the unique_ptr would delete
  // the message at the end of this function.
  if (renew) message = made.release();
  return result;
}

LSError SerializeNetworkMessageRef(ParamArchive &ar, const char *name, NetworkNestedMessage &message,
                                   int32_t minVersion) {
  bool renew = false;
  std::unique_ptr<NetworkMessage> made;
  int32_t type = -1;
  const LSError result = NetMsgArchiveMember(ar, name, message.message.get(), renew, made, type, minVersion);
  if (renew) {
    // When nothing was made the old type stays, although the message itself becomes null.
    if (made) message.type = type;
    message.message = std::shared_ptr<NetworkMessage>(made.release());
  }
  return result;
}

// ---- message bodies ----

namespace {

void RefuseNetworkMessageArchive() {
  FailedCheck(NetworkMessageSerializeCheckFile, NetworkMessageSerializeCheckLine, NetworkMessageNotSerializable);
}

// One bound item of a message through the archive, by its data type.
LSError SerializeNetworkItem(ParamArchive &ar, const NetworkFormatItem &item, void *member) {
  static_assert(std::is_same_v<int, int32_t>, "the archive's arrays hold 32-bit integers");
  const char *name = item.name.Data();
  switch (item.type) {
  case NDTBool: return ar.Serialize(name, *static_cast<bool *>(member), 1);
  case NDTInteger: return ar.Serialize(name, *static_cast<int32_t *>(member), 1);
  case NDTFloat: return ar.Serialize(name, *static_cast<float *>(member), 1);
  case NDTString: return ar.Serialize(name, *static_cast<RString *>(member), 1);
  case NDTIntArray: return ar.SerializeArray(name, *static_cast<AutoArray<int32_t> *>(member), 1);
  case NDTFloatArray: return ar.SerializeArray(name, *static_cast<AutoArray<float> *>(member), 1);
  case NDTVector: return Serialize(ar, name, *static_cast<Vector3P *>(member), 1);
  case NDTStringArray: return ar.SerializeArray(name, *static_cast<AutoArray<RString> *>(member), 1);
  case NDTRef: return SerializeNetworkIdRef(ar, name, *static_cast<NetworkId *>(member), 1);
  case NDTObject:
  case NDTObjectOrNull: return SerializeNetworkMessageRef(ar, name, *static_cast<NetworkNestedMessage *>(member), 1);
  default: break;
  }
  ar.OnError(LSStructure, name);
  return LSStructure;
}

} // namespace

// The default for classes without a transfer of their own: the refusal is reported, but LSOK lets
// the rest of the archive go on.
LSError NetworkMessage::Serialize(ParamArchive &) {
  RefuseNetworkMessageArchive();
  return LSOK;
}

// An unknown type is an error of the archive, while a message that cannot be saved is only
// reported and skipped with LSOK, before anything is written for it.
LSError SerializeNetworkMessageData(ParamArchive &ar, int32_t type, NetworkMessage &message) {
  const NetworkMessageFormat *format = GetNetworkMessageFormat(type);
  if (!format || !HasNetworkMessageClass(type)) {
    ar.OnError(LSStructure, "type");
    return LSStructure;
  }
  if (!message.CanBeSaved()) {
    RefuseNetworkMessageArchive();
    return LSOK;
  }
  // Only written here: on loading, NetMsgArchiveMember has already read the type, since it needs
  // it to choose the class.
  if (ar.IsSaving()) (void)ar.Serialize("type", type, 1);
  ParamArchive body;
  if (!ar.OpenSubclass("MsgBody", body)) return LSOK;
  // Items are transferred in format order and fail one by one: an error is cleared and the next
  // item still gets its turn, so the result is LSOK however many were lost. Items without a member
  // accessor are passed over.
  for (int i = 0; i < format->Size(); ++i) {
    const NetworkFormatItem &item = (*format)[i];
    void *member = item.member ? item.member(message) : nullptr;
    // A key an older or edited save lacks leaves its member as it was.
    if (member && SerializeNetworkItem(body, item, member) != LSOK) body.CancelError();
  }
  ar.CloseSubclass(body);
  return LSOK;
}

// ---- named script code ----

LSError NetworkCodeEntry::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("name", name, 1));
  if (ar.IsSaving()) {
    PAR_CHECK(ar.SerializeObject("code", value, 1));
    return LSOK;
  }
  // The first pass starts from an empty value so that nothing held before the load survives; later
  // passes continue from what the first one kept.
  GameValue loaded = ar.GetPass() == 1 ? GameValue() : value;
  PAR_CHECK(ar.SerializeObject("code", loaded, 1));
  // Only code is taken: anything else saved under the name is dropped.
  value = loaded.GetType() == GameCode ? loaded : GameValue();
  return LSOK;
}
