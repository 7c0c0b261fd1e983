#pragma once

class QFont;
class QRect;
class QWidget;

namespace halvernp::ui {

// A length given in pixels at 96 dpi, on the screen's logical dpi.
int scaled(int pixelsAt96Dpi);

// The window's face: 8-point sans-serif, the narrow faces first, so that the
// thirteen columns of a code row fit the window.
QFont windowFont();

// Moves a window so that its frame is centred on area. Before the window has
// been shown its frame is not known yet: the frame of like (a window of the
// same desktop) stands in for it, so that the first opening lands where the
// later ones do.
void centreFrame(QWidget& window, const QRect& area, const QWidget* like = nullptr);

}  // namespace halvernp::ui
