#pragma once
// The configuration of one model file: its own ".cfg" merged over the
// configuration files of the folders above it, with the "CfgModels" class,
// the model's class in it and the "CfgSkeletons" entry resolved.
#include <string>

#include "El/ParamFile/paramFile.hpp"

class ModelConfig : public ParamFile {
public:
  // An empty name leaves everything empty.
  explicit ModelConfig(const char *modelFileName);

  ParamEntryPtr GetModelsClass() const { return _cfgModels; }
  ParamEntryPtr GetSkeletonsClass() const { return _cfgSkeletons; }
  ParamEntryPtr GetModelClass() const { return _modelClass; }

  // The first configuration file of the chain that exists but could not be
  // read (a preprocessor or syntax error), empty when every one was read or
  // missing. Its classes are what the parser left.
  const RString &UnreadableFile() const { return _unreadable; }

  // The class name of a model file: its title (after the last "\", cut at
  // the first ".") with each of " -/()" replaced by "_".
  static RString ModelClassName(const char *modelFileName);

private:
  void ResolveClasses(const char *modelFileName);
  void ParseInto(ParamFile &target, const std::string &name);
  void MergeFolderChain(ParamFile &target, const std::string &folder);

  ParamEntryPtr _cfgModels;
  ParamEntryPtr _cfgSkeletons;
  ParamEntryPtr _modelClass;
  RString _unreadable;
};
