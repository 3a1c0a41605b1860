// lexmora-cli: the corpus tools without the window, for scripts and batch work.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "platform/error.h"
#include "table_flags.h"

namespace {

void PrintHelp() {
  std::printf(
      "lexmora-cli: prepare German text corpora with TreeTagger, without the window.\n"
      "\n"
      "Usage:\n"
      "  lexmora-cli recombine -o DIR [table flags] LIST...\n"
      "      Turn tagged lists (token TAB tag TAB lemma, one token a line) into one\n"
      "      line of running text each, written to DIR as tf_ + the list's name.\n"
      "\n"
      "  lexmora-cli run SOURCE TARGET [options] [table flags]\n"
      "      Tag every *.txt file of SOURCE with TreeTagger. The tagged lists go to\n"
      "      SOURCE/tagged_cl_DATE (or to TARGET with --no-subdir); with --recombine\n"
      "      each list also becomes a text tf_NAME in SOURCE/tagged_plaintext_DATE.\n"
      "      --tagger PATH     the tree-tagger program (default: the saved settings)\n"
      "      --recombine       recombine the tagged lists into running text\n"
      "      --no-subdir       put the tagged lists into TARGET\n"
      "      --delete-lists    delete the dated list folder after recombining\n"
      "      --jobs N          tagger processes at once (default: number of cores)\n"
      "      --timeout SECONDS fail a file whose tagger runs longer, and end it\n"
      "      A file fails when its tagger cannot start, ends with an error, runs past\n"
      "      --timeout or writes an empty list for a text with words; each failed\n"
      "      file is named with its reason, the others go on (exit code 1). A second\n"
      "      run on the same day gets dated folders of its own (DATE_2 ...).\n"
      "      --delete-lists deletes only after every file was tagged and recombined.\n"
      "      Ctrl-C finishes the files in hand and stops; a second Ctrl-C ends at\n"
      "      once, taggers included.\n"
      "\n"
      "  lexmora-cli preview SOURCE [--tagger PATH] [--recombine] [table flags]\n"
      "      Tag the first 11 lines of the first text of SOURCE and print them before\n"
      "      and after (the tagged list, or with --recombine the running text).\n"
      "  lexmora-cli check [--tagger PATH] [--search-drives]\n"
      "      Check the tagger, its parameter file, its tokenizer and Perl; with\n"
      "      --search-drives, look for Perl on every local disk when it is not at\n"
      "      its usual places. Exit code 0 when all was found.\n"
      "  lexmora-cli profile show FILE\n"
      "      Print a saved profile: tag TAB target TAB 1 (checked) or 0, a row a line.\n"
      "  lexmora-cli profile write FILE [table flags]\n"
      "      Save the table the flags make as a profile the window can load.\n"
      "  lexmora-cli settings show\n"
      "  lexmora-cli settings set-tagger PATH\n"
      "      Show or save the tagger path in settings.dat next to the program.\n"
      "\n"
      "Table flags:\n%s"
      "\n"
      "Exit codes: 0 done, 1 some files failed, 2 wrong command line or failed check,\n"
      "130 cancelled.\n",
      lexmora::cli::kTableFlagsHelp);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lexmora::cli;
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintHelp();
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  Arguments args(argc, argv, 2);
  try {
    if (command == "recombine") return RecombineCommand(args);
    if (command == "run") return RunCommand(args);
    if (command == "profile") return ProfileCommand(args);
    if (command == "settings") return SettingsCommand(args);
    if (command == "preview") return PreviewCommand(args);
    if (command == "check") return CheckCommand(args);
    throw UsageError("unknown command '" + command + "'");
  } catch (const UsageError& e) {
    std::fprintf(stderr, "lexmora-cli: %s\nTry 'lexmora-cli --help'.\n", e.what());
    return 2;
  } catch (const lexmora::Error& e) {
    std::fprintf(stderr, "lexmora-cli: %s\n", e.what());
    return 1;
  }
}
