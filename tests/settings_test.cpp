// The settings layer: a record of options becomes the settings of a fit or
// a calibration, or a typed refusal that the command line words; and every
// option of the table is one the command line declares.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/option_words.h"
#include "data/coefficient_spectra.h"
#include "settings/calibration_settings_from.h"
#include "settings/fit_settings_from.h"
#include "settings/option_values.h"
#include "settings/refusal_text.h"

namespace foliara {
namespace {

using cli::commandLineWords;

// The distance from the table's start is the parameter's position, which also indexes the free and
// bounds arrays of FitSettings. The result is not checked, so the name has to be one the table
// holds.
std::size_t indexOf(std::string_view field) {
    return static_cast<std::size_t>(findParameter(field) - kParameterTable.data());
}

// An option can arrive as the text of a command line or as typed values, and both forms must lead
// to equal settings. The two records also differ in spelling: blanks after some commas,
// chlorophyllcontent in lower case, and tr against RT.
TEST(Settings, FitOptionsAsTextsAndAsValuesGiveTheSameSettings) {
    OptionRecord texts;
    texts.set(Option::Free, std::string("chlorophyllContent, waterContent,leafThickness"));
    texts.set(Option::Fix, std::vector<std::string>{"leafThickness=2.5"});
    texts.set(Option::Use, std::string("tr"));
    texts.set(Option::Exclude, std::string("1340:1460, 1790:1960"));
    OptionRecord values;
    values.set(Option::Free, std::vector<std::string>{"chlorophyllcontent", "waterContent", "leafThickness"});
    values.set(Option::Fix, std::vector<NamedNumber>{{"leafThickness", 2.5}});
    values.set(Option::Use, std::string("RT"));
    values.set(Option::Exclude, std::vector<WavelengthWindow>{{1340, 1460}, {1790, 1960}});
    const FitSettings settings = fitSettingsFrom(texts);
    EXPECT_EQ(settings, fitSettingsFrom(values));
    // Three parameters are freed and leafThickness is then fixed, which leaves 2.
    EXPECT_EQ(settings.freeCount(), 2u);
    EXPECT_TRUE(settings.free[indexOf("chlorophyllContent")]);
    EXPECT_FALSE(settings.free[indexOf("leafThickness")]);  // fixed after the free list
    EXPECT_EQ(settings.values.leafThickness, 2.5);
    EXPECT_EQ(settings.use, FitQuantities::Both);
    EXPECT_EQ(settings.exclude.size(), 2u);
}

// Values come in layers: the FitStart supplies the cell diameter of 55, and a Fix option replaces
// it with 60.
TEST(Settings, TheCoefficientSetsDiameterHoldsUnlessFixedAndNoRangeCheckWidensTheBounds) {
    FitStart start;
    start.cellDiameter = 55;
    OptionRecord none;
    EXPECT_EQ(fitSettingsFrom(none, start).values.cellDiameter, 55);
    OptionRecord fixed;
    fixed.set(Option::Fix, std::vector<std::string>{"cellDiameter=60"});
    fixed.set(Option::NoRangeCheck, true);
    const FitSettings settings = fitSettingsFrom(fixed, start);
    EXPECT_EQ(settings.values.cellDiameter, 60);
    // No Bounds option was given, so it is NoRangeCheck alone that moves the bounds out to the
    // physical domains.
    EXPECT_EQ(settings.bounds, physicalDomains());
}

// The entries of Bounds are worked through from left to right, and a later one overrides what an
// earlier one set. A word such as physical or valid sets the bounds of all parameters, NAME=LO:HI
// those of one.
TEST(Settings, BoundsApplyInOrderPhysicalValidOrOneParameterAtATime) {
    OptionRecord options;
    // Blanks around the equals sign and the colon are accepted, and inf leaves the upper side
    // open.
    options.set(Option::Bounds, std::vector<std::string>{"physical", "chlorophyllContent=10:1200", "waterContent = 5 : inf"});
    const FitSettings settings = fitSettingsFrom(options);
    EXPECT_EQ(settings.bounds[indexOf("chlorophyllContent")], (ParameterBounds{10, 1200}));
    EXPECT_EQ(settings.bounds[indexOf("waterContent")].lower, 5);
    EXPECT_TRUE(std::isinf(settings.bounds[indexOf("waterContent")].upper));
    // No entry of its own follows physical for this parameter, so it keeps the domain that the
    // word gave it.
    EXPECT_EQ(settings.bounds[indexOf("leafThickness")], physicalDomain(indexOf("leafThickness")));
    // With valid in last place, the 1:3 given just before it is overwritten, and the result equals
    // the plain valid ranges.
    options.set(Option::Bounds, std::vector<std::string>{"leafThickness=1:3", "valid"});
    EXPECT_EQ(fitSettingsFrom(options).bounds, validRanges());
}

TEST(Settings, ReversedBoundsOrBoundsOutsideTheDomainNameTheOptionAndTheFix) {
    // Both texts are well-formed NAME=LO:HI entries, so the refusal is about the numbers. It
    // arrives as a FitSettingsError, which fitRefusal words, and not as the OptionError that a
    // malformed entry such as leafThickness=1:x raises.
    for (const auto& [spec, message] : std::vector<std::pair<std::string, std::string>>{
             {"leafThickness=5:2", "--bounds: the bounds of leafThickness, 5 to 2, are reversed: give the lower first"},
             {"chlorophyllContent=-5:100", "--bounds: the bounds of chlorophyllContent, -5 to 100, leave the model's "
                                          "domain, 0 and above: give bounds within it"}}) {
        OptionRecord options;
        options.set(Option::Bounds, std::vector<std::string>{spec});
        try {
            fitSettingsFrom(options);
            // Unlike FAIL, this does not leave the test, so the next text is still tried after one
            // was wrongly accepted.
            ADD_FAILURE() << spec << " accepted";
        } catch (const FitSettingsError& e) {
            EXPECT_EQ(fitRefusal(e, commandLineWords()), message);
        }
    }
}

// One record feeds two readers: calibrationSettingsFrom takes what steers the calibration, and
// contentsOptionsFrom takes Content and Percent, which say how the table of contents is read.
TEST(Settings, CalibrationOptionsBecomeItsSettingsAndTheContentsTablesReading) {
    OptionRecord options;
    options.set(Option::Spectra, std::string("water,protein"));
    options.set(Option::Smoothness, std::string("0.01"));
    // Whole-number options are held as long long. The text "3" for the same option is refused as a
    // value of the wrong kind, as the WrongKind case below shows.
    options.set(Option::Folds, 3LL);
    options.set(Option::Use, std::string("t"));
    options.set(Option::LeafFree, std::vector<std::string>{"leafThickness"});
    options.set(Option::CellDiameter, 45.0);
    options.set(Option::FixDiameter, true);
    options.set(Option::NoFloor, true);
    options.set(Option::Threads, 2LL);
    // The part before the equals sign is a parameter, matched without regard to case, and the part
    // after it is the table's column header. An empty header takes the parameter out of the
    // table's columns.
    options.set(Option::Content, std::vector<std::string>{"waterContent=ewt", "nitrogencontent="});
    options.set(Option::Percent, true);
    options.set(Option::PriorWeight, 0.5);
    const CalibrationSettings settings = calibrationSettingsFrom(options);
    // The array does not follow the order in which the refusal of an unknown spectrum lists the
    // names. Water and protein take the last two places here, although water comes second in that
    // message.
    EXPECT_EQ(settings.freeSpectra, (std::array<bool, kSpectrumCount>{false, false, false, true, true}));
    EXPECT_EQ(settings.smoothness, 0.01);
    EXPECT_EQ(settings.folds, 3);
    EXPECT_EQ(settings.use, FitQuantities::Transmittance);
    // Freeing leafThickness sets the second of the four structure entries and leaves the other
    // three held.
    EXPECT_EQ(settings.leafFree, (std::array<bool, 4>{false, true, false, false}));
    EXPECT_EQ(settings.start.cellDiameter, 45);
    // FixDiameter and NoFloor are worded as negatives while the settings are positive, so true in
    // the record becomes false here.
    EXPECT_FALSE(settings.diameterFree);
    EXPECT_FALSE(settings.floorAtZero);
    EXPECT_EQ(settings.threads, 2);
    // No option in this record speaks of the held entries, so this pins the default.
    EXPECT_EQ(settings.held, statedEntryMask());
    EXPECT_EQ(settings.priorWeight, 0.5);

    const ContentsTableOptions table = contentsOptionsFrom(options, "--percent");
    EXPECT_TRUE(table.read.percent);
    // Looks up the header stored for a parameter. The word none stands for a parameter without any
    // entry, which keeps that case apart from an entry whose header is empty.
    const auto column = [&](std::string_view field) -> std::string {
        for (const auto& [name, header] : table.columns)
            if (name == field) return header;
        return "none";
    };
    EXPECT_EQ(column("waterContent"), "ewt");
    EXPECT_EQ(column("nitrogenContent"), "none");  // an empty column: estimated per leaf
    // No Content entry names chlorophyllContent, so its default header must survive. The
    // comparison relies on this parameter being the first of the default columns.
    EXPECT_EQ(column("chlorophyllContent"), ContentsTableOptions().columns.front().second);
}

// A single option with a value that must be refused, and the message expected for it. The text is
// compared as a whole, so a change of wording in the settings layer has to be repeated here.
struct RefusalCase {
    const char* name;
    Option option;
    OptionValue value;
    const char* commandLine;  // the whole message
};

class SettingsRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(SettingsRefusal, NamesTheOptionWhatItWasGivenAndWhy) {
    const RefusalCase& c = GetParam();
    OptionRecord options;
    options.set(c.option, c.value);
    try {
        // Threads and Scale have readers of their own, which run for each case. They throw when
        // the case is about their option and let the other cases pass on to the code below.
        threadsFrom(options);
        scaleFrom(options);
        // The commands field is a set of bits. An option that the fit takes is tried through the
        // fit settings, even if the calibration takes it as well; the others go through the two
        // calibration readers.
        if (kOptionTable[optionIndex(c.option)].commands & kFitOption) {
            fitSettingsFrom(options);
        } else {
            calibrationSettingsFrom(options);
            contentsOptionsFrom(options, "--percent");
        }
        FAIL() << "accepted";
    } catch (const OptionError& e) {
        // The exception carries the option itself. Its flag, such as --fix, is put in only when
        // commandLineWords turns it into text.
        EXPECT_EQ(e.option, c.option);
        EXPECT_EQ(optionRefusal(e, commandLineWords()), c.commandLine);
    }
}

// Typed values are refused like texts and are shown in the message as a user would write them: the
// number 1.5 for SurfaceReflectance reads "1.5". PriorWeightNaN has its own case because a NaN
// compares false with everything, so a test for less than zero alone would let it through.
// FixNotANumber holds that 2,5 is refused whole instead of being read as 2 up to the comma.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsRefusal, testing::Values(
    RefusalCase{"UnknownFree", Option::Free, std::string("chlorophyll,water"),
                "--free chlorophyll,water: unknown parameter \"chlorophyll\" (did you mean chlorophyllContent?)"},
    RefusalCase{"FixWithoutValue", Option::Fix, std::vector<std::string>{"leafThickness"},
                "--fix leafThickness: expected NAME=VALUE"},
    RefusalCase{"FixNotANumber", Option::Fix, std::vector<std::string>{"leafThickness=2,5"},
                "--fix leafThickness=2,5: \"2,5\" is not a number"},
    RefusalCase{"Use", Option::Use, std::string("RTT"), "--use RTT: R, T or RT"},
    RefusalCase{"WindowReversed", Option::Exclude, std::string("1460:1340"),
                "--exclude 1460:1340: \"1460:1340\" ends before it starts"},
    RefusalCase{"NotAWindow", Option::Exclude, std::string("1340-1460"),
                "--exclude 1340-1460: \"1340-1460\" is not a window FIRST:LAST in nm"},
    RefusalCase{"Spectrum", Option::Spectra, std::string("water,wax"),
                "--spectra water,wax: unknown spectrum \"wax\" (one of pigment, water, albino, ligcell, protein)"},
    RefusalCase{"Smoothness", Option::Smoothness, std::string("-1"), "--smoothness -1: auto or a number, 0 or more"},
    RefusalCase{"Folds", Option::Folds, 1LL, "--folds 1: 2 or more folds"},
    RefusalCase{"LeafFree", Option::LeafFree, std::string("waterContent"),
                "--leaf-free waterContent: \"waterContent\" is not a leaf's structure (airSpaceDeterminant, "
                "leafThickness, albinoAbsorption, baselineAbsorption)"},
    RefusalCase{"Diameter", Option::CellDiameter, 0.0, "--cell-diameter 0: a positive number of micrometres"},
    RefusalCase{"Threads", Option::Threads, -2LL, "--threads -2: 1 or more (0: all cores)"},
    RefusalCase{"PriorWeight", Option::PriorWeight, -1.0,
                "--prior-weight -1: a number, 0 or more (1: the prior as learned, 0: none)"},
    RefusalCase{"PriorWeightNaN", Option::PriorWeight, std::nan(""),
                "--prior-weight nan: a number, 0 or more (1: the prior as learned, 0: none)"},
    RefusalCase{"Scale", Option::Scale, 0.0,
                "--scale 0: a positive number, what the stored values are divided by (10000 for reflectance "
                "stored as 0 to 10000)"},
    RefusalCase{"Content", Option::Content, std::vector<std::string>{"waterContent"},
                "--content waterContent: expected PARAMETER=COLUMN"},
    RefusalCase{"WrongKind", Option::Folds, std::string("3"), "--folds: a value of the wrong kind"},
    RefusalCase{"BoundsWord", Option::Bounds, std::vector<std::string>{"wide"},
                "--bounds wide: \"wide\" is not physical, valid or NAME=LO:HI (LO and HI numbers, HI may be inf)"},
    RefusalCase{"BoundsNumber", Option::Bounds, std::vector<std::string>{"leafThickness=1:x"},
                "--bounds leafThickness=1:x: \"leafThickness=1:x\" is not physical, valid or NAME=LO:HI (LO and HI "
                "numbers, HI may be inf)"},
    RefusalCase{"SurfaceWord", Option::SurfaceReflectance, std::string("shiny"),
                "--surface-reflectance shiny: \"shiny\" is neither free nor a reflectance from 0 to 1 (0: none)"},
    RefusalCase{"SurfaceNegative", Option::SurfaceReflectance, std::string("-0.02"),
                "--surface-reflectance -0.02: \"-0.02\" is neither free nor a reflectance from 0 to 1 (0: none)"},
    RefusalCase{"SurfaceAboveOne", Option::SurfaceReflectance, 1.5,
                "--surface-reflectance 1.5: \"1.5\" is neither free nor a reflectance from 0 to 1 (0: none)"},
    RefusalCase{"PriorWord", Option::Prior, std::string("learned"),
                "--prior learned: \"learned\" is neither none nor set (none: no prior on the structure; set: the "
                "coefficient set's, where it carries one)"}),
    [](const auto& test) { return std::string(test.param.name); });

// One combination of the coefficient set's own choice of bounds and the user's Bounds option, with
// the outcome expected.
struct SetBoundsCase {
    const char* name;
    bool setPhysical;     // the coefficient set's fits are sought within the physical domain
    const char* bounds;   // Bounds, nullptr: not given
    bool physical;        // the settings' bounds are the physical domain (else the valid ranges)
};
void PrintTo(const SetBoundsCase& c, std::ostream* os) { *os << c.name; }

class SetBounds : public testing::TestWithParam<SetBoundsCase> {};

// A set's bounds are the default, and Bounds says otherwise.
TEST_P(SetBounds, AreTheDefaultUnlessBoundsSaysOtherwise) {
    const SetBoundsCase& c = GetParam();
    SetCalibration calibration;
    calibration.physicalBounds = c.setPhysical;
    OptionRecord options;
    // With nullptr the option is left out of the record altogether, which is what makes the set's
    // choice apply.
    if (c.bounds) options.set(Option::Bounds, std::vector<std::string>{c.bounds});
    // fitStartOf carries the calibration's physicalBounds over into the FitStart, and
    // fitSettingsFrom then lets a Bounds option override it.
    EXPECT_EQ(fitSettingsFrom(options, fitStartOf(calibration)).bounds, c.physical ? physicalDomains() : validRanges());
}

// Both kinds of set appear once without Bounds and once with the opposite word. A result that
// ignored either the set or the option would therefore fail at least one case.
INSTANTIATE_TEST_SUITE_P(Cases, SetBounds, testing::Values(
    SetBoundsCase{"PhysicalSet", true, nullptr, true},
    SetBoundsCase{"PhysicalSet_Valid", true, "valid", false},
    SetBoundsCase{"ValidSet", false, nullptr, false},
    SetBoundsCase{"ValidSet_Physical", false, "physical", true}),
    [](const auto& test) { return std::string(test.param.name); });

// One combination of what the user asks and what the coefficient set carries. A prior is used when
// the set has one and the user did not say none.
struct PriorCase {
    const char* name;
    const char* given;  // nullptr: Prior not given
    bool setHasOne;     // the coefficient set carries a prior
    bool used;
};
void PrintTo(const PriorCase& c, std::ostream* os) { *os << c.name; }

class PriorSetting : public testing::TestWithParam<PriorCase> {};

// The set's prior is the default, and none switches it off; a set without
// one gives none whatever is asked.
TEST_P(PriorSetting, IsTheSetsUnlessNone) {
    const PriorCase& c = GetParam();
    FitStart start;
    // The mean and covariance below are filled in for all cases, so the present flag alone decides
    // whether the set counts as having a prior.
    start.prior.present = c.setHasOne;
    start.prior.mean = {-3, 2, 1, 0.001};
    // A 4 by 4 matrix written row by row, one row per entry of the mean. It is diagonal, with
    // variances 0.1, 0.2, 0.3 and 1e-6.
    start.prior.covariance = {0.1, 0, 0, 0, 0, 0.2, 0, 0, 0, 0, 0.3, 0, 0, 0, 0, 1e-6};
    OptionRecord options;
    if (c.given) options.set(Option::Prior, std::string(c.given));
    const FitSettings settings = fitSettingsFrom(options, start);
    EXPECT_EQ(settings.prior.present, c.used);
    // The numbers are compared only when the prior is in use; what an absent prior holds is left
    // open.
    if (c.used) {
        EXPECT_EQ(settings.prior, start.prior);
    }
}

// Blanks around the word are ignored, as SetSpaced_SetWithOne shows. Asking for set where the
// coefficient set has no prior is not refused: Set_SetWithout expects settings without one.
INSTANTIATE_TEST_SUITE_P(Cases, PriorSetting, testing::Values(
    PriorCase{"NotGiven_SetWithOne", nullptr, true, true},
    PriorCase{"NotGiven_SetWithout", nullptr, false, false},
    PriorCase{"Set_SetWithOne", "set", true, true},
    PriorCase{"SetSpaced_SetWithOne", " set ", true, true},
    PriorCase{"Set_SetWithout", "set", false, false},
    PriorCase{"None_SetWithOne", "none", true, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Settings, TheFitEnginesRefusalsAreWordedWithEachCommandsNames) {
    OptionRecord options;
    // 0.5 lies below the valid range of 1 to 10, and without NoRangeCheck the fit refuses it.
    options.set(Option::Fix, std::vector<std::string>{"leafThickness=0.5"});
    try {
        fitSettingsFrom(options);
        FAIL() << "accepted";
    } catch (const FitSettingsError& e) {
        // The same exception is worded twice. It names no flag itself, so the table of words
        // passed in decides whether the user reads --fix or --set, while the reason stays the
        // same.
        EXPECT_EQ(fitRefusal(e, commandLineWords()),
                  "--fix leafThickness=0.5: outside its valid range 1 to 10 (--no-range-check accepts it)");
        EXPECT_EQ(fitRefusal(e, cli::plotWords()),
                  "--set leafThickness=0.5: outside its valid range 1 to 10 (--no-range-check accepts it)");
    }
}

// Every option of the table that a command takes is declared by that
// command of foliara-cli, under the flag of the command line's table.
TEST(Settings, EveryOptionOfTheTableIsOneTheCommandLineDeclares) {
    // The two calls below only declare the subcommands on this app. No command line is parsed, so
    // the test needs no input files.
    CLI::App app;
    cli::addFitCommand(app);
    cli::addCalibrateCommand(app);
    for (const OptionInfo& info : kOptionTable) {
        const std::string flag(cli::kCommandLineFlags[optionIndex(info.option)]);
        // A flag entry may list several spellings separated by commas, and the lookup uses the
        // last one: "-x,--long" gives "--long". Without a comma rfind returns npos, adding 1 wraps
        // round to 0, and the whole entry is kept.
        const std::string name = flag.substr(flag.rfind(',') + 1);
        // Two separate tests and no else, because one option may belong to both commands and must
        // then be declared by both.
        if (info.commands & kFitOption) {
            // The variant that does not throw returns a null pointer for an undeclared option, so
            // a gap is reported by command and flag and the loop goes on to the remaining options.
            EXPECT_NE(app.get_subcommand("fit")->get_option_no_throw(name), nullptr) << "fit " << name;
        }
        if (info.commands & kCalibrateOption) {
            EXPECT_NE(app.get_subcommand("calibrate")->get_option_no_throw(name), nullptr) << "calibrate " << name;
        }
    }
}

}  // namespace
}  // namespace foliara
