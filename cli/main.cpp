// foliara-cli: the leaf model without a window.

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "res/version.h"

int main(int argc, char** argv) {
    using namespace foliara::cli;
    CLI::App app{"FOLIARA leaf optics: reflectance, transmittance and infinite reflectance "
                 "of a leaf from 400 to 2500 nm",
                 "foliara-cli"};
    app.set_version_flag("--version", std::string("foliara-cli ") +
                                          foliara::version::kDottedVersion);
    app.require_subcommand(1);
    int status = kExitSuccess;
    addRunCommand(app, &status);
    addTablesCommand(app, &status);
    addBatchCommand(app, &status);
    addPlotCommand(app, &status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitUsage;
    }
    return status;
}
