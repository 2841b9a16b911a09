#pragma once
// Reading a level's named selection on behalf of game code: every read
// records the selection as used by the model first (NamedSelection::MarkUsed),
// so that the model loader knows which selections code needs.
#include "lib/Shape/shape.hpp"

class NamedSelectionAccess {
public:
  NamedSelectionAccess(const NamedSelection &selection, LODShape *model, int level)
      : _selection(&selection), _model(model), _level(level) {}

  // The 8-bit weight of the i-th vertex; 255 without weights.
  uint8_t Weight(int i) const;
  const IndexSelection &VertexIndices() const;
  bool ContainsVertex(int vertex) const;
  // The sections of the level the selection's faces fall in.
  const Buffer<int> &Sections() const;
  int Size() const;
  const NamedSelection &Selection() const { return *_selection; }

private:
  void MarkUsed() const { _selection->MarkUsed(_model, _level); }

  const NamedSelection *_selection;
  LODShape *_model;
  int _level;
};
