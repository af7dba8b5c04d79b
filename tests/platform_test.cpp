// The dialog platform on its own: layout in dialog units, the frame a
// window reports, message routing, the progress bar's messages and
// number formatting whatever the desktop's locale.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/background_work.h"
#include "platform/c_format.h"
#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/resources.h"
#include "platform/seams.h"
#include "platform/win_app.h"
#include "tests/file_dialog_answers.h"
#include "tests/test_support.h"

namespace {

using platform::ControlKind;
using platform::seams::Key;
using testing::ElementsAre;

// The dialog's id ties TestDialog to kTemplate. The control ids have to match between kControls
// and the tests and be distinct within the dialog.
constexpr UINT kTestDialog = 900;
constexpr int kButton = 1003;
constexpr int kNarrowText = 1030;
constexpr int kProgress = 1015;
constexpr int kEdit = 1005;
constexpr int kCheck = 1006;

// The four numbers after each text are x, y, width and height in dialog units, not pixels. The
// narrow text is given 10 units on purpose, far fewer than its words need.
constexpr platform::ControlTemplate kControls[] = {
    {IDOK, ControlKind::DefPushButton, "OK", 10, 10, 40, 14, WS_TABSTOP},
    {kButton, ControlKind::PushButton, "Press", 60, 10, 40, 14, WS_TABSTOP},
    {kNarrowText, ControlKind::LeftText, "A text much wider than its ten units", 10, 40, 10, 8},
    {kProgress, ControlKind::ProgressBar, "", 10, 60, 100, 9, WS_BORDER},
    {kEdit, ControlKind::Edit, "", 10, 75, 40, 14, WS_BORDER | WS_TABSTOP},
    {kCheck, ControlKind::CheckBox, "Tick", 120, 75, 60, 10, WS_TABSTOP},
};
constexpr platform::DialogTemplate kTemplate{
    kTestDialog, "Test", 0, 0, 200, 100, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0,
    "MS Sans Serif", 8, kControls};
constexpr const platform::DialogTemplate* kDialogs[] = {&kTemplate};
// This title is the caption that AfxMessageBox is expected to use.
constexpr platform::StringResource kStrings[] = {{AFX_IDS_APP_TITLE, "FOLIARA Test"}};
const platform::ResourceTable kResources{kDialogs, kStrings, {}};

// Constructing the application installs the resource table, so it has to exist before a dialog
// looks for its template. It also counts the help commands that reach it.
class TestApp : public CWinApp {
public:
    TestApp() { platform::useResources(kResources); }
    int helpCommands = 0;
    const platform::MessageMap& GetMessageMap() const override { return messageMap(); }
    // The map is reachable without an object so that a derived class can build on it, as this one
    // builds on CWinApp's. It is made on first use, so it does not depend on the order in which
    // globals are initialised.
    static const platform::MessageMap& messageMap() {
        static const platform::MessageMap map = platform::messageMapOf(
            CWinApp::messageMap(), {platform::onCommand(ID_HELP, &TestApp::OnHelpCommand)});
        return map;
    }
    void OnHelpCommand() { ++helpCommands; }
};

class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(kTestDialog) {}
    int presses = 0;
    const platform::MessageMap& GetMessageMap() const override { return messageMap(); }
    static const platform::MessageMap& messageMap() {
        static const platform::MessageMap map = platform::messageMapOf(
            CDialog::messageMap(), {platform::onClicked(kButton, &TestDialog::OnPress)});
        return map;
    }
    void OnPress() { ++presses; }

    // One number, checked against 20..100, and one check box.
    double number = 50;
    BOOL ticked = FALSE;
    // One function serves both directions: saving copies controls to members and loading copies
    // members to controls. The range check directly follows the exchange of its number because, as
    // in MFC, a refused value sends the focus to the control exchanged last.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Check(pDX, kCheck, ticked);
        DDX_Text(pDX, kEdit, number);
        DDV_MinMaxDouble(pDX, number, 20, 100);
    }
};

class Platform : public testing::Test {
protected:
    // A failed assertion in SetUp keeps the test body from running, so the tests may use the
    // controls without checking that the dialog exists.
    void SetUp() override { ASSERT_TRUE(dialog.Create()); }
    CRect clientRectOf(int id) {
        CRect window, control;
        dialog.GetWindowRect(&window);
        dialog.GetDlgItem(id)->GetWindowRect(&control);
        // Both rectangles are in screen coordinates, so the window's corner and its frame are
        // taken off: 3 pixels of border on the left, and 3 of border plus 19 of caption, 22 in
        // all, at the top.
        int left = control.left - window.left - 3, top = control.top - window.top - 22;
        return {left, top, left + control.Width(), top + control.Height()};
    }
    // The application is declared before the dialog so that it is constructed first and destroyed
    // last.
    TestApp app;
    TestDialog dialog;
};

TEST_F(Platform, LaysOutInDialogUnitsOfTheTemplateFont) {
    CRect size{0, 0, 200, 100};
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height: 200 * 6 / 4 = 300 and 100 * 12 / 8 = 150.
    dialog.MapDialogRect(&size);
    // Liberation Sans at 8 points has base units of 6 by 12 pixels.
    EXPECT_EQ(size.Width(), 300);
    EXPECT_EQ(size.Height(), 150);
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client.Width(), size.Width());
    EXPECT_EQ(client.Height(), size.Height());
    // These are the button's template edges, with 60 + 40 and 10 + 14 as right and bottom. They
    // map to 90, 15, 150 and 36 pixels.
    CRect button{60, 10, 100, 24};
    dialog.MapDialogRect(&button);
    CRect placed = clientRectOf(kButton);
    EXPECT_EQ(std::make_tuple(placed.left, placed.top, placed.right, placed.bottom),
              std::make_tuple(button.left, button.top, button.right, button.bottom));
}

TEST_F(Platform, ReportsAClassicFrameAroundATopLevelClientArea) {
    CRect window, client;
    dialog.GetWindowRect(&window);
    dialog.GetClientRect(&client);
    // The client area of 300 by 150 pixels gets a border of 3 on each side and a caption of 19,
    // which makes a window of 306 by 175.
    EXPECT_EQ(window.Width(), client.Width() + 2 * 3);
    EXPECT_EQ(window.Height(), client.Height() + 3 + 19 + 3);
}

TEST_F(Platform, AOneLineTextWidensToItsTextButNotPastTheDialog) {
    CRect text = clientRectOf(kNarrowText);
    // The template's 10 units are 15 pixels wide. The long text must take more than 150 pixels,
    // yet end within the 300 of the client area.
    CRect templateWidth{10, 40, 20, 48};
    dialog.MapDialogRect(&templateWidth);
    EXPECT_GT(text.Width(), 10 * templateWidth.Width());
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_LE(text.right, client.right);
    // With a short text the control goes back to 15 pixels: the template's width is the least it
    // takes.
    dialog.GetDlgItem(kNarrowText)->SetWindowText("ab");
    EXPECT_EQ(clientRectOf(kNarrowText).Width(), templateWidth.Width());
}

TEST_F(Platform, RoutesClicksToTheMapAndUnhandledCommandsToTheApplication) {
    platform::seams::click(*dialog.GetDlgItem(kButton));
    platform::seams::click(*dialog.GetDlgItem(kButton));
    EXPECT_EQ(dialog.presses, 2);
    // F1 becomes the command ID_HELP. The dialog's own map adds nothing for it, so it has to
    // travel on to the application's map.
    platform::seams::pressKey(dialog, Key::F1);
    EXPECT_EQ(app.helpCommands, 1);
    dialog.GetDlgItem(kButton)->EnableWindow(FALSE);
    platform::seams::click(*dialog.GetDlgItem(kButton));
    EXPECT_EQ(dialog.presses, 2);
}

TEST_F(Platform, ProgressBarFollowsItsMessages) {
    CWnd& bar = *dialog.GetDlgItem(kProgress);
    // Each step starts from the position the one before left, so their order matters. The new
    // range 0..4 pulls position 10 down to 4. Stepping past the top begins again, 4 + 1 giving 0,
    // whereas setting position 9 stops at 4.
    struct Step {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int position;
    } steps[] = {
        {"default step of 10", PBM_STEPIT, 0, 0, 10},
        {"range 0..4 keeps the position inside it", PBM_SETRANGE, 0, MAKELPARAM(0, 4), 4},
        {"position 0", PBM_SETPOS, 0, 0, 0},
        {"step 1", PBM_SETSTEP, 1, 0, 0},
        {"one", PBM_STEPIT, 0, 0, 1},
        {"two", PBM_STEPIT, 0, 0, 2},
        {"three", PBM_STEPIT, 0, 0, 3},
        {"four fills the range", PBM_STEPIT, 0, 0, 4},
        {"a fifth starts again from the bottom", PBM_STEPIT, 0, 0, 0},
        {"a position past the top stops at the top", PBM_SETPOS, 9, 0, 4},
    };
    for (const Step& s : steps) {
        bar.SendMessageA(s.message, s.wParam, s.lParam);
        EXPECT_EQ(bar.SendMessageA(PBM_GETPOS), s.position) << s.what;
    }
}

TEST_F(Platform, ACheckBoxTogglesOnAClickAndExchangesItsState) {
    CWnd& box = *dialog.GetDlgItem(kCheck);
    EXPECT_EQ(box.SendMessageA(BM_GETCHECK), BST_UNCHECKED) << "loaded from ticked = FALSE";
    platform::seams::click(box);
    EXPECT_EQ(box.SendMessageA(BM_GETCHECK), BST_CHECKED);
    // Saving also reads and checks the number field. It still holds the 50 loaded at creation, so
    // the exchange succeeds.
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.ticked, TRUE);
    // The message changes only the control. The member ticked keeps its old value until the next
    // save.
    box.SendMessageA(BM_SETCHECK, BST_UNCHECKED);
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.ticked, FALSE);
    dialog.ticked = TRUE;
    // FALSE loads in the other direction, from the member into the control.
    dialog.UpdateData(FALSE);
    EXPECT_EQ(box.SendMessageA(BM_GETCHECK), BST_CHECKED);
    box.EnableWindow(FALSE);
    platform::seams::click(box);
    EXPECT_EQ(box.SendMessageA(BM_GETCHECK), BST_CHECKED) << "a disabled box ignores clicks";
}

TEST_F(Platform, WorkOffTheInterfaceThreadLeavesTheInterfaceThreadTicking) {
    // The count is written on one thread while the other reads it in a loop, so it has to be
    // atomic.
    std::atomic<int> ticks{0};
    // The thread ids are plain variables. They may be read below only because the call returns
    // after the work has ended.
    std::thread::id workThread, tickThread;
    // The work ends only once the interface thread has ticked three times:
    // an interface thread frozen by the work would never let it end.
    platform::runOffInterfaceThread(
        [&] {
            workThread = std::this_thread::get_id();
            while (ticks.load() < 3) std::this_thread::yield();
        },
        [&] {
            tickThread = std::this_thread::get_id();
            ++ticks;
        },
        1);
    // The work can end no sooner than the third tick, but further ticks may come before its end is
    // noticed.
    EXPECT_GE(ticks.load(), 3);
    EXPECT_EQ(tickThread, std::this_thread::get_id());
    EXPECT_NE(workThread, std::this_thread::get_id());

    // An exception thrown by the work has to be carried to the calling thread. The tick function
    // is empty here, which must be accepted.
    EXPECT_THROW(platform::runOffInterfaceThread([] { throw std::runtime_error("refused"); }, {}, 1),
                 std::runtime_error);
}

TEST_F(Platform, MessageBoxesTakeTheApplicationsNameAsCaption) {
    std::vector<std::string> seen;
    // The function installed here answers in place of a user and keeps a reference to seen, so it
    // is removed below before that vector goes out of scope.
    platform::seams::answerMessageBoxes([&](const platform::seams::MessageBoxRequest& box) {
        seen.push_back(box.caption + ": " + box.text);
        return IDOK;
    });
    EXPECT_EQ(AfxMessageBox("Could not Open File x", MB_OK), IDOK);
    platform::seams::answerMessageBoxes({});
    EXPECT_THAT(seen, ElementsAre("FOLIARA Test: Could not Open File x"));
}

TEST(PlatformModal, NestedModalRunsTakeTheirActionsInTurn) {
    TestApp app;
    TestDialog outer;
    std::vector<std::string> order;
    // The action runs once the dialog's modal loop is running, since DoModal does not return until
    // the dialog is closed and the test could not act after it.
    platform::seams::whenModal([&](CDialog& d) {
        order.push_back("outer");
        TestDialog inner;
        // The second action is set while the first is still running and is meant for the inner
        // dialog, which is the next to go modal.
        platform::seams::whenModal([&](CDialog& i) {
            order.push_back("inner");
            platform::seams::click(*i.GetDlgItem(IDOK));
        });
        // The inner DoModal returns only after its own action has pressed OK, so "inner ok" is
        // recorded last. The 50 the inner dialog starts with passes its range check.
        order.push_back(inner.DoModal() == IDOK ? "inner ok" : "inner failed");
        // Escape closes the outer dialog, whose DoModal then returns IDCANCEL.
        platform::seams::pressKey(d, Key::Escape);
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_THAT(order, ElementsAre("outer", "inner", "inner ok"));
}

TEST(PlatformModal, ADialogWithoutTemplateReturnsMinusOne) {
    TestApp app;
    // The application has installed a table, but no template in it has this number.
    CDialog missing(12345);
    EXPECT_EQ(missing.DoModal(), -1);
}

// A desktop whose numbers use a comma still reads " 40.0".
TEST(FormatC, UsesADecimalPointInEveryLocale) {
    // The name is copied because the pointer setlocale returns may be overwritten by its next
    // call.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
    char buffer[16];
    // The C library's own formatting serves as the control: without its comma, a point from
    // FormatC would prove nothing.
    std::snprintf(buffer, sizeof buffer, "%5.1f", 40.0);
    std::string localised = buffer;
    std::string formatted = platform::FormatC("%5.1f", 40.0);
    std::string small = platform::FormatC("%5.4f", 0.0005);
    // The locale belongs to the whole process, so it is restored before the results are judged.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(localised, " 40,0");  // the locale is in force
    EXPECT_EQ(formatted, " 40.0");
    EXPECT_EQ(small, "0.0005");
}

// What a user types into a number field: accepted with the value it reads
// as, or refused with the message the user sees.
struct NumberCase {
    const char* name;
    const char* typed;
    // Refused rows carry a 0 that is not compared.
    double value;         // when accepted
    // A null message marks the row as accepted and picks the branch the test takes.
    const char* message;  // when refused
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kNotANumber = "Please enter a number.";
// The limits in this text are those TestDialog passes to its range check, so they must change
// together.
constexpr const char* kOutOfRange = "Please enter a number between 20 and 100.";

// The dialog comes from Platform and the row from the interface class, so each row gets a newly
// created dialog.
class NumberField : public Platform, public testing::WithParamInterface<NumberCase> {};

TEST_P(NumberField, ReadsOrRefusesWhatWasTyped) {
    std::vector<std::string> messages;
    platform::seams::answerMessageBoxes([&](const platform::seams::MessageBoxRequest& box) {
        messages.push_back(box.text);
        return IDOK;
    });
    dialog.number = 50;
    dialog.GetDlgItem(kEdit)->SetWindowText(GetParam().typed);
    BOOL saved = dialog.UpdateData(TRUE);
    // The function refers to the local messages, so it is removed before the test can end.
    platform::seams::answerMessageBoxes({});
    if (GetParam().message) {
        EXPECT_FALSE(saved);
        // Exactly one message is expected: text that is not a number must not go on to draw the
        // range message as well.
        EXPECT_THAT(messages, ElementsAre(GetParam().message));
    } else {
        EXPECT_TRUE(saved);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(dialog.number, GetParam().value);
    }
}

// Several refused rows are texts that strtod would take wholly or in part: "inf", "0x28", which it
// reads as 40, and "40abc". The whole field, apart from blanks and tabs around it, has to be a
// decimal number. 1e999 is well formed but overflows, so it gets the range message.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberField,
    testing::Values(NumberCase{"Plain", "40", 40, nullptr},
                    NumberCase{"BlanksAround", " 40 ", 40, nullptr},
                    NumberCase{"TabsAround", "\t40\t", 40, nullptr},
                    NumberCase{"Exponent", "4e1", 40, nullptr},
                    NumberCase{"SignsAndCapitalExponent", "+4.0E+01", 40, nullptr},
                    NumberCase{"TrailingPoint", "40.", 40, nullptr},
                    NumberCase{"LeadingPoint", ".5e2", 50, nullptr},
                    NumberCase{"LowerEnd", "20", 20, nullptr},
                    NumberCase{"UpperEnd", "100", 100, nullptr},
                    NumberCase{"Letters", "abc", 0, kNotANumber},
                    NumberCase{"Empty", "", 0, kNotANumber},
                    NumberCase{"OnlyBlanks", "  ", 0, kNotANumber},
                    NumberCase{"DecimalComma", "1,5", 0, kNotANumber},
                    NumberCase{"BlankInside", "4 0", 0, kNotANumber},
                    NumberCase{"TrailingLetters", "40abc", 0, kNotANumber},
                    NumberCase{"ExponentWithoutDigits", "4e", 0, kNotANumber},
                    NumberCase{"OnlyAPoint", ".", 0, kNotANumber},
                    NumberCase{"Infinity", "inf", 0, kNotANumber},
                    NumberCase{"Hexadecimal", "0x28", 0, kNotANumber},
                    NumberCase{"BelowTheRange", "19", 0, kOutOfRange},
                    NumberCase{"JustAboveTheRange", "100.000001", 0, kOutOfRange},
                    NumberCase{"Negative", "-40", 0, kOutOfRange},
                    NumberCase{"TooLargeForADouble", "1e999", 0, kOutOfRange}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Platform, NumberFieldsShowFifteenSignificantDigits) {
    // At fifteen digits 0.1 + 0.2, stored as slightly more than 0.3, shows as 0.3, and the last
    // value is rounded to 1.23456789012346e+17. Small and large values turn to an exponent of at
    // least two digits.
    const std::pair<double, const char*> shown[] = {
        {0.045, "0.045"}, {40.0, "40"}, {0.0005, "0.0005"}, {1e-7, "1e-07"},
        {0.1 + 0.2, "0.3"}, {123456789012345678.0, "1.23456789012346e+17"},
    };
    for (const auto& [value, text] : shown) {
        dialog.number = value;
        // Loading shows a value whatever its size: 0.045 is outside 20 to 100, but the range
        // matters only on saving.
        dialog.UpdateData(FALSE);
        EXPECT_EQ(dialog.GetDlgItem(kEdit)->GetWindowText(), text) << value;
    }
}

// A desktop whose numbers use a comma still shows and reads a decimal point.
TEST_F(Platform, NumberFieldsUseADecimalPointInEveryLocale) {
    std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
    // The comma entry below is refused with a message box, which needs an answer because no user
    // is there to close it.
    platform::seams::answerMessageBoxes([](const platform::seams::MessageBoxRequest&) { return IDOK; });
    dialog.number = 40.5;
    dialog.UpdateData(FALSE);
    std::string shown = dialog.GetDlgItem(kEdit)->GetWindowText();
    dialog.GetDlgItem(kEdit)->SetWindowText("60.25");
    BOOL pointRead = dialog.UpdateData(TRUE);
    // The number is kept before the next entry is tried, so the later refusal cannot affect what
    // is compared.
    double read = dialog.number;
    dialog.GetDlgItem(kEdit)->SetWindowText("60,25");
    BOOL commaRead = dialog.UpdateData(TRUE);
    platform::seams::answerMessageBoxes({});
    // Nothing since the locale was changed can leave the test early, so this line is reached and
    // later tests get their own locale back.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(shown, "40.5");
    EXPECT_TRUE(pointRead);
    EXPECT_EQ(read, 60.25);
    EXPECT_FALSE(commaRead);
}

TEST(PlatformModal, ARefusedNumberKeepsTheDialogOpenWithItsFieldSelected) {
    TestApp app;
    TestDialog dialog;
    std::vector<std::string> messages;
    platform::seams::answerMessageBoxes([&](const platform::seams::MessageBoxRequest& box) {
        messages.push_back(box.text);
        return IDOK;
    });
    // What the dialog looked like after each refused OK is recorded while it is open, since it is
    // closed by the time DoModal returns.
    struct AfterOk {
        bool visible;
        int focus;
        std::string selected;
    } first{}, second{};
    platform::seams::whenModal([&](CDialog& d) {
        CWnd& field = *d.GetDlgItem(kEdit);
        field.SetWindowText("abc");
        // The refusal leaves the modal loop running, so this same action can go on to type the
        // next entry.
        platform::seams::click(*d.GetDlgItem(IDOK));
        first = {d.IsWindowVisible() != FALSE, platform::seams::focusedControlId(d),
                 platform::seams::selectedText(field)};
        field.SetWindowText("19");
        // 19 is a number but below 20, so this press takes the other way to be refused.
        platform::seams::click(*d.GetDlgItem(IDOK));
        second = {d.IsWindowVisible() != FALSE, platform::seams::focusedControlId(d),
                  platform::seams::selectedText(field)};
        // 4e1 reads as 40 and passes, so the third press closes the dialog and DoModal returns
        // IDOK.
        field.SetWindowText("4e1");
        platform::seams::click(*d.GetDlgItem(IDOK));
    });
    INT_PTR result = dialog.DoModal();
    platform::seams::answerMessageBoxes({});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.number, 40);
    // One message per press of OK.
    EXPECT_THAT(messages, ElementsAre(kNotANumber, kOutOfRange));
    EXPECT_TRUE(first.visible);
    EXPECT_EQ(first.focus, kEdit);
    EXPECT_EQ(first.selected, "abc");
    EXPECT_TRUE(second.visible);
    EXPECT_EQ(second.focus, kEdit);
    EXPECT_EQ(second.selected, "19");
}

TEST(FileFilter, SplitsIntoDescriptionsAndPatternsKeepingBlanks) {
    // Descriptions and patterns alternate between bars, and a double bar ends the list. The blank
    // before "Text File" belongs to the description and has to stay.
    auto pairs = platform::parseFileFilter(
        "Foliara Output (*.out)|*.out| Text File (*.txt)|*.txt|All Files (*.*)|*.*||");
    std::vector<std::string> read;
    for (const auto& pair : pairs) read.push_back(pair.description + " -> " + pair.patterns);
    EXPECT_THAT(read, ElementsAre("Foliara Output (*.out) -> *.out", " Text File (*.txt) -> *.txt",
                                  "All Files (*.*) -> *.*"));
    EXPECT_TRUE(platform::parseFileFilter("").empty());
}

// A file dialog answered through the seam, in a temporary current folder.
class FileDialog : public testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        // Names typed without a folder are taken from the current folder, so moving into the
        // temporary one keeps them away from real files.
        std::filesystem::current_path(folder.path());
        platform::seams::answerMessageBoxes([this](const platform::seams::MessageBoxRequest& box) {
            boxes.push_back(box);
            // The flag is read when a box appears, so a test may set it after SetUp has run.
            return replace ? IDYES : IDNO;
        });
    }
    void TearDown() override {
        // The message box function holds a pointer to this fixture and the file dialog answers
        // refer to its requests, so both are removed before the fixture is destroyed.
        platform::seams::answerFileDialogs({});
        platform::seams::answerMessageBoxes({});
        // The process leaves the temporary folder here, before the member that owns it is
        // destroyed.
        std::filesystem::current_path(previous_);
    }
    // Answers the dialog with the names in turn, then cancels.
    void answerWith(std::vector<std::string> names) {
        foliara::testing_support::answerFileDialogsWith(std::move(names), requests);
    }

    foliara::testing_support::TempDir folder;
    std::vector<platform::seams::FileDialogRequest> requests;
    std::vector<platform::seams::MessageBoxRequest> boxes;
    bool replace = false;

private:
    std::filesystem::path previous_;
};

TEST_F(FileDialog, ReturnsTheFullPathOfANameTypedWithoutExtension) {
    // The default extension is null, so the name stays as typed although the filter lists only
    // *.out.
    answerWith({"leaf result"});
    CFileDialog dialog(FALSE, nullptr, "foliara.out", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Foliara Output (*.out)|*.out||");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), folder.file("leaf result"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].open);
    EXPECT_EQ(requests[0].fileName, "foliara.out");
    EXPECT_EQ(requests[0].flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    EXPECT_EQ(requests[0].filters.size(), 1u);
    // No file of that name exists, so the overwrite flag gives no reason to ask.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileDialog, AddsADefaultExtensionOnlyWhenGivenOne) {
    // The two names are used up in turn, one for each dialog run. "leaf" gets the default
    // extension and becomes leaf.out, while "leaf.txt" already has one and keeps it.
    answerWith({"leaf", "leaf.txt"});
    CFileDialog withExtension(FALSE, "out", "foliara.out", 0, "");
    EXPECT_EQ(withExtension.DoModal(), IDOK);
    EXPECT_EQ(withExtension.GetPathName(), folder.file("leaf.out"));
    CFileDialog keepsItsOwn(FALSE, "out", "foliara.out", 0, "");
    EXPECT_EQ(keepsItsOwn.DoModal(), IDOK);
    EXPECT_EQ(keepsItsOwn.GetPathName(), folder.file("leaf.txt"));
}

TEST_F(FileDialog, SaveKindAsksBeforeReplacingAndGoesBackOnNo) {
    foliara::testing_support::writeFile(folder.file("old.out"), "kept\n");
    // With replace left at false, the question about old.out is answered No, and the dialog comes
    // back to take the second name.
    answerWith({"old.out", "new.out"});
    CFileDialog dialog(FALSE, nullptr, "foliara.out", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), folder.file("new.out"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, folder.file("old.out") + " already exists.\nDo you want to replace it?");
    // The type may carry other bits such as an icon, so only the bits of the buttons are compared.
    EXPECT_EQ(boxes[0].type & MB_YESNO, MB_YESNO);
    // The dialog came back at the name the user refused.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].fileName, folder.file("old.out"));
}

TEST_F(FileDialog, SaveKindReplacesOnYes) {
    foliara::testing_support::writeFile(folder.file("old.out"), "kept\n");
    replace = true;
    answerWith({"old.out"});
    CFileDialog dialog(FALSE, nullptr, "foliara.out", OFN_OVERWRITEPROMPT, "");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), folder.file("old.out"));
    // Yes ends the dialog at once, so there is a single question and no second round.
    EXPECT_EQ(boxes.size(), 1u);
    // Choosing is not writing.
    EXPECT_EQ(foliara::testing_support::readFile(folder.file("old.out")), "kept\n");
}

TEST_F(FileDialog, AsksNothingWithoutTheFlagNorForTheOpenKind) {
    foliara::testing_support::writeFile(folder.file("old.out"), "kept\n");
    // Answers are used in the order of the DoModal calls, not in the order the dialogs were
    // constructed.
    answerWith({"old.out", "old.out", "missing.dat"});
    CFileDialog save(FALSE, nullptr, "foliara.out", OFN_HIDEREADONLY, "");
    CFileDialog open(TRUE, nullptr, "water.dat", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "");
    CFileDialog missing(TRUE, nullptr, "water.dat", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "");
    EXPECT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(open.DoModal(), IDOK);
    // The open kind does not require the file to exist.
    EXPECT_EQ(missing.DoModal(), IDOK);
    EXPECT_EQ(missing.GetPathName(), folder.file("missing.dat"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileDialog, CancelChoosesNothing) {
    // With no names to give, the first request is cancelled, and the path must then be empty
    // rather than the proposed water.dat.
    answerWith({});
    CFileDialog dialog(TRUE, nullptr, "water.dat", OFN_HIDEREADONLY, "");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetPathName(), "");
}

// The help text is a member that can be changed, so a test can tell whether the window reads it
// again.
class HelpApp : public TestApp {
public:
    std::string document = "# Test help\n\nSome **guidance**.\n";
    std::string HelpDocument() const override { return document; }
};

TEST(HelpWindow, ShowsTheApplicationsDocumentUntilHelpQuit) {
    HelpApp app;
    // The help window is reached without naming an application, so this also checks that no
    // earlier test has left one open.
    EXPECT_FALSE(platform::seams::helpWindow().open);
    app.OnHelp();
    platform::seams::HelpWindow shown = platform::seams::helpWindow();
    EXPECT_TRUE(shown.open);
    // The title is taken from the document's heading, and the text below has lost the asterisks of
    // its bold word.
    EXPECT_EQ(shown.title, "Test help");
    EXPECT_THAT(shown.text, testing::HasSubstr("Some guidance."));
    app.document = "# Other help\n\nOther text.\n";
    // Asking for help while the window is open must fetch the document again instead of keeping
    // the one already shown.
    app.WinHelp(0, HELP_CONTEXT);
    EXPECT_EQ(platform::seams::helpWindow().title, "Other help");
    // Quitting closes the window, which also leaves it closed for whatever runs next.
    app.WinHelp(0, HELP_QUIT);
    EXPECT_FALSE(platform::seams::helpWindow().open);
}

}  // namespace
