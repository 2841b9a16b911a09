#pragma once
// A control drawn as a 3D object in front of the camera: a model inside a
// display, drawn in front of the 2D background and behind the 2D controls,
// that acts as a control. The cursor hits it on its real geometry, a left
// drag moves it in camera space so that the grabbed point stays under the
// cursor at its depth, and the container sorts the objects by depth. It is a
// world object, so script values hold it by a soft link.
//
// Camera space: the camera sits at the origin looking down +z, x to the
// right, y up. A UI point (0..1 over the engine's UI area) and a depth map
// to it through the UI area and the fields of view of the engine.
#include <cstdint>
#include <memory>

#include "El/Math/math3dP.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/uiDisplays.hpp"

class ParamEntry;

// The one depth factor of the interface: a camera depth d stands for the
// class depth d x UIDepthFactor.
constexpr float UIDepthFactor = 0.5f;

// The camera-space point at depth z under the UI point (x, y).
Vector3P ScreenToCamera(float x, float y, float z);
// The UI point of a camera-space point, with its depth times UIDepthFactor
// as the third component; the zero vector for a point at or behind the
// camera (z <= 0).
Vector3P CameraToScreen(const Vector3P &point);

class ControlObject : public Object {
public:
  static constexpr int32_t TypeNumber = 80;
  // The special flag the zoom objects add to their model's level flags.
  static constexpr uint32_t ExtraSpecialFlag = 0x80000000u;
  // What the hit test passes to the intersection: a plain segment against
  // the geometry level.
  static constexpr int HitGeometry = 2;
  // The segment of the hit test ends at this camera depth.
  static constexpr float HitDepth = 4.0f;

  // An object on the model (or none) with no resource class.
  ControlObject(LODShapeWithShadow *shape, int32_t type, int32_t idc);
  // The object of its resource class: "model" from the shape bank, the
  // place from "position" (or "x", "y", "z"), the orientation from
  // "direction" and "up", "scale" times the height of the UI area, and
  // "waitForLoad" (true when absent); the control keys of the class.
  ControlObject(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, int32_t type = TypeNumber);

  // What the object answers as a control.
  IControl *GetInterface() { return _interface.get(); }
  const IControl *GetInterface() const { return _interface.get(); }
  // The container that owns the object; null for none.
  void SetParent(ControlsContainer *parent) { _interface->SetParent(parent); }

  // The place a resource class gives: the array arrayName [x, y, z] as the
  // camera-space point (x, y, 2z); else the numbers xName, yName, zName as
  // the UI point (x, y) at the camera depth 2z.
  static Vector3P ReadPosition(const ParamEntry &cls, const char *arrayName, const char *xName, const char *yName,
                               const char *zName);

  // ---- the slots of the object family ----
  // The interface step before each draw; nothing here.
  virtual void UpdateUI() {}
  // Draws level 0 of the model faded by alpha; nothing without a model or
  // when the engine cannot draw now.
  virtual void DrawUI(float alpha);
  // The control operations the interface hands to the object.
  virtual bool IsInside(float x, float y) const;
  virtual bool IsReadyToDraw() const;
  virtual void OnLButtonDown(float x, float y);
  virtual void OnLButtonUp(float x, float y);
  virtual void OnLButtonDblClick(float x, float y) {}
  virtual void OnMouseMove(float x, float y, bool active);

  uint32_t GetObjectSpecialFlags() const override { return _extraSpecialFlag ? ExtraSpecialFlag : 0; }

  // The distance in front of the camera the container sorts by (near
  // first).
  float GetDepth() const { return GetPosition().Z(); }
  // Whether the object is drawn also before its model is ready.
  bool GetWaitForLoad() const { return _waitForLoad; }
  void SetWaitForLoad(bool wait) { _waitForLoad = wait; }
  // The resting place in camera space.
  const Vector3P &GetControlPosition() const { return _position; }
  // Where the last hit struck the model, in model coordinates.
  const Vector3P &GetGrabPoint() const { return _grabPoint; }
  // The grab point turned by the orientation when the drag started.
  const Vector3P &GetAnchorOffset() const { return _anchorOffset; }
  bool IsDragging() const { return _moving; }
  bool HasExtraSpecialFlag() const { return _extraSpecialFlag; }

protected:
  // The drag step: the place under the cursor that keeps the grabbed point
  // at its depth, reported as "ObjectMoved" and to the container; answers
  // the new place.
  Vector3P DragTo(float x, float y, const Vector3P &from);
  void SetExtraSpecialFlag(bool on) { _extraSpecialFlag = on; }

  Vector3P _position{0, 0, 0};
  // Written by the hit test, which the container asks through a const slot.
  mutable Vector3P _grabPoint{0, 0, 0};
  Vector3P _anchorOffset{0, 0, 0};
  bool _moving = false;
  bool _waitForLoad = true;
  bool _extraSpecialFlag = false;

protected:
  // The control face of the object: hands the operations to the object.
  // Objects that answer more operations as a control give their own.
  class Interface : public IControl {
  public:
    Interface(ControlObject *owner, int32_t type, int32_t idc) : IControl(nullptr, idc), _owner(owner), _type(type) {}
    int32_t AddRef() const override { return _owner->AddRef(); }
    int32_t Release() const override { return _owner->Release(); }
    GameValue CreateGameValue() override { return ControlObjectScriptValue(_owner); }
    int32_t GetType() const override { return _type; }
    int32_t GetStyle() const override { return 0; }
    bool IsInside(float x, float y) const override { return _owner->IsInside(x, y); }
    // Moving a display does not move its objects.
    void Move(float dx, float dy) override {}
    void OnLButtonDown(float x, float y) override { _owner->OnLButtonDown(x, y); }
    void OnLButtonUp(float x, float y) override { _owner->OnLButtonUp(x, y); }
    void OnLButtonDblClick(float x, float y) override { _owner->OnLButtonDblClick(x, y); }
    // Replaces the enter and exit tracking: moves over an object fire no
    // "MouseEnter" or "MouseExit".
    void OnMouseMove(float x, float y, bool active) override { _owner->OnMouseMove(x, y, active); }
    bool IsReadyToDraw() const override { return _owner->IsReadyToDraw(); }
    ControlObject *GetControlObject() const override { return _owner; }

  private:
    ControlObject *_owner;
    int32_t _type;
  };

  // The object with a control face of its own.
  ControlObject(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, std::unique_ptr<Interface> face);

  IControl &Face() { return *_interface; }
  const IControl &Face() const { return *_interface; }

private:
  std::unique_ptr<Interface> _interface;
};
