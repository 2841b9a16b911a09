// Gives the terrain two surfaces, Field and Sand, whose characters pick clutter by probability
// from the two models the fuzz target writes. The target takes the surfaces in order, so Field
// becomes layer 0 and Sand layer 1.
clutterGrid = 12.5;
class Clutter {
  class Tuft { model = "tall.p3d"; swLighting = 1; scaleMin = 0.5; scaleMax = 1.5; affectedByWind = 1; surfaceColor[] = {0.5, 0.4, 0.3}; };
  class Moss { model = "low.p3d"; swLighting = 0; scaleMin = 1; scaleMax = 1; affectedByWind = 0; colorByGround = 1; };
};
class Rain { raindrop = "drop"; };
class CfgSurfaceCharacters {
  class Meadow { probability[] = {0.3, 0.4}; names[] = {"Tuft", "Moss"}; };
  // Five probabilities, adding up to 0.9, with no names beside them.
  class Plain { probability[] = {0.2, 0.2, 0.2, 0.2, 0.1}; };
};
class CfgSurfaces {
  class Field { files = "field_*"; rough = 0.1; dust = 0.2; soundEnviron = "grass"; character = "Meadow"; };
  class Sand { files = "sand_*"; rough = 0; dust = 0.5; soundEnviron = "sand"; character = "Plain"; };
};
