// Saving and loading script values, types and variables through the archive
// of object state. The archive's params are the evaluator the values live
// in: loading creates data by type name and finds namespaces by name.
#include <algorithm>
#include <cstring>
#include <vector>
#include <type_traits>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {

constexpr const char *ExpressSourceFile = "El/Evaluator/express";
constexpr int NamespaceParamsLine = 3074;
constexpr int NamespaceEnabledLine = 3075;
constexpr int VarSpaceParamsLine = 3622;
constexpr int VarSpaceEnabledLine = 3623;

GameState *ValueStateOf(const ParamArchive &ar) { return static_cast<GameState *>(ar.GetParams()); }

// The mask of a type: bit i for the i-th registered type.
int32_t TypeMask(const GameState *state, const GameType &type) {
  uint32_t mask = 0;
  if (!state) return 0;
  const AutoArray<const GameTypeType *> &types = state->GetTypes();
  for (int i = 0; i < types.Size() && i < 32; ++i) {
    if (type.HasRecord(types[i])) mask |= 1u << i;
  }
  return static_cast<int32_t>(mask);
}

GameType TypeFromMask(const GameState *state, int32_t mask) {
  GameType type;
  if (!state) return type;
  const AutoArray<const GameTypeType *> &types = state->GetTypes();
  for (int i = 0; i < types.Size() && i < 32; ++i) {
    if (static_cast<uint32_t>(mask) & (1u << i)) type |= GameType(types[i]);
  }
  type.Normalize();
  return type;
}

// The "type" member as a mask.
LSError TransferTypeMask(ParamArchive &ar, GameType &type, bool readBack) {
  int32_t mask = TypeMask(ValueStateOf(ar), type);
  PAR_CHECK(ar.Serialize("type", mask, 1));
  if (readBack && ar.IsLoading() && ar.GetPass() == 1) type = TypeFromMask(ValueStateOf(ar), mask);
  return LSOK;
}

// Reads the names of the array "type" whatever the pass.
void LoadTypeNames(ParamArchive &sub, GameType &type) {
  AutoArray<RString> names;
  const int32_t pass = sub.GetPass();
  sub.SetPass(1);
  LSError result = sub.SerializeArray("type", names, 1);
  sub.SetPass(pass);
  type = GameType();
  if (result != LSOK) return;
  GameState *state = ValueStateOf(sub);
  GameType set;
  for (const RString &name : names) {
    if (name.IsEmpty()) {
      set |= GameAny;
      break;
    }
    const GameTypeType *record = state ? state->FindType(name.Data()) : nullptr;
    if (!record) {
      LogReportLine("Unknown variable type %s", name.Data());
      continue;
    }
    set |= GameType(record);
  }
  set.Normalize();
  type = set;
}

void SaveTypeNames(ParamArchive &sub, const GameType &type, LSError &result) {
  AutoArray<RString> names;
  for (int i = 0; i < type.RecordCount(); ++i) {
    const GameTypeType *record = type.Record(i);
    names.Add(record ? RString(record->_name.Data()) : RString());
  }
  result = sub.SerializeArray("type", names, 1);
}

// The type subclass; force reads it in pass 2 as well.
LSError TransferType(ParamArchive &ar, const char *name, GameType &type, bool force) {
  if (ar.IsLoading() && ar.GetPass() != 1 && !force) return LSOK;
  ParamArchive sub;
  if (!ar.OpenSubclass(name, sub)) {
    ar.OnError(ar.NoEntryError(), name);
    return ar.NoEntryError();
  }
  LSError result = LSOK;
  if (ar.IsSaving()) {
    SaveTypeNames(sub, type, result);
  } else {
    LoadTypeNames(sub, type);
  }
  ar.CloseSubclass(sub);
  return result;
}

// New data of the archived "nil" and "type", or null.
GameData *CreateGameDataFromArchive(ParamArchive &ar) {
  bool nil = false;
  if (ar.Serialize("nil", nil, 1, false) != LSOK) return nullptr;
  GameType type;
  if (GScriptArchiveProfile.typeMasks) {
    int32_t mask = 0;
    if (!ar.HasMember("type") || ar.Serialize("type", mask, 1) != LSOK) {
      ar.CancelError();
      return nullptr;
    }
    type = TypeFromMask(ValueStateOf(ar), mask);
  } else if (!ar.HasMember("type") || TransferType(ar, "type", type, true) != LSOK) {
    ar.CancelError();
    return nullptr;
  }
  if (nil) return new GameDataNil(type);
  GameState *state = ValueStateOf(ar);
  if (!state) return nullptr;
  return state->CreateGameData(type, &ar);
}

// A data reference as the subclass `name`.
template <class T> LSError TransferDataRef(ParamArchive &ar, const char *name, Ref<T> &value) {
  ParamArchive sub;
  if (ar.IsSaving()) {
    if (!value) return LSOK;
    if (!ar.OpenSubclass(name, sub)) {
      ar.OnError(ar.NoEntryError(), name);
      return ar.NoEntryError();
    }
  } else if (ar.GetPass() == 1) {
    if (!ar.OpenSubclass(name, sub)) return LSOK;
    GameData *created = CreateGameDataFromArchive(sub);
    if constexpr (std::is_same_v<T, GameData>) {
      value = created;
    } else {
      value = dynamic_cast<T *>(created);
      if (created && !value) {
        created->AddRef();
        created->Release();
      }
    }
    if (!value) {
      ar.CloseSubclass(sub);
      return LSOK;
    }
  } else {
    if (!value) return LSOK;
    if (!ar.OpenSubclass(name, sub)) {
      ar.OnError(ar.NoEntryError(), name);
      return ar.NoEntryError();
    }
  }
  LSError result = value->Serialize(sub);
  ar.CloseSubclass(sub);
  if (result != LSOK) ReportFailedStatement("value->Serialize(arRef)");
  return result;
}

// Runs the transfer of a reference that a Nothing datum stands in for while
// it is null; a Nothing datum is dropped afterwards. Loading needs no stand-in:
// pass 1 replaces the reference and pass 2 skips data that did not load.
template <class Transfer>
LSError WithNothingStandIn(const ParamArchive &ar, Ref<GameData> &data, Transfer transfer) {
  if (!data && ar.IsSaving()) data = new GameDataNothing;
  LSError result = transfer();
  if (data && data->GetType() == GameNothing) data = nullptr;
  return result;
}

} // namespace

ScriptArchiveProfile GScriptArchiveProfile;

LSError SerializeGameType(ParamArchive &ar, const char *name, GameType &type) {
  return TransferType(ar, name, type, false);
}

LSError SerializeGameData(ParamArchive &ar, const char *name, Ref<GameData> &value) {
  return TransferDataRef(ar, name, value);
}

// ---- values ------------------------------------------------------------------------------------

LSError GameValue::Serialize(ParamArchive &ar) {
  return WithNothingStandIn(ar, _data, [&] { return SerializeGameData(ar, "data", _data); });
}

LSError GameData::Serialize(ParamArchive &ar) {
  GameType own = GetType();
  if (GScriptArchiveProfile.typeMasks) {
    if (ar.IsSaving()) PAR_CHECK(TransferTypeMask(ar, own, false));
    return LSOK;
  }
  if (ar.IsSaving()) {
    PAR_CHECK(SerializeGameType(ar, "type", own));
    return LSOK;
  }
  GameType archived;
  PAR_CHECK(TransferType(ar, "type", archived, true));
  if (archived != own) {
    ar.OnError(LSStructure, "type");
    GameState *state = ValueStateOf(ar);
    RString archivedText = state ? state->GetTypeName(archived) : RString();
    RString ownText = state ? state->GetTypeName(own) : RString();
    LogReportLine("%s: Value type not matching: %s != %s", ArchiveErrorContext().Data(), archivedText.Data(),
                  ownText.Data());
    return LSStructure;
  }
  return LSOK;
}

LSError GameDataScalar::Serialize(ParamArchive &ar) {
  PAR_CHECK(GameData::Serialize(ar));
  PAR_CHECK(ar.Serialize("value", _value, 1));
  return LSOK;
}

LSError GameDataBool::Serialize(ParamArchive &ar) {
  PAR_CHECK(GameData::Serialize(ar));
  PAR_CHECK(ar.Serialize("value", _value, 1));
  return LSOK;
}

LSError GameDataString::Serialize(ParamArchive &ar) {
  PAR_CHECK(GameData::Serialize(ar));
  PAR_CHECK(ar.Serialize("value", _value, 1));
  return LSOK;
}

namespace {
// The arrays being saved on this thread, outermost first: an array met
// again inside itself would be saved without end.
thread_local std::vector<const GameDataArray *> ArraysBeingSaved;
} // namespace

LSError GameDataArray::Serialize(ParamArchive &ar) {
  PAR_CHECK(GameData::Serialize(ar));
  if (!ar.IsSaving()) {
    PAR_CHECK(ar.SerializeArray("value", _value, 1));
    return LSOK;
  }
  if (std::find(ArraysBeingSaved.begin(), ArraysBeingSaved.end(), this) != ArraysBeingSaved.end()) {
    LogErrorLine("%s(%d) : %s", CoreCommands::RecursiveArrayFile, CoreCommands::RecursiveArrayLine,
                 CoreCommands::RecursiveArrayMessage);
    ar.OnError(LSStructure, "value");
    return LSStructure;
  }
  ArraysBeingSaved.push_back(this);
  const LSError result = ar.SerializeArray("value", _value, 1);
  ArraysBeingSaved.pop_back();
  if (result != LSOK) ReportFailedStatement("ar.SerializeArray(\"value\", _value, 1)");
  return result;
}

LSError GameDataNil::Serialize(ParamArchive &ar) {
  bool nil = true;
  PAR_CHECK(ar.Serialize("nil", nil, 1));
  if (GScriptArchiveProfile.typeMasks) {
    PAR_CHECK(TransferTypeMask(ar, _type, true));
    return LSOK;
  }
  PAR_CHECK(SerializeGameType(ar, "type", _type));
  return LSOK;
}

LSError GameDataCode::Serialize(ParamArchive &ar) {
  PAR_CHECK(GameData::Serialize(ar));
  PAR_CHECK(ar.Serialize("value", _value._string, 1));
  if (ar.IsLoading() && ar.GetPass() == 1) {
    // The instructions are never stored: the text is compiled again.
    _value._instructions.Clear();
    _value._compiled = false;
    GameState *state = ValueStateOf(ar);
    if (state) {
      SourceDoc doc(RString(), _value._string);
      SourceDocPos pos(doc);
      GameVarSpace vars(state->GetContextVariables());
      state->BeginContext(&vars);
      state->CompileMultiple(doc, pos, _value._instructions, false, state->GetCurrentNamespace());
      const bool failed = state->GetError() != EvalOK;
      state->EndContext();
      if (failed) {
        _value._instructions.Clear();
      } else {
        _value._compiled = true;
      }
    }
  }
  return LSOK;
}

LSError GameDataWhile::Serialize(ParamArchive &ar) {
  PAR_CHECK(WithNothingStandIn(ar, _code, [&] { return SerializeGameData(ar, "code", _code); }));
  return LSOK;
}

LSError GameDataNamespace::Serialize(ParamArchive &ar) {
  if (!ar.GetParams()) FailedAssertion(ExpressSourceFile, NamespaceParamsLine, "ar.GetParams()");
  if (!_serialization) FailedAssertion(ExpressSourceFile, NamespaceEnabledLine, "_enabledSerialization");
  PAR_CHECK(GameData::Serialize(ar));
  if (ar.IsSaving()) PAR_CHECK(ar.Serialize("name", _name, 1));
  return LSOK;
}

LSError GameDataWith::Serialize(ParamArchive &ar) {
  PAR_CHECK(TransferDataRef(ar, "namespace", _namespace));
  return LSOK;
}

// ---- variables ---------------------------------------------------------------------------------

LSError GameVariable::Serialize(ParamArchive &ar) {
  if (ar.IsLoading() && ar.GetPass() != 1 && GScriptArchiveProfile.variableNameCheck) {
    RString archived;
    ar.SetPass(1);
    LSError result = ar.Serialize("name", archived, 1);
    ar.SetPass(2);
    PAR_CHECK(result);
    if (stricmp(archived.Data(), _name.Data()) != 0) {
      ar.OnError(LSStructure, "name");
      LogReportLine("Variable name changed: %s!=%s in %s", _name.Data(), archived.Data(),
                    ArchiveErrorContext().Data());
      return LSStructure;
    }
  } else {
    PAR_CHECK(ar.Serialize("name", _name, 1));
  }
  LSError result = _value.Serialize(ar);
  if (result != LSOK) {
    if (GScriptArchiveProfile.variableNameCheck) {
      LogReportLine("Error loading/saving variable %s", _name.Data());
    } else {
      ReportFailedStatement("_value.Serialize(ar)");
    }
    return result;
  }
  PAR_CHECK(ar.Serialize("readOnly", _readOnly, 1));
  return LSOK;
}

LSError GameVarSpace::Serialize(ParamArchive &ar) {
  if (!ar.GetParams()) FailedAssertion(ExpressSourceFile, VarSpaceParamsLine, "ar.GetParams()");
  if (!_enabledSerialization) FailedAssertion(ExpressSourceFile, VarSpaceEnabledLine, "_enabledSerialization");
  PAR_CHECK(ar.SerializeVariables("Variables", _vars, 1));
  return LSOK;
}
