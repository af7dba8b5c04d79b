// foliara-cli: the leaf model without a window.

#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/leaf_table.h"
#include "data/measured_spectrum_reader.h"
#include "res/version.h"

namespace {

int report(const CLI::App& app, const std::vector<std::string>& messages, int status) {
    std::string command = app.get_subcommands().empty() ? "" : app.get_subcommands()[0]->get_name();
    for (const std::string& message : messages)
        std::fprintf(stderr, "foliara-cli %s: %s\n", command.c_str(), message.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace foliara::cli;
    CLI::App app{"FOLIARA leaf optics: reflectance, transmittance and infinite reflectance "
                 "of a leaf from 400 to 2500 nm",
                 "foliara-cli"};
    app.set_version_flag("--version", std::string("foliara-cli ") +
                                          foliara::version::kDottedVersion);
    app.require_subcommand(1);
    addRunCommand(app);
    addTablesCommand(app);
    addBatchCommand(app);
    addFitCommand(app);
    addPlotCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version print and succeed; anything else is a usage error.
        return app.exit(e) == 0 ? kExitSuccess : kExitUsage;
    } catch (const UsageError& e) {
        return report(app, {e.message}, kExitUsage);
    } catch (const LeafTableError& e) {
        return report(app, {e.message}, kExitUsage);
    } catch (const FileError& e) {
        return report(app, e.messages, kExitFileError);
    } catch (const foliara::MeasuredSpectrumError& e) {
        return report(app, {e.message}, e.fileError ? kExitFileError : kExitUsage);
    }
    return kExitSuccess;
}
