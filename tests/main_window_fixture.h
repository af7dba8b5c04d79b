#pragma once
// The main window, made and shown in a temporary current folder, with its
// message boxes answered and its paints and progress bar recorded; and the
// same with the dialogs its buttons open and their file dialogs answered.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/seams.h"
#include "res/resource_ids.h"
#include "tests/file_dialog_answers.h"
#include "tests/test_support.h"
#include "ui/leaf_app.h"
#include "ui/leaf_dlg.h"
#include "ui/plot_geometry.h"

namespace foliara::testing_support {

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        platform::seams::answerMessageBoxes([this](const platform::seams::MessageBoxRequest& box) {
            messages.push_back(box.text);
            return IDOK;
        });
        ASSERT_TRUE(window.Create());
        platform::seams::recordPaints(window, &paint);
        platform::seams::recordProgress(window.progressBar, &progress);
        platform::seams::processEvents();
    }
    void TearDown() override {
        window.DestroyWindow();
        platform::seams::answerMessageBoxes({});
        std::filesystem::current_path(previousFolder_);
    }

    std::string textOf(int id) const { return window.GetDlgItem(id)->GetWindowText(); }
    void press(int id) { platform::seams::click(*window.GetDlgItem(id)); }
    // Chooses the system menu's "Fit a measured spectrum..." item.
    void chooseFit() {
        platform::seams::chooseFromMenus([](const CMenu&) { return res::IDM_FIT; });
        platform::seams::pressKey(window, platform::seams::Key::AltSpace);
        platform::seams::chooseFromMenus({});
    }
    void repaint() {
        window.InvalidateRect(nullptr, FALSE);
        window.UpdateWindow();
    }
    ui::PlotGeometry geometry() const {
        CRect w, c;
        window.GetWindowRect(&w);
        window.GetDlgItem(res::IDC_PLOT_FRAME)->GetWindowRect(&c);
        return ui::plotGeometry(w, c);
    }
    // The texts the last paint drew.
    std::vector<std::string> paintedTexts() const {
        std::vector<std::string> texts;
        for (const auto& op : paint.ops)
            if (op.kind == platform::seams::DrawOp::Text) texts.push_back(op.text);
        return texts;
    }
    // The text drawn with its top-left corner at (x, y), or "(none)".
    std::string textAt(int x, int y) const {
        for (const auto& op : paint.ops)
            if (op.kind == platform::seams::DrawOp::Text && op.x1 == x && op.y1 == y) return op.text;
        return "(none)";
    }
    // The curve segments of a pen: the lines drawn before the first text.
    std::vector<platform::seams::DrawOp> curveSegments(COLORREF pen) const {
        std::vector<platform::seams::DrawOp> segments;
        for (const auto& op : paint.ops) {
            if (op.kind == platform::seams::DrawOp::Text) break;
            if (op.kind == platform::seams::DrawOp::Line && op.pen == pen) segments.push_back(op);
        }
        return segments;
    }

    TempDir folder;
    CLeafApp app;
    CLeafDlg window;
    platform::seams::PaintLog paint;
    platform::seams::ProgressLog progress;
    std::vector<std::string> messages;

private:
    std::filesystem::path previousFolder_;
};

class MainWindowDialogs : public MainWindow {
protected:
    void TearDown() override {
        platform::seams::answerFileDialogs({});
        platform::seams::clearModalActions();
        MainWindow::TearDown();
    }
    // Presses the window's button and runs act inside the modal loop of the
    // dialog it opens; act must close it.
    void inDialogOf(int button, std::function<void(CDialog&)> act) {
        platform::seams::whenModal(std::move(act));
        press(button);
        EXPECT_EQ(platform::seams::pendingModalActions(), 0);
    }
    // The next file dialogs choose these names in turn; then they are cancelled.
    void chooseFiles(std::vector<std::string> names) { answerFileDialogsWith(std::move(names), fileRequests); }

    std::vector<platform::seams::FileDialogRequest> fileRequests;
};

}  // namespace foliara::testing_support
