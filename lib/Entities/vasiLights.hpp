#pragma once
#include <string>
// Approach lights of an airfield (visual approach slope indicator): a unit
// that shows a viewer white above its glide slope and red below it, drawn
// as a glow whose size falls with the viewer's distance and grows with the
// daylight. The model's white, red and off sections are drawn off; the lit
// colour is the glow.
#include <cstdint>

#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Scene/lightsVisible.hpp"

class VASILightsType : public EntityAIType {
public:
  static constexpr float FeatureSize = 50.0f;

  explicit VASILightsType(const ParamEntryPtr &cls) : EntityAIType(cls) {}
  // The AI type's entries, then "vasiSlope" and the selections
  // "selectionWhiteLight", "selectionRedLight" and "selectionOffLight";
  // feature size 50.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The AI type's binding of a model level, then the three sections'.
  void InitShapeLevel(int level) override;
  void DeinitShapeLevel(int level) override;
  bool IsAbstract() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }

  // The tangent of the glide slope.
  float GetSlope() const { return _slope; }
  const AnimationSection &GetWhiteSection() const { return _white; }
  const AnimationSection &GetRedSection() const { return _red; }
  const AnimationSection &GetOffSection() const { return _off; }

private:
  float _slope = 0;
  AnimationSection _white, _red, _off;
};

extern const ObjectClassToken VASILightsClassToken;

class VASILights : public EntityAI {
public:
  // The house number the landscape gives: the decimal text of index + 1
  // (nothing for a negative index).
  void SetHouseNumber(int index) {
    if (index >= 0) _houseNumber = RString(std::to_string(index + 1).c_str());
  }
  const RString &GetHouseNumber() const { return _houseNumber; }

  // The simulation step, in seconds.
  static constexpr float SimulationStep = 15.489f;
  // The colour indices GetColorIndex answers.
  static constexpr int ColorNone = 0, ColorWhite = 1, ColorRed = 2;
  // A viewer more than 15 degrees off the slope direction sees nothing.
  static constexpr float MinSlopeCosine = 0.9659258f;
  // The glow colours.
  static constexpr Color Red{3.19086f, 0.0684f, 0.0684f, 1.0f};
  static constexpr Color White{1.0f, 1.0f, 1.0f, 1.0f};
  // The glow size factors by the main light's height (its y): full day
  // below the first limit, twilight down to the second, night beyond.
  static constexpr float DaySizeLimit = -0.18140512f, TwilightSizeLimit = -0.014372107f;
  static constexpr float DaySize = 300000.0f, TwilightSize = 10000.0f, NightSize = 200.0f;
  // The drawing-size queries: the object's visual size times this squared,
  // the distance mapping times its inverse squared.
  static constexpr float SizeScale = 400.0f;

  // On the model with the id; the destruction kind from the type (the
  // default kind destroys it as a building); object kind 1.
  VASILights(LODShapeWithShadow *shape, EntityAIType *type, const CreateObjectId &id);
  size_t GetClassSize() const override { return sizeof(VASILights); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  // The colour a viewer at the position (in the unit's model space) sees: 0
  // behind the unit or off the slope direction, 2 below the glide slope,
  // else 1. The half width and height widen the unit's front.
  static int GetColorIndex(const Vector3P &viewer, float slope, float halfWidth, float halfHeight);
  // The colour the scene's camera sees now; 0 without a scene.
  int GetColorIndex() const;

  // The model's sections: the white and red hidden, the off one shown,
  // after the AI entity's animation.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  // This frame's glow: nothing for colour 0; else the glow takes the colour
  // and a size by the daylight over the squared camera distance of the
  // unit's draw-list entry, and joins the scene's draw list at the unit.
  void DrawLights();
  PointLight *GetGlow() const { return _glow; }

  float GetVisualSize2() const override { return Object::GetVisualSize2() * (SizeScale * SizeScale); }
  float AdjustLodDensity(float density) const override {
    return density * ((1.0f / SizeScale) * (1.0f / SizeScale));
  }
  float Unnamed22() const override { return 4.0f; }
  float GetVisualSizeScale() const override { return 1.0f; }
  bool PrepareSimulation() override { return true; }

private:
  RString _houseNumber;
  const VASILightsType *LightsType() const { return dynamic_cast<const VASILightsType *>(GetType()); }

  Ref<PointLight> _glow;
};
