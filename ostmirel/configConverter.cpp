#include "ostmirel/configConverter.hpp"

#include <cstdio>

#include "El/Common/perfLog.hpp"
#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "Es/Strings/crt.hpp"
#include "ostmirel/paramFileXml.hpp"
#include "ostmirel/scriptSetup.hpp"

namespace {

constexpr const char *UsageText =
    "Usage\n"
    "   ostmirel [-bin | -txt | -xml] {[-dst <destination>] <source>}\n"
    "   A source without -dst before it is converted in place.\n";
constexpr const char *ReadErrorText = "Error reading binary file '%s'\n";
constexpr const char *WriteErrorText = "Error writing file '%s'\n";

enum class OutputForm { Text, Binary, Xml };

// Whether the file can be opened for reading at all.
bool SourceReadable(const char *path) {
  QIFStream in;
  in.Open(path);
  return !in.Failed();
}

bool SaveConfig(const ParamFile &config, const char *target, OutputForm form) {
  switch (form) {
  case OutputForm::Binary: return ParamFileSaveBin(config, target);
  case OutputForm::Xml: return SaveConfigXml(config, target);
  case OutputForm::Text: break;
  }
  return config.Save(target) == 0;
}

} // namespace

void InitConfigConverter() {
  // The converter's own text rules: a value runs to ';' or the line end,
  // a file may end inside a class, and floats keep six decimals.
  ParamFileBehaviour behaviour;
  behaviour.valueEndsAtBrace = false;
  behaviour.quietEndOfInput = true;
  behaviour.floatFormat = ParamFloatFormat::Fixed6;
  SetParamFileBehaviour(behaviour);
  // The converter's counter sets never refuse a name, and a new counter
  // counts as active until time 10000.
  SetPerfCounterProfile({.growableSlots = true, .newSlotLastActive = 10000});
  GParamPreprocessorFunctions = CPreprocessorHook();
  InitConverterScripts();
}

bool LoadConfigAnyForm(const char *path, ParamFile &config) {
  // The text parser takes a missing file for an empty configuration; here
  // that would write an empty file over the target, so it is a failure.
  if (!path || !SourceReadable(path)) return false;
  if (ParamFileParseBin(config, path)) return true;
  config.Clear();
  if (LoadConfigXml(config, path)) return true;
  config.Clear();
  return config.Parse(path) == 0;
}

// The options a command line may hold.
static bool IsKnownOption(const char *option) {
  return stricmp(option, "bin") == 0 || stricmp(option, "txt") == 0 || stricmp(option, "xml") == 0 ||
         stricmp(option, "dst") == 0;
}

// "-" always starts an option. "/" starts one only when an option name
// follows, since absolute host paths begin with "/" too.
static bool IsOption(const char *arg) {
  if (arg[0] == '-') return true;
  return arg[0] == '/' && IsKnownOption(arg + 1);
}

// The whole command line is checked before anything is converted: an
// unknown option, or a destination that no source follows (a "-dst" at the
// end, or "-dst <destination>" with no source after it), would otherwise
// show only after earlier sources had been written over in place.
static bool CommandLineValid(int argc, const char *const *argv) {
  if (argc < 2) return false;
  bool destinationExpected = false;
  bool destinationPending = false;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (IsOption(arg)) {
      if (!IsKnownOption(arg + 1)) return false;
      if (stricmp(arg + 1, "dst") == 0) destinationExpected = true;
    } else if (destinationExpected) {
      destinationExpected = false;
      destinationPending = true;
    } else {
      destinationPending = false;
    }
  }
  return !destinationExpected && !destinationPending;
}

int RunConfigConverter(int argc, const char *const *argv) {
  InitConfigConverter();
  if (!CommandLineValid(argc, argv)) {
    fputs(UsageText, stdout);
    return 1;
  }
  OutputForm form = OutputForm::Text;
  const char *destination = nullptr;
  bool destinationExpected = false;
  int exitCode = 0;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (IsOption(arg)) {
      const char *option = arg + 1;
      if (stricmp(option, "bin") == 0) form = OutputForm::Binary;
      else if (stricmp(option, "txt") == 0) form = OutputForm::Text;
      else if (stricmp(option, "xml") == 0) form = OutputForm::Xml;
      else destinationExpected = true;
      continue;
    }
    if (destinationExpected) {
      destination = arg;
      destinationExpected = false;
      continue;
    }
    ParamFile config;
    if (!LoadConfigAnyForm(arg, config)) {
      fprintf(stderr, ReadErrorText, arg);
      exitCode = 1;
      continue;
    }
    const char *target = destination ? destination : arg;
    destination = nullptr;
    if (!SaveConfig(config, target, form)) {
      fprintf(stderr, WriteErrorText, target);
      exitCode = 1;
    }
  }
  fflush(stdout);
  return exitCode;
}
