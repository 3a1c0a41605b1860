// lexmora-cli: the corpus tools without the window, for scripts and batch work.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "arguments.h"
#include "command_line.h"
#include "platform/error.h"

namespace {

// One line, whatever the message holds, so that a script's log keeps one error a line
// and no name in it can pass for a line of ours or drive the terminal.
int Report(const std::string& message, int exitCode) {
  std::fprintf(stderr, "lexmora-cli: %s\n", lexmora::cli::Shown(message, false).c_str());
  return exitCode;
}

}  // namespace

// Nothing escapes: a usage error ends with 2, every other failure (a filesystem_error of
// the standard library too) with 1, never an abort.
int main(int argc, char** argv) {
  try {
    return lexmora::cli::RunCommandLine(argc, argv);
  } catch (const lexmora::cli::UsageError& e) {
    return Report(e.what(), 2);
  } catch (const lexmora::Error& e) {
    return Report(e.English(), 1);
  } catch (const std::bad_alloc&) {
    return Report("out of memory", 1);
  } catch (const std::exception& e) {
    return Report(e.what(), 1);
  } catch (...) {
    return Report("unexpected failure", 1);
  }
}
