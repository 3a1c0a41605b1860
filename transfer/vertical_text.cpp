// Vertical text as the query engines' encoders read it: a token a line, "word TAB pos
// TAB lemma", each structural tag on a line of its own, the XML entities their XML mode
// knows escaped, UTF-8 with LF.
#include <cctype>
#include <set>

#include "corpus_format.h"

namespace lexmora {
namespace {

// The text with & < > " as entities, and a blank for each control character: a token or
// attribute value can then hold anything, and a line break in a metadata field (a
// spreadsheet's cell of two lines) or a file name cannot end the line early.
void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      out += ' ';
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// An attribute name the encoders take: lower-case letters, digits, "-" and "_", not
// beginning with a digit; every other character becomes "_".
std::string AttributeName(std::string_view column) {
  std::string name;
  for (const char c : column) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) && byte < 0x80) {
      name += static_cast<char>(std::tolower(byte));
    } else {
      name += c == '-' ? '-' : '_';
    }
  }
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name.insert(0, "m_");
  return name;
}

class VerticalTextWriter : public FormatWriter {
 public:
  VerticalTextWriter(const FormatOptions& options, Sink sink) : options_(options), sink_(std::move(sink)) {
    options_.lemmas.microForBar = false;  // alternatives stay as the tagger wrote them
  }

  void StartText(const FormatText& text) override {
    out_ = "<text id=\"";
    AppendEscaped(out_, text.id);
    out_ += "\" file=\"";
    AppendEscaped(out_, text.file);
    out_ += '"';
    // Metadata columns as attributes, each name once (a name taken already gets "_2" ...).
    std::set<std::string> taken = {"id", "file"};
    for (const auto& [column, value] : text.metadata) {
      std::string name = AttributeName(column);
      for (int number = 2; !taken.insert(name).second; ++number) name = AttributeName(column) + "_" + std::to_string(number);
      out_ += ' ' + name + "=\"";
      AppendEscaped(out_, value);
      out_ += '"';
    }
    out_ += ">\n";
    inParagraph_ = inSentence_ = false;
    Hand();
  }

  void Line(const TaggedLine& line) override {
    if (line.token.empty() && line.pos.empty() && line.lemma.empty()) return;  // an empty line
    if (IsParagraphMark(line)) {
      EndParagraph();
      Hand();
      return;
    }
    const bool markup = IsMarkupLine(line);
    if (markup && !options_.keepMarkup) {
      ++markupLeftOut_;
      return;
    }
    if (options_.paragraphs && !inParagraph_) {
      out_ += "<p>\n";
      inParagraph_ = true;
    }
    if (!inSentence_) {
      out_ += "<s>\n";
      inSentence_ = true;
    }
    if (markup) {
      // As it stands, a token of no tag whose lemma is itself.
      AppendEscaped(out_, line.lemma);
      out_ += "\t\t";
      AppendEscaped(out_, options_.lemmaSets ? LemmaSet(line.lemma) : std::string(line.lemma));
    } else {
      AppendEscaped(out_, line.token);
      out_ += '\t';
      AppendEscaped(out_, line.pos);
      out_ += '\t';
      const std::string lemma = ResolveLemma(line, options_.lemmas);
      AppendEscaped(out_, options_.lemmaSets ? LemmaSet(lemma) : lemma);
    }
    out_ += '\n';
    if (line.pos == "$.") EndSentence();
    Hand();
  }

  void EndText() override {
    EndParagraph();
    out_ += "</text>\n";
    sink_(out_);
    out_.clear();
  }

 private:
  // "Weide|Weiden" as the set "|Weide|Weiden|", "Katze" as "|Katze|", nothing as "|".
  static std::string LemmaSet(std::string_view lemma) {
    std::string set = "|";
    if (!lemma.empty()) (set += lemma) += '|';
    return set;
  }
  void EndSentence() {
    if (inSentence_) out_ += "</s>\n";
    inSentence_ = false;
  }
  void EndParagraph() {
    EndSentence();
    if (inParagraph_) out_ += "</p>\n";
    inParagraph_ = false;
  }
  // Hands the output on in pieces of some size; EndText hands the rest.
  void Hand() {
    if (out_.size() >= kHandedAt) {
      sink_(out_);
      out_.clear();
    }
  }

  static constexpr std::size_t kHandedAt = 1 << 16;
  FormatOptions options_;
  Sink sink_;
  std::string out_;
  bool inParagraph_ = false;
  bool inSentence_ = false;

};

}  // namespace

std::unique_ptr<FormatWriter> MakeVerticalTextWriter(const FormatOptions& options, FormatWriter::Sink sink) {
  return std::make_unique<VerticalTextWriter>(options, std::move(sink));
}

}  // namespace lexmora
