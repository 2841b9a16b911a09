// Contact records of any depth, normal (zero, opposite, not of unit
// length), surface and object fed to the contact step of an unpowered
// vehicle through a double of the collision queries: ground and water
// records, and object records against static objects of every destruction
// kind, a passable one, a movable one and another vehicle. Three steps at
// the precision the input chooses; the vehicle's frame and speeds stay
// finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

Ref<LODShapeWithShadow> FuzzModel(float mass) {
  // Nameless: a named model would stay cached in the shape bank after its
  // last user, past the end of the input.
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->_mass = mass;
  model->_invMass = 1 / mass;
  const float ix = mass / 12 * 17, iy = mass / 12 * 20, iz = mass / 12 * 5;
  model->_inertia.SetScale(ix, iy, iz);
  model->_invInertia.SetScale(1 / ix, 1 / iy, 1 / iz);
  model->_boundingSphere = 2.5f;
  return model;
}

class FuzzObject : public Object {
public:
  FuzzObject(float mass, uint8_t destruct, bool isStatic, bool passable)
      : Object(FuzzModel(mass).GetRef(), CreateObjectId{}), _passable(passable) {
    SetDestructType(destruct);
    if (!isStatic) _flags &= uint8_t(~FlagStatic);
  }
  bool IsPassable() const override { return _passable; }
  // The destruction itself belongs to the object; only the request counts.
  void DoDamage(DamageResult &, EntityAI *, const RString &) override {}

private:
  bool _passable;
};

class FuzzVehicle : public Transport {
public:
  explicit FuzzVehicle(float mass) : Transport(FuzzModel(mass).GetRef(), nullptr, CreateObjectId{}) {
    _type = TypeVehicle;
  }
  void HitBy(DamageResult &, EntityAI *, const Vector3P &, float, float) override {}
  using Transport::HitBy;
};

class FuzzContacts : public TransportContactHooks {
public:
  int GroundContacts(Transport &, GroundContactArray &result, const Matrix4P &, float, float, bool) override {
    for (const GroundContactInfo &info : ground) result.Add(info);
    return points;
  }
  void ObjectContacts(Transport &, CollisionBuffer &result, const Matrix4P &) override {
    for (const CollisionInfo &info : objects) result.Add(info);
  }
  std::vector<GroundContactInfo> ground;
  std::vector<CollisionInfo> objects;
  int points = 8;
};

bool Finite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

Vector3P SmallVector(FuzzBytes &in, float step) {
  const float x = float(int(in.Byte()) - 128) * step;
  const float y = float(int(in.Byte()) - 128) * step;
  const float z = float(int(in.Byte()) - 128) * step;
  return Vector3P(x, y, z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  Engine *previousEngine = GEngine;
  GEngine = engine;
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  Glob().time = 200000;
  {
    FuzzBytes in(data, size);
    static SurfaceInfo rough;
    rough._roughness = 0.4f;
    TextureDummy texture;
    texture.SetSurface(&rough);
    Ref<FuzzVehicle> vehicle = new FuzzVehicle(1000);
    Ref<FuzzVehicle> other = new FuzzVehicle(float(in.Byte()) * 20 + 1);
    other->SetLocal(in.Byte() % 2 == 0);
    std::vector<Ref<Object>> objects;
    for (uint8_t kind = 0; kind <= 7; ++kind) objects.push_back(new FuzzObject(300, kind, true, false));
    objects.push_back(new FuzzObject(50, 0, true, true));
    objects.push_back(new FuzzObject(800, 0, false, false));
    objects.push_back(other.GetRef());
    vehicle->SetPosition(Vector3P(0, 1, 0));
    vehicle->SetSpeed(SmallVector(in, 0.25f));
    other->SetPosition(Vector3P(0, 1, 4));
    other->SetSpeed(SmallVector(in, 0.25f));

    FuzzContacts contacts;
    TransportContactHooks *previousHooks = SetTransportContactHooks(&contacts);
    contacts.points = in.Byte() % 12;
    const int precision = in.Byte() % 3;
    const int groundCount = in.Byte() % 24;
    for (int i = 0; i < groundCount; ++i) {
      GroundContactInfo info;
      info.pos = SmallVector(in, 0.05f);
      info.depth = float(int(in.Byte()) - 64) * 0.02f;
      info.dX = float(int(in.Byte()) - 128) * 0.02f;
      info.dZ = float(int(in.Byte()) - 128) * 0.02f;
      info.water = in.Byte() % 3 == 0 ? 1 : 0;
      info.texture = in.Byte() % 2 ? &texture : nullptr;
      contacts.ground.push_back(info);
    }
    const int objectCount = in.Byte() % 40;
    for (int i = 0; i < objectCount; ++i) {
      CollisionInfo info;
      info.object = objects[in.Byte() % objects.size()];
      info.pos = SmallVector(in, 0.05f);
      // Zero, opposite and unnormalised directions all come up.
      info.dirOut = SmallVector(in, 1.0f / 64);
      info.under = float(int(in.Byte()) - 32) * 0.02f;
      info.component = in.Byte() % 4;
      contacts.objects.push_back(info);
    }
    for (int step = 0; step < 3; ++step) {
      vehicle->SimulateContacts(0.02f, precision);
      if (!Finite(vehicle->GetTransform().Position()) || !Finite(vehicle->GetSpeed()) ||
          !Finite(vehicle->GetAngMomentum()) || !Finite(vehicle->GetTransform().Direction()) ||
          !Finite(vehicle->GetTransform().DirectionUp()))
        abort();
    }
    SetTransportContactHooks(previousHooks);
    texture.SetSurface(nullptr);
  }
  GWorld = previousWorld;
  GEngine = previousEngine;
  GFrameFunctions = previousFrame;
  return 0;
}
