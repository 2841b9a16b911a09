#pragma once
// Error capture scopes. An operation that needs to know whether errors were
// reported while it ran opens an ErrorCapture scope; while the scope is the
// innermost one, reporters append an ErrorInfo record to it (through
// GErrorCapture). When the scope ends it hands its records up to the
// enclosing scope or deletes them.
//
// The same file holds the report context stack: texts that scope objects of
// other code push while they run, printed with warnings ("ReportStack: %s").

#include "Es/Containers/listBidir.hpp"
#include "Es/Strings/rString.hpp"

// One recorded error. A plain record carries no text: it only counts.
// Destroying a record unlinks it from whatever list holds it.
class ErrorInfo : public TLinkBidir<>
{
public:
  ErrorInfo() = default;
  ErrorInfo(const ErrorInfo &) = delete;
  ErrorInfo &operator=(const ErrorInfo &) = delete;
  virtual ~ErrorInfo() { Unlink(); }
};

// A record with a constant text that the record does not own.
class ErrorInfoText : public ErrorInfo
{
public:
  explicit ErrorInfoText(const char *text) : _text(text) {}
  const char *GetText() const { return _text; }

private:
  const char *_text;
};

// A record with the text of the message that raised it, kept with the record.
class ErrorInfoMessage : public ErrorInfo
{
public:
  explicit ErrorInfoMessage(RString text) : _text(static_cast<RString &&>(text)) {}
  const RString &GetText() const { return _text; }

private:
  RString _text;
};

class ErrorCapture
{
public:
  // Becomes the current scope. Records are handed up at the end only when
  // passUp is asked for and an enclosing scope exists.
  explicit ErrorCapture(bool passUp = false);
  // Ends the scope: the enclosing scope becomes current again, then the
  // records are handed up to it or deleted.
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture &) = delete;
  ErrorCapture &operator=(const ErrorCapture &) = delete;

  // Appends a record at the newest end; the scope takes ownership. Null is
  // ignored.
  void Add(ErrorInfo *info);
  // Unlinks the newest record and gives it to the caller (who deletes it),
  // or null when there is none.
  ErrorInfo *TakeNewest();

  bool IsEmpty() const { return _list.Empty(); }
  // Records in the scope, oldest first.
  const TListBidir<ErrorInfo> &Records() const { return _list; }
  bool PassesUp() const { return _passUp; }
  ErrorCapture *Enclosing() const { return _enclosing; }

private:
  TListBidir<ErrorInfo> _list;
  bool _passUp;
  ErrorCapture *_enclosing;
};

// The innermost scope, or null when none exists. Reporters call Add on it
// only when it is not null.
extern ErrorCapture *GErrorCapture;

// One context text of a string list.
class RStringListItem : public TLinkBidir<>
{
public:
  explicit RStringListItem(RString text) : _text(static_cast<RString &&>(text)) {}
  RStringListItem(const RStringListItem &) = delete;
  RStringListItem &operator=(const RStringListItem &) = delete;
  virtual ~RStringListItem() { Unlink(); }

  const RString &GetText() const { return _text; }

private:
  RString _text;
};

class RStringList : public TListBidir<RStringListItem>
{
public:
  // The texts, oldest first, joined by "///"; empty for an empty list.
  void Join(RString &result) const;
};

// The global report context stack (built on first use; emptied at exit).
RStringList &ReportStack();

// A context text on the report stack for the lifetime of this object.
class ReportStackItem : public RStringListItem
{
public:
  explicit ReportStackItem(RString text);
};
