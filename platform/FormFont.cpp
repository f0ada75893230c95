/*
 * Changes the pixel size on a copy of the window's current font, so its family and style stay.
 */
#include "platform/FormFont.h"

#include <QFont>
#include <QVariant>
#include <QWidget>

namespace platform {

void ApplyFontPixelHeight(QWidget& window) {
    QVariant height = window.property("fontPixelHeight");
    if (!height.isValid())
        return;
    QFont font = window.font();
    font.setPixelSize(height.toInt());
    window.setFont(font);
}

} // namespace platform
