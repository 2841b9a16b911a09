/*
 * Supplies the minimal default behaviour behind the configuration hooks and one working CRC-32
 * calculator. The accessors at the end return pointers to shared static objects, which callers
 * must not delete, while the Create functions return a new object for each call.
 */
#include "El/Hooks/serviceHooks.hpp"

#include "El/Common/crc32.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/serializeBin.hpp"

// Transfers the same single count as SaveVariables, so a stream written by the base class is read
// back with nothing left over.
void Evaluator::LoadVariables(SerializeBinStream &f) {
  int32_t count = 0;
  f.Transfer(count);
}

void Evaluator::SaveVariables(SerializeBinStream &f) {
  int32_t count = 0;
  f.Transfer(count);
}

Evaluator *EvaluatorFunctions::CreateEvaluator(GameVarSpace *, GameDataNamespace *, bool) {
  return new Evaluator;
}

bool PreprocessorFunctions::Preprocess(QOStream &, QFBank &, const char *,
                                       const PreprocessorDefines *) {
  return false;
}

bool PreprocessorFunctions::Preprocess(QOStream &out, const char *name,
                                       const PreprocessorDefines *) {
  if (!name || !QIFStream::FileExists(name)) return false;
  QIFStream in;
  in.Open(name);
  char buffer[4096];
  while (!in.AtEnd() && !in.Failed()) {
    int n = in.Read(buffer, sizeof buffer);
    // Ends the loop when nothing was read and keeps a negative count from reaching the unsigned
    // cast.
    if (n <= 0) break;
    out.Write(buffer, static_cast<uint32_t>(n));
  }
  return true;
}

namespace {

class CRCSumCalculator : public SumCalculator {
public:
  void Reset() override {
    _crc.Reset();
    _last = 0xFFFFFFFFu;
  }
  // _last keeps the running value before inversion, so GetResult can be called between pieces.
  // With no data it is still 0xFFFFFFFF, and the result is 0.
  void Add(const void *data, int32_t length) override { _last = _crc.Add(data, length); }
  uint32_t GetResult() const override { return ~_last; }

private:
  CRCCalculator _crc;
  uint32_t _last = 0xFFFFFFFFu;

public:
  CRCSumCalculator() { Reset(); }
};

// constinit makes the build fail if one of these ever needed code to run at start-up.
constinit EvaluatorFunctions GBaseEvaluatorFunctions;
constinit LocalizeStringFunctions GBaseLocalizeStringFunctions;
constinit PreprocessorFunctions GBasePreprocessorFunctions;
constinit SumCalculatorFunctions GBaseSumCalculatorFunctions;
constinit CRCSumCalculatorFunctions GCRCSumCalculatorFunctions;

} // namespace

SumCalculator *CRCSumCalculatorFunctions::CreateSumCalculator() { return new CRCSumCalculator; }

EvaluatorFunctions *BaseEvaluatorFunctions() { return &GBaseEvaluatorFunctions; }
LocalizeStringFunctions *BaseLocalizeStringFunctions() { return &GBaseLocalizeStringFunctions; }
PreprocessorFunctions *BasePreprocessorFunctions() { return &GBasePreprocessorFunctions; }
SumCalculatorFunctions *BaseSumCalculatorFunctions() { return &GBaseSumCalculatorFunctions; }
CRCSumCalculatorFunctions *CRCSumCalculatorHook() { return &GCRCSumCalculatorFunctions; }
