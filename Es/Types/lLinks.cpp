#include "Es/Types/lLinks.hpp"

TrackLLinks *NullTrackLLinks()
{
  // Never destroyed: links in objects destroyed at exit still release it.
  static TrackLLinks *const null = [] {
    auto *tracker = new TrackLLinks();
    tracker->AddRef();
    return tracker;
  }();
  return null;
}
