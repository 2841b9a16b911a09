#include "lib/Ui/uiDisplays.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/controlObject.hpp"

ControlsContainer::ControlsContainer() = default;

ControlsContainer::~ControlsContainer() {
  // Controls that scripts still hold outlive their container: they forget it.
  for (int i = 0; i < _controlsBackground.Size(); ++i)
    if (_controlsBackground[i]) _controlsBackground[i]->SetParent(nullptr);
  for (int i = 0; i < _objects.Size(); ++i)
    if (_objects[i]) _objects[i]->SetParent(nullptr);
  for (int i = 0; i < _controls.Size(); ++i)
    if (_controls[i]) _controls[i]->SetParent(nullptr);
}

void ControlsContainer::AddBackgroundControl(Control *control) {
  if (control) control->SetParent(this);
  _controlsBackground.Add(control);
}

void ControlsContainer::AddObject(ControlObject *object) {
  if (object) object->SetParent(this);
  _objects.Add(object);
}

void ControlsContainer::AddControl(Control *control) {
  if (control) control->SetParent(this);
  _controls.Add(control);
}

bool ControlsContainer::Holds(const IControl *control) const {
  if (!control) return false;
  for (int i = 0; i < _controlsBackground.Size(); ++i)
    if (_controlsBackground[i] == control) return true;
  for (int i = 0; i < _objects.Size(); ++i)
    if (_objects[i] && _objects[i]->GetInterface() == control) return true;
  for (int i = 0; i < _controls.Size(); ++i)
    if (_controls[i] == control) return true;
  return false;
}

void ControlsContainer::SetFocusCtrl(IControl *control) {
  if (!Holds(control) || !control->IsVisible() || !control->IsEnabled()) return;
  _focused = control;
}

void ControlsContainer::NextCtrl(IControl *from) {
  // The focus order: the controls, then the 3D objects.
  std::vector<IControl *> order;
  for (int i = 0; i < _controls.Size(); ++i)
    if (_controls[i]) order.push_back(_controls[i]);
  for (int i = 0; i < _objects.Size(); ++i)
    if (_objects[i]) order.push_back(_objects[i]->GetInterface());
  const int count = int(order.size());
  int at = 0;
  while (at < count && order[at] != from) ++at;
  _focused = nullptr;
  for (int step = 1; step <= count; ++step) {
    IControl *next = order[(at + step) % count];
    if (next != from && next->IsVisible() && next->IsEnabled()) {
      _focused = next;
      return;
    }
  }
}

// ---- the commit animation ----

void Control::EnableCtrl(bool enable) {
  _enabled = enable;
  if (!enable && _parent && _parent->GetFocused() == this) _parent->NextCtrl(this);
}

void Control::Commit(float time, int32_t now) {
  if (!(time > 0)) {
    // At once (NaN counts as 0); a commit still running ends with it.
    if (_positionChanged || _positionMoving) _position = _positionTarget;
    if (_scaleChanged || _scaleMoving) _scale = _scaleTarget;
    if (_alphaChanged || _alphaMoving) _alpha = _alphaTarget;
    _positionMoving = _scaleMoving = _alphaMoving = false;
    _positionChanged = _scaleChanged = _alphaChanged = false;
    _commitStart = _commitEnd = now;
    return;
  }
  Animate(now);
  _positionStart = _position, _scaleStart = _scale, _alphaStart = _alpha;
  _positionMoving = _positionChanged, _scaleMoving = _scaleChanged, _alphaMoving = _alphaChanged;
  _positionChanged = _scaleChanged = _alphaChanged = false;
  // The end time saturates: a time too long for the clock never commits.
  const double end = double(now) + double(time) * 1000.0;
  _commitStart = now;
  _commitEnd = end >= double(INT32_MAX) ? INT32_MAX : int32_t(end);
}

void Control::Animate(int32_t now) {
  if (!_positionMoving && !_scaleMoving && !_alphaMoving) return;
  const double span = double(_commitEnd) - double(_commitStart);
  const float f = now >= _commitEnd || span <= 0 ? 1.0f : float((double(now) - double(_commitStart)) / span);
  const float t = f < 0 ? 0 : f;
  auto mix = [t](float a, float b) { return a + (b - a) * t; };
  if (_positionMoving) {
    _position.x = mix(_positionStart.x, _positionTarget.x);
    _position.y = mix(_positionStart.y, _positionTarget.y);
    _position.w = mix(_positionStart.w, _positionTarget.w);
    _position.h = mix(_positionStart.h, _positionTarget.h);
  }
  if (_scaleMoving) _scale = mix(_scaleStart, _scaleTarget);
  if (_alphaMoving) _alpha = mix(_alphaStart, _alphaTarget);
  if (t >= 1) _positionMoving = _scaleMoving = _alphaMoving = false;
}

IControl *ControlsContainer::GetCtrl(int32_t idc) const {
  for (int i = 0; i < _controlsBackground.Size(); ++i) {
    if (_controlsBackground[i] && _controlsBackground[i]->GetIDC() == idc) return _controlsBackground[i];
  }
  for (int i = 0; i < _objects.Size(); ++i) {
    if (_objects[i] && _objects[i]->GetInterface()->GetIDC() == idc) return _objects[i]->GetInterface();
  }
  for (int i = 0; i < _controls.Size(); ++i) {
    if (_controls[i] && _controls[i]->GetIDC() == idc) return _controls[i];
  }
  return nullptr;
}

Display::~Display() {
  SetChild(nullptr);
  delete _msgBox;
}

void Display::LoadDisplayResource(const ParamEntry *cls) {
  if (!cls || !cls->IsClass()) return;
  _resourceName = cls->GetName();
  ParamEntryPtr idd = cls->FindEntry("idd");
  _idd = -1;
  if (idd && !idd->IsClass() && !idd->IsArray()) {
    const float value = idd->GetFloat();
    if (std::isfinite(value) && std::fabs(value) < 2.0e9f) _idd = int32_t(std::lrint(value));
  }
  ParamEntryPtr simulation = cls->FindEntry("enableSimulation");
  _enableSimulation = !simulation || simulation->IsClass() || simulation->IsArray() || simulation->GetBool();
}

void Display::SetChild(Display *child) {
  if (child) child->AddRef();
  if (_child) _child->Release();
  _child = child;
}

DisplayHintCEx::DisplayHintCEx(const RString &title, const RefArray<INode> &texts) : _title(title), _texts(texts) {
  ParamEntryPtr cls = Pars().FindEntry(Resource);
  if (cls && cls->IsClass()) LoadDisplayResource(cls.GetPointer());
}

void Display::DrawChain(float alpha) {
  // Each display is held while it draws: a draw may close its child.
  for (Ref<Display> display(this); display; display = dynamic_cast<Display *>(display->GetChild()))
    display->OnDraw(nullptr, alpha);
  DrawMouseCursor();
}

void Display::CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structuredText, const MsgBoxButton *,
                           const MsgBoxButton *) {
  delete _msgBox;
  _msgBox = new MsgBox{flags, text, idd, structuredText};
}

int32_t GTeamSwitchDisplayCount = 0;
int32_t GOpenInteractiveDisplays = 0;

const Display *Display::GetTop() const {
  const Display *top = this;
  while (const auto *child = dynamic_cast<const Display *>(top->GetChild())) top = child;
  return top;
}

bool Display::IsSimulationEnabled() const {
  const Display *top = GetTop();
  return !top->GetMsgBox() && top->GetEnableSimulation();
}

void ControlsContainer::OnButtonClicked(int32_t idc) {
  if (idc == 1 || idc == 2) Exit(idc);
}

// ---- list boxes ----

int CListBox::AddString(const RString &text) {
  Item item;
  item.text = text;
  return _items.Add(item);
}

void CListBox::Delete(int index) {
  if (index < 0 || index >= _items.Size()) return;
  _items.Delete(index);
  if (_selected >= _items.Size()) _selected = _items.Size() - 1;
}

void CListBox::Clear() { _items.Clear(); }

template <class Less> void CListBox::Sort(Less less) {
  std::vector<int> order(_items.Size());
  for (int i = 0; i < _items.Size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(_items[a], _items[b]); });
  AutoArray<Item> sorted;
  sorted.Realloc(_items.Size());
  int selected = _selected;
  for (int i = 0; i < int(order.size()); ++i) {
    sorted.Add(_items[order[i]]);
    if (order[i] == _selected) selected = i;
  }
  _items = sorted;
  _selected = selected;
}

namespace {
int UiCompareText(const RString &a, const RString &b) {
  return stricmp(a.Data() ? a.Data() : "", b.Data() ? b.Data() : "");
}
} // namespace

void CListBox::SortItems() {
  Sort([](const Item &a, const Item &b) { return UiCompareText(a.text, b.text) < 0; });
}

void CListBox::SortItemsByValue() {
  Sort([](const Item &a, const Item &b) {
    if (a.value != b.value) return a.value < b.value;
    return UiCompareText(a.text, b.text) < 0;
  });
}

void CListBox::SetCurSel(int index, bool notify) {
  if (index >= _items.Size()) index = _items.Size() - 1;
  if (index < 0) index = _items.Size() > 0 ? 0 : -1;
  _selected = index;
  if (notify) ++_notices;
}

int CListNBox::AddRow() {
  _rows.emplace_back(_columns.Size());
  return int(_rows.size()) - 1;
}

int CListNBox::AddColumn(float position) {
  int at = 0;
  while (at < _columns.Size() && _columns[at] <= position) ++at;
  _columns.Insert(at, position);
  for (std::vector<Cell> &row : _rows)
    if (at <= int(row.size())) row.insert(row.begin() + at, Cell());
  return at;
}

void CListNBox::DeleteColumn(int column) {
  if (column < 0 || column >= _columns.Size()) return;
  _columns.Delete(column);
  for (std::vector<Cell> &row : _rows)
    if (column < int(row.size())) row.erase(row.begin() + column);
  if (_currentColumn >= _columns.Size()) _currentColumn = _columns.Size() > 0 ? _columns.Size() - 1 : 0;
}

void CListNBox::DeleteCell(int row, int column) {
  if (row < 0 || row >= int(_rows.size())) return;
  std::vector<Cell> &cells = _rows[row];
  if (column < 0 || column >= int(cells.size())) return;
  cells.erase(cells.begin() + column);
  if (cells.empty()) {
    _rows.erase(_rows.begin() + row);
    if (_selected >= int(_rows.size())) _selected = int(_rows.size()) - 1;
  }
}

void CListNBox::Clear() {
  _rows.clear();
  _selected = -1;
}

int CListNBox::GetItemCount() const {
  int count = 0;
  for (const std::vector<Cell> &row : _rows) count += int(row.size());
  return count;
}

const CListNBox::Cell *CListNBox::CellAt(int row, int column) const {
  if (row < 0 || row >= int(_rows.size())) return nullptr;
  const std::vector<Cell> &cells = _rows[row];
  return column >= 0 && column < int(cells.size()) ? &cells[column] : nullptr;
}

RString CListNBox::GetText(int row, int column) const {
  const Cell *cell = CellAt(row, column);
  return cell ? cell->text : RString();
}

RString CListNBox::GetData(int row, int column) const {
  const Cell *cell = CellAt(row, column);
  return cell ? cell->data : RString();
}

void CListNBox::SetText(int row, int column, const RString &text) {
  if (Cell *cell = CellAt(row, column)) cell->text = text;
}

void CListNBox::SetData(int row, int column, const RString &data) {
  if (Cell *cell = CellAt(row, column)) cell->data = data;
}

PackedColor CListNBox::GetFtColor(int row, int column) const {
  const Cell *cell = CellAt(row, column);
  return cell ? cell->color : PackedColor(0xFFFFFFFFu);
}

void CListNBox::SetFtColor(int row, int column, PackedColor color) {
  if (Cell *cell = CellAt(row, column)) cell->color = color;
}

void CListNBox::DeleteRow(int row) {
  if (row < 0 || row >= int(_rows.size())) return;
  _rows.erase(_rows.begin() + row);
  if (_selected >= int(_rows.size())) _selected = int(_rows.size()) - 1;
}

int32_t CListNBox::GetValue(int row, int column) const {
  if (row < 0 || row >= int(_rows.size())) return 0;
  const std::vector<Cell> &cells = _rows[row];
  return column >= 0 && column < int(cells.size()) ? cells[column].value : 0;
}

void CListNBox::SetValue(int row, int column, int32_t value) {
  if (row < 0 || row >= int(_rows.size())) return;
  std::vector<Cell> &cells = _rows[row];
  if (column >= 0 && column < int(cells.size())) cells[column].value = value;
}

void CListNBox::SetCurSel(int row, bool notify) {
  const int rows = int(_rows.size());
  if (row >= rows) row = rows - 1;
  if (row < -1) row = -1;
  _selected = row;
  if (notify) ++_notices;
}

// ---- sliders and maps ----

void CSlider::SetRange(float minimum, float maximum) {
  _minimum = minimum;
  _maximum = maximum;
  SetThumbPos(_position);
}

void CSlider::SetThumbPos(float position) {
  const float low = _minimum < _maximum ? _minimum : _maximum, high = _minimum < _maximum ? _maximum : _minimum;
  _position = position < low ? low : position > high ? high : position;
}

void CStaticMap::AnimCommit() {
  for (int i = 0; i < _queue.Size(); ++i) _keyframes.Add(_queue[i]);
  _queue.Clear();
}

// ---- the parts of controls ----

namespace {
template <class Part> Part *UiControlPart(IControl *control, bool fits, int line) {
  if (!control) return nullptr;
  if (fits) {
    if (Part *part = dynamic_cast<Part *>(control)) return part;
  }
  FailedCheck(UiControlsSource::File, line, UiControlsSource::UnexpectedType);
  return nullptr;
}
} // namespace

Control *GetListBoxContainer(IControl *control) {
  const int32_t type = control ? control->GetType() : -1;
  const bool fits = type == CTCombo || type == CTListBox || type == CTXListBox || type == CTXCombo ||
                    type == CTListNBox;
  return UiControlPart<Control>(control, fits, UiControlsSource::ListBoxLine);
}

CSlider *GetSliderContainer(IControl *control) {
  const int32_t type = control ? control->GetType() : -1;
  return UiControlPart<CSlider>(control, type == CTSlider || type == CTXSlider, UiControlsSource::SliderLine);
}

CHTML *GetHTMLContainer(IControl *control) {
  const int32_t type = control ? control->GetType() : -1;
  return UiControlPart<CHTML>(control, type == CTHTML, UiControlsSource::HTMLLine);
}
