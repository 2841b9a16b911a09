#pragma once
// The base of every world object: static map objects of the world file
// (trees, houses, rocks, roads), the clutter and light objects of the scene
// and, through Entity, every simulated vehicle, soldier, shot and effect.
// It joins a counted model (may be empty), an identity (ObjectId plus a
// creation id) and a frame. Everything else is a wide virtual interface
// whose base versions either do the simple static-object thing or answer a
// neutral value; subclasses override what they need. Operations without a
// name of their own are numbered (UnnamedNN) so that their overriders in
// other subsystems find them; each keeps the constant answer given here.
//
// Queries on an object without a model answer neutral values (mass 0,
// level 127, empty names) instead of failing; unsupported operations report
// a line and continue.
#include <cstdint>
#include <memory>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectFrame.hpp"
#include "lib/Objects/objectId.hpp"
#include "lib/Animation/rtAnimation.hpp"

class IPaths;
class GameVarSpace;
class LODShapeWithShadow;
class LODShape;
class Shape;
class AnimationContext;
class Landscape;
class SortObject;
class EntityType;
class WeaponType;
class AmmoType;
class ObjectDestroyAnim;
class CollisionBuffer;
class ConvexComponents;
struct DrawParameters;
struct ObjectInstanceInfo;
class LightList;
class RemmemberShadow;
class NetworkMessageFormat;

// What the scene's draw list knows of an entry besides its level: the area
// it covers on the screen, its ground-shadow factor and its colour.
struct ObjectDrawInfo {
  float coveredArea = 0;
  float shadowFactor = 1;
  Color color{1, 1, 1, 1};
};

// The scene's terrain-fitted copies of an object's levels: one entry pointer
// per model level and the count of the entries set. The scene's shadow
// cache owns the entries; the block only points to them. It exists while
// at least one entry is set.
struct ObjectShadowData {
  static constexpr int Levels = 32;
  RemmemberShadow *entries[Levels] = {};
  int32_t count = 0;
};

namespace ObjectSource {
// Source position of the object module's assertions.
constexpr const char *File = "Lib/object";
constexpr int SetVehicleIdLine = 3034;
constexpr const char *SetVehicleIdExpression = "!_objId.IsObject()";
constexpr int SetObjectIdLine = 3057;
constexpr const char *SetObjectIdExpression = "_objId==id";
constexpr int LateRoadLine = 507;
constexpr const char *LateRoadMessage = "Late road detection";
constexpr int RemoveLine = 3112;
constexpr const char *RemoveMessage = "Cannot remove primary object";
// Source position of the damage module's checks.
constexpr const char *DamageFile = "Lib/dammage";
constexpr int ObsoleteHitLine = 212;
constexpr const char *ObsoleteHitMessage = "Obsolete direct damage value";
constexpr int ApplyDamageLocalLine = 397;
constexpr const char *ApplyDamageLocalExpression = "IsLocal()";
} // namespace ObjectSource

// The model classes and placement values objects compare against (interned
// once, on first use).
struct ObjectModuleNames {
  RStringB house{"house"}, road{"road"}, forest{"forest"};
  RStringB bushSoft{"bushsoft"}, bushHard{"bushhard"}, treeSoft{"treesoft"}, treeHard{"treehard"};
  RStringB no{"no"}, engine{"engine"}, wreck{"wreck"}, building{"building"}, tree{"tree"}, tent{"tent"};
  RStringB slope{"slope"}, slopeZ{"slopez"}, slopeX{"slopex"}, slopeLandContact{"slopelandcontact"};
  RStringB placement{"placement"};
};
const ObjectModuleNames &ObjectNames();

// The damage record (total damage, destruction entity, hit marks); made on
// first damage or first hit mark (lib/Objects/objectDamage.hpp).
struct ObjectDamage;
class EntityAI;
class Entity;
struct SoundPars;

// How a particle's sprite texture is cut into frames: every ntieth frame
// from index, frameCount frames, looping or not.
struct ParticleFrameSource {
  int32_t ntieth = 1;
  int32_t index = 0;
  int32_t frameCount = 1;
  bool loop = true;
};

class Object : public NetworkObject, public FrameBase, public SerializeClass {
public:
  // The kind of an object (_type).
  enum ObjectType : uint8_t {
    Primary = 1,          // static map object
    Network = 2,          // road piece: static, treated as primary
    Temporary = 4,        // a model without a name
    TypeVehicle = 8,      // entities
    TypeTempVehicle = 16, // short-lived entities (smoke, ground marks)
  };
  // How the object is destroyed (_destrType).
  enum DestructType : uint8_t {
    DestructNo = 0,
    DestructBuilding = 1,
    DestructEngine = 2,
    DestructTree = 3,
    DestructTent = 4,
    DestructMan = 5,
    DestructDefault = 6,
    DestructWreck = 7,
  };
  // Bits of the flags byte.
  static constexpr uint8_t FlagCanSmoke = 1, FlagIsDestroyed = 2, FlagStatic = 4;
  // A soft object (a bush, a person) that men may press into: collisions
  // with it do not count as bumps into solid obstacles.
  static constexpr uint8_t FlagSoft = 8;
  // "No level".
  static constexpr int NoLevel = 127;
  // Hit marks are drawn on objects nearer than this squared distance (and
  // such objects are not drawn instanced).
  static constexpr float HitMarkDistance2 = 1600.0f;
  // The surface mode of vertex clip flags and level hints: on the terrain,
  // keep the height above it; both together.
  static constexpr uint32_t ClipSurfaceMask = 0xF00, ClipOnSurface = 0x100, ClipKeepHeight = 0x800;
  static constexpr uint32_t ClipSurfaceAnimated = ClipOnSurface | ClipKeepHeight;
  // Model animation types.
  static constexpr int32_t AnimationNone = 0, AnimationSoftware = 1, AnimationSkinned = 2;

  static const ObjectClassToken Token;

  Object(LODShapeWithShadow *shape, const CreateObjectId &id);
  ~Object() override;
  Object(const Object &) = delete;
  Object &operator=(const Object &) = delete;

  // ---- identity and network ----
  ObjectId GetObjectId() const override;
  RString GetDebugName() const override;
  void SetNetworkId(const NetworkId &id) override;
  NetworkId GetNetworkId() const override;
  Vector3P GetPosition() const override { return GetWorldPosition(); }
  virtual void GetPositionCopy(Vector3P &out) const { out = GetPosition(); }
  // The network's position update; nothing for a static object.
  virtual void SetNetworkPosition(const Vector3P &position) {}
  bool IsLocal() const override { return true; }
  void SetLocal(bool local) override;
  // The script variables of the object; none for a plain object (AI
  // entities and triggers keep a space of their own).
  virtual GameVarSpace *GetVarSpace() { return nullptr; }
  // Reports "Cannot remove primary object".
  virtual void Remove();
  // The error of the damage state against a damage message; the object
  // part for the other classes (objectNetwork.cpp).
  float CalculateError(NetworkMessageContext &context) override;
  // The message types of a plain object: create 63, update 64, damage 122;
  // the network object's answer for the other classes.
  int32_t GetNMType(int32_t messageClass) const override;
  // The object part, then the update's "canSmoke" and "destroyed" phase or
  // the damage's "isDestroyed" and "dammage"; 0 on success, else the code
  // of the failing item. A context of another data class is reported and
  // none of the class's own items is moved; a received damage that is not
  // finite changes nothing and answers TMBadValue.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // Appends the items of a message class (a NetworkMessageClass) to a
  // format and binds them to their data class.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The receiving side of message 63: the static object the message's
  // objectId names, through a locked link; none when there is no such
  // object. Nothing is created.
  static SoftLink<Object> CreateObjectFromMessage(NetworkMessageContext &context);
  // Soft-link hooks: a static object keeps its land square's object list
  // in use while a link to it is locked.
  virtual void LockLink();
  virtual void UnlockLink();
  virtual bool IsStaticObject() const { return _objId.IsObject(); }
  // Whether the object's own state is consistent; the landscape checks it
  // when it files the object. Always true for the base object.
  virtual bool CheckIntegrity() const { return true; }
  // A static object is rebuilt when its land square is loaded again.
  bool IsUnloadable() const { return IsStaticObject(); }
  virtual int32_t Unnamed01() const { return 0; }
  // The storage size of the concrete class (memory statistics).
  virtual size_t GetClassSize() const { return sizeof(Object); }
  virtual bool IsKindOf(const ObjectClassToken &token) const;
  // How far (m) the AI considers the object when it looks for it.
  virtual float GetRangeValue() const { return 15.0f; }
  virtual bool UseAlternativeGeometry() const { return false; }
  // The object this one is attached to; plain objects are never attached.
  virtual Object *GetAttachedTo() const { return nullptr; }
  // The object's transform in the world: parent x transform while it is
  // attached, else its own.
  void GetWorldTransform(Matrix4P &out, const Matrix4P &parent) const {
    out = GetAttachedTo() ? parent * _transform : _transform;
  }
  // Whether the object takes part in fire, view and geometry tests of the
  // landscape's collision queries; a destroyed tree or tent blocks nothing.
  virtual bool TakesPartInFireTests() const { return true; }
  virtual bool TakesPartInViewTests() const { return true; }
  virtual bool TakesPartInGeometryTests() const { return HasGeometry(); }
  // The query of the test kind (an IntersectKind); false for IntersectNone.
  bool TakesPartInTests(int kind) const;
  // Whether the object does not block movement (it is light).
  bool DoesNotBlockMovement() const { return IsLight(); }
  // The orientation relative to the object this one is attached to; a plain
  // object, never attached, takes it as its own.
  virtual void SetRelativeOrientation(const Matrix3P &orientation) { SetOrientation(orientation); }
  // Only entities can be attached: reports and releases the argument.
  virtual void AttachTo(Ref<Object> object);
  // Lets a frozen object simulate again; plain objects never freeze.
  virtual void Unfreeze() {}
  virtual void Unnamed02() {}
  virtual bool HasHierParent() const { return false; }
  virtual void SetAnimatedOrientation(const Matrix3P &orientation) {}
  virtual const Matrix3P &GetAnimatedOrientation() const { return M3Identity; }
  virtual Object *GetHierParent() const { return nullptr; }
  virtual Color GetAmbientColor() const { return Color(0.006f, 0.005f, 0.0025f, 1.0f); }
  virtual void Unnamed03() {}
  // The share of the accumulated impulses a motion step applies; vehicles
  // change it when they land.
  virtual float GetImpulseCoefficient() const { return 0.9f; }
  virtual float Unnamed05() const { return 1.0f; }
  virtual float Unnamed06() const { return 1.0f; }
  virtual int32_t Unnamed07() const { return 0; }

  // ---- animation (objectAnimation.cpp) ----
  // The bone matrices of the destruction animation for the locked level;
  // false without a model or a destruction animation.
  virtual bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level);
  // Animates the level into the context: the destruction animation (when
  // not skinned, with the parent's bones) and the keep-height and
  // on-surface vertices of software-animated models.
  virtual void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2);
  virtual void Deanimate(int level, bool skinned) {}
  // The matrix of a skeleton bone of the level after the object's own
  // animations; the identity for an object that animates no bones.
  virtual void AnimateBoneMatrix(Matrix4P &out, int level, int bone) const { out = MIdentity; }
  // The focus distance of the view through the object's optics follows
  // what it aims at; objects without optics have none to follow.
  virtual void UpdateOpticsFocus() {}
  // Whether the object is drawn as a particle sprite (cloudlets and
  // particles).
  virtual bool IsParticle() const { return false; }
  // How a particle's sprite texture is cut into frames; false (out
  // untouched) for objects without one.
  virtual bool GetParticleFrameSource(ParticleFrameSource &out) const { return false; }
  // The particle's animation phase (0..1) and sprite angle.
  virtual float GetParticlePhase() const { return 0.0f; }
  virtual float GetParticleAngle() const { return 0.0f; }

  // ---- bounding figures (objectAnimation.cpp) ----
  // Centre (transform times the level's centre) and radius of a level's
  // sphere, grown for animated levels; the radius.
  virtual float GetLevelSphere(int level, Vector3P &center, float &radius, const Matrix4P &transform,
                               float scale) const;
  // The object's box in model space (two corners), grown for animated
  // models; the radius. Zero without a model.
  virtual float GetBoundingBox(Vector3P (&box)[2]) const;
  // The sphere that stands for the box in occlusion tests; its radius.
  virtual float GetOcclusionSphere(Vector3P &center, const Vector3P (&box)[2]) const;
  virtual ObjectDestroyAnim *GetDestroyAnimation() const { return nullptr; }
  // 2 when the level's shared vertex data cannot be reused (destruction,
  // skinning with bones, keep-height or on-surface vertices), else 0.
  virtual int IsAnimated(int level) const;
  virtual bool IsDestroyAnimated() const;

  // ---- instancing (objectDrawQueries.cpp; the drawing comes with the scene) ----
  // False for an animated level or while hit marks would be drawn at the
  // squared distance; else whether the level can use a vertex buffer.
  virtual bool CanBeInstanced(int level, float distance2, const DrawParameters &pars) const;
  // A model without animation that has shadow-volume levels, for a level
  // that is not animated.
  virtual bool CanBeInstancedShadow(int level) const;
  // A model without flag 0x2 and without software animation.
  virtual bool CanInstanceColor() const;
  virtual bool CanBeInstancedAtAll() const { return _shape != nullptr; }
  // 0 for large models with shadow-volume levels, else 3.
  virtual int GetDrawMode() const;
  virtual int GetShadowDrawMode() const { return 0; }

  // ---- movement ----
  // The landscape moves the object; without a landscape only the frame is
  // set.
  virtual void Move(const Vector3P &position);
  virtual void Move(const Matrix4P &transform);
  virtual const char *Unnamed13() const { return ""; }
  virtual void SetName(RString name) {}
  virtual float Unnamed14() const { return 0.0f; }
  virtual Vector3P GetSpeedCopy() const { return GetSpeed(); }
  virtual const Vector3P &GetSpeed() const { return VZero; }
  virtual bool SelectOwnLights() const { return false; }
  // The view mode of a camera attached to the object, given the world's
  // current mode (0: an outside view); the world's mode here.
  virtual int GetCameraViewMode(int worldViewMode) const { return worldViewMode; }
  virtual bool Unnamed15() const { return false; }
  virtual float Unnamed16() const { return 0.0f; }
  virtual bool HasNoShape() const { return !_shape; }
  virtual bool Unnamed17() const { return true; }
  virtual bool Unnamed18() const { return true; }
  virtual bool Unnamed19() const { return false; }
  virtual float GetViewDensity() const;
  virtual void Unnamed20() {}

  // ---- names ----
  // The localised name of the model's map type; empty without one.
  virtual RString GetDisplayName() const;
  virtual RString GetDisplayNameForSound() const { return GetDisplayName(); }
  // The class word of the model's map type ("obj_tree", ...).
  virtual RString GetTypeName() const;
  virtual bool HasName() const;

  // ---- passes and proxies ----
  virtual int GetPass(int level) const { return PassNum(level); }
  virtual int GetDrawOrder(int level) const { return 0; }
  // The pass of a level by its flags (with the object's own) and colour
  // alpha: 1 alpha-blended on the surface, -3 without alpha, else -2, 0 or
  // 2 for nearly opaque, mostly opaque and translucent; -1 without a level.
  virtual int PassNum(int level) const;
  virtual uint32_t GetSpecialFlags() const;
  virtual uint32_t GetObjectSpecialFlags() const { return 0; }
  virtual bool Unnamed21() const { return false; }
  // 0; reports "Proxy not supported when no type exists - %s" first when
  // the level has proxies.
  virtual int GetProxyCount(int level) const;
  // Reports the same and gives nothing.
  virtual Object *GetProxy(Ref<LODShapeWithShadow> &shape, Shape *&level, int levelIndex, Matrix4P &transform,
                           const Matrix4P &parentTransform, int index) const;
  // Whether the proxy of the index casts a shadow; every one does here.
  virtual bool CastsProxyShadow(int level, int index) const { return true; }
  virtual float GetVisualSize2() const;
  virtual float AdjustLodDensity(float density) const { return density; }
  virtual float Unnamed22() const { return 1.0f; }
  virtual float GetVisualSizeScale() const { return 1.0f; }
  virtual bool Unnamed23() const { return false; }
  // Adds the proxies of the level (animated into the context) to the
  // scene's draw list as children of the entry; nothing for plain objects.
  virtual void DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                           const DrawParameters &dp, SortObject *entry) {}
  virtual bool HasProxies(int level) const { return false; }
  // Whether the levels of the proxies the object draws on the level of its
  // model, placed under the transform, are ready at the squared distance;
  // each one not ready is asked for. Ready for plain objects.
  virtual bool PrepareProxies(int level, const Matrix4P &transform, float distance2) const { return true; }
  virtual bool CanDrawProxies(int a, float x, int b) const { return true; }
  bool CanDrawProxiesDefault() const { return CanDrawProxies(0, 0, 0); }
  virtual bool GetLightFactors(float &a, float &b) const;
  // ---- drawing (objectDraw.cpp) ----
  // One level for a batch of instances (distance2: the smallest squared
  // distance over scale^2 of the batch; coveredArea: its largest covered
  // area): one engine draw for all of them, or one terrain-fitted copy per
  // instance for a level lying on the surface. Nothing for level 127, a
  // count of 0 or a level without vertices.
  virtual void DrawLevelPrimitives(int cb, int level, uint32_t clipFlags, const DrawParameters &dp,
                                   const ObjectInstanceInfo *instances, int count, float distance2,
                                   const LightList &lights, SortObject *entry, float coveredArea);
  // The main draw of one level with the transform: lock, animate, lights,
  // textures, skinning, the level's draw and the hit marks (or, for a level
  // on the surface, its terrain-fitted copy). entry is the draw-list entry
  // (its parent's skeleton drives a proxy); may be null. A level outside
  // the model (127, negative or too high) or a transform of scale 0 draws
  // nothing.
  virtual void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                    float distance2, const Matrix4P &transform, SortObject *entry);
  // The proxies' face counts at the squared distance; 0 without proxies.
  virtual int GetProxyComplexity(int level, const Matrix4P &transform, float distance2) const { return 0; }
  // The level's face count (0 for level 127 or without a model), plus the
  // proxies' complexity when the level is loaded and has proxies.
  virtual int GetComplexity(int level, const Matrix4P &transform) const;
  virtual bool Unnamed24() const { return false; }
  virtual void Unnamed25() {}
  virtual void Unnamed26() {}
  // The shadow volume of one level of the model under the transform.
  virtual void DrawShadow(int cb, LODShape *model, int level, const Matrix4P &transform, SortObject *entry);

  // ---- what the scene's draw list asks ----
  // Above 0: the object may be seen beyond the object view distance.
  virtual float GetFarVisibility() const { return 0.0f; }
  // Whether a near object (within 200 m) is measured to its aiming position.
  virtual bool UseAimingDistance() const { return false; }
  // Whether the object thins out by instance patterns instead of vanishing
  // at once when it grows small.
  virtual bool FadesByInstances() const { return false; }
  // The share of the projected area the object covers on the screen.
  virtual float GetCoverageFactor() const { return 1.0f; }
  // Whether the object is present but not shown (it covers no area).
  virtual bool IsHiddenForDrawing() const { return false; }
  // ---- scene preparation ----
  // The object's own readying before the world prepares the scene around
  // the camera inside it; nothing here.
  virtual void PrepareForDrawing() {}
  // The occluder outline the horizon is raised with: the model's view
  // geometry points (model space) and its occluder edges; false when the
  // model is no occluder.
  virtual bool GetOccluderGeometry(const Vector3P *&points, int &pointCount, const std::pair<int32_t, int32_t> *&edges,
                                   int &edgeCount) const;
  // Whether the model may be handed to instanced drawing by the square walk.
  virtual bool AllowsGroupInstancing() const;
  // A level the object is always drawn at (it casts no shadow then); -1
  // for none.
  virtual int GetDesignatedLevel() const { return -1; }
  // Whether the object adds proxies (DrawProxies) once its level is known.
  virtual bool HasProxiesToAdd() const { return false; }
  // Whether the objects of an instance range that starts with this one must
  // be added one by one.
  virtual bool MustBeDrawnAlone() const { return false; }
  // A simple object nearer than this times the camera's near distance is
  // not drawn.
  virtual float GetNearFactor() const { return 1.0f; }
  // The occluder type the near and interface passes set as draw mode.
  virtual int GetOccluderType() const { return 0; }
  // Whether the passes may hand the object's draws to a job made on the
  // heap (else the job is built in place); both run at once.
  virtual bool CanBeDrawnInJob() const { return true; }
  // Whether the transparent pass may draw the object at reduced quality
  // when it is not among the nearest ones.
  virtual bool IsQualityLimited() const { return false; }
  // Whether the near pass draws the object's shadow volume when the object
  // is shown at the level.
  virtual bool CastsShadowVolume(int level) const { return true; }
  // How the drawing code treats a level for the view: 3 for a level seen
  // from inside (the first-person view), -3 for one seen from outside.
  virtual int GetViewLevelMode(int level) const { return -3; }
  // Whether what drawing the level at the squared distance needs is there;
  // flag: the object is the camera's. Ready here.
  virtual bool PreloadForDrawing(int level, float distance2, bool flag) { return true; }
  // Whether what the first-person view from the object needs is there;
  // ready here.
  virtual bool PreloadFirstPersonView() { return true; }
  // The effects the head-up display draws for the object after the
  // in-game interface (viewer: 0 or 1 for the player's own view); none
  // here.
  virtual void DrawHUDEffects(int viewer) {}
  // The object is destroyed by the killer (may be null) with the overkill
  // and the explosion figures; nothing follows here.
  virtual void Destroy(EntityAI *killer, float overkill, float minExplosion, float maxExplosion) {}

  // ---- model figures ----
  virtual float GetArmor() const;
  virtual float GetInvArmor() const;
  virtual float GetLogArmor() const;
  virtual float GetMass() const;
  virtual float GetInvMass() const;
  // The model's centre of mass in world space.
  virtual Vector3P COMPosition() const;
  virtual Object *Unnamed27() const { return nullptr; }
  virtual const EntityType *GetType() const { return nullptr; }
  virtual int32_t Unnamed28() const { return 4; }
  virtual bool Unnamed29() const { return false; }
  virtual Ref<Object> Unnamed30() const;
  virtual void Unnamed31() {}
  virtual void Unnamed32() {}
  virtual bool Unnamed33() const { return false; }
  // Reports "SetConstantColor not supported on %s".
  virtual void SetConstantColor(const Color &color);
  virtual const Color &GetConstantColor() const;
  virtual void Unnamed34() {}
  // The height by which the object's shadow is lifted off the ground; 0.
  virtual float GetShadowOffset() const { return 0.0f; }
  virtual float GetRadius() const;
  float GetRadiusDefault() const { return GetRadius(); }
  virtual Vector3P GetBoundingCenterWorld() const;
  // The model's aiming centre in world space; without a model reports
  // "No shape object %s tested for aiming position" and gives the position.
  virtual void AimingPosition(Vector3P &out, const WeaponType *weapon) const;
  void AimingPositionDefault(Vector3P &out) const { AimingPosition(out, nullptr); }
  // The second point at which view and fire tests aim (a soldier's head,
  // say); the aiming position here.
  virtual void AimingPosition2(Vector3P &out) const { AimingPosition(out, nullptr); }
  // Where the object looks from, in world space; the aiming position here.
  virtual Vector3P EyePosition() const {
    Vector3P eye;
    AimingPosition(eye, nullptr);
    return eye;
  }
  // Whether the object flies free of the ground (an aircraft or a parachute
  // in flight); false here.
  virtual bool IsAirborne() const { return false; }
  // ---- views from the object, by view index (0 the driver's view) ----
  // The view a camera starts with: heading 0, dive 0 (0.1 for view kinds 2
  // and 3), field of view 0.7; angles wrapped into one turn.
  virtual void GetInitAngles(int view, float &heading, float &dive, float &fov) const;
  // The view kept within the object's limits: the heading wrapped, the dive
  // within +-0.9424778, the field of view within [0.42, 0.85] for view
  // kinds 0 and 2, else [0.01, 1.5].
  virtual void LimitView(int view, float &heading, float &dive, float &fov) const;
  // The size that target records compare with their position error: the
  // bounding radius times the scale here.
  virtual float GetVisibleSize() const { return GetRadius(); }
  // The size the sensor matrix weighs the cost of a view test with: the
  // visible size here (a man scales it by its posture and how hidden it is).
  virtual float VisibleSize() const { return GetVisibleSize(); }
  // The size of the object as the target of a view or fire test: the
  // visible size here.
  virtual float GetTargetSize() const { return GetVisibleSize(); }
  // Whether a line test of the kind (an IntersectKind) aimed at this object
  // passes through the other object (a unit sitting inside it); false here.
  virtual bool IgnoresObject(const Object *other, int kind) const { return false; }
  virtual bool Unnamed36() const { return false; }
  // Half the horizontal diagonal of the geometry level's box.
  virtual float GetGeometryRadiusXZ() const;
  virtual void Unnamed37() {}
  virtual bool Unnamed38() const { return true; }
  virtual float Unnamed39() const { return 0.0f; }
  virtual float Unnamed40() const { return 0.0f; }
  // The radius of GetBoundingBox without the box; 0 without a model.
  virtual float GetCollisionRadius() const;
  // Whether a face of the roadway level (three vertices or more, in world
  // space) overlaps the rectangle [xMin, xMax] x [zMin, zMax] seen from
  // above; false without a roadway level (landscapeRoadway.cpp).
  bool RoadwayOverlapsRect(float xMin, float xMax, float zMin, float zMax) const;

  // ---- collision geometry (objectCollision.cpp, objectContacts.cpp) ----
  // The level that an intersection type tests (0 and 3 the fire geometry,
  // 1 the view geometry, any other the geometry) and its convex
  // components; -1 when the model has none.
  int CollisionLevel(int type, ConvexComponents *&components) const;
  // The level and components of object-to-object tests: the geometry, or
  // the alternative geometry whose components are built for the test
  // (held by `built`) when UseAlternativeGeometry answers true.
  int ContactLevel(ConvexComponents *&components, Ref<ConvexComponents> &built) const;
  // Appends a record for every enabled component of the type's level (and
  // of the proxies) that the segment from -> to crosses.
  virtual void Intersect(CollisionBuffer &results, const Vector3P &from, const Vector3P &to, float radius, int type,
                         int hierLevel = 0);
  // Intersect with the object placed by frame (proxies, moved copies).
  virtual void IntersectWithFrame(const FrameBase &frame, CollisionBuffer &results, const Vector3P &from,
                                  const Vector3P &to, float radius, int type, int hierLevel);
  // The worker: the culls, the component clipping and the proxies.
  virtual void IntersectLine(const FrameBase &frame, CollisionBuffer &results, const Vector3P &from, const Vector3P &to,
                             float radius, int type, const ConvexComponents *components, int level, int hierLevel);
  // Contacts between this object placed by frame and other placed by
  // otherFrame, with the precise or the simple contact generator.
  virtual void IntersectObject(CollisionBuffer &results, Object *other, const FrameBase &frame,
                               const FrameBase &otherFrame, int hierLevel = 0, bool precise = false);
  // The first contact of mover (placed by moverFrame) moving by motion with
  // this object placed by frame: fraction is lowered to the fraction of the
  // motion at the contact and normal receives the contact normal; the
  // result is 0 without a contact, else 1, 2 or 3 as the normal came from
  // a face of the mover, a face of this object or their sum.
  virtual int SweepIntersect(float &fraction, Vector3P &normal, const FrameBase &frame, Object *mover,
                             const FrameBase &moverFrame, const Vector3P &motion);
  // Whether the world point lies in an enabled component of the type's level.
  virtual bool IsPointInside(const Vector3P &point, int type);
  // The special collision levels animated for collision into a context
  // (unlimited distance, not skinned) and back; nothing without the level.
  virtual void AnimateGeometry(AnimationContext &context);
  virtual void DeanimateGeometry();
  virtual void AnimateViewGeometry(AnimationContext &context);
  virtual void DeanimateViewGeometry();
  virtual void AnimateLandContact(AnimationContext &context);
  virtual void DeanimateLandContact();
  // Whether the object takes part in collisions at all; the landscape's
  // contact walk and the men's collision test skip one that answers false.
  virtual bool CanCollide() const { return true; }
  // The walkable surface at a point in the object's model space: how far
  // above the point (in the object's axes) the surface lies that a man may
  // step onto there, -100 where there is none. The object's roadway faces
  // answer (those up to 1.5 m above the point).
  static constexpr float NoWalkableSurface = -100.0f;
  virtual float WalkableSurfaceHeight(const Vector3P &modelPoint);

  // ---- damage and destruction (objectDamage.cpp) ----
  // The total damage capped at 1.
  virtual float GetDamage() const;
  virtual void SetDamage(float damage) { SetDamageValue(damage); }
  // A static map object that another machine destroyed: destroyed here as
  // told, without its effects and without telling the network again. Least
  // form: the total damage becomes 1.
  virtual void SetDestructionState() {
    if (GetTotalDamage() < 1.0f) SetDamageValue(1.0f);
  }
  // Lowers the damage by the amount (a negative amount damages); a total
  // below 0.9 ends the destruction entity; the pose goes back to intact.
  virtual void Repair(float amount);
  // False for a destroyed (flagged) tree or tent: it blocks nothing.
  virtual bool HasGeometry() const { return !IsDestroyedTreeOrTent(); }
  virtual void OnDamaged(EntityAI *killer, float damage, const RString &ammo, bool wasDestroyed) {}
  // "CfgDestroy" >> "TreeHit" for trees and tents, else "BuildingHit".
  virtual void GetDestroySound(SoundPars &pars) const;
  // What destruction does, by the destruction kind (collapse, smoke,
  // effects); then the neighbours are told. The two figures are for
  // overrides.
  virtual void DestroyEffects(EntityAI *killer, float damage, float figureA, float figureB);
  // Total damage at least 1.
  virtual bool IsDestroyed() const { return GetTotalDamage() >= 1.0f; }
  // Whether the body of a dead person counts as important, so that the
  // removal of old bodies over the session's limit never takes it; nothing
  // marks a body yet.
  virtual bool IsImportantBody() const { return false; }
  // Adds a hit of value on a convex component to the hit point that owns
  // it; the share of the hit that passes on to the total (1: no hit points).
  virtual float DamageByComponent(DamageResult &result, int component, float value) { return 1.0f; }
  // Spreads a hit over hit points; the share that reaches the total (1).
  virtual float DistributeHit(DamageResult &result, const Vector3P &position, float value, float radius) {
    return 1.0f;
  }
  // How readily a shell glances off the object (0: never).
  virtual float GetRicochetFactor() const { return 1.0f; }
  // Whether a guided shot of the ammunition may stay locked on the object;
  // plain objects refuse, targets that can be locked answer for themselves.
  virtual bool LockPossible(const AmmoType *ammo) const { return false; }
  // A hit of the owner applied at once on a local object.
  virtual void LocalHit(EntityAI *owner, float amount, const Vector3P &position);
  // Adds a hit of value v and radius b (> 0 range, < 0 size, 0 obsolete)
  // at a model-space position to the result.
  virtual void DirectHit(DamageResult &result, const Vector3P &position, float value, float radius,
                         const RString &ammo, const Vector3P &direction);
  virtual void OnNeighbourDestroyed() {}
  // A hit of amount x by the owner at a model-space position.
  virtual void HitBy(DamageResult &result, EntityAI *owner, float amount, const Vector3P &position);
  // A hit of the strength with the radius at a model-space position from
  // the culprit, recorded into the result for the object to apply.
  virtual void HitBy(DamageResult &result, EntityAI *owner, const Vector3P &position, float strength, float radius);
  // Applies a computed result where the object is local and tells the
  // other machines.
  virtual void DoDamage(DamageResult &result, EntityAI *killer, const RString &ammo);
  virtual void AddDamage(DamageResult &result, EntityAI *killer, const RString &ammo) {
    SetDamageValue(GetTotalDamage() + result.total);
  }
  // Back to intact; a destruction entity is left to finish by itself.
  virtual void RepairAll();
  // The explosive content that feeds the destruction effects; none here.
  virtual float GetExplosives() const { return 0.0f; }
  virtual bool IsLight() const { return GetMass() < 10.0f; }
  // Whether vehicles pass through the object without a contact response
  // (nothing pushes them out of it); plain objects are solid.
  virtual bool IsPassable() const { return false; }
  // Whether path finding goes around the object: every object but a
  // destroyed tree or tent (persons, shots and effects answer their own).
  virtual bool IsPathObstacle() const {
    return !(GetIsDestroyed() && (_destrType == DestructTree || _destrType == DestructTent));
  }
  virtual bool Unnamed41() const { return true; }
  virtual void Unnamed42(Ref<RefCount> argument) {}
  virtual float Unnamed43() const { return 1.0f; }
  virtual float Unnamed44() const { return 1.0f; }
  virtual bool Unnamed45() const { return true; }
  // Brings a static object back to its state after the world was loaded,
  // when a mission starts on the world; nothing in the base.
  virtual void Reset() {}
  virtual void Unnamed47() {}
  // Destroyed, unable to smoke, damaged, or a vehicle id.
  virtual bool MustBeSaved() const;
  // The path queries of a building; null for other objects.
  virtual IPaths *GetIPaths() { return nullptr; }
  // "oid" (saving only), "canSmoke", "isDestroyed", "destroyed",
  // "dammage", "destroyPhase" and "NetworkId". Loading sets the pose of a
  // static object through SetDestroyed and SetDestroyPhase; the second
  // pass hands an object with a network id to the network manager.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- game time ----
  // The game time jumped (a script skipped time); objects that follow the
  // time of day bring themselves up to date. Nothing here.
  virtual void OnTimeSkipped() {}

  // ---- cameras and crew views ----
  // The crew views and cameras of the entities give most of these their
  // meaning; the base answers constants. CameraTestN answer true for any
  // camera type.
  virtual Vector3P GetExternalCameraOffset() const { return Vector3P(0, 2, -20); }
  virtual Matrix4P GetCameraTransformCopy(int cameraKind) const { return GetCameraTransform(cameraKind); }
  virtual float CameraFigureA() const { return 20.0f; }
  // Whether an internal view of the object ends with it (a camera effect
  // inside it terminates once it is gone), and the object's own part of
  // readying that view; plain objects: no, and nothing.
  virtual bool InternalViewEndsWithObject() const { return false; }
  virtual void PrepareInternalView() {}
  virtual float CameraFigureB() const { return 15.0f; }
  virtual float CameraFigureC() const { return 1.0f; }
  virtual Vector3P GetCameraDirection() const { return _transform.Direction(); }
  // Whether the external views may show the object for the camera type;
  // always here.
  virtual bool AllowsExternalView(int cameraType) const { return true; }
  virtual bool CameraTest2(int cameraType) const { return true; }
  virtual bool CameraTest3(int cameraType) const { return true; }
  virtual bool CameraTest4(int cameraType) const { return true; }
  // The field of view a camera object gives the view (the tangent of half
  // of it); asking may turn the camera towards what it aims at.
  virtual float GetCameraFOV() { return 0.7f; }
  // The focus a camera object gives the view: the distance in focus and the
  // blur.
  virtual void GetCameraFocus(float &distance, float &blur) { distance = 1.0f, blur = 0.0f; }
  virtual void Unnamed48() {}
  // The crew views give the angle limits; nothing is written here.
  virtual void GetCameraAngleLimitsA(float &min, float &max) const {}
  virtual void GetCameraAngleLimitsB(float &min, float &max) const {}
  virtual void Unnamed49() {}
  virtual bool CameraTest5(int cameraType) const { return true; }
  // The camera's frame in model space for the camera kind (0 first
  // person, 1 optics, 2 third person, 3 group view); the identity here.
  virtual Matrix4P GetCameraTransform(int cameraKind) const { return MIdentity; }
  // Whether the zoom step of a view from the object leaves the field of
  // view to the continuous axis alone for the camera kind (the group view
  // here), and whether its zoom keys move the zoom level at a rate instead
  // of stepping it (the optics and the group view here).
  virtual bool HasFixedZoom(int cameraKind) const { return cameraKind == 3; }
  virtual bool HasHeldZoom(int cameraKind) const { return cameraKind == 1 || cameraKind == 3; }
  virtual int GetCameraLevel() const { return NoLevel; }
  // The model's view level for the camera type: its first level (no camera
  // types exist before the crew views); 127 without a model.
  virtual int GetCameraViewLevel(int cameraType) const;
  // What the world's camera placement asks of the object it is on; the
  // crew views and cameras of the entities answer them, the base places a
  // plain camera at the object.
  // The field of view (the tangent of half of it) a camera effect attached
  // to the object takes while the effect gives none: the camera's.
  virtual float GetCameraFOVForEffect() { return GetCameraFOV(); }
  // The internal camera for the camera type, given in the frame written to
  // relative (left as it comes when the camera is in world space): here the
  // object's own frame, with the camera at its origin.
  virtual Matrix4P GetInternalCameraTransform(Matrix4P &relative, int cameraType) const {
    relative = GetTransform();
    return MIdentity;
  }
  // The gunner's optics in the object's model space: its origin here.
  virtual Matrix4P GetGunnerCameraTransform() const { return MIdentity; }
  // The external camera's offset (across, up, along its direction) and its
  // direction in world space for the camera type.
  virtual Vector3P GetExternalCameraOffsetFor(int cameraType) const { return GetExternalCameraOffset(); }
  virtual Vector3P GetExternalCameraDirection(int cameraType) const { return GetCameraDirection(); }
  // The point the external camera turns about for the camera type, as the
  // position of a transform in model space: the object's origin here.
  virtual Matrix4P GetExternalCameraPivot(int cameraType) const { return MIdentity; }
  // The scale of the camera offsets for the camera type.
  virtual float GetCameraDistance(int cameraType) const { return 1.0f; }
  // The object steers its camera from input for the camera type; nothing
  // here.
  virtual void SimulateCameraControl(int cameraType, float deltaT) {}
  // Whether the "LookCenter" action may centre the camera of the type.
  virtual bool AllowsCameraCentering(int cameraType) const { return true; }
  virtual bool CameraTest6(int cameraType) const { return true; }
  virtual bool Unnamed50() const { return false; }
  // ---- positions, frame checks and views that entities answer ----
  // A new transform was put in place (init: when the object is set up);
  // nothing here.
  virtual void OnTransformChanged(const Matrix4P &transform, bool init) {}
  // The object was put somewhere from outside; nothing here.
  virtual void OnPositionReset() {}
  // Whether the frame is sound; always here.
  virtual bool CheckPosition() const { return true; }
  // The point the network sends as the object's position: the eye here.
  virtual Vector3P GetNetworkPosition() const { return EyePosition(); }
  // The speed the object is expected to keep: its speed here.
  virtual Vector3P GetPredictedSpeed() const { return GetSpeed(); }
  // The model's centre of mass in world space; the position without one.
  virtual Vector3P GetCentreOfMass() const;
  // The point seen by view tests: the aiming position here.
  virtual Vector3P VisiblePosition() const {
    Vector3P out;
    AimingPosition(out, nullptr);
    return out;
  }
  // The horizontal diagonal of the geometry level's box.
  virtual float GetGroundSize() const { return 2 * GetGeometryRadiusXZ(); }
  // Whether the view of the camera kind (0 first person, 1 optics, 2 third
  // person, 3 group) shows lens flares, the object's own body, is offered
  // at all, and shows the weapon's proxy; all of them here.
  virtual bool ShowsLensFlare(int kind) const { return true; }
  virtual bool ShowsOwnBodyInView(int kind) const { return true; }
  virtual bool IsViewKindAvailable(int kind) const { return true; }
  virtual bool ShowWeaponProxyInView(const WeaponType *weapon, int kind) const { return true; }
  // The direction the first-person view looks along; left as it is here.
  virtual void GetFirstPersonViewDirection(Vector3P &direction) const {}
  // The direction the object looks in, in world space: its direction here.
  virtual Vector3P GetViewDirection() const { return _transform.Direction(); }
  // The model level drawn in the first-person view; none here.
  virtual int GetInsideViewLevel() const { return NoLevel; }
  virtual bool Unnamed51() const { return true; }
  virtual bool Unnamed52() const { return true; }
  virtual bool Unnamed53() const { return true; }
  virtual void Unnamed54() {}
  virtual void Unnamed55() {}

  // ---- frame access and placement (objectPlacement.cpp) ----
  // The world position of one vertex of the level, with the keep-height and
  // on-surface rules of software-animated models (slow: reports each call).
  virtual void AnimatePoint(Vector3P &out, int level, int index) const;
  virtual void Unnamed56() {}
  virtual bool IsMarkedForDelete() const { return false; }
  virtual Matrix4P GetTransform() const { return _transform; }
  using FrameBase::GetInvTransform;
  virtual Matrix4P GetInvTransform() const;
  virtual Vector3P GetSpeedVector() const { return GetSpeed(); }
  virtual Vector3P GetWorldPosition() const { return _transform.Position(); }
  // this transform times the other's.
  virtual void GetRelativeTransform(Matrix4P &out, const Object &other) const;
  // this inverse times the other's transform.
  virtual void GetRelativeInvTransform(Matrix4P &out, const Object &other) const;
  // A placement step of the derived classes; false here.
  virtual bool Unnamed57(Landscape *landscape, Matrix4P &transform) { return false; }
  // Places the frame with Placement; on success the frame is in general
  // mode.
  virtual void PlaceOnSurface(Landscape *landscape);
  // Turns a wanted transform into the one placed on the terrain as the
  // model's "placement" says; true when it changed it.
  virtual bool Placement(Landscape *landscape, Matrix4P &transform);
  // Gives back the unplaced transform and the height above the ground.
  virtual void UndoPlacement(Landscape *landscape, Matrix4P &transform, float &height);
  // Whether the object keeps its height above the terrain on its own, so
  // that the world file reader leaves its stored height alone; false here.
  virtual bool KeepsHeight() const { return false; }
  // The landscape that makes a static object tells it that it belongs
  // there; the base keeps nothing.
  virtual void SetLandscape(Landscape *landscape) {}
  // Placement with the global landscape.
  void PlaceWithCurrentLandscape(Matrix4P &transform);
  // Whether a tank placed on this object's surface sits 1 m below it
  // instead of standing on its contact point; no class of object asks
  // for it yet.
  virtual bool PlacesTanksBelowSurface() const { return false; }
  // The placement adjustment the world file writers apply to a copy of the
  // transform before they store it; no object class adjusts it yet, so the
  // copy stays as it is.
  void AdjustForSave(Matrix4P &transform) const { (void)transform; }
  virtual Vector3P GetInvBoundingCenter() const;
  // Whether the object hands its levels to the engine's preparation
  // itself (PrepareLevelGeometry) instead of the scene's default way.
  virtual bool PreparesLevelGeometry() const { return false; }
  // Hands the level to the engine's general level preparation; sprite-like
  // objects take the engine's sprite path instead. Nothing for a level
  // outside the model or without an engine.
  virtual void PrepareLevelGeometry(int cb, int level);
  // Forwards to the engine's diagnostics.
  virtual void DrawDiagnostics(int a, float b, int c);
  // Extra drawing of the debugging aids (markers added to the scene's
  // diagnostic list); nothing here.
  virtual void DrawDiags() {}

  // ---- identity (not virtual) ----
  int32_t GetId() const { return _id; }
  ObjectId GetObjectIdRaw() const { return _objId; }
  // _id = id, _objId = id + 1; a static object first asserts.
  void SetVehicleId(int32_t id);
  void SetIds(const CreateObjectId &id);
  void SetId(int32_t id) { _id = id; }
  // A different id for a static object first asserts.
  void SetObjectId(const ObjectId &id);
  // A local object moves itself; a remote one would ask the network.
  void MoveTransform(const Matrix4P &transform);
  void MovePosition(const Vector3P &position);

  // ---- references, debug names, persistence ----
  // The identity as "oid" (default 0): the object's own id, or for a
  // vehicle its vehicle id + 1; logs the failed statement and returns its
  // code.
  [[nodiscard]] LSError SaveRef(ParamArchive &ar);
  // The object of a stored "oid" found by the world; null when none.
  static Object *LoadRef(ParamArchive &ar);
  // The link a stored "oid" (default 0) names: for a static map object
  // (a negative id) a link of the id alone, locked once, which the landscape
  // resolves; otherwise the object the world finds. result receives the
  // read's code (the link is then null).
  static SoftLink<Object> LoadRefLink(ParamArchive &ar, LSError &result);
  // The world file's persistence bits: 4 entity, 16 house, 8 forest, 3 any
  // other class that needs saving, 0 otherwise.
  int GetPersistenceClass() const;

  // ---- state ----
  LODShapeWithShadow *GetShape() const { return _shape.GetRef(); }
  // The model's centre of mass; the origin without a model.
  void GetShapeCenter(Vector3P &out) const;
  uint8_t GetObjectType() const { return _type; }
  void SetObjectType(uint8_t type) { _type = type; }
  uint8_t GetDestructType() const { return _destrType; }
  void SetDestructType(uint8_t type) { _destrType = type; }
  uint8_t GetDestroyPhase() const { return _destroyPhase; }
  uint8_t GetFlags() const { return _flags; }
  bool GetCanSmoke() const { return _flags & FlagCanSmoke; }
  void SetCanSmoke(bool canSmoke);
  // The destroyed flag (network and save state), set while the destroy
  // phase is not 0; IsDestroyed asks the damage.
  bool GetIsDestroyed() const { return _flags & FlagIsDestroyed; }
  void SetIsDestroyed(bool destroyed);
  // A fallen tree or a struck tent: it carries no roadway and is hit by
  // no ray or point test.
  bool IsDestroyedTreeOrTent() const {
    return GetIsDestroyed() && (_destrType == DestructTree || _destrType == DestructTent);
  }
  bool GetStatic() const { return _flags & FlagStatic; }
  bool GetSoft() const { return _flags & FlagSoft; }
  void SetSoft(bool soft) { _flags = uint8_t(soft ? _flags | FlagSoft : _flags & ~FlagSoft); }
  // Adds a hit mark in model space; the engine sets how many are kept.
  void AddHitMark(const Vector3P &position, float size);
  const ObjectDamage *GetDamageRecord() const { return _damage.get(); }

  // ---- damage and destruction, not virtual (objectDamage.cpp) ----
  // The raw total damage (may lie above 1); 0 without a record.
  float GetTotalDamage() const;
  // Stores x (a record for x > 0, none otherwise) unless it differs from
  // the capped total by less than 1e-6.
  void SetDamageValue(float x);
  // Sets the damage with the effects of crossing 1 either way.
  void SetDamageWithEffects(float x);
  // Locally SetDamageWithEffects; a remote object's owner is asked.
  void RequestSetDamage(float x);
  void ApplyHit(DamageResult &result, Entity *shot, EntityAI *owner, const Vector3P &position, float value,
                float radius);
  // A hit of value x at a world position (the shot's own size).
  void DirectHitAt(DamageResult &result, Entity *shot, EntityAI *owner, const Vector3P &position, float x);
  // A hit of value x and range r at a world position.
  void IndirectHitAt(DamageResult &result, Entity *shot, EntityAI *owner, const Vector3P &position, float x,
                     float range);
  void ApplyDamageResult(DamageResult &result, EntityAI *killer, const RString &ammo);
  // Moves the destruction pose to phase (0..255).
  void SetDestroyPhase(int phase);
  // The phase of a fraction 0..1 and the destroyed flag; a fraction that is
  // not finite changes nothing.
  void SetDestroyed(float fraction);
  // canSmoke, unless the centre of mass lies below the sea level.
  bool CanSmoke() const;
  // The object's type when it declares destruction effects.
  const EntityType *GetDestructionEffectsType() const;
  Entity *GetDestructionEntity() const;
  void SetDestructionEntity(Entity *entity);
  // Marks the destruction entity for deletion.
  void RemoveDestructionEntity();
  bool HasDestroyTransform() const;
  bool CreateDestructionEffects(EntityAI *killer, bool finish);
  SortObject *GetSortObject() const { return _sortObject; }
  void SetSortObject(SortObject *entry) { _sortObject = entry; }

  // Whether the textures the object adds of its own to the level of its
  // model are ready at the squared distance (the missing ones asked for);
  // ready for objects that add none.
  virtual bool PreloadLevelTextures(int level, float distance2) const { return true; }

  // ---- drawing, not virtual (objectDraw.cpp, objectDraw2D.cpp) ----
  // Requests the level's textures for the squared distance (view levels
  // from distance 0, others from 0.5 m; full detail with flag 0x800000).
  void PrepareTextures(const AnimationContext *context, LODShape *model, float distance2, int level,
                       bool shadowPass);
  // Hands the engine the bone matrices of a skinned draw (mode 4), taken
  // from the entry's cache when stamped this frame, else computed by the
  // animating object; mode 0 when not skinned or none could be made.
  void SetSkinningMatrices(int cb, bool skinned, LODShape *model, int level, SortObject *entry);
  // Whether the bone matrices of the level must be computed for entry (a
  // proxy gets its slot in the owner's arrays on first use): true when the
  // cached count differs or the cache is from another frame.
  bool CacheBoneMatrices(bool needed, int level, SortObject *entry, SortObject *owner);
  // Computes the level's bone matrices with the animator and stores them in
  // the entry's own slot (this object) or in proxy slot proxyIndex, stamped
  // with the current frame.
  void StoreBoneMatrices(LODShape *model, int level, Object *animator, SortObject *entry, int proxyIndex);
  // A shadow job's draw: the volume form draws the shadow volume (not for
  // software-animated models); the projected form is no longer supported.
  void DrawShadowVolume(int cb, LODShape *model, const Matrix4P &transform, int level, bool volume,
                        SortObject *entry);
  // The shadow volumes of a batch of instances of the level in one engine
  // call.
  void DrawInstancedLevel(int cb, LODShape *model, int level, const ObjectInstanceInfo *instances, int count,
                          const DrawParameters &dp);
  // A flat rendering of the level for 2D controls, lit by the main light at
  // half intensity, in the object's constant colour with flag 0x200000.
  void Draw2D(int level);
  // The level of the model mapped onto the viewport in the colour; a level
  // flat in x or y, or without vertices, draws nothing. With a texture
  // frame, an animated texture draws with that frame where it has one.
  void DrawLevel2D(LODShape *model, int level, const Color &color, int textureFrame = -1);
  // The level of the model drawn over the screen as an overlay in the
  // colour (the optics model of a crew seat): the flat 2D rendering.
  void DrawOverlayShape(LODShape *model, int level, const Color &color) { DrawLevel2D(model, level, color); }
  // The level's vertices (points) or face edges (lines), transformed and
  // lit in software in the constant colour.
  void DrawPoints(int cb, int level, uint32_t clipFlags, const Matrix4P &transform);
  void DrawLines(int cb, int level, uint32_t clipFlags, const Matrix4P &transform);
  // The level drawn as one camera-facing sprite of the first section's
  // texture, faded by the object fog.
  void DrawSprite(int cb, int level, uint32_t clipFlags, const Matrix4P &transform);

  // ---- terrain-fitted copies of the levels (the scene's shadow cache) ----
  // The entry of a level; null without one (or for a level outside 0..31).
  RemmemberShadow *GetShadow(int level) const;
  // Stores the entry of a level, making the block on first use and counting
  // a newly filled slot; a null entry clears the slot.
  void SetShadow(int level, RemmemberShadow *entry);
  // Clears the slot of a level; the block goes with its last entry.
  void ClearShadow(int level);
  const ObjectShadowData *GetShadowData() const { return _shadowData.get(); }

protected:
  ObjectDamage &Damage();
  // The marks of the damage record over the level, at most as many as the
  // engine shows, below 1600 m.
  void DrawHitMarks(int cb, const Shape &level, const Matrix4P &transform, float distance2);
  // The registration of a new destruction entity with the network.
  void RegisterDestructionEntity(Entity *entity) const;
  // A collapse entity of the duration, placed here and listed.
  Entity *CreateCollapseEntity(float duration);

  Ref<LODShapeWithShadow> _shape;
  int32_t _id;
  ObjectId _objId;
  uint8_t _type;
  uint8_t _destrType;
  uint8_t _destroyPhase = 0;
  uint8_t _flags = FlagCanSmoke | FlagStatic;
  std::unique_ptr<ObjectDamage> _damage;
  SortObject *_sortObject = nullptr;
  // The scene's terrain-fitted level copies; null while there is none.
  std::unique_ptr<ObjectShadowData> _shadowData;
};

// The token of Entity, the simulated objects, whose class comes with the
// entities.
extern const ObjectClassToken EntityClassToken;
// The token of the shots, whose class comes with the effects and
// projectiles.
extern const ObjectClassToken ShotClassToken;
// The token of Transport, the crewed vehicles, whose class comes with the
// vehicles.
extern const ObjectClassToken TransportClassToken;
// The token of ForestPlain, the forest block objects, whose class comes with
// the landscape's object classes.
extern const ObjectClassToken ForestPlainClassToken;

// The file name of the object's shape; "" without an object or a shape.
RString GetShapeName(const Object *object);

// The landscape's object of a stored "oid", through a locked link; a null
// link when the read fails.
SoftLink<Object> LoadStaticObjectRef(ParamArchive &ar);

// The static object of an id through the global landscape; null without
// a landscape.
Object *GetObjectFromId(const ObjectId &id);
// Whether a static id's land square has its objects available (loading
// them unless onlyIfLoaded); false without a landscape.
bool IsStaticObjectAvailable(const ObjectId &id, bool onlyIfLoaded);
