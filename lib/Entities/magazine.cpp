/*
 * Creates magazines and moves their state through saved games and network messages. Both ways work
 * in two stages: a factory reads the type name first and constructs the magazine from it, then the
 * shared transfer method fills in the remaining values. For that reason the transfer methods write
 * the type but do not read it back. The constructor gives a new magazine a creator and an id,
 * which a full load or a received message then replaces.
 */
#include "lib/Entities/magazine.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"

namespace {

// Object-status archives carry 1 in the upper half of their version.
bool MagazineStatusArchive(const ParamArchive &ar) { return (uint32_t(ar.GetArVersion()) >> 16) == 1u; }

// A magazine without a type is stored under the empty name, which both factories turn back into a
// null type.
RString MagazineTypeName(const MagazineType *type) { return type ? type->GetName() : RString(""); }

} // namespace

// The shape reference taken here is given back by the destructor, so the type must not be
// exchanged in between without moving that reference too.
Magazine::Magazine(MagazineType *type) : _type(type) {
  if (_type) _type->ShapeAddRef();
  SetAmmo(0);
  _creator = NetworkManager::GetInstance().GetPlayer();
  // The id comes from the world's counter; without a world it is 0.
  _id = GWorld ? GWorld->TakeNextMagazineID() : 0;
}

Magazine::~Magazine() {
  // The release has to come before Free, which drops the pointer it is called through.
  if (_type) _type->ShapeRelease();
  _type.Free();
}

LSError Magazine::Serialize(ParamArchive &ar) {
  if (ar.IsSaving()) {
    RString type = MagazineTypeName(_type);
    PAR_CHECK(ar.Serialize("type", type, 1));
  }
  // The count passes through a local because it is reached by GetAmmo and SetAmmo; it is set back
  // only when loading.
  int32_t ammo = GetAmmo();
  PAR_CHECK(ar.Serialize("ammo", ammo, 1, 0));
  if (ar.IsLoading()) SetAmmo(ammo);
  PAR_CHECK(ar.Serialize("burstLeft", _burstLeft, 1, 0));
  PAR_CHECK(ar.Serialize("reload", _reload, 1, 0.0f));
  PAR_CHECK(ar.Serialize("reloadDuration", _reloadDuration, 1, 1.0f));
  PAR_CHECK(ar.Serialize("reloadMagazine", _reloadMagazine, 1, 0.0f));
  PAR_CHECK(ar.Serialize("reloadMagazineTotal", _reloadMagazineTotal, 1, 0.0f));
  // A version such as 0x00010005 has 1 in its upper half, so creator and id are left out and a
  // loaded magazine keeps those from its constructor. With 0x00000005 both are stored.
  if (!MagazineStatusArchive(ar)) {
    PAR_CHECK(ar.Serialize("creator", _creator, 1, 0));
    PAR_CHECK(ar.Serialize("id", _id, 1, 0));
  }
  return LSOK;
}

// Null means that the name could not be read. An empty name is valid and gives a magazine without
// a type. The other values are left for Serialize.
Ref<Magazine> Magazine::CreateObject(ParamArchive &ar) {
  RString name;
  if (ar.Serialize("type", name, 1) != LSOK) return Ref<Magazine>();
  Ref<MagazineType> type;
  if (!name.IsEmpty()) type = MagazineTypes().New(name.Data());
  return Ref<Magazine>(new Magazine(type.GetRef()));
}

// The names must match those used in TransferMsg and CreateFromMessage, and each item is added
// before its offset is set.
void Magazine::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  format.Add("type", NDTString, NCTDefault, RString(""));
  format.Add("ammo", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("burstLeft", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("reload", NDTFloat, NCTNone, 0.0f);
  format.Add("reloadDuration", NDTFloat, NCTNone, 0.0f);
  format.Add("reloadMagazine", NDTFloat, NCTNone, 0.0f);
  format.Add("reloadMagazineTotal", NDTFloat, NCTNone, 0.0f);
  format.Add("creator", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("id", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.SetItemOffset("type", &NetworkMessageMagazine::type);
  format.SetItemOffset("ammo", &NetworkMessageMagazine::ammo);
  format.SetItemOffset("burstLeft", &NetworkMessageMagazine::burstLeft);
  format.SetItemOffset("reload", &NetworkMessageMagazine::reload);
  format.SetItemOffset("reloadDuration", &NetworkMessageMagazine::reloadDuration);
  format.SetItemOffset("reloadMagazine", &NetworkMessageMagazine::reloadMagazine);
  format.SetItemOffset("reloadMagazineTotal", &NetworkMessageMagazine::reloadMagazineTotal);
  format.SetItemOffset("creator", &NetworkMessageMagazine::creator);
  format.SetItemOffset("id", &NetworkMessageMagazine::id);
}

int32_t Magazine::TransferMsg(NetworkMessageContext &context) {
  // Messages come from peers: items read or written through another data
  // class would go past its data, so nothing is transferred.
  if (!dynamic_cast<NetworkMessageMagazine *>(context.GetNetworkMessage())) {
    FailedAssertion(MagazineSource::File, MagazineSource::TransferLine, MagazineSource::TransferExpression);
    return TMBadMessage;
  }
  RString type = MagazineTypeName(_type);
  int32_t ammo = GetAmmo();
  // The receiver has already read the type in CreateFromMessage, since it is needed to construct
  // the magazine.
  if (context.IsSending()) {
    if (const TMError e = context.Transfer("type", type); TransferFailed(e)) return e;
  }
  if (const TMError e = context.Transfer("ammo", ammo); TransferFailed(e)) return e;
  if (!context.IsSending()) SetAmmo(ammo);
  // The first failure ends the transfer, but items received before it have already been applied,
  // so a failed magazine may be half filled.
  if (const TMError e = context.Transfer("burstLeft", _burstLeft); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("reload", _reload); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("reloadDuration", _reloadDuration); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("reloadMagazine", _reloadMagazine); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("reloadMagazineTotal", _reloadMagazineTotal); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("creator", _creator); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("id", _id); TransferFailed(e)) return e;
  return TMOK;
}

namespace {

// Whether the magazine configuration has a class of the name.
bool MagazineConfigHasClass(const char *name) {
  const ParamEntryPtr root = Pars().FindEntry("CfgMagazines");
  if (!root || !root->IsClass()) return false;
  const ParamEntryPtr cls = root->FindEntry(name);
  return cls && cls->IsClass();
}

} // namespace

Ref<Magazine> Magazine::CreateFromMessage(NetworkMessageContext &context) {
  if (!dynamic_cast<NetworkMessageMagazine *>(context.GetNetworkMessage())) {
    FailedAssertion(MagazineSource::File, MagazineSource::TransferLine, MagazineSource::TransferExpression);
    return Ref<Magazine>();
  }
  RString name;
  if (TransferFailed(context.Read("type", name))) return Ref<Magazine>();
  // A peer may name magazines that do not exist: each one would otherwise
  // add a record to the bank for as long as the session runs.
  Ref<MagazineType> type;
  // An unknown name does not reject the message: the magazine is created without a type and still
  // receives its other values.
  if (!name.IsEmpty() && MagazineConfigHasClass(name.Data())) type = MagazineTypes().New(name.Data());
  Ref<Magazine> magazine(new Magazine(type.GetRef()));
  // On failure the only reference goes out of scope, so the half-filled magazine is destroyed and
  // its shape reference released.
  if (TransferFailed(magazine->TransferMsg(context))) return Ref<Magazine>();
  return magazine;
}

TMError Magazine::TransferNested(NetworkMessageContext &context, const char *name, Ref<Magazine> &magazine,
                                 bool replace) {
  // The callback lets the context build a magazine from the nested message; it returns null when
  // that message is of another class or cannot be read.
  return context.TransferOwned(
      name, NMTMagazine, magazine, [](NetworkMessageContext &inner) { return CreateFromMessage(inner); }, replace);
}
