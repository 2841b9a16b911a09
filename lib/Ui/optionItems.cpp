#include "lib/Ui/optionItems.hpp"

#include <cmath>
#include <cstdlib>

#include "El/Stringtable/stringtable.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/uiDisplays.hpp"

float OptionDistance(OptionValueType type, const OptionValue &a, const OptionValue &b) {
  switch (type) {
  case OptionValueType::Float:
    return std::fabs(a.f - b.f);
  case OptionValueType::Mode:
    return float(std::abs(a.mode.width - b.mode.width) + std::abs(a.mode.height - b.mode.height) +
                 std::abs(a.mode.bits - b.mode.bits));
  case OptionValueType::Int:
  case OptionValueType::Bool:
    break;
  }
  return std::fabs(float(a.i) - float(b.i));
}

namespace {

CListBoxContainer *OptionListOf(ControlsContainer &screen, int32_t idc) {
  IControl *control = screen.GetCtrl(idc);
  return control ? dynamic_cast<CListBoxContainer *>(GetListBoxContainer(control)) : nullptr;
}

CSliderContainer *OptionSliderOf(ControlsContainer &screen, int32_t idc) {
  IControl *control = screen.GetCtrl(idc);
  return control ? GetSliderContainer(control) : nullptr;
}

ITextContainer *OptionTextOf(ControlsContainer &screen, int32_t idc) {
  IControl *control = screen.GetCtrl(idc);
  return control ? GetTextContainer(control) : nullptr;
}

void OptionToggleText(ITextContainer &text, bool on) {
  text.SetText(LocalizeStringByName(on ? "STR_ENABLED" : "STR_DISABLED"));
}

} // namespace

void FillList(ControlsContainer &screen, const OptionListItem &item, bool silent) {
  CListBoxContainer *list = OptionListOf(screen, item.idc);
  if (!list) return;
  list->Clear();
  const OptionValue current = item.get();
  float best = 3.4028235e38f;
  int bestRow = 0, row = 0;
  const int count = item.count();
  for (int i = 0; i < count; ++i) {
    const OptionValue v = item.value(i);
    if (!item.IsValid(v)) continue;
    const int at = list->AddString(item.text(i));
    if (list->InList(at)) list->SetValue(at, i);
    const float distance = item.Distance(v, current);
    if (distance < best) best = distance, bestRow = row;
    ++row;
  }
  // A list without offered levels stays empty and without a selection.
  if (row > 0) list->SetCurSel(bestRow, !silent);
}

void ApplySelection(ControlsContainer &screen, const OptionListItem &item, int row) {
  CListBoxContainer *list = OptionListOf(screen, item.idc);
  if (!list) return;
  const int32_t level = list->InList(row) ? list->GetValue(row) : 0;
  if (level >= 0 && level < item.count()) item.set(item.value(level));
}

void InitSlider(ControlsContainer &screen, const OptionSliderItem &item) {
  CSliderContainer *slider = OptionSliderOf(screen, item.idc);
  if (!slider) return;
  slider->SetRange(item.minimum, item.maximum);
  slider->SetSpeed(item.lineStep, item.pageStep, 0);
  slider->ClampPos();
  slider->SetThumbPos(item.ToPosition(item.get()));
}

void RefreshSliderText(ControlsContainer &screen, const OptionSliderItem &item) {
  if (ITextContainer *text = OptionTextOf(screen, item.textIdc))
    text->SetText(FormatString(item.format, double(item.get())));
}

void OnSliderMoved(ControlsContainer &screen, const OptionSliderItem &item, float position) {
  item.set(item.FromPosition(position));
  RefreshSliderText(screen, item);
}

void RefreshSlider(ControlsContainer &screen, const OptionSliderItem &item) {
  if (CSliderContainer *slider = OptionSliderOf(screen, item.idc)) slider->SetThumbPos(item.ToPosition(item.get()));
  RefreshSliderText(screen, item);
}

void InitToggle(ControlsContainer &screen, const OptionToggleItem &item) {
  if (Control *control = dynamic_cast<Control *>(screen.GetCtrl(item.idc))) {
    control->ShowCtrl(true);
    control->EnableCtrl(item.isAvailable());
  }
  RefreshToggle(screen, item);
}

void ClickToggle(ControlsContainer &screen, const OptionToggleItem &item) {
  if (!screen.GetCtrl(item.idc)) return;
  if (item.isAvailable()) item.set(!item.get());
  RefreshToggle(screen, item);
}

void RefreshToggle(ControlsContainer &screen, const OptionToggleItem &item) {
  if (ITextContainer *text = OptionTextOf(screen, item.idc)) OptionToggleText(*text, item.get());
}

// ---- one screen's items ----

OptionItems::OptionItems(ControlsContainer &screen, std::span<const OptionListItem> lists,
                         std::span<const OptionSliderItem> sliders, std::span<const OptionToggleItem> toggles)
    : _screen(screen), _lists(lists), _sliders(sliders), _toggles(toggles), _keptLists(lists.size()),
      _keptSliders(sliders.size()), _keptToggles(toggles.size()) {}

const OptionListItem *OptionItems::FindList(int32_t idc) const {
  for (const OptionListItem &item : _lists)
    if (item.idc == idc) return &item;
  return nullptr;
}
const OptionSliderItem *OptionItems::FindSlider(int32_t idc) const {
  for (const OptionSliderItem &item : _sliders)
    if (item.idc == idc) return &item;
  return nullptr;
}
const OptionToggleItem *OptionItems::FindToggle(int32_t idc) const {
  for (const OptionToggleItem &item : _toggles)
    if (item.idc == idc) return &item;
  return nullptr;
}

bool OptionItems::OnCreateCtrl(int32_t idc) {
  if (const OptionListItem *list = FindList(idc)) return FillList(_screen, *list, true), true;
  if (const OptionSliderItem *slider = FindSlider(idc)) return InitSlider(_screen, *slider), true;
  if (const OptionToggleItem *toggle = FindToggle(idc)) return InitToggle(_screen, *toggle), true;
  return false;
}

bool OptionItems::OnLBSelChanged(int32_t idc, int row) {
  const OptionListItem *list = FindList(idc);
  if (list) ApplySelection(_screen, *list, row);
  return list != nullptr;
}

bool OptionItems::OnSliderPosChanged(int32_t idc, float position) {
  const OptionSliderItem *slider = FindSlider(idc);
  if (slider) OnSliderMoved(_screen, *slider, position);
  return slider != nullptr;
}

bool OptionItems::OnButtonClicked(int32_t idc) {
  const OptionToggleItem *toggle = FindToggle(idc);
  if (toggle) ClickToggle(_screen, *toggle);
  return toggle != nullptr;
}

void OptionItems::SetUpControls() {
  for (const OptionListItem &item : _lists)
    if (_screen.GetCtrl(item.idc)) FillList(_screen, item, true);
  for (const OptionSliderItem &item : _sliders)
    if (_screen.GetCtrl(item.idc)) InitSlider(_screen, item);
  for (const OptionToggleItem &item : _toggles)
    if (_screen.GetCtrl(item.idc)) InitToggle(_screen, item);
}

void OptionItems::RefreshSliderTexts() {
  for (const OptionSliderItem &item : _sliders) RefreshSliderText(_screen, item);
}

void OptionItems::SaveValue(int32_t idc) {
  if (const OptionListItem *list = FindList(idc)) _keptLists[list - _lists.data()] = list->get();
  if (const OptionSliderItem *slider = FindSlider(idc))
    _keptSliders[slider - _sliders.data()] = slider->ToPosition(slider->get());
  if (const OptionToggleItem *toggle = FindToggle(idc)) _keptToggles[toggle - _toggles.data()] = toggle->get();
}

void OptionItems::RestoreValue(int32_t idc) {
  if (const OptionListItem *list = FindList(idc)) list->set(_keptLists[list - _lists.data()]);
  if (const OptionSliderItem *slider = FindSlider(idc))
    slider->set(slider->FromPosition(_keptSliders[slider - _sliders.data()]));
  if (const OptionToggleItem *toggle = FindToggle(idc)) toggle->set(_keptToggles[toggle - _toggles.data()]);
}

void OptionItems::SetDefault(int32_t idc) {
  if (const OptionListItem *list = FindList(idc)) {
    OptionValue value;
    if (list->defaultValue && list->defaultValue(value)) list->set(value);
  }
  if (const OptionSliderItem *slider = FindSlider(idc)) {
    float value = 0;
    if (slider->defaultValue && slider->defaultValue(value)) slider->set(value);
  }
  if (const OptionToggleItem *toggle = FindToggle(idc)) {
    bool value = false;
    if (toggle->defaultValue && toggle->defaultValue(value)) toggle->set(value);
  }
}

void OptionItems::SaveAll() {
  for (const OptionListItem &item : _lists) SaveValue(item.idc);
  for (const OptionSliderItem &item : _sliders) SaveValue(item.idc);
  for (const OptionToggleItem &item : _toggles) SaveValue(item.idc);
}

const OptionValue *OptionItems::KeptValue(int32_t idc) const {
  const OptionListItem *list = FindList(idc);
  return list ? &_keptLists[list - _lists.data()] : nullptr;
}

float OptionItems::KeptPosition(int32_t idc) const {
  const OptionSliderItem *slider = FindSlider(idc);
  return slider ? _keptSliders[slider - _sliders.data()] : 0.0f;
}

void OptionItems::SetKeptValue(int32_t idc, const OptionValue &value) {
  if (const OptionListItem *list = FindList(idc)) _keptLists[list - _lists.data()] = value;
}
