#pragma once
// The window classes behind the controls that the toolkit has no exact match
// for. Private to platform/.

#include <QProgressBar>
#include <QWidget>

#include "platform/win_types.h"

namespace platform {

// A progress bar as its messages drive it: range 0..100 and step 10 until
// told otherwise; a step past the top starts again from the bottom.
class ProgressBar : public QProgressBar {
public:
    explicit ProgressBar(QWidget* parent);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    int step_ = 10;
};

// A static black frame: a one-pixel black outline, transparent inside. The
// dialog draws it as part of its background, before its own paint handler,
// so that what the handler paints lies on top of it, as on a dialog that
// does not clip its children.
class BlackFrame : public QWidget {
public:
    explicit BlackFrame(QWidget* parent) : QWidget(parent) {}
};

void drawBlackFrames(QWidget& dialog);

}  // namespace platform
