/*
 * Owns the single ProgramState behind Program(). CreateProgramObjects builds it and its objects in
 * a fixed order, and ReleaseProgramObjects tears them down in its own order before dropping the
 * state. Program() is valid only between the two, and ProgramExists reports which side of them the
 * program is on.
 */
#include "app/program_state.h"

#include "app/main_window.h"
#include "app/registration_window.h"
#include "app/startup_window.h"
#include "util/gbk.h"

namespace qinghe {

namespace {
constexpr int kMainStatusItemCount = 4;
std::unique_ptr<ProgramState> program;
}  // namespace

ProgramState::ProgramState() = default;
ProgramState::~ProgramState() = default;

// Plain concatenation, so DataDirectory needs its trailing backslash: "C:\d\" and "main.jpg" give
// "C:\d\main.jpg".
std::wstring ProgramState::DataFile(std::wstring_view name) const {
    return DataDirectory + std::wstring(name);
}

std::string ProgramState::DataFileUtf8(std::wstring_view name) const {
    return WideToUtf8(DataFile(name));
}

ProgramState& Program() {
    return *program;
}

bool ProgramExists() {
    return program != nullptr;
}

void CreateProgramObjects() {
    program = std::make_unique<ProgramState>();
    program->Gdiplus = std::make_unique<imaging::GdiplusSession>();
    program->Skin = std::make_unique<skin::SkinEngine>();
    // Four status items, each of width 0, made before the main window exists to fill them.
    program->MainStatusItems.assign(kMainStatusItemCount, skin::StatusItem{.width = 0});
    program->Navigation = std::make_unique<skin::NavigationBar>();
    program->TabsPanel = std::make_unique<skin::SkinPanel>();
    program->LogoPanel = std::make_unique<skin::SkinPanel>();
    program->Utility = std::make_unique<skin::UtilityService>();
    program->WithdrawalPanel = std::make_unique<skin::SkinPanel>();
    program->Startup = std::make_unique<StartupWindow>();
    program->Registration = std::make_unique<RegistrationWindow>();
    program->Main = std::make_unique<MainWindow>();
}

void ReleaseProgramObjects() {
    // A second run, or one before creation, finds program null and does nothing.
    if (!program) return;
    // Windows first (their skin records go with them), then the skin engine, the status items,
    // the navigation bar, the panels and the utility service; GDI+ last, once nothing drawn
    // with it is left.
    program->Main.reset();
    program->Registration.reset();
    program->Startup.reset();
    // The skin engine goes before the status items, the bar and the panels; the struct's own
    // destructor would release members in reverse declaration order and so free it after them.
    program->Skin.reset();
    program->MainStatusItems.clear();
    program->Navigation.reset();
    program->TabsPanel.reset();
    program->LogoPanel.reset();
    program->Utility.reset();
    program->WithdrawalPanel.reset();
    program->Gdiplus.reset();
    program.reset();
}

}  // namespace qinghe
