#pragma once
// The kinds of class sources (owners):
// - ParamClassOwner: an owner name, lower-cased when set;
// - ParamClassOwnerNoUnload: named classes that are never unloaded (the
//   readers of files inside archive banks attach one named by the file);
// - ParamClassOwnerEntry: named after an entry, only asked for its names;
// - ParamClassOwnerIndirectNoUnload: answers as another source but never
//   lets its classes be unloaded (a text file handed a source that could
//   unload, a binary file too old to stream);
// - ParamClassOwnerFilename: classes of a binary file that load when first
//   touched and unload again when memory is wanted.

#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class ParamClassOwner : public IParamClassSource {
public:
  explicit ParamClassOwner(const RString &owner) { SetOwnerName(owner); }
  RString GetOwnerName() const override { return RString(_owner.Data()); }
  void SetOwnerName(const RString &name) override;

protected:
  RStringB _owner;
};

class ParamClassOwnerNoUnload : public ParamClassOwner {
public:
  // The second name is not used.
  explicit ParamClassOwnerNoUnload(const RString &owner, const RString &unused = RString())
      : ParamClassOwner(owner) {}
  RString GetLocationText() const override { return RString("(no unload)"); }
};

class ParamClassOwnerEntry : public ParamClassOwner {
public:
  ParamClassOwnerEntry(const RString &owner, const ParamEntry *entry) : ParamClassOwner(owner), _entry(entry) {}
  RString GetLocationText() const override;

private:
  const ParamEntry *_entry; // not owned
};

class ParamClassOwnerIndirectNoUnload : public IParamClassSource {
public:
  explicit ParamClassOwnerIndirectNoUnload(IParamClassSource *inner) : _inner(inner) {}
  RString GetOwnerName() const override { return _inner ? _inner->GetOwnerName() : RString(); }
  RString GetLocationText() const override;
  // Reports a failed check and changes nothing.
  void SetOwnerName(const RString &name) override;
  IParamClassSource *GetInner() const { return _inner.GetRef(); }

private:
  Ref<IParamClassSource> _inner;
};

// Classes of a binary file, read again from the file by their body offsets.
class ParamClassOwnerFilename : public ParamClassOwner {
public:
  // file is not owned; the stream opens the file name at once.
  ParamClassOwnerFilename(const RString &owner, ParamFile *file, const char *fileName);
  bool RequestData(int32_t offset, int32_t size) override;
  void LoadClass(ParamClass &cls, const RStringB &name) override;
  bool ReadBaseName(const ParamClassPlaceholder &placeholder, RStringB &baseName) override;
  ParamFile *GetFile() const override { return _file; }
  RString GetLocationText() const override { return _fileName; }
  bool CanUnload() const override { return true; }
  bool GetBinaryContext(ParamFileContext &context) override;
  void SetBinaryContext(const ParamFileContext &context) override;

private:
  // Sets up a context over the file (remembered, else from the header).
  bool PrepareContext(class SerializeBinStream &f, ParamFileContext &context, const ParamEntry &entry);

  ParamFile *_file;
  QIFStreamB _in;
  RString _fileName;
  int32_t _version = -1;
  int32_t _variablesOffset = 1;
};
