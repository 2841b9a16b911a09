#pragma once
// The model of a vehicle on sprung wheels, as the wheeled vehicles' tests
// and benchmarks build it: a skeleton of the configuration, a land-contact
// level whose points are each bound to the bone of their wheel, a geometry
// level without bones, the mass, the inertia and the bounding sphere; and
// the binding of a type's dampers to the two levels and the loading of a
// type on such a model. It holds no test assertions, so the benchmarks use
// it as well.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Animation/animationSource.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/dampers.hpp"

namespace sprungtest {

// What differs between the sprung models.
struct SprungModel {
  // The class of CfgSkeletons the model's skeleton is made of.
  const char *skeleton = "";
  const char *name = "";
  float mass = 1;
  // Whether the inertia is set (mass x unit); otherwise it stays the
  // model's default.
  bool inertia = true;
  float boundingSphere = 1;
  std::vector<Vector3P> contact;
  std::vector<Vector3P> geometry;
  // The bone of the wheel a land-contact point belongs to.
  std::function<const char *(const Vector3P &)> wheelOf;
  float contactResolution = 2e15f;
  float geometryResolution = 1e13f;
};

// The slot of the bone in the level's sub-skeleton; 255 when it has none.
inline int BoneSlot(const Shape &level, int bone) {
  for (int s = 0; s < level.SubSkeleton().Size(); ++s)
    if (level.SubSkeleton()[s] == bone) return s;
  return 255;
}

// A level of the points using every bone of the skeleton; with wheelOf,
// each point is bound wholly to the bone it names. Null when the level
// cannot hold the points.
inline Ref<Shape> SkeletalLevel(Skeleton *skeleton, const std::vector<Vector3P> &points,
                                const std::function<const char *(const Vector3P &)> &wheelOf = nullptr) {
  Ref<Shape> level = new Shape;
  if (!level->Resize(int(points.size()))) return nullptr;
  for (int b = 0; b < skeleton->NBones(); ++b) level->UsedBones().Add(b);
  level->BuildSubSkeleton(skeleton);
  level->BoneRefs().Resize(int(points.size()));
  for (int i = 0; i < int(points.size()); ++i) {
    const Vector3P &point = points[size_t(i)];
    level->SetPos(i) = point;
    VertexBoneRef ref;
    if (wheelOf) {
      ref.count = 1;
      ref.bones[0].index = uint8_t(BoneSlot(*level, skeleton->FindBoneExact(RStringB(wheelOf(point)))));
      ref.bones[0].weight = 255;
    }
    level->BoneRefs()[i] = ref;
  }
  level->CalculateMinMax();
  return level;
}

// The model with its skeleton (from the global configuration), the
// land-contact level and the geometry level, the centre of mass at the
// origin. Null when a level cannot be built.
inline Ref<LODShapeWithShadow> BuildSprungModel(const SprungModel &layout) {
  Ref<Skeleton> skeleton = new Skeleton(layout.skeleton, (Pars() >> "CfgSkeletons").GetPointer());
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName(RString(layout.name));
  model->_animationType = AnimTypeSkeletal;
  model->_skeleton = skeleton;
  model->_mass = layout.mass;
  model->_invMass = 1 / layout.mass;
  model->_centerOfMass = Vector3P(0, 0, 0);
  if (layout.inertia) {
    model->_inertia.SetScale(layout.mass, layout.mass, layout.mass);
    model->_invInertia.SetScale(1 / layout.mass, 1 / layout.mass, 1 / layout.mass);
  }
  model->_boundingSphere = layout.boundingSphere;
  Ref<Shape> contact = SkeletalLevel(skeleton, layout.contact, layout.wheelOf);
  Ref<Shape> geometry = SkeletalLevel(skeleton, layout.geometry);
  if (!contact || !geometry) return nullptr;
  model->AddShape(contact, layout.contactResolution);
  model->AddShape(geometry, layout.geometryResolution);
  return model;
}

// The corners of the box from low to high, x changing fastest, then y,
// then z.
inline std::vector<Vector3P> BoxCorners(const Vector3P &low, const Vector3P &high) {
  std::vector<Vector3P> corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back(
        Vector3P(i & 1 ? high.X() : low.X(), i & 2 ? high.Y() : low.Y(), i & 4 ? high.Z() : low.Z()));
  return corners;
}

// The car's chassis on the skeleton "Chassis": eight land-contact points
// at x -1 (on "wheel_l") and 1 (on "wheel_r"), y -1, z -2 and 2.5 (two
// each); a geometry box 2 m high from z -2 to 2.5; a bounding sphere of
// 2.5 m.
inline SprungModel ChassisModel(float mass) {
  SprungModel layout;
  layout.skeleton = "Chassis";
  layout.name = "chassis";
  layout.mass = mass;
  layout.boundingSphere = 2.5f;
  for (int i = 0; i < 8; ++i) layout.contact.push_back(Vector3P(i & 1 ? 1.0f : -1.0f, -1, i & 2 ? 2.5f : -2.0f));
  layout.geometry = BoxCorners(Vector3P(-1, -1, -2), Vector3P(1, 1, 2.5f));
  layout.wheelOf = [](const Vector3P &point) { return point.X() < 0 ? "wheel_l" : "wheel_r"; };
  return layout;
}

// The bike's frame on the skeleton "Frame": two land-contact points under
// the wheels at y -0.6, z 0.7 (on "wheel_f") and -0.7 (on "wheel_b"); a
// geometry box 0.6 m wide, 1.2 m high and 2 m long.
inline SprungModel FrameModel(float mass, float boundingSphere) {
  SprungModel layout;
  layout.skeleton = "Frame";
  layout.name = "frame";
  layout.mass = mass;
  layout.boundingSphere = boundingSphere;
  layout.contact = {Vector3P(0, -0.6f, 0.7f), Vector3P(0, -0.6f, -0.7f)};
  layout.geometry = BoxCorners(Vector3P(-0.3f, -0.6f, -1), Vector3P(0.3f, 0.6f, 1));
  layout.wheelOf = [](const Vector3P &point) { return point.Z() > 0 ? "wheel_f" : "wheel_b"; };
  return layout;
}

// The dampers of the named classes of "Dampers" added and bound to the
// model's land-contact and geometry levels.
inline void BindDampers(Dampers &dampers, std::initializer_list<const char *> names, LODShape *model) {
  ParamEntryPtr classes = Pars() >> "Dampers";
  for (const char *name : names) dampers.AddDamper(*(*classes >> name));
  AnimationHolder holder;
  AnimationSourceArray sources;
  dampers.Bind(model, model->SpecialIndex(SLLandContact), holder, sources);
  dampers.BindVertices(model, model->SpecialIndex(SLGeometry));
}

// The type of the class of CfgVehicles on the model, every level
// initialised, with the dampers its AddDampers binds.
template <class Type> Ref<Type> LoadSprungType(const char *name, LODShapeWithShadow *model) {
  ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> name;
  Ref<Type> type = new Type(cls);
  type->Load(cls, "");
  type->SetShape(model);
  for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
  type->AddDampers(model);
  return type;
}

} // namespace sprungtest
