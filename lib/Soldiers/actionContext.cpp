// Saving action contexts and making them again by their saved kind.
#include "lib/Soldiers/actionContext.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

Ref<ActionContextBase> ActionContextBase::CreateObject(ParamArchive &ar) {
  RString type;
  if (ar.Serialize("type", type, 1, RString("default")) != LSOK) return nullptr;
  const char *text = type.Data() ? type.Data() : "";
  if (stricmp(text, "default") == 0) return new ActionContextDefault;
  LogErrorLine("Unknown action context type: %s", text);
  return nullptr;
}

LSError ActionContextDefault::Serialize(ParamArchive &ar) {
  if (ar.IsSaving()) {
    RString type("default");
    PAR_CHECK(ar.Serialize("type", type, 1));
  }
  PAR_CHECK(ar.Serialize("function", function, 1, int32_t(MFNull)));
  PAR_CHECK(ar.Serialize("param", param, 1, 0));
  PAR_CHECK(ar.Serialize("param2", param2, 1, 0));
  PAR_CHECK(ar.Serialize("param3", param3, 1, RString("")));
  return LSOK;
}
