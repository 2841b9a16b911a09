// Core commands on types, variables and namespaces, the debugging commands
// and the supportInfo catalogue of registered types and commands.
#include <cstdio>
#include <cstring>

#include "El/Evaluator/coreCommands.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// The name lists give a command in the spelling it was registered with, while the evaluator's
// lookups are handed lower-cased names, so a listed name is lowered here before it is looked up.
RString LowerCopy(const RString &name) {
  RString lower = name;
  lower.Lower();
  return lower;
}

} // namespace

// ---- types and debugging -------------------------------------------------------

GameValue typeOf(GameState *state, const GameValue &value) {
  // A type made of several records gives their names joined by commas. These are the internal
  // record names, not the localized ones.
  return GameValue(state->GetTypeRecordNames(value.GetType()));
}

GameValue DebuggerEcho(GameState *state, const GameValue &text) {
  state->Echo(text.GetString().Data());
  return GameValue();
}

GameValue DebuggerAssert(GameState *state, const GameValue &condition) {
  // The failure is recorded as an error in the current context, and the condition is handed back
  // either way, so the caller still gets a value.
  if (!condition.GetBool()) state->SetError(EvalAssertationFailed);
  return condition;
}

GameValue BreakIntoDebugger(GameState *state) {
  state->SetError(EvalHaltFunction);
  return GameValue(false);
}

namespace {

bool AcceptAll(const RString &) { return true; }

} // namespace

// The mask is a kind letter, a colon and a filter. The sections below run in the order t, b, u, n,
// and '*' runs all four. A kind letter that matches no section gives an empty array, not an error.
GameValue supportInfo(GameState *state, const GameValue &maskValue) {
  RString maskText = maskValue.GetString();
  const char *mask = maskText.Data();
  char kind;
  const char *afterColon; // the text after the ':'
  RString filter;
  bool starMode = false;
  if (*mask == 0) {
    // As "*:*" without a name filter.
    kind = '*';
    afterColon = "*";
  } else {
    int length = maskText.GetLength();
    // Something must follow the colon: "t:" has length 2 and is refused, "t:x" has length 3 and
    // passes. Testing the length first keeps mask[1] within the text.
    if (length < 3 || mask[1] != ':') {
      state->SetError(EvalForeign, "Bad mask format");
      return GameValue();
    }
    kind = mask[0];
    afterColon = mask + 2;
    if (mask[length - 1] == '*') {
      starMode = true;
      // The two prefix characters and the closing star are dropped: "u:abc*" has length 6, so 3
      // characters, "abc", are kept.
      filter.SetPart(afterColon, length - 3);
    } else {
      filter = RString(afterColon);
    }
  }

  GameDataArray *array = new GameDataArray;
  GameValue result(array);
  // This refers into the array held by result, so result must live as long as entries are being
  // added.
  GameArrayType &out = array->_value;

  if (kind == 't' || kind == '*') {
    for (const GameTypeType *type : state->GetTypes()) {
      if (afterColon[0] == '*' || stricmp(type->_localizedName.Data(), afterColon) == 0) {
        out.Add(GameValue(RString("t:", type->_name.Data())));
      }
    }
  }

  char buffer[512];
  if (kind == 'b' || kind == '*') {
    AutoArray<RString> names;
    state->GetOperatorNames(names, AcceptAll);
    for (const RString &name : names) {
      const OperatorGroup *group = state->FindOperator(LowerCopy(name).Data());
      if (!group) continue;
      if (starMode && stricmp(group->_name.Data(), filter.Data()) != 0) continue;
      for (const BinaryCommandRow &row : group->_overloads) {
        const BinaryOperator *op = row._operator.GetRef();
        snprintf(buffer, sizeof(buffer), "b:%s %s %s",
                 state->GetTypeRecordNames(op->_argType1).Data(), row._lowerName.Data(),
                 state->GetTypeRecordNames(op->_argType2).Data());
        // Skipping two characters drops the "b:", so a filter without a star has to equal the
        // whole signature of left type, name and right type, as in "A max B" for the entry "b:A
        // max B". Case is ignored.
        if (starMode || filter.IsEmpty() || stricmp(buffer + 2, filter.Data()) == 0) {
          out.Add(GameValue(RString(buffer)));
        }
      }
    }
  }

  if (kind == 'u' || kind == '*') {
    AutoArray<RString> names;
    state->GetFunctionNames(names, AcceptAll);
    for (const RString &name : names) {
      const FunctionGroup *group = state->FindFunction(LowerCopy(name).Data());
      if (!group) continue;
      if (starMode && stricmp(group->_name.Data(), filter.Data()) != 0) continue;
      // One name can give several entries, one for each overload, which differ in their argument
      // type.
      for (const UnaryCommandRow &row : group->_overloads) {
        const UnaryOperator *op = row._operator.GetRef();
        snprintf(buffer, sizeof(buffer), "u:%s %s", row._lowerName.Data(),
                 state->GetTypeRecordNames(op->_argType).Data());
        if (starMode || filter.IsEmpty() || stricmp(buffer + 2, filter.Data()) == 0) {
          out.Add(GameValue(RString(buffer)));
        }
      }
    }
  }

  if (kind == 'n' || kind == '*') {
    AutoArray<RString> names;
    state->GetNularNames(names, AcceptAll);
    for (const RString &name : names) {
      const NularCommandRow *row = state->FindNular(LowerCopy(name).Data());
      if (!row) continue;
      // Nular commands have neither overloads nor argument types, so the filter is compared with
      // the bare name and a name gives at most one entry.
      if (filter.IsEmpty() || stricmp(row->_lowerName.Data(), filter.Data()) == 0) {
        out.Add(GameValue(RString("n:", row->_lowerName.Data())));
      }
    }
  }
  return result;
}

// ---- variables and namespaces --------------------------------------------------

namespace {

// Declares one name; false (after NAMESPACE) for a name without '_'.
bool DeclareLocal(GameState *state, const RString &name) {
  if (name.Data()[0] != '_') {
    state->SetError(EvalNamespace);
    return false;
  }
  state->VarLocal(name.Data()); // NAMESPACE itself when there is no local space
  return true;
}

} // namespace

GameValue StringLocal(GameState *state, const GameValue &names) {
  if (names.GetType() == GameString) {
    DeclareLocal(state, names.GetString());
    return GameValue();
  }
  // Hold the array: declaring cannot change it, but the caller's value might
  // be its only holder.
  GameValue hold = names;
  const GameArrayType &items = hold.GetArray();
  for (int i = 0; i < items.Size(); ++i) {
    const GameValue &item = items[i];
    if (item.GetType() != GameString) {
      state->TypeError(GameString, item.GetType());
      // Stopping here does not undo anything: names declared from earlier items stay declared.
      break;
    }
    if (!DeclareLocal(state, item.GetString())) break;
  }
  return GameValue();
}

GameValue IsVarNull(GameState *state, const GameValue &variable) {
  GameDataNamespace *globals = state->GetCurrentNamespace();
  if (!globals) FailedAssertion(CoreCommands::IsNilGlobalsFile, CoreCommands::IsNilGlobalsLine, "globals");
  GameValue value;
  if (variable.GetType() == GameCode) {
    auto *code = static_cast<GameDataCode *>(variable.GetData());
    // Code runs in a space of its own that is given the running context's variables. The space
    // lives on this stack frame, so the context that uses it has to be ended before the block is
    // left.
    GameVarSpace vars(state->GetContextVariables(), false);
    state->BeginContext(&vars);
    EvaluationFlags flags;
    value = state->EvaluateCompiled(code->GetCode().Data(), code->_value._instructions, &flags,
                                    globals, "");
    state->EndContext();
  } else {
    value = state->VarGet(variable.GetString().Data(), globals);
  }
  // A value without data and a nil value both count as null, so an undefined name, for which
  // VarGet gives nil, answers true.
  return GameValue(!value.GetData() || value.IsNil());
}

GameValue NamespaceGetVariable(GameState *, const GameValue &ns, const GameValue &name) {
  GameDataNamespace *space = ns.GetNamespace();
  if (!space) return GameValue();
  GameValue value;
  // A name that is not set gives an empty value and raises no error.
  if (!space->VarGet(LowerCopy(name.GetString()).Data(), value)) return GameValue();
  return value;
}

GameValue NamespaceSetVariable(GameState *state, const GameValue &ns, const GameValue &pair) {
  GameDataNamespace *space = ns.GetNamespace();
  if (!space) return GameValue();
  GameValue hold = pair;
  const GameArrayType &items = hold.GetArray();
  // The size is checked before the items are read, so a short array cannot be indexed past its
  // end.
  if (items.Size() != 2) {
    state->SetError(EvalDim, items.Size(), 2);
    return GameValue();
  }
  if (items[0].GetType() != GameString) {
    state->TypeError(GameString, items[0].GetType());
    return GameValue();
  }
  GameValue value = items[1];
  space->VarSet(LowerCopy(items[0].GetString()).Data(), value, false);
  return GameValue();
}

GameValue VoidNil(GameState *) { return GameValue(new GameDataNil(GameAny)); }
