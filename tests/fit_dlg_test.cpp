// The Fit dialog as a user meets it from the main window: its fields in
// both languages, what it refuses, a bad spectrum file, Cancel at every
// level, and a whole fit of a spectrum that foliara-cli wrote, taken into
// the window's parameters and simulated again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "data/coefficient_set.h"
#include "data/coefficient_spectra.h"
#include "model/leaf_optics.h"
#include "platform/c_format.h"
#include "platform/clipboard.h"
#include "platform/menu.h"
#include "tests/main_window_fixture.h"
#include "tests/run_process.h"
#include "ui/adopted_values.h"
#include "ui/fit_dlg.h"
#include "ui/measured_marks.h"
#include "ui/parameter_controls.h"

namespace foliara {
namespace {

using namespace testing_support;
using platform::seams::click;
using testing::ElementsAre;
using testing::HasSubstr;

// The free boxes in the order of the parameter table.
constexpr int kFreeBoxes[] = {
    res::IDC_CELL_DIAMETER.freeBox, res::IDC_AIR_SPACE.freeBox,       res::IDC_THICKNESS.freeBox,
    res::IDC_CHLOROPHYLL.freeBox,   res::IDC_WATER_CONTENT.freeBox,   res::IDC_LIGNIN_CELLULOSE.freeBox,
    res::IDC_NITROGEN.freeBox,      res::IDC_ALBINO_ABSORPTION.freeBox, res::IDC_BASELINE.freeBox,
};

// GetDlgItem is dereferenced unchecked, so the id must belong to the dialog that is open. The
// state is asked of the control itself, so it is what the user would see at that moment.
bool ticked(CDialog& d, int box) { return d.GetDlgItem(box)->SendMessageA(BM_GETCHECK) == BST_CHECKED; }
// BM_SETCHECK sets the state without the BN_CLICKED notification that a user's click sends to the
// dialog. Tests that need the dialog to react to the change use click instead.
void setTick(CDialog& d, int box, bool on) {
    d.GetDlgItem(box)->SendMessageA(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED);
}

// The numbers of a result file, line by line after the header.
std::vector<std::vector<double>> resultNumbers(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::vector<std::string> all = lines(text);
    // Starts at 1 to pass over the header, so rows[i] is sample i and not line i of the file:
    // rows[200] is 400 + 5 * 200 = 1400 nm in a file with 5 nm steps. The columns are the
    // wavelength, R of the infinite stack, reflectance and transmittance, so [200][2] is the
    // leaf's reflectance there.
    for (std::size_t i = 1; i < all.size(); ++i) {
        std::istringstream in(all[i]);
        std::vector<double> row;
        // Reading stops at the end of the line or at the first thing that is not a number. A line
        // without numbers still gives an empty row, which keeps the row indices in step with the
        // lines.
        for (double v; in >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// Common base of the tests here. It adds two helpers to the main-window fixture: one opens the Fit
// dialog and acts in it, the other makes a spectrum to fit. The window, the folder, the recorded
// messages and the file requests come from the base.
class FitWindow : public MainWindowDialogs {
protected:
    // For visits that end in the Fit dialog itself. The action is queued before the dialog opens,
    // because chooseFit returns only once the modal loop has ended; so act must close the dialog,
    // and with Cancel, since an accepted OK would open the results box with no action waiting for
    // it. A pending count of 0 afterwards proves that the dialog really opened and act ran.
    void inFit(std::function<void(CDialog&)> act) {
        platform::seams::whenModal(std::move(act));
        chooseFit();
        EXPECT_EQ(platform::seams::pendingModalActions(), 0);
    }
    // A spectrum of the leaf with these settings, written by foliara-cli run.
    std::string measuredLeaf(const std::vector<std::string>& settings, const std::string& name = "measured.out") {
        // The output name is relative to the test's folder, where the command runs, while the
        // caller gets the full path back. Each setting becomes its own "--set NAME=VALUE" pair;
        // with no settings the default leaf is written.
        std::vector<std::string> args{"run", "-q", "-o", name};
        for (const std::string& s : settings) args.insert(args.end(), {"--set", s});
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
        // function that returns a string.
        EXPECT_EQ(cli(folder, args).status, 0);
        return folder.file(name);
    }
};

// One language with all the texts expected in it. The texts are compared as one list, so they must
// stand in the order in which the first test collects them: the caption, then the controls of its
// loop, with the physical bounds and calibrated coefficients boxes between the parameter boxes and
// OK.
struct LanguageCase {
    const char* name;
    bool french;
    std::vector<std::string> texts;  // caption, file button, R, T, group, first two boxes, OK, Cancel, Clear
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class FitDialogTexts : public FitWindow, public testing::WithParamInterface<LanguageCase> {};

TEST_P(FitDialogTexts, FollowTheLanguageAndStartWithEverythingButCellDiameterFree) {
    // The language button is a toggle and the window starts in English, so one press gives French.
    if (GetParam().french) press(res::IDC_LANGUAGE);
    // The Fit command is expected as the last entry of the system menu, and its text must already
    // follow the language before the dialog is opened.
    EXPECT_EQ(window.GetSystemMenu(FALSE)->items().back().text,
              GetParam().french ? "Ajuster un spectre mesur\u00e9..." : "Fit a measured spectrum...");
    std::vector<std::string> shown;
    std::vector<bool> free;
    // Both start at the opposite of what is expected, so the test fails if the action never runs,
    // instead of passing on untouched values.
    bool rEnabled = true, tEnabled = true;
    std::string note;
    // The controls exist only while the dialog is open, so the action copies what it sees into
    // locals and the expectations are checked after the dialog has closed.
    inFit([&](CDialog& d) {
        shown.push_back(d.GetWindowText());
        for (int id : {res::IDC_MEASURED_FILE, res::IDC_USE_REFLECTANCE, res::IDC_USE_TRANSMITTANCE,
                       res::IDC_FREE_GROUP, res::IDC_CELL_DIAMETER.freeBox, res::IDC_AIR_SPACE.freeBox,
                       res::IDC_PHYSICAL_BOUNDS, res::IDC_CALIBRATED_SET, IDOK, IDCANCEL, res::IDC_CLEAR_MEASURED})
            shown.push_back(d.GetDlgItem(id)->GetWindowText());
        for (int box : kFreeBoxes) free.push_back(ticked(d, box));
        // Without a spectrum there is nothing to fit R or T to.
        rEnabled = d.GetDlgItem(res::IDC_USE_REFLECTANCE)->IsWindowEnabled() != FALSE;
        tEnabled = d.GetDlgItem(res::IDC_USE_TRANSMITTANCE)->IsWindowEnabled() != FALSE;
        note = d.GetDlgItem(res::IDC_CELL_DIAMETER_NOTE)->GetWindowText();
        // FOLIARA_PICTURES=DIR keeps a picture of the dialog, to look at.
        if (const char* pictures = std::getenv("FOLIARA_PICTURES"))
            writeFile(std::string(pictures) + "/fit_dialog_" + GetParam().name + ".png",
                      platform::seams::windowImagePng(d));
        click(*d.GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(shown, GetParam().texts);
    // In the order of kFreeBoxes, so the one false is the cell diameter. Ticking it as well would
    // free it together with the six absorption terms, the choice that FitRefusals shows being
    // refused; the starting state is one that OK accepts.
    EXPECT_THAT(free, ElementsAre(false, true, true, true, true, true, true, true, true));
    EXPECT_FALSE(rEnabled);
    EXPECT_FALSE(tEnabled);
    EXPECT_THAT(note, HasSubstr(GetParam().french ? "diam\u00e8tre" : "cell diameter"));
}

// The cases serve both tests of FitDialogTexts, including the one defined further down. The last
// argument turns the case's name into the test's suffix, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Languages, FitDialogTexts,
    testing::Values(
        LanguageCase{"English", false,
                     {"Fit", "Measured spectrum...", "Reflectance", "Transmittance", "Free parameters",
                      "Average leaf cell diameter (m-6)", "Intercellular air space determinant",
                      "Physical bounds", "Calibrated coefficients", "OK", "Cancel", "Clear"}},
        LanguageCase{"French", true,
                     {"Ajustement", "Spectre mesur\u00e9...", "R\u00e9flectance", "Transmittance",
                      "Param\u00e8tres libres", "Diam\u00e8tre moyen des cellules (m-6)",
                      "Espace intercellulaire", "Bornes physiques", "Coefficients calibr\u00e9s", "OK", "Canceler",
                      "Effacer"}}),
    [](const auto& test) { return std::string(test.param.name); });

// What was loaded, in the dialog's language; the cell-diameter note whole.
TEST_P(FitDialogTexts, SayWhatTheSpectrumHoldsAndShowTheWholeNote) {
    if (GetParam().french) press(res::IDC_LANGUAGE);
    std::string table = "nm,R\n";
    // Steps of 10 nm give (2500 - 400) / 10 + 1 = 211 rows, the count the summary must show: it
    // tells what was measured in the file, not how many 5 nm samples the model has over the same
    // span.
    for (int nm = 400; nm <= 2500; nm += 10) table += std::to_string(nm) + ",0.3\n";
    writeFile(folder.file("ten.csv"), table);
    chooseFiles({"ten.csv"});
    std::string summary;
    bool noteWhole = false;
    inFit([&](CDialog& d) {
        // Asked of the control as laid out, so a longer translation or a smaller note field fails
        // here in the language concerned.
        noteWhole = platform::seams::showsWholeText(*d.GetDlgItem(res::IDC_CELL_DIAMETER_NOTE));
        click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
        summary = d.GetDlgItem(res::IDC_MEASURED_SUMMARY)->GetWindowText();
        click(*d.GetDlgItem(IDCANCEL));
    });
    EXPECT_TRUE(noteWhole) << "the note's lines fit its height";
    EXPECT_EQ(summary, GetParam().french ? "de 400 \u00e0 2500 nm, 211 \u00e9chantillons mesur\u00e9s, R seulement"
                                         : "400 to 2500 nm, 211 measured samples, R only");
}

// The dialog's own way to read percentages: its "Values in %" box, which the
// refusal of a percentage names (never a command-line option).
TEST_F(FitWindow, PercentagesAreReadWithTheValuesInPercentBox) {
    std::string table = "nm,R,T\n";
    for (int nm = 400; nm <= 2500; nm += 5) table += std::to_string(nm) + ",45.5,40\n";
    writeFile(folder.file("percent.csv"), table);
    // The file is given twice because the box acts when a file is read. Ticking it after the
    // refusal loads nothing by itself; the user has to choose the file again.
    chooseFiles({"percent.csv", "percent.csv"});
    bool firstRefused = false;
    double reflectance = 0;
    inFit([&](CDialog& d) {
        click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
        // An empty summary shows that the refused file was not taken, not even in part.
        firstRefused = d.GetDlgItem(res::IDC_MEASURED_SUMMARY)->GetWindowText().empty();
        click(*d.GetDlgItem(res::IDC_PERCENT));
        click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
        // A cast to a reference throws if another dialog has opened, so a wrong dialog cannot pass
        // unnoticed. If no spectrum was taken, reflectance stays 0 and the last expectation fails.
        auto& fit = dynamic_cast<CFitDlg&>(d);
        if (fit.measured) reflectance = fit.measured->reflectance.value[0];
        click(*d.GetDlgItem(IDCANCEL));
    });
    EXPECT_TRUE(firstRefused);
    ASSERT_GE(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("percent.csv, line 2, column R: \u201c45.5\u201d is above 1.05"));
    EXPECT_THAT(messages[0], HasSubstr("tick \u201cValues in %\u201d"));
    EXPECT_THAT(messages[0], testing::Not(HasSubstr("--percent")));
    EXPECT_DOUBLE_EQ(reflectance, 0.455);
}

TEST_F(FitWindow, TheFileButtonOffersSpectraAndEnablesWhatTheFileHas) {
    std::string rOnly = "wavelength,R\n";
    for (int nm = 400; nm <= 2500; nm += 100) rOnly += std::to_string(nm) + ",0.3\n";
    writeFile(folder.file("r only.csv"), rOnly);
    chooseFiles({"r only.csv"});
    std::string name;
    // The starting values are again the reverse of the expected ones: R must become ticked, and T
    // unticked and disabled, for a file with an R column alone.
    bool rOn = false, tOn = true, tEnabled = true;
    inFit([&](CDialog& d) {
        click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
        name = d.GetDlgItem(res::IDC_MEASURED_NAME)->GetWindowText();
        rOn = ticked(d, res::IDC_USE_REFLECTANCE);
        tOn = ticked(d, res::IDC_USE_TRANSMITTANCE);
        tEnabled = d.GetDlgItem(res::IDC_USE_TRANSMITTANCE)->IsWindowEnabled() != FALSE;
        click(*d.GetDlgItem(IDCANCEL));
    });
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_TRUE(fileRequests[0].open);
    std::vector<std::string> filters;
    // Description and patterns are joined with a bar so that one comparison covers the number of
    // filters, their order and both texts of each.
    for (const auto& f : fileRequests[0].filters) filters.push_back(f.description + "|" + f.patterns);
    EXPECT_THAT(filters, ElementsAre("Spectrum (*.csv;*.txt)|*.csv;*.txt", "All Files (*.*)|*.*"));
    // The file was answered by its bare name, yet the dialog shows the full path in the test's
    // folder.
    EXPECT_EQ(name, folder.file("r only.csv"));
    EXPECT_TRUE(rOn);
    EXPECT_FALSE(tOn);
    EXPECT_FALSE(tEnabled);
}

// Each refusal keeps the dialog open with the focus on the field at fault;
// Cancel then leaves the window as it was.
struct Refusal {
    const char* name;
    // Brings the dialog into the state that OK must refuse. It must leave the dialog open, because
    // the test itself presses OK and then Cancel.
    std::function<void(CDialog&)> fill;  // after a spectrum with R and T is chosen
    const char* message;
    // Control that must have the focus after the refusal: the place where the user can put the
    // fault right.
    int focus;
    // False where the missing spectrum is the fault itself; no file dialog is then answered or
    // opened.
    bool chooseSpectrum = true;
    bool french = false;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class FitRefusals : public FitWindow, public testing::WithParamInterface<Refusal> {};

TEST_P(FitRefusals, KeepTheDialogOpenWithTheFieldAtFault) {
    const Refusal& refusal = GetParam();
    if (refusal.french) press(res::IDC_LANGUAGE);
    // The default leaf, with both R and T in the file, so that each case has just the one fault
    // that its fill creates.
    std::string spectrum = measuredLeaf({});
    if (refusal.chooseSpectrum) chooseFiles({spectrum});
    bool open = false;
    int focus = 0;
    std::string selected, typed;
    inFit([&](CDialog& d) {
        // The file comes before fill, since loading it settles which of the R and T boxes are
        // ticked and enabled; ticks changed earlier could be lost.
        if (refusal.chooseSpectrum) click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
        refusal.fill(d);
        click(*d.GetDlgItem(IDOK));
        // Read between OK and Cancel, the only moment that tells a refused OK from an accepted
        // one. The focus and the selection belong to the same moment.
        open = d.IsWindowVisible() != FALSE;
        focus = platform::seams::focusedControlId(d);
        selected = platform::seams::selectedText(*d.GetDlgItem(res::IDC_EXCLUDE));
        typed = d.GetDlgItem(res::IDC_EXCLUDE)->GetWindowText();
        click(*d.GetDlgItem(IDCANCEL));
    });
    // Exactly one message: a refusal stops at the first fault and does not pile up boxes.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr(refusal.message));
    // Sentences in the dialog's words: no field names, no formula.
    EXPECT_THAT(messages[0], testing::Not(HasSubstr("cellDiameter")));
    EXPECT_THAT(messages[0], testing::Not(HasSubstr("a = D")));
    EXPECT_TRUE(open);
    EXPECT_EQ(focus, refusal.focus);
    // For a mistyped window the whole text must be selected, so that typing replaces it. Other
    // faults lie on buttons and boxes, which have no text to select.
    if (refusal.focus == res::IDC_EXCLUDE) {
        EXPECT_EQ(selected, typed) << "the whole field";
    }
    // Even a spectrum that was read without fault in the dialog reaches the window only through an
    // accepted OK, so after Cancel neither it nor its path may be there.
    EXPECT_FALSE(window.measured.has_value());
    EXPECT_EQ(window.fitChoice.path, "");
    EXPECT_EQ(window.plotMaximum, 1.0) << "nothing was fitted";
}

// The last two members are left out where the defaults fit: a spectrum is chosen and the language
// is English. The cell-diameter cases tick just one box, because the six absorption terms are free
// from the start. "1460:1340" has the right form but its first wavelength is above its last, and
// gets the same message as a window without a colon.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitRefusals,
    testing::Values(
        Refusal{"NoSpectrum", [](CDialog&) {}, "Choose a measured spectrum", res::IDC_MEASURED_FILE, false},
        Refusal{"NeitherReflectanceNorTransmittance",
                [](CDialog& d) {
                    setTick(d, res::IDC_USE_REFLECTANCE, false);
                    setTick(d, res::IDC_USE_TRANSMITTANCE, false);
                },
                "Tick reflectance, transmittance or both", res::IDC_USE_REFLECTANCE},
        Refusal{"NoFreeParameter",
                [](CDialog& d) {
                    // With everything unticked no single box is at fault, so the focus is expected
                    // on the first one, the cell diameter.
                    for (int box : kFreeBoxes) setTick(d, box, false);
                },
                "Tick at least one free parameter", res::IDC_CELL_DIAMETER.freeBox},
        Refusal{"WindowWithoutColon",
                [](CDialog& d) { d.GetDlgItem(res::IDC_EXCLUDE)->SetWindowText("1340-1460"); },
                "FIRST:LAST in nm", res::IDC_EXCLUDE},
        Refusal{"ReversedWindow",
                [](CDialog& d) { d.GetDlgItem(res::IDC_EXCLUDE)->SetWindowText("1460:1340"); },
                "FIRST:LAST in nm", res::IDC_EXCLUDE},
        Refusal{"CellDiameterWithEveryAbsorptionTerm",
                [](CDialog& d) { setTick(d, res::IDC_CELL_DIAMETER.freeBox, true); },
                "The average leaf cell diameter cannot be fitted together with all six absorption terms",
                res::IDC_CELL_DIAMETER.freeBox},
        Refusal{"CellDiameterWithEveryAbsorptionTermInFrench",
                [](CDialog& d) { setTick(d, res::IDC_CELL_DIAMETER.freeBox, true); },
                "Le diam\u00e8tre moyen des cellules ne peut \u00eatre ajust\u00e9 avec les six termes",
                res::IDC_CELL_DIAMETER.freeBox, true, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(FitWindow, ABadFileGivesTheReadersMessageAndKeepsTheSpectrumChosenBefore) {
    std::string good = measuredLeaf({});
    writeFile(folder.file("bad.csv"), "wavelength,R\n400,0.1\n405,abc\n");
    // The good file comes first so that there is a choice to keep; then one file that cannot be
    // understood and one that cannot be opened. The name is noted after each choice and must stay
    // the good one.
    chooseFiles({good, folder.file("bad.csv"), folder.file("missing.csv")});
    std::vector<std::string> names;
    inFit([&](CDialog& d) {
        for (int choice = 0; choice < 3; ++choice) {
            click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
            names.push_back(d.GetDlgItem(res::IDC_MEASURED_NAME)->GetWindowText());
        }
        click(*d.GetDlgItem(IDCANCEL));
    });
    EXPECT_THAT(names, ElementsAre(good, good, good));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_THAT(messages[0], HasSubstr(folder.file("bad.csv")));
    EXPECT_THAT(messages[0], HasSubstr("line 3"));
    EXPECT_THAT(messages[1], HasSubstr(folder.file("missing.csv")));
}

// A non-default leaf from foliara-cli, fitted in the window with a water band
// left out; its values taken into the panel, the next simulation writes the
// same leaf.
TEST_F(FitWindow, AWholeFitTakesTheLeafIntoTheWindowAndTheNextSimulation) {
    // The same leaf is written twice: this file is what the window fits, and expected.out is the
    // reference for the plot and for the simulation at the end.
    std::string spectrum = measuredLeaf({"leafThickness=2.5", "chlorophyllContent=350", "waterContent=150"});
    std::string expected = folder.file("expected.out");
    EXPECT_EQ(cli(folder, {"run", "-q", "-o", "expected.out", "--set", "leafThickness=2.5", "--set",
                           "chlorophyllContent=350", "--set", "waterContent=150"})
                  .status,
              0);
    chooseFiles({spectrum});
    // Not inFit, because OK leads straight to a second modal box. Both actions are queued before
    // chooseFit and are taken in order: the first meets the Fit dialog, the second the results
    // box.
    platform::seams::whenModal([&](CDialog& d) {
        click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
        d.GetDlgItem(res::IDC_EXCLUDE)->SetWindowText("1340:1460");
        click(*d.GetDlgItem(IDOK));
    });
    std::vector<std::string> names, panelWhileOpen;
    std::string rmseR, status, copied;
    platform::seams::whenModal([&](CDialog& box) {
        // Each row of the results has four cells with consecutive ids, the first being the name.
        // Row 8, the ninth, therefore has its name at IDC_RESULT_CELLS + 32.
        for (int row = 0; row < 9; ++row)
            names.push_back(box.GetDlgItem(res::IDC_RESULT_CELLS + 4 * row)->GetWindowText());
        rmseR = box.GetDlgItem(res::IDC_RMSE_R)->GetWindowText();
        status = box.GetDlgItem(res::IDC_FIT_STATUS)->GetWindowText();
        // Read before the values are taken: the panel must show the fitted leaf while the user is
        // still deciding.
        panelWhileOpen = {textOf(res::IDC_THICKNESS.value), textOf(res::IDC_CHLOROPHYLL.value)};
        click(*box.GetDlgItem(res::IDC_COPY_RESULTS));
        copied = platform::clipboardText();
        // Last, because it closes the box and lets chooseFit return; the cells could not be read
        // after it.
        click(*box.GetDlgItem(res::IDC_USE_VALUES));
    });
    chooseFit();
    std::string keptName, keptWindows;
    // A second opening, cancelled at once, shows that an accepted choice is offered again, with
    // its file and its excluded window.
    inFit([&](CDialog& d) {
        keptName = d.GetDlgItem(res::IDC_MEASURED_NAME)->GetWindowText();
        keptWindows = d.GetDlgItem(res::IDC_EXCLUDE)->GetWindowText();
        click(*d.GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(keptName, spectrum);
    EXPECT_EQ(keptWindows, "1340:1460");
    ASSERT_EQ(platform::seams::pendingModalActions(), 0);
    // The streamed part is evaluated only when the expectation fails, so front is never called on
    // an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    // Eight free rows, cellDiameter not among them, and the ninth the
    // surface reflectance, which the fit estimates wherever R is fitted.
    EXPECT_EQ(names.front(), "Intercellular air space determinant");
    EXPECT_EQ(names[8], "Surface reflectance");
    EXPECT_EQ(status, "Fit: converged");
    EXPECT_LT(std::stod(rmseR), 1e-4);
    EXPECT_THAT(panelWhileOpen, ElementsAre("  2.5", "350.0"));
    // Copy: the box's table, tab-separated; leaf thickness in layers, the
    // other units in their names.
    std::vector<std::string> rows = lines(copied);
    // Eight free parameters and the surface reflectance make rows 0 to 8, the RMSE of reflectance
    // is row 9, and one more row follows.
    ASSERT_EQ(rows.size(), 11u) << copied;
    // A find from position 0 that must answer 0 is a test for the start of the text. The digits
    // after 0.045 are left open, since the fit gives them only nearly.
    EXPECT_EQ(rows[0].rfind("Intercellular air space determinant\t0.045", 0), 0u) << rows[0];
    EXPECT_THAT(rows[1], testing::MatchesRegex("Leaf thickness \t2\\.5[0-9]*\t\u00b1 [0-9.e-]+\tlayers"));
    EXPECT_THAT(rows[2], testing::StartsWith("Leaf chlorophyll content (mg.m-2)\t350"));
    // The unit is already in the name, so the last cell is empty; its tab stays, which keeps all
    // rows at four columns when pasted.
    EXPECT_THAT(rows[2], testing::EndsWith("\t"));
    EXPECT_THAT(rows[8], testing::StartsWith("Surface reflectance\t"));
    EXPECT_THAT(rows[9], testing::StartsWith("RMSE of reflectance\t0.0000"));

    EXPECT_NEAR(window.parameters.leafThickness, 2.5, 1e-3);
    EXPECT_NEAR(window.parameters.chlorophyllContent, 350, 0.1);
    EXPECT_NEAR(window.parameters.waterContent, 150, 0.1);
    EXPECT_EQ(window.parameters.cellDiameter, 40) << "fixed";
    EXPECT_EQ(textOf(res::IDC_THICKNESS.value), "  2.5");
    EXPECT_EQ(textOf(res::IDC_CHLOROPHYLL.value), "350.0");
    // The fitted leaf is plotted in place of the last simulation.
    EXPECT_NEAR(window.results.reflectance[200], resultNumbers(readFile(expected))[200][2], 1e-5);
    EXPECT_NE(progress.entries.size(), 0u);
    EXPECT_EQ(window.progressBar.SendMessageA(PBM_GETPOS), 0) << "reset after the fit";

    press(res::IDC_SIMULATION);
    auto simulated = resultNumbers(readFile(folder.file("foliara.out")));
    auto reference = resultNumbers(readFile(expected));
    // ASSERT, because the loop below uses one index for both files and would read past the shorter
    // one.
    ASSERT_EQ(simulated.size(), reference.size());
    // The largest difference over columns 1 to 3; column 0 is the wavelength. The window now
    // computes from the values it took, so this also checks that their rounding does no visible
    // harm.
    double worst = 0;
    for (std::size_t i = 0; i < simulated.size(); ++i)
        for (std::size_t c = 1; c < 4; ++c) worst = std::max(worst, std::abs(simulated[i][c] - reference[i][c]));
    EXPECT_LT(worst, 2e-6) << "one unit of the file's sixth decimal, and rounding";

    // The values taken are rounded to the panel's decimals plus three, and
    // each of the Parameters dialog's fields shows the start of its text.
    std::vector<std::pair<std::string, int>> fields;
    // The caret at position 0 stands for a field scrolled to its start. A long number with the
    // caret at its end could show only its last digits.
    inDialogOf(res::IDC_PARAMETERS, [&](CDialog& d) {
        for (const ParameterInfo& info : kParameterTable) {
            CWnd& field = *d.GetDlgItem(ui::controlsOf(info.field).ids.edit);
            fields.emplace_back(field.GetWindowText(), platform::seams::caretPosition(field));
        }
        click(*d.GetDlgItem(IDCANCEL));
    });
    ASSERT_EQ(fields.size(), kParameterTable.size());
    for (std::size_t k = 0; k < kParameterTable.size(); ++k) {
        const std::string& text = fields[k].first;
        auto point = text.find('.');
        // Counts the characters after the point: "2.5" has 3 - 1 - 1 = 1, and a text without a
        // point has none. For a parameter shown with one decimal in the panel the limit is four.
        std::size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
        EXPECT_LE(decimals, static_cast<std::size_t>(ui::panelDecimals(kParameterTable[k]) + 3)) << text;
        EXPECT_EQ(fields[k].second, 0) << kParameterTable[k].field << " shows its start";
    }
    EXPECT_EQ(fields[2].first, "2.5") << "leafThickness";
}

// A leaf beyond the valid ranges: held at the range's end unless the box
// asks for the physical domain, where the fit finds it.
TEST_F(FitWindow, PhysicalBoundsLetTheFitReachALeafBeyondTheValidRanges) {
    // The range check is switched off because 800 lies beyond the valid range for chlorophyll; the
    // first fit below stops at that range's upper end.
    EXPECT_EQ(cli(folder, {"run", "-q", "-o", "rich.out", "--no-range-check", "--set", "chlorophyllContent=800"}).status,
              0);
    std::map<bool, std::string> status;
    // The order matters: the window keeps the choice of bounds, so the valid ranges must come
    // first, with the box still unticked. One click then ticks it for the second round. The other
    // way round, the later fit would start with the physical bounds already chosen.
    for (bool physical : {false, true}) {
        chooseFiles({folder.file("rich.out")});
        platform::seams::whenModal([&, physical](CDialog& d) {
            click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
            if (physical) click(*d.GetDlgItem(res::IDC_PHYSICAL_BOUNDS));
            click(*d.GetDlgItem(IDOK));
        });
        platform::seams::whenModal([&, physical](CDialog& box) {
            status[physical] = box.GetDlgItem(res::IDC_FIT_STATUS)->GetWindowText();
            click(*box.GetDlgItem(IDCANCEL));
        });
        chooseFit();
    }
    ASSERT_EQ(platform::seams::pendingModalActions(), 0);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_THAT(status[false], testing::StartsWith("Fit: at bound: chlorophyllContent upper"));
    EXPECT_EQ(status[true], "Fit: converged");
    EXPECT_TRUE(window.fitChoice.physicalBounds) << "the window keeps the choice for the next opening";
}

// A leaf of the calibrated set (its spectra at its cell diameter): the box
// fits it with that set and finds it, where the window's built-in tables do
// not; the results box says which coefficients and bounds each fit used.
TEST_F(FitWindow, TheCalibratedBoxFitsWithTheCalibratedSetAndTheResultsBoxSaysWhatWasUsed) {
    // The leaf's structure at the mean of the set's prior, which the fit then uses.
    std::vector<std::string> run{"run", "-q", "-o", "calibrated.out", "--coefficients", "calibrated", "--set",
                                 "chlorophyllContent=420", "--set", "waterContent=150"};
    // The prior may hold a term's mean as a logarithm; the command line takes the plain value,
    // hence the exponential for those terms and the mean unchanged for the others.
    const foliara::StructurePrior& prior = foliara::calibratedSet().calibration.prior;
    for (std::size_t t = 0; t < foliara::kStructureTermCount; ++t) {
        const foliara::StructureTerm& term = foliara::kStructureTerms[t];
        std::ostringstream value;
        // Seventeen significant digits bring a double back unchanged from its text, so the leaf
        // lies at the prior's mean and not merely near it.
        value.precision(17);
        value << (term.logarithmic ? std::exp(prior.mean[t]) : prior.mean[t]);
        // A term names its parameter by a pointer to member. The table is searched for the same
        // member to get the field name that --set understands.
        for (const foliara::ParameterInfo& info : foliara::kParameterTable)
            if (info.member == term.member) run.insert(run.end(), {"--set", std::string(info.field) + "=" + value.str()});
    }
    ASSERT_EQ(cli(folder, run).status, 0);
    // What one round leaves behind, copied while its results box is open.
    struct Seen {
        std::string used;
        double rmse = 0;
        double chlorophyll = 0;
    };
    std::map<std::pair<bool, bool>, Seen> seen;  // (calibrated, french)
    for (auto [calibrated, french] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        // The language button toggles, so it is pressed only when the window differs from what the
        // round wants: once, before the third round.
        if (french != (window.frenchLanguage != FALSE)) press(res::IDC_LANGUAGE);
        chooseFiles({folder.file("calibrated.out")});
        platform::seams::whenModal([&, calibrated = calibrated](CDialog& d) {
            click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
            // The dialog opens with the choice of the round before, so the box is clicked only
            // when it differs: not in the first round, once in the second, and not in the third,
            // where it is still ticked.
            if (calibrated != ticked(d, res::IDC_CALIBRATED_SET)) click(*d.GetDlgItem(res::IDC_CALIBRATED_SET));
            click(*d.GetDlgItem(IDOK));
        });
        platform::seams::whenModal([&, key = std::pair{calibrated, french}](CDialog& box) {
            seen[key].used = box.GetDlgItem(res::IDC_FIT_USED)->GetWindowText();
            seen[key].rmse = std::stod(box.GetDlgItem(res::IDC_RMSE_R)->GetWindowText());
            // The window holds the fitted parameters while the box is open; Cancel puts the
            // earlier ones back, so this must come before the click.
            seen[key].chlorophyll = window.parameters.chlorophyllContent;
            // FOLIARA_PICTURES=DIR keeps a picture of the box, to look at.
            if (const char* pictures = std::getenv("FOLIARA_PICTURES"))
                writeFile(std::string(pictures) + "/fit_results_" + (french ? "French" : "English") + ".png",
                          platform::seams::windowImagePng(box));
            click(*box.GetDlgItem(IDCANCEL));
        });
        chooseFit();
    }
    ASSERT_EQ(platform::seams::pendingModalActions(), 0);
    EXPECT_TRUE(messages.empty()) << messages.front();
    const Seen builtin = seen[{false, false}], calibrated = seen[{true, false}], french = seen[{true, true}];
    EXPECT_EQ(builtin.used, "Coefficients: built-in tables; bounds: valid ranges; prior: none");
    EXPECT_EQ(calibrated.used, "Coefficients: calibrated set; bounds: valid ranges; prior: the set's, on the structure");
    EXPECT_EQ(french.used,
              "Coefficients : jeu calibr\u00e9 ; bornes : domaines de validit\u00e9 ; a priori : celui du jeu, sur la "
              "structure");
    EXPECT_LT(calibrated.rmse, 1e-4) << "the set the leaf was made with fits it";
    EXPECT_NEAR(calibrated.chlorophyll, 420, 1);
    // The built-in tables must do clearly worse, or the test would not show that the box changes
    // which coefficients are used.
    EXPECT_GT(builtin.rmse, 10 * calibrated.rmse);
    EXPECT_TRUE(window.fitChoice.calibratedSet) << "the window keeps the choice for the next opening";
}

// A glossy leaf: its R lifted by 0.03 at every wavelength. The results box
// has the surface reflectance's row, and the plot shows R as the fit met it,
// the leaf's own plus that reflectance.
TEST_F(FitWindow, TheSurfaceReflectanceHasItsRowAndThePlotsFittedRCarriesIt) {
    std::string leaf = readFile(measuredLeaf({"leafThickness=2"}));
    std::stringstream in(leaf);
    std::string glossy, line;
    // The header is taken off first, since the loop reads numbers only, and is put back unchanged
    // so that the new file is still recognised by its columns.
    std::getline(in, line);
    glossy = line + "\n";  // W R refl trans: refl is the leaf's R
    // Four numbers a row until the file ends. Only the leaf's reflectance is lifted; the infinite
    // stack's R and the transmittance pass through, as light reflected at the surface would
    // otherwise be mixed up with a different leaf.
    for (double w, rinf, r, t; in >> w >> rinf >> r >> t;)
        glossy += platform::FormatC("%g %.8f %.8f %.8f\n", w, rinf, r + 0.03, t);
    writeFile(folder.file("glossy.out"), glossy);
    chooseFiles({folder.file("glossy.out")});
    platform::seams::whenModal([&](CDialog& d) {
        click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
        click(*d.GetDlgItem(IDOK));
    });
    std::vector<std::string> lastRow;
    double plottedR = 0, leafR = 0;
    platform::seams::whenModal([&](CDialog& box) {
        // Under the free parameters' rows.
        const auto row = static_cast<int>(std::count(window.fitChoice.free.begin(), window.fitChoice.free.end(), true));
        for (int cell = 0; cell < 4; ++cell)
            lastRow.push_back(box.GetDlgItem(res::IDC_RESULT_CELLS + 4 * row + cell)->GetWindowText());
        plottedR = window.results.reflectance[200];
        // The spectra are computed anew from the fitted parameters, without the surface term. What
        // the plotted reflectance has above them is that term alone, which must be the 0.03 added
        // to the file. Both values are read while the box is open, before Cancel restores the
        // earlier leaf.
        leafR = computeLeafSpectra(window.parameters, builtinSpectra()).reflectance[200];
        click(*box.GetDlgItem(IDCANCEL));
    });
    chooseFit();
    ASSERT_EQ(platform::seams::pendingModalActions(), 0);
    ASSERT_EQ(lastRow.size(), 4u);
    EXPECT_EQ(lastRow[0], "Surface reflectance");
    EXPECT_NEAR(std::stod(lastRow[1]), 0.03, 1e-4);
    EXPECT_THAT(lastRow[2], testing::StartsWith("\u00b1 "));
    EXPECT_NEAR(plottedR - leafR, 0.03, 1e-4);
}

// While the results box is open the plot shows the fitted leaf, says so in
// its legend, shades the excluded window and marks nothing inside it; after
// Close, panel and plot show the earlier leaf again.
TEST_F(FitWindow, TheFittedPlotShadesWhatWasLeftOutAndCloseBringsBackTheEarlierLeaf) {
    std::string spectrum = measuredLeaf({"leafThickness=3"});
    // Gives the window a simulated leaf of its own, the default one, to return to; the spectrum to
    // be fitted has a thickness of 3 and so differs from it.
    press(res::IDC_SIMULATION);
    // A copy, because the fit replaces the window's results while its box is open.
    const LeafSpectra before = window.results;
    const double maximumBefore = window.plotMaximum;
    chooseFiles({spectrum});
    platform::seams::whenModal([&](CDialog& d) {
        click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
        d.GetDlgItem(res::IDC_EXCLUDE)->SetWindowText("1340:1460");
        click(*d.GetDlgItem(IDOK));
    });
    std::vector<std::string> texts;
    std::vector<platform::seams::DrawOp> fills;
    int marksInside = 0, marksBefore = 0;
    double thicknessPlotted = 0;
    platform::seams::whenModal([&](CDialog& box) {
        // The plot must be painted again while the box is open, so that the recorded drawing is
        // that of the fitted leaf.
        repaint();
        texts = paintedTexts();
        for (const auto& op : paint.ops)
            if (op.kind == platform::seams::DrawOp::Fill) fills.push_back(op);
        ui::PlotGeometry g = geometry();
        // Counts the measured marks at one sample by their horizontal stroke. It runs from x -
        // kMarkHalfWidth to one pixel past x + kMarkHalfWidth, because a line's end point is not
        // drawn; the curves are unlikely to match all three conditions at once.
        auto marksAt = [&](int i) {
            const int x = ui::sampleX(g, i);
            int marks = 0;
            for (const auto& op : paint.ops)
                marks += op.kind == platform::seams::DrawOp::Line && op.x1 == x - ui::kMarkHalfWidth &&
                         op.x2 == x + ui::kMarkHalfWidth + 1 && op.y1 == op.y2;
            return marks;
        };
        // Sample i lies at 400 + 5 * i nm, so 188 is 1340 and 212 is 1460. Both ends belong to the
        // excluded window and must be free of marks too.
        for (int i = 188; i <= 212; ++i) marksInside += marksAt(i);  // 1340..1460 nm
        // The counterpart just below the window: without it, a plot with no marks at all would
        // pass the check above.
        for (int i = 160; i < 188; ++i) marksBefore += marksAt(i);   // 1200..1335 nm
        // The value kept is a transmittance, at sample 100 or 900 nm; it differs between the two
        // leaves because their thickness does.
        thicknessPlotted = window.results.transmittance[100];
        click(*box.GetDlgItem(IDCANCEL));
    });
    chooseFit();
    ASSERT_EQ(platform::seams::pendingModalActions(), 0);
    EXPECT_THAT(texts, testing::Contains("Fitted"));
    // The shading is the only filled area expected in the plot, so a second excluded band or
    // another fill would be noticed.
    ASSERT_EQ(fills.size(), 1u);
    ui::PlotGeometry g = geometry();
    EXPECT_EQ(fills[0].x1, ui::sampleX(g, 188));
    // The right edge of a fill is exclusive, hence one more pixel to cover the last excluded
    // sample.
    EXPECT_EQ(fills[0].x2, ui::sampleX(g, 212) + 1);
    EXPECT_EQ(marksInside, 0);
    EXPECT_GT(marksBefore, 0) << "outside the window the marks are drawn";
    EXPECT_NE(thicknessPlotted, before.transmittance[100]) << "the fitted leaf was plotted";
    // Compared exactly, every sample: the earlier results must come back as they were, without any
    // trace of the fit.
    EXPECT_EQ(window.results.transmittance, before.transmittance) << "Close: the earlier leaf again";
    EXPECT_EQ(window.plotMaximum, maximumBefore);
    repaint();
    EXPECT_THAT(paintedTexts(), testing::Not(testing::Contains("Fitted")));
}

// What a level discards: the file dialog, the Fit dialog, the results box.
struct CancelCase {
    // One way of leaving without taking values. The action must itself close the Fit dialog, by
    // Cancel, Escape or OK; fits tells whether a results box then follows, for which the test
    // queues a second action.
    const char* name;
    std::function<void(CDialog&)> inFitDialog;
    bool fits;  // the results box opens and is closed without its values
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class FitCancel : public FitWindow, public testing::WithParamInterface<CancelCase> {};

TEST_P(FitCancel, LeavesTheParametersAsTheyWere) {
    std::string spectrum = measuredLeaf({"leafThickness=3"});
    // A value other than the default, so that falling back to the defaults would be caught as well
    // as keeping fitted values. It is set behind the panel's back, so the panel has to be updated
    // by hand.
    window.parameters.nitrogenContent = 2;
    window.UpdatePanel();
    const LeafParameters before = window.parameters;
    chooseFiles({spectrum});
    platform::seams::whenModal(GetParam().inFitDialog);
    std::string thicknessShown;
    // Queued only when a results box will open; otherwise the action would stay pending and the
    // count below would not be 0.
    if (GetParam().fits)
        platform::seams::whenModal([&](CDialog& box) {
            thicknessShown = textOf(res::IDC_THICKNESS.value);
            platform::seams::pressKey(box, platform::seams::Key::Escape);
        });
    chooseFit();
    EXPECT_EQ(platform::seams::pendingModalActions(), 0);
    // Compares every parameter through its member pointer, exactly, since nothing may have been
    // computed or rounded on the way back.
    for (const ParameterInfo& info : kParameterTable)
        EXPECT_EQ(window.parameters.*info.member, before.*info.member) << info.field;
    EXPECT_EQ(textOf(res::IDC_THICKNESS.value), "  1.6");
    EXPECT_EQ(textOf(res::IDC_NITROGEN.value), "  2.0");
    EXPECT_TRUE(messages.empty());
    if (GetParam().fits) {
        EXPECT_EQ(thicknessShown, "  3.0") << "the panel shows the fit while the box is open";
        // Closing the results box discards the fitted values but not the spectrum: OK had already
        // handed it to the window. A cancelled Fit dialog hands over nothing.
        EXPECT_TRUE(window.measured.has_value());
    } else {
        EXPECT_FALSE(window.measured.has_value());
        EXPECT_EQ(window.plotMaximum, 1.0);
    }
}

// From the innermost level outwards: no file chosen, everything chosen but the dialog left with
// Escape, and a finished fit whose values are not taken.
INSTANTIATE_TEST_SUITE_P(
    Levels, FitCancel,
    testing::Values(
        CancelCase{"FileDialogThenFitDialog",
                   [](CDialog& d) {
                       // Replaces the answer prepared by the test with a cancelled file dialog, so
                       // the name must still say that nothing was chosen.
                       platform::seams::answerFileDialogs(
                           [](const platform::seams::FileDialogRequest&) { return std::nullopt; });
                       click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
                       EXPECT_EQ(d.GetDlgItem(res::IDC_MEASURED_NAME)->GetWindowText(), "(no spectrum chosen)");
                       click(*d.GetDlgItem(IDCANCEL));
                   },
                   false},
        CancelCase{"FitDialogAfterChoosingEverything",
                   [](CDialog& d) {
                       click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
                       setTick(d, res::IDC_BASELINE.freeBox, false);
                       d.GetDlgItem(res::IDC_EXCLUDE)->SetWindowText("1340:1460");
                       platform::seams::pressKey(d, platform::seams::Key::Escape);
                   },
                   false},
        CancelCase{"ResultsBoxClosedWithoutItsValues",
                   [](CDialog& d) {
                       click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
                       click(*d.GetDlgItem(IDOK));
                   },
                   true}),
    [](const auto& test) { return std::string(test.param.name); });


// Save... writes what foliara-cli fit writes for the same spectrum: the table
// of fits and, beside it, the JSON report. A save that cannot be written says
// which file and why, and leaves the earlier files of that name as they were.
TEST_F(FitWindow, SaveWritesTheTableAndReportOfTheCommandLineAndARefusedSaveKeepsTheEarlierFiles) {
    std::string spectrum = measuredLeaf({"leafThickness=2"});
    ASSERT_EQ(cli(folder, {"fit", "-q", "-m", "measured.out", "-o", "cli.csv", "--json", "cli.json"}).status, 0);
    writeFile(folder.file("FITS.csv"), "earlier table\n");
    // A directory of the report's name lets the table be writable while the report is not, the
    // case in which half a save could be left behind.
    std::filesystem::create_directory(folder.file("FITS.json"));  // the report cannot go there
    // Three answers in turn: the spectrum to open, the first save, which is refused, and the
    // second, which succeeds.
    chooseFiles({spectrum, folder.file("FITS.csv"), folder.file("saved.csv")});
    // The user replaces the earlier table when asked.
    int replaceQuestions = 0;
    // Takes the place of the fixture's own answers, so other messages must be recorded here by
    // hand. The question about an existing file is counted and answered with Yes; saved.csv does
    // not exist yet, so one question is expected for the two saves.
    platform::seams::answerMessageBoxes([&](const platform::seams::MessageBoxRequest& box) {
        if (box.text.find("already exists") != std::string::npos) return ++replaceQuestions, IDYES;
        messages.push_back(box.text);
        return IDOK;
    });
    platform::seams::whenModal([&](CDialog& d) {
        click(*d.GetDlgItem(res::IDC_MEASURED_FILE));
        click(*d.GetDlgItem(IDOK));
    });
    std::string saveLabel;
    platform::seams::whenModal([&](CDialog& box) {
        saveLabel = box.GetDlgItem(res::IDC_SAVE_RESULTS)->GetWindowText();
        for (int save = 0; save < 2; ++save) click(*box.GetDlgItem(res::IDC_SAVE_RESULTS));
        click(*box.GetDlgItem(IDCANCEL));
    });
    chooseFit();
    ASSERT_EQ(platform::seams::pendingModalActions(), 0);
    EXPECT_EQ(saveLabel, "Save...");
    EXPECT_EQ(replaceQuestions, 1);
    ASSERT_EQ(fileRequests.size(), 3u);
    EXPECT_FALSE(fileRequests[1].open);
    // The request is recorded before it is answered, so this is the name the dialog proposed and
    // not the one the user chose.
    EXPECT_EQ(fileRequests[1].fileName, "FITS.csv");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr(folder.file("FITS.json")));
    EXPECT_THAT(messages[0], HasSubstr("earlier file of that name is unchanged"));
    // The user agreed to replace the table, yet it must be untouched: when the report cannot be
    // written, neither file is changed.
    EXPECT_EQ(readFile(folder.file("FITS.csv")), "earlier table\n");

    // The same columns as the command line's table and numbers that agree;
    // the same report but for where the spectrum came from.
    auto table = [&](const std::string& name) {
        std::vector<std::string> all = lines(readFile(folder.file(name)));
        while (!all.empty() && all.front().rfind("source,", 0) != 0) all.erase(all.begin());
        return all;
    };
    std::vector<std::string> saved = table("saved.csv"), fromCli = table("cli.csv");
    ASSERT_EQ(saved.size(), 2u);
    ASSERT_EQ(fromCli.size(), 2u);
    EXPECT_EQ(saved[0], fromCli[0]);
    auto cells = [](const std::string& row) {
        std::vector<std::string> out;
        std::stringstream in(row);
        for (std::string cell; std::getline(in, cell, ',');) out.push_back(cell);
        return out;
    };
    std::vector<std::string> a = cells(saved[1]), b = cells(fromCli[1]);
    ASSERT_EQ(a.size(), b.size());
    // The source is the one column meant to differ: the window gives the full path, the command
    // line the name it was called with. The loop therefore starts at column 1.
    EXPECT_EQ(a[0], spectrum);
    for (std::size_t c = 1; c < a.size(); ++c) {
        char* end = nullptr;
        // If strtod consumes nothing, the cell is text or empty and must match exactly. Numbers
        // may differ by 1e-5, taken relative to the value above 1: 0.0035 for 350, but 0.00001 for
        // 0.045.
        const double x = std::strtod(a[c].c_str(), &end);
        if (end == a[c].c_str()) EXPECT_EQ(a[c], b[c]) << "column " << c;
        else EXPECT_NEAR(x, std::stod(b[c]), 1e-5 * std::max(1.0, std::fabs(x))) << "column " << c;
    }
    // The user named only saved.csv; the report goes beside it with the extension changed.
    std::string report = readFile(folder.file("saved.json"));
    std::string cliReport = readFile(folder.file("cli.json"));
    EXPECT_THAT(report, HasSubstr("\"free\": [\"airSpaceDeterminant\""));
    // Only the opening three lines are compared as text, since the source and the last digits of
    // the numbers may differ further down.
    EXPECT_EQ(lines(report)[0] + lines(report)[1] + lines(report)[2],
              lines(cliReport)[0] + lines(cliReport)[1] + lines(cliReport)[2]);
    EXPECT_THAT(report, HasSubstr("\"source\": \"" + spectrum + "\""));
    EXPECT_THAT(report, HasSubstr("\"covariance\": [["));
}

}  // namespace
}  // namespace foliara
