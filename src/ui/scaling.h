#pragma once

namespace halvernp::ui {

// A length given in pixels at 96 dpi, on the screen's logical dpi.
int scaled(int pixelsAt96Dpi);

}  // namespace halvernp::ui
