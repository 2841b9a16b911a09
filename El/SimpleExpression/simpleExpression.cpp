/*
 * Turns expression text into a flat postfix program and runs that program on a stack of floats.
 * Compile evaluates the text in a script state of its own, where each input name is bound to an
 * expression value. Operators touching such a value do no arithmetic; they join their operands'
 * instructions and append their own. Compile keeps the resulting list, and Evaluate replays it
 * against an array of inputs without parsing again. The inputs given to Evaluate must be in the
 * order of the names given to Compile.
 */
#include "El/SimpleExpression/simpleExpression.hpp"

#include <cmath>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/appInit.hpp"

namespace {

GameData *CreateExpression(ParamArchive *) { return new GameDataExpression; }

constexpr const char *Category = "Simple expression";
constexpr const char *ExtendDescription = "Extend expression";
constexpr const char *RandomGenDescription =
    "Create expression which will generate random number from interval &lt;0, multiplier)";

// The cast is unchecked, so the value must already be known to be a GameExpression, either from
// the operand type in the command's row or from a GetType test as in Compile.
const GameDataExpression *AsExpression(const GameValue &value) {
  return static_cast<const GameDataExpression *>(value.GetData());
}

// Copies instruction by instruction and leaves the operand as it was, because the same value can
// occur several times in one text, as in "a * a".
void Append(GameDataExpression *to, const GameValue &expression) {
  const ExpressionInstructions &code = AsExpression(expression)->_instructions;
  for (int i = 0; i < code.Size(); i++) to->_instructions.Add(code[i]);
}

// The three overloads of each binary operator.
template <ExpressionInstruction::Operation Op>
GameValue ExprExpr(GameState *, const GameValue &left, const GameValue &right) {
  GameDataExpression *result = new GameDataExpression;
  Append(result, left);
  Append(result, right);
  // The operator goes after both operands, so each has left one value on the stack by the time it
  // runs. For inputs a and b, "a - b" becomes input 0, input 1, Subtract.
  result->_instructions.Add(ExpressionInstruction::Op(Op));
  return GameValue(result);
}

// The number is fixed into the program as a constant: "x * 2" becomes the code of x, then 2, then
// Multiply.
template <ExpressionInstruction::Operation Op>
GameValue ExprScalar(GameState *, const GameValue &left, const GameValue &right) {
  GameDataExpression *result = new GameDataExpression;
  Append(result, left);
  result->_instructions.Add(ExpressionInstruction::Constant(right.GetScalar()));
  result->_instructions.Add(ExpressionInstruction::Op(Op));
  return GameValue(result);
}

// The constant must come before the expression's code, since Evaluate pops the right operand
// first. "10 - x" with x = 4 stacks 10, 4 and gives 6; the other order would give -6.
template <ExpressionInstruction::Operation Op>
GameValue ScalarExpr(GameState *, const GameValue &left, const GameValue &right) {
  GameDataExpression *result = new GameDataExpression;
  result->_instructions.Add(ExpressionInstruction::Constant(left.GetScalar()));
  Append(result, right);
  result->_instructions.Add(ExpressionInstruction::Op(Op));
  return GameValue(result);
}

// The operator row only promises an array on the right, so its length and element types are
// checked here. Both checks come before the allocation, which leaves nothing to release on the
// error paths.
GameValue ExprFactor(GameState *state, const GameValue &left, const GameValue &right) {
  const GameArrayType &bounds = right.GetArray();
  if (bounds.Size() != 2) {
    state->SetError(EvalDim, bounds.Size(), 2);
    return GameValue();
  }
  for (int i = 0; i < 2; i++) {
    if (bounds[i].GetType() != GameScalar) {
      state->TypeError(GameScalar, bounds[i].GetType());
      return GameValue();
    }
  }
  GameDataExpression *result = new GameDataExpression;
  Append(result, left);
  // The bounds are stacked above the operand in array order, so Factor pops the second bound
  // first.
  result->_instructions.Add(ExpressionInstruction::Constant(bounds[0].GetScalar()));
  result->_instructions.Add(ExpressionInstruction::Constant(bounds[1].GetScalar()));
  result->_instructions.Add(ExpressionInstruction::Op(ExpressionInstruction::Factor));
  return GameValue(result);
}

// Unary plus adds no instruction, so the operand itself can serve as the result.
GameValue ExprPlus(GameState *, const GameValue &operand) { return operand; }

GameValue ExprNegate(GameState *, const GameValue &operand) {
  GameDataExpression *result = new GameDataExpression;
  Append(result, operand);
  result->_instructions.Add(ExpressionInstruction::Op(ExpressionInstruction::Negate));
  return GameValue(result);
}

// Produces an expression even though the operand is a plain number. The random draw therefore
// happens in each Evaluate, not once while compiling.
GameValue ScalarRandomGen(GameState *, const GameValue &operand) {
  GameDataExpression *result = new GameDataExpression;
  result->_instructions.Add(ExpressionInstruction::Constant(operand.GetScalar()));
  result->_instructions.Add(ExpressionInstruction::Op(ExpressionInstruction::RandomScale));
  return GameValue(result);
}

GameValue ExprRandomGen(GameState *, const GameValue &operand) {
  GameDataExpression *result = new GameDataExpression;
  Append(result, operand);
  result->_instructions.Add(ExpressionInstruction::Op(ExpressionInstruction::RandomScale));
  return GameValue(result);
}

UnaryCommandRow Unary(const char *name, UnaryFunction function, const GameType &argType,
                      const char *operandName, const char *description, const char *example) {
  return MakeUnaryCommandRow(GameExpression, name, function, argType, operandName, description,
                             example, "", "", "", Category);
}

BinaryCommandRow Binary(const char *name, int32_t priority, BinaryFunction function,
                        const GameType &left, const GameType &right, const char *leftName,
                        const char *rightName) {
  return MakeBinaryCommandRow(GameExpression, name, priority, function, left, right, leftName,
                              rightName, ExtendDescription, "", "", "", "", Category);
}

// Covers the pairs with at least one expression. Two plain numbers match none of these rows, so
// such a subterm does not become instructions here.
template <ExpressionInstruction::Operation Op>
void AddOperatorRows(GameState &state, const char *name, int32_t priority) {
  state.NewOperator(Binary(name, priority, ExprExpr<Op>, GameExpression, GameExpression, "expr1",
                           "expr2"));
  state.NewOperator(Binary(name, priority, ExprScalar<Op>, GameExpression, GameScalar, "expr",
                           "val"));
  state.NewOperator(Binary(name, priority, ScalarExpr<Op>, GameScalar, GameExpression, "val",
                           "expr"));
}

// The expression-building commands: extending, random scaling, and the
// arithmetic of expressions with expressions and numbers.
void AddExpressionCommands(GameState &state) {
  state.NewFunction(Unary("+", ExprPlus, GameExpression, "expr", ExtendDescription, "+daylight"));
  state.NewFunction(Unary("-", ExprNegate, GameExpression, "expr", ExtendDescription, "-daylight"));
  state.NewFunction(Unary("randomGen", ScalarRandomGen, GameScalar, "multiplier",
                          RandomGenDescription, "randomGen 5"));
  state.NewFunction(Unary("randomGen", ExprRandomGen, GameExpression, "multiplier",
                          RandomGenDescription, "randomGen daylight"));

  // Multiplication and division bind tighter than the operators at 6, and factor at 4 is looser
  // than both: "a + b factor [0, 1]" applies factor to the sum.
  AddOperatorRows<ExpressionInstruction::Divide>(state, "/", 7);
  AddOperatorRows<ExpressionInstruction::Multiply>(state, "*", 7);
  AddOperatorRows<ExpressionInstruction::Add>(state, "+", 6);
  AddOperatorRows<ExpressionInstruction::Subtract>(state, "-", 6);
  AddOperatorRows<ExpressionInstruction::Min>(state, "min", 6);
  AddOperatorRows<ExpressionInstruction::Max>(state, "max", 6);
  state.NewOperator(
      Binary("factor", 4, ExprFactor, GameExpression, GameArray, "expr", "val"));
}

// Constant-initialized, so it already reads false if the registration runs during static
// initialization.
bool GSimpleExpressionsRegistered = false;

AppInitRegistration GRegisterSimpleExpressions(2, &RegisterSimpleExpressions);

} // namespace

GameTypeType GExpressionTypeRecord = {
    RStringB("EXPRESSION"), &CreateExpression, RString("Expression"), RString("Expression"),
    RString("Compiled simple expression."),   RString(Category)};
// constinit makes this pointer valid before any dynamic initializer runs, even though the strings
// in the record it points to are built later.
constinit const GameType GameExpression{&GExpressionTypeRecord};

LSError GameDataExpression::Serialize(ParamArchive &) {
  LogReportLine("Not implemented");
  return LSOK;
}

GameData *GameDataExpression::Clone() const {
  GameDataExpression *copy = new GameDataExpression;
  copy->_instructions = _instructions;
  return copy;
}

// Adds half the capacity, but at least one slot so that a tiny capacity still grows: a full 16
// becomes 24, a full 1 becomes 2.
void ExpressionEvalContext::Grow() {
  int grow = _capacity / 2;
  if (grow < 1) grow = 1;
  int capacity = _size + grow;
  float *data = new float[capacity];
  for (int i = 0; i < _size; i++) data[i] = _data[i];
  // _local is storage inside the context and must not be deleted; only a buffer made by an earlier
  // Grow came from new[].
  if (_data != _local) delete[] _data;
  _data = data;
  _capacity = capacity;
}

// Built on the first call, with the commands added before anyone gets the reference.
// AddExpressionCommands takes the state as a parameter and must not call back here, because
// re-entering the initialization of a static is undefined behaviour.
GameState &SimpleExpressionState() {
  static GameState &state = []() -> GameState & {
    static GameState made;
    AddExpressionCommands(made);
    return made;
  }();
  return state;
}

void RegisterSimpleExpressions() {
  if (GSimpleExpressionsRegistered) return;
  GSimpleExpressionsRegistered = true;
  AddGlobalGameStateType(&GExpressionTypeRecord);
}

// ---- ExpressionCode ----------------------------------------------------------

bool ExpressionCode::Compile(RString expression, const RString *names, int count) {
  GameState &state = SimpleExpressionState();
  GameValue result;
  {
    // The temporaries live for this call only; the namespace holds a
    // reference to itself, so it lives on this frame.
    GameDataNamespace globals(nullptr, RString(), false);
    GameVarSpace vars;
    state.BeginContext(&vars);
    for (int i = 0; i < count; i++) {
      const char *name = names ? names[i].Data() : "";
      // The index i ties the name to inputs[i] of Evaluate. With names a and b, "a * 2 + b"
      // compiles to input 0, 2, Multiply, input 1, Add; inputs 3 and 4 then stack 3, 2, reduce to
      // 6, stack 4 and end at 10.
      state.VarSetLocal(name, GameValue(new GameDataExpression(i)), true, true);
    }
    EvaluationFlags flags;
    flags.localOnly = false;
    flags.undefinedIsNil = false;
    result = state.Evaluate(expression.Data(), &flags, &globals);
    // The state was given the address of vars, so the context has to end before vars goes out of
    // scope.
    state.EndContext();
  }

  // Reset ahead of every return below, so a failed compile keeps no input requirements from an
  // earlier expression.
  _inputsUsed.Clear();
  _neededInputs = 0;

  if (!result.GetData() || result.IsNil()) {
    _code.Clear();
    return false;
  }
  if (result.GetType() == GameExpression) {
    _code = AsExpression(result)->_instructions;
    // Starting at -1 makes _neededInputs 0 when no input is used. The count follows the highest
    // index, not the number of distinct inputs: an expression using just input 2 lists {2} but
    // needs 3, since Evaluate indexes the caller's full array.
    int highest = -1;
    for (int i = 0; i < _code.Size(); i++) {
      if (_code[i]._operation != ExpressionInstruction::PushInput) continue;
      int32_t index = _code[i]._index;
      bool listed = false;
      for (int j = 0; j < _inputsUsed.Size(); j++) {
        if (_inputsUsed[j] == index) {
          listed = true;
          break;
        }
      }
      if (!listed) _inputsUsed.Add(index);
      if (index > highest) highest = index;
    }
    _neededInputs = highest + 1;
    return true;
  }
  // Text that uses no expression value, such as "2 * 3", has already been computed by the state
  // and is stored as the single constant 6.
  if (result.GetType() == GameScalar) {
    _code.Clear();
    _code.Add(ExpressionInstruction::Constant(result.GetScalar()));
    return true;
  }
  _code.Clear();
  return false;
}

void ExpressionCode::SetConstant(float value) {
  _code.Clear();
  _code.Add(ExpressionInstruction::Constant(value));
}

// Fails on too few inputs, on a stack that does not end with exactly one value, and on a
// non-finite result. The first two leave result at 0; the last still stores the infinity or NaN in
// it.
bool ExpressionCode::Evaluate(float &result, const float *inputs, int count) const {
  result = 0;
  // This one check keeps every inputs[_index] read below within bounds, so the loop does not
  // repeat it.
  if (count < _neededInputs) return false;
  ExpressionEvalContext context(inputs, count);
  const ExpressionInstruction *code = _code.Data();
  for (int i = 0, n = _code.Size(); i < n; i++) {
    const ExpressionInstruction &instruction = code[i];
    switch (instruction._operation) {
    case ExpressionInstruction::PushInput:
      context.Push(inputs[instruction._index]);
      break;
    case ExpressionInstruction::PushConstant:
      context.Push(instruction._value);
      break;
    case ExpressionInstruction::Negate:
      context.Top() = -context.Top();
      break;
    case ExpressionInstruction::RandomScale:
      context.Top() = context.Top() * GRandGen.NextFloat();
      break;
    case ExpressionInstruction::Multiply: {
      // The right operand is on top. Popping it leaves the left one as Top, which is overwritten
      // in place, so each binary operator shrinks the stack by one.
      float r = context.Pop();
      context.Top() = context.Top() * r;
      break;
    }
    case ExpressionInstruction::Divide: {
      float r = context.Pop();
      // A zero divisor does not stop the run. Only the final value is tested for being finite, so
      // 1 / (1 / 0) passes through infinity and still succeeds with 0.
      context.Top() = context.Top() / r;
      break;
    }
    case ExpressionInstruction::Add: {
      float r = context.Pop();
      context.Top() = context.Top() + r;
      break;
    }
    case ExpressionInstruction::Subtract: {
      float r = context.Pop();
      context.Top() = context.Top() - r;
      break;
    }
    case ExpressionInstruction::Min: {
      float r = context.Pop();
      float l = context.Top();
      // Comparisons with NaN are false, so a NaN on either side selects r: a NaN on the left is
      // dropped, one on the right is kept. Max behaves the same way.
      context.Top() = (r > l) ? l : r;
      break;
    }
    case ExpressionInstruction::Max: {
      float r = context.Pop();
      float l = context.Top();
      context.Top() = (r < l) ? l : r;
      break;
    }
    case ExpressionInstruction::Factor: {
      float b = context.Pop();
      float a = context.Pop();
      float x = context.Top();
      float value;
      // Ascending bounds give a ramp from 0 at a to 1 at b, clamped outside: x = 15 with [10, 20]
      // gives 5 * (1 / 10) = 0.5.
      if (b > a) {
        if (x < a) value = 0;
        else if (x > b) value = 1;
        else value = (x - a) * (1 / (b - a));
      } else {
        // Descending bounds mirror the ramp, with b now the lower end: x = 12 with [20, 10] gives
        // 1 - 2 * (1 / 10) = 0.8.
        if (x < b) value = 1;
        else if (x > a) value = 0;
        else value = 1 - (x - b) * (1 / (a - b));
      }
      context.Top() = value;
      break;
    }
    }
  }
  // An empty program, as left by a failed Compile, ends with no value on the stack and is rejected
  // here.
  if (context.Size() != 1) return false;
  result = context.Pop();
  return std::isfinite(result);
}
