// Lexmora demo tokenizer as a program, for systems without Perl: the same rules and the
// same bytes out as tokenize.pl beside it (a test holds the two to that). It reads the
// text a line at a time, twice (whether it is UTF-8 is known only at its end), so memory
// stays flat however long the text is; standard input is kept in a temporary file.
//   tokenize [-a ABBREVIATIONS] [FILE]
// Copied as "perl" it stands in for Perl where there is none (the Windows demo), so that
// the template written for a real installation runs as it is:
//   perl SCRIPT [-a ABBREVIATIONS] [FILE]   SCRIPT being a tokenizer (tokenize.pl ...)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "demo/text_encoding.h"
#include "platform/terminal.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A text that is well-formed UTF-8 is read as UTF-8, a character being a whole sequence;
// any other text is ANSI (Windows-1252), one byte a character. Reading a UTF-8 text byte
// by byte would split a dash or a guillemet in two, as their last bytes are ANSI quotes.
class Characters {
 public:
  explicit Characters(bool utf8) : utf8_(utf8) {}

  // The length of the first character, and where the last one begins.
  std::size_t FirstLength(const std::string& s) const {
    return utf8_ ? lexmora::Utf8CharacterLength(s, 0) : 1;
  }
  std::size_t LastStart(const std::string& s) const {
    std::size_t at = s.size() - 1;
    while (utf8_ && at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return at;
  }
  // Quotes, brackets and dashes: „ … ‚ ‘ ’ “ ” – — « » and ASCII ones.
  bool IsPunctuation(std::string_view c) const {
    static constexpr std::string_view kAscii = "\"'()[]{}<>,;:!?./";
    static constexpr std::string_view kAnsi = "\x82\x84\x85\x91\x92\x93\x94\x96\x97\xAB\xBB";
    static constexpr std::string_view kUtf8[] = {
        "\xE2\x80\x9E", "\xE2\x80\xA6", "\xE2\x80\x9A", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C",
        "\xE2\x80\x9D", "\xE2\x80\x93", "\xE2\x80\x94", "\xC2\xAB",     "\xC2\xBB"};
    if (c.size() == 1 && kAscii.find(c[0]) != std::string_view::npos) return true;
    if (!utf8_) return c.size() == 1 && kAnsi.find(c[0]) != std::string_view::npos;
    for (std::string_view punctuation : kUtf8) {
      if (c == punctuation) return true;
    }
    return false;
  }

 private:
  bool utf8_;
};

// \d+(?:[.,]\d+)*\.?
bool IsNumber(const std::string& s) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i > start;
  };
  if (!digits()) return false;
  while (i + 1 < s.size() && (s[i] == '.' || s[i] == ',') && IsDigit(s[i + 1])) {
    ++i;
    digits();
  }
  if (i < s.size() && s[i] == '.') ++i;
  return i == s.size();
}

void Tokenize(std::string chunk, const std::set<std::string>& abbreviations, const Characters& characters,
              std::string& out) {
  if (chunk.size() >= 2 && chunk.front() == '<' && chunk.back() == '>' &&
      chunk.find('>') == chunk.size() - 1) {
    out += chunk + "\n";
    return;
  }
  std::vector<std::string> tail;
  while (!chunk.empty()) {
    if (abbreviations.count(chunk) || IsNumber(chunk)) break;
    const std::size_t lead = characters.FirstLength(chunk);
    if (lead < chunk.size() && characters.IsPunctuation(std::string_view(chunk).substr(0, lead))) {
      out += chunk.substr(0, lead) + "\n";
      chunk.erase(0, lead);
      continue;
    }
    // The longest ending that is one punctuation token ("..." counts as one).
    std::size_t end = 0;
    if (chunk.size() > 3 && chunk.ends_with("...")) {
      end = 3;
    } else if (const std::size_t last = characters.LastStart(chunk);
               last > 0 && characters.IsPunctuation(std::string_view(chunk).substr(last))) {
      end = chunk.size() - last;
    }
    if (end == 0) break;
    tail.insert(tail.begin(), chunk.substr(chunk.size() - end));
    chunk.erase(chunk.size() - end);
  }
  if (!chunk.empty()) out += chunk + "\n";
  for (const std::string& token : tail) out += token + "\n";
}

// A file's lines (without their LF), from its start again after Rewind.
class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file) {}

  bool Next(std::string& line) {
    line.clear();
    for (;;) {
      if (at_ == size_) {
        size_ = std::fread(buffer_, 1, sizeof buffer_, file_);
        at_ = 0;
        if (size_ == 0) return !line.empty();
      }
      const char* start = buffer_ + at_;
      const void* lf = std::memchr(start, '\n', size_ - at_);
      const std::size_t length = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : size_ - at_;
      line.append(start, length);
      at_ += length;
      if (lf) {
        ++at_;
        return true;
      }
    }
  }
  void Rewind() {
    std::rewind(file_);
    at_ = size_ = 0;
  }

 private:
  std::FILE* file_;
  char buffer_[1 << 16];
  std::size_t at_ = 0;
  std::size_t size_ = 0;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string LowerFileName(const char* path, bool stem) {
  const std::filesystem::path name = std::filesystem::path(path).filename();
  std::string lower = (stem ? name.stem() : name).string();
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

}  // namespace

int main(int argc, char** argv) {
  lexmora::UseBinaryStandardStreams();
  if (LowerFileName(argv[0], true) == "perl") {
    // Any other script would be run as this tokenizer without a word: refused instead.
    const std::string script = argc > 1 ? LowerFileName(argv[1], false) : "";
    if (!script.ends_with("tokenize.pl") && !script.ends_with("tokenize.perl")) {
      std::fprintf(stderr, "perl: the Lexmora demo's stand-in for Perl runs only a tokenizer script "
                           "(tokenize.pl), not %s\n", argc > 1 ? argv[1] : "without a script");
      return 2;
    }
    ++argv;  // the script's name takes the program's place
    --argc;
  }
  std::set<std::string> abbreviations;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-a") {
      if (++i >= argc) {
        std::fprintf(stderr, "tokenize: -a needs a file\n");
        return 1;
      }
      std::ifstream list(argv[i], std::ios::binary);
      if (!list) {
        std::fprintf(stderr, "tokenize: can't open %s\n", argv[i]);
        return 1;
      }
      for (std::string line; std::getline(list, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty()) abbreviations.insert(line);
      }
    } else if (arg == "-e" || arg == "-f" || arg == "-i" || arg == "-z") {
      // language switches of other tokenizers: accepted, German is all this one knows
    } else {
      files.push_back(arg);
    }
  }
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  File in(nullptr, std::fclose);
  if (!files.empty()) {
    in.reset(std::fopen(files.front().c_str(), "rb"));
    if (!in) {
      std::fprintf(stderr, "tokenize: can't open %s\n", files.front().c_str());
      return 1;
    }
  } else {
    in.reset(std::tmpfile());
    if (!in) {
      std::fprintf(stderr, "tokenize: can't make a temporary file\n");
      return 1;
    }
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, stdin)) > 0;) std::fwrite(block, 1, got, in.get());
  }
  LineReader lines(in.get());
  lines.Rewind();
  // No character holds an LF, so the lines can be checked one by one.
  bool utf8 = true;
  std::string line;
  for (bool first = true; utf8 && lines.Next(line); first = false) {
    std::string_view text = line;
    if (first && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    utf8 = lexmora::demo::IsWellFormedUtf8(text);
  }
  const Characters characters(utf8);
  lines.Rewind();
  std::string out;
  for (bool first = true; lines.Next(line); first = false) {
    if (first && line.starts_with(kByteOrderMark)) {
      out += kByteOrderMark;
      line.erase(0, kByteOrderMark.size());
    }
    std::string chunk;
    for (char c : line) {
      if (!IsSpace(c)) {
        chunk += c;
      } else if (!chunk.empty()) {
        Tokenize(std::move(chunk), abbreviations, characters, out);
        chunk.clear();
      }
    }
    if (!chunk.empty()) Tokenize(std::move(chunk), abbreviations, characters, out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  }
  return 0;
}
