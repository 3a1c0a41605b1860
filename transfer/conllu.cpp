// CoNLL-U as treebank tools read it. Per text, before its first sentence:
//   # newdoc id = FILE
//   # meta::NAME = VALUE          one line per metadata column
// per sentence:
//   # newpar                      after a paragraph mark, and with paragraphs kept at the
//                                 text's first sentence
//   # sent_id = ID-N              N counts the text's sentences from 1
//   # text = FORM FORM ...
//   ID TAB FORM TAB LEMMA TAB UPOS TAB XPOS TAB _ TAB _ TAB _ TAB _ TAB MISC
//   (a blank line)
// A sentence ends after a token tagged "$.", at a paragraph mark, at the end of the
// text, when it is as long as a sentence may be (kSentenceTokensAtMost), and for a list
// read beside its source also where the source has an empty line.
// Read beside its source, FORM is the token as the source writes it, MISC is
// "SpaceAfter=No" where the next token follows with no white space there ("_"
// elsewhere), and "# text" is the forms joined as MISC says: the sentence as it stands in
// the source, each run of white space as one blank. Without the source, the forms are
// joined by single blanks. Everything written is NFC, LF-ended, and no field is empty.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "corpus_format.h"
#include "nfc.h"
#include "universal_tags.h"

namespace lexmora {
namespace {

// The text with LineBreakingStandIn for each control character.
std::string WithoutControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t length = LineBreakingCharacterAt(text, at)) {
      out += LineBreakingStandIn(text, at);
      at += length;
    } else {
      out += text[at++];
    }
  }
  return out;
}

// The length of the white space character that ends the text, or 0.
std::size_t SpaceBefore(std::string_view text) {
  for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
    if (InlineSpaceAt(text, text.size() - length) == length) return length;
  }
  return 0;
}

std::string_view Trimmed(std::string_view text) {
  while (const std::size_t length = InlineSpaceAt(text, 0)) text.remove_prefix(length);
  while (const std::size_t length = SpaceBefore(text)) text.remove_suffix(length);
  return text;
}

// A comment's value: one line, NFC, without white space at either end (which the format
// forbids at a comment's end and readers strip at its start).
std::string CommentValue(std::string_view text) {
  // Most words are printable ASCII without a blank at either end: nothing to do.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (plain && (text.empty() || (text.front() != ' ' && text.back() != ' '))) return std::string(text);
  return NfcOf(Trimmed(WithoutControls(text)));
}

// FORM and LEMMA: as a comment value, and "_" when nothing is left. Blanks inside stay:
// the format allows them in these two columns.
std::string WordField(std::string_view text) {
  std::string field = CommentValue(text);
  return field.empty() ? "_" : field;
}

// XPOS, where the format allows no blank: white space inside becomes "_".
std::string TagField(std::string_view text) {
  const std::string value = CommentValue(text);
  std::string field;
  for (std::size_t at = 0; at < value.size();) {
    if (const std::size_t length = InlineSpaceAt(value, at)) {
      field += '_';
      at += length;
    } else {
      field += value[at++];
    }
  }
  return field.empty() ? "_" : field;
}

// The text's id in a sent_id, which must be one word and keeps "/" for parallel
// treebanks: white space, controls, "/" and "%" are written as "%XX" per byte, so that
// distinct ids stay distinct ("briefe/a b" becomes "briefe%2Fa%20b").
std::string SentIdOf(std::string_view id) {
  const std::string text = NfcOf(id);
  std::string out;
  auto escape = [&](unsigned char byte) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  };
  for (std::size_t at = 0; at < text.size();) {
    std::size_t special = LineBreakingCharacterAt(text, at);
    if (special == 0) special = InlineSpaceAt(text, at);
    if (text[at] == '/' || text[at] == '%') special = 1;
    if (special == 0) {
      out += text[at++];
      continue;
    }
    for (std::size_t i = 0; i < special; ++i) escape(static_cast<unsigned char>(text[at + i]));
    at += special;
  }
  return out;
}

// A metadata column's name as a comment's key: ASCII letters, digits, "_", "-" and "."
// stay, and every letter beyond ASCII; any other character (a blank, "=", "#", ":")
// becomes "_", so that the line reads as one "key = value".
std::string MetaNameOf(std::string_view name) {
  const std::string text = NfcOf(WithoutControls(name));
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (const std::size_t length = InlineSpaceAt(text, at)) {
      out += '_';
      at += length;
    } else if (byte < 0x80 && !((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= '0' && byte <= '9') || byte == '_' || byte == '-' || byte == '.')) {
      out += '_';
      ++at;
    } else {
      out += static_cast<char>(byte);
      ++at;
    }
  }
  return out.empty() ? "_" : out;
}

class ConlluWriter final : public FormatWriter {
 public:
  ConlluWriter(const FormatOptions& options, Sink sink)
      : lemmas_(options.lemmas), keepMarkup_(options.keepMarkup), paragraphs_(options.paragraphs),
        sink_(std::move(sink)) {
    // Alternative lemmas ("Weide|Weiden") stay as the tagger wrote them: "|" is allowed
    // in LEMMA. The feature-set form (lemmaSets) is the query engines'; treebank tools
    // read the bar as it is.
    lemmas_.microForBar = false;
  }

  // The text's "# newdoc" and metadata lines wait for its first sentence: in the format
  // a document exists only through its sentences, so a text without a token writes
  // nothing (its lines would stand before the next text's and give one sentence two
  // "# newdoc", or end the file with comments that belong to no sentence).
  void StartText(const FormatText& text) override {
    sentIdPrefix_ = SentIdOf(text.id) + "-";
    sentences_ = 0;
    // With paragraphs kept, a text's first sentence begins its first paragraph.
    newParagraph_ = paragraphs_;
    const std::string file = CommentValue(text.file);
    header_ = file.empty() ? "# newdoc\n" : "# newdoc id = " + file + "\n";
    for (const auto& [name, value] : text.metadata) {
      header_ += "# meta::" + MetaNameOf(name) + " =";
      const std::string field = CommentValue(value);
      if (!field.empty()) header_ += " " + field;  // no blank at a comment's end
      header_ += '\n';
    }
  }

  void Line(const TaggedLine& line) override { PlacedLine(line, {}); }

  void PlacedLine(const TaggedLine& line, const SourcePlace& place) override {
    if (place.known && place.paragraphBefore) {
      // An empty line of the source: a paragraph ends there, as at a paragraph mark.
      EndSentence();
      newParagraph_ = true;
    }
    if (IsParagraphMark(line)) {
      // The next sentence, if there is one, begins a paragraph; marks in a row make one
      // break. Without paragraphs kept, a mark still tells a break, and one at a list's
      // start marks the text's first sentence.
      EndSentence();
      newParagraph_ = true;
      return;
    }
    if (IsMarkupLine(line)) {
      if (!keepMarkup_) {
        ++markupLeftOut_;
        return;
      }
      AddToken(place.known ? place.form : line.lemma, line.lemma, "X", "", place);
      return;
    }
    if (line.token.empty() && line.pos.empty() && line.lemma.empty()) return;  // an empty line
    AddToken(place.known ? place.form : line.token, ResolveLemma(line, lemmas_), UniversalTagOf(line.pos), line.pos,
             place);
    if (line.pos == "$.") EndSentence();
  }

  void EndText() override {
    EndSentence();
    newParagraph_ = false;
    header_.clear();
  }

 private:
  void AddToken(std::string_view token, std::string_view lemma, std::string_view upos, std::string_view xpos,
                const SourcePlace& place) {
    if (count_ >= kSentenceTokensAtMost || tokens_.size() + text_.size() >= kSentenceBytesAtMost) EndSentence();
    const std::string form = WordField(token);
    // Where the source puts no white space before the next token. A token whose place
    // is not known keeps the blank, as the text without its source has it.
    const bool spaceAfter = !place.known || place.spaceAfter;
    tokens_ += std::to_string(++count_);
    tokens_ += '\t';
    tokens_ += form;
    tokens_ += '\t';
    tokens_ += WordField(lemma);
    tokens_ += '\t';
    tokens_ += upos;
    tokens_ += '\t';
    tokens_ += TagField(xpos);
    tokens_ += spaceAfter ? "\t_\t_\t_\t_\t_\n" : "\t_\t_\t_\t_\tSpaceAfter=No\n";
    if (count_ > 1 && blankBefore_) text_ += ' ';
    text_ += form;
    blankBefore_ = spaceAfter;
  }

  void EndSentence() {
    if (count_ == 0) return;
    std::string block = std::move(header_);
    header_.clear();
    block.reserve(block.size() + tokens_.size() + text_.size() + sentIdPrefix_.size() + 48);
    if (newParagraph_) block += "# newpar\n";
    block += "# sent_id = " + sentIdPrefix_ + std::to_string(++sentences_) + "\n";
    block += "# text = " + text_ + "\n";
    block += tokens_;
    block += '\n';
    sink_(block);
    newParagraph_ = false;
    tokens_.clear();
    text_.clear();
    count_ = 0;
  }

  TransferOptions lemmas_;
  bool keepMarkup_;
  bool paragraphs_;
  Sink sink_;
  std::string sentIdPrefix_;
  std::string header_;  // the text's lines before its first sentence, until written
  std::uint64_t sentences_ = 0;
  bool newParagraph_ = false;
  // The open sentence, held until its end because "# text" comes before its tokens: at
  // most a bounded sentence (kSentenceTokensAtMost), whatever the list.
  std::string tokens_;
  std::string text_;
  std::uint64_t count_ = 0;
  bool blankBefore_ = false;  // the last token is followed by white space in the source
};

}  // namespace

std::unique_ptr<FormatWriter> MakeConlluWriter(const FormatOptions& options, FormatWriter::Sink sink) {
  return std::make_unique<ConlluWriter>(options, std::move(sink));
}

}  // namespace lexmora
