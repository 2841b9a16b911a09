/*
 * Decodes JPEG files into 16-bit texture levels through a library bound at run time. Init reads
 * the whole file into memory, takes a use of the library, reads the picture's header and fills the
 * level records; GetMipmapData then decodes one level from the kept bytes at the matching scale
 * and packs it. Sources share a single binding with a use count, so each use taken must be given
 * back once, by Free or by Release. The factory at the end hands out sources whose Init succeeded.
 */
#include "lib/Engine/jpgImport.hpp"

#include <memory>
#include <mutex>

#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/floatControl.hpp"

namespace {

constexpr const char *JpgCheckFile = "Lib/jpgImport";
constexpr int LineUnsupported = 263;
constexpr int LineWidth = 373;
constexpr int LineHeight = 374;

// Built on first use; at exit a library still held is unloaded (and the
// unload logged), one never loaded leaves nothing to do.
struct JpegBinding {
  JpegBinding() = default;
  JpegBinding(const JpegBinding &) = delete;
  JpegBinding &operator=(const JpegBinding &) = delete;
  ~JpegBinding() {
    if (module) Unload();
  }

  // Guards the count and the load and unload steps, which belong together.
  std::mutex lock;
  int32_t users = 0;
  // Floating-point state found right after the library was loaded; the calls into the library run
  // under it.
  Platform::FloatEnvironment libraryEnvironment{};
  std::unique_ptr<JpegLayer::Module> module;
  JpegLayer::InitFunction init = nullptr;
  JpegLayer::ReadFunction read = nullptr;
  JpegLayer::FreeFunction free = nullptr;

  // Loading may change the floating-point state, so the caller's is saved first and put back
  // whether or not the module opened. The three entry points are taken together or not at all: if
  // one is missing, Unload clears the others, and testing a single pointer later is enough.
  void Load() {
    const Platform::FloatEnvironment caller = Platform::SaveFloatEnvironment();
    module = JpegLayer::OpenModule("ijl15.dll");
    libraryEnvironment = Platform::SaveFloatEnvironment();
    Platform::RestoreFloatEnvironment(caller);
    if (!module) {
      LogDebugLine("No jpg import library found");
      return;
    }
    init = reinterpret_cast<JpegLayer::InitFunction>(module->Symbol("ijlInit"));
    read = reinterpret_cast<JpegLayer::ReadFunction>(module->Symbol("ijlRead"));
    free = reinterpret_cast<JpegLayer::FreeFunction>(module->Symbol("ijlFree"));
    if (init && read && free) {
      LogDebugLine("JPGLibrary loaded");
    } else {
      LogDebugLine("Required JPG functions not found.");
      Unload();
    }
  }
  void Unload() {
    LogDebugLine("JPGLibrary unloaded");
    module.reset();
    init = nullptr, read = nullptr, free = nullptr;
  }
  // A count of zero stays at zero. The module test skips the unload, and its log line, when
  // loading had failed.
  void Release() {
    if (users > 0 && --users == 0 && module) Unload();
  }
};

JpegBinding &Binding() {
  static JpegBinding binding;
  return binding;
}

} // namespace

int32_t JpegLibrary::Initialise(JpegLayer::Properties *properties) {
  JpegBinding &b = Binding();
  std::lock_guard<std::mutex> guard(b.lock);
  // The use is counted even when loading fails, so the caller owes a Release after MissingEntry.
  // While the count stays above zero a failed load is not tried again.
  if (b.users++ == 0) b.Load();
  if (!b.init) return MissingEntry;
  Platform::FloatEnvironmentScope scope(b.libraryEnvironment);
  return b.init(properties);
}

// Takes no lock and relies on the caller holding a use: the pointers are set when the count leaves
// zero and cleared when it returns there.
int32_t JpegLibrary::Read(JpegLayer::Properties *properties, int32_t mode) {
  JpegBinding &b = Binding();
  if (!b.read) return MissingEntry;
  Platform::FloatEnvironmentScope scope(b.libraryEnvironment);
  return b.read(properties, mode);
}

int32_t JpegLibrary::Free(JpegLayer::Properties *properties) {
  JpegBinding &b = Binding();
  std::lock_guard<std::mutex> guard(b.lock);
  int32_t result = MissingEntry;
  if (b.free) {
    Platform::FloatEnvironmentScope scope(b.libraryEnvironment);
    result = b.free(properties);
  }
  // Runs after the scope above has ended, and also when the entry point is missing, so the use is
  // given back in either case.
  b.Release();
  return result;
}

void JpegLibrary::Release() {
  JpegBinding &b = Binding();
  std::lock_guard<std::mutex> guard(b.lock);
  b.Release();
}

int32_t JpegLibrary::UseCount() {
  JpegBinding &b = Binding();
  std::lock_guard<std::mutex> guard(b.lock);
  return b.users;
}

TextureSourceJPEG::~TextureSourceJPEG() { ReleaseLibrary(); }

// Free gives the use back itself, hence one branch or the other and not both. Clearing the flags
// makes a second call harmless, as when Init fails and the destructor follows.
void TextureSourceJPEG::ReleaseLibrary() {
  if (_initialised)
    JpegLibrary::Free(&_prop);
  else if (_useTaken)
    JpegLibrary::Release();
  _initialised = _useTaken = false;
}

bool TextureSourceJPEG::Init(PacLevelMem *levels, int maxLevels) {
  _timeStamp = 0;
  QIFStreamB in;
  in.AutoOpen(_name.c_str());
  if (in.Failed() || in.DataSize() == 0) return false;
  const uint32_t size = in.DataSize() - in.TellG();
  _bytes.resize(size);
  if (size == 0 || in.Read(_bytes.data(), int(size)) != int(size)) return false;

  _prop = JpegLayer::Properties();
  _timeStamp = QIFStreamB::TimeStamp(_name.c_str());
  // Set before the call because Initialise takes the use even when it fails.
  _useTaken = true;
  // Initialising resets the block, so the bytes are pointed at after it.
  _initialised = JpegLibrary::Initialise(&_prop) == JpegLayer::Ok;
  // These point into members, so _bytes and _name must keep their storage while the block is in
  // use.
  _prop.bytes = _bytes.data();
  _prop.byteCount = size;
  _prop.fileName = _name.c_str();

  // Also catches a library that could not be loaded: Read then answers MissingEntry and the use is
  // returned here.
  if (JpegLibrary::Read(&_prop, JpegLayer::ReadBufferParams) != JpegLayer::Ok) {
    LogErrorLine("Cannot read JPG file header from %s", _name.c_str());
    ReleaseLibrary();
    return false;
  }
  const int32_t w = _prop.imageWidth, h = _prop.imageHeight;
  // A power of two has a single bit set: 256 & 255 is 0, while 384 & 383 leaves 256.
  auto pow2 = [](int32_t v) { return v > 0 && (v & (v - 1)) == 0; };
  if (!pow2(w) || !pow2(h)) {
    LogReportLine("Image %s: dimensions %dx%d not 2^n", _name.c_str(), int(w), int(h));
    ReleaseLibrary();
    return false;
  }
  switch (_prop.imageChannels) {
  // Grey pictures are decoded to three channels too, which keeps the 3-byte step of the conversion
  // valid.
  case 1:
  case 3:
    _prop.decodeChannels = 3;
    _prop.decodeColour = JpegLayer::Colour::Rgb;
    break;
  case 4:
    // The conversion below reads 3 bytes per pixel; 4-channel pictures are
    // refused rather than converted with the wrong stride.
    FailedCheck(JpgCheckFile, LineUnsupported, "Unsupported");
    ReleaseLibrary();
    return false;
  default:
    LogReportLine("Unknown JPG file format in %s", _name.c_str());
    ReleaseLibrary();
    return false;
  }
  int count = 0;
  for (int i = 0; i < maxLevels; ++i) {
    const int32_t lw = w >> i, lh = h >> i;
    // Both sides must be at least 5. A 64x16 picture gets 64x16 and 32x8, and stops at 16x4 with a
    // count of 2.
    if (lw < 5 || lh < 5) break;
    PacLevelMem &mip = levels[i];
    mip._w = int16_t(lw);
    mip._h = int16_t(lh);
    mip._pitch = 0;
    mip._sFormat = mip._dFormat = PacARGB1555;
    mip._start = -1;
    count = i + 1;
  }
  _nMipmaps = count;
  return true;
}

// Counts halvings of the longer side, up to the four scales the library offers, and ignores what
// Init prepared: 64x16 gives 4 here.
int TextureSourceJPEG::GetMipmapCount() const {
  int32_t m = _prop.imageWidth > _prop.imageHeight ? _prop.imageWidth : _prop.imageHeight;
  if (m <= 0) return 0;
  int count = 1;
  while (m > 1 && count < 4) m >>= 1, ++count;
  return count;
}

bool TextureSourceJPEG::GetMipmapData(void *mem, const PacLevelMem &mip, int level, int) {
  // Indexed by level, each entry halving the sides once more, in step with the shift below: a side
  // of 256 at level 2 is decoded as 64.
  static const int32_t modes[4] = {JpegLayer::ReadBufferImage, JpegLayer::ReadBufferHalf,
                                   JpegLayer::ReadBufferQuarter, JpegLayer::ReadBufferEighth};
  if (level < 0 || level > 3) {
    LogErrorLine("Unsupported JPG mipmap (%d) in %s", level, _name.c_str());
    return false;
  }
  const int shift = level;
  _prop.bytes = _bytes.data();
  _prop.byteCount = uint32_t(_bytes.size());
  _prop.decodeWidth = _prop.imageWidth >> shift;
  _prop.decodeHeight = _prop.imageHeight >> shift;
  _prop.decodePadBytes = 0;
  // The caller's memory is sized for the record: a decoded size that differs
  // would write past it.
  bool sizeOk = true;
  if (_prop.decodeWidth != mip._w) FailedAssertion(JpgCheckFile, LineWidth, "_prop.DIBWidth==mip._w"), sizeOk = false;
  if (_prop.decodeHeight != mip._h) FailedAssertion(JpgCheckFile, LineHeight, "_prop.DIBHeight==mip._h"), sizeOk = false;
  if (!sizeOk || _prop.decodeWidth <= 0 || _prop.decodeHeight <= 0) return false;

  const size_t pixels = size_t(_prop.decodeWidth) * size_t(_prop.decodeHeight);
  std::vector<uint8_t> decoded(pixels * size_t(_prop.decodeChannels));
  _prop.decodeBuffer = decoded.data();
  const int32_t result = JpegLibrary::Read(&_prop, modes[level]);
  // The buffer is local, so the block must not keep its address, on the failing path either.
  _prop.decodeBuffer = nullptr;
  if (result != JpegLayer::Ok) {
    LogErrorLine("Cannot read JPG file data from %s", _name.c_str());
    return false;
  }
  uint16_t *out = static_cast<uint16_t *>(mem);
  const uint8_t *p = decoded.data();
  // Pixels are written without gaps between rows. Red 255, green 128, blue 0 becomes 0xFC00 in
  // RGB565 and, with the alpha bit set, 0xFE00 in ARGB1555.
  if (mip._dFormat == PacRGB565) {
    for (size_t i = 0; i < pixels; ++i, p += 3) out[i] = uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
  } else if (mip._dFormat == PacARGB1555) {
    for (size_t i = 0; i < pixels; ++i, p += 3)
      out[i] = uint16_t(0x8000 | ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3));
  }
  return true;
}

namespace {

class TextureSourceJPEGFactory final : public ITextureSourceFactory {
public:
  bool Check(const char *name) override { return QIFStreamB::FileExist(name); }
  // Nothing is fetched ahead; Init reads the file itself.
  bool Request(const char *, RequestableObject *, RequestContext *) override { return true; }
  ITextureSource *Create(const char *name, PacLevelMem *levels, int maxLevels) override {
    auto *source = new TextureSourceJPEG(name);
    if (!source->Init(levels, maxLevels)) {
      delete source;
      return nullptr;
    }
    return source;
  }
  TexType GetTextureType(const char *) override { return TexTypeColor; }
  int GetSourceClass(const char *) override { return 7; }
};

} // namespace

// The factory is a static object: callers must not delete it.
ITextureSourceFactory *TextureSourceJPEGFactoryInstance() {
  static TextureSourceJPEGFactory factory;
  return &factory;
}
