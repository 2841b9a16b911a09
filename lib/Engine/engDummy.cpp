#include "lib/Engine/engDummy.hpp"

#include <algorithm>

#include "Es/Framework/appFrame.hpp"

// ---- TextureDummy ----

TextureDummy::TextureDummy(ITextureSource *source) {
  // A source made by code has described no level yet: reading its headers
  // lets it fill the descriptors first, as the factories do for named ones.
  if (source && !source->Init(_mipmaps, MaxMipmaps)) {
    delete source;
    source = nullptr;
  }
  if (TakeSource(source)) return;
  _headersRead = true;
}

TextureDummy::~TextureDummy() {
  _source.reset();
  if (_bank) _bank->SlotFreed(_slot, GetName());
}

void TextureDummy::OnUnused() const {
  if (!_bank || GetName().GetLength() == 0) {
    Texture::OnUnused();
    return;
  }
  auto *self = const_cast<TextureDummy *>(this);
  self->ClearLLinks();
  _bank->StoreUnused(self);
}

bool TextureDummy::TakeSource(ITextureSource *source) {
  if (!source) return false;
  _source.reset(source);
  PacFormat format = _source->GetFormat();
  if (format == PacAI88 || format == PacARGB4444 || format == PacARGB8888) _source->ForceAlpha();
  int32_t destination = format;
  switch (format) {
  case PacP8:
    destination = PacARGB1555;
    break;
  case PacAI88:
  case PacRGB565:
  case PacARGB1555:
  case PacARGB4444:
  case PacDXT1:
  case PacDXT2:
  case PacDXT3:
  case PacDXT4:
  case PacDXT5:
    break;
  default:
    LogDebugLine("Unsupported source format %d", int(format));
    break;
  }
  int levels = std::min(_source->GetMipmapCount(), MaxMipmaps);
  int usable = 0;
  for (; usable < levels; ++usable) {
    _mipmaps[usable].SetDestFormat(destination);
    if (_mipmaps[usable]._w < 2 || _mipmaps[usable]._h < 2) break;
  }
  _width = _mipmaps[0]._w;
  _height = _mipmaps[0]._h;
  _nMipmaps = usable;
  _headersRead = true;
  return true;
}

bool TextureDummy::ReadHeaders() {
  if (_headersRead) return _source != nullptr;
  _headersRead = true;
  const char *name = GetName().Data();
  ITextureSourceFactory *factory = SelectTextureSourceFactory(name);
  if (!factory) return false;
  ITextureSource *source = factory->Create(name, _mipmaps, MaxMipmaps);
  return TakeSource(source);
}

int32_t TextureDummy::AreaOfLevel(int) {
  ReadHeaders();
  return _width * _height;
}
int32_t TextureDummy::Width(int) {
  ReadHeaders();
  return _width;
}
int32_t TextureDummy::Height(int) {
  ReadHeaders();
  return _height;
}

bool TextureDummy::HasMaxColor() { return ReadHeaders() && _source->GetMaxColor() != 0xFFFFFFFFu; }

bool TextureDummy::CopyLevelIn(int level, int x, int y, int w, int h, int32_t format, void *data) {
  if (!_source || level < 0 || level >= MaxMipmaps) return false;
  PacLevelMem &mip = _mipmaps[level];
  bool fits = true;
  if (x != 0) FailedAssertion(EngDummySource::File, EngDummySource::LineX, "x==0"), fits = false;
  if (y != 0) FailedAssertion(EngDummySource::File, EngDummySource::LineY, "y==0"), fits = false;
  if (w != mip._w) FailedAssertion(EngDummySource::File, EngDummySource::LineW, "w==mip._w"), fits = false;
  if (h != mip._h) FailedAssertion(EngDummySource::File, EngDummySource::LineH, "h==mip._h"), fits = false;
  // The memory was sized for the rectangle asked for: a whole level written
  // into it would run past its end.
  if (!fits) return false;
  mip.SetDestFormat(format);
  mip._pitch = int16_t(mip._h > 0 ? PacLevelSize(format, mip._w, mip._h) / mip._h : 0);
  _source->GetMipmapData(data, mip, level);
  return true;
}

bool TextureDummy::RequestLevels(int level, int, int, int, int) {
  if (!_source) return false;
  return _source->RequestMipmapData(_mipmaps, level, level, 10);
}

void TextureDummy::GetAverageColor(Color &out) {
  if (!ReadHeaders()) {
    out = Color(0, 0, 0, 1);
    return;
  }
  // The average is stored relative to the maximum colour.
  auto channels = [](uint32_t argb) {
    return Color(float((argb >> 16) & 255) / 255, float((argb >> 8) & 255) / 255, float(argb & 255) / 255,
                 float(argb >> 24) / 255);
  };
  Color a = channels(_source->GetAverageColor()), m = channels(_source->GetMaxColor());
  out = Color(a.r * m.r, a.g * m.g, a.b * m.b, a.a * m.a);
}

PacFormat TextureDummy::GetFormat() { return ReadHeaders() ? _source->GetFormat() : PacUnknown; }
bool TextureDummy::IsTransparent() { return ReadHeaders() && _source->IsTransparent(); }
bool TextureDummy::IsAlpha() { return ReadHeaders() && _source->IsAlpha(); }
bool TextureDummy::IsAlphaNonOpaque() { return ReadHeaders() && _source->IsAlphaNonOpaque(); }
uint32_t TextureDummy::GetTimeStamp() { return ReadHeaders() ? _source->GetTimeStamp() : 0; }
int TextureDummy::GetClamp() { return ReadHeaders() ? _source->GetClamp() : 0; }
void TextureDummy::SetClamp(int clampFlags) {
  if (ReadHeaders()) _source->SetClamp(clampFlags);
}
TexType TextureDummy::GetTextureType() { return ReadHeaders() ? _source->GetTextureType() : TexTypeColor; }
int TextureDummy::GetSourceClass() { return ReadHeaders() ? _source->GetSourceClass() : 7; }

// ---- TextBankDummy ----

TextBankDummy::~TextBankDummy() {
  FlushUnused();
  // Textures still held elsewhere outlive the bank: they no longer report.
  for (int i = 0; i < _textures.Size(); ++i)
    if (TextureDummy *texture = _textures[i].GetLink()) texture->_bank = nullptr;
  _textures.Clear();
  DrainRequests();
}

Ref<Texture> TextBankDummy::CreateTexture(ITextureSource *source) { return Ref<Texture>(new TextureDummy(source)); }

void TextBankDummy::SlotFreed(int slot, const RStringB &name) {
  auto found = _byName.find(name.GetRef());
  if (found != _byName.end() && found->second == slot) _byName.erase(found);
  _freeSlots.push(slot);
}

Ref<Texture> TextBankDummy::Load(const char *name) {
  RStringB interned(name);
  auto found = _byName.find(interned.GetRef());
  if (found != _byName.end())
    if (TextureDummy *texture = _textures[found->second].GetLink()) return Ref<Texture>(texture);
  Ref<Texture> texture(new TextureDummy());
  texture->Init(name);
  auto *dummy = static_cast<TextureDummy *>(texture.GetRef());
  int slot;
  if (!_freeSlots.empty()) {
    slot = _freeSlots.top();
    _freeSlots.pop();
    _textures[slot] = LLink<TextureDummy>(dummy);
  } else {
    slot = _textures.Add(LLink<TextureDummy>(dummy));
  }
  dummy->_bank = this;
  dummy->_slot = slot;
  _byName[dummy->GetName().GetRef()] = slot;
  return texture;
}

void TextBankDummy::ListTextures(RefArray<Texture> &out) {
  out.Resize(_textures.Size());
  for (int i = 0; i < _textures.Size(); ++i) out[i] = Ref<Texture>(_textures[i].GetLink());
}

// ---- EngineDummy ----

EngineDummy::EngineDummy() : _textBank(std::make_unique<TextBankDummy>()) {}

EngineDummy::~EngineDummy() {
  ReleaseFonts();
  _textBank.reset();
}
