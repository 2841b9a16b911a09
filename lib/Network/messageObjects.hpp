#pragma once
// The message objects: the small typed objects a sender fills and hands to
// an endpoint, and a receiver fills from a decoded data object. Each type
// is one row of NETWORK_MESSAGE_OBJECT_TABLE; the rows generate the classes.
//
// A generated class derives NetworkMessageObject, answers its row's type
// code whatever the message class, and holds its members in the order of
// its data class's items. Construction value-initialises every member:
// numbers and ids are zero, texts, arrays and buffers empty, links take the
// shared null tracker and soft links are locked once; destruction releases
// them in the reverse order (the soft links unlocked). Nothing is
// allocated: a message object lives on its sender's stack for one send and
// is never copied, since a copy would share its link trackers.
#include <cstdint>
#include <memory>

#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Network/sessionMessageItems.hpp"

class AIBrain;
class DataSignatureKey;

// The base of every message object: not copied, not shared.
class NetworkMessageObject : public NetworkSimpleObject {
public:
  NetworkMessageObject() = default;
  NetworkMessageObject(const NetworkMessageObject &) = delete;
  NetworkMessageObject &operator=(const NetworkMessageObject &) = delete;
};

// The data object of the context when it is of the class Data. Otherwise
// the failed assertion of the expression is reported at the position given
// and the answer is null: the caller then moves nothing and answers
// TMBadMessage.
template <class Data>
Data *NetworkTransferData(NetworkMessageContext &context, const char *file, int line, const char *expression) {
  auto *data = dynamic_cast<Data *>(context.GetNetworkMessage());
  if (!data) FailedAssertion(file, line, expression);
  return data;
}

// A member of a generated class; the braces value-initialise it.
#define NETWORK_MESSAGE_OBJECT_MEMBER(MemberType, name, ...) MemberType name{};

// A class whose data class is not built yet: it answers its type, and its
// transfer moves nothing (TMBadMessage).
#define NETWORK_MESSAGE_OBJECT_OPEN(Name, Class)                                                             \
  class Class : public NetworkMessageObject {                                                                \
  public:                                                                                                    \
    static constexpr int32_t Type = NMT##Name;                                                               \
    int32_t GetNMType(int32_t) const override { return Type; }                                               \
    int32_t TransferMsg(NetworkMessageContext &) override { return TMBadMessage; }                           \
  };

// A class with its members (a list macro taking M(type, name)); its
// TransferMsg is written beside the data class.
#define NETWORK_MESSAGE_OBJECT_FILLED(Name, Class, MEMBERS)                                                  \
  class Class : public NetworkMessageObject {                                                                \
  public:                                                                                                    \
    static constexpr int32_t Type = NMT##Name;                                                               \
    int32_t GetNMType(int32_t) const override { return Type; }                                               \
    int32_t TransferMsg(NetworkMessageContext &context) override;                                            \
    MEMBERS(NETWORK_MESSAGE_OBJECT_MEMBER)                                                                   \
  };

// Rows whose class is written by hand (below, or in the folder that owns
// its members) generate nothing.
#define NETWORK_MESSAGE_OBJECT_EXT(Name, Class)

// The members of LocalizedChatMessage (179): the channel, the speaking
// unit, the addressed units, the sender's name and the texts (the format
// text first, then its arguments; the item is "args").
#define NETWORK_LOCALIZED_CHAT_MEMBERS(M)                                                                    \
  M(int32_t, channel)                                                                                        \
  M(LLink<AIBrain>, sender)                                                                                  \
  M(RefArray<NetworkObject>, units)                                                                          \
  M(RString, name)                                                                                           \
  M(AutoArray<LocalizedString>, texts)

// The members of the variable and chat message objects (those of the
// object and group variables, whose links need their classes, are with
// their data classes). A value is the serialized bytes of a script value
// (no bytes: nil); links name the brains of the units that speak and are
// spoken to; units are the addressed network objects.
#define NETWORK_PUBLIC_VARIABLE_MEMBERS(M)                                                                   \
  M(RString, name)                                                                                           \
  M(AutoArray<uint8_t>, value)
#define NETWORK_TEAM_MEMBER_SET_VARIABLE_MEMBERS(M)                                                          \
  M(int32_t, id)                                                                                             \
  M(int32_t, creator)                                                                                        \
  NETWORK_PUBLIC_VARIABLE_MEMBERS(M)
// The arguments of a reaction are public variables, each a name and its
// value's bytes.
#define NETWORK_KB_REACT_MEMBERS(M)                                                                          \
  M(LLink<AIBrain>, from)                                                                                    \
  M(LLink<AIBrain>, to)                                                                                      \
  M(RString, topic)                                                                                          \
  M(RString, message)                                                                                        \
  M(AutoArray<std::unique_ptr<PublicVariableMessage>>, arguments)
// The three chat forms begin alike: the channel, the speaking unit and the
// addressed units (none: everyone on the channel).
#define NETWORK_CHAT_HEAD_MEMBERS(M)                                                                         \
  M(int32_t, channel)                                                                                        \
  M(LLink<AIBrain>, sender)                                                                                  \
  M(RefArray<NetworkObject>, units)
#define NETWORK_CHAT_MEMBERS(M)                                                                              \
  NETWORK_CHAT_HEAD_MEMBERS(M)                                                                               \
  M(RString, name)                                                                                           \
  M(RString, text)
#define NETWORK_RADIO_CHAT_MEMBERS(M)                                                                        \
  NETWORK_CHAT_HEAD_MEMBERS(M)                                                                               \
  M(RString, text)                                                                                           \
  M(AutoArray<SentenceWord>, sentence)
#define NETWORK_RADIO_CHAT_WAVE_MEMBERS(M)                                                                   \
  NETWORK_CHAT_HEAD_MEMBERS(M)                                                                               \
  M(RString, senderName)                                                                                     \
  M(RString, wave)

// One row per message object type in code order: OPEN(name, class),
// FILLED(name, class, members) or EXT(name, class). The name gives the
// type code NMT<name> and the data class NetworkMessage<name>.
#define NETWORK_MESSAGE_OBJECT_TABLE(OPEN, FILLED, EXT) \
  FILLED(Player, PlayerMessage, NETWORK_PLAYER_ITEMS) \
  FILLED(ServerState, ServerStateMessage, NETWORK_SERVER_STATE_ITEMS) \
  FILLED(ClientState, ClientStateMessage, NETWORK_CLIENT_STATE_ITEMS) \
  FILLED(PlayerClientState, PlayerClientStateMessage, NETWORK_PLAYER_CLIENT_STATE_ITEMS) \
  FILLED(Logout, LogoutMessage, NETWORK_LOGOUT_ITEMS) \
  EXT(Squad, SquadMessage) \
  FILLED(PublicVariable, PublicVariableMessage, NETWORK_PUBLIC_VARIABLE_MEMBERS) \
  FILLED(TeamMemberSetVariable, TeamMemberSetVariableMessage, NETWORK_TEAM_MEMBER_SET_VARIABLE_MEMBERS) \
  FILLED(Chat, ChatMessage, NETWORK_CHAT_MEMBERS) \
  FILLED(RadioChat, RadioChatMessage, NETWORK_RADIO_CHAT_MEMBERS) \
  FILLED(RadioChatWave, RadioChatWaveMessage, NETWORK_RADIO_CHAT_WAVE_MEMBERS) \
  EXT(MissionHeader, MissionHeaderMessage) \
  EXT(PlayerRole, PlayerRole) \
  FILLED(SelectPlayer, SelectPlayerMessage, NETWORK_SELECT_PLAYER_ITEMS) \
  EXT(AttachPerson, AttachPersonMessage) \
  EXT(TransferFile, TransferFileMessage) \
  EXT(AskMissionFile, AskMissionFileMessage) \
  EXT(TransferMissionFile, TransferMissionFileMessage) \
  EXT(TransferFileToServer, TransferFileToServerMessage) \
  EXT(AskForDamage, AskForDamageMessage) \
  EXT(AskForSetDamage, AskForSetDamageMessage) \
  EXT(AskForGetIn, AskForGetInMessage) \
  EXT(AskForGetOut, AskForGetOutMessage) \
  EXT(AskForChangePosition, AskForChangePositionMessage) \
  EXT(AskForSelectWeapon, AskForSelectWeaponMessage) \
  EXT(AskForAmmo, AskForAmmoMessage) \
  EXT(AskForAddImpulse, AskForAddImpulseMessage) \
  EXT(AskForMoveVector, AskForMoveVectorMessage) \
  EXT(AskForMoveMatrix, AskForMoveMatrixMessage) \
  EXT(AskForJoinGroup, AskForJoinGroupMessage) \
  EXT(AskForJoinUnits, AskForJoinUnitsMessage) \
  EXT(ExplosionDamageEffects, ExplosionDamageEffectsMessage) \
  EXT(FireWeapon, FireWeaponMessage) \
  EXT(UpdateWeapons, UpdateWeaponsMessage) \
  EXT(AddWeaponCargo, AddWeaponCargoMessage) \
  EXT(RemoveWeaponCargo, RemoveWeaponCargoMessage) \
  EXT(AddMagazineCargo, AddMagazineCargoMessage) \
  EXT(RemoveMagazineCargo, RemoveMagazineCargoMessage) \
  EXT(VehicleInit, VehicleInitMessage) \
  EXT(VehicleDestroyed, VehicleDestroyedMessage) \
  EXT(MarkerCreate, MarkerCreateMessage) \
  EXT(MarkerDelete, MarkerDeleteMessage) \
  EXT(SetFlagOwner, SetFlagOwnerMessage) \
  EXT(SetFlagCarrier, SetFlagCarrierMessage) \
  EXT(ChangeOwner, ChangeOwnerMessage) \
  EXT(PlaySound, PlaySoundMessage) \
  EXT(SoundState, SoundStateMessage) \
  EXT(DeleteObject, DeleteObjectMessage) \
  EXT(DeleteCommand, DeleteCommandMessage) \
  EXT(AskForHideBody, AskForHideBodyMessage) \
  EXT(NetworkCommand, NetworkCommandMessage) \
  EXT(IntegrityQuestion, IntegrityQuestionMessage) \
  EXT(IntegrityAnswer, IntegrityAnswerMessage) \
  EXT(ShowTarget, ShowTargetMessage) \
  EXT(GroupSynchronization, GroupSynchronizationMessage) \
  EXT(DetectorActivation, DetectorActivationMessage) \
  EXT(AskForCreateUnit, AskForCreateUnitMessage) \
  EXT(AskForDeleteVehicle, AskForDeleteVehicleMessage) \
  EXT(AskForReceiveUnitAnswer, AskForReceiveUnitAnswerMessage) \
  EXT(AskForGroupRespawn, AskForGroupRespawnMessage) \
  EXT(GroupRespawnDone, GroupRespawnDoneMessage) \
  FILLED(MissionParams, MissionParamsMessage, NETWORK_MISSION_PARAMS_ITEMS) \
  EXT(AskForActivateMine, AskForActivateMineMessage) \
  EXT(VehicleDamaged, VehicleDamagedMessage) \
  EXT(AskForInflameFire, AskForInflameFireMessage) \
  EXT(AskForAnimationPhase, AskForAnimationPhaseMessage) \
  EXT(IncomingMissile, IncomingMissileMessage) \
  EXT(ForceDeleteObject, ForceDeleteObjectMessage) \
  EXT(JoinIntoUnit, JoinIntoUnitMessage) \
  EXT(VoiceOn, VoiceOnMessage) \
  FILLED(CleanupPlayer, CleanupPlayerMessage, NETWORK_CLEANUP_PLAYER_ITEMS) \
  EXT(AskWeapon, AskWeaponMessage) \
  EXT(AskMagazine, AskMagazineMessage) \
  EXT(ReplaceWeapon, ReplaceWeaponMessage) \
  EXT(ReplaceMagazine, ReplaceMagazineMessage) \
  EXT(ReturnWeapon, ReturnWeaponMessage) \
  EXT(ReturnMagazine, ReturnMagazineMessage) \
  EXT(CancelTakeFlag, CancelTakeFlagMessage) \
  EXT(PoolAskWeapon, PoolAskWeaponMessage) \
  EXT(PoolAskMagazine, PoolAskMagazineMessage) \
  EXT(PoolReplaceWeapon, PoolReplaceWeaponMessage) \
  EXT(PoolReplaceMagazine, PoolReplaceMagazineMessage) \
  EXT(PoolReturnWeapon, PoolReturnWeaponMessage) \
  EXT(PoolReturnMagazine, PoolReturnMagazineMessage) \
  EXT(SetRoleIndex, SetRoleIndexMessage) \
  EXT(RevealTarget, RevealTargetMessage) \
  EXT(AskForApplyDoDamage, AskForApplyDoDamageMessage) \
  FILLED(LocalizedChat, LocalizedChatMessage, NETWORK_LOCALIZED_CHAT_MEMBERS) \
  EXT(VoteMission, VoteMissionMessage) \
  EXT(VotingMissionProgress, VotingMissionProgressMessage) \
  FILLED(ServerTimeout, ServerTimeoutMessage, NETWORK_SERVER_TIMEOUT_ITEMS) \
  EXT(AcceptedKey, AcceptedKeyMessage) \
  EXT(AdditionalSignedFiles, AdditionalSignedFilesMessage) \
  EXT(DataSignatureAsk, DataSignatureAskMessage) \
  EXT(DataSignatureAnswer, DataSignatureAnswerMessage) \
  EXT(HackedData, HackedDataMessage) \
  EXT(StaticObjectDestructed, StaticObjectDestructedMessage) \
  EXT(AskConnectVoice, AskConnectVoiceMessage) \
  EXT(ConnectVoiceDirect, ConnectVoiceDirectMessage) \
  EXT(ConnectVoiceNatNeg, ConnectVoiceNatNegMessage) \
  FILLED(Disconnect, DisconnectMessage, NETWORK_DISCONNECT_ITEMS) \
  EXT(WaypointCreate, WaypointChangeMessage) \
  EXT(WaypointUpdate, WaypointChangeMessage) \
  EXT(WaypointDelete, WaypointChangeMessage) \
  EXT(HCSetGroup, HCSetGroupMessage) \
  EXT(HCRemoveGroup, HCRemoveGroupMessage) \
  EXT(HCClearGroups, HCClearGroupsMessage) \
  EXT(GroupSetUnconsciousLeader, GroupSetUnconsciousLeaderMessage) \
  EXT(GroupSelectLeader, GroupSelectLeaderMessage) \
  FILLED(MissionStats, MissionStatsMessage, NETWORK_MISSION_STATS_ITEMS) \
  EXT(AskForFireWeapon, AskForFireWeaponMessage) \
  EXT(AskForOrderGetIn, AskForOrderGetInMessage) \
  EXT(AskForAllowGetIn, AskForAllowGetInMessage) \
  EXT(AskForAirportSetSide, AskForAirportSetSideMessage) \
  EXT(AskForArbitration, AskForArbitrationMessage) \
  EXT(AskForTeamSwitch, AskForTeamSwitchMessage) \
  EXT(TeamSwitchResult, TeamSwitchResultMessage) \
  EXT(FinishTeamSwitch, FinishTeamSwitchMessage) \
  FILLED(KBReact, KBReactMessage, NETWORK_KB_REACT_MEMBERS) \
  EXT(ObjectSetVariable, ObjectSetVariableMessage) \
  EXT(WaypointsCopy, WaypointsCopyMessage) \
  EXT(AttachObject, AttachObjectMessage) \
  EXT(DetachObject, DetachObjectMessage) \
  EXT(GroupSetVariable, GroupSetVariableMessage) \
  EXT(CustomFilesWanted, CustomFilesWantedMessage) \
  EXT(DeleteCustomFiles, DeleteCustomFilesMessage) \
  FILLED(PlayerRoleUpdate, PlayerRoleUpdateMessage, NETWORK_PLAYER_ROLE_UPDATE_ITEMS) \
  FILLED(ServerTime, ServerTimeMessage, NETWORK_SERVER_TIME_ITEMS)

NETWORK_MESSAGE_OBJECT_TABLE(NETWORK_MESSAGE_OBJECT_OPEN, NETWORK_MESSAGE_OBJECT_FILLED, NETWORK_MESSAGE_OBJECT_EXT)

// An accepted data-signature key (184), held by pointer: the caller keeps
// the key alive while it sends or receives. A null key sends the empty
// form and takes nothing.
class AcceptedKeyMessage : public NetworkMessageObject {
public:
  static constexpr int32_t Type = NMTAcceptedKey;
  explicit AcceptedKeyMessage(DataSignatureKey *key = nullptr) : key(key) {}
  int32_t GetNMType(int32_t) const override { return Type; }
  // Sends the key's name and content, or receives them into the key.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  DataSignatureKey *key;
};

// The list of additional signed files (185), held by pointer as the key
// above; a null list sends the empty list.
class AdditionalSignedFilesMessage : public NetworkMessageObject {
public:
  static constexpr int32_t Type = NMTAdditionalSignedFiles;
  explicit AdditionalSignedFilesMessage(AutoArray<RString> *files = nullptr) : files(files) {}
  int32_t GetNMType(int32_t) const override { return Type; }
  // Sends the whole list, or receives it into the list.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  AutoArray<RString> *files;
};

// The data of LocalizedChat (179).
class NetworkMessageLocalizedChat : public NetworkMessage {
public:
  // "channel", "sender", "units", "name", "args".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTLocalizedChat; }
  size_t GetSize() const override { return sizeof(*this); }

  int32_t channel = 0;
  NetworkId sender;
  AutoArray<NetworkId> units;
  RString name;
  AutoArray<LocalizedString> args;
};

// The source position of LocalizedChatMessage's check of its data class.
namespace LocalizedChatSource {
constexpr const char *File = "Lib/Network/networkClient";
constexpr int Line = 1683;
constexpr const char *Expression = "dynamic_cast<NetworkMessageLocalizedChat *>(ctx.GetNetworkMessage())";
} // namespace LocalizedChatSource
