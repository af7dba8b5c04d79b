// foliara-cli canopy: one canopy of the model's leaves over a soil, its
// spectra as a table of one row a wavelength (or a band).

#include <memory>
#include <optional>

#include "cli/band_option.h"
#include "cli/canopy_batch.h"
#include "cli/commands.h"
#include "cli/fit_options.h"
#include "cli/option_words.h"
#include "cli/output_over_input.h"
#include "cli/run_options.h"
#include "cli/table_output.h"
#include "data/canopy_soil.h"
#include "data/table_provenance.h"
#include "model/canopy/canopy_quantities.h"
#include "res/version.h"
#include "settings/canopy_settings_from.h"
#include "text/number_text.h"
#include "text/quoted_input.h"

namespace foliara::cli {
namespace {

// Holds what the command line fills in for one run. The options registered in addCanopyCommand
// write straight into these fields, and runCanopy reads them once parsing is done. An output of
// "-" stands for standard output, and empty format and bands mean that the option was not given.
struct CanopyState {
    RunOptions options;
    OptionRecorder choice;  // --leaf-angles, --hot-spot-rule, --soil
    std::vector<std::string> settings;
    std::string output = "-";
    std::string format;
    std::string bands;
};

// Each --set NAME=VALUE goes to the canopy's parameter of that name, or is
// the leaf's (as run takes it).
CanopyParameters canopyOf(CanopyState& state) {
    // Starts from the defaults of CanopyParameters, so a parameter no --set names keeps its
    // default value.
    CanopyParameters canopy;
    // The text is split at its first equals sign: leafAreaIndex=3 has it at position 13, so the
    // name is the first 13 characters and the value is "3". A text without the sign matches
    // neither of the first two branches and goes on with the leaf's settings.
    for (const std::string& setting : state.settings) {
        auto equals = setting.find('=');
        double value = 0;
        // The canopy's names are tried before the leaf's, so a name found in both tables would set
        // the canopy's parameter.
        if (equals != std::string::npos && findCanopyParameter(setting.substr(0, equals))) {
            if (!parseNumber(setting.substr(equals + 1), value))
                throw UsageError{"--set " + setting + ": " + quotedInput(setting.substr(equals + 1)) +
                                 " is not a number"};
            setCanopyParameter(setting.substr(0, equals), value, canopy);
        } else if (equals != std::string::npos && !findParameter(setting.substr(0, equals))) {
            // A name in neither table is refused here rather than passed on with the leaf's
            // settings, because here the message can list both sets of names.
            throw UsageError{"--set " + setting + ": unknown parameter " + quotedInput(setting.substr(0, equals)) +
                             " (a leaf's: " + fieldList() + "; a canopy's: " + canopyFieldList() + ")"};
        } else {
            state.options.settings.push_back(setting);
        }
    }
    return canopy;
}

// Describes the columns in the order in which writeRows pushes its values; a column added to one
// must be added to the other at the same place. Null bands mean one row a wavelength, which leaves
// out the band's name and width.
TableShape canopyShape(const BandSet* bands) {
    TableShape shape;
    shape.rowDimension = bands ? "band" : "wavelength";
    // The one text column. Its cells travel in the chunk's texts, apart from the numbers, so it
    // does not count among the values: a band row has five numbers (centre, width, R, T, soil)
    // before the canopy quantities.
    if (bands) shape.columns.push_back({"band", "", "band name", ColumnKind::Text});
    shape.columns.push_back({"wavelength", "nm", bands ? "band centre" : "wavelength"});
    if (bands) shape.columns.push_back({"fwhm", "nm", "band full width at half maximum"});
    shape.columns.push_back({"R", "1", "leaf reflectance"});
    shape.columns.push_back({"T", "1", "leaf transmittance"});
    shape.columns.push_back({"soil", "1", "soil reflectance"});
    for (const CanopyQuantity& column : kCanopyQuantities) shape.columns.push_back({column.name, "1", column.longName});
    return shape;
}

// The table's rows: one a wavelength, or one a band of the spectra as the band sees them.
bool writeRows(TableWriter& table, const BandSet* bands, const LeafSpectra& leaf, const SampleArray& soil,
               const CanopySpectra& canopy) {
    // Pointers to the caller's arrays, in the order of the columns R, T, soil and then
    // kCanopyQuantities. The same table drives the loop in canopyShape, so a quantity added there
    // appears in heading and rows alike.
    std::vector<const SampleArray*> spectra = {&leaf.reflectance, &leaf.transmittance, &soil};
    for (const CanopyQuantity& column : kCanopyQuantities) spectra.push_back(&(canopy.*column.spectrum));
    std::size_t rows = bands ? bands->size() : kSampleCount;
    std::vector<double> values;
    std::vector<std::string> names;
    // Values are laid out row after row, with nothing between rows. The writer can only tell the
    // columns apart by position, so each row must push the same number of values.
    for (std::size_t r = 0; r < rows; ++r) {
        if (bands) {
            names.push_back(bands->bands[r].name);
            values.push_back(bands->bands[r].centerNm);
            values.push_back(bands->bands[r].fwhmNm);
        } else {
            values.push_back(wavelengthOf(static_cast<int>(r)));
        }
        // A band's value is worked out from the whole spectrum, hence the pointer to its data;
        // without bands the row number is itself the sample's index.
        for (const SampleArray* spectrum : spectra)
            values.push_back(bands ? bands->value(r, spectrum->data()) : (*spectrum)[r]);
    }
    // The chunk only points into values and names, so both vectors must stay alive and unchanged
    // until append returns. Without bands names stays empty, which fits a shape without a text
    // column.
    TableChunk chunk;
    chunk.rows = rows;
    chunk.values = values.data();
    chunk.texts = names.data();
    return table.append(chunk);
}

// Collects what is one number or word for the whole canopy and so has no place in a table by
// wavelength: both sets of parameters, the leaf-angle family and the canopy's single results. The
// parameters are read through the member pointers of their tables, so a new table entry is written
// without a change here.
std::vector<TableAttribute> canopyAttributes(const LeafParameters& leaf, const CanopyParameters& canopy,
                                             const CanopySettings& settings, const CanopySpectra& spectra) {
    std::vector<TableAttribute> attributes;
    for (const ParameterInfo& info : kParameterTable)
        attributes.emplace_back(std::string(info.field), shortestText(leaf.*info.member));
    for (const CanopyParameterInfo& info : kCanopyParameterTable)
        attributes.emplace_back(std::string(info.field), shortestText(canopy.*info.member));
    attributes.emplace_back("leaf_angles", settings.leafAngles == LeafAngleFamily::ellipsoidal ? "ellipsoidal"
                                                                                                : "two-parameter");
    attributes.emplace_back("tss", shortestText(spectra.tss));
    attributes.emplace_back("too", shortestText(spectra.too));
    attributes.emplace_back("tsstoo", shortestText(spectra.tsstoo));
    attributes.emplace_back("fCover", shortestText(spectra.fCover));
    attributes.emplace_back("absorbedPar", shortestText(spectra.absorbedPar));
    return attributes;
}

// Settles and checks the options first, then computes soil, leaf and canopy, and opens the output
// last. A refused option therefore ends the run before any output is opened.
void runCanopy(CanopyState& state) {
    // Has to come before resolve: it moves the leaf's share of the --set texts into
    // state.options.settings, and resolve would otherwise not see them.
    CanopyParameters canopy = canopyOf(state);
    resolve(state.options);
    OptionRecord record = state.choice.record();
    CanopySettings settings = worded(commandLineWords(), [&] { return canopySettingsFrom(record); });
    // This refusal holds whatever the options say; --no-range-check lifts only the range check
    // that follows.
    if (auto refusal = canopyRefusal(canopy, settings)) throw UsageError{canopyRefusalText(*refusal)};
    if (!state.options.noRangeCheck)
        if (auto violation = firstCanopyRangeViolation(canopy, settings))
            throw UsageError{*violation + " (--no-range-check accepts it)"};
    TableFormat format = outputFormat(state.format, state.output, TableFormat::Csv, true);
    std::optional<BandSet> bands;
    if (!state.bands.empty()) bands = bandSetOption(state.bands, "canopy");
    std::string soilPath = soilFileFrom(record);
    // The coefficient files and the named soil file are compared with -o before openTable runs, so
    // an output that would replace one of them is refused while that file is still whole.
    std::vector<CommandFile> inputs = coefficientInputs(state.options);
    if (!soilPath.empty()) inputs.push_back({"--soil", soilPath});
    refuseOutputsOverInputs(inputs, {{"-o", state.output}});

    // The order follows the data: the canopy model takes the leaf's reflectance and transmittance
    // and the soil below it, so these must be computed first.
    SampleArray soil = canopySoil(soilPath, canopy);
    LeafSpectra leaf = computeLeafSpectra(state.options.parameters, loadSpectra(state.options));
    CanopySpectra spectra = computeCanopySpectra(leaf.reflectance, leaf.transmittance, soil, canopy, settings);

    TableMetadata metadata{"FOLIARA canopy",
                           tableProvenance(version::kDottedVersion, "foliara-cli canopy", state.options.spectra)};
    for (TableAttribute& attribute : canopyAttributes(state.options.parameters, canopy, settings, spectra))
        metadata.attributes.push_back(std::move(attribute));
    if (bands)
        for (TableAttribute& attribute : bandAttributes(*bands)) metadata.attributes.push_back(std::move(attribute));
    // The shape and writeRows get the same pointer, null without --bands, so that they agree on
    // whether a row is a band or a wavelength.
    TableShape shape = canopyShape(bands ? &*bands : nullptr);
    std::unique_ptr<TableWriter> table = openTable(format, state.output, shape, metadata);
    // A failed write is not reported here; the result is handed to commitTable together with the
    // table.
    bool written = writeRows(*table, bands ? &*bands : nullptr, leaf, soil, spectra);
    commitTable(*table, state.output, written);
    // The summary goes to standard error, because standard output may be carrying the table
    // itself. With "-" the last two texts are empty and no file is named. The temporary string
    // behind c_str() lives until the whole call ends, so the pointer stays valid while it is
    // printed.
    if (!state.options.quiet)
        std::fprintf(stderr, "fCover %.4f, absorbed PAR %.4f, tss %.4f, too %.4f, tsstoo %.4f%s%s\n",
                     spectra.fCover, spectra.absorbedPar, spectra.tss, spectra.too, spectra.tsstoo,
                     state.output == "-" ? "" : "; wrote ", state.output == "-" ? "" : terminalText(state.output).c_str());
}

}  // namespace

// Registers the command without running anything. The state is shared because the parser keeps
// references to its fields after this function has returned; the callback's copy of the pointer
// keeps them alive until the command runs.
void addCanopyCommand(CLI::App& app) {
    auto state = std::make_shared<CanopyState>();
    CLI::App* command = app.add_subcommand(
        "canopy", "Simulate one canopy of the model's leaves over a soil and write its spectra");
    command->add_option("--set", state->settings,
                        "Set a leaf or canopy parameter, NAME=VALUE (leafAreaIndex=3, chlorophyllContent=40); "
                        "may be repeated. The canopy's: " + canopyFieldList())
        ->type_name("NAME=VALUE");
    command->add_option("-o,--output", state->output,
                        "The spectra, one row a wavelength (or a band): .csv, or .nc (netCDF, the parameters "
                        "and fCover, absorbedPar, tss, too and tsstoo as attributes); - for standard output "
                        "(CSV, the default)")
        ->type_name("OUT");
    addFormatOption(*command, state->format, /*columnsOnly=*/true);
    command->add_option("--bands", state->bands,
                        "Write the spectra in these bands instead of the 421 wavelengths, one row a band. " +
                            bandsOptionHelp())
        ->type_name("SENSOR|FILE");
    addCanopyChoiceOptions(*command, state->choice);
    // The run options are added without settings, as this command has its own --set above and
    // canopyOf passes the leaf's part on.
    addRunOptions(*command, state->options, /*withSettings=*/false);
    command->callback([state] { runCanopy(*state); });
}

}  // namespace foliara::cli
