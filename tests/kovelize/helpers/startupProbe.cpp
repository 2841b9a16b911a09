// Runs the converter's start-up and prints what the global evaluator then
// holds: "type CONFIG" when it knows the type, "kind sleep" when its last
// call-stack item kind is "sleep", and how many OBJECT records its type list
// holds once a game value has been made after the start-up; then
// "nular west" when it knows the game's nular west, and "operator >> N" with
// the priority of the name >> (or "operator >> unknown"). Linked as the
// converter is, so a module the linker dropped shows here.
//
// It prints first whether the start-up made the global evaluator ("made at
// start-up yes/no"), and last, after "tables:", everything registered in it in
// the order the evaluator holds it: types, call-stack item kinds, nulars,
// functions and operators with each overload's types and names, and the
// documentation rows. With the second argument "eager" the evaluator is made
// before the start-up runs, so every registration goes in at once. With the
// argument "jpeg" it also takes a use of the JPEG library and returns from
// main without giving it back, so the unload is left to the exit.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appInfo.hpp"
#include "Es/Framework/vrnFrame.hpp"
#include "Es/Platform/process.hpp"
#include "kovelize/converter.hpp"
#include "lib/Engine/jpgImport.hpp"
#include "lib/Commands/gameValueExt.hpp"

namespace {

std::string TypeName(const GameState &state, const GameType &type) { return state.GetTypeName(type).Data(); }

// The tables are keyed by the lower-case name.
std::string Key(const RString &name) {
  std::string key = name.Data();
  for (char &c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

void PrintTables(const GameState &state) {
  std::printf("tables:\n");
  for (const GameTypeType *type : state.GetTypes()) std::printf("type %s\n", type->_name.Data());
  for (const CallStackItemKind &kind : state.GetCallStackItemKinds()) std::printf("kind %s\n", kind._name.Data());
  AutoArray<RString> names;
  state.GetNularNames(names, nullptr);
  for (const RString &name : names) {
    const NularCommandRow *row = state.FindNular(Key(name).c_str());
    std::printf("nular %s %s\n", name.Data(), TypeName(state, row->_operator->_retType).c_str());
  }
  names.Clear();
  state.GetFunctionNames(names, nullptr);
  for (const RString &name : names) {
    for (const UnaryCommandRow &row : state.FindFunction(Key(name).c_str())->_overloads)
      std::printf("function %s %s(%s %s)\n", row._name.Data(), TypeName(state, row._operator->_retType).c_str(),
                  TypeName(state, row._operator->_argType).c_str(), row._operandName.Data());
  }
  names.Clear();
  state.GetOperatorNames(names, nullptr);
  for (const RString &name : names) {
    const OperatorGroup *group = state.FindOperator(Key(name).c_str());
    for (const BinaryCommandRow &row : group->_overloads)
      std::printf("operator %s %d %s(%s %s, %s %s)\n", row._name.Data(), int(group->_priority),
                  TypeName(state, row._operator->_retType).c_str(), TypeName(state, row._operator->_argType1).c_str(),
                  row._leftName.Data(), TypeName(state, row._operator->_argType2).c_str(), row._rightName.Data());
  }
  for (const CommandDocRow &row : state.GetCommandDocs()) std::printf("doc %s\n", row._name.Data());
  for (const ScriptTypeEntry &entry : state.GetTypeDocs()) std::printf("type doc %s\n", entry._readableName.Data());
  for (const CompoundTypeRow &row : state.GetCompoundTypeRows()) std::printf("array format %s\n", row._name.Data());
}

} // namespace

int main(int argc, char **argv) {
  InstallConverterFrame();
  InstallConverterAppInfo();
  Platform::SetCommandLine(argc, argv);
  InstallConverterHooks();
  if (argc > 2 && std::strcmp(argv[2], "eager") == 0) static_cast<void>(GlobalGameState());
  InitConverterConfig(argc > 1 ? argv[1] : "");
  std::printf("made at start-up %s\n", IsGlobalGameStateMade() ? "yes" : "no");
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
  PrintTables(state);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "jpeg") != 0) continue;
    // Kept for the whole run: the session it holds stays reachable, only
    // the library's use is left to the exit.
    static JpegLayer::Properties properties{};
    std::printf("jpeg initialised %d\n", int(JpegLibrary::Initialise(&properties)));
  }
  return 0;
}
