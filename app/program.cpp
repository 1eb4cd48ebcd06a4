#include "app/program.h"

#include <ole2.h>

#include <cstdlib>

#include "app/data_directory.h"
#include "app/program_state.h"
#include "app/resource_ids.h"
#include "app/startup_window.h"
#include "forms/form.h"

namespace qinghe {

namespace {
void ExitRoutine() {
    ReleaseProgramObjects();
}
}  // namespace

void StartProgram(HINSTANCE instance, const std::wstring& dataDirectory) {
    // 1. The GUI runtime: OLE for the web page boxes (the forms load the common controls with
    // the first window), and the program's icon for every form window.
    OleInitialize(nullptr);
    forms::SetFormIcon(LoadIconW(instance, MAKEINTRESOURCEW(IDI_PROGRAM_ICON)));
    // 2. The program-wide objects.
    CreateProgramObjects();
    Program().DataDirectory = dataDirectory;
    // 3. The exit routine runs however the process ends through the runtime (once is enough:
    // it releases whatever program is alive then).
    static const bool exitRoutineRegistered = std::atexit(ExitRoutine) == 0;
    (void)exitRoutineRegistered;
    // 4. The module initialisers.
    Program().Skin->InitializeModule(instance);
    // 5. The startup window, whose created handler opens the first real window.
    Program().Startup->Load();
}

int RunProgram(HINSTANCE instance) {
    StartProgram(instance, DataDirectoryOfThisMachine());
    // 6. The message loop, until no window is left.
    return forms::Form::RunUntilLastClosed();
}

}  // namespace qinghe
