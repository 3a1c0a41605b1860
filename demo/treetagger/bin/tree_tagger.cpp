// Lexmora demo tagger: a small stand-in for TreeTagger, called as TreeTagger is:
//   tree-tagger [options] PARFILE [INPUT [OUTPUT]]
// It reads one token a line and writes token TAB STTS tag TAB lemma. Tags come from the
// lexicon in the parameter file, number and punctuation rules, and capitalisation and
// suffix rules for unknown words. It is deterministic and small; its aim is the shape
// of real output, not accuracy.
// As with the real tagger, the parameter file's encoding is the encoding of the input and
// output: a Windows-1252 file (the classic installation) takes ANSI tokens and writes
// ANSI lemmas, a UTF-8 one UTF-8. The file's own bytes tell which (see IsUtf8Text);
// inside, everything is UTF-8.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo/text_encoding.h"
#include "platform/terminal.h"

namespace {

struct Reading {
  std::string tag;
  std::string lemma;
};

struct Options {
  bool token = false;
  bool lemma = false;
  bool sgml = false;
  bool noUnknown = false;
  bool quiet = false;
  std::vector<std::string> files;  // parameter file, input, output
};

using Lexicon = std::map<std::string, std::vector<Reading>>;

// The lemma of a word the lexicon does not know, as current taggers write it.
const std::string kUnknown = "<unknown>";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpperStart(const std::string& word) {
  if (word.empty()) return false;
  const auto c = static_cast<unsigned char>(word[0]);
  // A-Z, and Ä Ö Ü in UTF-8 (C3 84, C3 96, C3 9C)
  return (c >= 'A' && c <= 'Z') ||
         (c == 0xC3 && word.size() > 1 && std::strchr("\x84\x96\x9C", word[1]) != nullptr);
}

std::string LowerStart(std::string word) {
  if (word.empty()) return word;
  if (word[0] >= 'A' && word[0] <= 'Z') {
    word[0] = static_cast<char>(word[0] - 'A' + 'a');
  } else if (IsUpperStart(word)) {
    word[1] = static_cast<char>(word[1] + 0x20);
  }
  return word;
}

bool IsCardinal(const std::string& token) {
  if (token.empty() || !IsDigit(token[0]) || !IsDigit(token.back())) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (!IsDigit(token[i]) && !((token[i] == '.' || token[i] == ',') && IsDigit(token[i + 1]))) {
      return false;
    }
  }
  return true;
}

bool IsSentenceEnd(const std::string& t) { return t == "." || t == "!" || t == "?" || t == ":" || t == ";"; }

bool IsPunctuation(const std::string& token) {
  static const char* const kOthers[] = {"(", ")", "[", "]", "{", "}", "\"", "'", "-", "/", "...",
                                        "\xE2\x80\x9E", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x9A",
                                        "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x93", "\xE2\x80\x94",
                                        "\xE2\x80\xA6", "\xC2\xAB", "\xC2\xBB"};
  for (const char* other : kOthers) {
    if (token == other) return true;
  }
  return false;
}

// A reading for a word the lexicon does not know.
Reading Guess(const std::string& token) {
  if (token.size() > 1 && token.back() == '-') return {"TRUNC", kUnknown};
  bool digits = false, letters = false;
  for (char c : token) (IsDigit(c) ? digits : letters) = true;
  if (digits && letters) return {"XY", kUnknown};
  if (IsUpperStart(token)) {
    bool allUpper = token.size() > 1;
    for (char c : token) allUpper = allUpper && !(c >= 'a' && c <= 'z');
    return {allUpper ? "NE" : "NN", kUnknown};
  }
  for (const char* suffix : {"lich", "ig", "isch", "bar", "sam", "haft", "los"}) {
    if (EndsWith(token, suffix)) return {"ADJD", kUnknown};
    for (const char* ending : {"e", "en", "er", "es", "em"}) {
      if (EndsWith(token, std::string(suffix) + ending)) return {"ADJA", kUnknown};
    }
  }
  if (token.rfind("ge", 0) == 0 && (EndsWith(token, "t") || EndsWith(token, "en"))) {
    return {"VVPP", kUnknown};
  }
  if (EndsWith(token, "en")) return {"VVINF", kUnknown};
  if (EndsWith(token, "t")) return {"VVFIN", kUnknown};
  return {"ADV", kUnknown};
}

class Tagger {
 public:
  explicit Tagger(Lexicon lexicon) : lexicon_(std::move(lexicon)) {}

  Reading Tag(const std::string& token) {
    Reading reading = Decide(token);
    previousTag_ = reading.tag;
    return reading;
  }

 private:
  Reading Decide(const std::string& token) const {
    if (IsCardinal(token)) return {"CARD", "@card@"};
    if (token.size() > 1 && token.back() == '.' && IsCardinal(token.substr(0, token.size() - 1))) {
      return {"ADJA", "@ord@"};
    }
    if (token == ",") return {"$,", ","};
    if (IsSentenceEnd(token)) return {"$.", token};
    if (IsPunctuation(token)) return {"$(", token};
    auto found = lexicon_.find(token);
    if (found == lexicon_.end()) found = lexicon_.find(LowerStart(token));
    if (found == lexicon_.end()) return Guess(token);
    return Choose(found->second);
  }

  // Several readings: after a modal verb or "zu" an infinitive, after an article a
  // nominal one; otherwise the first. Alternative lemmas of one tag are joined by "|".
  Reading Choose(const std::vector<Reading>& readings) const {
    auto prefer = [&](auto&& wanted) -> const Reading* {
      for (const Reading& r : readings) {
        if (wanted(r.tag)) return &r;
      }
      return nullptr;
    };
    const Reading* chosen = nullptr;
    if (previousTag_ == "VMFIN" || previousTag_ == "PTKZU") {
      chosen = prefer([](const std::string& tag) { return EndsWith(tag, "INF"); });
    } else if (previousTag_ == "ART" || previousTag_ == "APPRART") {
      chosen = prefer([](const std::string& tag) { return tag == "NN" || tag == "ADJA"; });
    }
    Reading result{(chosen ? *chosen : readings.front()).tag, ""};
    for (const Reading& r : readings) {
      if (r.tag != result.tag) continue;
      if (!result.lemma.empty()) result.lemma += '|';
      result.lemma += r.lemma;
    }
    return result;
  }

  Lexicon lexicon_;
  std::string previousTag_;
};

// Reads the parameter file, telling from its bytes whether it is UTF-8 (`utf8`).
bool ReadLexicon(const std::string& path, Lexicon& lexicon, bool& utf8) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text(std::istreambuf_iterator<char>(in), {});
  utf8 = lexmora::demo::IsUtf8Text(text);
  if (!utf8) text = lexmora::demo::Utf8FromWindows1252(text);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t first = line.find('\t'), second = line.find('\t', first + 1);
    if (second == std::string::npos) continue;
    lexicon[line.substr(0, first)].push_back(
        {line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return true;
}

Options ParseOptions(int argc, char** argv) {
  // Options of the real tagger that take a value; accepted and ignored.
  static const char* const kWithValue[] = {"-eps", "-beam", "-lex", "-wc", "-threshold",
                                           "-base", "-prob-threshold"};
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-token") options.token = true;
    else if (arg == "-lemma") options.lemma = true;
    else if (arg == "-sgml") options.sgml = true;
    else if (arg == "-no-unknown") options.noUnknown = true;
    else if (arg == "-quiet") options.quiet = true;
    else if (arg.size() > 1 && arg[0] == '-') {
      for (const char* option : kWithValue) {
        if (arg == option) ++i;
      }
    } else {
      options.files.push_back(arg);
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  lexmora::UseBinaryStandardStreams();
  const Options options = ParseOptions(argc, argv);
  if (options.files.empty()) {
    std::fprintf(stderr, "USAGE: tree-tagger {-options-} <parameter file> {<input file> {<output file>}}\n");
    return 1;
  }
  if (!options.quiet) std::fprintf(stderr, "\treading parameters ...\n");
  Lexicon lexicon;
  bool utf8 = false;
  if (!ReadLexicon(options.files[0], lexicon, utf8)) {
    std::fprintf(stderr, "ERROR: Can't open for reading: %s\n", options.files[0].c_str());
    return 1;
  }
  std::ifstream inputFile;
  std::ofstream outputFile;
  if (options.files.size() > 1) {
    inputFile.open(options.files[1], std::ios::binary);
    if (!inputFile) {
      std::fprintf(stderr, "ERROR: Can't open for reading: %s\n", options.files[1].c_str());
      return 1;
    }
  }
  if (options.files.size() > 2) {
    outputFile.open(options.files[2], std::ios::binary);
    if (!outputFile) {
      std::fprintf(stderr, "ERROR: Can't open for writing: %s\n", options.files[2].c_str());
      return 1;
    }
  }
  std::istream& in = inputFile.is_open() ? inputFile : std::cin;
  std::ostream& out = outputFile.is_open() ? outputFile : std::cout;
  if (!options.quiet) std::fprintf(stderr, "\ttagging ...\n");

  Tagger tagger(std::move(lexicon));
  bool first = true;
  std::string line;
  std::size_t count = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A byte-order mark is no part of a UTF-8 text; in ANSI its bytes are letters.
    if (first && utf8 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    first = false;
    if (line.empty()) continue;
    if (options.sgml && line.front() == '<' && line.back() == '>') {
      out << line << '\n';
      continue;
    }
    const Reading reading = tagger.Tag(utf8 ? line : lexmora::demo::Utf8FromWindows1252(line));
    if (options.token) out << line << '\t';
    out << reading.tag;
    if (options.lemma) {
      // The token itself, not its round trip through UTF-8, for -no-unknown.
      out << '\t';
      if (reading.lemma == kUnknown && options.noUnknown) out << line;
      else out << (utf8 ? reading.lemma : lexmora::demo::Windows1252FromUtf8(reading.lemma));
    }
    out << '\n';
    ++count;
  }
  if (!options.quiet) std::fprintf(stderr, "\t%zu tokens.\n\tfinished.\n", count);
  return out ? 0 : 1;
}
