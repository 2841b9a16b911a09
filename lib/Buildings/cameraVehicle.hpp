#pragma once
// The script camera: it moves, turns and zooms towards what scripts
// committed, or flies by hand with the viewer's free-camera actions, picks
// targets under its cross-hairs and writes its state as script lines.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Buildings/cameraHolder.hpp"

class Texture;

extern const ObjectClassToken CameraVehicleClassToken;

namespace CameraSource {
// Source position of the cameras' assertions.
constexpr const char *File = "Lib/cameraHold";
constexpr int MinFovLine = 612;
constexpr int MaxFovLine = 613;
constexpr const char *MinFovExpression = "_minFov>=0.001 && _minFov<10";
constexpr const char *MaxFovExpression = "_maxFov>=0.001 && _maxFov<10";
} // namespace CameraSource

class CameraVehicle : public CameraHolder {
public:
  // The preload time limit, and how far the camera aims ahead, in metres.
  static constexpr float MaxPreloadSeconds = 30.0f;
  static constexpr float AimAheadDistance = 100000.0f;
  // How far a jump of a committed position must be to count as a cut.
  static constexpr float CutDistance = 5.0f;
  // How far the free camera picks targets, and its least height above the
  // surface.
  static constexpr float PickDistance = 500.0f;
  static constexpr float MinHeightAboveSurface = 0.2f;
  // The name the export gives the camera in its script lines, and the file
  // it appends them to in the local settings folder.
  static constexpr const char *ExportName = "_camera";
  static constexpr const char *ExportFileName = "clipboard.txt";

  // The cross-hairs texture comes from the type's "crossHairs".
  explicit CameraVehicle(EntityType *type);

  size_t GetClassSize() const override { return sizeof(CameraVehicle); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  // ---- Object ----
  bool HasNoShape() const override { return true; }
  bool Unnamed17() const override { return false; }
  bool Unnamed18() const override { return false; }
  float CameraFigureA() const override { return 0; }
  // Takes the aim point (remembered when there is one), turns the camera to
  // look at it and fits the fov to 10 m at its distance within the current
  // range; answers the current fov.
  float GetCameraFOV() override;
  // The current blur and focus distance; a negative distance is the
  // world's view-ray distance towards the aim point.
  void GetCameraFocus(float &distance, float &blur) override;

  // ---- Entity ----
  void Simulate(float deltaT, SimulationImportance precision) override;
  bool PrepareSimulation() override { return true; }

  // ---- CameraHolder ----
  // "inertia on" and "inertia off", else the base's commands.
  void Command(const char *text) override;
  void Commit(float seconds) override;
  void CommitPrepared(float seconds) override;
  void Preload(float seconds) override;
  bool IsCommitted() const override;
  bool IsPreloaded() const override { return _preloaded; }

  // ---- the camera's own ----
  // The current target becomes the point AimAheadDistance along the view
  // without object, the previous one is cleared, the aim point remembered.
  virtual void AimAhead();
  // The point the camera looks at now: the current target in manual mode,
  // else the blend of the previous and current targets during their
  // transition.
  Vector3P GetTargetInView() const;
  // In manual mode with the cross-hairs shown: the target's marker and the
  // cross-hairs texture, in screen pixels of the global engine.
  void DrawCrossHairs();
  // Writes the camera's state as script lines to the clipboard file in the
  // local settings folder and onto the clipboard; the text written.
  RString Export();

  // ---- state ----
  bool GetInertia() const { return _inertia; }
  void SetInertia(bool inertia) { _inertia = inertia; }
  bool GetCrossHairsShown() const { return _crossHairs; }
  float GetFov() const { return _fov; }
  void SetFovValue(float fov) { _fov = fov; }
  float GetMinFov() const { return _minFov; }
  float GetMaxFov() const { return _maxFov; }
  float GetFocusDistance() const { return _focusDistance; }
  float GetFocusBlur() const { return _focusBlur; }
  float GetCommitAcceleration() const { return _commitAcceleration; }
  float GetCommitAccelerationTime() const { return _commitAccelerationTime; }
  const Vector3P &GetDestination() const { return _destination; }
  int32_t GetPositionEnd() const { return _positionEnd; }
  int32_t GetCommittedUntil() const { return _committedUntil; }
  int32_t GetPreloadEnd() const { return _preloadEnd; }
  const CameraTarget &GetCurrentTarget() const { return _currentTarget; }
  const CameraTarget &GetPreviousTarget() const { return _previousTarget; }
  const Vector3P &GetAimPoint() const { return _aimPoint; }
  Texture *GetCrossHairsTexture() const { return _crossHairsTexture; }

protected:
  // The steps of Simulate.
  void SimulatePreload();
  void SimulateCommitted(float deltaT);
  void SimulateManual(float deltaT);
  // The nearest entity the view ray hits within PickDistance, else the
  // ground point it meets, becomes the current target.
  void PickTarget();

  Vector3P _destination{0, 0, 0};
  int32_t _positionEnd = CameraTime::Largest;
  int32_t _commitStart = CameraTime::SmallestButOne;
  float _commitAcceleration = 0.001f;
  float _commitAccelerationTime = 0;
  bool _inertia = false;

  CameraTarget _previousTarget, _currentTarget;
  int32_t _targetStart = CameraTime::SmallestButOne;
  int32_t _targetEnd = CameraTime::Largest;

  float _fovMinTarget = -1, _fovMaxTarget = -1;
  int32_t _fovRangeEnd = CameraTime::Largest;
  float _minFov = 0.7f, _maxFov = 0.7f;
  float _fov = 0.7f;

  float _focusDistanceTarget = -1, _focusBlurTarget = 1;
  int32_t _focusEnd = CameraTime::Largest;
  float _focusDistance = -1, _focusBlur = 1;

  int32_t _committedUntil = CameraTime::SmallestButOne;

  Vector3P _preloadPosition{0, 0, 0};
  Vector3P _preloadDirection{0, 0, 1};
  float _preloadFov = 1;
  int32_t _preloadEnd = CameraTime::SmallestButOne;
  bool _preloaded = true;

  bool _crossHairs = true;
  Ref<Texture> _crossHairsTexture;
  Vector3P _aimPoint{0, 0, 0};
};

// Builds the camera of a type for the creators' "camera" row.
Ref<Object> CreateCameraVehicle(EntityType *type, bool fullCreate);
