/*
 * Turns measured leaf spectra, from long tables, wide tables or arrays in memory, into a
 * MeasuredSpectrum with values on the model's wavelength grid and at the measured bands. A header
 * line is split into cells and each name mapped to a role; data lines are then split the same way,
 * checked cell by cell and collected as points in rising wavelength, which are interpolated onto
 * the grid. NaN stands for "no value" from the first cell check to the finished series. Long
 * tables and arrays finish in setMeasuredBands, while the wide-table reader fixes its bands once
 * from the header and shares them among its rows. Bad input ends in a MeasuredSpectrumError that
 * names the place, which readChunk turns into a refused row so that later rows are still read.
 */
#include "data/measured_spectrum_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "data/coefficient_files.h"
#include "data/file_messages.h"
#include "data/measured_bands.h"
#include "data/tables/shipped_sensors.h"
#include "model/leaf_parameters.h"
#include "text/band_key.h"
#include "text/number_text.h"
#include "text/quoted_input.h"
#include "text/trimmed_text.h"

namespace foliara {
namespace {

// The mark for an absent value. It compares unequal to itself, so code here tests for it with
// std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What a header name means for a long table. An Ignored column fills no slot, but its cell still
// counts when a row's length is compared with the header's.
enum class Role { Ignored, Wavelength, Band, Reflectance, Transmittance, SigmaReflectance, SigmaTransmittance, Fwhm };

struct RoleName {
    std::string_view name;
    Role role;
};

// Names are in lower case because roleOf lowers the header's name before comparing. Several
// spellings may share a role, but a table may use just one of them. "r" means reflectance here;
// the result file, where it means something else, has to be recognised before this table is
// consulted.
constexpr RoleName kRoleNames[] = {
    {"wavelength", Role::Wavelength},     {"wavelength_nm", Role::Wavelength},
    {"nm", Role::Wavelength},             {"w", Role::Wavelength},
    {"band", Role::Band},                 {"band_name", Role::Band},
    {"reflectance", Role::Reflectance},   {"r", Role::Reflectance},
    {"refl", Role::Reflectance},          {"transmittance", Role::Transmittance},
    {"t", Role::Transmittance},           {"trans", Role::Transmittance},
    {"sigma_reflectance", Role::SigmaReflectance},
    {"sigma_transmittance", Role::SigmaTransmittance},
    {"fwhm", Role::Fwhm},                 {"fwhm_nm", Role::Fwhm},
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// plain char can give for bytes above 127.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Compares whole names, so "Refl" is found but "refl_mean" is Ignored. Unknown columns are thus
// accepted without a message.
Role roleOf(std::string_view name) {
    std::string lower = lowerCase(name);
    for (const RoleName& entry : kRoleNames)
        if (entry.name == lower) return entry.role;
    return Role::Ignored;
}

// A wavelength as read, for a message: the number, not the cell, so that
// whatever else the cell held never reaches the terminal.
std::string wavelengthText(double wavelength) {
    // The shortest text of a double takes at most 24 characters, so 32 are enough and the error
    // code needs no check. to_chars writes no terminating zero, hence the string made from the two
    // ends.
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, wavelength).ptr;
    return std::string(text, end);
}

// The blanks around a cell of this reader's lines.
constexpr std::string_view kLineBlanks = " \t\r";

// The separator a header uses: the first of comma, semicolon and tab that
// occurs in it, else runs of blanks (' ').
char separatorOf(std::string_view header) {
    // The order of this list decides, not the position in the header: "nm;R,T" is split at the
    // comma although the semicolon comes first.
    for (char c : {',', ';', '\t'})
        if (header.find(c) != std::string_view::npos) return c;
    return ' ';
}

// A cell in double quotes, as spreadsheets write one that holds the
// separator, from the opening quote at `open`: its text between the quotes,
// "" read as one quote (kept in `unquoted` then, as it is no piece of the
// line); `next` is where the line goes on after the closing quote. Without
// a closing quote the cell is the rest of the line.
std::string_view quotedCell(std::string_view line, std::size_t open, std::size_t& next,
                            std::deque<std::string>& unquoted) {
    // The text is collected in any case, but used just when a doubled quote was met; otherwise the
    // cell can be a view into the line itself.
    std::string text;
    bool doubled = false;
    for (std::size_t k = open + 1;;) {
        std::size_t quote = line.find('"', k);
        // With no closing quote the end of the line takes its place. The test for a second quote
        // then fails and the loop ends.
        if (quote == std::string_view::npos) quote = line.size();
        text.append(line.substr(k, quote - k));
        // Two quotes in a row stand for one and do not close the cell: "a""b" becomes a"b, with
        // the search resuming behind the pair.
        if (quote + 1 < line.size() && line[quote + 1] == '"') {
            text += '"';
            doubled = true;
            k = quote + 2;
            continue;
        }
        // Capped at the line's length, since an unclosed quote sits at line.size() and one more
        // would point past the end.
        next = std::min(quote + 1, line.size());
        if (!doubled) return line.substr(open + 1, quote - open - 1);
        // A deque keeps its elements in place when one is added at the end, so views handed out
        // for earlier cells stay valid. A growing vector would move the strings, and the views of
        // short ones would dangle.
        unquoted.push_back(std::move(text));
        return unquoted.back();
    }
}

// The cells of a line, each without the blanks around it: separated by
// `separator`, or by runs of blanks (' '). With a separator, a cell may be
// in double quotes (see quotedCell); what follows its closing quote up to
// the next separator is dropped.
std::vector<std::string_view> cellsOf(std::string_view line, char separator,
                                      std::deque<std::string>& unquoted) {
    // The cells are views into `line` or into `unquoted`, so both must outlive the result and stay
    // unchanged while it is used.
    std::vector<std::string_view> cells;
    // Runs of blanks count as one separator, and those at the ends of the line make no cell. An
    // absent value in such a table therefore has to be written as "nan"; leaving it out would
    // shorten the row.
    if (separator == ' ') {
        for (std::size_t start = 0;;) {
            start = line.find_first_not_of(" \t\r", start);
            if (start == std::string_view::npos) return cells;
            auto end = line.find_first_of(" \t\r", start);
            // When the last cell reaches the end of the line, `end` is npos and the length is
            // huge; substr cuts it to what is left.
            cells.push_back(line.substr(start, end - start));
            if (end == std::string_view::npos) return cells;
            start = end;
        }
    }
    // With a tab as separator, a tab must not be skipped as a blank. The search for a quote would
    // otherwise run over empty cells and take a later quoted cell for this one.
    const char* blanks = separator == '\t' ? " \r" : " \t\r";
    for (std::size_t start = 0;;) {
        std::size_t first = line.find_first_not_of(blanks, start);
        std::size_t end;
        if (first != std::string_view::npos && line[first] == '"') {
            std::size_t next = 0;
            cells.push_back(quotedCell(line, first, next, unquoted));
            // The search starts behind the closing quote, so a separator inside the quotes does
            // not split the cell.
            end = line.find(separator, next);
        } else {
            end = line.find(separator, start);
            // A line that ends in a separator has an empty last cell: for "1,2," the third pass
            // starts at the line's length, where substr still gives an empty view.
            cells.push_back(trimmed(line.substr(start, end - start), kLineBlanks));
        }
        if (end == std::string_view::npos) return cells;
        start = end + 1;
    }
}

// Left in place, the mark's three bytes would be part of the first column's name, and that name
// would match no role. It is removed before the header is split.
void dropByteOrderMark(std::string& header) {
    // Spreadsheets that save "CSV UTF-8" put a byte-order mark first.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (header.starts_with(kByteOrderMark)) header.erase(0, kByteOrderMark.size());
}

// The next line that is not blank, counting lines; false at the end. A read
// error or an overlong line refuses the file.
bool nextNonBlankLine(BoundedLineReader& lines, std::string& line, std::size_t& lineNumber,
                      const std::string& name) {
    // Blank lines are passed over but counted, so the number in a message is the one an editor
    // shows.
    for (;;) {
        BoundedLineReader::Result read = lines.next(line);
        if (read == BoundedLineReader::Result::End) break;
        ++lineNumber;
        if (read == BoundedLineReader::Result::TooLong)
            throw MeasuredSpectrumError{
                couldNotReadMessage(name, tooLongLineReason(lineNumber, lines.maxLength())), true};
        if (!trimmed(line, kLineBlanks).empty()) return true;
    }
    // The loop also stops on End when the stream has failed. bad() tells that apart from a true
    // end, so that a partly read file is not taken for a complete one.
    if (lines.stream().bad()) throw MeasuredSpectrumError{name + ": the file could not be read", true};
    return false;
}

// The two spellings of an absent value: an empty cell, or "nan" in any case.
bool isSkipped(std::string_view cell) { return cell.empty() || lowerCase(cell) == "nan"; }

// How a cell is checked: values are fractions from kSmallestFraction to
// kLargestFraction, sigmas any positive number.
struct CellCheck {
    // Held by reference, so the options must outlive the check. They tell whether input is in
    // percent and which hint a refusal may give.
    const SpectrumReadOptions& options;
    bool isSigma;
};

std::string placeText(const ErrorPlace& place) {
    if (place.line == 0) return place.file + ": " + place.column;
    return place.file + " line " + std::to_string(place.line) + ", column " + place.column;
}

std::string percentText(double fraction) { return generalText(fraction * 100); }

// The refusal of a cell: "<place>: "<text>" <reason>".
MeasuredSpectrumError cellRefusal(CellRule rule, const ErrorPlace& place, const std::string& text,
                                  const std::string& reason, const CellCheck& check) {
    // The error carries the rule, the place and the text as separate parts beside the finished
    // message. The message quotes the text through quotedInput; the separate part holds it as it
    // was given.
    return {placeText(place) + ": " + quotedInput(text) + " " + reason, rule, place, text, check.options.percent};
}

// States the limits in the unit the input is in, so that they can be compared directly with the
// refused cell.
std::string rangeText(bool percent) {
    return percent ? "percentages from " + percentText(kSmallestFraction) + " to " + percentText(kLargestFraction)
                   : "fractions from " + generalText(kSmallestFraction) + " to " + generalText(kLargestFraction);
}

// The value as a fraction, NaN for a skipped one; a refusal names where()
// and quotes text(), both made only for a refusal, since most values pass.
template <class Where, class Text>
double checkedValue(double value, const Where& where, const CellCheck& check, const Text& text) {
    // NaN has to leave first, since the finiteness test below would refuse an absent value as an
    // error.
    if (std::isnan(value)) return kNaN;
    const bool percent = check.options.percent;
    if (!std::isfinite(value))
        throw cellRefusal(CellRule::NotFinite, where(), std::string(text()), "is not a finite number", check);
    // Signs and zero are the same in percent and as fractions, so sigmas are checked before
    // scaling. They have no upper limit.
    if (check.isSigma) {
        if (value < 0) throw cellRefusal(CellRule::NegativeSigma, where(), std::string(text()), "is negative", check);
        if (value == 0)
            throw cellRefusal(CellRule::ZeroSigma, where(), std::string(text()),
                              "is a standard deviation of 0, which gives the sample infinite weight", check);
        return percent ? value / 100 : value;
    }
    // The limits are kept as fractions, so a percentage is scaled before it is compared: 45
    // becomes 0.45.
    const double fraction = percent ? value / 100 : value;
    if (fraction < kSmallestFraction)
        throw cellRefusal(CellRule::BelowRange, where(), std::string(text()),
                          "is below " + (percent ? percentText(kSmallestFraction) : generalText(kSmallestFraction)) +
                              "; measured values are " + rangeText(percent),
                          check);
    if (fraction > kLargestFraction) {
        std::string reason = "is above " +
                             (percent ? percentText(kLargestFraction) : generalText(kLargestFraction)) +
                             "; measured values are " + rangeText(percent);
        // A number too large for a fraction may well be a percentage, so the way to read
        // percentages is offered here, provided the caller supplied one and is not using it
        // already.
        if (!percent && !check.options.percentHint.empty())
            reason += " (" + check.options.percentHint + " reads percentages)";
        throw cellRefusal(CellRule::AboveRange, where(), std::string(text()), reason, check);
    }
    return fraction;
}

// where() names the cell in a refusal.
template <class Where>
double cellValue(std::string_view cell, const Where& where, const CellCheck& check) {
    // Absent cells are sorted out before parsing; an empty cell would otherwise be reported as not
    // a number.
    if (isSkipped(cell)) return kNaN;
    double value;
    if (!parseNumber(cell, value))
        throw cellRefusal(CellRule::NotANumber, where(), std::string(cell), "is not a number", check);
    return checkedValue(value, where, check, [&] { return cell; });
}

// The column's usable points: wavelength and value (and sigma) where the
// value, and the sigma if any, are numbers.
struct ColumnPoints {
    // The vectors run in step, in rising wavelength. sigma stays empty when the column has none,
    // so it may be indexed or popped just where hasSigma is true.
    std::vector<double> wavelength, value, sigma;
};

// value and sigma of the grid samples inside the column's measured range,
// by linear interpolation between the neighbouring usable points.
void resample(const ColumnPoints& points, bool hasSigma, GridSeries& series) {
    // Starting from NaN leaves each grid sample outside the measured range without a value;
    // nothing is extrapolated.
    series.value.fill(kNaN);
    series.sigma.fill(kNaN);
    series.hasSigma = hasSigma;
    const std::vector<double>& w = points.wavelength;
    // front() and back() below need at least one point.
    if (w.empty()) return;
    for (int i = 0; i < kSampleCount; ++i) {
        double x = wavelengthOf(i);
        if (x < w.front() || x > w.back()) continue;
        // Finds the first point at or above x. One exists, as x is not beyond the last point.
        auto upper = std::lower_bound(w.begin(), w.end(), x);
        auto k = static_cast<std::size_t>(upper - w.begin());
        // An exact hit takes the measured value unchanged. It also covers k = 0, because x is not
        // below the first point; past this branch k is at least 1 and w[k - 1] < x < w[k], so the
        // division below cannot be by zero.
        if (w[k] == x) {
            series.value[i] = points.value[k];
            if (hasSigma) series.sigma[i] = points.sigma[k];
            continue;
        }
        // With 0.10 at 400 nm and 0.20 at 402 nm, x = 401 gives a share of 0.5 and a value of
        // 0.15. Sigma is interpolated with the same share.
        double share = (x - w[k - 1]) / (w[k] - w[k - 1]);
        series.value[i] = points.value[k - 1] + share * (points.value[k] - points.value[k - 1]);
        if (hasSigma)
            series.sigma[i] = points.sigma[k - 1] + share * (points.sigma[k] - points.sigma[k - 1]);
    }
}

// Points must arrive in rising wavelength; both the trimming at the grid's ends and the search in
// resample rely on it.
void addPoint(ColumnPoints& points, double wavelength, double value, double sigma, bool hasSigma) {
    // Where the column has sigmas, a value without one is dropped whole, and interpolation then
    // spans the gap between its neighbours.
    if (std::isnan(value) || (hasSigma && std::isnan(sigma))) return;
    // Before the grid only the last point counts, after it only the first:
    // the rest would never be interpolated from.
    const double first = wavelengthOf(0), last = wavelengthOf(kSampleCount - 1);
    std::vector<double>& w = points.wavelength;
    // One point beyond the grid's end is kept, because the last samples may lie between it and the
    // point before. Once it is in, later ones add nothing.
    if (!w.empty() && w.back() > last) return;
    // For a grid that starts at 400 nm, points at 350 and 390 leave just 390, the one that can be
    // a left neighbour of the first sample.
    if (!w.empty() && wavelength < first) {  // then the one before is before it too
        w.pop_back();
        points.value.pop_back();
        if (hasSigma) points.sigma.pop_back();
    }
    points.wavelength.push_back(wavelength);
    points.value.push_back(value);
    if (hasSigma) points.sigma.push_back(sigma);
}

// The measured wavelengths of R and T together: how many, and their range.
void describeMeasured(const ColumnPoints& r, const ColumnPoints& t, MeasuredSpectrum& spectrum) {
    // R and T are often measured at the same wavelengths, so the union is sorted and cleared of
    // duplicates: 400 and 410 for R with 410 and 420 for T count as three. The input has been
    // through addPoint, so the count and range include at most one point per quantity beyond each
    // end of the grid.
    std::vector<double> all = r.wavelength;
    all.insert(all.end(), t.wavelength.begin(), t.wavelength.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    spectrum.measuredWavelengths = static_cast<int>(all.size());
    // Without usable points the two range fields are left as they were.
    if (all.empty()) return;
    spectrum.firstWavelength = all.front();
    spectrum.lastWavelength = all.back();
}

// A band's full width at half maximum in nm, NaN for none.
double widthOf(double value, const std::string& where, const std::string& text) {
    // An absent width is allowed and stays NaN; zero, negative and infinite widths are refused.
    if (std::isnan(value)) return kNaN;
    if (!std::isfinite(value) || !(value > 0))
        throw MeasuredSpectrumError{where + ": " + quotedInput(text) + " is not a width (a positive number of nm)"};
    return value;
}

// The same rule for a cell of a table: what is no number at all is refused with the same words as
// a number that is no width.
double widthValue(std::string_view cell, const std::string& where) {
    if (isSkipped(cell)) return kNaN;
    double value;
    if (!parseNumber(cell, value))
        throw MeasuredSpectrumError{where + ": " + quotedInput(cell) + " is not a width (a positive number of nm)"};
    return widthOf(value, where, std::string(cell));
}


// Positions of the columns in the header, which are also the positions of their cells in each row.
// An empty optional means the table has no such column.
struct SpectrumColumns {
    std::optional<std::size_t> wavelength, band, reflectance, transmittance, sigmaR, sigmaT, fwhm;
    // Rows named by band ("B4") instead of wavelength: a band column and no
    // wavelength column.
    bool keyedByBand() const { return band && !wavelength; }
};

// The program's own result file: "W R refl trans", where R is Rinf.
bool isResultFileHeader(const std::vector<std::string_view>& names) {
    // All four names have to match in this order, whatever their case. Under the general names "r"
    // and "refl" would both be reflectance, and the file would be refused for naming it twice.
    if (names.size() != 4) return false;
    const char* expected[] = {"w", "r", "refl", "trans"};
    for (std::size_t k = 0; k < 4; ++k)
        if (lowerCase(names[k]) != expected[k]) return false;
    return true;
}

// Decides the layout once from the header, so that the rows can be read by position. The special
// header is tried first, then each name is given its slot, and last the combinations that make no
// usable table are refused.
SpectrumColumns columnsOf(const std::vector<std::string_view>& names, const std::string& headerWhere) {
    SpectrumColumns columns;
    if (isResultFileHeader(names)) {
        columns.wavelength = 0;
        columns.reflectance = 2;
        columns.transmittance = 3;
        return columns;
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
        Role role = roleOf(names[k]);
        std::optional<std::size_t>* slot = nullptr;
        switch (role) {
        case Role::Ignored: continue;
        case Role::Wavelength: slot = &columns.wavelength; break;
        case Role::Band: slot = &columns.band; break;
        case Role::Reflectance: slot = &columns.reflectance; break;
        case Role::Transmittance: slot = &columns.transmittance; break;
        case Role::SigmaReflectance: slot = &columns.sigmaR; break;
        case Role::SigmaTransmittance: slot = &columns.sigmaT; break;
        case Role::Fwhm: slot = &columns.fwhm; break;
        }
        // *slot is the optional that the role fills and **slot the position stored in it. A header
        // "nm,wavelength,R" stops here, since choosing either column silently could use the wrong
        // one.
        if (*slot)
            throw MeasuredSpectrumError{headerWhere + ": columns " + std::string(names[**slot]) +
                                        " and " + std::string(names[k]) + " both name the same "
                                        "quantity"};
        *slot = k;
    }
    // Either column will do. When both are there the wavelength is used and the band names are not
    // read.
    if (!columns.wavelength && !columns.band)
        throw MeasuredSpectrumError{headerWhere + ": no wavelength column (wavelength, "
                                           "wavelength_nm, nm or W) and no band column (band)"};
    if (!columns.reflectance && !columns.transmittance)
        throw MeasuredSpectrumError{headerWhere + ": neither a reflectance column (reflectance, R, "
                                           "refl) nor a transmittance column (transmittance, T, "
                                           "trans)"};
    // A sigma describes the uncertainty of a value, so it is refused when the value's column is
    // missing.
    if (columns.sigmaR && !columns.reflectance)
        throw MeasuredSpectrumError{headerWhere + ": sigma_reflectance without reflectance"};
    if (columns.sigmaT && !columns.transmittance)
        throw MeasuredSpectrumError{headerWhere + ": sigma_transmittance without transmittance"};
    return columns;
}

ErrorPlace columnPlace(const std::string& name, std::size_t line, std::string_view column) {
    return {name, line, std::string(column)};
}

std::string bandNames(const BandSet& set) {
    std::string names;
    for (const Band& band : set.bands) names += (names.empty() ? "" : ", ") + band.name;
    return names;
}

// The centre of the band a band-keyed row names.
double centreOfNamedBand(const BandSet& set, std::string_view cell, const std::string& where) {
    // Both sides are compared as bandKey gives them, not letter by letter. The first band that
    // matches decides; a cell without a match is refused with the list of names the set does have.
    const std::string key = bandKey(cell);
    for (const Band& band : set.bands)
        if (bandKey(band.name) == key) return band.centerNm;
    throw MeasuredSpectrumError{where + ": " + quotedInput(cell) + " is no band of " + set.source + " (" +
                                bandNames(set) + ")" + unshippedBandsNote(set.source)};
}

// One row as read, before the rows are put in wavelength order.
struct ReadRow {
    // The line is kept with the row because sorting may move rows out of file order, and later
    // messages still have to name where each one stood.
    std::size_t line;
    double wavelength, fwhm, r, t, sr, st;
};

}  // namespace

// Reads a long table, one wavelength or band per row. The rows are first read and checked in file
// order, then put in rising wavelength where needed, and then used twice: as points for the grid
// series and as rows for the bands.
MeasuredSpectrum parseMeasuredSpectrum(std::istream& stream, const std::string& name,
                                       const SpectrumReadOptions& options) {
    std::string line;
    std::size_t lineNumber = 0;
    BoundedLineReader lines(stream, kMaxSpectrumLineLength);
    auto nextLine = [&] { return nextNonBlankLine(lines, line, lineNumber, name); };
    if (!nextLine()) throw MeasuredSpectrumError{name + ": empty, no header line"};
    dropByteOrderMark(line);
    // The column names are views into this copy. They are needed for messages until the last row,
    // while `line` is overwritten by each line read.
    std::string header = line;
    char separator = separatorOf(header);
    // Names and row cells have separate stores: the one for rows is cleared for each line, which
    // would leave quoted names dangling if they shared it.
    std::deque<std::string> unquotedNames, unquoted;
    std::vector<std::string_view> names = cellsOf(header, separator, unquotedNames);
    SpectrumColumns columns = columnsOf(names, name + " line " + std::to_string(lineNumber));
    // Checked before any row is read, because rows named by band have no wavelength without the
    // set; the dereference of options.bands below relies on it.
    if (columns.keyedByBand() && !options.bands)
        throw MeasuredSpectrumError{name + " line " + std::to_string(lineNumber) +
                                    ": the rows are named by band, which needs the sensor or band set they are of" +
                                    (options.bandsHint.empty() ? std::string(": give one a row's wavelength instead")
                                                               : " (" + options.bandsHint + ")")};

    std::vector<ReadRow> read;
    // Below any finite wavelength, so the first row passes the test for rising order.
    double previous = -std::numeric_limits<double>::infinity();
    const CellCheck valueCheck{options, false}, sigmaCheck{options, true};
    for (std::size_t rows = 0; nextLine(); ++rows) {
        // Reached just when there is one more line after kMaxMeasuredRows rows, so a table of
        // exactly that many is accepted.
        if (rows == kMaxMeasuredRows)
            throw MeasuredSpectrumError{name + " line " + std::to_string(lineNumber) + ": more than " +
                                        std::to_string(kMaxMeasuredRows) +
                                        " rows, far more than a measured spectrum has"};
        unquoted.clear();
        std::vector<std::string_view> cells = cellsOf(line, separator, unquoted);
        // Cells are taken by the header's positions. Equal counts keep those positions in range
        // and catch a row shifted by a missing or extra separator.
        if (cells.size() != names.size())
            throw MeasuredSpectrumError{name + " line " + std::to_string(lineNumber) + ": " +
                                        std::to_string(cells.size()) + " cells for the " +
                                        std::to_string(names.size()) + " columns of the header"};
        // Builds the place from the current line and the header's name. Value cells call it for a
        // refusal alone, which spares the strings for those that pass.
        auto where = [&](std::size_t column) { return columnPlace(name, lineNumber, names[column]); };
        double wavelength;
        if (columns.keyedByBand()) {
            // A band's row may come in any order: the set says where it lies.
            wavelength = centreOfNamedBand(*options.bands, cells[*columns.band], placeText(where(*columns.band)));
        } else {
            std::string_view wavelengthCell = cells[*columns.wavelength];
            // Unlike a value, a wavelength may not be absent: the row would have no place on the
            // axis.
            if (isSkipped(wavelengthCell) || !parseNumber(wavelengthCell, wavelength) ||
                !std::isfinite(wavelength))
                throw MeasuredSpectrumError{placeText(where(*columns.wavelength)) + ": " +
                                            quotedInput(wavelengthCell) + " is not a wavelength"};
            // Written as a negated "greater", so that a repeated wavelength is refused as well as
            // a falling one.
            if (!(wavelength > previous))
                throw MeasuredSpectrumError{placeText(where(*columns.wavelength)) + ": " +
                                            wavelengthText(wavelength) +
                                            " nm does not follow the line before (wavelengths must "
                                            "strictly increase)"};
            previous = wavelength;
        }
        // An absent column gives NaN, the same as an empty cell, so the code below treats the two
        // alike.
        auto value = [&](const std::optional<std::size_t>& column, const CellCheck& check) {
            return column ? cellValue(cells[*column], [&] { return where(*column); }, check) : kNaN;
        };
        double r = value(columns.reflectance, valueCheck), sr = value(columns.sigmaR, sigmaCheck);
        double t = value(columns.transmittance, valueCheck), st = value(columns.sigmaT, sigmaCheck);
        double fwhm = columns.fwhm ? widthValue(cells[*columns.fwhm], placeText(where(*columns.fwhm))) : kNaN;
        read.push_back({lineNumber, wavelength, fwhm, r, t, sr, st});
    }
    // addPoint and resample need rising wavelengths, and rows keyed by band may come in any order.
    // Being stable, the sort leaves rows with the same centre in file order. Rows keyed by
    // wavelength are already sorted.
    if (columns.keyedByBand())
        std::stable_sort(read.begin(), read.end(),
                         [](const ReadRow& a, const ReadRow& b) { return a.wavelength < b.wavelength; });
    ColumnPoints pointsR, pointsT;
    MeasuredRows measured;
    for (ReadRow& row : read) {
        // Points drop unusable values and most of what lies off the grid; `measured` below keeps
        // each row, and setMeasuredBands sorts out what to use.
        addPoint(pointsR, row.wavelength, row.r, row.sr, columns.sigmaR.has_value());
        addPoint(pointsT, row.wavelength, row.t, row.st, columns.sigmaT.has_value());
        // A value without its sigma is not used, as on the grid.
        if (columns.sigmaR && std::isnan(row.sr)) row.r = kNaN;
        if (columns.sigmaT && std::isnan(row.st)) row.t = kNaN;
        measured.add(row.line, row.wavelength, row.fwhm, row.r, row.t, row.sr, row.st);
    }
    MeasuredSpectrum spectrum;
    spectrum.source = name;
    describeMeasured(pointsR, pointsT, spectrum);
    resample(pointsR, columns.sigmaR.has_value(), spectrum.reflectance);
    resample(pointsT, columns.sigmaT.has_value(), spectrum.transmittance);
    // Tells that the column exists, not that it holds a usable value: a column of empty cells is
    // present with a series of NaN.
    spectrum.reflectance.present = columns.reflectance.has_value();
    spectrum.transmittance.present = columns.transmittance.has_value();
    // Comes last, when the source, the measured range and the grid series are already filled in.
    setMeasuredBands(spectrum, measured, options, name);
    return spectrum;
}

MeasuredSpectrum readMeasuredSpectrum(const std::string& path, const SpectrumReadOptions& options) {
    std::ifstream stream(path);
    std::error_code ignored;
    // On some systems a directory opens as a stream and fails at the first read, so it is tested
    // for separately. The error_code form keeps that test from throwing.
    if (!stream.is_open() || std::filesystem::is_directory(path, ignored))
        throw MeasuredSpectrumError{path + ": the file could not be opened: " + unopenableReason(path), true};
    return parseMeasuredSpectrum(stream, path, options);
}

// The counterpart of parseMeasuredSpectrum for data in memory: the same checks and the same path
// to grid and bands, with messages that name an array and an index in place of a line and a
// column.
MeasuredSpectrum spectrumFromArrays(const SpectrumArrays& arrays, const std::string& name,
                                    const SpectrumReadOptions& options) {
    const std::size_t n = arrays.wavelength.size();
    struct Given {
        std::span<const double> values;
        const char* label;
    };
    // The order matters: the loop over the quantities takes values from given[q] and their sigmas
    // from given[q + 2].
    const Given given[] = {{arrays.reflectance, "reflectance"},
                           {arrays.transmittance, "transmittance"},
                           {arrays.sigmaReflectance, "sigma_reflectance"},
                           {arrays.sigmaTransmittance, "sigma_transmittance"}};
    // An empty array means "not given"; any other must have one entry per wavelength, as all are
    // read with the same index.
    for (const Given& g : given)
        if (!g.values.empty() && g.values.size() != n)
            throw MeasuredSpectrumError{name + ": " + g.label + " has " +
                                        std::to_string(g.values.size()) + " values for " +
                                        std::to_string(n) + " wavelengths"};
    if (arrays.reflectance.empty() && arrays.transmittance.empty())
        throw MeasuredSpectrumError{name + ": neither reflectance nor transmittance given"};
    if (!arrays.sigmaReflectance.empty() && arrays.reflectance.empty())
        throw MeasuredSpectrumError{name + ": sigma_reflectance without reflectance"};
    if (!arrays.sigmaTransmittance.empty() && arrays.transmittance.empty())
        throw MeasuredSpectrumError{name + ": sigma_transmittance without transmittance"};
    // Arrays are not sorted here, so they have to come in strictly rising order for addPoint and
    // resample. Infinite and NaN wavelengths are refused before the comparison.
    for (std::size_t k = 0; k < n; ++k) {
        double w = arrays.wavelength[k];
        if (!std::isfinite(w))
            throw MeasuredSpectrumError{name + ": wavelength[" + std::to_string(k) +
                                        "] is not a finite number"};
        if (k > 0 && !(w > arrays.wavelength[k - 1]))
            throw MeasuredSpectrumError{name + ": wavelength[" + std::to_string(k) +
                                        "] does not follow the one before (wavelengths must "
                                        "strictly increase)"};
    }
    if (!arrays.fwhm.empty() && arrays.fwhm.size() != n)
        throw MeasuredSpectrumError{name + ": fwhm has " + std::to_string(arrays.fwhm.size()) + " values for " +
                                    std::to_string(n) + " wavelengths"};
    // Index 0 is reflectance and 1 transmittance, as in `given` and rowValues.
    ColumnPoints points[2];
    MeasuredRows rows;
    rows.wavelength.assign(arrays.wavelength.begin(), arrays.wavelength.end());
    rows.line.assign(n, 0);
    rows.fwhm.assign(n, kNaN);
    for (std::size_t k = 0; k < arrays.fwhm.size(); ++k)
        rows.fwhm[k] = widthOf(arrays.fwhm[k], name + ": fwhm[" + std::to_string(k) + "]", generalText(arrays.fwhm[k]));
    // The row columns for each quantity: first the value, then its sigma.
    std::vector<double>* rowValues[2][2] = {{&rows.reflectance, &rows.sigmaR}, {&rows.transmittance, &rows.sigmaT}};
    const CellCheck valueCheck{options, false}, sigmaCheck{options, true};
    for (int q = 0; q < 2; ++q) {
        const Given& v = given[q];
        const Given& s = given[q + 2];
        // Filled even for a quantity that is not given, so that each column of `rows` has n
        // entries before setMeasuredBands reads them together.
        rowValues[q][0]->assign(n, kNaN);
        rowValues[q][1]->assign(n, kNaN);
        if (v.values.empty()) continue;
        for (std::size_t k = 0; k < n; ++k) {
            // Gives a function that builds the place, for example "reflectance[3]", when it is
            // called. checkedValue calls it for a refusal alone, so good values cost no strings.
            auto at = [&](const Given& g) {
                return [&] { return ErrorPlace{name, 0, std::string(g.label) + "[" + std::to_string(k) + "]"}; };
            };
            auto text = [&](const Given& g) { return [&] { return std::to_string(g.values[k]); }; };
            double value = checkedValue(v.values[k], at(v), valueCheck, text(v));
            double sigma = s.values.empty() ? kNaN : checkedValue(s.values[k], at(s), sigmaCheck, text(s));
            addPoint(points[q], arrays.wavelength[k], value, sigma, !s.values.empty());
            // A value without its sigma is not used, as on the grid.
            (*rowValues[q][0])[k] = !s.values.empty() && std::isnan(sigma) ? kNaN : value;
            (*rowValues[q][1])[k] = sigma;
        }
    }
    MeasuredSpectrum spectrum;
    spectrum.source = name;
    describeMeasured(points[0], points[1], spectrum);
    resample(points[0], !arrays.sigmaReflectance.empty(), spectrum.reflectance);
    resample(points[1], !arrays.sigmaTransmittance.empty(), spectrum.transmittance);
    spectrum.reflectance.present = !arrays.reflectance.empty();
    spectrum.transmittance.present = !arrays.transmittance.empty();
    setMeasuredBands(spectrum, rows, options, name);
    return spectrum;
}

// The roles of the cells of a wide table.
namespace {
// One code per cell of the header. kRowIgnored cells are passed over, while kCarried ones are
// handed on as text with the row.
constexpr int kCarried = 0, kRowReflectance = 1, kRowTransmittance = 2, kRowIgnored = 3;
// Indexed by quantity: 0 for reflectance, 1 for transmittance.
constexpr const char* kRowPrefixes[2] = {"R_", "T_"};

// "R_400" -> 400 for prefix "R_"; nullopt when the name is not of that form.
std::optional<double> wavelengthAfter(std::string_view name, std::string_view prefix) {
    // A bare "R_" has nothing behind the prefix and is no spectral column. The prefix matches in
    // either case, so "r_400" works too.
    if (name.size() <= prefix.size() || lowerCase(name.substr(0, prefix.size())) != lowerCase(prefix))
        return std::nullopt;
    double value;
    // "R_red" has no number behind the prefix, so it is treated as an ordinary column and not as
    // an error.
    if (!parseNumber(name.substr(prefix.size()), value) || !std::isfinite(value)) return std::nullopt;
    return value;
}
}  // namespace

// Settles everything the rows share from the header: the role of each cell, the spectral columns,
// their order by wavelength and the band set. parseRow relies on all of these, so a header without
// any spectral column is refused here.
SpectrumRowsReader::SpectrumRowsReader(std::istream& stream, std::string name,
                                       SpectrumReadOptions options)
    : lines_(stream, kMaxSpectrumLineLength), name_(std::move(name)), options_(std::move(options)) {
    std::string header;
    if (!nextLine(header)) throw MeasuredSpectrumError{name_ + ": empty, no header line"};
    dropByteOrderMark(header);
    separator_ = separatorOf(header);
    std::deque<std::string> unquoted;
    const BandSet* named = options_.bands.get();
    // Kept per quantity, so the T_ columns may start again at the lowest wavelength: R_400, R_500,
    // T_400, T_500 is in order.
    double last[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (std::string_view cell : cellsOf(header, separator_, unquoted)) {
        // Without this test such a column would be carried along as if it were a label of the row.
        if (lowerCase(cell.substr(0, 5)) == "rinf_") {
            roles_.push_back(kRowIgnored);
            continue;
        }
        bool spectral = false;
        for (int q = 0; q < 2 && !spectral; ++q) {
            std::string_view prefix = kRowPrefixes[q];
            if (named) {
                // R_<band> of the set's bands, in any order.
                if (cell.size() <= prefix.size() || lowerCase(cell.substr(0, prefix.size())) != lowerCase(prefix))
                    continue;
                std::size_t b = named->find(std::string(cell.substr(prefix.size())));
                // find gives the set's size for an unknown name. The column is then not spectral
                // and is carried as text.
                if (b == named->size()) continue;
                spectral_.push_back({q, b, named->bands[b].centerNm});
            } else {
                auto w = wavelengthAfter(cell, prefix);
                if (!w) continue;
                if (!(*w > last[q]))
                    throw MeasuredSpectrumError{name_ + " line " + std::to_string(lineNumber_) + ": column " +
                                                quotedInput(cell) + " does not follow the " + kRowPrefixes[q] +
                                                " column before it (wavelengths must strictly increase)"};
                last[q] = *w;
                // The band index is a placeholder here, as the set can be made just when all
                // wavelengths are known. It is filled in at the end of the constructor.
                spectral_.push_back({q, 0, *w});
            }
            // Each cell adds exactly one role, so roles_ has the header's length. Spectral roles
            // and spectral_ grow together, which lets parseRow pair them by counting.
            roles_.push_back(q == 0 ? kRowReflectance : kRowTransmittance);
            spectral = true;
        }
        if (!spectral) {
            carriedNames_.emplace_back(cell);
            roles_.push_back(kCarried);
        }
    }
    if (spectral_.empty())
        throw MeasuredSpectrumError{name_ + " line " + std::to_string(lineNumber_) +
                                    (named ? ": no R_<band> or T_<band> column of a band of " + named->source
                                           : std::string(": no R_<nm> or T_<nm> columns"))};
    for (const SpectralColumn& column : spectral_) present_[column.quantity] = true;
    // Holds positions in spectral_, sorted by wavelength, while spectral_ itself stays in column
    // order. parseRow reads cells in the one order and adds points in the other.
    byWavelength_.resize(spectral_.size());
    for (std::size_t k = 0; k < spectral_.size(); ++k) byWavelength_[k] = k;
    std::stable_sort(byWavelength_.begin(), byWavelength_.end(),
                     [&](std::size_t a, std::size_t b) { return spectral_[a].nm < spectral_[b].nm; });
    if (named) {
        // A given set already has its bands, and the columns got their indices above, so nothing
        // is left to build.
        bands_ = options_.bands;
        return;
    }
    // One band set for every row: the columns' wavelengths, R_ and T_ together.
    std::vector<double> nm;
    // In sorted order equal wavelengths are neighbours, so comparing with the last one is enough:
    // R_400, R_410 and T_400 give 400 and 410.
    for (std::size_t k : byWavelength_)
        if (nm.empty() || spectral_[k].nm != nm.back()) nm.push_back(spectral_[k].nm);
    try {
        BandSet set;
        // One width for all columns makes each a Gaussian band, named by the shortest text of its
        // centre. Without a width the columns are point samples.
        if (options_.fwhm > 0) {
            std::vector<BandCentre> centres;
            for (double w : nm) centres.push_back({shortestText(w), w, options_.fwhm});
            set = gaussianBandSet(centres, name_);
        } else {
            // Just the wavelengths on the grid become point bands. Those outside can still serve
            // as neighbours for interpolation.
            std::vector<double> inside;
            for (double w : nm)
                if (w >= kFirstWavelength && w <= wavelengthOf(kSampleCount - 1)) inside.push_back(w);
            // With no wavelength on the grid an empty set is made directly, and pointBandSet is
            // not called.
            set = inside.empty() ? BandSet{{}, BandShape::PointSamples, name_, {}} : pointBandSet(inside, name_);
        }
        bands_ = std::make_shared<const BandSet>(std::move(set));
    } catch (const BandSetError& error) {
        // Callers of the reader handle MeasuredSpectrumError, so a refused band set is passed on
        // as one, with the table's name in front.
        throw MeasuredSpectrumError{name_ + ": " + error.what()};
    }
    // Looks the band up by the text of its wavelength. A column that got no band, such as one off
    // the grid, is left with bands_->size(), which parseRow tests for.
    for (SpectralColumn& column : spectral_) column.band = bands_->find(shortestText(column.nm));
}

// Shares the line counter with the messages. Blank lines advance it, but they make no row and so
// leave rowNumber_ alone.
bool SpectrumRowsReader::nextLine(std::string& line) {
    return nextNonBlankLine(lines_, line, lineNumber_, name_);
}

// Reads one data line by the header's roles. Values go straight into the band series as cells are
// read, while the grid series waits until the whole line is in. It throws at the first bad cell.
SpectrumRow SpectrumRowsReader::parseRow(const std::string& line) {
    std::deque<std::string> unquoted;
    std::vector<std::string_view> cells = cellsOf(line, separator_, unquoted);
    if (cells.size() != roles_.size())
        throw MeasuredSpectrumError{name_ + " line " + std::to_string(lineNumber_) + ": " +
                                    std::to_string(cells.size()) + " cells for the " +
                                    std::to_string(roles_.size()) + " columns of the header"};
    SpectrumRow row;
    // Counted after the check of the cell count, so a throw may come before or after the
    // increment; readChunk evens that out.
    row.row = ++rowNumber_;
    MeasuredSpectrum& spectrum = row.spectrum;
    // The rows point to one band set and do not copy it.
    spectrum.bands = bands_;
    BandSeries* series[2] = {&spectrum.bandReflectance, &spectrum.bandTransmittance};
    for (BandSeries* s : series) {
        // NaN first, so a band without a column in this table has no value. The sigmas stay NaN,
        // as a wide table has no columns for them.
        s->value.assign(bands_->size(), kNaN);
        s->sigma.assign(bands_->size(), kNaN);
    }
    std::vector<double> values(spectral_.size());
    const CellCheck check{options_, false};
    // k runs over all cells and c over the spectral ones. For the roles carried, R, R the second R
    // cell is k = 2 and c = 1.
    for (std::size_t k = 0, c = 0; k < cells.size(); ++k) {
        if (roles_[k] == kCarried) row.carried.emplace_back(cells[k]);
        if (roles_[k] != kRowReflectance && roles_[k] != kRowTransmittance) continue;
        const SpectralColumn& column = spectral_[c];
        int q = column.quantity;
        auto place = [&] {
            return ErrorPlace{name_, lineNumber_,
                             kRowPrefixes[q] + (options_.bands ? options_.bands->bands[column.band].name
                                                               : generalText(column.nm))};
        };
        values[c] = cellValue(cells[k], place, check);
        // The test leaves out columns that have no band. Their value is still kept in `values` for
        // the grid series.
        if (column.band < bands_->size()) series[q]->value[column.band] = values[c];
        ++c;
    }
    ColumnPoints points[2];
    // Needs all cells read, since columns may stand in any order while addPoint wants rising
    // wavelengths. R and T alternate here, but each goes to its own points.
    for (std::size_t c : byWavelength_)
        addPoint(points[spectral_[c].quantity], spectral_[c].nm, values[c], kNaN, false);
    spectrum.source = name_ + " row " + std::to_string(row.row);
    resample(points[0], false, spectrum.reflectance);
    resample(points[1], false, spectrum.transmittance);
    spectrum.reflectance.present = present_[0];
    spectrum.transmittance.present = present_[1];
    // Called once the band values are in, as it judges the row by how many it has.
    requireEnoughPointSamples(spectrum, name_ + " line " + std::to_string(lineNumber_), options_);
    return row;
}

// Fills `rows` with up to `count` rows; for a count above 0, an empty result means the table has
// ended. A row that cannot be parsed becomes an entry with its refusal text. nextLine stands
// outside the try, so a read error or an overlong line still ends the reading with an exception.
void SpectrumRowsReader::readChunk(std::size_t count, std::vector<SpectrumRow>& rows) {
    rows.clear();
    std::string line;
    // The size is tested first, so no line is read and lost once the chunk is full.
    while (rows.size() < count && nextLine(line)) {
        const std::size_t rowNumber = rowNumber_;
        try {
            rows.push_back(parseRow(line));
        } catch (const MeasuredSpectrumError& error) {
            SpectrumRow refused;
            // Counts the refused row once, wherever parseRow stopped. After row 4, a wrong cell
            // count leaves rowNumber_ at 4 and a bad value leaves it at 5; both end as row 5.
            refused.row = rowNumber_ = rowNumber + 1;
            refused.spectrum.source = name_ + " row " + std::to_string(refused.row);
            // The carried cells as the line has them, where it has them all.
            std::deque<std::string> unquoted;
            std::vector<std::string_view> cells = cellsOf(line, separator_, unquoted);
            // With a different number of cells there is no telling which column each belongs to,
            // so nothing is carried. Otherwise the labels let the caller still identify the
            // refused row.
            for (std::size_t k = 0; k < cells.size() && cells.size() == roles_.size(); ++k)
                if (roles_[k] == kCarried) refused.carried.emplace_back(cells[k]);
            refused.refusal = error.what();
            rows.push_back(std::move(refused));
        }
    }
}

}  // namespace foliara
