// The main window as a user meets it: start-up, the panel, the language
// button, a simulation and its failures, and the ways to end the program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>

#include "data/simulation_run.h"
#include "platform/menu.h"
#include "res/resources.h"
#include "tests/main_window_fixture.h"

namespace foliara {
namespace {

using namespace testing_support;
using platform::seams::Key;
using testing::ElementsAre;
using testing::HasSubstr;

// A control id with the exact text it must hold. The start-up test and the French test each list
// such rows and read the controls back through textOf.
struct ControlText {
    int id;
    const char* text;
};

// Padding is part of the expected value texts: with one decimal they fill at least five
// characters, so 40 shows as " 40.0" and 1.6 as "  1.6". The baseline has four decimals, and
// "0.0005" needs no padding. A changed width or precision in the panel's format fails here even
// though the number is the same.
TEST_F(MainWindow, StartsWithTheDefaultsInEnglish) {
    const ControlText expected[] = {
        {res::IDC_CELL_DIAMETER.label, "Average leaf cell diameter (m-6)"},
        {res::IDC_CELL_DIAMETER.value, " 40.0"},
        {res::IDC_AIR_SPACE.label, "Intercellular air space determinant"},
        {res::IDC_AIR_SPACE.value, " 0.04"},
        {res::IDC_THICKNESS.label, "Leaf thickness "}, {res::IDC_THICKNESS.value, "  1.6"},
        {res::IDC_BASELINE.label, "Linear (baseline) absorption"},
        {res::IDC_BASELINE.value, "0.0005"},
        {res::IDC_ALBINO_ABSORPTION.label, "Albino leaf (visible) absorption"},
        {res::IDC_ALBINO_ABSORPTION.value, "  2.0"},
        {res::IDC_CHLOROPHYLL.label, "Leaf chlorophyll content (mg.m-2)"},
        {res::IDC_CHLOROPHYLL.value, "200.0"},
        {res::IDC_WATER_CONTENT.label, "Leaf water content (g.m-2) "},
        {res::IDC_WATER_CONTENT.value, "100.0"},
        {res::IDC_LIGNIN_CELLULOSE.label, "Lignin / cellulose content (g.m-2)"},
        {res::IDC_LIGNIN_CELLULOSE.value, " 40.0"},
        {res::IDC_NITROGEN.label, "Nitrogen content (g.m-2)"}, {res::IDC_NITROGEN.value, "  1.0"},
        {res::IDC_RESULT_LABEL, "Output\nFile:"}, {res::IDC_RESULT_PATH, "foliara.out"},
        // The buttons keep the template's captions until the first switch.
        {IDOK, "Quit"}, {static_cast<int>(ID_HELP), "&Help"}, {res::IDC_LANGUAGE, "Fran\u00e7ais"},
        {res::IDC_PARAMETERS, "Parameters"}, {res::IDC_SIMULATION, "Simulation"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
    // wrong control. The id in the message is what tells the rows apart.
    for (const ControlText& c : expected) EXPECT_EQ(textOf(c.id), c.text) << "control " << c.id;
    EXPECT_EQ(window.GetWindowText(), "FOLIARA");
}

TEST_F(MainWindow, ShowsNoTemplatePlaceholder) {
    // The range is inclusive and takes in whatever ids lie between the first value and the result
    // label. Ids without a control give null and are skipped. A new text control numbered outside
    // this range is not covered until the bounds are moved.
    for (int id = res::IDC_CELL_DIAMETER.value; id <= res::IDC_RESULT_LABEL; ++id)
        if (CWnd* control = window.GetDlgItem(id)) {
            EXPECT_NE(control->GetWindowText(), "Static") << "control " << id;
            EXPECT_NE(control->GetWindowText(), "File\nOutput:") << "control " << id;
        }
}

TEST_F(MainWindow, HasItsIconAFixedSizeAQuitFocusAndADisabledHelp) {
    HICON icon = app.LoadIcon(res::IDR_MAINFRAME);
    // This must stop the test: with a null icon, the two comparisons below would also hold for a
    // window that has no icon at all.
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(window.SendMessageA(WM_GETICON, ICON_BIG), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(window.SendMessageA(WM_GETICON, ICON_SMALL), reinterpret_cast<LRESULT>(icon));
    EXPECT_FALSE(platform::seams::isResizable(window));
    EXPECT_EQ(platform::seams::focusedControlId(window), IDOK);
    EXPECT_FALSE(window.GetDlgItem(static_cast<int>(ID_HELP))->IsWindowEnabled());
    EXPECT_TRUE(window.GetDlgItem(static_cast<int>(ID_HELP))->IsWindowVisible());
}

TEST_F(MainWindow, SystemMenuHasTheAboutItemAndTheFitBesideIt) {
    CMenu* menu = window.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // The count is asserted because the lines below index items() up to 3, which would run past
    // the end of a shorter menu.
    ASSERT_EQ(menu->GetMenuItemCount(), 4);
    EXPECT_EQ(menu->GetMenuItemID(0), SC_CLOSE);
    EXPECT_EQ(menu->items()[1].flags, MF_SEPARATOR);
    EXPECT_EQ(menu->GetMenuItemID(2), res::IDM_ABOUTBOX);
    EXPECT_EQ(menu->items()[2].text, "&About FOLIARA...");
    EXPECT_EQ(menu->GetMenuItemID(3), res::IDM_FIT);
    EXPECT_EQ(menu->items()[3].text, "Fit a measured spectrum...");
    // The menu pointer fetched before the switch is read again after it, so the Fit text has to
    // change in the existing menu. A menu rebuilt elsewhere would leave the old text here.
    press(res::IDC_LANGUAGE);
    EXPECT_EQ(menu->items()[3].text, "Ajuster un spectre mesur\u00e9...");
    EXPECT_EQ(menu->items()[2].text, "&About FOLIARA...") << "the About item stays English";
}

// Template 102 as the main window's table gives it: every control's id, kind,
// position, size and place in the tab order. The panel's labels are written
// by the window from the bilingual table, so only the captions that show
// before the first language switch and the placeholders are held here.
struct SpecifiedControl {
    int id;
    platform::ControlKind kind;
    const char* text;  // nullptr: written by the window before it shows
    // Dialog units, as in the template itself. The test of the shown window converts them with
    // MapDialogRect before comparing them with pixels.
    int x, y, cx, cy;
    bool tabStop;
};

using platform::ControlKind;
// Rows are compared with the template index by index, so their order is part of the check and a
// new control needs its row at the same place. The ids from 1003 to 1039 are plain numbers, so
// renumbering a resource constant shows up as a failure. IDC_STATIC occurs twice, for the group
// box and the thin vertical line, and those rows can be told apart by position only.
constexpr SpecifiedControl kTemplate102[] = {
    {IDOK, ControlKind::DefPushButton, "Quit", 337, 6, 50, 14, true},
    {static_cast<int>(ID_HELP), ControlKind::PushButton, "&Help", 337, 22, 50, 14, true},
    {1030, ControlKind::LeftText, nullptr, 10, 12, 109, 8, false},
    {1031, ControlKind::LeftText, nullptr, 10, 29, 111, 8, false},
    {1032, ControlKind::LeftText, nullptr, 10, 48, 108, 8, false},
    {1003, ControlKind::PushButton, "Simulation", 337, 84, 50, 14, true},
    {1028, ControlKind::BlackFrame, "", 5, 104, 385, 139, false},
    {1033, ControlKind::LeftText, nullptr, 10, 66, 95, 8, false},
    {1034, ControlKind::LeftText, nullptr, 10, 84, 110, 8, false},
    {1035, ControlKind::LeftText, nullptr, 164, 13, 105, 8, false},
    {1036, ControlKind::LeftText, nullptr, 164, 29, 86, 8, false},
    {1037, ControlKind::LeftText, nullptr, 164, 48, 104, 8, false},
    {IDC_STATIC, ControlKind::GroupBox, "", 5, 1, 328, 101, false},
    {1004, ControlKind::PushButton, "Parameters", 337, 67, 50, 14, true},
    {1038, ControlKind::LeftText, nullptr, 164, 66, 77, 8, false},
    {1016, ControlKind::LeftText, "Static", 129, 12, 19, 8, false},
    {IDC_STATIC, ControlKind::BlackFrame, "", 160, 7, 1, 95, false},
    {1015, ControlKind::ProgressBar, "Progress1", 30, 246, 335, 9, false},
    {1017, ControlKind::LeftText, "Static", 129, 29, 19, 8, false},
    {1018, ControlKind::LeftText, "Static", 129, 48, 19, 8, false},
    {1019, ControlKind::LeftText, "Static", 129, 66, 27, 8, false},
    {1020, ControlKind::LeftText, "Static", 129, 85, 28, 8, false},
    {1021, ControlKind::LeftText, "Static", 306, 13, 19, 8, false},
    {1022, ControlKind::LeftText, "Static", 306, 29, 19, 8, false},
    {1023, ControlKind::LeftText, "Static", 306, 48, 19, 8, false},
    {1024, ControlKind::LeftText, "Static", 306, 66, 19, 8, false},
    {1039, ControlKind::LeftText, nullptr, 164, 80, 35, 16, false},
    {1025, ControlKind::LeftText, "Static", 206, 81, 121, 17, false},
    {1029, ControlKind::PushButton, "Fran\u00e7ais", 337, 45, 50, 14, true},
};

TEST(MainWindowTemplate, HoldsEveryControlOfTheTableInItsOrderPlaceAndSize) {
    const platform::DialogTemplate& t = res::kMainDialog;
    EXPECT_EQ(t.id, 102u);
    EXPECT_EQ(t.caption, "FOLIARA");
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 395);
    EXPECT_EQ(t.cy, 258);
    EXPECT_EQ(t.fontName, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
    // Stops on a different size, since the loop runs over the template's controls and would read
    // past kTemplate102 if the template were longer.
    ASSERT_EQ(t.controls.size(), std::size(kTemplate102)) << "no control added or removed";
    for (std::size_t k = 0; k < t.controls.size(); ++k) {
        const platform::ControlTemplate& c = t.controls[k];
        const SpecifiedControl& s = kTemplate102[k];
        // The trace is attached to each failure inside this loop pass. The position is counted
        // from one, so the row with index 0 reads as "control 1", which matters for the two rows
        // that share an id.
        SCOPED_TRACE("control " + std::to_string(k + 1) + ", id " + std::to_string(s.id));
        EXPECT_EQ(c.id, s.id);
        EXPECT_EQ(c.kind, s.kind);
        if (s.text) {
            EXPECT_EQ(c.text, s.text);
        }
        EXPECT_EQ(c.x, s.x);
        EXPECT_EQ(c.y, s.y);
        EXPECT_EQ(c.cx, s.cx);
        EXPECT_EQ(c.cy, s.cy);
        // The style is a set of bits, so the tab stop bit is masked out and turned into a bool
        // before it is compared. Other style bits are not held by the table.
        EXPECT_EQ((c.style & WS_TABSTOP) != 0, s.tabStop);
    }
}

// The window as shown: each control where its dialog units put it, and Tab
// going through the enabled tab stops in template order.
TEST_F(MainWindow, ShowsEveryControlOfTheTemplateWhereItsUnitsPutItAndTabsInItsOrder) {
    for (const SpecifiedControl& s : kTemplate102) {
        // Two controls share this id, so GetDlgItem could not say which of them it returned.
        if (s.id == IDC_STATIC) continue;
        CRect expected(s.x, s.y, s.x + s.cx, s.y + s.cy);
        window.MapDialogRect(&expected);
        CRect shown, quit;
        window.GetDlgItem(s.id)->GetWindowRect(&shown);
        // Measured from Quit, which is at 337, 6 itself.
        window.GetDlgItem(IDOK)->GetWindowRect(&quit);
        // Quit's own rectangle from the table, with right and bottom worked out: 337 + 50 = 387
        // and 6 + 14 = 20.
        CRect quitUnits(337, 6, 387, 20);
        window.MapDialogRect(&quitUnits);
        // GetWindowRect gives screen coordinates, while the mapped units count from the dialog's
        // own corner. The difference at Quit is that corner on the screen. If 337 units map to 674
        // pixels and Quit is shown at 774, origin.x is 100, and a label expected at 20 must appear
        // at 120. This keeps the check independent of where the window opens.
        struct { LONG x, y; } origin{quit.left - quitUnits.left, quit.top - quitUnits.top};
        // Labels widen to their text; their place and height are the template's.
        EXPECT_EQ(shown.left - origin.x, expected.left) << s.id;
        EXPECT_EQ(shown.top - origin.y, expected.top) << s.id;
        if (s.kind != ControlKind::LeftText) {
            EXPECT_EQ(shown.Width(), expected.Width()) << s.id;
        }
        EXPECT_EQ(shown.Height(), expected.Height()) << s.id;
    }
    // Five tab stops are in the template, but Help is disabled, which leaves four that can take
    // the focus. Starting on Quit, the fourth Tab must therefore come back to Quit, which also
    // shows that the order wraps round.
    std::vector<int> order{platform::seams::focusedControlId(window)};
    for (int press = 0; press < 4; ++press) {
        platform::seams::pressKey(window, Key::Tab);
        order.push_back(platform::seams::focusedControlId(window));
    }
    EXPECT_THAT(order, ElementsAre(IDOK, res::IDC_SIMULATION, res::IDC_PARAMETERS, res::IDC_LANGUAGE, IDOK));
}

TEST_F(MainWindow, SimulationWritesTheResultFileAndStepsTheBarFourTimes) {
    press(res::IDC_SIMULATION);

    auto rows = lines(readFile(folder.file("foliara.out")));
    // One heading line and one line for each of the samples 0 to 420. The assertion also guards
    // the access to rows[0].
    ASSERT_EQ(rows.size(), 422u);
    EXPECT_EQ(rows[0], "W R refl trans");
    // The very file the spectral run writes for the same inputs.
    TempDir other;
    // The same run is made without the window, with default parameters and the built-in spectra,
    // into a second folder. Equal file contents show that the window passes its inputs on
    // unchanged and adds nothing to the output.
    RecordingObserver observer;
    CoefficientSpectra spectra;
    LeafSpectra results;
    runSpectralRun(LeafParameters{}, other.file("r.out"), spectraLoader(true, {}), spectra,
                   results, observer);
    EXPECT_EQ(readFile(folder.file("foliara.out")), readFile(other.file("r.out")));

    // Two parallel lists, one entry per message to the bar: what was sent and the position
    // recorded with it. Together they fix both the order of the messages and the movement from 0
    // up to 4 and back to 0.
    std::vector<UINT> sent;
    std::vector<int> positions;
    for (const auto& entry : progress.entries) {
        sent.push_back(entry.message);
        positions.push_back(entry.position);
    }
    EXPECT_THAT(sent, ElementsAre(PBM_SETRANGE, PBM_SETSTEP, PBM_SETPOS, PBM_STEPIT, PBM_STEPIT,
                                  PBM_STEPIT, PBM_STEPIT, PBM_SETPOS));
    EXPECT_THAT(positions, ElementsAre(0, 0, 0, 1, 2, 3, 4, 0));
    // The low word is the minimum and the high word the maximum. With a range of 0 to 4 and a step
    // of 1, the four steps fill the bar exactly.
    EXPECT_EQ(progress.entries[0].lParam, MAKELPARAM(0, 4));
    EXPECT_EQ(progress.entries[1].wParam, 1u);
    EXPECT_TRUE(messages.empty());
    // Only a lower bound, because the number of repaints is not part of what the test fixes.
    EXPECT_GE(paint.paints, 1);
}

TEST_F(MainWindow, CoefficientFilesAddAFifthStepAndTheirTextsOnStandardOutput) {
    std::string numbers;
    // One number per sample, so each of the five files covers the whole grid.
    for (int i = 0; i < kSampleCount; ++i) numbers += "0.001\n";
    for (const char* name : {"pigment.dat", "water.dat", "albino.dat", "ligcell.dat", "protein.dat"})
        writeFile(folder.file(name), numbers);
    window.useBuiltinSpectra = FALSE;

    // Capturing starts before the press and ends right after it, so the text compared below is
    // what this one simulation printed.
    testing::internal::CaptureStdout();
    press(res::IDC_SIMULATION);
    std::string out = testing::internal::GetCapturedStdout();

    int steps = 0;
    // The comparison counts as 1 or 0, so the sum is the number of step messages; the range and
    // position messages add nothing.
    for (const auto& entry : progress.entries) steps += entry.message == PBM_STEPIT;
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(progress.entries.back().position, 0);
    // Four texts for five files: none of them names the pigment file. They follow each other
    // without a line break, so an added newline would fail the comparison.
    EXPECT_EQ(out,
              "Reading water absorption coefficients..."
              "Reading trace element absorption coefficients..."
              "Reading cellulose and lignin absorption coefficients..."
              "Reading protein absorption coefficients...");
    EXPECT_EQ(lines(readFile(folder.file("foliara.out"))).size(), 422u);
}

// A way to make a run fail and the message it must give. Both are functions because the temporary
// folder, whose path is part of one message, exists only once the test is running, not when the
// cases are listed.
struct FailureCase {
    const char* name;
    std::function<void(CLeafDlg&, const TempDir&)> arrange;
    std::function<std::string(const TempDir&)> message;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// MainWindow is already a test fixture, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second testing::Test base.
class MainWindowFailure : public MainWindow, public testing::WithParamInterface<FailureCase> {};

TEST_P(MainWindowFailure, ShowsItsMessageKeepsTheFileAndStaysUsable) {
    // Known old contents make damage visible: a run that emptied or replaced the result file
    // before it failed would not leave "previous" behind.
    writeFile(folder.file("foliara.out"), "previous\n");
    GetParam().arrange(window, folder);
    press(res::IDC_SIMULATION);

    EXPECT_THAT(messages, ElementsAre(GetParam().message(folder)));
    EXPECT_EQ(readFile(folder.file("foliara.out")), "previous\n");
    EXPECT_EQ(progress.entries.back().position, 0);
    EXPECT_EQ(window.plotMaximum, 0);

    // Back to good inputs, the next press works.
    messages.clear();
    // Undoes whichever change the case made, since arrange alters either the path or the choice of
    // spectra. Files it wrote stay in the folder but are not used with the built-in spectra.
    window.resultPath = "foliara.out";
    window.useBuiltinSpectra = TRUE;
    press(res::IDC_SIMULATION);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(lines(readFile(folder.file("foliara.out"))).size(), 422u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowFailure,
    testing::Values(
        FailureCase{"ResultFolderMissing",
                    [](CLeafDlg& w, const TempDir& d) { w.resultPath = d.file("missing/r.out"); },
                    [](const TempDir& d) { return "Could not Open File " + d.file("missing/r.out"); }},
        FailureCase{"PigmentFileMissing",
                    [](CLeafDlg& w, const TempDir&) { w.useBuiltinSpectra = FALSE; },
                    [](const TempDir&) {
                        // No coefficient file exists in this case, so a message about pigment.dat
                        // also shows that it is the first one opened. The name is relative and
                        // appears bare, unlike the full path in the case above. The ending is the
                        // system's text for a missing file.
                        return std::string("Could not Open File pigment.dat: No such file or directory");
                    }},
        FailureCase{"WaterFileMissing",
                    [](CLeafDlg& w, const TempDir& d) {
                        // Two numbers are far fewer than the samples, yet the expected message is
                        // about water.dat. A short pigment file therefore does not end the run;
                        // the next missing file does.
                        writeFile(d.file("pigment.dat"), "0.1 0.2\n");
                        w.useBuiltinSpectra = FALSE;
                    },
                    [](const TempDir&) {
                        return std::string("Could not Open File water.dat: No such file or directory");
                    }}),
    [](const auto& test) { return std::string(test.param.name); });

// The French texts are held letter by letter, including their spelling, the question mark and the
// trailing space after "(g.m-2)" in the water label. The last two rows check that a value and the
// result path are left as they were.
TEST_F(MainWindow, OneLanguagePressSwitchesEveryTextToFrench) {
    press(res::IDC_LANGUAGE);
    const ControlText expected[] = {
        {res::IDC_CELL_DIAMETER.label, "Diam\u00e8tre moyen des cellules (m-6)"},
        {res::IDC_AIR_SPACE.label, "Espace intercellulaire"},
        {res::IDC_THICKNESS.label, "\u00c9paiseur de la feuille"},
        {res::IDC_BASELINE.label, "Absorbtion lin\u00e9aire minimum"},
        {res::IDC_ALBINO_ABSORPTION.label, "Absorbtion feuille blanche (visible)"},
        {res::IDC_CHLOROPHYLL.label, "Quantit\u00e9 de chlorophyle (mg.m-2)"},
        {res::IDC_WATER_CONTENT.label, "Quantit\u00e9 d'eau (g.m-2) "},
        {res::IDC_LIGNIN_CELLULOSE.label, "Contenue en cellulose (g.m-2)"},
        {res::IDC_NITROGEN.label, "Contenue en Nitrate? (g.m-2)"},
        {res::IDC_RESULT_LABEL, "Fichier\nsortie:"},
        {res::IDC_LANGUAGE, "&English"}, {res::IDC_PARAMETERS, "&Param\u00e8tres"}, {IDOK, "&Quitter"},
        {static_cast<int>(ID_HELP), "&Aide"}, {res::IDC_SIMULATION, "Simulation"},
        {res::IDC_CELL_DIAMETER.value, " 40.0"}, {res::IDC_RESULT_PATH, "foliara.out"},
    };
    for (const ControlText& c : expected) EXPECT_EQ(textOf(c.id), c.text) << "control " << c.id;
    EXPECT_EQ(window.GetWindowText(), "FOLIARA");
    // Help gets a new caption in the switch, and this checks that it does not become enabled along
    // with it.
    EXPECT_FALSE(window.GetDlgItem(static_cast<int>(ID_HELP))->IsWindowEnabled());
}

// Two presses do not restore the start-up captions. The template says "Quit" and "Parameters",
// while the language table gives "&Quit" and "&Parameters", where the ampersand marks the access
// key.
TEST_F(MainWindow, TwoLanguagePressesGiveEnglishWithAccessKeys) {
    press(res::IDC_LANGUAGE);
    press(res::IDC_LANGUAGE);
    EXPECT_EQ(textOf(IDOK), "&Quit");
    EXPECT_EQ(textOf(res::IDC_PARAMETERS), "&Parameters");
    EXPECT_EQ(textOf(res::IDC_LANGUAGE), "&Fran\u00e7ais");
    EXPECT_EQ(textOf(static_cast<int>(ID_HELP)), "&Help");
    EXPECT_EQ(textOf(res::IDC_CELL_DIAMETER.label), "Average leaf cell diameter (m-6)");
    EXPECT_EQ(textOf(res::IDC_RESULT_LABEL), "Output\nFile:");
}

TEST_F(MainWindow, LanguageSwitchChangesNoValueNorResult) {
    // The simulation comes first so that the results and the plot maximum hold something a
    // language switch could lose. On a window that has not run, a switch that cleared them could
    // pass unnoticed.
    press(res::IDC_SIMULATION);
    LeafSpectra before = window.results;
    double maximumBefore = window.plotMaximum;
    press(res::IDC_LANGUAGE);
    EXPECT_EQ(window.results.reflectance, before.reflectance);
    EXPECT_EQ(window.plotMaximum, maximumBefore);
    EXPECT_EQ(window.resultPath, "foliara.out");
    EXPECT_EQ(window.parameters.cellDiameter, 40);
    EXPECT_TRUE(window.useBuiltinSpectra);
}

TEST_F(MainWindow, PanelShowsFixedDecimalsWithTheFormatsMinimumWidth) {
    // The members are set directly, and UpdatePanel carries them to the controls. The values test
    // both sides of the minimum width: 1 is padded to "  1.0", while 600 fills the five characters
    // as "600.0". The long path must arrive uncut.
    window.parameters.cellDiameter = 40;
    window.parameters.nitrogenContent = 1;
    window.parameters.chlorophyllContent = 600;
    window.parameters.baselineAbsorption = 0.01;
    window.resultPath = "/a folder/with a rather long name/result.out";
    window.UpdatePanel();
    EXPECT_EQ(textOf(res::IDC_CELL_DIAMETER.value), " 40.0");
    EXPECT_EQ(textOf(res::IDC_NITROGEN.value), "  1.0");
    EXPECT_EQ(textOf(res::IDC_CHLOROPHYLL.value), "600.0");
    EXPECT_EQ(textOf(res::IDC_BASELINE.value), "0.0100");
    EXPECT_EQ(textOf(res::IDC_RESULT_PATH), "/a folder/with a rather long name/result.out");
}

TEST_F(MainWindow, PanelKeepsItsDecimalPointOnAFrenchDesktop) {
    // Copied into a string because setlocale may reuse the buffer it returns, and the next call
    // would overwrite the name needed for the way back.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
    window.UpdatePanel();
    std::string diameter = textOf(res::IDC_CELL_DIAMETER.value);
    std::string baseline = textOf(res::IDC_BASELINE.value);
    // The locale belongs to the whole process, so it is put back before anything else runs. A
    // panel that followed the French locale would have given " 40,0" with a comma.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(diameter, " 40.0");
    EXPECT_EQ(baseline, "0.0005");
}

// The ways a user ends the program from the modal main window.
struct EndCase {
    const char* name;
    std::function<void(CDialog&)> act;
    INT_PTR result;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// Not built on MainWindow, because these cases need a window that is started by DoModal and
// returns its result, not one that is already open.
class EndingTheProgram : public testing::TestWithParam<EndCase> {};

TEST_P(EndingTheProgram, EndsTheModalRun) {
    CLeafApp app;
    CLeafDlg window;
    // The action is registered before DoModal, which returns only when the dialog has ended;
    // nothing after the call could end it.
    platform::seams::whenModal(GetParam().act);
    EXPECT_EQ(window.DoModal(), GetParam().result);
    // Zero shows that the registered action was really taken up by this dialog and does not wait
    // for a dialog of a later test.
    EXPECT_EQ(platform::seams::pendingModalActions(), 0);
    // Two of the cases install a menu choice. Clearing it here keeps it from answering menus in
    // later tests.
    platform::seams::chooseFromMenus({});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingTheProgram,
    testing::Values(
        // Right after start the focus is on "Quit", so Enter presses it.
        EndCase{"EnterRightAfterStart", [](CDialog& d) { platform::seams::pressKey(d, Key::Enter); }, IDOK},
        EndCase{"QuitButton", [](CDialog& d) { platform::seams::click(*d.GetDlgItem(IDOK)); }, IDOK},
        EndCase{"Escape", [](CDialog& d) { platform::seams::pressKey(d, Key::Escape); }, IDCANCEL},
        EndCase{"CloseBox", [](CDialog& d) { d.SendMessageA(WM_SYSCOMMAND, SC_CLOSE); }, IDCANCEL},
        EndCase{"SystemMenuCloseFromAltSpace",
                [](CDialog& d) {
                    // The choice is set before the key is pressed, because the menu asks for it
                    // while pressKey is still running.
                    platform::seams::chooseFromMenus([](const CMenu&) { return SC_CLOSE; });
                    platform::seams::pressKey(d, Key::AltSpace);
                },
                IDCANCEL},
        EndCase{"SystemMenuCloseFromARightClick",
                [](CDialog& d) {
                    platform::seams::chooseFromMenus([](const CMenu&) { return SC_CLOSE; });
                    platform::seams::rightClick(d, 400, 40);
                },
                IDCANCEL}),
    [](const auto& test) { return std::string(test.param.name); });

// From Quit, Tab Tab Space: Simulation, then Parameters, pressed.
TEST_F(MainWindow, QuitTabTabSpaceOpensParameters) {
    std::string opened;
    // Registered before Space is pressed, since the Parameters dialog runs inside that press. The
    // click on its Cancel button ends the dialog and lets the press return.
    platform::seams::whenModal([&](CDialog& d) {
        opened = d.GetWindowText();
        platform::seams::click(*d.GetDlgItem(IDCANCEL));
    });
    // The two Tabs lead to Parameters only when counted from Quit, so any other starting focus
    // stops the test here.
    ASSERT_EQ(platform::seams::focusedControlId(window), IDOK);
    platform::seams::pressKey(window, Key::Tab);
    platform::seams::pressKey(window, Key::Tab);
    platform::seams::pressKey(window, Key::Space);
    EXPECT_EQ(opened, "Parameters");
    // If no dialog had opened, the action would still be waiting with a reference to the local
    // string, which is gone once the test ends.
    platform::seams::clearModalActions();
}

// The fit is one step away: the system menu's item, or Ctrl+F.
struct FitPath {
    const char* name;
    std::function<void(CLeafDlg&)> open;
};
void PrintTo(const FitPath& c, std::ostream* os) { *os << c.name; }

class MainWindowFitPath : public MainWindow, public testing::WithParamInterface<FitPath> {};

TEST_P(MainWindowFitPath, OpensTheFitDialog) {
    std::string opened;
    platform::seams::whenModal([&](CDialog& d) {
        opened = d.GetWindowText();
        platform::seams::click(*d.GetDlgItem(IDCANCEL));
    });
    GetParam().open(window);
    EXPECT_EQ(opened, "Fit");
    // Tells a dialog that opened from a path that did nothing: in the second case the action would
    // still be pending.
    EXPECT_EQ(platform::seams::pendingModalActions(), 0);
    platform::seams::clearModalActions();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MainWindowFitPath,
    testing::Values(FitPath{"SystemMenuItem",
                            [](CLeafDlg& w) {
                                platform::seams::chooseFromMenus([](const CMenu&) { return res::IDM_FIT; });
                                platform::seams::pressKey(w, Key::AltSpace);
                                // The menu choice is cleared within the case, since the test body
                                // shared with Ctrl+F does not do it.
                                platform::seams::chooseFromMenus({});
                            }},
                    FitPath{"CtrlF", [](CLeafDlg& w) { platform::seams::pressKey(w, Key::CtrlF); }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MainWindowModal, EnterOnAnotherFocusedButtonPressesThatButton) {
    CLeafApp app;
    CLeafDlg window;
    std::vector<std::string> captions;
    platform::seams::whenModal([&](CDialog& d) {
        // Tab order is template order, and the disabled Help button is skipped.
        for (int press = 0; press < 3; ++press) {
            platform::seams::pressKey(d, Key::Tab);
            captions.push_back(d.GetDlgItem(platform::seams::focusedControlId(d))->GetWindowText());
        }
        // The focus is on the language button by now. If Enter went to the default button instead,
        // it would press Quit and DoModal would return IDOK. The caption read next, "&Quitter",
        // shows that the language was switched, and Escape then ends the run with IDCANCEL.
        platform::seams::pressKey(d, Key::Enter);
        captions.push_back(d.GetDlgItem(IDOK)->GetWindowText());
        platform::seams::pressKey(d, Key::Escape);
    });
    EXPECT_EQ(window.DoModal(), IDCANCEL);
    EXPECT_THAT(captions, ElementsAre("Simulation", "Parameters", "Fran\u00e7ais", "&Quitter"));
}

TEST(MainWindowModal, ARightClickOffersCloseAndAboutAndChoosingNothingKeepsTheWindow) {
    CLeafApp app;
    CLeafDlg window;
    std::vector<std::string> offered;
    platform::seams::whenModal([&](CDialog& d) {
        platform::seams::chooseFromMenus([&](const CMenu& menu) {
            // A separator has no text and is recorded as an empty string, which is the second
            // entry expected below.
            for (const CMenu::Item& item : menu.items()) offered.push_back(item.text);
            // Zero stands for closing the menu without a choice, so no command may follow and the
            // window must still be visible afterwards.
            return 0u;
        });
        platform::seams::rightClick(d, 400, 40);
        platform::seams::chooseFromMenus({});
        EXPECT_TRUE(d.IsWindowVisible());
        platform::seams::pressKey(d, Key::Escape);
    });
    EXPECT_EQ(window.DoModal(), IDCANCEL);
    EXPECT_THAT(offered, ElementsAre("&Close", "", "&About FOLIARA...", "Fit a measured spectrum..."));
}

}  // namespace
}  // namespace foliara
