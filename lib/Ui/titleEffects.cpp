// The title-effect names and creators.
#include "lib/Ui/titleEffects.hpp"

#include "lib/Engine/paramFileExt.hpp"

// The row with -1 ends the table, so new effects go before it.
const EnumNameEntry TitEffectNames[] = {
    {TitPlain, "PLAIN", EnumDisplayKey("STR_TITEFFECT_PLAIN")},
    {TitPlainDown, "PLAIN DOWN", EnumDisplayKey("STR_TITEFFECT_PLAIN_DOWN")},
    {TitBlack, "BLACK", EnumDisplayKey("STR_TITEFFECT_BLACK")},
    {TitBlackFaded, "BLACK FADED", EnumDisplayKey("STR_TITEFFECT_BLACKFADED")},
    {TitBlackOut, "BLACK OUT", EnumDisplayKey("STR_TITEFFECT_BLACKOUT")},
    {TitBlackIn, "BLACK IN", EnumDisplayKey("STR_TITEFFECT_BLACKIN")},
    {TitWhiteOut, "WHITE OUT", EnumDisplayKey("STR_TITEFFECT_WHITEOUT")},
    {TitWhiteIn, "WHITE IN", EnumDisplayKey("STR_TITEFFECT_WHITEIN")},
    {TitPlainNoFade, "PLAIN NOFADE", EnumDisplayKey("STR_TITEFFECT_PLAIN_NOFADE")},
    {-1, ""},
};

namespace {

// Looks the value up anew on each call; a missing class or entry gives 0.
float TitlesValue(const char *name) {
  ParamEntryPtr titles = Pars().FindEntry("CfgTitles");
  if (!titles || !titles->IsClass()) return 0;
  ParamEntryPtr value = titles->FindEntry(name);
  return value ? value->GetFloat() : 0.0f;
}

Ref<TitleEffect> Create(int32_t type, TitleContent content, const RString &name, float speed) {
  // Checked before the cast below. It relies on the enum running without gaps from TitPlain to
  // TitPlainNoFade, so an added kind must extend the upper bound.
  if (type < TitPlain || type > TitPlainNoFade) return nullptr;
  // The creators' default of -1 ends up here, as does 0.
  if (speed <= 0) speed = TitlesValue("defaultSpeed");
  return new TitleEffect(static_cast<TitEffectName>(type), content, name, speed, TitlesValue("defaultTime"));
}

} // namespace

Ref<TitleEffect> CreateTitleEffect(int32_t type, const RString &text, float speed) {
  // These kinds have nothing to show without text. The black and white kinds are still created
  // with an empty one.
  const bool textOnly = type == TitPlain || type == TitPlainDown || type == TitPlainNoFade;
  if (textOnly && text.IsEmpty()) return nullptr;
  return Create(type, TitleContent::Text, text, speed);
}

Ref<TitleEffect> CreateTitleEffect(int32_t type, const RString &text, float speed, const RString &font, float size,
                                   bool structured) {
  // Three arguments select the plain creator above, whose null result for a bad type or empty text
  // is passed on.
  Ref<TitleEffect> effect = CreateTitleEffect(type, text, speed);
  if (effect) effect->SetTextStyle(font, size, structured);
  return effect;
}

// Unlike a text, an empty resource name is not refused here; only the type is checked.
Ref<TitleEffect> CreateTitleResourceEffect(int32_t type, const RString &resource, float speed) {
  return Create(type, TitleContent::Resource, resource, speed);
}

Ref<TitleEffect> CreateTitleObject(int32_t type, const RString &cls, float speed) {
  return Create(type, TitleContent::Object, cls, speed);
}
