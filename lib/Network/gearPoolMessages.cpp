// The formats, factory rows and transfers of the gear exchange and pool
// messages (149 to 161). Every value received comes from a peer: a data
// object of another class is refused after the check line with nothing
// moved, and a received magazine is made through the one receive path of
// nested magazines, which gives no type to a name the configuration lacks.
#include "lib/Network/gearPoolMessages.hpp"

#include "lib/Network/sessionMessages.hpp"

namespace {

// The lambda runs while the statics of this file are initialized, so all the types below are
// registered without a call from elsewhere. The bool only gives the lambda something to
// initialize; nothing reads it. A new type needs its row here as well as its CreateFormat and
// BindMembers.
[[maybe_unused]] const bool GearPoolMessagesRegistered = [] {
  RegisterNetworkMessageClass<NetworkMessageAskWeapon>(NMTAskWeapon, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageAskMagazine>(NMTAskMagazine, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageReplaceWeapon>(NMTReplaceWeapon, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageReplaceMagazine>(NMTReplaceMagazine, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageReturnWeapon>(NMTReturnWeapon, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageReturnMagazine>(NMTReturnMagazine, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageCancelTakeFlag>(NMTCancelTakeFlag, NMCCreate);
  // The second class is the one that declares CreateFormat and BindMembers:
  // NetworkMessagePoolAskWeapon adds only its type code and size. The row of NMTPoolReplaceWeapon
  // names the same class, which keeps the two formats identical.
  RegisterNetworkMessageClass<NetworkMessagePoolAskWeapon, NetworkMessagePoolWeapon>(NMTPoolAskWeapon, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessagePoolAskMagazine>(NMTPoolAskMagazine, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessagePoolReplaceWeapon, NetworkMessagePoolWeapon>(NMTPoolReplaceWeapon,
                                                                                         NMCCreate);
  RegisterNetworkMessageClass<NetworkMessagePoolReplaceMagazine>(NMTPoolReplaceMagazine, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessagePoolReturnWeapon>(NMTPoolReturnWeapon, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessagePoolReturnMagazine>(NMTPoolReturnMagazine, NMCCreate);
  // These last three types are registered here but have no entry in GearPoolMessageRoutes, so
  // FindGearPoolRoute gives null for them.
  RegisterNetworkMessageClass<NetworkMessageUpdateWeaponsInfo>(NMTUpdateWeaponsInfo, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageUpdateWeaponsPool>(NMTUpdateWeaponsPool, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageUpdateMagazinesPool>(NMTUpdateMagazinesPool, NMCCreate);
  return true;
}();

// The data object of the context when it is of the class Data; otherwise
// the check line naming the class, and null.
template <class Data>
bool GearPoolDataIs(NetworkMessageContext &context, const char *expression) {
  // Only the match counts. The typed pointer is dropped, because the transfers reach the items by
  // name through the context and not through the data object.
  return NetworkTransferData<Data>(context, SessionMessageCheckFile, SessionMessageCheckLine, expression) != nullptr;
}

// Expands to a return out of the calling function and expects its parameter to be called context.
// The class name is turned into text too, so the check line names the very class the transfer
// wanted. It has to stand before the first move, or members would change on a mismatch.
#define GEAR_POOL_CHECK(Data)                                                                                \
  if (!GearPoolDataIs<Data>(context, "dynamic_cast<" #Data " *>(ctx.GetNetworkMessage())")) return TMBadMessage;

// Moves one member by the given operation of the context; a failed move
// ends the transfer with its status.
#define GEAR_POOL_MOVE(operation, name, member)                                                              \
  if (const TMError e = context.operation(name, member); TransferFailed(e)) return e;

// The nested magazine in its replacing form: a received one is always a
// new object.
#define GEAR_POOL_MAGAZINE(member)                                                                           \
  if (const TMError e = Magazine::TransferNested(context, "magazine", member, true); TransferFailed(e)) return e;

// The unit of a pool message, the item between and the slot.
#define GEAR_POOL_UNIT_AND_SLOT(middle)                                                                      \
  GEAR_POOL_MOVE(Transfer, "creator", creator)                                                               \
  GEAR_POOL_MOVE(Transfer, "id", id)                                                                         \
  middle GEAR_POOL_MOVE(Transfer, "slot", slot)

// The one definition of a single nested magazine item, shared by the four formats that carry one.
// The default names the nested type and holds no message, which stands for no magazine.
void GearPoolAddNested(NetworkMessageFormat &format) {
  format.Add("magazine", NDTObject, NCTNone, NetworkNestedMessage{NMTMagazine, nullptr});
}

} // namespace

// A linear search through the 13 entries. The result points into the constant table, so it stays
// valid for the whole run and the caller must not free it. For example, 155 gives the entry with
// item "flag", while 162 runs past the end and gives null.
const GearPoolRouteEntry *FindGearPoolRoute(int32_t type) {
  for (const GearPoolRouteEntry &entry : GearPoolMessageRoutes)
    if (entry.type == type) return &entry;
  return nullptr;
}

// ---- formats ----

void NetworkMessageGearFromTo::CreateFormat(NetworkMessageFormat &format) {
  // The derived formats call this before adding their own items, so the two references come first
  // in each of them.
  format.Add("from", NDTRef, NCTNone, NetworkId{});
  format.Add("to", NDTRef, NCTNone, NetworkId{});
}

// The item name ties three places together: the Add in CreateFormat, the offset set here, and the
// move in TransferMsg. Renaming an item means changing all three.
void NetworkMessageGearFromTo::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("from", &NetworkMessageGearFromTo::from);
  format.SetItemOffset("to", &NetworkMessageGearFromTo::to);
}

// These functions are static, so this one hides the base version instead of extending it. Without
// the explicit base call the format would lack "from" and "to". The resulting order is from, to,
// weapon, slots, the same as in AskWeaponMessage::TransferMsg.
void NetworkMessageAskWeapon::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageGearFromTo::CreateFormat(format);
  format.Add("weapon", NDTString, NCTDefault, RString());
  format.Add("slots", NDTInteger, NCTSmallUnsigned, int32_t(0));
}

// The base call is needed here for the same reason: without it the inherited members would have no
// offset in this format.
void NetworkMessageAskWeapon::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageGearFromTo::BindMembers(format);
  format.SetItemOffset("weapon", &NetworkMessageAskWeapon::weapon);
  format.SetItemOffset("slots", &NetworkMessageAskWeapon::slots);
}

// Asking takes only the name of a magazine type. The magazine itself, with its state, travels in
// the answer, NetworkMessageReplaceMagazine.
void NetworkMessageAskMagazine::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageGearFromTo::CreateFormat(format);
  format.Add("type", NDTString, NCTDefault, RString());
}

void NetworkMessageAskMagazine::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageGearFromTo::BindMembers(format);
  format.SetItemOffset("type", &NetworkMessageAskMagazine::type);
}

// The items of the asking message without "slots".
void NetworkMessageReplaceWeapon::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageGearFromTo::CreateFormat(format);
  format.Add("weapon", NDTString, NCTDefault, RString());
}

void NetworkMessageReplaceWeapon::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageGearFromTo::BindMembers(format);
  format.SetItemOffset("weapon", &NetworkMessageReplaceWeapon::weapon);
}

void NetworkMessageReplaceMagazine::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageGearFromTo::CreateFormat(format);
  GearPoolAddNested(format);
  // Added after the nested magazine, in the order in which ReplaceMagazineMessage moves the two.
  format.Add("reload", NDTBool, NCTNone, false);
}

void NetworkMessageReplaceMagazine::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageGearFromTo::BindMembers(format);
  format.SetItemOffset("magazine", &NetworkMessageReplaceMagazine::magazine);
  format.SetItemOffset("reload", &NetworkMessageReplaceMagazine::reload);
}

void NetworkMessageReturnWeapon::CreateFormat(NetworkMessageFormat &format) {
  // This class derives from NetworkMessage directly, as a return has no taker, so it adds and
  // binds "from" itself.
  format.Add("from", NDTRef, NCTNone, NetworkId{});
  format.Add("weapon", NDTString, NCTDefault, RString());
}

void NetworkMessageReturnWeapon::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("from", &NetworkMessageReturnWeapon::from);
  format.SetItemOffset("weapon", &NetworkMessageReturnWeapon::weapon);
}

void NetworkMessageReturnMagazine::CreateFormat(NetworkMessageFormat &format) {
  format.Add("from", NDTRef, NCTNone, NetworkId{});
  GearPoolAddNested(format);
}

void NetworkMessageReturnMagazine::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("from", &NetworkMessageReturnMagazine::from);
  format.SetItemOffset("magazine", &NetworkMessageReturnMagazine::magazine);
}

void NetworkMessageCancelTakeFlag::CreateFormat(NetworkMessageFormat &format) {
  format.Add("flag", NDTRef, NCTNone, NetworkId{});
}

void NetworkMessageCancelTakeFlag::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("flag", &NetworkMessageCancelTakeFlag::flag);
}

// Leaves out "slot" on purpose, so that a derived format can put its own item between the id and
// the slot. Each format built on this one has to call AddSlot after its item.
void NetworkMessagePoolUnit::CreateFormat(NetworkMessageFormat &format) {
  format.Add("creator", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("id", NDTInteger, NCTSmallUnsigned, int32_t(0));
}

void NetworkMessagePoolUnit::AddSlot(NetworkMessageFormat &format) {
  format.Add("slot", NDTInteger, NCTSmallUnsigned, int32_t(0));
}

// Binds "slot" too, although CreateFormat of this class does not add it. The binding therefore
// relies on the derived format having called AddSlot.
void NetworkMessagePoolUnit::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("creator", &NetworkMessagePoolUnit::creator);
  format.SetItemOffset("id", &NetworkMessagePoolUnit::id);
  format.SetItemOffset("slot", &NetworkMessagePoolUnit::slot);
}

// Gives creator, id, weapon, slot, the order GEAR_POOL_UNIT_AND_SLOT moves them in.
void NetworkMessagePoolWeapon::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessagePoolUnit::CreateFormat(format);
  format.Add("weapon", NDTString, NCTDefault, RString());
  AddSlot(format);
}

void NetworkMessagePoolWeapon::BindMembers(NetworkMessageFormat &format) {
  NetworkMessagePoolUnit::BindMembers(format);
  format.SetItemOffset("weapon", &NetworkMessagePoolWeapon::weapon);
}

void NetworkMessagePoolAskMagazine::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessagePoolUnit::CreateFormat(format);
  format.Add("type", NDTString, NCTDefault, RString());
  AddSlot(format);
}

void NetworkMessagePoolAskMagazine::BindMembers(NetworkMessageFormat &format) {
  NetworkMessagePoolUnit::BindMembers(format);
  format.SetItemOffset("type", &NetworkMessagePoolAskMagazine::type);
}

// The same frame with the whole magazine in the middle: creator, id, magazine, slot.
void NetworkMessagePoolReplaceMagazine::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessagePoolUnit::CreateFormat(format);
  GearPoolAddNested(format);
  AddSlot(format);
}

void NetworkMessagePoolReplaceMagazine::BindMembers(NetworkMessageFormat &format) {
  NetworkMessagePoolUnit::BindMembers(format);
  format.SetItemOffset("magazine", &NetworkMessagePoolReplaceMagazine::magazine);
}

void NetworkMessagePoolReturnWeapon::CreateFormat(NetworkMessageFormat &format) {
  format.Add("weapon", NDTString, NCTDefault, RString());
}

void NetworkMessagePoolReturnWeapon::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("weapon", &NetworkMessagePoolReturnWeapon::weapon);
}

// No unit and no slot: what goes back to the pool is not meant for anyone in particular.
void NetworkMessagePoolReturnMagazine::CreateFormat(NetworkMessageFormat &format) { GearPoolAddNested(format); }

void NetworkMessagePoolReturnMagazine::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("magazine", &NetworkMessagePoolReturnMagazine::magazine);
}

void NetworkMessageUpdateWeaponsInfo::CreateFormat(NetworkMessageFormat &format) {
  format.Add("unit", NDTRef, NCTNone, NetworkId{});
  format.Add("weapons", NDTStringArray, NCTDefault, AutoArray<RString>());
  // The default of an object array is one NetworkNestedMessage that names the type of the
  // elements, whereas the string array above takes an empty array.
  format.Add("magazines", NDTObjectArray, NCTNone, NetworkNestedMessage{NMTMagazine, nullptr});
}

void NetworkMessageUpdateWeaponsInfo::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("unit", &NetworkMessageUpdateWeaponsInfo::unit);
  format.SetItemOffset("weapons", &NetworkMessageUpdateWeaponsInfo::weapons);
  format.SetItemOffset("magazines", &NetworkMessageUpdateWeaponsInfo::magazines);
}

void NetworkMessageUpdateWeaponsPool::CreateFormat(NetworkMessageFormat &format) {
  format.Add("weapons", NDTStringArray, NCTDefault, AutoArray<RString>());
}

void NetworkMessageUpdateWeaponsPool::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("weapons", &NetworkMessageUpdateWeaponsPool::weapons);
}

// The magazines go as nested messages and not as names like the weapons of the pool, since a type
// name alone would lose their state.
void NetworkMessageUpdateMagazinesPool::CreateFormat(NetworkMessageFormat &format) {
  format.Add("magazines", NDTObjectArray, NCTNone, NetworkNestedMessage{NMTMagazine, nullptr});
}

void NetworkMessageUpdateMagazinesPool::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("magazines", &NetworkMessageUpdateMagazinesPool::magazines);
}

// ---- transfers ----

TMError NetworkMessageContext::TransferMagazines(AutoArray<NetworkNestedMessage> &nested, RefArray<Magazine> &magazines) {
  // One function serves both directions: sending fills nested from magazines, receiving fills
  // magazines from nested. Positions are kept, so three magazines with a null in the middle travel
  // as three entries, the second without a message.
  if (IsSending()) {
    nested.Resize(magazines.Size());
    for (int i = 0; i < magazines.Size(); ++i) {
      // Reset before the null test, so that an empty slot cannot keep a message left in the array
      // from before.
      nested[i] = NetworkNestedMessage{NMTMagazine, nullptr};
      Magazine *magazine = magazines[i];
      if (!magazine) continue;
      std::unique_ptr<NetworkMessage> message = CreateMessageOf(NMTMagazine);
      const NetworkMessageFormat *format = FormatOf(NMTMagazine);
      if (!message || !format) return TMBadMessage;
      // The entry takes ownership before the magazine is written. The inner context gets only a
      // raw pointer, and if the transfer fails the message is still freed along with the entry.
      nested[i].message = std::shared_ptr<NetworkMessage>(message.release());
      NetworkMessageContext inner = Nested(nested[i].message.get(), format);
      if (const int32_t e = magazine->TransferMsg(inner); TransferFailed(e)) return TMError(e);
    }
    return TMOK;
  }
  // Every received magazine is a new object; an entry of a type the
  // configuration lacks comes as a magazine without a type.
  const NetworkMessageFormat *format = FormatOf(NMTMagazine);
  // The format was looked up once, but it is tested only at an entry that has a message. An array
  // that is empty, or holds only empty entries, is thus received even without a format.
  magazines.Resize(nested.Size());
  for (int i = 0; i < nested.Size(); ++i) {
    // Drops the magazine held so far, so an entry without a message reads as null and not as an
    // old magazine.
    magazines[i] = Ref<Magazine>();
    if (!nested[i].message) continue;
    if (!format) return TMBadMessage;
    NetworkMessageContext inner = Nested(nested[i].message.get(), format);
    Ref<Magazine> magazine = Magazine::CreateFromMessage(inner);
    // A failure ends the whole array without rolling back: the entries before i are already
    // replaced and entry i is null. The caller must not use the array after a failed status.
    if (!magazine) return TMBadValue;
    magazines[i] = magazine;
  }
  return TMOK;
}

// The same sequence sends and receives; the context decides the direction. Links go through
// TransferRef as network ids, plain values through Transfer. The first failed move returns, so if
// "weapon" fails on receiving, from and to are already set and slots keeps its value.
int32_t AskWeaponMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessageAskWeapon)
  GEAR_POOL_MOVE(TransferRef, "from", from)
  GEAR_POOL_MOVE(TransferRef, "to", to)
  GEAR_POOL_MOVE(Transfer, "weapon", weapon)
  GEAR_POOL_MOVE(Transfer, "slots", slots)
  return TMOK;
}

int32_t AskMagazineMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessageAskMagazine)
  GEAR_POOL_MOVE(TransferRef, "from", from)
  GEAR_POOL_MOVE(TransferRef, "to", to)
  GEAR_POOL_MOVE(Transfer, "type", type)
  return TMOK;
}

int32_t ReplaceWeaponMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessageReplaceWeapon)
  GEAR_POOL_MOVE(TransferRef, "from", from)
  GEAR_POOL_MOVE(TransferRef, "to", to)
  GEAR_POOL_MOVE(Transfer, "weapon", weapon)
  return TMOK;
}

// The magazine moves before reload, so a magazine that fails leaves reload as it was.
int32_t ReplaceMagazineMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessageReplaceMagazine)
  GEAR_POOL_MOVE(TransferRef, "from", from)
  GEAR_POOL_MOVE(TransferRef, "to", to)
  GEAR_POOL_MAGAZINE(magazine)
  GEAR_POOL_MOVE(Transfer, "reload", reload)
  return TMOK;
}

int32_t ReturnWeaponMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessageReturnWeapon)
  GEAR_POOL_MOVE(TransferRef, "from", from)
  GEAR_POOL_MOVE(Transfer, "weapon", weapon)
  return TMOK;
}

int32_t ReturnMagazineMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessageReturnMagazine)
  GEAR_POOL_MOVE(TransferRef, "from", from)
  GEAR_POOL_MAGAZINE(magazine)
  return TMOK;
}

int32_t CancelTakeFlagMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessageCancelTakeFlag)
  GEAR_POOL_MOVE(TransferRef, "flag", flag)
  return TMOK;
}

// The inner macro call is passed as one argument, since its commas lie within its own parentheses.
// It expands between id and slot. Each move keeps its status inside its own if, so the repeated
// name e does not clash.
int32_t PoolAskWeaponMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessagePoolAskWeapon)
  GEAR_POOL_UNIT_AND_SLOT(GEAR_POOL_MOVE(Transfer, "weapon", weapon))
  return TMOK;
}

int32_t PoolAskMagazineMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessagePoolAskMagazine)
  GEAR_POOL_UNIT_AND_SLOT(GEAR_POOL_MOVE(Transfer, "type", type))
  return TMOK;
}

// The items are those of PoolAskWeaponMessage, but the check names the granting class. The two
// data classes are siblings, so the data object of a request is refused here despite its equal
// format.
int32_t PoolReplaceWeaponMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessagePoolReplaceWeapon)
  GEAR_POOL_UNIT_AND_SLOT(GEAR_POOL_MOVE(Transfer, "weapon", weapon))
  return TMOK;
}

// The nested magazine takes the middle place here, so slot is moved only once the magazine has
// succeeded.
int32_t PoolReplaceMagazineMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessagePoolReplaceMagazine)
  GEAR_POOL_UNIT_AND_SLOT(GEAR_POOL_MAGAZINE(magazine))
  return TMOK;
}

int32_t PoolReturnWeaponMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessagePoolReturnWeapon)
  GEAR_POOL_MOVE(Transfer, "weapon", weapon)
  return TMOK;
}

// As the magazine is the only item, its status alone decides the result.
int32_t PoolReturnMagazineMessage::TransferMsg(NetworkMessageContext &context) {
  GEAR_POOL_CHECK(NetworkMessagePoolReturnMagazine)
  GEAR_POOL_MAGAZINE(magazine)
  return TMOK;
}

#undef GEAR_POOL_CHECK
#undef GEAR_POOL_MOVE
#undef GEAR_POOL_MAGAZINE
#undef GEAR_POOL_UNIT_AND_SLOT
