// The message objects: every row's type code, what construction and
// destruction take and give back, LocalizedChat's transfer in both
// directions and over the wire, and the reference transfers of links, soft
// links and reference arrays against an endpoint that knows a unit U {2, 7},
// a vehicle V {2, 8} and a plain object P without a network identity.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Mission/markerMessages.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Network/voiceMessages.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Vehicles/crewWeaponRequests.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "lib/World/world.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"

namespace {

using transfertest::TransferEndpoint;
using transfertest::TransferPairMessage;
using transfertest::TransferPairType;

// ---- the rows ----

struct MsgObjRow {
  // The NMT value of the row. It is also the key under which a row without a generated class is
  // looked up in the map of MsgObjHandBuilt.
  int32_t code;
  const char *name;
  // True for rows that come through the open and filled macros, whose class can be built right
  // here; false for the rows whose class is written by hand.
  bool generated;
  // Builds an object of the row's class and asks it for its code. It is empty when generated is
  // false, and calling an empty std::function throws, so check that flag first.
  std::function<int32_t()> answer;
};

// Expands the message object table with three row macros of its own, so the vector follows the
// table's order and a row added to the table turns up here without an edit. The test relies on
// that order when it compares neighbouring codes.
std::vector<MsgObjRow> MsgObjRows() {
  std::vector<MsgObjRow> rows;
// The lambda captures nothing: each call default-constructs a fresh object, asks it, and destroys
// it. A class in these rows must therefore be default constructible for this to compile.
#define MSGOBJ_TEST_OPEN(Name, Class)                                                                        \
  rows.push_back({NMT##Name, #Name, true, [] {                                                             \
                    Class object;                                                                            \
                    return object.GetNMType(NMCCreate);                                                      \
                  }});
// A filled row is tested just like an open one; its member list is dropped because only the type
// code matters here.
#define MSGOBJ_TEST_FILLED(Name, Class, MEMBERS) MSGOBJ_TEST_OPEN(Name, Class)
// There is no lambda for these rows, since how to build such a class comes from MsgObjHandBuilt.
// The null answer goes together with generated being false.
#define MSGOBJ_TEST_EXT(Name, Class) rows.push_back({NMT##Name, #Name, false, nullptr});
  NETWORK_MESSAGE_OBJECT_TABLE(MSGOBJ_TEST_OPEN, MSGOBJ_TEST_FILLED, MSGOBJ_TEST_EXT)
#undef MSGOBJ_TEST_OPEN
#undef MSGOBJ_TEST_FILLED
#undef MSGOBJ_TEST_EXT
  return rows;
}

// How each class written by hand is built, and what it answers.
std::map<int32_t, std::function<int32_t()>> MsgObjHandBuilt() {
  // Taking the base by const reference lets a temporary of each message class bind to it. The
  // entries below capture with [=], so each holds its own copy of this closure and stays callable
  // after the function has returned; a capture by reference would dangle.
  const auto answer = [](const NetworkSimpleObject &object) { return object.GetNMType(NMCUpdateGeneric); };
  return {
      {NMTAskForJoinUnits, [=] { return answer(AskForJoinUnitsMessage()); }},
      {NMTVehicleInit, [=] { return answer(VehicleInitMessage()); }},
      {NMTPlayerRole, [=] { return answer(PlayerRole()); }},
      {NMTMarkerCreate, [=] { return answer(MarkerCreateMessage()); }},
      {NMTMarkerDelete, [=] { return answer(MarkerDeleteMessage()); }},
      {NMTSetFlagCarrier, [=] { return answer(SetFlagCarrierMessage()); }},
      {NMTSetFlagOwner, [=] { return answer(SetFlagOwnerMessage()); }},
      {NMTChangeOwner, [=] { return answer(ChangeOwnerMessage()); }},
      {NMTPlaySound, [=] { return answer(PlaySoundMessage()); }},
      {NMTSoundState, [=] { return answer(SoundStateMessage()); }},
      {NMTDeleteObject, [=] { return answer(DeleteObjectMessage()); }},
      {NMTDeleteCommand, [=] { return answer(DeleteCommandMessage()); }},
      {NMTShowTarget, [=] { return answer(ShowTargetMessage()); }},
      {NMTGroupSynchronization, [=] { return answer(GroupSynchronizationMessage()); }},
      {NMTDetectorActivation, [=] { return answer(DetectorActivationMessage()); }},
      {NMTGroupRespawnDone, [=] { return answer(GroupRespawnDoneMessage()); }},
      {NMTSetRoleIndex, [=] { return answer(SetRoleIndexMessage()); }},
      {NMTRevealTarget, [=] { return answer(RevealTargetMessage()); }},
      {NMTHCSetGroup, [=] { return answer(HCSetGroupMessage()); }},
      {NMTHCRemoveGroup, [=] { return answer(HCRemoveGroupMessage()); }},
      {NMTHCClearGroups, [=] { return answer(HCClearGroupsMessage()); }},
      {NMTGroupSetUnconsciousLeader, [=] { return answer(GroupSetUnconsciousLeaderMessage()); }},
      {NMTGroupSelectLeader, [=] { return answer(GroupSelectLeaderMessage()); }},
      {NMTWaypointsCopy, [=] { return answer(WaypointsCopyMessage()); }},
      {NMTNetworkCommand, [=] { return answer(NetworkCommandMessage()); }},
      {NMTAskForCreateUnit, [=] { return answer(AskForCreateUnitMessage()); }},
      {NMTAcceptedKey, [=] { return answer(AcceptedKeyMessage()); }},
      {NMTAdditionalSignedFiles, [=] { return answer(AdditionalSignedFilesMessage()); }},
      {NMTWaypointCreate, [=] { return answer(WaypointChangeMessage(NMTWaypointCreate, nullptr, 0, nullptr)); }},
      {NMTWaypointUpdate, [=] { return answer(WaypointChangeMessage(NMTWaypointUpdate, nullptr, 0, nullptr)); }},
      {NMTWaypointDelete, [=] { return answer(WaypointChangeMessage(NMTWaypointDelete, nullptr, 0, nullptr)); }},
      {NMTObjectSetVariable, [=] { return answer(ObjectSetVariableMessage()); }},
      {NMTGroupSetVariable, [=] { return answer(GroupSetVariableMessage()); }},
      {NMTExplosionDamageEffects, [=] { return answer(ExplosionDamageEffectsMessage()); }},
      {NMTFireWeapon, [=] { return answer(FireWeaponMessage()); }},
      {NMTUpdateWeapons, [=] { return answer(UpdateWeaponsMessage()); }},
      {NMTAddWeaponCargo, [=] { return answer(AddWeaponCargoMessage()); }},
      {NMTRemoveWeaponCargo, [=] { return answer(RemoveWeaponCargoMessage()); }},
      {NMTAddMagazineCargo, [=] { return answer(AddMagazineCargoMessage()); }},
      {NMTRemoveMagazineCargo, [=] { return answer(RemoveMagazineCargoMessage()); }},
      {NMTVehicleDestroyed, [=] { return answer(VehicleDestroyedMessage()); }},
      {NMTAskForApplyDoDamage, [=] { return answer(AskForApplyDoDamageMessage()); }},
      {NMTVoteMission, [=] { return answer(VoteMissionMessage()); }},
      {NMTVotingMissionProgress, [=] { return answer(VotingMissionProgressMessage()); }},
      {NMTAskForArbitration, [=] { return answer(AskForArbitrationMessage()); }},
      {NMTAskForTeamSwitch, [=] { return answer(AskForTeamSwitchMessage()); }},
      {NMTTeamSwitchResult, [=] { return answer(TeamSwitchResultMessage()); }},
      {NMTFinishTeamSwitch, [=] { return answer(FinishTeamSwitchMessage()); }},
      {NMTAttachPerson, [=] { return answer(AttachPersonMessage()); }},
      {NMTAskForDamage, [=] { return answer(AskForDamageMessage()); }},
      {NMTAskForSetDamage, [=] { return answer(AskForSetDamageMessage()); }},
      {NMTAskForGetIn, [=] { return answer(AskForGetInMessage()); }},
      {NMTAskForGetOut, [=] { return answer(AskForGetOutMessage()); }},
      {NMTAskForChangePosition, [=] { return answer(AskForChangePositionMessage()); }},
      {NMTAskForSelectWeapon, [=] { return answer(AskForSelectWeaponMessage()); }},
      {NMTAskForAmmo, [=] { return answer(AskForAmmoMessage()); }},
      {NMTVehicleDamaged, [=] { return answer(VehicleDamagedMessage()); }},
      {NMTIncomingMissile, [=] { return answer(IncomingMissileMessage()); }},
      {NMTAskForFireWeapon, [=] { return answer(AskForFireWeaponMessage()); }},
      {NMTAskForOrderGetIn, [=] { return answer(AskForOrderGetInMessage()); }},
      {NMTAskForAllowGetIn, [=] { return answer(AskForAllowGetInMessage()); }},
      {NMTAttachObject, [=] { return answer(AttachObjectMessage()); }},
      {NMTDetachObject, [=] { return answer(DetachObjectMessage()); }},
      {NMTAskWeapon, [=] { return answer(AskWeaponMessage()); }},
      {NMTAskMagazine, [=] { return answer(AskMagazineMessage()); }},
      {NMTReplaceWeapon, [=] { return answer(ReplaceWeaponMessage()); }},
      {NMTReplaceMagazine, [=] { return answer(ReplaceMagazineMessage()); }},
      {NMTReturnWeapon, [=] { return answer(ReturnWeaponMessage()); }},
      {NMTReturnMagazine, [=] { return answer(ReturnMagazineMessage()); }},
      {NMTCancelTakeFlag, [=] { return answer(CancelTakeFlagMessage()); }},
      {NMTPoolAskWeapon, [=] { return answer(PoolAskWeaponMessage()); }},
      {NMTPoolAskMagazine, [=] { return answer(PoolAskMagazineMessage()); }},
      {NMTPoolReplaceWeapon, [=] { return answer(PoolReplaceWeaponMessage()); }},
      {NMTPoolReplaceMagazine, [=] { return answer(PoolReplaceMagazineMessage()); }},
      {NMTPoolReturnWeapon, [=] { return answer(PoolReturnWeaponMessage()); }},
      {NMTPoolReturnMagazine, [=] { return answer(PoolReturnMagazineMessage()); }},
      {NMTMissionHeader, [=] { return answer(MissionHeaderMessage()); }},
      {NMTSquad, [=] { return answer(SquadMessage()); }},
      {NMTTransferFile, [=] { return answer(TransferFileMessage()); }},
      {NMTAskMissionFile, [=] { return answer(AskMissionFileMessage()); }},
      {NMTTransferMissionFile, [=] { return answer(TransferMissionFileMessage()); }},
      {NMTTransferFileToServer, [=] { return answer(TransferFileToServerMessage()); }},
      {NMTVoiceOn, [=] { return answer(VoiceOnMessage()); }},
      {NMTAskConnectVoice, [=] { return answer(AskConnectVoiceMessage()); }},
      {NMTConnectVoiceDirect, [=] { return answer(ConnectVoiceDirectMessage()); }},
      {NMTConnectVoiceNatNeg, [=] { return answer(ConnectVoiceNatNegMessage()); }},
      {NMTIntegrityQuestion, [=] { return answer(IntegrityQuestionMessage()); }},
      {NMTIntegrityAnswer, [=] { return answer(IntegrityAnswerMessage()); }},
      {NMTDataSignatureAsk, [=] { return answer(DataSignatureAskMessage()); }},
      {NMTDataSignatureAnswer, [=] { return answer(DataSignatureAnswerMessage()); }},
      {NMTHackedData, [=] { return answer(HackedDataMessage()); }},
      {NMTCustomFilesWanted, [=] { return answer(CustomFilesWantedMessage()); }},
      {NMTDeleteCustomFiles, [=] { return answer(DeleteCustomFilesMessage()); }},
#define MSGOBJ_UNIT_OBJECT_REQUEST(Name, ...) {NMT##Name, [=] { return answer(Name##Message()); }},
      UNIT_OBJECT_REQUEST_TYPES(MSGOBJ_UNIT_OBJECT_REQUEST)
#undef MSGOBJ_UNIT_OBJECT_REQUEST
  };
}

// Walks the table once and checks each code against its neighbour, the catalogue and a freshly
// built object. Generated rows are asked with NMCCreate and the hand-written ones with
// NMCUpdateGeneric, and both must give the plain code of the row.
TEST(MessageObjectsTest, EveryRowAnswersItsTypeCodeAndNamesItsDataClass) {
  const std::vector<MsgObjRow> rows = MsgObjRows();
  // The size is asserted, not just expected, because front() and back() on an empty vector are
  // undefined. Adding a row to the table or removing one means changing this number.
  ASSERT_EQ(rows.size(), 128u);
  EXPECT_EQ(rows.front().code, NMTPlayer);
  EXPECT_EQ(rows.back().code, NMTServerTime);
  const auto handBuilt = MsgObjHandBuilt();
  for (size_t i = 0; i < rows.size(); ++i) {
    // The trace adds the row's name to a failure inside this pass, which would otherwise show bare
    // numbers.
    const MsgObjRow &row = rows[i];
    SCOPED_TRACE(row.name);
    // Strictly rising, so this rejects two rows with the same code as well as rows out of order.
    // The first row has no predecessor and is skipped.
    if (i > 0) EXPECT_LT(rows[i - 1].code, row.code);
    // The catalogue names the data class of the code as the row does.
    EXPECT_STREQ(GetNetworkMessageTypeInfo(row.code).name, row.name);
    if (row.generated) {
      EXPECT_EQ(row.answer(), row.code);
    } else {
      // A row without a generated class needs an entry in the hand-built map. The assert stops the
      // test at a missing one, because going on would dereference end().
      const auto built = handBuilt.find(row.code);
      ASSERT_NE(built, handBuilt.end());
      EXPECT_EQ(built->second(), row.code);
    }
  }
  // The checks above compare through the NMT names and would still pass if the numbering moved.
  // These literals pin the values themselves: owner is 47 and carrier 48, in that order.
  EXPECT_EQ(SetFlagOwnerMessage().GetNMType(NMCCreate), 47);
  EXPECT_EQ(SetFlagCarrierMessage().GetNMType(NMCCreate), 48);
  // Asked with an update class instead of NMCCreate, the role still answers its one code, 17.
  EXPECT_EQ(PlayerRole().GetNMType(NMCUpdatePosition), 17);
}

// Checks the dynamic type that CreateNetworkMessage gives for a code, then that the data object
// reports the same code back.
TEST(MessageObjectsTest, TheFactoryMakesTheDataClassOfTheRowsThatHaveOne) {
  const struct {
    int32_t code;
    // The lambdas return the pointer of a dynamic_cast, which std::function turns into bool: null,
    // meaning another class, becomes false.
    std::function<bool(NetworkMessage *)> isClass;
  } cases[] = {
      {NMTLocalizedChat, [](NetworkMessage *m) { return dynamic_cast<NetworkMessageLocalizedChat *>(m); }},
      {NMTAskForJoinUnits, [](NetworkMessage *m) { return dynamic_cast<NetworkMessageAskForJoinUnits *>(m); }},
      {NMTAskForCreateUnit, [](NetworkMessage *m) { return dynamic_cast<NetworkMessageAskForCreateUnit *>(m); }},
      {NMTVehicleInit, [](NetworkMessage *m) { return dynamic_cast<NetworkMessageVehicleInit *>(m); }},
      {NMTMarkerCreate, [](NetworkMessage *m) { return dynamic_cast<NetworkMessageMarkerCreate *>(m); }},
      {NMTMarkerDelete, [](NetworkMessage *m) { return dynamic_cast<NetworkMessageMarkerDelete *>(m); }},
      {NMTWaypointCreate, [](NetworkMessage *m) { return dynamic_cast<NetworkMessageWaypointCreate *>(m); }},
      {NMTWaypointUpdate, [](NetworkMessage *m) { return dynamic_cast<NetworkMessageWaypointUpdate *>(m); }},
      {NMTWaypointDelete, [](NetworkMessage *m) { return dynamic_cast<NetworkMessageWaypointDelete *>(m); }},
      {NMTObjectSetVariable, [](NetworkMessage *m) { return dynamic_cast<NetworkMessageObjectSetVariable *>(m); }},
      {NMTGroupSetVariable, [](NetworkMessage *m) { return dynamic_cast<NetworkMessageGroupSetVariable *>(m); }},
  };
  for (const auto &c : cases) {
    // The caller owns the created object, so a new one is made and freed on each pass.
    const std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(c.code);
    // Asserted because the next checks dereference the message; the streamed code tells which case
    // failed.
    ASSERT_NE(message, nullptr) << c.code;
    EXPECT_TRUE(c.isClass(message.get())) << c.code;
    EXPECT_EQ(message->GetNMType(), c.code);
  }
  // LocalizedChat's items, every one bound.
  const NetworkMessageFormat &format = *GetNetworkMessageFormat(NMTLocalizedChat);
  // The names and types are in the order of the format's items, and index i of one array belongs
  // to index i of the other. The item "args" is the one that carries the texts member of the chat
  // message.
  const char *names[] = {"channel", "sender", "units", "name", "args"};
  const NetworkDataType types[] = {NDTInteger, NDTRef, NDTRefArray, NDTString, NDTLocalizedStringArray};
  // Guards the loop, which indexes the format up to 4.
  ASSERT_EQ(format.Size(), 5);
  for (int i = 0; i < 5; ++i) {
    // Wrapped in std::string so that the characters are compared and not two pointers.
    EXPECT_EQ(std::string(format[i].name.Data()), names[i]);
    EXPECT_EQ(format[i].type, types[i]);
    EXPECT_TRUE(format[i].IsBound());
  }
}

// ---- construction and release ----

// Classes of each member kind, made by the generator as the table's rows
// are.
#define MSGOBJ_TWO_LINKS(M) M(PermanentLink<Object>, first) M(int32_t, count) M(PermanentLink<Object>, second)
// The soft link has a class to itself so that its lock count and its tracker count can be read
// without other members in the way.
#define MSGOBJ_SOFT_LINK(M) M(SoftLink<Object>, target)
#define MSGOBJ_REF_ARRAY(M) M(RefArray<NetworkObject>, crowd)
// One class with a string, a string array, a byte array and an id, so that a single construction
// and destruction covers the kinds that are not links.
#define MSGOBJ_TEXTS(M) M(RString, text) M(AutoArray<RString>, lines) M(AutoArray<uint8_t>, bytes) M(NetworkId, id)
// The arguments come in the order of the table's filled rows: row name, class, member list. The
// classes exist only in this test and are not entered in the table.
NETWORK_MESSAGE_OBJECT_FILLED(AskForGetIn, MsgObjTwoLinks, MSGOBJ_TWO_LINKS)
NETWORK_MESSAGE_OBJECT_FILLED(AskForGetOut, MsgObjSoftLink, MSGOBJ_SOFT_LINK)
NETWORK_MESSAGE_OBJECT_FILLED(AskForJoinGroup, MsgObjRefArray, MSGOBJ_REF_ARRAY)
NETWORK_MESSAGE_OBJECT_FILLED(Disconnect, MsgObjTexts, MSGOBJ_TEXTS)
int32_t MsgObjTwoLinks::TransferMsg(NetworkMessageContext &) { return TMOK; }
// The macro declares TransferMsg in each class and leaves the body to be written, hence these
// stubs. They move nothing: the tests either just build and destroy the objects or hand a member
// directly to a Transfer function of the context.
int32_t MsgObjSoftLink::TransferMsg(NetworkMessageContext &) { return TMOK; }
int32_t MsgObjRefArray::TransferMsg(NetworkMessageContext &) { return TMOK; }
int32_t MsgObjTexts::TransferMsg(NetworkMessageContext &) { return TMOK; }

using ObjectTracker = SoftLinkTracker<ObjectIdTraits>;

// A plain object with a name and a network id.
class MsgObjThing : public Object {
public:
  // The base gets no shape argument worth having, just null and a default id; the name and network
  // id that the tests depend on are kept in this class.
  MsgObjThing(const char *name, NetworkId id) : Object(nullptr, CreateObjectId{}), _name(name), _id(id) {}
  // This name ends up in the report about an object without a network identity, so the expected
  // log lines must spell it as it was passed in, such as "plain P".
  RString GetDebugName() const override { return _name; }
  // An id of {0, 0} marks the object as having no network identity; sending a reference to it
  // writes {0, 0} and logs a report.
  NetworkId GetNetworkId() const override { return _id; }
  void SetNetworkId(const NetworkId &id) override { _id = id; }

private:
  RString _name;
  NetworkId _id;
};

// Follows two counts through a scope: that of the null tracker, which empty links share, and that
// of a string held from outside.
TEST(MessageObjectsTest, ConstructionTakesOnlyTheNullTrackerAndDestructionGivesItBack) {
  ObjectTracker *null = ObjectTracker::Null();
  // The starting count is read and not assumed, because other empty links in the process may hold
  // the same tracker. The later checks are all relative to it.
  const int32_t before = null->RefCounter();
  const RString shared("shared text");
  {
    MsgObjTwoLinks links;
    // Two null links take one count each, so before + 2. The int32_t between them takes none and
    // must still start at 0.
    EXPECT_EQ(null->RefCounter(), before + 2);
    EXPECT_EQ(links.count, 0);
    EXPECT_TRUE(links.first.IsNull());
    MsgObjSoftLink soft;
    // The soft link adds the third count. It is also locked from construction, which the next
    // check shows.
    EXPECT_EQ(null->RefCounter(), before + 3);
    EXPECT_EQ(soft.target.GetLockCount(), 1);
    MsgObjRefArray array;
    // An empty reference array has no elements. After this point nothing in the scope touches the
    // null tracker's count again until the objects are destroyed.
    EXPECT_EQ(array.crowd.Size(), 0);
    MsgObjTexts texts;
    // The empty string holds no text block at all, so GetRef gives null rather than a pointer to
    // an empty text.
    EXPECT_EQ(texts.text.GetRef(), nullptr);
    EXPECT_EQ(texts.id, (NetworkId{0, 0}));
    texts.text = shared;
    texts.lines.Add(shared);
    texts.bytes.Add(7);
    // Three holders of one text: the local variable, the text member and the single element of
    // lines. Assigning and adding share the text and do not copy it.
    EXPECT_EQ(shared.RefCounter(), 3);
  }
  // Leaving the block destroyed the four objects. The null tracker must be back at its start, and
  // the string at 1, held by the local variable alone.
  EXPECT_EQ(null->RefCounter(), before);
  EXPECT_EQ(shared.RefCounter(), 1);
  // Copying is ruled out at compile time, so a class that became copyable would fail the build and
  // not this run.
  static_assert(!std::is_copy_constructible_v<LocalizedChatMessage>);
  static_assert(!std::is_copy_assignable_v<MsgObjTwoLinks>);
}

TEST(MessageObjectsTest, ASoftLinkMemberStaysLockedOnceUntilDestroyed) {
  const Ref<MsgObjThing> thing = new MsgObjThing("thing", {2, 3});
  // The capture has to be in place before the block, so that anything logged while the link is
  // destroyed lands in it.
  streamtest::LineCapture lines;
  ObjectTracker *tracker = nullptr;
  {
    MsgObjSoftLink soft;
    // The right side is a temporary link. Assigning it changes the target but not the member's own
    // lock, which stays at 1.
    soft.target = SoftLink<Object>(thing.GetRef());
    EXPECT_EQ(soft.target.GetLockCount(), 1);
    // The raw tracker pointer is read only inside the block; once the last link is gone the object
    // reports no tracker any more.
    tracker = soft.target.GetTracker();
    // The temporary has already given its count back, leaving the member as the one holder.
    EXPECT_EQ(tracker->RefCounter(), 1);
  }
  // Released without the "still locked" report.
  EXPECT_EQ(thing->GetTracker(), nullptr);
  EXPECT_TRUE(lines.lines.empty());
}

// ---- the endpoint and its objects ----

class MsgObjEndpoint : public TransferEndpoint {
public:
  // The id {2, 7} leads to two things: unitObject through the objects map and unit through
  // GetBrain. Which one a link receives depends on its target class. P stays out of the map, since
  // {0, 0} stands for no reference.
  MsgObjEndpoint() {
    unit = new AIUnit(nullptr);
    unit->SetAINetworkId({2, 7});
    unitObject = new MsgObjThing("unit U", {2, 7});
    vehicle = new MsgObjThing("vehicle V", {2, 8});
    plain = new MsgObjThing("plain P", {0, 0});
    objects[{2, 7}] = unitObject.GetRef();
    objects[{2, 8}] = vehicle.GetRef();
  }
  // The unit is handed out as its base AIBrain. Any id other than {2, 7} gives null, so {2, 8}
  // finds an object but no brain.
  AIBrain *GetBrain(const NetworkId &id) const override { return id == NetworkId{2, 7} ? unit.GetRef() : nullptr; }

  // These references hold the objects for as long as the endpoint exists, which lets the tests
  // compare raw pointers against them.
  Ref<AIUnit> unit;
  Ref<MsgObjThing> unitObject, vehicle, plain;
};

// Counts whole-line matches, so an expected text must be complete, prefix included; a part of a
// line counts as 0.
int MsgObjCount(const streamtest::LineCapture &capture, const std::string &line) {
  return int(std::count(capture.lines.begin(), capture.lines.end(), line));
}

// A context over a data object of LocalizedChat, with the endpoint.
NetworkMessageContext MsgObjContext(MsgObjEndpoint &endpoint, NetworkMessage &message, bool sending) {
  // The context refers to the message and the endpoint by pointer, so both must outlive it. The
  // format is that of LocalizedChat whatever class the message has, which the test with another
  // data class makes use of.
  NetworkMessageContext context(&message, endpoint.GetFormat(NMTLocalizedChat), NMCCreate, sending);
  // References are turned into ids and back through this component, so it is set before the
  // context is handed out for a transfer.
  context.SetComponent(&endpoint);
  return context;
}

// ---- LocalizedChat ----

// Channel 2, sender U, units [U, null, V], name "Bob", texts "STR_A" (kind
// 0) and "hi" (kind 1).
void MsgObjFillChat(MsgObjEndpoint &endpoint, LocalizedChatMessage &chat) {
  chat.channel = 2;
  chat.sender = endpoint.unit.GetRef();
  chat.units.Add(endpoint.unitObject.GetRef());
  // The null sits between two real entries on purpose: if a transfer skipped it, V would move to
  // index 1 and the size would drop to 2.
  chat.units.Add(nullptr);
  chat.units.Add(endpoint.vehicle.GetRef());
  chat.name = "Bob";
  chat.texts.Add(LocalizedString("STR_A", 0));
  chat.texts.Add(LocalizedString("hi", 1));
}

// The chat of MsgObjFillChat, as received on the endpoint.
void MsgObjExpectChat(MsgObjEndpoint &endpoint, const LocalizedChatMessage &back) {
  EXPECT_EQ(back.channel, 2);
  // Pointers are compared, so the result must be the objects of the endpoint passed in. In the
  // wire test that is the receiver, whose objects differ from the sender's although the ids are
  // equal.
  EXPECT_EQ(back.sender.GetLink(), endpoint.unit.GetRef());
  // An assert in a helper returns from the helper only; the calling test is marked as failed but
  // carries on.
  ASSERT_EQ(back.units.Size(), 3);
  EXPECT_EQ(back.units[0].GetRef(), endpoint.unitObject.GetRef());
  EXPECT_EQ(back.units[1].GetRef(), nullptr);
  EXPECT_EQ(back.units[2].GetRef(), endpoint.vehicle.GetRef());
  EXPECT_STREQ(back.name.Data(), "Bob");
  ASSERT_EQ(back.texts.Size(), 2);
  EXPECT_STREQ(back.texts[0].text.Data(), "STR_A");
  EXPECT_EQ(back.texts[0].kind, 0);
  EXPECT_STREQ(back.texts[1].text.Data(), "hi");
  EXPECT_EQ(back.texts[1].kind, 1);
}

// Goes from message to data object, checks the ids in between, and then reads the same data object
// into an empty message.
TEST(MessageObjectsTest, LocalizedChatFillsItsDataObjectAndReadsItBack) {
  MsgObjEndpoint endpoint;
  LocalizedChatMessage chat;
  MsgObjFillChat(endpoint, chat);
  NetworkMessageLocalizedChat data;
  NetworkMessageContext out = MsgObjContext(endpoint, data, true);
  ASSERT_EQ(chat.TransferMsg(out), TMOK);
  EXPECT_EQ(data.channel, 2);
  // The link to U has become its network id, and the units likewise become {2, 7}, {0, 0} and {2,
  // 8}, with the null entry as {0, 0}.
  EXPECT_EQ(data.sender, (NetworkId{2, 7}));
  ASSERT_EQ(data.units.Size(), 3);
  EXPECT_EQ(data.units[0], (NetworkId{2, 7}));
  EXPECT_EQ(data.units[1], (NetworkId{0, 0}));
  EXPECT_EQ(data.units[2], (NetworkId{2, 8}));
  // Equal pointers mean that the data object shares the message's text and does not hold a copy.
  EXPECT_EQ(data.name.GetRef(), chat.name.GetRef());
  ASSERT_EQ(data.args.Size(), 2);
  EXPECT_STREQ(data.args[0].text.Data(), "STR_A");
  EXPECT_EQ(data.args[1].kind, 1);

  LocalizedChatMessage back;
  // The same data object now serves as the source; only the sending flag has changed.
  NetworkMessageContext in = MsgObjContext(endpoint, data, false);
  ASSERT_EQ(back.TransferMsg(in), TMOK);
  MsgObjExpectChat(endpoint, back);
}

// The data object is of another class than the format says. The cast to the chat data class gives
// null, the assertion is logged, and the transfer has to return an error before it touches either
// side.
TEST(MessageObjectsTest, LocalizedChatIntoAnotherDataClassMovesNothing) {
  MsgObjEndpoint endpoint;
  LocalizedChatMessage chat;
  chat.channel = 4;
  chat.name = "Bob";
  TransferPairMessage other;
  // A value other than a default, so that a stray write in the sending pass would show in the
  // checks at the end.
  other.value = 11;
  for (const bool sending : {true, false}) {
    // Created anew in each pass, so the one expected line is counted for each direction
    // separately.
    streamtest::LineCapture lines;
    NetworkMessageContext context = MsgObjContext(endpoint, other, sending);
    EXPECT_NE(chat.TransferMsg(context), TMOK);
    EXPECT_EQ(MsgObjCount(lines, "error: Lib/Network/networkClient(1683) : Assertion failed "
                                 "'dynamic_cast<NetworkMessageLocalizedChat *>(ctx.GetNetworkMessage())'"),
              1);
  }
  // Both sides are checked after both passes: sending must leave the data object as it was, and
  // receiving must leave the message as it was.
  EXPECT_EQ(other.value, 11);
  EXPECT_EQ(other.text.GetRef(), nullptr);
  EXPECT_EQ(chat.channel, 4);
  EXPECT_STREQ(chat.name.Data(), "Bob");
}

TEST(MessageObjectsTest, LocalizedChatSurvivesTheWire) {
  // Two endpoints with separate objects under the same ids, so the message can come out right only
  // if the ids in the bytes are resolved on the receiving side.
  MsgObjEndpoint sender, receiver;
  LocalizedChatMessage chat;
  MsgObjFillChat(sender, chat);
  // Here the data object comes from the factory, unlike the earlier tests, which put it on the
  // stack.
  const std::unique_ptr<NetworkMessage> data = CreateNetworkMessage(NMTLocalizedChat);
  NetworkMessageContext out = MsgObjContext(sender, *data, true);
  ASSERT_EQ(chat.TransferMsg(out), TMOK);
  ASSERT_EQ(sender.EncodeMessage(3, *data, NMTLocalizedChat, 0), 1);

  // The receiver decodes exactly the bytes that the sender recorded for its first message.
  const codectest::CodecReceived received = codectest::CodecDecode(receiver, sender.sent[0].bytes);
  ASSERT_TRUE(received.decoded);
  LocalizedChatMessage back;
  // Reads from the message that the decoder built, so that message must stay alive for as long as
  // this context is used.
  NetworkMessageContext in = MsgObjContext(receiver, *received.message, false);
  ASSERT_EQ(back.TransferMsg(in), TMOK);
  MsgObjExpectChat(receiver, back);
}

// ---- permanent links ----

// The reference transfers of one target class, through the "sender" item.
struct MsgObjLinkCase {
  // Names the row in failure output, and the test also uses it to tell the Object row from the
  // others.
  const char *target;
  // Sends the link set to the object (or none); answers the sent id.
  std::function<NetworkId(MsgObjEndpoint &, Object *)> sendObject;
  // Receives the id into a link; answers what the link holds.
  std::function<const void *(MsgObjEndpoint &, NetworkId)> receive;
  // What {2, 7} and {2, 8} give.
  bool unitFound, vehicleFound;
};

// T is the class an object is cast to before linking, and Link is the link type under test. Both
// disappear behind the std::function members, which lets rows of different types stand in one
// array.
template <class T, class Link>
MsgObjLinkCase MsgObjLinkRow(const char *target, bool unitFound, bool vehicleFound) {
  MsgObjLinkCase row;
  row.target = target;
  row.sendObject = [](MsgObjEndpoint &endpoint, Object *object) {
    NetworkMessageLocalizedChat data;
    // A value that none of the cases expects, so reading {0, 0} afterwards proves that the
    // transfer wrote the null id and did not merely leave the field alone.
    data.sender = {5, 5};
    Link link;
    // An object that is not a T casts to null, so the link stays empty. That is how P reaches the
    // Object row as a real link and the other rows as none.
    if (object) link = dynamic_cast<T *>(object);
    NetworkMessageContext out = MsgObjContext(endpoint, data, true);
    EXPECT_EQ(out.TransferRef("sender", link), TMOK);
    return data.sender;
  };
  row.receive = [](MsgObjEndpoint &endpoint, NetworkId id) -> const void * {
    NetworkMessageLocalizedChat data;
    data.sender = id;
    Link link;
    NetworkMessageContext in = MsgObjContext(endpoint, data, false);
    EXPECT_EQ(in.TransferRef("sender", link), TMOK);
    // The link is destroyed on return, but the endpoint still holds the target. Callers only
    // compare the pointer with null.
    return link.GetLink();
  };
  row.unitFound = unitFound;
  row.vehicleFound = vehicleFound;
  return row;
}

TEST(MessageObjectsTest, PermanentLinksOfEveryTargetClass) {
  // Both ids are found as Object. AIUnit and AIBrain go through GetBrain and find {2, 7} alone.
  // For the remaining classes the endpoint has nothing of that type, so an id that does exist
  // still ends as null.
  const MsgObjLinkCase rows[] = {
      MsgObjLinkRow<Object, PermanentLink<Object>>("Object", true, true),
      MsgObjLinkRow<AIGroup, PermanentLink<AIGroup>>("AIGroup", false, false),
      MsgObjLinkRow<AIUnit, LLink<AIUnit>>("AIUnit", true, false),
      MsgObjLinkRow<AIBrain, LLink<AIBrain>>("AIBrain", true, false),
      MsgObjLinkRow<Person, PermanentLink<Person>>("Person", false, false),
      MsgObjLinkRow<EntityAI, PermanentLink<EntityAI>>("EntityAI", false, false),
      MsgObjLinkRow<Transport, PermanentLink<Transport>>("Transport", false, false),
      MsgObjLinkRow<Turret, PermanentLink<Turret>>("Turret", false, false),
  };
  MsgObjEndpoint endpoint;
  for (const MsgObjLinkCase &row : rows) {
    SCOPED_TRACE(row.target);
    EXPECT_EQ(row.sendObject(endpoint, nullptr), (NetworkId{0, 0}));
    {
      // A capture per row, closed before the receiving checks, so the count covers this one send.
      streamtest::LineCapture lines;
      EXPECT_EQ(row.sendObject(endpoint, endpoint.plain.GetRef()), (NetworkId{0, 0}));
      // Only an object link can point to P; the others stay null.
      const bool linksP = std::string(row.target) == "Object";
      EXPECT_EQ(MsgObjCount(lines, "error: Ref to nonnetwork object plain P"), linksP ? 1 : 0);
    }
    EXPECT_EQ(row.receive(endpoint, {0, 0}), nullptr);
    // An id the endpoint does not know gives the same null link as {0, 0}, and the transfer still
    // returns TMOK, which the row's function checks.
    EXPECT_EQ(row.receive(endpoint, {9, 9}), nullptr);
    EXPECT_EQ(row.receive(endpoint, {2, 8}) != nullptr, row.vehicleFound);
    EXPECT_EQ(row.receive(endpoint, {2, 7}) != nullptr, row.unitFound);
  }
}

TEST(MessageObjectsTest, AReceivedLinkCountsItsTargetAndReleasesTheOldOne) {
  MsgObjEndpoint endpoint;
  NetworkMessageLocalizedChat data;
  // The context reads data.sender at the time of each transfer, so this test redirects the next
  // one just by changing that field.
  NetworkMessageContext in = MsgObjContext(endpoint, data, false);
  LocalizedChatMessage chat;
  data.sender = {2, 7};
  ASSERT_EQ(in.TransferRef("sender", chat.sender), TMOK);
  TrackLLinks *unitTracker = endpoint.unit->GetTracker();
  ASSERT_NE(unitTracker, nullptr);
  EXPECT_EQ(chat.sender.GetTracker(), unitTracker);
  // Taken while chat.sender holds U; the checks below look at the difference, not at an absolute
  // count.
  const int32_t held = unitTracker->RefCounter();
  {
    // A link of another target class, AIBrain, takes its count on the same tracker as the AIUnit
    // link, and gives it back at the end of the block.
    LLink<AIBrain> second;
    ASSERT_EQ(in.TransferRef("sender", second), TMOK);
    EXPECT_EQ(unitTracker->RefCounter(), held + 1);
  }
  EXPECT_EQ(unitTracker->RefCounter(), held);
  // The object links share the object's tracker the same way.
  PermanentLink<Object> vehicle;
  data.sender = {2, 8};
  ASSERT_EQ(in.TransferRef("sender", vehicle), TMOK);
  ObjectTracker *vehicleTracker = endpoint.vehicle->GetTracker();
  ASSERT_NE(vehicleTracker, nullptr);
  // This link is the first to V, so the tracker was made for it and has a count of 1.
  EXPECT_EQ(vehicleTracker->RefCounter(), 1);
  data.sender = {0, 0};
  // Receiving {0, 0} must release V: the link moves to the null tracker, and V, having lost its
  // last link, has no tracker left.
  ASSERT_EQ(in.TransferRef("sender", vehicle), TMOK);
  EXPECT_EQ(vehicle.GetTracker(), ObjectTracker::Null());
  EXPECT_EQ(endpoint.vehicle->GetTracker(), nullptr);
  data.sender = {2, 8};
  // {2, 8} is an object but not a brain, so the sender link, which pointed to U until now, ends up
  // null instead of keeping its old target.
  ASSERT_EQ(in.TransferRef("sender", chat.sender), TMOK);
  EXPECT_TRUE(chat.sender.IsNull());
}

// ---- soft links ----

TEST(MessageObjectsTest, SoftLinksAreSentLockedAndAssignedThroughTheLink) {
  MsgObjEndpoint endpoint;
  NetworkMessageLocalizedChat data;
  MsgObjSoftLink soft;
  soft.target = SoftLink<Object>(endpoint.vehicle.GetRef());
  NetworkMessageContext out = MsgObjContext(endpoint, data, true);
  {
    streamtest::LineCapture lines;
    // With the member locked as built, the id is sent and nothing is logged.
    ASSERT_EQ(out.TransferSoftRef("sender", soft.target), TMOK);
    EXPECT_EQ(data.sender, (NetworkId{2, 8}));
    EXPECT_TRUE(lines.lines.empty());
    // Sending an unlocked link still writes the right id, but logs the lock assertion once.
    soft.target.Unlock();
    // Cleared so that the check after the second transfer cannot pass on the id left by the first.
    data.sender = {};
    ASSERT_EQ(out.TransferSoftRef("sender", soft.target), TMOK);
    // Brings the lock count back to the 1 that the member is built with and that the checks below
    // expect.
    soft.target.Lock();
    EXPECT_EQ(data.sender, (NetworkId{2, 8}));
    EXPECT_EQ(MsgObjCount(lines, "error: Es/Types/softLinks(570) : Assertion failed '_locked>0'"), 1);
  }
  data.sender = {2, 7};
  NetworkMessageContext in = MsgObjContext(endpoint, data, false);
  ASSERT_EQ(in.TransferSoftRef("sender", soft.target), TMOK);
  EXPECT_EQ(soft.target.GetLink(), endpoint.unitObject.GetRef());
  // Receiving replaces the target and leaves the lock count alone.
  EXPECT_EQ(soft.target.GetLockCount(), 1);
  // The temporary link is gone: the member holds the only count.
  EXPECT_EQ(soft.target.GetTracker()->RefCounter(), 1);
  // Moving the link from V to U released the last count on V's tracker.
  EXPECT_EQ(endpoint.vehicle->GetTracker(), nullptr);
  data.sender = {9, 9};
  // An unknown id empties the link instead of keeping U, and the empty link is still locked once.
  ASSERT_EQ(in.TransferSoftRef("sender", soft.target), TMOK);
  EXPECT_TRUE(soft.target.IsNull());
  EXPECT_EQ(soft.target.GetLockCount(), 1);

  // Soft links of the other target classes take only objects of theirs.
  SoftLink<Entity> entity;
  SoftLink<EntityAI> entityAI;
  // V is a plain Object and neither an Entity nor an EntityAI, so the id is found but both links
  // stay null, without an error code.
  data.sender = {2, 8};
  ASSERT_EQ(in.TransferSoftRef("sender", entity), TMOK);
  ASSERT_EQ(in.TransferSoftRef("sender", entityAI), TMOK);
  EXPECT_TRUE(entity.IsNull());
  EXPECT_TRUE(entityAI.IsNull());
}

// ---- reference arrays ----

TEST(MessageObjectsTest, ReferenceArraysKeepTheirPlacesAndCounts) {
  MsgObjEndpoint endpoint;
  NetworkMessageLocalizedChat data;
  MsgObjRefArray array;
  array.crowd.Add(endpoint.unitObject.GetRef());
  array.crowd.Add(nullptr);
  // P is in the array but has no network identity, so it takes a place without an id to send.
  array.crowd.Add(endpoint.plain.GetRef());
  {
    streamtest::LineCapture lines;
    NetworkMessageContext out = MsgObjContext(endpoint, data, true);
    ASSERT_EQ(out.TransferRefArray("units", array.crowd), TMOK);
    ASSERT_EQ(data.units.Size(), 3);
    EXPECT_EQ(data.units[0], (NetworkId{2, 7}));
    EXPECT_EQ(data.units[1], (NetworkId{0, 0}));
    EXPECT_EQ(data.units[2], (NetworkId{0, 0}));
    // One report, for P. The null entry also becomes {0, 0}, but it is an ordinary case and is not
    // reported.
    EXPECT_EQ(MsgObjCount(lines, "error: Ref to nonnetwork object plain P"), 1);
  }
  // Both counts are taken while the array holds U and P once each, and the expected values below
  // follow from that.
  const int32_t unitHeld = endpoint.unitObject->RefCounter();
  const int32_t plainHeld = endpoint.plain->RefCounter();
  data.units.Clear();
  data.units.Add({2, 7});
  data.units.Add({0, 0});
  data.units.Add({9, 9});
  data.units.Add({2, 8});
  NetworkMessageContext in = MsgObjContext(endpoint, data, false);
  // Four ids replace the three old entries. {0, 0} and {9, 9} each keep a place as null, so V
  // lands at index 3 and not at 1.
  ASSERT_EQ(in.TransferRefArray("units", array.crowd), TMOK);
  ASSERT_EQ(array.crowd.Size(), 4);
  EXPECT_EQ(array.crowd[0].GetRef(), endpoint.unitObject.GetRef());
  EXPECT_EQ(array.crowd[1].GetRef(), nullptr);
  EXPECT_EQ(array.crowd[2].GetRef(), nullptr);
  EXPECT_EQ(array.crowd[3].GetRef(), endpoint.vehicle.GetRef());
  // U was released with the old contents and taken again with the new, which leaves its count
  // unchanged. P is not among the new ids and loses one.
  EXPECT_EQ(endpoint.unitObject->RefCounter(), unitHeld);
  EXPECT_EQ(endpoint.plain->RefCounter(), plainHeld - 1);
  const int32_t vehicleHeld = endpoint.vehicle->RefCounter();
  data.units.Clear();
  // An empty list empties the array: U and V each lose the count it held, and nothing of the
  // earlier contents remains.
  ASSERT_EQ(in.TransferRefArray("units", array.crowd), TMOK);
  EXPECT_EQ(array.crowd.Size(), 0);
  EXPECT_EQ(endpoint.vehicle->RefCounter(), vehicleHeld - 1);
  EXPECT_EQ(endpoint.unitObject->RefCounter(), unitHeld - 1);
}

// ---- the messages that hold the sender's data ----

TEST(MessageObjectsTest, TheHoldingMessagesKeepNullForNoData) {
  // Built without arguments, both messages hold a null pointer and not an empty object, so code
  // that reads them has to check for it.
  AcceptedKeyMessage key;
  AdditionalSignedFilesMessage files;
  EXPECT_EQ(key.key, nullptr);
  EXPECT_EQ(files.files, nullptr);
  AutoArray<RString> list;
  // The message stores the address of the list it is given and makes no copy, so the list must
  // live at least as long as the message uses it.
  EXPECT_EQ(AdditionalSignedFilesMessage(&list).files, &list);
}

} // namespace
