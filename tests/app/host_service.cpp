/*
 * Lets Wine-hosted tests drive the vendor service running on the Linux side. RunOnHost writes a
 * bash script into the service directory through Wine's Z: drive, starts bash with no window, and
 * polls for an output file that the script creates only when it ends. SilentService uses it to
 * kill the service by the pid in service.pid and wait until that process is gone. Its destructor
 * closes any listener, then restarts the service on the same database and port.
 */
#include "tests/app/host_service.h"

#include <gtest/gtest.h>

#include "forms/message_loop.h"
#include "tests/app/client_test_support.h"
#include "tests/app/gui_test_support.h"
#include "util/gbk.h"
#include "util/win/whole_file.h"

namespace qinghe::testing {

namespace {

// The service directory as the Linux side sees it.
std::string HostServiceDirectory() {
    std::string directory = WideToUtf8(ServiceDirectory());
    // Wine shows the Linux root as drive Z:, so "Z:\srv\qh" becomes "/srv/qh".
    if (directory.rfind("Z:", 0) == 0) directory.erase(0, 2);
    for (char& c : directory)
        if (c == '\\') c = '/';
    return directory;
}

}  // namespace

bool WaitFor(const std::function<bool()>& condition, DWORD bound) {
    return static_cast<bool>(WaitFor("a condition", condition, bound));
}

// Wine reports no exit code for a Unix program, so the script's output is moved into place once
// it has finished, and that file is waited for.
std::string RunOnHost(const std::string& script) {
    // The process id plus this counter keeps script and output names distinct across test
    // processes and calls.
    static int counter = 0;
    const std::string base = HostServiceDirectory() + "/host-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++counter);
    // The .tmp is renamed to .out only after the whole block has run, so the .out file appearing
    // means the output is complete.
    WriteWholeFile(Utf8ToWide("Z:" + base + ".sh"),
                   "cd '" + HostServiceDirectory() + "'\n{\n" + script + "\n} >'" + base +
                       ".tmp' 2>&1 </dev/null\nmv '" + base + ".tmp' '" + base + ".out'\n");
    std::wstring command = L"Z:\\bin\\bash " + Utf8ToWide(base + ".sh");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &process));
    if (process.hProcess) CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    const std::wstring output = Utf8ToWide("Z:" + base + ".out");
    EXPECT_TRUE(WaitFor([&] {
        return GetFileAttributesW(output.c_str()) != INVALID_FILE_ATTRIBUTES;
    })) << script;
    return ReadWholeFile(output).value_or("");
}

int ServicePort() {
    std::string address = ServiceAddress();
    return std::stoi(address.substr(address.rfind(':') + 1));
}

SilentService::SilentService() {
    RunOnHost(
        "kill $(cat service.pid); while kill -0 $(cat service.pid) 2>/dev/null; do "
        "sleep 0.05; done");
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

SilentService::~SilentService() {
    // The listener must be closed first so the restarted service can bind the port.
    Close();
    WSACleanup();
    // After starting the service, the script tries a TCP connection up to 100 times, 0.1 s apart,
    // so the destructor returns once the port accepts.
    RunOnHost("QINGHE_REPORT_SECRET=" QINGHE_TEST_REPORT_SECRET " '" QINGHE_HOST_SERVICE
              "' serve --db service.db --listen 127.0.0.1:" +
              std::to_string(ServicePort()) +
              " </dev/null >/dev/null 2>>service.log & echo $! >service.pid\n"
              "for i in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/" +
              std::to_string(ServicePort()) + ") 2>/dev/null && break; sleep 0.1; done");
}

void SilentService::Listen() {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(ServicePort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    listen(listener_, 8);
}

void SilentService::Close() {
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    listener_ = INVALID_SOCKET;
}

}  // namespace qinghe::testing
