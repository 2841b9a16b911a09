// Saved state of entities and state machines: archive text with any classes
// and values, loaded in both passes into entities whose type has hit points
// and phase slots, with activities, attachments and references among them,
// into an animator and a frame that follows a vehicle; then stepped. The
// same archive's class "fsm" re-creates a machine through the registry and
// loads it, and a coded machine loads and steps from the class "coded".
#include <cstdint>
#include <memory>
#include <string>

#include "El/ParamArchive/activityTypes.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Buildings/fsm.hpp"
#include "lib/Entities/attachedOnVehicle.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAnimator.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// A type with three hit points and two phase slots.
class SaveFuzzType : public EntityType {
public:
  SaveFuzzType() {
    _shapeRef = 1;
    _scope = 1;
    _name = "FuzzThing";
    for (int i = 0; i < 3; ++i) {
      HitPoint point;
      point.name = "HitFuzz";
      _hitPoints.Add(point);
    }
    _nUserSources = 2;
  }
  bool IsAbstract() const override { return false; }
};

class SaveFuzzActivity : public EntityActivity {
public:
  static const ActivityClassTypeInfo &Type();
  const ActivityClassTypeInfo &GetTypeInfo() const override { return Type(); }
  bool Simulate(Entity *, float, int32_t) override { return true; }
  LSError Serialize(ParamArchive &ar) override { return ar.Serialize("count", count, 1, 0); }
  int32_t count = 0;
};

class SaveFuzzActivityType : public ActivityClassTypeInfo {
public:
  SaveFuzzActivityType() : ActivityClassTypeInfo("FuzzStep") {}
  Ref<Activity> CreateObject(ParamArchive &) const override { return new SaveFuzzActivity(); }
};

const ActivityClassTypeInfo &SaveFuzzActivity::Type() {
  static const SaveFuzzActivityType type;
  return type;
}

// Finds the fuzz entities by their identities (vehicle ids 0 to 3: "oid"
// 1 to 4).
class SaveFuzzWorld : public World {
public:
  SoftLink<Object> FindObject(const ObjectId &id) override {
    const int32_t index = id.Encode() - 1;
    if (index >= 0 && index < 4 && entities[index]) return SoftLink<Object>(entities[index].GetRef());
    return SoftLink<Object>();
  }
  Ref<Entity> entities[4];
};

void SaveFuzzEnter(void *context) { ++*static_cast<int *>(context); }
void SaveFuzzCheck(void *context) { ++*static_cast<int *>(context); }
const FSMCoded::StateInfo SaveFuzzStates[] = {
    {"One", SaveFuzzEnter, SaveFuzzCheck}, {"Two", SaveFuzzEnter, nullptr}, {"two", nullptr, SaveFuzzCheck}};
const FSMCoded::StateFunction SaveFuzzSpecial[] = {SaveFuzzEnter};

class SaveFuzzMachine : public FSMCoded {
public:
  SaveFuzzMachine() : FSMCoded(SaveFuzzStates, 3, SaveFuzzSpecial, 1) {}
  const FSMTypeInfo *GetTypeInfo() const override;
};
const FSMTypeInfo SaveFuzzMachineType("FuzzMachine", [] { return std::unique_ptr<FSM>(new SaveFuzzMachine()); });
const FSMTypeInfo *SaveFuzzMachine::GetTypeInfo() const { return &SaveFuzzMachineType; }

class SaveFuzzFrame : public FrameBase, public SerializeClass {
public:
  explicit SaveFuzzFrame(Object *vehicle) : follow(*this, vehicle, VZero, Vector3P(0, 0, 1)) {}
  LSError Serialize(ParamArchive &ar) override { return follow.Serialize(ar); }
  AttachedOnVehicle follow;
};

void RunSaveFuzz(ParamArchiveLoad &ar) {
  SaveFuzzWorld world;
  World *previousWorld = GWorld;
  GWorld = &world;
  RegisterActivityType(&SaveFuzzActivity::Type());
  {
    Ref<SaveFuzzType> type = new SaveFuzzType();
    for (int i = 0; i < 4; ++i)
      world.entities[i] = new Entity(nullptr, type, CreateObjectId{i, ObjectId::Vehicle(i)});
    // The root loads into the first entity; the classes "e1" to "e3" into
    // the others, so that they can name each other.
    const char *names[4] = {nullptr, "e1", "e2", "e3"};
    for (int i = 0; i < 4; ++i) FuzzLoadBothPasses(ar, *world.entities[i], names[i]);
    Ref<EntityAnimator> animator = new EntityAnimator(world.entities[1]);
    FuzzLoadBothPasses(ar, *animator, "animator");
    SaveFuzzFrame frame(world.entities[2]);
    FuzzLoadBothPasses(ar, frame, "frame");
    for (int i = 0; i < 4; ++i) {
      world.entities[i]->SimulateAttached(0.1f);
      world.entities[i]->SimulateAI(0.1f, 0);
      (void)world.entities[i]->AnimateSources(0.1f);
    }
    frame.follow.UpdatePosition();
    for (int i = 0; i < 4; ++i) world.entities[i]->Detach();
    for (int i = 0; i < 4; ++i) world.entities[i] = nullptr;
  }

  int calls = 0;
  ar.SetPass(1);
  ParamArchive fsmClass;
  if (ar.OpenSubclass("fsm", fsmClass)) {
    if (std::unique_ptr<FSM> machine = FSM::CreateObject(fsmClass)) {
      ar.CloseSubclass(fsmClass);
      FuzzLoadBothPasses(ar, *machine, "fsm");
      for (int i = 0; i < 4 && !machine->Update(&calls); ++i) machine->Refresh(&calls);
    } else {
      ar.CloseSubclass(fsmClass);
    }
  }
  SaveFuzzMachine coded;
  FuzzLoadBothPasses(ar, coded, "coded");
  coded.Enter(&calls);
  (void)coded.GetTimeOut();
  (void)coded.TimedOut();
  for (int i = 0; i < 4 && !coded.Update(&calls); ++i) coded.Refresh(&calls);

  const int index = GActivityTypes.Find(SaveFuzzActivity::Type().GetName());
  if (index >= 0) GActivityTypes.Delete(index);
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  Glob().time = 100000;
  QIStrStream in(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
  ParamArchiveLoad ar(in);
  if (ar.IsLoaded()) RunSaveFuzz(ar);
  GFrameFunctions = previousFrame;
  return 0;
}
