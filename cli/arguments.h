#pragma once
// The words of a command line, taken one by one.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace lexmora::cli {

// A command line that cannot be carried out as given: exit code 2, nothing written.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Arguments {
 public:
  Arguments(int argc, char** argv, int first) : words_(argv + first, argv + argc) {}
  explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {}

  bool Empty() const { return next_ >= words_.size(); }
  const std::string& Peek() const { return words_.at(next_); }
  std::string Take() { return words_.at(next_++); }
  // The value that must follow an option.
  std::string TakeValue(const std::string& option) {
    if (Empty()) throw UsageError(option + " needs a value");
    return Take();
  }

 private:
  std::vector<std::string> words_;
  std::size_t next_ = 0;
};

}  // namespace lexmora::cli
