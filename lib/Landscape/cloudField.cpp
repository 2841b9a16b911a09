#include "lib/Landscape/cloudField.hpp"

void CloudField::Reset() {
  for (KindInstances &kind : _kinds) {
    kind.instances.Clear();
    kind.minDistance2 = FLT_MAX;
  }
  for (Layer &layer : _layers) layer = Layer();
}
