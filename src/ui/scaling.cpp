#include "ui/scaling.h"

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace halvernp::ui {

namespace {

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
    return static_cast<int>(std::lround(pixelsAt96Dpi * dpi / 96.0));
}

void centreFrame(QWidget& window, const QRect& area, const QWidget* like) {
    QMargins margins = frameMargins(window);
    if (margins.isNull() && like)
        margins = frameMargins(*like);
    QRect frame(QPoint(0, 0), window.size().grownBy(margins));
    frame.moveCenter(area.center());
    // A window's position is that of its frame.
    window.move(frame.topLeft());
}

}  // namespace halvernp::ui
