/*
 * Turns GDI-style drawing calls into QPainter calls on a window's widget and, when the window has
 * a paint log, also writes them down as DrawOps. CDC sets up the shared state with a default pen
 * and font; CPaintDC attaches the log and starts the painter, and its destructor ends the
 * painting. The calls that draw record first and paint only if the painter is active, so a window
 * without a widget can still fill its log.
 */
#include "platform/dc.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "platform/dialog_layout.h"
#include "platform/icons.h"
#include "platform/window_data.h"

namespace platform {

struct PaintState {
    QPainter painter;
    CPen* pen = nullptr;
    CFont* font = nullptr;
    QPoint position;
    PaintLog* log = nullptr;

    // Gives null without a log, so callers test the result before adding details. The pointer
    // holds only until the next record, which may move the vector's elements.
    DrawOp* record(DrawOp::Kind kind, int x1, int y1, int x2, int y2) {
        if (!log) return nullptr;
        DrawOp& op = log->ops.emplace_back();
        op.kind = kind;
        op.x1 = x1;
        op.y1 = y1;
        op.x2 = x2;
        op.y2 = y2;
        op.pen = pen->color();
        op.penWidth = pen->width();
        return &op;
    }
};

namespace {

CPen& blackPen() {
    static CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    return pen;
}

// The font a paint context starts with: the dialog face at its usual size.
CFont& systemFont() {
    static CFont font = [] {
        LOGFONT logFont{};
        logFont.lfHeight = -11;
        logFont.lfWeight = FW_NORMAL;
        // Copies one byte less than the field holds: the zero-initialised struct keeps its last
        // byte as the terminator.
        std::strncpy(logFont.lfFaceName, "MS Sans Serif", sizeof logFont.lfFaceName - 1);
        CFont made;
        made.CreateFontIndirect(&logFont);
        return made;
    }();
    return font;
}

// The sign of lfHeight picks its meaning: positive is a cell height, negative a pixel size, so
// systemFont's -11 becomes 11; zero falls back to 12. A weight of zero keeps the toolkit's
// default.
QFont qtFont(const LOGFONT& logFont) {
    QString family = substituteFace(logFont.lfFaceName);
    QFont font = logFont.lfHeight > 0 ? fontOfCellHeight(family, logFont.lfHeight) : QFont(family);
    if (logFont.lfHeight < 0) font.setPixelSize(-logFont.lfHeight);
    if (logFont.lfHeight == 0) font.setPixelSize(12);
    if (logFont.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(logFont.lfWeight, 1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    return font;
}

QColor qtColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

void usePen(QPainter& painter, const CPen& pen) {
    QPen qpen(qtColor(pen.color()));
    qpen.setWidth(pen.width() <= 1 ? 0 : pen.width());  // width 1 is the one-pixel cosmetic pen
    painter.setPen(qpen);
}

// The last pixel a line draws when its end point is left out.
QPoint lastDrawnPoint(QPoint from, QPoint to) {
    int dx = to.x() - from.x(), dy = to.y() - from.y();
    // Steps back one pixel along the longer axis and rounds the other: from (0, 0) to (10, 4), x
    // is 9 and y is 9 * 4 / 10 = 3.6, so 4. Equal points would divide by zero here; LineTo keeps
    // them out.
    if (std::abs(dx) >= std::abs(dy)) {
        int x = to.x() - (dx > 0 ? 1 : -1);
        long long run = x - from.x();
        return {x, from.y() + static_cast<int>(std::llround(static_cast<double>(run * dy) / dx))};
    }
    int y = to.y() - (dy > 0 ? 1 : -1);
    long long rise = y - from.y();
    return {from.x() + static_cast<int>(std::llround(static_cast<double>(rise * dx) / dy)), y};
}

}  // namespace
}  // namespace platform

using platform::DrawOp;

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    style_ = style;
    width_ = width;
    color_ = color;
    return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
    font_ = *font;
    return TRUE;
}

CDC::CDC() : state_(std::make_unique<platform::PaintState>()) {
    state_->pen = &platform::blackPen();
    state_->font = &platform::systemFont();
}

// Defined here because the header only declares PaintState, and unique_ptr needs the complete type
// to delete it.
CDC::~CDC() = default;

// Keeps the bare pointer, so the pen must outlive its selection; selecting the returned pen
// restores the former one.
CPen* CDC::SelectObject(CPen* pen) {
    CPen* previous = state_->pen;
    state_->pen = pen;
    return previous;
}

CFont* CDC::SelectObject(CFont* font) {
    CFont* previous = state_->font;
    state_->font = font;
    return previous;
}

CPoint CDC::MoveTo(int x, int y) {
    CPoint previous{state_->position.x(), state_->position.y()};
    state_->position = QPoint(x, y);
    return previous;
}

BOOL CDC::LineTo(int x, int y) {
    QPoint from = state_->position, to(x, y);
    state_->record(DrawOp::Line, from.x(), from.y(), x, y);
    if (state_->painter.isActive() && from != to) {
        platform::usePen(state_->painter, *state_->pen);
        state_->painter.drawLine(from, platform::lastDrawnPoint(from, to));
    }
    // Moves even when nothing was painted, so the next LineTo continues from here.
    state_->position = to;
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    state_->record(DrawOp::Rectangle, left, top, right, bottom);
    if (!state_->painter.isActive() || right - left < 1 || bottom - top < 1) return TRUE;
    state_->painter.fillRect(QRect(left, top, right - left, bottom - top), Qt::white);
    platform::usePen(state_->painter, *state_->pen);
    state_->painter.setBrush(Qt::NoBrush);
    // drawRect's outline reaches one pixel past its width and height: for left 10 and right 20 it
    // gets 9 and marks columns 10 and 19, the edges of the fill.
    state_->painter.drawRect(left, top, right - left - 1, bottom - top - 1);
    return TRUE;
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
    // Replaces the selected pen's colour, which record has stored, with the fill's own.
    if (DrawOp* op = state_->record(DrawOp::Fill, rect->left, rect->top, rect->right, rect->bottom)) op->pen = color;
    if (!state_->painter.isActive() || rect->right - rect->left < 1 || rect->bottom - rect->top < 1) return;
    state_->painter.fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
                             platform::qtColor(color));
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
    const LOGFONT& logFont = state_->font->logFont();
    if (DrawOp* op = state_->record(DrawOp::Text, x, y, x, y)) {
        op->text = text;
        op->fontFace = logFont.lfFaceName;
        op->fontHeight = logFont.lfHeight;
    }
    if (!state_->painter.isActive()) return TRUE;
    QFont font = platform::qtFont(logFont);
    QFontMetrics metrics(font);
    QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The default background mode is opaque: the text's cell is filled white.
    state_->painter.fillRect(QRect(x, y, metrics.horizontalAdvance(qtext), metrics.height()),
                             Qt::white);
    state_->painter.setFont(font);
    state_->painter.setPen(Qt::black);
    // drawText takes the baseline, so the ascent is added to bring the text's top to y.
    state_->painter.drawText(QPoint(x, y + metrics.ascent()), qtext);
    return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    state_->record(DrawOp::Icon, x, y, x + 32, y + 32);
    if (!state_->painter.isActive() || !icon) return FALSE;
    state_->painter.drawPixmap(x, y, platform::iconOf(icon).pixmap(32, 32));
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* window) {
    platform::WindowData& data = window->windowData();
    state_->log = data.paintLog;
    // Clearing leaves the log with this paint's operations only, while the count runs on.
    if (state_->log) {
        ++state_->log->paints;
        state_->log->ops.clear();
    }
    if (data.widget) state_->painter.begin(data.widget);
}

CPaintDC::~CPaintDC() {
    if (state_->painter.isActive()) state_->painter.end();
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        default:
            return 0;
    }
}
