// Flag poles: the type, the flag shown on the pole through its proxy, the
// taking of the flag over time, its hand-over and return, the actions
// offered to units, the update message 70 and the saved keys.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "El/ParamArchive/classDb.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/uiActions.hpp"
#include "tests/lib/Buildings/flagFixtures.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace flagcarriertest {

using flagtest::FlagPerson;
using flagtest::FlagTest;
using testsupport::ExpectNear;

constexpr int West = 1, East = 0;

// Gives an empty string for a null texture, so a missing texture shows up as a failed comparison
// and not as a null access.
const char *TextureName(const Texture *texture) { return texture ? texture->GetName().Data() : ""; }

TEST_F(FlagTest, ThePoleTypeAndEntity) {
  Ref<EntityType> type = VehicleTypes().New("Pole");
  auto *poleType = dynamic_cast<FlagCarrierType *>(type.GetRef());
  ASSERT_NE(poleType, nullptr);
  EXPECT_EQ(poleType->GetTakeSpeed(), 0.5f);
  EXPECT_FALSE(poleType->IsAbstract());
  EXPECT_TRUE(poleType->NeedsEntity());
  EXPECT_FALSE(poleType->NeedsSimulationFirst());
  EXPECT_FALSE(poleType->NeedsSimulationSecond());

  Ref<FlagCarrier> pole = Pole();
  ASSERT_NE(pole.GetRef(), nullptr);
  EXPECT_TRUE(pole->IsKindOf(FlagCarrierClassToken));
  EXPECT_TRUE(pole->IsKindOf(EntityAIClassToken));
  EXPECT_TRUE(pole->GetStatic());
  EXPECT_EQ(pole->GetSimulationPrecision(), 0.03f);
  // The time skipped at the start may lie anywhere within one step of 0.03 before zero, so only
  // the range is checked.
  EXPECT_LE(pole->GetSimulationSkipped(), 0.0f);
  EXPECT_GE(pole->GetSimulationSkipped(), -0.03f);
  EXPECT_EQ(pole->IsAnimated(0), 0);
  EXPECT_FALSE(pole->IsPlayerControlled());
  EXPECT_EQ(pole->GetFlagSide(), 4);
  EXPECT_EQ(pole->GetFlagTexture(), nullptr);
  EXPECT_EQ(pole->GetNMType(NMCCreate), 65);
  EXPECT_EQ(pole->GetNMType(NMCUpdateGeneric), 70);
  EXPECT_EQ(pole->GetNMType(NMCUpdatePosition), 67);
  EXPECT_EQ(pole->GetNMType(NMCUpdateDamage), 121);

  // The "flag" source reads the take progress; other names are the AI
  // type's.
  Ref<AnimationSource> source = poleType->CreateAnimationSource(nullptr, "FLAG");
  ASSERT_NE(source.GetRef(), nullptr);
  // The source was asked for as "FLAG" here and as "flag" in the test of the taking, so the name
  // is matched without regard to case. Nobody takes the flag yet, which makes the phase 0.
  EXPECT_EQ(source->GetPhase(pole), 0.0f);
  Ref<AnimationSource> time = poleType->CreateAnimationSource(nullptr, "time");
  EXPECT_NE(time.GetRef(), nullptr);
  EXPECT_NE(time.GetRef(), source.GetRef());
}

TEST_F(FlagTest, ThePoleShowsItsFlagAtTheProxyWhileNobodyOwnsIt) {
  Ref<FlagCarrier> pole = Pole();
  Matrix4P frame;
  frame.SetRotationY(0.5f);
  frame.SetPosition(Vector3P(20, 0, 30));
  pole->SetTransform(frame);
  pole->Simulate(0.03f, 0);
  // A pole without a texture has nothing to show, so a step makes no flag entity.
  EXPECT_EQ(pole->GetShownFlag(), nullptr);

  pole->SetFlagTexture("Data\\Red.paa");
  ASSERT_NE(pole->GetFlagTexture(), nullptr);
  // The name was given with capitals and comes back in lower case, so comparisons with loaded
  // textures must use the lower-case form.
  EXPECT_STREQ(TextureName(pole->GetFlagTexture()), "data\\red.paa");
  EXPECT_EQ(pole->HasFlag(), pole->GetFlagTexture());
  pole->Simulate(0.03f, 0);
  auto *flag = dynamic_cast<Flag *>(pole->GetShownFlag());
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->GetTexture(), pole->GetFlagTexture());
  ASSERT_NE(flag->GetCloth(), nullptr);
  // The first proxy whose type is a flag type: the second one.
  const EntityType *type = pole->GetType();
  // The first proxy of this model is not a flag, so picking proxy 0 blindly would put the flag in
  // the wrong place.
  ASSERT_EQ(type->GetProxyCount(0), 2);
  EXPECT_EQ(dynamic_cast<const FlagType *>(type->GetProxy(0, 0)->GetType()), nullptr);
  EXPECT_NE(dynamic_cast<const FlagType *>(type->GetProxy(0, 1)->GetType()), nullptr);
  const Matrix4P proxy = type->GetProxyObjects()->Get(0, 1)->transform;
  // Stored proxy positions are relative to the bounding centre of the model, so the modelled
  // height of 3 has to be reduced by the height of that centre.
  EXPECT_NEAR(proxy.Position().Y(), 3.0f - type->GetShape()->BoundingCenter().Y(), 0.5f);
  ExpectNear(flag->GetTransform().Position(), (frame * proxy).Position(), 1e-4f);
  ExpectNear(flag->GetCloth()->LastTransform().Position(), (frame * proxy).Position(), 1e-4f);

  // Owned, the flag leaves the pole.
  FlagPerson *taker = Person(East);
  pole->SetFlagOwner(taker);
  // The clock counts milliseconds and taking needs 2000 of them, so the following step completes
  // the hand-over.
  Glob().time += 2000;
  pole->Simulate(0.03f, 0);
  EXPECT_EQ(pole->GetFlagOwner(), taker);
  EXPECT_EQ(pole->HasFlag(), nullptr);
  // The hand-over itself takes one step; the flag entity is looked at only after a further one,
  // which leaves open whether it goes in the same step or in the next.
  pole->Simulate(0.03f, 0);
  EXPECT_EQ(pole->GetShownFlag(), nullptr);
}

// The progress is the time since the start divided by 2000 milliseconds. It is worked out from the
// clock and not added up from step lengths: steps of 0.03 give 0.5 after 1000 milliseconds and
// finish exactly at 2000.
TEST_F(FlagTest, TakingTheFlagTakesTwoSeconds) {
  Ref<FlagCarrier> pole = Pole();
  pole->SetFlagTexture("data\\red.paa");
  Ref<AnimationSource> source = VehicleTypes().New("Pole")->CreateAnimationSource(nullptr, "flag");
  FlagPerson *taker = Person(East);
  const int32_t t = Glob().time;
  pole->SetFlagOwner(taker);
  // Until the time is over the person is only wanted as owner. The flag has no owner and still
  // counts as being on the pole.
  EXPECT_EQ(pole->GetFlagOwnerWanted(), taker);
  EXPECT_EQ(pole->GetFlagOwner(), nullptr);
  EXPECT_EQ(pole->GetTakeStart(), t);
  EXPECT_EQ(pole->HasFlag(), pole->GetFlagTexture());

  Glob().time = t + 1000;
  pole->Simulate(0.03f, 0);
  EXPECT_FLOAT_EQ(pole->GetTakeProgress(), 0.5f);
  // The source came from the pole's type and not from this pole; it reads the progress of
  // whichever pole it is given.
  EXPECT_FLOAT_EQ(source->GetPhase(pole), 0.5f);
  Glob().time = t + 1999;
  pole->Simulate(0.03f, 0);
  // One millisecond short of the limit nothing is handed over and the taker has not been told.
  EXPECT_EQ(pole->GetFlagOwner(), nullptr);
  EXPECT_TRUE(taker->told.empty());
  Glob().time = t + 2000;
  pole->Simulate(0.03f, 0);
  EXPECT_EQ(pole->GetFlagOwner(), taker);
  EXPECT_EQ(pole->GetTakeProgress(), 1.0f);
  // A local taker is told directly and exactly once, which is also how it learns which pole its
  // flag belongs to.
  EXPECT_EQ(taker->GetFlagCarrier(), pole.GetRef());
  EXPECT_EQ(taker->told.size(), 1u);

  // A remote taker is told through the network manager.
  Ref<FlagCarrier> other = Pole();
  other->SetFlagTexture("data\\blue.paa");
  FlagPerson *remote = Person(East);
  remote->SetLocal(false);
  other->SetFlagOwner(remote);
  Glob().time += 2000;
  other->Simulate(0.03f, 0);
  EXPECT_EQ(other->GetFlagOwner(), remote);
  // Exactly one notice, the one for the remote taker, also proves that the local taker above
  // caused none.
  ASSERT_EQ(network.notices.size(), 1u);
  EXPECT_EQ(network.notices[0].first, remote);
  EXPECT_EQ(network.notices[0].second, other.GetRef());
  // The remote person must not be changed here; the computer that owns it does that when the
  // notice arrives.
  EXPECT_TRUE(remote->told.empty());
}

TEST_F(FlagTest, CancellingAndLosingTheBrainEndTheTaking) {
  Ref<FlagCarrier> pole = Pole();
  pole->SetFlagTexture("data\\red.paa");
  FlagPerson *first = Person(East), *second = Person(East);
  const int32_t t = Glob().time;
  pole->SetFlagOwner(first);
  Glob().time = t + 1500;
  // At 1500 of 2000 milliseconds the progress would be 0.75, so the zero after cancelling is a
  // real reset.
  pole->Simulate(0.03f, 0);
  pole->CancelTakeFlag();
  EXPECT_EQ(pole->GetFlagOwnerWanted(), nullptr);
  EXPECT_EQ(pole->GetTakeProgress(), 0.0f);
  // A further step must not start the progress again from the old start time when nobody is
  // wanted.
  pole->Simulate(0.03f, 0);
  EXPECT_EQ(pole->GetTakeProgress(), 0.0f);

  // A new take counts from its own start.
  Glob().time = t + 1600;
  pole->SetFlagOwner(second);
  Glob().time = t + 3500;
  pole->Simulate(0.03f, 0);
  EXPECT_EQ(pole->GetFlagOwner(), nullptr);
  // The second take began at t + 1600, so at t + 3500 there are 1900 milliseconds behind it and
  // 1900 / 2000 = 0.95. Counted from the first start it would have been over already.
  EXPECT_NEAR(pole->GetTakeProgress(), 0.95f, 1e-5f);
  Glob().time = t + 3600;
  pole->Simulate(0.03f, 0);
  EXPECT_EQ(pole->GetFlagOwner(), second);

  // A taker without a brain is dropped.
  Ref<FlagCarrier> other = Pole();
  other->SetFlagTexture("data\\red.paa");
  FlagPerson *dead = Person(East);
  other->SetFlagOwner(dead);
  Glob().time += 500;
  // Without a unit the person has no brain. The pole notices this in its next step, long before
  // the 2000 milliseconds are over, and clears both the wanted owner and the progress.
  dead->SetUnit(nullptr);
  other->Simulate(0.03f, 0);
  EXPECT_EQ(other->GetFlagOwnerWanted(), nullptr);
  EXPECT_EQ(other->GetTakeProgress(), 0.0f);
}

TEST_F(FlagTest, HandingOverAndReturningTheFlag) {
  Ref<FlagCarrier> pole = Pole();
  pole->SetFlagTexture("data\\red.paa");
  FlagPerson *first = Person(East), *second = Person(East);
  pole->SetFlagOwner(first);
  Glob().time += 2000;
  pole->Simulate(0.03f, 0);
  ASSERT_EQ(pole->GetFlagOwner(), first);

  // An owned flag goes straight to another person.
  pole->SetFlagOwner(second);
  // No time passes and no step is run here: the waiting applies to a flag on its pole, not to one
  // that is already carried. Both persons have to be updated, or two of them would claim the same
  // flag.
  EXPECT_EQ(pole->GetFlagOwner(), second);
  EXPECT_EQ(pole->GetFlagOwnerWanted(), second);
  EXPECT_EQ(first->GetFlagCarrier(), nullptr);
  EXPECT_EQ(second->GetFlagCarrier(), pole.GetRef());

  // Null returns it to the pole.
  pole->SetFlagOwner(nullptr);
  // The owner and the wanted owner are cleared together; a wanted owner left behind would start a
  // new taking by itself.
  EXPECT_EQ(pole->GetFlagOwner(), nullptr);
  EXPECT_EQ(pole->GetFlagOwnerWanted(), nullptr);
  EXPECT_EQ(second->GetFlagCarrier(), nullptr);
  EXPECT_EQ(pole->HasFlag(), pole->GetFlagTexture());
  // Null on a flag nobody owns does nothing.
  pole->SetFlagOwner(nullptr);
  EXPECT_EQ(pole->GetFlagOwnerWanted(), nullptr);

  // Removing the texture takes the flag from its owner.
  pole->SetFlagOwner(first);
  // The flag was back on the pole, so its earlier owner has to wait the full 2000 milliseconds
  // again.
  Glob().time += 2000;
  pole->Simulate(0.03f, 0);
  ASSERT_EQ(pole->GetFlagOwner(), first);
  pole->SetFlagTexture("");
  // An empty name removes the texture. The person who carried the flag must lose the link to the
  // pole as well.
  EXPECT_EQ(pole->GetFlagTexture(), nullptr);
  EXPECT_EQ(pole->GetFlagOwner(), nullptr);
  EXPECT_EQ(first->GetFlagCarrier(), nullptr);
  // This has to be checked before the remote pole below, which does raise the assertion.
  EXPECT_FALSE(lines.Has("Assertion failed 'IsLocal()'"));

  // Only the local pole decides.
  Ref<FlagCarrier> remote = Pole();
  remote->SetLocal(false);
  remote->SetFlagOwner(first);
  EXPECT_TRUE(lines.Has("Assertion failed 'IsLocal()'"));
}

TEST_F(FlagTest, TheActionsOfferedToUnits) {
  Ref<FlagCarrier> pole = Pole();
  pole->SetFlagTexture("data\\red.paa");
  pole->SetFlagSide(West);
  const auto *type = dynamic_cast<const EntityAIType *>(pole->GetType());
  // The supply point is stored in model space, so it is moved into the world with the pole's
  // transform.
  const Vector3P supply = pole->GetTransform().FastTransform(type->GetSupplyPoint());
  // Taking is possible up to 1 beyond the supply radius. The persons stand 0.2 on either side of
  // that limit, so a change of the limit shows at once.
  const float reach = type->GetSupplyRadius() + 1;
  const Vector3P near = supply + Vector3P(reach - 0.2f, 0, 0);
  const Vector3P far = supply + Vector3P(reach + 0.2f, 0, 0);

  FlagPerson *enemy = Person(East, near);
  FlagPerson *friendly = Person(West, near);
  FlagPerson *distant = Person(East, far);
  FlagPerson *riding = Person(East, near);
  Ref<Object> car = new entitytest::OpenEntity(nullptr, personType);
  // This person differs from the enemy only in sitting in a vehicle, so a missing action can have
  // no other cause.
  riding->GetUnit()->SetInVehicle(car);
  FlagPerson *carrying = Person(East, near);
  Ref<FlagCarrier> another = Pole();
  // A person who already carries the flag of another pole cannot take a second one.
  carrying->SetFlagCarrier(another);

  // Collects the types of the actions offered to one person and checks on the way that each action
  // targets this pole and lies at its supply point. A null person is passed on as a null unit.
  // With strict off, the distance does not matter.
  auto offered = [&](FlagPerson *person, bool strict) {
    AutoArray<UIAction> actions;
    pole->GetActions(actions, person ? person->GetUnit() : nullptr, true, strict);
    std::vector<int> types;
    for (const UIAction &action : actions) {
      types.push_back(action.action->GetType());
      EXPECT_EQ(action.action->GetTarget(), pole.GetRef());
      ExpectNear(action.position, supply);
    }
    return types;
  };
  using Types = std::vector<int>;
  // Type 27 is what a unit gets for a flag that is free to take. The friendly person gets none
  // because the flag's side is his own.
  EXPECT_EQ(offered(enemy, true), Types{27});
  EXPECT_EQ(offered(friendly, true), Types{});
  EXPECT_EQ(offered(distant, true), Types{});
  // The same person was refused just before, so only the distance kept him from the action.
  EXPECT_EQ(offered(distant, false), Types{27});
  EXPECT_EQ(offered(riding, true), Types{});
  EXPECT_EQ(offered(carrying, true), Types{});
  EXPECT_EQ(offered(nullptr, true), Types{});

  // While the enemy takes the flag, only he may cancel.
  pole->SetFlagOwner(enemy);
  // Type 85 takes the place of 27 for the person who is taking the flag. Others get nothing, not
  // even with the distance ignored.
  EXPECT_EQ(offered(enemy, true), Types{85});
  EXPECT_EQ(offered(distant, false), Types{});
  // An owned flag, or none, offers nothing.
  Glob().time += 2000;
  pole->Simulate(0.03f, 0);
  ASSERT_EQ(pole->GetFlagOwner(), enemy);
  // The distance is ignored here on purpose, so that the empty list is due to the flag having an
  // owner.
  EXPECT_EQ(offered(distant, false), Types{});
  pole->SetFlagTexture("");
  EXPECT_EQ(offered(distant, false), Types{});
}

// ---- message 70 ----

const NetworkMessageFormat &FlagFormat() {
  const NetworkMessageFormat *format = GetNetworkMessageFormat(70);
  EXPECT_NE(format, nullptr);
  return *format;
}

// Fills a new message from the pole; the last argument of the context selects sending. The context
// only points at the message, and the caller receives ownership of it.
std::unique_ptr<NetworkMessage> SendUpdate(FlagCarrier &pole) {
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(70);
  NetworkMessageContext context(message.get(), &FlagFormat(), NMCUpdateGeneric, true);
  EXPECT_EQ(pole.TransferMsg(context), TMOK);
  return message;
}

// The same transfer in the other direction. The result is returned and not checked, so each test
// decides what it expects.
int32_t ReceiveUpdate(FlagCarrier &pole, NetworkMessage &message) {
  NetworkMessageContext context(&message, &FlagFormat(), NMCUpdateGeneric, false);
  return pole.TransferMsg(context);
}

TEST_F(FlagTest, TheUpdateFormatFollowsTheAIEntityUpdate) {
  const NetworkMessageFormat &flag = FlagFormat();
  const NetworkMessageFormat *ai = GetNetworkMessageFormat(91);
  ASSERT_NE(ai, nullptr);
  // The four flag items come after all items of the AI entity update. The shared part must keep
  // its order, because the code of the base entity fills and reads the same leading items.
  ASSERT_EQ(flag.Size(), ai->Size() + 4);
  for (int i = 0; i < ai->Size(); ++i) EXPECT_STREQ(flag[i].name.Data(), (*ai)[i].name.Data());
  struct Item {
    const char *name;
    NetworkDataType type;
    NetworkCompressionType compression;
  };
  const Item items[] = {{"flagOwner", NDTRef, NCTNone},
                        {"flagOwnerWanted", NDTRef, NCTNone},
                        {"flagTexture", NDTString, NCTNone},
                        {"flagSide", NDTInteger, NCTSmallUnsigned}};
  for (int i = 0; i < 4; ++i) {
    const NetworkFormatItem &item = flag[ai->Size() + i];
    EXPECT_STREQ(item.name.Data(), items[i].name);
    EXPECT_EQ(item.type, items[i].type);
    EXPECT_EQ(item.compression, items[i].compression);
    // Error type 1 with a coefficient of 100 means that a differing item adds 100 to the error,
    // whatever the size of the difference.
    EXPECT_EQ(item.errorType, 1);
    EXPECT_EQ(item.errorCoef, 100.0f);
  }
  std::unique_ptr<NetworkMessage> fresh = CreateNetworkMessage(70);
  auto *update = dynamic_cast<NetworkMessageUpdateFlag *>(fresh.get());
  ASSERT_NE(update, nullptr);
  // A new message starts with the same side, 4, that a new pole has, so an item that was not
  // filled in means no side and not side 0, which is East.
  EXPECT_EQ(update->flagSide, 4);
  EXPECT_EQ(update->flagOwner, NetworkId{});
  EXPECT_TRUE(update->flagTexture.IsEmpty());
}

TEST_F(FlagTest, TheUpdateRoundTripsAndAChangedTakerRestartsTheTaking) {
  Ref<FlagCarrier> sender = Pole();
  sender->SetFlagTexture("data\\red.paa");
  sender->SetFlagSide(West);
  FlagPerson *owner = Person(East), *other = Person(East);
  sender->SetFlagOwner(owner);
  Glob().time += 2000;
  sender->Simulate(0.03f, 0);
  ASSERT_EQ(sender->GetFlagOwner(), owner);

  Ref<FlagCarrier> receiver = Pole();
  receiver->SetLocal(false);
  std::unique_ptr<NetworkMessage> message = SendUpdate(*sender);
  ASSERT_EQ(ReceiveUpdate(*receiver, *message), TMOK);
  // The receiver has run no step and waited no time: an owner named in the message is taken over
  // at once, together with the side and the texture.
  EXPECT_EQ(receiver->GetFlagOwner(), owner);
  EXPECT_EQ(receiver->GetFlagOwnerWanted(), owner);
  EXPECT_EQ(receiver->GetFlagSide(), West);
  EXPECT_STREQ(TextureName(receiver->GetFlagTexture()), "data\\red.paa");

  // A new taker on a flag nobody owns restarts the taking; the same taker
  // keeps its progress.
  Ref<FlagCarrier> local = Pole();
  local->SetFlagTexture("data\\red.paa");
  local->SetFlagOwner(other);
  Ref<FlagCarrier> watcher = Pole();
  watcher->SetLocal(false);
  ASSERT_EQ(ReceiveUpdate(*watcher, *SendUpdate(*local)), TMOK);
  const int32_t started = Glob().time;
  // The message carries no progress and no start time, so a receiver begins counting at the moment
  // it learns of a new taker.
  EXPECT_EQ(watcher->GetTakeStart(), started);
  Glob().time += 1000;
  watcher->Simulate(0.03f, 0);
  // Between updates the receiver advances the progress itself from its own clock.
  EXPECT_FLOAT_EQ(watcher->GetTakeProgress(), 0.5f);
  ASSERT_EQ(ReceiveUpdate(*watcher, *SendUpdate(*local)), TMOK);
  // Updates are repeated while a flag is being taken. If an unchanged taker restarted the count,
  // the progress would never get ahead.
  EXPECT_FLOAT_EQ(watcher->GetTakeProgress(), 0.5f);
  EXPECT_EQ(watcher->GetTakeStart(), started);
  // Cancelling comes first so that the new person begins a taking of his own. The receiver sees
  // neither of the two calls, only that the wanted owner has changed.
  local->CancelTakeFlag();
  local->SetFlagOwner(owner);
  ASSERT_EQ(ReceiveUpdate(*watcher, *SendUpdate(*local)), TMOK);
  EXPECT_EQ(watcher->GetFlagOwnerWanted(), owner);
  EXPECT_EQ(watcher->GetTakeProgress(), 0.0f);
  EXPECT_EQ(watcher->GetTakeStart(), Glob().time);
  // A remote pole never gives the flag away itself.
  Glob().time += 5000;
  watcher->Simulate(0.03f, 0);
  // The time is well over: 5000 / 2000 is 2.5, which is limited to 1. Still the receiver waits for
  // its owner's message to name the new owner, because two computers deciding for themselves could
  // disagree.
  EXPECT_EQ(watcher->GetFlagOwner(), nullptr);
  EXPECT_EQ(watcher->GetTakeProgress(), 1.0f);
}

TEST_F(FlagTest, EachDifferingFlagItemAddsAHundredToTheError) {
  Ref<FlagCarrier> pole = Pole();
  pole->SetFlagTexture("data\\red.paa");
  pole->SetFlagSide(West);
  FlagPerson *owner = Person(East), *other = Person(East);
  std::unique_ptr<NetworkMessage> base = SendUpdate(*pole);
  NetworkMessageContext baseContext(base.get(), &FlagFormat(), NMCUpdateGeneric, false);
  // The error tells how far the pole has moved away from a given message. Here the message was
  // just made from the same pole, so nothing differs.
  const float aiError = pole->CalculateError(baseContext);
  EXPECT_EQ(aiError, 0.0f);
  // Between two messages: the AI entity update's error of two equal ones.
  const float messageError = SendUpdate(*pole)->CalculateError(*base);
  EXPECT_EQ(messageError, 0.0f);

  struct Case {
    const char *what;
    void (*change)(NetworkMessageUpdateFlag &, const NetworkId &owner, const NetworkId &other);
    float added;
  };
  // Each case changes a fresh message in one way and names the error this must add. Texture names
  // that differ only in case are equal, so that case adds 0, while four differing items add 4 *
  // 100 = 400.
  const Case cases[] = {
      {"owner", [](NetworkMessageUpdateFlag &m, const NetworkId &o, const NetworkId &) { m.flagOwner = o; }, 100},
      {"wanted", [](NetworkMessageUpdateFlag &m, const NetworkId &, const NetworkId &x) { m.flagOwnerWanted = x; },
       100},
      {"texture", [](NetworkMessageUpdateFlag &m, const NetworkId &, const NetworkId &) { m.flagTexture = "data\\blue.paa"; },
       100},
      {"texture case", [](NetworkMessageUpdateFlag &m, const NetworkId &, const NetworkId &) { m.flagTexture = "DATA\\Red.PAA"; },
       0},
      {"side", [](NetworkMessageUpdateFlag &m, const NetworkId &, const NetworkId &) { m.flagSide = East; }, 100},
      {"all four",
       [](NetworkMessageUpdateFlag &m, const NetworkId &o, const NetworkId &x) {
         // The pole has a red texture and side West, so the empty name and side 2 both count as
         // differences, as do the two persons against the empty references.
         m.flagOwner = o, m.flagOwnerWanted = x, m.flagTexture = "", m.flagSide = 2;
       },
       400},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new message for each case keeps the changes of one case out of the next.
    std::unique_ptr<NetworkMessage> changed = SendUpdate(*pole);
    auto &update = dynamic_cast<NetworkMessageUpdateFlag &>(*changed);
    c.change(update, owner->GetNetworkId(), other->GetNetworkId());
    NetworkMessageContext context(changed.get(), &FlagFormat(), NMCUpdateGeneric, false);
    // The error is worked out in two places, from pole to message and from message to message, and
    // both must agree on what counts as a difference.
    EXPECT_EQ(pole->CalculateError(context), aiError + c.added);
    EXPECT_EQ(update.CalculateError(*base), messageError + c.added);
  }

  // A message of another data class is reported.
  std::unique_ptr<NetworkMessage> plain = CreateNetworkMessage(91);
  // Message 91 is the plain AI entity update. It has no flag items, so the cast to the flag
  // message gives null, and this must be reported by both the comparison and the transfer.
  NetworkMessageContext wrong(plain.get(), GetNetworkMessageFormat(91), NMCUpdateGeneric, false);
  pole->CalculateError(wrong);
  EXPECT_TRUE(lines.Has("dynamic_cast<NetworkMessageUpdateFlag *>(ctx.GetNetworkMessage())"));
  // The report of the comparison has the same text, so it is removed first; otherwise the last
  // check would pass without the transfer reporting anything.
  lines.lines.clear();
  (void)pole->TransferMsg(wrong);
  EXPECT_TRUE(lines.Has("dynamic_cast<NetworkMessageUpdateFlag *>(ctx.GetNetworkMessage())"));
}

TEST_F(FlagTest, ATextureNameFromAPeerThatLeadsOutOfTheDataIsRefused) {
  struct Case {
    const char *name;
    const char *loaded; // empty: no texture
  };
  // Names below the data directory are loaded, with or without a leading backslash. A drive
  // letter, a leading slash or a step upwards gives no texture, with either kind of slash in the
  // name.
  const Case cases[] = {
      {"data\\blue.paa", "data\\blue.paa"},
      {"\\data\\blue.paa", "\\data\\blue.paa"},
      {"", ""},
      {"c:\\data\\blue.paa", ""},
      {"/data/blue.paa", ""},
      {"data\\..\\..\\blue.paa", ""},
      {"..\\blue.paa", ""},
      {"data/../blue.paa", ""},
  };
  Ref<FlagCarrier> sender = Pole();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<FlagCarrier> receiver = Pole();
    receiver->SetLocal(false);
    // The receiver starts with a texture, so a null result shows that a refused name removes the
    // old texture and does not merely leave it in place.
    receiver->SetFlagTexture("data\\red.paa");
    std::unique_ptr<NetworkMessage> message = SendUpdate(*sender);
    // The name is written straight into the message, so it reaches the receiver without having
    // passed through the sender's own texture loading.
    dynamic_cast<NetworkMessageUpdateFlag &>(*message).flagTexture = c.name;
    // A refused name does not fail the transfer: the rest of the update is still accepted.
    ASSERT_EQ(ReceiveUpdate(*receiver, *message), TMOK);
    if (*c.loaded) {
      ASSERT_NE(receiver->GetFlagTexture(), nullptr);
      EXPECT_STREQ(TextureName(receiver->GetFlagTexture()), c.loaded);
    } else {
      EXPECT_EQ(receiver->GetFlagTexture(), nullptr);
    }
  }
}

// ---- save ----

// The world that finds the test's persons by their object identity.
class FlagSaveWorld : public entitytest::WorldDouble {
public:
  // The map holds plain pointers under the encoded identity, so the test has to keep its persons
  // alive for as long as it loads. Identities not in the map go to the ordinary search.
  SoftLink<Object> FindObject(const ObjectId &id) override {
    auto found = objects.find(id.Encode());
    if (found != objects.end()) return SoftLink<Object>(found->second);
    return World::FindObject(id);
  }
  std::map<int32_t, Object *> objects;
};

// Counts the questions for the missing-member code; the one numbered
// failAt answers another code.
class FlagSideCountingDb : public ParamClassDbFunctions {
public:
  // Puts itself in place as the global function table and remembers the one before it. Several of
  // these may be nested as long as they go away in reverse order, as local objects do.
  FlagSideCountingDb() : _previous(GClassDbFunctions) { GClassDbFunctions = this; }
  ~FlagSideCountingDb() override { GClassDbFunctions = _previous; }
  LSError GetNoEntryError() const override {
    ++calls;
    // The count is raised before the comparison, so the first question is number 1 and the default
    // of -1 never matches. The count is mutable because the overridden method is const.
    return calls == failAt ? LSStructure : LSNoEntry;
  }
  mutable int calls = 0;
  int failAt = -1;

private:
  ClassDbFunctions *_previous;
};

TEST_F(FlagTest, TheSavedKeysRoundTrip) {
  FlagSaveWorld saveWorld;
  World *previous = GWorld;
  // Saved persons are found again by identity through the global world, so the world that knows
  // the two persons has to be in place before anything is loaded.
  GWorld = &saveWorld;
  Ref<FlagPerson> owner = new FlagPerson(nullptr, personType, CreateObjectId{21, ObjectId::Vehicle(21)});
  Ref<FlagPerson> wanted = new FlagPerson(nullptr, personType, CreateObjectId{22, ObjectId::Vehicle(22)});
  // The persons need brains: a taker without one is dropped at the pole's next step, and the flag
  // below would never reach its owner. The references keep the brains alive to the end of the
  // test.
  Ref<AIBrain> ownerBrain = new AIBrain, wantedBrain = new AIBrain;
  owner->SetUnit(ownerBrain);
  wanted->SetUnit(wantedBrain);
  saveWorld.objects[owner->GetObjectIdRaw().Encode()] = owner;
  saveWorld.objects[wanted->GetObjectIdRaw().Encode()] = wanted;

  // A flag being taken by one person ...
  Ref<FlagCarrier> pole = Pole();
  pole->SetFlagTexture("data\\red.paa");
  pole->SetFlagSide(West);
  pole->SetFlagOwner(wanted);
  const std::string text = testsupport::ArchiveSaveText(*pole);
  EXPECT_NE(text.find("flagTexture=\"data\\red.paa\""), std::string::npos) << text;
  // The side is saved by its name and not by its number 1.
  EXPECT_NE(text.find("flagSide=\"WEST\""), std::string::npos) << text;
  Ref<FlagCarrier> loaded = Pole();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  // A taking in progress must come back as just that, with a person wanted and no owner yet.
  EXPECT_EQ(loaded->GetFlagOwner(), nullptr);
  EXPECT_EQ(loaded->GetFlagOwnerWanted(), wanted.GetRef());
  EXPECT_STREQ(TextureName(loaded->GetFlagTexture()), "data\\red.paa");
  EXPECT_EQ(loaded->GetFlagSide(), West);

  // ... and one owned, with the defaults written by a plain pole.
  Ref<FlagCarrier> owned = Pole();
  owned->SetFlagTexture("data\\blue.paa");
  owned->SetFlagOwner(owner);
  Glob().time += 2000;
  owned->Simulate(0.03f, 0);
  ASSERT_EQ(owned->GetFlagOwner(), owner.GetRef());
  Ref<FlagCarrier> again = Pole();
  ASSERT_EQ(testsupport::ArchiveLoadText(testsupport::ArchiveSaveText(*owned), *again), LSOK);
  EXPECT_EQ(again->GetFlagOwner(), owner.GetRef());
  // Once the flag is owned, the owner and the wanted owner are the same person, and both have to
  // survive the save.
  EXPECT_EQ(again->GetFlagOwnerWanted(), owner.GetRef());
  EXPECT_EQ(again->GetFlagSide(), 4);

  // An empty name loads no texture.
  Ref<FlagCarrier> bare = Pole();
  Ref<FlagCarrier> cleared = Pole();
  cleared->SetFlagTexture("data\\red.paa");
  ASSERT_EQ(testsupport::ArchiveLoadText(testsupport::ArchiveSaveText(*bare), *cleared), LSOK);
  // The pole had a texture before loading, so the null proves that an empty saved name clears it.
  EXPECT_EQ(cleared->GetFlagTexture(), nullptr);

  // A side that cannot be read fails with its statement: a missing side
  // loads the default, unless the database answers another code for the
  // missing member on its last question, which is the side's.
  std::string missing = text;
  const size_t side = missing.find("flagSide=\"WEST\";");
  ASSERT_NE(side, std::string::npos);
  // Only the statement of the side is cut out, so the rest of the text loads as before and the
  // side is missing.
  missing.erase(side, std::string("flagSide=\"WEST\";").size());
  FlagSideCountingDb counting;
  Ref<FlagCarrier> counted = Pole();
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(missing, *counted), LSOK);
  EXPECT_EQ(counted->GetFlagSide(), 4);
  FlagSideCountingDb failing;
  // The first load asked for the missing-member code a certain number of times, the side's
  // question being the last. The same text asks the same questions again, so failing at that
  // number hits the side and nothing before it.
  failing.failAt = counting.calls;
  Ref<FlagCarrier> failed = Pole();
  // Earlier lines are removed so that the single report counted below belongs to this load.
  lines.lines.clear();
  EXPECT_NE(testsupport::ArchiveLoadFirstPass(missing, *failed), LSOK);
  EXPECT_EQ(lines.Count("report: Error in statement: ar.SerializeEnum(\"flagSide\", _flagSide, 1, TSideUnknown)"), 1);
  GWorld = previous;
}

} // namespace flagcarriertest
