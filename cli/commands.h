#pragma once
// The subcommands of lexmora-cli. Each returns the process exit code:
// 0 done, 1 some work failed, 2 the command line or a check failed, 130 cancelled.
#include "arguments.h"

namespace lexmora::cli {

int RecombineCommand(Arguments& args);
int RunCommand(Arguments& args);
int ProfileCommand(Arguments& args);
int SettingsCommand(Arguments& args);
int PreviewCommand(Arguments& args);
int CheckCommand(Arguments& args);

}  // namespace lexmora::cli
