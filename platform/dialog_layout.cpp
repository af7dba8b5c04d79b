/*
 * Turns template measures into pixels and picks the fonts to go with them. The font comes first:
 * dialogFont gives the face and pixel size, baseUnits measures it, and dialogUnitsToPixels scales
 * by the result, with 4 horizontal or 8 vertical units to one base unit.
 */
#include "platform/dialog_layout.h"

#include <QFontMetrics>
#include <algorithm>

namespace platform {
namespace {

constexpr const char* kTemplateWidthProperty = "foliaraTemplateWidth";

int mulDiv(int value, int numerator, int denominator) {
    // Rounds to nearest by adding half the divisor with the product's sign: 8 points give (8 * 96
    // + 36) / 72 = 11 pixels. The denominator must be positive.
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

BaseUnits baseUnits(const QFont& font) {
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect dialogUnitsToPixels(const BaseUnits& units, int x, int y, int cx, int cy) {
    return QRect(mulDiv(x, units.x, 4), mulDiv(y, units.y, 8), mulDiv(cx, units.x, 4),
                 mulDiv(cy, units.y, 8));
}

QString substituteFace(std::string_view face) {
    // Liberation Sans has Arial's metrics and comes closest to the old
    // bitmap dialog face among the fonts Debian ships.
    if (face == "Arial" || face == "MS Sans Serif" || face == "MS Shell Dlg")
        return QStringLiteral("Liberation Sans");
    return QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size()));
}

QFont dialogFont(std::string_view face, int pointSize) {
    QFont font(substituteFace(face));
    font.setPixelSize(mulDiv(pointSize, 96, 72));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont fontOfCellHeight(const QString& family, int cellHeight) {
    QFont font(family);
    // Counts down from the cell height, so the first size that fits is the largest tried; heights
    // of 1 and less end at one pixel.
    for (int pixels = std::max(cellHeight, 1); pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= cellHeight) return font;
    }
    font.setPixelSize(1);
    return font;
}

void fitLabelToText(QLabel& label) {
    if (label.wordWrap()) return;
    QVariant stored = label.property(kTemplateWidthProperty);
    // The width at the first call is kept as the template width, so a shorter text later can
    // shrink the label back to it.
    if (!stored.isValid()) {
        label.setProperty(kTemplateWidthProperty, label.width());
        stored = label.width();
    }
    QFontMetrics metrics(label.font());
    int needed = 0;
    for (const QString& line : label.text().split(QLatin1Char('\n')))
        needed = std::max(needed, metrics.horizontalAdvance(line));
    int room = label.parentWidget() ? label.parentWidget()->width() - label.x() : needed;
    // A template width of 50, a text of 90 and room for 70 give 70. The inner max keeps the upper
    // bound from falling below the lower one, as std::clamp requires.
    label.resize(std::clamp(needed, stored.toInt(), std::max(stored.toInt(), room)),
                 label.height());
}

}  // namespace platform
