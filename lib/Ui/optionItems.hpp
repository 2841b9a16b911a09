#pragma once
// Option items: every setting an option screen shows is bound to one
// control of the screen by its idc. An item is a fixed set of operations
// (a table row of function pointers) that reads and writes its setting,
// lists the levels it offers with their texts and knows its default; it
// holds no state. The screen's state lives in OptionItems: the value each
// item had when the screen opened, and the routing of the screen's control
// events to the items by idc.
//
// Three kinds: a list of levels shown in a list box or combo box, a slider
// with a separate text control showing the value, and a button switching
// a setting on and off ("STR_ENABLED" / "STR_DISABLED").
#include <cstdint>
#include <span>
#include <vector>

#include "Es/Strings/rString.hpp"
#include "lib/Engine/engine.hpp"

class ControlsContainer;

enum class OptionValueType : uint8_t { Int, Float, Bool, Mode };

// A setting's value; the item's type says which member holds it (a bool
// is an Int of 0 or 1).
struct OptionValue {
  int32_t i = 0;
  float f = 0;
  DisplayMode mode;
  static OptionValue Int(int32_t v) { return {v, 0, {}}; }
  static OptionValue Float(float v) { return {0, v, {}}; }
  static OptionValue Mode(const DisplayMode &m) { return {0, 0, m}; }
};

// How far two values lie apart: |a - b| for numbers, the summed
// differences of width, height and bits for display modes.
float OptionDistance(OptionValueType type, const OptionValue &a, const OptionValue &b);

struct OptionListItem {
  int32_t idc;
  OptionValueType type;
  OptionValue (*get)();
  void (*set)(const OptionValue &value);
  // Writes the default and answers true; null for an item without one.
  bool (*defaultValue)(OptionValue &out);
  // The number of levels, the value and the row text of level i.
  int (*count)();
  OptionValue (*value)(int level);
  RString (*text)(int level);
  // Whether a level's value is offered; null: every level.
  bool (*isValid)(const OptionValue &value);

  bool IsValid(const OptionValue &v) const { return !isValid || isValid(v); }
  float Distance(const OptionValue &a, const OptionValue &b) const { return OptionDistance(type, a, b); }
};

struct OptionSliderItem {
  int32_t idc;
  // The text control showing the value and the format of its text.
  int32_t textIdc;
  const char *format;
  float minimum, maximum, lineStep, pageStep;
  float (*get)();
  void (*set)(float value);
  bool (*defaultValue)(float &out);
  // Setting value to slider position and back; null: the identity.
  float (*toPosition)(float value);
  float (*fromPosition)(float position);

  float ToPosition(float v) const { return toPosition ? toPosition(v) : v; }
  float FromPosition(float p) const { return fromPosition ? fromPosition(p) : p; }
};

struct OptionToggleItem {
  int32_t idc;
  bool (*get)();
  void (*set)(bool on);
  // Whether the switch can be changed on this machine.
  bool (*isAvailable)();
  bool (*defaultValue)(bool &out);
};

// Refills the list control of the item: one row per offered level (its
// value the level index), the row nearest the current value selected (the
// first of equally near ones); the selection event fires unless silent. A
// missing control, or one without a list, is left alone.
void FillList(ControlsContainer &screen, const OptionListItem &item, bool silent);
// Writes the level of the row's value; a value outside the levels writes
// nothing.
void ApplySelection(ControlsContainer &screen, const OptionListItem &item, int row);
// Range, steps (no grid) and the position of the current value.
void InitSlider(ControlsContainer &screen, const OptionSliderItem &item);
// Writes the value of the position, then shows the value read back.
void OnSliderMoved(ControlsContainer &screen, const OptionSliderItem &item, float position);
// The position of the current value and its text.
void RefreshSlider(ControlsContainer &screen, const OptionSliderItem &item);
// The text control of the slider shows the current value in its format.
void RefreshSliderText(ControlsContainer &screen, const OptionSliderItem &item);
// Shown, enabled only when available, with the state as text.
void InitToggle(ControlsContainer &screen, const OptionToggleItem &item);
// Flips the switch when available; the text follows in any case.
void ClickToggle(ControlsContainer &screen, const OptionToggleItem &item);
void RefreshToggle(ControlsContainer &screen, const OptionToggleItem &item);

// The items of one screen with the values kept at opening.
class OptionItems {
public:
  OptionItems(ControlsContainer &screen, std::span<const OptionListItem> lists,
              std::span<const OptionSliderItem> sliders, std::span<const OptionToggleItem> toggles);

  const OptionListItem *FindList(int32_t idc) const;
  const OptionSliderItem *FindSlider(int32_t idc) const;
  const OptionToggleItem *FindToggle(int32_t idc) const;

  // The routing of the screen's events: each answers whether an item of
  // that idc took it (a created control is filled silently).
  bool OnCreateCtrl(int32_t idc);
  bool OnLBSelChanged(int32_t idc, int row);
  bool OnSliderPosChanged(int32_t idc, float position);
  bool OnButtonClicked(int32_t idc);
  // OnCreateCtrl for every item whose control the screen holds, lists
  // first, then sliders and toggles, each in table order: a screen calls it
  // once its resource is loaded and its controls can be found by idc.
  void SetUpControls();
  // Every slider's text control shows its value.
  void RefreshSliderTexts();

  // Kept value := the current one (for a converted slider its position);
  // the kept value written back; the default written (items without one
  // are left alone). Nothing for an idc without an item.
  void SaveValue(int32_t idc);
  void RestoreValue(int32_t idc);
  void SetDefault(int32_t idc);
  void SaveAll();

  // The kept value of a list item (null for another idc) and of a slider.
  const OptionValue *KeptValue(int32_t idc) const;
  float KeptPosition(int32_t idc) const;
  void SetKeptValue(int32_t idc, const OptionValue &value);

private:
  ControlsContainer &_screen;
  std::span<const OptionListItem> _lists;
  std::span<const OptionSliderItem> _sliders;
  std::span<const OptionToggleItem> _toggles;
  std::vector<OptionValue> _keptLists;
  std::vector<float> _keptSliders;
  std::vector<bool> _keptToggles;
};
