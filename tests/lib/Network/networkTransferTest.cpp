// Objects to messages and back through the transfer context, the object
// part, sending objects, and the receive entry with bundles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/Network/networkManager.hpp"
#include "lib/World/glob.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"

namespace {

using namespace transfertest;

// Matches on a substring, so a test fixes only the part of a report it depends on. An empty
// capture gives false.
bool TransferHasLine(const streamtest::LineCapture &capture, const std::string &part) {
  for (const std::string &line : capture.lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// ---- copy operations ----

// The object side of the values message.
struct TransferValues {
  // Every default here differs from what TransferFilledValues sets, so a member that the receiving
  // side leaves untouched shows up in TransferExpectSame.
  bool flag = false;
  int32_t count = 0;
  float ratio = 0.0f;
  TransferMode mode = TransferMode::Off;
  int64_t big = 0;
  Vector3P place{0, 0, 0};
  Matrix3P turn = M3Identity;
  RString name;
  AutoArray<int> list;

  // One function serves both directions: the context decides whether a member is copied into the
  // message or filled from it. The braced list is evaluated left to right, and all nine transfers
  // run even when an early one fails.
  int32_t Transfer(NetworkMessageContext &context) {
    const TMError codes[] = {context.Transfer("flag", flag),   context.Transfer("count", count),
                             context.Transfer("ratio", ratio), context.Transfer("mode", mode),
                             context.Transfer("big", big),     context.Transfer("place", place),
                             context.Transfer("turn", turn),   context.Transfer("name", name),
                             context.Transfer("list", list)};
    // With several failures the first in member order is the result, for example that of "count"
    // when both "count" and "name" fail.
    for (const TMError code : codes)
      if (code != TMOK) return code;
    return TMOK;
  }
};

TransferValues TransferFilledValues() {
  TransferValues v;
  v.flag = true;
  v.count = -7;
  // 0.25 is exact in binary, so the comparison with EXPECT_EQ needs no tolerance.
  v.ratio = 0.25f;
  v.mode = TransferMode::Run;
  // The cast has to come before the shift, since shifting a 32-bit int by 40 is undefined. The low
  // 32 bits of the value are zero, so a copy narrowed to 32 bits would arrive as 0.
  v.big = int64_t(1) << 40;
  v.place = Vector3P(1, 2, 3);
  // A quarter turn that differs from its own transpose, so swapped rows and columns would not
  // compare equal.
  v.turn = Matrix3P(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0));
  v.name = RString("Rifleman");
  v.list.Add(4);
  v.list.Add(5);
  return v;
}

// Compares exactly, floats included. A failed ASSERT in here leaves only this helper, and the
// calling test goes on.
void TransferExpectSame(const TransferValues &a, const TransferValues &b) {
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.ratio, b.ratio);
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.big, b.big);
  EXPECT_EQ(a.place.Distance(b.place), 0.0f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a.turn.Get(r, c), b.turn.Get(r, c));
  EXPECT_STREQ(a.name.Data(), b.name.Data());
  // The loop below indexes b.list by the size of a.list, so unequal sizes have to stop here.
  ASSERT_EQ(a.list.Size(), b.list.Size());
  for (int i = 0; i < a.list.Size(); ++i) EXPECT_EQ(a.list[i], b.list[i]);
}

TEST(NetworkTransferTest, CopyOperationsMoveEveryFormBothWays) {
  TransferEndpoint endpoint;
  TransferValuesMessage message;
  TransferValues sent = TransferFilledValues();
  // The snapshot is taken before sending, because Transfer gets its members by non-const
  // reference. It shows that sending leaves the source as it was.
  const TransferValues before = sent;
  // The last argument is the direction: true moves values from the object into the message, false
  // from the message into the object.
  NetworkMessageContext out(&message, &endpoint.values, NMCCreate, true);
  EXPECT_EQ(sent.Transfer(out), TMOK);
  TransferExpectSame(sent, before);
  EXPECT_EQ(message.mode, 7);
  EXPECT_EQ(message.name.Data(), sent.name.Data()) << "the string shares its buffer";

  TransferValues received;
  NetworkMessageContext in(&message, &endpoint.values, NMCCreate, false);
  EXPECT_EQ(received.Transfer(in), TMOK);
  TransferExpectSame(received, before);
  // Compares addresses, not text. With the check on the sending side, the sender, the message and
  // the receiver all point at one buffer.
  EXPECT_EQ(received.name.Data(), message.name.Data());
}

// ---- references ----

TEST(NetworkTransferTest, ReferencesTravelAsIdsAndResolveThroughTheEndpoint) {
  TransferEndpoint endpoint;
  TransferTestPerson person({3, 9});
  TransferTestGroup group({3, 10});
  TransferTestPerson loose({0, 4});
  loose.name = "loose soldier";
  endpoint.Know(person);
  endpoint.Know(group);
  TransferValuesMessage message;
  NetworkMessageContext out(&message, &endpoint.values, NMCCreate, true);
  out.SetComponent(&endpoint);

  TransferTestPerson *none = nullptr;
  // A non-zero id is put in first, so the check shows that a null pointer writes 0:0 and doesn't
  // just leave the field alone.
  message.target = {5, 5};
  EXPECT_EQ(out.TransferRef("target", none), TMOK);
  EXPECT_EQ(message.target, (NetworkId{0, 0}));

  streamtest::LineCapture lines;
  // An object whose id has creator 0 is still sent with that id and the result is TMOK. The only
  // sign of trouble is the logged line with the object's name.
  TransferTestPerson *plain = &loose;
  EXPECT_EQ(out.TransferRef("target", plain), TMOK);
  EXPECT_EQ(message.target, (NetworkId{0, 4}));
  EXPECT_TRUE(TransferHasLine(lines, "Ref to nonnetwork object loose soldier"));

  NetworkMessageContext in(&message, &endpoint.values, NMCCreate, false);
  in.SetComponent(&endpoint);
  // Creator 0 gives null even with a non-zero id. 3:9 is known and is a person, 3:11 is not known,
  // and 3:10 is known but is a group, so a person pointer gets null. None of these counts as an
  // error.
  const struct {
    NetworkId wire;
    TransferTestPerson *expected;
  } cases[] = {{{0, 5}, nullptr}, {{3, 9}, &person}, {{3, 11}, nullptr}, {{3, 10}, nullptr}};
  for (const auto &c : cases) {
    message.target = c.wire;
    // Starts at a valid object, so the null cases prove that the pointer was overwritten.
    TransferTestPerson *got = &loose;
    EXPECT_EQ(in.TransferRef("target", got), TMOK);
    EXPECT_EQ(got, c.expected) << c.wire.creator << ":" << c.wire.id;
  }
  // The same through a counted reference.
  const Ref<TransferTestGroup> shared(new TransferTestGroup({3, 12}));
  endpoint.Know(*shared);
  message.target = {3, 12};
  Ref<TransferTestGroup> held;
  EXPECT_EQ(in.TransferRef("target", held), TMOK);
  // The counted reference has to hold the very object the endpoint knows, not an equal copy.
  EXPECT_EQ(held.GetRef(), shared.GetRef());
}

// ---- nested messages ----

TEST(NetworkTransferTest, EmbeddedObjectsGetANewMessageOnEverySend) {
  TransferEndpoint endpoint;
  TransferTestPerson person({3, 9});
  person.hp = 40;
  TransferValuesMessage message;
  NetworkMessageContext out(&message, &endpoint.values, NMCUpdateGeneric, true);
  out.SetComponent(&endpoint);
  // The same callback serves both directions, as the inner context carries the direction. Sending
  // reads the person's members, receiving writes them.
  const auto embed = [&person](NetworkMessageContext &inner) { return person.TransferMsg(inner); };
  ASSERT_EQ(out.TransferNested("embedded", TransferPersonType, embed), TMOK);
  // Kept for comparing addresses only. After the second send the message no longer holds this
  // object, so the pointer must not be followed.
  const NetworkMessage *first = message.embedded.message.get();
  ASSERT_EQ(out.TransferNested("embedded", TransferPersonType, embed), TMOK);
  EXPECT_NE(message.embedded.message.get(), first);
  const auto *inner = dynamic_cast<const TransferObjectMessage *>(message.embedded.message.get());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->hp, 40);
  EXPECT_EQ(inner->objectId, 9);

  // A peer that sent no nested message leaves the object as it was.
  message.embedded.message.reset();
  NetworkMessageContext in(&message, &endpoint.values, NMCUpdateGeneric, false);
  in.SetComponent(&endpoint);
  // Neither the 40 sent earlier nor a default from a new message could be mistaken for this 1, so
  // an unchanged value shows that nothing was written.
  person.hp = 1;
  EXPECT_TRUE(TransferFailed(in.TransferNested("embedded", TransferPersonType, embed)));
  EXPECT_EQ(person.hp, 1);
}

// The last argument of TransferOwned picks the rule on receipt: true builds a new object through
// the create callback, false fills the object already owned.
TEST(NetworkTransferTest, OwnedObjectsReplaceOrUpdateOnReceipt) {
  TransferEndpoint endpoint;
  TransferValuesMessage message;
  NetworkMessageContext out(&message, &endpoint.values, NMCUpdateGeneric, true);
  out.SetComponent(&endpoint);
  int created = 0;
  const auto create = [&created](NetworkMessageContext &) {
    ++created;
    return std::make_unique<TransferTestPerson>();
  };

  std::unique_ptr<TransferTestPerson> owned;
  // The field starts with a message in it, so the null seen afterwards must come from sending an
  // empty owner.
  message.owned = {TransferPersonType, std::make_shared<TransferObjectMessage>()};
  EXPECT_EQ(out.TransferOwned("owned", TransferPersonType, owned, create, false), TMOK);
  EXPECT_EQ(message.owned.message, nullptr);

  NetworkMessageContext in(&message, &endpoint.values, NMCUpdateGeneric, false);
  in.SetComponent(&endpoint);
  // The receiver starts with an object, which makes the clearing visible.
  owned = std::make_unique<TransferTestPerson>();
  EXPECT_EQ(in.TransferOwned("owned", TransferPersonType, owned, create, false), TMOK);
  EXPECT_EQ(owned, nullptr) << "a null message clears the member";

  for (const bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "replacing" : "updating");
    auto sent = std::make_unique<TransferTestPerson>();
    sent->hp = 77;
    ASSERT_EQ(out.TransferOwned("owned", TransferPersonType, sent, create, replace), TMOK);
    ASSERT_NE(message.owned.message, nullptr);
    // The first pass leaves the counter at 1, and the updating pass expects 0, so it has to be
    // reset each time.
    created = 0;
    owned = std::make_unique<TransferTestPerson>();
    const TransferTestPerson *before = owned.get();
    EXPECT_EQ(in.TransferOwned("owned", TransferPersonType, owned, create, replace), TMOK);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->hp, 77);
    EXPECT_EQ(created, replace ? 1 : 0);
    // The address is checked only when updating. When replacing, the old object is gone and a new
    // one could by chance get the same address.
    if (!replace) EXPECT_EQ(owned.get(), before);
  }
}

TEST(NetworkTransferTest, ObjectArraysSendEachElementsTypeAndStopAtFailures) {
  TransferEndpoint endpoint;
  TransferTestPerson a({3, 1}), c({3, 3});
  TransferTestGroup b({3, 2});
  // Holds plain pointers to objects on the stack. The array doesn't own them, so they have to
  // outlive it.
  AutoArray<TransferTestObject *> crowd;
  crowd.Add(&a);
  crowd.Add(&b);
  crowd.Add(&c);
  TransferValuesMessage message;
  NetworkMessageContext out(&message, &endpoint.values, NMCUpdateGeneric, true);
  out.SetComponent(&endpoint);
  ASSERT_EQ(out.TransferObjects("crowd", crowd), TMOK);
  ASSERT_EQ(message.crowd.Size(), 3);
  const int32_t types[] = {TransferPersonType, TransferGroupType, TransferPersonType};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(message.crowd[i].type, types[i]);
    const auto *m = dynamic_cast<const TransferObjectMessage *>(message.crowd[i].message.get());
    ASSERT_NE(m, nullptr);
    // The ids were given as 3:1, 3:2 and 3:3, so element i carries i + 1 and the order is checked
    // along with the type.
    EXPECT_EQ(m->objectId, i + 1);
  }
  // The cast in the loop accepts the group's message as well, so this separate check is needed to
  // show that the group got its own message class.
  EXPECT_NE(dynamic_cast<const TransferGroupMessage *>(message.crowd[1].message.get()), nullptr);

  NetworkMessageContext in(&message, &endpoint.values, NMCUpdateGeneric, false);
  in.SetComponent(&endpoint);
  // Two messages into five objects leave two; three into one stop at the
  // elements the growth added (null).
  message.crowd.Resize(2);
  TransferTestPerson r[5];
  AutoArray<TransferTestObject *> five;
  for (auto &o : r) five.Add(&o);
  EXPECT_EQ(in.TransferObjects("crowd", five), TMOK);
  EXPECT_EQ(five.Size(), 2);
  // The message was cut to two elements above. Sending again brings it back to three, which this
  // case and the status cases below rely on.
  ASSERT_EQ(out.TransferObjects("crowd", crowd), TMOK);
  AutoArray<TransferTestObject *> one;
  one.Add(&r[0]);
  // The array grows from one to three. The first element has an object, the second is null and
  // ends the transfer with a failure, but the grown size stays.
  EXPECT_TRUE(TransferFailed(in.TransferObjects("crowd", one)));
  EXPECT_EQ(one.Size(), 3);

  // The second element's status: 5 stops and is the result, 1 goes on.
  const struct {
    int32_t answer, result, thirdTransfers;
  } cases[] = {{5, 5, 0}, {TMNotFound, TMOK, 1}};
  for (const auto &k : cases) {
    // New objects for each case, so that z.transfers counts only this pass: 0 if the loop stopped
    // at y, 1 if it reached z.
    TransferTestPerson x, y, z;
    y.answer = k.answer;
    AutoArray<TransferTestObject *> three;
    three.Add(&x);
    three.Add(&y);
    three.Add(&z);
    EXPECT_EQ(in.TransferObjects("crowd", three), k.result);
    EXPECT_EQ(z.transfers, k.thirdTransfers);
  }
}

// ---- the object part ----

TEST(NetworkTransferTest, ObjectPartSendsIdentityAndPositionOnly) {
  TransferEndpoint endpoint;
  TransferTestPerson person({3, 9});
  person.position = Vector3P(10, 20, 30);
  TransferObjectMessage message;
  // Set before the call to show that the object part leaves this field of the message alone.
  message.guaranteed = true;
  NetworkMessageContext out(&message, &endpoint.person, NMCUpdateGeneric, true);
  // The qualified name skips the override in the derived class, so only the base class part runs.
  EXPECT_EQ(person.NetworkObject::TransferMsg(out), TMOK);
  EXPECT_EQ(message.objectCreator, 3);
  EXPECT_EQ(message.objectId, 9);
  EXPECT_EQ(message.objectPosition.Distance(person.position), 0.0f);
  EXPECT_TRUE(message.guaranteed);

  // A peer's message of another data class moves nothing.
  streamtest::LineCapture lines;
  // This class is not a NetworkMessageNetworkObject, so the cast in the object part gives null.
  // The transfer then fails, and the logged line quotes the cast itself.
  TransferPairMessage other;
  NetworkMessageContext wrong(&other, &endpoint.person, NMCUpdateGeneric, true);
  EXPECT_TRUE(TransferFailed(person.NetworkObject::TransferMsg(wrong)));
  EXPECT_TRUE(TransferHasLine(lines, "dynamic_cast<NetworkMessageNetworkObject *>(ctx.GetNetworkMessage())"));
}

TEST(NetworkTransferTest, PositionUpdatesMoveTheUpdateTimes) {
  TransferEndpoint endpoint;
  endpoint.now = 50000;
  TransferTestPerson person({3, 9});
  person.local = false;
  EXPECT_TRUE(person.IsStandingStill(0)) << "a new remote object is overdue";
  TransferObjectMessage message;
  NetworkMessageContext generic(&message, &endpoint.person, NMCUpdateGeneric, false);
  generic.SetComponent(&endpoint);
  // A generic update carries the same message class but leaves both times at NeverUpdated. Only
  // the update class of the context differs from the position case below.
  EXPECT_EQ(person.NetworkObject::TransferMsg(generic), TMOK);
  EXPECT_EQ(person.GetLastUpdateTime(), NetworkObject::NeverUpdated);
  EXPECT_EQ(person.GetNextUpdateTime(), NetworkObject::NeverUpdated);

  NetworkMessageContext position(&message, &endpoint.person, NMCUpdatePosition, false);
  position.SetComponent(&endpoint);
  EXPECT_EQ(person.NetworkObject::TransferMsg(position), TMOK);
  EXPECT_EQ(person.GetLastUpdateTime(), 50000u);
  // The next update is due one interval after the endpoint's clock: 50000 + 10000 = 60000. The
  // object counts as standing still once that time has passed, so 59999 is too early and 60001 is
  // late enough.
  EXPECT_EQ(person.GetNextUpdateTime(), 60000u);
  EXPECT_FALSE(person.IsStandingStill(59999));
  EXPECT_TRUE(person.IsStandingStill(60001));

  // An interval a derived class gets wrong saturates.
  struct Odd : TransferTestPerson {
    float interval = 0;
    float GetUpdateInterval() const override { return interval; }
  } odd;
  // None of these values fits an integer, and converting such a float directly is undefined in
  // C++. The interval has to be limited before it is added to the clock.
  for (const float interval : {INFINITY, NAN, 1e30f}) {
    odd.interval = interval;
    EXPECT_EQ(odd.NetworkObject::TransferMsg(position), TMOK);
    // The expected sum is formed in 64 bits, as 50000 + 2147483647 = 2147533647 exceeds int32_t.
    // Both sides are then narrowed the same way and compare as -2147433649.
    EXPECT_EQ(int32_t(odd.GetNextUpdateTime()), int32_t(50000 + int64_t(INT32_MAX))) << interval;
  }
}

TEST(NetworkTransferTest, TheBaseErrorGrowsWithTheMessagesAge) {
  TransferEndpoint endpoint;
  endpoint.now = 70000;
  TransferTestPerson person;
  TransferObjectMessage last;
  // With the endpoint's clock at 70000 the message is 10000 old. That age gives 0.05 for a
  // position update and 0.02 for the other two classes.
  last.time = 60000;
  const struct {
    NetworkMessageClass cls;
    float error;
  } cases[] = {{NMCUpdatePosition, 0.05f}, {NMCUpdateGeneric, 0.02f}, {NMCUpdateDamage, 0.02f}};
  for (const auto &c : cases) {
    NetworkMessageContext context(&last, &endpoint.person, c.cls, true);
    // The age depends on the endpoint's clock, so the component has to be set before the error is
    // calculated.
    context.SetComponent(&endpoint);
    EXPECT_NEAR(person.NetworkObject::CalculateError(context), c.error, 1e-6f) << c.cls;
  }
}

// ---- sending objects ----

TEST(NetworkTransferTest, BothFormatLookupsAnswerTheEndpointsFormats) {
  TransferEndpoint endpoint;
  // The two references pick the non-const and the const overload of GetFormat, which have to agree
  // for every type.
  INetworkComponent &changing = endpoint;
  const INetworkComponent &constant = endpoint;
  // The list covers the endpoint's own types, a type from the common table, and the values just
  // outside it at both ends. The cast gives all elements one type, which the braced list needs.
  for (int32_t type : {TransferPairType, TransferValuesType, int32_t(NMTMagazine), int32_t(NMTN), -1})
    EXPECT_EQ(changing.GetFormat(type), constant.GetFormat(type)) << type;
  EXPECT_EQ(changing.GetFormat(TransferPairType), &endpoint.pair);
  EXPECT_EQ(changing.GetFormat(NMTMagazine), GetNetworkMessageFormat(NMTMagazine));
  EXPECT_EQ(changing.GetFormat(NMTN), nullptr);
}

TEST(NetworkTransferTest, AnEndpointKeepsItsOwner) {
  EXPECT_EQ(NetworkComponent().GetParent(), nullptr);
  NetworkManager &manager = NetworkManager::GetInstance();
  EXPECT_EQ(NetworkComponent(&manager).GetParent(), &manager);
}

TEST(NetworkTransferTest, SendObjectMessageRefusesWhatCannotBeSent) {
  TransferEndpoint endpoint;
  streamtest::LineCapture lines;
  EXPECT_EQ(endpoint.SendObjectMessage(2, nullptr, 0), -1);
  // The second argument is the message type. 87 and 300 are refused for their type, while the
  // third object has a usable type and fails in its own transfer.
  TransferTestPerson reserved({3, 9}, 87), unknown({3, 9}, 300), failing({3, 9});
  failing.answer = TMBadType;
  for (TransferTestPerson *object : {&reserved, &unknown, &failing})
    EXPECT_EQ(endpoint.SendObjectMessage(2, object, 0), -1);
  // The refusals happen before the send, so the endpoint saw none of these objects.
  EXPECT_TRUE(endpoint.sentObjects.empty());
  EXPECT_TRUE(TransferHasLine(lines, "Unregistered message type Type_300"));
}

TEST(NetworkTransferTest, SendObjectMessageHandsOverAFreshDataObject) {
  // The answer of the send is passed through unchanged, and the data object is released whether
  // the send failed or not.
  for (const int32_t answer : {NetworkSendFailed, int32_t(1)}) {
    TransferEndpoint endpoint;
    endpoint.sendAnswer = answer;
    endpoint.now = 123456;
    TransferTestPerson person({3, 9});
    person.hp = 12;
    int32_t countDuringSend = 0;
    // The count has to be read during the call, because the message no longer exists once
    // SendObjectMessage returns.
    endpoint.onSend = [&countDuringSend](NetworkMessage *m) { countDuringSend = m->RefCounter(); };
    EXPECT_EQ(endpoint.SendObjectMessage(4, &person, NMFGuaranteed), answer);
    ASSERT_EQ(endpoint.sentObjects.size(), 1u);
    const TransferSentObject &sent = endpoint.sentObjects[0];
    EXPECT_EQ(sent.to, 4);
    EXPECT_EQ(sent.type, TransferPersonType);
    EXPECT_EQ(sent.flags, NMFGuaranteed);
    EXPECT_EQ(sent.time, 123456);
    // The send held the only reference; it was freed after the call.
    EXPECT_EQ(countDuringSend, 1);
  }
}

// ---- receiving ----

Bytes TransferSingle(int32_t type, int32_t time, const Bytes &items) {
  // Wire order is the type code, the time as four raw bytes, then the items. For a bundle the
  // items start with the member count, and each member adds a type code and its own items but no
  // time.
  Bytes bytes = TransferGroups(uint32_t(type));
  TransferAppend(bytes, TransferRaw32(time));
  TransferAppend(bytes, items);
  return bytes;
}

struct TransferReceiveCase {
  const char *name;
  Bytes bytes;
  // The expected deliveries in order, each as value and text, such as "1 a". Empty means that
  // nothing may be delivered.
  std::vector<std::string> texts;
};

TEST(NetworkTransferTest, ReceiveRawMessageDeliversSinglesAndBundles) {
  // The four bytes all differ, so a time read in the wrong byte order would not match.
  const int32_t t = 0x00ABCDEF;
  const Bytes pairA = TransferPairItems(1, "a"), pairB = TransferPairItems(2, "b");
  Bytes bundleOfTwo = TransferSingle(NMTMessages, t, {0x02});
  TransferAppend(bundleOfTwo, TransferGroups(TransferPairType));
  TransferAppend(bundleOfTwo, pairA);
  TransferAppend(bundleOfTwo, TransferGroups(TransferPairType));
  TransferAppend(bundleOfTwo, pairB);
  // Type 300 has no format, so the length of its items is unknown and the reader can't find where
  // the next member starts. Only the first member is delivered.
  Bytes secondUnknown = TransferSingle(NMTMessages, t, {0x02});
  TransferAppend(secondUnknown, TransferGroups(TransferPairType));
  TransferAppend(secondUnknown, pairA);
  TransferAppend(secondUnknown, TransferGroups(300));
  TransferAppend(secondUnknown, pairB);
  // The count promises five members but the bytes end after one. The member that was read is still
  // delivered.
  Bytes countFive = TransferSingle(NMTMessages, t, {0x05});
  TransferAppend(countFive, TransferGroups(TransferPairType));
  TransferAppend(countFive, pairA);
  // Unlike type 300, the member of type 87 doesn't end the bundle: it takes up just its type code,
  // and the pair after it is read normally.
  Bytes reserved = TransferSingle(NMTMessages, t, {0x02, 87});
  TransferAppend(reserved, TransferGroups(TransferPairType));
  TransferAppend(reserved, pairB);
  // A type code that cannot be read ends the bundle; the bytes after it
  // are not read as messages.
  Bytes broken = TransferSingle(NMTMessages, t, {0x03});
  TransferAppend(broken, TransferGroups(TransferPairType));
  TransferAppend(broken, pairA);
  TransferAppend(broken, {0xF0});

  const TransferReceiveCase cases[] = {
      {"single", TransferSingle(TransferPairType, t, TransferPairItems(-5, "rifle")), {"-5 rifle"}},
      {"no format", TransferSingle(300, t, pairA), {}},
      {"empty bundle", TransferSingle(NMTMessages, t, {0x00}), {}},
      {"bundle of two", bundleOfTwo, {"1 a", "2 b"}},
      {"second without format", secondUnknown, {"1 a"}},
      {"count above the members", countFive, {"1 a"}},
      {"reserved member", reserved, {"2 b"}},
      {"broken member", broken, {"1 a"}},
  };
  for (const TransferReceiveCase &c : cases) {
    SCOPED_TRACE(c.name);
    TransferEndpoint endpoint;
    NetworkMessageRaw raw(c.bytes.data(), int(c.bytes.size()));
    endpoint.ReceiveRawMessage(6, raw);
    std::vector<std::string> texts;
    for (const TransferDelivered &d : endpoint.delivered) {
      EXPECT_EQ(d.from, 6);
      EXPECT_EQ(d.type, TransferPairType);
      // Members carry no time, so each one is delivered with the time of the bundle.
      EXPECT_EQ(d.time, t);
      texts.push_back(std::to_string(d.value) + " " + d.text);
    }
    EXPECT_EQ(texts, c.texts);
    // Checked while the endpoint still exists: its delivered list keeps values and texts, not the
    // data objects.
    EXPECT_EQ(TransferPairMessage::Alive(), 0) << "every data object is freed";
  }
}

TEST(NetworkTransferTest, ReceiveRawMessageReportsBytesLeftOver) {
  TransferEndpoint endpoint;
  streamtest::LineCapture lines;
  // A bundle with count 0 uses up all its bytes, so nothing is reported.
  const Bytes exact = TransferSingle(NMTMessages, 1, {0x00});
  NetworkMessageRaw quiet(exact.data(), int(exact.size()));
  endpoint.ReceiveRawMessage(6, quiet);
  // A type without a format drops the rest without a word.
  const Bytes unknown = TransferSingle(300, 1, TransferPairItems(3, "x"));
  NetworkMessageRaw dropped(unknown.data(), int(unknown.size()));
  endpoint.ReceiveRawMessage(6, dropped);
  EXPECT_TRUE(lines.lines.empty());

  // The two bytes after the last item don't stop the delivery. They only cause a report, which
  // gives the bytes read, total - 2, before the total.
  Bytes extra = TransferSingle(TransferPairType, 1, TransferPairItems(3, "x"));
  extra.push_back(0xAA);
  extra.push_back(0xBB);
  NetworkMessageRaw raw(extra.data(), int(extra.size()));
  endpoint.ReceiveRawMessage(6, raw);
  ASSERT_EQ(endpoint.delivered.size(), 1u);
  const int total = int(extra.size());
  EXPECT_TRUE(TransferHasLine(lines, "Message Type_240 - read " + std::to_string(total - 2) + " / " +
                                 std::to_string(total) + " of source message"));
}

// ---- deferred messages ----

TEST(NetworkTransferTest, DeferredMessagesAreDispatchedInOrderAndFreed) {
  TransferEndpoint endpoint;
  const auto make = [](int32_t value) {
    // Handed over as a plain pointer. The queue takes ownership, and the Alive check at the end
    // shows that each message was freed.
    auto *m = new TransferPairMessage;
    m->value = value;
    return m;
  };
  endpoint.DeferMessage(1, make(1), TransferPairType);
  endpoint.DeferMessage(2, make(2), TransferPairType);
  bool added = false;
  endpoint.onMessage = [&](int32_t, NetworkMessage *, int32_t) {
    // Adds messages only once. Entries queued during dispatch are handled in the same call, so
    // adding 40 for each message would keep the loop from ending.
    if (added) return;
    added = true;
    // Growing the queue moves its storage while the first entry is handled.
    for (int i = 0; i < 40; ++i) endpoint.DeferMessage(3, make(100 + i), TransferPairType);
  };
  endpoint.DispatchQueuedMessages();
  // Two messages queued at first plus 40 added on the way make 42. The last one sits at index 41
  // with the value 100 + 39 = 139.
  ASSERT_EQ(endpoint.delivered.size(), 42u);
  EXPECT_EQ(endpoint.delivered[0].value, 1);
  EXPECT_EQ(endpoint.delivered[1].value, 2);
  EXPECT_EQ(endpoint.delivered[41].value, 139);
  EXPECT_EQ(endpoint.DeferredCount(), 0);
  EXPECT_EQ(TransferPairMessage::Alive(), 0);
}

// ---- the network log ----

TEST(NetworkTransferTest, TheFirstLogLineAfterAnUpdateNamesTheSimulationTime) {
  TransferEndpoint endpoint;
  // The simulation time is global, so it is put back before the check to keep later tests from
  // seeing 12345.
  const int32_t previous = Glob().time;
  Glob().time = 12345;
  streamtest::LineCapture lines;
  // Update makes the next log line print the time first, here 12345 as 12.345. The second line has
  // no Update before it and so gets no heading.
  endpoint.Update();
  endpoint.NetworkLog("first %d", 1);
  endpoint.NetworkLog("second");
  Glob().time = previous;
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"log: Network simulation, time = 12.345", "log: first 1",
                                                   "log: second"}));
}

} // namespace
