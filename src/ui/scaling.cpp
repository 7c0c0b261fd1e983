/*
 * Helpers that size and place the program's windows: scaled turns a length in pixels at 96 dpi
 * into one at the primary screen's logical dpi, windowFont builds the shared face, neededSize and
 * menuBarHeight measure layouts and a menu bar, and centreFrame positions a window by its frame.
 * frameMargins measures the border between a window's frame and its client area, and centreFrame
 * treats all-zero margins as a frame not known yet.
 */
#include "ui/scaling.h"

#include <QFont>
#include <QGuiApplication>
#include <QMargins>
#include <QMenuBar>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace halvernp::ui {

namespace {

constexpr int kFontPoints = 8;

// Each margin is how far the frame reaches past the client rectangle on that side. For example, a
// frame at (0,0) around a client at (4,30) gives left 4 and top 30.
QMargins frameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

}  // namespace

int scaled(int pixelsAt96Dpi) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // The result is rounded to the nearest pixel: 10 at 144 dpi gives 15, and 7 at 120 dpi gives
    // 8.75, which rounds to 9.
    return static_cast<int>(std::lround(pixelsAt96Dpi * dpi / 96.0));
}

QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("MS Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(kFontPoints);
    return font;
}

QSize neededSize(QWidget& contents) {
    for (QWidget* child : contents.findChildren<QWidget*>())
        child->updateGeometry();
    return contents.minimumSizeHint();
}

int menuBarHeight(const QMenuBar& bar, int windowWidth) {
    const int forWidth = bar.heightForWidth(windowWidth);
    // A negative answer means the bar has no height for a width, and then its hinted height is
    // used.
    return forWidth >= 0 ? forWidth : bar.sizeHint().height();
}

void centreFrame(QWidget& window, const QRect& area, const QWidget* like) {
    const QMargins own = frameMargins(window);
    // Without like, the zero margins are used as they are.
    const QMargins margins = own.isNull() && like ? frameMargins(*like) : own;
    // For example, a 560x494 window with margins 4,30,4,4 gives a 568x528 frame centred on area.
    QRect frame(QPoint(0, 0), window.size().grownBy(margins));
    frame.moveCenter(area.center());
    // A window's position is that of its frame once the frame is known;
    // before its first showing the window manager puts the window itself
    // there and its frame around it.
    window.move(own.isNull() ? frame.topLeft() + QPoint(margins.left(), margins.top())
                             : frame.topLeft());
}

}  // namespace halvernp::ui
