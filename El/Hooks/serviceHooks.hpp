#pragma once
// Hook objects through which the configuration layer reaches the evaluator, the
// string tables, the preprocessor and the checksum calculators without depending
// on them. Each base class does the least: evaluate nothing, return the key,
// copy the file, sum nothing. A program installs a working implementation by
// pointing a module's global hook pointer at an object of a derived class.
//
// The base hook objects are constant-initialised (constexpr constructors),
// so the global pointers are valid before any code runs.

#include <cstdint>

#include "Es/Strings/rString.hpp"

class SerializeBinStream;
class QOStream;
class QFBank;
class GameVarSpace;
class GameDataNamespace;

// ---- evaluator ---------------------------------------------------------------

// The evaluator of one configuration file. The base evaluates nothing.
class Evaluator {
public:
  Evaluator() = default;
  virtual ~Evaluator() = default;
  Evaluator(const Evaluator &) = delete;
  Evaluator &operator=(const Evaluator &) = delete;

  virtual void BeginContext() {}
  virtual void EndContext() {}
  // Base: transfers one 32-bit count and ignores it.
  virtual void LoadVariables(SerializeBinStream &f);
  // Base: transfers a 32-bit count of 0.
  virtual void SaveVariables(SerializeBinStream &f);
  virtual void ClearVariables() {}
  virtual float EvaluateFloatChecked(const char *expression) { return 0; }
  virtual float EvaluateFloat(const char *expression) { return 0; }
  // Base: the text itself.
  virtual RString EvaluateString(const char *expression) { return RString(expression); }
  virtual void Execute(const char *expression) {}
  virtual void SetVariable(const char *name, float value, bool readOnly, bool forceLocal) {}
};

class EvaluatorFunctions {
public:
  constexpr EvaluatorFunctions() = default;
  virtual ~EvaluatorFunctions() = default;
  // A new evaluator that the caller owns and deletes. Base: a plain Evaluator.
  virtual Evaluator *CreateEvaluator(GameVarSpace *parentVars, GameDataNamespace *globals,
                                     bool serialization);
};

// ---- localisation ------------------------------------------------------------

class LocalizeStringFunctions {
public:
  constexpr LocalizeStringFunctions() = default;
  virtual ~LocalizeStringFunctions() = default;
  // Base: the key itself (empty for a null key).
  virtual RString Localize(const char *key) { return RString(key ? key : ""); }
};

// ---- preprocessor ------------------------------------------------------------

// Symbols defined before preprocessing starts: (name, value) pairs ended by
// a null name, and whether "#line" lines are wanted in the output.
struct PreprocessorDefines {
  const char *const *symbols = nullptr; // name, value, name, value, ..., nullptr
  bool lineDirectives = false;
};

class PreprocessorFunctions {
public:
  constexpr PreprocessorFunctions() = default;
  virtual ~PreprocessorFunctions() = default;
  // A file inside an archive bank. False when the file does not exist.
  // Base: false (archive reading goes through the bank reader's streams).
  virtual bool Preprocess(QOStream &out, QFBank &bank, const char *name,
                          const PreprocessorDefines *defines);
  // A plain file. False when the file does not exist. Base: copies the file
  // unchanged in 4096-byte pieces until its end or a read failure; the
  // defines are ignored.
  virtual bool Preprocess(QOStream &out, const char *name, const PreprocessorDefines *defines);
};

// ---- checksums ---------------------------------------------------------------

class SumCalculator {
public:
  SumCalculator() = default;
  virtual ~SumCalculator() = default;
  virtual void Reset() {}
  virtual void Add(const void *data, int32_t length) {}
  virtual uint32_t GetResult() const { return 0; }
};

class SumCalculatorFunctions {
public:
  constexpr SumCalculatorFunctions() = default;
  virtual ~SumCalculatorFunctions() = default;
  // A new calculator that the caller deletes. Base: one that sums nothing.
  virtual SumCalculator *CreateSumCalculator() { return new SumCalculator; }
};

// CRC-32 with polynomial 0x04C11DB7, not reflected, initial 0xFFFFFFFF,
// result inverted.
class CRCSumCalculatorFunctions : public SumCalculatorFunctions {
public:
  constexpr CRCSumCalculatorFunctions() = default;
  SumCalculator *CreateSumCalculator() override;
};

// ---- interrupt policy --------------------------------------------------------

class IEvalInterrupt {
public:
  virtual ~IEvalInterrupt() = default;
  virtual bool ShouldInterrupt() = 0;
};

// Runs every evaluation to its end.
class EvalDoNotInterrupt : public IEvalInterrupt {
public:
  bool ShouldInterrupt() override { return false; }
};

// ---- the base hook objects ---------------------------------------------------

// Process-wide base instances (never destroyed), for modules to point their
// hook pointers at by default.
EvaluatorFunctions *BaseEvaluatorFunctions();
LocalizeStringFunctions *BaseLocalizeStringFunctions();
PreprocessorFunctions *BasePreprocessorFunctions();
SumCalculatorFunctions *BaseSumCalculatorFunctions();
CRCSumCalculatorFunctions *CRCSumCalculatorHook();
