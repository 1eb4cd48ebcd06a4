// Orders reach the accounts the way they do from a real marketplace: a purchase through a
// member's rebate link lands in the sandbox marketplace's own books, and the vendor imports the
// marketplace's report of orders. Run on both engines over the real sandbox, with reports
// damaged and hostile, through the program's command line and on the service's schedule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "service/order_report.h"
#include "service/sandbox/catalogue.h"
#include "tests/service/service_fixture.h"
#include "util/gbk.h"

namespace qinghe::service::testing {
namespace {

// Each test gets a fresh database and running service for the engine it is instantiated with. The
// helpers Buy, SetState, Snapshot and Accounts reach that service through its Post and Get calls
// or through its account rules.
class OrderImport : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // When the base SetUp has skipped this engine, the test body does not run, so the database
        // and service are left unset.
        if (IsSkipped()) return;
        // The database is built first because RunningService takes a reference to it. service_ is
        // declared after database_, so it is destroyed first and never outlives the database it
        // refers to.
        database_ = std::make_unique<TestDatabase>(GetParam());
        service_ = std::make_unique<RunningService>(*database_);
    }

    // A purchase through the member's rebate link; the trade id the marketplace gave it.
    std::string Buy(int goods, const std::string& memberCode, int pieces) {
        // The member code goes in outInfo, so the sandbox marketplace attributes the order to that
        // member; pieces is the quantity bought.
        Reply bought = service_->Post(
            "/cps/buy.xhtml?commId=" + std::to_string(goods) + "&outInfo=" + memberCode,
            "pieces=" + std::to_string(pieces));
        EXPECT_EQ(bought.status, 200) << bought.body;
        std::smatch match;
        // The trade id is read from the PP-prefixed number after the order-number label in the
        // reply. With no match, the capture group is absent and an empty string is returned, which
        // callers reject with ASSERT_FALSE.
        std::regex_search(bought.body, match, std::regex("订单号：(PP[0-9]+)"));
        return match.size() > 1 ? match[1].str() : "";
    }

    // The marketplace settles or refunds an order in its own books.
    int SetState(const std::string& tradeId, const std::string& state,
                 const std::string& secret = kReportSecret) {
        // Only the reply status comes back. Passing a secret other than kReportSecret lets a test
        // expect 403 instead of 200.
        return service_
            ->Post("/cps/orderState.xhtml",
                   "secret=" + secret + "&tradeId=" + tradeId + "&state=" + state)
            .status;
    }

    SnapshotView Snapshot(const std::string& member) {
        // Tests call this once for each member they rely on before importing anything. The member
        // 55555555 is never asked for, and it is the one refused as an unknown member.
        return ReadSnapshot(service_->Get(SnapshotPath(member)).body);
    }

    // What the vendor sees of every account.
    std::string Accounts() {
        std::string text;
        // Each line holds a member's id, available amount, unsettled amount and order count.
        // Comparing the whole text before and after a step shows that no account moved.
        for (const MemberSummary& s : service_->Rules().ListMembers())
            text += s.member.memberId + " " + YuanText(s.member.available) + " " +
                    YuanText(s.unsettled) + " " + std::to_string(s.orders) + "\n";
        return text;
    }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<RunningService> service_;
};
// Every test below runs once per engine, and EngineName labels each instance.
INSTANTIATE_TEST_SUITE_P(Engines, OrderImport, EveryEngine(), EngineName);

constexpr const char* kMember = "123456789";

std::string Report(const std::vector<std::string>& lines) {
    std::string text = std::string(kOrderReportHeader) + "\n";
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The nine comma-separated fields are: trade id, member, a fixed title, one piece, fee,
// commission, state, pay time and a trailing numeric field.
std::string Line(const std::string& tradeId, const std::string& member, const std::string& fee,
                 const std::string& commission, const std::string& state) {
    return tradeId + "," + member + ",山核桃 500g,1," + fee + "," + commission + "," + state +
           ",2026-12-14 10:00:00,1765700000";
}

TEST_P(OrderImport, APurchaseIsSeenSettledAndReversedAsTheMarketplaceReportsIt) {
    Snapshot(kMember);
    const std::string tradeId = Buy(100001, kMember, 2);
    ASSERT_FALSE(tradeId.empty());
    // A purchase only lives in the marketplace's books until a report import brings it into the
    // accounts.
    EXPECT_TRUE(Snapshot(kMember).orders.empty()) << "not before the report is imported";

    EXPECT_EQ(SummaryText(service_->ImportOrders()),
              "read 1, new 1, changed 0, unchanged 0, refused 0");
    SnapshotView view = Snapshot(kMember);
    ASSERT_EQ(view.orders.size(), 1u);
    const Goods& goods = *FindGoods(100001);
    EXPECT_EQ(view.orders[0].tradeId, tradeId);
    EXPECT_EQ(view.orders[0].title, Utf8ToGbk(goods.title));
    // Two pieces were bought, so the fee is twice the price and the commission twice the rebate.
    EXPECT_EQ(view.orders[0].fee, YuanText(goods.price * 2));
    EXPECT_EQ(view.orders[0].commission, YuanText(goods.rebate * 2));
    EXPECT_NE(view.orders[0].settled, "True");
    // An unsettled commission is shown on the order but adds nothing to the available amount.
    EXPECT_EQ(view.available, "0.00");

    ASSERT_EQ(SetState(tradeId, "settled"), 200);
    EXPECT_EQ(SummaryText(service_->ImportOrders()),
              "read 1, new 0, changed 1, unchanged 0, refused 0");
    view = Snapshot(kMember);
    EXPECT_EQ(view.orders[0].settled, "True");
    // Settling moves the commission into available, for example a rebate of 5.00 gives 10.00 for
    // two pieces.
    EXPECT_EQ(view.available, YuanText(goods.rebate * 2));

    const std::string before = Accounts();
    // Re-importing an unchanged report counts the line as unchanged and must leave every account
    // exactly as it was.
    EXPECT_EQ(SummaryText(service_->ImportOrders()),
              "read 1, new 0, changed 0, unchanged 1, refused 0");
    EXPECT_EQ(Accounts(), before) << "a second import changes nothing";

    ASSERT_EQ(SetState(tradeId, "refunded"), 200);
    EXPECT_EQ(service_->ImportOrders().changed, 1u);
    view = Snapshot(kMember);
    // Refunding takes the commission back out of available and drops the order from the snapshot.
    EXPECT_TRUE(view.orders.empty()) << "a reversed order is left out of the snapshot";
    EXPECT_EQ(view.available, "0.00");
    // The refunded state is now stored, so the same report counts as unchanged and the available
    // amount stays put.
    EXPECT_EQ(service_->ImportOrders().unchanged, 1u);
    EXPECT_EQ(view.available, Snapshot(kMember).available);
}

TEST_P(OrderImport, ARefundOfACommissionAlreadySpentIsRefusedAsReverseOrderRefusesIt) {
    Snapshot(kMember);
    AccountRules& rules = service_->Rules();
    // 25 yuan settled; a queue place spends 10 of it.
    auto first = ImportOrderReport(rules, Report({Line("PP1", kMember, "300", "25", "settled")}));
    ASSERT_EQ(first.added, 1u);
    ASSERT_EQ(service_->Get(QueuePath(kMember, "1", 3)).body, "ok");
    // The settled commission was 25.00 and the queue place spent 10.00, leaving 15.00.
    ASSERT_EQ(Snapshot(kMember).available, "15.00");

    ImportSummary refund =
        ImportOrderReport(rules, Report({Line("PP1", kMember, "300", "25", "refunded")}));
    EXPECT_EQ(refund.refused, 1u);
    ASSERT_EQ(refund.refusals.size(), 1u);
    // The refund would need 25.00 while only 15.00 is available, so the line is refused rather
    // than driving available below zero.
    EXPECT_EQ(refund.refusals[0], "line 2 (PP1): not enough available");
    SnapshotView view = Snapshot(kMember);
    EXPECT_EQ(view.available, "15.00");
    ASSERT_EQ(view.orders.size(), 1u) << "the order still stands";
    EXPECT_EQ(view.orders[0].settled, "True");
    // The same refusal as the vendor's own command.
    EXPECT_EQ(std::get<Refusal>(rules.ReverseOrder("PP1")), Refusal::NotEnoughAvailable);
}

TEST_P(OrderImport, DamagedAndHostileLinesAreRefusedAndApplyToNothing) {
    Snapshot(kMember);
    Snapshot("987654321");
    AccountRules& rules = service_->Rules();
    // PP9 settled and PP8 paid are stored first, so the last cases can try to alter an existing
    // order or move it to another member.
    ASSERT_EQ(ImportOrderReport(rules, Report({Line("PP9", kMember, "100", "8", "settled"),
                                               Line("PP8", kMember, "100", "8", "paid")}))
                  .added,
              2u);
    const std::string before = Accounts();
    // A one-MiB title, 1 << 20 = 1048576 bytes, is used to make a line too long.
    const std::string title1MiB(1 << 20, 'x');
    struct Case {
        std::string name;
        std::string line;
        std::string why;
    } cases[] = {
        {"a huge line", "PP10," + std::string(kMember) + "," + title1MiB + ",1,1,1,paid,t,1",
         "line too long"},
        {"a GBK title",
         "PP11," + std::string(kMember) + "," + Utf8ToGbk("山核桃") + ",1,1,1,paid,t,1",
         "not UTF-8 text"},
        {"stray UTF-8 bytes", "PP12," + std::string(kMember) + ",\xC3\x28,1,1,1,paid,t,1",
         "not UTF-8 text"},
        {"a negative amount", Line("PP13", kMember, "-10.00", "1", "paid"), "bad amount"},
        {"a negative commission", Line("PP14", kMember, "10.00", "-1", "settled"), "bad amount"},
        {"a third decimal", Line("PP15", kMember, "10.001", "1", "paid"), "bad amount"},
        {"an unknown state", Line("PP16", kMember, "10", "1", "shipped"), "unknown state"},
        {"no pieces", "PP17," + std::string(kMember) + ",t,0,1,1,paid,t,1", "bad pieces"},
        {"too few fields", "PP18," + std::string(kMember) + ",t,1,1,1,paid", "not 9 fields"},
        {"broken quoting", "PP19," + std::string(kMember) + ",\"t,1,1,1,paid,t,1",
         "broken quoting"},
        {"a trade id with a blank", Line("PP 20", kMember, "10", "1", "paid"), "bad trade id"},
        // A "[" in a title could add or cut a value of the member's snapshot.
        {"a title with a marker", "PP21," + std::string(kMember) + ",t[kt]999[kt],1,1,1,paid,t,1",
         "invalid text"},
        {"an unknown member", Line("PP22", "55555555", "10", "1", "paid"), "unknown member"},
        {"a settled order's changed amount", Line("PP9", kMember, "100", "80", "settled"),
         "amount changed on a settled order"},
        {"an order of another member", Line("PP8", "987654321", "100", "8", "paid"),
         "order belongs to another member"},
        {"a settled order reported back to paid", Line("PP9", kMember, "100", "8", "paid"),
         "settled here, reported unsettled"},
    };
    // Each bad line goes in a report of its own. The line is read and refused, the reason is the
    // refusal's suffix after ": ", and Accounts must match the text taken before the loop.
    for (const Case& c : cases) {
        ImportSummary summary = ImportOrderReport(rules, Report({c.line}));
        EXPECT_EQ(summary.read, 1u) << c.name;
        EXPECT_EQ(summary.refused, 1u) << c.name;
        ASSERT_EQ(summary.refusals.size(), 1u) << c.name;
        EXPECT_TRUE(summary.refusals[0].ends_with(": " + c.why))
            << c.name << ": " << summary.refusals[0];
        EXPECT_EQ(Accounts(), before) << c.name;
    }

    // A trade id on two lines is refused on both, the lines around them applied.
    ImportSummary duplicated =
        ImportOrderReport(rules, Report({Line("PP30", kMember, "10", "1", "paid"),
                                         Line("PP31", kMember, "10", "2", "settled"),
                                         Line("PP31", kMember, "10", "2", "refunded"),
                                         Line("PP32", kMember, "10", "3", "paid")}));
    EXPECT_EQ(SummaryText(duplicated), "read 4, new 2, changed 0, unchanged 0, refused 2");
    EXPECT_EQ(duplicated.refusals[0], "line 3 (PP31): trade id on more than one line");
    // Neither PP31 line was stored, so the rules do not know the order at all.
    EXPECT_EQ(std::get<Refusal>(rules.SettleOrder("PP31")), Refusal::UnknownOrder);

    // Not a report at all: nothing is read.
    for (std::string_view text : {"<html>not found</html>", "", "trade_id,member_code\nPP1,1\n"})
        EXPECT_THROW(ImportOrderReport(rules, text), ImportError) << text;
}

TEST_P(OrderImport, QuotedTitlesCrlfLinesAndBatchesOfManyLinesImportOnce) {
    Snapshot(kMember);
    AccountRules& rules = service_->Rules();
    // The header also ends in CRLF, so every line of this report carries a carriage return.
    std::string text = std::string(kOrderReportHeader) + "\r\n";
    constexpr int kOrders = 1200;  // more than two batches
    Fen settled = 0;
    for (int i = 0; i < kOrders; ++i) {
        // Each title holds a comma and double quotes, so OrderReportLine has to quote it for the
        // line to keep nine fields.
        ReportedOrder order{.tradeId = "PQ" + std::to_string(i),
                            .memberCode = kMember,
                            .title = "礼盒, \"特价\" " + std::to_string(i),
                            .pieces = 1,
                            .paidFee = 990,
                            .commission = 10 + i % 7,
                            .state = i % 3 ? ReportedState::Paid : ReportedState::Settled,
                            .payTime = "2026-12-14 10:00:00"};
        // Orders with i % 3 == 0 are settled: i = 0, 3, …, 1197, which is 400 orders. Only their
        // commissions are summed into the expected available amount.
        if (order.state == ReportedState::Settled) settled += order.commission;
        std::string line = OrderReportLine(order, 1765700000);
        // The carriage return goes before the line's last character, its trailing newline, turning
        // each line ending into CRLF.
        line.insert(line.size() - 1, "\r");
        text += line;
    }
    EXPECT_EQ(SummaryText(ImportOrderReport(rules, text)),
              "read 1200, new 1200, changed 0, unchanged 0, refused 0");
    // All 1200 trade ids are already stored with the same values, so a second import changes none.
    EXPECT_EQ(SummaryText(ImportOrderReport(rules, text)),
              "read 1200, new 0, changed 0, unchanged 1200, refused 0");
    SnapshotView view = Snapshot(kMember);
    EXPECT_EQ(view.available, YuanText(settled));
    ASSERT_FALSE(view.orders.empty());
    // The last order in the snapshot is PQ1199, whose title reaches the snapshot in GBK with its
    // comma and quotes intact.
    EXPECT_EQ(view.orders.back().title, Utf8ToGbk("礼盒, \"特价\" 1199"));
}

TEST_P(OrderImport, TheReportIsForTheHolderOfItsSecretOnly) {
    Snapshot(kMember);
    const std::string tradeId = Buy(100002, kMember, 1);
    struct Case {
        std::string name, form;
    } cases[] = {
        {"no secret", "since=0"},
        {"a wrong secret", "secret=report-secret-of-the-test&since=0"},
        {"a longer secret", std::string("secret=") + kReportSecret + "x"},
        {"the secret twice", std::string("secret=") + kReportSecret + "&secret=" + kReportSecret},
    };
    // Each form is posted without a correct single secret. It must get 403, and the body must not
    // leak the purchase's trade id.
    for (const Case& c : cases) {
        Reply reply = service_->Post("/cps/orderReport.xhtml", c.form);
        EXPECT_EQ(reply.status, 403) << c.name;
        EXPECT_EQ(reply.body.find(tradeId), std::string::npos) << c.name;
    }
    EXPECT_EQ(SetState(tradeId, "settled", "guess"), 403);
    // A GET is refused with 405, so the secret can only travel in a posted body.
    EXPECT_EQ(service_->Get("/cps/orderReport.xhtml").status, 405) << "never in an address";
    // Fetching with a wrong secret fails with ImportError instead of importing an empty report.
    EXPECT_THROW(FetchOrderReport(service_->BaseUrl() + "/cps/orderReport.xhtml", "guess", 0),
                 ImportError);
    // With the right secret, the same purchase still imports, which shows the refusals above were
    // about the secret alone.
    EXPECT_EQ(service_->ImportOrders().added, 1u);
    for (const std::string& line : service_->LogLines())
        EXPECT_EQ(line.find(kReportSecret), std::string::npos) << line;
}

TEST_P(OrderImport, TheCommandImportsFromTheAddressOrAFileAndServeImportsOnItsSchedule) {
    // The program run below reads the secret from this variable, which is overwritten if already
    // set.
    setenv("QINGHE_REPORT_SECRET", kReportSecret, 1);
    Snapshot(kMember);
    const std::string tradeId = Buy(100003, kMember, 1);
    const std::string url = service_->BaseUrl() + "/cps/orderReport.xhtml";
    // Whatever a query says stays on the vendor's terminal, out of the recorded runs.
    std::string out = RunProgram("import-orders --db '" + database_->Location() + "' --url '" +
                                 url + "?from=vendor'");
    // The printed line repeats the address with its query, followed by the same summary text as
    // ImportOrders.
    EXPECT_EQ(out, "imported " + url +
                       "?from=vendor: read 1, new 1, changed 0, unchanged 0, refused 0\n");

    ASSERT_EQ(SetState(tradeId, "settled"), 200);
    // The file is the service's current report with one extra line for a member the accounts do
    // not know.
    const auto file = database_->Folder() / "report.csv";
    std::ofstream(file, std::ios::binary)
        << service_->OrderReport() << Line("PP77", "55555555", "1", "1", "paid") << "\n";
    out = RunProgram("import-orders --db '" + database_->Location() + "' --file '" + file.string() +
                     "'");
    EXPECT_EQ(out, "imported " + file.string() +
                       ": read 2, new 0, changed 1, unchanged 0, refused 1\n"
                       "refused line 3 (PP77): unknown member\n");
    // One piece was bought, so available equals one rebate once the order is settled.
    EXPECT_EQ(Snapshot(kMember).available, YuanText(FindGoods(100003)->rebate));

    // A service of its own that imports its own sandbox's report as soon as it starts.
    const int port = FreeLoopbackPort();
    const std::string own = "http://127.0.0.1:" + std::to_string(port) + "/cps/orderReport.xhtml";
    // This service has its own sandbox and is told to import from its own report address on a
    // schedule of 10.
    ServiceProcess process(database_->Location(), port, database_->Folder() / "scheduled.log",
                           {"--import-url", own, "--import-every", "10"});
    Reply bought =
        process.Post("/cps/buy.xhtml?commId=100004&outInfo=" + std::string(kMember), "pieces=1");
    ASSERT_EQ(bought.status, 200);
    // Polling every 100 ms for up to 30 s waits for the snapshot to show two orders: the one
    // already settled and the new purchase.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    size_t orders = 0;
    while ((orders = ReadSnapshot(process.Get(SnapshotPath(kMember)).body).orders.size()) < 2 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(orders, 2u) << "waited 30 s for the scheduled import of the second purchase";
    EXPECT_EQ(process.Stop(), 0);
    std::ifstream log(database_->Folder() / "scheduled.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The service's own sandbox holds only the one purchase made through it, so its scheduled run
    // reads and adds one line.
    EXPECT_NE(text.find("import " + own + ": read 1, new 1"), std::string::npos) << text;
    EXPECT_EQ(text.find(kReportSecret), std::string::npos) << "the secret is never logged";

    // Each import is recorded for the console, newest first.
    std::vector<ImportRun> runs;
    database_->Open()->Read([&](AccountSession& session) { runs = session.NewestImportRuns(10); });
    // There are three runs, newest first: the scheduled one, the file import, then the first
    // command's address import.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].source, own);
    EXPECT_EQ(std::tie(runs[0].read, runs[0].added), std::tuple(1, 1));
    // A file import is recorded under its file name only, not its full path.
    EXPECT_EQ(runs[1].source, "report.csv");
    EXPECT_EQ(std::tie(runs[1].read, runs[1].changed, runs[1].refused), std::tuple(2, 1, 1));
    EXPECT_EQ(runs[1].refusedLines, "line 3 (PP77): unknown member\n");
    // The address is recorded without the query the command was given.
    EXPECT_EQ(runs[2].source, url);
    EXPECT_EQ(runs[2].added, 1);
}

}  // namespace
}  // namespace qinghe::service::testing
