#pragma once
// The video and audio options screens. Each applies a change at once,
// keeps the values its items had when it opened, writes them back on
// Cancel, resets them on its Default button and announces a change that
// needs a restart with a message box (idd OptionsRestartIDD, text
// "STR_MSG_RESTART_NEEDED"); the box's closing ends the screen with 1.
// Once the resource is loaded, each item sets up its control (lists filled
// silently). Other menus open the screens through the two factories.
#include <cstdint>

#include "lib/Engine/engine.hpp"
#include "lib/Ui/optionItems.hpp"
#include "lib/Ui/uiDisplays.hpp"

// The restart message box of the option screens.
inline constexpr int32_t OptionsRestartIDD = 246;

// What both screens share: their items with the kept values, the routing
// of OK (1), Cancel (2) and Default, and the restart box.
class OptionsDisplay : public Display {
public:
  // The restart box's closing ends the screen with 1 (when no code is set).
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

  const OptionItems &Items() const { return _items; }

protected:
  OptionsDisplay(std::span<const OptionListItem> lists, std::span<const OptionSliderItem> sliders,
                 std::span<const OptionToggleItem> toggles, bool enableSimulation);
  // Loads the resource class, sets up the items' controls, shows the
  // sliders' texts and keeps every item's value.
  void LoadOptions(const char *resource);
  // 1, 2 and the Default idc go to their handlers, any other idc to the
  // display's default handling.
  void RouteButton(int32_t idc, int32_t defaultIdc);
  void ShowRestartNeeded();
  virtual void OnOK() = 0;
  virtual void OnCancel() = 0;
  virtual void OnDefault() = 0;

  OptionItems _items;
};

// "RscDisplayOptionsVideo": the engine's and the scene's video settings
// (the items of videoSettings.hpp). OK stores the engine's settings in the
// player's profile; the scene stores its own.
class DisplayOptionsVideo : public OptionsDisplay {
public:
  static constexpr int32_t IDCDefault = 129;

  // The world simulates behind the screen only when enableSimulation is
  // set and the resource's "enableSimulation" allows it.
  DisplayOptionsVideo(Display *parent, bool enableSimulation);

  void OnButtonClicked(int32_t idc) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  void OnSliderPosChanged(IControl *control, float position) override;

  // The overall quality on the 0 .. 1024 scale: the presets applied, then
  // every item shown again.
  void SetOverallQuality(int32_t quality);
  // Every list refilled silently, the sliders and the W-buffer text shown
  // again.
  void RefreshAll();

  const EngineViewSettings &AspectAtOpen() const { return _aspectAtOpen; }
  float ScaleAtOpen() const { return _scaleAtOpen; }

private:
  void FollowSelection(int32_t idc);
  // The interface area recomputed for the engine's record, only while the
  // player's profile can be read.
  void ReapplyAspect();
  void RefillList(int32_t idc, bool silent);
  // Selects the interface scale row of the screen height (with its event)
  // when the list offers all four scales.
  void SelectScaleForHeight();
  void OnOK() override;
  void OnCancel() override;
  void OnDefault() override;

  EngineViewSettings _aspectAtOpen;
  float _scaleAtOpen = 0.85f;
};

// "RscDisplayOptionsAudio": the sound system's three volumes (sliders 102,
// 104, 106 with texts 101, 103, 105) and two switches (lists 108, 109),
// and the single-voice option (list 110). The lists apply no selection:
// only Default and Cancel change the switches and the option. Without a
// sound system only the single-voice option changes.
class DisplayOptionsAudio : public OptionsDisplay {
public:
  static constexpr int32_t IDCDefault = 111;

  DisplayOptionsAudio(Display *parent, bool enableSimulation);

  void OnButtonClicked(int32_t idc) override;
  void OnSliderPosChanged(IControl *control, float position) override;

  // The restart box when a switch that cannot change while running differs
  // from its state at opening (only with a sound system).
  void CheckRestart();

private:
  void OnOK() override;
  void OnCancel() override;
  void OnDefault() override;
};

// The items of the audio screen.
std::span<const OptionListItem> AudioListItems();
std::span<const OptionSliderItem> AudioSliderItems();

// The screens as children of the parent.
Ref<Display> CreateDisplayOptionsVideo(Display *parent, bool enableSimulation);
Ref<Display> CreateDisplayOptionsAudio(Display *parent, bool enableSimulation);
