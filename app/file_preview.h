#pragma once
// The file preview: a file's text is read and decoded on a thread of its own and then put
// into the memo a part at a time from the event loop, so that neither a large file nor a
// slow disk holds the window up (a memo takes tens of megabytes only in many short steps).
// Only the latest request counts: a newer one abandons the read in flight and the text
// still being added, and an abandoned read's text or error is never shown.
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/unicode_text.h"

namespace lexmora {

class FilePreview : public QObject {
  Q_OBJECT
 public:
  // The preview is the memo's child and lives as long as it does.
  explicit FilePreview(QPlainTextEdit& memo);
  // Waits for the read in flight, which stops at its next line (a file's first reading,
  // which finds its encoding, runs to its end).
  ~FilePreview() override;

  // Reads the file as a run decodes it for the tagger and shows its text in the memo, its
  // lines joined by line breaks: its beginning as soon as it is read, the rest once all of
  // it is. When it cannot be read, the memo keeps what it shows and failed gets the
  // error's message, on the window's thread, unless a newer request came meanwhile. (A file
  // that changes while it is read, or whose reading breaks off, may fail after its
  // beginning shows.)
  void Show(std::filesystem::path file, EncodingChoice choice, std::function<void(const std::string&)> failed);

  // Nothing left to do: no request waiting or being read, no outcome on its way to the
  // window's thread and no text left to add to the memo.
  bool Idle() const { return unfinished_ == 0 && text_.isEmpty(); }

 private:
  struct Request {
    std::filesystem::path file;
    EncodingChoice choice;
    std::uint64_t generation;
  };
  // What the reader sends: the text's beginning once it has a part of it, then the
  // whole text or the error.
  struct Outcome {
    QString text;
    std::optional<std::string> failure;
    bool whole = true;
  };

  void Work();
  void Take(std::uint64_t generation, Outcome& outcome);
  void AddNextPart();
  // Where the part of the text that starts at `from` ends, at most `size` characters on.
  qsizetype PartEnd(qsizetype from, qsizetype size) const;

  QPlainTextEdit& memo_;
  std::function<void(const std::string&)> failed_;  // the latest request's
  // The latest request's number; a read whose number differs stops and is dropped.
  std::atomic<std::uint64_t> generation_{0};
  // Requests made and not yet done with (dropped, or taken on the window's thread).
  std::atomic<int> unfinished_{0};

  std::mutex mutex_;  // guards waiting_ and stopping_
  std::condition_variable wake_;
  std::optional<Request> waiting_;  // the latest request, until the worker takes it
  bool stopping_ = false;
  std::thread worker_;  // started by the first request

  // The latest request's whole text while it is being put into the memo, on the window's
  // thread, and how much of it is in (its beginning may be in before it is whole).
  QString text_;
  qsizetype added_ = 0;
  QTimer nextPart_;
};

}  // namespace lexmora
