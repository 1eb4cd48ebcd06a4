#include "tests/service/service_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <variant>

#include "account/account_protocol.h"
#include "util/vendor_config.h"

namespace qinghe::service::testing {

TemporaryDirectory::TemporaryDirectory() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("qinghe-service-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

RunningService::RunningService(const std::filesystem::path& database, Clock clock)
    : store_(database),
      rules_(store_, clock),
      service_(rules_,
               ServiceOptions{.host = "127.0.0.1",
                              .port = 0,
                              .threads = 8,
                              .log =
                                  [this](const std::string& line) {
                                      std::lock_guard lock(logMutex_);
                                      log_.push_back(line);
                                  }},
               clock) {
    if (!service_.Bind()) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { service_.Run(); });
    while (!service_.IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RunningService::~RunningService() {
    service_.Stop();
    thread_.join();
}

namespace {
Reply ToReply(const httplib::Result& result) {
    if (!result)
        return Reply{.status = 0, .body = "no answer: " + httplib::to_string(result.error())};
    return Reply{.status = result->status,
                 .body = result->body,
                 .contentType = result->get_header_value("Content-Type")};
}
}  // namespace

Reply RunningService::Get(const std::string& pathAndQuery) {
    httplib::Client client("127.0.0.1", Port());
    client.set_url_encode(false);  // the paths are already exactly what the client sends
    return ToReply(client.Get(pathAndQuery));
}

Reply RunningService::Post(const std::string& pathAndQuery, const std::string& formBody) {
    httplib::Client client("127.0.0.1", Port());
    client.set_url_encode(false);
    return ToReply(client.Post(pathAndQuery, formBody, "application/x-www-form-urlencoded"));
}

std::vector<std::string> RunningService::LogLines() {
    std::lock_guard lock(logMutex_);
    return log_;
}

std::string SnapshotPath(const std::string& memberIdGbk) {
    return SnapshotRequest(memberIdGbk, AccountSign(memberIdGbk, Vendor().signMultiplierAccount));
}

std::string QueuePath(const std::string& memberIdGbk, const std::string& placesGbk, int second) {
    return QueueRequest(memberIdGbk, AccountSign(memberIdGbk, Vendor().signMultiplierQueue),
                        placesGbk, second);
}

std::string WithdrawalPath(const std::string& memberIdGbk, const std::string& alipayGbk,
                           const std::string& amountGbk, int second) {
    return WithdrawalRequest(memberIdGbk, AccountSign(memberIdGbk, Vendor().signMultiplierAccount),
                             alipayGbk, amountGbk, second);
}

SnapshotView ReadSnapshot(const std::string& answer) {
    SnapshotView view{.available = MarkerValue(answer, "[kt]"),
                      .paidOut = MarkerValue(answer, "[yt]"),
                      .pending = MarkerValue(answer, "[st]"),
                      .queueLength = MarkerValue(answer, "[sph]")};
    // The presence tests of the client decide which sections it reads.
    if (answer.find("[bii]") != std::string::npos)
        for (const std::string& r : MarkerRecords(answer, "[bii]"))
            view.orders.push_back({MarkerValue(r, "[item_title]"), MarkerValue(r, "[real_pay_fee]"),
                                   MarkerValue(r, "[item_num]"), MarkerValue(r, "[ucommission]"),
                                   MarkerValue(r, "[jf]"), MarkerValue(r, "[pay_time]"),
                                   MarkerValue(r, "[trade_id]"), MarkerValue(r, "[yn]")});
    if (answer.find("[ttime1]") != std::string::npos)
        for (const std::string& r : MarkerRecords(answer, "[aii]"))
            view.withdrawals.push_back({MarkerValue(r, "[tj]"), MarkerValue(r, "[ttime1]"),
                                        MarkerValue(r, "[ttime2]"), MarkerValue(r, "[zfb]"),
                                        MarkerValue(r, "[code]"), MarkerValue(r, "[yn]")});
    if (answer.find("[hc]") != std::string::npos)
        for (const std::string& r : MarkerRecords(answer, "[cii]"))
            view.places.push_back(
                {MarkerValue(r, "[starttime]"), MarkerValue(r, "[ph]"), MarkerValue(r, "[hc]")});
    return view;
}

void GiveAvailable(AccountRules& rules, const std::string& memberId, Fen available) {
    auto added = rules.AddOrder(OrderDraft{.member = memberId,
                                           .title = "测试订单",
                                           .paidFee = available * 10,
                                           .commission = available});
    ASSERT_TRUE(std::holds_alternative<RecordedOrder>(added));
    auto settled = rules.SettleOrder(std::get<RecordedOrder>(added).order.tradeId);
    ASSERT_TRUE(std::holds_alternative<SettledOrders>(settled));
}

}  // namespace qinghe::service::testing
