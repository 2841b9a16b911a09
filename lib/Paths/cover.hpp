#pragma once
// The cover a unit's route leads to: the object that gives it, the chosen
// cover point of an operative field, and the shared description of the
// cover situation the movement code reads while the unit takes cover.
#include <cfloat>
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"

// The kinds of cover (saved by name).
enum CoverType {
  CoverNone = 0, CoverRightCornerHigh, CoverRightCornerMiddle, CoverRightCornerLow, CoverLeftCornerHigh,
  CoverLeftCornerMiddle, CoverLeftCornerLow, CoverEdgeMiddle, CoverEdgeLow, CoverWall, NCoverTypes
};
extern const EnumNameEntry CoverTypeNames[];

// A cover point of an operative field: where, facing which way (FLT_MAX:
// no cover), in which cell, of which kind and at what penalty.
struct OperCoverPoint {
  Vector3P _pos{0, 0, 0};
  float _heading = FLT_MAX;
  uint8_t _x = 0;
  uint8_t _z = 0;
  uint8_t _type = CoverNone;
  uint8_t _penalty = 0;

  OperCoverPoint() = default;
  OperCoverPoint(const Vector3P &pos, int type, int penalty, float heading, int x, int z)
      : _pos(pos), _heading(heading), _x(uint8_t(x)), _z(uint8_t(z)), _type(uint8_t(type)),
        _penalty(uint8_t(penalty)) {}
};

// The shared description of a cover: its kind, where the unit stands, the
// cover's frame, the free room to the left, right and back, and where the
// unit enters it.
class CoverVars : public RefCount, public SerializeClass {
public:
  CoverVars() = default;
  // A new counted object with the same members.
  CoverVars(const CoverVars &other)
      : RefCount(), SerializeClass(other), _type(other._type), _pos(other._pos), _coverPos(other._coverPos),
        _areaFreeLeft(other._areaFreeLeft), _areaFreeRight(other._areaFreeRight),
        _areaFreeBack(other._areaFreeBack), _entry(other._entry) {}
  CoverVars &operator=(const CoverVars &) = delete;

  // "pos", "coverPos", "areaFreeLeft", "areaFreeRight", "areaFreeBack",
  // "type", "entry"; defaults are not written and load when missing. A type
  // outside the table loads as CoverNone with a report line.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // Made by the archive when a saved payload is loaded.
  static CoverVars *CreateObject(ParamArchive &ar) { return new CoverVars; }

  int _type = CoverNone;
  Vector3P _pos{0, 0, 0};
  Matrix4P _coverPos = MZero;
  float _areaFreeLeft = 0.0f;
  float _areaFreeRight = 0.0f;
  float _areaFreeBack = 0.0f;
  Vector3P _entry{0, 0, 0};
};

// The cover record: a default one stands for no cover. Copies re-link the
// object and share the payload.
struct CoverInfo {
  SoftLink<Object> _object;
  OperCoverPoint _oper;
  Ref<CoverVars> _payload;
};
