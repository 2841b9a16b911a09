#pragma once
// The display classes of the user interface, in the least form the
// configuration helpers need: a display is a controls container and an
// options UI at once; each display may have one child display, and may
// show a message box. The user interface subsystem fills them in.

#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

// The world's current display is held through this view.
class AbstractOptionsUI : public RefCount {
public:
  ~AbstractOptionsUI() override = default;
};

// A button of a message box: its text and the action it stands for.
struct MsgBoxButton {
  RString text;
  int32_t idc = 0;
};

class ControlsContainer {
public:
  virtual ~ControlsContainer() = default;
  // The child display, null when there is none.
  virtual ControlsContainer *GetChild() const { return nullptr; }
  // Flags bit 0 enables the button of idc 1, bit 1 that of idc 2. The base
  // container only lets the text go.
  virtual void CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structuredText,
                            const MsgBoxButton *button1 = nullptr, const MsgBoxButton *button2 = nullptr) {}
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

private:
  Display *_child = nullptr;
  MsgBox *_msgBox = nullptr;
};

// The map display, in the least form: its radio channel command.
class DisplayMap : public Display {
public:
  // The radio channel ("ALPHA" 7 .. "JULIET" 16) was used: nothing while
  // the world has no living real player; else every trigger of the channel
  // whose text is not "null" (in any case), and that is not active or is
  // repeating, is activated by the radio, each activation reported to the
  // network manager.
  static void RadioCommand(int32_t channel);
};
