#pragma once
// The gear displays: the screen on which a unit sorts his weapons and
// magazines against a pool (the mission's pool in the briefing, a dead
// man's body or a supply in the world). The display shows the unit's entry
// of a weapons info in slot controls and the pool in a list; every change
// goes through the pool, and the display then shows the state again.

#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"

#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/entityItemsPools.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"

class AIBrain;
class CHTML;
class CItemSlot;
class CStatic;
class GearPoolListBox;
class IItemsPool;
class Magazine;
class MagazineType;
class Texture;
class WeaponType;

// One filter of the pool list: items pass when their "type" mask shares a
// bit with the mask (a mask of 0 or below lets all pass).
struct GearFilter {
  RString name;
  Ref<Texture> image;
  int mask = 0;
};

// The resource class the gear displays are made from.
constexpr const char *GearDisplayResource = "RscDisplayGear";

class DisplayGear : public Display {
public:
  // Control identifiers of the display.
  enum : int32_t {
    IDCUnitTitle = 101, IDCUnitPicture = 102, IDCVehiclePicture = 103, IDCPoolList = 105, IDCDescription = 106,
    IDCPrimarySlot = 107, IDCSecondarySlot = 108, IDCMagazineSlot = 109, IDCHandGunSlot = 121,
    IDCHandGunMagazineSlot = 122, IDCEquipmentSlot = 130, IDCRearm = 132, IDCClose = 133, IDCItemSlot = 134,
    IDCDrop = 146, IDCTake = 147, IDCFilterPicture = 148, IDCNextFilter = 149, IDCPrevFilter = 150
  };
  // What the default button (idc 1) acts on.
  enum GearFocusArea : int32_t { FocusNone = 0, FocusUnit = 1, FocusPoolList = 2, FocusSlot = 3 };

  // The display of the unit's entry of the weapons info against the pool
  // (neither owned), loaded from the resource class. It simulates the world
  // only when the resource and the simulation flag allow it; the close
  // button (133) is enabled only with the close flag.
  DisplayGear(Display *parent, bool enableSimulation, WeaponsInfo *weaponsInfo, IItemsPool *pool, AIBrain *unit,
              bool canClose, const RString &resource);
  // Marks an AI unit still shown as done with its gear action.
  ~DisplayGear() override;
  static constexpr int32_t IDD = 106;

  WeaponsInfo *GetWeaponsInfo() const { return _weaponsInfo; }
  IItemsPool *GetPool() const { return _pool; }
  bool HasCloseButton() const { return _canClose; }
  // How many times the lists were rebuilt from the weapons information.
  int32_t GetRefreshes() const { return _refreshes; }

  AIBrain *GetUnit() const;
  // The resource class the display was asked to be made from.
  const RString &GetResource() const { return _resource; }

  // Whether the display's controls are loaded; asking starts loading what
  // is missing. Nothing is streamed here, so it is ready; the questions are
  // counted.
  bool IsReady() const override;
  int32_t GetReadyQueries() const { return _readyQueries; }

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnSimulate(EntityAI *vehicle) override;
  void OnButtonClicked(int32_t idc) override;
  void OnButtonDblClick(int32_t idc) override;
  void OnLBSelChanged(IControl *control, int32_t index) override;
  void OnLBDblClick(int32_t idc, int32_t index) override;
  bool OnLBDragging(IControl *control, float x, float y) override;
  bool OnLBDrop(IControl *control, float x, float y) override;
  void OnHTMLLink(int32_t idc, const RString &link) override {}
  void OnCtrlFocused(IControl *control) override;

  // Shows the state again after the pool or the unit changed: the lists,
  // then the current filter's picture.
  void Refresh() override;
  // The unit pictures, the slot controls and the pool list from the entry
  // and the pool, then the buttons; nothing without an entry.
  void UpdateLists();
  // The buttons from the focus area and what the pool allows.
  void UpdateButtons();
  // The entry of the weapons info whose unit is the display's; null when
  // there is none.
  UnitWeaponsInfo *FindUnitInfo() const;
  // Gives the item of the slot control back to the pool.
  void DropSlotItem(int32_t idc);
  // Selects the first pool row of the kind naming the type.
  void SelectWeaponRow(const WeaponType *type);
  void SelectMagazineRow(const Magazine *magazine);

  CItemSlot *GetSlot(int32_t idc) const;
  GearPoolListBox *GetPoolList() const { return _poolList.GetRef(); }
  CItemSlot *GetSelectedSlot() const { return _selectedSlot.GetRef(); }
  int GetFilter() const { return _filter; }
  const AutoArray<GearFilter> &GetFilters() const { return _filters; }
  GearFocusArea GetFocusArea() const { return _focusArea; }
  CHTML *GetDescription() const { return _description; }

protected:
  // Counts one showing of the state again.
  void NoteRefresh() { ++_refreshes; }
  // Shows the current filter's image in control 148, when there are
  // filters and the control is there.
  void ShowFilterPicture();
  // The frame of a display on an object of the world: closes (exit code 2)
  // when the unit, its vehicle or the object is gone, or when the unit's
  // vehicle is farther from the object's supply point than the reach
  // (GearReachLimit); else the display's own frame.
  void SimulateAtObject(EntityAI *vehicle, const EntityAI *object);

private:
  // Whether a weapon or magazine of the "type" mask passes the filter.
  bool PassesFilter(int typeMask) const;
  // The weapons info slot of a weapon slot control; -1 for other idcs.
  static int WeaponSlotOf(int32_t idc);
  // The magazine slot of a magazine slot control; -1 for other idcs.
  static int MagazineSlotOf(int32_t idc);
  // The kind and type of the single row dragged from the pool list, when
  // the drag may be dropped at all; false otherwise.
  bool DraggedItem(Ref<WeaponType> &weapon, Ref<MagazineType> &magazine) const;
  // Whether the slot control takes the dragged item; its index in the
  // weapons info's weapon or magazine slots.
  bool AcceptsDrop(int32_t idc, const WeaponType *weapon, const MagazineType *magazine, int &index) const;
  // Takes the item of the selected pool row.
  void TakeSelectedRow(UnitWeaponsInfo &info);
  void UpdateWeaponSlot(CItemSlot *slot, bool visible, const WeaponType *weapon, const RString &empty);
  void UpdateMagazineSlots(const UnitWeaponsInfo &info, int first, int controls, int idc, int count, int shift);
  void FillPoolList(const UnitWeaponsInfo &info);
  void SetTitle();

  LLink<AIBrain> _unit;
  RString _resource;
  mutable int32_t _readyQueries = 0;

  WeaponsInfo *_weaponsInfo = nullptr;
  IItemsPool *_pool = nullptr;
  bool _canClose = false;
  CStatic *_unitPicture = nullptr;
  CStatic *_vehiclePicture = nullptr;
  CHTML *_description = nullptr;
  Ref<CItemSlot> _primarySlot, _secondarySlot, _handGunSlot;
  Ref<CItemSlot> _magazineSlots[12];
  Ref<CItemSlot> _handGunMagazineSlots[8];
  Ref<CItemSlot> _equipmentSlots[2];
  Ref<CItemSlot> _itemSlots[12];
  Ref<CItemSlot> _selectedSlot;
  Ref<GearPoolListBox> _poolList;
  AutoArray<GearFilter> _filters;
  int _filter = 0;
  GearFocusArea _focusArea = FocusNone;
  RString _emptyGun, _emptySec, _emptyEq, _emptyMag, _emptyMag2, _emptyHGun, _emptyHGunMag;
  int32_t _refreshes = 0;
};

// How far (in metres) the unit's vehicle may be from an object's supply
// point with the gear display on it open: (supply radius + 1.2 x collision
// radius + 1) x 1.5, at most 40 and never below 0.
float GearReachLimit(float supplyRadius, float collisionRadius);

// The pool over a dead body and a weapons info holding the acting unit's
// entry alone; a base of the body display, constructed before the display
// so that the pool and the entry outlive it.
class GearBodyHelper {
public:
  EntityAI *GetTarget() const { return _bodyPool.GetEntity(); }
  WeaponsInfo &GetOwnWeaponsInfo() { return _info; }

protected:
  GearBodyHelper(AIBrain *unit, EntityAI *body);

  ItemsPoolBody _bodyPool;
  WeaponsInfo _info;
};

// The pool over a container's supply and a weapons info holding the acting
// unit's entry alone. While it lives it counts as a user of the supply;
// when the last user goes, an emptied local weapon holder is deleted.
class GearSupplyHelper {
public:
  EntityAI *GetTarget() const { return _supplyPool.GetEntity(); }
  WeaponsInfo &GetOwnWeaponsInfo() { return _info; }

protected:
  GearSupplyHelper(AIBrain *unit, EntityAI *container);
  virtual ~GearSupplyHelper();

  ItemsPoolSupply _supplyPool;
  WeaponsInfo _info;
};

// The gear of a dead man's body, for the unit that takes from it; shown as
// the world's user dialog without a parent.
class DisplayGearBody : public GearBodyHelper, public DisplayGear {
public:
  DisplayGearBody(AIBrain *unit, EntityAI *body);
  using GearBodyHelper::GetTarget;

  void OnSimulate(EntityAI *vehicle) override;
  // The entry again from the unit, then the lists; the filter's image is
  // left as it is.
  void Refresh() override;
  // Deletes the world's user dialog, which is this display.
  void OnRootClosed(int32_t exitCode) override;
};

// The gear of a supply (a box, a vehicle's cargo, a weapon holder on the
// ground), for the unit.
class DisplayGearSupply : public GearSupplyHelper, public DisplayGear {
public:
  DisplayGearSupply(Display *parent, AIBrain *unit, EntityAI *container, const RString &resource);
  using GearSupplyHelper::GetTarget;

  void OnSimulate(EntityAI *vehicle) override;
  // The entry again from the unit, the filter's image, then the lists.
  void Refresh() override;
  // Deletes the world's user dialog, which is this display.
  void OnRootClosed(int32_t exitCode) override;
};

// The gear display of the unit on the body and on the container: no
// parent, "RscDisplayGear", no close button; null when it cannot be made.
Ref<DisplayGear> CreateDisplayGearBody(AIBrain *unit, EntityAI *body);
Ref<DisplayGear> CreateDisplayGearOnContainer(AIBrain *unit, EntityAI *container);
// The supply display of the unit: at the supply of the vehicle it sits in
// (null when it has none), or on foot at a new weapon holder half a metre
// ahead of him on the ground (null while his person keeps him from
// placing one). An empty local holder left without a display is marked
// for deletion.
Ref<DisplayGear> CreateDisplayGearSupply(Display *parent, AIBrain *unit, const RString &resource);
// CreateDisplayGearSupply without a parent.
Ref<DisplayGear> CreateDisplayGear(AIBrain *unit, const RString &resource);
