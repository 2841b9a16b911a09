#pragma once
// The batch builders of the object passes. A pass feeds its sorted entries
// one by one; consecutive entries that show one model at one level are
// gathered into a batch that one instanced draw job draws, and an entry
// that cannot be instanced is drawn on its own at once. The builder also
// settles each entry's levels (with the level blend) and, for the visible
// and on-surface kinds, writes them back into the entry.
#include "lib/Engine/engine.hpp"
#include "Es/Types/refCount.hpp"

class Scene;
class SortObject;

class DrawBatch {
public:
  // Visible drawing, objects lying on the ground surface, or the shadow
  // map (shadow-buffer levels, no blending, nothing written back).
  enum Kind { Visible, OnSurface, ShadowBuffer };

  DrawBatch(Kind kind, const DrawParameters &dp) : _kind(kind), _dp(dp) {}

  // One step of a pass: level is the entry's level for this builder, near
  // whether its distance2 is below 40000. Opens a batch when none is open;
  // closes the open one and starts anew when the entry cannot join it.
  void Add(Scene &scene, const Ref<SortObject> *list, int index, int level, bool near);
  // Chooses the entry's levels and opens a batch at it, or draws it alone
  // when it cannot be instanced at both levels or moves with the camera.
  void Start(Scene &scene, const Ref<SortObject> *list, int index, int level, bool near);
  // Closes the open batch, drawing it.
  void Flush(Scene &scene, const Ref<SortObject> *list);
  // Whether the entry's material levels would stay as the batch's levels
  // set them (the batch's levels selected for the entry's model change
  // nothing).
  bool MaterialLodsUnchanged(const SortObject &entry) const;

  bool IsOpen() const { return _begin >= 0; }
  int Begin() const { return _begin; }
  int End() const { return _end; }
  int Instances() const { return _instances; }
  int SourceLevel() const { return _srcLevel; }
  int TargetLevel() const { return _dstLevel; }

private:
  // Draws the open batch with an instanced job and marks it closed.
  void Close(const Ref<SortObject> *list);
  // Writes the batch's levels and blend decisions into the entry (visible
  // and on-surface kinds), after checking that it has a model and that its
  // levels lie within it.
  void WriteBack(SortObject &entry) const;

  Kind _kind;
  int _begin = -1, _end = -1;
  int _instances = 0;
  int _srcLevel = -1, _dstLevel = -1;
  bool _startBlend = false, _dropBlend = false, _reverseBlend = false;
  float _areaBucket = 0;
  DrawParameters _dp;
};
