// Runs the converter's start-up and prints what the global evaluator then
// holds: "type CONFIG" when it knows the type, "kind sleep" when its last
// call-stack item kind is "sleep", and how many OBJECT records its type list
// holds once a game value has been made after the start-up; then
// "nular west" when it knows the game's nular west, and "operator >> N" with
// the priority of the name >> (or "operator >> unknown"). Linked as the
// converter is, so a module the linker dropped shows here.
#include <cstdio>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appInfo.hpp"
#include "Es/Framework/vrnFrame.hpp"
#include "Es/Platform/process.hpp"
#include "kovelize/converter.hpp"
#include "lib/World/gameValueExt.hpp"

int main(int argc, char **argv) {
  InstallConverterFrame();
  InstallConverterAppInfo();
  Platform::SetCommandLine(argc, argv);
  InstallConverterHooks();
  InitConverterConfig(argc > 1 ? argv[1] : "");
  GameState &state = GlobalGameState();
  if (state.FindType("CONFIG")) std::printf("type CONFIG\n");
  const AutoArray<CallStackItemKind> &kinds = state.GetCallStackItemKinds();
  if (kinds.Size() > 0 && std::string(kinds[kinds.Size() - 1]._name.Data()) == "sleep") std::printf("kind sleep\n");
  GameValue side = CreateGameSide(1);
  int objects = 0;
  for (const GameTypeType *type : state.GetTypes()) objects += std::string(type->_name.Data()) == "OBJECT";
  std::printf("OBJECT records %d\n", objects);
  if (state.FindNular("west")) std::printf("nular west\n");
  if (const OperatorGroup *path = state.FindOperator(">>")) {
    std::printf("operator >> %d\n", int(path->_priority));
  } else {
    std::printf("operator >> unknown\n");
  }
  return 0;
}
