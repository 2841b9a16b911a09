// A saved target record and a reference to one, of any shape: the record
// ("target") is made and loaded in both passes as a group's record, the
// reference ("ref") is resolved against a group whose list holds three
// records and against a vehicle with a minimal record. Every loaded record
// is then asked every query of the record interface once.
#include <cstdint>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace {

using TargetFuzzWorld = worldtest::ObjectFindingWorld<>;

// One holder serves both passes, so the record and link left by pass 1 are the ones pass 2 goes on
// with.
class TargetFuzzHolder : public SerializeClass {
public:
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.Serialize("target", record, 1));
    return ar.SerializeRef("ref", link, 1);
  }
  // This reference owns the loaded record, so it has to be released before the group and world are
  // taken down.
  Ref<Target> record;
  LLink<Target> link;
};

// Every query of the interface once, with and without an observer.
void AskEverything(Target &target, AIBrain *observer, AIGroup *group, EntityAI *entity) {
  const Vector3P p(1, 2, 3);
  // The cast is needed because a list of a bare nullptr and an AIBrain pointer has no common type
  // to deduce. The first round has no observer, the second has the given one.
  for (AIBrain *who : {static_cast<AIBrain *>(nullptr), observer}) {
    (void)target.GetSpeed(who);
    (void)target.IsKnownBy(who);
    (void)target.IsPositionAccurateEnough(nullptr, who);
    (void)target.GetEstimatedPosition(who);
    bool exact = false;
    (void)target.GetAimPosition(who, nullptr, true, &exact);
    (void)target.GetAimPositionShort(who, nullptr, false, &exact);
    (void)target.GetState(who);
  }
  (void)target.GetType();
  (void)target.IsVanishedOrDestroyed();
  (void)target.IsDestroyed();
  (void)target.HasDisclosedUs();
  (void)target.GetSide();
  (void)target.IsSideChecked();
  (void)target.GetLastSeen();
  (void)target.DistanceTo(p);
  (void)target.GetPosition();
  (void)target.GetDirection();
  (void)target.GetSubjectiveCost();
  target.UpdateDamagePerMinute(group);
  (void)target.IsKindOf(entity ? entity->GetType() : nullptr);
  (void)target.GetSensor();
  (void)target.GetSideAccuracy();
  (void)target.GetAccuracy();
  (void)target.GetFadingSpotability();
  (void)target.GetPositionError();
  (void)target.IsKnownByAll();
  (void)target.IsKnownBySome();
  (void)target.IsKnownBySomeAlt();
  // From here on come calls that change the record, such as marking it known or moving it. The
  // queries above therefore run before these changes.
  target.MarkKnown(target.GetSideInfo());
  target.RevealToVehicle(entity);
  (void)target.GetSize();
  (void)target.GetLandPosition();
  (void)target.IsMinimal();
  target.SetSuppressed(nullptr);
  target.SetPositionAndAccuracy(p, 2.0f);
  target.SetFromEntity(entity);
  target.SetKiller(entity);
  // A target need not be a TargetNormal; the reference may lead to a minimal record, for example.
  // The cast then gives null and these extra calls are skipped.
  if (auto *normal = dynamic_cast<TargetNormal *>(&target)) {
    (void)normal->IsKnown();
    (void)normal->GetCategory(normal->GetSideInfo());
    (void)normal->SuppressionLevel();
    (void)normal->GetWatchPriority();
    (void)normal->ReducePositionError(3.0f);
    normal->Reveal(entity, observer, normal->GetSideInfo(), 2.0f);
  }
  // A record saves again whatever it loaded.
  ParamArchiveSave save(1);
  // Saving comes last, so what is written is the record as changed by the calls above. The record
  // and its reference go into the same subclass, which is closed only if it was opened.
  ParamArchive sub;
  if (save.OpenSubclass("again", sub)) {
    (void)target.Serialize(sub);
    (void)target.SerializeRef(sub);
    save.CloseSubclass(sub);
  }
}

void RunTargetFuzz(ParamArchiveLoad &ar) {
  WithFuzzWorld<TargetFuzzWorld>([&](TargetFuzzWorld &world) {
    Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
    Ref<AICenter> center = new AICenter(TWest);
    center->SetFriendship(TEast, 0.0f);
    world.SetCenter(TWest, center);
    Ref<AIGroup> group = new AIGroup;
    (void)center->AddGroup(group, 1);
    Ref<EntityAIFull> tank = new EntityAIFull(nullptr, type, CreateObjectId{});
    tank->SetVehicleId(1);
    world.objects.push_back(tank);
    Ref<AIBrain> observer = new AIBrain;
    group->AddUnit(observer);
    // The three records describe the same tank, so the list holds several entries for one entity
    // when the reference is resolved.
    for (int i = 0; i < 3; ++i) {
      Ref<TargetInGroup> record = new TargetInGroup(group);
      record->InitFromEntity(tank);
      group->GetTargetList().Add(center.GetRef(), record.GetRef());
    }
    (void)TargetMinimal::ForEntity(tank);

    TargetFuzzHolder holder;
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      // A failure in pass 1 skips pass 2, but what was loaded up to then stays in the holder and
      // is still queried below.
      if (holder.Serialize(ar) != LSOK) break;
    }
    // Either member can be null after a failed or empty load, so each is tested by itself.
    if (holder.record) AskEverything(*holder.record, observer, group, tank);
    // If the reference leads to the record just queried, the calls run on it a second time, now
    // starting from the state the first round left.
    if (Target *named = holder.link.GetLink()) AskEverything(*named, observer, group, tank);
    // The holder's record is released first, then the group's list, then the minimal records,
    // while the group, tank and centre still exist.
    holder.record = nullptr;
    group->GetTargetList().Clear();
    // The minimal record made for the tank was not kept in a local, so leaving this scope would
    // not drop it. It is forgotten explicitly, so that it does not carry over into the next input.
    TargetMinimal::ForgetAll();
    world.SetCenter(TWest, nullptr);
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzLoadArchiveAtTime(1000000, data, size, RunTargetFuzz);
}
