#include "progress_bar.h"

#include <cmath>

#include "platform/terminal.h"

namespace lexmora::cli {

ProgressBar::ProgressBar(std::string label, std::size_t total)
    : ProgressBar(std::move(label), total, stderr, IsTerminal(stderr), Clock::now()) {}

ProgressBar::ProgressBar(std::string label, std::size_t total, std::FILE* stream, bool terminal,
                         Clock::time_point start)
    : label_(std::move(label)), total_(total), stream_(stream), terminal_(terminal), start_(start), lastDraw_(start) {}

ProgressBar::~ProgressBar() { Clear(); }

void ProgressBar::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stream_);
  std::fflush(stream_);
  drawn_ = false;
}

void ProgressBar::Update(std::size_t done, bool doneBefore, Clock::time_point now) {
  if (doneBefore) ++doneBefore_;
  if (!terminal_) {
    // A line only when one is due: the summary tells the end.
    if (done >= total_ || now - lastDraw_ < kLineEvery) return;
    lastDraw_ = now;
    std::fprintf(stream_, "lexmora-cli: %s %s\n", label_.c_str(), Counts(done, now).c_str());
    std::fflush(stream_);
    return;
  }
  if (drawn_ && done < total_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  constexpr int kWidth = 30;
  const int filled = total_ == 0 ? kWidth : static_cast<int>(kWidth * done / total_);
  std::fprintf(stream_, "\r%s [%.*s%*s] %s\033[K", label_.c_str(), filled, "##############################",
               kWidth - filled, "", Counts(done, now).c_str());
  std::fflush(stream_);
  drawn_ = true;
}

std::string ProgressBar::Counts(std::size_t done, Clock::time_point now) const {
  std::string text = std::to_string(done) + "/" + std::to_string(total_);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const std::size_t doneNow = done > doneBefore_ ? done - doneBefore_ : 0;
  if (doneNow == 0 || seconds < 0.5) return text;  // a rate from less would say little
  const double rate = doneNow / seconds;
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.1f", rate);
  return text + "  " + shown + " files/s  " + SpanText((total_ - done) / rate) + " left";
}

std::string SpanText(double seconds) {
  const long long whole = std::llround(std::max(seconds, 0.0));
  if (whole < 60) return std::to_string(whole) + " s";
  if (whole < 3600) return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
  return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

}  // namespace lexmora::cli
