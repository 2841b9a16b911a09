#pragma once
// Wound textures: the wound definition of a type, loaded from one
// configuration entry ("tex" pairs of intact and wound texture, "mat"
// triples of intact, damaged and destroyed material), and the per-level
// index of the model's sections that carry a replaceable texture or
// material. The index is built level by level as levels load, released as
// they unload, and applied to an object's animation context when a level is
// animated for drawing: the context holds copies of the sections, so the
// model's own sections never change.
#include <cstdint>
#include <memory>
#include <vector>

#include "Es/Containers/array.hpp"
#include "Es/Containers/buffer.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class AnimationContext;
class LODShape;
class ParamEntry;
class Shape;
class Texture;
class TexMaterial;
class WoundTextureSelections;

// The source position of the wound code's assertions.
namespace WoundSource {
constexpr const char *File = "lib/wounds";
constexpr int LineDeinitLevel = 190;
constexpr int LineInitLevelBasic = 221;
constexpr int LineApply = 401;
constexpr int LineApplyWithOverride = 428;
} // namespace WoundSource

// One replacement: the intact texture or material and what replaces it at
// damage level 1 and 2.
template <class Type>
struct WoundRecord {
  Ref<Type> intact;
  Ref<Type> wound1;
  Ref<Type> wound2;
};

class WoundInfo : public RefCount {
public:
  WoundInfo();
  ~WoundInfo() override;

  // Fills the definition from a class with "tex" and "mat", or from an array
  // that is the "tex" list itself.
  void Load(const ParamEntry &entry);

  const AutoArray<WoundRecord<Texture>> &GetTextures() const { return _textures; }
  const AutoArray<WoundRecord<TexMaterial>> &GetMaterials() const { return _materials; }
  // Callers skip all wound work for an empty definition.
  bool IsEmpty() const { return _textures.Size() == 0 && _materials.Size() == 0; }
  bool HasEntries() const { return !IsEmpty(); }

private:
  AutoArray<WoundRecord<Texture>> _textures;
  AutoArray<WoundRecord<TexMaterial>> _materials;
};

// The sections of one level that carry one intact texture (or material) and
// the replacements for damage levels 1 and 2.
template <class Type>
class WoundTextureSelection {
public:
  WoundTextureSelection() = default;
  WoundTextureSelection(AutoArray<int> sections, const WoundRecord<Type> &record)
      : _sections(std::move(sections)), _wound{record.wound1, record.wound2}, _intact(record.intact) {}

  // Puts value on the selection's sections in the context. With a squared
  // distance of 0 or more the value must first be ready for that distance
  // and the sections' area; until it is, the sections keep what they carry
  // and the request stays queued. A negative distance forces the value.
  void Apply(AnimationContext &context, const Shape &shape, Type *value, float distance2) const;

  const AutoArray<int> &GetSections() const { return _sections; }
  // The replacement of damage level 1 or 2; null for any other level.
  Type *GetWound(int damageLevel) const {
    return damageLevel == 1 || damageLevel == 2 ? _wound[damageLevel - 1].GetRef() : nullptr;
  }
  Type *GetIntact() const { return _intact; }

private:
  AutoArray<int> _sections;
  Ref<Type> _wound[2];
  Ref<Type> _intact;
};

template <>
void WoundTextureSelection<Texture>::Apply(AnimationContext &context, const Shape &shape, Texture *value,
                                           float distance2) const;
template <>
void WoundTextureSelection<TexMaterial>::Apply(AnimationContext &context, const Shape &shape, TexMaterial *value,
                                               float distance2) const;

// How the levels of a shape are scanned for wound selections.
class WoundTextureSelectionsDef {
public:
  virtual ~WoundTextureSelectionsDef() = default;
  virtual void InitLevel(WoundTextureSelections &owner, LODShape *shape, int level) const = 0;
};

// Every section of a level.
class WoundTextureSelectionsBasicDef : public WoundTextureSelectionsDef {
public:
  explicit WoundTextureSelectionsBasicDef(WoundInfo *wounds) : _wounds(wounds) {}
  void InitLevel(WoundTextureSelections &owner, LODShape *shape, int level) const override;
  WoundInfo *GetWounds() const { return _wounds; }

protected:
  Ref<WoundInfo> _wounds;
};

// Only the sections of the level's named selection (or its alternative).
class WoundTextureSelectionsNameDef : public WoundTextureSelectionsBasicDef {
public:
  WoundTextureSelectionsNameDef(WoundInfo *wounds, const RString &selection, const RString &altSelection)
      : WoundTextureSelectionsBasicDef(wounds), _selection(selection), _altSelection(altSelection) {}
  void InitLevel(WoundTextureSelections &owner, LODShape *shape, int level) const override;
  const RString &GetSelection() const { return _selection; }
  const RString &GetAltSelection() const { return _altSelection; }

private:
  RString _selection;
  RString _altSelection;
};

// The wound selections of one model (or one of its named selections), per
// level: built by InitLevel as each level loads, emptied by DeinitLevel, and
// shown by Apply. The count of each level says whether its lists are valid;
// a level outside the tables (no Init yet, or more levels than the shape
// had at Init) is never read or written.
class WoundTextureSelections {
public:
  // The calls made of the selections, kept for whoever checks the
  // protocol of a type's levels.
  enum CallKind { CallInit, CallInitLevel, CallDeinitLevel, CallClear };
  struct Call {
    CallKind kind;
    // The level of a per-level call, -1 for the others.
    int level;
  };

  WoundTextureSelections();
  ~WoundTextureSelections();
  WoundTextureSelections(const WoundTextureSelections &);
  WoundTextureSelections &operator=(const WoundTextureSelections &);

  // Scans the named selection (or the alternative) of each level; with an
  // empty name every section of the level. Both tables are emptied and
  // sized to the shape's levels; the counts of the levels that remain stay.
  void Init(LODShape *shape, WoundInfo *wounds, const RString &selection, const RString &altSelection = RString());
  void InitBasic(LODShape *shape, WoundInfo *wounds);
  // The level has loaded: scans it through the definition of the last Init.
  void InitLevel(LODShape *shape, int level);
  void InitLevelBasic(LODShape *shape, int level, const WoundInfo *wounds);
  void InitLevelByName(LODShape *shape, int level, const WoundInfo *wounds, const char *selection,
                       const char *altSelection);
  // The level is about to unload: its lists are emptied.
  void DeinitLevel(LODShape *shape, int level);
  // Empties every level's lists; the counts stay.
  void ClearLevels();

  // Puts the wound textures and materials of the damage level (1 damaged,
  // 2 destroyed) on the level's sections in the context.
  void Apply(AnimationContext &context, LODShape *shape, int level, int damageLevel, float distance2) const;
  // As Apply, except that a texture selection whose intact texture is match
  // receives the replacement (when not null) instead of its wound texture.
  void ApplyWithOverride(AnimationContext &context, LODShape *shape, int level, int damageLevel, Texture *match,
                         Texture *replacement, float distance2) const;

  bool HasDefinition() const { return _def != nullptr; }
  const WoundTextureSelectionsDef *GetDefinition() const { return _def.get(); }
  int NLevels() const { return _textures.Size(); }
  // The lists of a level; empty for a level outside the tables.
  const AutoArray<WoundTextureSelection<Texture>> &TextureSelections(int level) const;
  const AutoArray<WoundTextureSelection<TexMaterial>> &MaterialSelections(int level) const;
  // How often the level was initialised and not yet released; 0 outside.
  int InitCount(int level) const { return IsLevel(level) ? _initCount[size_t(level)] : 0; }
  const AutoArray<Call> &GetCalls() const { return _calls; }

private:
  bool IsLevel(int level) const { return level >= 0 && level < _textures.Size(); }
  void ResizeTables(LODShape *shape);
  void ApplyLevel(AnimationContext &context, LODShape *shape, int level, int damageLevel, Texture *match,
                  Texture *replacement, float distance2, int assertionLine) const;
  // Adds the selections of the listed sections of the level's shape.
  void ScanSections(const Shape &shape, int level, const WoundInfo &wounds, const int *sections, int count);

  Buffer<AutoArray<WoundTextureSelection<Texture>, MemAllocD>> _textures;
  Buffer<AutoArray<WoundTextureSelection<TexMaterial>, MemAllocD>> _materials;
  // Never changed once made, so a copy of the selections shares it.
  std::shared_ptr<const WoundTextureSelectionsDef> _def;
  std::vector<int32_t> _initCount;
  AutoArray<Call> _calls;
};
