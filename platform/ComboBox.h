// The combo box's item index as the console reads it: the index of the item whose text the
// edit field holds, -1 when it holds none.
#pragma once

class QComboBox;

namespace platform {
int ItemIndex(const QComboBox& box);
}
