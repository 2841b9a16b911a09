// The message table: every message type with a data class, the message
// class its format is defined for and the class whose DefineMessageFormat
// fills it. The formats are filled once, in type order, on first use.
#include <cstdio>
#include <deque>
#include <new>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "Es/Framework/appFrame.hpp"

#include "lib/Buildings/detector.hpp"
#include "lib/Buildings/dynSoundSource.hpp"
#include "lib/Buildings/flagCarrier.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireplace.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Mission/markerMessages.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkFormatExchange.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Network/voiceMessages.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectMessages.hpp"
#include "lib/Paths/path.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Shots/shotMessages.hpp"
#include "lib/Smokes/crater.hpp"

namespace {

// A row only carries what the registry needs to build and describe one type. The registry keeps a
// pointer to the row, not a copy, so a row must stay at its address until the program ends. Both
// the fixed table and the deque of registered rows meet that.
struct NetworkMessageTypeRow {
  // The type code is also the index of the row and format slots in the registry, so Take checks it
  // against 0 to NMTN - 1 and the reserved codes before it is used.
  int32_t type;
  // Handed unchanged to define. Nothing here compares it with the message class that the catalogue
  // gives for the same type code.
  int32_t messageClass;
  // Returns a new object that the caller owns, or null when it could not be allocated. Take calls
  // it once per accepted row to learn the class, and CreateNetworkMessage calls it for each
  // message.
  std::unique_ptr<NetworkMessage> (*create)();
  // Fills the format it is given in place. It receives the message class but not the type code, so
  // a function that serves several types can tell them apart only by their message class.
  void (*define)(int32_t messageClass, NetworkMessageFormat &format);
};

// A failed allocation gives null, so that the callers' null paths run.
template <class Message>
std::unique_ptr<NetworkMessage> NewNetworkMessage() {
  // The parentheses value-initialise the object: plain members of a class without a constructor of
  // its own start at zero rather than undefined. The defaults of the format are not applied here
  // but later, in CreateNetworkMessage.
  return std::unique_ptr<NetworkMessage>(new (std::nothrow) Message());
}

// The catalogue of message types, one row per code in code order.
const NetworkMessageTypeInfo NetworkMessageCatalogue[NMTN] = {
    {NMTMsgFormatItem, "MsgFormatItem", NMCCreate},
    {NMTMsgFormat, "MsgFormat", NMCCreate},
    {NMTPlayer, "Player", NMCCreate},
    {NMTMessages, "Messages", NMCCreate},
    {NMTServerState, "ServerState", NMCCreate},
    {NMTClientState, "ClientState", NMCCreate},
    {NMTPlayerClientState, "PlayerClientState", NMCCreate},
    {NMTLogin, "Login", NMCCreate},
    {NMTLogout, "Logout", NMCCreate},
    {NMTSquad, "Squad", NMCCreate},
    {NMTPublicVariable, "PublicVariable", NMCCreate},
    {NMTTeamMemberSetVariable, "TeamMemberSetVariable", NMCCreate},
    {NMTChat, "Chat", NMCCreate},
    {NMTRadioChat, "RadioChat", NMCCreate},
    {NMTRadioChatWave, "RadioChatWave", NMCCreate},
    {NMTSetSpeaker, "SetSpeaker", NMCCreate},
    {NMTMissionHeader, "MissionHeader", NMCCreate},
    {NMTPlayerRole, "PlayerRole", NMCCreate},
    {NMTSelectPlayer, "SelectPlayer", NMCCreate},
    {NMTAttachPerson, "AttachPerson", NMCCreate},
    {NMTTransferFile, "TransferFile", NMCCreate},
    {NMTAskMissionFile, "AskMissionFile", NMCCreate},
    {NMTTransferMissionFile, "TransferMissionFile", NMCCreate},
    {NMTTransferFileToServer, "TransferFileToServer", NMCCreate},
    {NMTAskForDamage, "AskForDamage", NMCCreate},
    {NMTAskForSetDamage, "AskForSetDamage", NMCCreate},
    {NMTAskForGetIn, "AskForGetIn", NMCCreate},
    {NMTAskForGetOut, "AskForGetOut", NMCCreate},
    {NMTAskForChangePosition, "AskForChangePosition", NMCCreate},
    {NMTAskForSelectWeapon, "AskForSelectWeapon", NMCCreate},
    {NMTAskForAmmo, "AskForAmmo", NMCCreate},
    {NMTAskForAddImpulse, "AskForAddImpulse", NMCCreate},
    {NMTAskForMoveVector, "AskForMoveVector", NMCCreate},
    {NMTAskForMoveMatrix, "AskForMoveMatrix", NMCCreate},
    {NMTAskForJoinGroup, "AskForJoinGroup", NMCCreate},
    {NMTAskForJoinUnits, "AskForJoinUnits", NMCCreate},
    {NMTExplosionDamageEffects, "ExplosionDamageEffects", NMCCreate},
    {NMTFireWeapon, "FireWeapon", NMCCreate},
    {NMTUpdateWeapons, "UpdateWeapons", NMCCreate},
    {NMTAddWeaponCargo, "AddWeaponCargo", NMCCreate},
    {NMTRemoveWeaponCargo, "RemoveWeaponCargo", NMCCreate},
    {NMTAddMagazineCargo, "AddMagazineCargo", NMCCreate},
    {NMTRemoveMagazineCargo, "RemoveMagazineCargo", NMCCreate},
    {NMTVehicleInit, "VehicleInit", NMCCreate},
    {NMTVehicleDestroyed, "VehicleDestroyed", NMCCreate},
    {NMTMarkerCreate, "MarkerCreate", NMCCreate},
    {NMTMarkerDelete, "MarkerDelete", NMCCreate},
    {NMTSetFlagOwner, "SetFlagOwner", NMCCreate},
    {NMTSetFlagCarrier, "SetFlagCarrier", NMCCreate},
    {NMTMsgVTarget, "MsgVTarget", NMCCreate},
    {NMTMsgVFire, "MsgVFire", NMCCreate},
    {NMTMsgVMove, "MsgVMove", NMCCreate},
    {NMTMsgVFormation, "MsgVFormation", NMCCreate},
    {NMTMsgVSimpleCommand, "MsgVSimpleCommand", NMCCreate},
    {NMTMsgVLoad, "MsgVLoad", NMCCreate},
    {NMTMsgVAzimut, "MsgVAzimut", NMCCreate},
    {NMTMsgVStopTurning, "MsgVStopTurning", NMCCreate},
    {NMTMsgVFireFailed, "MsgVFireFailed", NMCCreate},
    {NMTChangeOwner, "ChangeOwner", NMCCreate},
    {NMTPlaySound, "PlaySound", NMCCreate},
    {NMTSoundState, "SoundState", NMCCreate},
    {NMTDeleteObject, "DeleteObject", NMCCreate},
    {NMTDeleteCommand, "DeleteCommand", NMCCreate},
    {NMTCreateObject, "CreateObject", NMCCreate},
    {NMTUpdateObject, "UpdateObject", NMCUpdateGeneric},
    {NMTCreateVehicle, "CreateVehicle", NMCCreate},
    {NMTUpdateVehicle, "UpdateVehicle", NMCUpdateGeneric},
    {NMTUpdatePositionVehicle, "UpdatePositionVehicle", NMCUpdatePosition},
    {NMTCreateDetector, "CreateDetector", NMCCreate},
    {NMTUpdateDetector, "UpdateDetector", NMCUpdateGeneric},
    {NMTUpdateFlag, "UpdateFlag", NMCUpdateGeneric},
    {NMTCreateShot, "CreateShot", NMCCreate},
    {NMTUpdateShot, "UpdateShot", NMCUpdateGeneric},
    {NMTCreateCrater, "CreateCrater", NMCCreate},
    {NMTCreateCraterOnVehicle, "CreateCraterOnVehicle", NMCCreate},
    {NMTCreateObjectDestructed, "CreateObjectDestructed", NMCCreate},
    {NMTCreateAICenter, "CreateAICenter", NMCCreate},
    {NMTUpdateAICenter, "UpdateAICenter", NMCUpdateGeneric},
    {NMTCreateAIGroup, "CreateAIGroup", NMCCreate},
    {NMTUpdateAIGroup, "UpdateAIGroup", NMCUpdateGeneric},
    {NMTWaypoint, "Waypoint", NMCCreate},
    {NMTCreateAISubgroup, "CreateAISubgroup", NMCCreate},
    {NMTUpdateAISubgroup, "UpdateAISubgroup", NMCUpdateGeneric},
    {NMTCreateAIBrain, "CreateAIBrain", NMCCreate},
    {NMTUpdateAIBrain, "UpdateAIBrain", NMCUpdateGeneric},
    {NMTCreateAIUnit, "CreateAIUnit", NMCCreate},
    {NMTUpdateAIUnit, "UpdateAIUnit", NMCUpdateGeneric},
    {87, nullptr, NMCCreate},
    {88, nullptr, NMCCreate},
    {NMTCreateCommand, "CreateCommand", NMCCreate},
    {NMTUpdateCommand, "UpdateCommand", NMCUpdateGeneric},
    {NMTUpdateVehicleAI, "UpdateVehicleAI", NMCUpdateGeneric},
    {NMTUpdateVehicleAIFull, "UpdateVehicleAIFull", NMCUpdateGeneric},
    {NMTUpdateVehicleBrain, "UpdateVehicleBrain", NMCUpdateGeneric},
    {NMTUpdateTransport, "UpdateTransport", NMCUpdateGeneric},
    {NMTUpdateMan, "UpdateMan", NMCUpdateGeneric},
    {NMTUpdatePositionMan, "UpdatePositionMan", NMCUpdatePosition},
    {NMTUpdateTankOrCar, "UpdateTankOrCar", NMCUpdateGeneric},
    {NMTUpdateTank, "UpdateTank", NMCUpdateGeneric},
    {NMTUpdatePositionTank, "UpdatePositionTank", NMCUpdatePosition},
    {NMTUpdateTurret, "UpdateTurret", NMCUpdateGeneric},
    {NMTUpdateCar, "UpdateCar", NMCUpdateGeneric},
    {NMTUpdatePositionCar, "UpdatePositionCar", NMCUpdatePosition},
    {NMTUpdateAirplane, "UpdateAirplane", NMCUpdateGeneric},
    {NMTUpdatePositionAirplane, "UpdatePositionAirplane", NMCUpdatePosition},
    {NMTUpdateHelicopter, "UpdateHelicopter", NMCUpdateGeneric},
    {NMTUpdatePositionHelicopter, "UpdatePositionHelicopter", NMCUpdatePosition},
    {NMTUpdateParachute, "UpdateParachute", NMCUpdateGeneric},
    {NMTUpdateShip, "UpdateShip", NMCUpdateGeneric},
    {NMTUpdatePositionShip, "UpdatePositionShip", NMCUpdatePosition},
    {NMTMagazine, "Magazine", NMCCreate},
    {NMTPathPoint, "PathPoint", NMCCreate},
    {NMTUpdateMotorcycle, "UpdateMotorcycle", NMCUpdateGeneric},
    {NMTUpdatePositionMotorcycle, "UpdatePositionMotorcycle", NMCUpdatePosition},
    {NMTAskForHideBody, "AskForHideBody", NMCCreate},
    {NMTNetworkCommand, "NetworkCommand", NMCCreate},
    {NMTIntegrityQuestion, "IntegrityQuestion", NMCCreate},
    {NMTIntegrityAnswer, "IntegrityAnswer", NMCCreate},
    {NMTUpdateSeagull, "UpdateSeagull", NMCUpdateGeneric},
    {NMTUpdatePositionSeagull, "UpdatePositionSeagull", NMCUpdatePosition},
    {NMTPlayerUpdate, "PlayerUpdate", NMCUpdatePosition},
    {NMTUpdateDamageVehicleAI, "UpdateDamageVehicleAI", NMCUpdateDamage},
    {NMTUpdateDamageObject, "UpdateDamageObject", NMCUpdateDamage},
    {NMTCreateHelicopter, "CreateHelicopter", NMCCreate},
    {NMTUpdateClientInfo, "UpdateClientInfo", NMCUpdateGeneric},
    {NMTShowTarget, "ShowTarget", NMCCreate},
    {NMTGroupSynchronization, "GroupSynchronization", NMCCreate},
    {NMTDetectorActivation, "DetectorActivation", NMCCreate},
    {NMTAskForCreateUnit, "AskForCreateUnit", NMCCreate},
    {NMTAskForDeleteVehicle, "AskForDeleteVehicle", NMCCreate},
    {NMTAskForReceiveUnitAnswer, "AskForReceiveUnitAnswer", NMCCreate},
    {NMTAskForGroupRespawn, "AskForGroupRespawn", NMCCreate},
    {NMTGroupRespawnDone, "GroupRespawnDone", NMCCreate},
    {NMTMissionParams, "MissionParams", NMCCreate},
    {NMTUpdateMine, "UpdateMine", NMCUpdateGeneric},
    {NMTAskForActivateMine, "AskForActivateMine", NMCCreate},
    {NMTVehicleDamaged, "VehicleDamaged", NMCCreate},
    {NMTUpdateFireplace, "UpdateFireplace", NMCUpdateGeneric},
    {NMTAskForInflameFire, "AskForInflameFire", NMCCreate},
    {NMTAskForAnimationPhase, "AskForAnimationPhase", NMCCreate},
    {NMTIncomingMissile, "IncomingMissile", NMCCreate},
    {NMTForceDeleteObject, "ForceDeleteObject", NMCCreate},
    {NMTJoinIntoUnit, "JoinIntoUnit", NMCCreate},
    {NMTAIStatsMPRowCreate, "AIStatsMPRowCreate", NMCCreate},
    {NMTAIStatsMPRowUpdate, "AIStatsMPRowUpdate", NMCUpdateGeneric},
    {NMTUpdateSupply, "UpdateSupply", NMCUpdateGeneric},
    {NMTMuteList, "MuteList", NMCCreate},
    {NMTVoiceOn, "VoiceOn", NMCCreate},
    {NMTCleanupPlayer, "CleanupPlayer", NMCCreate},
    {NMTAskWeapon, "AskWeapon", NMCCreate},
    {NMTAskMagazine, "AskMagazine", NMCCreate},
    {NMTReplaceWeapon, "ReplaceWeapon", NMCCreate},
    {NMTReplaceMagazine, "ReplaceMagazine", NMCCreate},
    {NMTReturnWeapon, "ReturnWeapon", NMCCreate},
    {NMTReturnMagazine, "ReturnMagazine", NMCCreate},
    {NMTCancelTakeFlag, "CancelTakeFlag", NMCCreate},
    {NMTPoolAskWeapon, "PoolAskWeapon", NMCCreate},
    {NMTPoolAskMagazine, "PoolAskMagazine", NMCCreate},
    {NMTPoolReplaceWeapon, "PoolReplaceWeapon", NMCCreate},
    {NMTPoolReplaceMagazine, "PoolReplaceMagazine", NMCCreate},
    {NMTPoolReturnWeapon, "PoolReturnWeapon", NMCCreate},
    {NMTPoolReturnMagazine, "PoolReturnMagazine", NMCCreate},
    {NMTUpdateWeaponsInfo, "UpdateWeaponsInfo", NMCCreate},
    {NMTUpdateWeaponsPool, "UpdateWeaponsPool", NMCCreate},
    {NMTUpdateMagazinesPool, "UpdateMagazinesPool", NMCCreate},
    {NMTMarker, "Marker", NMCCreate},
    {NMTEffects, "Effects", NMCCreate},
    {NMTUpdateEntityAIWeapons, "UpdateEntityAIWeapons", NMCUpdateGeneric},
    {NMTSetRoleIndex, "SetRoleIndex", NMCCreate},
    {NMTCreateSeagull, "CreateSeagull", NMCCreate},
    {NMTMsgVLoadMagazine, "MsgVLoadMagazine", NMCCreate},
    {NMTMsgVWatchTgt, "MsgVWatchTgt", NMCCreate},
    {NMTMsgVWatchPos, "MsgVWatchPos", NMCCreate},
    {NMTRevealTarget, "RevealTarget", NMCCreate},
    {NMTCreateDynSoundSource, "CreateDynSoundSource", NMCCreate},
    {NMTCreateDestructionEffects, "CreateDestructionEffects", NMCCreate},
    {NMTRemoteMuteList, "RemoteMuteList", NMCCreate},
    {NMTAskForApplyDoDamage, "AskForApplyDoDamage", NMCCreate},
    {NMTAskForStatsWrite, "AskForStatsWrite", NMCCreate},
    {NMTLocalizedChat, "LocalizedChat", NMCCreate},
    {NMTCreateTurret, "CreateTurret", NMCCreate},
    {NMTVoteMission, "VoteMission", NMCCreate},
    {NMTVotingMissionProgress, "VotingMissionProgress", NMCCreate},
    {NMTServerTimeout, "ServerTimeout", NMCCreate},
    {NMTAcceptedKey, "AcceptedKey", NMCCreate},
    {NMTAdditionalSignedFiles, "AdditionalSignedFiles", NMCCreate},
    {NMTDataSignatureAsk, "DataSignatureAsk", NMCCreate},
    {NMTDataSignatureAnswer, "DataSignatureAnswer", NMCCreate},
    {NMTHackedData, "HackedData", NMCCreate},
    {189, nullptr, NMCCreate},
    {190, nullptr, NMCCreate},
    {NMTUpdatePositionTurret, "UpdatePositionTurret", NMCUpdatePosition},
    {NMTStaticObjectDestructed, "StaticObjectDestructed", NMCCreate},
    {193, nullptr, NMCCreate},
    {194, nullptr, NMCCreate},
    {195, nullptr, NMCCreate},
    {196, nullptr, NMCCreate},
    {NMTAskConnectVoice, "AskConnectVoice", NMCCreate},
    {NMTConnectVoiceDirect, "ConnectVoiceDirect", NMCCreate},
    {NMTConnectVoiceNatNeg, "ConnectVoiceNatNeg", NMCCreate},
    {NMTDisconnect, "Disconnect", NMCCreate},
    {NMTWaypointCreate, "WaypointCreate", NMCCreate},
    {NMTWaypointUpdate, "WaypointUpdate", NMCCreate},
    {NMTWaypointDelete, "WaypointDelete", NMCCreate},
    {NMTHCSetGroup, "HCSetGroup", NMCCreate},
    {NMTHCRemoveGroup, "HCRemoveGroup", NMCCreate},
    {NMTHCClearGroups, "HCClearGroups", NMCCreate},
    {NMTGroupSetUnconsciousLeader, "GroupSetUnconsciousLeader", NMCCreate},
    {NMTGroupSelectLeader, "GroupSelectLeader", NMCCreate},
    {NMTMissionStats, "MissionStats", NMCCreate},
    {NMTAskForFireWeapon, "AskForFireWeapon", NMCCreate},
    {NMTAskForOrderGetIn, "AskForOrderGetIn", NMCCreate},
    {NMTAskForAllowGetIn, "AskForAllowGetIn", NMCCreate},
    {NMTAskForAirportSetSide, "AskForAirportSetSide", NMCCreate},
    {NMTAskForArbitration, "AskForArbitration", NMCCreate},
    {NMTUpdateDamageVehicle, "UpdateDamageVehicle", NMCUpdateDamage},
    {NMTAntiCheat, "AntiCheat", NMCCreate},
    {NMTAskForTeamSwitch, "AskForTeamSwitch", NMCCreate},
    {NMTTeamSwitchResult, "TeamSwitchResult", NMCCreate},
    {NMTFinishTeamSwitch, "FinishTeamSwitch", NMCCreate},
    {NMTKBReact, "KBReact", NMCCreate},
    {NMTObjectSetVariable, "ObjectSetVariable", NMCCreate},
    {NMTWaypointsCopy, "WaypointsCopy", NMCCreate},
    {NMTAttachObject, "AttachObject", NMCCreate},
    {NMTDetachObject, "DetachObject", NMCCreate},
    {NMTGroupSetVariable, "GroupSetVariable", NMCCreate},
    {NMTCustomFile, "CustomFile", NMCCreate},
    {NMTCustomFileList, "CustomFileList", NMCCreate},
    {NMTCustomFilesWanted, "CustomFilesWanted", NMCCreate},
    {NMTDeleteCustomFiles, "DeleteCustomFiles", NMCCreate},
    {NMTPlayerRoleUpdate, "PlayerRoleUpdate", NMCCreate},
    {NMTLocPlayerInfo, "LocPlayerInfo", NMCCreate},
    {NMTLocPlayerInfoList, "LocPlayerInfoList", NMCCreate},
    {NMTNatNegResult, "NatNegResult", NMCCreate},
    {NMTUpdateClientInfoDpid, "UpdateClientInfoDpid", NMCUpdatePosition},
    {NMTServerTime, "ServerTime", NMCCreate},
    {NMTUpdateDoor, "UpdateDoor", NMCUpdateGeneric},
    {NMTUpdatePositionDoor, "UpdatePositionDoor", NMCUpdatePosition},
};

// Adapts a class with static CreateFormat and BindMembers functions to the define signature of a
// row. The message class is ignored, so each use gives one fixed format. Format need not be the
// data class of the row: the TransferMissionFile and TransferFileToServer rows use the format of
// NetworkMessageTransferFile, and their data classes must then suit the members it binds.
template <class Format>
void DefineFormatOf(int32_t, NetworkMessageFormat &format) {
  // The items are set up first and then bound to members. Fill afterwards checks that no item was
  // left unbound, so an item added in CreateFormat needs its counterpart in BindMembers.
  Format::CreateFormat(format);
  Format::BindMembers(format);
}

// The order of the rows does not matter, since Take files each one under its type code and the
// formats are filled by code. Rows that share a define function must differ in message class:
// Object::DefineMessageFormat serves CreateObject, UpdateObject and UpdateDamageObject through
// NMCCreate, NMCUpdateGeneric and NMCUpdateDamage. A type without a row here has no data class
// unless RegisterNetworkMessageType supplies one.
const NetworkMessageTypeRow NetworkMessageTypes[] = {
    {NMTMsgFormatItem, NMCCreate, NewNetworkMessage<NetworkMessageMsgFormatItem>,
     DefineFormatOf<NetworkMessageMsgFormatItem>},
    {NMTMsgFormat, NMCCreate, NewNetworkMessage<NetworkMessageMsgFormat>, DefineFormatOf<NetworkMessageMsgFormat>},
    {NMTCreateObject, NMCCreate, NewNetworkMessage<NetworkMessageCreateObject>, Object::DefineMessageFormat},
    {NMTUpdateObject, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateObject>, Object::DefineMessageFormat},
    {NMTUpdateDamageObject, NMCUpdateDamage, NewNetworkMessage<NetworkMessageUpdateDamageObject>,
     Object::DefineMessageFormat},
    {NMTCreateVehicle, NMCCreate, NewNetworkMessage<NetworkMessageCreateVehicle>, Entity::DefineMessageFormat},
    {NMTUpdateVehicle, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateVehicle>, Entity::DefineMessageFormat},
    {NMTUpdatePositionVehicle, NMCUpdatePosition, NewNetworkMessage<NetworkMessageUpdatePositionVehicle>,
     Entity::DefineMessageFormat},
    {NMTUpdateDamageVehicle, NMCUpdateDamage, NewNetworkMessage<NetworkMessageUpdateDamageVehicle>,
     Entity::DefineMessageFormat},
    {NMTUpdateVehicleAI, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateVehicleAI>,
     EntityAI::DefineMessageFormat},
    {NMTUpdateVehicleAIFull, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateVehicleAIFull>,
     EntityAIFull::DefineMessageFormat},
    {NMTUpdateVehicleBrain, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateVehicleBrain>,
     Person::DefineMessageFormat},
    {NMTMagazine, NMCCreate, NewNetworkMessage<NetworkMessageMagazine>, Magazine::DefineMessageFormat},
    {NMTUpdateDamageVehicleAI, NMCUpdateDamage, NewNetworkMessage<NetworkMessageUpdateDamageVehicleAI>,
     EntityAI::DefineMessageFormat},
    {NMTUpdateFireplace, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateFireplace>,
     Fireplace::DefineMessageFormat},
    {NMTUpdateFlag, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateFlag>, FlagCarrier::DefineMessageFormat},
    {NMTCreateDynSoundSource, NMCCreate, NewNetworkMessage<NetworkMessageCreateDynSoundSource>,
     DynSoundSource::DefineMessageFormat},
    {NMTCreateDetector, NMCCreate, NewNetworkMessage<NetworkMessageCreateDetector>, Detector::DefineMessageFormat},
    {NMTUpdateDetector, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateDetector>,
     Detector::DefineMessageFormat},
    {NMTUpdateEntityAIWeapons, NMCCreate, NewNetworkMessage<NetworkMessageUpdateEntityAIWeapons>,
     NetworkMessageUpdateEntityAIWeapons::DefineMessageFormat},
    {NMTUpdateSupply, NMCCreate, NewNetworkMessage<NetworkMessageUpdateSupply>,
     NetworkMessageUpdateSupply::DefineMessageFormat},
    {NMTEffects, NMCCreate, NewNetworkMessage<NetworkMessageEffects>, ArcadeEffects::DefineMessageFormat},
    {NMTPathPoint, NMCCreate, NewNetworkMessage<NetworkMessagePathPoint>, NetworkMessagePathPoint::DefineMessageFormat},
    {NMTCreateShot, NMCCreate, NewNetworkMessage<NetworkMessageCreateShot>, Shot::DefineMessageFormat},
    {NMTUpdateShot, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateShot>, Shot::DefineMessageFormat},
    {NMTUpdateMine, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateMine>, Mine::DefineMessageFormat},
    {NMTCreateCrater, NMCCreate, NewNetworkMessage<NetworkMessageCreateCrater>, Crater::DefineMessageFormat},
    {NMTCreateCraterOnVehicle, NMCCreate, NewNetworkMessage<NetworkMessageCreateCraterOnVehicle>,
     CraterOnVehicle::DefineMessageFormat},
    {NMTCreateObjectDestructed, NMCCreate, NewNetworkMessage<NetworkMessageCreateObjectDestructed>,
     ObjectDestructed::DefineMessageFormat},
    {NMTCreateDestructionEffects, NMCCreate, NewNetworkMessage<NetworkMessageCreateDestructionEffects>,
     DestructionEffects::DefineMessageFormat},
    {NMTMarker, NMCCreate, NewNetworkMessage<NetworkMessageMarker>, DefineFormatOf<NetworkMessageMarker>},
    {NMTMarkerCreate, NMCCreate, NewNetworkMessage<NetworkMessageMarkerCreate>,
     DefineFormatOf<NetworkMessageMarkerCreate>},
    {NMTMarkerDelete, NMCCreate, NewNetworkMessage<NetworkMessageMarkerDelete>,
     DefineFormatOf<NetworkMessageMarkerDelete>},
    {NMTVehicleInit, NMCCreate, NewNetworkMessage<NetworkMessageVehicleInit>, NetworkMessageVehicleInit::DefineMessageFormat},
    {NMTAskForJoinUnits, NMCCreate, NewNetworkMessage<NetworkMessageAskForJoinUnits>,
     AskForJoinUnitsMessage::DefineMessageFormat},
    {NMTAskForCreateUnit, NMCCreate, NewNetworkMessage<NetworkMessageAskForCreateUnit>,
     AskForCreateUnitMessage::DefineMessageFormat},
    {NMTPublicVariable, NMCCreate, NewNetworkMessage<NetworkMessagePublicVariable>,
     DefineFormatOf<NetworkMessagePublicVariable>},
    {NMTTeamMemberSetVariable, NMCCreate, NewNetworkMessage<NetworkMessageTeamMemberSetVariable>,
     DefineFormatOf<NetworkMessageTeamMemberSetVariable>},
    {NMTObjectSetVariable, NMCCreate, NewNetworkMessage<NetworkMessageObjectSetVariable>,
     DefineFormatOf<NetworkMessageObjectSetVariable>},
    {NMTGroupSetVariable, NMCCreate, NewNetworkMessage<NetworkMessageGroupSetVariable>,
     DefineFormatOf<NetworkMessageGroupSetVariable>},
    {NMTKBReact, NMCCreate, NewNetworkMessage<NetworkMessageKBReact>, DefineFormatOf<NetworkMessageKBReact>},
    {NMTChat, NMCCreate, NewNetworkMessage<NetworkMessageChat>, DefineFormatOf<NetworkMessageChat>},
    {NMTRadioChat, NMCCreate, NewNetworkMessage<NetworkMessageRadioChat>, DefineFormatOf<NetworkMessageRadioChat>},
    {NMTRadioChatWave, NMCCreate, NewNetworkMessage<NetworkMessageRadioChatWave>,
     DefineFormatOf<NetworkMessageRadioChatWave>},
    {NMTLocalizedChat, NMCCreate, NewNetworkMessage<NetworkMessageLocalizedChat>,
     DefineFormatOf<NetworkMessageLocalizedChat>},
    {NMTPlayer, NMCCreate, NewNetworkMessage<NetworkMessagePlayer>, DefineFormatOf<NetworkMessagePlayer>},
    {NMTMessages, NMCCreate, NewNetworkMessage<NetworkMessageMessages>, DefineFormatOf<NetworkMessageMessages>},
    {NMTServerState, NMCCreate, NewNetworkMessage<NetworkMessageServerState>, DefineFormatOf<NetworkMessageServerState>},
    {NMTClientState, NMCCreate, NewNetworkMessage<NetworkMessageClientState>, DefineFormatOf<NetworkMessageClientState>},
    {NMTPlayerClientState, NMCCreate, NewNetworkMessage<NetworkMessagePlayerClientState>, DefineFormatOf<NetworkMessagePlayerClientState>},
    {NMTLogin, NMCCreate, NewNetworkMessage<NetworkMessageLogin>, DefinePlayerIdentityFormat},
    {NMTLogout, NMCCreate, NewNetworkMessage<NetworkMessageLogout>, DefineFormatOf<NetworkMessageLogout>},
    {NMTSquad, NMCCreate, NewNetworkMessage<NetworkMessageSquad>, DefineFormatOf<NetworkMessageSquad>},
    {NMTPlayerRole, NMCCreate, NewNetworkMessage<NetworkMessagePlayerRole>, DefineFormatOf<NetworkMessagePlayerRole>},
    {NMTSelectPlayer, NMCCreate, NewNetworkMessage<NetworkMessageSelectPlayer>, DefineFormatOf<NetworkMessageSelectPlayer>},
    {NMTPlayerUpdate, NMCUpdatePosition, NewNetworkMessage<NetworkMessagePlayerUpdate>, DefinePlayerIdentityFormat},
    {NMTUpdateClientInfo, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateClientInfo>, DefineClientInfoFormat},
    {NMTMissionParams, NMCCreate, NewNetworkMessage<NetworkMessageMissionParams>, DefineFormatOf<NetworkMessageMissionParams>},
    {NMTCleanupPlayer, NMCCreate, NewNetworkMessage<NetworkMessageCleanupPlayer>, DefineFormatOf<NetworkMessageCleanupPlayer>},
    {NMTServerTimeout, NMCCreate, NewNetworkMessage<NetworkMessageServerTimeout>, DefineFormatOf<NetworkMessageServerTimeout>},
    {NMTDisconnect, NMCCreate, NewNetworkMessage<NetworkMessageDisconnect>, DefineFormatOf<NetworkMessageDisconnect>},
    {NMTMissionStats, NMCCreate, NewNetworkMessage<NetworkMessageMissionStats>, DefineFormatOf<NetworkMessageMissionStats>},
    {NMTPlayerRoleUpdate, NMCCreate, NewNetworkMessage<NetworkMessagePlayerRoleUpdate>, DefineFormatOf<NetworkMessagePlayerRoleUpdate>},
    {NMTLocPlayerInfo, NMCCreate, NewNetworkMessage<NetworkMessageLocPlayerInfo>, DefineFormatOf<NetworkMessageLocPlayerInfo>},
    {NMTLocPlayerInfoList, NMCCreate, NewNetworkMessage<NetworkMessageLocPlayerInfoList>, DefineFormatOf<NetworkMessageLocPlayerInfoList>},
    {NMTUpdateClientInfoDpid, NMCUpdatePosition, NewNetworkMessage<NetworkMessageUpdateClientInfoDpid>, DefineClientInfoFormat},
    {NMTServerTime, NMCCreate, NewNetworkMessage<NetworkMessageServerTime>, DefineFormatOf<NetworkMessageServerTime>},
    {NMTAskForApplyDoDamage, NMCCreate, NewNetworkMessage<NetworkMessageAskForApplyDoDamage>,
     DefineFormatOf<NetworkMessageAskForApplyDoDamage>},
    {NMTVoteMission, NMCCreate, NewNetworkMessage<NetworkMessageVoteMission>, DefineFormatOf<NetworkMessageVoteMission>},
    {NMTVotingMissionProgress, NMCCreate, NewNetworkMessage<NetworkMessageVotingMissionProgress>,
     DefineFormatOf<NetworkMessageVotingMissionProgress>},
    {NMTAskForArbitration, NMCCreate, NewNetworkMessage<NetworkMessageAskForArbitration>,
     DefineFormatOf<NetworkMessageAskForArbitration>},
    {NMTAskForTeamSwitch, NMCCreate, NewNetworkMessage<NetworkMessageAskForTeamSwitch>,
     DefineFormatOf<NetworkMessageTeamSwitchItems>},
    {NMTTeamSwitchResult, NMCCreate, NewNetworkMessage<NetworkMessageTeamSwitchResult>,
     DefineFormatOf<NetworkMessageTeamSwitchResult>},
    {NMTFinishTeamSwitch, NMCCreate, NewNetworkMessage<NetworkMessageFinishTeamSwitch>,
     DefineFormatOf<NetworkMessageFinishTeamSwitch>},
    {NMTMissionHeader, NMCCreate, NewNetworkMessage<NetworkMessageMissionHeader>,
     DefineFormatOf<NetworkMessageMissionHeader>},
    {NMTTransferFile, NMCCreate, NewNetworkMessage<NetworkMessageTransferFile>,
     DefineFormatOf<NetworkMessageTransferFile>},
    {NMTAskMissionFile, NMCCreate, NewNetworkMessage<NetworkMessageAskMissionFile>,
     DefineFormatOf<NetworkMessageAskMissionFile>},
    {NMTTransferMissionFile, NMCCreate, NewNetworkMessage<NetworkMessageTransferMissionFile>,
     DefineFormatOf<NetworkMessageTransferFile>},
    {NMTTransferFileToServer, NMCCreate, NewNetworkMessage<NetworkMessageTransferFileToServer>,
     DefineFormatOf<NetworkMessageTransferFile>},
    {NMTAskForStatsWrite, NMCCreate, NewNetworkMessage<NetworkMessageAskForStatsWrite>,
     DefineFormatOf<NetworkMessageAskForStatsWrite>},
    {NMTSetSpeaker, NMCCreate, NewNetworkMessage<NetworkMessageSetSpeaker>, DefineFormatOf<NetworkMessageSetSpeaker>},
    {NMTMuteList, NMCCreate, NewNetworkMessage<NetworkMessageMuteList>, DefineFormatOf<NetworkMessageMuteList>},
    {NMTRemoteMuteList, NMCCreate, NewNetworkMessage<NetworkMessageRemoteMuteList>, DefineFormatOf<NetworkMessageRemoteMuteList>},
    {NMTVoiceOn, NMCCreate, NewNetworkMessage<NetworkMessageVoiceOn>, DefineFormatOf<NetworkMessageVoiceOn>},
    {NMTAskConnectVoice, NMCCreate, NewNetworkMessage<NetworkMessageAskConnectVoice>, DefineFormatOf<NetworkMessageAskConnectVoice>},
    {NMTConnectVoiceDirect, NMCCreate, NewNetworkMessage<NetworkMessageConnectVoiceDirect>, DefineFormatOf<NetworkMessageConnectVoiceDirect>},
    {NMTConnectVoiceNatNeg, NMCCreate, NewNetworkMessage<NetworkMessageConnectVoiceNatNeg>, DefineFormatOf<NetworkMessageConnectVoiceNatNeg>},
    {NMTNatNegResult, NMCCreate, NewNetworkMessage<NetworkMessageNatNegResult>, DefineFormatOf<NetworkMessageNatNegResult>},
    {NMTIntegrityQuestion, NMCCreate, NewNetworkMessage<NetworkMessageIntegrityQuestion>, DefineFormatOf<NetworkMessageIntegrityQuestion>},
    {NMTIntegrityAnswer, NMCCreate, NewNetworkMessage<NetworkMessageIntegrityAnswer>, DefineFormatOf<NetworkMessageIntegrityAnswer>},
    {NMTAcceptedKey, NMCCreate, NewNetworkMessage<NetworkMessageAcceptedKey>, DefineFormatOf<NetworkMessageAcceptedKey>},
    {NMTAdditionalSignedFiles, NMCCreate, NewNetworkMessage<NetworkMessageAdditionalSignedFiles>, DefineFormatOf<NetworkMessageAdditionalSignedFiles>},
    {NMTDataSignatureAsk, NMCCreate, NewNetworkMessage<NetworkMessageDataSignatureAsk>, DefineFormatOf<NetworkMessageDataSignatureAsk>},
    {NMTDataSignatureAnswer, NMCCreate, NewNetworkMessage<NetworkMessageDataSignatureAnswer>, DefineFormatOf<NetworkMessageDataSignatureAnswer>},
    {NMTHackedData, NMCCreate, NewNetworkMessage<NetworkMessageHackedData>, DefineFormatOf<NetworkMessageHackedData>},
    {NMTAntiCheat, NMCCreate, NewNetworkMessage<NetworkMessageAntiCheat>, DefineFormatOf<NetworkMessageAntiCheat>},
    {NMTCustomFile, NMCCreate, NewNetworkMessage<NetworkMessageCustomFile>, DefineFormatOf<NetworkMessageCustomFile>},
    {NMTCustomFileList, NMCCreate, NewNetworkMessage<NetworkMessageCustomFileList>, DefineFormatOf<NetworkMessageCustomFileList>},
    {NMTCustomFilesWanted, NMCCreate, NewNetworkMessage<NetworkMessageCustomFilesWanted>, DefineFormatOf<NetworkMessageCustomFilesWanted>},
    {NMTDeleteCustomFiles, NMCCreate, NewNetworkMessage<NetworkMessageDeleteCustomFiles>, DefineFormatOf<NetworkMessageDeleteCustomFiles>},
};

// The rows registered from above this folder, kept for the life of the
// program (the registry points at them).
std::deque<NetworkMessageTypeRow> &RegisteredRows() {
  // A deque keeps its elements in place when more are pushed at the end, so the pointers held by
  // the registry survive later registrations. A vector would move its rows when it grows and leave
  // those pointers dangling. Being local to the function, the list is also constructed by its
  // first caller, even one that runs during static initialisation.
  static std::deque<NetworkMessageTypeRow> rows;
  // The list is handed out by reference because callers append to it and take the addresses of its
  // elements. Rows must not be erased or reordered once Take has seen them.
  return rows;
}

// The format of every message type, one slot per type code, and the row
// that gives the type its data class (null for a type without one).
struct NetworkMessageRegistry {
  // Borrowed pointers into NetworkMessageTypes or RegisteredRows, null until Take accepts a row
  // for the type. A set pointer is never replaced, so the first accepted row decides the data
  // class for good.
  const NetworkMessageTypeRow *rows[NMTN] = {};
  // Parallel to rows and indexed by the same type code. A slot whose type has no row stays as it
  // was constructed. The array never moves, which lets GetNetworkMessageFormat and
  // GetNetworkMessageFormatOf hand out pointers into it.
  NetworkMessageFormat formats[NMTN];
  // The type of each data class; -1 for a class two types share.
  std::unordered_map<std::type_index, int32_t> typeOfClass;
  // The number of types that Fill has handled, which is what InitMsgFormats returns. It counts a
  // type whose format came out with unbound items too, and grows when a type is registered after
  // the fill.
  int withFormat = 0;
  // Set at the start of the fill, not at its end, so true means that the fill has begun. It also
  // tells RegisterNetworkMessageType whether a new row must be taken at once or can wait in the
  // list.
  bool filled = false;

  // Takes the row unless its type has one already; false when the type is
  // outside the table or taken.
  bool Take(const NetworkMessageTypeRow &row) {
    // The range tests must come before rows is indexed below. Reserved codes, those without a name
    // in the catalogue such as 87 or 189, are refused in the same way, so their slots stay null
    // for good.
    if (row.type < 0 || row.type >= NMTN || IsReservedNetworkMessageType(row.type)) {
      // The same message covers a code beyond the table and a reserved code inside it. A row for
      // type 87, for example, is logged here although 87 is a valid index.
      LogErrorLine("Message type %d outside the message table", int(row.type));
      return false;
    }
    // A second row for a type is turned down without a log line, and the data class, the format
    // and the class map stay as the first row left them.
    if (rows[row.type]) return false;
    // Stores the address of the caller's row. Passing a temporary or a local copy to Take would
    // leave a dangling pointer here.
    rows[row.type] = &row;
    // A sample object is built just to learn its class and is destroyed at the end of this
    // statement. If it cannot be allocated the row still counts as taken, but its class gets no
    // entry, so GetNetworkMessageFormatOf finds no format for it while lookups by type code still
    // work.
    if (const std::unique_ptr<NetworkMessage> sample = row.create()) {
      // Applied to a reference to a polymorphic class, typeid gives the class of the object itself
      // rather than NetworkMessage. GetNetworkMessageFormatOf forms its key in the same way, so
      // the two keys agree.
      const NetworkMessage &object = *sample;
      // An existing entry is not overwritten by emplace: it returns the entry already there with
      // added false, which shows that another type has used this class.
      const auto [at, added] = typeOfClass.emplace(std::type_index(typeid(object)), row.type);
      // A class used by two types cannot name one format, so its entry becomes -1. If types 5 and
      // 9 shared a class, type 5 would store 5, and type 9 would find 5, see that it differs and
      // store -1. A third type finds -1, which differs again, and the entry stays -1.
      if (!added && at->second != row.type) at->second = -1;
    }
    // True tells the caller that the row is in place and its format still has to be filled. Take
    // itself never touches formats or withFormat.
    return true;
  }
  // Builds the format of one type from the row that Take stored. The type must lie in 0 to NMTN -
  // 1, since it is used as an index unchecked. It should run once per type: a second run would
  // call define on a format already filled and count the type twice.
  void Fill(int32_t type) {
    const NetworkMessageTypeRow *row = rows[type];
    // Most callers pass a type just taken, but the loop in InitMsgFormats passes every code, so
    // empty and reserved slots arrive here and are left alone and uncounted.
    if (!row) return;
    // The define function writes straight into the slot of the registry. Pointers to this slot
    // that were handed out earlier therefore see the items as well, for instance when the type is
    // registered after the fill.
    row->define(row->messageClass, formats[type]);
    // Counted after define has returned, so a nested call to InitMsgFormats made from inside a
    // define function gets the number of types completed so far.
    ++withFormat;
    // Every item must be bound to a member of the data class.
    const NetworkMessageFormat &format = formats[type];
    // The check only reports: one line per unbound item, with the type as Type_n and the name of
    // the item. The format stays in its slot. A format without items passes without a line.
    for (int i = 0; i < format.Size(); ++i)
      if (!format[i].IsBound())
        LogErrorLine("Invalid message format: message %s, item %s", NetworkMessageTypeName(type).Data(),
                     format[i].name.Data());
  }
};

NetworkMessageRegistry &Registry() {
  // Constructed empty on the first call and never replaced, so references and pointers into it
  // hold until the program ends. Construction does not fill it: that waits for InitMsgFormats,
  // which lets other code register its types first.
  static NetworkMessageRegistry registry;
  return registry;
}

} // namespace

// The code is used as an index without a check, so the caller must pass 0 to NMTN - 1. The row
// found is the right one only while the catalogue lists its rows in code order without a gap. That
// is why unused codes such as 87 and 88 keep rows of their own: dropping one would shift every
// later type by one place.
const NetworkMessageTypeInfo &GetNetworkMessageTypeInfo(int32_t type) { return NetworkMessageCatalogue[type]; }

// A code is reserved when its catalogue row has no name, as with 87, 88, 189, 190 and 193 to 196.
// A row left out at the end of the catalogue would be zero-filled and so count as reserved too.
bool IsReservedNetworkMessageType(int32_t type) {
  // The range tests guard the index. A code outside the table gives false, not true, so a caller
  // that wants only usable codes must test the range as well, as Take does.
  return type >= 0 && type < NMTN && NetworkMessageCatalogue[type].name == nullptr;
}

// Builds the name from the number alone and does not read the catalogue, so it works for a code
// outside the table too: -1 gives Type_-1. CreateNetworkMessage relies on this when it reports an
// unknown type.
RString NetworkMessageTypeName(int32_t type) {
  // The longest result, Type_-2147483648, has 16 characters and needs 17 bytes with its
  // terminator, so 24 bytes hold the text of every 32-bit code.
  char name[24];
  std::snprintf(name, sizeof name, "Type_%d", int(type));
  return RString(name);
}

// Before the fill this only queues the row, and a bad type code is not noticed until
// InitMsgFormats takes it. After the fill the row is checked and its format built at once. Nothing
// is returned, so a caller that must know whether the type now has a data class can ask
// HasNetworkMessageClass.
void RegisterNetworkMessageType(int32_t type, int32_t messageClass, std::unique_ptr<NetworkMessage> (*create)(),
                                void (*define)(int32_t messageClass, NetworkMessageFormat &format)) {
  // The row goes into the list before the registry sees it, because Take keeps the address of what
  // it is given and that must be the stored element. The values follow the field order of
  // NetworkMessageTypeRow. A row that is refused later stays in the list unused.
  RegisteredRows().push_back({type, messageClass, create, define});
  // A type registered after the fill joins the filled table.
  NetworkMessageRegistry &registry = Registry();
  // Before the fill nothing more happens, since InitMsgFormats will walk the list. Afterwards Fill
  // runs only if Take accepted the row: for a type already present it would define the existing
  // format again, and for a code outside the table it would index past the arrays.
  if (registry.filled && registry.Take(RegisteredRows().back())) registry.Fill(type);
}

// Fills the table on the first call and returns the number of types with a format. The lookups by
// type and by message below call it first, so the first of them pays for the fill and no separate
// start-up call is required.
int InitMsgFormats() {
  NetworkMessageRegistry &registry = Registry();
  // Later calls end here, which keeps the lookups cheap. The count can still rise between calls,
  // as types registered after the fill are added to it.
  if (registry.filled) return registry.withFormat;
  // Only the main thread fills the table: another thread could see it half
  // filled.
  if (!CheckMainThread()) FailedAssertion(NetworkFormatsCheckFile, NetworkFormatsCheckLine, "CheckMainThread()");
  // Set before the work so that a define function or constructor that calls one of the lookups
  // does not start the fill again without end. Such a nested call sees the table as it stands:
  // formats of lower type codes are complete, while those of higher codes are not filled yet.
  registry.filled = true;
  // All rows are taken before the first format is filled, so the data class of each type is
  // already known when the define functions run. This fixed table goes first and therefore wins
  // over a registered row for the same type.
  for (const NetworkMessageTypeRow &row : NetworkMessageTypes) registry.Take(row);
  // Registered rows follow in the order of registration, so of two for one type the earlier is
  // kept. They can only add types that the fixed table leaves open.
  for (const NetworkMessageTypeRow &row : RegisteredRows()) registry.Take(row);
  // Declared outside the loop because the check after it compares the final value with NMTN.
  int32_t curMsgFormat = 0;
  // Goes by type code rather than by table row, so the filling order is the same however the rows
  // are listed or registered. Codes without a row pass through Fill without effect.
  for (; curMsgFormat < NMTN; ++curMsgFormat) registry.Fill(curMsgFormat);
  if (curMsgFormat != NMTN) FailedAssertion(NetworkFormatsCheckFile, NetworkFormatsCheckLine, "curMsgFormat == NMTN");
  return registry.withFormat;
}

// Null means only that the code is outside the table. A code inside it without a data class, even
// a reserved one, gives a pointer to a format that was never filled, so use HasNetworkMessageClass
// to tell the two apart. The pointer belongs to the registry and stays valid until the program
// ends.
const NetworkMessageFormat *GetNetworkMessageFormat(int32_t type) {
  InitMsgFormats();
  // Tested after InitMsgFormats, so even a call with a bad code triggers the first fill.
  if (type < 0 || type >= NMTN) return nullptr;
  return &Registry().formats[type];
}

// Finds the format from the class of the object when the type code is not at hand. It gives null
// for a class that no row creates and for one that several types share. In the second case the
// caller has to use the type code with GetNetworkMessageFormat.
const NetworkMessageFormat *GetNetworkMessageFormatOf(const NetworkMessage &message) {
  InitMsgFormats();
  const NetworkMessageRegistry &registry = Registry();
  // The match is on the exact class of the object. An instance of a class derived from a
  // registered data class is not found through its base.
  const auto found = registry.typeOfClass.find(std::type_index(typeid(message)));
  // The test for a negative value catches the -1 that Take stores for a shared class, which would
  // otherwise index before the start of formats.
  if (found == registry.typeOfClass.end() || found->second < 0) return nullptr;
  return &registry.formats[found->second];
}

// True when a row was accepted for the type, which is also the condition for CreateNetworkMessage
// to build an object. Codes outside the table and reserved codes give false without a log line, so
// this can be used to probe a code.
bool HasNetworkMessageClass(int32_t type) {
  InitMsgFormats();
  return type >= 0 && type < NMTN && Registry().rows[type] != nullptr;
}

// Builds an empty message of the given type with the defaults of its format applied; the caller
// owns it. Null has three causes: a code outside the table, a type without a data class and a
// failed allocation. Only the first is logged here.
std::unique_ptr<NetworkMessage> CreateNetworkMessage(int32_t type) {
  InitMsgFormats();
  // The cast folds both range tests into one: -1 becomes 4294967295, which is above NMTN, so
  // negative codes fail the same comparison as those that are too large.
  if (uint32_t(type) >= uint32_t(NMTN)) {
    LogErrorLine("Unregistered message type %s", NetworkMessageTypeName(type).Data());
    return nullptr;
  }
  const NetworkMessageRegistry &registry = Registry();
  const NetworkMessageTypeRow *row = registry.rows[type];
  // Reached for reserved codes and for types that no row covers. Callers must expect null for a
  // code that is inside the table.
  if (!row) return nullptr;
  std::unique_ptr<NetworkMessage> message = row->create();
  // The constructor does not know the defaults of the format, so they are written here. An object
  // made by calling create directly, like the sample in Take, goes without them.
  if (message) registry.formats[type].ApplyDefaults(*message);
  return message;
}

namespace {
std::unordered_map<int32_t, NetworkObjectCreator> &ObjectCreators() {
  // Separate from the message registry and independent of its fill: creators can be added and
  // looked up before or after InitMsgFormats. As a function-local static it exists from the first
  // registration on, whichever source file makes it.
  static std::unordered_map<int32_t, NetworkObjectCreator> creators;
  return creators;
}
} // namespace

// Links a message type to the function that builds a network object from such a message. The code
// is only a map key, so it is not checked against NMTN or the reserved codes.
void RegisterNetworkObjectCreator(int32_t type, NetworkObjectCreator create) {
  // Null creators are dropped, so that every stored one can be called without a test. Since
  // emplace keeps an existing entry, the first creator for a type stays and later ones are ignored
  // silently.
  if (create) ObjectCreators().emplace(type, create);
}

// Passes the context to the creator registered for the type and returns its result unchanged. Null
// can therefore mean that the type has no creator or that the creator itself returned null, and
// neither case is logged here.
NetworkObject *CreateNetworkObjectFromMessage(int32_t type, NetworkMessageContext &context) {
  const auto found = ObjectCreators().find(type);
  // Both calls return the same static map, so comparing with its end is valid. The creator runs
  // only when an entry was found.
  return found == ObjectCreators().end() ? nullptr : found->second(context);
}
