#pragma once
// Painting: a paint context that lives for one paint of a window, with the
// pens and fonts a program makes for it. Coordinates are pixels of the
// window's client area; the defaults are a black pen, a white brush, black
// text on an opaque white background and the platform's dialog font.

#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"

class CWnd;

namespace platform {
struct PaintState;

// What one paint drew, when a window's paints are recorded.
struct DrawOp {
    enum Kind { Line, Rectangle, Text, Icon, Fill } kind;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a line's two ends, a rectangle's corners, a text's point
    COLORREF pen = 0;                    // the pen of lines and rectangles, a fill's colour
    int penWidth = 1;                    // of lines and rectangles
    std::string text;                    // UTF-8
    std::string fontFace;                // of the selected font, as the program asked for it
    LONG fontHeight = 0;
};
struct PaintLog {
    int paints = 0;
    std::vector<DrawOp> ops;  // of the last paint
};
}  // namespace platform

class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    COLORREF color() const { return color_; }
    int width() const { return width_; }

private:
    int style_ = PS_SOLID;
    int width_ = 1;
    COLORREF color_ = 0;
};

class CFont {
public:
    BOOL CreateFontIndirect(const LOGFONT* font);
    const LOGFONT& logFont() const { return font_; }

private:
    LOGFONT font_{};
};

class CDC {
public:
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    // Each returns the object selected before.
    CPen* SelectObject(CPen* pen);
    CFont* SelectObject(CFont* font);
    CPoint MoveTo(int x, int y);
    // A line from the current position to (x, y), the end point excluded.
    BOOL LineTo(int x, int y);
    // Outlined with the pen, filled with the brush; right and bottom excluded.
    BOOL Rectangle(int left, int top, int right, int bottom);
    // Fills the rectangle with a colour, right and bottom excluded; no outline.
    void FillSolidRect(const RECT* rect, COLORREF color);
    // The text's top-left corner at (x, y); UTF-8.
    BOOL TextOut(int x, int y, const std::string& text);
    BOOL DrawIcon(int x, int y, HICON icon);

protected:
    CDC();
    std::unique_ptr<platform::PaintState> state_;
};

// Painting of a window begins when it is made and ends when it is destroyed.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
};

int GetSystemMetrics(int index);
