// The markers of the debugging aids: diagnostic objects drawn at once or
// with the next frame, diagnostic texts drawn over the picture, and the
// clearing of the frame's temporary lists.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Entities/tempVehicle.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/transLight.hpp"
#include "lib/World/world.hpp"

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

// ---- diagnostic texts ----

namespace {
// At most this many texts are counted in a frame; the one that reaches the
// count is not drawn.
constexpr int MaxCountedTexts = 100;
// The tallest text in pixels of the screen's height.
constexpr float MaxTextPixels = 12.0f;
// A text nearer than this many near distances is not drawn.
constexpr float MinTextDepthFactor = 2.5f;
// The screen margin (a fraction of the size) a text may start in left of
// and above the screen.
constexpr float TextScreenMargin = 0.1f;
// A following text smaller than this many pixels is not drawn.
constexpr float MinFollowerPixels = 2.0f;
// The clip rectangle of the texts: nothing is clipped.
constexpr float NoClip = 1000000.0f;
constexpr uint32_t ShadowColour = 0xFF000000;

// A text placed for drawing: its record, screen position, depth and scale.
struct PlacedText {
  const DiagText *text;
  float x, y, depth, scale;
};
} // namespace

void Scene::DrawDiagText(RString text, const Vector3P &position, int reach, float sizeFactor, const Color &colour,
                         float maxDistance) {
  if (!_camera) return;
  if (!std::isfinite(position.X()) || !std::isfinite(position.Y()) || !std::isfinite(position.Z())) {
    LogDebugLine("Infinite DrawDiagText pos: %s, %g,%g,%g", text.Data() ? text.Data() : "", double(position.X()),
                 double(position.Y()), double(position.Z()));
    return;
  }
  const float reachDistance = 2.0f * float(reach);
  const float limit = std::min(std::min(GVisibleDistance, maxDistance), reachDistance);
  if (position.Distance2(_camera->Position()) > limit * limit) return;
  DiagText queued;
  queued.position = position;
  queued.text = text;
  queued.colour = colour;
  queued.sizeFactor = sizeFactor;
  queued.reach = reach;
  _diagTexts.Add(std::move(queued));
}

void Scene::DrawDiagTexts() {
  if (_diagTexts.Size() == 0) return;
  Engine *engine = GEngine;
  if (!engine || !_camera) {
    _diagTexts.Clear();
    return;
  }
  engine->PrepareTextDrawing();
  const float width = float(engine->Width()), height = float(engine->Height());
  const float textHeight = std::min(engine->GetDefaultTextSize(), MaxTextPixels / height);
  const CompareByDistanceFrom order{_camera->Position()};
  std::stable_sort(_diagTexts.begin(), _diagTexts.end(),
                   [&order](const DiagText &a, const DiagText &b) { return order(a, b) < 0; });

  const ScreenProjection projection = ScreenProjection::Of(*_camera);
  const Matrix4P &view = _camera->ScaledInvTransform();
  const float minDepth = MinTextDepthFactor * _camera->Near();
  std::vector<PlacedText> placed;
  placed.reserve(MaxCountedTexts);
  int counted = 0;
  for (const DiagText &text : _diagTexts) {
    const Vector3P p = view.FastTransform(text.position);
    const float depth = p.Z();
    if (!(depth >= minDepth)) continue;
    Vector3P screen;
    ProjectPoint(projection, p, screen);
    const float x = screen.X(), y = screen.Y();
    if (x < -TextScreenMargin * width || x > width || y < -TextScreenMargin * height || y > height) continue;
    // The reach names an earlier placed text to follow; a negative one
    // names none, so such a text is counted like any other.
    const int leader = text.reach;
    if (leader >= 0 && leader < counted && int(placed.size()) < MaxCountedTexts) {
      const float scale = std::min(1.0f, placed[size_t(leader)].depth / depth);
      if (height * scale * textHeight < MinFollowerPixels) continue;
      placed.push_back({&text, x, y, depth, scale});
      continue;
    }
    if (++counted >= MaxCountedTexts) break;
    placed.push_back({&text, x, y, depth, 1.0f});
  }

  const Rect2D clip(0, 0, NoClip, NoClip);
  TextDrawAttr attr;
  attr.font = engine->GetDefaultFont();
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    const DiagText &text = *it->text;
    attr.size = textHeight * text.sizeFactor * it->scale;
    attr.color = PackedColor(ShadowColour);
    engine->DrawTextPixels(it->x + 1, it->y + 1, clip, attr, text.text.Data());
    attr.color = PackedColor(text.colour);
    engine->DrawTextPixels(it->x, it->y, clip, attr, text.text.Data());
  }
  _diagTexts.Clear();
  engine->FlushSprites();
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
