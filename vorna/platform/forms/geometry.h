#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <optional>

class QWidget;

namespace vorna::forms {

// Geometry in twips, as the old program measured it. For a window the rectangle is its outer
// frame (title bar and borders included); for a control it is the control's own rectangle in
// its container.
QRect geometryTwips(const QWidget* w);
// Moves and sizes a window's frame, or a control, in twips. A window's frame is known only once
// the desktop has put it around the shown window: until then the frame last seen around a
// window of the program is taken off the size asked for, and when the real frame differs, the
// window is placed again as asked (within a moment of its showing) so that the whole of it,
// title bar and borders included, stands where it was asked to.
void moveTwips(QWidget* w, int left, int top, int width, int height);

// The frame around a window (title bar and borders), in pixels: the real one once the desktop
// has framed the shown window, else the one last seen around a window of the program (none
// before the first, nor without a window manager).
QMargins frameMargins(const QWidget* window);
// Tests play a frame around every window, shown or not, as a desktop would; std::nullopt returns
// to the real frames.
void playFrameMargins(std::optional<QMargins> margins);

// Colours as the old program wrote them: &HBBGGRR (blue, green, red from the high byte down),
// so &HC0FFC0 is light green and &H8080FF light red. &H80000005 is the system's window
// background, the colour of an enabled text box.
QColor vbColor(quint32 bbggrr);
quint32 vbColorValue(const QColor& c);
constexpr quint32 kSystemWindowColor = 0x80000005u;
// The system's window background (the old system colour 5).
QColor systemWindowColor();

// The back colour of a control: the background of a text box or a grid, the face of a button,
// the surface of anything else.
void setBackColor(QWidget* w, const QColor& c);
QColor backColor(const QWidget* w);

}  // namespace vorna::forms
