#pragma once
// The edit control (type 2): one line that scrolls sideways, or word-wrapped
// lines (style 0x10) that scroll by lines. The text is kept as UTF-16 with a
// caret and a selection; it offers the editing keys, the clipboard, the
// completion of script words with a hint box above the caret and F1 help on
// the word under the caret. Scripts read and set the text as UTF-8 through
// its text holder, CEditContainer.
//
// The input layer of this system delivers Backspace, Tab and Return as keys
// only; whatever character code OnChar receives is inserted.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Ui/autoComplete.hpp"
#include "lib/Ui/uiControls.hpp"

namespace EditControlSource {
// The check of a local buffer destroyed with a broken size.
constexpr const char *LocalArrayFile = "Es/Memory/memAlloc";
constexpr int LocalArrayLine = 1118;
constexpr const char *LocalArrayExpression = "_size>=0";
} // namespace EditControlSource

// A growable array whose first storage is a buffer of Local elements inside
// the object; longer contents move to the heap. The local capacity is kept
// negated while the data lives in the local buffer.
template <class T, int Local> class LocalArray {
public:
  LocalArray() = default;
  LocalArray(const LocalArray &) = delete;
  LocalArray &operator=(const LocalArray &) = delete;
  ~LocalArray() {
    if (_size < 0)
      FailedAssertion(EditControlSource::LocalArrayFile, EditControlSource::LocalArrayLine,
                      EditControlSource::LocalArrayExpression);
    Clear();
  }
  // Grows the capacity (by half of it from 64 on, else by 32) when the size
  // does not fit; the contents up to the old size are kept.
  void Resize(int size) {
    if (size > _capacity) Reserve(size + (_capacity >= 64 ? _capacity / 2 : 32) - 1);
    _size = size;
  }
  void Add(T value) {
    Resize(_size + 1);
    _data[_size - 1] = value;
  }
  void Clear() {
    if (_data && _data != _local) GMemFunctions->Delete(_data);
    _data = nullptr;
    _size = _capacity = 0;
    _localCapacity = Local;
  }
  T *Data() { return _data; }
  const T *Data() const { return _data; }
  int Size() const { return _size; }
  int Capacity() const { return _capacity; }
  bool IsLocal() const { return _data == _local; }
  T &operator[](int i) { return _data[i]; }
  const T &operator[](int i) const { return _data[i]; }
  // Only for tests of the destruction check.
  void ForceSizeForTest(int size) { _size = size; }

private:
  // Moves to the new capacity: the local buffer when it fits, else the
  // global allocator's storage; the old heap storage is freed.
  void Reserve(int capacity) {
    T *data = capacity <= Local ? _local : static_cast<T *>(GMemFunctions->New(sizeof(T) * size_t(capacity)));
    if (data != _data && _data) {
      if (_size > 0) std::memcpy(data, _data, sizeof(T) * size_t(_size < capacity ? _size : capacity));
      if (_data != _local) GMemFunctions->Delete(_data);
    }
    _data = data;
    _capacity = capacity;
    _localCapacity = data == _local ? -Local : Local;
  }

  T *_data = nullptr;
  int _size = 0;
  T _local[Local];
  int _localCapacity = Local;
  int _capacity = 0;
};
using CharArrayLocal = LocalArray<char, 1024>;
using WCharArrayLocal = LocalArray<char16_t, 1024>;

// A counted, copy-on-write UTF-16 string. The block holds the reference
// count (plain, not interlocked: the string lives on the main thread), the
// buffer size in characters with the terminating zero, the characters and
// the zero; the empty string holds no block.
class WideString {
public:
  WideString() = default;
  WideString(const char16_t *text, int length);
  explicit WideString(const std::u16string &text) : WideString(text.data(), int(text.size())) {}
  WideString(const WideString &other) : _block(other._block) {
    if (_block) ++_block->refs;
  }
  WideString &operator=(const WideString &other);
  ~WideString() { Release(); }

  int GetLength() const { return _block ? _block->size - 1 : 0; }
  bool IsEmpty() const { return !_block; }
  // The characters with the terminating zero; u"" for the empty string.
  const char16_t *Data() const { return _block ? _block->chars : u""; }
  char16_t operator[](int i) const { return _block->chars[i]; }
  // The characters from..to (clamped to the length); the whole text shares
  // the block.
  WideString Substring(int from, int to) const;
  WideString operator+(const WideString &other) const;
  bool operator==(const WideString &other) const;
  // Whether the block is shared with another string.
  bool SharesWith(const WideString &other) const { return _block && _block == other._block; }
  std::u16string ToU16() const { return std::u16string(Data(), size_t(GetLength())); }

private:
  struct Block {
    int refs;
    int size;
    char16_t chars[1];
  };
  void Release();
  Block *_block = nullptr;
};

// The edit control's text model and the control's text holder.
class CEditContainer : public ITextContainer {
public:
  static constexpr int DefaultMaxLength = 2147483647;
  CEditContainer() = default;
  // "colorText", "colorSelection", "font", "forceDrawCaret" and
  // "autocomplete" of the class.
  explicit CEditContainer(const ParamEntry &cls);
  ~CEditContainer() override;

  // ---- the text holder: UTF-8 in and out ----
  RString GetText() const override;
  // Invalid UTF-8 becomes U+FFFD; always true.
  bool SetText(const RString &text) override;
  PackedColor GetTextColor() const override { return _colorText; }
  void SetTextColor(PackedColor color) override { _colorText = color; }

  // ---- the model's own operations ----
  virtual void SetAutoComplete(IAutoComplete *complete) { _autoComplete = complete; }
  virtual bool IsMultiline() const { return false; }
  // The x (UI units) where the character of the index begins in the line.
  virtual float GetCharX(const WideString &line, int index) const { return 0; }
  // The index of the character boundary nearest to x in the line.
  virtual int GetCharAt(const WideString &line, float x) const { return 0; }
  virtual void UpdateScroll() {}
  virtual void UpdateLines() {}

  // The text cut to the maximum length; lines, caret, anchor and first
  // visible follow.
  void SetWideText(const WideString &text);
  const WideString &GetWideText() const { return _text; }
  int GetCaret() const { return _caret; }
  int GetAnchor() const { return _anchor; }
  // Both clamped to the text; then the view scrolls.
  void SetSelection(int anchor, int caret);
  int GetFirstVisible() const { return _firstVisible; }
  int GetMaxLength() const { return _maxLength; }
  void SetMaxLength(int length) { _maxLength = length < 0 ? 0 : length; }
  bool IsCompletionAllowed() const { return _completionAllowed; }
  void SetCompletionAllowed(bool allowed) { _completionAllowed = allowed; }
  bool GetForceDrawCaret() const { return _forceDrawCaret; }
  IAutoComplete *GetAutoComplete() const { return _autoComplete.GetRef(); }
  const RString &GetHintWord() const { return _hintWord; }
  INode *GetHint() const { return _hint.GetRef(); }
  PackedColor GetSelectionColor() const { return _colorSelection; }
  Font *GetEditFont() const { return _font.GetRef(); }
  float GetTextSizeEx() const { return _sizeEx; }
  void SetTextSizeEx(float size) { _sizeEx = size; }
  const AutoArray<int> &GetLineStarts() const { return _lines; }
  // The line of the position: -1 without line starts.
  int LineOf(int position) const;
  // The characters of the line (from its start to the next line's).
  WideString LineText(int line) const;

protected:
  // The selection's characters go; caret and anchor at its start.
  void DeleteSelection();
  bool HasSelection() const { return _anchor != _caret; }
  // The selected characters on the clipboard (nothing without a selection).
  void CopySelection() const;
  // The clipboard's text at the caret, tabs and line breaks as spaces;
  // nothing when it would pass the maximum length.
  void Paste();
  // Tab: the proposal replaces the typed prefix; true when one came back.
  bool Complete();
  // Whether length + more characters stay within the maximum length (sums
  // in 64 bits).
  bool Fits(int64_t more) const { return int64_t(_text.GetLength()) + more <= int64_t(_maxLength); }
  // Insertion at the caret; caret and anchor move past it.
  void InsertAtCaret(const WideString &text);

  WideString _text;
  Ref<IAutoComplete> _autoComplete;
  RString _hintWord;
  Ref<INode> _hint;
  PackedColor _colorText{0xFFFFFFFFu};
  PackedColor _colorSelection{0xFF808080u};
  Ref<Font> _font;
  float _sizeEx = 0;
  int _firstVisible = 0;
  int _anchor = 0;
  int _caret = 0;
  int _maxLength = DefaultMaxLength;
  bool _completionAllowed = false;
  bool _forceDrawCaret = false;
  AutoArray<int> _lines;
};

class CEdit : public Control, public CEditContainer {
public:
  // A plain edit made in code (tests, screens that build controls).
  CEdit(ControlsContainer *parent, int32_t idc, int32_t style, float x, float y, float w, float h, float sizeEx);
  // The control keys, then the text model's keys, "sizeEx" and "text".
  CEdit(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);

  Control *GetControl() override { return this; }
  void SetTextColor(PackedColor color) override { CEditContainer::SetTextColor(color); }
  void SetFont(Font *font) override { _font = font; }
  void SetFontHeight(float height) override { _sizeEx = height; }

  bool IsMultiline() const override { return ((GetStyle() >> 4) & 0xF) == 1; }
  float GetCharX(const WideString &line, int index) const override;
  int GetCharAt(const WideString &line, float x) const override;
  void UpdateScroll() override;
  void UpdateLines() override;

  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  bool OnChar(uint32_t character, uint32_t repeat, uint32_t flags) override;
  bool OnIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) override { return true; }
  bool OnIMEComposition(uint32_t character, uint32_t flags) override { return true; }
  void OnLButtonDown(float x, float y) override;
  void OnLButtonUp(float x, float y) override {}
  void OnMouseMove(float x, float y, bool active = true) override;
  void Draw(UIViewport *viewport, float alpha) override;

  // The character index under the point (UI units).
  int PositionAt(float x, float y) const;
  float GetLastKeyTime() const { return _lastKeyTime; }

private:
  // Width of the text in UI units at the edit's text size.
  float TextWidth(const WideString &text) const;
  float CharWidth(char16_t c) const;
  // The left edge of a line of the width under the placement rule.
  float LineLeft(float width) const;
  // Placement bits 0-1, left while a single-line edit is scrolled.
  int Placement() const;
  void OpenHelp();
  void DrawLine(UIViewport *viewport, const WideString &line, int lineStart, float top, PackedColor color,
                float alpha) const;
  void DrawHint(UIViewport *viewport, float caretX, float lineTop, float size);
  void UpdateHint();

  float _lastKeyTime = 0;
  bool _hintFlag = false;
};
