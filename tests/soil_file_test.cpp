// A soil spectrum from a file or arrays: what a good table gives on the grid
// (linear interpolation between its wavelengths, exact at its own), and the
// refusals of a table that is no soil spectrum, each naming where it is bad.

#include "data/soil_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using foliara::MeasuredSpectrumError;
using foliara::SampleArray;
using foliara::testing_support::TempDir;
using foliara::testing_support::writeFile;

std::size_t sampleOf(int nm) { return static_cast<std::size_t>((nm - 400) / 5); }

// A table "wavelength,reflectance" of rows first, first + step, ... up to last,
// each row's value given by value(nm); override(nm) replaces a row's text.
std::string table(double first, double step, double last, const std::function<double(double)>& value,
                  const std::function<std::string(double)>& override = nullptr) {
    std::ostringstream text;
    text.precision(17);
    text << "wavelength,reflectance\n";
    for (double nm = first; nm <= last + 1e-9; nm += step) {
        std::string row = override ? override(nm) : "";
        if (row.empty()) {
            std::ostringstream cells;
            cells.precision(17);
            cells << nm << "," << value(nm);
            row = cells.str();
        }
        text << row << "\n";
    }
    return text.str();
}

double flat(double) { return 0.2; }

std::function<std::string(double)> rowAt(double at, std::string row) {
    return [=](double nm) { return std::abs(nm - at) < 1e-9 ? row : std::string(); };
}

TEST(SoilFile, IsInterpolatedLinearlyOntoTheGrid) {
    TempDir dir;
    // Rows every 10 nm alternating 0.2 and 0.3: the grid's samples on a row
    // take it, those halfway between take the mean.
    const std::string zigzag = dir.file("zigzag.csv");
    writeFile(zigzag, table(400, 10, 2500, [](double nm) { return std::fmod(nm, 20) == 0 ? 0.2 : 0.3; }));
    const SampleArray soil = foliara::readSoilSpectrum(zigzag);
    for (int nm : {400, 410, 1200, 2490, 2500})
        EXPECT_DOUBLE_EQ(soil[sampleOf(nm)], nm % 20 == 0 ? 0.2 : 0.3) << nm << " nm";
    for (int nm : {405, 1205, 2495}) EXPECT_DOUBLE_EQ(soil[sampleOf(nm)], 0.25) << nm << " nm";

    // A line through rows every 7 nm from 393 nm, semicolon-separated, with
    // a column to ignore: rows beyond 400 and 2500 nm give the ends.
    std::ostringstream text;
    text << "nm;comment;R\n";
    for (int nm = 393; nm <= 2510; nm += 7) text << nm << ";x;" << nm * 1e-4 << "\n";
    const std::string line = dir.file("line.txt");
    writeFile(line, text.str());
    const SampleArray sloped = foliara::readSoilSpectrum(line);
    for (std::size_t i = 0; i < sloped.size(); ++i)
        EXPECT_NEAR(sloped[i], (400 + 5 * static_cast<double>(i)) * 1e-4, 1e-15) << "sample " << i;
}

struct BadSoil {
    const char* name;
    std::string content;               // empty: no file at all
    std::vector<std::string> said;     // in the message
    std::string notSaid = "";          // and not in it
};

TEST(SoilFile, RefusesATableThatIsNoSoilSpectrumSayingWhere) {
    const BadSoil cases[] = {
        {"percentages", table(400, 10, 2500, [](double) { return 12.5; }),
         {"soil.csv line 2, column reflectance", "\"12.5\"", "no reflectance (a fraction from 0 to 1)",
          "look like percentages"}},
        {"a value far above any percentage", table(400, 10, 2500, flat, rowAt(500, "500,250")),
         {"line 12", "\"250\"", "no reflectance"}, "percentages"},
        {"a value far below 0", table(400, 10, 2500, flat, rowAt(430, "430,-0.2")),
         {"line 5, column reflectance", "\"-0.2\"", "no reflectance"}, "percentages"},
        {"a value just above 1", table(400, 10, 2500, flat, rowAt(1450, "1450,1.02")),
         {"soil.csv: at 1450 nm, 1.02 is no reflectance"}},
        {"a value just below 0", table(400, 10, 2500, flat, rowAt(800, "800,-0.01")),
         {"soil.csv: at 800 nm, -0.01 is no reflectance"}},
        {"too few wavelengths", table(400, 150, 2500, flat),
         {"soil.csv: 15 wavelengths with a reflectance inside 400 to 2500 nm", "at least 20"}},
        {"one wavelength", "wavelength,reflectance\n1000,0.2\n", {"1 wavelength with"}},
        {"short of 2500 nm", table(400, 10, 2400, flat),
         {"reaches from 400 nm to 2400 nm", "2400 nm to 2500 nm is missing"}},
        {"short of 400 nm", table(450, 10, 2500, flat), {"400 nm to 450 nm is missing"}},
        {"short at both ends", table(420, 10, 2450, flat),
         {"400 nm to 420 nm and 2450 nm to 2500 nm is missing"}},
        {"wavelengths not increasing", table(400, 10, 2500, flat, rowAt(1000, "990,0.2")),
         {"soil.csv line 62", "990 nm does not follow", "strictly increase"}},
        {"no reflectance column", "wavelength,transmittance\n400,0.1\n2500,0.1\n", {"no reflectance column"}},
        {"a cell that is no number", table(400, 10, 2500, flat, rowAt(600, "600,dark")),
         {"line 22", "\"dark\" is not a number"}},
        {"no rows", "wavelength,reflectance\n", {"no data"}},
        {"no file", "", {"soil.csv", "could not be opened"}},
    };
    for (const BadSoil& c : cases) {
        TempDir dir;
        const std::string path = dir.file("soil.csv");
        if (!c.content.empty()) writeFile(path, c.content);
        try {
            foliara::readSoilSpectrum(path);
            ADD_FAILURE() << c.name << ": read";
        } catch (const MeasuredSpectrumError& e) {
            const std::string message = e.what();
            for (const std::string& part : c.said)
                EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
            if (!c.notSaid.empty()) {
                EXPECT_EQ(message.find(c.notSaid), std::string::npos) << c.name << ": " << message;
            }
            EXPECT_EQ(message.find(dir.path().string()), 0u) << c.name << ": names the file first: " << message;
        }
    }
}

TEST(SoilFile, ArraysAreReadAsAFileIs) {
    std::vector<double> nm, r;
    for (int w = 400; w <= 2500; w += 50) nm.push_back(w), r.push_back(0.1 + 1e-5 * w);
    const SampleArray soil = foliara::soilFromArrays(nm, r, "soil=");
    EXPECT_NEAR(soil[sampleOf(425)], 0.1 + 1e-5 * 425, 1e-15);
    r[3] = 1.5;
    try {
        foliara::soilFromArrays(nm, r, "soil=");
        ADD_FAILURE() << "read";
    } catch (const MeasuredSpectrumError& e) {
        EXPECT_NE(std::string(e.what()).find("soil=: reflectance[3]: \"1.5"), std::string::npos) << e.what();
    }
}

// A public soil spectrum of 1 nm steps, tab-separated among six others, its
// header named as the reader names columns: every grid sample is its row.
TEST(SoilFile, ReadsAPublicSoilSpectrum) {
    const std::filesystem::path source = FOLIARA_SHARED_DIR "/soil/soil-spectra.tsv";
    if (!std::filesystem::exists(source)) GTEST_SKIP() << "no public soil spectra beside the repository";
    std::ifstream in(source);
    std::string header, line, rows;
    std::getline(in, header);
    std::vector<double> third;
    while (std::getline(in, line)) {
        rows += line + "\n";
        std::istringstream cells(line);
        double nm, v;
        cells >> nm >> v >> v >> v;
        if (static_cast<int>(nm) % 5 == 0) third.push_back(v);
    }
    TempDir dir;
    const std::string path = dir.file("soils.tsv");
    writeFile(path, "wavelength\tsoil_01\tsoil_02\treflectance\tsoil_04\tsoil_05\tsoil_06\tsoil_07\n" + rows);
    const SampleArray soil = foliara::readSoilSpectrum(path);
    ASSERT_EQ(third.size(), soil.size());
    for (std::size_t i = 0; i < soil.size(); ++i) EXPECT_EQ(soil[i], third[i]) << "sample " << i;
}

}  // namespace
