#pragma once
// The display classes of the user interface, in the least form the
// configuration helpers and the scripts need: a display is a controls
// container and an options UI at once; each display may have one child
// display, and may show a message box. A container holds its controls in
// three lists: background controls, 3D control objects and controls. The
// user interface subsystem fills them in.

#include <cstdint>

#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"

class ControlObject;
class EntityAI;
class ParamArchive;

// The world's current display is held through this view; its owner deletes
// it through it. Weakly linkable: script values hold displays by weak links.
class AbstractOptionsUI : public RemoveLLinks {
public:
  ~AbstractOptionsUI() override = default;
  // The display's identifier (its resource's idd); -1 for none.
  virtual int32_t GetIDD() const { return -1; }
  // Whether the world simulates, the player's controls act, and the
  // display holds the world while the simulation stands (all true here).
  virtual bool IsSimulationEnabled() const { return true; }
  virtual bool InputEnabled() const { return true; }
  virtual bool IsHolding() const { return true; }
  // Whether the 3D scene can be seen behind the display (true here).
  virtual bool IsSceneVisible() const { return true; }
  // The keyboard and text-input events the world hands the display; each
  // answers whether the display took it (false here).
  virtual bool DoKeyDown(int32_t key) { return false; }
  virtual bool DoKeyUp(int32_t key) { return false; }
  virtual bool DoChar(uint32_t character, uint32_t repeat, uint32_t flags) { return false; }
  virtual bool DoIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) { return false; }
  virtual bool DoIMEComposition(uint32_t character, uint32_t flags) { return false; }
  // The map this display shows was closed (nothing here).
  virtual void OnMapHidden() {}
};

// The displays that take the user now (dialogs count themselves while they
// exist); a plain counter of the main thread.
extern int32_t GOpenInteractiveDisplays;

// What every control answers, 2D or 3D: its type number (0 static, 3
// slider, 4 combo box, 5 list box, 102 list box with columns, ...) and its
// identifier in its display.
class IControl {
public:
  virtual ~IControl() = default;
  virtual int32_t GetType() const = 0;
  virtual int32_t GetIDC() const = 0;
  // The control is a mini map of the head-up display (only a map control
  // acts on it).
  virtual void MarkAsMiniMap() {}
};

// A 2D control. Weakly linkable: script values hold controls by weak links.
class Control : public RemoveLLinks, public IControl {
public:
  Control(int32_t type, int32_t idc) : _type(type), _idc(idc) {}
  int32_t GetType() const override { return _type; }
  int32_t GetIDC() const override { return _idc; }

private:
  int32_t _type;
  int32_t _idc;
};

// A button of a message box: its text and the action it stands for.
struct MsgBoxButton {
  RString text;
  int32_t idc = 0;
};

class ControlsContainer {
public:
  ControlsContainer();
  ControlsContainer(const ControlsContainer &) = delete;
  ControlsContainer &operator=(const ControlsContainer &) = delete;
  virtual ~ControlsContainer();
  // The container takes a reference to each control it is given.
  void AddBackgroundControl(Control *control);
  void AddObject(ControlObject *object);
  void AddControl(Control *control);
  // The first control with the idc, searched among the background
  // controls, then the 3D objects, then the controls; null when none has it.
  IControl *GetCtrl(int32_t idc) const;
  // The child display, null when there is none.
  virtual ControlsContainer *GetChild() const { return nullptr; }
  // Draws the container over the scene for the vehicle (may be null) with
  // the alpha; the base draws nothing.
  virtual void OnDraw(EntityAI *vehicle, float alpha) {}
  // Flags bit 0 enables the button of idc 1, bit 1 that of idc 2. The base
  // container only lets the text go.
  virtual void CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structuredText,
                            const MsgBoxButton *button1 = nullptr, const MsgBoxButton *button2 = nullptr) {}
  // The code the screen ended with: negative while it runs.
  int32_t GetExitCode() const { return _exitCode; }
  void Exit(int32_t code) { _exitCode = code; }

private:
  int32_t _exitCode = -1;
  RefArray<Control> _controlsBackground;
  RefArray<ControlObject> _objects;
  RefArray<Control> _controls;
};

// The message box a display shows (the resource class it is built from is
// "RscMsgBox").
struct MsgBox {
  int32_t flags = 0;
  RString text;
  int32_t idd = -1;
  bool structuredText = false;
};

class Display : public ControlsContainer, public AbstractOptionsUI {
public:
  ~Display() override;
  ControlsContainer *GetChild() const override { return _child; }
  // The display takes a reference to its child.
  void SetChild(Display *child);
  // Replaces the message box the display had before.
  void CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structuredText,
                    const MsgBoxButton *button1 = nullptr, const MsgBoxButton *button2 = nullptr) override;
  const MsgBox *GetMsgBox() const { return _msgBox; }

  int32_t GetIDD() const override { return _idd; }
  void SetIDD(int32_t idd) { _idd = idd; }
  // The deepest display of the child chain that starts here.
  const Display *GetTop() const;
  // False while the top shows a message box, else the top's
  // "enableSimulation" flag.
  bool IsSimulationEnabled() const override;
  // The flag of the resource key "enableSimulation" (true without the key).
  bool GetEnableSimulation() const { return _enableSimulation; }
  void SetEnableSimulation(bool enable) { _enableSimulation = enable; }
  // The mission display's reload of the last save; nothing in other
  // displays.
  virtual void LoadLastSave() {}
  // Brings what the display shows up to date (the map display when it is
  // asked for again); nothing here.
  virtual void Refresh() {}
  // The mouse cursor over the display; nothing here.
  virtual void DrawMouseCursor() {}
  // Draws the display chain over the scene: the display, its child
  // displays, then the mouse cursor, each with no vehicle and the alpha.
  void DrawChain(float alpha);

private:
  Display *_child = nullptr;
  MsgBox *_msgBox = nullptr;
  int32_t _idd = -1;
  bool _enableSimulation = true;
};

// The entities the map marks, in a saved game: they write their own keys;
// 0 or the archive's code. Nothing is marked yet, so nothing is written.
int32_t SerializeMarkedEntities(ParamArchive &ar);

// The map display, in the least form: its radio channel command and the
// flags that allow the head-up display's items (GPS, compass, watch), all
// set until a mission display sets them from the mission's description.
class DisplayMap : public Display {
public:
  bool IsGPSAllowed() const { return _gps; }
  bool IsCompassAllowed() const { return _compass; }
  bool IsWatchAllowed() const { return _watch; }
  void SetItemsAllowed(bool gps, bool compass, bool watch) { _gps = gps, _compass = compass, _watch = watch; }
  // The radio channel ("ALPHA" 7 .. "JULIET" 16) was used: nothing while
  // the world has no living real player; else every trigger of the channel
  // whose text is not "null" (in any case), and that is not active or is
  // repeating, is activated by the radio, each activation reported to the
  // network manager.
  static void RadioCommand(int32_t channel);

private:
  bool _gps = true, _compass = true, _watch = true;
};

// The number of team-switch displays open now; a network mission does not
// end for want of a living player while one is open. Kept by the displays
// as they open and close.
extern int32_t GTeamSwitchDisplayCount;
