/*
 * Reads, from a small collision model, a target position for each named vertex and an on/off flag
 * for each numbered component, then stamps them onto an animation context. Load fills two arrays
 * that run parallel to the caller's pattern lists and sets the loaded flag last. Apply only reads
 * those arrays, and does nothing but log until a Load has succeeded. Its index lists must
 * therefore follow the same pattern order.
 */
#include "lib/Shape/collisionCapsule.hpp"

#include <optional>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"

namespace {
// A null string becomes an empty one, so stricmp and the message formatters get a valid pointer.
const char *TextOf(const RString &text) { return text.Data() ? text.Data() : ""; }

// The index of the pattern named so (without case); -1 when none.
int FindPattern(const std::vector<RString> &patterns, const char *name) {
  for (size_t i = 0; i < patterns.size(); ++i)
    if (stricmp(TextOf(patterns[i]), name) == 0) return int(i);
  return -1;
}
} // namespace

bool CollisionCapsule::Load(const std::vector<RString> &vertexPatterns, const std::vector<int> &componentPatterns) {
  // A repeated call ignores its arguments: the patterns of the first successful call stay in
  // force. A failed call leaves the flag false, so the next one reads the model again.
  if (_loaded) return true;
  // A private model: the capsule reads it once and lets it go.
  Ref<LODShape> model = new LODShape;
  (void)model->LoadFile(TextOf(_modelName), false);
  int geometry = model->FindGeometryLevel();
  std::optional<ShapeUsedLock> lock;
  if (geometry >= 0) lock.emplace(model, geometry);
  const Shape *level = lock ? lock->GetShape() : nullptr;
  if (!level) {
    ShowWarningMessage("No geometry level found in collision shape %s", TextOf(_modelName));
    return false;
  }

  _points.Resize(int(vertexPatterns.size()));
  for (int i = 0; i < _points.Size(); ++i) _points[i] = Vector3P(0, 0, 0);
  const Vector3P offset = model->_boundingCenter;
  for (int s = 0; s < level->NNamedSel(); ++s) {
    const NamedSelection &selection = level->NamedSel(s);
    // Only a one-vertex selection can name a single point; larger or empty ones are passed over
    // without a warning.
    if (selection.Vertices().Size() != 1) continue;
    selection.MarkUsed(model, geometry);
    const char *name = TextOf(selection.GetName());
    int pattern = FindPattern(vertexPatterns, name);
    if (pattern < 0) {
      ShowWarningMessage("Unknown selection %s in collision geometry pattern.", name);
      continue;
    }
    int vertex = selection.Vertices()[0];
    if (vertex >= 0 && vertex < level->NVertex()) _points[pattern] = level->Pos(vertex) + offset;
  }

  const ConvexComponents *components = model->GetConvexComponents(geometry);
  _componentFlags.Resize(int(componentPatterns.size()));
  // Without convex components every flag is false, so Apply would disable each component it is
  // given.
  for (int i = 0; i < _componentFlags.Size(); ++i)
    _componentFlags[i] = components && components->FindComponent(componentPatterns[size_t(i)]) >= 0;

  _loaded = true;
  return true;
}

void CollisionCapsule::Apply(AnimationContext &context, const Shape &level, const AutoArray<int> &vertexIndices,
                             const AutoArray<int> &componentIndices) const {
  if (!_loaded) {
    LogReportLine("Collision capsule %s not initialized.", TextOf(_modelName));
    return;
  }
  int nVertices = vertexIndices.Size() < _points.Size() ? vertexIndices.Size() : _points.Size();
  for (int i = 0; i < nVertices; ++i) {
    int vertex = vertexIndices[i];
    // Skipping -1 before Init leaves the context's vertices untouched when no pattern vertex
    // exists.
    if (vertex == -1) continue;
    if (!context.IsInitialized()) context.Init(level);
    context.CopyVertices(level);
    if (vertex >= 0 && vertex < context.NPos()) context.SetPos(vertex) = _points[i];
  }
  int nComponents =
      componentIndices.Size() < _componentFlags.Size() ? componentIndices.Size() : _componentFlags.Size();
  for (int i = 0; i < nComponents; ++i) {
    int component = componentIndices[i];
    if (component == -1) continue;
    context.EnableComponent(component, _componentFlags[i]);
  }
}
