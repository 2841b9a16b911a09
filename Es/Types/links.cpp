/*
 * Takes weak links out of the singly linked list headed by their target, one at a time or all
 * together.
 */
#include "Es/Types/links.hpp"

#include "Es/Framework/appFrame.hpp"

namespace {
// Source position of the broken-list check.
constexpr const char *ListCheckFile = "Es/Containers/list";
constexpr int ListCheckLine = 62;
constexpr const char *ItemNotInList = "Item not in list";
} // namespace

void RemoveLinks::Remove(TLinkBase *link)
{
  // Walks the pointers that lead to each link, so removing the head updates _first without a
  // special case.
  for (TLinkBase **pos = &_first; *pos; pos = &(*pos)->_next)
  {
    if (*pos == link)
    {
      *pos = link->_next;
      link->_next = nullptr;
      return;
    }
  }
  FailedCheck(ListCheckFile, ListCheckLine, ItemNotInList);
}

void RemoveLinks::RemoveAllLinks()
{
  while (TLinkBase *link = _first)
  {
    Remove(link);
    link->_target = nullptr;
  }
}
