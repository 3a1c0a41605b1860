// Vertical text as the query engines' encoders read it: a token a line, "word TAB pos
// TAB lemma", each structural tag on a line of its own, the XML entities their XML mode
// knows escaped, UTF-8 with LF.
#include <algorithm>
#include <cctype>

#include "corpus_format.h"
#include "distinct_names.h"
#include "platform/code_page.h"

namespace lexmora {
namespace {

// The text with & < > " as entities, and LineBreakingStandIn for each character that may
// break a line (LineBreakingCharacterAt): a token or attribute value can then hold anything, and
// a line break in a metadata field (a spreadsheet's cell of two lines), a file name or a
// token cannot end the line early, for a reader that splits at U+2028 or NEL either.
void AppendEscaped(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const std::size_t length = LineBreakingCharacterAt(text, at)) {
      out += LineBreakingStandIn(text, at);
      at += length - 1;
      continue;
    }
    const char c = text[at];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// The letters beyond ASCII that a name spells in ASCII, as German writes them without
// umlauts ("Größe" is "groesse") and other Latin letters without their marks.
std::string_view AsciiSpellingOf(char32_t letter) {
  switch (letter) {
    case U'ä': case U'Ä': case U'æ': case U'Æ': return "ae";
    case U'ö': case U'Ö': case U'œ': case U'Œ': return "oe";
    case U'ü': case U'Ü': return "ue";
    case U'ß': case U'ẞ': return "ss";
    case U'à': case U'á': case U'â': case U'ã': case U'å': case U'À': case U'Á': case U'Â': case U'Ã': case U'Å': return "a";
    case U'ç': case U'Ç': return "c";
    case U'è': case U'é': case U'ê': case U'ë': case U'È': case U'É': case U'Ê': case U'Ë': return "e";
    case U'ì': case U'í': case U'î': case U'ï': case U'Ì': case U'Í': case U'Î': case U'Ï': return "i";
    case U'ñ': case U'Ñ': return "n";
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ø': case U'Ò': case U'Ó': case U'Ô': case U'Õ': case U'Ø': return "o";
    case U'ù': case U'ú': case U'û': case U'Ù': case U'Ú': case U'Û': return "u";
    case U'ý': case U'ÿ': case U'Ý': return "y";
    case U'ð': case U'Ð': return "d";
    case U'þ': case U'Þ': return "th";
    default: return {};
  }
}

// An attribute name the encoders take: lower-case ASCII letters, digits, "-" and "_", not
// beginning with a digit. Letters beyond ASCII are spelled in ASCII where they can be;
// every other character becomes "_".
std::string AttributeName(std::string_view column) {
  std::string name;
  for (std::size_t at = 0, length = 0; at < column.size(); at += length) {
    const char32_t code = Utf8CodePointAt(column, at, length);
    if (code < 0x80 && std::isalnum(static_cast<unsigned char>(code))) {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(code)));
    } else if (const std::string_view spelled = AsciiSpellingOf(code); !spelled.empty()) {
      name += spelled;
    } else {
      name += code == '-' ? '-' : '_';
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
    // Metadata columns as attributes, each name once (a name taken already gets "_2" ...);
    // the texts of a corpus have the same columns, named once for all of them.
    const auto columnOf = [](const std::pair<std::string, std::string>& field) -> const std::string& { return field.first; };
    if (!std::ranges::equal(text.metadata, columns_, {}, columnOf)) {
      columns_.clear();
      attributes_.clear();
      DistinctNames names;
      names.Reserve("id");
      names.Reserve("file");
      for (const auto& [column, value] : text.metadata) {
        columns_.push_back(column);
        attributes_.push_back(names.Take(AttributeName(column)));
      }
    }
    for (std::size_t i = 0; i < text.metadata.size(); ++i) {
      out_ += ' ' + attributes_[i] + "=\"";
      AppendEscaped(out_, text.metadata[i].second);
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
    if (sentenceTokens_ >= kSentenceTokensAtMost || sentenceBytes_ >= kSentenceBytesAtMost) EndSentence();
    if (!inSentence_) {
      out_ += "<s>\n";
      inSentence_ = true;
    }
    const std::size_t before = out_.size();
    if (markup) {
      // As it stands, a token of no tag whose lemma is itself.
      AppendEscaped(out_, line.lemma);
      out_ += "\t\t";
      AppendEscaped(out_, options_.lemmaSets ? LemmaSet(line.lemma) : std::string(line.lemma));
    } else {
      // A line without TAB has no word: "_", as CoNLL-U writes it, not an empty one.
      AppendEscaped(out_, line.token.empty() ? std::string_view("_") : line.token);
      out_ += '\t';
      AppendEscaped(out_, line.pos);
      out_ += '\t';
      const std::string lemma = ResolveLemma(line, options_.lemmas);
      AppendEscaped(out_, options_.lemmaSets ? LemmaSet(lemma) : lemma);
    }
    out_ += '\n';
    ++sentenceTokens_;
    sentenceBytes_ += out_.size() - before;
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
    sentenceTokens_ = sentenceBytes_ = 0;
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
  std::vector<std::string> columns_;     // the metadata columns of the texts so far
  std::vector<std::string> attributes_;  // and their attribute names
  // The open sentence's tokens and bytes, which end it at the bound all writers keep.
  std::size_t sentenceTokens_ = 0;
  std::size_t sentenceBytes_ = 0;

};

}  // namespace

std::unique_ptr<FormatWriter> MakeVerticalTextWriter(const FormatOptions& options, FormatWriter::Sink sink) {
  return std::make_unique<VerticalTextWriter>(options, std::move(sink));
}

}  // namespace lexmora
