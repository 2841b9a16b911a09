// The copy worker: one file at a time on its own thread, from a plain file,
// a built-in resource or a payload volume, un-gzipped when its name ends in
// ".gz", with the file CRC compared against the CRC list.
#include <algorithm>
#include <cstring>

#include "El/Common/crc32.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/process.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/gzipStream.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupText.hpp"
#include "Setup/setupUi.hpp"

namespace Setup {

namespace {

// Only a CRC mismatch on a plain file is tried again, up to this many reads in total; the other
// failures end the copy at once.
constexpr int PlainFileAttempts = 10;

// A plain file read block by block through the platform layer.
class PlainFileStream : public QIStream {
public:
  // Takes over the handle: the destructor closes it, so the code that opened the file must not.
  explicit PlainFileStream(Platform::FileHandle file) : _file(file) {}
  ~PlainFileStream() override {
    _block.Clear();
    Platform::CloseFile(_file);
  }
  // Reads on from where the last call stopped: pos is only noted in the block and never used to
  // seek, so blocks have to be asked for in order. Each call makes a new buffer, and a block of
  // length 0 means there is nothing more to read.
  void FetchBlock(StreamBlock &out, StreamBlock &current, uint32_t pos) override {
    current.Clear();
    out.Clear();
    out.start = pos;
    Ref<QIStreamBuffer> buffer = new QIStreamBuffer(int32_t(CopyBlockSize));
    if (buffer->Size() != int32_t(CopyBlockSize)) return;
    const int64_t got = Platform::ReadFile(_file, buffer->Data(), CopyBlockSize);
    if (got <= 0) {
      // End of file (0) and a failed read (negative) both hand back an empty block. This flag is
      // what lets CopyFilesWorker tell a failed read from a short file.
      if (got < 0) _readError = true;
      return;
    }
    out.buffer = buffer;
    out.length = uint32_t(got);
  }
  bool RequestRange(RequestableObject *, RequestContext *, int, uint32_t, uint32_t) override { return true; }
  uint32_t DataSize() const override { return 0; }
  bool ReadError() const { return _readError; }

private:
  Platform::FileHandle _file;
  bool _readError = false;
};

// Installed programs keep their mode: a file that begins with an ELF header
// or "#!" becomes executable.
void SetInstalledMode(std::string_view path, const char *firstBytes, size_t size) {
  // The size is tested before the bytes, so files of 0 to 3 bytes are handled. The literal is
  // split in two because E is a hex digit: written as one string, the escape \x7f would swallow
  // it.
  const bool program = (size >= 4 && std::memcmp(firstBytes, "\x7f" "ELF", 4) == 0) ||
                       (size >= 2 && firstBytes[0] == '#' && firstBytes[1] == '!');
  if (program) Platform::MakeExecutable(path);
}

// Keeps the trailing separator so a file name can be appended directly: "/opt/setup.run" gives
// "/opt/". A path without a separator gives an empty string, which CopyFilesWorker tests before it
// looks there.
std::string FolderOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// Pads to two digits and lets longer numbers grow: volume 1 gives "setup01.bin", 12 gives
// "setup12.bin". CopyFilesWorker looks for the first of these by its literal name, so the two
// spellings must stay alike.
std::string VolumeFileName(int volume) {
  char name[32];
  std::snprintf(name, sizeof name, "setup%02d.bin", volume);
  return name;
}

// Only the last extension of the file name part counts, in either case: "a.tar.GZ" matches,
// "a.gz.txt" does not.
bool HasGzExtension(std::string_view name) {
  const std::string_view file = GetFileNamePart(name);
  const size_t dot = file.rfind('.');
  return dot != std::string_view::npos && Platform::CompareNoCase(file.substr(dot), ".gz") == 0;
}

} // namespace

// True means that the thread was started, not that the file arrived: the outcome comes from
// GetCopyError once IsCopying turns false. It returns false while another copy runs, when a plain
// source is missing, when the folders cannot be made or when the thread does not start.
bool SetupObject::StartCopyFile(const std::vector<std::string> &logNames, std::string_view destination,
                                std::string_view sourceName, uint32_t expectedCrc, bool checkCrc,
                                const SetupFileItem &item) {
  // The job outlives a single file. Its byte counter is not reset here, so it adds up over
  // successive copies until SetBytesCopied changes it.
  if (!copyJob) copyJob = std::make_unique<CopyJob>();
  CopyJob &job = *copyJob;
  std::string source;
  {
    std::lock_guard<std::mutex> guard(job.lock);
    if (job.running) return false;
  }
  // A thread that ended on its own is joined before the next one starts.
  if (job.thread) {
    // Joined with job.lock released: the worker takes that lock in its last step, so joining under
    // it could wait for ever.
    job.thread->Join();
    job.thread.reset();
  }
  // This path matters for plain files (volume -1). For volume 0 and above the worker replaces it
  // with a text naming the holding file and the entry.
  source = (currentDisc ? currentDiscRoot + currentDisc->folder : sourceFolder) + std::string(sourceName);
  if (item.volume == -1) {
    // A copy in the installer's temp folder wins over the one in the source folder, and
    // RequireFile is then not called. An empty result from JoinInsideFolder means there is no such
    // path to try.
    const std::string unpacked = JoinInsideFolder(GetInstallerTempFolder(productName), sourceName);
    if (!unpacked.empty() && Platform::FileExists(unpacked)) source = unpacked;
    else if (!RequireFile(source, true)) return false;
  }
  {
    std::lock_guard<std::mutex> guard(job.lock);
    job.destination = std::string(destination);
    job.source = source;
    job.expectedCrc = expectedCrc;
    job.checkCrc = checkCrc;
    job.cancel = false;
    // Stays false until the folders exist, so the early return below leaves no job that looks
    // busy.
    job.running = false;
    job.error.clear();
    job.volume = item.volume;
    job.size = item.size;
    job.entryName = std::string(sourceName);
  }
  bool made = true;
  if (logNames.empty()) made = CreateFolderPath("", destination, true);
  // The call stands left of "&& made" so that it runs for every log, even after an earlier one
  // failed; swapped, the first failure would skip the rest.
  for (const std::string &log : logNames) made = CreateFolderPath(log, destination, true) && made;
  if (!made) {
    std::string text = FormatText1(LocalizeSetupText("SETUP_STR_UNABLE_CREATE_PATH"), ShownPath(destination));
    ShowSetupMessage(text, MessageIconError);
    return false;
  }
  KeepInstallLogs();
  {
    std::lock_guard<std::mutex> guard(job.lock);
    // Has to be set before the thread starts. Set afterwards, it could overwrite the false that a
    // fast worker has already stored, and IsCopying would then stay true with no copy running.
    job.running = true;
  }
  job.thread = std::make_unique<CopyThread>(*this);
  if (!StartInstallerThread(*job.thread)) {
    ShowSetupMessage("Cannot create Thread.", MessageIconError);
    std::lock_guard<std::mutex> guard(job.lock);
    // Undoes the start: with running false and the thread object dropped, the next call neither
    // refuses nor joins a thread that never ran.
    job.running = false;
    job.thread.reset();
    return false;
  }
  for (const std::string &log : logNames) AddInstallLogEntry(log, 'F', destination);
  if (logNames.empty()) unloggedCopies.emplace_back(destination);
  return true;
}

// Runs on the copy thread and returns 0 whatever happens; failures travel through job.error. The
// inputs are first copied out under the lock, so the long copying holds it only briefly for each
// block and the progress calls are not kept waiting.
int SetupObject::CopyFilesWorker() {
  CopyJob &job = *copyJob;
  std::string destination, source, entryName, volumeFolderCopy;
  uint32_t expectedCrc = 0;
  bool checkCrc = false;
  int volume = -1;
  PayloadVolumeTable table;
  std::string payloadFile;
  bool skip = false;
  {
    std::lock_guard<std::mutex> guard(job.lock);
    destination = job.destination;
    source = job.source;
    entryName = job.entryName;
    expectedCrc = job.expectedCrc;
    checkCrc = job.checkCrc;
    volume = job.volume;
    payloadFile = payloadPath.empty() ? Platform::ModulePath() : payloadPath;
    if (!volumes.loaded) {
      ReadPayloadVolumes(payloadFile);
      // An empty table while some file needs a volume means that separate volume files must supply
      // them. The first one is looked for in the source folder, then beside the payload; if
      // neither has it, skip suppresses the copy and the prepared error stays.
      if (volumes.entries.empty() && AnyFileInVolumes()) {
        const std::string payloadFolder = FolderOf(payloadFile);
        if (FileReadable(sourceFolder + "setup01.bin")) volumeFolder = sourceFolder;
        else if (!payloadFolder.empty() && FileReadable(payloadFolder + "setup01.bin")) volumeFolder = payloadFolder;
        else {
          // Without a trailer the payload was cut short (a download that
          // stopped) or damaged: that is said, with the file, rather than
          // asking for a volume file the user never had.
          job.error = volumes.trailerFound
                          ? LocalizeSetupText("SETUP_STR_BIN_FILE_NOT_FOUND")
                          : FormatText1(LocalizeSetupText("SETUP_STR_PAYLOAD_DAMAGED"), ShownPath(payloadFile));
          skip = true;
        }
      }
    }
    table = volumes;
    volumeFolderCopy = volumeFolder;
    // A file of the payload is shown (on the progress page, in error texts)
    // as the file that holds it and its entry there.
    if (volume >= 0) {
      // Volumes count from 1 and entries from 0, so volume 3 needs at least three entries and uses
      // entries[2]. The size test comes first to keep the index in range. An entry of size 0 sends
      // the lookup to the separate file.
      const bool inPayload =
          volume == 0 || (size_t(volume) <= table.entries.size() && table.entries[volume - 1].size != 0);
      const std::string holder = inPayload ? payloadFile : volumeFolderCopy + VolumeFileName(volume);
      source = ShownPath(holder) + " (" + Platform::ToHostPath(entryName) + ")";
      job.source = source;
    }
  }

  // Takes job.lock itself, so it must not be called with the lock held: std::mutex is not
  // recursive. A later error replaces an earlier one.
  auto setError = [&](const char *key, std::string_view value) {
    std::string text = FormatText1(LocalizeSetupText(key), ShownPath(value));
    std::lock_guard<std::mutex> guard(job.lock);
    job.error = std::move(text);
  };
  // Adds a block to the counter; true when a stop was asked for.
  auto countBlock = [&](int64_t bytes) {
    // Adding the bytes and reading the stop request share one lock, so a stop takes effect after
    // the block in hand has been written and counted.
    std::lock_guard<std::mutex> guard(job.lock);
    job.bytesCopied += bytes;
    return job.cancel;
  };
  // Takes back what a rejected copy added, so that a file read twice is not counted twice in the
  // progress.
  auto uncount = [&](int64_t bytes) {
    std::lock_guard<std::mutex> guard(job.lock);
    job.bytesCopied -= bytes;
  };

  std::vector<char> block(CopyBlockSize);
  CRCCalculator crc;
  // Copies in to the open destination; returns the bytes copied. Sets
  // writeFailed or cancelled as they happen.
  bool writeFailed = false, cancelled = false;
  char firstBytes[4] = {};
  size_t firstCount = 0;
  // Starts with a fresh CRC and total on each call, which is what makes a retry possible. A failed
  // read ends the loop just like the end of the data, so the caller must ask the stream for its
  // error afterwards.
  auto copyLoop = [&](QIStream &in, Platform::FileHandle out) {
    int64_t total = 0;
    crc.Reset();
    while (!cancelled) {
      const int got = in.Read(block.data(), int(block.size()));
      if (got <= 0) break;
      if (total == 0) {
        // These bytes come after any decompression, so a gzipped program is recognised by its
        // unpacked header.
        firstCount = std::min<size_t>(size_t(got), sizeof firstBytes);
        std::memcpy(firstBytes, block.data(), firstCount);
      }
      // The CRC covers the bytes that go to the destination, so the expected value for gzipped
      // input is that of the unpacked file.
      crc.Add(block.data(), got);
      if (!Platform::WriteFile(out, block.data(), size_t(got))) {
        writeFailed = true;
        setError("SETUP_STR_ERR_FILE_WRITE", destination);
        break;
      }
      total += got;
      if (countBlock(got)) cancelled = true;
      PauseForTest("copying");
    }
    return total;
  };
  // Adding no bytes returns the running value, whose complement is compared with the expected CRC.
  // Without checkCrc a copy never differs.
  auto crcDiffers = [&] { return checkCrc && ~crc.Add(nullptr, 0) != expectedCrc; };

  if (skip) {
    // Nothing to copy: the volumes are missing.
  } else if (volume == -1) {
    // Each pass reopens both files and starts over, so a mismatch is answered by a complete new
    // read.
    for (int attempt = 0; attempt < PlainFileAttempts; ++attempt) {
      Platform::FileHandle file = Platform::OpenRead(source);
      if (file == Platform::InvalidFile) {
        setError("SETUP_STR_ERR_FILE_READ", source);
        break;
      }
      auto plain = std::make_unique<PlainFileStream>(file);
      // The stream moves into the gzip reader on the next line; this reference keeps ReadError
      // reachable and is valid as long as that reader lives. Plain files go through it whatever
      // their name, and data without a gzip signature comes out unchanged.
      PlainFileStream &plainRef = *plain;
      QIGzStream in(std::move(plain));
      // A link in the way is replaced, never followed (nor made writable).
      Platform::FileInfo info;
      // The link test comes first so that the mode change applies to a file at this path and not
      // to the target of a link.
      if (!Platform::IsSymbolicLink(destination) && Platform::GetFileInfo(destination, info) && info.readOnly &&
          !Platform::MakeWritable(destination)) {
        setError("SETUP_STR_ERR_CREATE_FILE", destination);
        break;
      }
      Platform::FileHandle out = Platform::OpenWriteReplacingLink(destination);
      if (out == Platform::InvalidFile) {
        setError("SETUP_STR_ERR_CREATE_FILE", destination);
        break;
      }
      const int64_t copied = copyLoop(in, out);
      Platform::CloseFile(out);
      // Leaves before the CRC test: a half-written file would fail it, and the retry would hide
      // the write error.
      if (writeFailed) break;
      if (in.DataError() || plainRef.ReadError()) {
        // Damaged gzip data or a failed read is never a short file.
        setError("SETUP_STR_ERR_FILE_READ", source);
        break;
      }
      SetInstalledMode(destination, firstBytes, firstCount);
      if (!crcDiffers()) break;
      uncount(copied);
      // A cancelled copy is short, so its CRC differs too; without the first test it would be read
      // again after the stop. With 10 attempts the last one has attempt 9.
      if (cancelled || attempt + 1 == PlainFileAttempts) {
        setError("SETUP_STR_ERR_FILE_CRC", destination);
        break;
      }
    }
  } else {
    // Bank and resource lookups ignore case.
    const std::string &upper = entryName;
    std::unique_ptr<QIStream> stream;
    QFBank bank;
    if (volume == 0) {
      if (const std::string *resource = LoadBuiltInResource(*this, upper))
        stream = std::make_unique<QIStrStream>(resource->data(), uint32_t(resource->size()));
    } else {
      bool opened = false;
      if (size_t(volume) <= table.entries.size() && table.entries[volume - 1].size != 0) {
        const PayloadVolume &window = table.entries[volume - 1];
        opened = bank.OpenSub(payloadFile.c_str(), nullptr, nullptr, window.start, window.size);
      } else {
        const std::string path = volumeFolderCopy + VolumeFileName(volume);
        opened = Platform::FileExists(path) && bank.OpenSub(path.c_str(), nullptr, nullptr, 0, 0);
      }
      // If the open, the load or the entry lookup fails, stream stays null and one read error
      // covers all three.
      if (opened && bank.Load()) {
        auto entry = std::make_unique<QIFStreamB>();
        entry->OpenFromBank(&bank, upper.c_str());
        // A name the bank does not hold leaves the stream failed.
        if (!entry->Failed()) stream = std::move(entry);
      }
    }
    if (!stream) {
      setError("SETUP_STR_ERR_FILE_READ", source);
    } else {
      Platform::FileInfo info;
      Platform::FileHandle out = Platform::InvalidFile;
      // A read-only destination is refused, as the system refuses to open it.
      // A link in the way is replaced, never followed.
      if (Platform::IsSymbolicLink(destination) || !(Platform::GetFileInfo(destination, info) && info.readOnly))
        out = Platform::OpenWriteReplacingLink(destination);
      if (out == Platform::InvalidFile) {
        setError("SETUP_STR_ERR_CREATE_FILE", destination);
      } else {
        QIGzStream *gz = nullptr;
        if (HasGzExtension(entryName)) {
          auto wrapped = std::make_unique<QIGzStream>(std::move(stream));
          // Kept because stream is only known as a QIStream from here on, and DataError belongs to
          // the gzip reader.
          gz = wrapped.get();
          stream = std::move(wrapped);
        }
        const int64_t copied = copyLoop(*stream, out);
        Platform::CloseFile(out);
        SetInstalledMode(destination, firstBytes, firstCount);
        if (gz && gz->DataError()) {
          // Damaged or cut gzip data is reported as such, whatever its CRC.
          uncount(copied);
          setError("SETUP_STR_ERR_FILE_READ", source);
        } else if (crcDiffers()) {
          uncount(copied);
          setError("SETUP_STR_ERR_FILE_CRC", destination);
        }
      }
    }
    // The entry stream was opened from the bank, so it goes before the bank is unloaded.
    stream.reset();
    bank.Unload();
  }

  // Last step on every path: once running is false, GetCopyError may hand out the text and
  // StartCopyFile may accept another file.
  std::lock_guard<std::mutex> guard(job.lock);
  job.running = false;
  return 0;
}

bool SetupObject::IsCopying() const {
  if (!copyJob) return false;
  std::lock_guard<std::mutex> guard(copyJob->lock);
  return copyJob->running;
}

// False means either still running or finished without an error, so ask IsCopying first. While the
// copy runs, text is left as it was.
bool SetupObject::GetCopyError(std::string &text) const {
  if (!copyJob) return false;
  std::lock_guard<std::mutex> guard(copyJob->lock);
  if (copyJob->running) return false;
  text = copyJob->error;
  return !text.empty();
}

// Waits until the worker has finished, which can take as long as the block in hand. The lock is
// released before Join because the worker needs it to end. StartCopyFile clears the request for
// the next file.
void SetupObject::StopCopy() {
  if (!copyJob) return;
  {
    std::lock_guard<std::mutex> guard(copyJob->lock);
    if (copyJob->running) copyJob->cancel = true;
  }
  if (copyJob->thread) {
    copyJob->thread->Join();
    copyJob->thread.reset();
  }
}

int64_t SetupObject::BytesCopied() const {
  if (!copyJob) return 0;
  std::lock_guard<std::mutex> guard(copyJob->lock);
  return copyJob->bytesCopied;
}

void SetupObject::SetBytesCopied(int64_t bytes) {
  // Creates the job if needed, so the counter can be set before the first copy; StartCopyFile then
  // keeps both.
  if (!copyJob) copyJob = std::make_unique<CopyJob>();
  std::lock_guard<std::mutex> guard(copyJob->lock);
  copyJob->bytesCopied = bytes;
}

void SetupObject::CopyStatus(int64_t &bytes, std::string &source, std::string &destination) const {
  bytes = 0;
  source.clear();
  destination.clear();
  if (!copyJob) return;
  // One lock covers all three values, so they describe the same moment. Without a job they stay
  // zero and empty.
  std::lock_guard<std::mutex> guard(copyJob->lock);
  bytes = copyJob->bytesCopied;
  source = copyJob->source;
  destination = copyJob->destination;
}

} // namespace Setup
