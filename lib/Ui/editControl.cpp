/*
 * Edits text held as a reference-counted UTF-16 string and draws it with its selection, blinking
 * caret and completion hint. Caret, anchor, first visible position and line starts are all indexes
 * of UTF-16 units into the same text, and the stretch between anchor and caret is the selection.
 * Keys, characters and the mouse change the text or the caret. A changed text needs its line
 * starts rebuilt before the scroll position is worked out, because the scrolling reads them.
 * Drawing then starts from the first visible position and also moves the blink clock and the hint
 * on.
 */
#include "lib/Ui/editControl.hpp"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <new>

#include "El/Common/clipboard.hpp"
#include "El/Evaluator/coreUnicode.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/displayScriptingHelp.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/glob.hpp"

// ---- WideString ----

WideString::WideString(const char16_t *text, int length) {
  // A null text or a length below 1 allocates nothing.
  if (!text || length <= 0) return;
  // Header and units share one allocation. The length is added on top of the Block's own size, so
  // the Block itself must provide the room for the terminating zero.
  void *memory = ::operator new(sizeof(Block) + sizeof(char16_t) * size_t(length));
  _block = static_cast<Block *>(memory);
  _block->refs = 1;
  // The stored size counts the terminating zero: three units give 4.
  _block->size = length + 1;
  std::memcpy(_block->chars, text, sizeof(char16_t) * size_t(length));
  _block->chars[length] = 0;
}

// The other block gains its reference before the own one is released, so assigning a string to
// itself cannot drop the count to zero and free the block halfway.
WideString &WideString::operator=(const WideString &other) {
  if (other._block) ++other._block->refs;
  Release();
  _block = other._block;
  return *this;
}

// The holder that brings the count to zero frees the block. The pointer is cleared in either case,
// so a second call does nothing.
void WideString::Release() {
  if (_block && --_block->refs == 0) ::operator delete(_block);
  _block = nullptr;
}

// Both ends are clamped, with the end never before the start, so callers may pass positions past
// the text: 2 to 9 in five units gives units 2 to 4, and 4 to 1 gives an empty string. The full
// range shares the block instead of copying it.
WideString WideString::Substring(int from, int to) const {
  const int length = GetLength();
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  if (from == 0 && to == length) return *this;
  return WideString(Data() + from, to - from);
}

// With one side empty the result shares the other side's block; a new block is made only when both
// have text.
WideString WideString::operator+(const WideString &other) const {
  if (other.IsEmpty()) return *this;
  if (IsEmpty()) return other;
  std::u16string joined = ToU16();
  joined.append(other.Data(), size_t(other.GetLength()));
  return WideString(joined);
}

// The lengths are compared first, so the memory comparison never reads past the shorter text.
bool WideString::operator==(const WideString &other) const {
  return GetLength() == other.GetLength() &&
         std::memcmp(Data(), other.Data(), sizeof(char16_t) * size_t(GetLength())) == 0;
}

// ---- CEditContainer ----

namespace {

RString EditToUtf8(const WideString &text) { return CoreUnicode::Utf16ToUtf8(text.Data(), size_t(text.GetLength())); }

// The UTF-8 text as UTF-16, through the wide local buffer.
WideString EditFromUtf8(const char *text) {
  const std::u16string units = CoreUnicode::Utf8ToUtf16(text ? text : "");
  WCharArrayLocal buffer;
  buffer.Resize(int(units.size()));
  if (!units.empty()) std::memcpy(buffer.Data(), units.data(), sizeof(char16_t) * units.size());
  return WideString(buffer.Data(), buffer.Size());
}

// The quotation mark counts as part of a word, so a quoted name is looked up together with its
// quotes.
bool EditIsWordChar(char16_t c) { return std::iswalnum(wint_t(c)) || c == u'_' || c == u'"'; }

} // namespace

// An entry that is missing or an array leaves the forced caret as it was. Without an
// "autocomplete" text no helper is set, and then F1, Tab completion and the hint have no effect of
// their own.
CEditContainer::CEditContainer(const ParamEntry &cls) {
  ControlReadColor(cls, "colorText", _colorText);
  ControlReadColor(cls, "colorSelection", _colorSelection);
  _font = ControlLoadFont(cls, "font");
  if (ParamEntryPtr force = ControlValueEntry(cls, "forceDrawCaret"); force && !force->IsArray())
    _forceDrawCaret = force->GetInt() != 0;
  const RString kind = ControlReadText(cls, "autocomplete");
  if (!kind.IsEmpty()) SetAutoComplete(::GetAutoComplete(kind.Data()));
}

CEditContainer::~CEditContainer() {
  _lines.Clear();
  _font.Free();
  _hint.Free();
  _hintWord = RString();
  _autoComplete.Free();
}

RString CEditContainer::GetText() const { return EditToUtf8(_text); }

bool CEditContainer::SetText(const RString &text) {
  SetWideText(EditFromUtf8(text.Data()));
  return true;
}

// Text over the limit is cut at its end. Caret, anchor and first visible position stay where they
// were unless the new text is shorter: a caret at 8 moves to 5 when five units remain.
void CEditContainer::SetWideText(const WideString &text) {
  _text = text.GetLength() > _maxLength ? text.Substring(0, _maxLength) : text;
  UpdateLines();
  const int length = _text.GetLength();
  _anchor = std::min(_anchor, length);
  _caret = std::min(_caret, length);
  _firstVisible = std::min(_firstVisible, length);
  UpdateScroll();
}

// The anchor may lie after the caret; code that needs the ends in order sorts them itself.
void CEditContainer::SetSelection(int anchor, int caret) {
  const int length = _text.GetLength();
  _anchor = std::clamp(anchor, 0, length);
  _caret = std::clamp(caret, 0, length);
  UpdateScroll();
}

int CEditContainer::LineOf(int position) const {
  const int count = _lines.Size();
  if (count == 0) return -1;
  int line = 0;
  for (int i = 1; i < count; ++i)
    if (_lines[i] <= position) line = i;
  return line;
}

// A line runs up to the start of the next one, so it keeps the space or line feed it was broken
// after. Without line starts the whole text is the line; otherwise the index must be a valid one.
WideString CEditContainer::LineText(int line) const {
  if (_lines.Size() == 0) return _text;
  const int from = _lines[line];
  const int to = line + 1 < _lines.Size() ? _lines[line + 1] : _text.GetLength();
  return _text.Substring(from, to);
}

// Caret and anchor meet at the lower end: with anchor 4 and caret 1, "abcdef" becomes "aef" with
// both at 1. Scrolling is left to the caller.
void CEditContainer::DeleteSelection() {
  const int from = std::min(_anchor, _caret), to = std::max(_anchor, _caret);
  _text = _text.Substring(0, from) + _text.Substring(to, _text.GetLength());
  _anchor = _caret = from;
  UpdateLines();
}

// Neither checks the length limit nor replaces a selection: callers ask Fits and delete the
// selection beforehand, and update the scrolling afterwards.
void CEditContainer::InsertAtCaret(const WideString &text) {
  _text = _text.Substring(0, _caret) + text + _text.Substring(_caret, _text.GetLength());
  _caret += text.GetLength();
  _anchor = _caret;
  UpdateLines();
}

void CEditContainer::CopySelection() const {
  if (!HasSelection()) return;
  const int from = std::min(_anchor, _caret), to = std::max(_anchor, _caret);
  (void)CopyToClipboardW(_text.Data() + from, to - from);
}

void CEditContainer::Paste() {
  std::u16string pasted;
  PasteFromClipboardW(pasted);
  if (pasted.empty()) return;
  // Tabs, line feeds and carriage returns each become one space, so a pasted line end of two
  // characters leaves two spaces.
  for (char16_t &c : pasted)
    if (c == 9 || c == 10 || c == 13) c = u' ';
  // Text that does not fit is refused whole rather than cut. The key handler deletes the selection
  // before pasting, so the room it took is already free here.
  if (!Fits(int64_t(pasted.size()))) return;
  InsertAtCaret(WideString(pasted));
  UpdateScroll();
}

// Needs a helper to be set. False means there was no proposal, and the Tab key is then passed on;
// a proposal that does not fit changes nothing but still uses up the key.
bool CEditContainer::Complete() {
  const AutoCompleteProposal proposal = _autoComplete->Complete(GetText(), _caret);
  if (proposal.completion.IsEmpty()) return false;
  const WideString completion = EditFromUtf8(proposal.completion.Data());
  if (!Fits(completion.GetLength())) return true;
  // The prefix is measured in UTF-16 units, as the caret is. With the caret at 5, a prefix of 2
  // and a completion of 6 units, the replacement starts at 3 and the caret ends at 9.
  const int start = std::max(0, _caret - EditFromUtf8(proposal.prefix.Data()).GetLength());
  _text = _text.Substring(0, start) + completion + _text.Substring(_caret, _text.GetLength());
  _caret = _anchor = start + completion.GetLength();
  UpdateLines();
  UpdateScroll();
  return true;
}

// ---- CEdit: construction and geometry ----

CEdit::CEdit(ControlsContainer *parent, int32_t idc, int32_t style, float x, float y, float w, float h,
             float sizeEx)
    : Control(parent, CTEdit, idc, style, x, y, w, h) {
  _sizeEx = sizeEx;
  _lastKeyTime = float(Glob().uiTime) / 1000.0f;
  UpdateLines();
}

CEdit::CEdit(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, CTEdit, cls), CEditContainer(cls) {
  _idc = idc;
  // The size must be known before lines are broken, since the character widths depend on it.
  _sizeEx = ControlReadFloat(cls, "sizeEx");
  UpdateLines();
  SetText(ControlReadText(cls, "text"));
  _lastKeyTime = float(Glob().uiTime) / 1000.0f;
}

// Without an engine every width is 0, so a multi-line text then breaks only at line feeds.
float CEdit::TextWidth(const WideString &text) const {
  if (!GEngine || text.IsEmpty()) return 0;
  TextDrawAttr attr;
  attr.font = _font.GetRef();
  attr.size = _sizeEx * GetScale();
  return GEngine->GetTextWidth(attr, EditToUtf8(text).Data());
}

float CEdit::CharWidth(char16_t c) const { return TextWidth(WideString(&c, 1)); }

// The low two style bits choose left (0), right (1) or centred (2), and 3 counts as left. A
// single-line text that is scrolled is also set left, because its visible part has to begin at the
// left edge.
int CEdit::Placement() const {
  const int placement = GetStyle() & 3;
  if (placement == 3 || (!IsMultiline() && _firstVisible != 0)) return 0;
  return placement;
}

float CEdit::LineLeft(float width) const {
  const Rect &at = GetPosition();
  const float s = GetScale();
  switch (Placement()) {
  case 1: return at.x + at.w * s - width - 0.008f * s;
  case 2: return at.x + (at.w * s - width) * 0.5f;
  default: return at.x + 0.008f * s;
  }
}

float CEdit::GetCharX(const WideString &line, int index) const {
  return LineLeft(TextWidth(line)) + TextWidth(line.Substring(0, index));
}

// Returns the gap nearest to x. For a character from 0.20 to 0.24, x 0.21 gives the gap before it
// and 0.23 the one after it. Left of the line gives 0, right of it the line's length.
int CEdit::GetCharAt(const WideString &line, float x) const {
  float left = LineLeft(TextWidth(line));
  if (x < left) return 0;
  const int length = line.GetLength();
  for (int i = 0; i < length; ++i) {
    const float width = CharWidth(line[i]);
    if (x < left + width) return x - left < left + width - x ? i : i + 1;
    left += width;
  }
  return length;
}

// Fills each line until a character no longer fits, then goes back to just after the last space.
// If five characters fit, "ab cdef" overflows at "e" and the second line starts at 3. Starts begin
// at 0 and strictly rise. A single-line edit keeps the list empty, which LineOf and LineText rely
// on.
void CEdit::UpdateLines() {
  _lines.Clear();
  if (!IsMultiline()) return;
  _lines.Add(0);
  const int length = _text.GetLength();
  const float available = GetPosition().w * GetScale() - 0.016f;
  int start = 0, breakAfter = -1;
  float width = 0;
  for (int i = 0; i < length;) {
    const char16_t c = _text[i];
    width += CharWidth(c);
    if (c <= 32) breakAfter = i + 1;
    if (width > available || c == 10) {
      // A break before the current line's start belongs to an earlier line and is not used. A line
      // feed has just set the break behind itself, so it stays at the end of its line.
      int next = breakAfter > start ? breakAfter : i;
      if (next <= start) next = start + 1; // a line takes at least one character
      if (next >= length) return;
      _lines.Add(next);
      // Scanning resumes at the new line's start, so characters carried over from the old line are
      // measured again.
      start = i = next;
      width = 0;
      continue;
    }
    ++i;
  }
}

int CEdit::PositionAt(float x, float y) const {
  if (IsMultiline()) {
    if (_text.IsEmpty()) return 0;
    const float size = _sizeEx * GetScale();
    float rows = size > 0 ? std::floor((y - GetPosition().y) / size) : 0.0f;
    // An infinite row becomes a large finite one and a value that is not a number becomes 0. The
    // clamp on the next line then keeps the conversion to int in range.
    if (!std::isfinite(rows)) rows = rows > 0 ? 1e6f : rows < 0 ? -1e6f : 0.0f;
    const int line = std::clamp(LineOf(_firstVisible) + int(std::clamp(rows, -1e6f, 1e6f)), 0, _lines.Size() - 1);
    return _lines[line] + GetCharAt(LineText(line), x);
  }
  return _firstVisible + GetCharAt(_text.Substring(_firstVisible, _text.GetLength()), x);
}

void CEdit::UpdateScroll() {
  const int length = _text.GetLength();
  if (IsMultiline()) {
    if (length == 0 || _lines.Size() == 0) {
      _firstVisible = 0;
      return;
    }
    const int c = LineOf(_caret);
    int d = std::min(c, LineOf(_firstVisible));
    const float size = _sizeEx * GetScale();
    const float fit = size > 0 ? std::floor(GetPosition().h * GetScale() / size) : 1e6f;
    const int n = int(std::clamp(fit, 0.0f, 1e6f));
    const int count = _lines.Size();
    // When everything from the first line on fits, the view is pulled back to fill the control:
    // with 10 lines and 4 fitting, a first line of 8 becomes 6.
    if (n >= count - d) d = std::max(count - n, 0);
    else if (c >= d + n) d = c - n + 1;
    _firstVisible = _lines[d];
    return;
  }
  const float available = GetPosition().w * GetScale() - 0.016f;
  if (_caret < _firstVisible) _firstVisible = _caret;
  // If the rest of the text fits, the start moves left for as long as it still fits, so deleting
  // at the end brings hidden text back. Otherwise the start moves right until the stretch up to
  // the caret fits.
  if (TextWidth(_text.Substring(_firstVisible, length)) <= available) {
    while (_firstVisible > 0 && TextWidth(_text.Substring(_firstVisible - 1, length)) <= available) --_firstVisible;
  } else {
    while (_firstVisible < _caret && TextWidth(_text.Substring(_firstVisible, _caret)) > available) ++_firstVisible;
  }
}

// ---- CEdit: keys, characters and the mouse ----

namespace {
enum EditKey : int32_t {
  EditKeyEscape = 1, EditKeyBackspace = 14, EditKeyTab = 15, EditKeyReturn = 28, EditKeyX = 45, EditKeyC = 46,
  EditKeyV = 47, EditKeyF1 = 59, EditKeyNumEnter = 156, EditKeyHome = 199, EditKeyUp = 200, EditKeyLeft = 203,
  EditKeyRight = 205, EditKeyEnd = 207, EditKeyDown = 208, EditKeyInsert = 210, EditKeyDelete = 211,
};
// The controller keys the edit leaves to the container.
bool EditIsPadKey(int32_t key) {
  return (key >= 0x50004 && key <= 0x50007) || key == 0x50010 || key == 0x50011 || key == 0x50014 ||
         key == 0x50015;
}
} // namespace

bool CEdit::OnKeyDown(int32_t key) {
  if (key == EditKeyF1 && _autoComplete) {
    OpenHelp();
    return true;
  }
  // Restarts the blink, so the caret shows right after a key.
  _lastKeyTime = float(Glob().uiTime) / 1000.0f;
  const bool ctrl = GInput().IsCtrlHeld(), shift = GInput().IsShiftHeld();
  const int length = _text.GetLength();
  // Runs after the caret has moved: without Shift the anchor follows and the selection ends, with
  // Shift the anchor stays and the selection grows.
  const auto selectionRule = [&] {
    if (!shift) _anchor = _caret;
  };
  // A word starts where a unit above 32 follows one of 32 or below. Ctrl with Left or Right first
  // takes one step and then looks for such a place, so from the end of "one two" Left stops at 4.
  // The ends of the text stop the search too.
  const auto wordStart = [&](int p) { return p > 0 && p < _text.GetLength() && _text[p - 1] <= 32 && _text[p] > 32; };
  switch (key) {
  case EditKeyBackspace:
    if (HasSelection()) DeleteSelection();
    else if (_caret > 0) {
      _caret = _anchor = _caret - 1;
      _text = _text.Substring(0, _caret) + _text.Substring(_caret + 1, length);
      UpdateLines();
    }
    _completionAllowed = true;
    UpdateScroll();
    return true;
  case EditKeyDelete:
    if (HasSelection()) {
      if (shift) CopySelection();
      DeleteSelection();
    } else if (_caret < length) {
      _text = _text.Substring(0, _caret) + _text.Substring(_caret + 1, length);
      UpdateLines();
    }
    _completionAllowed = true;
    UpdateScroll();
    return true;
  case EditKeyTab:
    if (!HasSelection() && _autoComplete && _completionAllowed) return Complete();
    return false;
  case EditKeyX:
    // Without Ctrl the key is still reported as used; the letter itself arrives through OnChar.
    if (ctrl) {
      CopySelection();
      if (HasSelection()) DeleteSelection();
      UpdateScroll();
    }
    return true;
  case EditKeyC:
    if (ctrl) CopySelection();
    return true;
  case EditKeyV:
    if (ctrl) {
      if (HasSelection()) DeleteSelection();
      Paste();
      UpdateScroll();
    }
    return true;
  case EditKeyInsert:
    if (shift) {
      if (HasSelection()) DeleteSelection();
      Paste();
      UpdateScroll();
    } else if (ctrl) {
      CopySelection();
    }
    return true;
  case EditKeyHome:
    _caret = 0;
    // Moving the caret with Home, the arrows or Up and Down turns completion off; typing, deleting
    // or End turns it on again.
    _completionAllowed = false;
    UpdateScroll();
    selectionRule();
    return true;
  case EditKeyEnd:
    _caret = length;
    _completionAllowed = true;
    UpdateScroll();
    selectionRule();
    return true;
  case EditKeyLeft:
    if (_caret > 0) {
      --_caret;
      if (ctrl)
        while (_caret > 0 && !wordStart(_caret)) --_caret;
      UpdateScroll();
      _completionAllowed = false;
    }
    selectionRule();
    return true;
  case EditKeyRight:
    if (_caret < length) {
      ++_caret;
      if (ctrl)
        while (_caret < length && !wordStart(_caret)) ++_caret;
      UpdateScroll();
      _completionAllowed = false;
    }
    selectionRule();
    return true;
  case EditKeyUp:
  case EditKeyDown: {
    if (!IsMultiline()) return false;
    const int line = LineOf(_caret);
    const int other = key == EditKeyUp ? line - 1 : line + 1;
    if (line >= 0 && other >= 0 && other < _lines.Size()) {
      // The caret keeps its horizontal place: its x on the old line is turned into the nearest gap
      // on the other. On the first or last line the key is used up without effect.
      const float x = GetCharX(LineText(line), _caret - _lines[line]);
      _caret = _lines[other] + GetCharAt(LineText(other), x);
      UpdateScroll();
      _completionAllowed = false;
      if (!shift) _anchor = _caret;
    }
    return true;
  }
  case EditKeyEscape:
  case EditKeyReturn:
  case EditKeyNumEnter: return false;
  default: return !EditIsPadKey(key);
  }
}

bool CEdit::OnKeyUp(int32_t key) {
  // The container hears of every released key, including those then reported as unused.
  if (ControlsContainer *parent = GetParent()) parent->OnEditKeyUp(GetIDC());
  switch (key) {
  case EditKeyEscape:
  case EditKeyReturn:
  case EditKeyNumEnter: return false;
  case EditKeyUp:
  case EditKeyDown: return IsMultiline();
  default: return true;
  }
}

bool CEdit::OnChar(uint32_t character, uint32_t repeat, uint32_t flags) {
  const int length = _text.GetLength();
  if (length >= _maxLength) return true;
  // A code above the 16-bit range goes in as its surrogate pair; it needs
  // room for both units once the selection is gone.
  char16_t units[2] = {char16_t(character), 0};
  int count = 1;
  if (character > 0x10FFFF) {
    units[0] = 0xFFFD;
  } else if (character > 0xFFFF) {
    // For example, 0x1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
    const uint32_t v = character - 0x10000;
    units[0] = char16_t(0xD800 + (v >> 10));
    units[1] = char16_t(0xDC00 + (v & 0x3FF));
    count = 2;
  }
  // The selected units are credited before anything is deleted, so a character that is refused
  // here leaves the selection in place.
  const int selected = std::abs(_caret - _anchor);
  if (!Fits(int64_t(count) - selected)) return true;
  if (HasSelection()) DeleteSelection();
  InsertAtCaret(WideString(units, count));
  // The helper is told only once the text holds the new character and the caret stands behind it.
  if (_autoComplete) _autoComplete->OnTextTyped(GetText(), _caret);
  _completionAllowed = true;
  UpdateScroll();
  return true;
}

// Takes the word around the caret, reaching out both ways, and falls back on the word of the
// current hint when that has no topic. With no topic at all nothing opens.
void CEdit::OpenHelp() {
  const int length = _text.GetLength();
  int from = _caret, to = _caret;
  while (from > 0 && EditIsWordChar(_text[from - 1])) --from;
  while (to < length && EditIsWordChar(_text[to])) ++to;
  RString topic;
  if (to > from) topic = _autoComplete->GetHelpTopic(EditToUtf8(_text.Substring(from, to)));
  if (topic.IsEmpty() && !_hintWord.IsEmpty()) topic = _autoComplete->GetHelpTopic(_hintWord);
  if (topic.IsEmpty()) return;
  ControlsContainer *parent = GetParent();
  if (!parent) return;
  Ref<Display> help = new DisplayScriptingHelp(dynamic_cast<Display *>(parent), topic);
  parent->SetChild(help.GetRef());
}

void CEdit::OnLButtonDown(float x, float y) {
  // The position is found before scrolling, since it depends on the first visible line or
  // character the user clicked on.
  const int position = PositionAt(x, y);
  if (!GInput().IsShiftHeld()) _anchor = position;
  _caret = position;
  UpdateScroll();
}

void CEdit::OnMouseMove(float x, float y, bool active) {
  Control::OnMouseMove(x, y, active);
  if (!GInput().GetMouseButtonState(0).held) return;
  // Only the caret follows a drag; the anchor stays where the button went down, and that makes the
  // selection.
  _caret = PositionAt(x, y);
  UpdateScroll();
}

// ---- CEdit: drawing ----

void CEdit::DrawLine(UIViewport *viewport, const WideString &line, int lineStart, float top, PackedColor color,
                     float alpha) const {
  const Rect &at = GetPosition();
  const float s = GetScale(), size = _sizeEx * s;
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const float left = LineLeft(TextWidth(line));
  const int length = line.GetLength();
  // Counted from the line's start, the ends may lie outside it: a selection from 8 to 13 on a line
  // starting at 10 gives -2 and 3, and the first three characters are marked. The marking is drawn
  // first so that the text lies over it.
  const int from = std::min(_anchor, _caret) - lineStart, to = std::max(_anchor, _caret) - lineStart;
  if (from != to && from < length && to > 0) {
    const float x0 = left + TextWidth(line.Substring(0, std::max(from, 0)));
    const float x1 = left + TextWidth(line.Substring(0, std::min(to, length)));
    // The control rectangle and the text area, both in pixels.
    const float cx0 = std::max(at.x, at.x + 0.008f * s), cy0 = std::max(at.y, top);
    const float cx1 = std::min(at.x + at.w * s, at.x + 0.008f * s + at.w * s - 0.016f * s);
    const float cy1 = std::min(at.y + at.h * s, top + at.h * s);
    const Rect2D clip(ControlRound(cx0 * W), ControlRound(cy0 * H), ControlRound((cx1 - cx0) * W),
                      ControlRound((cy1 - cy0) * H));
    MipInfo mip;
    const uint32_t c = _colorSelection.ModAlpha(alpha).Value();
    viewport->DrawPicture(Rect2D(x0 * W, top * H, (x1 - x0) * W, size * H), clip, mip, Word4(c, c, c, c));
  }
  TextDrawAttr attr;
  attr.font = _font.GetRef();
  attr.size = size;
  attr.color = color;
  viewport->DrawText(Point2DFloat(left, top), Rect2D(at.x, at.y, at.w * s, at.h * s), attr, color,
                     EditToUtf8(line).Data());
}

void CEdit::Draw(UIViewport *viewport, float alpha) {
  const Rect &at = GetPosition();
  const float s = GetScale(), size = _sizeEx * s;
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const PackedColor color = _colorText.ModAlpha(alpha);
  if (!(GetStyle() & 0x200)) {
    const Rect2D frame = ControlPixelRect(*this);
    ControlOutline(viewport, frame.x, frame.y, frame.w, frame.h, color);
  }
  const bool multiline = IsMultiline();
  const float singleTop = at.y + (at.h * s - size) * 0.5f;
  if (!_text.IsEmpty()) {
    if (multiline) {
      float top = at.y;
      for (int line = std::max(LineOf(_firstVisible), 0); line < _lines.Size(); ++line) {
        DrawLine(viewport, LineText(line), _lines[line], top, color, alpha);
        top += size;
        // Stops at the first line that would begin below the control; a line only partly inside is
        // still drawn.
        if (top >= at.y + at.h * s) break;
      }
    } else {
      DrawLine(viewport, _text.Substring(_firstVisible, _text.GetLength()), _firstVisible, singleTop, color, alpha);
    }
  }
  float lineTop = singleTop, caretX = 0;
  if (multiline) {
    const int line = std::max(LineOf(_caret), 0);
    lineTop = at.y + size * float(line - std::max(LineOf(_firstVisible), 0));
    caretX = _lines.Size() > 0 ? GetCharX(LineText(line), _caret - _lines[line]) : LineLeft(0);
  } else {
    caretX = GetCharX(_text.Substring(_firstVisible, _text.GetLength()), _caret - _firstVisible);
  }
  const float caretPixel = ControlRound(caretX * W) - 1;
  if (IsFocused() || _forceDrawCaret) {
    // The caret shows for half a second after the last key and is hidden for the next half. Once
    // more than a second has passed the clock is set to now, which starts the next blink.
    const float now = float(Glob().uiTime) / 1000.0f;
    if (now - _lastKeyTime < 0.5f)
      ControlLine(viewport, caretPixel, ControlRound(lineTop * H), caretPixel, ControlRound((lineTop + size) * H),
                  color);
    if (now - _lastKeyTime > 1.0f) _lastKeyTime = now;
  }
  // A forced caret shows without the focus, but the hint does not.
  if (!IsFocused()) return;
  UpdateHint();
  if (_hint) DrawHint(viewport, caretPixel + 1, lineTop, size);
}

void CEdit::UpdateHint() {
  // The word and the hint are cleared together, so OpenHelp cannot fall back on a hint that is no
  // longer shown.
  if (HasSelection() || !_autoComplete || !_completionAllowed) {
    _hintWord = RString();
    _hint.Free();
    return;
  }
  const AutoCompleteProposal proposal = _autoComplete->Complete(GetText(), _caret);
  _hintFlag = proposal.flag;
  if (proposal.completion.IsEmpty()) {
    _hintWord = RString();
    // The hint is built anew only when the proposed word changes, since this runs on each drawn
    // frame with the focus.
    _hint.Free();
  } else if (std::strcmp(proposal.completion.Data(), _hintWord.Data() ? _hintWord.Data() : "") != 0) {
    _hintWord = proposal.completion;
    _hint = _autoComplete->MakeHint(proposal.completion);
  }
}

void CEdit::DrawHint(UIViewport *viewport, float caretPixelX, float lineTop, float size) {
  const float s = GetScale();
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const PackedColor text(_hintFlag ? 0xFFFFFFFFu : 0xFF000000u);
  const PackedColor box(_hintFlag ? 0x4D000000u : 0x4DF2F2F2u);
  const PackedColor outline(0x4DFFFFFFu);
  SetTextAttributeColor(_hint.GetRef(), text);
  SetTextAttributeFont(_hint.GetRef(), GetTooltipFont());
  const float hintSize = s * GetTooltipSize();
  const float m = 0.008f * s;
  // The width is capped to leave the margin at both screen edges, and the height is measured
  // afterwards because it depends on that width.
  const float width = std::min(GetTextWidth(_hint.GetRef(), hintSize, nullptr) + 0.002f, 1 - 2 * m);
  const float height = GetTextHeight(_hint.GetRef(), Rect2D(0, 0, width, 1), hintSize, nullptr);
  // Centred on the caret and kept on the screen. The inner maximum keeps the upper bound from
  // falling below the lower one, which std::clamp requires.
  const float left = std::clamp(caretPixelX / W - width * 0.5f, m, std::max(m, 1 - m - width));
  float top = lineTop - s * m - height;
  if (top > m && 2 * m + height + lineTop + size < 1) top = lineTop + size + m;
  else top = std::clamp(top, m, std::max(m, 1 - m - height));
  const float x0 = (left - m) * W, y0 = (top - m) * H, x1 = (left + width + m) * W, y1 = (top + height + m) * H;
  MipInfo mip;
  const uint32_t c = box.Value();
  const Rect2D rect(x0, y0, x1 - x0, y1 - y0);
  viewport->DrawPictureUnclipped(rect, rect, mip, Word4(c, c, c, c));
  viewport->DrawLineUnclipped(Point2DFloat(x0, y0), Point2DFloat(x1, y0), outline, outline, 1);
  viewport->DrawLineUnclipped(Point2DFloat(x1, y0), Point2DFloat(x1, y1), outline, outline, 1);
  viewport->DrawLineUnclipped(Point2DFloat(x1, y1), Point2DFloat(x0, y1), outline, outline, 1);
  viewport->DrawLineUnclipped(Point2DFloat(x0, y1), Point2DFloat(x0, y0), outline, outline, 1);
  DrawStructuredText(*viewport, _hint.GetRef(), Rect2D(left, top, width, height), hintSize, 1.0f, nullptr, true);
}
