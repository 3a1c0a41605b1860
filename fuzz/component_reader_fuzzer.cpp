// libFuzzer target: any bytes given to the settings and profile readers end in a
// control change or one of the format's messages, never a crash, hang or huge allocation.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/error.h"
#include "profiles/control_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lexmora::ListViewControl list;
  lexmora::EditControl edit;
  try {
    lexmora::ApplyProfileBytes(bytes, list);
  } catch (const lexmora::Error&) {
  }
  try {
    lexmora::ApplySettingsBytes(bytes, edit);
  } catch (const lexmora::Error&) {
  }
  return 0;
}
