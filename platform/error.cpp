#include "error.h"

#include <system_error>

namespace lexmora {

Error::Error(const std::string& windowText, const std::string& englishText)
    : std::runtime_error(windowText), english_(std::make_shared<const std::string>(englishText)) {}

std::string EnglishText(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->English();
  return error.what();
}

Error Prefixed(const std::string& prefix, const Error& error) {
  return Error(prefix + error.what(), prefix + error.English());
}

std::string WithFullStop(std::string message) {
  // The last byte of a UTF-8 text is above 0x2E for every character beyond ASCII too.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

Error CannotOpenError(const std::filesystem::path& path, const std::error_code& reason) {
  return CannotOpenError(path, reason.message());
}

Error CannotOpenError(const std::filesystem::path& path, int errorNumber) {
  return CannotOpenError(path, std::error_code(errorNumber, std::generic_category()));
}

Error CannotOpenError(const std::filesystem::path& path, const std::string& reason) {
  return Error("Datei " + Utf8Path(path) + " kann nicht geöffnet werden. " + reason,
               "cannot open " + Utf8Path(path) + ": " + reason);
}

NotRegularFileError::NotRegularFileError(const std::filesystem::path& path, const std::string& kind)
    : Error(CannotOpenError(path, "It is " + kind + ", not a regular file")) {}

Error CannotCreateError(const std::filesystem::path& path, const std::error_code& reason) {
  return CannotCreateError(path, reason.message());
}

Error CannotCreateError(const std::filesystem::path& path, const std::string& reason) {
  return Error("Datei \"" + Utf8Path(path) + "\" kann nicht erstellt werden. " + reason,
               "cannot create " + Utf8Path(path) + ": " + reason);
}

Error CannotCreateError(const std::filesystem::path& path, int errorNumber) {
  return CannotCreateError(path, std::error_code(errorNumber, std::generic_category()));
}

}  // namespace lexmora
