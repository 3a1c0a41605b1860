#include "progress_bar.h"

#include <cstdio>

#include "platform/terminal.h"

namespace lexmora::cli {

ProgressBar::ProgressBar(std::string label, std::size_t total)
    : label_(std::move(label)),
      total_(total),
      enabled_(IsTerminal(stderr)),
      start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
  if (enabled_) std::fputs("\r\033[K", stderr);
}

void ProgressBar::Update(std::size_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (done < total_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  constexpr int kWidth = 30;
  const int filled = total_ == 0 ? kWidth : static_cast<int>(kWidth * done / total_);
  std::fprintf(stderr, "\r%s [%.*s%*s] %zu/%zu", label_.c_str(), filled, "##############################",
               kWidth - filled, "", done, total_);
  if (done > 0 && seconds > 0.5) {  // a rate from less would say little
    const double rate = done / seconds;
    std::fprintf(stderr, "  %.1f files/s  %.0f s left", rate, (total_ - done) / rate);
  }
  std::fputs("\033[K", stderr);
  std::fflush(stderr);
}

}  // namespace lexmora::cli
