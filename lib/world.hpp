#pragma once
// The world, in the least form the configuration helpers need: its current
// user-interface display, the root of the chain of open displays. The world
// simulation fills it in.

#include "Es/Types/refCount.hpp"
#include "lib/uiDisplays.hpp"

class World {
public:
  // Null when no display is open.
  AbstractOptionsUI *GetOptions() const { return _options.GetRef(); }
  void SetOptions(AbstractOptionsUI *options) { _options = options; }

private:
  Ref<AbstractOptionsUI> _options;
};

// Null while no world exists.
extern World *GWorld;
