#pragma once
// Animation of how a named selection is drawn: hiding it, giving its
// sections another texture or material, stepping through the frames of an
// animated texture, or shifting its texture coordinates. Each object keeps,
// per level, the named selection it acts on and changes the object's own
// copy of that selection's sections (its animation context), never the
// shared model; only AnimationUV replaces materials in the model level, so
// that the offset of each level material can then be set.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"

class Texture;
class TexMaterial;

class AnimationSectionBase {
public:
  AnimationSectionBase();
  virtual ~AnimationSectionBase();
  AnimationSectionBase(const AnimationSectionBase &) = delete;
  AnimationSectionBase &operator=(const AnimationSectionBase &) = delete;

  // {selection name, alternative name}; the base has none ("No def").
  virtual const RStringB *GetSelectionNames() const;

  // The level's selection by name, else the alternative; -1 when both are
  // empty or missing.
  void BindSelection(const LODShape *model, int level, const char *name, const char *altName);
  // Counts the binding, binds the selection and checks that the model's
  // configuration lists it among its sections.
  void InitLevel(const LODShape *model, int level, const char *name, const char *altName);
  // Counts the unbinding; the level's selection becomes -1.
  void DeinitLevel(const LODShape *model, int level);
  // Prints the configuration lines a bound selection missing from the
  // model's "sections" needs.
  void CheckSections(const LODShape *model, int level, const char *name, const char *altName) const;

  // Sets / clears the hidden bit of every covered section.
  void Hide(AnimationContext &context, const LODShape *model, int level) const;
  void Unhide(AnimationContext &context, const LODShape *model, int level) const;
  void SetTexture(AnimationContext &context, const LODShape *model, int level, Texture *texture) const;
  void SetMaterial(AnimationContext &context, const LODShape *model, int level, TexMaterial *material) const;
  // The texture (material) of the first covered section in the lowest bound
  // level that covers any; null when none does.
  Texture *GetTexture(const LODShape *model) const;
  TexMaterial *GetMaterial(const LODShape *model) const;

  int GetSelection(int level) const { return IsLevel(level) ? _selection[level] : -1; }
  int GetInitCount(int level) const { return IsLevel(level) ? _initCount[level] : 0; }
  bool IsConfigured() const { return _configured; }

protected:
  static bool IsLevel(int level) { return level >= 0 && level < MaxLODLevels; }
  // Asserts that the level is bound at least once.
  void CheckBound(int level) const;
  // The covered section indices of the level (null when unbound), with
  // the level's shape.
  const Buffer<int> *CoveredSections(const LODShape *model, int level, const Shape *&shape) const;
  // Copies the level's sections into the context, then calls change with
  // each covered section's entry there and its position in the selection.
  template <class Change>
  void ChangeSections(AnimationContext &context, const LODShape *model, int level, Change change) const;

  int32_t _selection[MaxLODLevels];
  bool _configured = false;
  int32_t _initCount[MaxLODLevels];
};

// A selection whose sections are hidden or retextured.
class AnimationSection : public AnimationSectionBase {
public:
  // Both names stored lower-cased.
  void SetSelection(const char *name, const char *altName);
  const RStringB *GetSelectionNames() const override { return _names; }
  // Binds the level by the names SetSelection gave.
  using AnimationSectionBase::InitLevel;
  void InitLevel(const LODShape *model, int level);

private:
  RStringB _names[2];
};

// A selection whose sections step through the frames of the animated
// textures they had when the level was bound.
class AnimationAnimatedTexture : public AnimationSectionBase {
public:
  // Every level unbound, both names stored lower-cased.
  void SetSelection(const char *name, const char *altName);
  const RStringB *GetSelectionNames() const override { return _names; }
  // Binds the level and keeps the current texture of each covered section.
  void InitLevel(const LODShape *model, int level);
  void DeinitLevel(const LODShape *model, int level);

  // Frame `frame` of each covered section whose texture has more frames.
  void SetTextureFrame(AnimationContext &context, const LODShape *model, int level, int frame) const;
  // The same, taking the loaded frame nearest to it while it is not loaded.
  void SetTextureFrameLoaded(AnimationContext &context, const LODShape *model, int level, int frame) const;
  // Phase 0 to 1 over the frames of each animated section texture.
  void SetTexturePhase(AnimationContext &context, const LODShape *model, int level, float phase) const;
  // False when a covered section's frame `frame` is not loaded yet.
  bool AreFramesReady(const LODShape *model, int level, int frame) const;
  // Asks every frame of the sections' animated textures to be ready for
  // the section's texture area with the area factor z; false when any is not.
  bool PrepareFrames(const LODShape *model, int level, float z) const;
  // PrepareFrames of the lowest bound level that is locked; true when none.
  bool PrepareFramesAnyLevel(const LODShape *model, float z) const;

  const RefArray<Texture> &GetLevelTextures(int level) const { return _textures[level]; }

private:
  // The texture kept for the covered section at that position, or null.
  Texture *Kept(int level, int position) const;

  RefArray<Texture> _textures[MaxLODLevels];
  RStringB _names[2];
};

// A selection whose texture coordinates are shifted: through per-vertex
// copies of the coordinates for software-animated models, through
// offset-carrying materials for skeletal ones.
class AnimationUV {
public:
  AnimationUV();
  // The name lower-cased, no alternative, every level unbound.
  void SetSelection(const char *name);
  void InitLevel(LODShape *model, int level);
  void UVOffset(const LODShape *model, float u, float v, int level);
  // Frees the level's coordinates; the selection stays bound.
  void DeinitLevel(const LODShape *model, int level);
  void Restore(const LODShape *model, int level);

  int GetSelection(int level) const { return level >= 0 && level < MaxLODLevels ? _selection[level] : -1; }
  const AutoArray<float> &GetU(int level) const { return _u[level]; }
  const AutoArray<float> &GetV(int level) const { return _v[level]; }

private:
  int32_t _selection[MaxLODLevels];
  AutoArray<float> _u[MaxLODLevels];
  AutoArray<float> _v[MaxLODLevels];
  RStringB _names[2];
};

// Prints the three report lines of the configuration entry that a
// selection of the level not declared in the model's configuration needs
// ("Selection missing in CfgModels", the class, the name); true when printed.
bool ReportSelectionMissingInConfig(const LODShape *model, const Shape &shape, int selection);

// The model's file title as a configuration class name: the file name
// without its folder, cut at its first dot, with " -/()" turned into "_".
RString SectionsClassName(const char *modelName);
