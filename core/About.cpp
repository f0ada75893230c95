#include "core/About.h"

TDlgAbout* DlgAbout = nullptr;

// The forms' pictures sit in the static core library, where nothing refers to them and the
// linker would drop them. Every program with the console's windows links this file.
static const int resourcesRegistered = [] {
    Q_INIT_RESOURCE(valix);
    return 0;
}();

// Close box only: no minimise, maximise or help button.
TDlgAbout::TDlgAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setupUi(this);
}
