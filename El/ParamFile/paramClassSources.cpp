// The kinds of class sources.
#include "El/ParamFile/paramClassSources.hpp"

#include <string>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFileInternal.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

using namespace paramfile;

namespace {
constexpr int CheckLineNotImplemented = 222;
constexpr int CheckLineIndirectOwner = 313;
constexpr int AssertLineClassSourceOffset = 363;
} // namespace

// ---- the interface's defaults ---------------------------------------------------------------

void IParamClassSource::LoadClass(ParamClass &, const RStringB &) { Check(CheckLineNotImplemented, "Not implemented"); }

// Past the Check, the answer is true with an empty name, so a caller never sees a stale value in
// baseName.
bool IParamClassSource::ReadBaseName(const ParamClassPlaceholder &, RStringB &baseName) {
  Check(CheckLineNotImplemented, "Not implemented");
  baseName = RStringB();
  return true;
}

// Joins owner and location with a colon: owner "abc" at location "entry-x" gives "abc:entry-x".
RString IParamClassSource::GetDescription() const {
  std::string text = std::string(GetOwnerName().Data()) + ":" + GetLocationText().Data();
  return RString(text.c_str());
}

// ---- named owners -----------------------------------------------------------------------------

void ParamClassOwner::SetOwnerName(const RString &name) {
  // The name is stored in lower case, so "Abc" and "ABC" give the same owner.
  std::string lower = AsciiLowerCopy(name.Data());
  _owner = RStringB(lower.c_str());
}

RString ParamClassOwnerEntry::GetLocationText() const {
  std::string text = "entry-";
  if (_entry) text += _entry->GetContext().Data();
  return RString(text.c_str());
}

// Wraps the inner source's location: "entry-x" becomes "(entry-x - no unload)". Without an inner
// source the part before the dash stays empty.
RString ParamClassOwnerIndirectNoUnload::GetLocationText() const {
  std::string text = "(";
  if (_inner) text += _inner->GetLocationText().Data();
  text += " - no unload)";
  return RString(text.c_str());
}

void ParamClassOwnerIndirectNoUnload::SetOwnerName(const RString &) {
  Check(CheckLineIndirectOwner, "SetOwnerName should never be used on indirect classes");
}

// ---- classes of a binary file -------------------------------------------------------------------

ParamClassOwnerFilename::ParamClassOwnerFilename(const RString &owner, ParamFile *file, const char *fileName)
    : ParamClassOwner(owner), _file(file), _fileName(fileName ? fileName : "") {
  // The opened stream is kept as a member, and each later request or load builds its own stream
  // from it.
  _in.AutoOpen(_fileName.Data());
}

bool ParamClassOwnerFilename::RequestData(int32_t offset, int32_t size) {
  // An empty or negative size counts as already present; this also keeps a negative value from
  // becoming a huge unsigned range below.
  if (size < 1) return true;
  QIFStreamB second(_in);
  return second.RequestRange(nullptr, nullptr, 100, static_cast<uint32_t>(offset), static_cast<uint32_t>(size));
}

bool ParamClassOwnerFilename::GetBinaryContext(ParamFileContext &context) {
  // Versions below 8 may need the string table, which is not kept here. Refusing them makes
  // PrepareContext read the header again.
  if (_version < 8) return false;
  context.source = this;
  context.version = _version;
  context.variablesOffset = _variablesOffset;
  context.noStreaming = false;
  return true;
}

void ParamClassOwnerFilename::SetBinaryContext(const ParamFileContext &context) {
  _version = context.version;
  _variablesOffset = context.variablesOffset;
}

// Fills the context from the remembered header values when it can, otherwise from the file itself.
// In the second case the magic must be read first, from position 0, because ReadConfigVersion
// continues right after it.
bool ParamClassOwnerFilename::PrepareContext(SerializeBinStream &f, ParamFileContext &context,
                                             const ParamEntry &cls) {
  if (GetBinaryContext(context)) return true;
  f.SeekG(0);
  if (!CheckConfigMagic(f)) {
    LogErrorLine("Bad format while loading %s", cls.GetContext().Data());
    return false;
  }
  if (!ReadConfigVersion(f, context)) {
    LogErrorLine("Error while loading %s", cls.GetContext().Data());
    return false;
  }
  context.source = this;
  // The context starts with streaming off, which would read all nested bodies at once.
  context.noStreaming = false;
  return true;
}

void ParamClassOwnerFilename::LoadClass(ParamClass &cls, const RStringB &) {
  QIFStreamB second(_in);
  SerializeBinStream f(&second);
  ParamFileContext context;
  if (!PrepareContext(f, context, cls)) return;
  if (context.version < 5) LogDebugLine("Streaming with old version %d may be buggy", context.version);
  if (cls.GetSourceOffset() < 0) {
    FailedAssertion(ParamFileSourceName, AssertLineClassSourceOffset, "cls._sourceOffset>=0");
    return;
  }
  const uint32_t offset = static_cast<uint32_t>(cls.GetSourceOffset());
  // The end is exclusive and bounds the body: offset 400 with size 120 gives 520.
  const uint32_t end = offset + static_cast<uint32_t>(cls.GetSourceSize());
  if (ParamBinLoadClassBody(cls, f, context, offset, end) != LSOK)
    LogErrorLine("Error while loading %s", cls.GetContext().Data());
  // The file pointer is taken from the topmost class, reached through the parents. This step also
  // runs after a failed body load.
  ParamClass *root = &cls;
  while (root->GetParentPointer()) root = root->GetParentPointer();
  cls.SetFile(root->GetFile());
}

// The result is true even when the header or the name cannot be read, or the version is below 8;
// baseName is then empty.
bool ParamClassOwnerFilename::ReadBaseName(const ParamClassPlaceholder &placeholder, RStringB &baseName) {
  baseName = RStringB();
  QIFStreamB second(_in);
  SerializeBinStream f(&second);
  ParamFileContext context;
  if (!PrepareContext(f, context, placeholder)) return true;
  if (context.version > 7 && placeholder.GetSourceOffset() >= 0) {
    const uint32_t offset = static_cast<uint32_t>(placeholder.GetSourceOffset());
    // Asks for up to 1024 bytes at the body's start, where the name stands. The result is not
    // used: the read follows either way.
    second.RequestRange(nullptr, nullptr, 100, offset, 1024);
    RStringB name;
    if (ParamBinReadBaseName(f, offset, name)) baseName = name;
  }
  return true;
}
