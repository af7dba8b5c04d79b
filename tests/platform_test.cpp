// The dialog platform on its own: layout in dialog units, the frame a
// window reports, message routing, the progress bar's messages and
// number formatting whatever the desktop's locale.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "platform/c_format.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "platform/seams.h"
#include "platform/win_app.h"

namespace {

using platform::ControlKind;
using platform::seams::Key;
using testing::ElementsAre;

constexpr UINT kTestDialog = 900;
constexpr int kButton = 1003;
constexpr int kNarrowText = 1030;
constexpr int kProgress = 1015;

constexpr platform::ControlTemplate kControls[] = {
    {IDOK, ControlKind::DefPushButton, "OK", 10, 10, 40, 14, WS_TABSTOP},
    {kButton, ControlKind::PushButton, "Press", 60, 10, 40, 14, WS_TABSTOP},
    {kNarrowText, ControlKind::LeftText, "A text much wider than its ten units", 10, 40, 10, 8},
    {kProgress, ControlKind::ProgressBar, "", 10, 60, 100, 9, WS_BORDER},
};
constexpr platform::DialogTemplate kTemplate{
    kTestDialog, "Test", 0, 0, 200, 100, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0,
    "MS Sans Serif", 8, kControls};
constexpr const platform::DialogTemplate* kDialogs[] = {&kTemplate};
constexpr platform::StringResource kStrings[] = {{AFX_IDS_APP_TITLE, "FOLIARA Test"}};
const platform::ResourceTable kResources{kDialogs, kStrings, {}};

class TestApp : public CWinApp {
public:
    TestApp() { platform::useResources(kResources); }
    int helpCommands = 0;
    const platform::MessageMap& GetMessageMap() const override { return messageMap(); }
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
};

class Platform : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create()); }
    CRect clientRectOf(int id) {
        CRect window, control;
        dialog.GetWindowRect(&window);
        dialog.GetDlgItem(id)->GetWindowRect(&control);
        int left = control.left - window.left - 3, top = control.top - window.top - 22;
        return {left, top, left + control.Width(), top + control.Height()};
    }
    TestApp app;
    TestDialog dialog;
};

TEST_F(Platform, LaysOutInDialogUnitsOfTheTemplateFont) {
    CRect size{0, 0, 200, 100};
    dialog.MapDialogRect(&size);
    // Liberation Sans at 8 points has base units of 6 by 12 pixels.
    EXPECT_EQ(size.Width(), 300);
    EXPECT_EQ(size.Height(), 150);
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client.Width(), size.Width());
    EXPECT_EQ(client.Height(), size.Height());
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
    EXPECT_EQ(window.Width(), client.Width() + 2 * 3);
    EXPECT_EQ(window.Height(), client.Height() + 3 + 19 + 3);
}

TEST_F(Platform, AOneLineTextWidensToItsTextButNotPastTheDialog) {
    CRect text = clientRectOf(kNarrowText);
    CRect templateWidth{10, 40, 20, 48};
    dialog.MapDialogRect(&templateWidth);
    EXPECT_GT(text.Width(), 10 * templateWidth.Width());
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_LE(text.right, client.right);
    dialog.GetDlgItem(kNarrowText)->SetWindowText("ab");
    EXPECT_EQ(clientRectOf(kNarrowText).Width(), templateWidth.Width());
}

TEST_F(Platform, RoutesClicksToTheMapAndUnhandledCommandsToTheApplication) {
    platform::seams::click(*dialog.GetDlgItem(kButton));
    platform::seams::click(*dialog.GetDlgItem(kButton));
    EXPECT_EQ(dialog.presses, 2);
    platform::seams::pressKey(dialog, Key::F1);
    EXPECT_EQ(app.helpCommands, 1);
    dialog.GetDlgItem(kButton)->EnableWindow(FALSE);
    platform::seams::click(*dialog.GetDlgItem(kButton));
    EXPECT_EQ(dialog.presses, 2);
}

TEST_F(Platform, ProgressBarFollowsItsMessages) {
    CWnd& bar = *dialog.GetDlgItem(kProgress);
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

TEST_F(Platform, MessageBoxesTakeTheApplicationsNameAsCaption) {
    std::vector<std::string> seen;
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
    platform::seams::whenModal([&](CDialog& d) {
        order.push_back("outer");
        TestDialog inner;
        platform::seams::whenModal([&](CDialog& i) {
            order.push_back("inner");
            platform::seams::click(*i.GetDlgItem(IDOK));
        });
        order.push_back(inner.DoModal() == IDOK ? "inner ok" : "inner failed");
        platform::seams::pressKey(d, Key::Escape);
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_THAT(order, ElementsAre("outer", "inner", "inner ok"));
}

TEST(PlatformModal, ADialogWithoutTemplateReturnsMinusOne) {
    TestApp app;
    CDialog missing(12345);
    EXPECT_EQ(missing.DoModal(), -1);
}

// A desktop whose numbers use a comma still reads " 40.0".
TEST(FormatC, UsesADecimalPointInEveryLocale) {
    std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%5.1f", 40.0);
    std::string localised = buffer;
    std::string formatted = platform::FormatC("%5.1f", 40.0);
    std::string small = platform::FormatC("%5.4f", 0.0005);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(localised, " 40,0");  // the locale is in force
    EXPECT_EQ(formatted, " 40.0");
    EXPECT_EQ(small, "0.0005");
}

}  // namespace
