// qinghe-setup.exe as a user meets it, on a Wine prefix of its own that starts empty: a silent
// install puts the program, its shortcuts and its entry among the installed programs in place; the
// Start menu shortcut starts the program, which registers a member and shows the main window; the
// uninstaller named in that entry removes the program and keeps the member's database (or, asked
// to, takes this logon user's member out of the database the machine's users share); and an
// install over an older version keeps the member. The program runs as its own process here, so
// its windows are found and driven from outside, as a user's clicks would reach them.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/logon_user.h"
#include "app/registry.h"
#include "store/connection.h"
#include "store/statement.h"
#include "tests/app/client_test_support.h"
#include "tests/app/gui_test_support.h"
#include "util/gbk.h"
#include "util/vendor_config.h"
#include "util/win/handles.h"

namespace qinghe::testing {
namespace {

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Qinghe";
constexpr wchar_t kFormClass[] = L"QingheForm";
constexpr wchar_t kRegistrationCaption[] = L"理性消费 享受生活";
constexpr wchar_t kMainCaptionStart[] = L"青禾——会员号：";
constexpr wchar_t kEnterButtonText[] = L"立刻进入程序";
// Wine starts a program (and an installer) in seconds, but slower on a loaded machine.
constexpr std::chrono::seconds kWait{120};

std::wstring Wide(const char* text) {
    return Utf8ToWide(text);
}

// Waits for `condition`, at most kWait; true when it came.
bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) result = path;
    CoTaskMemFree(path);
    return result;
}

std::wstring WindowsDirectory() {
    wchar_t directory[MAX_PATH] = {};
    GetWindowsDirectoryW(directory, MAX_PATH);
    return std::wstring(directory) + L"\\";
}

std::wstring InstallDirectory() {
    return KnownFolder(FOLDERID_LocalAppData) + L"\\Programs\\Qinghe";
}
std::wstring StartMenuShortcut() {
    return KnownFolder(FOLDERID_Programs) + L"\\青禾.lnk";
}
std::wstring DesktopShortcut() {
    return KnownFolder(FOLDERID_Desktop) + L"\\青禾.lnk";
}

// A value of the uninstall entry: text, or a DWORD's decimal digits.
std::optional<std::wstring> UninstallValue(const wchar_t* name) {
    wchar_t data[1024] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ | RRF_RT_REG_DWORD,
                     &type, data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (type == REG_DWORD) {
        DWORD number = 0;
        memcpy(&number, data, sizeof number);
        return std::to_wstring(number);
    }
    return std::wstring(data);
}

bool Installed() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Runs `commandLine` and waits for its end; its exit code.
DWORD RunAndWait(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start " << WideToUtf8(commandLine);
        return ~DWORD{0};
    }
    UniqueKernelHandle processHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 1000 * kWait.count()), WAIT_OBJECT_0);
    DWORD code = ~DWORD{0};
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

void InstallSilently(const char* installer) {
    ASSERT_EQ(RunAndWait(L"\"" + Wide(installer) + L"\" /S"), 0u) << installer;
}

// The uninstaller of the entry of installed programs, run silently. It copies itself to the
// temporary folder and goes on from there, so its end is when the entry and the program are gone.
void UninstallSilently(const std::wstring& options = {}) {
    std::optional<std::wstring> command = UninstallValue(L"QuietUninstallString");
    ASSERT_TRUE(command);
    RunAndWait(*command + options);
    const std::wstring program = InstallDirectory() + L"\\qinghe.exe";
    ASSERT_TRUE(WaitFor([&] { return !Installed() && !Exists(program); }));
}

// The target of a shortcut, read as the shell reads it.
std::wstring ShortcutTarget(const std::wstring& shortcut) {
    IShellLinkW* link = nullptr;
    if (FAILED(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))))
        return L"(no shell link object)";
    std::wstring target = L"(unreadable)";
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&file)))) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ)) &&
            SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0)))
            target = path;
        file->Release();
    }
    link->Release();
    return target;
}

std::wstring VersionText(const std::wstring& file, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::string block(size, '\0');
    if (!size || !GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return L"(none)";
    wchar_t* text = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length))
        return L"(missing)";
    return std::wstring(text, wcsnlen(text, length));
}

// The program's manifest, as its resource holds it.
std::string ManifestOf(const std::wstring& file) {
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return "(cannot load)";
    std::string text = "(none)";
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        HGLOBAL loaded = LoadResource(module, found);
        text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

// The folders of the temporary folder whose names start with `prefix`.
std::vector<std::wstring> TemporaryFolders(const std::wstring& prefix) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((std::wstring(temp) + prefix + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) found.push_back(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

bool ProcessRuns(const wchar_t* name) {
    UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry))
        if (_wcsicmp(entry.szExeFile, name) == 0) return true;
    return false;
}

// The Windows logon user the program and the uninstaller read, as a second user of the machine
// would have it.
void SetLogonUserName(const std::wstring& name) {
    WriteRegistryBytes(kLogonUserNameKey, kLogonUserNameName, REG_SZ, RegistryTextBytes(name));
}
void RemoveLogonUserName() {
    if (UniqueRegistryKey key = OpenRegistryKey(kLogonUserNameKey))
        RegDeleteValueW(key.Get(), kLogonUserNameName);
}

// The store the machine's users share, opened as the program opens it.
class SharedStore {
  public:
    SharedStore() {
        EXPECT_TRUE(connection_.Open(WideToUtf8(WindowsDirectory() + L"qh_lumo.mdb"),
                                     Vendor().databasePassword.Reveal()))
            << connection_.LastError();
    }
    // One text field of every row of `source`, in table order.
    std::vector<std::string> Texts(const std::string& source, std::string_view field) {
        store::Recordset rows;
        rows.Bind(connection_);
        EXPECT_TRUE(rows.Open(source)) << rows.LastError();
        std::vector<std::string> texts;
        for (; !rows.AtEnd(); rows.Next())
            texts.push_back(rows.FieldText(field));
        return texts;
    }
    // A goods row of `member`, as a search writes it.
    void AddGoods(const std::string& member, const std::string& url) {
        store::Recordset goods;
        goods.Bind(connection_);
        ASSERT_TRUE(goods.Open("list_mocang where url=" + store::QuoteText(url)));
        ASSERT_TRUE(goods.AddNew());
        goods.SetField("title", "goods of " + member);
        goods.SetField("url", url);
        goods.SetField("username", member);
        ASSERT_TRUE(goods.Update()) << goods.LastError();
    }

  private:
    store::Connection connection_;
};

// The program started from its Start menu shortcut, as the shell starts it; stopped when it goes.
class StartedProgram {
  public:
    StartedProgram() {
        const std::wstring shortcut = StartMenuShortcut();
        SHELLEXECUTEINFOW execute{};
        execute.cbSize = sizeof execute;
        execute.fMask = SEE_MASK_NOCLOSEPROCESS;
        execute.lpFile = shortcut.c_str();
        execute.nShow = SW_SHOWNORMAL;
        EXPECT_TRUE(ShellExecuteExW(&execute)) << "cannot open the Start menu shortcut";
        process_.Reset(execute.hProcess);
        // The shell may start a shortcut's target without handing over its process: then the
        // program is the process whose window comes (this prefix runs no other client).
        if (!process_) {
            HWND window = nullptr;
            WaitFor([&] { return (window = FindWindowW(kFormClass, nullptr)) != nullptr; });
            DWORD id = 0;
            if (window) GetWindowThreadProcessId(window, &id);
            process_.Reset(OpenProcess(
                SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
        }
        EXPECT_TRUE(process_) << "the shortcut started no program";
        if (process_) id_ = GetProcessId(process_.Get());
    }
    ~StartedProgram() { Stop(); }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // A visible form window of the program whose caption starts with `caption`.
    HWND WaitForWindow(std::wstring_view caption) {
        HWND found = nullptr;
        WaitFor([&] { return (found = FormWindow(caption)) != nullptr; });
        return found;
    }

    // Closes its windows as the caption's close button does, and waits for the process's end.
    void Stop() {
        if (!process_) return;
        if (WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
            while (HWND window = FormWindow(L"")) {
                PostMessageW(window, WM_CLOSE, 0, 0);
                if (!WaitFor([&] { return !IsWindow(window); })) break;
            }
            if (WaitForSingleObject(process_.Get(), 1000 * kWait.count()) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "the program did not end when its windows were closed";
                TerminateProcess(process_.Get(), 1);
                WaitForSingleObject(process_.Get(), INFINITE);
            }
        }
        process_.Reset();
    }

  private:
    HWND FormWindow(std::wstring_view caption) const {
        struct Search {
            DWORD process;
            std::wstring_view caption;
            HWND found;
        } search{id_, caption, nullptr};
        EnumWindows(
            [](HWND window, LPARAM parameter) -> BOOL {
                auto* search = reinterpret_cast<Search*>(parameter);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner != search->process || !IsWindowVisible(window) ||
                    ClassOf(window) != kFormClass || !TextOf(window).starts_with(search->caption))
                    return TRUE;
                search->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    UniqueKernelHandle process_;
    DWORD id_ = 0;
};

HWND ChildOf(HWND parent, std::wstring_view className, std::wstring_view text = {}) {
    struct Search {
        std::wstring_view className;
        std::wstring_view text;
        HWND found;
    } search{className, text, nullptr};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* search = reinterpret_cast<Search*>(parameter);
            if (ClassOf(window) != search->className ||
                (!search->text.empty() && TextOf(window) != search->text))
                return TRUE;
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Types the member number into the registration window and presses its button.
void Register(HWND registration, const std::wstring& number) {
    HWND edit = ChildOf(registration, L"Edit");
    HWND enter = ChildOf(registration, L"Button", kEnterButtonText);
    ASSERT_TRUE(edit && enter) << "the registration window lacks its number box or button";
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(number.c_str()));
    PostMessageW(enter, BM_CLICK, 0, 0);
}

// Starts the program from the Start menu, registers `number` and closes the program again.
void RegisterThroughTheStartMenu(const std::wstring& number) {
    StartedProgram started;
    HWND registration = started.WaitForWindow(kRegistrationCaption);
    ASSERT_TRUE(registration) << "no registration window";
    Register(registration, number);
    HWND main = started.WaitForWindow(kMainCaptionStart);
    ASSERT_TRUE(main) << "no main window after registering";
    EXPECT_EQ(TextOf(main), std::wstring(kMainCaptionStart) + number);
}

class InstallerTest : public ::testing::Test {
  protected:
    // Every test starts on a machine where the program was never installed or started.
    void SetUp() override {
        if (Installed()) UninstallSilently();
        for (const wchar_t* name : {L"qh_lumo.mdb", L"login.jpg", L"main.jpg", L"pai.xml"})
            DeleteFileW((WindowsDirectory() + name).c_str());
        ASSERT_FALSE(Exists(InstallDirectory()));
        ASSERT_FALSE(Exists(StartMenuShortcut()));
    }
    void TearDown() override {
        if (Installed()) UninstallSilently();
        RemoveLogonUserName();
    }

    OleScope ole;
};

TEST_F(InstallerTest, InstallsStartsFromTheStartMenuAndUninstallsKeepingTheDatabase) {
    InstallSilently(QINGHE_INSTALLER);
    const std::wstring program = InstallDirectory() + L"\\qinghe.exe";
    ASSERT_TRUE(Exists(program));

    // The entry of installed programs.
    const std::wstring version = Wide(QINGHE_VERSION);
    EXPECT_EQ(UninstallValue(L"DisplayName"), L"青禾");
    EXPECT_EQ(UninstallValue(L"DisplayVersion"), version);
    EXPECT_EQ(UninstallValue(L"Publisher"), Wide(QINGHE_COMPANY));
    EXPECT_EQ(UninstallValue(L"DisplayIcon"), program + L",0");
    EXPECT_EQ(UninstallValue(L"InstallLocation"), InstallDirectory());
    const std::wstring uninstaller = L"\"" + InstallDirectory() + L"\\uninstall.exe\"";
    EXPECT_EQ(UninstallValue(L"UninstallString"), uninstaller);
    EXPECT_EQ(UninstallValue(L"QuietUninstallString"), uninstaller + L" /S");
    // In KiB: at least the program itself.
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    ASSERT_TRUE(GetFileAttributesExW(program.c_str(), GetFileExInfoStandard, &attributes));
    EXPECT_GE(std::stoul(UninstallValue(L"EstimatedSize").value_or(L"0")),
              attributes.nFileSizeLow / 1024);

    // The program's own version resource carries the same version and names.
    EXPECT_EQ(VersionText(program, L"ProductName"), L"青禾");
    EXPECT_EQ(VersionText(program, L"ProductVersion"), version);
    EXPECT_EQ(VersionText(program, L"FileVersion"), version);
    EXPECT_EQ(VersionText(program, L"CompanyName"), Wide(QINGHE_COMPANY));
    EXPECT_NE(VersionText(program, L"LegalCopyright").find(L"©"), std::wstring::npos);
    // One version everywhere: the manifest's too.
    EXPECT_NE(ManifestOf(program).find("version=\"" QINGHE_VERSION ".0\""), std::string::npos)
        << ManifestOf(program);
    // The installer and the uninstaller each say what they are.
    EXPECT_EQ(VersionText(Wide(QINGHE_INSTALLER), L"FileDescription"),
              L"青禾 " + version + L" 安装程序");
    const std::wstring uninstallerFile = InstallDirectory() + L"\\uninstall.exe";
    EXPECT_EQ(VersionText(uninstallerFile, L"FileDescription"), L"青禾 " + version + L" 卸载程序");
    EXPECT_EQ(VersionText(uninstallerFile, L"FileVersion"), version);

    // Both shortcuts lead to the installed program.
    EXPECT_EQ(ShortcutTarget(StartMenuShortcut()), program);
    EXPECT_EQ(ShortcutTarget(DesktopShortcut()), program);

    const std::wstring database = WindowsDirectory() + L"qh_lumo.mdb";
    RegisterThroughTheStartMenu(L"123456789");
    ASSERT_TRUE(Exists(database));

    UninstallSilently();
    EXPECT_FALSE(Exists(InstallDirectory()));
    EXPECT_FALSE(Exists(StartMenuShortcut()));
    EXPECT_FALSE(Exists(DesktopShortcut()));
    // The Programs folder the installer made for it goes with it.
    EXPECT_FALSE(Exists(KnownFolder(FOLDERID_LocalAppData) + L"\\Programs"));
    // The member's files stay for a later installation.
    EXPECT_TRUE(Exists(database));
    EXPECT_TRUE(Exists(WindowsDirectory() + L"main.jpg"));

    // The copy of the uninstaller that ran in the temporary folder, and that folder, are gone once
    // the machine restarts (Wine's restart does what Windows does at a start).
    ASSERT_TRUE(WaitFor([] { return !ProcessRuns(L"Un.exe"); }))
        << "the uninstaller's copy did not end";
    EXPECT_FALSE(TemporaryFolders(L"~nsu").empty()) << "no copy of the uninstaller ran";
    RunAndWait(L"wineboot.exe -r");
    EXPECT_TRUE(TemporaryFolders(L"~nsu").empty());
}

TEST_F(InstallerTest, InstallingOverAnOlderVersionUpgradesInPlaceAndKeepsTheMember) {
    InstallSilently(QINGHE_OLDER_INSTALLER);
    ASSERT_EQ(UninstallValue(L"DisplayVersion"), Wide(QINGHE_OLDER_VERSION));
    RegisterThroughTheStartMenu(L"987654321");

    InstallSilently(QINGHE_INSTALLER);
    EXPECT_EQ(UninstallValue(L"DisplayVersion"), Wide(QINGHE_VERSION));
    EXPECT_EQ(UninstallValue(L"InstallLocation"), InstallDirectory());
    EXPECT_EQ(ShortcutTarget(StartMenuShortcut()), InstallDirectory() + L"\\qinghe.exe");

    // The member is known: the main window comes without a registration.
    StartedProgram started;
    HWND main = started.WaitForWindow(kMainCaptionStart);
    ASSERT_TRUE(main);
    EXPECT_EQ(TextOf(main), std::wstring(kMainCaptionStart) + L"987654321");
}

// A running program holds its file: a silent install or uninstall gives up with an error rather
// than replace or remove it under the user.
TEST_F(InstallerTest, InstallAndUninstallGiveUpWhileTheProgramRuns) {
    InstallSilently(QINGHE_OLDER_INSTALLER);
    {
        StartedProgram started;
        ASSERT_TRUE(started.WaitForWindow(kRegistrationCaption));
        EXPECT_NE(RunAndWait(L"\"" + Wide(QINGHE_INSTALLER) + L"\" /S"), 0u);
        EXPECT_EQ(UninstallValue(L"DisplayVersion"), Wide(QINGHE_OLDER_VERSION));
        // In place (_?=), so that its end is the uninstall's end.
        EXPECT_NE(
            RunAndWait(*UninstallValue(L"QuietUninstallString") + L" _?=" + InstallDirectory()),
            0u);
        EXPECT_TRUE(Installed());
        EXPECT_TRUE(Exists(InstallDirectory() + L"\\qinghe.exe"));
    }
    UninstallSilently();
}

// Two Windows users of one machine registered each a member in the one file they share. The first
// to uninstall with "remove my data" takes out only their own member and its goods; the second,
// the last member in the file, takes the file and the shared pictures.
TEST_F(InstallerTest, UninstallingWithRemoveDataTakesThisUsersMemberAndTheFileWithTheLast) {
    InstallSilently(QINGHE_INSTALLER);
    SetLogonUserName(L"张三");
    RegisterThroughTheStartMenu(L"111111");
    SetLogonUserName(L"李四");
    RegisterThroughTheStartMenu(L"222222");
    const std::wstring windows = WindowsDirectory();
    ASSERT_TRUE(Exists(windows + L"qh_lumo.mdb"));
    {
        SharedStore store;
        store.AddGoods("111111", "http://buy.example/1");
        store.AddGoods("222222", "http://buy.example/2");
        store.AddGoods("222222", "http://buy.example/3");
    }

    SetLogonUserName(L"张三");
    UninstallSilently(L" /REMOVEDATA");
    EXPECT_FALSE(Exists(InstallDirectory()));
    for (const wchar_t* name : {L"qh_lumo.mdb", L"login.jpg", L"main.jpg"})
        EXPECT_TRUE(Exists(windows + name)) << WideToUtf8(name);
    {
        SharedStore store;
        EXPECT_EQ(store.Texts("lc_mocang", "username"), std::vector<std::string>{"李四"});
        EXPECT_EQ(store.Texts("lc_mocang", "qq"), std::vector<std::string>{"222222"});
        EXPECT_EQ(store.Texts("list_mocang", "username"),
                  (std::vector<std::string>{"222222", "222222"}));
    }
    // Installed again, the other user still starts straight into the main window.
    InstallSilently(QINGHE_INSTALLER);
    SetLogonUserName(L"李四");
    {
        StartedProgram started;
        HWND main = started.WaitForWindow(kMainCaptionStart);
        ASSERT_TRUE(main) << "the other user's member is gone";
        EXPECT_EQ(TextOf(main), std::wstring(kMainCaptionStart) + L"222222");
    }

    UninstallSilently(L" /REMOVEDATA");
    for (const wchar_t* name : {L"qh_lumo.mdb", L"login.jpg", L"main.jpg"})
        EXPECT_FALSE(Exists(windows + name)) << WideToUtf8(name);
    EXPECT_FALSE(Exists(InstallDirectory()));
}

}  // namespace
}  // namespace qinghe::testing
