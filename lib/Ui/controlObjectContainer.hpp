#pragma once
// A zoomable 3D control object whose model carries ordinary 2D controls on
// flat rectangles of its surface, the areas (a notepad whose pages hold
// buttons and texts). The controls draw onto the model through a 3D
// viewport that follows the model's animation, and the cursor is mapped
// from the screen into an area's own coordinates, so the controls get mouse
// and keyboard input as if they lay in a display. The animated variant adds
// an opening and closing skeletal animation (a book that opens), optionally
// with the zoom flight.
//
// Area coordinates: u runs from 0 at the left edge to 1 at the right edge;
// v runs down from 0 at the top edge in units of 0.75 x the length of the
// right edge, so a 4:3 area spans 0..1 in both, like the UI area. The
// usable height is vmax = |down edge| / (0.75 |right edge|).
//
// An area's corners are the memory-level points named by its selection
// followed by " TL", " TR" and " BL"; a missing point counts as the zero
// vector. The corners are read again from the animated model on every draw.
#include <cstdint>
#include <memory>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/controlObjectWithZoom.hpp"
#include "lib/Ui/uiControls.hpp"

class AnimationRT;
class ParamEntry;

class ControlObjectContainer : public ControlObjectWithZoom {
public:
  static constexpr int32_t TypeNumber = 82;

  // An area of the surface: corners in model space of the memory level.
  struct Area {
    RString selection;
    Vector3P topLeft{0, 0, 0};
    Vector3P right{0, 0, 0};
    Vector3P down{0, 0, 0};
    AutoArray<Ref<Control>> controls;
  };
  // An (area, control) pair; (-1, -1) for none.
  struct Pair {
    int area = -1;
    int control = -1;
    bool operator==(const Pair &) const = default;
  };

  // The zoom object of its class (extra special flag on), then the areas
  // of the class "Areas": every subclass with "selection", its controls
  // from its class "Controls" (made by the display's factory). The default
  // control gets the focus when the object's focus can be default.
  ControlObjectContainer(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~ControlObjectContainer() override;

  // ---- areas ----
  int AreaCount() const { return _areas.Size(); }
  const Area &GetArea(int index) const { return _areas[index]; }
  // Adds an area with its corners (model space) and no controls; its index.
  int AddArea(const RString &selection, const Vector3P &topLeft, const Vector3P &topRight,
              const Vector3P &bottomLeft);
  // Appends a control to an area; its index there.
  int AddAreaControl(int area, Control *control);
  // Where the view ray through the UI point (x, y) meets the area's plane,
  // in area coordinates, and the area's usable height. False when the ray
  // runs parallel to the area (or the area has no extent): no hit.
  bool AreaCoordinates(int area, float x, float y, float &u, float &v, float &vmax) const;
  // The visible, enabled control under the UI point; areas and controls in
  // class order, the first hit wins.
  Pair FindControlAt(float x, float y) const;
  // The control of the pair; null when either index is out of range.
  Control *GetAreaControl(const Pair &pair) const;

  // ---- focus ----
  // Moves the focus to the pair: the old control's KillFocus may refuse
  // it; the new one gets "SetFocus", SetFocus and the container is told.
  void SetFocusedControl(const Pair &pair, bool asDefault);
  // The next (previous) visible, enabled control, through the areas in
  // order; false after the last (first): no wrap.
  bool FocusNextControl();
  bool FocusPreviousControl();
  const Pair &GetFocusedPair() const { return _focused; }
  const Pair &GetDefaultPair() const { return _default; }
  const Pair &GetLeftButtonPair() const { return _leftButton; }
  const Pair &GetRightButtonPair() const { return _rightButton; }
  const Pair &GetHoveredPair() const { return _hovered; }

  // ---- drawing ----
  // The model, then the controls of every area on a 3D viewport laid on
  // the area's animated corners.
  void DrawUI(float alpha) override;

protected:
  // The control face of the container: the operations reach the areas.
  class SurfaceInterface;
  friend class SurfaceInterface;

  ControlObjectContainer(ControlsContainer *parent, int32_t idc, const ParamEntry &cls,
                         std::unique_ptr<Interface> face);

  // The corners of the area in camera space: T (the frame applied), R and
  // Dn (the orientation applied).
  void CameraCorners(const Area &area, Vector3P &t, Vector3P &r, Vector3P &dn) const;

  // ---- the face's operations ----
  bool SurfaceIsEnabled() const;
  bool SurfaceCanBeDefault() const;
  IControl *SurfaceGetFocused(bool reset);
  IControl *SurfaceGetDefault(bool reset);
  bool SurfaceSetFocus(int kind, bool asDefault);
  template <class Match> bool SurfaceFocusCtrl(Match match);
  IControl *SurfaceGetCtrl(int32_t idc);
  IControl *SurfaceGetCtrlAt(float x, float y);
  void SurfaceDrawTooltip(float x, float y);
  IControl *SurfaceGetShortcutCtrl(int32_t key);
  bool SurfaceKeyDown(int32_t key);
  template <class Operation> bool ToFocusedControl(ControlEvent event, float value, Operation operation);
  void SurfaceLButtonDown(float x, float y);
  void SurfaceLButtonUp(float x, float y);
  void SurfaceLButtonClick(float x, float y);
  void SurfaceLButtonDblClick(float x, float y);
  void SurfaceRButtonDown(float x, float y);
  void SurfaceRButtonUp(float x, float y);
  void SurfaceRButtonClick(float x, float y);
  void SurfaceMouse(float x, float y, bool active, bool hold);
  void SurfaceMouseZChanged(float dz);
  // Fires the mouse button event at the pair's control and runs the
  // operation on it, both in its own area's coordinates.
  void ButtonToControl(const Pair &pair, ControlEvent event, float button, float x, float y,
                       void (IControl::*operation)(float, float));

  AutoArray<Area> _areas;
  Pair _focused, _default, _leftButton, _rightButton, _hovered;

private:
  void LoadAreas(const ParamEntry &cls);
  // Whether some control of some area is visible, enabled and (when asked)
  // can be default.
  bool AnyUsableControl(bool canBeDefault) const;
  // The first non-null answer of the controls of all areas in order.
  template <class Ask> IControl *FirstAnswer(Ask ask);
};

class ControlObjectContainerAnim : public ControlObjectContainer, public LODShapeLoadHandler {
public:
  // The container of its class, the model re-centred, then "animSpeed"
  // (phases per second), "animation" (".rtm" when the name has no
  // extension; on the model's skeleton), "autoZoom", and "autoOpen" (start
  // opening from phase 0) or "animPhase" (the phase to rest at).
  ControlObjectContainerAnim(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~ControlObjectContainerAnim() override;

  // Starts opening from the current phase; nothing while opening. With
  // autoZoom the object also flies to the front. An object of no positive
  // speed is open at once.
  void Open();
  // Starts closing from the current phase; nothing while closing. With
  // autoZoom the object also flies to the back. An object of no positive
  // speed is closed at once. Fully closed, the container is told.
  void Close();

  // Advances the phase and poses the level at it.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  void Deanimate(int level, bool skinned) override {}

  float GetPhase() const { return _phase; }
  bool IsOpening() const { return _opening; }
  bool IsClosing() const { return _closing; }
  bool IsAutoZoom() const { return _autoZoom; }
  float GetAnimSpeed() const { return _animSpeed; }
  const AnimationRT *GetAnimation() const { return _animation.GetRef(); }

private:
  // Fully closed: the phase rests at 0 and the container hears of it.
  void Closed();

  bool _opening = false;
  bool _closing = false;
  bool _autoZoom = false;
  int32_t _animStart = 0;
  Ref<AnimationRT> _animation;
  float _phase = 0;
  float _animSpeed = 1;
  float _duration = 1;
};

// The animation file name of a class entry: the name, with ".rtm" added
// when it has no extension.
RString CocAnimationFile(const RString &name);

// The animated object of the idc in the container (its control's object);
// null when the idc names none or another kind.
ControlObjectContainerAnim *GetAnimatedObject(const ControlsContainer &container, int32_t idc);
