// The pool's network side: the transfers of the pool's two halves and of
// a unit's gear entry, the grants of the server's pool applied to an entry,
// and the client's entry points for the grants and the entries. Everything
// received comes from a peer: names without a class of the configuration
// add no bank record and no pool entry, and every slot index is checked
// against the entry's arrays before it is written.
#include "lib/Ui/poolExchange.hpp"

#include <algorithm>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/briefingDisplays.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"

namespace {

// Source positions of the checks of the transfers.
constexpr const char *PoolExchangeSourceFile = "uiMap";
constexpr int WeaponsPoolCheckLine = 4127;
constexpr int MagazinesPoolCheckLine = 4143;
constexpr int WeaponsInfoCheckLine = 4160;
constexpr int TooManyMagazinesLine = 4233;
constexpr const char *TooManyMagazines = "Too much magazines in UnitWeaponsInfo::TransferMsg";

// Report lines of received names and grants left out.
constexpr const char *PoolUnknownWeapon = "Pool: weapon type %s unknown, left out";
constexpr const char *PoolUnknownMagazine = "Pool: magazine of an unknown type left out";
constexpr const char *PoolGrantDropped = "Pool: grant of %s for a unit without an entry dropped";

// The most magazine slots and handgun magazine slots an entry uses.
constexpr int PoolMagazineRoom = GearHandGunMagazineBase;
constexpr int PoolHandGunRoom = GearHandGunMagazineSlots;

// The weapon type of a received name: a class of the configuration, else
// null with a report line.
Ref<WeaponType> PoolReceivedWeapon(const RString &name) {
  Ref<WeaponType> weapon = name.IsEmpty() ? Ref<WeaponType>() : WeaponTypes().NewConfigured(name.Data());
  if (!weapon) LogReportLine(PoolUnknownWeapon, name.Data() ? name.Data() : "");
  return weapon;
}

// The slots a magazine fills in an entry's transfer: its handgun magazine
// field when that is set, else its magazine field; 0 without a type.
int PoolTransferSize(const Magazine *magazine) {
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  if (!type) return 0;
  const int mask = type->GetMagazineType();
  if (mask & WeaponKindHandGunMagazines) return (mask & WeaponKindHandGunMagazines) >> 4;
  return (mask & WeaponKindMagazines) >> 8;
}

// The magazine and handgun magazine slots the entry has, at most the 12
// and 8 of the layout whatever larger counts "weaponSlots" gives.
int PoolMagazineSlots(const UnitWeaponsInfo &info) {
  return std::min((info.weaponSlots & WeaponKindMagazines) >> 8, PoolMagazineRoom);
}
int PoolHandGunSlots(const UnitWeaponsInfo &info) {
  return std::min((info.weaponSlots & WeaponKindHandGunMagazines) >> 4, PoolHandGunRoom);
}

// Gives the magazine back to the server and takes it out of the entry.
void PoolGiveBackMagazine(UnitWeaponsInfo &info, Magazine *magazine) {
  const Ref<Magazine> held(magazine);
  NetworkManager::GetInstance().PoolReturnMagazine(magazine);
  info.RemoveMagazine(magazine);
}

// The open briefing's first entry of the unit; null without a briefing,
// a unit or an entry.
UnitWeaponsInfo *PoolEntryOf(DisplayGetReady *briefing, const AIBrain *unit) {
  if (!briefing || !unit) return nullptr;
  AutoArray<UnitWeaponsInfo> &entries = briefing->GetWeaponsInfo().GetEntries();
  for (int i = 0; i < entries.Size(); ++i)
    if (entries[i].unit.GetLink() == unit) return &entries[i];
  return nullptr;
}

// The briefing's gear display, when that is its child, shows the change.
void PoolRefreshGear(DisplayGetReady &briefing) {
  if (ControlsContainer *child = briefing.GetChild(); child && child->GetIDD() == DisplayMap::GearIDD)
    if (auto *gear = dynamic_cast<Display *>(child)) gear->Refresh();
}

} // namespace

// ---- transfers ----

int32_t WeaponsPool::TransferMsg(NetworkMessageContext &context) {
  auto *data = NetworkTransferData<NetworkMessageUpdateWeaponsPool>(
      context, PoolExchangeSourceFile, WeaponsPoolCheckLine,
      "dynamic_cast<NetworkMessageUpdateWeaponsPool *>(ctx.GetNetworkMessage())");
  if (!data) return TMBadMessage;
  if (context.IsSending()) {
    data->weapons.Resize(Size());
    for (int i = 0; i < Size(); ++i) data->weapons[i] = (*this)[i] ? (*this)[i]->GetName() : RString("");
    return TMOK;
  }
  Clear();
  for (int i = 0; i < data->weapons.Size(); ++i)
    if (Ref<WeaponType> weapon = PoolReceivedWeapon(data->weapons[i])) Add(weapon);
  return TMOK;
}

int32_t MagazinesPool::TransferMsg(NetworkMessageContext &context) {
  auto *data = NetworkTransferData<NetworkMessageUpdateMagazinesPool>(
      context, PoolExchangeSourceFile, MagazinesPoolCheckLine,
      "dynamic_cast<NetworkMessageUpdateMagazinesPool *>(ctx.GetNetworkMessage())");
  if (!data) return TMBadMessage;
  if (context.IsSending()) return context.TransferMagazines(data->magazines, *this);
  RefArray<Magazine> received;
  if (const TMError e = context.TransferMagazines(data->magazines, received); TransferFailed(e)) return e;
  Clear();
  for (int i = 0; i < received.Size(); ++i) {
    if (received[i] && received[i]->GetType()) Add(received[i]);
    else LogReportLine("%s", PoolUnknownMagazine);
  }
  return TMOK;
}

int32_t UnitWeaponsInfo::TransferMsg(NetworkMessageContext &context) {
  auto *data = NetworkTransferData<NetworkMessageUpdateWeaponsInfo>(
      context, PoolExchangeSourceFile, WeaponsInfoCheckLine,
      "dynamic_cast<NetworkMessageUpdateWeaponsInfo *>(ctx.GetNetworkMessage())");
  if (!data) return TMBadMessage;
  if (const TMError e = context.TransferRef("unit", unit); TransferFailed(e)) return e;

  if (context.IsSending()) {
    data->weapons.Resize(GearWeaponSlots);
    for (int i = 0; i < GearWeaponSlots; ++i) {
      const bool shared = i == 1 && weapons[1] == weapons[0];
      data->weapons[i] = weapons[i] && !shared ? weapons[i]->GetName() : RString("");
    }
    // Each magazine once, an empty entry for each empty slot.
    RefArray<Magazine> listed;
    for (int i = 0, skip = 0; i < GearMagazineSlots; ++i) {
      if (skip > 0) {
        --skip;
        continue;
      }
      listed.Add(magazines[i]);
      skip = magazines[i] ? std::max(PoolTransferSize(magazines[i]), 1) - 1 : 0;
    }
    const TMError e = context.TransferMagazines(data->magazines, listed);
    return e == TMNotFound ? TMOK : e;
  }

  // The magazines are read whole before the entry changes.
  RefArray<Magazine> received;
  const TMError e = context.TransferMagazines(data->magazines, received);
  if (TransferFailed(e)) return e;

  for (Ref<WeaponType> &weapon : weapons) weapon = Ref<WeaponType>();
  const int names = std::min(data->weapons.Size(), GearWeaponSlots);
  if (names > 0 && !data->weapons[0].IsEmpty())
    if (const Ref<WeaponType> first = PoolReceivedWeapon(data->weapons[0])) {
      if (first->GetWeaponType() & WeaponKindPrimary) weapons[0] = first;
      if (first->GetWeaponType() & WeaponKindSecondary) weapons[1] = first;
    }
  for (int i = 1; i < names; ++i)
    if (!data->weapons[i].IsEmpty())
      if (const Ref<WeaponType> weapon = PoolReceivedWeapon(data->weapons[i])) weapons[i] = weapon;

  int next = 0;
  const auto place = [&](const Ref<Magazine> &magazine) {
    if (next < GearMagazineSlots) magazines[next] = magazine;
    else FailedCheck(PoolExchangeSourceFile, TooManyMagazinesLine, TooManyMagazines);
    ++next;
  };
  for (int i = 0; i < received.Size(); ++i) {
    if (!received[i]) {
      place(Ref<Magazine>());
      continue;
    }
    for (int k = PoolTransferSize(received[i]); k > 0; --k) place(received[i]);
  }
  return TMOK;
}

// ---- grants ----

void FixedItemsPool::ApplyMagazine(UnitWeaponsInfo &info, int slot, Magazine *magazine) {
  const Ref<Magazine> granted(magazine);
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  if (type && slot >= 0) {
    const int mask = type->GetMagazineType();
    const bool handGun = (mask & WeaponKindHandGunMagazines) != 0;
    const int base = handGun ? GearHandGunMagazineBase : 0;
    const int room = handGun ? PoolHandGunSlots(info) : PoolMagazineSlots(info);
    const int size = handGun ? (mask & WeaponKindHandGunMagazines) >> 4 : (mask & WeaponKindMagazines) >> 8;
    if (size > 0 && size <= room) {
      // Moved back so that it ends by the range's last slot; it stays in
      // its own range.
      const int start = std::clamp(slot, base, base + room - size);
      for (int i = start; i < start + size; ++i) {
        if (Magazine *held = info.magazines[i]; held && held != magazine) PoolGiveBackMagazine(info, held);
        info.magazines[i] = granted;
      }
    }
  }
  NetworkManager::GetInstance().SendMsg(&info);
}

void FixedItemsPool::ApplyWeapon(UnitWeaponsInfo &info, int slot, WeaponType *weapon) {
  NetworkManager &network = NetworkManager::GetInstance();
  const Ref<WeaponType> granted(weapon);
  const int mask = weapon ? weapon->GetWeaponType() : 0;
  const auto giveBack = [&](WeaponType *held) {
    const Ref<WeaponType> kept(held);
    network.PoolReturnWeapon(held);
    info.RemoveWeapon(held);
  };

  // Equipment and items: into the granted slot.
  for (const int group : {WeaponKindRightHand, WeaponKindItems}) {
    if (!(mask & group) || slot < 0 || slot >= GearWeaponSlots) continue;
    if (WeaponType *held = info.weapons[slot]) giveBack(held);
    info.weapons[slot] = granted;
  }
  // The main slots of the weapon's kinds: what they held goes back with
  // the magazines nothing else fires.
  const struct {
    int kind, at;
  } mains[] = {{WeaponKindPrimary, 0}, {WeaponKindSecondary, 1}, {WeaponKindHandGun, 4}};
  for (const auto &main : mains) {
    if (!(mask & main.kind)) continue;
    if (WeaponType *held = info.weapons[main.at]) {
      giveBack(held);
      DropUnusableMagazines(info);
    }
    info.weapons[main.at] = granted;
  }

  Person *person = info.GetPerson();
  // Magazines for a main weapon.
  const MagazineType *type = PoolFirstMagazineType(weapon);
  const int e = type ? (type->GetMagazineType() & WeaponKindMagazines) >> 8 : 0;
  const int d = PoolMagazineSlots(info);
  if ((mask & (WeaponKindPrimary | WeaponKindSecondary)) && e > 0 && d >= e) {
    const WeaponType *other = info.weapons[0] != granted   ? info.weapons[0].GetRef()
                              : info.weapons[1] != granted ? info.weapons[1].GetRef()
                                                           : nullptr;
    MagazineArray kept, others;
    TakeOutMagazines(info, d, other, kept, others);
    // Magazines left in slots the unit does not have (a larger count
    // before) stay out of the layout.
    int room = d - PoolMagazineRangeSize(kept) - PoolMagazineRangeSize(others);
    const int wanted = ((mask & WeaponKindPrimary) ? 6 : 0) + ((mask & WeaponKindSecondary) ? 6 : 0);
    const int goal = e * std::max(1, wanted / e);
    const auto giveBackLast = [&](MagazineArray &list, int limit) {
      while (room < limit && list.Size() > 0) {
        const Ref<Magazine> last = list[list.Size() - 1];
        if (room + PoolMagazineRangeSize(last) > limit) return;
        list.Delete(list.Size() - 1);
        network.PoolReturnMagazine(last);
        room += PoolMagazineRangeSize(last);
      }
    };
    giveBackLast(others, goal);
    giveBackLast(kept, e);
    const int count = std::max(std::min(room, goal), 0) / e;

    int next = 0;
    const auto write = [&](const MagazineArray &list) {
      for (const Ref<Magazine> &magazine : list)
        for (int k = PoolMagazineRangeSize(magazine); k > 0 && next < d; --k) info.magazines[next++] = magazine;
    };
    const auto ask = [&] {
      for (int k = 0; k < count && next + e <= d; ++k, next += e)
        if (person) network.PoolAskMagazine(person, type, next);
    };
    if (mask & WeaponKindPrimary) ask(), write(kept);
    else write(kept), ask();
    write(others);
  }

  // Magazines for a handgun.
  if (mask & WeaponKindHandGun) {
    const int room = PoolHandGunSlots(info);
    for (int i = GearHandGunMagazineBase; i < GearHandGunMagazineBase + room; ++i)
      if (Magazine *held = info.magazines[i]) PoolGiveBackMagazine(info, held);
    const MagazineType *handGunType = PoolFirstMagazineType(weapon);
    const int e2 = handGunType ? (handGunType->GetMagazineType() & WeaponKindHandGunMagazines) >> 4 : 0;
    if (e2 > 0 && person)
      for (int k = 0; k < room / e2; ++k)
        network.PoolAskMagazine(person, handGunType, GearHandGunMagazineBase + k * e2);
  }
  network.SendMsg(&info);
}

// ---- the client's entry points ----

void PoolWeaponGranted(AIBrain *unit, WeaponType *weapon, int32_t slot) {
  DisplayGetReady *briefing = CurrentGetReadyDisplay();
  UnitWeaponsInfo *entry = PoolEntryOf(briefing, unit);
  if (!entry) {
    LogReportLine(PoolGrantDropped, weapon ? weapon->GetName().Data() : "");
    return;
  }
  briefing->GetPool().ApplyWeapon(*entry, slot, weapon);
  PoolRefreshGear(*briefing);
}

void PoolMagazineGranted(AIBrain *unit, Magazine *magazine, int32_t slot) {
  DisplayGetReady *briefing = CurrentGetReadyDisplay();
  UnitWeaponsInfo *entry = PoolEntryOf(briefing, unit);
  if (!entry) {
    const MagazineType *type = magazine ? magazine->GetType() : nullptr;
    LogReportLine(PoolGrantDropped, type ? type->GetName().Data() : "");
    return;
  }
  briefing->GetPool().ApplyMagazine(*entry, slot, magazine);
  PoolRefreshGear(*briefing);
}

void ReceiveWeaponsInfo(NetworkMessageContext &context) {
  DisplayGetReady *briefing = CurrentGetReadyDisplay();
  if (!briefing) return;
  AIUnit *unit = nullptr;
  if (TransferFailed(context.TransferRef("unit", unit)) || !unit) return;
  UnitWeaponsInfo *entry = PoolEntryOf(briefing, unit);
  if (!entry) return;
  (void)entry->TransferMsg(context);
  PoolRefreshGear(*briefing);
}
