// The program-wide values and objects of the client, in one place: what the start sequence reads
// (member number, logon user name, the two background pictures, where the files live), the goods
// list's shared state, the main window's status items and saved column widths, the skin engine,
// and the windows themselves. They live from the start sequence to the exit routine; every window
// reaches them through Program().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "account/account_state.h"
#include "goods/goods_list_state.h"
#include "goods/purchase_state.h"
#include "imaging/gdiplus_session.h"
#include "skin/navigation_bar.h"
#include "skin/skin_engine.h"
#include "skin/skin_panel.h"
#include "skin/utility_service.h"

namespace qinghe {

class StartupWindow;
class RegistrationWindow;
class MainWindow;

struct ProgramState {
    ProgramState();
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    // --- Values ---------------------------------------------------------------------------------
    std::wstring MemberId;       // the registered QQ number; owner of the goods rows
    std::wstring LogonUserName;  // key of the users table row
    skin::Bytes LoginImage;      // login.jpg, background of the registration window
    skin::Bytes MainImage;       // main.jpg, background of the main window
    // Where login.jpg, main.jpg, qh_lumo.mdb and pai.xml live, with a trailing backslash.
    std::wstring DataDirectory;
    GoodsListState GoodsList;
    AccountState Account;    // the rebate account between refreshes
    PurchaseState Purchase;  // input of the promotion window and the rebate calculator
    // The main window's design column widths, as saved when it was created.
    std::vector<std::string> SavedColumnWidths1;  // goods list, columns 2 to 6
    std::vector<std::string> SavedColumnWidths2;  // rebate orders, columns 0 to 7
    std::vector<std::string> SavedColumnWidths3;  // withdrawals, columns 0 to 6
    std::vector<std::string> SavedColumnWidths4;  // queue, columns 0 to 4
    // The main window's four status items; zeroed at start, filled by the main window.
    std::vector<skin::StatusItem> MainStatusItems;

    // --- Objects --------------------------------------------------------------------------------
    // GDI+ for every window, picture and skin object below; first made, last gone.
    std::unique_ptr<imaging::GdiplusSession> Gdiplus;
    std::unique_ptr<skin::SkinEngine> Skin;
    std::unique_ptr<skin::NavigationBar> Navigation;   // the main window's six page items
    std::unique_ptr<skin::SkinPanel> TabsPanel;        // behind the main window's pages
    std::unique_ptr<skin::SkinPanel> LogoPanel;        // the main window's logo
    std::unique_ptr<skin::SkinPanel> WithdrawalPanel;  // the withdrawal window's group box
    std::unique_ptr<skin::UtilityService> Utility;     // stripes the goods list
    std::unique_ptr<StartupWindow> Startup;
    std::unique_ptr<RegistrationWindow> Registration;
    std::unique_ptr<MainWindow> Main;

    // The path of a file in the data directory.
    std::wstring DataFile(std::wstring_view name) const;
    // The same as UTF-8, for the store.
    std::string DataFileUtf8(std::wstring_view name) const;
};

// The program's state; created by CreateProgramObjects, gone after the exit routine.
ProgramState& Program();
bool ProgramExists();

// Start sequence step 2: the program-wide objects, in their order.
void CreateProgramObjects();
// The exit routine: releases the program-wide objects in their order. Safe to run twice.
void ReleaseProgramObjects();

}  // namespace qinghe
