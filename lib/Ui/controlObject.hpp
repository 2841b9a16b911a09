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
      : Object(shape, CreateObjectId{}), _interface(type, idc) {}
  // What the object answers as a control.
  IControl *GetInterface() { return &_interface; }
  const IControl *GetInterface() const { return &_interface; }

private:
  class Interface : public IControl {
  public:
    Interface(int32_t type, int32_t idc) : _type(type), _idc(idc) {}
    int32_t GetType() const override { return _type; }
    int32_t GetIDC() const override { return _idc; }

  private:
    int32_t _type;
    int32_t _idc;
  };
  Interface _interface;
};
