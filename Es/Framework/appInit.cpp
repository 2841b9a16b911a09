#include "Es/Framework/appInit.hpp"

constinit AppInitList GAppInitFunctions;

void AppInitList::InsertBefore(AppInitLinks *position, AppInitNode &node)
{
  node.next = position;
  node.prev = position->prev;
  position->prev->next = &node;
  position->prev = &node;
}

void AppInitList::Register(AppInitNode &node)
{
  node.reserved = 0;
  AppInitLinks *pos = _head.next;
  while (pos != &_head && node.priority > static_cast<AppInitNode *>(pos)->priority)
    pos = pos->next;
  InsertBefore(pos, node);
}

void AppInitList::RunAll() const
{
  // After the list's clean-up the sentinel's links are null: nothing runs.
  for (const AppInitLinks *pos = _head.next; pos && pos != &_head; pos = pos->next)
  {
    const auto *node = static_cast<const AppInitNode *>(pos);
    if (node->function) node->function();
  }
}

void AppInitList::Unlink(AppInitNode &node)
{
  if (!node.IsLinked()) return;
  if (node.prev) node.prev->next = node.next;
  if (node.next) node.next->prev = node.prev;
  node.prev = nullptr;
  node.next = nullptr;
}

void AppInitList::UnlinkAll()
{
  if (!_head.next) return;
  while (_head.next != &_head) Unlink(*static_cast<AppInitNode *>(_head.next));
}

void AppInitList::Clear()
{
  UnlinkAll();
  _head.prev = nullptr;
  _head.next = nullptr;
}
