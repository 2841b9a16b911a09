// Whole-model loading: the binary form first, else the editable containers
// read level by level, post-processed, then the model-wide settings from the
// named properties and the model configuration.
#include <cstring>
#include <memory>
#include <string>

#include "El/QStream/qbank.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/modelConfig.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Animation/rtAnimation.hpp"

namespace {

constexpr const char *LoadSource = "lib/Shape/shapeLoad";
constexpr int LineVeryOld = 1240;
// The largest version the editable reader accepts. The message prints version / 256 and version %
// 256, so 511 is 1.255, while 512 is refused and shown as 2.00.
constexpr int MaxEditableVersion = 0x1FF;
constexpr size_t MaxNameLength = 1024;

// A property given as text; its value is the leading decimal integer.
bool Given(const RString &text) { return text.GetLength() > 0; }
// Absent text and text without leading digits both give 0, and "12abc" gives 12. Where absent must
// differ from 0, callers test Given first.
int Int(const RString &text) { return Given(text) ? int(std::strtol(text.Data(), nullptr, 10)) : 0; }
bool Is(const RString &text, const char *value) { return Given(text) && strcmp(text.Data(), value) == 0; }

bool IsThroughShader(int32_t ps) {
  return ps == PSNormalMapThrough || ps == PSNormalMapSpecularThrough || ps == PSNormalMapThroughSimple ||
         ps == PSNormalMapSpecularThroughSimple || ps == PSTree || ps == PSTreePRT;
}

} // namespace

// The load result is dropped, so a caller has to look at the levels to notice a failure. The
// default constructor runs first, which leaves the members set even when no file opens.
LODShape::LODShape(const char *name, bool reversed, const ShapeLoadParams &params) : LODShape() {
  (void)LoadFile(name, reversed, params);
}

LODShape::LODShape(QIStream &in, const char *name, bool reversed, const ShapeLoadParams &params,
                   Skeleton *skeleton)
    : LODShape() {
  (void)Load(in, name, reversed, params, skeleton);
}

// A name that cannot be opened leaves the object without new levels, whereas a failure inside Load
// leaves one empty level.
bool LODShape::LoadFile(const char *name, bool reversed, const ShapeLoadParams &params) {
  if (strlen(name) >= MaxNameLength + 1) {
    ShowWarningMessage("Name '%s' too long.", name);
    return false;
  }
  std::string lower(name, std::min(strlen(name), MaxNameLength - 1));
  for (char &c : lower) c = AsciiLower(c);
  // An empty name (a configuration that names no model, such as a world
  // without cloud models) names no file: a model without levels, nothing
  // reported.
  if (lower.empty()) {
    _name = RString(lower.c_str());
    return false;
  }
  QIFStreamB in;
  in.AutoOpen(lower.c_str());
  if (in.Failed()) {
    _name = RString(lower.c_str());
    ShowErrorMessageLevel(1, "Cannot open object %s", lower.c_str());
    return false;
  }
  return Load(in, lower.c_str(), reversed, params, nullptr);
}

bool LODShape::Load(QIStream &in, const char *name, bool reversed) {
  return Load(in, name, reversed, ShapeLoadParams{}, nullptr);
}

// The common end of a failed Load. The count is zeroed before AddShape so that the empty shape
// becomes level 0, and _loading is cleared because the normal end of Load is not reached.
void LODShape::LeaveOneEmptyLevel() {
  for (int i = 0; i < _nLods; ++i) _lods[i].Free();
  _nLods = 0;
  _loading = false;
  AddShape(new Shape, 0);
}

bool LODShape::Load(QIStream &in, const char *name, bool reversed, const ShapeLoadParams &params,
                    Skeleton *skeleton) {
  _name = RString(name);
  _unreadableConfig = RString();
  ReportStackItem report(_name); // names the model in every report while loading
  // Kept across Reset, so that flags set before loading still apply to the new content.
  uint32_t keptLoadFlags = _loadFlags;
  for (int i = 0; i < _nLods; ++i) _lods[i].Free();
  Reset();
  _loadFlags = keptLoadFlags;
  _keepComponentSelections = params.keepComponentSelections;

  // The binary form; a binary file that cannot be read (already shown by
  // the reader) is a failed load, never handed to the editable reader.
  uint32_t start = in.TellG();
  int32_t binary = LoadBinaryStream(in);
  if (binary != LSNoFile) {
    // A binary file that reads well but holds no level is also a failure.
    if (binary != LSOK || _nLods == 0) {
      LeaveOneEmptyLevel();
      return false;
    }
    // A binary model is mirrored as a whole once read. The editable path passes reversed to each
    // level's reader instead, so it must not call Reverse again.
    if (reversed) {
      Reverse();
      _properties |= PropertyMirrored;
    }
    return true;
  }

  in.SeekG(start);
  _loading = true;
  _specialFlags = 0;
  if (reversed) _properties |= PropertyMirrored;
  else _properties &= ~PropertyMirrored;
  _mass = 0;
  // Mass is calculated only when the levels supply mass data. Until then zero mass goes with a
  // large finite inverse, so nothing divides by zero.
  _invMass = 1e10f;
  _inertia = _invInertia = Matrix3P{};
  _boundingCenter = Vector3P(0, 0, 0);

  char magic[4] = {};
  int32_t version = 0, count = 1;
  if (in.Read(magic, 4) != 4) {
    ShowWarningMessage("Error loading %s (Magic)", GetName());
    LeaveOneEmptyLevel();
    return false;
  }
  bool header = memcmp(magic, "NLOD", 4) == 0 || memcmp(magic, "MLOD", 4) == 0;
  if (header) {
    // MLOD stores a version before the level count; NLOD stores only the count and keeps version
    // 0.
    bool ok = memcmp(magic, "MLOD", 4) != 0 || in.Read(&version, 4) == 4;
    ok = ok && in.Read(&count, 4) == 4;
    // Levels beyond the model's slots (or none at all) mean a broken file.
    if (!ok || count < 1 || count > MaxLODLevels) {
      ShowWarningMessage("Error loading %s (nLods)", GetName());
      LeaveOneEmptyLevel();
      return false;
    }
  } else {
    ShowErrorMessage("Warning: preNLOD format in object %s", GetName());
    // Without a known header the four bytes already belong to the level. They are given back, and
    // the file is read as a single level of version 0.
    in.SeekG(in.TellG() - 4);
    FailedCheck(LoadSource, LineVeryOld, "Very old object loaded.");
  }
  if (version > MaxEditableVersion) {
    ShowWarningMessage("%s: Unsupported version %d.%02d", GetName(), version / 256, version % 256);
    LeaveOneEmptyLevel();
    return false;
  }

  // The model configuration: the skeleton and, later, the animations.
  std::unique_ptr<ModelConfig> config = std::make_unique<ModelConfig>(GetName());
  _unreadableConfig = config->UnreadableFile();
  ParamEntryPtr modelClass = config->GetModelClass();
  // A skeleton given by the caller takes precedence, and the configuration's skeletonName is then
  // not looked at.
  if (skeleton) {
    _skeleton = skeleton;
  } else if (modelClass) {
    ParamEntryPtr entry = modelClass->FindEntry("skeletonName");
    RString skeletonName = entry ? entry->GetValue() : RString();
    if (skeletonName.GetLength() > 0) {
      ParamEntryPtr skeletons = config->GetSkeletonsClass();
      RStringB interned(skeletonName.Data());
      _skeletonSource = GetSkeletonSource(interned, skeletons.GetPointer());
      _skeleton = new Skeleton(interned, skeletons.GetPointer());
      _configDeclaresSkeleton = true;
      _animationType = 2;
    }
  }

  RefArray<Shape> shadowVolumeCopies;
  bool treeCrownAsked = false;
  for (int i = 0; i < count; ++i) {
    uint32_t levelStart = in.TellG();
    // Noted before the first reading, to tell masses added by this level from those of an earlier
    // one.
    bool massWasEmpty = _massArray.Size() == 0;
    Ref<Shape> level = new Shape;
    // The loading flags depend on the resolution, which is known only after reading. The first
    // pass therefore uses flags 0, and a level that needs others is read a second time. A negative
    // resolution signals failure.
    float resolution = level->LoadEditableLevel(in, reversed, version, 0, _massArray, this, i);
    if (resolution < 0) {
      LeaveOneEmptyLevel();
      return false;
    }
    int special = EditableSpecialFlags(resolution);
    if (special != 0 && level->NFaces() > 0) {
      uint32_t levelEnd = in.TellG();
      in.SeekG(levelStart);
      // Drops the masses added by the first pass, or the second would add them again. If an
      // earlier level had filled the array it is left alone.
      if (massWasEmpty) _massArray.Clear();
      level = new Shape;
      resolution = level->LoadEditableLevel(in, reversed, version, special, _massArray, this, i);
      if (resolution < 0) {
        LeaveOneEmptyLevel();
        return false;
      }
      // The next level starts where the first pass ended, wherever the second one stopped.
      in.SeekG(levelEnd);
    }
    // The copy is taken before AddShape and PostProcessLevel touch the level, so shadow buffer
    // levels made from it later get their own post-processing.
    if (LevelCategory(resolution) == 2) shadowVolumeCopies.Add(new Shape(*level, false, true));
    int index = AddShape(level, resolution);
    if (index < 0 || !PostProcessLevel(level, index, resolution, config.get(), params, special)) {
      LeaveOneEmptyLevel();
      return false;
    }
    if (level->AsksForTreeCrown()) treeCrownAsked = true;
    // Only levels of resolution 900 or less decide this, and the first matching material settles
    // it for the whole model.
    if (resolution <= 900) {
      for (int s = 0; s < level->NSections() && !_isThroughShader; ++s) {
        TexMaterial *material = level->GetSection(s).GetMaterial();
        if (material && IsThroughShader(material->GetPixelShaderID(0))) _isThroughShader = true;
      }
    }
  }

  // Waits until all levels are read, since any one of them may ask for it, and skips the work if a
  // crown is already there.
  if (treeCrownAsked && !_treeCrown) CalculateTreeCrown();

  // Map type, centring, bounds, hints and mass.
  RString map = GetPropertyText("map");
  // An unknown map name is reported and leaves the model hidden on the map, the same as no name.
  _mapType = MapHide;
  if (Given(map)) {
    int32_t found = FindMapType(map.Data());
    if (found < 0) ShowWarningMessage("%s: Unknown map type %s", GetName(), map.Data());
    else _mapType = found;
  }
  RString autoCenter = GetPropertyText("autocenter");
  // Only a given value that reads as 0 turns centring off. This has to come before
  // RecalculateBounds.
  if (Given(autoCenter) && Int(autoCenter) == 0) _autoCenter = false;
  RecalculateBounds(false);
  CalculateLevelHints();
  if (_massArray.Size() > 0) CalculateMass();

  // Flags checks on the combined level flags.
  if (_orHints & 0x3F00) {
    // _orHints holds bits set in some level and _andHints bits set in all. If one level has 0x100
    // and another has none, land is 0x100 while the common bits are 0, so the model is warned
    // about and still gets animation type 1.
    uint32_t land = _orHints & 0xF00;
    if (land == 0) {
      ShowWarningMessage("Warning: %s - Decal flags, no longer supported, forcing SW rendering", GetName());
      _animationType = 1;
    } else if ((_andHints & 0xF00) == 0x800) {
    } else if (land & 0x100) {
      if ((_andHints & 0xF00) != 0x100) ShowWarningMessage("%s - Not all levels have On Surface set", GetName());
      _animationType = 1;
    } else if ((_andHints & 0x100) == 0) {
      ShowWarningMessage("SW animation used for %s - Not all levels have Keep Height set", GetName());
      _animationType = 1;
    }
  }
  // Equal masks mean that the levels agree on these bits; a mixed model is passed over without a
  // message.
  if ((_orHints & 0xF0000) == (_andHints & 0xF0000)) {
    if (_orHints & 0x70000)
      ShowWarningMessage("Warning: %s using obsolete lighting flags %x", GetName(), unsigned(_orHints & 0xF0000));
    if (_orHints & 0x80000) _animationType = 1;
  }
  // The property can only raise type 0 to 1; a type set by the skeleton or the flags above stays.
  if (_animationType == 0 && Int(GetPropertyText("animated")) != 0) _animationType = 1;

  RString forceNotAlpha = GetPropertyText("forcenotalpha");
  if (Given(forceNotAlpha)) _forceNotAlpha = Int(forceNotAlpha) != 0;
  // Without a shadow volume there is nothing to prefer. A prefershadowvolume property read further
  // down can still override this.
  if (shadowVolumeCopies.Size() == 0) _preferShadowVolume = false;
  UpdateVisualShadowFlag();
  bool canCast = IsVisualShadowPossible() || FindShadowVolume() >= 0;

  // Shadow-buffer source.
  auto addShadowBufferLevels = [&]() {
    for (int k = 0; k < shadowVolumeCopies.Size(); ++k) {
      Shape *copy = shadowVolumeCopies[k];
      // The copies get resolutions 11000, 11010, 11020 and so on, which keeps them distinct.
      // Running out of level slots ends the loop without failing the load.
      int index = AddShape(copy, 11000.0f + 10.0f * float(k));
      if (index < 0) break;
      _minMax[0].MinWith(copy->MinBox());
      _minMax[1].MaxWith(copy->MaxBox());
      (void)PostProcessLevel(copy, index, 11000, config.get(), params, EditableSpecialFlags(11000));
      _special[SLShadowBuffer] = int8_t(index);
      _shadowBufferCount = 1;
    }
  };
  // Sets the source that ShadowLevelForArea later switches on: 0 graphical levels, 1 levels made
  // from shadow volumes, 2 the model's own shadow buffer levels, 3 none. sbsource is asked first,
  // then the hybrid value of shadow, then what the model contains. A request the model cannot meet
  // is reported and becomes 3.
  RString sbSource = GetPropertyText("sbsource");
  bool hasShadowBuffer = FindShadowBuffer() >= 0;
  if (Is(sbSource, "visual")) {
    _shadowSource = 0;
    if (hasShadowBuffer)
      ShowWarningMessage("Warning: %s: Shadow buffer levels are present, but visual LODs for SB rendering are "
                         "required (in sbsource property)",
                         GetName());
    if (!canCast) {
      ShowWarningMessage("Error: %s: Shadows cannot be drawn for this model, but 'visual' source is specified (in "
                         "sbsource property)",
                         GetName());
      _shadowSource = 3;
    }
  } else if (Is(sbSource, "explicit")) {
    if (hasShadowBuffer) {
      _shadowSource = 2;
    } else {
      ShowWarningMessage("Error: %s: Explicit shadow buffer levels are required (in sbsource property), but no one is "
                         "present - forcing 'none'",
                         GetName());
      _shadowSource = 3;
    }
  } else if (Is(sbSource, "shadowvolume")) {
    if (shadowVolumeCopies.Size() == 0) {
      ShowWarningMessage("Error: %s: Shadow volume lod is required for shadow buffer (in sbsource property), but no "
                         "shadow volume lod is present",
                         GetName());
      _shadowSource = 3;
    } else {
      addShadowBufferLevels();
      _shadowSource = 1;
    }
  } else if (Is(sbSource, "none")) {
    _shadowSource = 3;
  } else if (Is(GetPropertyText("shadow"), "hybrid")) {
    _preferShadowVolume = false;
    _shadowSource = canCast ? 0 : 3;
  } else if (shadowVolumeCopies.Size() == 0) {
    _shadowSource = canCast ? 0 : 3;
  } else {
    // With no usable property, a shadow volume is turned into shadow buffer levels; a model
    // without one uses its graphical levels if they can cast.
    addShadowBufferLevels();
    _shadowSource = 1;
  }

  RString prefer = GetPropertyText("prefershadowvolume");
  if (Given(prefer)) _preferShadowVolume = Int(prefer) != 0;
  _shadowOffset = 3.4028235e38f;
  SetShadowOffset(_shadowOffset);
  for (int i = 0; i < _nGraphical && i < _nLods; ++i)
    if (Shape *shape = LevelShape(i)) _specialFlags |= shape->Special();
  // Repeated because shadow buffer levels may have been added since the first call. Mass follows
  // the bounds again, in the same order as before.
  RecalculateBounds(false);
  if (_massArray.Size() > 0) CalculateMass();
  if (modelClass) LoadProperties(*modelClass);

  // Occlusion.
  _canOcclude = false;
  Shape *geometry = GeometryLevel();
  // Only a dense enough geometry level can hide others. Beyond a bounding sphere of 5 any face
  // count will do; between 2 and 5 at most 6 faces are allowed, so a plain box of size 3 qualifies
  // and a seven-faced shape of that size does not.
  if (geometry && geometry->NFaces() > 0 && _viewDensity <= -9) {
    if (_boundingSphere > 5) _canOcclude = true;
    else if (_boundingSphere > 2 && geometry->NFaces() <= 6) _canOcclude = true;
  }
  Shape *first = LevelShape(0);
  _canBeOccluded = (first && first->NFaces() >= 6) || _boundingSphere > 5;
  RString canOcclude = GetPropertyText("canocclude");
  // A given property overrides the computed answer in both directions, so it is read after the
  // rules above.
  if (Given(canOcclude)) _canOcclude = Int(canOcclude) != 0;
  RString canBeOccluded = GetPropertyText("canbeoccluded");
  if (Given(canBeOccluded)) _canBeOccluded = Int(canBeOccluded) != 0;

  BuildComponents();
  DefaultShadowOffset();
  CalculateLevelHints();

  _className = GetPropertyText("class");
  _damageName = GetPropertyText("damage");
  // The spelling "dammage" is also accepted, but only when "damage" is absent or empty.
  if (!Given(_damageName)) _damageName = GetPropertyText("dammage");
  _frequent = Int(GetPropertyText("frequent")) != 0;

  if (_skeleton) {
    // Set again because the flag checks above may have replaced it with 1; a model with a skeleton
    // always ends as type 2.
    _animationType = 2;
    if (modelClass) {
      ParamEntryPtr animations = modelClass->FindEntry("Animations");
      if (animations && animations->IsClass()) SetAnimations(*animations);
    }
  }
  if (modelClass) {
    // Selections are removed before the vertexSelections list is applied, so that step works on
    // what is left. Either entry is ignored unless it is an array.
    ParamEntryPtr removed = modelClass->FindEntry("removeSelections");
    if (removed && removed->IsArray()) {
      AutoArray<RString> names;
      for (int i = 0; i < removed->GetSize(); ++i) names.Add(RString((*removed)[i].GetValueInterned().Data()));
      RemoveSelections(names);
    }
    ParamEntryPtr kept = modelClass->FindEntry("vertexSelections");
    if (kept && kept->IsArray()) {
      AutoArray<RString> names;
      for (int i = 0; i < kept->GetSize(); ++i) names.Add(RString((*kept)[i].GetValueInterned().Data()));
      KeepVertexSelections(names);
    }
  }
  // Cleared only after the last step, so everything above, including the selection changes, runs
  // with _loading set.
  _loading = false;
  return true;
}
