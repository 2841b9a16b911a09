#include "lib/Ui/uiDisplays.hpp"

Display::~Display() {
  SetChild(nullptr);
  delete _msgBox;
}

void Display::SetChild(Display *child) {
  if (child) child->AddRef();
  if (_child) _child->Release();
  _child = child;
}

void Display::CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structuredText, const MsgBoxButton *,
                           const MsgBoxButton *) {
  delete _msgBox;
  _msgBox = new MsgBox{flags, text, idd, structuredText};
}
