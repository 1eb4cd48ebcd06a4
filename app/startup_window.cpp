/*
 * Builds the hidden startup form and, once its window exists, prepares the data files and decides
 * which window follows; the startup form is destroyed at the end of that handler whatever the
 * outcome.
 */
#include "app/startup_window.h"

#include <exception>

#include "app/client_database.h"
#include "app/data_directory.h"
#include "app/logon_user.h"
#include "app/main_window.h"
#include "app/program_state.h"
#include "app/registration_rules.h"
#include "app/registration_window.h"
#include "app/resource_ids.h"
#include "skin/message_box.h"
#include "store/connection.h"
#include "util/gbk.h"
#include "util/vendor_config.h"
#include "util/win/resource_data.h"
#include "util/win/whole_file.h"

namespace qinghe {

namespace {

const forms::FormDefinition kStartupForm{
    .caption = L"", .width = 1, .height = 1, .controls = {}, .hidden = true};

// Never overwrites, so a picture the user replaced survives restarts.
void WriteIfMissing(const std::wstring& path, std::string_view defaultBytes) {
    if (!FileExists(path)) WriteWholeFile(path, defaultBytes);
}

skin::Bytes ReadPicture(const std::wstring& path) {
    // A file that cannot be read gives an empty picture rather than failing.
    std::string bytes = ReadWholeFile(path).value_or(std::string());
    return skin::Bytes(bytes.begin(), bytes.end());
}

void CreateDatabaseIfMissing(const std::wstring& path) {
    if (FileExists(path)) return;
    try {
        CreateDefaultDatabase(WideToUtf8(path), Vendor().databasePassword.Reveal());
    } catch (const std::exception&) {
        // Not reported: the open that follows fails, and the program ends without a window.
    }
}

}  // namespace

StartupWindow::StartupWindow() : form_(kStartupForm) {
    form_.OnCreated([this] { OnCreated(); });
}

void StartupWindow::OnCreated() {
    ProgramState& program = Program();
    // Defaults are written before the reads below, so a first run reads them back from the data
    // folder.
    WriteIfMissing(program.DataFile(kLoginPictureFile), ResourceData(IDR_LOGIN_PICTURE));
    WriteIfMissing(program.DataFile(kMainPictureFile), ResourceData(IDR_MAIN_PICTURE));
    program.LoginImage = ReadPicture(program.DataFile(kLoginPictureFile));
    program.MainImage = ReadPicture(program.DataFile(kMainPictureFile));
    program.LogonUserName = ReadLogonUserName();
    CreateDatabaseIfMissing(program.DataFile(kDatabaseFile));

    store::Connection connection;
    store::Recordset users;
    // When the store does not open, neither window loads, and destroying the form below leaves the
    // program with none.
    if (OpenUserRow(connection, users, program.DataFileUtf8(kDatabaseFile),
                    WideToUtf8(program.LogonUserName))) {
        // Every later write would fail unseen, and what the user does would come back undone.
        if (const auto& readOnly = connection.ReadOnly())
            skin::SkinnedMessageBox(form_.Handle(), ReadOnlyStoreMessage(*readOnly), MB_OK);
        // A row for this logon user means registered: its qq field becomes MemberId, and the
        // recordset is closed before the main window loads.
        if (users.RecordCount() > 0) {
            program.MemberId = Utf8ToWide(users.FieldText("qq"));
            users.Close();
            program.Main->Load();
        } else {
            program.Registration->Load();
        }
    }
    form_.Destroy();
}

}  // namespace qinghe
