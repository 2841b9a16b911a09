#pragma once
// The two hint panels of the head-up display: the hint of the script hint
// commands (a text whose text and background move to a top given each
// frame) and the queue of task hints (text, colour and icon), of which the
// first is shown from the time it was shown until its time is over.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "El/Math/scalarHelpers.hpp"

class INode;
class Texture;

// The hint panel. Its text runs along the text rectangle over the
// background rectangle; both keep their distance when moved.
class DisplayHint {
public:
  void SetHint(const RString &text, INode *structured);
  const RString &GetText() const { return _text; }
  INode *GetStructuredText() const { return _structured.GetRef(); }
  // The text goes to the top; the background moves by the same amount.
  void MoveTo(float top);
  const Rect2D &GetTextRect() const { return _textRect; }
  const Rect2D &GetBackgroundRect() const { return _backgroundRect; }
  // The background, then the text, in their colours with the alpha scaled.
  void Draw(float alpha) const;

  float textSize = 0.02f;
  PackedColor textColor{0xFFFFFFFF};
  PackedColor backgroundColor{0x80000000};

private:
  RString _text;
  Ref<INode> _structured;
  Rect2D _textRect{0.7f, 0.05f, 0.28f, 0.03f};
  Rect2D _backgroundRect{0.69f, 0.04f, 0.3f, 0.05f};
};

// A task hint in the queue.
struct TaskHint {
  RString text;
  PackedColor color{0};
  RString icon;
};

// The task hint panel and its queue.
class DisplayTaskHint {
public:
  // Queues the entry; the first entry of an empty queue shows now.
  void AddEntry(const TaskHint &hint, int32_t now);
  // Drops the entry on show; false when the queue was empty.
  bool RemoveEntry();
  // The queue's first entry goes to the panel and its shown time is now.
  void ShowNext(int32_t now);
  void Clear();

  const AutoArray<TaskHint> &GetEntries() const { return _entries; }
  const TaskHint *GetCurrent() const { return _entries.Size() > 0 ? &_entries[0] : nullptr; }
  int32_t GetShownTime() const { return _shownTime; }
  const RString &GetText() const { return _text; }
  const Rect2D &GetIconRect() const { return _iconRect; }
  // The text in its colour with the alpha scaled.
  void Draw(float alpha) const;

  float textSize = 0.025f;
  PackedColor textColor{0xFFFFFFFF};

private:
  AutoArray<TaskHint> _entries;
  int32_t _shownTime = 0;
  RString _text;
  Rect2D _textRect{0.3f, 0.1f, 0.4f, 0.03f};
  Rect2D _iconRect{0.26f, 0.1f, 0.03f, 0.04f};
};

// The colour with its alpha byte multiplied by the factor (rounded down).
PackedColor FadedColor(PackedColor color, float alpha);
