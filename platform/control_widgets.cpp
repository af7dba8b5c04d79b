#include "platform/control_widgets.h"

#include <QPainter>
#include <algorithm>

namespace platform {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

LRESULT ProgressBar::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    int previous = value();
    switch (message) {
        case PBM_SETRANGE: {
            int low = LOWORD(static_cast<std::uintptr_t>(lParam));
            int high = HIWORD(static_cast<std::uintptr_t>(lParam));
            // The toolkit would reset a position outside the new range; the
            // bar keeps it inside instead.
            setRange(low, high);
            setValue(std::clamp(previous, low, std::max(low, high)));
            return MAKELPARAM(static_cast<WORD>(previous), 0);
        }
        case PBM_SETPOS:
            setValue(std::clamp(static_cast<int>(wParam), minimum(), maximum()));
            return previous;
        case PBM_SETSTEP: {
            int old = step_;
            step_ = static_cast<int>(wParam);
            return old;
        }
        case PBM_STEPIT: {
            int next = previous + step_;
            setValue(next > maximum() ? minimum() : next);
            return previous;
        }
        case PBM_GETPOS:
            return previous;
        default:
            return 0;
    }
}

void drawBlackFrames(QWidget& dialog) {
    QPainter painter(&dialog);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    // The frame has no meta-object of its own, so the toolkit's typed
    // child search cannot tell it apart; the language's cast can.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (dynamic_cast<BlackFrame*>(child))
            painter.drawRect(child->geometry().adjusted(0, 0, -1, -1));
}

}  // namespace platform
