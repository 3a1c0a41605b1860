#pragma once
// A run's progress on stderr: on a terminal a one-line bar, drawn again as files are done;
// elsewhere (a batch system's log, a pipe) a line every 30 seconds, so that a log tells
// how far a long run got without filling up.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace lexmora::cli {

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kLineEvery = std::chrono::seconds(30);

  ProgressBar(std::string label, std::size_t total);
  // The same on any stream, told whether it is a terminal and when the work started.
  ProgressBar(std::string label, std::size_t total, std::FILE* stream, bool terminal, Clock::time_point start);
  ~ProgressBar();  // the bar is cleared; lines stay
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Files done so far, the one just done among them. A file done before (an earlier run
  // tagged it) counts as done but took none of the time, so the estimate of the time left
  // reckons only with the files done now.
  void Update(std::size_t done, bool doneBefore = false, Clock::time_point now = Clock::now());
  // Clears the bar so that a message can be written; it is drawn again with the next file.
  void Clear();

 private:
  // "120/1000  3.2 files/s  4 min 35 s left", the rate and estimate once they say something.
  std::string Counts(std::size_t done, Clock::time_point now) const;

  std::string label_;
  std::size_t total_;
  std::FILE* stream_;
  bool terminal_;
  bool drawn_ = false;
  std::size_t doneBefore_ = 0;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

// A span of seconds as a person reads it: "45 s", "4 min 35 s", "2 h 5 min".
std::string SpanText(double seconds);

}  // namespace lexmora::cli
