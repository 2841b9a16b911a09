#pragma once
// The model of the animated map objects' tests: a visual level whose
// selections "arrow", "date1", "date2", "day" and "paper" are one textured
// triangle each, and the model configuration that makes each selection a
// section of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/Shape/shape.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace mapobjectmodels {

// The selections of the model, one triangle each with a texture of its
// own, so that every selection is a section of its own.
inline const char *const GearSelections[] = {"arrow", "date1", "date2", "day", "paper"};
constexpr int GearSelectionCount = 5;

inline std::string GearModel() {
  p3dwriter::Level visual;
  visual.resolution = 1;
  visual.normals = {{0, 1, 0}};
  const int points = 3 * GearSelectionCount;
  for (int s = 0; s < GearSelectionCount; ++s) {
    const float x = float(s);
    visual.points.push_back({x, 0, 1});
    visual.points.push_back({x + 0.5f, 0, 1});
    visual.points.push_back({x, 0.5f, 1});
    p3dwriter::Face face;
    face.corners = {{3 * s, 0, 0, 0}, {3 * s + 1, 0, 1, 0}, {3 * s + 2, 0, 0, 1}};
    face.texture = std::string("gear\\") + GearSelections[s] + ".paa";
    visual.faces.push_back(face);
  }
  for (int s = 0; s < GearSelectionCount; ++s) {
    std::vector<uint8_t> pointMask(size_t(points), 0), faceMask(size_t(GearSelectionCount), 0);
    for (int k = 0; k < 3; ++k) pointMask[size_t(3 * s + k)] = 1;
    faceMask[size_t(s)] = 1;
    visual.tags.push_back(p3dwriter::Selection(GearSelections[s], pointMask, faceMask));
  }
  return p3dwriter::WriteFile("MLOD", {visual});
}

// The model configuration that makes each selection a section of its own.
inline const char *const GearModelsConfig =
    "class CfgModels { class Default { sections[] = {}; };"
    " class gear : Default { sections[] = {\"arrow\", \"date1\", \"date2\", \"day\", \"paper\"}; };"
    " class bare : gear {}; };";

// The one section of the model's first level that the selection covers;
// -1 for none.
inline int SectionOfSelection(const LODShape *shape, const char *selection) {
  const Shape *level = shape ? shape->LevelShape(0) : nullptr;
  const int index = level ? level->FindNamedSel(selection) : -1;
  if (index < 0 || level->NamedSel(index).Sections().Size() != 1) return -1;
  return level->NamedSel(index).Sections()[0];
}

} // namespace mapobjectmodels
