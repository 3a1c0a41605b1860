#pragma once
// The one way the core reports failures: an exception whose message is the text the
// user sees (UTF-8), as the window or the command line shows it.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace lexmora {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message as an error box shows it: a full stop added when its last character's
// code is above that of the full stop.
std::string WithFullStop(std::string message);

// UTF-8 text of a path, for messages and for text that holds paths.
std::string Utf8Path(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);

// "Datei %s kann nicht geöffnet werden. %s", with the system's reason (an errno value
// or an error code).
Error CannotOpenError(const std::filesystem::path& path, int errorNumber);
Error CannotOpenError(const std::filesystem::path& path, const std::error_code& reason);
// The same with a reason in words: "It is larger than 1 MB, ...".
Error CannotOpenError(const std::filesystem::path& path, const std::string& reason);
// "Datei \"%s\" kann nicht erstellt werden. %s"
Error CannotCreateError(const std::filesystem::path& path, int errorNumber);
Error CannotCreateError(const std::filesystem::path& path, const std::error_code& reason);
Error CannotCreateError(const std::filesystem::path& path, const std::string& reason);

// "Datei %s kann nicht geöffnet werden. It is a FIFO, not a regular file": a file that is
// there but holds no bytes to read as a file's (a folder, a FIFO, a device, a socket).
// A type of its own, so that a caller can refuse such a file where a missing one may pass.
class NotRegularFileError : public Error {
 public:
  // kind: "a folder", "a FIFO", "a device", ...
  NotRegularFileError(const std::filesystem::path& path, const std::string& kind);
};

}  // namespace lexmora
