// What the client's window tests need around the program: the vendor service's address (started by
// CTest beside the tests, see client_service.sh) put in place of the configured hosts before the
// program reads them, a data directory of its own per test, a hand that answers the message boxes
// the program shows and remembers what they said, the program's status items, and the service's
// request log.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "forms/list_view.h"

namespace qinghe::testing {

// The directory CTest's service fixture works in (Z:-prefixed), and the service's address.
std::wstring ServiceDirectory();
std::string ServiceAddress();
// The service's request log lines so far.
std::vector<std::string> ServiceLog();

// The program's end as a test needs it, when it is running: its windows go, then the exit routine.
void StopProgram();

// A fresh directory under the temporary folder, with a trailing backslash; removed when it goes.
class DataDirectory {
  public:
    DataDirectory();
    ~DataDirectory();
    DataDirectory(const DataDirectory&) = delete;
    DataDirectory& operator=(const DataDirectory&) = delete;
    const std::wstring& Path() const { return path_; }
    std::wstring File(const wchar_t* name) const { return path_ + name; }

  private:
    std::wstring path_;
};

// Answers every message box of this thread while it lives: with the answers given, in order (IDOK
// once they run out), and records each box's text and caption.
class MessageBoxHand {
  public:
    explicit MessageBoxHand(std::vector<int> answers = {});
    ~MessageBoxHand();
    MessageBoxHand(const MessageBoxHand&) = delete;
    MessageBoxHand& operator=(const MessageBoxHand&) = delete;

    struct Seen {
        std::wstring text;
        std::wstring caption;
        bool canCancel = false;
        double drawnShare = 0;  // of the box's pixels on the screen that are not black
    };
    std::vector<Seen> seen;
    // The next box is saved as the PNG `name` (see SaveScreenArea) together with the window it
    // stands over, before it is answered.
    void ScreenshotNextBox(std::wstring name) { nextShot_ = std::move(name); }

  private:
    static void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD);
    std::vector<int> answers_;
    std::wstring nextShot_;
    UINT_PTR timer_ = 0;
};

// Saves what the screen shows of `window` as a PNG in the service's directory, for a person to
// look at.
void SaveScreenshot(HWND window, const wchar_t* name);
// … or what it shows in `area` (screen coordinates).
void SaveScreenArea(const RECT& area, const wchar_t* name);

// A store file at `path` whose goods table holds `count` goods of `member`: goods i (id i + 1)
// is titled "宝贝 i", costs i / 100 元, sold i and is bought at ".../item?id=i".
void WriteGoodsFile(const std::wstring& path, const std::string& member, int count);

// The rows of a list view as cell texts.
std::vector<std::vector<std::wstring>> Rows(forms::ListViewControl list);

}  // namespace qinghe::testing
