/*
 * Fits measured canopy spectra and writes one table row for each. fitCanopies turns the options
 * into settings, reads the files, runs one fitter over all spectra and then lays the results out
 * as rows. Spectra, refusals and results share one index, so a file that cannot be read keeps its
 * place and becomes a refused row instead of ending the run. The run fails as a whole only when no
 * spectrum could be fitted. The functions that make the settings and their attributes serve the
 * image fit too, so table and map describe a fit in the same way.
 */
#include "cli/canopy_fit.h"

#include <cmath>
#include <cstdio>

#include "cli/commands.h"
#include "cli/fit_options.h"
#include "cli/option_words.h"
#include "cli/table_output.h"
#include "data/canopy_soil.h"
#include "data/table_provenance.h"
#include "inversion/canopy_fit.h"
#include "res/version.h"
#include "settings/canopy_fit_settings_from.h"
#include "settings/canopy_settings_from.h"
#include "settings/refusal_text.h"
#include "text/quoted_input.h"

namespace foliara::cli {
namespace {

// The columns after source and status: samples and rmse, every leaf and
// canopy parameter, the standard errors of the free ones, the canopy's
// contents with theirs, the model runs.
TableShape canopyFitsShape(const std::vector<CanopyUnknown>& unknowns) {
    // The order here is the order in which addRow pushes its cells, and the two must change
    // together. Source and status are the text cells; the others are numbers, including those
    // marked as integers.
    TableShape shape;
    shape.rowDimension = "spectrum";
    shape.columns.push_back({"source", "", "measured spectrum", ColumnKind::Text});
    shape.columns.push_back({"status", "", "fit status", ColumnKind::Text});
    shape.columns.push_back({"samples", "1", "measured values used", ColumnKind::Integer});
    shape.columns.push_back({"rmse", "1", "root mean square misfit of the reflectance"});
    for (const ParameterInfo& info : kParameterTable)
        shape.columns.push_back({std::string(info.field), std::string(info.unit), std::string(info.longName)});
    for (const CanopyParameterInfo& info : kCanopyParameterTable)
        shape.columns.push_back({std::string(info.field), std::string(info.unit), std::string(info.longName)});
    // An unknown's index counts within one of two tables, and its canopy flag says which. The set
    // of these columns depends on the settings alone, so it is the same for every spectrum. A
    // standard error has the unit of its parameter.
    for (const CanopyUnknown& x : unknowns) {
        std::string unit(x.canopy ? kCanopyParameterTable[x.index].unit : kParameterTable[x.index].unit);
        shape.columns.push_back({std::string(unknownName(x)) + "_se", unit, "standard error of " + std::string(unknownName(x))});
    }
    shape.columns.push_back({"canopyChlorophyllContent", "mg m-2", "chlorophyll per ground area (content times leaf area index)"});
    shape.columns.push_back({"canopyChlorophyllContent_se", "mg m-2", "standard error of canopyChlorophyllContent"});
    shape.columns.push_back({"canopyWaterContent", "g m-2", "water per ground area (content times leaf area index)"});
    shape.columns.push_back({"canopyWaterContent_se", "g m-2", "standard error of canopyWaterContent"});
    shape.columns.push_back({"evaluations", "1", "canopies computed", ColumnKind::Integer});
    return shape;
}

// Appends one row to arrays that hold all rows end to end. The number of cells must not depend on
// how the fit went, or the rows after it would shift. For that, r.unknowns must be the list
// canopyFitsShape was given, also in a refused result.
void addRow(const std::string& source, const CanopyFitResult& r, std::vector<double>& values,
            std::vector<std::string>& texts) {
    texts.push_back(source);
    // A refusal with a reason gives "refused: " and the reason; other results, and a refusal
    // without one, give the plain text of the status.
    texts.push_back(r.status == FitStatus::Refused && !r.refusal.empty() ? "refused: " + r.refusal
                                                                          : std::string(statusText(r.status)));
    values.push_back(r.samples);
    values.push_back(r.rmse);
    for (const ParameterInfo& info : kParameterTable) values.push_back(r.leaf.*info.member);
    for (const CanopyParameterInfo& info : kCanopyParameterTable) values.push_back(r.canopy.*info.member);
    // The estimates are indexed like the parameter tables, so x.index finds the entry directly;
    // only the free parameters have a column here.
    for (const CanopyUnknown& x : r.unknowns)
        values.push_back((x.canopy ? r.canopyEstimates[x.index] : r.leafEstimates[x.index]).standardError);
    values.push_back(r.canopyChlorophyll.value);
    values.push_back(r.canopyChlorophyll.standardError);
    values.push_back(r.canopyWater.value);
    values.push_back(r.canopyWater.standardError);
    values.push_back(r.evaluations);
}

// "a, b" of the parameters to hold, and the --fix that holds them.
std::string holdHint(const std::string& source, const CanopyFitResult& r) {
    // Both lists grow in one pass. For parameters a and b, names becomes "a, b" and fixes becomes
    // "--fix a=VALUE --fix b=VALUE", which can be typed as it stands once the values are filled
    // in.
    std::string names, fixes;
    for (const CanopyUnknown& x : r.parametersToHold) {
        names += (names.empty() ? "" : ", ") + std::string(unknownName(x));
        fixes += (fixes.empty() ? "--fix " : " --fix ") + std::string(unknownName(x)) + "=VALUE";
    }
    return terminalText(source) + ": not identifiable: its " + std::to_string(r.samples) +
           " measured values cannot determine every free parameter; hold " + names + " (" + fixes +
           ") to determine the others";
}

}  // namespace

// Both kinds of error leave as UsageError, but with different openings: one about the settings as
// a whole is put down to --canopy, one about a value the canopy model refuses to --fix.
CanopyFitSettings canopyFitSettingsOf(const OptionRecord& options, const FitStart& start) {
    auto [dry, wet] = soilsToMix(soilFileFrom(options));
    return worded(commandLineWords(), [&] {
        try {
            return canopyFitSettingsFrom(options, start, dry, wet);
        } catch (const CanopyFitSettingsError& e) {
            throw UsageError{"--canopy: " + canopyFitRefusalText(e)};
        } catch (const CanopyModelError& e) {
            throw UsageError{"--fix " + canopyRefusalText(e.refusal)};
        }
    });
}

std::vector<std::pair<std::string, std::string>> canopyFitAttributes(const CanopyFitSettings& settings) {
    return {{"canopy_reading", settings.reading == CanopyReading::rtoc ? "rtoc" : "rsot"},
            {"leaf_angles", settings.model.leafAngles == LeafAngleFamily::ellipsoidal ? "ellipsoidal" : "two-parameter"}};
}

void fitCanopies(const CanopyFitRequest& request, const CoefficientSpectra& coefficients, const FitStart& start) {
    // Made before any spectrum is read, so a wrong option is reported without waiting for the
    // files.
    const CanopyFitSettings settings = canopyFitSettingsOf(request.options, start);
    std::vector<MeasuredSpectrum> spectra;
    std::vector<std::string> refusals(request.spectra.size());
    for (std::size_t k = 0; k < request.spectra.size(); ++k) {
        try {
            spectra.push_back(readMeasuredSpectrum(request.spectra[k], request.read));
        } catch (const MeasuredSpectrumError& error) {
            // An entry with only its source stands in for the unreadable file. Without it the
            // later spectra would move up and no longer match refusals[k] and results[k]. The
            // non-empty text in refusals marks the entry.
            spectra.emplace_back().source = request.spectra[k];
            refusals[k] = error.what();
        }
    }
    std::vector<CanopyFitResult> results(spectra.size());
    worded(commandLineWords(), [&] {
        CanopyFitter fitter(coefficients, settings, request.threads);
        fitter.fitAll(spectra, results, request.threads, {}, {},
                      [](const FitSettingsError& e) { return fitRefusal(e, commandLineWords()); });
    });
    const std::vector<CanopyUnknown> unknowns = canopyUnknowns(settings);
    std::vector<double> values;
    std::vector<std::string> texts;
    std::size_t fitted = 0, refused = 0;
    std::string firstRefusal, hint;
    for (std::size_t k = 0; k < spectra.size(); ++k) {
        if (!refusals[k].empty()) results[k] = unfittedCanopyResult(unknowns, FitStatus::Refused, refusals[k]);
        const CanopyFitResult& r = results[k];
        // Only these two statuses count as not fitted. A spectrum that is not identifiable counts
        // as fitted and may supply the hint. NoData brings no reason of its own, so one is made
        // from the source's name.
        if (r.status == FitStatus::Refused || r.status == FitStatus::NoData) {
            ++refused;
            if (firstRefusal.empty()) firstRefusal = r.status == FitStatus::NoData ? spectra[k].source + ": no data" : r.refusal;
        } else {
            ++fitted;
        }
        if (r.status == FitStatus::NotIdentifiable && hint.empty()) hint = holdHint(spectra[k].source, r);
        addRow(spectra[k].source, r, values, texts);
    }
    // Thrown before the output is opened, so a run without a single fit leaves an existing file
    // alone. One spectrum gives its own reason; of three, the message says "none of the 3 spectra"
    // and adds the first reason.
    if (fitted == 0) throw UsageError{spectra.size() == 1 ? firstRefusal
                                                          : "none of the " + std::to_string(spectra.size()) +
                                                                " spectra could be fitted; the first: " + firstRefusal};
    TableFormat format = outputFormat(request.format, request.output, TableFormat::Csv, true);
    TableMetadata metadata{"FOLIARA canopy fits",
                           tableProvenance(version::kDottedVersion, "foliara-cli fit --canopy", request.sources)};
    for (auto& attribute : canopyFitAttributes(settings)) metadata.attributes.push_back(std::move(attribute));
    std::unique_ptr<TableWriter> table = openTable(format, request.output, canopyFitsShape(unknowns), metadata);
    // Points into values and texts, which must not grow or go away before append returns.
    TableChunk chunk;
    chunk.rows = spectra.size();
    chunk.values = values.data();
    chunk.texts = texts.data();
    commitTable(*table, request.output, table->append(chunk));
    // Quiet drops only the notes below; the table is already committed here, and errors were
    // thrown earlier.
    if (request.quiet) return;
    if (refused > 0)
        std::fprintf(stderr, "foliara-cli fit: %zu of %zu spectra were not fitted; their status says why, the first's: %s\n",
                     refused, spectra.size(), terminalText(firstRefusal).c_str());
    if (!hint.empty()) std::fprintf(stderr, "foliara-cli fit: %s\n", hint.c_str());
    if (request.output != "-")
        std::fprintf(stderr, "Fitted %zu %s into %s\n", fitted, fitted == 1 ? "canopy" : "canopies",
                     terminalText(request.output).c_str());
}

}  // namespace foliara::cli
