/*
 * Turns the bytes of a rich text file into formatted text in a QTextDocument. LoadRtf checks the
 * opening bytes and then lets a renderer walk the input once from front to back, with a stack of
 * group states that grows at "{" and shrinks at "}". Plain characters gather in a buffer, which
 * goes into the document as one run in the current format, so the buffer has to be emptied before
 * a format changes or a paragraph ends. The font table is read in the same walk, and a run finds
 * its font there by number, so the table has to come before the text that uses it.
 */
#include "rtf_reader.h"

#include <QFontDatabase>
#include <QTextCursor>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/code_page.h"
#include "platform/error.h"

namespace lexmora {
namespace {

// What holds inside one "{...}". Opening a group copies the enclosing state and closing it drops
// the copy, so a change made inside ends with the group, and skip passes on to the groups nested
// in it.
struct GroupState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = 0;  // 0: the document's size
  bool skip = false;
  int unicodeSkip = 1;  // characters that stand in for each \uN
  int font = -1;        // \fN; -1: the document's font
  bool fontTable = false;
};

// A font of the font table: only whether it is of fixed pitch matters here (the text is
// shown in the window's font otherwise), told by its family (\fmodern), its pitch (\fprq1)
// or its name.
struct TableFont {
  bool fixedPitch = false;
  std::string name;
};

bool IsFixedPitchName(const std::string& name) {
  static const char* const kKnown[] = {"Courier", "Mono", "Consolas", "Lucida Console", "Fixedsys", "Terminal"};
  return std::ranges::any_of(kKnown, [&](const char* known) { return name.find(known) != std::string::npos; });
}

// Compared as whole words. The font table is not among them, because Render reads it for the pitch
// of its fonts.
bool IsSkippedDestination(std::string_view word) {
  static const char* const kSkipped[] = {
      "colortbl", "stylesheet", "info",    "pict",       "header",  "footer",
      "headerl", "headerr",  "footerl",    "footerr", "object",     "fldinst", "themedata",
      "datastore", "latentstyles", "listtable", "listoverridetable", "rsidtbl", "generator",
      "xmlnstbl", "filetbl", "revtbl", "pgdsctbl", "mmathPr", "bkmkstart", "bkmkend"};
  return std::ranges::any_of(kSkipped, [&](const char* s) { return word == s; });
}

class RtfRenderer {
 public:
  explicit RtfRenderer(QTextDocument& document) : cursor_(&document) {
    document.clear();
    cursor_ = QTextCursor(&document);
  }

  void Render(std::string_view rtf) {
    std::vector<GroupState> stack = {GroupState{}};
    std::size_t i = 0;
    int pendingSkip = 0;  // fallback characters after \uN still to drop
    bool groupStart = false;
    while (i < rtf.size()) {
      const char c = rtf[i];
      // Fetched anew for each character: push_back may move the stack's elements and leave an
      // older reference dangling.
      GroupState& state = stack.back();
      if (c == '{') {
        Flush(state);
        stack.push_back(stack.back());
        groupStart = true;
        ++i;
        continue;
      }
      if (c == '}') {
        // The text so far belongs to the group that ends, so it has to go out before that group's
        // format is dropped.
        Flush(state);
        // The lowest state stays even when there are more "}" than "{", so stack.back() is valid
        // to the end.
        if (stack.size() > 1) stack.pop_back();
        groupStart = false;
        ++i;
        continue;
      }
      // Line breaks in the source only wrap it; paragraphs come from \par.
      if (c == '\r' || c == '\n') {
        ++i;
        continue;
      }
      if (c != '\\') {
        if (state.fontTable) {
          if (c == ';') {
            tableFont_ = -1;
          } else if (tableFont_ >= 0 && !state.skip) {
            TableFont& font = fonts_[tableFont_];
            font.name += c;
            // Tested after each character and then kept, so "Courier New;" is already known as
            // fixed pitch at the "r" that completes "Courier".
            font.fixedPitch = font.fixedPitch || IsFixedPitchName(font.name);
          }
        } else if (pendingSkip > 0) {
          --pendingSkip;
        } else if (!state.skip) {
          text_ += QChar(static_cast<char16_t>(CodePointFromAnsi(static_cast<unsigned char>(c))));
        }
        groupStart = false;
        ++i;
        continue;
      }
      // A control symbol or word.
      ++i;
      if (i >= rtf.size()) break;
      const char symbol = rtf[i];
      if (symbol == '\'') {
        // Both digits have to be there: \'e4 gives byte 228, while an escape cut off by the end of
        // the input gives "?".
        const int byte = i + 2 < rtf.size() ? static_cast<int>(std::strtol(std::string(rtf.substr(i + 1, 2)).c_str(), nullptr, 16)) : '?';
        i += 3;
        if (pendingSkip > 0) {
          --pendingSkip;
        } else if (!state.skip && !state.fontTable) {
          text_ += QChar(static_cast<char16_t>(CodePointFromAnsi(static_cast<unsigned char>(byte))));
        }
        continue;
      }
      if (!std::isalpha(static_cast<unsigned char>(symbol))) {
        ++i;
        // A \* straight after the brace marks a destination that readers may ignore; the whole
        // group is left out.
        if (symbol == '*' && groupStart) state.skip = true;
        if (state.skip || state.fontTable) continue;
        if (symbol == '\\' || symbol == '{' || symbol == '}') text_ += QChar(symbol);
        if (symbol == '~') text_ += QChar(0x00A0);
        if (symbol == '_') text_ += QChar(0x2011);
        if (symbol == '\n' || symbol == '\r') Paragraph(state);
        continue;
      }
      std::size_t end = i;
      while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end]))) ++end;
      const std::string_view word = rtf.substr(i, end - i);
      bool hasNumber = false;
      long number = 0;
      std::size_t digits = end;
      if (digits < rtf.size() && (rtf[digits] == '-' || std::isdigit(static_cast<unsigned char>(rtf[digits])))) {
        ++digits;
        while (digits < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[digits]))) ++digits;
        number = std::strtol(std::string(rtf.substr(end, digits - end)).c_str(), nullptr, 10);
        hasNumber = true;
        end = digits;
      }
      // One space after a control word only ends it: "\b text" gives "text", and a second space
      // would be text.
      if (end < rtf.size() && rtf[end] == ' ') ++end;
      i = end;
      if (groupStart && IsSkippedDestination(word)) state.skip = true;
      groupStart = false;
      if (state.skip) continue;
      if (word == "fonttbl") state.fontTable = true;
      if (state.fontTable) {
        FontTableControl(word, hasNumber, number);
        continue;
      }
      Control(word, hasNumber, number, state, pendingSkip);
    }
    Flush(stack.back());
  }

 private:
  void Control(std::string_view word, bool hasNumber, long number, GroupState& state, int& pendingSkip) {
    // A switch is on without a number or with one other than 0: \b and \b1 turn bold on, \b0 turns
    // it off.
    const bool on = !hasNumber || number != 0;
    if (word == "par") {
      Paragraph(state);
    } else if (word == "line") {
      text_ += QChar(0x2028);
    } else if (word == "tab") {
      text_ += '\t';
    } else if (word == "b" || word == "i" || word == "ul" || word == "ulnone" || word == "fs" ||
               word == "plain") {
      // The buffered text was written under the old format, so it goes out before any of these
      // words changes the state.
      Flush(state);
      if (word == "b") state.bold = on;
      if (word == "i") state.italic = on;
      if (word == "ul") state.underline = on;
      if (word == "ulnone") state.underline = false;
      if (word == "fs") state.halfPoints = hasNumber ? static_cast<int>(number) : 0;
      // The commas keep all the resets under this one if.
      if (word == "plain") state.bold = state.italic = state.underline = false, state.halfPoints = 0, state.font = -1;
    } else if (word == "f") {
      Flush(state);
      state.font = static_cast<int>(number);
    } else if (word == "uc") {
      state.unicodeSkip = static_cast<int>(std::clamp(number, 0L, 8L));
    } else if (word == "u") {
      // The number is a signed 16-bit value, so codes above 32767 arrive negative: -3913 becomes
      // 61623.
      text_ += QChar(static_cast<char16_t>(number < 0 ? number + 65536 : number));
      pendingSkip = state.unicodeSkip;
    } else if (word == "emdash") {
      text_ += QChar(0x2014);
    } else if (word == "endash") {
      text_ += QChar(0x2013);
    } else if (word == "bullet") {
      text_ += QChar(0x2022);
    } else if (word == "lquote") {
      text_ += QChar(0x2018);
    } else if (word == "rquote") {
      text_ += QChar(0x2019);
    } else if (word == "ldblquote") {
      text_ += QChar(0x201C);
    } else if (word == "rdblquote") {
      text_ += QChar(0x201D);
    }
  }

  // \fN starts an entry and clears what was held under that number; the words after it apply to
  // that entry until its ";".
  void FontTableControl(std::string_view word, bool hasNumber, long number) {
    if (word == "f" && hasNumber) {
      tableFont_ = static_cast<int>(number);
      fonts_[tableFont_] = {};
    } else if (tableFont_ >= 0 && (word == "fmodern" || (word == "fprq" && number == 1))) {
      fonts_[tableFont_].fixedPitch = true;
    }
  }

  void Paragraph(const GroupState& state) {
    Flush(state);
    cursor_.insertBlock();
  }

  void Flush(const GroupState& state) {
    if (text_.isEmpty()) return;
    QTextCharFormat format;
    format.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(state.italic);
    format.setFontUnderline(state.underline);
    // Sizes come in half points: \fs21 gives 10.5 points, and 0 leaves the size to the document.
    if (state.halfPoints > 0) format.setFontPointSize(state.halfPoints / 2.0);
    // Fixed pitch in a family the system has, so that columns written with it line up.
    if (const auto font = fonts_.find(state.font); font != fonts_.end() && font->second.fixedPitch) {
      format.setFontFamilies(QStringList{FixedPitchFamily()});
      format.setFontFixedPitch(true);
    }
    cursor_.insertText(text_, format);
    text_.clear();
  }

  QTextCursor cursor_;
  QString text_;
  std::map<int, TableFont> fonts_;
  int tableFont_ = -1;  // the font table's entry being read
};

}  // namespace

QString FixedPitchFamily() {
  // The first that the system has: Windows' own, then those of Linux's usual packages.
  for (const char* family : {"Courier New", "Liberation Mono", "DejaVu Sans Mono", "Noto Mono"}) {
    if (QFontDatabase::hasFamily(family)) return family;
  }
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

void LoadRtf(std::string_view rtf, QTextDocument& document) {
  // Tested before the renderer is made, because its constructor clears the document: input that is
  // refused, empty input too, leaves the old content in place.
  if (!rtf.starts_with("{\\rtf")) throw Error("Ungültiges Format: keine RTF-Datei");
  RtfRenderer(document).Render(rtf);
}

}  // namespace lexmora
