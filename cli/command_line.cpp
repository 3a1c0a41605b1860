/*
 * Builds the tree of commands with CLI11, parses argv into one struct of words per command, and
 * hands the chosen command's struct to its function, whose result is the exit code. The structs
 * and the TableFlags objects are locals of RunCommandLine that are bound to the options by
 * reference, so they have to live through parse and dispatch. Words are checked before the parse
 * by OptionGivenEmpty, during it by the validators, and after it by the commands, which throw.
 * Refusals from all three stages end in Refuse, which prints one message with a hint and returns
 * 2.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <thread>

#include "arguments.h"
#include "commands.h"
#include "platform/folders.h"
#include "tagging/group_plan.h"
#include "tagging/run_choices_plan.h"
#include "tagging/run_manifest.h"
#include "tagging/tagger_batch.h"

#ifndef LEXMORA_VERSION
#error "LEXMORA_VERSION comes from CMake's project() version"
#endif

namespace lexmora::cli {
namespace {

// Bounds the number that --files-per-call takes and appears in its error message. The option's
// help spells out 10000 by hand, so both have to change together.
constexpr int kMaxFilesPerCall = 10000;
// Seconds that still fit the process layer's deadline arithmetic (milliseconds added to
// the steady clock's nanoseconds) with room to spare: about 68 years.
constexpr long long kMaxTimeoutSeconds = std::numeric_limits<int>::max();

constexpr const char* kDescription =
    "lexmora-cli: prepare German text corpora with TreeTagger, without the window.";
// The codes above 128 follow the shell's convention of 128 plus the signal's number: SIGINT is 2
// and gives 130, SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129.
constexpr const char* kExitCodes =
    "Each command explains itself: lexmora-cli COMMAND --help.\n"
    "\n"
    "Exit codes: 0 done, 1 some work failed (each failed file is named),\n"
    "2 a wrong command line or a failed check, 130 cancelled (Ctrl-C),\n"
    "143 ended by SIGTERM (129 by SIGHUP).";

constexpr const char* kSentencePerLineHelp =
    "one line per sentence: a break after every token tagged $., no blank at a line's start, a final break";

constexpr const char* kLemmaSetsHelp =
    "vrt: alternative lemmas as feature sets, |Weide|Weiden| (declare the attribute as lemma/)";
constexpr const char* kMetadataHelp =
    "a CSV table of the texts' metadata: a header row, then one row per text, its file name first";

constexpr const char* kConvertFooter =
    "Writes each tagged list as a file in the corpus formats: DIR/NAME.vrt, vertical text\n"
    "for the corpus query engines' encoders (<text id=\"NAME\" file=\"NAME.txt\">, <s>, one\n"
    "token per line: word TAB pos TAB lemma), and DIR/NAME.conllu, CoNLL-U for treebank tools\n"
    "(# newdoc id, # sent_id, # text, ten columns, UPOS from the STTS tag). A sentence ends\n"
    "after a token tagged $., at the end of a text, and at the latest after 1,000 tokens or\n"
    "256 KB. Lemmas follow the table flags as the\n"
    "recombination does (\"<unknown>\" as the token, @card@ as the number); alternatives\n"
    "(\"Weide|Weiden\") stay as the tagger wrote them. Markup lines are left out and\n"
    "counted unless --keep-markup. Output is UTF-8 with LF; a list that is valid UTF-8 is\n"
    "read as UTF-8, any other as ANSI. --from-run takes a run's lists in its subfolders\n"
    "and its metadata; --metadata FILE.csv adds columns of a table (a header row, then one\n"
    "row per text, its file name first) as attributes of <text> and # meta:: comments.\n"
    "-o - with --one-file and one format writes to standard output (a list that fails for\n"
    "its tags has been written there by the time it is known, and the rest are not). An\n"
    "output that is one of the inputs is refused.";

// convert needs its own wording here: it keeps a token with an unknown tag and writes it with UPOS
// X, where the commands that write running text leave such a token out.
constexpr const char* kConvertUnknownTagsFooter =
    "Tags not in the table are written as they stand (UPOS X); each list with such tokens\n"
    "is named on standard error with its tags and counts. A list where more than half of\n"
    "the tokens that carry a tag have tags not in the table (a parameter file for another\n"
    "language) fails and nothing of it is written, unless --allow-unknown-tags.";

// Shared by recombine and run, which put markup lines into running text. convert has a wording of
// its own, because there each such line becomes a token.
constexpr const char* kKeepMarkupHelp = "write markup lines (<Arne>, <SNIP>) into the text as they stand";

// The words "see below" point to the footer, so a command that shows this help also has to append
// a footer that explains unknown tags, as recombine, run and convert do.
constexpr const char* kAllowUnknownTagsHelp =
    "write a list whose tokens mostly carry tags the table does not have (see below) rather than fail it";
// What each command that writes texts says of tags the table does not have.
constexpr const char* kUnknownTagsFooter =
    "Tags not in the table: a token whose tag no row of the table has is left out of the\n"
    "text (PROAV where the table has PAV); each list with such tokens is named on standard\n"
    "error with its tags and counts. A list where more than half of the tokens that carry a\n"
    "tag have tags not in the table (a parameter file for another language) fails and\n"
    "nothing of it is written, unless --allow-unknown-tags.";

// run and recombine have separate texts for one flag name because they stand at opposite ends: run
// puts the paragraph marks into the lists, recombine only reads marks that are already there.
constexpr const char* kRunKeepParagraphsHelp =
    "keep the sources' paragraphs: where empty lines part them, the text breaks (with --sentence-per-line, "
    "an empty line); the lists hold a line <lexmora-paragraph/> there";
constexpr const char* kRecombineKeepParagraphsHelp =
    "break the text at each paragraph mark of the lists (run --keep-paragraphs); --from-run takes it from "
    "the run";

// Ends without a line break, as the other footers do; RunCommandLine puts one in between when it
// joins this text with kUnknownTagsFooter.
constexpr const char* kRunFooter =
    "Tags every *.txt file of SOURCE with TreeTagger. The tagged lists go to\n"
    "TARGET/tagged_cl_DATE (or straight into TARGET with --no-subdir); with --recombine\n"
    "each list also becomes a text tf_NAME in TARGET/tagged_plaintext_DATE. DATE is\n"
    "today's, as 2026-12-15, unless --stamp names the folders. TARGET is made when\n"
    "missing; SOURCE is only read. A second run on the same day gets dated folders of\n"
    "its own (DATE_2 ...). The run's manifest lexmora-run.json lies beside the lists.\n"
    "A file fails when its tagger cannot start, ends with an error, runs past --timeout\n"
    "or writes an empty list for a text with words; each failed file is named with its\n"
    "reason and the others go on. --delete-lists deletes only after every file was\n"
    "tagged and recombined. Ctrl-C finishes the files in hand and stops; a second\n"
    "Ctrl-C, SIGTERM or SIGHUP ends their taggers at once. Either way the manifest,\n"
    "lexmora-run.json beside the lists, tells how far the run got, each list tagged has\n"
    "its text, and --resume goes on from there: it tags again only what a changed\n"
    "installation or source would change, and recombines again what a changed table\n"
    "or option would.\n"
    "Markup the tokenizer puts on a line of its own (<Arne>, <SNIP>, <a@b.de>) passes the\n"
    "tagger untagged; the texts have it only where the table writes lemmas for the empty\n"
    "tag (as the built-in table does), or with --keep-markup. The summary counts the\n"
    "markup lines left out, the manifest each file's markupLines.\n"
    "--files-from LIST: the files to tag, one per line, relative to SOURCE, in SOURCE itself;\n"
    "blank lines are skipped and a name given twice is taken once. A name that leaves\n"
    "SOURCE, lies in a subfolder (without --recursive), is not *.txt or no file refuses\n"
    "the run (exit 2). Without --recursive, folders inside SOURCE are not read: the\n"
    "summary says how many of them hold *.txt files. --recursive reads them (not hidden\n"
    "folders, links to folders, TARGET or dated folders) and keeps their structure:\n"
    "tagged_cl_DATE/briefe/a.txt, tagged_plaintext_DATE/briefe/tf_a.txt.\n"
    "--files-per-call N: the tagger reads its parameter file at every start; N texts in\n"
    "one call pay that once. The texts go into as few calls as keep every job busy, the\n"
    "calls' sizes alike: up to 16 MB of text a call until the first call has shown what\n"
    "the tagger's start-up costs, then 2 MB, or more (up to 16 MB) where the start-up\n"
    "would take more than a tenth of a call. --files-per-call auto bounds only the bytes,\n"
    "and tags one text per call where even a call of one text spends no more than a\n"
    "tenth of its time starting. Each text goes in after a marker line that the tagger\n"
    "passes through (-sgml, as the bundled template has it), and the output is cut into\n"
    "each text's list. A group that fails is tagged again in halves, down to one text\n"
    "per call, so a failing text is still named; a tagger that tags the markers is\n"
    "noticed on the first group and the run goes on with one text per call. A tagger\n"
    "that looks at the words before may tag a text's first words differently than alone.";

// Entries of a frequency list (0 for all): any larger limit would only mean "all" too.
constexpr long long kMaxTop = std::numeric_limits<int>::max();

constexpr const char* kStatsFooter =
    "Counts the tokens of all LISTs together, per tag, with the lemmas the tagger did not\n"
    "know (\"<unknown>\" in any letter case), and names the tags that are not in the table\n"
    "the table flags make: the recombination writes nothing for their tokens (a model that\n"
    "writes PROAV where the table has PAV, or one for another language). --freq adds the\n"
    "most frequent tokens, lemmas, lemma_POS (lemma_tag) or lemma+tag (lemma, tag and count\n"
    "apart: a table of which tags each lemma had), by count, then by text.\n"
    "Types are the distinct entries of what --freq counts (without --freq, of the tokens);\n"
    "the table shows how many, their ratio to the tokens counted and the hapax (types seen\n"
    "once). --by-text counts each LIST apart as well, in the order given; --top then holds\n"
    "for each list's frequency list as for the one of all lists.\n"
    "A list that is valid UTF-8 is read as UTF-8, any other as ANSI; text is printed in UTF-8.\n"
    "Lemmas are counted as the recombination writes them under the table flags: \"<unknown>\"\n"
    "as the token (unless --no-token-for-unknown), @card@ as the number (unless\n"
    "--no-conserve-numbers), \"|\" as \"µ\" (unless --no-micro-for-bar). Markup lines\n"
    "(<SNIP>) are no tokens and are counted apart.\n"
    "A LIST that is a folder stands for its *.txt lists (with --recursive also those in its\n"
    "subfolders, but not in hidden folders, links to folders or a run's dated folders),\n"
    "named by the folder and their name below it. --from-run FOLDER counts the lists a run\n"
    "tagged, as its manifest (lexmora-run.json) names them, by their names below its list\n"
    "folder: the subfolders of a --recursive run too.\n"
    "--exclude-tags leaves tokens of those tags out of the frequency list and the types:\n"
    "tags separated by commas, the option repeated as often as wished; a tag that ends in a\n"
    "comma is followed by one more comma before the next tag, so --exclude-tags '$.,$,,$('\n"
    "names $. $, and $(, as --exclude-tags '$.' --exclude-tags '$,' --exclude-tags '$(' and\n"
    "--exclude-tags punct do: punct stands for these three punctuation tags.\n"
    "TSV: a header, then kind TAB text TAB tokens TAB unknown_lemmas, the kinds being tag,\n"
    "total, markup_lines, not_in_table and the --freq word (counts under tokens); a TAB\n"
    "within a lemma is printed as a blank. --by-text adds a first column, list (empty for\n"
    "all lists together), and the kinds types, hapax and type_token_ratio (their text says\n"
    "what the types are of). With --freq lemma+tag the TSV is that table alone: a header,\n"
    "then lemma TAB tag TAB count (list TAB lemma TAB tag TAB count with --by-text).\n"
    "JSON: one object with lists, tokens, unknown_lemmas, markup_lines, tags, not_in_table\n"
    "and, with --freq, frequencies (entries of text and count, or of lemma, tag and count);\n"
    "--by-text adds types (of, tokens, types, hapax, ratio) and by_text, one object per list\n"
    "with its list and the same keys.";

// The subcommand whose words were being read: the one a hint about its help should name.
const CLI::App& Deepest(const CLI::App& app) {
  // Called without a filter, get_subcommands lists only the commands found by the parse. Before
  // the parse the list is empty and the result is app itself; after "profile show" the recursion
  // goes from the program to profile to show.
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  return chosen.empty() ? app : Deepest(*chosen.front());
}

// Climbs to the root, which has no parent, and puts the names together on the way back, so that
// show under profile gives "lexmora-cli profile show", words the user can type as they stand.
std::string CommandPath(const CLI::App& command) {
  const CLI::App* parent = command.get_parent();
  return parent == nullptr ? command.get_name() : CommandPath(*parent) + " " + command.get_name();
}

// The message may contain words the user typed, so it goes through Shown: a line break or terminal
// control in them is printed as an escape and the message stays on its line. Returning 2 lets
// callers write "return Refuse(...)".
int Refuse(const std::string& message, const CLI::App& app) {
  std::fprintf(stderr, "lexmora-cli: %s\nRun '%s --help' for help.\n", Shown(message, false).c_str(),
               CommandPath(Deepest(app)).c_str());
  return 2;
}

// CLI11's message, except where it misses the point: it reports what is missing before what
// was not understood ("FILE is required" for "profile show -p.dat", "SOURCE is required"
// for "foo run") and calls an unknown command a missing one.
std::string WhatWasWrong(const CLI::ParseError& error, const CLI::App& app) {
  // A word where a command was to come, whatever command followed it.
  for (const CLI::App* level = &app; level != nullptr;) {
    // With false, remaining gives the words left over at this level alone, which tells where the
    // stray word stood. For "foo run" the program's own level holds foo, so foo is named although
    // run was recognised after it.
    const std::vector<std::string> own = level->remaining(false);
    // Words are judged only where a command has to follow. A leftover word that starts with a dash
    // is an option and is left for the test further down, which calls it one.
    if (level->get_require_subcommand_min() > 0 && !own.empty() && !own.front().starts_with("-")) {
      return "unknown command '" + own.front() + "'";
    }
    // Goes down to the command that was chosen here; where none was chosen, level becomes null and
    // the loop ends.
    const std::vector<CLI::App*> chosen = level->get_subcommands();
    level = chosen.empty() ? nullptr : chosen.front();
  }
  const CLI::App& at = Deepest(app);
  // Now the leftovers of all levels together, since an unknown option is worth naming wherever it
  // stood.
  const std::vector<std::string> left = app.remaining(true);
  // With every word understood, the error is about a missing or refused value, and CLI11's own
  // message says which.
  if (left.empty()) return error.what();
  if (left.front().starts_with("-")) return "unknown option " + left.front();
  if (at.get_require_subcommand_min() > 0 && at.get_subcommands().empty()) {
    return "unknown command '" + left.front() + "'";
  }
  return error.what();
}

// Whether some command has an option of this long name that takes a value.
bool TakesValue(CLI::App& command, const std::string& name) {
  // Flags expect no value and have a minimum of 0, so they are passed over. check_lname compares
  // the name without its dashes, which is why the caller cuts them off first.
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_items_expected_min() > 0 && option->check_lname(name)) return true;
  }
  // The filter that accepts everything makes get_subcommands list the commands as defined. Without
  // it the list would hold only parsed commands, and this runs before the parse, when there are
  // none.
  for (CLI::App* sub : command.get_subcommands([](CLI::App*) { return true; })) {
    if (TakesValue(*sub, name)) return true;
  }
  return false;
}

// CLI11 reads "--profile=" as "--profile" and takes the next word for its value. None of
// our values may be empty, so such a word is refused up front; returns its option name.
std::string OptionGivenEmpty(CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // After a bare "--" the words are names and no longer options, so a file called "--profile="
    // can still be given there.
    if (word == "--") break;
    // The shortest word that can match has four characters, as "--x=". The first '=' has to be the
    // last character, so "--x=a=" has a value and passes. For "--profile=", ten characters long,
    // substr(2, 7) gives "profile" for the lookup. The lookup covers every command's options, as
    // the command is not known yet.
    if (word.size() > 3 && word.starts_with("--") && word.find('=') == word.size() - 1 &&
        TakesValue(app, word.substr(2, word.size() - 3))) {
      // Only the '=' is cut off; the dashes stay, so that the message names the option as it was
      // typed: "--profile".
      return word.substr(0, word.size() - 1);
    }
  }
  return "";
}

// CLI11's help, less what it adds to an option's value name: the words a check takes
// ("auto|ansi|utf-8:{auto,ansi,utf-8}", the value name says them) and the options it needs
// or excludes ("Needs: --freq"), which push the option's text onto a line of its own; the
// text says them.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* option) const override {
    std::string opts = CLI::Formatter::make_option_opts(option);
    for (const char* label : {"Needs", "Excludes"}) {
      // Cuts from the label to the end of the text, because the option names that follow belong to
      // it. The label comes from get_label, so the search uses the same word the base class
      // printed. Once the first label is cut away, a second one behind it is gone too, and the
      // next search finds nothing.
      if (const std::size_t at = opts.find(" " + get_label(label) + ":"); at != std::string::npos) opts.erase(at);
    }
    return opts;
  }
};

// A check whose words the value name already shows.
CLI::Validator Quiet(CLI::Validator check) {
  // The check is a copy, so the caller's validator keeps its description. Only the help text
  // changes: the words are still tested and a wrong one is still refused.
  check.description("");
  return check;
}

// lexmora-cli help [COMMAND [SUBCOMMAND]]: the help the words name, as COMMAND --help prints it.
int PrintHelpOf(const CLI::App& app, const std::vector<std::string>& words) {
  // Starts at the program itself, so "help" without words prints the general help. "help profile
  // show" goes one level down for each word and prints what "profile show --help" would.
  const CLI::App* command = &app;
  for (const std::string& word : words) {
    const CLI::App* found = nullptr;
    // All defined commands are searched, not the parsed ones: the only command parsed at this
    // point is help itself.
    for (const CLI::App* sub : command->get_subcommands([](const CLI::App*) { return true; })) {
      // help is left out of the search, so "help help" is refused as an unknown command.
      if (sub->check_name(word) && sub->get_name() != "help") found = sub;
    }
    // The hint behind this message names "lexmora-cli help", as help is the command that was
    // parsed.
    if (found == nullptr) return Refuse("unknown command '" + word + "'", app);
    command = found;
  }
  // Not help(), which would show the help of the command chosen: this one.
  std::fputs(command->get_formatter()->make_help(command, CommandPath(*command), CLI::AppFormatMode::Normal).c_str(),
             stdout);
  return 0;
}

// A file or folder named by its place on the command line: required, and never empty.
template <typename Variable>
void AddName(CLI::App& command, const std::string& name, Variable& variable, const std::string& help) {
  // The type of variable decides how many words CLI11 takes: a std::string such as profileFile
  // takes one. The empty type name keeps CLI11's own word for the type out of the help, where the
  // name in capitals already says enough.
  command.add_option(name, variable, help)->type_name("")->required()->check(NonEmpty());
}

// Since NonEmpty refuses the empty word, this option can never set tagger to an empty string. The
// path from settings.dat is not filled in here; the parse only records what was typed.
CLI::Option* AddTagger(CLI::App& command, std::string& tagger) {
  return command
      .add_option("--tagger", tagger, "the tree-tagger program (default: the one saved in settings.dat)")
      ->type_name("PATH")
      ->check(NonEmpty());
}

// The help takes both file names from the constants of the tagger code, so it keeps naming the
// right files when those change.
CLI::Option* AddTemplate(CLI::App& command, std::string& batchTemplate) {
  return command
      .add_option("--template", batchTemplate,
                  std::string("the batch template (default: ") + kTemplateName +
                      ", the first found in the settings folder, /etc/lexmora and beside the program; " +
                      kUtf8TemplateName + " is the one for current UTF-8 releases)")
      ->type_name("FILE")
      ->check(NonEmpty());
}

// "auto", "ansi" or "utf-8", checked when the words are read.
CLI::Option* AddEncoding(CLI::App& command, const std::string& name, std::string& variable, const std::string& help,
                         bool withAuto = true) {
  // Without auto the option has no word for its default: for --output-encoding, leaving the option
  // out is the way to get the list's own encoding.
  const std::vector<std::string> words = withAuto ? std::vector<std::string>{"auto", "ansi", "utf-8"}
                                                  : std::vector<std::string>{"ansi", "utf-8"};
  // Upper and lower case are both accepted, but check, unlike transform, does not change the word:
  // "UTF-8" reaches variable in capitals. Code that reads the variable cannot count on the
  // lower-case spelling.
  return command.add_option(name, variable, help)->type_name(withAuto ? "auto|ansi|utf-8" : "ansi|utf-8")
      ->check(Quiet(CLI::IsMember(words, CLI::ignore_case)));
}

// excludes works in both directions, so -q and -v together are refused as a wrong command line
// whichever comes first, and no command has to decide which of them wins.
void AddQuietAndVerbose(CLI::App& command, bool& quiet, bool& verbose) {
  CLI::Option* q = command.add_flag("-q,--quiet", quiet,
                                    "no progress and no summary; characters lost are told in one line at the end");
  command.add_flag("-v,--verbose", verbose, "a line for each file done (not with --quiet)")->excludes(q);
}

}  // namespace

// Returns 0 for help and version, 2 for a command line that is refused, and otherwise what the
// command returned. Exceptions other than CLI11's parse errors, UsageError and RunRecordRefused
// are not caught here and reach the caller.
int RunCommandLine(int argc, char** argv) {
  CLI::App app(kDescription, "lexmora-cli");
  auto formatter = std::make_shared<HelpFormatter>();
  formatter->column_width(42);  // the widest option with its words (--freq token|lemma|...) and a gap
  app.formatter(formatter);  // before the subcommands, which copy it
  app.set_help_flag("-h,--help", "print this help and exit");  // before the subcommands, which copy it
  app.set_version_flag("--version", std::string("lexmora-cli ") + LEXMORA_VERSION,
                       "print the version and exit");
  // Exactly one command is required. Once it has been found, CLI11 no longer reads later words as
  // commands at this level, so a folder named stats can be the SOURCE of run.
  app.require_subcommand(1);

  CLI::App& recombine = *app.add_subcommand("recombine", "turn tagged lists into running text");
  recombine.footer(
      "Each tagged list (token TAB tag TAB lemma, one token per line) becomes one line of running\n"
      "text, written to DIR as tf_ + the list's name. A LIST of - is standard input, and\n"
      "-o - writes the texts to standard output, one after the other (a list that fails\n"
      "for its tags has been written there by the time it is known).\n" +
      std::string(kUnknownTagsFooter));
  // Declared before the options that refer to its fields. An option the user leaves out does not
  // touch its field, so the initial values of the struct are the defaults.
  RecombineWords recombineWords;
  recombine
      .add_option("-o,--output", recombineWords.outputFolder, "the folder for the texts (made when missing)")
      ->type_name("DIR")
      ->required()
      ->check(NonEmpty());
  // LIST is not marked as required, because --from-run can stand in its place. The parser
  // therefore accepts a line without any LIST, unlike the names that AddName declares.
  recombine.add_option("LIST", recombineWords.lists, "tagged lists")->type_name("")->check(NonEmpty());
  recombine
      .add_option("--from-run", recombineWords.fromRun,
                  "instead of LISTs, every list a run tagged (its list folder or manifest), each text in its "
                  "source's encoding")
      ->type_name("FOLDER")
      ->check(NonEmpty());
  AddEncoding(recombine, "--encoding", recombineWords.encoding,
              "the lists' encoding when they have no mark (auto: UTF-8 when valid UTF-8 with a multi-byte "
              "character, else ANSI)");
  AddEncoding(recombine, "--output-encoding", recombineWords.outputEncoding,
              "the texts' encoding (default: the list's)", false);
  recombine.add_flag("--sentence-per-line", recombineWords.sentencePerLine, kSentencePerLineHelp);
  recombine.add_flag("--keep-markup", recombineWords.keepMarkup, kKeepMarkupHelp);
  recombine.add_flag("--allow-unknown-tags", recombineWords.allowUnknownTags, kAllowUnknownTagsHelp);
  recombine.add_flag("--keep-paragraphs", recombineWords.keepParagraphs, kRecombineKeepParagraphsHelp);
  AddQuietAndVerbose(recombine, recombineWords.quiet, recombineWords.verbose);
  // Each command that takes table flags has its own TableFlags, tied to it before the parse.
  // Settings() is asked only after the parse, and of the object that belongs to the parsed
  // command; another one would know nothing of the flags given.
  TableFlags recombineTable(recombine);

  CLI::App& run = *app.add_subcommand("run", "tag every *.txt file of a folder, and recombine the lists");
  RunWords runWords;
  // Has to be set before the parse: without --jobs the value stays as it is here, and with --jobs
  // the parse overwrites it.
  runWords.jobs = DefaultTaggerJobs();
  AddName(run, "SOURCE", runWords.source, "the folder of the texts");
  AddName(run, "TARGET", runWords.target, "the folder for the lists and texts (made when missing)");
  AddTagger(run, runWords.tagger);
  AddTemplate(run, runWords.batchTemplate);
  run.add_flag("--recombine", runWords.recombine, "recombine the tagged lists into running text");
  run.add_flag("--no-subdir", runWords.noSubfolder, "put the tagged lists into TARGET");
  run.add_flag("--delete-lists", runWords.deleteLists,
               "after a run that tagged and recombined every file, delete its lists (the manifest stays)");
  // Uses transform and not check because WholeNumber rewrites the word: "010" becomes "10" before
  // CLI11 converts it, so the leading zero cannot be read as octal. With check the rewritten word
  // would be lost. The upper bound comes from kMaxTaggerJobs, while the help says 256 by hand.
  run.add_option("--jobs", runWords.jobs, "tagger processes at once, 1 to 256 (default: the processors the run may use)")
      ->type_name("N")
      ->transform(WholeNumber(1, kMaxTaggerJobs));
  // One option takes a word or a number, yet its field holds a number. The validator therefore
  // turns auto into a number before the conversion, which again needs transform.
  run.add_option("--files-per-call", runWords.filesPerCall,
                 "tag up to N small texts in one call of the tagger, 1 to 10000, or auto: as many as the "
                 "tagger's start-up calls for (default 1; see below)")
      ->type_name("N|auto")
      ->transform(CLI::Validator(
          [number = WholeNumber(1, kMaxFilesPerCall)](std::string& word) {
            // Leaves before the range check, so kFilesPerCallAuto need not lie between 1 and
            // kMaxFilesPerCall. The comparison is exact: "Auto" is not accepted.
            if (word == "auto") {
              word = std::to_string(kFilesPerCallAuto);
              return std::string();
            }
            // An empty result means that the number was good and word already holds its plain
            // form. On a failure WholeNumber leaves word alone and its message is dropped for one
            // that also mentions auto: "0" gives "'0' is neither auto nor a whole number from 1 to
            // 10000".
            if (number(word).empty()) return std::string();
            return "'" + word + "' is neither auto nor a whole number from 1 to " + std::to_string(kMaxFilesPerCall);
          },
          "", "FilesPerCall"));
  // The bound keeps the seconds within what the deadline arithmetic can hold; a larger number is
  // refused during the parse rather than cut down to the limit.
  run.add_option("--timeout", runWords.timeoutSeconds,
                 "fail a file whose tagger runs longer, and end that tagger (a group: N times as long)")
      ->type_name("SECONDS")
      ->transform(WholeNumber(1, kMaxTimeoutSeconds));
  AddEncoding(run, "--source-encoding", runWords.sourceEncoding,
              "the texts' encoding when they have no mark (auto: UTF-8 when valid UTF-8 with a multi-byte "
              "character, else ANSI)");
  AddEncoding(run, "--tagger-encoding", runWords.taggerEncoding,
              "the encoding the tagger's parameter file expects (auto: decided from its bytes)");
  run.add_flag("--sentence-per-line", runWords.sentencePerLine, kSentencePerLineHelp);
  run.add_flag("--keep-markup", runWords.keepMarkup, kKeepMarkupHelp);
  run.add_flag("--allow-unknown-tags", runWords.allowUnknownTags, kAllowUnknownTagsHelp);
  run.add_flag("--keep-paragraphs", runWords.keepParagraphs, kRunKeepParagraphsHelp);
  AddQuietAndVerbose(run, runWords.quiet, runWords.verbose);
  run.add_option("--report", runWords.report, "write the run's manifest (lexmora-run.json) here too")
      ->type_name("FILE")
      ->check(NonEmpty());
  run.add_flag("--resume", runWords.resume,
               "go on with the run whose manifest TARGET holds: files whose lists stand are not tagged again");
  // The word is only checked here and stays text; the two numbers read for the check are thrown
  // away, and the field holds "2/8" as typed.
  run.add_option("--shard", runWords.shard, "take only the K-th of N parts of the files (balanced by size)")
      ->type_name("K/N")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            const std::size_t slash = text.find('/');
            int k = 0, n = 0;
            // sscanf alone is too lenient: it skips blanks, takes signs and leading zeros and
            // ignores what follows the second number. Writing k and n back and comparing with the
            // word closes these gaps: "02/8" and "2/8x" both read as 2 and 8, give "2/8", and are
            // refused because they differ from it. "9/8" fails earlier, as k is larger than n.
            if (slash == std::string::npos || std::sscanf(text.c_str(), "%d/%d", &k, &n) != 2 || k < 1 || n < 1 ||
                k > n || std::to_string(k) + "/" + std::to_string(n) != text) {
              return "--shard needs K/N with 1 <= K <= N, as 2/8";
            }
            return {};
          },
          ""));
  run.add_option("--stamp", runWords.stamp, "name the dated folders tagged_cl_TEXT and tagged_plaintext_TEXT")
      ->type_name("TEXT")
      ->check(NonEmpty());
  run.add_flag("--recursive", runWords.recursive,
               "take the *.txt files of SOURCE's subfolders too; their lists and texts keep the folders");
  run.add_option("--files-from", runWords.filesFrom,
                 "tag only the files LIST names, one per line, relative to SOURCE (see below)")
      ->type_name("LIST")
      ->check(NonEmpty());
  // The delimiter splits "text,vrt" into two values before the check runs, so each one is tested
  // alone; giving the option twice has the same effect. The names have to be in lower case, as
  // this check does not ignore case.
  run.add_option("--format", runWords.formats,
                 "what recombining writes: text (the default), vrt (vertical text), conllu; several may be given")
      ->type_name("FORMAT")
      ->check(Quiet(CLI::IsMember({"text", "vrt", "conllu"})))
      ->delimiter(',');
  run.add_flag("--lemma-sets", runWords.lemmaSets, kLemmaSetsHelp);
  run.add_option("--metadata", runWords.metadata, kMetadataHelp)->type_name("FILE.csv")->check(NonEmpty());
  TableFlags runTable(run);
  // Two texts are joined so that the part about unknown tags reads the same under run and
  // recombine.
  run.footer(std::string(kRunFooter) + "\n" + kUnknownTagsFooter);

  CLI::App& preview = *app.add_subcommand("preview", "tag the start of a folder's first text and show it");
  preview.footer(
      "Tags the first 11 lines of the first text of SOURCE and prints them before and after\n"
      "(the tagged list, or with --recombine the running text).");
  PreviewWords previewWords;
  AddName(preview, "SOURCE", previewWords.source, "the folder of the texts");
  AddTagger(preview, previewWords.tagger);
  AddTemplate(preview, previewWords.batchTemplate);
  preview.add_flag("--recombine", previewWords.recombine, "show the running text instead of the tagged list");
  TableFlags previewTable(preview);

  CLI::App& stats =
      *app.add_subcommand("stats", "count tokens per tag in tagged lists, and the tags the table lacks");
  stats.footer(kStatsFooter);
  StatsWords statsWords;
  stats.add_option("LIST", statsWords.lists, "tagged lists, or folders of them, counted together")
      ->type_name("")
      ->check(NonEmpty());
  // The option is kept in a variable because --recursive has to name it as the one it cannot be
  // combined with.
  CLI::Option* statsFromRun =
      stats.add_option("--from-run", statsWords.fromRun, "count the lists of a run: its list folder or manifest")
          ->type_name("FOLDER")
          ->check(NonEmpty());
  // Refused together with --from-run: a run's manifest already names its lists, those in
  // subfolders too, so there is no folder left to search.
  stats.add_flag("--recursive", statsWords.recursive, "a folder's lists in its subfolders too")->excludes(statsFromRun);
  // Kept for --top and --exclude-tags, which both depend on it.
  CLI::Option* frequencyOf =
      stats.add_option("--freq", statsWords.frequencyOf, "add a frequency list of tokens, lemmas, lemma_POS or lemma+tag")
          ->type_name("token|lemma|lemma_POS|lemma+tag")
          ->check(Quiet(CLI::IsMember({"token", "lemma", "lemma_POS", "lemma+tag"})));
  // Without --freq there is no list to cut, and needs makes such a line an error instead of an
  // option without effect. 0 is within the range because it stands for all entries.
  stats.add_option("--top", statsWords.top, "entries of each frequency list, 0 for all (default: 20)")
      ->type_name("N")
      ->transform(WholeNumber(0, kMaxTop))
      ->needs(frequencyOf);
  // No delimiter is set, unlike for --format, because a tag can itself contain a comma. CLI11
  // would split "$.,$,,$(" into "$.", "$", an empty word and "$("; so the word stays whole and is
  // taken apart after the parse. TakeAll keeps the words of every repetition, and without extra
  // arguments each one takes a single word, so a LIST right behind it is not mistaken for a tag.
  stats.add_option("--exclude-tags", statsWords.excludeTags,
                   "leave tokens of these tags out of the frequency list (commas between tags; punct is"
                   " $. $, $(; see below)")
      ->type_name("TAG,...")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false)
      ->needs(frequencyOf);
  // No default is filled in at this point, since it depends on whether the output is a terminal.
  // The words are matched exactly, so "JSON" is refused.
  stats.add_option("--format", statsWords.format,
                   "table, tsv or json (default: a table on a terminal, else tsv)")
      ->type_name("table|tsv|json")
      ->check(Quiet(CLI::IsMember({"table", "tsv", "json"})));
  stats.add_flag("--by-text", statsWords.byText, "count each list apart as well as all together");
  TableFlags statsTable(stats);

  CLI::App& convert = *app.add_subcommand("convert", "write tagged lists as vertical text or CoNLL-U");
  convert.footer(std::string(kConvertFooter) + "\n" + kConvertUnknownTagsFooter);
  ConvertWords convertWords;
  // Required here though optional for run: run can fall back on plain text, while convert has no
  // format that would be the obvious one.
  convert.add_option("--format", convertWords.formats, "vrt (vertical text) or conllu; both may be given")
      ->type_name("FORMAT")
      ->required()
      ->check(Quiet(CLI::IsMember({"vrt", "conllu"})))
      ->delimiter(',');
  // A "-" passes the check like any other name. That it goes only with --one-file and a single
  // format is a rule across several options, which the check of one word cannot see.
  convert.add_option("-o,--output", convertWords.outputFolder,
                     "the folder for the files (made when missing); - is standard output (--one-file, one format)")
      ->type_name("DIR")
      ->required()
      ->check(NonEmpty());
  // As with recombine, LIST is optional for the parser because --from-run can supply the lists
  // instead.
  convert.add_option("LIST", convertWords.lists, "tagged lists")->type_name("")->check(NonEmpty());
  convert
      .add_option("--from-run", convertWords.fromRun,
                  "instead of LISTs, every list a run tagged (its list folder or manifest)")
      ->type_name("FOLDER")
      ->check(NonEmpty());
  convert.add_flag("--one-file", convertWords.oneFile, "all texts in one file per format: DIR/corpus.vrt, DIR/corpus.conllu");
  convert.add_flag("--lemma-sets", convertWords.lemmaSets, kLemmaSetsHelp);
  convert.add_flag("--keep-markup", convertWords.keepMarkup, "write markup lines (<Arne>, <SNIP>) as tokens");
  convert.add_flag("--allow-unknown-tags", convertWords.allowUnknownTags, kAllowUnknownTagsHelp);
  convert.add_flag("--keep-paragraphs", convertWords.keepParagraphs,
                   "vrt: the lists hold paragraph marks (run --keep-paragraphs): put each text into <p> regions");
  convert.add_option("--metadata", convertWords.metadata, kMetadataHelp)->type_name("FILE.csv")->check(NonEmpty());
  AddQuietAndVerbose(convert, convertWords.quiet, convertWords.verbose);
  TableFlags convertTable(convert);

  CLI::App& check = *app.add_subcommand("check", "check the tagger installation and Perl");
  check.footer(
      "Checks the tagger, the files of its installation that the batch template names (its\n"
      "parameter file, its tokenizer, ...) and Perl, and names every file that is missing or\n"
      "no regular file; exit code 0 when all was found, 2 when something is missing.");
  CheckWords checkWords;
  AddTagger(check, checkWords.tagger);
  AddTemplate(check, checkWords.batchTemplate);
  check.add_flag("--search-drives", checkWords.searchDrives,
                 "look for Perl on every local disk when it is not at its usual places");

  CLI::App& merge = *app.add_subcommand("merge-reports", "join the manifests of a run's shards into one");
  merge.footer(
      "Joins the manifests that the shards of one run wrote (run --shard K/N, each\n"
      "lexmora-run.K-of-N.json) into one manifest FILE: the files of all of them, the\n"
      "earliest start and the latest end, and \"done\" only when every shard was done.");
  MergeWords mergeWords;
  merge.add_option("-o,--output", mergeWords.output, "the joined manifest")->type_name("FILE")->required()->check(NonEmpty());
  // Required, so merge-reports without any manifest is refused during the parse, before FILE is
  // touched.
  AddName(merge, "REPORT", mergeWords.reports, "the shards' manifests (lexmora-run.K-of-N.json)");

  CLI::App& profile =
      *app.add_subcommand("profile", "show or write a profile, the tag table the window saves");
  // The same rule one level down: "profile" alone is refused, and WhatWasWrong can name a wrong
  // word after it, as in "profile foo", as an unknown command.
  profile.require_subcommand(1);
  profile.footer(
      "A profile is the tag table the window saves and loads: which tags go to which\n"
      "target (token, lemma, POS ...). 'profile show FILE' prints one; 'profile write FILE'\n"
      "saves the table the table flags make (see 'lexmora-cli profile write --help').\n"
      "run, recombine, preview and stats take a profile with --profile FILE.");
  // Shared by show and write. Only one of the two can be parsed in a call, so they never overwrite
  // each other's name.
  std::string profileFile;
  CLI::App& profileShow = *profile.add_subcommand(
      "show", "print a saved profile: tag TAB target TAB 1 (checked) or 0, one row per line");
  AddName(profileShow, "FILE", profileFile, "the profile");
  profileShow.footer(
      "Prints the rows of the profile's tag table, one per line: the tag, TAB, the target it\n"
      "is written as (token, lemma, POS, token_POS or lemma_POS), TAB, 1 when it is written\n"
      "or 0 when its tokens are left out.");
  CLI::App& profileWrite =
      *profile.add_subcommand("write", "save the table the flags make as a profile the window can load");
  AddName(profileWrite, "FILE", profileFile, "the profile to write");
  profileWrite.footer(
      "Starts from the built-in table (or a --profile), changes it as the table flags say,\n"
      "in their order, and saves it as FILE in the form the window loads.");
  // Tied to write and not to profile, so show takes no table flags and prints the file's rows
  // without changes.
  TableFlags profileTable(profileWrite);

  CLI::App& settings = *app.add_subcommand("settings", "show or save the tagger path in settings.dat");
  settings.require_subcommand(1);
  settings.footer(
      "settings.dat holds the tagger path that run, preview and check use when --tagger is\n"
      "not given; the window reads and writes the same file. 'settings show' prints it,\n"
      "'settings set-tagger PATH' saves PATH, the tree-tagger program of an installation.");
  std::string taggerPath;
  CLI::App& settingsShow = *settings.add_subcommand("show", "print the saved tagger path");
  CLI::App& settingsSetTagger = *settings.add_subcommand("set-tagger", "save the tagger path");
  // Only the empty word is refused by the parser; whether PATH names a program is not looked at
  // here.
  AddName(settingsSetTagger, "PATH", taggerPath, "the tree-tagger program");
  // This system's folders only: the man page is made from this help.
  const std::string settingsPlace = std::string("settings.dat lies ") + UserFilePlaceInWords() + ".";
  settingsShow.footer("Prints the tagger path saved in settings.dat.\n" + settingsPlace);
  settingsSetTagger.footer(
      std::string("Saves PATH, the tree-tagger program of a TreeTagger installation (its bin folder),\n"
                  "in settings.dat, where run, preview and check take it when --tagger is not given.\n") +
      settingsPlace);

  CLI::App& help = *app.add_subcommand("help", "print the help of lexmora-cli or of a COMMAND");
  std::vector<std::string> helpWords;
  // COMMAND may be missing: an empty list is how PrintHelpOf knows that the general help is
  // wanted. Wrong names are found there too, not by the parser.
  help.add_option("COMMAND", helpWords, "a command, and for profile and settings one of theirs")->type_name("");

  app.footer(kExitCodes);  // after the subcommands, which would copy it

  // A call without words prints the same help as --help, but on standard error and with code 2, so
  // a script that forgot the command does not take it for success.
  if (argc < 2) {
    std::fputs(app.help().c_str(), stderr);
    return 2;
  }
  // Nothing has been parsed yet, so Deepest finds no command and the hint names "lexmora-cli
  // --help", whatever command the words contain.
  if (const std::string option = OptionGivenEmpty(app, argc, argv); !option.empty()) {
    return Refuse(option + ": must not be empty", app);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11's own codes (105, 106 ...) are not ours: help and version are done, all else is
    // a wrong command line.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      // CLI11 reports --help and --version as exceptions too. exit is called for the text it
      // prints on standard output; its return value is not needed, as the code is known to be 0.
      app.exit(e, std::cout, std::cerr);
      return 0;
    }
    return Refuse(WhatWasWrong(e, app), app);
  }

  try {
    // At most one command is parsed at each level, so the order of these tests does not matter.
    if (help.parsed()) return PrintHelpOf(app, helpWords);
    if (recombine.parsed()) return RecombineCommand(recombineWords, recombineTable.Settings());
    if (convert.parsed()) return ConvertCommand(convertWords, convertTable.Settings());
    if (run.parsed()) {
      // Copies every word, the program's name included, since run alone is given the command line
      // as typed besides its parsed options.
      runWords.commandLine.assign(argv, argv + argc);
      return RunCommand(runWords, runTable.Settings());
    }
    if (merge.parsed()) return MergeReportsCommand(mergeWords);
    if (preview.parsed()) return PreviewCommand(previewWords, previewTable.Settings());
    if (stats.parsed()) return StatsCommand(statsWords, statsTable.Settings());
    if (check.parsed()) return CheckCommand(checkWords);
    // Asks the inner command and not profile, which counts as parsed for show and write alike and
    // could not tell them apart.
    if (profileShow.parsed()) return ProfileShowCommand(profileFile);
    if (profileWrite.parsed()) return ProfileWriteCommand(profileFile, profileTable.Settings());
    if (settingsShow.parsed()) return SettingsShowCommand();
    if (settingsSetTagger.parsed()) return SettingsSetTaggerCommand(taggerPath);
  } catch (const UsageError& e) {
    // Thrown by a command after a good parse, for instance when --from-run finds no manifest.
    // Deepest now knows the command, so the hint names its help, as "lexmora-cli recombine
    // --help".
    return Refuse(e.what(), app);
  } catch (const RunRecordRefused& e) {
    // A refused run record is treated like a wrong command line: the same form of message and code
    // 2, not the 1 that stands for failed work.
    return Refuse(e.what(), app);
  }
  return Refuse("no command given", app);  // require_subcommand makes this unreachable
}

}  // namespace lexmora::cli
