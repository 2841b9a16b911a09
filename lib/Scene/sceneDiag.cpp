// The markers of the debugging aids: diagnostic objects drawn at once or
// with the next frame, and the clearing of the frame's temporary lists.
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/tempVehicle.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/scene.hpp"

namespace {
namespace DiagSource {
// Source position of the full-list report.
constexpr const char *File = "lib/Scene/sceneDiag";
constexpr int TooManyObjectsLine = 24;
constexpr const char *TooManyObjectsMessage = "Too many diagnostics objects";
} // namespace DiagSource
} // namespace

// ---- diagnostic objects ----

namespace {
// Whether the list takes no more objects; reports so when it is full.
bool DiagListFull(const AutoArray<Ref<Object>> &list) {
  if (list.Size() <= Scene::MaxDiagObjects) return false;
  FailedCheck(DiagSource::File, DiagSource::TooManyObjectsLine, DiagSource::TooManyObjectsMessage);
  return true;
}
} // namespace

Ref<SelArrow> Scene::NewSelArrow() {
  if (DiagListFull(_diagObjects)) return Ref<SelArrow>();
  return Ref<SelArrow>(new SelArrow(_coreModels[CMForceArrowModel]));
}

void Scene::AddDiagObject(Object *object, bool drawNow) {
  if (drawNow) {
    DrawObjectNow(object);
    return;
  }
  if (DiagListFull(_diagObjects)) return;
  _diagObjects.Add(Ref<Object>(object));
}

// ---- the frame's lists ----

void Scene::ClearFrameLists() {
  // Objects outlive the frame: none may keep pointing to an entry.
  for (SortObject *entry : _drawObjects) {
    Object *object = entry->_object;
    if (object && object->GetSortObject() == entry) object->SetSortObject(nullptr);
  }
  _drawObjects.Clear();
  _tempObjects.Clear();
  _diagObjects.Clear();
  _diagTexts.Clear();
}
