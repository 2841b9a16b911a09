/*
 * Converts an engine position into script coordinates, replacing whatever the caller's array held.
 */
#include "lib/World/worldLineScript.hpp"

#include "lib/Landscape/landscape.hpp"

void SetValuePosition(const Vector3P &position, GameArrayType &array) {
  const float ground = GLandscape ? GLandscape->SurfaceYAboveWaterExt(position.X(), position.Z()) : 0.0f;
  array.Resize(0);
  array.Add(GameValue(position.X()));
  array.Add(GameValue(position.Z()));
  // Y 25 over a surface at 20 gives 5; below the surface it is negative.
  array.Add(GameValue(position.Y() - ground));
}
