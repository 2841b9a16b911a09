// The zoom step of a view: the field of view the zoom actions ask for, the
// zoom latches of a person, and the bounded approach of the camera's field
// of view; and the field-of-view limits of the camera kind.
#include "lib/Entities/zoom.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int ZmFirstPerson = 0, ZmOptics = 1, ZmThirdPerson = 2, ZmGroup = 3;
// The zoom level changes by this factor per second of a held key, and the
// camera's field of view by at most this factor per second.
constexpr float ZmRate = 8.0f;
// The continuous axis past this selects the widest view in the group view.
constexpr float ZmGroupWide = 0.75f;
// The stepped zoom of the first-person and third-person views.
constexpr float ZmStepIn = 0.25f, ZmStepOut = 4.0f;
// The temporary zoom narrows the optics view towards this.
constexpr float ZmTemporaryOptics = 0.001f;

float ZmLimitForKind(float fov, const Object *viewed, const ViewPars *view, int kind) {
  float heading = 0, dive = 0;
  if (view) view->Limit(heading, dive, fov);
  else if (viewed) viewed->LimitView(kind, heading, dive, fov);
  return fov;
}

// The person a view belongs to; null for another object.
const Person *ZmPerson(const Object *viewed) { return dynamic_cast<const Person *>(viewed); }
Person *ZmPerson(Object *viewed) { return dynamic_cast<Person *>(viewed); }

// A person on foot with a brain, a valid selected weapon and not destroyed.
const MuzzleType *ZmOnFootMuzzle(const Person &person) {
  const AIBrain *brain = person.GetBrain();
  if (!brain || brain->IsInVehicle() || person.IsDamageDestroyed()) return nullptr;
  const WeaponsState &weapons = person.GetWeaponsState();
  const int slot = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
  return slot >= 0 ? weapons.GetSlot(slot)._muzzle.GetRef() : nullptr;
}

bool ZmUnitOnFoot(const Person &person) {
  const AIBrain *brain = person.GetBrain();
  return brain && !brain->IsInVehicle();
}

} // namespace

float GetInitialFieldOfView(const ViewPars *view, const Object *viewed, int cameraKind) {
  float heading = 0, dive = 0, fov = 0;
  if (view) view->GetInitAngles(heading, dive, fov);
  else if (viewed) viewed->GetInitAngles(cameraKind, heading, dive, fov);
  return fov;
}

float LimitFieldOfView(float fov, const Object *viewed, const ViewPars *view) {
  int oldKind = ZmFirstPerson, newKind = ZmFirstPerson;
  float b = 1;
  if (GWorld) {
    oldKind = GWorld->_camTypeOld;
    newKind = GWorld->_camTypeNew;
    b = GWorld->_camTypeTransition;
  }
  if (oldKind != newKind) {
    const Person *person = ZmPerson(viewed);
    auto nearOptics = [](int kind) { return kind == ZmFirstPerson || kind == ZmOptics; };
    const bool both = person && person->CanBlendCameraTypes(oldKind, newKind) && nearOptics(oldKind) &&
                      nearOptics(newKind) && !person->GetOpticsModel(person);
    if (!both) oldKind = newKind = b > 0.5f ? newKind : oldKind;
  }
  if (oldKind == newKind) return ZmLimitForKind(fov, viewed, view, newKind);
  return (1 - b) * ZmLimitForKind(fov, viewed, view, oldKind) + b * ZmLimitForKind(fov, viewed, view, newKind);
}

void Zoom::Update(float deltaT, Object *viewed, const ViewPars *view) {
  Input &input = GInput();
  const int kind = GWorld ? GWorld->GetCameraTypeBlended() : ZmFirstPerson;
  const float f0 = GetInitialFieldOfView(view, viewed, kind);
  auto limit = [&](float fov) { return LimitFieldOfView(fov, viewed, view); };
  // A fresh record (or one of a view without definitions) has no field of
  // view to scale yet.
  if (!(_camFOV > 0)) _camFOV = limit(f0);

  // 1-2. the continuous zoom axis
  const float c = input.GetAction(UAZoomContIn) - input.GetAction(UAZoomContOut);
  float zoomIn = 0, zoomOut = FLT_MAX;
  float fc = f0;
  if (_temporary) {
    fc = GAppModeFlag ? f0 : 0.0f;
  } else if (kind >= ZmFirstPerson && kind <= ZmThirdPerson) {
    if (c < 0) {
      zoomOut = limit(FLT_MAX);
      fc = f0 + (f0 - zoomOut) * c;
    } else {
      zoomIn = limit(0);
      fc = f0 + (zoomIn - f0) * c;
    }
  } else if (kind == ZmGroup) {
    fc = c >= ZmGroupWide ? FLT_MAX : f0;
  }
  fc = limit(fc);

  const bool fixed = viewed ? viewed->HasFixedZoom(kind) : kind == ZmGroup;
  if (!fixed) {
    // 4. the zoom keys
    Person *person = ZmPerson(viewed);
    bool zoomingIn = false, zoomingOut = false;
    const bool held = viewed ? viewed->HasHeldZoom(kind) : kind == ZmOptics || kind == ZmGroup;
    if (held) {
      const float z = input.GetAction(UAZoomOut) - input.GetAction(UAZoomIn);
      if (z != 0) {
        _camFOVLast *= std::pow(ZmRate, z * deltaT);
        zoomingIn = z < 0;
        zoomingOut = z > 0;
      }
      _camFOVLast = limit(_camFOVLast);
      _camFOVWanted = _camFOVLast;
      if (_temporary) fc = ZmTemporaryOptics;
      if (kind == ZmOptics && person && !person->GetOpticsModel(person)) {
        if (const MuzzleType *muzzle = ZmOnFootMuzzle(*person)) {
          if (muzzle->_opticsZoomInit < _camFOVWanted) {
            _camFOVLast = muzzle->_opticsZoomInit;
            _camFOVWanted = muzzle->_opticsZoomMax;
          }
          zoomOut = muzzle->_opticsZoomMax;
        }
      }
    } else {
      float v = f0;
      if (input.IsActionHeld(UAZoomIn)) {
        zoomingIn = true;
        v = ZmStepIn * f0;
      } else if (_temporary) {
        v = ZmStepIn * f0;
      } else if (input.IsActionHeld(UAZoomOut)) {
        zoomingOut = true;
        v = ZmStepOut * f0;
      }
      zoomOut = limit(ZmStepOut * f0);
      _camFOVWanted = limit(v);
    }

    // 5. the zoom latches of a person's own views
    if (person && kind >= ZmFirstPerson && kind <= ZmThirdPerson) {
      const bool latches = !person->GetOpticsModel(person) && ZmUnitOnFoot(*person);
      if (zoomingIn) person->ClearZoomOutToggle();
      if (latches) {
        if (input.GetActionToDo(UAZoomOutToggle)) person->ToggleZoomOut();
        if (person->IsZoomOutToggled()) _camFOVLast = _camFOVWanted = zoomOut;
      }
      if (zoomingOut) person->ClearZoomInToggle();
      if (latches) {
        if (input.GetActionToDo(UAZoomInToggle)) person->ToggleZoomIn();
        if (person->IsZoomInToggled()) _camFOVLast = _camFOVWanted = zoomIn;
      }
    }
  }

  // 7. centring the view resets the zoom level
  if (input.GetActionToDo(UALookCenter)) _camFOVLast = f0;

  // 8. the approach, at most a factor 8 per second either way
  if (f0 > 0 && _camFOV > 0) {
    const float rate = std::pow(ZmRate, deltaT);
    float x = (_camFOVWanted / f0) * fc / _camFOV;
    x = std::clamp(x, 1 / rate, rate);
    _camFOV = limit(_camFOV * x);
  }
  _camFOVWanted = limit(_camFOVWanted);
  _camFOVLast = limit(_camFOVLast);
}
