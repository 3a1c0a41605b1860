// ANSI tagged list files, converted on several cores: blocks cut at line starts are read
// in turn straight into a lane's buffer, converted there, and written in their order.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "line_converter.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/text_decoder.h"
#include "platform/text_file.h"
#include "stream_transfer.h"

namespace lexmora {
namespace {

// A large list goes round the lanes in blocks of this size; a smaller one is read whole.
constexpr std::size_t kBlockSize = 1 << 20;
// What a lane's block holds at most: the line the last block cut, and what is read after
// it. A line that has not ended within it is a long line (ScanLongLine).
constexpr std::size_t kInputSize = 2 * kBlockSize;
constexpr std::uint64_t kNoTab = ~std::uint64_t{0};

// The number of cores, asked once: the answer is read from the system each time.
std::size_t CoreCount() {
  static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return cores;
}

// Bytes written by pointer; never cleared as a whole, as most of a buffer is never
// touched for a small list. What is read is either written first or zeroed (Pad).
class ByteBuffer {
 public:
  char* Data() const { return data_.get(); }
  std::size_t Capacity() const { return capacity_; }
  // At least capacity bytes, the first keep of them kept.
  void Reserve(std::size_t capacity, std::size_t keep) {
    if (capacity <= capacity_) return;
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (keep > 0) std::memcpy(bigger.get(), data_.get(), keep);
    data_ = std::move(bigger);
    capacity_ = capacity;
  }
  // Zeroes the slack after the first size bytes, which the converter may read.
  void Pad(std::size_t size) { std::memset(data_.get() + size, 0, LineConverter::kInputSlack); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

// One core's share: its own copy of the memberships (a cache is written as it learns),
// the block it reads and the text it makes.
struct Lane {
  Lane(const MembershipCache& prototype, const TransferOptions& options) : cache(prototype), converter(cache, options) {
    in.Reserve(kInputSize + LineConverter::kInputSlack, 0);
  }
  MembershipCache cache;
  LineConverter converter;
  ByteBuffer in;
  ByteBuffer out;
  LineState lineState;  // as the converter wants it; blocks never break sentences or paragraphs
};

// A line longer than a lane's block holds, by its offsets in the file: it is converted
// by reading its fields again, so memory stays flat however long it is.
struct LongLine {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // where its break (or the file's end) stands
  std::uint64_t tab1 = kNoTab;
  std::uint64_t tab2 = kNoTab;
  std::string pos;  // the tag, unless longer than every set and the table (then its start)
  bool posInNoSet = false;
};

struct Block {
  std::size_t ticket = 0;
  std::size_t length = 0;
  bool final = false;
  bool isLongLine = false;
  LongLine longLine;
};

// Where a buffer may be cut so that the rest starts a line of its own: after its last
// break, unless that is a CR at its very end, whose LF may come next; 0 when nowhere.
std::size_t SafeCut(const char* data, std::size_t size) {
  auto lastBreakEnd = [data](std::size_t from) {
    while (from > 0 && data[from - 1] != '\n' && data[from - 1] != '\r') --from;
    return from;
  };
  std::size_t cut = lastBreakEnd(size);
  if (cut == size && cut > 0 && data[cut - 1] == '\r') cut = lastBreakEnd(cut - 1);
  return cut;
}

// One list on its way through the lanes. Blocks are read in turn under readMutex and
// numbered; each lane converts its own, and the texts are written in the blocks' order.
struct FileJob {
  FileJob(std::FILE* input, const std::filesystem::path& inputPath, std::FILE* output,
          const std::filesystem::path& outputPath)
      : input(input), inputPath(inputPath), output(output), outputPath(outputPath) {}

  std::FILE* const input;
  const std::filesystem::path& inputPath;
  std::FILE* const output;
  const std::filesystem::path& outputPath;

  std::mutex readMutex;
  std::string carry;              // the start of a line that the last block cut
  std::uint64_t carryOffset = 0;  // where carry begins in the file
  std::size_t nextTicket = 0;
  bool inputDone = false;  // the file's end has been read

  std::mutex writeMutex;
  std::condition_variable turnChanged;
  std::size_t turn = 0;  // the block whose text is written next
  std::atomic<bool> failed{false};
  std::exception_ptr error;

  std::ifstream replay;  // reads long lines again; only the lane whose turn it is uses it

  std::size_t Read(char* into, std::size_t size) {
    const std::size_t got = std::fread(into, 1, size, input);
    if (got < size && std::ferror(input)) throw CannotOpenError(inputPath, errno);
    return got;
  }
  void Fail(std::exception_ptr what) {
    std::lock_guard lock(writeMutex);
    if (!error) error = std::move(what);
    failed = true;
    turnChanged.notify_all();
  }
  bool WaitForTurn(std::size_t ticket) {
    std::unique_lock lock(writeMutex);
    turnChanged.wait(lock, [&] { return turn == ticket || failed; });
    return !failed;
  }
  void PassTurn() {
    std::lock_guard lock(writeMutex);
    ++turn;
    turnChanged.notify_all();
  }
};

}  // namespace

struct TaggedListConverter::Lanes {
  Lanes(const TargetSets& sets, const MembershipCache& prototype, const TransferOptions& options)
      : options(options),
        prototype(prototype),
        count(std::clamp<std::size_t>(CoreCount(), 1, 4)),
        longestSet(std::max({sets.lemma.size(), sets.token.size(), sets.pos.size(), sets.tokenPos.size(),
                             sets.lemmaPos.size(), sets.table.size()})) {
    lanes.push_back(std::make_unique<Lane>(prototype, options));
  }

  ~Lanes() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) thread.join();
  }

  // Runs the job on every lane, this thread being the first, until the list is written.
  void Run(FileJob& job) {
    if (threads.empty() && count > 1) {
      while (lanes.size() < count) lanes.push_back(std::make_unique<Lane>(prototype, options));
      for (std::size_t i = 1; i < count; ++i) threads.emplace_back([this, i] { Serve(*lanes[i]); });
    }
    {
      std::lock_guard lock(mutex);
      current = &job;
      ++generation;
      busy = threads.size();
    }
    wake.notify_all();
    RunLane(job, *lanes[0]);
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return busy == 0; });
    current = nullptr;
  }

  void Serve(Lane& lane) {
    std::size_t seen = 0;
    for (;;) {
      FileJob* job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stop || generation != seen; });
        if (stop) return;
        seen = generation;
        job = current;
      }
      RunLane(*job, lane);
      std::lock_guard lock(mutex);
      if (--busy == 0) done.notify_all();
    }
  }

  void RunLane(FileJob& job, Lane& lane) {
    try {
      Block block;
      while (!job.failed && TakeBlock(job, lane, block)) {
        if (block.isLongLine) {
          if (!job.WaitForTurn(block.ticket)) return;
          WriteLongLine(job, lane, block.longLine);
        } else {
          const std::size_t size = ConvertBlock(lane, block.length, block.final);
          if (!job.WaitForTurn(block.ticket)) return;
          if (size > 0) WriteAll(job.output, std::string_view(lane.out.Data(), size), job.outputPath);
        }
        job.PassTurn();
      }
    } catch (...) {
      job.Fail(std::current_exception());
    }
  }

  // Reads the next block into the lane: the line the last block cut, then a block of
  // the file. False when the whole list has been handed out.
  bool TakeBlock(FileJob& job, Lane& lane, Block& block) {
    std::lock_guard lock(job.readMutex);
    if (job.inputDone && job.carry.empty()) return false;
    block.ticket = job.nextTicket++;
    block.isLongLine = false;
    char* const data = lane.in.Data();
    const std::size_t carried = job.carry.size();
    std::memcpy(data, job.carry.data(), carried);
    const std::uint64_t offset = job.carryOffset;
    std::size_t filled = carried;
    if (!job.inputDone) {
      // The line carried may be up to two blocks less a byte long: never more than fits.
      const std::size_t wanted = std::min(kBlockSize, kInputSize - carried);
      const std::size_t got = job.Read(data + carried, wanted);
      job.inputDone = got < wanted;
      filled += got;
    }
    if (job.inputDone) {
      job.carry.clear();
      block.length = filled;
      block.final = true;
      return true;
    }
    const std::size_t cut = SafeCut(data, filled);
    if (cut == 0) {
      block.isLongLine = true;
      ScanLongLine(job, lane, offset, filled, block.longLine);
      return true;
    }
    job.carry.assign(data + cut, filled - cut);
    job.carryOffset = offset + cut;
    block.length = cut;
    block.final = false;
    return true;
  }

  // Converts the block in the lane's input into its output; returns the output's size.
  std::size_t ConvertBlock(Lane& lane, std::size_t length, bool final) {
    lane.in.Pad(length);
    const char* in = lane.in.Data();
    const char* const end = in + length;
    const char* const readable = end + LineConverter::kInputSlack;
    lane.out.Reserve(kBlockSize + kBlockSize / 2 + LineConverter::kOutputSlack, 0);
    std::size_t size = 0;
    for (;;) {
      char* const out = lane.out.Data();
      const LineConverter::Result result =
          lane.converter.Convert(in, end, readable, out + size, out + lane.out.Capacity(), final, lane.lineState);
      size = static_cast<std::size_t>(result.out - out);
      if (!result.outputFull) return size;
      // A block's text is written whole in its turn: the buffer grows, within bounds.
      in = result.in;
      const std::size_t needed = size + lane.converter.Bound(static_cast<std::size_t>(end - in));
      lane.out.Reserve(std::max(2 * lane.out.Capacity(), needed), size);
    }
  }

  // Reads on to the end of a line longer than a block, noting where its TABs and its
  // break stand and keeping its tag; what follows the break is carried to the next block.
  void ScanLongLine(FileJob& job, Lane& lane, std::uint64_t offset, std::size_t filled, LongLine& line) {
    line = LongLine{};
    line.start = offset;
    char* const data = lane.in.Data();
    std::uint64_t base = offset;  // where data begins in the file
    std::size_t length = filled;
    int tabs = 0;
    auto keepPos = [&](const char* from, const char* to) {
      if (line.posInNoSet) return;
      if (line.pos.size() + static_cast<std::size_t>(to - from) > longestSet) {
        line.posInNoSet = true;  // "#" + tag + "#" is longer than every set and the table
        constexpr std::size_t kStartKept = MembershipCache::kNamedBy;  // to name it by
        line.pos.append(from, std::min(to, from + kStartKept));
        line.pos.resize(std::min(line.pos.size(), kStartKept));
      } else {
        line.pos.append(from, to);
      }
    };
    for (;;) {
      const char* const end = data + length;
      const char* posFrom = tabs == 1 ? data : nullptr;
      TabAndBreakScanner::Places places;
      TabAndBreakScanner scanner(data, end, places);
      const char* at = scanner.Next();
      for (; at != end && *at == '\t'; at = scanner.Next()) {
        if (tabs == 0) {
          line.tab1 = base + static_cast<std::uint64_t>(at - data);
          posFrom = at + 1;
        } else if (tabs == 1) {
          line.tab2 = base + static_cast<std::uint64_t>(at - data);
          keepPos(posFrom, at);
          posFrom = nullptr;
        }
        tabs = std::min(tabs + 1, 2);
      }
      if (posFrom != nullptr && tabs == 1) keepPos(posFrom, at);
      if (at != end) {
        line.end = base + static_cast<std::uint64_t>(at - data);
        std::size_t next = static_cast<std::size_t>(at - data) + 1;
        if (*at == '\r') {
          if (next == length) {  // its LF may open the next block
            base += length;
            length = job.Read(data, kBlockSize);
            job.inputDone = length < kBlockSize;
            next = length > 0 && data[0] == '\n' ? 1 : 0;
          } else if (data[next] == '\n') {
            ++next;
          }
        }
        job.carry.assign(data + next, length - next);
        job.carryOffset = base + next;
        break;
      }
      base += length;
      length = job.Read(data, kBlockSize);
      job.inputDone = length < kBlockSize;
      if (length == 0) {
        line.end = base;
        job.carry.clear();
        job.carryOffset = base;
        break;
      }
    }
    if (tabs < 2) {  // what looked like the tag is the lemma
      line.pos.clear();
      line.posInNoSet = false;
    }
  }

  // Writes a long line's pieces as the rules give them, reading its fields again.
  void WriteLongLine(FileJob& job, Lane& lane, const LongLine& line) {
    if (!job.replay.is_open()) {
      job.replay.open(job.inputPath, std::ios::binary);
      if (!job.replay) throw CannotOpenError(job.inputPath, errno);
    }
    const std::size_t capacity = kBlockSize;
    lane.out.Reserve(capacity, 0);
    char* const out = lane.out.Data();
    std::size_t used = 0;
    auto flush = [&] {
      if (used > 0) WriteAll(job.output, std::string_view(out, used), job.outputPath);
      used = 0;
    };
    auto put = [&](const char* from, std::size_t size) {
      while (size > 0) {
        const std::size_t part = std::min(size, capacity - used);
        std::memcpy(out + used, from, part);
        used += part;
        from += part;
        size -= part;
        if (used == capacity) flush();
      }
    };
    auto read = [&](std::uint64_t from, std::size_t size) {
      job.replay.clear();
      job.replay.seekg(static_cast<std::streamoff>(from));
      job.replay.read(lane.in.Data(), static_cast<std::streamsize>(size));
      if (static_cast<std::size_t>(job.replay.gcount()) != size) {
        throw CannotOpenError(job.inputPath, errno != 0 ? errno : EIO);
      }
      return static_cast<const char*>(lane.in.Data());
    };
    auto copy = [&](std::uint64_t from, std::uint64_t to, bool bars) {
      while (from < to) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, to - from));
        const char* part = read(from, size);
        from += size;
        const char* const partEnd = part + size;
        while (bars && part != partEnd) {
          const void* bar = std::memchr(part, '|', static_cast<std::size_t>(partEnd - part));
          if (bar == nullptr) break;
          put(part, static_cast<std::size_t>(static_cast<const char*>(bar) - part));
          put(lane.converter.MicroSign(), lane.converter.MicroLength());
          part = static_cast<const char*>(bar) + 1;
        }
        put(part, static_cast<std::size_t>(partEnd - part));
      }
    };
    const std::uint64_t tokenEnd = line.tab1 == kNoTab ? line.start : line.tab1;
    const std::uint64_t lemmaStart = line.tab2 != kNoTab   ? line.tab2 + 1
                                     : line.tab1 != kNoTab ? line.tab1 + 1
                                                           : line.start;
    const std::uint64_t lemmaLength = line.end - lemmaStart;
    const bool hasToken = tokenEnd > line.start;
    bool replaced = false;
    if (lemmaLength >= 4 && lemmaLength <= 9) {
      const std::size_t length = static_cast<std::size_t>(lemmaLength);
      replaced = lane.converter.ReplacedByToken(read(lemmaStart, length), length);
    }
    auto lemma = [&] {
      if (replaced) {
        copy(line.start, tokenEnd, false);
      } else {
        copy(lemmaStart, line.end, options.microForBar);
      }
    };
    const bool lemmaEmpty = replaced ? !hasToken : lemmaLength == 0;
    // Markup as IsMarkupLine has it: no token, no tag, the lemma in "<" and ">".
    const bool noTag = line.tab2 == kNoTab || line.tab2 == line.tab1 + 1;
    if (options.keepMarkup && !hasToken && noTag && lemmaLength >= 2 && *read(lemmaStart, 1) == '<' &&
        *read(line.end - 1, 1) == '>') {
      put(" ", 1);
      copy(lemmaStart, line.end, false);
      flush();
      return;
    }
    if (line.posInNoSet) lane.cache.CountTagNotHeld(line.pos);
    const std::uint8_t membership = line.posInNoSet ? 0 : lane.cache.Of(line.pos);
    if (membership & kInLemmaPos) {
      put(" ", 1);
      lemma();
      put("_", 1);
      put(line.pos.data(), line.pos.size());
    }
    if (membership & kInTokenPos) {
      put(" ", 1);
      copy(line.start, tokenEnd, false);
      put("_", 1);
      put(line.pos.data(), line.pos.size());
    }
    if ((membership & kInToken) && hasToken) {
      put(" ", 1);
      copy(line.start, tokenEnd, false);
    }
    if ((membership & kInLemma) && !lemmaEmpty) {
      put(" ", 1);
      lemma();
    }
    if ((membership & kInPos) && !line.pos.empty()) {
      put(" ", 1);
      put(line.pos.data(), line.pos.size());
    }
    flush();
  }

  // The tags every lane counted since the last call.
  TagTally TakeTally() {
    TagTally tally;
    for (const auto& lane : lanes) tally += lane->cache.TakeTally();
    return tally;
  }

  const TransferOptions& options;
  const MembershipCache& prototype;  // every table tag decided, copied into each lane
  const std::size_t count;
  const std::size_t longestSet;
  std::vector<std::unique_ptr<Lane>> lanes;
  std::vector<std::thread> threads;

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  FileJob* current = nullptr;
  std::size_t generation = 0;
  std::size_t busy = 0;
  bool stop = false;
};

TaggedListConverter::TaggedListConverter(const TargetSets& sets, const TransferOptions& options)
    : sets_(sets), options_(options) {}

TaggedListConverter::~TaggedListConverter() = default;

const MembershipCache& TaggedListConverter::Memberships() {
  if (!memberships_) {
    memberships_ = std::make_unique<MembershipCache>(sets_);
    memberships_->DecideTableTags();
  }
  return *memberships_;
}

void TaggedListConverter::SetTagCheck(TagCheck check, TextEncoding tagsIn) {
  check_ = std::move(check);
  ansiTags_ = tagsIn == TextEncoding::Ansi;
}

void TaggedListConverter::Judge(TagTally tags) {
  lastTags_ = ansiTags_ ? AnsiTagsInUtf8(std::move(tags)) : std::move(tags);
  if (check_) check_(lastTags_);
}

std::size_t TaggedListConverter::ConvertStream(const ChunkReader& read,
                                               const std::function<void(std::string_view)>& write,
                                               const ListAndTextForms& forms) {
  TagTally tags;
  const std::size_t unrepresentable = TransferTaggedListStream(read, write, Memberships(), options_, forms, &tags);
  Judge(std::move(tags));
  return unrepresentable;
}

std::size_t TaggedListConverter::Convert(const std::filesystem::path& input, const std::filesystem::path& output,
                                         const ListAndTextForms& forms) {
  FileReplacement file(output);
  const std::size_t unrepresentable =
      ConvertStream([&](const std::function<void(std::string_view)>& sink) { ReadByteChunks(input, sink); },
                    [&](std::string_view bytes) { WriteAll(file.Stream(), bytes, output); }, forms);
  file.Commit();
  return unrepresentable;
}

namespace {

// The plain way, a chunk after another: for a list with a byte-order mark (read in its
// encoding, as ANSI) and for sentencePerLine and keepParagraphs, whose breaks follow from
// the lines before.
// judge is given the list's tags before the text replaces anything.
void ConvertAsStream(const std::filesystem::path& input, const std::filesystem::path& output, const TargetSets& sets,
                     const TransferOptions& options, const std::function<void(TagTally)>& judge) {
  FileReplacement file(output);
  StreamTransfer transfer(sets, options, [&](std::string_view bytes) { WriteAll(file.Stream(), bytes, output); });
  ReadAnsiChunks(input, [&](std::string_view chunk) { transfer.Feed(chunk); });
  transfer.Finish();
  judge(transfer.TakeTally());
  file.Commit();
}

}  // namespace

void TaggedListConverter::Convert(const std::filesystem::path& input, const std::filesystem::path& output,
                                  std::optional<std::string_view> held) {
  if (options_.sentencePerLine || options_.keepParagraphs) {
    ConvertAsStream(input, output, sets_, options_, [this](TagTally tags) { Judge(std::move(tags)); });
    return;
  }
  if (!lanes_) lanes_ = std::make_unique<Lanes>(sets_, Memberships(), options_);
  Lane& first = *lanes_->lanes[0];
  FileHandle in;
  std::size_t got;
  if (held && held->size() < kBlockSize) {
    // The caller read the whole list: no second opening and reading of a small list.
    std::memcpy(first.in.Data(), held->data(), held->size());
    got = held->size();
  } else {
    in = OpenForReading(input);
    // Unbuffered: every read goes straight into a lane's block, without a copy.
    std::setvbuf(in.get(), nullptr, _IONBF, 0);
    got = std::fread(first.in.Data(), 1, kBlockSize, in.get());
    if (got < kBlockSize && std::ferror(in.get())) throw CannotOpenError(input, errno);
  }
  if (DetectEncoding(std::string_view(first.in.Data(), std::min<std::size_t>(got, 4))).markLength > 0) {
    in.reset();
    ConvertAsStream(input, output, sets_, options_, [this](TagTally tags) { Judge(std::move(tags)); });
    return;
  }
  FileReplacement file(output);
  std::setvbuf(file.Stream(), nullptr, _IONBF, 0);
  if (got < kBlockSize) {  // the whole list is in hand: one conversion, one write
    const std::size_t size = lanes_->ConvertBlock(first, got, true);
    TagTally tags = lanes_->TakeTally();
    if (size > 0) WriteAll(file.Stream(), std::string_view(first.out.Data(), size), output);
    Judge(std::move(tags));
    file.Commit();
    return;
  }
  // The block read to tell a small list from a large one is where the first lane starts.
  FileJob job(in.get(), input, file.Stream(), output);
  job.carry.assign(first.in.Data(), got);
  lanes_->Run(job);
  if (job.error) {
    lanes_->TakeTally();  // counts of a list not written whole tell nothing
    std::rethrow_exception(job.error);
  }
  Judge(lanes_->TakeTally());
  file.Commit();
}

void TransferTaggedListFile(const std::filesystem::path& input, const std::filesystem::path& output,
                            const TargetSets& sets, const TransferOptions& options) {
  TaggedListConverter(sets, options).Convert(input, output);
}

}  // namespace lexmora
