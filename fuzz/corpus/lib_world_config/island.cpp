// A world that inherits its weather, textures and clutter distances from a default one and adds
// its own place names, with the surface and location types they go with.
class CfgWorlds {
  class DefaultWorld {
    class Weather {};
    midDetailTexture = "";
    seaTexture = "data\sea.qztex";
    class Rain { texture = "data\rain.qztex"; };
    seaMaterial = "Data\Sea.qzmat";
    shoreMaterial = "";
    shoreFoamMaterial = "";
    shoreWetMaterial = "";
    clouds[] = {"sky\cloud1.p3d", "sky\cloud2.p3d", "sky\cloud3.p3d", "sky\cloud4.p3d"};
    clutterGrid = 1;
    clutterDist = 50;
    // Lies between fullDetailDist 10 and clutterDist 50.
    noDetailDist = 40;
    fullDetailDist = 10;
  };
  class Island : DefaultWorld {
    minTreesInForestSquare = 5;
    minRocksInRockSquare = 2;
    class Names {
      class Harbour { name = "Harbour"; position[] = {1200, 340}; type = "City"; angle = -90; radiusA = 200; radiusB = 100; };
      // Has no type, angle or radii, unlike Harbour.
      class Hill { name = "Hill"; position[] = {300, 3000.4}; };
      // One coordinate is negative and the other a thousand million.
      class Far { name = "Far"; position[] = {-5, 1e9}; };
      flag = 1;
    };
  };
};
class CfgSurfaces { class Water { files = "water_*"; rough = 0; dust = 0; soundEnviron = "water"; }; };
class CfgLocationTypes { class Name { drawStyle = "Name"; }; class City { drawStyle = "icon"; importance = 3; }; };
