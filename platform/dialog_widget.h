#pragma once
// The toolkit window of a dialog: it turns the toolkit's events into the
// dialog's messages. Private to platform/.

#include <QDialog>
#include <functional>

#include "platform/dialog_template.h"

class CDialog;
class CMenu;

namespace platform {

// Set, it chooses the id of a system-menu item instead of the user (0: none).
void setSystemMenuHook(std::function<UINT(const CMenu&)> hook);

class DialogWidget : public QDialog {
public:
    DialogWidget(CDialog& owner, QWidget* parent, const DialogTemplate& dialogTemplate);
    CDialog& owner() const { return owner_; }
    // Shows the system menu at a point on the screen and sends the chosen command.
    void showSystemMenu(QPoint globalPosition);
    // An accelerator's command, as the system menu's when it is one of its items.
    void sendAccelerator(UINT command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override;
    void accept() override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(const DialogTemplate& dialogTemplate);
    CDialog& owner_;
};

}  // namespace platform
