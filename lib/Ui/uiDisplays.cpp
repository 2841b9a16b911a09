/*
 * Builds text controls, either bare or from a configuration class, and bounds the access to an
 * HTML control's font table. It also defines the program-wide counters of open displays and
 * dialogs, which start at zero.
 */
#include "lib/Ui/uiDisplays.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "El/QStream/qbank.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// ---- text controls ----

CTextControl::CTextControl(int32_t type, int32_t idc, int32_t style) : Control(type, idc, style) {}

CTextControl::CTextControl(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls)
    : Control(parent, type, cls) {
  // The base constructor is not given the idc, so it is set here, after the base has run.
  _idc = idc;
  ParamEntryPtr text = cls.FindEntry("text");
  // Only a plain value is read; a missing entry, class or array leaves the text untouched.
  if (text && !text->IsClass() && !text->IsArray()) _text = text->GetValue();
  ParamEntryPtr action = cls.FindEntry("action");
  if (action && !action->IsClass() && !action->IsArray()) _action = action->GetValue();
}

CTextControl::~CTextControl() = default;

void CTextControl::SetFont(Font *font) { _font = font; }

Font *CTextControl::GetFont() const { return _font.GetRef(); }

// ---- HTML controls ----

CHTML::CHTML(int32_t idc) : Control(CTHTML, idc) {}

CHTML::~CHTML() = default;

// With 14 formats, 0 to 13 index the table; -1 or 14 gives null.
Font *CHTML::GetFormatFont(int format) const {
  return format >= 0 && format < FormatCount ? _fonts[format].GetRef() : nullptr;
}

void CHTML::SetFormatFont(int format, Font *font) {
  if (format >= 0 && format < FormatCount) _fonts[format] = font;
}

// IsTeamSwitchOpen tests for above zero, so an unmatched increment would keep it true.
int32_t GTeamSwitchDisplayCount = 0;
int32_t GOpenInteractiveDisplays = 0;
int32_t UserDialogCount = 0;

