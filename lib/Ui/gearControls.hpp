#pragma once
// The gear display's own pieces beside the item slot (CItemSlot in
// uiDisplays.hpp): the pool list with a row per weapon or magazine type,
// the picture file names of the types, and the descriptions of a weapon or
// magazine type written into an HTML document.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/listNBox.hpp"

class CHTML;
class MagazineType;
class Texture;
class UnitWeaponsInfo;
class WeaponType;

// The text colour of a pool row's name and unit count while the unit
// carries the type.
constexpr uint32_t GearCarriedColor = 0xFF99D578u;

// The picture file name of a type: its picture name (the class name when
// "picture" is empty) as it stands when it begins with a backslash, else
// "equip\w\w_" (weapons) or "equip\m\m_" (magazines) + it + ".paa".
RString GetWeaponPicturePath(const WeaponType *type);
RString GetMagazinePicturePath(const MagazineType *type);
// The texture a gear picture name stands for: FindPicture's answer in
// lower case, from the engine's texture bank; null without a bank, for an
// empty name, or when the bank has none. The slots and the pool rows load
// their pictures through it.
Ref<Texture> LoadGearPicture(const RString &name);

// How many slots of the unit's entry hold the type. A weapon counts each
// of the 17 weapon slots holding it, except that a weapon filling the
// primary and the secondary slot ("type" 5) counts once. A magazine counts
// once per magazine over slots 0-11 and over 12-19, each walk stepping by
// the slots a magazine of the type covers in that area (0 counts as 1).
int GearUnitWeaponCount(const WeaponType *type, const UnitWeaponsInfo &unit);
int GearUnitMagazineCount(const MagazineType *type, const UnitWeaponsInfo &unit);

// The pool list of the gear display: a list with columns whose rows show
// how many of a type the pool holds (column 0), the type's name with its
// kind as value (0 weapon, 1 magazine) and its class name as data
// (column 1), and how many the unit carries (column 2). Rows are dragged,
// selected and sorted by column 1.
class GearPoolListBox : public CListNBox {
public:
  enum Kind { KindWeapon = 0, KindMagazine = 1 };
  // The list of the class, with side arrows drawn, dragging on and the
  // data column 1 whatever the class says.
  GearPoolListBox(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~GearPoolListBox() override;

  // The typed rows carry their kind and class name; the picture is the
  // caller's (LoadGearPicture).
  // One row: the pool count (empty below 1; transparent when 0), the name,
  // the unit count (empty below 1), the colours by the unit count and the
  // values of columns 0 and 2; the row's index, -1 without columns.
  int AddRow(const RString &name, int poolCount, int unitCount);
  int AddWeaponRow(const WeaponType *type, int poolCount, const UnitWeaponsInfo &unit);
  int AddMagazineRow(const MagazineType *type, int poolCount, const UnitWeaponsInfo &unit);
  // A row of a type only the unit carries (pool count 0); -1 when a row of
  // the kind already names the type.
  int AddUnitWeaponRow(const WeaponType *type, const UnitWeaponsInfo &unit);
  int AddUnitMagazineRow(const MagazineType *type, const UnitWeaponsInfo &unit);

  // Weapon rows before magazine rows, each kind by name ignoring ASCII
  // case; rows of equal keys in no set order.
  void SortRows() override;

private:
  // AddRow, then the kind and the class name in column 1.
  int AddKindRow(int kind, const RString &displayName, const RString &className, int poolCount, int unitCount);
  // Whether a row of the kind names the type: its class name looked up in
  // the type bank.
  template <class Type, class Bank> bool HasKindRow(int kind, Bank &bank, const Type *type) const;
};

// The head both descriptions share, into the section: the name (heading 2,
// centred), two breaks, "STR_LIB_LABEL_DESCRIPTION" (heading 3), a break,
// the description ("STR_LIB_INFO_NO_TEXT" when empty) read as structured
// text, two breaks. A description that does not read to its end keeps the
// fields read so far and gives one report line naming the class.
void AddGearDescription(CHTML &document, int section, const RString &displayName, const RString &description,
                        const RString &className);

// The description of the type in the document: the document is cleared
// and, for a type, one section is added with its name, its description
// ("Library" >> "libTextDesc" read as structured text, or
// "STR_LIB_INFO_NO_TEXT"), and for a weapon the names of its muzzles'
// magazines, for a magazine its muzzle velocity and round count; the
// section is then laid out. A description that does not read to its end
// keeps what was read and is reported once, naming the type. Nothing for a
// null document (a display without its HTML control).
void ShowWeaponInfo(CHTML *document, const WeaponType *type);
void ShowMagazineInfo(CHTML *document, const MagazineType *type);
