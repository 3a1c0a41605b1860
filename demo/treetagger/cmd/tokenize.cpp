// Lexmora demo tokenizer as a program, for systems without Perl: the same rules and the
// same bytes out as tokenize.pl beside it (a test holds the two to that).
//   tokenize [-a ABBREVIATIONS] [FILE]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/terminal.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Quotes, brackets and dashes: one byte in Windows-1252, or a UTF-8 sequence.
bool IsPunctuationByte(unsigned char c) {
  static const std::string kBytes = "\x84\x85\x91\x92\x93\x94\x96\x97\xAB\xBB\"'()[]{}<>,;:!?./";
  return kBytes.find(static_cast<char>(c)) != std::string::npos;
}
std::size_t Utf8PunctuationAt(const std::string& s, std::size_t at) {
  if (s.compare(at, 2, "\xE2\x80") == 0 && at + 2 < s.size() &&
      std::string("\x93\x94\x98\x99\x9A\x9C\x9D\x9E\xA6").find(s[at + 2]) != std::string::npos) {
    return 3;
  }
  if (s.compare(at, 1, "\xC2") == 0 && at + 1 < s.size() && (s[at + 1] == '\xAB' || s[at + 1] == '\xBB')) return 2;
  return 0;
}
// Whether the whole of s is one punctuation token.
bool IsPunctuation(const std::string& s) {
  if (s.size() == 1) return IsPunctuationByte(static_cast<unsigned char>(s[0]));
  return (s.size() == 2 || s.size() == 3) && Utf8PunctuationAt(s, 0) == s.size();
}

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

void Tokenize(std::string chunk, const std::set<std::string>& abbreviations, std::string& out) {
  if (chunk.size() >= 2 && chunk.front() == '<' && chunk.back() == '>' &&
      chunk.find('>') == chunk.size() - 1) {
    out += chunk + "\n";
    return;
  }
  std::vector<std::string> tail;
  while (!chunk.empty()) {
    if (abbreviations.count(chunk) || IsNumber(chunk)) break;
    std::size_t lead = Utf8PunctuationAt(chunk, 0);
    if (lead == 0 && IsPunctuationByte(static_cast<unsigned char>(chunk[0]))) lead = 1;
    if (lead > 0 && chunk.size() > lead) {
      out += chunk.substr(0, lead) + "\n";
      chunk.erase(0, lead);
      continue;
    }
    // The longest ending that is one punctuation token ("..." counts as one).
    std::size_t end = 0;
    for (std::size_t length : {3, 2, 1}) {
      if (chunk.size() <= length) continue;
      const std::string ending = chunk.substr(chunk.size() - length);
      if (ending == "..." || IsPunctuation(ending)) {
        end = length;
        break;
      }
    }
    if (end == 0) break;
    tail.insert(tail.begin(), chunk.substr(chunk.size() - end));
    chunk.erase(chunk.size() - end);
  }
  if (!chunk.empty()) out += chunk + "\n";
  for (const std::string& token : tail) out += token + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  lexmora::UseBinaryStandardStreams();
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
  std::string text;
  if (!files.empty()) {
    std::ifstream in(files.front(), std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "tokenize: can't open %s\n", files.front().c_str());
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    std::cin >> std::noskipws;
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  std::string out;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    out += text.substr(0, 3);
    text.erase(0, 3);
  }
  std::string chunk;
  for (char c : text) {
    if (!IsSpace(c)) {
      chunk += c;
    } else if (!chunk.empty()) {
      Tokenize(std::move(chunk), abbreviations, out);
      chunk.clear();
    }
  }
  if (!chunk.empty()) Tokenize(std::move(chunk), abbreviations, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
