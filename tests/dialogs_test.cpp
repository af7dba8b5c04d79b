// The dialogs as a user meets them from the main window: Parameters with its
// range checks and result file, Input File with the five coefficient files,
// the About box from the system menu, and the help on F1. Every dialog works
// on copies: what reaches the main window went through OK at every level.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "model/leaf_parameters.h"
#include "platform/menu.h"
#include "res/resources.h"
#include "tests/file_dialog_answers.h"
#include "tests/main_window_fixture.h"
#include "tests/run_process.h"

namespace foliara {
namespace {

using namespace testing_support;
using platform::seams::click;
using testing::ElementsAre;
using testing::HasSubstr;

// The edit field of each parameter, in the order the dialog checks them.
struct Field {
    // The name findParameter knows the parameter by; the range and order cases below use the same
    // names, so a renamed parameter has to change in all these tables.
    const char* field;
    int edit;
};
constexpr Field kFields[] = {
    {"cellDiameter", res::IDC_CELL_DIAMETER.edit},
    {"airSpaceDeterminant", res::IDC_AIR_SPACE.edit},
    {"leafThickness", res::IDC_THICKNESS.edit},
    {"baselineAbsorption", res::IDC_BASELINE.edit},
    {"albinoAbsorption", res::IDC_ALBINO_ABSORPTION.edit},
    {"chlorophyllContent", res::IDC_CHLOROPHYLL.edit},
    {"ligninCelluloseContent", res::IDC_LIGNIN_CELLULOSE.edit},
    {"nitrogenContent", res::IDC_NITROGEN.edit},
    {"waterContent", res::IDC_WATER_CONTENT.edit},
};

// Turns a parameter name into the id of its edit field. An unknown name gives 0, which is the id
// of no field in the table.
int editOf(std::string_view field) {
    // The parameter is a string_view, so the comparison is of characters and not of pointers.
    for (const Field& f : kFields)
        if (f.field == field) return f.edit;
    return 0;
}

// Drives dialogs that are modal: the test hands over a function, opens the dialog, and the
// function works on it while it is open. Control comes back to the test only after the dialog has
// closed, so a function given here has to close the dialog it receives.
class Dialogs : public MainWindowDialogs {
protected:
    void inParameters(std::function<void(CDialog&)> act) { inDialogOf(res::IDC_PARAMETERS, std::move(act)); }
    // Opens the Input File dialog from the Parameters dialog d.
    static void inInputFile(CDialog& d, std::function<void(CDialog&)> act) {
        // The action has to be registered before the click, because the click runs the nested
        // dialog and returns only once that has closed.
        platform::seams::whenModal(std::move(act));
        click(*d.GetDlgItem(res::IDC_INPUT_FILES));
    }
    static void type(CDialog& d, int edit, const std::string& text) {
        // Replaces the whole content of the field, so the value shown before does not have to be
        // deleted first.
        d.GetDlgItem(edit)->SetWindowText(text);
    }
};

// A control is found by its id: two controls of one dialog with one id
// would answer for each other (a new box with a parameter's id ticks that
// parameter).
TEST(DialogTemplates, NoTwoControlsOfADialogShareAnId) {
    for (const platform::DialogTemplate* dialog : {&res::kAboutDialog, &res::kMainDialog, &res::kParametersDialog,
                                                   &res::kInputFileDialog, &res::kFitDialog, &res::kFitResultsDialog}) {
        // A new set for each dialog: the same id may appear in two dialogs, since a control is
        // looked up within its own.
        std::set<int> seen;
        for (const platform::ControlTemplate& control : dialog->controls)
            if (control.id > 0) {
                // insert reports false in second when the id was already there. Ids of zero or
                // below are passed over, so controls without an id of their own may share one.
                EXPECT_TRUE(seen.insert(control.id).second) << dialog->caption << ": id " << control.id;
            }
    }
}

TEST_F(Dialogs, ParametersShowsTheWindowsValuesInShortestNotation) {
    // Texts are gathered while the dialog is open and compared after it has closed, so the closing
    // click happens whatever they contain.
    std::vector<std::string> shown;
    int focus = 0;
    inParameters([&](CDialog& d) {
        using namespace res;
        // The order here is the order of the expected list: two buttons, nine labels, nine edit
        // fields, then the button that carries the result path as its caption and the Input File
        // button. The dialog's own caption is added last, which makes 23 texts.
        for (int id : {IDOK, IDCANCEL, IDC_CELL_DIAMETER.label, IDC_AIR_SPACE.label,
                       IDC_THICKNESS.label, IDC_BASELINE.label, IDC_ALBINO_ABSORPTION.label,
                       IDC_CHLOROPHYLL.label, IDC_WATER_CONTENT.label, IDC_LIGNIN_CELLULOSE.label,
                       IDC_NITROGEN.label, IDC_CELL_DIAMETER.edit, IDC_AIR_SPACE.edit,
                       IDC_THICKNESS.edit, IDC_BASELINE.edit, IDC_ALBINO_ABSORPTION.edit,
                       IDC_CHLOROPHYLL.edit, IDC_WATER_CONTENT.edit, IDC_LIGNIN_CELLULOSE.edit,
                       IDC_NITROGEN.edit, IDC_RESULT_FILE, IDC_INPUT_FILES})
            shown.push_back(d.GetDlgItem(id)->GetWindowText());
        shown.push_back(d.GetWindowText());
        focus = platform::seams::focusedControlId(d);
        click(*d.GetDlgItem(IDCANCEL));
    });
    EXPECT_THAT(shown,
                ElementsAre("OK", "Cancel", "Average leaf cell diameter",
                            "Intercellular air space determinant", "Leaf thickness ",
                            "Linear (baseline) absorption", "Albino leaf (visible) absorption",
                            "Leaf chlorophyll content (mg.m-2)", "Leaf water content (g.m-2) ",
                            "Lignin / cellulose content (g.m-2)", "Nitrogen content (g.m-2)",
                            "40", "0.045", "1.6", "0.0005", "2", "200", "100", "40", "1",
                            "foliara.out", "Input File", "Parameters"));
    EXPECT_EQ(focus, IDOK);
}

TEST_F(Dialogs, ParametersInFrenchKeepsItsCaptionAndOk) {
    // Switches the main window to French first; the dialog opened afterwards takes the language
    // from it. The texts are compared exactly, down to the blank at the end of the water label.
    press(res::IDC_LANGUAGE);
    std::vector<std::string> shown;
    inParameters([&](CDialog& d) {
        for (int id : {IDOK, IDCANCEL, res::IDC_INPUT_FILES, res::IDC_CELL_DIAMETER.label,
                       res::IDC_THICKNESS.label, res::IDC_WATER_CONTENT.label})
            shown.push_back(d.GetDlgItem(id)->GetWindowText());
        shown.push_back(d.GetWindowText());
        click(*d.GetDlgItem(IDCANCEL));
    });
    EXPECT_THAT(shown, ElementsAre("OK", "Canceler", "Fichier d'entre", "Diam\u00e8tre moyen des cellules",
                                   "\u00c9paiseur de la feuille", "Quantit\u00e9 d'eau (g.m-2) ",
                                   "Parameters"));
}

// Each parameter's range as its message writes it, and values on and just
// beyond each end.
struct RangeCase {
    const char* field;
    // The limits are kept as text because they are typed into the field as they stand; the test of
    // accepted values converts them with std::stod.
    const char* low;
    const char* high;
    // Close enough to the limit that a check on a rounded value would let it pass: 0.00999 with
    // two decimals reads 0.01, the lower limit of airSpaceDeterminant.
    const char* belowLow;
    const char* aboveHigh;
    const char* message;
};
constexpr RangeCase kRanges[] = {
    {"cellDiameter", "20", "100", "19.999", "100.001", "Please enter a number between 20 and 100."},
    {"airSpaceDeterminant", "0.01", "0.1", "0.00999", "0.10001", "Please enter a number between 0.01 and 0.1."},
    {"leafThickness", "1", "10", "0.999", "10.001", "Please enter a number between 1 and 10."},
    {"baselineAbsorption", "0.0004", "0.01", "0.00039", "0.0101", "Please enter a number between 0.0004 and 0.01."},
    {"albinoAbsorption", "0", "10", "-0.001", "10.001", "Please enter a number between 0 and 10."},
    {"chlorophyllContent", "0", "600", "-0.001", "600.001", "Please enter a number between 0 and 600."},
    {"ligninCelluloseContent", "10", "80", "9.999", "80.001", "Please enter a number between 10 and 80."},
    {"nitrogenContent", "0", "2", "-0.001", "2.001", "Please enter a number between 0 and 2."},
    {"waterContent", "0", "500", "-0.001", "500.001", "Please enter a number between 0 and 500."},
};

// Opens a fresh dialog for each of the 18 limits. Accepted values stay in the window, so later
// rows run with the upper limits of the earlier ones: airSpaceDeterminant is tried while
// cellDiameter is 100.
TEST_F(Dialogs, EachEndOfEachRangeIsAccepted) {
    for (const RangeCase& r : kRanges)
        for (const char* end : {r.low, r.high}) {
            INT_PTR closed = 0;
            inParameters([&](CDialog& d) {
                type(d, editOf(r.field), end);
                click(*d.GetDlgItem(IDOK));
                // Has to be read inside the function, while the dialog object still exists. OK
                // hides the dialog when it accepts the values, while a refusal leaves it visible
                // and closed at 0.
                closed = !d.IsWindowVisible();
            });
            const ParameterInfo& info = *findParameter(r.field);
            EXPECT_TRUE(closed) << r.field << " = " << end;
            // Exact equality is right here: the dialog and std::stod convert the same text, so
            // both arrive at the same double.
            EXPECT_EQ(window.parameters.*info.member, std::stod(end)) << r.field;
        }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Dialogs, JustBeyondEachEndIsRefusedWithTheRangeInItsMessage) {
    for (const RangeCase& r : kRanges)
        for (const char* beyond : {r.belowLow, r.aboveHigh}) {
            // Messages add up over the whole test, so they are emptied before each attempt to
            // compare only its own.
            messages.clear();
            int focus = 0;
            std::string selected;
            inParameters([&](CDialog& d) {
                type(d, editOf(r.field), beyond);
                click(*d.GetDlgItem(IDOK));
                // A refusal keeps the dialog open, moves the focus to the wrong field and selects
                // its whole text, so the user's next key replaces it. Both are read before Cancel
                // closes the dialog.
                focus = platform::seams::focusedControlId(d);
                selected = platform::seams::selectedText(*d.GetDlgItem(editOf(r.field)));
                click(*d.GetDlgItem(IDCANCEL));
            });
            EXPECT_THAT(messages, ElementsAre(r.message)) << r.field << " = " << beyond;
            EXPECT_EQ(focus, editOf(r.field)) << r.field;
            EXPECT_EQ(selected, beyond) << r.field;
        }
    // After all 18 refusals the window still has its starting value, as each dialog ended with
    // Cancel.
    EXPECT_EQ(window.parameters.cellDiameter, 40);
}

// Two wrong fields: the first message, then the second once the first is
// corrected, then the dialog closes.
struct OrderCase {
    const char* name;
    const char* first;
    const char* second;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FieldOrder : public Dialogs, public testing::WithParamInterface<OrderCase> {};

TEST_P(FieldOrder, TheEarlierFieldsMessageComesFirst) {
    const OrderCase& c = GetParam();
    std::vector<std::string> seen;
    inParameters([&](CDialog& d) {
        // The two errors are of different kinds, so the messages tell which field was checked: -5
        // is a number out of range and gives the range message, while abc is no number at all.
        type(d, editOf(c.first), "-5");
        type(d, editOf(c.second), "abc");
        click(*d.GetDlgItem(IDOK));
        seen.push_back(std::to_string(platform::seams::focusedControlId(d)));
        // Correcting only the first field lets the next OK get as far as the second one, whose
        // error was there from the beginning but not reported.
        type(d, editOf(c.first), "1");
        click(*d.GetDlgItem(IDOK));
        seen.push_back(std::to_string(platform::seams::focusedControlId(d)));
        type(d, editOf(c.second), "5");
        click(*d.GetDlgItem(IDOK));
    });
    // An ASSERT, because the lines below index the messages; with fewer than two they would read
    // past the end.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_THAT(messages[0], HasSubstr("between"));
    EXPECT_EQ(messages[1], "Please enter a number.");
    EXPECT_THAT(seen, ElementsAre(std::to_string(editOf(c.first)), std::to_string(editOf(c.second))));
    EXPECT_EQ(window.parameters.*findParameter(c.second)->member, 5);
}

// A pair fits this test only if -5 is out of range and 1 in range for the first field, and 5 in
// range for the second. For leafThickness, 1 is just the lower limit.
INSTANTIATE_TEST_SUITE_P(Cases, FieldOrder,
                         testing::Values(OrderCase{"NitrogenBeforeWater", "nitrogenContent", "waterContent"},
                                         OrderCase{"ThicknessBeforeChlorophyll", "leafThickness",
                                                   "chlorophyllContent"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Dialogs, CellDiameterTextsAreReadOrRefusedAsTyped) {
    // The second member is the message expected, or nullptr where the text is accepted, and then
    // it must read as 40. Blanks around the number are allowed but not within it, and a comma is
    // no decimal point.
    const std::pair<const char*, const char*> typed[] = {
        {"abc", "Please enter a number."}, {"", "Please enter a number."},
        {"1,5", "Please enter a number."}, {"4 0", "Please enter a number."},
        {"19", "Please enter a number between 20 and 100."}, {" 40 ", nullptr}, {"4e1", nullptr},
    };
    for (const auto& [text, message] : typed) {
        messages.clear();
        // The usual value is 40, the same as the accepted texts give. Starting from 55 makes the
        // outcomes distinct: 40 afterwards means the text was taken, 55 that it was refused.
        window.parameters.cellDiameter = 55;
        inParameters([&, text = text](CDialog& d) {
            type(d, res::IDC_CELL_DIAMETER.edit, text);
            click(*d.GetDlgItem(IDOK));
            // After a refusal the dialog is still open and has to be cancelled; after an accepted
            // text OK has already closed it.
            if (d.IsWindowVisible()) click(*d.GetDlgItem(IDCANCEL));
        });
        if (message) {
            EXPECT_THAT(messages, ElementsAre(message)) << '"' << text << '"';
            EXPECT_EQ(window.parameters.cellDiameter, 55) << '"' << text << '"';
        } else {
            EXPECT_TRUE(messages.empty()) << '"' << text << '"';
            EXPECT_EQ(window.parameters.cellDiameter, 40) << '"' << text << '"';
        }
    }
}

TEST_F(Dialogs, OkTakesTheValuesRewritesThePanelAndStartsNoSimulation) {
    inParameters([&](CDialog& d) {
        type(d, res::IDC_CELL_DIAMETER.edit, "60");
        type(d, res::IDC_WATER_CONTENT.edit, "250.5");
        click(*d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(window.parameters.cellDiameter, 60);
    EXPECT_EQ(window.parameters.waterContent, 250.5);
    // The panel writes one decimal and pads to five characters, as these two values show: 60
    // becomes " 60.0", while 250.5 fills the width by itself.
    EXPECT_EQ(textOf(res::IDC_CELL_DIAMETER.value), " 60.0");
    EXPECT_EQ(textOf(res::IDC_WATER_CONTENT.value), "250.5");
    // A simulation would leave three traces: the result file, a new plot maximum and entries from
    // the progress bar. None may be there after OK alone.
    EXPECT_FALSE(std::filesystem::exists(folder.file("foliara.out")));
    EXPECT_EQ(window.plotMaximum, 1.0);
    EXPECT_TRUE(progress.entries.empty());
}

TEST_F(Dialogs, CancelDiscardsEverythingChangedBelowItAndStillRewritesThePanel) {
    // A value the panel does not show yet: the rewrite after Cancel shows it.
    window.parameters.cellDiameter = 55;
    // The answers are used up in order: the first goes to the result file button, the second to
    // the water button in the nested dialog.
    chooseFiles({"elsewhere.out", "my water.dat"});
    inParameters([&](CDialog& d) {
        type(d, res::IDC_AIR_SPACE.edit, "0.08");
        click(*d.GetDlgItem(res::IDC_RESULT_FILE));
        inInputFile(d, [](CDialog& i) {
            click(*i.GetDlgItem(res::IDC_WATER_FILE));
            // OK here hands the water file up to the Parameters dialog only. The Cancel that
            // follows drops it together with the typed value and the result file.
            click(*i.GetDlgItem(IDOK));
        });
        click(*d.GetDlgItem(IDCANCEL));
    });
    // Shows that both file dialogs were really opened; otherwise the unchanged paths below would
    // prove nothing.
    EXPECT_EQ(fileRequests.size(), 2u);
    EXPECT_EQ(window.parameters.airSpaceDeterminant, 0.045);
    EXPECT_EQ(window.resultPath, "foliara.out");
    EXPECT_EQ(window.coefficientPaths.water, "water.dat");
    EXPECT_TRUE(window.useBuiltinSpectra);
    EXPECT_EQ(textOf(res::IDC_CELL_DIAMETER.value), " 55.0");
    EXPECT_EQ(textOf(res::IDC_RESULT_PATH), "foliara.out");
}

TEST_F(Dialogs, AResultFileTypedWithoutExtensionIsTakenAsTyped) {
    chooseFiles({"leaf result"});
    std::string caption;
    inParameters([&](CDialog& d) {
        click(*d.GetDlgItem(res::IDC_RESULT_FILE));
        // Read before OK: the button shows the chosen path at once, while the main window gets it
        // only when the dialog is confirmed.
        caption = d.GetDlgItem(res::IDC_RESULT_FILE)->GetWindowText();
        click(*d.GetDlgItem(IDOK));
    });
    ASSERT_EQ(fileRequests.size(), 1u);
    const auto& request = fileRequests[0];
    // The request is of the saving kind, and it starts at the current result file.
    EXPECT_FALSE(request.open);
    EXPECT_EQ(request.fileName, "foliara.out");
    EXPECT_EQ(request.flags, 6u);
    std::vector<std::string> filters;
    for (const auto& f : request.filters) filters.push_back(f.description + "|" + f.patterns);
    EXPECT_THAT(filters, ElementsAre("Foliara Output (*.out)|*.out", " Text File (*.txt)|*.txt",
                                     "All Files (*.*)|*.*"));
    EXPECT_EQ(caption, folder.file("leaf result"));
    EXPECT_EQ(window.resultPath, folder.file("leaf result"));
    EXPECT_EQ(textOf(res::IDC_RESULT_PATH), folder.file("leaf result"));

    press(res::IDC_SIMULATION);
    // The simulation has to write to exactly the name that was typed, and the next check makes
    // sure that no second file with .out added appears beside it.
    EXPECT_EQ(lines(readFile(folder.file("leaf result"))).size(), 422u);
    EXPECT_FALSE(std::filesystem::exists(folder.file("leaf result.out")));
}

TEST_F(Dialogs, InputFileShowsTheCurrentNamesInEnglishWhateverTheLanguage) {
    // Unlike the Parameters dialog, which follows the window's language, this one is expected in
    // English even after the switch to French, its Cancel button included.
    press(res::IDC_LANGUAGE);
    window.coefficientPaths.ligcell = "";
    std::vector<std::string> shown;
    inParameters([&](CDialog& d) {
        inInputFile(d, [&](CDialog& i) {
            shown.push_back(i.GetWindowText());
            using namespace res;
            for (int id : {IDC_PIGMENT_FILE, IDC_PIGMENT_NAME, IDC_WATER_FILE, IDC_WATER_NAME,
                           IDC_ALBINO_FILE, IDC_ALBINO_NAME, IDC_LIGCELL_FILE, IDC_LIGCELL_NAME,
                           IDC_PROTEIN_FILE, IDC_PROTEIN_NAME, IDOK, IDCANCEL})
                shown.push_back(i.GetDlgItem(id)->GetWindowText());
            click(*i.GetDlgItem(IDCANCEL));
        });
        click(*d.GetDlgItem(IDCANCEL));
    });
    EXPECT_THAT(shown, ElementsAre("Input File",
                                   "Absorption coefficient of in-vivo chlorophylls and carotenoids", "pigment.dat",
                                   "Water absorption coefficient", "water.dat",
                                   "Albino leaf (trace element) absorption coefficient", "albino.dat",
                                   "Combined absorption coefficient of lignin and cellulose", "",
                                   "Protein absorption coefficient", "protein.dat", "OK", "Cancel"));
}

// Each row's button opens an open-kind dialog at the row's file with its
// filter, and shows the chosen file's full path beneath it.
struct FileRow {
    int button;
    int name;
    // Pointer to the member this row may change; the test uses it to build the paths it expects.
    std::string CoefficientPaths::*path;
    // The default name of the row's file, which the file dialog must offer as its starting point.
    const char* startsAt;
    const char* firstFilter;
};
constexpr FileRow kRows[] = {
    {res::IDC_PIGMENT_FILE, res::IDC_PIGMENT_NAME, &CoefficientPaths::pigment, "pigment.dat",
     "Foliara Pigment file (*.dat)"},
    {res::IDC_WATER_FILE, res::IDC_WATER_NAME, &CoefficientPaths::water, "water.dat",
     "Foliara Water file (*.dat)"},
    {res::IDC_ALBINO_FILE, res::IDC_ALBINO_NAME, &CoefficientPaths::albino, "albino.dat",
     "Foliara Albino file (*.dat)"},
    {res::IDC_LIGCELL_FILE, res::IDC_LIGCELL_NAME, &CoefficientPaths::ligcell, "ligcell.dat",
     "Foliara Ligcell file (*.dat)"},
    {res::IDC_PROTEIN_FILE, res::IDC_PROTEIN_NAME, &CoefficientPaths::protein, "protein.dat",
     "Foliara Protein file (*.dat)"},
};

TEST_F(Dialogs, EachRowChoosesItsOwnFileAndOnlyItsOwn) {
    for (const FileRow& row : kRows) {
        fileRequests.clear();
        // The choice of the row before was confirmed with OK and is still in the window, so the
        // paths and the built-in flag are put back for each row.
        window.coefficientPaths = CoefficientPaths{};
        window.useBuiltinSpectra = TRUE;
        chooseFiles({"chosen.txt"});
        std::string beneath;
        inParameters([&](CDialog& d) {
            inInputFile(d, [&](CDialog& i) {
                click(*i.GetDlgItem(row.button));
                // The label under the button changes as soon as the file is chosen, before either
                // dialog is confirmed.
                beneath = i.GetDlgItem(row.name)->GetWindowText();
                click(*i.GetDlgItem(IDOK));
            });
            click(*d.GetDlgItem(IDOK));
        });
        ASSERT_EQ(fileRequests.size(), 1u) << row.startsAt;
        EXPECT_TRUE(fileRequests[0].open);
        EXPECT_EQ(fileRequests[0].fileName, row.startsAt);
        EXPECT_EQ(fileRequests[0].flags, 6u);
        ASSERT_EQ(fileRequests[0].filters.size(), 3u);
        EXPECT_EQ(fileRequests[0].filters[0].description, row.firstFilter);
        EXPECT_EQ(fileRequests[0].filters[1].description, " Text File (*.txt)");
        EXPECT_EQ(beneath, folder.file("chosen.txt"));
        CoefficientPaths expected;
        // Starts from the default paths and replaces only this row's member. Comparing all five
        // then catches a row that writes into a neighbour's path as well as one that writes
        // nothing.
        expected.*row.path = folder.file("chosen.txt");
        EXPECT_EQ(window.coefficientPaths.pigment, expected.pigment) << row.startsAt;
        EXPECT_EQ(window.coefficientPaths.water, expected.water) << row.startsAt;
        EXPECT_EQ(window.coefficientPaths.albino, expected.albino) << row.startsAt;
        EXPECT_EQ(window.coefficientPaths.ligcell, expected.ligcell) << row.startsAt;
        EXPECT_EQ(window.coefficientPaths.protein, expected.protein) << row.startsAt;
        // Choosing one file, whichever it is, turns the built-in spectra off for the whole window.
        EXPECT_FALSE(window.useBuiltinSpectra) << row.startsAt;
    }
}

struct ChoiceCase {
    const char* name;
    std::vector<std::string> answers;  // of the water row's file dialog; none: cancelled
    int inputFileButton;               // how the Input File dialog closes
    bool builtinAfter;
    const char* waterAfter;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class WaterChoice : public Dialogs, public testing::WithParamInterface<ChoiceCase> {};

// The choice passes through three steps: the file dialog, the Input File dialog and the Parameters
// dialog. The last is confirmed in each case, so a case differs only in the answer of the file
// dialog and in the button that closes Input File.
TEST_P(WaterChoice, ReachesTheWindowOnlyThroughBothOks) {
    const ChoiceCase& c = GetParam();
    chooseFiles(c.answers);
    inParameters([&](CDialog& d) {
        inInputFile(d, [&](CDialog& i) {
            click(*i.GetDlgItem(res::IDC_WATER_FILE));
            click(*i.GetDlgItem(c.inputFileButton));
        });
        click(*d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(window.useBuiltinSpectra != FALSE, c.builtinAfter);
    // A case without a waterAfter text expects the path the window started with. Otherwise the
    // path is the full one in the test folder, since the file dialog returns complete paths.
    EXPECT_EQ(window.coefficientPaths.water, c.waterAfter[0] ? folder.file(c.waterAfter) : "water.dat");
    EXPECT_EQ(window.coefficientPaths.pigment, "pigment.dat");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaterChoice,
    testing::Values(ChoiceCase{"ChosenAndConfirmed", {"w.dat"}, IDOK, false, "w.dat"},
                    // The same file again still switches to reading files.
                    ChoiceCase{"SameFileAgain", {"water.dat"}, IDOK, false, "water.dat"},
                    ChoiceCase{"InputFileCancelled", {"w.dat"}, IDCANCEL, true, ""},
                    ChoiceCase{"FileDialogCancelled", {}, IDOK, true, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// Five coefficient files of their own: the built-in spectra, each scaled.
void writeScaledTables(const TempDir& dir, const TempDir& work) {
    // The command line writes the built-in tables as .dat files into one folder, and the scaled
    // copies go into the other, where the session picks them up.
    ASSERT_EQ(cli(dir, {"tables", "-d", dir.path().string()}).status, 0);
    // The five factors all differ, so files mixed up between two rows would not go unnoticed as
    // mere copies of the built-in values.
    const std::pair<const char*, double> scales[] = {
        {"pigment", 1.1}, {"water", 0.9}, {"albino", 1.2}, {"ligcell", 0.8}, {"protein", 1.3}};
    for (const auto& [name, scale] : scales) {
        std::istringstream in(readFile(dir.file(std::string(name) + ".dat")));
        std::ostringstream out;
        // The stream writes six significant digits by default. The rounding does not matter,
        // because the session and the command line both read these same files.
        for (double v; in >> v;) out << v * scale << '\n';
        writeFile(work.file(std::string("my ") + name + ".txt"), out.str());
    }
}

TEST_F(Dialogs, AWholeSessionWritesWhatTheCommandLineWritesForTheSameInputs) {
    TempDir tables;
    writeScaledTables(tables, folder);
    // Six answers for six file dialogs: the result file comes first, then the coefficient files in
    // the order in which the loop below clicks their buttons. Changing one order without the other
    // would give a row the wrong file.
    chooseFiles({"session.out", "my pigment.txt", "my water.txt", "my albino.txt", "my ligcell.txt",
                 "my protein.txt"});
    inParameters([&](CDialog& d) {
        type(d, res::IDC_CELL_DIAMETER.edit, "65");
        type(d, res::IDC_THICKNESS.edit, "2.5");
        type(d, res::IDC_WATER_CONTENT.edit, "180");
        click(*d.GetDlgItem(res::IDC_RESULT_FILE));
        inInputFile(d, [](CDialog& i) {
            for (int button : {res::IDC_PIGMENT_FILE, res::IDC_WATER_FILE, res::IDC_ALBINO_FILE,
                               res::IDC_LIGCELL_FILE, res::IDC_PROTEIN_FILE})
                click(*i.GetDlgItem(button));
            click(*i.GetDlgItem(IDOK));
        });
        click(*d.GetDlgItem(IDOK));
    });
    // What the simulation prints is captured and dropped, which keeps it out of the test log.
    testing::internal::CaptureStdout();
    press(res::IDC_SIMULATION);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(messages.empty());

    int steps = 0;
    // Counts only the step messages; other messages sent to the progress bar are recorded among
    // the entries too.
    for (const auto& entry : progress.entries) steps += entry.message == PBM_STEPIT;
    EXPECT_EQ(steps, 5);

    // The same run without dialogs: the three typed values are given with --set and the five files
    // by name, relative to the folder the session used.
    ProcessResult expected = cli(folder, {"run", "-o", "cli.out", "--quiet",
                                          "--set", "cellDiameter=65", "--set", "leafThickness=2.5",
                                          "--set", "waterContent=180",
                                          "--pigment", "my pigment.txt", "--water", "my water.txt",
                                          "--albino", "my albino.txt", "--ligcell", "my ligcell.txt",
                                          "--protein", "my protein.txt"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    std::string session = readFile(folder.file("session.out"));
    EXPECT_EQ(lines(session).size(), 422u);
    EXPECT_EQ(session, readFile(folder.file("cli.out")));
    // Not the built-in spectra's result.
    ASSERT_EQ(cli(folder, {"run", "-o", "builtin.out", "--quiet", "--set", "cellDiameter=65", "--set",
                           "leafThickness=2.5", "--set", "waterContent=180"}).status, 0);
    // The equality above would also hold if both runs ignored the chosen files. A result that
    // differs from one with the built-in spectra rules that out.
    EXPECT_NE(session, readFile(folder.file("builtin.out")));
}

struct BadFileCase {
    const char* name;
    const char* content;  // nullptr: the file does not exist
    // The start of the message, up to the path; the test adds the full path of the file itself.
    const char* messageStart;
};
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class ChosenFileFailure : public Dialogs, public testing::WithParamInterface<BadFileCase> {};

TEST_P(ChosenFileFailure, ShowsItsMessageAndKeepsThePreviousResultFile) {
    // The first run uses the built-in spectra and leaves a good result file, whose content the
    // failed run must not change.
    press(res::IDC_SIMULATION);
    std::string previous = readFile(folder.file("foliara.out"));
    // In the Missing case nothing is written, yet the name is still chosen below, so the error
    // shows up only when the simulation reads the file.
    if (GetParam().content) writeFile(folder.file("bad.dat"), GetParam().content);
    chooseFiles({"bad.dat"});
    inParameters([&](CDialog& d) {
        inInputFile(d, [](CDialog& i) {
            click(*i.GetDlgItem(res::IDC_PIGMENT_FILE));
            click(*i.GetDlgItem(IDOK));
        });
        click(*d.GetDlgItem(IDOK));
    });
    press(res::IDC_SIMULATION);
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 looks at the start of the string only, so 0 means that the message
    // begins with this text. The reason after the path is left unchecked.
    EXPECT_EQ(messages[0].rfind(GetParam().messageStart + folder.file("bad.dat"), 0), 0u) << messages[0];
    EXPECT_EQ(readFile(folder.file("foliara.out")), previous);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenFileFailure,
    testing::Values(BadFileCase{"Missing", nullptr, "Could not Open File "},
                    BadFileCase{"NotNumbers", "0.1 leaf 0.2\n", "Could not Read File "}),
    [](const auto& test) { return std::string(test.param.name); });

// What the About box showed, or nothing when it did not open.
std::vector<std::string> aboutTexts(CLeafDlg& window, UINT command) {
    std::vector<std::string> texts;
    platform::seams::whenModal([&](CDialog& about) {
        texts.push_back(about.GetWindowText());
        for (int id : {res::IDC_ABOUT_INTERFACE, IDOK})
            texts.push_back(about.GetDlgItem(id)->GetWindowText());
        // Closes the box by key, so its OK button is only looked at here; the keyboard routes
        // further down close theirs with that button.
        platform::seams::pressKey(about, platform::seams::Key::Escape);
    });
    window.SendMessageA(WM_SYSCOMMAND, command);
    // When the command opens no box, the action is still waiting. It has to be removed, because it
    // refers to texts, which is gone after the return, and the next modal dialog would run it.
    platform::seams::clearModalActions();
    return texts;
}

TEST_F(Dialogs, AnySystemCommandFrom0x10To0x1FOpensTheAboutBox) {
    // The low four bits of a system command do not count: 0x1F without them is 0x10, the About
    // item, while 0x0F gives 0 and 0x30 stays a different command.
    for (UINT command : {0x10u, 0x11u, 0x1Fu})
        EXPECT_THAT(aboutTexts(window, command),
                    ElementsAre("About FOLIARA", "FOLIARA Version 1.0\nInterface by the FOLIARA authors, see README.md",
                                "OK"))
            << command;
    // 0x20 to 0x2F are the Fit item's.
    for (UINT command : {0x0Fu, 0x30u, 0x40u})
        EXPECT_TRUE(aboutTexts(window, command).empty()) << command;
    EXPECT_TRUE(window.IsWindowVisible());
}

// Ways to the About box from the keyboard. A window manager takes Alt+Space
// for its own menu; the other keys and the guide's link stay the window's.
struct AboutRoute {
    const char* name;
    // Performs the route on the window. The test has its answers for a menu and for the box ready
    // before it calls this.
    std::function<void(CLeafDlg&)> open;
};
void PrintTo(const AboutRoute& c, std::ostream* os) { *os << c.name; }

class AboutFromTheKeyboard : public Dialogs, public testing::WithParamInterface<AboutRoute> {};

TEST_P(AboutFromTheKeyboard, OpensTheAboutBoxInEnglishAndChangesNothing) {
    // Set for the length of the test and cleared again at its end, so that the application does
    // not keep a pointer to a window that is gone.
    app.m_pMainWnd = &window;
    // A simulation and the switch to French move the window away from its starting state;
    // otherwise a route that reset the results or the language would pass unnoticed.
    press(res::IDC_SIMULATION);
    press(res::IDC_LANGUAGE);
    LeafSpectra before = window.results;
    double maximumBefore = window.plotMaximum;
    // Answers whichever menu the route opens: it picks About if the menu contains it and otherwise
    // chooses nothing with 0, in which case no box opens and texts stays empty.
    platform::seams::chooseFromMenus([](const CMenu& menu) {
        for (const CMenu::Item& item : menu.items())
            if (item.id == res::IDM_ABOUTBOX) return res::IDM_ABOUTBOX;
        return 0u;
    });
    std::vector<std::string> texts;
    platform::seams::whenModal([&](CDialog& about) {
        texts.push_back(about.GetWindowText());
        click(*about.GetDlgItem(IDOK));
    });
    GetParam().open(window);
    // Both hooks are taken out again whether or not the route used them; the link of the guide,
    // for one, need not open a menu.
    platform::seams::chooseFromMenus({});
    platform::seams::clearModalActions();
    // Closes the guide, which the link route opens with F1 and leaves open.
    window.WinHelp(0, HELP_QUIT);
    app.m_pMainWnd = nullptr;
    EXPECT_THAT(texts, ElementsAre("About FOLIARA"));
    EXPECT_TRUE(window.frenchLanguage);
    EXPECT_EQ(window.results.reflectance, before.reflectance);
    EXPECT_EQ(window.plotMaximum, maximumBefore);
    EXPECT_EQ(window.parameters.cellDiameter, 40);
}

// Takes the key first, the reverse of the function it calls, so that bind_front can fix the key
// and leave the window as the one argument an AboutRoute passes.
void pressKey(platform::seams::Key key, CLeafDlg& window) { platform::seams::pressKey(window, key); }

INSTANTIATE_TEST_SUITE_P(
    Routes, AboutFromTheKeyboard,
    testing::Values(
        AboutRoute{"AltSpace", std::bind_front(pressKey, platform::seams::Key::AltSpace)},
        AboutRoute{"ContextMenuKey", std::bind_front(pressKey, platform::seams::Key::Menu)},
        AboutRoute{"ShiftF10", std::bind_front(pressKey, platform::seams::Key::ShiftF10)},
        AboutRoute{"LinkOfTheGuide",
                   [](CLeafDlg& window) {
                       platform::seams::pressKey(window, platform::seams::Key::F1);
                       // The link is found by its text, which has to be this one although the
                       // window, and so its guide, is in French by now.
                       EXPECT_TRUE(platform::seams::followHelpLink("About FOLIARA..."));
                   }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Dialogs, F1ShowsTheGuideInTheWindowsLanguageUntilTheWindowGoes) {
    app.m_pMainWnd = &window;
    platform::seams::pressKey(window, platform::seams::Key::F1);
    // A copy of the guide's state at this moment. The second F1 shows the French guide, so the
    // English title and text could not be read later.
    platform::seams::HelpWindow english = platform::seams::helpWindow();
    press(res::IDC_LANGUAGE);
    platform::seams::pressKey(window, platform::seams::Key::F1);
    platform::seams::HelpWindow french = platform::seams::helpWindow();
    // F1 has brought up the guide twice by now although the window's own help control is disabled,
    // so the key does not depend on it.
    EXPECT_FALSE(window.GetDlgItem(static_cast<int>(ID_HELP))->IsWindowEnabled());
    // Destroying the window has to close the guide as well. The two copies were taken before this,
    // so they still say open, and only the new query at the end sees it closed.
    window.DestroyWindow();
    app.m_pMainWnd = nullptr;

    EXPECT_TRUE(english.open);
    EXPECT_EQ(english.title, "FOLIARA help");
    EXPECT_THAT(english.text, HasSubstr("Average leaf cell diameter"));
    EXPECT_EQ(french.title, "Aide de FOLIARA");
    EXPECT_THAT(french.text, HasSubstr("Diam\u00e8tre moyen des cellules"));
    EXPECT_FALSE(platform::seams::helpWindow().open);
}

}  // namespace
}  // namespace foliara
