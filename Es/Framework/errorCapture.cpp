#include "Es/Framework/errorCapture.hpp"

ErrorCapture *GErrorCapture = nullptr;

ErrorCapture::ErrorCapture(bool passUp)
    : _passUp(passUp && GErrorCapture != nullptr), _enclosing(GErrorCapture)
{
  GErrorCapture = this;
}

ErrorCapture::~ErrorCapture()
{
  // First, so that a record deleted below can no longer be added to this scope.
  GErrorCapture = _enclosing;
  if (_passUp && _enclosing)
  {
    // The records follow the enclosing scope's own, in their order.
    _enclosing->_list.Append(_list);
  }
  else
  {
    while (ErrorInfo *info = _list.Last()) delete info; // unlinks itself
  }
  // The list's own destructor unlinks anything still linked.
}

void ErrorCapture::Add(ErrorInfo *info)
{
  if (!info) return;
  // A record lives in one list at a time.
  info->Unlink();
  _list.Insert(info);
}

ErrorInfo *ErrorCapture::TakeNewest()
{
  ErrorInfo *info = _list.Last();
  if (info) _list.Delete(info);
  return info;
}

void RStringList::Join(RString &result) const
{
  result = RString();
  for (const RStringListItem *item = First(); item; item = Next(item))
  {
    if (result.IsEmpty())
      result = item->GetText();
    else
      result = result + RString("///") + item->GetText();
  }
}

RStringList &ReportStack()
{
  static RStringList stack;
  return stack;
}

ReportStackItem::ReportStackItem(RString text) : RStringListItem(static_cast<RString &&>(text))
{
  ReportStack().Insert(this);
}
