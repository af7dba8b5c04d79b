/*
 * Builds a BandSet from a shipped sensor's name or from a text file in one of three layouts.
 * parseBandSetFile reads the first line that is not blank and picks the parser from it: the two
 * table parsers go on through Lines, a row at a time, while the ENVI parser takes the rest of the
 * stream in one piece. Each parser checks and collects plain numbers in nanometres, then has a
 * builder from the band set model make the result inside built(), which puts the file's name on
 * the builder's errors. Cells are views into the line they were cut from, so that line must
 * outlive them.
 */
#include "data/band_set_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "data/bounded_line.h"
#include "data/tables/shipped_sensors.h"
#include "text/number_text.h"
#include "text/quoted_input.h"
#include "text/trimmed_text.h"

namespace foliara {
namespace {

// No response table has more rows (1 nm over 300..2600 nm has 2301) nor a
// header more bands, and no ENVI header is longer.
constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;
constexpr std::size_t kMaxRows = 1'000'000;
// After its first line an ENVI header is read whole, so this bound of 16,777,216 bytes does the
// work of the line and row limits.
constexpr std::size_t kMaxHeaderBytes = std::size_t{16} << 20;

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 have where char is signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The blanks around a cell of this reader's lines.
constexpr std::string_view kLineBlanks = " \t\r\n";

// Keeps empty cells, so "a,,b" gives three and an empty line gives one; callers rely on this to
// compare cell counts and to read cells[0] unchecked.
std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> cells;
    for (std::size_t start = 0;;) {
        std::size_t end = line.find(separator, start);
        // For the last cell end is npos and end - start is huge; substr cuts the length to what is
        // left.
        cells.push_back(trimmed(line.substr(start, end - start), kLineBlanks));
        if (end == std::string_view::npos) return cells;
        start = end + 1;
    }
}

// Commas win over semicolons and semicolons over tabs, wherever they stand: "a;b,c" is cut at the
// comma. A header with none of them counts as a single comma-separated cell.
char separatorOf(std::string_view header) {
    for (char c : {',', ';', '\t'})
        if (header.find(c) != std::string_view::npos) return c;
    return ',';
}

// Leaves fileError false, so the error is a refusal of what the file says. Failures to open or
// read, and overlong lines and ENVI headers, pass true instead.
BandSetFileError contentError(const std::string& where, const std::string& what) {
    return BandSetFileError(where + ": " + what);
}

// Skips blank lines but counts them, so that where() gives the line number an editor shows. It
// keeps a reference to the name, which must outlive it.
class Lines {
public:
    Lines(std::istream& stream, const std::string& name) : lines_(stream, kMaxLineLength), name_(name) {}
    // The next line that is not blank; false at the end.
    bool next(std::string& line) {
        for (;;) {
            BoundedLineReader::Result read = lines_.next(line);
            if (read == BoundedLineReader::Result::End) break;
            ++number_;
            if (read == BoundedLineReader::Result::TooLong)
                throw BandSetFileError{name_ + ": " + tooLongLineReason(number_, lines_.maxLength()), true};
            // The line goes back untrimmed: in a tab-separated row a leading or trailing tab marks
            // an empty cell that split must still count.
            if (!trimmed(line, kLineBlanks).empty()) return true;
        }
        // End also comes when reading breaks off, and bad() tells that apart from a real end;
        // otherwise a truncated read would pass for a complete table.
        if (lines_.stream().bad()) throw BandSetFileError{name_ + ": the file could not be read", true};
        return false;
    }
    std::string where() const { return name_ + " line " + std::to_string(number_); }
    std::size_t number() const { return number_; }

private:
    BoundedLineReader lines_;
    const std::string& name_;
    std::size_t number_ = 0;
};

double numberIn(std::string_view cell, const std::string& where) {
    double value = 0;
    // Infinities and NaN are refused along with text that does not parse, so later comparisons,
    // such as the one for increasing wavelengths, can rely on ordinary numbers.
    if (!parseNumber(cell, value) || !std::isfinite(value))
        throw contentError(where, quotedInput(cell) + " is not a number");
    return value;
}

// Runs a builder and rethrows its BandSetError as a BandSetFileError that names the file, the one
// type callers of this reader are promised.
BandSet built(const std::string& name, auto build) {
    try {
        return build();
    } catch (const BandSetError& error) {
        throw contentError(name, error.what());
    }
}

BandSet parseResponseTable(Lines& lines, const std::vector<std::string_view>& header, char separator,
                           const std::string& name) {
    // The first cell is the wavelength column, so band b has its numbers in cells[b + 1]. The
    // names are copied into strings because the band set is built from them.
    std::vector<std::string> bands(header.begin() + 1, header.end());
    if (bands.empty()) throw contentError(lines.where(), "no band column after the wavelength");
    for (const std::string& band : bands)
        if (band.empty()) throw contentError(lines.where(), "a band column has no name");
    std::vector<double> wavelengths;
    // One vector a band, each as long as wavelengths: a row adds one value to every one of them.
    std::vector<std::vector<double>> responses(bands.size());
    for (std::string line; lines.next(line);) {
        // Tested before the row is stored, so exactly 1,000,000 rows pass and the next one is
        // refused. Blank lines do not count.
        if (wavelengths.size() == kMaxRows)
            throw contentError(lines.where(), "more than " + std::to_string(kMaxRows) + " rows");
        std::vector<std::string_view> cells = split(line, separator);
        if (cells.size() != header.size())
            throw contentError(lines.where(), std::to_string(cells.size()) + " cells where the header has " +
                                                  std::to_string(header.size()));
        double nm = numberIn(cells[0], lines.where() + ", column " + std::string(header[0]));
        // A wavelength equal to the one before is refused too: after 500, another 500 fails and
        // 500.5 passes.
        if (!wavelengths.empty() && !(nm > wavelengths.back()))
            throw contentError(lines.where(), "the wavelength " + quotedInput(cells[0]) +
                                                  " does not follow the row before (wavelengths must increase)");
        wavelengths.push_back(nm);
        for (std::size_t b = 0; b < bands.size(); ++b)
            responses[b].push_back(numberIn(cells[b + 1], lines.where() + ", column " + bands[b]));
    }
    if (wavelengths.size() < 2) throw contentError(name, "a response table needs at least two rows");
    return built(name, [&] { return tabulatedBandSet(wavelengths, bands, responses, name); });
}

BandSet parseCentreTable(Lines& lines, const std::vector<std::string_view>& header, char separator,
                         const std::string& name) {
    std::optional<std::size_t> band, centre, fwhm;
    // Finds the three columns by name, so their order is free and others are ignored. Where a name
    // occurs twice the later column counts.
    for (std::size_t k = 0; k < header.size(); ++k) {
        std::string cell = lowerCase(header[k]);
        if (cell == "band") band = k;
        if (cell == "center_nm" || cell == "centre_nm") centre = k;
        if (cell == "fwhm_nm") fwhm = k;
    }
    if (!band || !centre || !fwhm)
        throw contentError(lines.where(), "the header needs the columns band, center_nm and fwhm_nm");
    std::vector<BandCentre> centres;
    for (std::string line; lines.next(line);) {
        if (centres.size() == kMaxRows)
            throw contentError(lines.where(), "more than " + std::to_string(kMaxRows) + " rows");
        std::vector<std::string_view> cells = split(line, separator);
        if (cells.size() != header.size())
            throw contentError(lines.where(), std::to_string(cells.size()) + " cells where the header has " +
                                                  std::to_string(header.size()));
        // Other columns may be left empty, but a band needs its name, and numberIn checks the two
        // numbers.
        if (cells[*band].empty()) throw contentError(lines.where() + ", column band", "no band name");
        centres.push_back({std::string(cells[*band]), numberIn(cells[*centre], lines.where() + ", column center_nm"),
                           numberIn(cells[*fwhm], lines.where() + ", column fwhm_nm")});
    }
    if (centres.empty()) throw contentError(name, "no band");
    return built(name, [&] { return gaussianBandSet(centres, name); });
}

// An ENVI header's fields: lower-case key -> value (inside the braces for
// a list), with the line its key stands on.
struct EnviField {
    std::string value;
    std::size_t line;
};

// The value may span several lines, since the line ends around a number are trimmed with its
// blanks. Errors name the line of the key, not that of the number.
std::vector<double> enviNumbers(const EnviField& field, const std::string& name, const std::string& key) {
    std::vector<double> numbers;
    for (std::string_view cell : split(field.value, ','))
        numbers.push_back(numberIn(cell, name + " line " + std::to_string(field.line) + ", " + key));
    return numbers;
}

// The header after its first line "ENVI".
BandSet parseEnviHeader(std::istream& stream, const std::string& name) {
    std::string text;
    for (char c; stream.get(c);) {
        // Exactly kMaxHeaderBytes are accepted; one more byte throws before it is stored.
        if (text.size() == kMaxHeaderBytes)
            throw BandSetFileError{name + ": longer than " + std::to_string(kMaxHeaderBytes) + " bytes", true};
        text += c;
    }
    if (stream.bad()) throw BandSetFileError{name + ": the file could not be read", true};
    std::vector<std::pair<std::string, EnviField>> fields;
    std::size_t line = 2;
    // Walks the text a line at a time, with `at` at the start of a line. Lines without "=" are
    // passed over, and a list in braces moves the walk on to the line after its closing brace.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view row(text.data() + at, end - at);
        std::size_t equals = row.find('=');
        // Kept apart because `line` moves on over a list, while messages should point at the key.
        std::size_t keyLine = line;
        if (equals != std::string_view::npos) {
            std::string key = lowerCase(trimmed(row.substr(0, equals), kLineBlanks));
            std::string_view value = trimmed(row.substr(equals + 1), kLineBlanks);
            if (value.starts_with('{')) {
                // The brace's position within the row, turned into one within the whole text, so
                // that the search for "}" can run past the end of this line.
                std::size_t open = at + equals + 1 + row.substr(equals + 1).find('{');
                std::size_t close = text.find('}', open);
                if (close == std::string::npos)
                    throw contentError(name + " line " + std::to_string(keyLine), "the list of " + key + " has no closing }");
                line += static_cast<std::size_t>(std::count(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(close), '\n'));
                fields.push_back({key, {text.substr(open + 1, close - open - 1), keyLine}});
                // Whatever follows the closing brace on its line is skipped.
                end = text.find('\n', close);
                if (end == std::string::npos) end = text.size();
            } else {
                fields.push_back({key, {std::string(value), keyLine}});
            }
        }
        at = end + 1;
        ++line;
    }
    // Returns the first field of that key, so a repeated key has no effect. The pointers stay
    // valid because nothing is added to fields after this.
    auto field = [&](std::string_view key) -> const EnviField* {
        for (const auto& [k, f] : fields)
            if (k == key) return &f;
        return nullptr;
    };
    const EnviField* wavelength = field("wavelength");
    if (!wavelength) throw contentError(name, "the ENVI header has no wavelength list");
    std::vector<double> centres = enviNumbers(*wavelength, name, "wavelength");
    std::vector<double> widths;
    if (const EnviField* fwhm = field("fwhm")) {
        widths = enviNumbers(*fwhm, name, "fwhm");
        // Widths are matched to wavelengths by position, so the counts must agree before widths[b]
        // is read below.
        if (widths.size() != centres.size())
            throw contentError(name + " line " + std::to_string(fwhm->line),
                               std::to_string(widths.size()) + " fwhm values for " +
                                   std::to_string(centres.size()) + " wavelengths");
    }
    double toNm = 1;
    if (const EnviField* units = field("wavelength units")) {
        std::string unit = lowerCase(units->value);
        if (unit == "micrometers" || unit == "micrometer" || unit == "microns" || unit == "um") toNm = 1000;
        else if (unit == "nanometers" || unit == "nanometer" || unit == "nm") toNm = 1;
        else
            throw contentError(name + " line " + std::to_string(units->line),
                               "wavelength units " + quotedInput(units->value) +
                                   " (Micrometers or Nanometers)");
    } else if (std::all_of(centres.begin(), centres.end(), [](double nm) { return nm < 100; })) {
        // No units are given and no wavelength reaches 100, so they are taken as micrometres: 0.55
        // becomes 550 nm. A single value of 100 or more makes the whole list nanometres.
        toNm = 1000;
    }
    for (double& c : centres) c *= toNm;
    // The widths share the wavelengths' unit, so a width of 0.01 beside 0.55 becomes 10 nm.
    for (double& w : widths) w *= toNm;
    return built(name, [&] {
        // widths is empty only when the header has no fwhm field, and the bands are then point
        // samples.
        if (widths.empty()) return pointBandSet(centres, name);
        std::vector<BandCentre> bands;
        for (std::size_t b = 0; b < centres.size(); ++b)
            bands.push_back({std::to_string(b + 1), centres[b], widths[b]});
        return gaussianBandSet(bands, name);
    });
}

}  // namespace

BandSet parseBandSetFile(std::istream& stream, const std::string& name) {
    Lines lines(stream, name);
    std::string header;
    if (!lines.next(header)) throw contentError(name, "empty, no header line");
    // A UTF-8 byte order mark would otherwise stick to the first cell, and neither "ENVI" nor
    // "wavelength_nm" would be recognized.
    if (header.starts_with("\xEF\xBB\xBF")) header.erase(0, 3);
    // The parser gets the stream rather than lines: the line reader takes its lines straight from
    // this stream with getline, so reading resumes just after the "ENVI" line.
    if (lowerCase(trimmed(header, kLineBlanks)) == "envi") return parseEnviHeader(stream, name);
    char separator = separatorOf(header);
    // These views point into header, so it must stay unchanged while a parser runs; the parsers
    // read their rows into a string of their own.
    std::vector<std::string_view> cells = split(header, separator);
    std::string first = lowerCase(cells[0]);
    // The first cell decides before the search for fwhm_nm, so a table that starts with a
    // wavelength column is a response table whatever its other columns are called.
    if (first == "wavelength_nm" || first == "wavelength" || first == "nm")
        return parseResponseTable(lines, cells, separator, name);
    if (std::any_of(cells.begin(), cells.end(), [](std::string_view c) { return lowerCase(c) == "fwhm_nm"; }))
        return parseCentreTable(lines, cells, separator, name);
    throw contentError(lines.where(), "neither a response table (wavelength_nm, then a column a band) "
                                      "nor a table of band centres (band, center_nm, fwhm_nm) nor an ENVI header");
}

BandSet readBandSet(const std::string& sensorOrPath) {
    // A shipped sensor's name wins over a file of the same name; a path that findShippedSensor
    // does not match, such as one with a folder in front, reaches the file.
    if (const ShippedSensor* sensor = findShippedSensor(sensorOrPath)) return shippedBandSet(*sensor);
    std::ifstream file(sensorOrPath, std::ios::binary);
    if (!file)
        throw BandSetFileError{quotedInput(sensorOrPath) + " is neither a shipped sensor (" + shippedSensorList() +
                                   ") nor a file that can be opened",
                               true};
    return parseBandSetFile(file, sensorOrPath);
}

}  // namespace foliara
