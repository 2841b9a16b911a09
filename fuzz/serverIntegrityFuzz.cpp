// Random integrity and data-signature traffic against the server's open
// questions and investigations: questions asked of random players, answers
// from random senders with random ids, types and values (right ones too),
// signature answers with random bytes, players leaving and coming back,
// and time jumps (across the wrap of the clock as well) with the server's
// update between them. At the end, after enough time for every deadline,
// no question, investigation or overdue signature ask is left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "El/Hooks/serviceHooks.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/networkServer.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

constexpr char IntegrityFuzzConfig[] = "class CfgTest { access = 3; v = 0;\n"
                                       "  class A { x = 1; class B { y = 2; }; class C { z = 3; }; };\n"
                                       "  class L { l = 1; };\n"
                                       "};\n";
const char *const IntegrityFuzzPaths[] = {"cfg/CfgTest", "cfg/CfgTest/A", "cfg/CfgTest/A/B", "cfg/CfgTest/A/x",
                                          "CfgTest",     "",              "cfg/Missing",     "data.bin"};
constexpr int32_t IntegrityFuzzPlayers[] = {2, 5, 6, 9};

void IntegrityFuzzAdd(NetworkServer &server, int32_t player) {
  if (server.GetPlayerInfo(player)) return;
  server.AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
  PlayerIdentity identity;
  identity.player = player;
  identity.version = 102;
  server.AddIdentity(identity, nullptr);
}

void IntegrityFuzzDeliver(NetworkServer &server, int32_t from, NetworkSimpleObject &object) {
  const int32_t type = object.GetNMType(NMCCreate);
  std::unique_ptr<NetworkMessage> made = server.CreateMessage(type);
  if (!made) return;
  Ref<NetworkMessage> message(made.release());
  NetworkMessageContext ctx(message.GetRef(), server.GetFormat(type), NMCCreate, true);
  ctx.SetComponent(&server);
  if (object.TransferMsg(ctx) != TMOK) return;
  server.HandleMessage(from, message.GetRef(), type);
}

// One frame of the server, its queues emptied.
void IntegrityFuzzFrame(NetworkServer &server) {
  server.OnUpdate();
  for (NetworkPlayerInfo &info : server.GetPlayers()) {
    info._messageQueue.Clear();
    info._messageQueueNonGuaranteed.Clear();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  clock.makeTransport = false;
  FuzzWorkingFolder folder(clock.dataHome.Path().string());
  SumCalculatorFunctions *savedSum = GParamSumCalculatorFunctions;
  GParamSumCalculatorFunctions = CRCSumCalculatorHook();
  Pars().Clear();
  if (Pars().ParseText(IntegrityFuzzConfig, sizeof IntegrityFuzzConfig - 1, "config.cpp") != LSOK) std::abort();
  {
    FuzzBytes in(data, size);
    clock.now = in.Byte() % 2 ? int32_t(0xFFFF0000u) : 1000;
    NetworkServer server(nullptr, RString(), RString(), 8, 0);
    server.SetDataSignatures(in.Byte() % 2);
    for (int32_t player : {2, 5, 6}) IntegrityFuzzAdd(server, player);
    for (int step = 0; step < 64 && in.More(); ++step) {
      const int32_t player = IntegrityFuzzPlayers[in.Byte() % 4];
      const char *path = IntegrityFuzzPaths[in.Byte() % 8];
      switch (in.Byte() % 8) {
      case 0:
        server.AskIntegrityQuestion(player, in.Byte() % 3, RString(path), in.Int(), in.Int(),
                                    int32_t(in.Byte()) * 1000);
        break;
      case 1: {
        IntegrityAnswerMessage answer;
        answer.id = int32_t(in.Byte() % 10) - 1;
        answer.type = int32_t(in.Byte() % 5) - 1;
        answer.answer = in.Byte() % 2 ? CalculateConfigCheckValue(path) : in.Int();
        IntegrityFuzzDeliver(server, player, answer);
        break;
      }
      case 2: {
        DataSignatureAnswerMessage answer;
        answer.index = int32_t(in.Byte()) - 2;
        answer._filename = path;
        for (int i = in.Byte() % 8; i > 0; --i) answer.key.key.Add(char(in.Byte()));
        for (int i = in.Byte() % 8; i > 0; --i) answer._hash.Add(char(in.Byte()));
        IntegrityFuzzDeliver(server, player, answer);
        break;
      }
      case 3: server.AskDataSignature(player, int32_t(in.Byte()) - 1, 1); break;
      case 4:
        if (NetworkPlayerInfo *info = server.GetPlayerInfo(player))
          info->investigations[in.Byte() % 3] = new IntegrityInvestigationConfig(RString(path));
        break;
      case 5:
        if (player != 2) server.RemovePlayer(player);
        break;
      case 6: IntegrityFuzzAdd(server, player); break;
      default:
        clock.now = AppTimeAfter(clock.now, int32_t(in.Byte()) * int32_t(in.Byte()) * 10);
        IntegrityFuzzFrame(server);
        break;
      }
    }
    // Every question ends by its answer, its time-out or its player's
    // removal; every investigation by its own deadline.
    for (int frame = 0; frame < 40; ++frame) {
      clock.now = AppTimeAfter(clock.now, 130000);
      IntegrityFuzzFrame(server);
    }
    for (const NetworkPlayerInfo &info : server.GetPlayers()) {
      if (info.integrityQuestions.Size() > 0) std::abort();
      for (const Ref<IntegrityInvestigation> &investigation : info.investigations)
        if (investigation) std::abort();
      // The bot client has no signature deadlines.
      for (const NetworkPlayerInfo::SignatureAsk &ask : info.signatureAsks)
        if (info.dpid != 2 && server.GetDataSignatures() && AppTimeBefore(ask.deadline, clock.now)) std::abort();
    }
  }
  Pars().Clear();
  GParamSumCalculatorFunctions = savedSum;
  return 0;
}
