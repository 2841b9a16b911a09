#pragma once
// The landscape's object classes: the factory that gives every placed model
// of a world its class by the model's "class" word, forest blocks that
// follow the terrain, road pieces with their shared road type, trees and
// bushes that sway in the wind, and the diagnostic line object.
#include <cstdint>

#include "lib/Objects/objectVariants.hpp"

class RoadType;

extern const ObjectClassToken RoadClassToken;

// The object of a placed model: ObjectPlain, ForestPlain, Road, a street
// lamp, approach lights or a wind-swayed tree or bush by the model's class
// word (without case). The entity classes of buildings come with their
// subsystem; until then their models, and every refusal, give an
// ObjectPlain, so a world loads all of its objects.
Ref<Object> NewLandscapeObject(LODShapeWithShadow *shape, const CreateObjectId &id);

// The class words the factory compares, interned once.
struct LandscapeClassWords {
  RStringB forest{"forest"}, road{"road"}, streetLamp{"streetlamp"}, house{"house"}, vehicle{"vehicle"};
  RStringB church{"church"}, tower{"tower"};
  RStringB treeHard{"treehard"}, treeSoft{"treesoft"}, bushHard{"bushhard"}, bushSoft{"bushsoft"};
};
const LandscapeClassWords &LandscapeClasses();

// A forest block. Skewed blocks (1, 2) follow one triangle of their
// terrain cell as a whole; skew 3 picks the triangle on the first
// placement; an unskewed block (0) bends every vertex onto the terrain.
class ForestPlain : public Object {
public:
  static constexpr float ShadowOffset = -0.024079457f;
  ForestPlain(LODShapeWithShadow *shape, const CreateObjectId &id);

  // The skew a model's file name asks for: "_t1.p3d" 1, "_t2.p3d" 2,
  // "_1.p3d" or "_2.p3d" 3, else 0.
  static uint8_t SkewOfName(const char *name);
  uint8_t GetSkew() const { return _skew; }

  size_t GetClassSize() const override { return sizeof(ForestPlain); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // Skewed: the shear onto the cell's triangle with the model's base point
  // on its plane; true.
  bool Placement(Landscape *landscape, Matrix4P &transform) override;
  // Unskewed: every vertex onto the terrain under it.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  void AnimatePoint(Vector3P &out, int level, int index) const override;
  // 2 for an unskewed block, else 0.
  int IsAnimated(int level) const override { return _skew == 0 ? 2 : 0; }
  // Forest shadows are lowered a little into the ground they cover.
  float GetShadowOffset() const override { return ShadowOffset; }

private:
  // The terrain height at a world point, by the triangles of the cell at
  // (cellX, cellZ) extended over the point.
  static float CellTriangleHeight(const Landscape &landscape, int cellX, int cellZ, float x, float z);
  // The model-space position of a vertex bent onto the terrain.
  Vector3P BentVertex(const Landscape &landscape, const Vector3P &model, int cellX, int cellZ) const;
  void CellUnder(const Landscape &landscape, int &cellX, int &cellZ) const;

  uint8_t _skew;
};

// A road piece: object kind 2, destructible only when its road type is.
class Road : public Object {
public:
  static constexpr float Armor = 1200.0f;
  Road(LODShapeWithShadow *shape, const CreateObjectId &id);
  ~Road() override;

  RoadType *GetRoadType() const { return _roadType; }
  bool IsDestructible() const;

  size_t GetClassSize() const override { return sizeof(Road); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  ObjectDestroyAnim *GetDestroyAnimation() const override;
  // As Object only for destructible roads.
  bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) override;
  int IsAnimated(int level) const override;
  bool HasNoShape() const override;
  float GetArmor() const override { return Armor; }
  float GetInvArmor() const override { return 1.0f / Armor; }
  float GetLogArmor() const override;
  // Road pieces are drawn in the engine's draw mode 1.
  int GetDrawMode() const override { return 1; }

private:
  Ref<RoadType> _roadType;
};

// The sway figures of the wind-animated trees and bushes, and the constant
// of their sway (the logarithm of the amplitude ratio they settle over).
struct WindAnimParTreeHard {
  static constexpr WindParameters Parameters{0.25f, 0.25f, 0.002f, 0.0f, false};
  static constexpr float Constant = -2.3025851f;
};
struct WindAnimParTreeSoft {
  static constexpr WindParameters Parameters{0.25f, 0.35f, 0.003f, 0.005f, false};
  static constexpr float Constant = -2.3025851f;
};
struct WindAnimParBushHard {
  static constexpr WindParameters Parameters{0.35f, 0.7f, 0.003f, 0.02f, true};
  static constexpr float Constant = -4.6051702f;
};
struct WindAnimParBushSoft {
  static constexpr WindParameters Parameters{0.5f, 1.0f, 0.004f, 0.1f, true};
  static constexpr float Constant = -4.6051702f;
};

template <class P> class ObjectWindAnimPar : public ObjectWindAnim {
public:
  ObjectWindAnimPar(LODShapeWithShadow *shape, const CreateObjectId &id) : ObjectWindAnim(shape, id) {}
  size_t GetClassSize() const override { return sizeof(ObjectWindAnimPar); }
  WindParameters GetWindParameters() const override { return P::Parameters; }
  float GetWindConstant() const { return P::Constant; }
  // The engine's draw modes of swaying vegetation: 1 drawn, 2 for the
  // shadow, each one more for a model without the vegetation shaders.
  int GetDrawMode() const override { return 1 + VegetationModeStep(); }
  int GetShadowDrawMode() const override { return 2 + VegetationModeStep(); }
};

// The shared two-point line model of the diagnostic lines.
struct ObjectLine {
  // One level with two vertices at the origin, normals up and one
  // two-point face; the model is never re-centred.
  static Ref<LODShapeWithShadow> CreateShape();
  // Moves the two vertices and recomputes the model's bounds.
  static void SetPosition(LODShape *shape, const Vector3P &from, const Vector3P &to);
};

// A diagnostic line: a coloured object on the line model with a width.
class ObjectLineDiag : public ObjectColored {
public:
  explicit ObjectLineDiag(LODShapeWithShadow *shape) : ObjectColored(shape, CreateObjectId{}) {}
  size_t GetClassSize() const override { return sizeof(ObjectLineDiag); }
  void SetLineWidth(float width) { _lineWidth = width; }
  float GetLineWidth() const { return _lineWidth; }
  void SetColor(const Color &color) { _color = color; }
  // Draws level 0 of the line model in the line's colour and width.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;

private:
  float _lineWidth = 3.0f;
};
