/*
 * Shows a unit's weapons and magazines in slots beside a list of the items in a pool, and moves
 * items between the two. Handlers find the unit's entry with FindUnitInfo, let the pool make the
 * change and then call Refresh, which redraws the controls from the entry and the pool. The
 * displays on a body or a supply bring their own entry and pool in a helper base and close when
 * the unit is out of reach. The openers at the end pick the vehicle's supply or place a new holder
 * on the ground.
 */
#include "lib/Ui/displayGear.hpp"

#include <algorithm>
#include <new>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/gearControls.hpp"
#include "lib/Ui/hudPanels.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr const char *GearShortRankKeys[] = {"STR_SHORT_PRIVATE", "STR_SHORT_CORPORAL", "STR_SHORT_SERGEANT",
                                             "STR_SHORT_LIEUTENANT", "STR_SHORT_CAPTAIN", "STR_SHORT_MAJOR",
                                             "STR_SHORT_COLONEL", "STR_SHORT_GENERAL"};
// Server states the gear display stays open in.
constexpr int32_t GearServerBriefing = 6;
constexpr int32_t GearServerPlaying = 7;

// A missing class or entry gives an empty string, so the constructor can run without a resource.
RString GearResourceText(const ParamEntry *cls, const char *key) {
  if (!cls) return RString();
  ParamEntryPtr entry = *cls >> key;
  return entry ? entry->GetValue() : RString();
}

// A picture file name with ".paa" when it has no extension of its own.
RString GearPictureFileName(const RString &name) {
  const char *text = name.Data() ? name.Data() : "";
  // An empty name stays empty, which lets the constructor see that a filter has no image to load.
  if (*text == 0 || *FileExtension(text) != 0) return RString(text);
  return RString((std::string(text) + ".paa").c_str());
}

bool GearInMultiplayer() { return GWorld && GWorld->GetMode() == World::GModeNetware; }

} // namespace

// The entries and the pool are borrowed and must outlive the display. Either may be null: without
// entries FindUnitInfo finds nothing and the handlers give up, without a pool the list stays
// unfilled.
DisplayGear::DisplayGear(Display *parent, bool enableSimulation, WeaponsInfo *weaponsInfo, IItemsPool *pool,
                         AIBrain *unit, bool canClose, const RString &resource)
    : _unit(unit), _resource(resource), _weaponsInfo(weaponsInfo), _pool(pool), _canClose(canClose) {
  ParamEntryPtr cls = resource.GetLength() ? Pars().FindEntry(resource.Data()) : ParamEntryPtr();
  const ParamEntry *entry = cls && cls->IsClass() ? cls.GetPointer() : nullptr;
  _emptyGun = GearResourceText(entry, "emptyGun");
  _emptySec = GearResourceText(entry, "emptySec");
  _emptyEq = GearResourceText(entry, "emptyEq");
  _emptyMag = GearResourceText(entry, "emptyMag");
  _emptyMag2 = GearResourceText(entry, "emptyMag2");
  _emptyHGun = GearResourceText(entry, "emptyHGun");
  _emptyHGunMag = GearResourceText(entry, "emptyHGunMag");
  if (entry) LoadDisplayResource(entry);
  // The resource's own id wins; the default is for a resource that sets none.
  if (GetIDD() < 0) SetIDD(IDD);
  SetTitle();
  // Simulation runs only when both the resource and the caller want it.
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  if (IControl *close = GetCtrl(IDCClose)) close->EnableCtrl(_canClose);
  if (entry) {
    ParamEntryPtr filters = entry->FindEntry("Filters");
    if (filters && filters->IsClass()) {
      for (int i = 0; i < filters->GetEntryCount(); ++i) {
        ParamEntryPtr item = filters->GetEntry(i);
        if (!item || !item->IsClass()) continue;
        GearFilter filter;
        filter.name = GearResourceText(item.GetPointer(), "name");
        ParamEntryPtr mask = *item >> "mask";
        // A filter without a mask gets 0, which PassesFilter takes as "let everything through".
        filter.mask = mask ? mask->GetInt() : 0;
        const RString image = GearPictureFileName(GearResourceText(item.GetPointer(), "image"));
        if (image.GetLength()) filter.image = GlobLoadTexture(image.Data());
        _filters.Add(filter);
      }
    }
  }
  _filter = 0;
  // Stands last because it needs the controls, the pictures for empty slots and the filters read
  // above.
  UpdateLists();
  (void)parent;
}

// Set in the destructor so that it happens however the display is closed. The brain or its unit
// may be gone by then.
DisplayGear::~DisplayGear() {
  if (AIBrain *brain = _unit.GetLink())
    if (AIUnit *unit = brain->GetUnit()) unit->gearActionProcessed = true;
}

AIBrain *DisplayGear::GetUnit() const { return _unit.GetLink(); }

bool DisplayGear::IsReady() const {
  // The count changes inside a const method, so _readyQueries must be a mutable member.
  ++_readyQueries;
  return true;
}

void DisplayGear::SetTitle() {
  ITextContainer *title = GetTextContainer(GetCtrl(IDCUnitTitle));
  if (!title) return;
  AIBrain *brain = _unit.GetLink();
  AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  // Unit 3 gives "3 - " followed by the short rank and the name; without a unit the number is 0.
  std::string text = std::to_string(unit ? unit->GetUnitNumber() : 0) + " - ";
  // A brain without a person has neither a rank nor a name to show.
  if (Person *person = brain ? CastToPerson(brain->GetPerson()) : nullptr) {
    const RString rank = StringRunText(GearShortRankKeys, int(person->GetInfo().rank));
    const RString name = person->GetPersonName();
    text += std::string(rank.Data() ? rank.Data() : "") + " " + (name.Data() ? name.Data() : "");
  }
  title->SetText(RString(text.c_str()));
}

// ---- controls ----

CItemSlot *DisplayGear::GetSlot(int32_t idc) const {
  // The reverse of how OnCreateCtrl stores the slots; both must use the same id ranges. A slot the
  // resource does not define gives null, and so does an id outside the ranges.
  if (idc == IDCPrimarySlot) return _primarySlot.GetRef();
  if (idc == IDCSecondarySlot) return _secondarySlot.GetRef();
  if (idc == IDCHandGunSlot) return _handGunSlot.GetRef();
  if (idc >= IDCMagazineSlot && idc < IDCMagazineSlot + 12) return _magazineSlots[idc - IDCMagazineSlot].GetRef();
  if (idc >= IDCHandGunMagazineSlot && idc < IDCHandGunMagazineSlot + 8)
    return _handGunMagazineSlots[idc - IDCHandGunMagazineSlot].GetRef();
  if (idc >= IDCEquipmentSlot && idc < IDCEquipmentSlot + 2) return _equipmentSlots[idc - IDCEquipmentSlot].GetRef();
  if (idc >= IDCItemSlot && idc < IDCItemSlot + 12) return _itemSlots[idc - IDCItemSlot].GetRef();
  return nullptr;
}

// Turns a control id into the index in the entry's weapons: 0 primary, 1 secondary, 2 and 3
// equipment, 4 hand gun, 5 to 16 items. UpdateLists draws the same indices and AcceptsDrop tests
// them, so the three must change together. For other ids the result is -1.
int DisplayGear::WeaponSlotOf(int32_t idc) {
  if (idc == IDCPrimarySlot) return 0;
  if (idc == IDCSecondarySlot) return 1;
  if (idc == IDCHandGunSlot) return 4;
  if (idc >= IDCEquipmentSlot && idc < IDCEquipmentSlot + 2) return idc - 128;
  if (idc >= IDCItemSlot && idc < IDCItemSlot + 12) return idc - 129;
  return -1;
}

// The twelve main magazine slots come first in the entry's magazines and the eight hand gun ones
// follow from GearHandGunMagazineBase. No id belongs to both a weapon and a magazine, so callers
// test the two results in turn.
int DisplayGear::MagazineSlotOf(int32_t idc) {
  if (idc >= IDCMagazineSlot && idc < IDCMagazineSlot + 12) return idc - 109;
  if (idc >= IDCHandGunMagazineSlot && idc < IDCHandGunMagazineSlot + 8) return idc - 110;
  return -1;
}

Control *DisplayGear::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  if (idc == IDCPoolList) {
    _poolList = new GearPoolListBox(this, idc, cls);
    return _poolList.GetRef();
  }
  if (WeaponSlotOf(idc) >= 0 || MagazineSlotOf(idc) >= 0) {
    Ref<CItemSlot> slot = new CItemSlot(this, idc, cls);
    // Only slot ids get this far, so upper bounds are enough to tell the ranges apart. This relies
    // on the ids rising in the order magazines, hand gun, hand gun magazines, equipment, rearm
    // button, items; an id moved out of that order would index the wrong array.
    if (idc == IDCPrimarySlot) _primarySlot = slot;
    else if (idc == IDCSecondarySlot) _secondarySlot = slot;
    else if (idc == IDCHandGunSlot) _handGunSlot = slot;
    else if (idc < IDCHandGunSlot) _magazineSlots[idc - IDCMagazineSlot] = slot;
    else if (idc < IDCEquipmentSlot) _handGunMagazineSlots[idc - IDCHandGunMagazineSlot] = slot;
    else if (idc < IDCRearm) _equipmentSlots[idc - IDCEquipmentSlot] = slot;
    else _itemSlots[idc - IDCItemSlot] = slot;
    // The member reference keeps the slot alive once the local one is gone, so the plain pointer
    // stays valid.
    return slot.GetRef();
  }
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  // A control of another class leaves the pointer null, and UpdateLists then leaves that picture
  // out.
  if (idc == IDCUnitPicture) _unitPicture = dynamic_cast<CStatic *>(control);
  else if (idc == IDCVehiclePicture) _vehiclePicture = dynamic_cast<CStatic *>(control);
  else if (idc == IDCDescription) {
    _description = dynamic_cast<CHTML *>(control);
    if (control) control->EnableCtrl(false);
  }
  return control;
}

// The result points into the list of entries, so it is good only while that list is unchanged;
// handlers look it up anew instead of storing it. Null means that there are no entries or that
// none belongs to the unit.
UnitWeaponsInfo *DisplayGear::FindUnitInfo() const {
  AIBrain *brain = _unit.GetLink();
  if (!brain || !_weaponsInfo) return nullptr;
  for (UnitWeaponsInfo &info : _weaponsInfo->GetEntries())
    if (info.unit.GetLink() == brain) return &info;
  return nullptr;
}

// ---- refresh ----

bool DisplayGear::PassesFilter(int typeMask) const {
  // Covers a resource without filters, where _filter is 0 and the size is 0 too. Otherwise one
  // common bit is enough: a mask of 0x5 lets type 0x4 through and stops 0x2.
  if (_filter >= _filters.Size()) return true;
  const int mask = _filters[_filter].mask;
  return mask <= 0 || (mask & typeMask) != 0;
}

void DisplayGear::UpdateWeaponSlot(CItemSlot *slot, bool visible, const WeaponType *weapon, const RString &empty) {
  if (!slot) return;
  slot->ShowCtrl(visible);
  // A hidden slot keeps its former text and data.
  if (!visible) return;
  slot->SetText(weapon ? GetWeaponPicturePath(weapon) : empty);
  slot->SetData(weapon ? weapon->GetName() : RString());
}

// Draws a row of magazine slots in which a large magazine takes several places. count is how many
// places the unit has, controls how many slots the display has, first the row's start in the
// entry's magazines, and shift selects the four bits of the type that hold the size. Type 0x200
// with shift 8 has size 2: at place 3 it sets next to 5, so place 4 is hidden and place 5 is drawn
// again.
void DisplayGear::UpdateMagazineSlots(const UnitWeaponsInfo &info, int first, int controls, int idc, int count,
                                      int shift) {
  // The count comes from four bits and can reach 15, more than the 12 or 8 slots there are.
  if (count > controls) {
    LogDebugLine("Magazines don't fit to slots");
    count = controls;
  }
  int next = 0;
  for (int i = 0; i < controls; ++i) {
    CItemSlot *slot = GetSlot(idc + i);
    if (!slot) continue;
    // Hides the places the unit lacks and those covered by the magazine before.
    if (i >= count || i < next) {
      slot->ShowCtrl(false);
      continue;
    }
    slot->ShowCtrl(true);
    const Magazine *magazine = info.magazines[first + i].GetRef();
    if (magazine && magazine->GetType()) {
      const MagazineType *type = magazine->GetType();
      slot->SetText(GetMagazinePicturePath(type));
      slot->SetData(type->GetName());
      const int size = (type->GetMagazineType() >> shift) & 0xF;
      // A size of 0 counts as 1, so next moves past the current place.
      next = i + (size > 0 ? size : 1);
    } else {
      const bool handGun = first >= GearHandGunMagazineBase;
      // The first six main places and the remaining ones have different pictures when empty.
      slot->SetText(handGun ? _emptyHGunMag : i < 6 ? _emptyMag : _emptyMag2);
      slot->SetData(RString());
      next = i + 1;
    }
  }
}

// Lists what the pool holds, with counts, and then what the unit carries, both through the current
// filter. The whole list is built anew, so row numbers from before the call mean nothing
// afterwards.
void DisplayGear::FillPoolList(const UnitWeaponsInfo &info) {
  GearPoolListBox *list = _poolList.GetRef();
  if (!list) return;
  list->ClearItems();
  auto picture = [list](int row, const RString &file) {
    // A negative row number means that there is no row to put a picture on.
    if (row >= 0) list->SetPicture(row, 1, LoadGearPicture(file));
  };
  WeaponTypeCountList weapons;
  _pool->ListWeapons(weapons, -1, 0);
  for (const ItemTypeCount<WeaponType> &item : weapons)
    if (item.type && PassesFilter(item.type->GetWeaponType()))
      picture(list->AddWeaponRow(item.type, item.count, info), GetWeaponPicturePath(item.type));
  for (const Ref<WeaponType> &weapon : info.weapons)
    if (weapon && PassesFilter(weapon->GetWeaponType()))
      picture(list->AddUnitWeaponRow(weapon, info), GetWeaponPicturePath(weapon));
  MagazineTypeCountList magazines;
  _pool->ListMagazines(magazines, -1, 0);
  for (const ItemTypeCount<MagazineType> &item : magazines)
    if (item.type && PassesFilter(item.type->GetMagazineType()))
      picture(list->AddMagazineRow(item.type, item.count, info), GetMagazinePicturePath(item.type));
  for (const Ref<Magazine> &magazine : info.magazines) {
    const MagazineType *type = magazine ? magazine->GetType() : nullptr;
    if (type && PassesFilter(type->GetMagazineType()))
      picture(list->AddUnitMagazineRow(type, info), GetMagazinePicturePath(type));
  }
  list->SortRows();
  // The selection is corrected only when it no longer fits the list, so a refresh otherwise leaves
  // the same row number selected.
  if (list->GetCurSel() < 0 || list->GetCurSel() >= list->GetRows()) list->SetCurSel(0, false);
}

void DisplayGear::UpdateLists() {
  UnitWeaponsInfo *info = FindUnitInfo();
  // Without an entry the controls keep what they showed before.
  if (!info) return;
  Person *person = info->GetPerson();
  if (_unitPicture) _unitPicture->SetTexture(person && person->GetAIType() ? person->GetAIType()->GetPicture() : nullptr);
  if (_vehiclePicture) {
    AIBrain *brain = info->unit.GetLink();
    const EntityAI *vehicle = brain ? dynamic_cast<const EntityAI *>(brain->GetInVehicle()) : nullptr;
    _vehiclePicture->SetTexture(vehicle && vehicle->GetAIType() ? vehicle->GetAIType()->GetPicture() : nullptr);
  }
  // A bit field of what the unit can carry: 0x1 primary, 0x2 hand gun, 0x4 secondary, bits 4 to 7
  // the hand gun magazine places, bits 8 to 11 the main ones, 0x3000 equipment, 0x1E0000 items. A
  // value of 0x841 shows the primary slot, 4 hand gun places and 8 main places.
  const int slots = info->weaponSlots;
  const WeaponType *primary = info->weapons[0].GetRef();
  const WeaponType *secondary = info->weapons[1].GetRef();
  UpdateWeaponSlot(_primarySlot, (slots & 0x1) != 0, primary, _emptyGun);
  // A weapon that fills both places stands in the entry twice; it is then drawn in the primary
  // slot alone.
  UpdateWeaponSlot(_secondarySlot, (slots & 0x4) != 0 && (!secondary || secondary != primary), secondary, _emptySec);
  UpdateWeaponSlot(_handGunSlot, (slots & 0x2) != 0, info->weapons[4], _emptyHGun);
  // Any bit of the field shows both equipment slots, and the items below work the same way for all
  // twelve.
  for (int i = 0; i < 2; ++i) UpdateWeaponSlot(_equipmentSlots[i], (slots & 0x3000) != 0, info->weapons[2 + i], _emptyEq);
  for (int i = 0; i < 12; ++i) UpdateWeaponSlot(_itemSlots[i], (slots & 0x1E0000) != 0, info->weapons[5 + i], _emptyEq);
  UpdateMagazineSlots(*info, 0, 12, IDCMagazineSlot, (slots >> 8) & 0xF, 8);
  UpdateMagazineSlots(*info, GearHandGunMagazineBase, 8, IDCHandGunMagazineSlot, (slots >> 4) & 0xF, 4);
  if (_pool) FillPoolList(*info);
  // Comes after the list is filled, because the buttons depend on the selected row.
  UpdateButtons();
}

void DisplayGear::UpdateButtons() {
  // Control 1 is one button with three meanings: rearm, take or drop, chosen by where the focus
  // was last. OnButtonClicked makes the same choice, so label and action must be kept in step.
  IControl *button = GetCtrl(1);
  if (!button) return;
  ITextContainer *text = GetTextContainer(button);
  UnitWeaponsInfo *info = FindUnitInfo();
  if (!text || !info || !_pool) {
    button->ShowCtrl(false);
    return;
  }
  AIBrain *unit = _unit.GetLink();
  const bool canRearm = _pool->CanRearm(unit), canTake = _pool->CanTake(unit), canDrop = _pool->CanDrop(unit);
  if (IControl *rearm = GetCtrl(IDCRearm)) rearm->EnableCtrl(canRearm);
  GearPoolListBox *list = _poolList.GetRef();
  const int row = list ? list->GetCurSel() : -1;
  // The selection can be -1 or lie beyond the rows, and reading a row without this test would go
  // out of range.
  const bool hasRow = list && row >= 0 && row < list->GetRows();
  switch (_focusArea) {
  case FocusUnit:
    button->ShowCtrl(true);
    button->EnableCtrl(canRearm);
    text->SetText(LocalizeStringByName("STR_GEAR_REARM"));
    break;
  case FocusPoolList:
    button->ShowCtrl(true);
    // Needs the pool's consent, a valid row and a value other than zero in the row's first column.
    button->EnableCtrl(canTake && hasRow && list->GetValue(row, 0) != 0);
    text->SetText(LocalizeStringByName("STR_GEAR_TAKE"));
    break;
  case FocusSlot: {
    button->ShowCtrl(true);
    bool filled = false;
    if (CItemSlot *slot = _selectedSlot.GetRef()) {
      const int weapon = WeaponSlotOf(slot->GetIDC()), magazine = MagazineSlotOf(slot->GetIDC());
      // The index is tested before it is used, since one of the two is -1. An empty slot leaves
      // the button disabled.
      filled = (weapon >= 0 && info->weapons[weapon]) || (magazine >= 0 && info->magazines[magazine]);
    }
    button->EnableCtrl(canDrop && filled);
    text->SetText(LocalizeStringByName("STR_GEAR_DROP"));
    break;
  }
  default: button->ShowCtrl(false); break;
  }
  if (IControl *take = GetCtrl(IDCTake)) take->EnableCtrl(canTake && hasRow);
  if (IControl *drop = GetCtrl(IDCDrop)) drop->EnableCtrl(canDrop);
}

void DisplayGear::ShowFilterPicture() {
  if (_filter < _filters.Size())
    if (CStatic *picture = dynamic_cast<CStatic *>(GetCtrl(IDCFilterPicture)))
      picture->SetTexture(_filters[_filter].image);
}

// Redraws from the entries as they stand. The displays on a body and a supply override this to
// read the entries from the units first, and the handlers here reach those versions through the
// virtual call.
void DisplayGear::Refresh() {
  NoteRefresh();
  UpdateLists();
  ShowFilterPicture();
}

// ---- selection ----

void DisplayGear::SelectWeaponRow(const WeaponType *type) {
  GearPoolListBox *list = _poolList.GetRef();
  if (!list || !type) return;
  // The kind is compared as well as the name, so a magazine row with the same name is not taken
  // for the weapon. The first match wins; with no match the selection stays.
  for (int row = 0; row < list->GetRows(); ++row)
    if (list->GetValue(row, 1) == GearPoolListBox::KindWeapon && !stricmp(list->GetData(row, 1), type->GetName())) {
      list->SetCurSel(row, false);
      return;
    }
}

void DisplayGear::SelectMagazineRow(const Magazine *magazine) {
  GearPoolListBox *list = _poolList.GetRef();
  if (!list || !magazine || !magazine->GetType()) return;
  for (int row = 0; row < list->GetRows(); ++row)
    if (list->GetValue(row, 1) == GearPoolListBox::KindMagazine &&
        !stricmp(list->GetData(row, 1), magazine->GetType()->GetName())) {
      list->SetCurSel(row, false);
      return;
    }
}

void DisplayGear::OnCtrlFocused(IControl *control) {
  if (!control) return;
  const int32_t idc = control->GetIDC();
  if (idc == IDCUnitTitle || idc == IDCPoolList) {
    _focusArea = idc == IDCUnitTitle ? FocusUnit : FocusPoolList;
    UpdateButtons();
    return;
  }
  const int weapon = WeaponSlotOf(idc), magazine = MagazineSlotOf(idc);
  // Other controls leave the focus area alone. Control 1 is among them, so moving to the button
  // does not change what it is about to do.
  if (weapon < 0 && magazine < 0) return;
  UnitWeaponsInfo *info = FindUnitInfo();
  if (!info) return;
  if (weapon >= 0) ShowWeaponInfo(_description, info->weapons[weapon]);
  else ShowMagazineInfo(_description, info->magazines[magazine] ? info->magazines[magazine]->GetType() : nullptr);
  _focusArea = FocusSlot;
  UpdateButtons();
}

// ---- buttons ----

void DisplayGear::DropSlotItem(int32_t idc) {
  UnitWeaponsInfo *info = FindUnitInfo();
  // The pool's permission is tested here because a double click comes straight to this method,
  // past the disabled button. The callers refresh afterwards.
  if (!info || !_pool || !_pool->CanDrop(_unit.GetLink())) return;
  const int weapon = WeaponSlotOf(idc), magazine = MagazineSlotOf(idc);
  if (weapon >= 0 && info->weapons[weapon]) {
    // A reference of its own keeps the weapon alive while the pool takes it out of the entry; the
    // magazine below is held for the same reason.
    Ref<WeaponType> type = info->weapons[weapon];
    _pool->DropWeapon(*info, type);
  } else if (magazine >= 0 && info->magazines[magazine]) {
    Ref<Magazine> item = info->magazines[magazine];
    _pool->DropMagazine(*info, item);
  }
}

void DisplayGear::TakeSelectedRow(UnitWeaponsInfo &info) {
  GearPoolListBox *list = _poolList.GetRef();
  if (!list || !_pool) return;
  const int row = list->GetCurSel();
  if (row < 0 || row >= list->GetRows() || !_pool->CanTake(_unit.GetLink())) return;
  // The rows hold names, not types, so the type is looked up again. A name that gives no type
  // takes nothing, but the display is still refreshed.
  const RString name = list->GetData(row, 1);
  if (list->GetValue(row, 1) == GearPoolListBox::KindWeapon) {
    if (Ref<WeaponType> weapon = WeaponTypes().NewConfigured(name.Data())) _pool->TakeWeapon(info, weapon);
  } else if (Ref<MagazineType> type = MagazineTypes().NewConfigured(name.Data())) {
    _pool->TakeMagazine(info, type);
  }
  Refresh();
}

void DisplayGear::OnButtonClicked(int32_t idc) {
  UnitWeaponsInfo *info = FindUnitInfo();
  if (!info || !_pool) return;
  if (idc == 1) {
    if (_focusArea == FocusUnit) {
      _pool->Rearm(*info);
      Refresh();
    } else if (_focusArea == FocusPoolList) {
      TakeSelectedRow(*info);
    } else if (_focusArea == FocusSlot && _selectedSlot) {
      DropSlotItem(_selectedSlot->GetIDC());
      Refresh();
    }
    return;
  }
  const int weapon = WeaponSlotOf(idc), magazine = MagazineSlotOf(idc);
  if (weapon >= 0 || magazine >= 0) {
    // The old slot is released before the new one is marked, so no more than one is selected.
    if (_selectedSlot) _selectedSlot->SetSelected(false);
    _selectedSlot = GetSlot(idc);
    if (_selectedSlot) _selectedSlot->SetSelected(true);
    // Selects the list row of the item in the slot, so that the list and the slot point at the
    // same thing.
    if (weapon >= 0 && info->weapons[weapon]) SelectWeaponRow(info->weapons[weapon]);
    else if (magazine >= 0 && info->magazines[magazine]) SelectMagazineRow(info->magazines[magazine]);
    UpdateButtons();
    return;
  }
  switch (idc) {
  case IDCRearm:
    _pool->Rearm(*info);
    Refresh();
    Display::OnButtonClicked(idc);
    return;
  case IDCClose:
    // Tested again although the constructor disabled the button, so that a click arriving another
    // way does not close the display.
    if (_canClose) Exit(1);
    return;
  case IDCDrop: {
    GearPoolListBox *list = _poolList.GetRef();
    const int row = list ? list->GetCurSel() : -1;
    if (!list || row < 0 || row >= list->GetRows() || !_pool->CanDrop(_unit.GetLink())) return;
    const RString name = list->GetData(row, 1);
    if (list->GetValue(row, 1) == GearPoolListBox::KindWeapon) {
      if (Ref<WeaponType> type = WeaponTypes().NewConfigured(name.Data())) _pool->DropWeapon(*info, type);
    } else if (Ref<MagazineType> type = MagazineTypes().NewConfigured(name.Data())) {
      // A row stands for a type, so the first magazine of that type in the entry is the one
      // dropped.
      for (const Ref<Magazine> &item : info->magazines)
        if (item && item->GetType() == type.GetRef()) {
          // item refers into the list that the pool is about to change, hence the copy, and the
          // break ends the loop before it steps on through that list.
          Ref<Magazine> dropped = item;
          _pool->DropMagazine(*info, dropped);
          break;
        }
    }
    Refresh();
    return;
  }
  case IDCTake: TakeSelectedRow(*info); return;
  case IDCFilterPicture:
  case IDCNextFilter:
  case 151:
  case 152:
  case 153:
  case 154:
    // Wraps round: with 3 filters, 2 leads to 0. The size test also prevents a division by zero.
    if (_filters.Size() > 0) _filter = (_filter + 1) % _filters.Size();
    Refresh();
    return;
  case IDCPrevFilter:
    // The size is added first so that the value cannot become negative: from 0 with 3 filters, (3
    // + 0 - 1) % 3 gives 2.
    if (_filters.Size() > 0) _filter = (_filters.Size() + _filter - 1) % _filters.Size();
    Refresh();
    return;
  default: Display::OnButtonClicked(idc); return;
  }
}

// An id that is no slot, or an empty slot, drops nothing; the display is refreshed all the same.
void DisplayGear::OnButtonDblClick(int32_t idc) {
  DropSlotItem(idc);
  Refresh();
}

void DisplayGear::OnLBSelChanged(IControl *control, int32_t index) {
  GearPoolListBox *list = _poolList.GetRef();
  // Events of other lists and an index outside the rows leave the description alone, but the
  // buttons are brought up to date in any case.
  if (control && list && control == static_cast<IControl *>(list) && index >= 0 && index < list->GetRows()) {
    const RString name = list->GetData(index, 1);
    if (list->GetValue(index, 1) == GearPoolListBox::KindMagazine)
      ShowMagazineInfo(_description, MagazineTypes().NewConfigured(name.Data()));
    else ShowWeaponInfo(_description, WeaponTypes().NewConfigured(name.Data()));
  }
  UpdateButtons();
}

void DisplayGear::OnLBDblClick(int32_t idc, int32_t index) {
  // Takes the selected row; the index passed in is not used.
  if (idc == IDCPoolList) OnButtonClicked(IDCTake);
}

// ---- drag and drop ----

bool DisplayGear::DraggedItem(Ref<WeaponType> &weapon, Ref<MagazineType> &magazine) const {
  // Only a single row dragged from the pool list counts. A true result also promises that the
  // entry and the pool exist, which OnLBDrop relies on.
  if (GetDragSource() != IDCPoolList || GetDragRows().Size() != 1) return false;
  if (!FindUnitInfo() || !_pool || !_pool->CanTake(_unit.GetLink())) return false;
  const CListBoxItem &row = GetDragRows()[0];
  // The list may have been refilled since the drag began: a name that no
  // longer gives a type is refused.
  if (row.value == GearPoolListBox::KindWeapon) weapon = WeaponTypes().NewConfigured(row.data.Data());
  else if (row.value == GearPoolListBox::KindMagazine) magazine = MagazineTypes().NewConfigured(row.data.Data());
  return weapon || magazine;
}

// Sets index to the place in the entry and tells whether the item's type fits there. The weapon
// bits are those of the unit's weaponSlots: type 0x4 fits index 1 and is refused at index 0.
bool DisplayGear::AcceptsDrop(int32_t idc, const WeaponType *weapon, const MagazineType *magazine, int &index) const {
  if (weapon) {
    index = WeaponSlotOf(idc);
    const int type = weapon->GetWeaponType();
    if (index == 0) return (type & 0x1) != 0;
    if (index == 1) return (type & 0x4) != 0;
    if (index == 4) return (type & 0x2) != 0;
    if (index == 2 || index == 3) return (type & 0x3000) != 0;
    // Also refuses a control that is no weapon slot, whose index is -1.
    return index >= 5 && (type & 0x1E0000) != 0;
  }
  index = MagazineSlotOf(idc);
  if (!magazine || index < 0) return false;
  const int type = magazine->GetMagazineType();
  // The same four-bit fields from which UpdateMagazineSlots reads the size: bits 8 to 11 for the
  // main places, 4 to 7 for the hand gun. A type with zero in the field does not fit that row.
  return index < GearHandGunMagazineBase ? (type & 0xF00) != 0 : (type & 0xF0) != 0;
}

// Makes the same tests as OnLBDrop and changes nothing, so what is offered during the drag agrees
// with what the drop accepts.
bool DisplayGear::OnLBDragging(IControl *control, float x, float y) {
  Ref<WeaponType> weapon;
  Ref<MagazineType> magazine;
  int index = -1;
  return control && DraggedItem(weapon, magazine) && AcceptsDrop(control->GetIDC(), weapon, magazine, index);
}

bool DisplayGear::OnLBDrop(IControl *control, float x, float y) {
  Ref<WeaponType> weapon;
  Ref<MagazineType> magazine;
  int index = -1;
  if (!control || !DraggedItem(weapon, magazine) || !AcceptsDrop(control->GetIDC(), weapon, magazine, index))
    return false;
  // Not null here, since DraggedItem has just found the entry.
  UnitWeaponsInfo *info = FindUnitInfo();
  if (weapon) _pool->PutWeaponToSlot(*info, index, weapon);
  else _pool->PutMagazineToSlot(*info, index, magazine);
  Refresh();
  return true;
}

// ---- frame ----

void DisplayGear::OnSimulate(EntityAI *vehicle) {
  // The action that stands for gear also closes the display, with exit code 2, and the rest of the
  // frame is skipped.
  if (GInput().GetActionToDo(UAGear)) {
    if (GetExitCode() < 0) Exit(2);
    return;
  }
  Display::OnSimulate(vehicle);
  const bool multiplayer = GearInMultiplayer();
  if (multiplayer && _weaponsInfo)
    for (UnitWeaponsInfo &info : _weaponsInfo->GetEntries())
      if (Person *person = info.GetPerson()) info.name = person->GetPersonName();
  if (InGameUI *ui = GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr) ui->UpdateEntryTimes();
  // Without a pool the display is treated as being in the world.
  const bool inWorld = !_pool || _pool->IsInWorld();
  if (!inWorld && GWorld) GWorld->PreloadAroundCamera(0.03f);
  if (multiplayer) {
    const int32_t state = NetworkManager::GetInstance().GetServerState();
    // A pool in the world needs server state 7 and another pool needs 6. A display opened during
    // the briefing therefore closes as soon as the server goes on to 7.
    if (state != (inWorld ? GearServerPlaying : GearServerBriefing)) {
      if (GetExitCode() < 0) Exit(2);
      return;
    }
  }
  if (inWorld) {
    // In the world the display does not outlast its unit: a missing or dead one closes it, unless
    // an exit is already under way.
    AIBrain *brain = _unit.GetLink();
    if ((!brain || !brain->IsNotDead()) && GetExitCode() < 0) Exit(2);
  }
}

// ---- the displays on a body and on a supply ----

float GearReachLimit(float supplyRadius, float collisionRadius) {
  // A supply radius of 2 and a collision radius of 1 give (2 + 1.2 + 1) * 1.5 = 6.3. With a supply
  // radius of 30 the result would be 48.3 and is cut to 40.
  const float limit = (supplyRadius + 1.2f * collisionRadius + 1.0f) * 1.5f;
  // A negative radius would give a negative limit whose square keeps the
  // display open far away.
  return std::clamp(limit, 0.0f, 40.0f);
}

void DisplayGear::SimulateAtObject(EntityAI *vehicle, const EntityAI *object) {
  AIBrain *brain = _unit.GetLink();
  const Object *unitObject = brain ? brain->GetVehicle() : nullptr;
  const EntityAIType *type = object ? object->GetAIType() : nullptr;
  // The links are read again in every frame, because the unit or the object can disappear while
  // the display is open.
  if (!brain || !unitObject || !object) {
    if (GetExitCode() < 0) Exit(2);
    return;
  }
  // The supply point is given in the object's own space, so it moves and turns with the object.
  // Without a type the object's origin is used.
  const Vector3P centre = object->Transform().FastTransform(type ? type->GetSupplyPoint() : Vector3P(0, 0, 0));
  const float limit = GearReachLimit(type ? type->GetSupplyRadius() : 0.0f, unitObject->GetCollisionRadius());
  // Compares squares, which saves the root and is right because the limit is not negative.
  if ((unitObject->Position() - centre).SquareSize() > limit * limit) {
    if (GetExitCode() < 0) Exit(2);
    return;
  }
  // The class name is needed: a plain virtual call would come back to the derived OnSimulate,
  // which calls this method, and so on without end.
  DisplayGear::OnSimulate(vehicle);
}

namespace {

// The unit's entry alone, built from his person.
void AddOwnGearEntry(WeaponsInfo &info, AIBrain *unit) { info.Add(UnitWeaponsInfo(unit)); }

// Every entry again from its unit.
void UpdateGearEntries(WeaponsInfo &info) {
  for (UnitWeaponsInfo &entry : info.GetEntries()) entry.Update();
}

// The world's user dialog goes when it is the display; the display may be
// deleted inside the call, so its caller touches nothing of it afterwards.
void DestroyGearUserDialog(const Display *display) {
  if (GWorld && GWorld->GetUserDialog() == display) GWorld->DestroyUserDialog();
}

} // namespace

GearBodyHelper::GearBodyHelper(AIBrain *unit, EntityAI *body) : _bodyPool(body) { AddOwnGearEntry(_info, unit); }

GearSupplyHelper::GearSupplyHelper(AIBrain *unit, EntityAI *container) : _supplyPool(container) {
  AddOwnGearEntry(_info, unit);
  // The hold is given back in the destructor, so the supply counts this display as a user for its
  // whole life. The container may be null.
  if (Supply *supply = container ? container->GetSupply() : nullptr) supply->AddHold();
}

GearSupplyHelper::~GearSupplyHelper() {
  // The last display to let go of an emptied weapon holder deletes it
  // (the release runs the supply's deletion test).
  if (EntityAI *container = _supplyPool.GetEntity())
    if (Supply *supply = container->GetSupply()) supply->ReleaseHold();
}

// The helper must come before DisplayGear among the bases: DisplayGear's constructor already draws
// from _info and _bodyPool, so they have to be built by then. They are also destroyed after it.
// The display on a supply depends on the same order.
DisplayGearBody::DisplayGearBody(AIBrain *unit, EntityAI *body)
    : GearBodyHelper(unit, body), DisplayGear(nullptr, true, &_info, &_bodyPool, unit, false, GearDisplayResource) {}

void DisplayGearBody::OnSimulate(EntityAI *vehicle) { SimulateAtObject(vehicle, GearBodyHelper::GetTarget()); }

void DisplayGearBody::Refresh() {
  NoteRefresh();
  // The entries are read from their units first, since the lists are drawn from the entries and
  // not from the persons.
  UpdateGearEntries(_info);
  UpdateLists();
}

void DisplayGearBody::OnRootClosed(int32_t exitCode) { DestroyGearUserDialog(this); }

DisplayGearSupply::DisplayGearSupply(Display *parent, AIBrain *unit, EntityAI *container, const RString &resource)
    : GearSupplyHelper(unit, container),
      DisplayGear(parent, true, &_info, &_supplyPool, unit, false, resource) {}

void DisplayGearSupply::OnSimulate(EntityAI *vehicle) { SimulateAtObject(vehicle, GearSupplyHelper::GetTarget()); }

void DisplayGearSupply::Refresh() {
  NoteRefresh();
  UpdateGearEntries(_info);
  ShowFilterPicture();
  UpdateLists();
}

void DisplayGearSupply::OnRootClosed(int32_t exitCode) { DestroyGearUserDialog(this); }

// ---- the openers ----

Ref<DisplayGear> CreateDisplayGearBody(AIBrain *unit, EntityAI *body) {
  // When memory for the display runs out, the caller gets an empty reference instead of an
  // exception.
  return new (std::nothrow) DisplayGearBody(unit, body);
}

Ref<DisplayGear> CreateDisplayGearOnContainer(AIBrain *unit, EntityAI *container) {
  return new (std::nothrow) DisplayGearSupply(nullptr, unit, container, GearDisplayResource);
}

Ref<DisplayGear> CreateDisplayGearSupply(Display *parent, AIBrain *unit, const RString &resource) {
  Object *object = unit ? unit->GetVehicle() : nullptr;
  if (!object) return Ref<DisplayGear>();
  if (unit->IsInVehicle()) {
    auto *vehicle = dynamic_cast<EntityAI *>(object);
    // Inside a vehicle the vehicle's own supply is used, so nothing new is made; a vehicle without
    // one gives no display.
    if (!vehicle || !vehicle->GetSupply()) return Ref<DisplayGear>();
    return new (std::nothrow) DisplayGearSupply(parent, unit, vehicle, resource);
  }
  const Vector3P up(0, 1, 0);
  Matrix4P frame;
  // An upright frame facing the unit's way, half a unit of length ahead and half above. A unit at
  // (10, 0, 10) that looks along (0, 0, 1) gives (10, 0.5, 10.5).
  frame.SetUpAndDirection(up, object->Transform().Direction());
  frame.SetPosition(object->Position() + object->Transform().Direction() * 0.5f + up * 0.5f);

  // Tested before anything is created, so a refusal leaves no holder behind in the world.
  if (const Person *person = CastToPerson(object); person && person->IsNoGroundGear()) return Ref<DisplayGear>();
  if (!GWorld) return Ref<DisplayGear>();
  Ref<Entity> made = GWorld->NewVehicleWithID(Supply::HolderClass);
  Ref<EntityAI> holder(dynamic_cast<EntityAI *>(made.GetRef()));
  if (!holder) return Ref<DisplayGear>();
  // The holder is placed and receives its init event before it enters the world, and the session
  // hears of it only after that, so others do not meet it half set up.
  holder->PlaceOnSurface(frame);
  holder->SetTransform(frame);
  holder->InitPlacement(frame, true);
  holder->OnEventThis(EEInit);
  GWorld->InsertEntity(holder);
  if (GearInMultiplayer())
    NetworkManager::GetInstance().CreateVehicle(holder, Supply::HolderAnnounceList, RString(), -1);
  Ref<DisplayGear> display = new (std::nothrow) DisplayGearSupply(parent, unit, holder, resource);
  // No display will ever let go of the holder: an empty one goes now.
  if (!display) {
    const Supply *supply = holder->GetSupply();
    // A holder with cargo stays, because deleting it would lose the items; one that is not local
    // is left alone too.
    const bool empty = !supply || (supply->GetWeaponCargoSize() == 0 && supply->GetMagazineCargoSize() == 0);
    if (holder->IsLocal() && empty) holder->SetDelete();
  }
  return display;
}

Ref<DisplayGear> CreateDisplayGear(AIBrain *unit, const RString &resource) {
  return CreateDisplayGearSupply(nullptr, unit, resource);
}
