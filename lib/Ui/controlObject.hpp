#pragma once
// A control drawn as a 3D object in front of the camera (a model the user
// turns and clicks), in its least form: its control interface with the type
// and identifier, and what the container asks of it (the interface step
// before drawing, drawing, its depth and whether it is drawn before its
// model is ready). It is a world object, so script values hold it by a soft
// link.
#include <cstdint>

#include "lib/Objects/object.hpp"
#include "lib/Ui/uiDisplays.hpp"

class ControlObject : public Object {
public:
  ControlObject(LODShapeWithShadow *shape, int32_t type, int32_t idc)
      : Object(shape, CreateObjectId{}), _interface(this, type, idc) {}
  // What the object answers as a control.
  IControl *GetInterface() { return &_interface; }
  const IControl *GetInterface() const { return &_interface; }
  // The container that owns the object; null for none.
  void SetParent(ControlsContainer *parent) { _interface.SetParent(parent); }

  // The interface step before each draw (animations, zoom); nothing here.
  virtual void UpdateUI() {}
  // Draws the object with the alpha; nothing here.
  virtual void DrawUI(float alpha) {}
  // The distance in front of the camera the container sorts by (near
  // first).
  float GetDepth() const { return GetPosition().Z(); }
  // Whether the object is drawn also before its model is ready.
  bool GetWaitForLoad() const { return _waitForLoad; }
  void SetWaitForLoad(bool wait) { _waitForLoad = wait; }

private:
  class Interface : public IControl {
  public:
    Interface(ControlObject *owner, int32_t type, int32_t idc) : IControl(nullptr, idc), _owner(owner), _type(type) {}
    int32_t AddRef() const override { return _owner->AddRef(); }
    int32_t Release() const override { return _owner->Release(); }
    GameValue CreateGameValue() override { return ControlObjectScriptValue(_owner); }
    int32_t GetType() const override { return _type; }
    int32_t GetStyle() const override { return 0; }
    // The ray test against the model comes with the 3D controls; no point
    // is inside yet.
    bool IsInside(float x, float y) const override { return false; }
    void Move(float dx, float dy) override {}
    ControlObject *GetControlObject() const override { return _owner; }

  private:
    ControlObject *_owner;
    int32_t _type;
  };
  Interface _interface;
  bool _waitForLoad = true;
};
