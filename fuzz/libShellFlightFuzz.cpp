// Flight of a saved shell: the first byte picks the archive form (text, or
// binary where NaN and infinities survive) and the step length, the rest is
// the archive with any keys and values ("airFriction", "initDelay",
// "fuseDistanceLeft", "timeToExplosion" and the shot's and entity's keys
// among them). The shell is loaded in both passes and stepped 50 times over
// flat ground among walls, one of them a face of no thickness that every
// query finds again; every step must end within the nesting bound.
#include <cstdint>
#include <memory>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

constexpr const char *ShellFlightAmmoText =
    "class Round { simulation = \"shotBullet\"; timeToLive = 5; caliber = 0.5; deflecting = 40; hit = 5; "
    "typicalSpeed = 300; };\n";

struct ShellFlightWall {
  Vector3P point, normal;
  float thickness;
  bool sticky;
  Ref<Object> object;
};

// Flat ground at y 0 and plane walls with a resistant face.
class ShellFlightRays : public LandRayQueries {
public:
  float IntersectWithGroundOrSea(const Landscape &, Vector3P *hit, const Vector3P &from, const Vector3P &direction,
                                 float, float maximum) const override {
    float t = 1.1f * maximum;
    if (direction.Y() < 0) t = std::min(t, from.Y() / -direction.Y());
    if (hit) *hit = from + direction * t;
    return t;
  }
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &from,
                       const Vector3P &to, float, int32_t, int32_t) const override {
    for (const ShellFlightWall &wall : walls) {
      const float a = (from - wall.point).DotProduct(wall.normal);
      const float b = (to - wall.point).DotProduct(wall.normal);
      if (!(a >= 0 && b < 0) && !wall.sticky) continue;
      const float f = wall.sticky || !(a - b != 0) ? 0.0f : a / (a - b);
      CollisionInfo &info = result.Append();
      info.pos = from + (to - from) * f;
      info.under = f;
      info.normal = wall.normal;
      info.dirOut = (to - from).Normalized() * wall.thickness;
      info.object = wall.object;
      info.texture = texture;
      info.component = 0;
    }
  }
  std::vector<ShellFlightWall> walls;
  Texture *texture = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  static QuietFrame quiet;
  objlisttest::SquareListScope<> scope(8);
  LandscapeTestAccess::SetSeaLevel(*scope.land, -100);
  auto owned = std::make_unique<ShellFlightRays>();
  ShellFlightRays *rays = owned.get();
  SurfaceInfo surface;
  surface._bulletFactor = 20;
  Ref<Texture> texture = new TextureDummy();
  texture->SetSurface(&surface);
  rays->texture = texture.GetRef();
  const float steps[4] = {0.02f, 0.1f, 0.5f, 0.0f};
  rays->walls.push_back(ShellFlightWall{Vector3P(0, 0, 20), Vector3P(0, 0, -1), 0.3f, false,
                                        Ref<Object>(new objlisttest::TestObject(nullptr, ObjectId::Static(1, 1, 1)))});
  rays->walls.push_back(ShellFlightWall{Vector3P(40, 0, 0), Vector3P(-1, 0, 0), 0.0f, (data[0] & 4) != 0,
                                        Ref<Object>(new objlisttest::TestObject(nullptr, ObjectId::Static(1, 1, 2)))});
  scope.land->SetRayQueries(std::move(owned));
  SceneDouble scene;
  GScene = &scene;
  GRandGen = RandomGenerator(0, 11);
  {
    ParamFile config;
    if (config.ParseText(ShellFlightAmmoText, std::char_traits<char>::length(ShellFlightAmmoText), "ammo.cpp") ==
        LSOK) {
      ParamEntryPtr cls = config.FindEntry("Round");
      Ref<AmmoType> type = new AmmoType(cls);
      type->Load(cls, "");
      std::vector<uint8_t> bytes(data + 1, data + size);
      QIStrStream in(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size()));
      ParamArchiveLoad ar(in, nullptr, data[0] & 1);
      if (ar.IsLoaded()) {
        Ref<ShotShell> shell = data[0] & 2 ? Ref<ShotShell>(new ShotBullet(nullptr, type, true, false))
                                            : Ref<ShotShell>(new ShotShell(nullptr, type, true));
        bool loaded = true;
        for (int pass = 1; pass <= 2 && loaded; ++pass) {
          ar.SetPass(pass);
          loaded = shell->Serialize(ar) == LSOK;
        }
        const float step = steps[(data[0] >> 3) & 3];
        for (int i = 0; i < 50; ++i) {
          shell->Simulate(step, 0);
          if (shell->GetLastMoveDepth() > ShotShell::MaxMoveDepth) __builtin_trap();
        }
        shell->CleanUp();
      }
      // What the hits left holds the ammunition: it goes before its class.
      scope.world.Animals().Clear();
      scope.world.EffectEntities().Clear();
      scope.world.Vehicles().Clear();
      // The released type waits in the bank's cache; it goes before the file
      // its class lives in.
      type = nullptr;
      VehicleTypes().Clear();
    }
  }
  texture->SetSurface(nullptr);
  GScene = nullptr;
  VehicleTypes().Clear();
  return 0;
}
