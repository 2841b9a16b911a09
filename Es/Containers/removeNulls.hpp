#pragma once
// Drops the entries of an array of links whose target is gone, keeping the
// order of the rest. Each kept link is assigned over the first free place
// (releasing the dead link there) and the tail is cut off, so every dead
// link is released exactly once and no live one stays held twice.
#include "Es/Containers/array.hpp"

template <class Link, class Allocator>
void RemoveNulls(AutoArray<Link, Allocator> &links) {
  int kept = 0;
  for (int i = 0; i < links.Size(); ++i) {
    if (!links[i].GetLink()) continue;
    if (i != kept) links[kept] = links[i];
    ++kept;
  }
  links.Resize(kept);
}
