#include "ostmirel/configConverter.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "El/Common/perfLog.hpp"
#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/memoryObject.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Strings/crt.hpp"
#include "ostmirel/paramFileXml.hpp"
#include "ostmirel/scriptSetup.hpp"

namespace {

constexpr const char *UsageText =
    "Usage\n"
    "   ostmirel [-bin | -txt | -xml] {[-dst <destination>] <source>}\n"
    "   A source without -dst before it is converted in place.\n";
constexpr const char *OptionsText =
    "Each source is read in whichever form it is in (binary, XML, or text through the\n"
    "preprocessor) and written in the form chosen by the last form option before it.\n"
    "Options (also written with '/', in any case):\n"
    "   -txt        write the text form (the default)\n"
    "   -bin        write the binary form\n"
    "   -xml        write the XML form\n"
    "   -dst <destination>\n"
    "               write the next source to <destination> instead of over itself;\n"
    "               a symbolic link is written through to its file, and a device,\n"
    "               a pipe or /dev/stdout is written in place\n"
    "   -h, --help  print this text and convert nothing\n"
    "Exit code 0 when every source was read and written without an error, else 1.\n";
constexpr const char *UnknownOptionText = "Unknown option '%s'\n";
constexpr const char *NoSourceText = "No source given\n";
constexpr const char *DestinationWithoutSourceText = "No source follows the destination '%s'\n";
// A file that begins as the binary form but does not read whole.
constexpr const char *DamagedBinaryText = "Error reading binary file '%s': %s\n";
constexpr const char *CannotReadText = "Cannot read '%s': %s\n";
constexpr const char *DamagedText = "Error reading file '%s': %s\n";
constexpr const char *NoConfigurationText = "Error reading file '%s': not a configuration in binary, XML or text form\n";
constexpr const char *ReadWithErrorsText = "Errors reading '%s'; what was read is written to '%s'\n";
constexpr const char *WriteErrorText = "Error writing file '%s': %s\n";
constexpr const char *WrittenWithErrorsText = "Errors writing '%s'\n";

constexpr char BinaryMagic[4] = {'\0', 'r', 'a', 'P'};

enum class OutputForm { Text, Binary, Xml };

// The converter's frame object: every line goes to the debugger output as in
// the base, and the reports, errors and warnings are counted, so that a run
// in which the libraries reported an error (a missing ';', an expression that
// failed, a class left open at the end of the input) ends with exit code 1.
class ConverterFrame : public AppFrameFunctions {
public:
  int ErrorCount() const { return _errors; }

  void ReportLine(const char *format, va_list argptr) override {
    ++_errors;
    AppFrameFunctions::ReportLine(format, argptr);
  }
  void ErrorLine(const char *format, va_list argptr) override {
    ++_errors;
    AppFrameFunctions::ErrorLine(format, argptr);
  }
  void ErrorMessage(const char *format, va_list argptr) override {
    ++_errors;
    AppFrameFunctions::ErrorMessage(format, argptr);
  }
  void ErrorMessageLevel(int32_t level, const char *format, va_list argptr) override {
    ++_errors;
    AppFrameFunctions::ErrorMessageLevel(level, format, argptr);
  }
  void WarningMessage(const char *format, va_list argptr) override {
    ++_errors;
    AppFrameFunctions::WarningMessage(format, argptr);
  }

private:
  int _errors = 0;
};

// Built on first use and never destroyed: libraries may log until the end.
ConverterFrame &Frame() {
  static ConverterFrame *frame = new ConverterFrame;
  return *frame;
}

// Why a source cannot be read at all; empty when it can be opened.
std::string UnreadableReason(const char *path) {
  Platform::FileInfo info;
  if (!Platform::GetFileInfo(path, info)) return Platform::LastErrorText("not found");
  if (info.isFolder) return "it is a folder";
  // A FIFO or a device is refused by the file layer as a file it may not read.
  if (!info.isRegular) return "not a regular file";
  Platform::FileHandle file = Platform::OpenRead(path);
  if (file == Platform::InvalidFile) return Platform::LastErrorText("cannot be opened");
  Platform::CloseFile(file);
  return std::string();
}

bool BeginsAsBinary(const char *path) {
  QIFStream in;
  in.Open(path);
  char head[sizeof BinaryMagic];
  return !in.Failed() && in.Read(head, sizeof head) == int(sizeof head) &&
         std::memcmp(head, BinaryMagic, sizeof head) == 0;
}

void WriteForm(const ParamFile &config, QOStream &out, OutputForm form) {
  switch (form) {
  case OutputForm::Binary:
    if (!ParamFileSaveBin(config, out) && !out.Failed()) out.SetFailed(LSStructure);
    return;
  case OutputForm::Xml: WriteConfigXml(config, out); return;
  case OutputForm::Text: config.SaveStream(out, "\r\n"); return;
  }
}

// Every form goes through this one checked finish: the target is written
// under a temporary name and replaces the old file only when every byte was
// written; otherwise the old file stays and reason says why.
bool SaveConfig(const ParamFile &config, const char *target, OutputForm form, std::string &reason) {
  // A folder cannot take a file's place, and a name that ends in a separator
  // names a folder whether one is there or not.
  const std::string_view name(target);
  if (Platform::FolderExists(target)) {
    reason = "it is a folder";
    return false;
  }
  if (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
    reason = "a name ending in '/' names a folder, not a file";
    return false;
  }
  if (form == OutputForm::Xml) {
    reason = XmlFormRefusal(config);
    if (!reason.empty()) return false;
  }
  QOFStream out;
  out.SetTargetLinks(Platform::TargetLinks::Follow);
  out.Open(target);
  if (!out.Failed()) WriteForm(config, out, form);
  if (out.Failed()) {
    reason = Platform::LastErrorText(LSErrorText(out.GetError()));
    out.Abort();
    return false;
  }
  out.Close();
  if (out.Failed()) {
    reason = Platform::LastErrorText(LSErrorText(out.GetError()));
    return false;
  }
  return true;
}

} // namespace

void InitConfigConverter() {
  // The converter's own text rules: a value runs to ';' or the line end,
  // the end of a file closes the classes left open (with a warning), and
  // floats keep six decimals.
  ParamFileBehaviour behaviour;
  behaviour.valueEndsAtBrace = false;
  behaviour.endOfInputClosesClasses = true;
  behaviour.floatFormat = ParamFloatFormat::Fixed6;
  SetParamFileBehaviour(behaviour);
  // The converter's counter sets never refuse a name, and a new counter
  // counts as active until time 10000.
  SetPerfCounterProfile({.growableSlots = true, .newSlotLastActive = 10000});
  GParamPreprocessorFunctions = CPreprocessorHook();
  InitConverterScripts();
  GFrameFunctions = &Frame();
}

int ReportedErrorCount() { return Frame().ErrorCount(); }

bool LoadConfigAnyForm(const char *path, ParamFile &config, std::string *fault) {
  // The text parser takes a missing file for an empty configuration; here
  // that would write an empty file over the target, so it is a failure.
  if (!path || !UnreadableReason(path).empty()) return false;
  // A large text becomes a tree of several times its size in small pieces.
  Platform::FileInfo info;
  if (Platform::GetFileInfo(path, info))
    Platform::PrepareHeapForLargeTask(size_t(std::min<uint64_t>(info.size * 6, uint64_t(1) << 30)));
  // The binary form's bytes read as text would only give errors about them.
  if (BeginsAsBinary(path)) {
    ParamFileContext context;
    if (ParamFileLoadBin(config, path, nullptr, nullptr, nullptr, &context) == LSOK) return true;
    if (fault) {
      *fault = context.expected.empty() ? std::string("the file is damaged")
                                        : "damaged at offset " + std::to_string(context.failedAt) +
                                              ": expected " + context.expected;
    }
    return false;
  }
  std::string xmlFault;
  if (LoadConfigXml(config, path, &xmlFault)) return true;
  config.Clear();
  if (!xmlFault.empty()) {
    if (fault) *fault = xmlFault;
    return false;
  }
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
// unknown option, no source at all, or a destination that no source follows
// (a "-dst" at the end, or "-dst <destination>" with no source after it),
// would otherwise show only after earlier sources had been written over in
// place. False with the message of the fault (empty for no arguments).
static bool CommandLineValid(int argc, const char *const *argv, std::string &fault) {
  char text[1024];
  bool destinationExpected = false;
  const char *pendingDestination = nullptr;
  bool anySource = false;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (IsOption(arg)) {
      if (!IsKnownOption(arg + 1)) {
        std::snprintf(text, sizeof text, UnknownOptionText, arg);
        fault = text;
        return false;
      }
      if (stricmp(arg + 1, "dst") == 0) destinationExpected = true;
    } else if (destinationExpected) {
      destinationExpected = false;
      pendingDestination = arg;
    } else {
      pendingDestination = nullptr;
      anySource = true;
    }
  }
  if (destinationExpected || pendingDestination) {
    std::snprintf(text, sizeof text, DestinationWithoutSourceText, pendingDestination ? pendingDestination : "");
    fault = text;
    return false;
  }
  if (!anySource) {
    fault = NoSourceText;
    return false;
  }
  return true;
}

// The index of the last source on a valid command line.
static int LastSourceIndex(int argc, const char *const *argv) {
  int last = 0;
  bool destinationExpected = false;
  for (int i = 1; i < argc; ++i) {
    if (IsOption(argv[i])) {
      if (stricmp(argv[i] + 1, "dst") == 0) destinationExpected = true;
    } else if (destinationExpected) {
      destinationExpected = false;
    } else {
      last = i;
    }
  }
  return last;
}

// The tree of the last source, written and left to the end of the process:
// taking a large tree apart entry by entry costs about a fifth of its
// conversion, and the process ends right after. Held here, it stays
// reachable. While developer lines are wanted, the tree is taken apart as
// any other, so that the string bank's check at exit still sees every text
// released.
static ParamFile *GLastTree = nullptr;

int RunConfigConverter(int argc, const char *const *argv) {
  // Help needs nothing of the converter, so it answers before the
  // evaluator is made.
  for (int i = 1; i < argc; ++i) {
    if (Platform::IsHelpArgument(argv[i])) {
      std::fputs(UsageText, stdout);
      std::fputs(OptionsText, stdout);
      Platform::FlushStandardOutput();
      return 0;
    }
  }
  InitConfigConverter();
  std::string fault;
  if (!CommandLineValid(argc, argv, fault)) {
    std::fputs(fault.c_str(), stderr);
    std::fputs(UsageText, stderr);
    return 1;
  }
  OutputForm form = OutputForm::Text;
  const char *destination = nullptr;
  bool destinationExpected = false;
  int exitCode = 0;
  const int lastSource = LastSourceIndex(argc, argv);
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
    std::string unreadable = UnreadableReason(arg);
    if (!unreadable.empty()) {
      std::fprintf(stderr, CannotReadText, arg, unreadable.c_str());
      exitCode = 1;
      continue;
    }
    const int errorsBefore = ReportedErrorCount();
    auto tree = std::make_unique<ParamFile>();
    ParamFile &config = *tree;
    std::string fault;
    if (!LoadConfigAnyForm(arg, config, &fault)) {
      if (!fault.empty()) std::fprintf(stderr, BeginsAsBinary(arg) ? DamagedBinaryText : DamagedText, arg, fault.c_str());
      else std::fprintf(stderr, NoConfigurationText, arg);
      exitCode = 1;
      continue;
    }
    const char *target = destination ? destination : arg;
    destination = nullptr;
    // What the readers got past with an error is still written (the reader
    // succeeded), but the run says so and fails.
    if (ReportedErrorCount() != errorsBefore) {
      std::fprintf(stderr, ReadWithErrorsText, arg, target);
      exitCode = 1;
    }
    const int errorsBeforeWrite = ReportedErrorCount();
    std::string reason;
    if (!SaveConfig(config, target, form, reason)) {
      std::fprintf(stderr, WriteErrorText, target, reason.c_str());
      exitCode = 1;
    } else if (ReportedErrorCount() != errorsBeforeWrite) {
      std::fprintf(stderr, WrittenWithErrorsText, target);
      exitCode = 1;
    }
    if (i == lastSource && !GLastTree && !Platform::DeveloperOutputWanted()) GLastTree = tree.release();
  }
  Platform::FlushStandardOutput();
  return exitCode;
}
