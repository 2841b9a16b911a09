// The formats, factory rows and transfers of the weapon fire and cargo
// messages (36 to 42 and 44). Every value received comes from a peer: a
// data object of another class is refused after the check line with
// nothing moved, and a weapons state changes only through the vehicle
// named or one of its own turrets.
#include "lib/Vehicles/weaponCargoMessages.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/weaponsState.hpp"

namespace {

// The initialiser runs once during static initialisation and fills the factory before any message
// is handled. The constant itself is never read, hence the attribute. A message type added to this
// file needs its row here.
[[maybe_unused]] const bool WeaponCargoMsgRegistered = [] {
  RegisterNetworkMessageClass<NetworkMessageExplosionDamageEffects>(NMTExplosionDamageEffects, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageFireWeapon>(NMTFireWeapon, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageUpdateWeapons>(NMTUpdateWeapons, NMCCreate);
  // Adding and removing weapon cargo use the same two items, so both rows name
  // NetworkMessageWeaponCargo as the second class. The data classes stay distinct all the same,
  // which lets each transfer below refuse the other's data.
  RegisterNetworkMessageClass<NetworkMessageAddWeaponCargo, NetworkMessageWeaponCargo>(NMTAddWeaponCargo, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageRemoveWeaponCargo, NetworkMessageWeaponCargo>(NMTRemoveWeaponCargo,
                                                                                          NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageAddMagazineCargo>(NMTAddMagazineCargo, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageRemoveMagazineCargo>(NMTRemoveMagazineCargo, NMCCreate);
  RegisterNetworkMessageClass<NetworkMessageVehicleDestroyed>(NMTVehicleDestroyed, NMCCreate);
  return true;
}();

// The data object of the context when it is of the class; else the check
// line of the class, and null.
template <class Data>
Data *WeaponCargoMsgData(NetworkMessageContext &context, const char *expression) {
  // The transfers use the result only as a yes or no; the values themselves are moved through the
  // context by item name.
  return NetworkTransferData<Data>(context, WeaponCargoMessageSource::File, WeaponCargoMessageSource::Line,
                                   expression);
}

// The status of a copy as the transfers pass it on: 0 for success
// (TMNotFound included), the code of a failure otherwise.
int32_t WeaponCargoMsgCode(TMError e) { return TransferFailed(e) ? int32_t(e) : 0; }

// The soft-linked vehicle and a type name, as the cargo messages move them.
template <class Link>
int32_t WeaponCargoMsgVehicleAndName(NetworkMessageContext &context, Link &vehicle, const char *item,
                                     RString &name) {
  // The vehicle is moved first and a failure stops before the name is touched. A vehicle that
  // cannot be found is not a failure here, so the name still follows and the caller has to expect
  // an empty link.
  if (const int32_t e = WeaponCargoMsgCode(context.TransferSoftRef("vehicle", vehicle))) return e;
  return TransferItemCode(context, item, name);
}

} // namespace

// ---- formats ----

void NetworkMessageExplosionDamageEffects::CreateFormat(NetworkMessageFormat &format) {
  // The item names tie three places together: this list, BindMembers and the transfer. A name
  // changed in one of them must be changed in the others. The last argument is the item's default
  // value.
  format.Add("owner", NDTRef, NCTNone, NetworkId{});
  format.Add("directHit", NDTRef, NCTNone, NetworkId{});
  // The default of -1 stands apart from component 0, which a zero default would name. In the same
  // way the surface normal defaults to straight up and not to a zero vector, which would have no
  // direction.
  format.Add("componentIndex", NDTInteger, NCTNone, int32_t(-1));
  format.Add("type", NDTString, NCTDefault, RString());
  format.Add("pos", NDTVector, NCTNone, Vector3P(0, 0, 0));
  format.Add("surfNormal", NDTVector, NCTNone, Vector3P(0, 1, 0));
  format.Add("inSpeed", NDTVector, NCTNone, Vector3P(0, 0, 0));
  format.Add("outSpeed", NDTVector, NCTNone, Vector3P(0, 0, 0));
  format.Add("enemyDamage", NDTBool, NCTNone, false);
  format.Add("energyFactor", NDTFloat, NCTFloatMostly0To1, 1.0f);
  format.Add("explosionFactor", NDTFloat, NCTFloat0To1, 0.0f);
}

void NetworkMessageExplosionDamageEffects::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageExplosionDamageEffects;
  // Binding goes by name, so each item must already have been added by CreateFormat. The member's
  // type has to suit the item's data type, since the format reaches it through the offset.
  format.SetItemOffset("owner", &M::owner);
  format.SetItemOffset("directHit", &M::directHit);
  format.SetItemOffset("componentIndex", &M::componentIndex);
  format.SetItemOffset("type", &M::type);
  format.SetItemOffset("pos", &M::pos);
  format.SetItemOffset("surfNormal", &M::surfNormal);
  format.SetItemOffset("inSpeed", &M::inSpeed);
  format.SetItemOffset("outSpeed", &M::outSpeed);
  format.SetItemOffset("enemyDamage", &M::enemyDamage);
  format.SetItemOffset("energyFactor", &M::energyFactor);
  format.SetItemOffset("explosionFactor", &M::explosionFactor);
}

void NetworkMessageFireWeapon::CreateFormat(NetworkMessageFormat &format) {
  format.Add("vehicle", NDTRef, NCTNone, NetworkId{});
  format.Add("gunner", NDTRef, NCTNone, NetworkId{});
  format.Add("target", NDTRef, NCTNone, NetworkId{});
  format.Add("pos", NDTVector, NCTNone, Vector3P(0, 0, 1));
  // The default direction is a unit vector, so it still points somewhere when nothing else is
  // filled in.
  format.Add("dir", NDTVector, NCTNone, Vector3P(0, 0, 1));
  format.Add("weapon", NDTInteger, NCTDefault, int32_t(0));
  // The magazine is named by two numbers, its creator and its id, and not by its contents. Both
  // are needed to tell it apart, as ids given out by different creators may coincide.
  format.Add("magazineCreator", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("magazineId", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("visible", NDTFloat, NCTNone, 0.0f);
}

void NetworkMessageFireWeapon::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageFireWeapon;
  format.SetItemOffset("vehicle", &M::vehicle);
  format.SetItemOffset("gunner", &M::gunner);
  format.SetItemOffset("target", &M::target);
  format.SetItemOffset("pos", &M::pos);
  format.SetItemOffset("dir", &M::dir);
  format.SetItemOffset("weapon", &M::weapon);
  format.SetItemOffset("magazineCreator", &M::magazineCreator);
  format.SetItemOffset("magazineId", &M::magazineId);
  format.SetItemOffset("visible", &M::visible);
}

void NetworkMessageUpdateWeapons::CreateFormat(NetworkMessageFormat &format) {
  format.Add("vehicle", NDTRef, NCTNone, NetworkId{});
  format.Add("turret", NDTRef, NCTNone, NetworkId{});
  format.Add("gunner", NDTRef, NCTNone, NetworkId{});
  // The weapons travel as a nested message whose type is fixed here. The transfer passes the same
  // NMTUpdateEntityAIWeapons to TransferNested, and the two must stay equal.
  format.Add("weapons", NDTObject, NCTNone, NetworkNestedMessage{NMTUpdateEntityAIWeapons, nullptr});
}

void NetworkMessageUpdateWeapons::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdateWeapons;
  format.SetItemOffset("vehicle", &M::vehicle);
  format.SetItemOffset("turret", &M::turret);
  format.SetItemOffset("gunner", &M::gunner);
  format.SetItemOffset("weapons", &M::weapons);
}

// Shared by the add and the remove message, so an item added here appears in both and also has to
// be moved by WeaponCargoMsgVehicleAndName.
void NetworkMessageWeaponCargo::CreateFormat(NetworkMessageFormat &format) {
  format.Add("vehicle", NDTRef, NCTNone, NetworkId{});
  format.Add("weapon", NDTString, NCTDefault, RString());
}

void NetworkMessageWeaponCargo::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("vehicle", &NetworkMessageWeaponCargo::vehicle);
  format.SetItemOffset("weapon", &NetworkMessageWeaponCargo::weapon);
}

void NetworkMessageAddMagazineCargo::CreateFormat(NetworkMessageFormat &format) {
  format.Add("vehicle", NDTRef, NCTNone, NetworkId{});
  // This item may be null, unlike the weapons item of the weapons update, so a message without a
  // magazine can be represented.
  format.Add("magazine", NDTObjectOrNull, NCTNone, NetworkNestedMessage{NMTMagazine, nullptr});
}

void NetworkMessageAddMagazineCargo::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("vehicle", &NetworkMessageAddMagazineCargo::vehicle);
  format.SetItemOffset("magazine", &NetworkMessageAddMagazineCargo::magazine);
}

void NetworkMessageRemoveMagazineCargo::CreateFormat(NetworkMessageFormat &format) {
  format.Add("vehicle", NDTRef, NCTNone, NetworkId{});
  format.Add("type", NDTString, NCTDefault, RString());
  // Removal sends the type name and the number of rounds in place of a whole magazine. Two
  // magazines of one type with the same number of rounds are therefore equal as far as this
  // message can tell.
  format.Add("ammo", NDTInteger, NCTSmallUnsigned, int32_t(0));
}

void NetworkMessageRemoveMagazineCargo::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("vehicle", &NetworkMessageRemoveMagazineCargo::vehicle);
  format.SetItemOffset("type", &NetworkMessageRemoveMagazineCargo::type);
  format.SetItemOffset("ammo", &NetworkMessageRemoveMagazineCargo::ammo);
}

void NetworkMessageVehicleDestroyed::CreateFormat(NetworkMessageFormat &format) {
  format.Add("killed", NDTRef, NCTNone, NetworkId{});
  format.Add("killer", NDTRef, NCTNone, NetworkId{});
}

void NetworkMessageVehicleDestroyed::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("killed", &NetworkMessageVehicleDestroyed::killed);
  format.SetItemOffset("killer", &NetworkMessageVehicleDestroyed::killer);
}

// ---- transfers ----

int32_t ExplosionDamageEffectsMessage::TransferMsg(NetworkMessageContext &context) {
  // The class is checked before anything is read or written, so a wrong data object leaves all
  // members as they were.
  if (!WeaponCargoMsgData<NetworkMessageExplosionDamageEffects>(context,
                                                                WeaponCargoMessageSource::ExplosionDamageEffects))
    return TMBadMessage;
  // Items are moved one at a time and the first failure is returned at once. The members before it
  // have then already been changed, so after a nonzero code the object may be half filled and
  // should not be acted on.
  if (const int32_t e = WeaponCargoMsgCode(context.TransferRef("owner", owner))) return e;
  if (const int32_t e = WeaponCargoMsgCode(context.TransferSoftRef("directHit", directHit))) return e;
  if (const int32_t e = TransferItemCode(context, "componentIndex", componentIndex)) return e;
  if (const int32_t e = TransferItemCode(context, "type", type)) return e;
  if (const int32_t e = TransferItemCode(context, "pos", pos)) return e;
  if (const int32_t e = TransferItemCode(context, "surfNormal", surfNormal)) return e;
  if (const int32_t e = TransferItemCode(context, "inSpeed", inSpeed)) return e;
  if (const int32_t e = TransferItemCode(context, "outSpeed", outSpeed)) return e;
  if (const int32_t e = TransferItemCode(context, "enemyDamage", enemyDamage)) return e;
  if (const int32_t e = TransferItemCode(context, "energyFactor", energyFactor)) return e;
  return TransferItemCode(context, "explosionFactor", explosionFactor);
}

int32_t FireWeaponMessage::TransferMsg(NetworkMessageContext &context) {
  if (!WeaponCargoMsgData<NetworkMessageFireWeapon>(context, WeaponCargoMessageSource::FireWeapon))
    return TMBadMessage;
  // An unknown vehicle or gunner does not stop the transfer, because TMNotFound counts as success
  // here. Whoever uses the message has to test the links before following them.
  if (const int32_t e = WeaponCargoMsgCode(context.TransferRef("vehicle", vehicle))) return e;
  if (const int32_t e = WeaponCargoMsgCode(context.TransferRef("gunner", gunner))) return e;
  if (const int32_t e = WeaponCargoMsgCode(context.TransferSoftRef("target", target))) return e;
  if (const int32_t e = TransferItemCode(context, "pos", pos)) return e;
  if (const int32_t e = TransferItemCode(context, "dir", dir)) return e;
  if (const int32_t e = TransferItemCode(context, "weapon", weapon)) return e;
  if (const int32_t e = TransferItemCode(context, "magazineCreator", magazineCreator)) return e;
  if (const int32_t e = TransferItemCode(context, "magazineId", magazineId)) return e;
  return TransferItemCode(context, "visible", visible);
}

int32_t UpdateWeaponsMessage::TransferMsg(NetworkMessageContext &context) {
  if (!WeaponCargoMsgData<NetworkMessageUpdateWeapons>(context, WeaponCargoMessageSource::UpdateWeapons))
    return TMBadMessage;
  // The three references are moved before the weapons because they decide which weapons state the
  // nested message is applied to. Moving the weapons earlier would leave no target for them.
  if (const int32_t e = WeaponCargoMsgCode(context.TransferRef("vehicle", vehicle))) return e;
  if (const int32_t e = WeaponCargoMsgCode(context.TransferRef("turret", turret))) return e;
  if (const int32_t e = WeaponCargoMsgCode(context.TransferRef("gunner", gunner))) return e;
  EntityAIFull *owner = vehicle.GetLink();
  // Without a vehicle there is no state to move, so the message ends as a success with the weapons
  // item left alone. A vehicle not known on this machine is thus no error.
  if (!owner) return TMOK;
  // A turret id is looked up among all network objects: only a turret of
  // this vehicle may have its weapons state moved, so that a peer naming
  // another vehicle's turret changes nothing.
  WeaponsState *state = &owner->GetWeaponsState();
  // With no turret linked, the vehicle's own state is moved. A linked turret must be found in this
  // vehicle and be the very same object; otherwise TMBadValue is returned before any weapon data
  // is moved.
  if (Turret *own = turret.GetLink()) {
    TurretContext found;
    if (!owner->FindTurretByTurret(own, found) || found._turret != own) return TMBadValue;
    state = &own->GetWeaponsState();
  }
  // The gunner may be null and is handed on as it is. He does not influence which state is chosen.
  Person *crew = gunner.GetLink();
  const TMError e = context.TransferNested("weapons", NMTUpdateEntityAIWeapons, [&](NetworkMessageContext &inner) {
    return state->TransferMsg(inner, owner, crew);
  });
  return WeaponCargoMsgCode(e);
}

int32_t AddWeaponCargoMessage::TransferMsg(NetworkMessageContext &context) {
  // The data class is checked for this message alone, so data of the remove message is refused
  // here although its items are the same.
  if (!WeaponCargoMsgData<NetworkMessageAddWeaponCargo>(context, WeaponCargoMessageSource::AddWeaponCargo))
    return TMBadMessage;
  return WeaponCargoMsgVehicleAndName(context, vehicle, "weapon", weapon);
}

int32_t RemoveWeaponCargoMessage::TransferMsg(NetworkMessageContext &context) {
  if (!WeaponCargoMsgData<NetworkMessageRemoveWeaponCargo>(context, WeaponCargoMessageSource::RemoveWeaponCargo))
    return TMBadMessage;
  return WeaponCargoMsgVehicleAndName(context, vehicle, "weapon", weapon);
}

int32_t AddMagazineCargoMessage::TransferMsg(NetworkMessageContext &context) {
  if (!WeaponCargoMsgData<NetworkMessageAddMagazineCargo>(context, WeaponCargoMessageSource::AddMagazineCargo))
    return TMBadMessage;
  // The vehicle comes first, so when its transfer fails the magazine held so far is neither
  // replaced nor updated.
  if (const int32_t e = WeaponCargoMsgCode(context.TransferSoftRef("vehicle", vehicle))) return e;
  // The updating form: a magazine already held is kept and updated.
  return WeaponCargoMsgCode(Magazine::TransferNested(context, "magazine", magazine, false));
}

int32_t RemoveMagazineCargoMessage::TransferMsg(NetworkMessageContext &context) {
  if (!WeaponCargoMsgData<NetworkMessageRemoveMagazineCargo>(context,
                                                             WeaponCargoMessageSource::RemoveMagazineCargo))
    return TMBadMessage;
  // The shared helper moves the magazine type's name under the item name "type". The rounds follow
  // only if that succeeded, since a count without its type would describe nothing.
  if (const int32_t e = WeaponCargoMsgVehicleAndName(context, vehicle, "type", type)) return e;
  return TransferItemCode(context, "ammo", ammo);
}

int32_t VehicleDestroyedMessage::TransferMsg(NetworkMessageContext &context) {
  if (!WeaponCargoMsgData<NetworkMessageVehicleDestroyed>(context, WeaponCargoMessageSource::VehicleDestroyed))
    return TMBadMessage;
  // The two ids are moved independently of whether their objects exist here, so a destroyed
  // vehicle with an unknown killer still arrives as a valid message.
  if (const int32_t e = WeaponCargoMsgCode(context.TransferSoftRef("killed", killed))) return e;
  return WeaponCargoMsgCode(context.TransferRef("killer", killer));
}
