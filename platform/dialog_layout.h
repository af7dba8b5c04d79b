#pragma once
// Laying out a dialog template: dialog units to pixels with the base units
// of the dialog's font, the free fonts that stand in for the template fonts,
// and the frame a top-level window reports around its client area. Private
// to platform/.

#include <QFont>
#include <QLabel>
#include <QRect>
#include <string_view>

#include "platform/dialog_template.h"

namespace platform {

// The frame that GetWindowRect adds around a top-level window's client area,
// in pixels: the frame of a classic dialog, whatever the window manager draws.
inline constexpr int kFrameBorder = 3;
inline constexpr int kCaptionHeight = 19;

inline constexpr const char* kControlIdProperty = "foliaraControlId";

struct BaseUnits {
    int x;  // average width of the font's letters, rounded
    int y;  // the font's cell height
};

BaseUnits baseUnits(const QFont& font);
QRect dialogUnitsToPixels(const BaseUnits& units, int x, int y, int cx, int cy);

// The installed font that stands in for a face the templates and the program
// name ("MS Sans Serif", "Arial"): a free face with the same or close metrics.
QString substituteFace(std::string_view face);
// A template's font: points at 96 pixels per inch, whatever the screen says,
// so that layouts come out the same on every display.
QFont dialogFont(std::string_view face, int pointSize);
// A font of the given cell height in pixels (the largest that fits).
QFont fontOfCellHeight(const QString& family, int cellHeight);

// A one-line static text widens to its text where its template width would
// cut it; it never shrinks below the template width.
void fitLabelToText(QLabel& label);

}  // namespace platform
