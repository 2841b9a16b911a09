#pragma once
// A frame that follows a vehicle: the frame of a sound, a mark or a light
// placed on a vehicle keeps its position and direction in the vehicle's
// model space and is moved with the vehicle whenever the world updates the
// frames it registered.
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"

class World;

class AttachedOnVehicle {
public:
  // The frame to move (usually the owner itself), the vehicle and the
  // model-space position and direction (normalised here). Registers with
  // the world.
  AttachedOnVehicle(FrameBase &frame, Object *vehicle, const Vector3P &position, const Vector3P &direction);
  // Unregisters.
  virtual ~AttachedOnVehicle();
  AttachedOnVehicle(const AttachedOnVehicle &) = delete;
  AttachedOnVehicle &operator=(const AttachedOnVehicle &) = delete;

  // Unregisters and lets the vehicle go.
  void Detach();
  // Moves the frame with the vehicle: its position and direction follow the
  // vehicle's world transform, its up the vehicle's up, its scale stays.
  // The world calls it for every frame it holds; a frame with its own
  // placement rule replaces it.
  virtual void UpdatePosition();

  // "Entity" (the vehicle, by reference), "pos" and "dir"; after the
  // second loading pass the frame follows the vehicle.
  [[nodiscard]] LSError Serialize(ParamArchive &ar);

  // A new position and direction (normalised here) in the vehicle's model
  // space; the frame follows at the next update.
  void SetModelPlacement(const Vector3P &position, const Vector3P &direction);
  // Follows another vehicle (none: stays where it is).
  void SetVehicle(Object *vehicle) { _vehicle = SoftLink<Object>(vehicle); }

  Object *GetVehicle() const { return _vehicle.GetLink(); }
  const Vector3P &GetModelPosition() const { return _pos; }
  const Vector3P &GetModelDirection() const { return _dir; }

private:
  FrameBase &_frame;
  SoftLink<Object> _vehicle;
  Vector3P _pos;
  Vector3P _dir;
  // The world it registered with; null when none.
  World *_world = nullptr;
};
