/*
 * Draws and operates the gear display's item slots, fills and sorts its pool list, and writes
 * weapon and magazine descriptions into an HTML document. A slot's text doubles as its picture
 * name, which LoadGearPicture turns into a texture. The pool list counts what a unit carries with
 * the GearUnit functions and keeps kind and class name in column 1, where sorting and the
 * duplicate check find them. Both descriptions start from GearInfoSection, add their own lines and
 * lay the section out last.
 */
#include "lib/Ui/gearControls.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/buttons.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"

namespace {

// Style bit of a slot that keeps its picture's aspect ratio.
constexpr int32_t GearSlotKeepAspect = 0x800;
// The keys whose release clicks a slot; the other activation keys
// double-click it.
constexpr int32_t GearSlotKeySpace = 57, GearSlotPadA = 0x50000;
// The weapon "type" of one that fills the primary and the secondary slot.
constexpr int GearPrimaryAndSecondary = 5;

// A pixel rectangle of UI units, each edge rounded to a whole pixel.
Rect2D GearSlotPixels(float x, float y, float w, float h) {
  // The size is the distance between two rounded edges, not a rounded size, so slots that touch in
  // UI units also touch in pixels. With W = 1000, x = 0.0104 and w = 0.0102 the edges 10.4 and
  // 20.6 become 10 and 21, giving width 11; rounding the width by itself would give 10 and leave a
  // gap before the neighbour at 21.
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const float x0 = ControlRound(W * x), y0 = ControlRound(H * y);
  return Rect2D(x0, y0, ControlRound(W * (x + w)) - x0, ControlRound(H * (y + h)) - y0);
}

RString GearPicturePath(RString picture, const char *folder) {
  // A leading backslash marks a complete path, which gets neither folder nor extension. Any other
  // name is wrapped: "abc" with the weapon folder gives "equip\w\w_abc.paa".
  if (picture.GetLength() > 0 && picture[0] == '\\') return picture;
  return RString((std::string(folder) + (picture.Data() ? picture.Data() : "") + ".paa").c_str());
}

void GearInfoLine(CHTML &document, int section, const RString &text) {
  document.AddText(section, text, CHTML::FormatP, CHTML::AlignLeft);
  document.AddBreak(section, 1.0f);
}

// A count in decimal; empty below 1.
RString GearCountText(int count) { return count >= 1 ? RString(std::to_string(count).c_str()) : RString(""); }

std::string GearLowerName(const RString &text) {
  std::string key = text.Data() ? text.Data() : "";
  // std::tolower is defined only for unsigned char values and EOF, so a byte from 0x80 up must not
  // reach it as a negative char.
  for (char &c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

} // namespace

// ---- pictures ----

RString GetWeaponPicturePath(const WeaponType *type) {
  return type ? GearPicturePath(type->GetPictureName(), "equip\\w\\w_") : RString();
}

RString GetMagazinePicturePath(const MagazineType *type) {
  return type ? GearPicturePath(type->GetPictureName(), "equip\\m\\m_") : RString();
}

Ref<Texture> LoadGearPicture(const RString &name) {
  // Without an engine there is no bank to ask, and the answer is a null reference that callers
  // must test.
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  if (!bank || name.GetLength() == 0) return Ref<Texture>();
  const std::string path = GearLowerName(FindPicture(name));
  return path.empty() ? Ref<Texture>() : bank->Load(path.c_str());
}

// ---- the item slot ----

CItemSlot::CItemSlot(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) : Control(parent, Type, cls) {
  _idc = idc;
  // This runs the slot's own SetText, so the picture named by the class is loaded during
  // construction.
  SetText(ControlReadText(cls, "text"));
  ControlReadColor(cls, "color", _color);
  ControlReadColor(cls, "colorBackground", _colorBackground);
  ControlReadColor(cls, "colorBackgroundSelected", _colorBackgroundSelected);
  ControlReadColor(cls, "colorFocused", _colorFocused);
  ControlReadSound(cls, "soundPush", _pushSound);
  ControlReadSound(cls, "soundClick", _clickSound);
  ControlReadSound(cls, "soundDoubleClick", _doubleClickSound);
}

CItemSlot::~CItemSlot() = default;

bool CItemSlot::SetText(const RString &text) {
  // When the base class refuses the text, the present picture stays.
  if (!CTextContainer::SetText(text)) return false;
  _picture = LoadGearPicture(text);
  if (_picture) _picture->SetUsageHint(3);
  return true;
}

void CItemSlot::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  const Rect &at = GetPosition();
  const float s = GetScale();
  const PackedColor background = (_selected ? _colorBackgroundSelected : _colorBackground).ModAlpha(alpha);
  const uint32_t tint = _color.ModAlpha(alpha).Value();
  // The unshifted frame is kept for the focus lines below; the background and the picture use
  // rectangles moved by half a pixel.
  const Rect2D frame = GearSlotPixels(at.x, at.y, s * at.w, s * at.h);
  const Rect2D box(frame.x + 0.5f, frame.y + 0.5f, frame.w, frame.h);
  ControlQuad(viewport, box, background);

  if (Texture *picture = _picture.GetRef()) {
    float x = at.x, y = at.y, w = s * at.w, h = s * at.h;
    const int32_t tw = picture->Width(0), th = picture->Height(0);
    // A picture that reports no size (one that failed to load) is drawn
    // over the whole slot rather than scaled by a division by zero.
    if ((GetStyle() & GearSlotKeepAspect) && tw > 0 && th > 0) {
      // ax and ay are screen pixels per texture pixel, and the smaller one sets the scale. A 100 x
      // 100 picture in a slot of 200 x 100 pixels has ax = 2 and ay = 1, so w is halved and x
      // moves right by a quarter of the slot's width to centre it.
      const float ax = w * ControlWidth2D() / float(tw), ay = h * ControlHeight2D() / float(th);
      if (ax > ay) {
        const float narrowed = w * ay / ax;
        x += 0.5f * (w - narrowed), w = narrowed;
      } else if (ay > 0) {
        // Here ax is at most ay, so the height shrinks and the picture is centred vertically. The
        // ay > 0 test keeps a slot without height from dividing by zero; equal scales leave the
        // rectangle as it was.
        const float lowered = h * ax / ay;
        y += 0.5f * (h - lowered), h = lowered;
      }
    }
    const Rect2D pixels = GearSlotPixels(x, y, w, h);
    MipInfo mip;
    mip.texture = picture;
    // The bank picks the mip level to draw with; without a bank the MipInfo keeps its initial
    // level.
    if (AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr)
      mip.level = bank->UseMipmap(picture, 0, 0, 100).levelInUse;
    const Rect2D rect(pixels.x + 0.5f, pixels.y + 0.5f, pixels.w, pixels.h);
    viewport->DrawPicture(rect, rect, mip, Word4(tint, tint, tint, tint));
  }

  // The outline is drawn last so that neither the background nor the picture covers it.
  if (IsFocused()) {
    const PackedColor color = _colorFocused.ModAlpha(alpha);
    const float x0 = frame.x, y0 = frame.y, x1 = frame.x + frame.w, y1 = frame.y + frame.h;
    ControlLine(viewport, x0, y0, x1, y0, color);
    ControlLine(viewport, x1, y0, x1, y1, color);
    ControlLine(viewport, x1, y1, x0, y1, color);
    ControlLine(viewport, x0, y1, x0, y0, color);
  }
}

bool CItemSlot::OnKeyDown(int32_t key) {
  // False tells the caller that the key was not used. OnKeyUp has the same test, so a disabled
  // slot ignores both halves of a key press.
  if (!IsEnabled() || !IsButtonActivationKey(key)) return false;
  OnEvent(CEButtonDown);
  PlayUISound(_pushSound);
  return true;
}

bool CItemSlot::OnKeyUp(int32_t key) {
  if (!IsEnabled() || !IsButtonActivationKey(key)) return false;
  // A keyboard or pad has no double click of its own, so the choice of key stands in for it.
  if (key == GearSlotKeySpace || key == GearSlotPadA) Click();
  else DoubleClick();
  return true;
}

void CItemSlot::OnLButtonDown(float, float) {
  OnEvent(CEButtonDown);
  PlayUISound(_pushSound);
}

void CItemSlot::OnLButtonUp(float x, float y) {
  // The click happens on release and only inside the slot, so moving the pointer off before
  // letting go cancels it.
  if (IsInside(x, y)) Click();
}

void CItemSlot::OnLButtonDblClick(float x, float y) {
  if (IsInside(x, y)) DoubleClick();
}

void CItemSlot::Click() { ClickButtonControl(*this, _clickSound, RString()); }

void CItemSlot::DoubleClick() {
  // The parent's answer may close the display that holds the slot.
  Ref<Control> held(this);
  PlayUISound(_doubleClickSound);
  // An event handler that deals with the double click ends it here; otherwise the parent is told,
  // with the slot's id.
  if (OnEventHandled(CEButtonDblClick)) return;
  if (ControlsContainer *parent = GetParent()) parent->OnButtonDblClick(GetIDC());
}

// ---- unit counts ----

int GearUnitWeaponCount(const WeaponType *type, const UnitWeaponsInfo &unit) {
  if (!type) return 0;
  // A weapon of this type held in slots 0 and 1 would be met twice. Stepping by 2 visits slots 0,
  // 2, 4 and so on, so it is counted at slot 0 only.
  const int step = type->GetWeaponType() == GearPrimaryAndSecondary ? 2 : 1;
  int count = 0;
  for (int i = 0; i < GearWeaponSlots; i += step)
    if (unit.weapons[i].GetRef() == type) ++count;
  return count;
}

int GearUnitMagazineCount(const MagazineType *type, const UnitWeaponsInfo &unit) {
  if (!type) return 0;
  // Bits 8 to 11 hold the slots one magazine covers in the first area, bits 4 to 7 those in the
  // hand gun area. A value of 0x210 means 2 slots in the first and 1 in the second.
  const int bits = type->GetMagazineType();
  // Each area is walked on its own: a step past its last slot ends it.
  const struct {
    int first, end, size;
  } areas[] = {{0, GearHandGunMagazineBase, (bits >> 8) & 0xF}, {GearHandGunMagazineBase, GearMagazineSlots, (bits >> 4) & 0xF}};
  int count = 0;
  for (const auto &area : areas) {
    // The loop has no step of its own because the stride depends on what the slot holds.
    for (int i = area.first; i < area.end;) {
      const Magazine *magazine = unit.magazines[i].GetRef();
      if (magazine && magazine->GetType() == type) {
        ++count;
        // The remaining slots of the same magazine are skipped: with size 2, slots 0 and 1 count
        // as one magazine and the walk goes on at 2. The lower bound of 1 matters, since a size of
        // 0 would keep i in place forever.
        i += std::max(area.size, 1);
      } else {
        ++i;
      }
    }
  }
  return count;
}

// ---- the pool list ----

GearPoolListBox::GearPoolListBox(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : CListNBox(parent, idc, cls) {
  SetDrawSideArrows(true);
  SetCanDrag(true);
  // The key cell must lie in the row: a resource with one column keys it.
  SetKeyColumn(std::min(1, std::max(GetColumnsCount() - 1, 0)));
}

GearPoolListBox::~GearPoolListBox() = default;

int GearPoolListBox::AddRow(const RString &name, int poolCount, int unitCount) {
  // The qualified name is needed because the three-argument AddRow of this class hides the base
  // one. A negative row means no row was added, and no cell may be written.
  const int row = CListNBox::AddRow();
  if (row < 0) return -1;
  const PackedColor carried(GearCarriedColor), transparent(0u);
  const PackedColor nameColor = unitCount > 0 ? carried : PackedColor(0xFFFFFFFFu);
  const struct {
    RString text;
    PackedColor color;
  } cells[] = {{GearCountText(poolCount), poolCount == 0 ? transparent : nameColor},
               {name, nameColor},
               {GearCountText(unitCount), unitCount != 0 ? carried : transparent}};
  // A list of fewer columns keeps what fits: a column past the last would
  // name a cell of the next row.
  const int columns = std::min(GetColumnsCount(), 3);
  for (int c = 0; c < columns; ++c) {
    SetText(row, c, cells[c].text);
    SetFtColor(row, c, cells[c].color);
  }
  // The values hold the counts as numbers, so they can still be read when the cell's text is
  // empty, as with a pool count of 0.
  if (columns > 0) SetValue(row, 0, poolCount);
  if (columns > 2) SetValue(row, 2, unitCount);
  return row;
}

int GearPoolListBox::AddKindRow(int kind, const RString &displayName, const RString &className, int poolCount,
                                int unitCount) {
  const int row = AddRow(displayName, poolCount, unitCount);
  // With a single column, index 1 would fall into the next row, so the kind and class name are
  // left out.
  if (row >= 0 && GetColumnsCount() > 1) {
    SetValue(row, 1, kind);
    SetData(row, 1, className);
  }
  return row;
}

int GearPoolListBox::AddWeaponRow(const WeaponType *type, int poolCount, const UnitWeaponsInfo &unit) {
  if (!type) return -1;
  // The unit count is worked out here from the unit's slots; the caller supplies only the pool
  // count.
  return AddKindRow(KindWeapon, type->GetDisplayName(), type->GetName(), poolCount, GearUnitWeaponCount(type, unit));
}

int GearPoolListBox::AddMagazineRow(const MagazineType *type, int poolCount, const UnitWeaponsInfo &unit) {
  if (!type) return -1;
  return AddKindRow(KindMagazine, type->GetDisplayName(), type->GetName(), poolCount,
                    GearUnitMagazineCount(type, unit));
}

template <class Type, class Bank> bool GearPoolListBox::HasKindRow(int kind, Bank &bank, const Type *type) const {
  // Without a column 1 no row carries a kind or class name, so there is nothing to compare.
  if (GetColumnsCount() < 2) return false;
  for (int row = 0; row < GetRows(); ++row)
    if (GetValue(row, 1) == kind && bank.New(GetData(row, 1).Data()).GetRef() == type) return true;
  return false;
}

int GearPoolListBox::AddUnitWeaponRow(const WeaponType *type, const UnitWeaponsInfo &unit) {
  // The pool's own rows must be added before these. AddWeaponRow makes no such check, so a pool
  // row added afterwards would give the type a second row.
  if (!type || HasKindRow(KindWeapon, WeaponTypes(), type)) return -1;
  return AddWeaponRow(type, 0, unit);
}

int GearPoolListBox::AddUnitMagazineRow(const MagazineType *type, const UnitWeaponsInfo &unit) {
  // The kind is part of the check, so a weapon row never stands in for a magazine.
  if (!type || HasKindRow(KindMagazine, MagazineTypes(), type)) return -1;
  return AddMagazineRow(type, 0, unit);
}

void GearPoolListBox::SortRows() {
  const int rows = GetRows(), key = GetKeyColumn();
  if (rows < 2) return;
  // The key cell's value is the kind, its text the name. Each name is folded
  // once into a key that compares byte-wise as stricmp compares the names:
  // lower case, and the top bit flipped, since stricmp compares signed
  // characters (bytes from 0x80 come before ASCII).
  struct Row {
    int32_t kind;
    std::string name;
    int row;
  };
  // Only these small keys are sorted. Each remembers the row it came from, so the list itself
  // stays unchanged until ReorderRows.
  std::vector<Row> keys;
  keys.reserve(size_t(rows));
  const CListBoxItems &items = GetItems();
  for (int r = 0; r < rows; ++r) {
    const CListBoxItem &cell = items[CellIndex(r, key)];
    std::string folded = cell.text.Data() ? cell.text.Data() : "";
    // Flipping the top bit turns the signed order into the unsigned one that std::string compares
    // by: 'A' (0x41) is lowered to 0x61 and becomes 0xE1, while 0xE9 becomes 0x69 and so sorts
    // ahead of it.
    for (char &c : folded) c = char(uint8_t(AsciiLower(c)) ^ 0x80u);
    keys.push_back({cell.value, std::move(folded), r});
  }
  // The kind is compared first, which puts weapons (0) before magazines (1); names decide only
  // within a kind.
  std::sort(keys.begin(), keys.end(),
            [](const Row &a, const Row &b) { return a.kind != b.kind ? a.kind < b.kind : a.name < b.name; });
  // Position i holds the old index of the row that belongs at i: if old row 2 sorts first and the
  // other two keep their order, the list is 2, 0, 1.
  std::vector<int> order;
  order.reserve(keys.size());
  for (const Row &row : keys) order.push_back(row.row);
  ReorderRows(order);
}

// ---- descriptions ----

void AddGearDescription(CHTML &document, int section, const RString &displayName, const RString &description,
                  const RString &className) {
  document.AddText(section, displayName, CHTML::FormatH2, CHTML::AlignCenter);
  document.AddBreak(section, 1.0f);
  document.AddBreak(section, 1.0f);
  document.AddText(section, LocalizeStringByName("STR_LIB_LABEL_DESCRIPTION"), CHTML::FormatH3, CHTML::AlignLeft);
  document.AddBreak(section, 1.0f);
  const RString text = description.GetLength() > 0 ? description : LocalizeStringByName("STR_LIB_INFO_NO_TEXT");
  // A false answer does not end the description: what was read stays, the class is named in the
  // report, and the closing breaks follow as usual. className serves only this report.
  if (!TextToHTML(document, section, text.Data()))
    LogReportLine("Description of %s is not well-formed, the rest is dropped", className.Data() ? className.Data() : "");
  document.AddBreak(section, 1.0f);
  document.AddBreak(section, 1.0f);
}

namespace {
// Clears the document and, for a type, adds its section with the head;
// the section, or -1 when there is nothing to write.
template <class Type> int GearInfoSection(CHTML *document, const Type *type) {
  if (!document) return -1;
  // The document is cleared before the type is tested, so passing a null type wipes the
  // description shown before.
  document->Init();
  if (!type) return -1;
  const int section = document->AddSection();
  AddGearDescription(*document, section, type->GetDisplayName(), type->GetLibraryText(), type->GetName());
  // The section is not laid out yet. Callers add their own text first and then call FormatSection.
  return section;
}
} // namespace

void ShowWeaponInfo(CHTML *document, const WeaponType *type) {
  const int section = GearInfoSection(document, type);
  if (section < 0) return;
  // The heading waits for the first magazine found, so a weapon without magazines gets no empty
  // heading. Later names are preceded by a comma, giving "A, B, C" on one line across all muzzles.
  bool first = true;
  for (const Ref<MuzzleType> &muzzle : type->GetMuzzles()) {
    if (!muzzle) continue;
    for (const Ref<MagazineType> &magazine : muzzle->_magazines) {
      if (!magazine) continue;
      if (first) {
        document->AddText(section, LocalizeStringByName("STR_LIB_INFO_MAGAZINE"), CHTML::FormatH3, CHTML::AlignLeft);
        document->AddBreak(section, 1.0f);
      } else {
        document->AddText(section, RString(", "), CHTML::FormatP, CHTML::AlignLeft);
      }
      document->AddText(section, magazine->GetDisplayName(), CHTML::FormatP, CHTML::AlignLeft);
      first = false;
    }
  }
  // Layout comes after the last text, so that it covers the magazine names too.
  document->FormatSection(section);
}

void ShowMagazineInfo(CHTML *document, const MagazineType *type) {
  const int section = GearInfoSection(document, type);
  if (section < 0) return;
  document->AddText(section, LocalizeStringByName("STR_LIB_LABEL_STATISTICS"), CHTML::FormatH3, CHTML::AlignLeft);
  document->AddBreak(section, 1.0f);
  RString velocity = LocalizeStringByName("STR_LIB_INFO_MUZZLE_VEL");
  // The speed is shown without decimals: 899.6 gives " 900 ". The spaces in the format separate
  // the number from the label before it and the unit after it.
  velocity = velocity + FormatString(" %.0f ", double(type->GetConfiguredInitSpeed()));
  GearInfoLine(*document, section, velocity + LocalizeStringByName("STR_LIB_INFO_UNIT_METERS_PER_SECOND"));
  // The round count follows its label and has no unit text, unlike the velocity line.
  GearInfoLine(*document, section,
               LocalizeStringByName("STR_LIB_INFO_AMMO_COUNT") + FormatString(" %d ", type->GetMaxAmmo()));
  document->FormatSection(section);
}
