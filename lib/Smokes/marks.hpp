#pragma once
// Marks that moving bodies leave on the ground. A footstep mark is a decal
// entity under a soldier's foot that fades out and deletes itself. A track
// descriptor is one wheel's or track's record of a vehicle, set up from the
// vehicle's configuration and model; the vehicles hand it their frame every
// step, but no track piece is ever laid, so the descriptors keep the state
// they were set up with.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Entities/entity.hpp"

class LODShape;
class LODShapeWithShadow;
class ParamEntry;
class Texture;

extern const ObjectClassToken MarkClassToken;

// A footstep mark: the scene's "footStepL" or "footStepR" model drawn as a
// decal in a constant colour whose opacity falls to 0 over the lifetime.
class Mark : public Entity {
public:
  // Special flags the mark's model gets on itself and on every level, the
  // special value of every face section of every level and of the model's
  // face hints, and the mark's step length in seconds.
  static constexpr uint32_t ModelFlags = 0x280132;
  static constexpr uint32_t SectionSpecial = 0xC90013F;
  static constexpr float StepLength = 0.5f;

  // The internal type "#mark", taken from the type bank on first use and
  // held from then on.
  static EntityType *MarkType();

  // A mark of the model with the starting opacity, fading to nothing over
  // lifetime seconds; a lifetime that is not above 0 ends the mark on its
  // first step. Prepares the shared model for decal drawing and applies the
  // colour. The creator places the mark and lists it in the world.
  Mark(LODShapeWithShadow *shape, float alpha, float lifetime);
  size_t GetClassSize() const override { return sizeof(Mark); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  float GetAlpha() const { return _alpha; }
  float GetFadeRate() const { return _fadeRate; }
  // The opacity byte of an alpha: alpha x 255 - 0.5 to the nearest
  // integer (halves to the even neighbour), within 0..255.
  static int OpacityByte(float alpha);

  // With the scene's "shadowQuality" at 0 or below the opacity drops to 0
  // at once; then it falls by the fade rate over deltaT, and at 0 (or
  // below) it stays 0 and the mark is marked for deletion. The colour
  // follows.
  void Simulate(float deltaT, SimulationImportance precision) override;

  // Constant answers of the object: the two hooks run on a locked level
  // (animate, deanimate) do nothing, the level's animation class is 0, the
  // two per-level instancing tests are false (each mark has its own
  // colour), the passes are 1 (GetPass) and 2 (PassNum), the size factor
  // is 0.02; a mark is never saved and always ready to step.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override {}
  void Deanimate(int level, bool skinned) override {}
  int IsAnimated(int level) const override { return 0; }
  bool CanBeInstanced(int level, float distance2, const DrawParameters &pars) const override { return false; }
  bool CanBeInstancedShadow(int level) const override { return false; }
  int GetPass(int level) const override { return 1; }
  int PassNum(int level) const override { return 2; }
  float Unnamed22() const override { return 0.02f; }
  bool MustBeSaved() const override { return false; }
  bool PrepareSimulation() override { return true; }

private:
  // The constant colour: white with the opacity byte of the alpha.
  void ApplyColor();

  float _alpha;
  float _fadeRate;
};

// One track or wheel of a vehicle.
class TrackDraw : public RefCount {
public:
  TrackDraw();
  TrackDraw(const TrackDraw &other);
  TrackDraw &operator=(const TrackDraw &other);
  ~TrackDraw() override;

  // Sets the two model-space edge points, the texture and the alpha, and
  // makes the descriptor valid.
  void Init(const Vector3P &rightPoint, const Vector3P &leftPoint, Texture *texture, float alpha);

  int32_t HasPreviousPositions() const { return _hasPrevious; }
  const Vector3P &PreviousRight() const { return _previous[0]; }
  const Vector3P &PreviousLeft() const { return _previous[1]; }
  float GetLength() const { return _length; }
  Object *GetPiece() const { return _piece; }
  bool IsValid() const { return _valid; }
  const Vector3P &RightPoint() const { return _right; }
  const Vector3P &LeftPoint() const { return _left; }
  Texture *GetTexture() const { return _texture; }
  float GetAlpha() const { return _alpha; }

private:
  int32_t _hasPrevious = 0;
  // The last world positions of the two edges.
  Vector3P _previous[2] = {Vector3P(0, 0, 0), Vector3P(0, 0, 0)};
  // The length laid so far, in metres.
  float _length = 0;
  // The piece being laid; none is ever made.
  Ref<Object> _piece;
  bool _valid = false;
  Vector3P _right{0, 0, 0};
  Vector3P _left{0, 0, 0};
  Ref<Texture> _texture;
  float _alpha = 0;
};

// The two tracks of a tank or a motorcycle.
class TrackDrawPair {
public:
  // "alphaTracks" and "textureTrackWheel" of the vehicle's class: the
  // texture is the core texture "textureTrackFour" with the wheel key,
  // else "textureTrack". Each track is set up when the model's memory
  // level has the point "memoryPointTrack<n>L" names (its left point; the
  // right one is "memoryPointTrack<n>R"'s); otherwise it stays invalid.
  void Init(const LODShape &model, const ParamEntry &cls);
  // Called with the vehicle's world frame every step: lays no piece and
  // changes nothing.
  void Update(const Matrix4P &frame, bool force) {}

  const TrackDraw &Track1() const { return _track1; }
  const TrackDraw &Track2() const { return _track2; }
  // The midpoints of each track's two contact points (model space).
  Vector3P LeftMid() const { return (_track1.RightPoint() + _track1.LeftPoint()) * 0.5f; }
  Vector3P RightMid() const { return (_track2.RightPoint() + _track2.LeftPoint()) * 0.5f; }
  Object *GetPiece() const { return _piece; }

private:
  Ref<Object> _piece;
  TrackDraw _track1;
  TrackDraw _track2;
};

// The four wheels of a car.
class TrackDrawQuad {
public:
  enum Wheel { FrontLeft, FrontRight, BackLeft, BackRight, WheelCount };
  // "alphaTracks" of the vehicle's class and the core texture
  // "textureTrackFour" for every wheel; a wheel is set up when the model's
  // memory level has the first point of its pair ("memoryPointTrackFLL" /
  // "...FLR", "...FRL" / "...FRR", "...BLL" / "...BLR", "...BRL" / "...BRR"):
  // the first names the left point, the second the right one.
  void Init(const LODShape &model, const ParamEntry &cls);
  void Update(const Matrix4P &frame, bool force) {}

  const TrackDraw &GetWheel(Wheel wheel) const { return _wheels[wheel]; }
  Object *GetPiece() const { return _piece; }
  Object *GetSecondPiece() const { return _secondPiece; }

private:
  Ref<Object> _piece;
  Ref<Object> _secondPiece;
  TrackDraw _wheels[WheelCount];
};
