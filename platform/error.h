#pragma once
// The one way the core reports failures: an exception whose message is the text the
// user sees (UTF-8). The window and the command line speak differently: the window shows
// what(), in the words its boxes have always had (German for a file that cannot be
// opened), the command line English(). An error made of one text says the same to both.
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace lexmora {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // The window's words and the command line's for the same failure.
  Error(const std::string& windowText, const std::string& englishText);
  // The command line's words: what() unless the error was given words of its own for it.
  const char* English() const noexcept { return english_ ? english_->c_str() : what(); }

 private:
  std::shared_ptr<const std::string> english_;  // shared: copying an exception must not throw
};

// The command line's words of any exception: English() of an Error, else what().
std::string EnglishText(const std::exception& error);
// The error with the same words in front of both its texts ("a.txt: " + ...).
Error Prefixed(const std::string& prefix, const Error& error);

// The message as an error box shows it: a full stop added when its last character's
// code is above that of the full stop.
std::string WithFullStop(std::string message);

// UTF-8 text of a path, for messages and for text that holds paths.
std::string Utf8Path(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);

// "Datei %s kann nicht geöffnet werden. %s" in the window, "cannot open %s: %s" on the
// command line, with the system's reason (an errno value or an error code).
Error CannotOpenError(const std::filesystem::path& path, int errorNumber);
Error CannotOpenError(const std::filesystem::path& path, const std::error_code& reason);
// The same with a reason in words: "It is larger than 1 MB, ...".
Error CannotOpenError(const std::filesystem::path& path, const std::string& reason);
// "Datei \"%s\" kann nicht erstellt werden. %s" in the window, "cannot create %s: %s" on
// the command line.
Error CannotCreateError(const std::filesystem::path& path, int errorNumber);
Error CannotCreateError(const std::filesystem::path& path, const std::error_code& reason);
Error CannotCreateError(const std::filesystem::path& path, const std::string& reason);

// "Datei %s kann nicht geöffnet werden. It is a FIFO, not a regular file" (on the command
// line "cannot open %s: It is a FIFO, not a regular file"): a file that is
// there but holds no bytes to read as a file's (a folder, a FIFO, a device, a socket).
// A type of its own, so that a caller can refuse such a file where a missing one may pass.
class NotRegularFileError : public Error {
 public:
  // kind: "a folder", "a FIFO", "a device", ...
  NotRegularFileError(const std::filesystem::path& path, const std::string& kind);
};

}  // namespace lexmora
