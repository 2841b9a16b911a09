// The network messages of AI entities: the update (91) with the pilot light
// and the supply store, the damage update (121) with the dead flag, the
// update of entities with weapons (92) with the fire target and the own
// weapons state (167, nested), their formats, transfers and errors.
#include <cmath>
#include <cstdlib>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"

namespace {

// The weights below serve twice: as item weights in the formats, where two messages are compared,
// and as plain numbers in the CalculateError methods of the entities, where live state is compared
// with a message. Sharing the constants keeps both measures on one scale.
constexpr float AINetItemError = 100.0f;
constexpr float AINetLightError = 10.0f;
constexpr float AINetDeadError = 10000.0f;
// Weight per round, so ammunition counts for little: 30 rounds of difference add 3.0, less than a
// changed pilot light with 10.
constexpr float AINetAmmoError = 0.1f;
// The client state from which the game is loaded.
constexpr int32_t AINetGameLoaded = 8;

// Data() may be null for a string, so null stands in as "" before stricmp; a null and an empty
// name therefore count as the same.
bool AINetSameName(const RString &a, const RString &b) {
  return stricmp(a.Data() ? a.Data() : "", b.Data() ? b.Data() : "") == 0;
}

// A missing magazine and a magazine without a type both give the empty name, so callers can
// compare names without testing first.
RString AINetMagazineTypeName(const Magazine *magazine) {
  return magazine && magazine->GetType() ? magazine->GetType()->GetName() : RString("");
}

// The magazine data of a nested element; null for an element that carries
// none or another data class.
const NetworkMessageMagazine *AINetMagazineOf(const NetworkNestedMessage &nested) {
  // The type tag and the class are both checked. The cast of a null message gives null again, so
  // callers have just one result to test.
  if (nested.type != NMTMagazine) return nullptr;
  return dynamic_cast<const NetworkMessageMagazine *>(nested.message.get());
}

// Null without a world, without an interface, or when the interface is of another class; callers
// test it before each use.
InGameUI *AINetUI() { return GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr; }

} // namespace

// ---- data classes ----

float NestedMessageError(const NetworkNestedMessage &a, const NetworkNestedMessage &b) {
  // Two present messages are compared by their own rule and two absent ones are equal. A message
  // on one side only cannot be compared, so it is logged and weighs as one whole differing item,
  // 100.
  if (a.message && b.message) return a.message->CalculateError(*b.message);
  if (!a.message && !b.message) return 0.0f;
  LogErrorLine("%s", EntityAIMessageSource::ReferenceAtOneMessage);
  return AINetItemError;
}

// Follows the same cases as NestedMessageError; the time reaches only the comparison of two
// present messages, and a one-sided message costs 100 whatever the seconds.
float NestedMessageErrorDt(const NetworkNestedMessage &a, const NetworkNestedMessage &b, float seconds) {
  if (a.message && b.message) return a.message->CalculateErrorDt(*b.message, seconds);
  if (!a.message && !b.message) return 0.0f;
  LogErrorLine("%s", EntityAIMessageSource::ReferenceAtOneMessage);
  return AINetItemError;
}

void NetworkMessageUpdateVehicleAI::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicle::CreateFormat(format);
  // An item added here needs a line with the same name in BindMembers as well, since the
  // declaration and the member it fills are tied together by that name.
  format.Add("pilotLight", NDTBool, NCTNone, false, NetworkErrorType::NotEqual, AINetLightError);
  format.Add("supply", NDTObjectOrNull, NCTNone, NetworkNestedMessage{NMTUpdateSupply, nullptr},
             NetworkErrorType::AbsDif, 1.0f);
}

void NetworkMessageUpdateVehicleAI::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicle::BindMembers(format);
  format.SetItemOffset("pilotLight", &NetworkMessageUpdateVehicleAI::pilotLight);
  format.SetItemOffset("supply", &NetworkMessageUpdateVehicleAI::supply);
}

// The error table weighs no nested message: the supply store adds its own
// error to the walk over the format.
float NetworkMessageUpdateVehicleAI::CalculateError(const NetworkMessage &other) const {
  // The qualified call runs the walk of the root class, and the nested store is added on top. When
  // the other message is of a different class, the result is the walk's error alone.
  const float error = NetworkMessage::CalculateError(other);
  const auto *old = dynamic_cast<const NetworkMessageUpdateVehicleAI *>(&other);
  return old ? error + NestedMessageError(supply, old->supply) : error;
}

float NetworkMessageUpdateVehicleAI::CalculateErrorDt(const NetworkMessage &other, float seconds) const {
  const float error = NetworkMessage::CalculateErrorDt(other, seconds);
  const auto *old = dynamic_cast<const NetworkMessageUpdateVehicleAI *>(&other);
  return old ? error + NestedMessageErrorDt(supply, old->supply, seconds) : error;
}

void NetworkMessageUpdateVehicleAIFull::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicleAI::CreateFormat(format);
  // The default id stands for no fire target. The weight equals the one
  // EntityAIFull::CalculateError uses for a differing target.
  format.Add("fireTarget", NDTRef, NCTNone, NetworkId{}, NetworkErrorType::NotEqual, AINetItemError);
  format.Add("weapons", NDTObject, NCTNone, NetworkNestedMessage{NMTUpdateEntityAIWeapons, nullptr},
             NetworkErrorType::AbsDif, 1.0f);
}

void NetworkMessageUpdateVehicleAIFull::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicleAI::BindMembers(format);
  format.SetItemOffset("fireTarget", &NetworkMessageUpdateVehicleAIFull::fireTarget);
  format.SetItemOffset("weapons", &NetworkMessageUpdateVehicleAIFull::weapons);
}

// The nested weapons state adds its own error as the supply store does.
float NetworkMessageUpdateVehicleAIFull::CalculateError(const NetworkMessage &other) const {
  // Starts from the AI class and not from the root class: that call already holds the format walk
  // and the supply store, so starting at the root would lose the store's share.
  const float error = NetworkMessageUpdateVehicleAI::CalculateError(other);
  const auto *old = dynamic_cast<const NetworkMessageUpdateVehicleAIFull *>(&other);
  return old ? error + NestedMessageError(weapons, old->weapons) : error;
}

float NetworkMessageUpdateVehicleAIFull::CalculateErrorDt(const NetworkMessage &other, float seconds) const {
  float error = NetworkMessageUpdateVehicleAI::CalculateErrorDt(other, seconds);
  const auto *old = dynamic_cast<const NetworkMessageUpdateVehicleAIFull *>(&other);
  return old ? error + NestedMessageErrorDt(weapons, old->weapons, seconds) : error;
}

void NetworkMessageUpdateDamageVehicleAI::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageUpdateDamageVehicle::CreateFormat(format);
  // By far the heaviest weight here: a changed dead flag counts as much as 100 differing items, so
  // it stands out against the other differences.
  format.Add("isDead", NDTBool, NCTNone, false, NetworkErrorType::NotEqual, AINetDeadError);
}

void NetworkMessageUpdateDamageVehicleAI::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageUpdateDamageVehicle::BindMembers(format);
  format.SetItemOffset("isDead", &NetworkMessageUpdateDamageVehicleAI::isDead);
}

// The message class has no name because the format is the same for whatever class is asked.
void NetworkMessageUpdateEntityAIWeapons::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  // Error type None with weight 0: the flag tells the receiver how to apply the message and is no
  // state that could differ.
  format.Add("initialUpdate", NDTBool, NCTNone, false, NetworkErrorType::None, 0.0f);
  format.Add("currentWeapon", NDTInteger, NCTDefault, int32_t(0), NetworkErrorType::NotEqual, AINetItemError);
  format.Add("weapons", NDTStringArray, NCTDefault, AutoArray<RString>(), NetworkErrorType::NotEqual,
             AINetItemError);
  // Error type 6: the magazines' own rule (identities, then rounds).
  format.Add("magazines", NDTObjectArray, NCTNone, NetworkNestedMessage{NMTMagazine, nullptr}, 6, 1.0f);
  // Each number is an index into "magazines" of the same message, with -1 for an empty slot, so
  // the two arrays have meaning only together.
  format.Add("magazineSlots", NDTIntArray, NCTDefault, AutoArray<int>(), NetworkErrorType::NotEqual,
             AINetItemError);
  format.SetItemOffset("initialUpdate", &NetworkMessageUpdateEntityAIWeapons::initialUpdate);
  format.SetItemOffset("currentWeapon", &NetworkMessageUpdateEntityAIWeapons::currentWeapon);
  format.SetItemOffset("weapons", &NetworkMessageUpdateEntityAIWeapons::weapons);
  format.SetItemOffset("magazines", &NetworkMessageUpdateEntityAIWeapons::magazines);
  format.SetItemOffset("magazineSlots", &NetworkMessageUpdateEntityAIWeapons::magazineSlots);
}

// ---- EntityAI ----

void EntityAI::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  // For the two classes handled here the data classes build the whole format, base items included,
  // so Entity's version is not called for them.
  switch (messageClass) {
  case NMCUpdateGeneric:
    NetworkMessageUpdateVehicleAI::CreateFormat(format);
    NetworkMessageUpdateVehicleAI::BindMembers(format);
    break;
  case NMCUpdateDamage:
    NetworkMessageUpdateDamageVehicleAI::CreateFormat(format);
    NetworkMessageUpdateDamageVehicleAI::BindMembers(format);
    break;
  default: Entity::DefineMessageFormat(messageClass, format); break;
  }
}

int32_t EntityAI::TransferMsg(NetworkMessageContext &context) {
  // The base part goes first, and its failure ends the transfer before the members of this class
  // are touched.
  if (const int32_t e = Entity::TransferMsg(context); TransferFailed(e)) return e;
  const bool sending = context.IsSending();
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    // A message of another class is reported, but the result is TMOK: this class's items are
    // skipped and the transfer as a whole does not fail.
    if (!dynamic_cast<NetworkMessageUpdateVehicleAI *>(context.GetNetworkMessage())) {
      FailedAssertion(EntityAIMessageSource::File, EntityAIMessageSource::UpdateLine,
                      EntityAIMessageSource::UpdateExpression);
      return TMOK;
    }
    // One call serves both directions through a local copy: sending reads it, receiving fills it.
    // The member is assigned after the transfer succeeded, so a failed item leaves the light as it
    // was.
    bool light = _lightOn;
    if (const TMError e = context.Transfer("pilotLight", light); TransferFailed(e)) return e;
    if (!sending) _lightOn = light;
    // The supply store's state travels nested; the item stays absent for an
    // entity without a store, and a message without one changes no store.
    if (sending) {
      if (_supply)
        return context.TransferNested("supply", NMTUpdateSupply,
                                      [this](NetworkMessageContext &inner) { return _supply->TransferMsg(inner); });
      // Without a store an element with the right type tag and a null message is sent, which the
      // receiving branch below recognises as no store.
      NetworkNestedMessage supply{NMTUpdateSupply, nullptr};
      if (const TMError e = context.Transfer("supply", supply); TransferFailed(e)) return e;
      return TMOK;
    }
    NetworkNestedMessage received;
    // The item is read once just to see whether it is there. A failed read, an empty element or an
    // entity without a store all end in TMOK, as the item is optional; only then is the nested
    // transfer run.
    if (context.Read("supply", received) != TMOK || !received.message || !_supply) return TMOK;
    return context.TransferNested("supply", NMTUpdateSupply,
                                  [this](NetworkMessageContext &inner) { return _supply->TransferMsg(inner); });
  }
  case NMCUpdateDamage: {
    if (!dynamic_cast<NetworkMessageUpdateDamageVehicleAI *>(context.GetNetworkMessage())) {
      FailedAssertion(EntityAIMessageSource::File, EntityAIMessageSource::DamageLine,
                      EntityAIMessageSource::DamageExpression);
      return TMOK;
    }
    bool dead = _dead;
    if (const TMError e = context.Transfer("isDead", dead); TransferFailed(e)) return e;
    if (!sending) _dead = dead;
    return TMOK;
  }
  default: return TMOK;
  }
}

// Measures how far the entity's present state has moved from the state in the message. The sum
// starts with Entity's share, and each differing item adds its weight.
float EntityAI::CalculateError(NetworkMessageContext &context) {
  float error = Entity::CalculateError(context);
  const NetworkMessage *message = context.GetNetworkMessage();
  switch (context.GetClass()) {
  case NMCUpdateGeneric:
    if (const auto *update = dynamic_cast<const NetworkMessageUpdateVehicleAI *>(message)) {
      if (update->pilotLight != _lightOn) error += AINetLightError;
      // The store's own error against the nested "supply".
      const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTUpdateSupply);
      if (_supply && update->supply.message && format) {
        // The last argument is the sending flag: false, so the store reads from the nested
        // message. The store is compared only when both it and the nested message exist.
        NetworkMessageContext inner(update->supply.message.get(), format, NMCCreate, false);
        error += _supply->CalculateError(inner);
      }
    } else {
      FailedAssertion(EntityAIMessageSource::File, EntityAIMessageSource::UpdateLine,
                      EntityAIMessageSource::UpdateExpression);
    }
    break;
  case NMCUpdateDamage:
    if (const auto *update = dynamic_cast<const NetworkMessageUpdateDamageVehicleAI *>(message)) {
      if (update->isDead != _dead) error += AINetDeadError;
    } else {
      FailedAssertion(EntityAIMessageSource::File, EntityAIMessageSource::DamageLine,
                      EntityAIMessageSource::DamageExpression);
    }
    break;
  default: break;
  }
  return error;
}

// ---- EntityAIFull ----

int32_t EntityAIFull::GetNMType(int32_t messageClass) const {
  // Must branch as DefineMessageFormat below does: the generic update uses the larger message,
  // which TransferMsg and CalculateError expect, while other classes keep EntityAI's types.
  return messageClass == NMCUpdateGeneric ? int32_t(NMTUpdateVehicleAIFull) : EntityAI::GetNMType(messageClass);
}

void EntityAIFull::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCUpdateGeneric) {
    EntityAI::DefineMessageFormat(messageClass, format);
    return;
  }
  NetworkMessageUpdateVehicleAIFull::CreateFormat(format);
  NetworkMessageUpdateVehicleAIFull::BindMembers(format);
}

// The driver's person stands for the crew. Whether it is local decides in
// WeaponsState::TransferMsg how a received weapons state is applied; null, without a driver, is a
// valid answer there.
Object *EntityAIFull::GetNetworkCrewMember() const {
  const AIBrain *driver = DriverBrain();
  return driver ? driver->GetPerson() : nullptr;
}

int32_t EntityAIFull::TransferMsg(NetworkMessageContext &context) {
  // The inherited items can work on the same message because the full data class extends the one
  // that EntityAI checks for.
  if (const int32_t e = EntityAI::TransferMsg(context); TransferFailed(e)) return e;
  if (context.GetClass() != NMCUpdateGeneric) return TMOK;
  if (!dynamic_cast<NetworkMessageUpdateVehicleAIFull *>(context.GetNetworkMessage())) {
    FailedAssertion(EntityAIMessageSource::File, EntityAIMessageSource::UpdateFullLine,
                    EntityAIMessageSource::UpdateFullExpression);
    return TMOK;
  }
  FireState &fire = _weaponsState._fire;
  if (context.IsSending()) {
    // The target record itself is not sent, only the network id of its object. No target, or a
    // target without an object, goes out as the default id.
    const Target *target = fire._fireTarget.GetLink();
    const Object *object = target ? target->GetObject() : nullptr;
    NetworkId id = object ? object->GetNetworkId() : NetworkId{};
    if (const TMError e = context.Transfer("fireTarget", id); TransferFailed(e)) return e;
  } else {
    NetworkId id;
    if (const TMError e = context.Transfer("fireTarget", id); TransferFailed(e)) return e;
    // Remembered before the link is cleared, for the comparison below. Clearing first means that
    // an id which leads to no object or no record leaves the entity without a fire target.
    Target *previous = fire._fireTarget.GetLink();
    fire._fireTarget = nullptr;
    Object *object = id == NetworkId{} ? nullptr : NetworkManager::GetInstance().GetObject(id);
    AIBrain *commander = CommanderUnit();
    Target *record = nullptr;
    // Target records belong to the commander's brain, so both the object and a commander are
    // needed. A known record is reused and a new one is added only when the search finds none.
    if (object && commander) {
      record = commander->FindTarget(object);
      if (!record) record = commander->AddTarget(object, 4.0f, 4.0f, 0.0f, VZero, false, 0.0f, 1e10f);
    }
    AIBrain *gunner = GunnerBrain();
    // The interface is told only about a real change, and only when the brain the camera is on is
    // this entity's gunner.
    if (record != previous && gunner && GWorld && gunner == GWorld->GetCameraOnBrain())
      if (InGameUI *ui = AINetUI()) ui->FireTargetChanged();
    // A record exists only if both object and commander did, so they need no new test inside. The
    // record is filled from the entity itself only when the commander is not a local AI.
    if (record) {
      fire._fireTarget = record;
      if (!commander->IsAILocal())
        if (EntityAI *entity = DynCastEntityAI(object)) record->SetFromEntity(entity);
    }
  }
  // The weapons come after the fire target in both directions; on receiving,
  // WeaponsState::TransferMsg carries the target just set across a change of weapons.
  Object *crew = GetNetworkCrewMember();
  return context.TransferNested("weapons", NMTUpdateEntityAIWeapons, [this, crew](NetworkMessageContext &inner) {
    return _weaponsState.TransferMsg(inner, this, crew);
  });
}

float EntityAIFull::CalculateError(NetworkMessageContext &context) {
  float error = EntityAI::CalculateError(context);
  if (context.GetClass() != NMCUpdateGeneric) return error;
  const auto *update = dynamic_cast<const NetworkMessageUpdateVehicleAIFull *>(context.GetNetworkMessage());
  if (!update) {
    FailedAssertion(EntityAIMessageSource::File, EntityAIMessageSource::UpdateFullLine,
                    EntityAIMessageSource::UpdateFullExpression);
    return error;
  }
  const Target *target = _weaponsState._fire._fireTarget.GetLink();
  const Object *object = target ? target->GetObject() : nullptr;
  // With an object the ids must be equal. Without one, any id whose creator is not 0 means that
  // the message still names a target.
  if (object) {
    if (!(object->GetNetworkId() == update->fireTarget)) error += AINetItemError;
  } else if (update->fireTarget.creator != 0) {
    error += AINetItemError;
  }
  if (const auto *weapons = dynamic_cast<const NetworkMessageUpdateEntityAIWeapons *>(update->weapons.message.get()))
    error += _weaponsState.CalculateError(*weapons);
  return error;
}

// ---- WeaponsState ----

float WeaponsState::CalculateError(const NetworkMessageUpdateEntityAIWeapons &message) const {
  // Compares four parts: selection, weapon names, magazines and slots. Each adds 100 at most once,
  // however many entries differ: a changed selection and two changed names give 200, not 300. Only
  // the ammunition grows with the size of the difference.
  float error = 0.0f;
  if (_currentWeapon != message.currentWeapon) error += AINetItemError;
  if (_weapons.Size() != message.weapons.Size()) {
    error += AINetItemError;
  } else {
    for (int i = 0; i < _weapons.Size(); ++i) {
      // An empty weapon place gets the empty name, just as the sender writes it, so an empty place
      // matches its own message.
      const RString name = _weapons[i] ? _weapons[i]->GetName() : RString("");
      if (!AINetSameName(name, message.weapons[i])) {
        error += AINetItemError;
        break;
      }
    }
  }
  if (_magazines.Size() != message.magazines.Size()) {
    error += AINetItemError;
  } else {
    float ammo = 0.0f;
    bool differ = false;
    for (int i = 0; i < _magazines.Size(); ++i) {
      const Magazine *own = _magazines[i];
      const NetworkMessageMagazine *sent = AINetMagazineOf(message.magazines[i]);
      // Position counts: the same magazines in another order differ. The first mismatch gives 100
      // and drops the rounds summed so far. With equal identities, 30 against 25 rounds and 10
      // against 12 give (5 + 2) * 0.1 = 0.7.
      if (!own || !sent || own->_creator != sent->creator || own->_id != sent->id) {
        differ = true;
        break;
      }
      ammo += std::fabs(float(own->GetAmmo()) - float(sent->ammo));
    }
    error += differ ? AINetItemError : AINetAmmoError * ammo;
  }
  if (_magazineSlots.Size() != message.magazineSlots.Size()) {
    error += AINetItemError;
  } else {
    for (int i = 0; i < _magazineSlots.Size(); ++i) {
      const int index = message.magazineSlots[i];
      // The index is resolved in this object's own list and compared with the magazine in the
      // slot. Out of range gives null, which an empty slot would match, so the separate range test
      // below is needed to count it as different: index 2 with two magazines adds 100.
      const Magazine *named = index >= 0 && index < _magazines.Size() ? _magazines[index].GetRef() : nullptr;
      const bool sameAsNamed = index < 0 ? !_magazineSlots[i]._magazine : _magazineSlots[i]._magazine == named;
      if (index >= _magazines.Size() || !sameAsNamed) {
        error += AINetItemError;
        break;
      }
    }
  }
  return error;
}

int32_t WeaponsState::TransferMsg(NetworkMessageContext &context, EntityAIFull *entity, Object *crew) {
  auto *message = dynamic_cast<NetworkMessageUpdateEntityAIWeapons *>(context.GetNetworkMessage());
  if (!message) {
    FailedAssertion(EntityAIMessageSource::File, EntityAIMessageSource::WeaponsLine,
                    EntityAIMessageSource::WeaponsExpression);
    return TMOK;
  }
  const NetworkMessageFormat *magazineFormat = GetNetworkMessageFormat(NMTMagazine);
  // Magazines cannot be read or written without their format, so both directions stop here, before
  // any item is transferred.
  if (!magazineFormat) return TMBadMessage;

  if (context.IsSending()) {
    int32_t current = _currentWeapon;
    bool initial = context.IsInitialUpdate();
    AutoArray<NetworkNestedMessage> magazines;
    for (int i = 0; i < _magazines.Size(); ++i) {
      // A null magazine still gets an element, left unfilled. Skipping it would shift the later
      // magazines and make the slot indices name the wrong ones.
      NetworkNestedMessage nested{NMTMagazine, CreateNetworkMessage(NMTMagazine)};
      if (_magazines[i]) {
        NetworkMessageContext inner(nested.message.get(), magazineFormat, NMCCreate, true);
        if (const int32_t e = _magazines[i]->TransferMsg(inner); TransferFailed(e)) return e;
      }
      magazines.Add(nested);
    }
    AutoArray<RString> weapons;
    for (int i = 0; i < _weapons.Size(); ++i) weapons.Add(_weapons[i] ? _weapons[i]->GetName() : RString(""));
    AutoArray<int> slots;
    for (int i = 0; i < _magazineSlots.Size(); ++i) {
      const Magazine *magazine = _magazineSlots[i]._magazine;
      // The slot is sent as a position in the magazine list, as a pointer has no meaning for
      // another machine; -1 marks an empty slot.
      slots.Add(magazine ? FindMagazineIndex(magazine) : -1);
    }
    // The same five items are transferred in the same order in the receiving branch; a change to
    // one list belongs in the other too.
    if (const TMError e = context.Transfer("currentWeapon", current); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("initialUpdate", initial); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("magazines", magazines); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("weapons", weapons); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("magazineSlots", slots); TransferFailed(e)) return e;
    return TMOK;
  }

  // Receiving: every item is read and checked before the state changes.
  int32_t current = -1;
  bool initial = false;
  AutoArray<NetworkNestedMessage> received;
  AutoArray<RString> names;
  AutoArray<int> slots;
  if (const TMError e = context.Transfer("currentWeapon", current); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("initialUpdate", initial); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("magazines", received); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("weapons", names); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("magazineSlots", slots); TransferFailed(e)) return e;
  // While the client has not yet loaded the game, each update counts as an initial one, whatever
  // the sender's flag says.
  if (NetworkManager::GetInstance().GetClientState() < AINetGameLoaded) initial = true;
  // With a local crew a later update keeps this machine's magazine objects and its slot
  // assignments. An initial update, no crew or a remote crew takes the sender's state in full.
  const bool replace = initial || !crew || !crew->IsLocal();

  RefArray<Magazine> magazines;
  for (int i = 0; i < received.Size(); ++i) {
    const NetworkMessageMagazine *data = AINetMagazineOf(received[i]);
    // One element without magazine data rejects the update; dropping it instead would shift the
    // indices that the slots use.
    if (!data) return TMBadValue;
    NetworkMessageContext inner(received[i].message.get(), magazineFormat, NMCCreate, false);
    Ref<Magazine> magazine;
    if (!replace) {
      // The old magazine of the identity, at the same index first.
      for (int k = -1; k < _magazines.Size() && !magazine; ++k) {
        // The first pass, k = -1, tries the received position i; the others then go through the
        // list and skip i as already tried. For i = 2 and four magazines the order is 2, 0, 1, 3.
        // The range test also covers an i beyond the end of the old list.
        const int index = k < 0 ? i : k;
        if (k == i || index >= _magazines.Size()) continue;
        Magazine *old = _magazines[index];
        if (old && old->_creator == data->creator && old->_id == data->id) magazine = old;
      }
    }
    if (magazine) {
      // A different type under the same identity is only logged: the magazine keeps its own type
      // and still takes the received counts.
      if (!AINetSameName(AINetMagazineTypeName(magazine), data->type))
        LogErrorLine("%s", EntityAIMessageSource::MagazinesDifferentType);
      // Only the rounds and the rest of the burst are taken over; the other fields of a reused
      // magazine stay as this machine has them.
      magazine->SetAmmo(data->ammo);
      magazine->_burstLeft = data->burstLeft;
    } else {
      // Reached when replacing, or when no magazine of that identity is held: the object is built
      // from the whole nested message.
      magazine = Magazine::CreateFromMessage(inner);
      if (!magazine) return TMBadValue;
    }
    magazines.Add(magazine);
  }
  // Set before the slots are filled, because the received slot indices refer to this new list and
  // not to the old one.
  _magazines = magazines;

  // The weapons change only when a name differs (case ignored); names the
  // bank does not know add nothing.
  bool sameWeapons = names.Size() == _weapons.Size();
  // The order of the names matters, and an empty weapon place on this side counts as different
  // even against an empty name.
  for (int i = 0; i < names.Size() && sameWeapons; ++i)
    sameWeapons = _weapons[i] && AINetSameName(_weapons[i]->GetName(), names[i]);
  if (!sameWeapons) {
    // The fire target came with the same update: the removal keeps it.
    const LLink<Target> fireTarget = _fire._fireTarget;
    RemoveAllWeapons(entity, true);
    _fire._fireTarget = fireTarget;
    for (int i = 0; i < names.Size(); ++i) (void)AddWeaponByName(entity, names[i].Data(), false, false);
  }

  if (replace) {
    // The slot count is read here, after a possible rebuild of the weapons, so the loops run over
    // the slots as they are now.
    const int n = _magazineSlots.Size(), m = slots.Size();
    if (m != n)
      FailedAssertion(EntityAIMessageSource::File, EntityAIMessageSource::SlotsLine,
                      EntityAIMessageSource::SlotsExpression);
    // All slots are emptied first, so one that the message does not cover or whose index is
    // refused stays empty. With three slots, two magazines and received indices 1 and -1, the
    // first slot gets the second magazine and the others none.
    for (int i = 0; i < n; ++i) _magazineSlots[i]._magazine = nullptr;
    for (int i = 0; i < n && i < m; ++i) {
      const int index = slots[i];
      // Skips -1, the mark of an empty slot, and indices that a peer sent beyond the list.
      if (index < 0 || index >= _magazines.Size()) continue;
      Magazine *magazine = _magazines[index];
      MagazineSlot &slot = _magazineSlots[i];
      // These tests must come before CanUse, which is called on the muzzle and takes the
      // magazine's type.
      if (!magazine || !magazine->GetType() || !slot._muzzle) continue;
      // A magazine that does not fit the muzzle is reported and the slot stays empty; the
      // remaining slots are still filled.
      if (!slot._muzzle->CanUse(magazine->GetType())) {
        LogReportLine(WeaponsStateSource::CannotUseMagazine, magazine->GetType()->GetName().Data(),
                      slot._muzzle->_parClass ? slot._muzzle->_parClass->GetName().Data() : "");
        continue;
      }
      slot._magazine = magazine;
      slot._attachValue = 0;
    }
  }

  // Stored without re-selecting; a peer's index outside the slots would
  // later index them, so it stands for no selection.
  _currentWeapon = current >= -1 && current < _magazineSlots.Size() ? current : -1;
  // With nothing selected the interface chooses a weapon, but only for the vehicle of the brain
  // the camera is on, and only if the crew member passed in is that brain's person. Other entities
  // stay without a selection.
  if (_currentWeapon < 0 && entity && GWorld) {
    const AIBrain *unit = GWorld->GetCameraOnBrain();
    if (unit && unit->GetVehicle() == entity && crew && crew == unit->GetPerson())
      if (InGameUI *ui = AINetUI()) ui->SelectWeapon(entity);
  }
  return TMOK;
}
