#pragma once
// Triggers: invisible entities that watch an area of the map. Every step
// (0.5 s) a trigger lists who of a chosen kind is inside its area (or whom
// a side's AI knows to be inside), evaluates its script condition over that
// list and, after a countdown drawn at random or derived from the forces in
// the area, activates: it runs its statement, plays its effects and releases
// or switches the waypoints synchronised with it. When the condition fails
// a repeating trigger deactivates and may activate again. Main thread only.
#include <cstdint>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/dynSound.hpp"
#include "lib/Buildings/soundObject.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Mission/arcadeTemplate.hpp"

class EntityAI;

namespace DetectorSource {
// Source position of the trigger's checks and assertions.
constexpr const char *File = "Lib/detector";
constexpr int ActivationLine = 362;
constexpr const char *ActivationMessage = "Activation";
constexpr int CreateLine = 1139;
constexpr int UpdateLine = 1175;
constexpr const char *CreateExpression = "dynamic_cast<NetworkMessageCreateDetector *>(ctx.GetNetworkMessage())";
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateDetector *>(ctx.GetNetworkMessage())";
} // namespace DetectorSource

// The creation message of a trigger (68): the entity's creation items,
// then the trigger's.
class NetworkMessageCreateDetector : public NetworkMessageCreateVehicle {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  float a = 50, b = 50;
  float sinAngle = 0, cosAngle = 1;
  bool rectangular = false;
  int32_t activationBy = 0;
  int32_t activationType = 0;
  bool repeating = false;
  float timeoutMin = 50, timeoutMid = 50, timeoutMax = 50;
  bool interruptable = false;
  int32_t action = 0;
  int32_t assignedStatic = -1;
  int32_t assignedVehicle = -1;
  RString text;
  RString expCond{"this"};
  RString expActiv;
  RString expDesactiv;
  AutoArray<int> synchronizations;
  NetworkNestedMessage effects{NMTEffects, nullptr};

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTCreateDetector; }
};

// The update message of a trigger (69): the entity's update items, then
// "assignedGroup".
class NetworkMessageUpdateDetector : public NetworkMessageUpdateVehicle {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  NetworkId assignedGroup;

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTUpdateDetector; }
};

extern const ObjectClassToken DetectorClassToken;

// One of the trigger's script texts with its code compiled in the world's
// mission namespace.
struct DetectorScript {
  RString text;
  GameInstructionList code;
  bool compiled = false;
  // Compiles the text; code that does not compile is kept empty.
  void Compile();
};

// Whether the result of an effects condition plays the effects: true; an
// object that is the person or vehicle of the camera's unit; an array
// holding one.
bool ArcadeEffectsApply(const GameValue &value);
// The environmental sound of the effects ("CfgEnvSounds"), when named.
void PlayArcadeEnvSound(const ArcadeEffects &effects);
// The music of the effects ("$NONE$" none, "$STOP$" stops it), then its
// title, which replaces the world's title effect.
void PlayArcadeMusicAndTitle(const ArcadeEffects &effects);

class Detector : public Entity {
public:
  static constexpr float SimulationStep = 0.5f;
  // Below this largest timeout a trigger activates as soon as its condition
  // holds.
  static constexpr float ImmediateTimeout = 0.1f;
  // Target records older than this many seconds, or fainter than
  // MinFreshness, are not counted.
  static constexpr float MaxTargetAge = 100.0f, MinFreshness = 0.1f;
  // A shot this recent of an enemy in the area keeps a side from holding it.
  static constexpr float RecentShotSeconds = 10.0f;

  Detector(EntityType *type, LODShapeWithShadow *shape, const CreateObjectId &id);
  ~Detector() override;

  // ---- entity slots ----
  size_t GetClassSize() const override { return sizeof(Detector); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // Takes the trigger out of the world's triggers, then marks it deleted.
  void Remove() override;
  bool HasNoShape() const override { return true; }
  // A trigger never waits for object lists.
  bool PrepareSimulation() override { return true; }
  // The countdown's end, the scan, the sounds' steps, then the entity's
  // step.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The entity's state, then the trigger's keys.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  GameVarSpace *GetVars() { return &_vars; }
  GameVarSpace *GetVarSpace() override { return &_vars; }

  // ---- setters ----
  void SetArea(float a, float b, float angleDegrees, bool rectangular);
  void SetActivation(ArcadeSensorActivation by, ArcadeSensorActivationType type, bool repeating);
  void SetTimeout(float min, float mid, float max, bool interruptable);
  void SetAction(ArcadeSensorType action) { _action = action; }
  void SetText(const RString &text) { _text = text; }
  void SetStatements(const RString &condition, const RString &activation, const RString &deactivation);
  void AttachVehicle(Object *vehicle);
  void AssignStatic(const ObjectId &id);
  void AssignVehicle(int index);
  void AssignGroup(AIGroup *group);
  void InitFromTemplate(const ArcadeSensorInfo &info);
  AutoArray<int> &Synchronizations() { return _synchronizations; }
  ArcadeEffects &Effects() { return _effects; }

  // ---- queries ----
  float GetA() const { return _a; }
  float GetB() const { return _b; }
  float GetFocus() const { return _focus; }
  float GetSinAngle() const { return _sinAngle; }
  float GetCosAngle() const { return _cosAngle; }
  bool IsRectangular() const { return _rectangular; }
  ArcadeSensorActivation GetActivationBy() const { return _activationBy; }
  ArcadeSensorActivationType GetActivationType() const { return _activationType; }
  bool IsRepeating() const { return _repeating; }
  bool IsInterruptable() const { return _interruptable; }
  float GetTimeoutMin() const { return _timeoutMin; }
  float GetTimeoutMid() const { return _timeoutMid; }
  float GetTimeoutMax() const { return _timeoutMax; }
  ArcadeSensorType GetAction() const { return _action; }
  const RString &GetText() const { return _text; }
  const RString &GetCondition() const { return _cond.text; }
  const RString &GetActivationStatement() const { return _activ.text; }
  const RString &GetDeactivationStatement() const { return _desactiv.text; }
  AIGroup *GetAssignedGroup() const { return _assignedGroup.GetLink(); }
  const ObjectId &GetAssignedStatic() const { return _assignedStatic; }
  int GetAssignedVehicleIndex() const { return _assignedVehicle; }
  // The vehicle of "VEHICLE" (in the world's vehicle table); null for other
  // kinds and indices outside the table.
  Object *GetAssignedVehicle() const;
  bool IsActive() const { return _active; }
  bool IsCountdownActive() const { return _activeCountdown; }
  Time GetCountdown() const { return _countdown; }
  int GetListCount() const;
  const GameValue &GetList() const { return _thisList; }
  DynSoundObject *GetDynSound() const { return _dynSound.GetRef(); }
  SoundObject *GetSound() const { return _sound.GetRef(); }
  SoundObject *GetVoice() const { return _voice.GetRef(); }
  Object *GetVoiceSpeaker() const { return _voiceSpeaker.GetLink(); }

  // ---- area ----
  // The area of one scan: the centre, the two points and what the tests
  // of every point share.
  struct Area {
    Vector3P c, p1, p2, d, e;
    float d2 = 0, e2 = 0, twoA = 0;
    // The squared horizontal distance from the centre beyond which no
    // point is inside (with a margin for rounding).
    float reach2 = 0;
    bool rectangular = false;
    // A cheap test that answers false only for points outside.
    bool MayContain(const Vector3P &point) const {
      const float dx = point.X() - c.X(), dz = point.Z() - c.Z();
      return dx * dx + dz * dz <= reach2;
    }
    bool Contains(const Vector3P &point) const;
  };
  // The two points of the area test from the current position: the ends
  // of the half axes of a rectangle, the foci of an ellipse.
  void GetAreaPoints(Vector3P &p1, Vector3P &p2) const;
  Area MakeArea(const Vector3P &p1, const Vector3P &p2) const;
  bool IsInside(const Vector3P &point, const Vector3P &p1, const Vector3P &p2) const;
  // False for a null or destroyed object; else the area test at the
  // object's world position (a moved-out entity at its parent's place).
  bool IsObjectInside(Object *object, const Vector3P &p1, const Vector3P &p2) const;
  // Whether the centre knows the object fresh enough inside the area.
  bool IsDetectedInside(const AICenter *center, Object *object, const Vector3P &p1, const Vector3P &p2) const;

  // ---- activation ----
  // The radio channels' activation: the condition with "this" true; then
  // the activation with the first listed object as the speaker.
  void ActivateByRadio();
  // The activation another machine made (by radio) and passed on: active
  // runs it here as ActivateByRadio does; a received deactivation ends an
  // active trigger's activation.
  void Activate(bool active);
  void OnActivate(Object *speaker);
  void OnDeactivate();

  // ---- network ----
  // Creation 68, update 69, position 67, damage 215.
  int32_t GetNMType(int32_t messageClass) const override;
  int32_t TransferMsg(NetworkMessageContext &context) override;
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The trigger of a creation message, listed among the world's triggers;
  // null when the message makes something else.
  static Ref<Entity> CreateObject(NetworkMessageContext &context);

  // ---- the scan, for its owner's tests and benchmarks ----
  // One scan; false when the step ended early (nothing after it runs).
  // result is the presence result before the condition.
  bool Scan(bool &result, float &friendly, float &enemy);

  // The side test of the presence kinds ("EAST" to "LOGIC" their side,
  // "ANY" and the "SEIZED" kinds every side); any other kind reports
  // "Activation" and does not match.
  bool TestSide(int side) const;
  // The countdown of the "SEIZED" kinds from the friendly and enemy
  // forces: the minimum without enemies, the maximum at F = 1.5 E, falling
  // towards the minimum as F grows.
  float SeizedDelay(float friendly, float enemy) const;

private:
  bool TestEntitySide(const EntityAI *entity) const;
  AICenter *DetectingCenter() const;
  void AddToList(Object *object);
  bool ObjectInside(Object *object, const Area &area) const;
  bool DetectedInside(const AICenter *center, Object *object, const Area &area) const;
  bool IsListed(const Object *object) const;
  void ListPresent(const Area &area, bool anySide);
  void ListDetected(const AICenter *center, const Area &area, bool anySide);
  bool ScanSeized(int side, const Area &area, float &friendly, float &enemy);
  bool ScanVehicle(Object *vehicle, const Area &area, bool &result);
  bool ScanGroup(const Area &area, bool &result);
  bool ScanMembers(const Area &area, bool &result);
  bool EvaluateCondition(bool value);
  void Transitions(bool result, float friendly, float enemy);
  Object *FirstListedObject();
  bool EffectsApply(const GameValue &value) const;
  void PlayEffects(Object *speaker);
  void SetSynchronizationsBlocking(bool blocking);
  void SwitchSynchronizations();
  void UpdateFocus();
  [[nodiscard]] LSError SerializeAssignedGroup(ParamArchive &ar);

  float _a = 50, _b = 50;
  float _focus = 0;
  float _sinAngle = 0, _cosAngle = 1;
  bool _rectangular = false;
  ArcadeSensorActivation _activationBy = ASANone;
  ArcadeSensorActivationType _activationType = ASATPresent;
  PermanentLink<AIGroup> _assignedGroup;
  ObjectId _assignedStatic;
  int32_t _assignedVehicle = -1;
  bool _repeating = true;
  bool _interruptable = true;
  float _timeoutMin = 0, _timeoutMid = 0, _timeoutMax = 0;
  ArcadeSensorType _action = ASTNone;
  RString _text;
  DetectorScript _cond, _activ, _desactiv;
  AutoArray<int> _synchronizations;
  ArcadeEffects _effects;
  Time _countdown;
  bool _active = false;
  bool _activeCountdown = false;
  GameValue _thisList;
  Ref<DynSoundObject> _dynSound;
  Ref<SoundObject> _sound;
  Ref<SoundObject> _voice;
  SoftLink<Object> _voiceSpeaker;
  GameVarSpace _vars;
};

// The trigger of an object; null for any other object.
Detector *AsDetector(Object *object);
