// Saving action contexts and making them again by their saved kind.
#include "lib/Soldiers/actionContext.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

// Only the kind is settled here, because the class must be known before the virtual Serialize can
// run on it. With no "type" entry the fallback text "default" matches the first comparison, so an
// ActionContextDefault comes back.
Ref<ActionContextBase> ActionContextBase::CreateObject(ParamArchive &ar) {
  RString type;
  if (ar.Serialize("type", type, 1, RString("default")) != LSOK) {
    ReportFailedStatement("ar.Serialize(\"type\", type, 1, \"default\")");
    return nullptr;
  }
  // Neither stricmp nor the %s of the log line takes a null pointer. The empty text used instead
  // matches no kind and ends as an unknown one.
  const char *text = type.Data() ? type.Data() : "";
  if (stricmp(text, "default") == 0) return new ActionContextDefault;
  if (stricmp(text, "animation") == 0) return new ActionContextAnimation;
  LogErrorLine("Unknown action context type: %s", text);
  return nullptr;
}

LSError ActionContextDefault::Serialize(ParamArchive &ar) {
  // Loading skips this entry: CreateObject has already used it to choose the class.
  if (ar.IsSaving()) {
    RString type("default");
    PAR_CHECK_AS(ar.Serialize("type", type, 1), "ar.Serialize(\"type\", type, 1)");
  }
  PAR_CHECK_AS(ar.Serialize("function", function, 1, int32_t(MFNull)), "ar.Serialize(\"function\", function, 1, MFNull)");
  PAR_CHECK_AS(ar.Serialize("param", param, 1, 0), "ar.Serialize(\"param\", param, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("param2", param2, 1, 0), "ar.Serialize(\"param2\", param2, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("param3", param3, 1, RString("")), "ar.Serialize(\"param3\", param3, 1, \"\")");
  return LSOK;
}

// The three events aim at one activity and differ in the state they carry. _getIn is the one sent
// when the move finishes, whether or not that move is a boarding.
ActionContextAnimation::ActionContextAnimation(Activity *activity, int32_t fn)
    : ActionContextBase(fn), _anim(activity, SStarted), _getIn(activity, SFinished), _cancel(activity, SCanceled) {}

LSError ActionContextAnimation::Serialize(ParamArchive &ar) {
  if (ar.IsSaving()) {
    RString type("animation");
    PAR_CHECK_AS(ar.Serialize("type", type, 1), "ar.Serialize(\"type\", type, 1)");
  }
  PAR_CHECK_AS(ar.Serialize("function", function, 1, int32_t(MFNull)), "ar.Serialize(\"function\", function, 1, MFNull)");
  PAR_CHECK_AS(ar.SerializeObject("anim", _anim, 1), "ar.Serialize(\"anim\", _anim, 1)");
  PAR_CHECK_AS(ar.SerializeObject("getIn", _getIn, 1), "ar.Serialize(\"getIn\", _getIn, 1)");
  PAR_CHECK_AS(ar.SerializeObject("cancel", _cancel, 1), "ar.Serialize(\"cancel\", _cancel, 1)");
  return LSOK;
}
