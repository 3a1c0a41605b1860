// Test helper: writes its working folder and arguments, one a line, to "record.txt" in
// its working folder, then exits with code 3 (callers must not care).
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  std::ofstream out("record.txt", std::ios::binary);
  out << std::filesystem::current_path().string() << '\n';
  for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
  return 3;
}
