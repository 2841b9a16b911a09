// Model configuration: the files nearest the model win.
#include "lib/Shape/modelConfig.hpp"

#include <string>

#include "lib/Engine/paramFileExt.hpp"

namespace {
// The part of a path after its last "\" (or "/"), cut at its first ".".
std::string FileTitle(const std::string &path) {
  const size_t slash = path.find_last_of("\\/");
  std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = title.find('.');
  if (dot != std::string::npos) title.resize(dot);
  return title;
}

} // namespace

void ModelConfig::ParseInto(ParamFile &target, const std::string &name) {
  // A file that is missing or broken contributes what parsing left; a broken
  // one is remembered for the callers that cannot go on without it.
  if (target.Parse(name.c_str()) != LSOK && _unreadable.GetLength() == 0) _unreadable = RString(name.c_str());
}

// Merges the configuration files of folder (ending with "\" or "/") and,
// unless one defines "root", of the folders above it into target, the upper
// ones first.
void ModelConfig::MergeFolderChain(ParamFile &target, const std::string &folder) {
  if (folder.find_first_of("\\/") == std::string::npos || folder.size() == 1) {
    ParseInto(target, "model.cfg");
    return;
  }
  const std::string d = folder.substr(0, folder.size() - 1);
  ParamFile own;
  ParseInto(own, d + "\\" + FileTitle(d) + ".cfg");
  if (own.GetEntryCount() == 0) ParseInto(own, d + "\\model.cfg");
  if (!own.FindEntryNoInheritance("root")) {
    const size_t slash = d.find_last_of("\\/");
    MergeFolderChain(target, slash == std::string::npos ? std::string() : d.substr(0, slash + 1));
  }
  target.Update(own, true, false);
}

RString ModelConfig::ModelClassName(const char *modelFileName) {
  std::string title = FileTitle(modelFileName ? modelFileName : "");
  for (char &c : title)
    if (c == ' ' || c == '-' || c == '/' || c == '(' || c == ')') c = '_';
  return RString(title.c_str());
}

ModelConfig::ModelConfig(const char *modelFileName) {
  if (!modelFileName || !*modelFileName) return;
  const std::string name(modelFileName);
  const size_t slash = name.find_last_of("\\/");
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                               ? name.substr(0, dot)
                               : name;
  ParamFile own;
  ParseInto(own, stem + ".cfg");
  if (slash != std::string::npos) MergeFolderChain(*this, name.substr(0, slash + 1));
  Update(own, true, false);
  SetFile(this);
  ResolveClasses(modelFileName);
}

void ModelConfig::ResolveClasses(const char *modelFileName) {
  const RString className = ModelClassName(modelFileName);
  ParamEntryPtr localModels = FindEntryNoInheritance("CfgModels");
  if (localModels && localModels->IsClass()) {
    ParamEntryPtr found = localModels->FindEntry(className.Data());
    if (found && found->IsClass()) {
      _modelClass = found;
      _cfgModels = localModels;
    }
  }
  _cfgSkeletons = FindEntryNoInheritance("CfgSkeletons");
  ParamEntryPtr globalModels = Pars().FindEntryNoInheritance("CfgModels");
  if (_cfgModels || !globalModels) return;
  ParamEntryPtr globalFound = globalModels->IsClass() ? globalModels->FindEntry(className.Data()) : ParamEntryPtr();
  if (globalFound && globalFound->IsClass()) {
    _cfgModels = globalModels;
    _modelClass = globalFound;
  } else if (localModels) {
    _cfgModels = localModels;
    _modelClass = *localModels >> "default";
  } else {
    _cfgModels = globalModels;
    _modelClass = *globalModels >> "default";
  }
}
