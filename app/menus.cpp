#include "app/menus.h"

#include <cstdlib>

#include "app/data_directory.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "app/program_state.h"
#include "app/registration_window.h"
#include "app/vendor_addresses.h"
#include "forms/message_loop.h"
#include "goods/win/goods_list.h"
#include "goods/win/goods_purchase.h"
#include "util/gbk.h"
#include "util/vendor_config.h"
#include "util/win/open_address.h"
#include "util/win/whole_file.h"

namespace qinghe {

namespace {
constexpr DWORD kSwitchWaitMilliseconds = 100;
}  // namespace

std::vector<forms::MenuItem> GoodsContextMenu(GoodsList& list, GoodsPurchase& purchase) {
    return {
        {L"购买", [&purchase] { purchase.Purchase(); }},
        {L"计算实际返利", [&purchase] { purchase.CalculateRebate(); }},
        {L"加入收藏", [&list] { list.MarkFavourites(); }},
        {L"", nullptr},
        {L"推广赚返利", [&purchase] { purchase.Promote(); }},
        {L"", nullptr},
        {L"删除", [&list] { list.DeleteSelected(); }},
    };
}

ProgramMenu::ProgramMenu(MainWindow& main) : main_(main) {
    items_ = {
        {L"更改会员", [this] { ChangeMember(); }},
        {L"客服QQ", [this] { ContactService(); }},
        {L"", nullptr},
        {L"换肤", [this] { ChangeSkin(); }},
        {L"刷新", [this] { Refresh(); }},
        {L"", nullptr},
        {L"下载新版本", [this] { DownloadNewVersion(); }},
        {L"使用帮助", [this] { ShowHelp(); }},
        {L"", nullptr},
        {L"退出程序", [this] { Exit(); }},
    };
}

void ProgramMenu::Bind() {
    // Only presses on the window itself arrive here, not those on its controls.
    main_.Form().OnMessage(WM_RBUTTONDOWN, [this](WPARAM, LPARAM) -> LRESULT {
        PopUp();
        return 0;
    });
}

void ProgramMenu::PopUp() {
    POINT at{};
    GetCursorPos(&at);
    forms::PopUpMenu(main_.Form().Handle(), items_, at);
}

void ProgramMenu::ChangeMember() {
    // The registration comes first, so that the program never runs out of windows on the way.
    Program().Registration->Load();
    forms::WaitWhileMessagesRun(kSwitchWaitMilliseconds);
    main_.Destroy();
}

void ProgramMenu::ContactService() {
    OpenAddress(Utf8ToWide(ServiceChatAddress(Vendor().serviceQq)));
}

void ProgramMenu::ChangeSkin() {
    std::optional<std::wstring> chosen =
        main_.Form().Control(main_window::kSkinPictureDialog).ChooseFile();
    if (!chosen) return;
    ProgramState& program = Program();
    const std::wstring mainPicture = program.DataFile(kMainPictureFile);
    if (!CopyFileOver(*chosen, mainPicture)) return;
    std::string bytes = ReadWholeFile(mainPicture).value_or(std::string());
    program.MainImage.assign(bytes.begin(), bytes.end());
    main_.ApplySkinImage();
    program.Navigation->Refresh();
    program.TabsPanel->Refresh();
    program.WithdrawalPanel->Refresh();
    program.LogoPanel->Refresh();
}

void ProgramMenu::Refresh() {
    main_.StartAccountRefresh();
}

void ProgramMenu::DownloadNewVersion() {
    OpenAddress(Utf8ToWide(NewVersionAddress(Vendor().forumHost)));
}

void ProgramMenu::ShowHelp() {
    OpenAddress(Utf8ToWide(HelpAddress(Vendor().forumHost, Vendor().forumFormToken)));
}

void ProgramMenu::Exit() {
    // The exit routine runs here, with the windows still open, while the skin's own tables are
    // still there: at exit they may already be gone. Its second run at exit finds nothing left.
    ReleaseProgramObjects();
    std::exit(0);
}

}  // namespace qinghe
