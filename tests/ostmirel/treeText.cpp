/*
 * Turns a configuration tree into lines of text, depth first and in entry order, so that two trees
 * can be compared as strings. ClassText calls itself for defined classes and ItemText for array
 * items.
 */
#include "treeText.hpp"

#include "El/ParamFile/paramFile.hpp"

namespace ostmirel_test {

namespace {

void ItemText(std::string &out, const std::string &path, const IParamArrayValue &item) {
  if (item.IsArrayValue()) {
    out += path + " = {\n";
    // The index is added to the path, so {1, {2}} in "/a" gives "/a[0] = 1", "/a[1] = {" and
    // "/a[1][0] = 2".
    for (int i = 0; i < item.GetItemCount(); ++i) ItemText(out, path + "[" + std::to_string(i) + "]", *item[i]);
    return;
  }
  out += path + " = " + item.GetValueRaw().Data() + "\n";
}

void ClassText(std::string &out, const std::string &path, const ParamClass &cls) {
  for (int i = 0; i < cls.GetEntryCount(); ++i) {
    ParamEntryPtr e = cls.GetEntry(i);
    std::string p = path + "/" + e->GetName().Data();
    // Deleted and undefined classes are sorted out first, so neither is walked as a class with
    // contents.
    if (e->IsDelete()) {
      out += "delete " + p + "\n";
    } else if (e->IsClass() && !e->IsDefined()) {
      out += "class " + p + ";\n";
    } else if (const ParamClass *sub = e->GetClassInterface()) {
      const ParamClass *base = sub->GetBasePointer();
      out += "class " + p + " : " + (base ? base->GetName().Data() : "") + "\n";
      ClassText(out, p, *sub);
    } else if (e->IsArray()) {
      out += p + "[] = {\n";
      for (int k = 0; k < e->GetSize(); ++k) ItemText(out, p + "[" + std::to_string(k) + "]", (*e)[k]);
    } else {
      out += p + " = " + e->GetValueRaw().Data() + "\n";
    }
  }
}

} // namespace

std::string TreeText(const ParamClass &root) {
  std::string out;
  ClassText(out, "", root);
  return out;
}

} // namespace ostmirel_test
