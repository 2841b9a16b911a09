#pragma once
// The sounds a crewed vehicle type plays from inside, grouped by volume
// band: each record keeps its sound, compiled expressions and optional cone;
// each group a volume band, a cone flag and its records in arrival order.
// The sound mixing of the air and land vehicles reads them.
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/paramFileExt.hpp"

// A sound of class "Sounds": the sound, its frequency and volume
// expressions and the cone (inner angle, outer angle, inner volume, outer
// volume) when one is given.
class SoundParsEx : public RefCount {
public:
  SoundPars pars;
  ExpressionCode frequency;
  ExpressionCode volume;
  float cone[4] = {};
  bool hasCone = false;
};

// A sound of class "SoundEvents": the sound, the expression that triggers
// it, its limit, a started flag the load clears (each vehicle's sound step
// keeps its own), and the cone.
class SoundEventPars : public RefCount {
public:
  SoundPars pars;
  ExpressionCode expression;
  float limit = 0;
  bool triggered = false;
  float cone[4] = {};
  bool hasCone = false;
};

// The records of one volume band: volume is the band's key (at least
// 0.00001), lower and upper its bounds.
template <class Record> class SubmixGroupOf {
public:
  float volume = 0;
  float lower = 0;
  float upper = 0;
  bool hasCone = false;
  RefArray<Record> sounds;
};

class SubmixGroup : public SubmixGroupOf<SoundParsEx> {};
class SubmixEventGroup : public SubmixGroupOf<SoundEventPars> {};
