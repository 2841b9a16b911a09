/*
 * Compiles script text by recursive descent into postfix instructions: operands come first, then
 * the operator, function, array or assignment that uses them. The GameState entry points go
 * through Compile, which sets the namespace, clears the error and runs one ScriptCompiler over the
 * caller's cursor. Binary splits an expression by operator priority and Operand reads the pieces;
 * a block in braces goes through CreateCodeFromBlock and back into CompileMultiple, in a context
 * of its own. Errors travel through the GameState rather than return values, so each step that may
 * fail is followed by a HasError test before more code is added.
 */
#include "El/Evaluator/compiler.hpp"

#include <cstring>

#include "El/Evaluator/instructionKinds.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

using namespace ScriptChars;

namespace {

// Operand nesting of the compiles running on this thread (blocks in braces
// compile through nested compiles, so the count spans them).
thread_local int GCompileNesting = 0;

// The marker for "a name follows the operand but it is no binary operator".
const OperatorGroup GOperatorNotFound{};

bool HasError(GameState &state) { return state.GetError() != EvalOK; }

RString LowerCase(const RString &text) {
  RString lower = text;
  lower.Lower();
  return lower;
}

// One compile over a document: the recursive descent of CompileBinary and
// CompileOperand with the cursor, the instruction list and the namespace.
class ScriptCompiler {
public:
  ScriptCompiler(GameState &state, const SourceDoc &doc, SourceDocPos &pos,
                 GameInstructionList &code, GameDataNamespace *ns)
      : _state(state), _doc(doc), _pos(pos), _code(code), _ns(ns) {}

  // Text after the expression is no error here: the cursor stays on it and the caller decides.
  // Empty text gives an empty list.
  void Single() {
    if (_pos.CurrentChar() != 0) {
      const OperatorGroup *next = nullptr;
      Binary(0, next);
    }
  }

  // Compiles statements up to the end of the text, or with inBraces up to and including the
  // closing brace. After an error it returns at once, with the instructions made so far still in
  // the list.
  void Multiple(bool inBraces) {
    const char stop = inBraces ? '}' : 0;
    while (_pos.CurrentChar() != stop) {
      _pos.SkipSpaces();
      if (inBraces && _pos.CurrentChar() == '}') break;
      // Marks the start of a statement before it is known whether one follows. In "a; " the space
      // after the semicolon gets a marker too; Compile deletes such markers from the end of the
      // list.
      _code.Add(new GameInstructionNewExpression(_pos));
      if (SourceDocPos::IsAssignment(_pos.Current())) {
        if (!Assignment()) return;
      } else {
        const OperatorGroup *next = nullptr;
        Binary(0, next);
        if (HasError(_state)) return;
      }
      _pos.SkipSpaces();
      char c = _pos.CurrentChar();
      if (inBraces && c == '}') break;
      if (!inBraces && c == 0) return;
      // A comma may also end a statement, except in a check-only context, where it is reported
      // like a missing semicolon.
      if (c == ';' || (c == ',' && !_state.GetCurrentContext()->_checkOnly)) {
        _pos.Advance(1);
      } else {
        // An unknown operator name surfaces here: in "a foo b" Binary stops before foo without an
        // error, and the statement is then not followed by a separator.
        _state.SetErrorAt(_pos, EvalSemicolon);
        return;
      }
    }
    if (inBraces && _pos.CurrentChar() == '}') _pos.Advance(1);
  }

private:
  bool Assignment() {
    RString id = _pos.ReadIdentifier();
    if (id.IsEmpty()) {
      _state.SetErrorAt(_pos, EvalBadVar);
      return false;
    }
    bool local = false;
    RString name = id;
    _pos.Advance(id.GetLength());
    _pos.SkipSpaces();
    // "local" is a keyword only when a name starting with an underscore follows: "local _x = 5"
    // declares _x, while "local = 5" assigns to a variable called local.
    if (stricmp(id, "local") == 0) {
      local = true;
      if (_pos.CurrentChar() == '_') {
        name = _pos.ReadIdentifier();
        _pos.Advance(name.GetLength());
        _pos.SkipSpaces();
      } else {
        local = false;
      }
    }
    if (_pos.CurrentChar() != '=') {
      _state.SetErrorAt(_pos, EvalEqu);
      return false;
    }
    // The instruction is added after the value's code but keeps the position of the equals sign,
    // so the position is saved before the cursor moves on.
    SourceDocPos equals = _pos;
    _pos.Advance(1);
    _pos.SkipSpaces();
    // Variable operands are lower-cased as well, so names match whatever case the script uses.
    name.Lower();
    _state.SetError(EvalOK);
    const OperatorGroup *next = nullptr;
    Binary(0, next);
    if (HasError(_state)) return false;
    _code.Add(new GameInstructionAssignment(equals, name, local));
    return true;
  }

  // The binary operator named at the cursor (not consumed): a group, the
  // not-found marker, or null when nothing follows.
  const OperatorGroup *PeekOperator() {
    char c = _pos.CurrentChar();
    if (IsLetter(c) || c == '_') {
      RString id = LowerCase(_pos.ReadIdentifier());
      const OperatorGroup *group = _state.FindOperator(id);
      return group ? group : &GOperatorNotFound;
    }
    // The two-character operator is tried before the one-character one, so ">=" is not read as
    // ">". When the pair is unknown, as "*-" in "2*-3" may be, the first character is looked up
    // alone.
    char text[3];
    _pos.ReadOperatorText(text, 2);
    if (text[0] == 0) return nullptr;
    const OperatorGroup *group = _state.FindOperator(text);
    if (!group && text[1] != 0) {
      text[1] = 0;
      group = _state.FindOperator(text);
    }
    return group ? group : &GOperatorNotFound;
  }

  // Compiles the operators of one priority level; 0 binds loosest and level 11 is a plain operand.
  // On return next holds the operator waiting at the cursor, not yet consumed, so that an outer
  // level can take it. With "*" of higher priority than "+", "1+2*3" gives 1, 2, 3, *, +.
  void Binary(int level, const OperatorGroup *&next) {
    char c = _pos.CurrentChar();
    // Nothing to compile is accepted, which permits empty statements such as ";;". Callers that
    // need an operand must test for it themselves.
    if (c == ';' || c == 0) return;
    if (level == 11) {
      Operand();
      if (HasError(_state)) return;
      _pos.SkipSpaces();
      next = PeekOperator();
      return;
    }
    Binary(level + 1, next);
    if (HasError(_state) || !next) return;
    for (;;) {
      // Higher priorities were used up by the deeper call, so a different priority here belongs to
      // an outer level.
      if (next == &GOperatorNotFound || next->_priority != level) return;
      SourceDocPos opPos = _pos;
      _pos.Advance(next->_lowerName.GetLength());
      c = _pos.CurrentChar();
      // Without this test the call below would return silently at the semicolon or the end, and
      // "1+" would give an operator with one operand.
      if (c == ';' || c == 0) {
        _state.SetErrorAt(_pos, EvalNum);
        return;
      }
      const OperatorGroup *following = nullptr;
      // Parsing the right side one level higher makes operators group to the left: in "a-b-c" this
      // call compiles just b and hands back the second "-", giving a, b, -, c, -.
      Binary(level + 1, following);
      if (HasError(_state)) return;
      _code.Add(new GameInstructionOperator(opPos, next));
      next = following;
      if (!next) return;
    }
  }

  // The unary function named at the cursor, or null (also when the name is
  // a global variable of the compile namespace). Sets *failed on an error.
  const FunctionGroup *PeekFunction(bool &failed) {
    failed = false;
    char c = _pos.CurrentChar();
    if (IsLetter(c)) {
      RString id = LowerCase(_pos.ReadIdentifier());
      if (!_ns) {
        FailedAssertion(CompilerGlobalsFile, CompilerGlobalsLine, CompilerGlobalsExpression);
        _state.SetErrorAt(_pos, EvalNamespace);
        failed = true;
        return nullptr;
      }
      GameValue existing;
      // A global that already exists hides a function of the same name, so the code produced
      // depends on the namespace's contents at compile time.
      if (_ns->VarGet(id, existing)) return nullptr;
      return _state.FindFunction(id);
    }
    char text[3];
    _pos.ReadOperatorText(text, 2);
    if (text[0] == 0) return nullptr;
    const FunctionGroup *group = _state.FindFunction(text);
    if (!group && text[1] != 0) {
      text[1] = 0;
      group = _state.FindFunction(text);
    }
    return group;
  }

  void Operand() {
    // The destructor lowers the count on every return path, so a failed compile leaves nothing
    // behind for the next one on this thread.
    struct Nesting {
      Nesting() { ++GCompileNesting; }
      ~Nesting() { --GCompileNesting; }
    } nesting;
    _pos.SkipSpaces();
    // The count already includes this operand: depth 256 passes and 257 fails. "((1))" uses three
    // levels.
    if (GCompileNesting > MaxCompileNesting) {
      _state.SetErrorAt(_pos, CompilerNestingError);
      return;
    }
    SourceDocPos start = _pos;

    bool failed = false;
    const FunctionGroup *function = PeekFunction(failed);
    if (failed) return;
    if (function) {
      _pos.Advance(function->_lowerName.GetLength());
      // The argument is one operand, not a whole expression, so a unary function binds tighter
      // than any binary operator: "-a+b" means "(-a)+b". Chains such as "- -a" recurse, and each
      // function is added after its argument.
      Operand();
      if (HasError(_state)) return;
      _code.Add(new GameInstructionFunction(start, function));
      return;
    }

    char c = _pos.CurrentChar();
    if (IsLetter(c) || c == '_') {
      RString id = _pos.ReadIdentifier();
      _pos.Advance(id.GetLength());
      // A name that is no unary function becomes a variable, even an unknown one; that is not a
      // compile error.
      _code.Add(new GameInstructionVariable(start, LowerCase(id)));
    } else if (c == '"' || c == '\'') {
      RString text;
      if (!_pos.ReadString(text)) {
        _state.SetErrorAt(start, c == '"' ? EvalQuote : EvalSingleQuote);
        return;
      }
      _code.Add(new GameInstructionConst(start, GameValue(new GameDataString(text))));
    } else if (c == '(') {
      // Parentheses add no instruction of their own; the order of the inner code is enough. An
      // empty pair fails, because Operand then meets the closing one.
      _pos.Advance(1);
      const OperatorGroup *next = nullptr;
      Binary(0, next);
      if (HasError(_state)) return;
      _pos.SkipSpaces();
      if (_pos.CurrentChar() != ')') {
        _state.SetErrorAt(_pos, EvalCloseB);
        return;
      }
      _pos.Advance(1);
    } else if (c == ')') {
      _state.SetErrorAt(_pos, EvalUnexpectedCloseB);
    } else if (c == '[') {
      _pos.Advance(1);
      _pos.SkipSpaces();
      // Counts elements, not commas, for the array instruction: "[]" gives 0 and "[1,2]" gives 1
      // at the comma and 2 at the bracket. A trailing comma fails, since an operand must follow
      // it.
      int count = 0;
      if (_pos.CurrentChar() != ']') {
        for (;;) {
          const OperatorGroup *next = nullptr;
          Binary(0, next);
          if (HasError(_state)) return;
          _pos.SkipSpaces();
          char d = _pos.CurrentChar();
          if (d == ',') {
            ++count;
            _pos.Advance(1);
          } else if (d == ']') {
            ++count;
            break;
          } else {
            _state.SetErrorAt(_pos, EvalCloseBrackets);
            return;
          }
        }
      }
      _pos.Advance(1);
      _code.Add(new GameInstructionArray(start, count));
    } else if (c == ']') {
      _state.SetErrorAt(_pos, EvalOpenBrackets);
    } else if (c == '{') {
      _pos.Advance(1);
      CodeBlockResult result;
      Ref<GameDataCode> code = CreateCodeFromBlock(_state, _doc, _pos, _ns, result);
      if (result == CodeBlockResult::Compiled) {
        _code.Add(new GameInstructionConst(start, GameValue(code.GetRef())));
      } else if (result == CodeBlockResult::Failed) {
        // The block's own error went away with its context. Setting one in this context makes
        // HasError stop the enclosing compile. An unclosed block needs nothing here, as
        // CreateCodeFromBlock has raised its error in this context.
        _state.SetErrorAt(_pos, EvalHandled);
      }
    } else if (c == '}') {
      _state.SetErrorAt(_pos, EvalOpenBraces);
    } else {
      // Whatever no earlier branch took must be a number, so stray symbols end up as EvalNum.
      float value = 0;
      if (!_pos.ReadNumber(value)) {
        _state.SetErrorAt(_pos, EvalNum);
        return;
      }
      _code.Add(new GameInstructionConst(start, GameValue(new GameDataScalar(value))));
    }
  }

  GameState &_state;
  const SourceDoc &_doc;
  // The caller's own cursor, so it sees how far the compile got.
  SourceDocPos &_pos;
  GameInstructionList &_code;
  GameDataNamespace *_ns;
};

// The frame shared by CompileSingle and CompileMultiple.
void Compile(GameState &state, const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &code,
             GameDataNamespace *ns, bool multiple, bool inBraces) {
  // If no namespace can be found the compile still runs: "1+2" works, but the first operand
  // starting with a letter fails with EvalNamespace.
  if (!ns) {
    ns = state.ResolveNamespace(nullptr);
    if (!ns) LogErrorLine("Global namespace not passed during: %s", doc._content.Data());
  }
  Ref<GameDataNamespace> previous = state.SetCurrentNamespace(ns);

  // HasError reads the state's error, so one left from earlier work would stop this compile after
  // its first operand.
  state.SetError(EvalOK);
  code.Clear();
  ScriptCompiler compiler(state, doc, pos, code, ns);
  if (multiple) {
    compiler.Multiple(inBraces);
  } else {
    compiler.Single();
  }
  if (!state.GetCurrentContext()->_checkOnly) state.ShowError();

  while (code.Size() > 0 && code[code.Size() - 1]->IsNewExpression()) code.Delete(code.Size() - 1);
  code.Realloc(code.Size());

  // Must be reached on every path, or later work would run in this compile's namespace; keep early
  // returns out of the lines above.
  state.SetCurrentNamespace(previous);
}

// Compiles a statement list in an evaluation context of its own, with a new
// variable space under the current one. True when it compiled.
bool CompileInOwnContext(GameState &state, const SourceDoc &doc, SourceDocPos &pos,
                         GameInstructionList &code, bool inBraces, GameDataNamespace *ns) {
  GameVarSpace vars(state.GetContextVariables(), false);
  state.BeginContext(&vars);
  state.CompileMultiple(doc, pos, code, inBraces, ns);
  // Read before EndContext, while the context that holds this compile's error is still the current
  // one.
  bool ok = state.GetError() == EvalOK;
  state.EndContext();
  return ok;
}

} // namespace

void GameState::CompileSingle(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &code,
                              GameDataNamespace *ns) {
  Compile(*this, doc, pos, code, ns, false, false);
}

// Runs in the caller's context, unlike CreateCodeFromText, so the outcome is read from GetError
// afterwards.
void GameState::CompileText(const RString &text, GameInstructionList &code, GameDataNamespace *ns) {
  SourceDoc doc(RString(), text);
  SourceDocPos pos(doc);
  CompileMultiple(doc, pos, code, false, ns);
}

// With inBraces the cursor must already be past the opening brace; on success it ends after the
// closing one.
void GameState::CompileMultiple(const SourceDoc &doc, SourceDocPos &pos,
                                GameInstructionList &code, bool inBraces,
                                GameDataNamespace *ns) {
  Compile(*this, doc, pos, code, ns, true, inBraces);
}

// The result is never null, and it keeps its text even when the compile failed.
Ref<GameDataCode> CreateCodeFromText(GameState &state, const RString &text, GameDataNamespace *ns) {
  Ref<GameDataCode> code = new GameDataCode;
  code->_value._string = text;
  SourceDoc doc(RString(), text);
  SourceDocPos pos(doc);
  code->_value._compiled = CompileInOwnContext(state, doc, pos, code->_value._instructions, false, ns);
  // A failed compile leaves the instructions made before the error; they are dropped so that half
  // a script is not kept.
  if (!code->_value._compiled) code->_value._instructions.Clear();
  return code;
}

Ref<GameDataCode> CreateCodeFromBlock(GameState &state, const SourceDoc &doc, SourceDocPos &pos,
                                      GameDataNamespace *ns, CodeBlockResult &result) {
  Ref<GameDataCode> code = new GameDataCode;
  // A separate cursor finds the closing brace first. This yields the block's text and a place to
  // go on from if the compile stops midway.
  SourceDocPos blockEnd = pos;
  RString text;
  if (!blockEnd.ReadBlock(text)) {
    state.SetErrorAt(pos, EvalCloseBraces);
    result = CodeBlockResult::Unclosed;
    return code;
  }
  code->_value._string = text;
  SourceDocPos inner = pos;
  if (CompileInOwnContext(state, doc, inner, code->_value._instructions, true, ns)) {
    code->_value._compiled = true;
    pos = inner;
    result = CodeBlockResult::Compiled;
  } else {
    code->_value._instructions.Clear();
    // The inner cursor stopped at the error, somewhere inside the block, so the position found by
    // ReadBlock is used instead.
    pos = blockEnd;
    result = CodeBlockResult::Failed;
  }
  return code;
}
