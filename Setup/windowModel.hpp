#pragma once
// The installer's window model: every dialog and wizard page is a tree of
// controls made from its template (id, text, rectangle in dialog units and
// in pixels, visible, enabled, checked). The dialogs' behaviour works on
// this tree and the front ends (terminal, unattended) render and drive it.
#include <cstdint>
#include <string>
#include <vector>

namespace Setup {

// Command ids of the dialogs.
enum : int {
  IdOk = 1,
  IdCancel = 2,
  IdWizardBack = 12323,
  IdWizardNext = 12324,
  IdWizardFinish = 12325,
};

struct WindowRect {
  int left = 0, top = 0, width = 0, height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
};

// Dialog units of the dialogs' font to pixels: 6 pixels per 4 horizontal
// units, 13 pixels per 8 vertical units.
WindowRect UnitsToPixels(const WindowRect &units);

enum class ControlKind { Window, PushButton, DefaultButton, Text, CheckBox, RadioButton, Edit, GroupBox, Frame, Picture, ProgressBar };

struct Control {
  ControlKind kind = ControlKind::Window;
  int id = -1; // -1: a control without id
  std::string text;
  WindowRect units;
  WindowRect pixels;
  bool visible = true;
  bool enabled = true;
  int checked = 0;
  int position = 0;         // a progress bar's position
  std::string picture;      // a picture control's file
  std::vector<Control> children;

  // The first control with the id in this tree (this one included); null when none.
  Control *Find(int wanted);
  const Control *Find(int wanted) const;
};

// A control of a template (pixels from the units).
Control MakeControl(ControlKind kind, int id, std::string text, int x, int y, int width, int height,
                    bool visible = true);

// Expands the text references of the window's text and of all its
// descendants' texts (with "%0" as the product name).
void LocalizeWindowTexts(Control &window, const std::string &productName);

// A modal dialog: its window, what happens when it opens, on its timer and
// on a command, and how it ended.
class ModalDialog {
public:
  virtual ~ModalDialog() = default;
  virtual void OnInit() {}
  virtual void OnTimer() {}
  // The timer's period; 0 without a timer.
  virtual uint32_t TimerPeriodMs() const { return 0; }
  // A button pressed or a box clicked (the front end has set its state).
  // By default OK and Cancel end the dialog with their id.
  virtual void OnCommand(int id);
  // A number that changes whenever another page is shown.
  virtual int PageKey() const { return 0; }

  void End(int result) {
    _ended = true;
    _result = result;
  }
  bool Ended() const { return _ended; }
  int Result() const { return _result; }

  Control window;

private:
  bool _ended = false;
  int _result = 0;
};

} // namespace Setup
