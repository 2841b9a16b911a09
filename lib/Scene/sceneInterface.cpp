/*
 * Defines the scene pointer, initially null, and the default view rectangle.
 */
#include "lib/Scene/sceneInterface.hpp"

#include "lib/Landscape/landSegmentBase.hpp"

constinit AbstractScene *GScene = nullptr;

void AbstractScene::GetViewRectangle(GridRect &out, float, float) const { out = GridRect(); }
