#pragma once
// The one interface through which the core shows message boxes: the window answers
// with real boxes, the command line and the tests with their own.
#include <string>

namespace lexmora {

// How a box was closed: OK, Yes, No, or otherwise (Escape, the close button).
enum class BoxAnswer { kOk, kYes, kNo, kClosed };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual void ShowError(const std::string& message) = 0;               // error icon, OK
  virtual BoxAnswer ShowInformation(const std::string& message) = 0;    // information icon, OK
  virtual BoxAnswer AskQuestion(const std::string& message) = 0;        // question icon, Yes, No
  virtual BoxAnswer ShowPlain(const std::string& message) = 0;          // no icon, OK
};

}  // namespace lexmora
