#pragma once
// Message boxes of any host, recorded and answered from a script: every box is noted in
// `shown` as "kind: message", and each information, question or plain box takes the
// next of `answers` (OK when none is left). Error boxes have only OK and take none.
#include <deque>
#include <string>
#include <vector>

#include "profiles/message_boxes.h"

namespace lexmora::test {

template <typename Host>
class RecordedBoxes : public Host {
 public:
  std::vector<std::string> shown;
  std::deque<BoxAnswer> answers;

  void ShowError(const std::string& m) override { shown.push_back("error: " + m); }
  BoxAnswer ShowInformation(const std::string& m) override { return Answer("information: " + m); }
  BoxAnswer AskQuestion(const std::string& m) override { return Answer("question: " + m); }
  BoxAnswer ShowPlain(const std::string& m) override { return Answer("plain: " + m); }

 protected:
  BoxAnswer Answer(const std::string& line) {
    shown.push_back(line);
    if (answers.empty()) return BoxAnswer::kOk;
    const BoxAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace lexmora::test
