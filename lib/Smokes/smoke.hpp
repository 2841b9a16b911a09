#pragma once
// The short-lived, drawn-only effect entities: Smoke plays its model's
// animated texture while it fades in, stays and fades out, then deletes
// itself; Slop lies on the ground at a fixed frame, grows to its size and
// fades out at the end of a long life; Cloudlet is one sprite puff of a
// cloud that rises or sinks, drifts under friction, grows and takes its
// colour from a colour table of its cloudlet type. The opacity shown is the
// alpha of the object's constant colour. Smokes and slops are saved with the
// entity; cloudlets are never saved.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Shape/vertexDeclarations.hpp"

class CloudletTTable;

extern const ObjectClassToken SmokeClassToken;
extern const ObjectClassToken SlopClassToken;

namespace SmokeModuleSource {
// The statement texts the saved state reports when a transfer fails.
constexpr const char *BaseStatement = "base::Serialize(ar)";
constexpr const char *AnimationStatement = "ar.Serialize(\"animation\", _animation, 1)";
constexpr const char *AnimationSpeedStatement = "ar.Serialize(\"animationSpeed\", _animationSpeed, 1)";
constexpr const char *TimeToLiveStatement = "ar.Serialize(\"timeToLive\", _timeToLive, 1)";
constexpr const char *FirstLoopStatement = "ar.Serialize(\"firstLoop\", _firstLoop, 1)";
constexpr const char *InvisibleStatement = "ar.Serialize(\"invisible\", _invisible, 1)";
constexpr const char *AlphaStatement = "ar.Serialize(\"alpha\", _alpha, 1)";
constexpr const char *FadeValueStatement = "ar.Serialize(\"fadeValue\", _fadeValue, 1)";
constexpr const char *FadeInStatement = "ar.Serialize(\"fadeIn\", _fadeIn, 1)";
constexpr const char *FadeInTimeStatement = "ar.Serialize(\"fadeInTime\", _fadeInTime, 1)";
constexpr const char *FadeOutStatement = "ar.Serialize(\"fadeOut\", _fadeOut, 1)";
constexpr const char *FadeOutTimeStatement = "ar.Serialize(\"fadeOutTime\", _fadeOutTime, 1)";
// Where the sprite preparation asserts the level's vertex layout.
constexpr const char *CloudletFile = "Lib/cloudlet";
constexpr int SpriteLayoutLine = 505;
constexpr const char *SpriteLayoutExpression = "sMesh.GetVertexDeclaration() == VD_Tex0";
} // namespace SmokeModuleSource

class Smoke : public Entity {
public:
  // The object kind of smokes (a temporary vehicle), the flag of a
  // section whose texture is animated, the rate of an unset fade and the
  // step length.
  static constexpr uint8_t SmokeObjectKind = TypeTempVehicle;
  static constexpr uint32_t AnimatedTextureFlag = 65536;
  static constexpr float UnsetFadeRate = 1000.0f;
  static constexpr float LoadedUnsetFadeRate = 1e9f;
  static constexpr float SmokeStep = 0.2f;
  // The animation speed of a period that is not positive: the first loop
  // ends at the first step.
  static constexpr float InstantAnimationSpeed = 100000.0f;
  // The phase is capped here before its fraction is kept.
  static constexpr float MaxAnimation = 1000.0f;

  // Made with the id -1, fully opaque but showing nothing until its first
  // step; the first step time is randomised within the 0.2 s step.
  Smoke(LODShapeWithShadow *shape, EntityType *type, float animationPeriod, float timeToLive);
  ~Smoke() override;

  // Copies the level's sections into the context; a first section with an
  // animated texture shows the frame of the phase.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  // Every level is animated every frame.
  int IsAnimated(int level) const override { return 2; }
  bool IsDestroyAnimated() const override { return true; }
  bool HasNoShape() const override { return _invisible || !_shape; }
  // The entity's keys, then the eleven smoke keys; loading recomputes the
  // two fade rates.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // Phase, fade and opacity.
  void Simulate(float deltaT, SimulationImportance precision) override;
  void FadeOutWithin(float seconds) override;
  // A smoke never waits for the land around it.
  bool PrepareSimulation() override { return true; }

  // Duration and time still to run, rate 1/t (0 when t is not positive).
  void SetFadeIn(float seconds);
  void SetFadeOut(float seconds);
  void SetFadeInOut(float fadeIn, float fadeOut) {
    SetFadeIn(fadeIn);
    SetFadeOut(fadeOut);
  }
  void SetTimeToLive(float seconds) { _timeToLive = seconds; }
  void SetAlpha(float alpha) { _alpha = alpha; }

  float GetAnimation() const { return _animation; }
  float GetAnimationSpeed() const { return _animationSpeed; }
  float GetTimeToLive() const { return _timeToLive; }
  bool IsFirstLoop() const { return _firstLoop; }
  bool IsInvisible() const { return _invisible; }
  float GetAlpha() const { return _alpha; }
  float GetFadeValue() const { return _fadeValue; }
  float GetFadeIn() const { return _fadeIn; }
  float GetFadeInTime() const { return _fadeInTime; }
  float GetFadeInRate() const { return _invFadeIn; }
  float GetFadeOut() const { return _fadeOut; }
  float GetFadeOutTime() const { return _fadeOutTime; }
  float GetFadeOutRate() const { return _invFadeOut; }

  // The frame of an animated texture of `frames` frames that a phase shows:
  // floor(phase x frames) wrapped into 0..frames-1; frame 0 for a phase
  // that is not finite.
  static int AnimationFrame(float phase, int frames);

protected:
  // Step 2 and 3 of the smoke's step, shared by its kinds: the fade of the
  // current stage (deleting the smoke once it has run out) and the alpha.
  void SimulateFade(float deltaT);

  // The fields of the step start on a cache line: thousands of cloudlets
  // step in turn, and with the cloudlet's own fields they fill two lines.
  alignas(64) float _animation = 0;
  float _animationSpeed;
  float _timeToLive;
  bool _firstLoop = true;
  bool _invisible = false;
  float _alpha = 1;
  float _fadeValue = 0;
  float _fadeIn = 0;
  float _fadeInTime = 0;
  float _invFadeIn = UnsetFadeRate;
  float _fadeOut = 0;
  float _fadeOutTime = 0;
  float _invFadeOut = UnsetFadeRate;
};

class Slop : public Smoke {
public:
  // The smallest scale a growing slop shows.
  static constexpr float MinScale = 0.1f;

  // Lives `life` seconds: full view for three quarters, the last quarter
  // fading out; it grows over the first 11 %.
  Slop(LODShapeWithShadow *shape, EntityType *type, const Matrix4P &frame, float life, float size);
  ~Slop() override;

  bool IsKindOf(const ObjectClassToken &token) const override;
  // A slop is placed by its transform only.
  int IsAnimated(int level) const override { return 0; }
  bool IsDestroyAnimated() const override { return false; }
  bool Unnamed17() const override { return false; }
  bool Unnamed18() const override { return false; }
  void Simulate(float deltaT, SimulationImportance precision) override;
  bool PrepareSimulation() override { return true; }

  // The size and the time it grows to it (rate 0 when not positive).
  void SetSize(float growTime, float size);
  float GetSize() const { return _size; }
  float GetGrowFactor() const { return _growFactor; }
  float GetGrowTime() const { return _growTime; }
  const Matrix4P &GetFrame() const { return _frame; }

private:
  float _size = 1;
  float _growFactor = 0;
  float _growTime = 0;
  float _invGrowTime = 0;
  Matrix4P _frame;
};

class Cloudlet final : public Smoke {
public:
  // The special flags every cloudlet's model gets.
  static constexpr uint32_t CloudletShapeFlags = 0x2A0100;

  // Made with the world's cloudlet type.
  Cloudlet(LODShapeWithShadow *shape, float animationPeriod, float timeToLive);
  ~Cloudlet() override;

  bool IsParticle() const override { return true; }
  // One instance of the level through the object's primitive drawing.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;
  float GetRadius() const override { return 0.5f * _scale; }
  // Cloudlets are not saved.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }
  bool PreparesLevelGeometry() const override { return true; }
  // The engine's sprite path; a level in another vertex layout is asserted.
  void PrepareLevelGeometry(int cb, int level) override;
  void Simulate(float deltaT, SimulationImportance precision) override;
  bool PrepareSimulation() override { return true; }
  // Constant answers to object and entity queries: a level-of-detail
  // factor of 10, drawn instanced, two camera tests and the entity-state
  // query false, and always distance class 1.
  float Unnamed22() const override { return 10.0f; }
  bool CanBeInstanced(int level, float distance2, const DrawParameters &pars) const override { return true; }
  bool Unnamed17() const override { return false; }
  bool Unnamed18() const override { return false; }
  bool EntitySlot22() const override { return false; }
  int GetMaxUpdatePrecision() const override { return 1; }
  int GetMinUpdatePrecision() const override { return 1; }

  // The grow-up time and the full size (rate 0 when the time is not
  // positive).
  void SetSize(float growTime, float size);
  void SetRise(float acceleration, float minSpeed, float maxSpeed) {
    _riseAcceleration = acceleration;
    _minRiseSpeed = minSpeed;
    _maxRiseSpeed = maxSpeed;
  }
  void SetFriction(float frictionX, float frictionZ) {
    _frictionX = frictionX;
    _frictionZ = frictionZ;
  }
  void SetColor(const Color &color) { _color = color; }
  // The start time in the table, the table time per second and the table
  // (held by a counted reference; may be null).
  void SetTimeTable(float time, float rate, CloudletTTable *table);

  float GetSize() const { return _size; }
  float GetGrowFactor() const { return _growFactor; }
  float GetGrowTime() const { return _growTime; }
  float GetRiseAcceleration() const { return _riseAcceleration; }
  float GetMinRiseSpeed() const { return _minRiseSpeed; }
  float GetMaxRiseSpeed() const { return _maxRiseSpeed; }
  float GetFrictionX() const { return _frictionX; }
  float GetFrictionZ() const { return _frictionZ; }
  float GetTableTime() const { return _tableTime; }
  float GetTableRate() const { return _tableRate; }
  CloudletTTable *GetTable() const { return _table; }
  const Color &GetColor() const { return _color; }

private:
  float _size = 1;
  float _growFactor = 0;
  float _growTime = 0;
  float _invGrowTime = 1;
  float _riseAcceleration = -0.8f;
  float _minRiseSpeed = 0;
  float _maxRiseSpeed = 5;
  float _frictionX = 0, _frictionZ = 0;
  float _tableTime = 0;
  float _tableRate = 0;
  Ref<CloudletTTable> _table;
  Color _color{1, 1, 1, 1};
};

// The creators of the rows "smoke" (period 0.5 s, time to live 0) and
// "slop" (life 180 s, size 1) of the non-AI entity table.
Ref<Object> CreateSmoke(EntityType *type, bool fullCreate);
Ref<Object> CreateSlop(EntityType *type, bool fullCreate);
