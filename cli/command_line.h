#pragma once
// The command line of foliara-cli, whichever half of the program answers it:
// the program itself for --version and run, the commands module for the
// others (cli/commands_module.h). Both build the same application, so that
// its help, its messages and its exit statuses are the same.

namespace CLI {
class App;
}

namespace foliara::cli {

// Adds the commands the half that calls runCommandLine holds.
using AddCommands = void (*)(CLI::App& app);

// Parses the arguments and runs the command, removing the file being written
// on Ctrl-C or a kill; returns the exit status (see commands.h).
int runCommandLine(int argc, char** argv, AddCommands addCommands);

}  // namespace foliara::cli
