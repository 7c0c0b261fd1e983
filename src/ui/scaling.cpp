#include "ui/scaling.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace halvernp::ui {

int scaled(int pixelsAt96Dpi) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return static_cast<int>(std::lround(pixelsAt96Dpi * dpi / 96.0));
}

}  // namespace halvernp::ui
