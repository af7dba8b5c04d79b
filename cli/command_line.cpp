#include "cli/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "cli/commands.h"
#include "cli/unexpected_argument.h"
#include "data/output_file.h"
#include "res/version.h"
#include "text/quoted_input.h"

namespace foliara::cli {

namespace {

std::string linesOf(const std::vector<std::string>& messages) {
    std::string lines;
    for (const std::string& message : messages) lines += (lines.empty() ? "" : "\n") + message;
    return lines;
}

}  // namespace

FileError::FileError(std::vector<std::string> m) : Error(ErrorKind::File, linesOf(m)), messages(std::move(m)) {}

int exitStatusOf(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Refused: return kExitUsage;
    case ErrorKind::File: return kExitFileError;
    case ErrorKind::Resource: return kExitFileError;
    }
    return kExitUsage;
}

namespace {

// Ctrl-C, a kill, a closed terminal (SIGHUP) or Ctrl-\ (SIGQUIT) during a
// run: the file being written goes, the previous result file stays as it
// was, and the status is the shell's for that signal.
void removeTemporariesAndExit(int signal) {
    foliara::removeTemporaryOutputFiles();
    _exit(128 + signal);
}

void cleanUpOnInterrupt() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        // A shell starts background jobs with SIGINT ignored; that stays so.
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = removeTemporariesAndExit;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

const CLI::App* commandOf(const CLI::App& app) {
    return app.get_subcommands().empty() ? nullptr : app.get_subcommands()[0];
}

int report(const CLI::App& app, const std::vector<std::string>& messages, int status) {
    const CLI::App* command = commandOf(app);
    std::string prefix = command ? "foliara-cli " + command->get_name() : "foliara-cli";
    for (const std::string& message : messages)
        std::fprintf(stderr, "%s: %s\n", prefix.c_str(), foliara::terminalText(message).c_str());
    return status;
}

// A FileError's messages one by one, each of which the terminal shows escaped.
std::vector<std::string> messagesOf(const foliara::Error& error) {
    if (const auto* files = dynamic_cast<const FileError*>(&error)) return files->messages;
    return {error.what()};
}

// CLI11's refusal in the program's words: an unknown option with the one the
// user probably meant, and where to read the others.
int reportParseError(const CLI::App& app, const CLI::ParseError& error) {
    const CLI::App* command = commandOf(app);
    std::string help = std::string("see \"foliara-cli ") + (command ? command->get_name() + " " : "") +
                       "--help\"";
    std::vector<std::string> extras = app.remaining(true);
    if (dynamic_cast<const CLI::ExtrasError*>(&error) || (!command && !extras.empty())) {
        std::vector<std::string> commands;
        if (!command)
            for (const CLI::App* sub : app.get_subcommands({})) commands.push_back(sub->get_name());
        return report(app, {unexpectedArgumentText(extras, command ? *command : app, commands), help},
                      kExitUsage);
    }
    return report(app, {error.what(), help}, kExitUsage);
}

}  // namespace

int runCommandLine(int argc, char** argv, AddCommands addCommands) {
    cleanUpOnInterrupt();
    CLI::App app{"FOLIARA leaf optics: reflectance, transmittance and infinite reflectance "
                 "of a leaf from 400 to 2500 nm",
                 "foliara-cli"};
    app.set_version_flag("--version", std::string("foliara-cli ") +
                                          foliara::version::kDottedVersion);
    app.require_subcommand(1);
    // The parser's own messages quote the arguments they refuse: escaped as
    // every other message is.
    app.failure_message([](const CLI::App* command, const CLI::Error& e) {
        std::string text = CLI::FailureMessage::simple(command, e);
        const std::string_view what = e.what();
        if (std::string_view(text).starts_with(what))
            text.replace(0, what.size(), foliara::terminalText(what));
        return text;
    });
    addCommands(app);
    // The manual page foliara-cli(1) is made from this help and that of
    // each command. Set after the commands, which would otherwise repeat it.
    app.footer(
        "Exit status: 0 success, 1 a file could not be opened, read or written, 2 a usage "
        "error or a refused value.\n"
        "\n"
        "Environment:\n"
        "  OMP_NUM_THREADS  The threads of batch when --threads is not given (default: all "
        "cores)\n"
        "\n"
        "Files:\n"
        "  foliara.out      The result file of run and plot by default: the header \"W R refl "
        "trans\", then 421 lines of wavelength (nm), infinite reflectance, reflectance and "
        "transmittance\n"
        "  pigment.dat, water.dat, albino.dat, ligcell.dat, protein.dat\n"
        "                   The coefficient files that --coefficients DIR reads and tables "
        "writes: number k is the coefficient at 400 + 5k nm\n"
        "\n"
        "Examples:\n"
        "  $ foliara-cli run --set leafThickness=2.5 --set chlorophyllContent=350 -o thick.out\n"
        "  $ foliara-cli tables -d spectra && foliara-cli run --coefficients spectra\n"
        "  $ foliara-cli batch -i leaves.csv -o spectra.npy\n");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version print and succeed; anything else is a usage error.
        if (e.get_exit_code() == 0) return app.exit(e) == 0 ? kExitSuccess : kExitUsage;
        return reportParseError(app, e);
    } catch (const foliara::Error& e) {
        return report(app, messagesOf(e), exitStatusOf(e.kind()));
    }
    return kExitSuccess;
}

}  // namespace foliara::cli
