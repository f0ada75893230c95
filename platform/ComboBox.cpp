/*
 * An editable box is searched by exact, case-sensitive text, so the first of equal items wins.
 */
#include "platform/ComboBox.h"

#include <QComboBox>

namespace platform {

int ItemIndex(const QComboBox& box) {
    if (box.isEditable())
        return box.findText(box.currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    return box.currentIndex();
}

} // namespace platform
