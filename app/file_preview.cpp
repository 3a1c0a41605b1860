#include "file_preview.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include "tagging/tag_file.h"

namespace lexmora {
namespace {

// Characters put into the memo in one step of the event loop: far more than a memo shows
// at once, and few enough that a step stays short.
constexpr qsizetype kPartSize = 1 << 16;
// Where a part may end early so that it ends with a whole line.
constexpr qsizetype kLineEndSearched = 1 << 12;
// The reader turns UTF-8 into the memo's text this many bytes at a time, in whole lines.
constexpr qsizetype kConvertedAtOnce = 1 << 16;
// Room made for a text ahead, in characters: its file's size, but no more than this.
constexpr std::uintmax_t kReservedAtMost = std::uintmax_t(1) << 28;

// Thrown from the reader's sink when a newer request has come.
struct Abandoned {};

}  // namespace

FilePreview::FilePreview(QPlainTextEdit& memo) : QObject(&memo), memo_(memo) {
  // Text added a part at a time would otherwise be kept once more for undoing, which a
  // read-only memo never does.
  memo_.document()->setUndoRedoEnabled(false);
  nextPart_.setSingleShot(true);
  nextPart_.setInterval(0);  // a timer, not a posted call: input and painting come between parts
  connect(&nextPart_, &QTimer::timeout, this, &FilePreview::AddNextPart);
}

FilePreview::~FilePreview() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ++generation_;  // the read in flight stops at its next line
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void FilePreview::Show(std::filesystem::path file, EncodingChoice choice,
                       std::function<void(const std::string&)> failed) {
  const std::uint64_t generation = ++generation_;
  failed_ = std::move(failed);
  text_.clear();  // the text still being added is abandoned
  added_ = 0;
  nextPart_.stop();
  ++unfinished_;
  {
    std::lock_guard lock(mutex_);
    if (waiting_) --unfinished_;  // never started: dropped as it is replaced
    waiting_ = Request{std::move(file), choice, generation};
  }
  wake_.notify_one();
  if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
}

void FilePreview::Work() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
      if (stopping_) return;
      request = std::move(*waiting_);
      waiting_.reset();
    }
    const auto send = [this, generation = request.generation](Outcome outcome) {
      // Queued to the window's thread; a call still queued when the preview is destroyed
      // is dropped with it.
      auto sent = std::make_shared<Outcome>(std::move(outcome));
      QMetaObject::invokeMethod(
          this, [this, generation, sent] { Take(generation, *sent); }, Qt::QueuedConnection);
    };
    Outcome outcome;
    try {
      QString text;
      std::error_code unknownSize;  // then the text grows as it comes
      const std::uintmax_t size = std::filesystem::file_size(request.file, unknownSize);
      if (!unknownSize) text.reserve(static_cast<qsizetype>(std::min<std::uintmax_t>(size, kReservedAtMost)));
      std::string lines;  // UTF-8 of whole lines, not yet in text
      bool first = true;
      bool headSent = false;
      SourceLines(request.file, request.choice, [&](std::string_view line) {
        if (generation_ != request.generation) throw Abandoned();
        if (!first) lines += '\n';
        first = false;
        lines += line;
        if (static_cast<qsizetype>(lines.size()) < kConvertedAtOnce) return;
        text += QString::fromUtf8(lines.data(), static_cast<qsizetype>(lines.size()));
        lines.clear();
        if (!headSent && text.size() >= kPartSize) {
          send(Outcome{text, std::nullopt, false});  // its beginning shows while the rest is read
          headSent = true;
        }
      });
      text += QString::fromUtf8(lines.data(), static_cast<qsizetype>(lines.size()));
      outcome.text = std::move(text);
    } catch (const Abandoned&) {
      --unfinished_;
      continue;
    } catch (const std::exception& error) {
      outcome.failure = error.what();
    }
    if (generation_ != request.generation) {
      --unfinished_;
      continue;
    }
    send(std::move(outcome));
  }
}

void FilePreview::Take(std::uint64_t generation, Outcome& outcome) {
  if (outcome.whole) --unfinished_;
  if (generation != generation_) return;  // a newer request came after it was sent
  if (outcome.failure) {
    // The callback may open a box, in which events (a newer request too) are handled.
    const std::function<void(const std::string&)> failed = failed_;
    if (failed) failed(*outcome.failure);
    return;
  }
  if (!outcome.whole) {
    memo_.setPlainText(outcome.text);
    added_ = outcome.text.size();
    return;
  }
  text_ = std::move(outcome.text);
  if (added_ == 0) {
    added_ = PartEnd(0, kPartSize);
    memo_.setPlainText(text_.left(added_));
  }
  if (added_ < text_.size()) {
    nextPart_.start();
  } else {
    text_.clear();
  }
}

void FilePreview::AddNextPart() {
  if (text_.isEmpty()) return;
  const qsizetype end = PartEnd(added_, kPartSize);
  QTextCursor cursor(memo_.document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringView(text_).sliced(added_, end - added_).toString());
  added_ = end;
  if (added_ < text_.size()) {
    nextPart_.start();
  } else {
    text_.clear();
  }
}

qsizetype FilePreview::PartEnd(qsizetype from, qsizetype size) const {
  if (text_.size() - from <= size) return text_.size();
  qsizetype end = from + size;
  const qsizetype searched = std::min(kLineEndSearched, size);
  const qsizetype lineEnd = QStringView(text_).sliced(end - searched, searched).lastIndexOf(u'\n');
  if (lineEnd >= 0) return end - searched + lineEnd + 1;
  if (text_[end - 1].isHighSurrogate()) --end;  // a character's two halves go together
  return end;
}

}  // namespace lexmora
