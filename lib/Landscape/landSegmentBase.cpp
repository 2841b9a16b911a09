/*
 * Splices nodes through link addresses, so a list head needs no special case.
 */
#include "lib/Landscape/landSegmentBase.hpp"

LandSegmentBase::~LandSegmentBase() { Unlink(); }

void LandSegmentBase::LinkAt(LandSegmentBase **link) {
  _next = *link;
  if (_next) _next->_prevNext = &_next;
  _prevNext = link;
  *link = this;
}

void LandSegmentBase::Unlink() {
  if (!_prevNext) return;
  *_prevNext = _next;
  if (_next) _next->_prevNext = _prevNext;
  // Cleared so that the destructor's Unlink does nothing.
  _next = nullptr;
  _prevNext = nullptr;
}
