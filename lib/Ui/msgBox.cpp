// The message box: its layout from "RscMsgBox", its copy key and its
// buttons.
#include "El/Common/clipboard.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {
constexpr int32_t MsgBoxKeyC = 46, MsgBoxKeyInsert = 210, MsgBoxLeftControl = 29;
constexpr int32_t MsgBoxTextIDC = 101;

// The controls of one band; they live only while the box is laid out.
using MsgBoxBand = AutoArray<Control *, MemAllocLocal<Control *, 32>>;

// Builds every member class of the band through the container's factory
// and appends what is built to the controls and to the band.
void MsgBoxLoadBand(ControlsContainer &box, const ParamEntry &cls, const char *name, MsgBoxBand &band) {
  ParamEntryPtr section = cls >> name;
  if (!section || !section->IsClass()) return;
  for (int i = 0; i < section->GetEntryCount(); ++i) {
    ParamEntryPtr member = section->GetEntry(i);
    if (!member || !member->IsClass()) continue;
    const int32_t type = ControlReportedInt(*member, "type");
    const int32_t idc = ControlReportedInt(*member, "idc");
    if (Control *control = box.OnCreateCtrl(type, idc, *member)) {
      box.AddControl(control);
      band.Add(control);
    }
  }
}

// Shows the text in control 101 when it holds structured text; answers the
// height the text needs there (0 when nothing shows it).
float MsgBoxShowText(IControl *control, const RString &text, bool structured) {
  Control *target = GetStructuredTextControl(control);
  if (!target) return 0;
  Ref<INode> node(structured ? CreateTextStructured(nullptr, text) : CreateTextPlainLines(nullptr, text));
  if (auto *holder = dynamic_cast<CStructuredText *>(target)) {
    holder->SetStructuredText(node);
    return holder->GetTextHeight();
  }
  if (auto *holder = dynamic_cast<CTextControl *>(target)) holder->SetStructuredText(node);
  return 0;
}

// Shows or hides the button; a description gives its caption and its key.
void MsgBoxSetButton(IControl *button, bool shown, const MsgBoxButton *description) {
  if (!button) return;
  button->ShowCtrl(shown);
  if (!description) return;
  button->SetShortcutKey(description->key);
  if (ITextContainer *caption = GetTextContainer(button)) caption->SetText(description->text);
}

} // namespace

MsgBox::MsgBox(ControlsContainer *, int32_t flags, const RString &text, int32_t idd, bool structuredText,
               const MsgBoxButton *button1, const MsgBoxButton *button2)
    : flags(flags), text(text), structuredText(structuredText) {
  // The container keeps no link to the display that owns the box: the
  // display holds the box and drives it.
  SetIDD(idd);
  ParamEntryPtr cls = Pars() >> "RscMsgBox";
  MsgBoxBand middle, top, bottom;
  if (cls && cls->IsClass()) {
    LoadSounds(*cls);
    LoadEventHandlers(*cls);
    MsgBoxLoadBand(*this, *cls, "Middle", middle);
    MsgBoxLoadBand(*this, *cls, "Top", top);
    MsgBoxLoadBand(*this, *cls, "Bottom", bottom);
  }
  const float h = MsgBoxShowText(GetCtrl(MsgBoxTextIDC), text, structuredText);
  _textHeight = h;
  for (Control *control : top) {
    const Control::Rect at = control->GetPosition();
    control->SetPos(at.x, at.y - 0.5f * h, at.w, at.h);
  }
  for (Control *control : middle) {
    const Control::Rect at = control->GetPosition();
    control->SetPos(at.x, at.y - 0.5f * h, at.w, at.h + h);
  }
  for (Control *control : bottom) {
    const Control::Rect at = control->GetPosition();
    control->SetPos(at.x, at.y + 0.5f * h, at.w, at.h);
  }
  MsgBoxSetButton(GetCtrl(1), (flags & 1) != 0, button1);
  MsgBoxSetButton(GetCtrl(2), (flags & 2) != 0, button2);
  OnEvent(DELoad);
  NextCtrl();
}

bool MsgBox::OnKeyDown(int32_t key) {
  if ((key == MsgBoxKeyC || key == MsgBoxKeyInsert) && GInput().GetKeyState(MsgBoxLeftControl) > 0) {
    (void)CopyToClipboard(text.Data() ? text.Data() : "", text.GetLength());
    return true;
  }
  return ControlsContainer::OnKeyDown(key);
}

void MsgBox::OnButtonClicked(int32_t idc) {
  if (GetExitCode() >= 0) return;
  if (idc == 1 && (flags & 1)) Exit(1);
  if (idc == 2 && (flags & 2)) Exit(2);
}
