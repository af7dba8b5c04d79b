#pragma once
// cli/: foliara-cli, the model without a window: run, tables, batch, fit and plot.
//
// The subcommands of foliara-cli. A command that succeeds returns; one that
// fails throws a foliara::Error (model/error.h): UsageError, FileError or one
// of the library's, its typed refusals worded by the command (worded(),
// cli/fit_options.h). The command line prints its messages as
// "foliara-cli <command>: <message>" and exits with the status of its kind:
// 0 success, 1 a file could not be opened, read or written (or threads
// could not start), 2 a usage error or a refused value.

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "model/error.h"

namespace foliara::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

// A usage error or a refused value: exit status 2.
struct UsageError : Error {
    explicit UsageError(const std::string& message) : Error(ErrorKind::Refused, message) {}
};

// Files that could not be opened, read or written, one message each (what()
// holds them one a line): exit status 1.
struct FileError : Error {
    explicit FileError(std::vector<std::string> messages);

    std::vector<std::string> messages;
};

// The exit status of an error of that kind.
int exitStatusOf(ErrorKind kind);

void addRunCommand(CLI::App& app);
void addTablesCommand(CLI::App& app);
void addBatchCommand(CLI::App& app);
void addFitCommand(CLI::App& app);
void addBandsCommand(CLI::App& app);
void addCalibrateCommand(CLI::App& app);
void addCanopyCommand(CLI::App& app);
// Draws through a module loaded when it runs (cli/plot_drawing.h).
void addPlotCommand(CLI::App& app);

}  // namespace foliara::cli
