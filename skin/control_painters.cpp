// The order in which the installers run over a window's, a dialog's or a panel's children.
#include "skin/control_painters.h"

namespace qinghe::skin {

void RunControlInstallers(SkinEngine& engine, int windowIndex, HWND parent) {
    SkinPushButtons(engine, windowIndex, parent);
    SkinCheckAndRadioButtons(engine, windowIndex, parent);
}

void RunDialogControlInstallers(SkinEngine& engine, int windowIndex, HWND dialog) {
    RunControlInstallers(engine, windowIndex, dialog);
}

HBITMAP VeiledPatternBitmap(SkinEngine&, HWND) {
    return nullptr;
}

}  // namespace qinghe::skin
