#pragma once
// Diagnostic markers placed into the scene for one frame, a debug graph of
// bars in front of the scene camera, and the search for the nearest vehicle
// a person can get into. Nothing in the game calls them; they serve the
// engine's own developers.
#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"

class Entity;
class FrameBase;
class Transport;

// The debug graph's settings (no configuration source): the value scale
// and offset, the depth of the graph in front of the camera and the size of
// its markers.
extern float GDiagGraphScale;
extern float GDiagGraphOffset;
extern float GDiagGraphDepth;
extern float GDiagMarkerSize;

// A coloured marker of the given size at the world point raised by 0.5 m,
// drawn this frame only.
void DrawDiagMarker(const Vector3P &point, const Color &color, float size);
// The same for a point in the frame of a camera context.
void DrawDiagMarkerInFrame(const FrameBase &context, const Vector3P &point, const Color &color, float size);
// Column 0..63 of the debug graph: two markers at the height the value
// gives (clamped to the view), the size divided by the divisor when the
// divisor is at least 1.
void DrawDiagBar(int column, float value, const Color &color, float divisor);
// The nearest vehicle closer than 20 m, in front of the person, that can
// take the person; null for none.
Transport *FindNearestVehicleToGetIn(Entity *person);
