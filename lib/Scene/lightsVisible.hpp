#pragma once
// Point lights that show a glow: the glow sprite object, a point light
// with a glow model and size, and the form that follows a memory point of
// a vehicle (headlights' glows, marker lights).
#include <cstddef>
#include <cstdint>

#include "El/Math/color.hpp"
#include "lib/Entities/attachedOnVehicle.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/lights.hpp"

// The glow sprite of a visible light: a colour and a size, drawn by the
// landscape at the object's position. It is drawn alone, casts no shadow
// and takes part in no collision test.
class PointLight : public Object {
public:
  // Built on the model (may be null) with an empty id.
  explicit PointLight(LODShapeWithShadow *model);
  // The landscape's model of a point of light, which glows are built on;
  // null without a landscape or before it has one.
  static LODShapeWithShadow *LandscapeGlowModel();
  size_t GetClassSize() const override { return sizeof(PointLight); }

  const Color &GetColor() const { return _color; }
  void SetColor(const Color &color) { _color = color; }
  float GetSize() const { return _size; }
  void SetSize(float size) { _size = size; }

  // What the scene's draw list asks of it.
  int GetDrawMode() const override { return DrawKind; }
  bool CastsShadows() const { return false; }
  float GetVisibleRange() const { return VisibleRange; }
  float GetSortDistance() const { return SortDistance; }
  bool TakesPartInFireTests() const override { return false; }
  bool TakesPartInViewTests() const override { return false; }
  bool TakesPartInGeometryTests() const override { return false; }
  void Intersect(CollisionBuffer &results, const Vector3P &from, const Vector3P &to, float radius, int type,
                 int hierLevel) override {}
  // The landscape draws the glow sprite at the transform's position with
  // the size and the colour, in the pass of the parameters; the level and
  // the model play no part.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;

  static constexpr int DrawKind = 2;
  static constexpr float VisibleRange = 1000.0f, SortDistance = 25.0f, DefaultSize = 100.0f;

private:
  Color _color{1, 1, 1, 1};
  float _size = DefaultSize;
};

// A point light with a glow: its model (may be none) and size, and either
// the scene draws the glow or, with the own-glow flag, the light keeps a
// glow sprite of its own sized by the distance from the camera.
class LightPointVisible : public LightPoint {
public:
  LightPointVisible(const Color &diffuse, const Color &ambient, bool ownGlow = false);
  ~LightPointVisible() override;

  LODShapeWithShadow *GetModel() const { return _model; }
  void SetModel(LODShapeWithShadow *model);
  float GetSize() const { return _size; }
  void SetSize(float size) { _size = size; }
  bool HasOwnGlow() const { return _ownGlow; }
  void SetOwnGlow(bool ownGlow) { _ownGlow = ownGlow; }
  PointLight *GetGlow() const { return _glow; }

  // The colours and brightness, then "shape" (the glow model, through the
  // shape bank) and "size".
  void Load(const ParamEntry &cls);
  // With the scene's light-flare visibility at least 0.01: the scene draws
  // the glow, or the own glow sprite takes the light's frame, the diffuse
  // colour and the size (glow size / squared camera distance x the scene's
  // glow scale) and joins the scene's draw list.
  void Draw(int clipFlags, bool skip) override;

private:
  // The light's frame placed at its world position.
  Matrix4P WorldFrame() const;

  Ref<LODShapeWithShadow> _model;
  float _size = 1;
  bool _ownGlow = false;
  Ref<PointLight> _glow;
};

// A visible point light at a memory point of a vehicle, shining along
// (0, 0, 1) of the vehicle's model; it moves with the vehicle and draws
// its own glow.
class LightPointOnVehicle : public LightPointVisible, public AttachedOnVehicle {
public:
  LightPointOnVehicle(Object *vehicle, const Color &diffuse, const Color &ambient,
                      const Vector3P &position = VZero);

  // The visible light's entries, then "position": the memory point of the
  // vehicle's model the light sits at (direction (0, 0, 1)).
  void Load(const ParamEntry &cls);
};
