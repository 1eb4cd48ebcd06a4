// The order in which the installers run over a window's, a dialog's or a panel's children.
#include "skin/control_painters.h"

#include "skin/list_controls.h"
#include "skin/range_controls.h"
#include "skin/static_controls.h"
#include "skin/text_controls.h"

namespace qinghe::skin {

// windowIndex names the skinned window whose record lists receive the controls; parent may be that
// window or a group panel inside it, and only its direct children are visited.
void RunControlInstallers(SkinEngine& engine, int windowIndex, HWND parent) {
    SkinPushButtons(engine, windowIndex, parent);
    SkinCheckAndRadioButtons(engine, windowIndex, parent);
    SkinEditsAndCombos(engine, windowIndex, parent);
    SkinTrackbars(engine, windowIndex, parent);
    SkinProgressBars(engine, windowIndex, parent);
    SkinListControls(engine, windowIndex, parent);
    SkinUpDowns(engine, windowIndex, parent);
    SkinListHeaders(engine, windowIndex, parent);
}

void RunDialogControlInstallers(SkinEngine& engine, int windowIndex, HWND dialog) {
    // Dialogs run the common installers first, then add statics and toolbars, which plain windows
    // and panels never get from here.
    RunControlInstallers(engine, windowIndex, dialog);
    SkinStatics(engine, windowIndex, dialog);
    SkinToolbars(engine, windowIndex, dialog);
}

}  // namespace qinghe::skin
