// A window definition gives its font's character height in pixels in the dynamic property
// "fontPixelHeight": a .ui font holds a point size only, and points grow with the screen's
// resolution setting while the controls keep their bounds in pixels.
#pragma once

class QWidget;

namespace platform {

// Sets the window's font to the height of its definition; its controls inherit it. A window
// without the property keeps its font.
void ApplyFontPixelHeight(QWidget& window);

} // namespace platform
