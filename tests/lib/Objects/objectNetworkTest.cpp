// Network messages of plain objects: the transfer contexts and their
// errors, round trips of the update and damage messages, the damage error
// and the creation hook of message 63.
#include <gtest/gtest.h>

#include <memory>

#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectMessages.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace objectnettest {

// The context works on the message itself, not on a copy, so the message must outlive it. With
// sending true a transfer writes the caller's value into the message; with false it overwrites the
// caller's value from the message.
NetworkMessageContext ObjectNetContext(NetworkMessage &message, int32_t type, NetworkMessageClass cls,
                                       bool sending) {
  return NetworkMessageContext(&message, GetNetworkMessageFormat(type), cls, sending);
}

TEST(ObjectNetworkContext, ItemsMoveInTheDirectionOfTheContextAndMismatchesFail) {
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTUpdateDamageObject);
  ASSERT_NE(message, nullptr);
  auto &damage = dynamic_cast<NetworkMessageUpdateDamageObject &>(*message);
  NetworkMessageContext send = ObjectNetContext(*message, NMTUpdateDamageObject, NMCUpdateDamage, true);
  float value = 0.5f;
  EXPECT_EQ(send.Transfer("dammage", value), TMOK);
  EXPECT_EQ(damage.dammage, 0.5f);
  NetworkMessageContext receive = ObjectNetContext(*message, NMTUpdateDamageObject, NMCUpdateDamage, false);
  // The field changes after the receiving context was built, which shows that a transfer reads the
  // message at the time of the call.
  damage.dammage = 0.75f;
  EXPECT_EQ(receive.Transfer("dammage", value), TMOK);
  EXPECT_EQ(value, 0.75f);

  // An item the format lacks counts as success and moves nothing; another
  // data type or a message of another class fails.
  int32_t number = 7;
  EXPECT_EQ(receive.Transfer("missing", number), TMNotFound);
  EXPECT_FALSE(TransferFailed(TMNotFound));
  EXPECT_EQ(number, 7);
  EXPECT_EQ(receive.Transfer("dammage", number), TMBadType);
  NetworkMessageUpdateObject other;
  // The format does describe "dammage" here, so the lookup succeeds and the failure comes from the
  // message object being of another class.
  NetworkMessageContext mismatched(&other, GetNetworkMessageFormat(NMTUpdateDamageObject), NMCUpdateDamage, false);
  EXPECT_EQ(mismatched.Transfer("dammage", value), TMBadMessage);
  NetworkMessageContext empty(nullptr, nullptr, NMCUpdateDamage, false);
  EXPECT_EQ(empty.Transfer("dammage", value), TMBadMessage);

  // Binding a member of another type is refused.
  banktest::FrameLines lines;
  // A local format is used, so the refused binding cannot disturb the registered format that the
  // other tests share.
  NetworkMessageFormat format;
  // The default is given as the integer 3 for a bool item. It is stored as false, neither kept as
  // an integer nor turned into true.
  format.Add("flag", NDTBool, NCTNone, int32_t(3));
  EXPECT_TRUE(std::get<bool>(format[0].defaultValue) == false);
  format.SetItemOffset("flag", &NetworkMessageUpdateDamageObject::dammage);
  EXPECT_FALSE(format[0].member);
  EXPECT_TRUE(lines.Has("flag"));
}

// The phase is kept as a byte: 0.5 x 255 = 127.5 becomes 128, so the message carries 128/255 and
// not 0.5. The destroyed flag travels too, although only the phase was set.
TEST(ObjectNetworkTransfer, TheDestroyedPhaseAndDamageTravelToAnotherObject) {
  Object sender(nullptr, CreateObjectId{});
  sender.SetDestroyed(0.5f);
  sender.SetCanSmoke(false);
  sender.SetDamageValue(0.4f);
  std::unique_ptr<NetworkMessage> update = CreateNetworkMessage(NMTUpdateObject);
  std::unique_ptr<NetworkMessage> damage = CreateNetworkMessage(NMTUpdateDamageObject);
  NetworkMessageContext sendUpdate = ObjectNetContext(*update, NMTUpdateObject, NMCUpdateGeneric, true);
  NetworkMessageContext sendDamage = ObjectNetContext(*damage, NMTUpdateDamageObject, NMCUpdateDamage, true);
  ASSERT_EQ(sender.TransferMsg(sendUpdate), TMOK);
  ASSERT_EQ(sender.TransferMsg(sendDamage), TMOK);
  EXPECT_FLOAT_EQ(dynamic_cast<NetworkMessageUpdateObject &>(*update).destroyed, 128.0f / 255.0f);
  EXPECT_TRUE(dynamic_cast<NetworkMessageUpdateDamageObject &>(*damage).isDestroyed);

  Object receiver(nullptr, CreateObjectId{});
  NetworkMessageContext receiveUpdate = ObjectNetContext(*update, NMTUpdateObject, NMCUpdateGeneric, false);
  NetworkMessageContext receiveDamage = ObjectNetContext(*damage, NMTUpdateDamageObject, NMCUpdateDamage, false);
  ASSERT_EQ(receiver.TransferMsg(receiveUpdate), TMOK);
  EXPECT_EQ(receiver.GetDestroyPhase(), 128);
  EXPECT_FALSE(receiver.GetCanSmoke());
  EXPECT_TRUE(receiver.GetIsDestroyed());
  // The update message has already raised the flag on the receiver. Clearing it makes the next
  // check prove that the damage message carries the flag by itself.
  receiver.SetIsDestroyed(false);
  ASSERT_EQ(receiver.TransferMsg(receiveDamage), TMOK);
  EXPECT_TRUE(receiver.GetIsDestroyed());
  EXPECT_FLOAT_EQ(receiver.GetTotalDamage(), 0.4f);

  // Against the message it sent the object has no error; a changed damage
  // and flag count 10 x the difference and 10000.
  EXPECT_FLOAT_EQ(sender.CalculateError(receiveDamage), 0.0f);
  // The message still holds 0.4 and true. Moving the damage to 0.1 counts 10 x 0.3 = 3, and the
  // cleared flag adds 10000. Against the generic update the error stays 0, since that class does
  // not count these two values.
  sender.SetDamageValue(0.1f);
  sender.SetIsDestroyed(false);
  EXPECT_FLOAT_EQ(sender.CalculateError(receiveDamage), 10000.0f + 3.0f);
  EXPECT_FLOAT_EQ(sender.CalculateError(receiveUpdate), 0.0f);
}

// Message and format agree here, but the data class asks for the damage branch, whose cast then
// yields null. The transfer must fail without touching the damage. The expected line holds the
// assertion's place and text, so changing either in the object code breaks this test.
TEST(ObjectNetworkTransfer, APlainObjectGivenAnotherDataClassReportsIt) {
  banktest::FrameLines lines;
  Object object(nullptr, CreateObjectId{});
  object.SetDamageValue(0.3f);
  std::unique_ptr<NetworkMessage> update = CreateNetworkMessage(NMTUpdateObject);
  NetworkMessageContext context = ObjectNetContext(*update, NMTUpdateObject, NMCUpdateDamage, false);
  EXPECT_EQ(object.TransferMsg(context), TMBadMessage);
  EXPECT_EQ(lines.Count("error: Lib/dammage(1061) : Assertion failed "
                        "'dynamic_cast<NetworkMessageUpdateDamageObject *>(ctx.GetNetworkMessage())'"),
            1);
  EXPECT_FLOAT_EQ(object.GetTotalDamage(), 0.3f);
}

// Puts one static object on a flat terrain, so that an encoded id can be resolved to it. The
// square (1, 2) is used both in the object's id and for its place in the landscape, and the two
// must agree.
class ObjectNetworkCreation : public ::testing::Test {
protected:
  void SetUp() override {
    Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return 0.0f; });
    // The creation hook receives only the context, so the landscape has to be reachable through
    // the global.
    GLandscape = &land;
    model = new LODShapeWithShadow();
    model->SetName("kiosk");
    object = new Object(model, CreateObjectId{3, ObjectId::Static(1, 2, 3)});
    land.AddObjectToSquare(object.GetRef(), 1, 2);
  }
  // The terrain is a member and is destroyed after this call, so the global must be cleared first
  // or it would dangle.
  void TearDown() override { GLandscape = nullptr; }
  // Message and context end with this call; only the returned link remains for the caller to
  // check.
  SoftLink<Object> Answer(int32_t objectId) {
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTCreateObject);
    dynamic_cast<NetworkMessageNetworkObject &>(*message).objectId = objectId;
    NetworkMessageContext context = ObjectNetContext(*message, NMTCreateObject, NMCCreate, false);
    return Object::CreateObjectFromMessage(context);
  }
  banktest::FrameLines lines;
  terraintest::TerrainLandscapeScope terrain;
  Ref<LODShapeWithShadow> model;
  Ref<Object> object;
};

TEST_F(ObjectNetworkCreation, TheHookAnswersTheStaticObjectOfTheMessagesIdOrNone) {
  {
    // The link lives in its own block so that its lock is released before the failing ids are
    // tried. A count of 1 means the returned link holds the only lock.
    SoftLink<Object> found = Answer(ObjectId::Static(1, 2, 3).Encode());
    EXPECT_EQ(found.GetLink(), object.GetRef());
    EXPECT_EQ(found.GetLockCount(), 1);
  }
  EXPECT_TRUE(Answer(ObjectId::Static(1, 2, 4).Encode()).IsNull());
  // Square 900 lies far outside the 16 x 16 terrain, so the lookup must cope with a square that
  // does not exist. The line above covers a valid square without that object.
  EXPECT_TRUE(Answer(ObjectId::Static(900, 2, 3).Encode()).IsNull());
  EXPECT_TRUE(Answer(5).IsNull());
  EXPECT_TRUE(Answer(0).IsNull());
}

} // namespace objectnettest
