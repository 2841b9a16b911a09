// The core command tables: every operator, function and constant of the
// script language with its types, priority and documentation, the
// documentation rows of the core types and the call-stack item kinds by
// name; and their registration into an evaluator.
#include <cstring>

#include "El/Evaluator/callStack.hpp"
#include "El/Evaluator/controlFlow.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/coreControlFlow.hpp"
#include "Es/Strings/crt.hpp"

// ---- building rows -------------------------------------------------------------

namespace {

// Turns compact constant spec arrays into the row objects that an evaluator takes. On first use
// Tables builds one CoreTables, whose constructor walks the command specs twice: once for rows
// that carry callable operators, once for documentation rows, with the Make functions filling the
// fields. Call-stack kinds start with a name only; TablesWithItemKinds has their create functions
// filled in through SetCallStackItemKindCreate before RegisterCoreCommands hands the tables to a
// GameState. The tables are shared by the whole program, so the order of building, filling in and
// registering has to hold.
RString Lowered(const char *name) {
  RString lower(name);
  lower.Lower();
  return lower;
}

} // namespace

// The arguments since, changed and category come last so that a caller can leave them out.
// CoreTables stops at since here and in the unary and binary versions, which relies on default
// arguments in the declarations for the other two.
NularCommandRow MakeNularCommandRow(const GameType &retType, const char *name,
                                    NularFunction function, const char *description,
                                    const char *example, const char *exampleResult,
                                    const char *since, const char *changed, const char *category) {
  NularCommandRow row;
  row._name = RString(name);
  // The row carries both spellings, made from the same name so that they cannot disagree: forEach
  // is stored as forEach and as foreach.
  row._lowerName = Lowered(name);
  // A new operator object is made for each row, even when rows share a function. The rows % and
  // mod both call Zbytek, yet have separate operators.
  row._operator = new NularOperator(function, retType);
  row._description = RString(description);
  row._example = RString(example);
  row._exampleResult = RString(exampleResult);
  // Kept as text because the tables hold values of different shapes, such as 1.75, 2 and 5501.
  // Nothing here parses or compares them.
  row._since = RString(since);
  row._changed = RString(changed);
  row._category = RString(category);
  return row;
}

// Works like the nular version with one operand added. The operand's type goes into the operator
// object, while its display name stays in the row.
UnaryCommandRow MakeUnaryCommandRow(const GameType &retType, const char *name,
                                    UnaryFunction function, const GameType &argType,
                                    const char *operandName, const char *description,
                                    const char *example, const char *exampleResult,
                                    const char *since, const char *changed, const char *category) {
  UnaryCommandRow row;
  row._name = RString(name);
  row._lowerName = Lowered(name);
  // The result type comes before the operand type. Both are GameType, so the compiler would accept
  // them swapped: count on an array must arrive here as GameScalar, then GameArray.
  row._operator = new UnaryOperator(function, retType, argType);
  row._operandName = RString(operandName);
  row._description = RString(description);
  row._example = RString(example);
  row._exampleResult = RString(exampleResult);
  row._since = RString(since);
  row._changed = RString(changed);
  row._category = RString(category);
  return row;
}

// Builds one overload of a binary operator. Rows with the same name are told apart by their
// operand types, so + has three rows: numbers, strings and arrays.
BinaryCommandRow MakeBinaryCommandRow(const GameType &retType, const char *name, int32_t priority,
                                      BinaryFunction function, const GameType &leftType,
                                      const GameType &rightType, const char *leftName,
                                      const char *rightName, const char *description,
                                      const char *example, const char *exampleResult,
                                      const char *since, const char *changed,
                                      const char *category) {
  BinaryCommandRow row;
  row._name = RString(name);
  row._lowerName = Lowered(name);
  // The callable row keeps the number itself. The documentation row of the same command stores the
  // text from GetPriorityClassName instead.
  row._priority = priority;
  // The order is result, left, right, whereas BinarySpec lists left, right, result. For select
  // with an index this is GameAny, GameArray, GameScalar.
  row._operator = new BinaryOperator(function, retType, leftType, rightType);
  row._leftName = RString(leftName);
  row._rightName = RString(rightName);
  row._description = RString(description);
  row._example = RString(example);
  row._exampleResult = RString(exampleResult);
  row._since = RString(since);
  row._changed = RString(changed);
  row._category = RString(category);
  return row;
}

// Fills a row that only describes a command: it has no operator object, and names the C++ function
// as text. One layout serves the three kinds of command, so a caller passes a default GameType for
// an operand that does not exist.
CommandDocRow MakeCommandDocRow(const GameType &retType, const char *name, const char *priorityName,
                                const char *implementationName, const GameType &leftType,
                                const GameType &rightType, const char *leftName,
                                const char *rightName, const char *description,
                                const char *example, const char *exampleResult, const char *since,
                                const char *changed, const char *category) {
  CommandDocRow row;
  row._retType = retType;
  row._name = RString(name);
  // Text rather than a number, so a row for + holds soucet and not 6.
  row._priorityName = RString(priorityName);
  row._implementationName = RString(implementationName);
  row._leftType = leftType;
  row._rightType = rightType;
  row._leftName = RString(leftName);
  row._rightName = RString(rightName);
  row._description = RString(description);
  row._example = RString(example);
  row._exampleResult = RString(exampleResult);
  row._since = RString(since);
  row._changed = RString(changed);
  row._category = RString(category);
  return row;
}

// The type may be a union, as for the row String or Code, so an entry describes a documented
// notion and not necessarily one basic type.
ScriptTypeEntry MakeScriptTypeEntry(const GameType &type, const char *readableName,
                                    const char *description, const char *category) {
  ScriptTypeEntry entry;
  entry._type = type;
  entry._readableName = RString(readableName);
  entry._description = RString(description);
  entry._category = RString(category);
  return entry;
}

// Maps the priority number of a binary row to its documentation name. A name covers a whole level:
// soucet stands for +, -, min and max, soucin for *, /, %, mod and atan2. The BinarySpecs rows use
// just the numbers listed here; a row with a new number needs a case, or its documentation shows
// an empty name.
const char *GetPriorityClassName(int32_t priority) {
  switch (priority) {
  case 1: return "logicOr";
  case 2: return "logicAnd";
  case 3: return "compare";
  case 4: return "function";
  // Used by else alone. One level above then, it lets else join both code blocks into an array
  // first, so that in "if (a>b) then {c=0} else {c=1}" the command then receives that array and
  // the ArrayThen row applies.
  case 5: return "functionFirst";
  case 6: return "soucet";
  case 7: return "soucin";
  // There is no case for 8, which falls to the default like a number out of range.
  case 9: return "mocnina";
  default: return "";
  }
}

// ---- table contents ------------------------------------------------------------

namespace {

// Which type a column names; sets are formed when the tables are built.
enum TypeId {
  // Plain ids let the spec arrays stay simple constant data, without GameType objects in them. A
  // new id needs a case in TypeOf as well.
  TScalar, TBool, TArray, TString, TNothing, TAny, TNamespace, TIf, TWhile, TFor, TSwitch,
  TException, TWith, TCode, TStringOrArray, TCodeOrString, TScalarOrNothing
};

// Called while CoreTables is being built, once for each type column of a row. It turns the id into
// the real GameType, so the rest of the program does not meet TypeId.
GameType TypeOf(TypeId id) {
  switch (id) {
  case TScalar: return GameScalar;
  case TBool: return GameBool;
  case TArray: return GameArray;
  case TString: return GameString;
  case TNothing: return GameNothing;
  case TAny: return GameAny;
  case TNamespace: return GameNamespace;
  case TIf: return GameIf;
  case TWhile: return GameWhile;
  case TFor: return GameFor;
  case TSwitch: return GameSwitch;
  case TException: return GameException;
  case TWith: return GameWith;
  case TCode: return GameCode;
  // The bar forms a set that accepts either type. The command private uses it to take one name or
  // an array of names with a single row.
  case TStringOrArray: return GameString | GameArray;
  // Lets isNil take a variable name or a piece of code through one row and one function.
  case TCodeOrString: return GameCode | GameString;
  // No command row uses this id; it serves the Number or Nothing entry of the type documentation.
  case TScalarOrNothing: return GameScalar | GameNothing;
  }
  // Reached only by an id that has no case above. The result is then the same default GameType
  // that the documentation rows use for a missing operand.
  return GameType();
}

// One source line of the binary table. The rows are filled by position, so the order of the fields
// here is part of the table format: moving a field means moving the column in each row. Several
// neighbours share a type, and a swap among those would still compile.
struct BinarySpec {
  const char *name;
  // Order as written in a script, left operand, right operand, then result. The Make functions
  // take the result first, and CoreTables does the reordering.
  TypeId left, right, result;
  // Must be one of the numbers known to GetPriorityClassName for the documentation to show a name.
  int32_t priority;
  const char *leftName, *rightName;
  const char *since;
  // This field and the next are filled together by one use of IMPL, so they have to stay next to
  // each other and in this order.
  BinaryFunction function;
  const char *implementation;
  const char *description, *example, *exampleResult;
};

// Has no priority column, unlike the binary spec, and one operand. The operand is the one written
// after the command name, as in "sin 30".
struct UnarySpec {
  const char *name;
  // Operand first, then result, so {"finite", TScalar, TBool, ...} takes a number and gives a
  // boolean.
  TypeId operand, result;
  const char *operandName;
  const char *since;
  UnaryFunction function;
  const char *implementation;
  const char *description, *example, *exampleResult;
};

// For commands written without an operand, such as pi or nil. The function gets just the evaluator
// state, so the result type is the one type column.
struct NularSpec {
  const char *name;
  TypeId result;
  const char *since;
  NularFunction function;
  const char *implementation;
  const char *description, *example, *exampleResult;
};

// Expands to two initializers, the function and its name as text: IMPL(Podil) becomes Podil,
// "Podil". The documented name therefore follows the function when it is renamed. The macro is
// needed only by the three command tables and is undefined after them.
#define IMPL(f) f, #f

// The array size has to equal the number of rows. Extra rows do not compile, but missing ones
// leave entries at the end with a null name and function, and the constructor of CoreTables would
// still process them. Rows with one name and different operand types are overloads: do appears for
// while, with, for and switch. Table order is kept in the built rows and in the documentation.
const BinarySpec BinarySpecs[CoreBinaryOperatorCount] = {
    {"^", TScalar, TScalar, TScalar, 9, "a", "b", "", IMPL(Na), "a raised to the power of b", "count ^ 2", ""},
    {"*", TScalar, TScalar, TScalar, 7, "a", "b", "", IMPL(Soucin), "a multiplied by b", "iTime * 60", ""},
    {"/", TScalar, TScalar, TScalar, 7, "a", "b", "", IMPL(Podil), "a divided by b", "enemyCount / 4", ""},
    {"%", TScalar, TScalar, TScalar, 7, "a", "b", "", IMPL(Zbytek),
     "The remainder of a divided by b. Note that the remainder is calculated in the real domain.",
     "4.5 % 3", "1.5"},
    {"mod", TScalar, TScalar, TScalar, 7, "a", "b", "", IMPL(Zbytek),
     "The remainder of a divided by b. Note that the remainer is calculated in the real domain.",
     "3 mod 2", "1"},
    {"atan2", TScalar, TScalar, TScalar, 7, "x", "y", "", IMPL(Atan2),
     "Returns the arctangens of x/y. The returned value is in degrees, in the range from -180 to "
     "+180, using the signs of both parameters to determine the quadrant of the returned value.",
     "5 atan2 3", "59.0362"},
    {"+", TScalar, TScalar, TScalar, 6, "a", "b", "", IMPL(Soucet), "a plus b", "counter + 1", ""},
    {"-", TScalar, TScalar, TScalar, 6, "a", "b", "", IMPL(Rozdil), "a minus b", "enemyCount - 1", ""},
    {">=", TScalar, TScalar, TBool, 3, "a", "b", "", IMPL(CmpGE), "a greater or equal than b", "counter >= 10", ""},
    {"<=", TScalar, TScalar, TBool, 3, "a", "b", "", IMPL(CmpLE), "a lesser or equal than b", "counter <= 10", ""},
    {">", TScalar, TScalar, TBool, 3, "a", "b", "", IMPL(CmpG), "a greater than b", "counter > 4", ""},
    {"<", TScalar, TScalar, TBool, 3, "a", "b", "", IMPL(CmpL), "a lesser than b", "counter < 4", ""},
    {"==", TScalar, TScalar, TBool, 3, "a", "b", "", IMPL(CmpE), "a equal to b", "counter == 4", ""},
    {"!=", TScalar, TScalar, TBool, 3, "a", "b", "", IMPL(CmpNE), "a not equal to b", "counter != 4", ""},
    {"==", TString, TString, TBool, 3, "a", "b", "", IMPL(StrCmpE), "a equal to b (case insensitive)",
     "nameOfPlayer == \"John Doe\"", ""},
    {"!=", TString, TString, TBool, 3, "a", "b", "", IMPL(StrCmpNE), "a not equal to b (case insensitive)",
     "nameOfPlayer != \"John Doe\"", ""},
    {"+", TString, TString, TString, 6, "stringA", "stringB", "", IMPL(StrAdd),
     "stringB is added to stringA.", "\"I\" + \" am\" + \" blind\"", "\"I am blind\""},
    {"+", TArray, TArray, TArray, 6, "arrayA", "arrayB", "", IMPL(ListAdd),
     "arrayB is added to the end of arrayA.", "[0, 1, 2] + [1, 2, 3]", "[0, 1, 2, 1, 2, 3]"},
    {"-", TArray, TArray, TArray, 6, "arrayA", "arrayB", "", IMPL(ListSub),
     "All elements in arrayB are removed from arrayA.", "[0, 1, 2, 4, 0, 1, 2, 3, 4, 5] - [1, 2, 3]",
     "[0, 4, 0, 4, 5]"},
    {"&&", TBool, TBool, TBool, 2, "a", "b", "", IMPL(BoolAnd), "a and b", "alive && fit", ""},
    {"and", TBool, TBool, TBool, 2, "a", "b", "", IMPL(BoolAnd), "a and b", "alive and fit", ""},
    {"||", TBool, TBool, TBool, 1, "a", "b", "", IMPL(BoolOr), "a or b", "alive || fit", ""},
    {"or", TBool, TBool, TBool, 1, "a", "b", "", IMPL(BoolOr), "a or b", "alive or fit", ""},
    {"select", TArray, TScalar, TAny, 4, "array", "index", "", IMPL(ListSelect),
     "Selects an element at the given index of the array. The first element has the index 0.",
     "[1, 2, 3] select 1", "2"},
    {"select", TArray, TBool, TAny, 4, "array", "index", "", IMPL(ListSelect),
     "If the index is false, this selects the first element of the array. If it is true, it "
     "selects the second one.",
     "", ""},
    {"set", TArray, TArray, TNothing, 4, "array", "element", "1.75", IMPL(ListSet),
     "Changes an element of the given array. If the element does not exist, index+1 is called "
     "to create it.",
     "array set [0, \"Hello\"]", ""},
    {"resize", TArray, TScalar, TNothing, 4, "array", "count", "1.75", IMPL(ListResize),
     "Changes the array size. This command can be used to add elements to or remove elements "
     "from the end of the array.",
     "array resize 2", ""},
    {"count", TCode, TArray, TScalar, 4, "condition", "array", "", IMPL(ListCountCond),
     "Counts the elements in the array for which the given condition is true.\r\n"
     "It is calculated as follows:\r\n"
     "Set the count to 0.\r\n"
     "For each element of the array, assign the element as _x and evaluate the condition "
     "expression.\r\n"
     "If true, increase the count.",
     "\"_x > 2\" count [0, 1, 1, 2, 3, 3]", "2"},
    {"forEach", TCode, TArray, TNothing, 4, "command", "array", "", IMPL(ListForEach),
     "Executes the given command for each element of the array.\r\n"
     "It is executed as follows:\r\n"
     "For each element of the array, assign the element as _x and execute the command.",
     "{_x setdammage 1} forEach units group player", ""},
    {"in", TAny, TArray, TBool, 4, "x", "array", "", IMPL(ListIsIn), "Checks whether x is equal to any element in the array.",
     "1 in [0, 1, 2]", "true"},
    {"find", TArray, TAny, TScalar, 4, "array", "x", "2.92", IMPL(ListFind),
     "Returns the position of the first array element that matches x, returns -1 if not found.",
     "[0, 1, 2] find 1", "1"},
    {"then", TIf, TCode, TAny, 4, "if", "codeToExecute", "1.85", IMPL(StringThen),
     "The first or second element of the array is executed depending on the result of the if "
     "condition. The result of the executed expression is returned as the result of this command.",
     "if (a>b) then {c=0}", ""},
    {"then", TIf, TArray, TAny, 4, "if", "else", "1.85", IMPL(ArrayThen),
     "Executes the first code when the if condition is true, else the second one.",
     "if (a>b) then [{c=0},{c=1}]", ""},
    {"else", TCode, TCode, TArray, 5, "ifCode", "elseCode", "1.85", IMPL(StringElse),
     "Executes the else code when the if condition is false.", "if (a>b) then {c=0} else {c=1}", ""},
    {"do", TWhile, TCode, TNothing, 4, "while", "code", "1.85", IMPL(StringRepeat),
     "Repeats the code while the condition is true. Note: the maximum repeat count for the loop "
     "is 10000. If the condition is still true after the loop was repeated 10000 times, the loop "
     "will be terminated and an error message is shown.",
     "while \"a>b\" do {a=a+1}", ""},
    {"do", TWith, TCode, TNothing, 4, "with", "code", "5501", IMPL(NamespaceDo),
     "Executes the code inside the given namespace.", "with missionNamespace do {global=global+1}", ""},
    {"exitWith", TIf, TCode, TAny, 4, "if", "code", "2", IMPL(exitWith),
     "When the condition is true, executes the code and exits the current scope with its "
     "result.",
     "if (_x>5) exitWith {echo \"_x is too big\";_x}", ""},
    {"call", TAny, TCode, TAny, 4, "pars", "body", "1.85", IMPL(StringCall),
     "Executes the function body. Argument pars is passed as _this.",
     "[1,2] call {(_this select 0)+(_this select 1)}", "3"},
    {"from", TFor, TScalar, TFor, 4, "for \"_var\"", "b", "", IMPL(forFrom),
     "Continues the sequence 'for \"_var\" from a to b step c do code'. Sets the start value.",
     "for \"_x\" from 10 to 20 do {..code..}", ""},
    {"to", TFor, TScalar, TFor, 4, "for \"_var\" from a", "b", "", IMPL(forTo),
     "Continues the sequence 'for \"_var\" from a to b step c do code'. Sets the end value.",
     "for \"_x\" from 10 to 20 do {..code..}", ""},
    {"step", TFor, TScalar, TFor, 4, "for /.../", "step", "", IMPL(forStep),
     "Optionaly can set step. If you want to count down, step must be specified, and set "
     "negative. Default value is 1.",
     "for \"_x\" from 20 to 10 step -2 do {..code..}", ""},
    {"do", TFor, TCode, TAny, 4, "forCommand", "code", "", IMPL(forDo),
     "Ends a for command and starts the loop.", "for \"_x\" from 10 to 20 do {..code..}", ""},
    {":", TSwitch, TCode, TNothing, 4, "a", "b", "", IMPL(switchColon), "see switch", "", ""},
    {"do", TSwitch, TCode, TAny, 4, "switch", "block", "", IMPL(switchFormDo),
     "Executes the switch block.", "switch (_a) do {case 1: {...}; default {...}}", ""},
    {"catch", TException, TCode, TAny, 4, "try-Block", "code", "", IMPL(catchCommand),
     "Processes the code when an exception is thrown in the try block. The exception thrown is "
     "stored in the _exception variable.",
     "try {throw \"invalid argument\"} catch {hint str _exception}", ""},
    {"min", TScalar, TScalar, TScalar, 6, "a", "b", "", IMPL(ValMin), "The smaller of a and b.", "3 min 2", "2"},
    {"max", TScalar, TScalar, TScalar, 6, "a", "b", "", IMPL(ValMax), "The greater of a and b.", "3 max 2", "3"},
    {"setVariable", TNamespace, TArray, TNothing, 4, "namespace", "[name, value]", "5501",
     IMPL(NamespaceSetVariable), "Sets a variable to the given value in the namespace.",
     "missionNamespace setVariable [\"a\", 1]", ""},
    {"getVariable", TNamespace, TString, TAny, 4, "namespace", "name", "5501",
     IMPL(NamespaceGetVariable), "Returns the value of a variable in the namespace.",
     "missionNamespace getVariable \"a\"", ""},
};

// The size rule of BinarySpecs applies here too. Some names are aliases that share a function,
// such as tg and tan, atg and atan, ! and not; others, such as +, -, count and call, also exist as
// binary commands. The two rows for for choose the loop form by operand: a string names the
// variable of the from-to form, an array holds the init, condition and update code.
const UnarySpec UnarySpecs[CoreUnaryFunctionCount] = {
    {"sin", TScalar, TScalar, "x", "", IMPL(Sinus), "The sine of x, the argument is in degrees.", "sin 30", "0.5"},
    {"random", TScalar, TScalar, "x", "", IMPL(Random), "The random real value from 0 to x. (0&lt;=random&lt;1)",
     "random 1", ""},
    {"cos", TScalar, TScalar, "x", "", IMPL(Cosinus), "The cosine of x, the argument is in degrees.", "cos 60", "0.5"},
    {"tg", TScalar, TScalar, "x", "", IMPL(Tangens), "The tangens of x, the argument is in degrees.", "tg 45", "1"},
    {"tan", TScalar, TScalar, "x", "", IMPL(Tangens), "The tangens of x, the argument is in degrees.", "tan 45", "1"},
    {"asin", TScalar, TScalar, "x", "", IMPL(ASinus), "The arcsine of x, the result is in degrees.", "asin 0.5", "30"},
    {"acos", TScalar, TScalar, "x", "", IMPL(ACosinus), "The arccosine of x, the result is in degrees.", "acos 0.5", "60"},
    {"atg", TScalar, TScalar, "x", "", IMPL(ATangens), "The arctangens of x, the result is in degrees.", "atg 1", "45"},
    {"atan", TScalar, TScalar, "x", "", IMPL(ATangens), "The arctangens of x, the result is in degrees.", "atan 1", "45"},
    {"deg", TScalar, TScalar, "x", "", IMPL(Radian), "Converts x from radians to degrees.", "deg 1", "57.295"},
    {"rad", TScalar, TScalar, "x", "", IMPL(Stupne), "Converts x from degrees to radians.", "rad 180", "3.1415"},
    {"log", TScalar, TScalar, "x", "", IMPL(FLog), "The base-10 logarithm of x.", "log 10", "1"},
    {"ln", TScalar, TScalar, "x", "", IMPL(FLn), "The natural logarithm of x.", "ln 10", "2.302"},
    {"exp", TScalar, TScalar, "x", "", IMPL(Exp), "Let x be a number, then exp (x) is equal to e to the power of x (or e^x).",
     "exp 1", "2.7182"},
    {"sqrt", TScalar, TScalar, "x", "", IMPL(Odmocnina), "The square root of x.", "sqrt 9", "3"},
    {"abs", TScalar, TScalar, "x", "", IMPL(Abs), "The absolute value of x.", "abs -3", "3"},
    {"floor", TScalar, TScalar, "x", "", IMPL(Floor), "The floor value of x.", "floor 5.25", "5"},
    {"ceil", TScalar, TScalar, "x", "", IMPL(Ceil), "The ceil value of x.", "ceil 5.25", "6"},
    {"round", TScalar, TScalar, "x", "", IMPL(Round), "The round value of x.", "round -5.25", "-5"},
    {"finite", TScalar, TBool, "x", "", IMPL(Finite), "True, if number is finite (not infinite and valid number)",
     "finite 10/0", "false"},
    {"+", TScalar, TScalar, "a", "", IMPL(Plus), "unary plus: returns a", "+ 4", "4"},
    {"+", TArray, TArray, "a", "", IMPL(Plus), "unary plus: returns a copy of the array", "+ [0, 1, 2]", "[0, 1, 2]"},
    {"-", TScalar, TScalar, "a", "", IMPL(Minus), "unary minus: zero minus a", "- 4", "-4"},
    {"!", TBool, TBool, "a", "", IMPL(BoolNot), "not a", "!true", "false"},
    {"not", TBool, TBool, "a", "", IMPL(BoolNot), "not a", "not true", "false"},
    {"count", TArray, TScalar, "array", "", IMPL(ListCount), "The number of elements in the array.",
     "count [0, 0, 1, 2]", "4"},
    {"call", TCode, TAny, "code", "1.85", IMPL(StringCallNoArg), "Executes the function body.",
     "call {\"x=2\"}", ""},
    {"comment", TString, TNothing, "comment", "1.85", IMPL(StringIgnore),
     "This function does nothing. It's used to create comments.", "comment \"This is a comment.\"", ""},
    {"private", TStringOrArray, TNothing, "variable", "1.85", IMPL(StringLocal),
     "Sets a variable to the innermost scope.", "private \"_varname\"", ""},
    {"if", TBool, TIf, "condition", "1.85", IMPL(IfBool), "The first part of the if command.",
     "if (a>b) then {a=b}", ""},
    {"while", TCode, TWhile, "condition", "1.85", IMPL(WhileString),
     "Repeats the code while the condition is true. A part of the while do construct.",
     "while {a>b} do {a=a+1}", ""},
    {"with", TNamespace, TWith, "namespace", "5501", IMPL(NamespaceWith),
     "Creates the with construct that executes code inside the given namespace.",
     "with missionNamespace do {global=global+1}", ""},
    {"typeName", TAny, TString, "any", "2.00", IMPL(typeOf), "Returns the type of the argument as a string.",
     "typeName \"hello\"", "\"STRING\""},
    {"assert", TBool, TBool, "codition", "2.00", IMPL(DebuggerAssert),
     "Tests a condition and if the condition is false, halts the program.", "assert (_x>0)", ""},
    {"echo", TString, TNothing, "text", "2.00", IMPL(DebuggerEcho), "Sends the text to the debugger console.",
     "echo \"Text in debugger console\"", ""},
    {"str", TAny, TString, "any value", "2.00", IMPL(AsString), "Converts any value into a string.",
     "str(2+3)", "\"5\""},
    {"isNil", TCodeOrString, TBool, "variable", "2.00", IMPL(IsVarNull),
     "Tests whether the variable is null. The function returns true if the variable is null and "
     "false if it's not.",
     "if (isNil \"_pokus\") then {_pokus=0}", ""},
    {"supportInfo", TString, TArray, "mask", "2.00", IMPL(supportInfo),
     "Creates a list of supported operators and types. Each type has the form \"t:name\", "
     "each nular operator \"n:name\", each unary operator \"u:name type\" and each binary "
     "operator \"b:type1 name type2\". The mask has the form \"x:name\", where x is 't', 'n', "
     "'u' or 'b' (or '*' for any kind), and the name may end in the wildcard '*'.",
     "supportInfo \"b:select*\"", "[\"b:ARRAY select SCALAR\",\"b:ARRAY select BOOL\"]"},
    {"for", TString, TFor, "var", "", IMPL(createForBasic),
     "Starts the for loop 'for \"_var\" from a to b step c do code'.",
     "for \"_x\" from 1 to 10 do {debugLog _x;}", ""},
    {"for", TArray, TFor, "forspec", "", IMPL(createForC),
     "Creates a cycle, using C like syntax. The init code runs first, the loop body runs while "
     "the condition is true, and the update code runs after each pass.",
     "for [{_x=1},{_x<=10},{_x=_x+1}] do {debugLog _x;}", ""},
    {"switch", TAny, TSwitch, "exp", "", IMPL(switchForm),
     "Begins the switch form: the value is compared with each case and the code of the first "
     "matching case runs.",
     "switch (_condition) do {case 1: {hint \"1\"}; default {hint \"default\"};}", ""},
    {"case", TAny, TSwitch, "b", "", IMPL(switchCase), "see switch", "", ""},
    {"default", TCode, TNothing, "a", "", IMPL(switchDefault), "see switch", "", ""},
    {"scopeName", TString, TNothing, "name", "", IMPL(ScopeName),
     "Defines the name of the current scope. The name is visible in the debugger and used as "
     "the target of breakTo and breakOut.",
     "scopeName \"main\"", ""},
    {"breakTo", TString, TNothing, "name", "", IMPL(BreakTo),
     "Breaks the code execution to the given named scope; the code goes on after the command "
     "that opened the scope.",
     "breakTo \"main\"", ""},
    {"breakOut", TString, TNothing, "name", "", IMPL(BreakOut),
     "Breaks the code execution out of the given named scope.", "breakOut \"main\"", ""},
    {"try", TCode, TException, "code", "", IMPL(tryCommand),
     "Defines a try-catch structure. This sets up an exception handling block.\r\n"
     "<pre>try\r\n"
     "{\r\n"
     "  //block, that can throw exception\r\n"
     "}\r\n"
     "catch\r\n"
     "{\r\n"
     "  //block, that process an exception. Exception is described in _exception variable\r\n"
     "};</pre>",
     "try {throw \"invalid argument\"} catch {hint str _exception}", ""},
    {"throw", TAny, TNothing, "expression", "", IMPL(throwCommand),
     "Throws an exception. The exception is processed by the first catch block.",
     "throw \"invalid argument\"", ""},
    {"compile", TString, TCode, "expression", "2.60", IMPL(StringCompile),
     "Compiles the expression.", "_function = \"a = a + 1\"; _compiled = compile _function; call _compiled;", ""},
    {"waitUntil", TCode, TNothing, "condition", "2.60", IMPL(VMWaitUntil),
     "Suspends the execution of the script until the given condition is satisfied.",
     "_i = 0; waitUntil {_i = _i + 1; _i >= 100}", ""},
    {"parseNumber", TString, TScalar, "string", "2.92", IMPL(ParseNumber),
     "Parses the string, returning a number.", "parseNumber \"0.125\"", "0.125"},
    {"toUpper", TString, TString, "string", "5195", IMPL(StrToUpper),
     "Converts the string to upper case.", "toUpper \"Hello World\"", "\"HELLO WORLD\""},
    {"toLower", TString, TString, "string", "5195", IMPL(StrToLower),
     "Converts the string to lower case.", "toLower \"Hello World\"", "\"hello world\""},
    {"toArray", TString, TArray, "string", "5195", IMPL(StrToArray),
     "Converts the string into an array of characters.", "toArray \"AB\"", "[65, 66]"},
    {"toString", TArray, TString, "characters", "5195", IMPL(StrToString),
     "Converts an array of characters into a string.", "toString [65, 66]", "\"AB\""},
    {"scriptName", TString, TNothing, "name", "5501", IMPL(SetScriptName),
     "Assigns a user friendly name to the script this command is executed from.",
     "scriptName \"Trigger 1\"", ""},
};

// Constants are commands as well: true calls BoolTrue when it is evaluated and is not stored as a
// ready value. The number of rows must again match the declared count.
const NularSpec NularSpecs[CoreNularOperatorCount] = {
    {"nil", TAny, "", IMPL(VoidNil), "Nil value. This value can be used to undefine an existing variable.",
     "variableToDestroy = nil", ""},
    {"true", TBool, "", IMPL(BoolTrue), "Always true.", "true", "true"},
    {"false", TBool, "", IMPL(BoolFalse), "Always false.", "false", "false"},
    {"pi", TScalar, "", IMPL(ScalarPi), "pi (180 degrees converted to radians)", "pi", "3.1415"},
    {"disableSerialization", TNothing, "5501", IMPL(DisableSerialization),
     "Disable saving of script containing this command. After this, script can work with the "
     "data types which do not support serialization (UI types).",
     "", ""},
    {"halt", TNothing, "2.00", IMPL(BreakIntoDebugger), "Stops the program into a debugger.", "halt", ""},
};

#undef IMPL

// Describes a type for readers of the documentation. It has no category column, because the
// constructor of CoreTables gives these entries the same one.
struct TypeDocSpec {
  TypeId type;
  const char *readableName;
  const char *description;
};

// A type may have more than one entry. TAny is listed as Any, Anything and Any Value, so the type
// cannot serve as a unique key when looking up a description.
const TypeDocSpec TypeDocSpecs[CoreTypeDocCount] = {
    {TScalar, "Number", "A real number."},
    {TBool, "Boolean", "Boolean (<f>true</f> or <f>false</f>)."},
    {TArray, "Array", "An array of items, each may be of any type."},
    {TString, "String", "An ASCII string."},
    {TNothing, "Nothing", "Nothing - no value."},
    {TAny, "Any", "Anyhing - any value."},
    {TNamespace, "Namespace", "Namespace - set of variables."},
    {TIf, "If Type", "A helper type used in <f>if</f>..<f>then</f> constructs."},
    {TWhile, "While Type", "A helper type used in <f>while</f>..<f>do</f> constructs."},
    {TFor, "for type",
     "A helper type used in <f>for</f> constructs. This type is used in two forms of the "
     "<f>for</f> loop:\r\n"
     "for \"_var\" from a to b [step c] do {code}\r\n"
     "for [{init}, {condition}, {update}] do {code}"},
    {TSwitch, "Switch Type", "A helper type used in <f>switch</f> constructs."},
    {TException, "Exception Type", "A helper type used in <f>try</f>-<f>catch</f> constructs."},
    {TWith, "With Type", "A helper type used in <f>while</f>..<f>do</f> constructs."},
    {TAny, "Anything", "Anything, including nothing."},
    {TAny, "Any Value", "Any value."},
    {TStringOrArray, "String or Array", "<t>String</t> or <t>Array</t>."},
    {TScalarOrNothing, "Number or Nothing", "<t>Number</t> or <t>Nothing</t>."},
    {TCode, "Code", "Part of code (compiled)."},
    {TCodeOrString, "String or Code", "<t>String</t> or <t>Code</t>."},
};

// These names are the keys by which SetCallStackItemKindCreate finds a kind. The match is exact
// and case sensitive, so forBASIC here must be spelled the same by the code that supplies its
// create function. Renaming one side alone leaves the kind without that function.
const char *const CallStackItemKindNames[CallStackItemKindCount] = {
    "simple", "data",  "with",   "repeat", "arrayCount", "arrayForEach",
    "forBASIC", "forC", "switch", "try",    "exitWith",   "waitUntil",
};

// ---- the tables, built on first use ----------------------------------------------

struct CoreTables {
  // Callable rows in the order of BinarySpecs. They own the text and types they need, so the specs
  // are not read again after the build.
  AutoArray<BinaryCommandRow> binary;
  AutoArray<UnaryCommandRow> unary;
  AutoArray<NularCommandRow> nular;
  // The one table that changes after construction: its create functions arrive later through
  // SetCallStackItemKindCreate.
  AutoArray<CallStackItemKind> kinds;
  // A single list for the three kinds of command, so its size is the sum of the sizes of the
  // nular, unary and binary tables.
  AutoArray<CommandDocRow> docs;
  AutoArray<ScriptTypeEntry> typeDocs;

  // Builds the tables from constant data alone. The create functions of the kinds must not be
  // requested from here: supplying them goes through Tables, which would enter the initialisation
  // of its static object a second time while this constructor is still running.
  CoreTables() {
    for (const BinarySpec &s : BinarySpecs) {
      // Reorders the columns from spec to row. The spec {"count", TCode, TArray, TScalar, 4, ...}
      // is passed as GameScalar, "count", 4, ListCountCond, GameCode, GameArray.
      binary.Add(MakeBinaryCommandRow(TypeOf(s.result), s.name, s.priority, s.function,
                                      TypeOf(s.left), TypeOf(s.right), s.leftName, s.rightName,
                                      s.description, s.example, s.exampleResult, s.since));
    }
    for (const UnarySpec &s : UnarySpecs) {
      // Here the function stands between the name and the operand type. For "str" the call begins
      // with GameString, "str", AsString, GameAny.
      unary.Add(MakeUnaryCommandRow(TypeOf(s.result), s.name, s.function, TypeOf(s.operand),
                                    s.operandName, s.description, s.example, s.exampleResult,
                                    s.since));
    }
    for (const NularSpec &s : NularSpecs) {
      // With no operand to describe, the name is followed directly by the function and the texts.
      nular.Add(MakeNularCommandRow(TypeOf(s.result), s.name, s.function, s.description,
                                    s.example, s.exampleResult, s.since));
    }
    for (const char *name : CallStackItemKindNames) {
      CallStackItemKind kind;
      // Only the name is known at this point. Setting it now gives SetCallStackItemKindCreate
      // something to match when the item classes register themselves.
      kind._name = RString(name);
      kinds.Add(kind);
    }
    // Documentation: nular, then unary (operand on the right), then binary.
    for (const NularSpec &s : NularSpecs) {
      // Both operand types are default GameType objects, which marks the command as having no
      // operand on either side.
      docs.Add(MakeCommandDocRow(TypeOf(s.result), s.name, "", s.implementation, GameType(),
                                 GameType(), "", "", s.description, s.example, s.exampleResult,
                                 s.since, "", "Default"));
    }
    for (const UnarySpec &s : UnarySpecs) {
      // The left type stays a default GameType. For "sqrt 9" the right column holds GameScalar and
      // the operand name x.
      docs.Add(MakeCommandDocRow(TypeOf(s.result), s.name, "", s.implementation, GameType(),
                                 TypeOf(s.operand), "", s.operandName, s.description, s.example,
                                 s.exampleResult, s.since, "", "Default"));
    }
    for (const BinarySpec &s : BinarySpecs) {
      // Both sides are filled, and the priority number is translated to its name: for ^ the 9 is
      // stored as mocnina.
      docs.Add(MakeCommandDocRow(TypeOf(s.result), s.name, GetPriorityClassName(s.priority),
                                 s.implementation, TypeOf(s.left), TypeOf(s.right), s.leftName,
                                 s.rightName, s.description, s.example, s.exampleResult, s.since,
                                 "", "Default"));
    }
    for (const TypeDocSpec &s : TypeDocSpecs) {
      // TypeOf runs for these rows too, so a union such as TStringOrArray is documented with the
      // same set of types that the command private declares.
      typeDocs.Add(MakeScriptTypeEntry(TypeOf(s.type), s.readableName, s.description, "Default"));
    }
  }
};

// The local static is constructed by the first call, whichever file makes it, so use during the
// start-up of other files does not depend on the order of their initialisation. C++ also ensures
// that concurrent first calls construct it once. The reference is not const because
// SetCallStackItemKindCreate writes to the kinds.
CoreTables &Tables() {
  static CoreTables tables;
  return tables;
}

} // namespace

// This and the two accessors below return references to the shared tables, not copies. They go
// straight to Tables, since command rows do not depend on the create functions of the call-stack
// kinds.
const AutoArray<BinaryCommandRow> &CoreBinaryOperators() { return Tables().binary; }
const AutoArray<UnaryCommandRow> &CoreUnaryFunctions() { return Tables().unary; }
const AutoArray<NularCommandRow> &CoreNularOperators() { return Tables().nular; }
// The kinds' create functions live with the item classes; they are filled in
// once, before any evaluator copies the kinds, so saved call stacks can
// re-create their items.
static CoreTables &TablesWithItemKinds() {
  // The comma expression runs both registrations, plain kinds first, and then yields true. As the
  // initialiser of a local static it runs once, on the first call. Neither registration may lead
  // back to this function, for example through CallStackItemKinds, because the static would then
  // be entered again before it is complete.
  static const bool filled = (RegisterPlainCallStackItemKinds(), RegisterControlFlowItemKinds(), true);
  (void)filled;
  // By now the registrations have finished, on the first call as on later ones, so the kinds are
  // handed out with what was registered for them.
  return Tables();
}

// Goes through TablesWithItemKinds, unlike the other accessors, so that a caller does not see
// kinds that have names but have not been through registration.
const AutoArray<CallStackItemKind> &CallStackItemKinds() { return TablesWithItemKinds().kinds; }
// Documentation needs no create functions, so reading it does not trigger the registration of the
// kinds.
const AutoArray<CommandDocRow> &CoreCommandDocs() { return Tables().docs; }
const AutoArray<ScriptTypeEntry> &CoreTypeDocs() { return Tables().typeDocs; }

// Stores the function that creates items of the named kind; a second call for the same name
// replaces the first. It must use Tables and not TablesWithItemKinds, because it is meant to run
// during the registrations there, and that call would enter the unfinished static again.
void SetCallStackItemKindCreate(const char *kindName, CreateCallStackItemFunction create) {
  for (CallStackItemKind &kind : Tables().kinds) {
    // strcmp is case sensitive, so "forc" would not match forC. A name that matches no kind
    // changes nothing and is not reported to the caller.
    if (strcmp(kind._name.Data(), kindName) == 0) kind._create = create;
  }
}

// Gives one evaluator the core language. The tables are built and filled in once and then reused,
// so setting up a second evaluator passes the same rows without making new operator objects.
void RegisterCoreCommands(GameState &state) {
  // Has to come before the loop over the kinds below: with Tables alone, the evaluator could be
  // given kinds whose create functions were not yet registered.
  CoreTables &tables = TablesWithItemKinds();
  // The three command tables are passed whole, as a pointer to the first row and a count. The
  // kinds and the documentation go over one at a time.
  state.NewFunctions(tables.unary.Data(), tables.unary.Size());
  state.NewOperators(tables.binary.Data(), tables.binary.Size());
  state.NewNularOps(tables.nular.Data(), tables.nular.Size());
  for (const CallStackItemKind &kind : tables.kinds) state.AddCallStackItemKind(kind);
  // Documentation is passed separately from the callable rows, so a command added by hand to one
  // table and not the other would run without being documented, or the reverse. Building both from
  // the same specs prevents that.
  for (const CommandDocRow &row : tables.docs) state.AddCommandDoc(row);
  // Table order is kept, so the three entries for TAny arrive as Any, Anything, Any Value.
  for (const ScriptTypeEntry &entry : tables.typeDocs) state.AddTypeDoc(entry);
}
