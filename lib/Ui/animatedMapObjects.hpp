#pragma once
// The equipment shown beside the map as animated 3D models: a compass whose
// needle follows the view and whose arrow turns toward the group's target,
// a wrist watch whose hands show the mission's time and whose windows show
// the weekday and the day of the month, and a notepad whose paper follows
// the briefing section. The models animate from an "Animations" class of
// the object's own resource class with the same animation types and
// sources as the world's entities.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/refArray.hpp"
#include "lib/Animation/animationSource.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/controlObjectWithZoom.hpp"

class CHTML;
class Texture;

// What the world draws of a stand-alone object: the object at full opacity.
class IControlObject {
public:
  virtual ~IControlObject() = default;
  virtual void DrawFull() = 0;
};

// A zoomable 3D control object that animates its model. The model's own
// animation holder is used when it has one; otherwise the "Animations"
// class of the object's resource class is loaded into the object's own.
class ControlObjectAnimated : public ControlObjectWithZoom,
                             public LODShapeLoadHandler,
                             public AnimatedType,
                             public Animated {
public:
  // What IsAnimated answers: the level's data is never shared and the
  // object stays out of the world's point animation.
  static constexpr int AnimationKind = 4;

  ControlObjectAnimated(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, bool zoom);
  ~ControlObjectAnimated() override;

  // Without a skeleton the model draws unanimated: "No skeleton for shape
  // %s" and false. Otherwise the bone matrices of the animations on the
  // locked level.
  bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) override;
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override {}
  void Deanimate(int level, bool skinned) override {}
  int IsAnimated(int level) const override { return AnimationKind; }

  // The model becomes skeletal, its skeleton is bound and the animations
  // and their sources are built.
  void LODShapeLoaded(LODShape *shape) override;
  // The animations and sources are dropped and the skeleton released.
  void LODShapeUnloaded(LODShape *shape) override;
  void ShapeLoaded(LODShape *shape, int level) override;
  void ShapeUnloaded(LODShape *shape, int level) override;

  const AnimationHolder &GetAnimations() const { return _animations; }
  const AnimationSourceArray &GetAnimationSources() const { return _sources; }
  // The holder the sources were built for: the model's own, else the
  // object's.
  const AnimationHolder &UsedHolder() const;
  const ParamEntry *GetResourceClass() const { return _resource.GetPointer(); }

protected:
  // Registers the object with its model: the derived objects call it once
  // their own members are ready, so that the loaded levels bind them too.
  void RegisterWithModel();
  void UnregisterFromModel();

  AnimationHolder _animations;
  AnimationSourceArray _sources;
  ParamClassPtr _resource;

private:
  Skeleton *_boundSkeleton = nullptr;
  bool _registered = false;
};

class Compass : public ControlObjectAnimated, public IControlObject {
public:
  // The last arrow step lies this far back at construction, so the first
  // evaluation turns the arrow straight to its target.
  static constexpr int32_t FirstStepAge = 10000;

  Compass(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, bool zoom);
  ~Compass() override;

  // "compassPointer", "compassArrow" and "compassCover" (1.0), then the
  // base's; "time" with "%s - unknown animation source %s" for a name
  // neither knows.
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *type, const char *source) override;

  // Hides the arrow while the camera unit's group has no target.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;

  void LODShapeLoaded(LODShape *shape) override;
  void ShapeLoaded(LODShape *shape, int level) override;
  void ShapeUnloaded(LODShape *shape, int level) override;

  // The view's heading: atan2 (d.x, d.z) of the scene camera's direction.
  float PointerAngle() const;
  // The arrow relative to the view: it turns toward the direction of the
  // camera unit's target at 2 rad/s at most; 0 without a camera unit.
  float ArrowAngle() const;
  float CoverValue() const { return 1.0f; }

  void DrawFull() override { DrawUI(1.0f); }

  const AnimationSection &GetArrowSection() const { return _selectionArrow; }
  float GetArrowAngle() const { return _arrow; }
  const Matrix3P &GetInitialOrientation() const { return _initialOrientation; }

private:
  // The direction (x, z) from the camera unit to its group's target;
  // false when the unit has no group or the group no target.
  static bool TargetDirection(float &dx, float &dz);

  AnimationSection _selectionArrow;
  // The arrow's state changes each time a source reads it.
  mutable float _arrow = 0;
  mutable float _target = 0;
  mutable int32_t _lastStep = -FirstStepAge;
  Matrix3P _initialOrientation;
};

class Watch : public ControlObjectAnimated, public IControlObject {
public:
  Watch(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, bool zoom);
  ~Watch() override;

  // The base's bone matrices, then the date windows; true.
  bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) override;
  // The date windows of the world clock on the level (not for skinning).
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  void Deanimate(int level, bool skinned) override;

  void LODShapeLoaded(LODShape *shape) override;
  void ShapeLoaded(LODShape *shape, int level) override;
  void ShapeUnloaded(LODShape *shape, int level) override;

  void DrawFull() override { DrawUI(1.0f); }

  // The windows: weekday, tens and units of the day of the month.
  const AnimationUV &GetDayWindow() const { return _day; }
  const AnimationUV &GetTensWindow() const { return _date1; }
  const AnimationUV &GetUnitsWindow() const { return _date2; }

private:
  void ShowDate(int level);

  AnimationUV _date1, _date2, _day;
};

// A notepad whose paper texture follows the briefing document's section.
class Notepad : public ControlObjectContainer, public LODShapeLoadHandler, public IControlObject {
public:
  static constexpr int PaperCount = 7;

  Notepad(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~Notepad() override;

  // The paper of the document's section on the level.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  void Deanimate(int level, bool skinned) override {}

  void LODShapeLoaded(LODShape *shape) override;
  void ShapeLoaded(LODShape *shape, int level) override;
  void ShapeUnloaded(LODShape *shape, int level) override;

  void DrawFull() override { DrawUI(1.0f); }

  // The document whose section chooses the paper; not owned.
  void SetDocument(const CHTML *document) { _document = document; }
  // The paper (0 .. 6, "paper1" .. "paper7") of a section index.
  static int PaperOfSection(int section);
  Texture *GetPaper(int index) const { return _papers[index]; }
  const AnimationSection &GetPaperSection() const { return _selectionPaper; }

private:
  AnimationSection _selectionPaper;
  Ref<Texture> _papers[PaperCount];
  const CHTML *_document = nullptr;
  RString _paperSelection;
};

// The stand-alone compass and watch of the world: no parent, idc -1, the
// classes "RscCompass" and "RscWatch", the zoom flag off.
Ref<Compass> CreateCompass();
Ref<Watch> CreateWatch();
