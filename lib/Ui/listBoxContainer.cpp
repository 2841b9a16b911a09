/*
 * Keeps a list's rows in one array, with the current item, the anchor and the top row held beside
 * it as plain indices that InsertString, DeleteString and Clear adjust themselves. The
 * constructors set up the colours and the blink; items made afterwards start from those colours.
 * Typed characters gather in one lower-cased search text, and a match is passed to the control
 * through SetCurSel. The sorts hand the array to QSort with one of the two comparisons here, and
 * the wheel code works in fractions of a row.
 */
#include "lib/Ui/listBoxContainer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/World/glob.hpp"

namespace {
// Data() may be null, which the C string functions used here must not receive.
const char *LbcText(const RString &text) { return text.Data() ? text.Data() : ""; }

// pi / period, 0 for a period of 0 or less.
float LbcBlinkSpeed(float period) { return period > 0 ? std::numbers::pi_v<float> / period : 0.0f; }

// The text lower-cased in ASCII letters.
RString LbcLower(const RString &text) {
  RString lower(LbcText(text));
  lower.Lower();
  return lower;
}

// Case-sensitive, so TypeAheadSearch lower-cases both sides first. An empty prefix matches every
// text.
bool LbcStartsWith(const RString &text, const RString &prefix) {
  const int n = prefix.GetLength();
  return text.GetLength() >= n && strncmp(LbcText(text), LbcText(prefix), size_t(n)) == 0;
}
} // namespace

bool ListReadColor(const ParamEntry &cls, const char *name, PackedColor &color) {
  ParamEntryPtr entry = cls.FindEntry(name);
  if (!entry || !entry->IsArray()) return false;
  color = GetPackedColor(*entry);
  return true;
}

int CompareItemText(const CListBoxItem &a, const CListBoxItem &b) { return stricmp(LbcText(a.text), LbcText(b.text)); }

int CompareItemValue(const CListBoxItem &a, const CListBoxItem &b) {
  // By sign: the difference of two values far apart does not fit 32 bits.
  if (a.value != b.value) return a.value < b.value ? -1 : 1;
  return CompareItemText(a, b);
}

CListBoxContainer::CListBoxContainer() : _blinkStart(Glob().uiTime), _blinkSpeed(LbcBlinkSpeed(2)) {
  _searchTime = float(Glob().uiTime) * 0.001f;
}

CListBoxContainer::CListBoxContainer(const ParamEntry &cls) : CListBoxContainer() {
  if (ParamEntryPtr text = cls >> "colorText"; text && text->IsArray()) _textColor = GetPackedColor(*text);
  if (ParamEntryPtr select = cls >> "colorSelect"; select && select->IsArray())
    _selectColor = GetPackedColor(*select);
  // Each default is assigned before its key is read, because ListReadColor leaves the colour alone
  // when the key is missing. The order matters too: _color needs _textColor, and _selectColor2
  // needs _selectColor.
  _color = _textColor;
  (void)ListReadColor(cls, "color", _color);
  _selectColor2 = _selectColor;
  (void)ListReadColor(cls, "colorSelect2", _selectColor2);
  _selectBackground = _selectBackground2 = _textColor;
  ParamEntryPtr period = cls.FindEntry("period");
  // The period is the time from phase 0 to phase 1, half of a full pulse: with 2 the speed is pi/2
  // per second, so GetBlinkPhase reaches 1 after 2 s and 0 again after 4 s. A period of 0 keeps
  // the phase at 0.
  _blinkSpeed = LbcBlinkSpeed(period && !period->IsClass() && !period->IsArray() ? period->GetFloat() : 2.0f);
  if (ParamEntryPtr sound = cls.FindEntry("soundSelect"); sound && sound->IsArray())
    (void)LoadSoundPars(_soundSelect, *sound);
  if (ParamEntryPtr drag = cls.FindEntry("canDrag"); drag && !drag->IsClass() && !drag->IsArray())
    _canDrag = drag->GetBool();
}

bool CListBoxContainer::IsSelected(int index, int32_t style) const {
  if (style & ListStyleMultiSelection) return IsItemSelected(index);
  return index == _curSel;
}

RString CListBoxContainer::GetText(int index) const { return InList(index) ? _items[index].text : RString(""); }
RString CListBoxContainer::GetData(int index) const { return InList(index) ? _items[index].data : RString(""); }
int32_t CListBoxContainer::GetValue(int index) const { return InList(index) ? _items[index].value : 0; }

void CListBoxContainer::Clear() {
  ClearItems();
  _topRow = 0;
  _curSel = -1;
}

CListBoxItem CListBoxContainer::NewItem(const RString &text) const {
  CListBoxItem item;
  item.text = text;
  item.data = RString("");
  item.textColor = _textColor;
  item.selectColor = _selectColor;
  return item;
}

int CListBoxContainer::AddString(const RString &text) { return _items.Add(NewItem(text)); }

void CListBoxContainer::InsertString(int index, const RString &text) {
  if (index < 0 || index > _items.Size()) return;
  _items.Insert(index, NewItem(text));
  // A current item of 3 becomes 4 after an insertion at 3. No selection (-1) stays as it is, since
  // index is at least 0 here.
  if (_curSel >= index) ++_curSel;
  if (_anchor >= index) ++_anchor;
}

void CListBoxContainer::DeleteString(int index) {
  if (!InList(index)) return;
  _items.Delete(index);
  const int count = _items.Size();
  // The count is taken after the removal, so equality means that the last item went. Removing the
  // only item gives -1 for both.
  if (index == count) _curSel = _anchor = count - 1;
  if (index == 0 && count == 0) _topRow = 0;
}

void CListBoxContainer::SetValue(int index, int32_t value) {
  if (InList(index)) _items[index].value = value;
}
void CListBoxContainer::SetData(int index, const RString &data) {
  if (InList(index)) _items[index].data = data;
}
void CListBoxContainer::SetFtColor(int index, PackedColor color) {
  if (InList(index)) _items[index].textColor = color;
}
void CListBoxContainer::SetSelColor(int index, PackedColor color) {
  if (InList(index)) _items[index].selectColor = color;
}
void CListBoxContainer::SetPicture(int index, Texture *texture) {
  if (InList(index)) _items[index].texture = texture;
}
void CListBoxContainer::SetItemSelected(int index, bool selected) {
  if (InList(index)) _items[index].selected = selected;
}
PackedColor CListBoxContainer::GetFtColor(int index) const {
  return InList(index) ? _items[index].textColor : PackedColor(0xFF000000u);
}
PackedColor CListBoxContainer::GetSelColor(int index) const {
  return InList(index) ? _items[index].selectColor : PackedColor(0xFF000000u);
}

void CListBoxContainer::SortItems() {
  // The size check also keeps &_items[0] from being formed on an empty array.
  if (_items.Size() > 1) QSort(&_items[0], _items.Size(), CompareItemText);
}
void CListBoxContainer::SortItemsByValue() {
  if (_items.Size() > 1) QSort(&_items[0], _items.Size(), CompareItemValue);
}

bool CListBoxContainer::TypeAheadSearch(uint32_t character) {
  const float now = float(Glob().uiTime) * 0.001f;
  // The delay runs from the previous key, whether or not that key found an item.
  if (now - _searchTime > _maxHistoryDelay) _searchText = RString("");
  const char typed[2] = {char(character & 0xFF), 0};
  _searchText = RString(LbcText(_searchText)) + RString(typed);
  _searchTime = now;
  _searchText.Lower();
  // The current item is tried first so that typing on does not jump away from it: with "bar" and
  // "bat" in the list and "bat" current, "ba" stays on "bat".
  if (InList(_curSel) && LbcStartsWith(LbcLower(_items[_curSel].text), _searchText)) return true;
  for (int i = 0; i < _items.Size(); ++i) {
    if (LbcStartsWith(LbcLower(_items[i].text), _searchText)) {
      SetCurSel(i, true);
      return true;
    }
  }
  return false;
}

void CListBoxContainer::ScrollWheelOver(float delta, int rows) {
  if (delta == 0) return;
  // Between 0.2 and 1 row per call: a delta of 0.05 gives 0.5 row.
  const float step = std::clamp(100.0f * std::fabs(delta), 2.0f, 10.0f) * 0.1f;
  if (_topRow > 0 && delta > 0) {
    _topRow -= step;
    if (_topRow <= 1) _topRow = 0;
  } else if (float(rows) >= GetPageRows() + _topRow && delta < 0) {
    _topRow += step;
    // The first step never leaves the top row between 0 and 1.
    if (_topRow <= 1) _topRow += 1;
    // The last page stays full: 10 rows with 4 to a page stop at top row 6.
    if (float(rows) < GetPageRows() + _topRow) _topRow = float(rows) - GetPageRows();
  }
}

void CListBoxContainer::ClampTopRow() {
  _topRow = std::min(_topRow, float(_items.Size()) - GetPageRows());
  // A list shorter than its page gives a negative top row above, which becomes 0 here; the negated
  // test also turns a NaN into 0.
  if (!(_topRow > 0)) _topRow = 0;
}

float CListBoxContainer::GetBlinkPhase() const {
  // Subtracting as unsigned keeps the elapsed time right when the millisecond clock wraps, where a
  // signed subtraction could overflow.
  const int32_t elapsed = int32_t(uint32_t(Glob().uiTime) - uint32_t(_blinkStart));
  return 0.5f - 0.5f * std::cos(float(elapsed) * 0.001f * _blinkSpeed);
}
