#pragma once

class QFont;
class QMenuBar;
class QRect;
class QSize;
class QWidget;

namespace halvernp::ui {

// A length given in pixels at 96 dpi, on the screen's logical dpi.
int scaled(int pixelsAt96Dpi);

// The window's face: 8-point sans-serif, the narrow faces first, so that the
// thirteen columns of a code row fit the window.
QFont windowFont();
// The least size the layouts of contents give it, counting every width and
// text its widgets were given while it was built. A layout keeps the sizes
// it first measured of the widgets in it until it is next activated, which
// in a window never shown yet has not happened: asked plainly, contents
// would answer with sizes from before its edits were fitted to their texts.
QSize neededSize(QWidget& contents);

// The height a window's layout gives its menu bar at the window's width: the
// bar's items may wrap, and on some styles its height for a width is not the
// height it hints.
int menuBarHeight(const QMenuBar& bar, int windowWidth);

// Moves a window so that its frame is centred on area. Before the window has
// been shown its frame is not known yet: the frame of like (a window of the
// same desktop) stands in for it, so that the first opening lands where the
// later ones do.
void centreFrame(QWidget& window, const QRect& area, const QWidget* like = nullptr);

}  // namespace halvernp::ui
