#pragma once
// Simple expressions: numeric formulas of configuration values over a few
// named inputs ("speed * 0.5 + daylight", "distance factor [10, 100]").
//
// A formula is compiled once by evaluating its text in a second script
// evaluator (SimpleExpressionState) in which every input name is a read-only
// local variable holding an EXPRESSION placeholder; the arithmetic commands
// have extra overloads for EXPRESSION operands that append postfix
// instructions instead of computing. Plain numbers fold through the ordinary
// operators, so constant parts of a formula become one constant. The program
// is then evaluated many times on an array of input numbers, without the
// evaluator and, while at most 32 values are on the stack, without heap
// allocation.

#include <cstdint>

#include "El/Evaluator/gameState.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// One step of a compiled program.
struct ExpressionInstruction {
  enum Operation : int32_t {
    PushInput,    // push inputs[_index]
    PushConstant, // push _value
    Negate,       // top = -top
    RandomScale,  // top = top * random in [0, 1)
    Multiply,     // pop R, pop L, push L * R
    Divide,       // pop R, pop L, push L / R
    Add,
    Subtract,
    Min,    // pop R, pop L, push (R > L) ? L : R
    Max,    // pop R, pop L, push (R < L) ? L : R
    Factor, // pop B, pop A, pop X, push the ramp 0 at A .. 1 at B
  };

  Operation _operation = PushConstant;
  union {
    int32_t _index; // PushInput
    float _value;   // PushConstant
  };

  ExpressionInstruction() : _value(0) {}
  static ExpressionInstruction Input(int32_t index) {
    ExpressionInstruction i;
    i._operation = PushInput;
    i._index = index;
    return i;
  }
  static ExpressionInstruction Constant(float value) {
    ExpressionInstruction i;
    i._operation = PushConstant;
    i._value = value;
    return i;
  }
  static ExpressionInstruction Op(Operation operation) {
    ExpressionInstruction i;
    i._operation = operation;
    i._index = 0;
    return i;
  }
};

using ExpressionInstructions = AutoArray<ExpressionInstruction>;

// The script type EXPRESSION and its constant.
extern GameTypeType GExpressionTypeRecord;
extern const GameType GameExpression;

// A script value holding the postfix code built so far.
class GameDataExpression : public GameData {
public:
  ExpressionInstructions _instructions;

  GameDataExpression() = default;
  // The placeholder of input i: one PushInput i.
  explicit GameDataExpression(int32_t input) { _instructions.Add(ExpressionInstruction::Input(input)); }

  GameType GetType() const override { return GameExpression; }
  RString GetString() const override { return RString("Simple expression code"); }
  GameData *Clone() const override;
  RString GetText() const override { return RString("Simple expression code"); }
  bool IsEqualTo(const GameData *data) const override { return data == this; }
  const char *GetTypeName() const override { return "expression"; }
  // Expressions are not saved: the data subclass stays empty.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// The stack of one evaluation: 32 values inside the object, more on the heap.
class ExpressionEvalContext {
public:
  static constexpr int LocalCapacity = 32;

  ExpressionEvalContext(const float *inputs, int count) : _inputs(inputs), _inputCount(count) {}
  ~ExpressionEvalContext() {
    if (_data != _local) delete[] _data;
  }
  ExpressionEvalContext(const ExpressionEvalContext &) = delete;
  ExpressionEvalContext &operator=(const ExpressionEvalContext &) = delete;

  void Push(float value) {
    if (_size == _capacity) Grow();
    _data[_size++] = value;
  }
  float Pop() { return _data[--_size]; }
  float &Top() { return _data[_size - 1]; }
  int Size() const { return _size; }
  bool OnHeap() const { return _data != _local; }

  const float *_inputs;
  int _inputCount;

private:
  void Grow();

  float _local[LocalCapacity];
  float *_data = _local;
  int _size = 0;
  int _capacity = LocalCapacity;
};

// A compiled simple expression; owned by the configuration object that
// compiled it and copyable as a value.
class ExpressionCode {
public:
  ExpressionInstructions _code;
  // Input indices the program reads, each once, in order of first use.
  AutoArray<int32_t> _inputsUsed;
  // Highest input index read plus 1 (0 when none).
  int32_t _neededInputs = 0;

  // Compiles the text against the input names (input i is names[i]).
  // False when the text fails to evaluate, gives nil or gives neither a
  // number nor an expression; the program is then empty.
  bool Compile(RString expression, const RString *names, int count);
  // The program becomes the one constant.
  void SetConstant(float value);
  // Runs the program on inputs[0..count). False (result 0) with fewer
  // inputs than needed or an unbalanced program; false with the result set
  // when the value is not finite.
  bool Evaluate(float &result, const float *inputs, int count) const;
  void Clear() { _code.Clear(); }
};

// The evaluator in which simple expressions compile, with the
// expression-building commands; built on first use.
GameState &SimpleExpressionState();

// The start-up step (priority 2): registers the EXPRESSION type in the
// global evaluator (when that is made, if it is not yet). Running it again
// does nothing.
void RegisterSimpleExpressions();
