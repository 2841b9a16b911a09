#pragma once
// Reads every value and array item of a configuration tree, as a program
// reads the configurations it merged: the sanitizers watch each read.
#include "El/ParamFile/paramFile.hpp"

namespace fuzzparam {

inline void ReadItem(const IParamArrayValue &item, int depth) {
  if (item.IsArrayValue()) {
    if (depth < 64)
      for (int i = 0; i < item.GetItemCount(); ++i) ReadItem(*item[i], depth + 1);
    return;
  }
  (void)item.GetValueInterned();
  (void)item.GetFloat();
}

inline void ReadAll(const ParamClass &cls, int depth = 0) {
  for (int i = 0; i < cls.GetEntryCount(); ++i) {
    const ParamEntry *entry = cls.EntryAt(i);
    if (const ParamClass *inner = entry->GetClassInterface()) {
      if (depth < 64) ReadAll(*inner, depth + 1);
    } else if (entry->IsArray()) {
      for (int k = 0; k < entry->GetSize(); ++k) ReadItem((*entry)[k], depth + 1);
    } else {
      (void)entry->GetValue();
      (void)entry->GetFloat();
    }
  }
}

} // namespace fuzzparam
