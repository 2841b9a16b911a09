// The soldier update (95) and soldier position update (96) as a peer may
// send them: the message an owner sends, sometimes of another class (a
// person update, a vehicle position update) in the context, then any of
// its plain items set from the input (stances, ladder index, speeds of any
// value, links to a flag, a building, a plain entity, a man or nothing
// known, move names known, unknown, empty or of any bytes), received by men
// with and without gestures, on foot and inside a vehicle, in the session
// states 5 and 10; then both errors. What the men keep stays in the ranges
// the later steps use.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Buildings/building.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Buildings/flagCarrier.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manMessages.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace {

// Body moves "Stand" (leading to "Crouch") and "Crouch"; with gestures the
// moves name "ManMsgGestures" (moves "Other" and "Nod").
const char ManMsgFuzzMoves[] = R"(
class CfgSkeletons {
  class MsgSkel { skeletonInherit = ""; isDiscrete = 0; skeletonBones[] = {"pelvis", "", "spine", "pelvis", "head", "spine"}; };
};
class CfgMimics { class Twitch { lBrow[] = {}; mBrow[] = {}; rBrow[] = {}; lMouth[] = {}; mMouth[] = {}; rMouth[] = {}; }; };
class ManMsgBase {
  skeletonName = "MsgSkel";
  class ManActions { Default = 0; Stop = 0; };
  class Actions {
    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; Default = ""; Stop = ""; };
    class StandActs : NoActions { upDegree = 10; limitFast = 5; Default = "Stand"; Stop = "Stand"; };
  };
  class Interpolations {}; transitionsInterpolated[] = {}; transitionsSimple[] = {}; transitionsDisabled[] = {};
  class BlendAnims { upperTorso[] = {"spine", 1}; };
  class Default {
    file = ""; looped = 0; preload = 0; Actions = "StandActs"; speed = 1; relSpeedMin = 0; relSpeedMax = 1;
    soundEnabled = 0; soundOverride = ""; soundEdge[] = {}; equivalentTo = ""; interpolationSpeed = 6;
    interpolationRestart = 0; walkcycles = 1; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = "";
    disableWeapons = 0; enableOptics = 0; showWeaponAim = 0; forceAim = 0; enableMissile = 0; enableBinocular = 0;
    showItemInHand = 0; showItemInRightHand = 0; showHandGun = 0; canPullTrigger = 0;
    headBobStrength = 0; headBobMode = 0;
    collisionShape = ""; hasCollShapeSafe = 0; collisionShapeSafe = "";
    disableWeaponsLong = 0; enableAutoActions = 0; enableDirectControl = 0; onLandBeg = 0; onLandEnd = 0;
    onLadder = 0; duty = 0; aiming = ""; aimingBody = ""; leaning = ""; legs = ""; head = "";
    leaningFactorBeg = 0; leaningFactorEnd = 0; leaningFactorZeroPoint = 0; variantAfter[] = {0, 0, 0};
    boundingSphere = 1; limitGunMovement = 0; aimPrecision = 0; visibleSize = 0;
    variantsPlayer[] = {}; variantsAI[] = {};
  };
};
class ManMsgGestures : ManMsgBase {
  class ManActions {};
  class Actions { class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; }; };
  class States { class Other : Default { Actions = "NoActions"; mask = "upperTorso"; };
    class Nod : Default { Actions = "NoActions"; mask = "upperTorso"; }; };
};
class ManMsgPlainMoves : ManMsgBase {
  class States { class Stand : Default { connectTo[] = {"Crouch", 1}; }; class Crouch : Default {}; };
};
class ManMsgMoves : ManMsgPlainMoves { gestures = "ManMsgGestures"; };
class RadioChannels { class DirectSpeakingChannel { level = 1; }; };
)";

// A type made from an empty class entry has no configuration to load from, so the constructor sets
// the fields it needs by hand and the type reports itself as not abstract.
class ManMsgFuzzFlagType : public EntityAIType {
public:
  ManMsgFuzzFlagType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// Finds the network objects by id and answers the session state.
class ManMsgFuzzNetwork : public NetworkManager {
public:
  // A linear search that skips empty slots and gives null for an unknown id, such as {2, 99}. The
  // slots are plain pointers: the references in ManMsgFuzzRun keep the objects alive while the
  // lookup is in use.
  Object *GetObject(const NetworkId &id) const override {
    for (Object *object : objects)
      if (object && object->GetNetworkId() == id) return object;
    return nullptr;
  }
  int32_t GetClientState() const override { return state; }
  Object *objects[5] = {};
  int32_t state = 0;
};

// The configuration must be parsed into Pars() before this is called, since the class is looked up
// there by name.
Ref<ManType> ManMsgFuzzLoad(const char *name) {
  ParamEntryPtr cls = Pars() >> "CfgVehicles" >> name;
  Ref<ManType> type = new ManType(cls);
  type->Load(cls, "");
  // The moves types come with the model.
  type->SetShape(boxmodels::LoadModel({boxmodels::Box(1, 1.0f, false)}));
  return type;
}

// Any plain item of the message from the input.
void ManMsgFuzzFill(FuzzBytes &in, NetworkMessageContext &send) {
  // The first five are moves of the body or gesture class, one of them in other letter case. The
  // rest are an empty name and two that no moves class here defines.
  static const char *const names[] = {"Stand", "Crouch", "CROUCH", "Nod", "Other", "", "Nosuch", "<none>"};
  // In order: the flag, the building, the owner, the plain entity and the second building, then
  // two ids that no object in the network has. They must match the ids set in ManMsgFuzzRun.
  static const NetworkId ids[] = {{2, 11}, {2, 12}, {2, 13}, {2, 14}, {0, 7}, {0, 0}, {2, 99}};
  const NetworkMessageFormat &format = *send.GetFormat();
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    // An item whose byte is even keeps the value already in the message, so input values mix with
    // those the owner sent.
    if (!(in.Byte() & 1)) continue;
    const char *name = item.name.Data();
    switch (item.type) {
    case NDTBool: {
      bool v = in.Byte() & 1;
      (void)send.Transfer(name, v);
      break;
    }
    case NDTInteger: {
      // Half of the first bytes give a small number from -6 to 5, near the limits of stances and
      // ladder indexes: a second byte of 20 gives 20 % 12 - 6 = 2. The other half give any
      // integer.
      int32_t v = in.Byte() < 128 ? int32_t(in.Byte() % 12) - 6 : in.Int();
      (void)send.Transfer(name, v);
      break;
    }
    case NDTFloat: {
      float v = in.EdgeFloat();
      (void)send.Transfer(name, v);
      break;
    }
    case NDTRef: {
      const uint8_t pick = in.Byte();
      // Picks below 200 use the table, so most links name one of its ids: 9 % 7 = 2 gives {2, 13},
      // the owner. Higher picks build an id from raw integers.
      NetworkId v = pick < 200 ? ids[pick % 7] : NetworkId{in.Int(), in.Int()};
      (void)send.Transfer(name, v);
      break;
    }
    case NDTString: {
      const uint8_t pick = in.Byte();
      RString v;
      if (pick < 200) {
        v = names[pick % 8];
      } else {
        std::string text;
        // Up to 11 bytes of any value; the string made from them ends at the first zero byte, so
        // it may be shorter or empty.
        for (int n = in.Byte() % 12; n > 0; --n) text.push_back(char(in.Byte()));
        v = RString(text.c_str());
      }
      (void)send.Transfer(name, v);
      break;
    }
    case NDTVector: {
      Vector3P v(in.SmallOrAnyFloat(0.5f), in.SmallOrAnyFloat(0.5f), in.SmallOrAnyFloat(0.5f));
      (void)send.Transfer(name, v);
      break;
    }
    default: break;
    }
  }
}

// What a received message may leave in a man.
void ManMsgFuzzCheck(const Man &man) {
  // Small integers from the input reach below and above the stance values, so a receiver has to
  // keep both stances within UPUp to UPAuto whatever the message says.
  if (man._unitPosCommanded < UPUp || man._unitPosCommanded > UPAuto) std::abort();
  if (man._unitPosScripted < UPUp || man._unitPosScripted > UPAuto) std::abort();
  // Here -1 is the lowest index accepted; no upper limit is checked.
  if (man._ladderIndex < -1) std::abort();
  // The float items may be infinite or not a number, but neither may reach the wanted walking
  // speeds.
  if (!std::isfinite(man._walkSpeedWantedZ) || !std::isfinite(man._walkSpeedWantedX)) std::abort();
  const MovesTypeMan *moves = man.GetMovesType();
  // The current move must exist in the man's own moves type, also after a message with an unknown,
  // empty or gesture move name. The queued moves below are held to the same rule.
  if (!moves || !moves->IsMove(man._moves._primary._move.move)) std::abort();
  const MotionPath &queue = man._moves._queue;
  for (int i = 0; i < queue.Size(); ++i)
    if (!moves->IsMove(queue[i].move)) std::abort();
  // No link at all is fine, but an id that finds the flag, a man or the plain entity must not end
  // up as the ladder's building.
  const Object *building = man._ladderBuilding.GetLink();
  if (building && !building->IsKindOf(BuildingClassToken)) std::abort();
  // A man who is not in the landscape must hold a zero aiming position; for one in the landscape
  // any value passes.
  if (!man.IsInLandscape() && !(man._aimingPositionWorld == VZero)) std::abort();
}

// The inner block ends before GWorld is put back, so the men, buildings and flag are destroyed
// while it still points to the world they were used in.
void ManMsgFuzzRun(FuzzBytes &in, ManType *withGestures, ManType *plain) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    ManMsgFuzzNetwork network;
    NetworkManager *previousNetwork = NetworkManager::SetInstance(&network);
    network.state = in.Byte() & 1 ? 10 : 5;
    Ref<EntityAIType> flagType = new ManMsgFuzzFlagType();
    Ref<FlagCarrier> flag = new FlagCarrier(flagType, true);
    flag->SetNetworkId(NetworkId{2, 11});
    Ref<BuildingType> buildingType = new BuildingType(ParamEntryPtr());
    Ref<Building> building = new Building(nullptr, buildingType, CreateObjectId{});
    building->SetNetworkId(NetworkId{2, 12});
    Ref<Entity> plainEntity = new Entity(nullptr, nullptr, CreateObjectId{});
    plainEntity->SetNetworkId(NetworkId{2, 14});
    // A real building whose id starts with 0: the network finds it like the others, so a link to
    // {0, 7} differs from one to {0, 0}, which finds nothing.
    Ref<Building> unnamed = new Building(nullptr, buildingType, CreateObjectId{});
    unnamed->SetNetworkId(NetworkId{0, 7});

    Ref<Man> owner = new Man(withGestures, true);
    owner->SetNetworkId(NetworkId{2, 13});
    // The owner gets a gesture factor, a flag, a building and a ladder index, so the items the
    // input leaves alone carry more than the values of a new man.
    owner->_gestureFactor = 0.5f;
    owner->_flagCarrier = SoftLink<EntityAI>(flag.GetRef());
    owner->_ladderBuilding = SoftLink<Object>(building.GetRef());
    owner->_ladderIndex = 0;
    network.objects[0] = flag;
    network.objects[1] = building;
    network.objects[2] = owner;
    network.objects[3] = plainEntity;
    network.objects[4] = unnamed;
    // Receivers 0 and 2 have gestures, 1 and 3 have none. With the last two placed inside the
    // owner below, each type is tried both on foot and inside.
    Ref<Man> receivers[4] = {new Man(withGestures, true), new Man(plain, true), new Man(withGestures, true),
                             new Man(plain, true)};
    for (Ref<Man> &man : receivers) {
      // Every man starts in "Stand", which both moves classes define, so the check of the current
      // move has a valid state to start from.
      man->_moves.SwitchMove(*man->GetMovesType(), man->GetMovesType()->FindMove("Stand"), nullptr);
      // The receivers are marked as not local, as men are whose updates come from a peer.
      man->SetLocal(false);
    }
    owner->_moves.SwitchMove(*owner->GetMovesType(), owner->GetMovesType()->FindMove("Stand"), nullptr);
    // The owner serves as the vehicle of the last two receivers, so it must outlive their stay and
    // is cleaned up after them.
    receivers[2]->MoveOutDirect(owner);
    receivers[3]->MoveOutDirect(owner);

    const int32_t others[] = {NMTUpdateVehicleBrain, NMTUpdatePositionVehicle, NMTUpdateVehicleAIFull};
    for (int round = 0; round < 4 && in.More(); ++round) {
      const bool position = in.Byte() & 1;
      // The format and the message class are chosen by the same bit and must stay a pair, as both
      // go into every context of the round.
      const int32_t formatType = position ? NMTUpdatePositionMan : NMTUpdateMan;
      const NetworkMessageClass cls = position ? NMCUpdatePosition : NMCUpdateGeneric;
      // Mostly the context's own data class, filled as an owner sends it.
      const int32_t messageType = in.Byte() % 5 == 0 ? others[in.Byte() % 3] : formatType;
      // The format follows the chosen update even when the message is of another class, which is
      // how a mismatched message reaches the receivers.
      const NetworkMessageFormat *format = GetNetworkMessageFormat(formatType);
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
      if (!format || !message) continue;
      NetworkMessageContext send(message.get(), format, cls, true);
      (void)owner->TransferMsg(send);
      // The input's values go in after the owner has written its own; in the other order the
      // owner's transfer would overwrite them.
      ManMsgFuzzFill(in, send);
      for (Ref<Man> &man : receivers) {
        // All four receivers read the same message, each through a context of its own. Their state
        // carries over to the next round, so later messages meet men already changed by earlier
        // ones.
        NetworkMessageContext receive(message.get(), format, cls, false);
        (void)man->TransferMsg(receive);
        ManMsgFuzzCheck(*man);
        // The error is taken after the message was received and checked, so it compares the
        // message with a man it has already changed.
        NetworkMessageContext error(message.get(), format, cls, false);
        (void)man->CalculateError(error);
      }
      // A newly made message of the format's class is compared in both directions, because the two
      // may be of different classes and either one may be the side that does the comparing.
      std::unique_ptr<NetworkMessage> other = CreateNetworkMessage(formatType);
      (void)message->CalculateError(*other);
      (void)other->CalculateError(*message);
      (void)message->CalculateErrorDt(*other, 0.5f);
    }
    // The men are cleaned up while the network and the world are still in place.
    for (Ref<Man> &man : receivers) man->CleanUp();
    owner->CleanUp();
    // The network lives on the stack, so the previous instance must return before this block ends,
    // or the manager would keep a pointer to a destroyed object.
    NetworkManager::SetInstance(previousNetwork);
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngine(200000, [&] {
    // Made once and kept for the life of the program (never released after
    // the configuration they were read from).
    static ManType *const *types = [] {
      std::string keys = mantypetest::ManTypeKeys;
      const std::string from = "moves = \"ManMoves\";";
      std::string plainKeys = keys;
      // The text searched for must occur in the shared keys: if find failed, replace would throw
      // for a position past the end. Only the moves class differs between the two men.
      keys.replace(keys.find(from), from.size(), "moves = \"ManMsgMoves\";");
      plainKeys.replace(plainKeys.find(from), from.size(), "moves = \"ManMsgPlainMoves\";");
      const std::string config = typetest::WithAITypeKeys(std::string(ManMsgFuzzMoves) +
                                                          "class CfgVehicles { class Man { AI_TYPE_KEYS; " + keys +
                                                          " }; class PlainMan { AI_TYPE_KEYS; " + plainKeys + " }; };");
      // The parsed classes stay in Pars() for all later inputs, since this runs once and the types
      // keep reading from it.
      if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") != LSOK) std::abort();
      VehicleTypes().Init();
      auto *made = new ManType *[2];
      for (int i = 0; i < 2; ++i) {
        Ref<ManType> type = ManMsgFuzzLoad(i == 0 ? "Man" : "PlainMan");
        // This makes sure that the setup gives the intended pair: "Man" must have a gestures type
        // and "PlainMan" must not. Otherwise half of the receivers would silently test the wrong
        // case.
        if (!type->GetMovesType() || (i == 0) != (type->GetGesturesType() != nullptr)) std::abort();
        // The local reference is dropped at the end of each turn, so this extra count keeps the
        // type alive behind the plain pointer in the array.
        type->AddRef();
        made[i] = type;
      }
      return made;
    }();
    FuzzBytes in(data, size);
    ManMsgFuzzRun(in, types[0], types[1]);
  });
}
