#include <filesystem>
#include <memory>

#include "cli/commands.h"
#include "data/coefficient_files.h"
#include "data/coefficient_spectra.h"
#include "data/output_file.h"
#include "data/simulation_run.h"

namespace foliara::cli {
namespace {

// One number a line, in the shortest text that reads back to the same double.
std::string coefficientText(const SampleArray& spectrum) {
    std::string text;
    for (int i = 0; i < kSampleCount; ++i) text += shortestText(spectrum[i]) + '\n';
    return text;
}

}  // namespace

void addTablesCommand(CLI::App& app) {
    auto directory = std::make_shared<std::string>(".");
    CLI::App* tables = app.add_subcommand(
        "tables", "Write the five built-in spectra as coefficient files (421 numbers each)");
    tables->add_option("-d,--directory", *directory, "Folder to write into, made if missing (default: current)")
        ->type_name("DIR");
    tables->callback([directory] {
        CoefficientSpectra spectra;
        loadBuiltinSpectra(spectra);
        const CoefficientPaths names;
        std::error_code ignored;  // a folder that cannot be made fails at the first file
        std::filesystem::create_directories(*directory, ignored);
        // An empty name is the current folder, as for any other command.
        std::string dir = directory->empty() ? "./" : *directory;
        if (dir.back() != '/') dir += '/';
        for (const SpectrumInfo& info : kSpectrumTable) {
            std::string path = dir + names.*info.path;
            OutputFile file;
            if (!file.open(path)) throw FileError{{couldNotOpenMessage(path)}};
            file.write(coefficientText(spectra.*info.spectrum));
            if (!file.commit()) throw FileError{{couldNotWriteMessage(path)}};
        }
    });
}

}  // namespace foliara::cli
