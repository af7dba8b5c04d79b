/*
 * Builds a dialog's toolkit window from its template and turns what happens in it into messages to
 * the owning CDialog. The constructor sizes the window and makes the controls; after that, clicks,
 * keys, painting and closing end in a SendMessageA to the owner, whose handlers decide the
 * outcome. Key presses meet one event filter, installed on the window and on its controls, before
 * the control acts on them. The system menu is read from the owner's CMenu and shown as a popup,
 * unless a hook is set to choose from it.
 */
#include "platform/dialog_widget.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "platform/control_widgets.h"
#include "platform/dialog.h"
#include "platform/dialog_layout.h"
#include "platform/icons.h"
#include "platform/window_data.h"

namespace platform {
namespace {

// The static is made at first use, so a hook can be set at any time; while it is empty, the user
// chooses.
std::function<UINT(const CMenu&)>& systemMenuHook() {
    static std::function<UINT(const CMenu&)> f;
    return f;
}

}  // namespace

void setSystemMenuHook(std::function<UINT(const CMenu&)> hook) { systemMenuHook() = std::move(hook); }
namespace {

constexpr int kIconSize = 32;

Qt::WindowFlags flagsOf(const DialogTemplate& t) {
    // A window with a task-bar button is a main window to the desktop.
    Qt::WindowFlags flags = (t.exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
    // Turns off the toolkit's default decorations, so the title bar and close button appear only
    // when the style asks for them.
    flags |= Qt::CustomizeWindowHint;
    if (t.style & WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (t.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

// The length is passed along because a string_view need not end in a null character.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QWidget* makeControl(const ControlTemplate& c, QWidget* parent) {
    switch (c.kind) {
        case ControlKind::DefPushButton:
        case ControlKind::PushButton: {
            auto* button = new QPushButton(qtext(c.text), parent);
            // With auto-default, Enter presses the button that has the focus; the default button
            // answers when the focus is on a control of another kind.
            button->setAutoDefault(true);
            button->setDefault(c.kind == ControlKind::DefPushButton);
            // Keeps a right-click here from travelling up to the dialog, where contextMenuEvent
            // would open the system menu.
            button->setContextMenuPolicy(Qt::PreventContextMenu);
            return button;
        }
        case ControlKind::LeftText: {
            auto* label = new QLabel(qtext(c.text), parent);
            // Stops the label from guessing that a text with tags in it is markup.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setMargin(0);
            return label;
        }
        case ControlKind::BlackFrame:
            return new BlackFrame(parent);
        case ControlKind::GroupBox:
            return new QGroupBox(qtext(c.text), parent);
        case ControlKind::ProgressBar:
            return new ProgressBar(parent);
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(qtext(c.text), parent);
            edit->setFrame((c.style & WS_BORDER) != 0);
            edit->setContextMenuPolicy(Qt::PreventContextMenu);
            return edit;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(qtext(c.text), parent);
            box->setContextMenuPolicy(Qt::PreventContextMenu);
            return box;
        }
        case ControlKind::Icon: {
            auto* icon = new QLabel(parent);
            // An unknown icon id gives a null handle, then an empty icon, so the label stays
            // blank.
            icon->setPixmap(iconOf(loadIconResource(c.iconId)).pixmap(kIconSize, kIconSize));
            return icon;
        }
    }
    // A kind without a case still yields a widget, because build uses the result unchecked.
    return new QWidget(parent);
}

}  // namespace

DialogWidget::DialogWidget(CDialog& owner, QWidget* parent, const DialogTemplate& t)
    : QDialog(parent, flagsOf(t)), owner_(owner) {
    build(t);
}

void DialogWidget::build(const DialogTemplate& t) {
    QFont font = dialogFont(t.fontName, t.pointSize);
    setFont(font);
    // The font comes first: the base units are measured from it, and the sizes of window and
    // controls follow from those units.
    BaseUnits units = baseUnits(font);
    setFixedSize(dialogUnitsToPixels(units, 0, 0, t.cx, t.cy).size());
    setWindowTitle(qtext(t.caption));
    installEventFilter(this);
    for (const ControlTemplate& c : t.controls) {
        QWidget* control = makeControl(c, this);
        control->setGeometry(dialogUnitsToPixels(units, c.x, c.y, c.cx, c.cy));
        // An icon takes its image's size, whatever the template says.
        if (c.kind == ControlKind::Icon) control->resize(kIconSize, kIconSize);
        control->setProperty(kControlIdProperty, c.id);
        control->setEnabled(!(c.style & WS_DISABLED));
        // Replaces the toolkit's own focus rules: without WS_TABSTOP a control takes the focus
        // neither by Tab nor by click.
        control->setFocusPolicy((c.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
        if (auto* label = dynamic_cast<QLabel*>(control); label && c.kind == ControlKind::LeftText) {
            // A text at least two lines high wraps; a one-line text widens.
            label->setWordWrap(control->height() >= 2 * QFontMetrics(font).height() - 2);
            fitLabelToText(*label);
        }
        // Matches push buttons and check boxes alike. The lambda copies the id, since c is gone by
        // the time of a click.
        if (auto* button = dynamic_cast<QAbstractButton*>(control))
            connect(button, &QAbstractButton::clicked, this, [this, id = c.id] {
                owner_.SendMessageA(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED));
            });
        // Keys go to the focused control first; a filter on the window alone would see only those
        // the control passes up.
        control->installEventFilter(this);
    }
}

void DialogWidget::paintEvent(QPaintEvent*) {
    // Cleared before WM_PAINT goes out, so that a mark set while the message is handled is kept.
    // The frames are drawn first and lie under whatever the owner paints.
    owner_.windowData().invalid = false;
    drawBlackFrames(*this);
    owner_.SendMessageA(WM_PAINT);
}

// Escape: the toolkit's rejection becomes the Cancel command.
void DialogWidget::reject() { owner_.SendMessageA(WM_COMMAND, IDCANCEL); }
// Neither this nor reject calls the toolkit's version, so the window stays open until the
// command's handler ends the dialog.
void DialogWidget::accept() { owner_.SendMessageA(WM_COMMAND, IDOK); }

// The close box is the system menu's Close.
void DialogWidget::closeEvent(QCloseEvent* event) {
    // An accepted event would close the window before the owner had its say.
    event->ignore();
    owner_.SendMessageA(WM_SYSCOMMAND, SC_CLOSE);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
    showSystemMenu(event->globalPos());
}

// Returning true swallows the key, so the control never sees it; other events go on to the base
// class.
bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Alt+Space opens the system menu before a focused button takes the
        // space as a press. A window manager usually keeps Alt+Space for its
        // own menu, so the context-menu key and Shift+F10 open it too.
        bool alone = key->modifiers() == Qt::NoModifier;
        bool menuKey = (key->key() == Qt::Key_Menu && alone) ||
                       (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        // Alt may be held with further modifiers here, while the Menu key counts only alone and
        // F10 only with Shift.
        if (menuKey || (key->key() == Qt::Key_Space && (key->modifiers() & Qt::AltModifier))) {
            showSystemMenu(mapToGlobal(QPoint(0, 0)));
            return true;
        }
        if (key->key() == Qt::Key_F1) {
            owner_.SendMessageA(WM_COMMAND, ID_HELP);
            return true;
        }
        // Only Ctrl by itself counts. For the letter 'F' the offset is 5, and Key_A + 5 is Key_F.
        // A Ctrl+letter without an accelerator goes on to the control, so an edit keeps its own
        // shortcuts.
        if (key->modifiers() == Qt::ControlModifier && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
            for (const Accelerator& accelerator : owner_.windowData().accelerators)
                if (key->key() == Qt::Key_A + (accelerator.letter - 'A')) {
                    sendAccelerator(accelerator.command);
                    return true;
                }
    }
    return QDialog::eventFilter(watched, event);
}

// Looks the command up among the system menu's items to pick the message; without a menu it goes
// out as WM_COMMAND.
void DialogWidget::sendAccelerator(UINT command) {
    CMenu* menu = owner_.windowData().systemMenu.get();
    bool inSystemMenu = false;
    if (menu)
        for (const CMenu::Item& item : menu->items()) inSystemMenu = inSystemMenu || item.id == command;
    if (inSystemMenu)
        owner_.SendMessageA(WM_SYSCOMMAND, command);
    else
        owner_.SendMessageA(WM_COMMAND, command);
}

void DialogWidget::showSystemMenu(QPoint globalPosition) {
    CMenu* menu = owner_.GetSystemMenu(FALSE);
    if (!menu) return;
    // 0 stands for no choice: a dismissed popup, or a hook that declines, sends nothing.
    UINT chosen = 0;
    if (const auto& choose = systemMenuHook())
        chosen = choose(*menu);
    else {
        QMenu popup(this);
        for (const CMenu::Item& item : menu->items()) {
            if (item.flags & MF_SEPARATOR)
                popup.addSeparator();
            else
                popup.addAction(qtext(item.text))->setData(item.id);
        }
        if (QAction* action = popup.exec(globalPosition)) chosen = action->data().toUInt();
    }
    if (chosen) owner_.SendMessageA(WM_SYSCOMMAND, chosen);
}

}  // namespace platform
