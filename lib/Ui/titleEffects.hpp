#pragma once
// Title effects: a text, a resource or a model shown over the scene with a
// fade of one of the kinds below. In their least form an effect carries what
// it was made of, its speed and duration; drawing comes later.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

enum TitEffectName : int32_t {
  TitPlain = 0,
  TitPlainDown = 1,
  TitBlack = 2,
  TitBlackFaded = 3,
  TitBlackOut = 4,
  TitBlackIn = 5,
  TitWhiteOut = 6,
  TitWhiteIn = 7,
  TitPlainNoFade = 8,
};
// "PLAIN" .. "PLAIN NOFADE", then the end row.
extern const EnumNameEntry TitEffectNames[];

// What a title effect shows.
enum class TitleContent : int32_t { Text, Resource, Object };

class TitleEffect : public RefCount {
public:
  TitleEffect(TitEffectName type, TitleContent content, const RString &name, float speed, float duration)
      : _type(type), _content(content), _name(name), _speed(speed), _duration(duration) {}

  TitEffectName GetType() const { return _type; }
  TitleContent GetContent() const { return _content; }
  // The text, resource class or "CfgTitles" class.
  const RString &GetName() const { return _name; }
  float GetSpeed() const { return _speed; }
  float GetDuration() const { return _duration; }
  // The font and size of a text (empty font: the default one) and whether
  // the text is structured (carries its own markup).
  const RString &GetFont() const { return _font; }
  float GetSize() const { return _size; }
  bool IsStructured() const { return _structured; }
  void SetTextStyle(const RString &font, float size, bool structured) {
    _font = font;
    _size = size;
    _structured = structured;
  }
  // Fades out within the time (seconds); recorded.
  void FadeOut(float time) { _fadeOut = time; }
  float GetFadeOut() const { return _fadeOut; }
  // Keeps the effect shown for the time (seconds) more; a negative time
  // ends it. Recorded, with the number of calls.
  void Prolong(float time) {
    _prolong = time;
    ++_prolongs;
  }
  float GetProlong() const { return _prolong; }
  int GetProlongs() const { return _prolongs; }

  // One step of the effect by the elapsed seconds, its drawing, and whether
  // it has ended; in the least form an effect never changes, draws nothing
  // and never ends.
  virtual void Simulate(float deltaT) {}
  virtual void Draw() {}
  virtual bool IsTerminated() const { return false; }
  // Whether the effect shows anything now (drawn only then); always here.
  virtual bool IsVisible() const { return true; }
  // Whether what the effect shows is loaded, so that it can appear without
  // waiting; the least form has nothing to load.
  virtual bool IsPreloaded() const { return true; }

private:
  TitEffectName _type;
  TitleContent _content;
  RString _name;
  float _speed;
  float _duration;
  float _fadeOut = -1;
  float _prolong = 0;
  int _prolongs = 0;
  RString _font;
  float _size = 0;
  bool _structured = false;
};

// The creators. A speed of 0 or less takes "defaultSpeed" of "CfgTitles";
// the duration is its "defaultTime". A type outside the table creates
// nothing.
// An empty text for the types PLAIN, PLAIN DOWN and PLAIN NOFADE creates
// nothing.
Ref<TitleEffect> CreateTitleEffect(int32_t type, const RString &text, float speed = -1);
// A text effect in the font and size given, the text structured or plain.
Ref<TitleEffect> CreateTitleEffect(int32_t type, const RString &text, float speed, const RString &font, float size,
                                   bool structured);
Ref<TitleEffect> CreateTitleResourceEffect(int32_t type, const RString &resource, float speed = -1);
Ref<TitleEffect> CreateTitleObject(int32_t type, const RString &cls, float speed = -1);
