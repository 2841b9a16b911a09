// Steps on a gear display over a pool and one unit's entry, both from
// the input: clicks and double clicks on any control, focus changes, the
// filter buttons, list selections and drags from any source with any row,
// some rows renamed to classes that give no type. After every step each
// shown slot control names the entry's item of its slot, and each list row
// counts what the pool and the entry hold of its type.
#include <string>

#include "Es/Strings/crt.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/gearControls.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"

namespace {

// Item types are bit masks: Combo is 5, the bits of Rifle (1) and Launcher (4) together, and
// NoSize has no bit at all. The Items filter mask 1966080 is four neighbouring bits, the lowest
// being the 131072 of Item. The control idcs must agree with the tables in GearFuzzSlotsMatch,
// because a slot control that is not found counts as a match and its check would silently vanish.
const char GearFuzzConfig[] = R"(
class CfgAmmo { class Bullet { simulation = "shotBullet"; hit = 1; }; };
class CfgMagazines {
  class Public { scope = 2; count = 1; type = 256; ammo = "Bullet"; };
  class RifleMag : Public { count = 30; };
  class Rocket : Public { type = 512; };
  class PistolMag : Public { count = 8; type = 16; };
  class PistolDrum : Public { count = 8; type = 32; };
  class NoSize : Public { type = 0; };
};
class CfgWeapons {
  class Public { scope = 2; muzzles[] = {"this"}; modes[] = {"this"}; magazines[] = {}; };
  class Rifle : Public { type = 1; magazines[] = {"RifleMag"}; };
  class Launcher : Public { type = 4; magazines[] = {"Rocket"}; };
  class Combo : Public { type = 5; magazines[] = {"RifleMag", "Rocket"}; };
  class Pistol : Public { type = 2; magazines[] = {"PistolMag", "PistolDrum"}; };
  class Binocular : Public { type = 4096; };
  class Item : Public { type = 131072; };
  class Throw : Public { type = 0; };
  class Put : Public { type = 0; };
};
class B { type = 1; style = 0; x = 0; y = 0; w = 0.1; h = 0.1; text = ""; };
class T : B { type = 0; };
class P : B { type = 0; style = 48; };
class RscDisplayGear { idd = 106; emptyGun = "g"; emptySec = "s"; emptyEq = "e"; emptyMag = "m"; emptyMag2 = "m2";
  emptyHGun = "h"; emptyHGunMag = "hm";
  class controls {
    class C1 : B { idc = 1; };
    class C2 : B { idc = 2; };
    class C101 : T { idc = 101; };
    class C102 : P { idc = 102; };
    class C103 : P { idc = 103; };
    class C105 : T { idc = 105; type = 102; columns[] = {0, 0.2, 0.8}; };
    class C106 : T { idc = 106; type = 9; };
    class C107 : T { idc = 107; };
    class C108 : T { idc = 108; };
    class C109 : T { idc = 109; };
    class C110 : T { idc = 110; };
    class C111 : T { idc = 111; };
    class C112 : T { idc = 112; };
    class C113 : T { idc = 113; };
    class C114 : T { idc = 114; };
    class C115 : T { idc = 115; };
    class C116 : T { idc = 116; };
    class C117 : T { idc = 117; };
    class C118 : T { idc = 118; };
    class C119 : T { idc = 119; };
    class C120 : T { idc = 120; };
    class C121 : T { idc = 121; };
    class C122 : T { idc = 122; };
    class C123 : T { idc = 123; };
    class C124 : T { idc = 124; };
    class C125 : T { idc = 125; };
    class C126 : T { idc = 126; };
    class C127 : T { idc = 127; };
    class C128 : T { idc = 128; };
    class C129 : T { idc = 129; };
    class C130 : T { idc = 130; };
    class C131 : T { idc = 131; };
    class C134 : T { idc = 134; };
    class C135 : T { idc = 135; };
    class C136 : T { idc = 136; };
    class C137 : T { idc = 137; };
    class C138 : T { idc = 138; };
    class C139 : T { idc = 139; };
    class C140 : T { idc = 140; };
    class C141 : T { idc = 141; };
    class C142 : T { idc = 142; };
    class C143 : T { idc = 143; };
    class C144 : T { idc = 144; };
    class C145 : T { idc = 145; };
    class C132 : B { idc = 132; };
    class C133 : B { idc = 133; };
    class C146 : B { idc = 146; };
    class C147 : B { idc = 147; };
    class C149 : B { idc = 149; };
    class C150 : B { idc = 150; };
    class C151 : B { idc = 151; };
    class C152 : B { idc = 152; };
    class C153 : B { idc = 153; };
    class C154 : B { idc = 154; };
    class C148 : P { idc = 148; };
  };
  class Filters { class All { mask = 0; image = "a"; }; class Rifles { mask = 1; image = "r"; };
    class Items { mask = 1966080; image = ""; }; };
};
)";

// Throw and Put are in the config but are not drawn for the pool.
const char *const GearFuzzWeapons[] = {"Rifle", "Launcher", "Combo", "Pistol", "Binocular", "Item"};
const char *const GearFuzzMagazines[] = {"RifleMag", "Rocket", "PistolMag", "PistolDrum", "NoSize"};
// "Gone" and the empty name have no class in the config; the others do, but may land on a row of
// the other kind, such as RifleMag on a weapon row.
const char *const GearFuzzNames[] = {"Rifle", "RifleMag", "Gone", "", "Item"};
// Taking the array by reference lets N be deduced, so the index stays in range when a list grows.
// A byte of 7 over the six weapons picks index 1, Launcher.
template <class T, size_t N> const char *GearFuzzPick(FuzzBytes &in, T (&names)[N]) { return names[in.Byte() % N]; }

// A mission pool that lets every unit take and drop.
class GearFuzzPool : public FixedItemsPool {
public:
  bool CanDrop(const AIBrain *) const override { return true; }
  bool CanTake(const AIBrain *) const override { return true; }
};

// Turns a string without data into an empty one, so that stricmp gets no null pointer and an unset
// name equals an empty one.
RString GearFuzzName(const RString &text) { return text.Data() ? text : RString(""); }

// Compares names without regard to case. An empty slot of the entry expects an empty name on its
// control, so an item left showing after it was removed is caught.
bool GearFuzzSlotsMatch(DisplayGear &display, const UnitWeaponsInfo &info) {
  auto same = [](CItemSlot *slot, const RString &name) {
    return !slot || !slot->IsVisible() || !stricmp(GearFuzzName(slot->GetData()), GearFuzzName(name));
  };
  // The two arrays run in parallel: control 121 shows weapon slot 4, and 130 shows slot 2. The
  // loop bound of 17 is their common length and has to change with them.
  const int weaponIdcs[] = {107, 108, 121, 130, 131, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145};
  const int weaponSlots[] = {0, 1, 4, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int i = 0; i < 17; ++i) {
    const WeaponType *weapon = info.weapons[weaponSlots[i]].GetRef();
    if (!same(display.GetSlot(weaponIdcs[i]), weapon ? weapon->GetName() : RString())) return false;
  }
  for (int i = 0; i < GearMagazineSlots; ++i) {
    const Magazine *magazine = info.magazines[i].GetRef();
    // Slot 0 is control 109. From GearHandGunMagazineBase on the offset is one higher, which
    // leaves out a single idc between the two groups.
    const int idc = i < GearHandGunMagazineBase ? 109 + i : 110 + i;
    if (!same(display.GetSlot(idc), magazine ? magazine->GetType()->GetName() : RString())) return false;
  }
  return true;
}

// Works out both counts of each row anew from the pool and the entry. Column 1 of a row holds its
// class name and kind, column 0 the pool's count and column 2 the unit's.
bool GearFuzzRowsMatch(DisplayGear &display, const IItemsPool &pool, const UnitWeaponsInfo &info) {
  GearPoolListBox *list = display.GetPoolList();
  if (!list) return true;
  WeaponTypeCountList weapons;
  pool.ListWeapons(weapons, -1, 0);
  MagazineTypeCountList magazines;
  pool.ListMagazines(magazines, -1, 0);
  for (int row = 0; row < list->GetRows(); ++row) {
    const RString name = list->GetData(row, 1);
    int poolCount = 0, unitCount = 0;
    if (list->GetValue(row, 1) == GearPoolListBox::KindWeapon) {
      // Items are matched by type object below, so this relies on New giving the same object for
      // the same name.
      const Ref<WeaponType> type = WeaponTypes().New(name.Data());
      // The counts are summed, so a type listed in several items is still counted in full.
      for (const ItemTypeCount<WeaponType> &item : weapons)
        if (item.type == type) poolCount += item.count;
      unitCount = GearUnitWeaponCount(type, info);
    } else {
      // Any kind other than KindWeapon is taken as a magazine.
      const Ref<MagazineType> type = MagazineTypes().New(name.Data());
      for (const ItemTypeCount<MagazineType> &item : magazines)
        if (item.type == type) poolCount += item.count;
      unitCount = GearUnitMagazineCount(type, info);
    }
    if (list->GetValue(row, 0) != poolCount || list->GetValue(row, 2) != unitCount) return false;
  }
  return true;
}

// The pool, the unit and the entries are built before the display, which is given pointers to them
// and is let go first at the end.
void GearFuzzRun(FuzzBytes &in) {
  GearFuzzPool pool;
  // The first byte fixes the number, 0 to 7, and each weapon then takes one byte more.
  for (int n = in.Byte() % 8; n > 0; --n) pool.AddWeapon(WeaponTypes().New(GearFuzzPick(in, GearFuzzWeapons)));
  for (int n = in.Byte() % 12; n > 0; --n) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(GearFuzzPick(in, GearFuzzMagazines)));
    pool.AddMagazine(magazine);
  }
  Ref<AIUnit> unit = new AIUnit(nullptr);
  WeaponsInfo infos;
  {
    UnitWeaponsInfo info;
    info.unit = unit.GetRef();
    // An odd byte lets the input choose any slot mask; an even one gives the fixed mask.
    info.weaponSlots = in.Byte() % 2 ? in.Int() : 0x1E3C97;
    infos.Add(info);
  }
  Ref<DisplayGear> display = new DisplayGear(nullptr, true, &infos, &pool, unit, in.Byte() % 2, GearDisplayResource);
  // A step reads at least two bytes, so the input bounds the loop as well as the limit of 100.
  for (int step = 0; step < 100 && in.More(); ++step) {
    // The range is 100 to 155. The config has no control 100, 104 or 155, so steps also meet an
    // idc without a control.
    const int idc = 100 + in.Byte() % 56;
    // Values 5 and 6 both fall to the default, so a drag is twice as likely as any other step.
    switch (in.Byte() % 7) {
    case 0: display->OnButtonClicked(in.Byte() % 8 == 0 ? 1 : idc); break;
    case 1: display->OnButtonDblClick(idc); break;
    case 2: display->OnCtrlFocused(display->GetCtrl(idc)); break;
    case 3:
      if (GearPoolListBox *list = display->GetPoolList()) {
        // Asks for a row from -1 to 10, which may be no row or one past the end. The handler is
        // then given the selection the list really holds.
        list->SetCurSel(in.Byte() % 12 - 1, false);
        display->OnLBSelChanged(list, list->GetCurSel());
      }
      break;
    case 4:
      if (GearPoolListBox *list = display->GetPoolList())
        if (list->GetRows() > 0) list->SetData(in.Byte() % list->GetRows(), 1, GearFuzzPick(in, GearFuzzNames));
      break;
    default:
      if (GearPoolListBox *list = display->GetPoolList()) {
        const int row = in.Byte() % 12;
        // Three times in four the drag starts from the list 105, otherwise from the random idc.
        // The row, 0 to 11, may lie beyond the last one.
        display->OnLBDrag(in.Byte() % 4 ? 105 : idc, list, list->CellIndex(row, list->GetKeyColumn()));
        IControl *target = display->GetCtrl(idc);
        if (in.Byte() % 2) display->OnLBDragging(target, 0, 0);
        else display->OnLBDrop(target, 0, 0);
        // Ends the drag after a mere hover as well as after a drop, so none is carried into the
        // next step.
        display->EndDrag();
        // A drop refreshes; the renamed rows of case 4 are rebuilt too.
        display->Refresh();
      }
      break;
    }
    UnitWeaponsInfo &info = infos.GetEntries()[0];
    // The slots are compared before the refresh below, so a click or selection that changes the
    // entry must have updated them itself. The rows are compared only after it.
    if (!GearFuzzSlotsMatch(*display, info)) __builtin_trap();
    display->Refresh();
    if (!GearFuzzRowsMatch(*display, pool, info)) __builtin_trap();
  }
  // The display was given the pool's address, so its reference is dropped before the pool is
  // emptied.
  display = nullptr;
  pool.Clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(GearFuzzConfig, 0, data, size, [](FuzzBytes &in) {
    GearFuzzRun(in);
    // Runs after GearFuzzRun has returned, when its local pool, entries and type references are
    // gone.
    ClearFuzzConfigAndTypes();
  });
}
