// Saving and loading running code: call-stack items, the call stack and the
// VM context of a script. Items are re-created by their kind's name and find
// their parents by index in the context being loaded; code is stored as text
// and compiled again.
#include "El/Evaluator/callStack.hpp"
#include "El/Evaluator/controlFlow.hpp"
#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

// The archive's params pointer must be a GameState or null, because the cast is unchecked. Callers
// test the result for null before they use it.
GameState *StateOf(const ParamArchive &ar) { return static_cast<GameState *>(ar.GetParams()); }

// A source text: "filename", "content".
struct SourceDocArchive final : SerializeClass {
  // A reference to the caller's text, so loading writes straight into it and the adapter itself
  // can be a short-lived local.
  SourceDoc &doc;
  explicit SourceDocArchive(SourceDoc &d) : doc(d) {}
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.Serialize("filename", doc._filename, 1));
    PAR_CHECK(ar.Serialize("content", doc._content, 1));
    return LSOK;
  }
};

// A source position: "sourceFile", "sourceLine", "content", "pos".
struct SourceDocPosArchive final : SerializeClass {
  SourceDocPos &pos;
  explicit SourceDocPosArchive(SourceDocPos &p) : pos(p) {}
  LSError Serialize(ParamArchive &ar) override {
    // Line and offset travel as 32-bit archive integers, so they pass through locals and are
    // stored back at the end.
    int32_t line = pos._sourceLine;
    int32_t offset = pos._pos;
    PAR_CHECK(ar.Serialize("sourceFile", pos._sourceFile, 1));
    PAR_CHECK(ar.Serialize("sourceLine", line, 1));
    PAR_CHECK(ar.Serialize("content", pos._content, 1));
    // The offset comes after the content because the check below measures it against the loaded
    // text. With 10 characters the offsets 0 to 10 are kept, 10 being the end of the text, while
    // 11 or -1 becomes 0.
    PAR_CHECK(ar.Serialize("pos", offset, 1));
    // An offset from outside data must stay inside the text.
    if (offset < 0 || offset > pos._content.GetLength()) offset = 0;
    pos._sourceLine = line;
    pos._pos = offset;
    return LSOK;
  }
};

// A data member of one kind as a value subclass.
template <class T>
LSError SerializeTypedData(ParamArchive &ar, const char *name, Ref<T> &member, const GameType &type) {
  GameValue value;
  // The first loading pass starts from an empty value. Saving and the second pass wrap the member
  // itself, so the second pass works on the object that the first one made.
  if (ar.IsSaving() || ar.GetPass() != 1) value._data = member.GetRef();
  LSError result = ar.SerializeObject(name, value, 1);
  if (result != LSOK) {
    ReportFailedStatement("ar.Serialize(name, value, 1)");
    return result;
  }
  // The type test makes the static_cast valid. Data of another kind, such as a number stored where
  // code is expected, leaves the member null instead of failing the load.
  if (ar.IsLoading() && ar.GetPass() == 1) {
    member = value.GetType() == type ? static_cast<T *>(value.GetData()) : nullptr;
  }
  return LSOK;
}

// The index of the item in the evaluator's current VM context, or -1.
int IndexInContext(const GameState *state, const CallStackItem *item) {
  // The search relies on _context being the context that is saved or loaded, which
  // VMContext::Serialize arranges. A linear search is enough because an item knows no index of its
  // own.
  if (!state || !state->_context) return -1;
  const VMContext &context = *state->_context;
  for (int i = 0; i < context.GetCallStackSize(); ++i) {
    if (context.GetItem(i) == item) return i;
  }
  return -1;
}

// Compiles the text of a simple item again.
void CompileContent(GameState &state, CallStackItemSimple &item) {
  // Content and _multiple must be loaded before this runs, since they decide what is compiled and
  // how. Clearing first keeps instructions from an earlier compile out of the list.
  item._code.Clear();
  SourceDocPos pos(item._content);
  // A temporary variable space on top of the context's variables serves the compile. It lives on
  // this function's stack, so EndContext has to run before the function returns.
  GameVarSpace vars(state.GetContextVariables());
  state.BeginContext(&vars);
  if (item._multiple) {
    state.CompileMultiple(item._content, pos, item._code, false, state.GetCurrentNamespace());
  } else {
    state.CompileSingle(item._content, pos, item._code, state.GetCurrentNamespace());
  }
  state.EndContext();
}

// A new item from "typeName" and "parent" of its subclass; index is its own
// place in the call stack being loaded. The parent must be a loaded item
// below it: anything else fails the load with 3.
LSError CreateCallStackItemFromArchive(ParamArchive &ar, int index, Ref<CallStackItem> &value) {
  // Both entries are read before the item exists, because the kind name selects the create
  // function. If either is missing, the error is cancelled and the slot stays null, so the rest of
  // the stack still loads.
  RString typeName;
  int32_t parent = -1;
  if (ar.Serialize("typeName", typeName, 1) != LSOK || ar.Serialize("parent", parent, 1) != LSOK) {
    ar.CancelError();
    return LSOK;
  }
  GameState *state = StateOf(ar);
  if (!state) return LSOK;
  // Items are loaded from the bottom up, so a valid parent has already been created. For the item
  // at index 3, parents 0, 1 and 2 are accepted if their slots are filled, and 3 or more fails. A
  // negative index means no parent and skips the check.
  if (parent >= 0) {
    const VMContext *context = state->_context;
    if (parent >= index || !context || parent >= context->GetCallStackSize() || !context->GetItem(parent)) {
      ar.OnError(LSStructure, "parent");
      LogReportLine("%s: Call stack item parent not loaded: %d", ArchiveErrorContext().Data(), int(parent));
      return LSStructure;
    }
  }
  value = state->CreateCallStackItem(typeName.Data(), parent);
  return LSOK;
}

// One item reference at index of the call stack.
LSError SerializeItemRef(ParamArchive &ar, const char *name, int index, Ref<CallStackItem> &value) {
  // Saving writes nothing for a null item. Loading then finds no subclass of that name and leaves
  // the slot null, so the indices of the items above it do not shift.
  ParamArchive sub;
  if (ar.IsSaving()) {
    if (!value) return LSOK;
    if (!ar.OpenSubclass(name, sub, true)) {
      ar.OnError(ar.NoEntryError(), name);
      return ar.NoEntryError();
    }
  } else if (ar.GetPass() == 1) {
    if (!ar.OpenSubclass(name, sub)) return LSOK;
    // Creation belongs to the first pass. The second pass reuses the item in the slot, so pointers
    // taken to it in between stay valid.
    LSError created = CreateCallStackItemFromArchive(sub, index, value);
    if (created != LSOK || !value) {
      ar.CloseSubclass(sub);
      return created;
    }
  } else {
    // A slot left null by the first pass is skipped. For an item that was created, the subclass
    // must still be there, so its absence is an error here although the first pass accepts it.
    if (!value) return LSOK;
    if (!ar.OpenSubclass(name, sub)) {
      ar.OnError(ar.NoEntryError(), name);
      return ar.NoEntryError();
    }
  }
  // The virtual call lets each kind read or write its own members. The kind name and parent were
  // consumed at creation, and the base writes them on saving without reading them on loading.
  LSError result = value->Serialize(sub);
  ar.CloseSubclass(sub);
  if (result != LSOK) ReportFailedStatement("value->Serialize(arRef)");
  return result;
}

// The call stack, bottom item first; "items" is required.
LSError SerializeCallStack(ParamArchive &ar, const char *name, CallStackArray &stack) {
  ParamArchive arCls;
  if (!ar.OpenSubclass(name, arCls)) {
    // An absent class stands for an empty stack, in the first loading pass and when saving. With
    // items already present it is an error.
    if (ar.IsLoading() && ar.GetPass() == 1 && stack.Size() == 0) return LSOK;
    if (ar.IsSaving() && stack.Size() == 0) return LSOK;
    ar.OnError(ar.NoEntryError(), name);
    return ar.NoEntryError();
  }
  int32_t items = stack.Size();
  // The second pass does not read the count again: the stack still has the size that the first
  // pass gave it, and the loop below runs over that size.
  if (ar.IsSaving() || ar.GetPass() == 1) PAR_CHECK(arCls.Serialize("items", items, 1));
  if (ar.IsLoading() && ar.GetPass() == 1) {
    // The items are subclasses of this class: more than its entries cannot
    // exist, and the stack is not sized for them.
    if (items < 0 || items > arCls.GetEntryCount()) {
      arCls.OnError(ar.NoEntryError(), "items");
      ReportFailedStatement("arCls.Serialize(\"items\", n, minVersion)");
      return ar.NoEntryError();
    }
    // Clearing before resizing drops items from before the load, so the parent check cannot accept
    // one of them as a loaded parent.
    stack.Clear();
    stack.Resize(items);
  }
  char buffer[32];
  for (int i = 0; i < stack.Size(); ++i) {
    // The entry name is derived from the index, so saving and both loading passes address the same
    // item under the same name.
    paramarchive::ItemName(buffer, i);
    LSError result = SerializeItemRef(arCls, buffer, i, stack[i]);
    if (result != LSOK) {
      ReportFailedStatement("arCls.Serialize(buffer, value[i], minVersion)");
      return result;
    }
  }
  ar.CloseSubclass(arCls);
  return LSOK;
}

} // namespace

LSError SerializeGameCode(ParamArchive &ar, const char *name, Ref<GameDataCode> &code) {
  return SerializeTypedData(ar, name, code, GameCode);
}

LSError SerializeGameArray(ParamArchive &ar, const char *name, Ref<GameData> &array) {
  return SerializeTypedData(ar, name, array, GameArray);
}

// ---- items -------------------------------------------------------------------------------------

LSError CallStackItem::Serialize(ParamArchive &ar) {
  if (ar.IsSaving()) {
    RString typeName = GetTypeName();
    // The saved parent is the item's position in the stack minus one, not a lookup of _parent. The
    // item at index 3 writes 2, the bottom item writes -1, and an item not found in the context
    // also writes -1.
    int32_t parent = IndexInContext(StateOf(ar), this);
    if (parent >= 0) parent -= 1;
    PAR_CHECK(ar.Serialize("typeName", typeName, 1));
    PAR_CHECK(ar.Serialize("parent", parent, 1));
  }
  PAR_CHECK(_vars.Serialize(ar));
  PAR_CHECK(ar.SerializeStringDef("debugName", _debugName, 1, RString("Frame")));
  // The locals start from the fields, so a value that is not transferred keeps what the item had.
  // This matters for stackLast, which is skipped when the archive profile lacks it.
  int32_t stackBottom = _stackBottom, stackLast = _stackLast;
  PAR_CHECK(ar.Serialize("stackBottom", stackBottom, 1));
  if (GScriptArchiveProfile.stackLast) PAR_CHECK(ar.Serialize("stackLast", stackLast, 1));
  _stackBottom = stackBottom;
  _stackLast = stackLast;
  PAR_CHECK(ar.Serialize("scopeName", _scopeName, 1));
  return LSOK;
}

// The qualified name calls the base version directly. A plain Serialize(ar) in these overrides
// would be a virtual call back to the same method.
#define ITEM_BASE() PAR_CHECK(CallStackItem::Serialize(ar))

LSError CallStackItemSimple::Serialize(ParamArchive &ar) {
  ITEM_BASE();
  int32_t ip = _ip;
  PAR_CHECK(ar.Serialize("ip", ip, 1));
  SourceDocArchive content(_content);
  PAR_CHECK(ar.SerializeObject("content", content, 1));
  PAR_CHECK(ar.Serialize("multiple", _multiple, 1));
  // The compile waits until content and multiple are both loaded and runs in the first pass alone.
  // The saved ip is a position in the compiled list, so it fits if the text compiles to the same
  // instructions as before.
  if (ar.IsLoading() && ar.GetPass() == 1) {
    if (GameState *state = StateOf(ar)) CompileContent(*state, *this);
  }
  _ip = ip < 0 ? 0 : ip;
  return LSOK;
}

LSError CallStackItemData::Serialize(ParamArchive &ar) {
  ITEM_BASE();
  PAR_CHECK(SerializeGameCode(ar, "code", _code));
  int32_t ip = _ip;
  PAR_CHECK(ar.Serialize("ip", ip, 1));
  // A negative position from the archive starts the code at its first instruction.
  _ip = ip < 0 ? 0 : ip;
  return LSOK;
}

LSError CallStackItemWith::Serialize(ParamArchive &ar) {
  PAR_CHECK(CallStackItemData::Serialize(ar));
  // The namespace travels as general game data. On loading, the cast gives null when the data is
  // of another kind.
  Ref<GameData> ns = _namespace.GetRef();
  PAR_CHECK(SerializeGameData(ar, "namespace", ns));
  if (ar.IsLoading()) {
    _namespace = dynamic_cast<GameDataNamespace *>(ns.GetRef());
    if (ar.GetPass() == 2) {
      // Entering the block again: its namespace becomes current.
      if (GameState *state = StateOf(ar)) {
        // The second pass visits items from the bottom up, so nested blocks enter in their
        // original order. With two of them, the upper one stores the lower one's namespace as the
        // old one, and leaving them from the top restores each in turn.
        _state = state;
        _oldNamespace = state->SetCurrentNamespace(_namespace);
      }
    }
  }
  return LSOK;
}

namespace {
// Integers kept as int fields travel through 32-bit archive members.
LSError SerializeInt(ParamArchive &ar, const char *name, int &value) {
  // The field is written back even when the call fails. No range is checked here, so a field with
  // limits needs its own test in the caller.
  int32_t v = value;
  LSError result = ar.Serialize(name, v, 1);
  value = v;
  return result;
}
} // namespace

// The phase and counters tell where the loop stands. A child item that runs the condition or the
// statement is a separate entry of the call stack and is saved there.
LSError CallStackItemRepeat::Serialize(ParamArchive &ar) {
  ITEM_BASE();
  PAR_CHECK(SerializeGameCode(ar, "condition", _condition));
  PAR_CHECK(SerializeGameCode(ar, "statement", _statement));
  PAR_CHECK(SerializeInt(ar, "phase", _phase));
  PAR_CHECK(SerializeInt(ar, "iter", _iter));
  PAR_CHECK(SerializeInt(ar, "maxIters", _maxIters));
  return LSOK;
}

// The partial result is kept with the index, so a count interrupted halfway goes on from its total
// instead of starting over.
LSError CallStackItemArrayCount::Serialize(ParamArchive &ar) {
  ITEM_BASE();
  PAR_CHECK(SerializeGameCode(ar, "code", _code));
  PAR_CHECK(SerializeGameArray(ar, "array", _array));
  PAR_CHECK(SerializeInt(ar, "i", _i));
  PAR_CHECK(SerializeInt(ar, "result", _result));
  PAR_CHECK(ar.Serialize("breaked", _breaked, 1));
  return LSOK;
}

LSError CallStackItemArrayForEach::Serialize(ParamArchive &ar) {
  ITEM_BASE();
  PAR_CHECK(SerializeGameCode(ar, "code", _code));
  PAR_CHECK(SerializeGameArray(ar, "array", _array));
  PAR_CHECK(SerializeInt(ar, "i", _i));
  PAR_CHECK(ar.Serialize("breaked", _breaked, 1));
  return LSOK;
}

LSError CallStackItemForBASIC::Serialize(ParamArchive &ar) {
  ITEM_BASE();
  PAR_CHECK(ar.Serialize("varName", _varName, 1));
  PAR_CHECK(ar.Serialize("varValue", _varValue, 1));
  PAR_CHECK(ar.Serialize("to", _to, 1));
  PAR_CHECK(ar.Serialize("step", _step, 1));
  PAR_CHECK(SerializeGameCode(ar, "code", _code));
  PAR_CHECK(ar.Serialize("passed", _passed, 1));
  PAR_CHECK(ar.Serialize("breaked", _breaked, 1));
  return LSOK;
}

// This loop has four pieces of code, so it saves a phase as well as a position. Both have to be
// restored together to resume at the same point.
LSError CallStackItemForC::Serialize(ParamArchive &ar) {
  ITEM_BASE();
  PAR_CHECK(SerializeGameCode(ar, "init", _init));
  PAR_CHECK(SerializeGameCode(ar, "condition", _condition));
  PAR_CHECK(SerializeGameCode(ar, "update", _update));
  PAR_CHECK(SerializeGameCode(ar, "code", _code));
  PAR_CHECK(SerializeInt(ar, "phase", _phase));
  PAR_CHECK(SerializeInt(ar, "ip", _ip));
  return LSOK;
}

LSError CallStackItemSwitch::Serialize(ParamArchive &ar) {
  ITEM_BASE();
  PAR_CHECK(ar.SerializeObject("switch", _switch, 1));
  PAR_CHECK(SerializeGameCode(ar, "code", _code));
  PAR_CHECK(SerializeInt(ar, "phase", _phase));
  return LSOK;
}

LSError CallStackItemTry::Serialize(ParamArchive &ar) {
  ITEM_BASE();
  PAR_CHECK(SerializeGameCode(ar, "tryCode", _tryCode));
  PAR_CHECK(SerializeGameCode(ar, "catchCode", _catchCode));
  PAR_CHECK(SerializeInt(ar, "phase", _phase));
  return LSOK;
}

LSError CallStackItemExitWith::Serialize(ParamArchive &ar) {
  ITEM_BASE();
  PAR_CHECK(SerializeGameCode(ar, "code", _code));
  PAR_CHECK(SerializeInt(ar, "phase", _phase));
  return LSOK;
}

LSError CallStackItemWaitUntil::Serialize(ParamArchive &ar) {
  ITEM_BASE();
  PAR_CHECK(SerializeGameCode(ar, "condition", _condition));
  PAR_CHECK(SerializeInt(ar, "phase", _phase));
  return LSOK;
}

#undef ITEM_BASE

// ---- the VM context ----------------------------------------------------------------------------

namespace {
LSError SerializeContextMembers(ParamArchive &ar, VMContext &context) {
  // The adapters refer to the context's own members, so there is nothing to copy back after
  // loading.
  SourceDocArchive doc(context._doc);
  PAR_CHECK(ar.SerializeObject("doc", doc, 1));
  SourceDocPosArchive last(context._lastInstruction);
  PAR_CHECK(ar.SerializeObject("lastInstruction", last, 1));
  // The items load before the value stack, so their stack bounds cannot be checked as each one is
  // read. The check follows once both are present.
  PAR_CHECK(SerializeCallStack(ar, "callStack", context._callStack));
  PAR_CHECK(ar.SerializeArray("stack", context._stack, 1));
  PAR_CHECK(ar.Serialize("canSuspend", context._canSuspend, 1));
  PAR_CHECK(ar.Serialize("localOnly", context._localOnly, 1));
  PAR_CHECK(ar.Serialize("exceptionThrown", context._exceptionThrown, 1));
  PAR_CHECK(ar.Serialize("break", context._break, 1));
  PAR_CHECK(ar.Serialize("breakOut", context._breakOut, 1));
  PAR_CHECK(ar.Serialize("breakScope", context._breakScope, 1));
  PAR_CHECK(ar.SerializeObject("exceptionValue", context._exceptionValue, 1));
  PAR_CHECK(ar.SerializeObject("breakValue", context._breakValue, 1));
  if (ar.IsLoading()) {
    // Stack bounds come from outside data: every item's values start inside
    // the loaded value stack.
    for (int i = 0; i < context.GetCallStackSize(); ++i) {
      // Empty slots are skipped. With 5 loaded values, a bottom of 0 to 5 is accepted, where 5
      // means that the item has no values yet, and 6 fails the load.
      const CallStackItem *item = context.GetItem(i);
      if (item && (item->_stackBottom < 0 || item->_stackBottom > context.StackSize())) {
        ar.OnError(LSStructure, "callStack");
        LogReportLine("%s: Stack bottom out of range: %d", ArchiveErrorContext().Data(), item->_stackBottom);
        return LSStructure;
      }
    }
  }
  return LSOK;
}
} // namespace

LSError VMContext::Serialize(ParamArchive &ar) {
  GameState *state = StateOf(ar);
  // Saving looks up item indices and loading looks up parents through state->_context, so it must
  // point to this context meanwhile. The members are handled in a separate function because its
  // checks return early, and the previous context is restored here on failure too.
  VMContext *previous = state ? state->_context : nullptr;
  if (state) state->_context = this;
  LSError result = SerializeContextMembers(ar, *this);
  if (state) state->_context = previous;
  return result;
}
