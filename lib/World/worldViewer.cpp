// The model preview of the world: a model from a file or a buffer shown as
// a free object watched by the viewer camera, or as a one-unit preview
// mission when it names a vehicle class; the preview animation and the
// animation sources of the previewed object.
#include <cfloat>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/viewer.hpp"
#include "lib/World/world.hpp"

namespace {

// The most a model file may hold: the memory stream counts in 32 bits.
constexpr uint64_t ViewerMaxModelBytes = 0x7FFFFFFFu;
constexpr size_t ViewerReadPiece = 4096;
// The bones one section of a previewed model may use.
constexpr int32_t ViewerBonesPerSection = 60;

// The model of the buffer; null (reported by the loader) when it holds
// none.
Ref<LODShapeWithShadow> ViewerBuildShape(const void *data, size_t size, const char *name, bool reversed,
                                         const ShapeLoadParams &params, Skeleton *skeleton) {
  if (!data || size == 0 || size > ViewerMaxModelBytes) {
    LogReportLine("Cannot load model %s", name ? name : "");
    return Ref<LODShapeWithShadow>();
  }
  QIStrStream in(data, uint32_t(size));
  Ref<LODShapeWithShadow> shape = new LODShapeWithShadow();
  if (!shape->Load(in, name ? name : "", reversed, params, skeleton) || shape->NLevels() == 0)
    return Ref<LODShapeWithShadow>();
  // A model that brings no skeleton of its own takes the one given.
  if (skeleton && !shape->_skeleton) shape->_skeleton = skeleton;
  return shape;
}

// The model's ".viewclass" (of its geometry level, else its first); the
// level is locked while it is read, as a streamed model's levels load then.
RString ViewerVehicleClass(const LODShape &shape) {
  if (shape.NLevels() < 2) return RString();
  const int geometry = shape.FindGeometryLevel();
  ShapeUsedLock lock(&shape, geometry >= 0 ? geometry : 0);
  const Shape *level = lock.GetShape();
  return level ? level->GetNamedProperty(".viewclass") : RString();
}

template <class Text> const char *ViewerText(const Text &text) { return text.Data() ? text.Data() : ""; }

} // namespace

bool World::ViewerLoadModel(const char *fileName, Skeleton *skeleton) {
  const char *name = fileName ? fileName : "";
  uint64_t size = 0;
  Platform::FileHandle file = Platform::OpenRead(name, size);
  if (file == Platform::InvalidFile || size > ViewerMaxModelBytes) {
    if (file != Platform::InvalidFile) Platform::CloseFile(file);
    LogReportLine("Cannot load model %s", name);
    return false;
  }
  std::string data(size_t(size), '\0');
  size_t done = 0;
  bool failed = false;
  while (done < data.size()) {
    const size_t piece = std::min(ViewerReadPiece, data.size() - done);
    const int64_t read = Platform::ReadFile(file, data.data() + done, piece);
    // A failed or short read leaves a cut model: nothing is previewed.
    if (read <= 0) {
      failed = true;
      break;
    }
    done += size_t(read);
  }
  Platform::CloseFile(file);
  if (failed) {
    LogReportLine("Cannot load model %s", name);
    return false;
  }
  return ViewerLoadModelFromMemory(data.data(), data.size(), name, skeleton);
}

const ArcadeTemplate &World::GetPreviewTemplate() const {
  static const ArcadeTemplate none;
  return _previewTemplate ? *_previewTemplate : none;
}

ObjectViewer *World::GetPreviewedObject() const {
  Object *camera = _cameraOn.GetRef();
  if (auto *object = dynamic_cast<ObjectViewer *>(camera)) return object;
  if (auto *viewer = dynamic_cast<CameraViewer *>(camera)) return viewer->GetTarget();
  return nullptr;
}

bool World::ViewerLoadModelFromMemory(const void *data, size_t size, const char *modelName, Skeleton *skeleton) {
  ShapeLoadParams params;
  params.bonesPerSection = ViewerBonesPerSection;
  // The old preview goes only once the new model exists: a buffer that
  // holds no model leaves the world as it was.
  Ref<LODShapeWithShadow> shape = ViewerBuildShape(data, size, modelName, false, params, skeleton);
  if (!shape) return false;
  Landscape *land = GLandscape;
  if (land) land->SetViewerMode(true);

  RString vehicleClass = ViewerVehicleClass(*shape);
  Object *camera = _cameraOn.GetRef();
  auto *cameraAI = dynamic_cast<EntityAI *>(camera);
  const EntityType *cameraType = cameraAI ? cameraAI->GetType() : nullptr;
  const RString cameraClass = cameraType ? RString(cameraType->GetName()) : RString();
  const bool sameClass = stricmp(ViewerText(vehicleClass), ViewerText(cameraClass)) == 0;

  if (sameClass && cameraAI) {
    // The same vehicle again: its type takes the new model.
    if (EntityType *type = cameraAI->GetEntityType()) type->SetShape(shape);
    return true;
  }
  auto *cameraViewer = dynamic_cast<CameraViewer *>(camera);
  auto *objectOn = dynamic_cast<ObjectViewer *>(camera);
  ObjectViewer *previewed = objectOn ? objectOn : cameraViewer ? cameraViewer->GetTarget() : nullptr;
  if (sameClass && previewed) {
    // Another plain model: it takes the old object's place and frame.
    const Matrix4P frame = previewed->GetTransform();
    Ref<ObjectViewer> keepOld = previewed;
    if (_vehicles.IsPresent(previewed)) DeleteVehicle(previewed);
    Ref<EntityType> type = new EntityPlainType(shape);
    Ref<ObjectViewer> object = new ObjectViewer(shape, type, CreateObjectId());
    object->SetTransform(frame);
    AddVehicle(object);
    SetMissionObjectVariable(ViewerObjectVariable, object);
    if (cameraViewer) {
      cameraViewer->SetTarget(object);
    } else {
      SetCameraOnObject(object);
      SetMissionObjectVariable(ViewerCursorVariable, object);
      SetCameraType(CamInternal);
    }
    return true;
  }

  // A first preview, or a model of another vehicle class: the world starts
  // again.
  if (auto *entity = dynamic_cast<Entity *>(camera); entity && _vehicles.IsPresent(entity)) DeleteVehicle(entity);
  _vehicles.Clear();
  if (land && land->IsWorldSupplied()) ResetWorld();
  else SwitchLandscape("Intro");
  land = GLandscape;
  const float half = land ? land->GetLandSize() * 0.5f : 0.0f;
  const Vector3P position(half, 50, half);

  if (vehicleClass.GetLength() == 0) {
    Ref<EntityType> type = new EntityPlainType(shape);
    Ref<ObjectViewer> object = new ObjectViewer(shape, type, CreateObjectId());
    Matrix4P frame = MIdentity;
    frame.SetPosition(position);
    object->SetTransform(frame);
    // The camera's type is "ObjView" of the bank; the model's own type
    // stands in where the configuration has none.
    Ref<EntityType> cameraEntityType = VehicleTypes().New("ObjView");
    if (!cameraEntityType) cameraEntityType = type;
    Ref<CameraViewer> viewer = new CameraViewer(shape, cameraEntityType, CreateObjectId{-1, ObjectId()});
    frame.SetPosition(position + CameraViewer::TargetOffset);
    viewer->SetTransform(frame);
    viewer->SetTarget(object);
    AddVehicle(object);
    AddVehicle(viewer);
    SetMissionObjectVariable(ViewerObjectVariable, object);
    SetMissionObjectVariable(ViewerCursorVariable, viewer);
    SetCameraOnObject(viewer);
    SetCameraType(CamInternal);
    return true;
  }
  StartVehiclePreview(shape, vehicleClass, position, data, size, skeleton);
  return true;
}

void World::StartVehiclePreview(LODShapeWithShadow *shape, const RString &vehicleClass, const Vector3P &position,
                                const void *data, size_t size, Skeleton *skeleton) {
  ParamEntryPtr vehicles = Pars().FindEntry("CfgVehicles");
  ParamEntryPtr cls = vehicles ? vehicles->FindEntry(ViewerText(vehicleClass)) : ParamEntryPtr();
  if (!cls) return;
  Ref<LODShapeWithShadow> model = shape;
  RString className = vehicleClass;
  ParamEntryPtr reversed = cls->FindEntry("reversed");
  if (!reversed || reversed->GetInt() == 0) {
    // A vehicle that is not reversed takes its model with the default
    // parameters, as its type would.
    Ref<LODShapeWithShadow> again = ViewerBuildShape(data, size, model->GetName(), false, ShapeLoadParams(), skeleton);
    if (again) {
      model = again;
      className = ViewerVehicleClass(*model);
    }
  }
  FailedCheck(WorldSource::File, WorldSource::ViewerPreviewLine, WorldSource::ViewerPreviewMessage);
  VehicleTypeBank bank;
  bank.Init();
  Ref<EntityType> type = bank.New(ViewerText(className));
  auto *aiType = dynamic_cast<EntityAIType *>(type.GetRef());
  if (!aiType) return;
  aiType->SetShape(model);
  // One group of one unit of the class on WEST at the position.
  _previewTemplate = std::make_unique<ArcadeTemplate>();
  ArcadeGroup &group = _previewTemplate->groups.Access(0);
  group.side = ArcadeSide::West;
  ArcadeUnit &unit = group.units.Access(0);
  unit.vehicle = className;
  unit.side = ArcadeSide::West;
  unit.position = position;
  _mode = GModeArcade;
  _enableRadio = true;
  _enableSentences = true;
  _endMissionCheated = false;
  GPlayerSide = 1;
  if (AICenter *center = CreateCenter(1)) center->InitFromTemplate();
  for (int side = 0; side < 4; ++side)
    if (AICenter *center = GetCenter(side)) center->InitSensors();
  if (auto *ui = dynamic_cast<InGameUI *>(GetInGameUI())) ui->OnCameraChanged(dynamic_cast<EntityAI *>(GetCameraOn()));
}

void World::ViewerSetAnimation(const RString &name) {
  if (ObjectViewer *object = GetPreviewedObject()) object->SetAnimation(name);
}

void World::ViewerSetAnimationPhase(float phase) {
  if (ObjectViewer *object = GetPreviewedObject()) {
    object->_animPhase = phase;
    object->_animSpeed = 0;
  }
}

float World::ViewerGetAnimationPhase() const {
  const ObjectViewer *object = GetPreviewedObject();
  if (!object) return 0;
  return object->_animSpeed < 0.01f ? object->_animPhase : -1.0f;
}

void World::ViewerSetSourceValue(const RString &source, float value, float &lowest, float &highest) {
  lowest = 0, highest = 1;
  ObjectViewer *object = GetPreviewedObject();
  const EntityType *type = object ? object->GetType() : nullptr;
  if (!type) return;
  const AnimationSourceArray &sources = type->GetAnimationSources();
  const int found = sources.FindByName(ViewerText(source));
  if (found < 0) return;
  sources[found]->SetPhase(object, value);
  const AnimationHolder &animations = type->GetAnimations();
  bool any = false;
  float low = FLT_MAX, high = -FLT_MAX;
  for (int i = 0; i < sources.Size() && i < animations.Size(); ++i) {
    const AnimationSource *own = sources[i];
    const AnimationType *animation = animations[i];
    if (!own || !animation || stricmp(ViewerText(own->GetName()), ViewerText(source)) != 0) continue;
    const AnimSourceAddress address = animation->GetSourceAddress();
    const bool unbounded = address == AnimAddressLoop || address == AnimAddressMirror;
    low = std::min(low, unbounded ? -FLT_MAX : animation->GetMinValue());
    high = std::max(high, unbounded ? FLT_MAX : animation->GetMaxValue());
    any = true;
  }
  if (any) lowest = low, highest = high;
}

void World::ViewerGetSourceNames(AutoArray<RString> &names) const {
  const ObjectViewer *object = GetPreviewedObject();
  const EntityType *type = object ? object->GetType() : nullptr;
  if (!type) return;
  const AnimationSourceArray &sources = type->GetAnimationSources();
  for (int i = 0; i < sources.Size(); ++i)
    if (sources[i] && sources[i]->GetName().GetLength() > 0) names.Add(RString(sources[i]->GetName().Data()));
}
