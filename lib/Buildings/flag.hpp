#pragma once
// Waving flags: the flag type, whose model's fabric selection is bent by a
// cloth, and the flag entity that holds the cloth and the picture shown on
// the fabric. An entity that shows a flag (a pole, a soldier carrying one)
// makes the flag from its model's flag proxy and steps it at the proxy's
// place every frame.
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Buildings/cloth.hpp"
#include "lib/Entities/entity.hpp"

class Texture;

// The type of the non-AI simulations "flag", "detector" and "detectorflag".
class FlagType : public EntityType {
public:
  // The cloth parameters come from "CfgCloth" >> "flag" of the global
  // configuration.
  explicit FlagType(const ParamEntryPtr &cls);
  ~FlagType() override;
  bool IsAbstract() const override { return false; }
  // The entity type's model data, then the fabric section on the
  // selection "selectionFabric" of the class names.
  void InitShape() override;
  void DeinitShape() override;
  void InitShapeLevel(int level) override;
  void DeinitShapeLevel(int level) override;
  bool NeedsSimulationSecond() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }

  // The cloth's rectangle from the smallest and largest model x and y of
  // the fabric selection in level 0; without the selection the rectangle
  // stays as it is.
  void InitClothRectangle();
  const ClothParams &GetClothParams() const { return _clothParams; }
  const AnimationSection &GetFabric() const { return _fabric; }
  // The fabric selection's index in a level; -1 when it has none there.
  int FabricSelection(int level) const;

private:
  ClothParams _clothParams;
  AnimationSection _fabric;
};

extern const ObjectClassToken FlagClassToken;

class Flag : public Entity {
public:
  static constexpr float SimulationStep = 0.1f;

  // On the type's model, stepping every 0.1 s from a random start.
  explicit Flag(EntityType *type);
  ~Flag() override;
  size_t GetClassSize() const override { return sizeof(Flag); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  // True once the cloth exists: made by Move as soon as the model's level
  // 0 is loaded (asked for here); false before.
  bool EnsureCloth(const Matrix4P &transform);
  void SetTexture(Texture *texture);
  Texture *GetTexture() const { return _texture.GetRef(); }
  // The entity's step, then the cloth's step to the transform with the
  // entity's speed and the landscape's wind.
  void SimulateCloth(const Matrix4P &transform, float deltaT, SimulationImportance precision);
  // Every move makes a new cloth placed at the transform (a model without
  // the fabric selection gets none, and neither does a type whose cloth
  // parameters cannot be stepped).
  void Move(const Matrix4P &transform) override;
  using Entity::Move;
  // Bends the fabric's vertices to the cloth (positions and normals taken
  // back to model space) and puts the texture on the fabric's faces.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  void Deanimate(int level, bool skinned) override {}
  // Every level is animated per instance.
  int IsAnimated(int level) const override { return 2; }

  const ClothGrid *GetCloth() const { return _cloth.get(); }
  const FlagType *GetFlagType() const;

private:
  std::unique_ptr<ClothGrid> _cloth;
  Ref<Texture> _texture;
};

// The object as a flag when it is one; null for any other object.
Flag *CastToFlag(Object *object);
const Flag *CastToFlag(const Object *object);
