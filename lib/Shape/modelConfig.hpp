#pragma once
// The configuration of one model file: its own ".cfg" merged over the
// configuration files of the folders above it, with the "CfgModels" class,
// the model's class in it and the "CfgSkeletons" entry resolved.
#include "El/ParamFile/paramFile.hpp"

class ModelConfig : public ParamFile {
public:
  // An empty name leaves everything empty.
  explicit ModelConfig(const char *modelFileName);

  ParamEntryPtr GetModelsClass() const { return _cfgModels; }
  ParamEntryPtr GetSkeletonsClass() const { return _cfgSkeletons; }
  ParamEntryPtr GetModelClass() const { return _modelClass; }

  // The class name of a model file: its title (after the last "\", cut at
  // the first ".") with each of " -/()" replaced by "_".
  static RString ModelClassName(const char *modelFileName);

private:
  void ResolveClasses(const char *modelFileName);

  ParamEntryPtr _cfgModels;
  ParamEntryPtr _cfgSkeletons;
  ParamEntryPtr _modelClass;
};
