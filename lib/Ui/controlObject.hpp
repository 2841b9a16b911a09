#pragma once
// A control drawn as a 3D object in front of the camera (a model the user
// turns and clicks), in its least form: its control interface with the type
// and identifier. It is a world object, so script values hold it by a soft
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
  void SetParent(ControlsContainer *parent) { _interface.parent = parent; }

private:
  class Interface : public IControl {
  public:
    Interface(ControlObject *owner, int32_t type, int32_t idc) : _owner(owner), _type(type), _idc(idc) {}
    int32_t GetType() const override { return _type; }
    int32_t GetIDC() const override { return _idc; }
    ControlsContainer *GetParent() const override { return parent; }
    ControlObject *GetControlObject() const override { return _owner; }
    ControlsContainer *parent = nullptr;

  private:
    ControlObject *_owner;
    int32_t _type;
    int32_t _idc;
  };
  Interface _interface;
};
