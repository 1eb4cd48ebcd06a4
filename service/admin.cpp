/*
 * Runs the vendor's command-line admin commands against AccountRules. A fixed table names each
 * command with its synopsis, its required, optional and flag options, and the function that runs
 * it. RunAdminCommand finds the command by its first argument, parses the remaining words into a
 * name-to-value map against that table, checks the required options and calls the function, which
 * prints the outcome as tab-separated rows or a sentence. Exit codes are 0 for success, 1 for a
 * refusal by the rules and 2 for a usage or input error. AdminHelp and AdminUsage print synopses
 * from the same table.
 */
#include "service/admin.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "service/wire_text.h"

namespace qinghe::service {

namespace {

using Options = std::map<std::string, std::string>;

// The option lists drive the parser in RunAdminCommand; `run` gets the parsed options, writes
// results to the first stream and errors to the second, and returns the exit code.
struct Command {
    std::string_view name;
    std::string_view synopsis;
    std::vector<std::string_view> required;
    std::vector<std::string_view> optional;
    std::vector<std::string_view> flags;  // options without a value
    std::function<int(AccountRules&, const Options&, std::ostream&, std::ostream&)> run;
};

// A non-negative whole number: "3" gives 3, while "-1" and any text ParseWhole does not read give
// nothing.
std::optional<std::int64_t> ReadCount(const std::string& text) {
    auto value = ParseWhole<std::int64_t>(text);
    if (value && *value < 0) return std::nullopt;
    return value;
}

// A flag that is present gives an empty text and an absent option gives nothing. Required options
// are known present after RunAdminCommand's check, so callers dereference them directly.
std::optional<std::string> Option(const Options& options, std::string_view name) {
    auto found = options.find(std::string(name));
    if (found == options.end()) return std::nullopt;
    return found->second;
}

// Exit code 1 keeps a refusal by the account rules apart from usage errors, which return 2.
int Refused(std::ostream& err, Refusal refusal) {
    err << "refused: " << RefusalText(refusal) << "\n";
    return 1;
}

std::string Amounts(const Member& member) {
    return "available " + YuanText(member.available) + ", pending " + YuanText(member.pending) +
           ", paid out " + YuanText(member.paidOut);
}

// The paid column of the listing: the payment time, "rejected" with its time, or "no" while the
// withdrawal is still pending.
std::string WithdrawalState(const Withdrawal& withdrawal) {
    if (withdrawal.paid) return withdrawal.paidAt;
    if (withdrawal.rejected) return "rejected " + withdrawal.rejectedAt;
    return "no";
}

// The withdrawal named by --id; nothing (with the message written) when it is not a number.
std::optional<std::int64_t> WithdrawalId(const Options& options, std::ostream& err) {
    // Dereferenced directly because --id is required by both commands that call this. Negative
    // numbers are refused just like text that is not a number.
    auto id = ReadCount(*Option(options, "--id"));
    if (!id) err << "--id takes the number the withdrawals command lists\n";
    return id;
}

int ListMembers(AccountRules& rules, const Options&, std::ostream& out, std::ostream&) {
    auto members = rules.ListMembers();
    out << "member\tcode\tavailable\tpending\tpaid out\tunsettled\torders\tplaces\tsince\n";
    for (const MemberSummary& s : members)
        out << s.member.memberId << "\t" << s.member.memberCode << "\t"
            << YuanText(s.member.available) << "\t" << YuanText(s.member.pending) << "\t"
            << YuanText(s.member.paidOut) << "\t" << YuanText(s.unsettled) << "\t" << s.orders
            << "\t" << s.places << "\t" << s.member.createdAt << "\n";
    out << members.size() << " members\n";
    return 0;
}

int ListWithdrawals(AccountRules& rules, const Options& options, std::ostream& out, std::ostream&) {
    // --unpaid is a flag, so its presence alone selects the unpaid withdrawals.
    auto listings = rules.ListWithdrawals(options.contains("--unpaid"));
    out << "id\tmember\tamount\talipay\tcode\tapplied\tpaid\n";
    for (const WithdrawalListing& l : listings)
        out << l.withdrawal.key << "\t" << l.memberId << "\t" << YuanText(l.withdrawal.amount)
            << "\t" << l.withdrawal.alipayAccount << "\t" << l.withdrawal.code << "\t"
            << l.withdrawal.appliedAt << "\t" << WithdrawalState(l.withdrawal) << "\n";
    out << listings.size() << " withdrawals\n";
    return 0;
}

int AddOrder(AccountRules& rules, const Options& options, std::ostream& out, std::ostream& err) {
    // Fee and commission are required options. Pieces default to 1 when left out, and points stay
    // nothing so the rules derive them. A --points that fails to parse is an error, not dropped:
    // (pointsText && !points) tells it apart from no --points at all.
    auto fee = ParseYuanText(*Option(options, "--fee"));
    auto commission = ParseYuanText(*Option(options, "--commission"));
    auto pieces = ReadCount(Option(options, "--pieces").value_or("1"));
    auto pointsText = Option(options, "--points");
    auto points = pointsText ? ReadCount(*pointsText) : std::nullopt;
    if (!fee || !commission || !pieces || (pointsText && !points)) {
        err << "amounts are yuan with at most two decimals (12.50), counts whole numbers\n";
        return 2;
    }
    auto outcome = rules.AddOrder(OrderDraft{.member = *Option(options, "--member"),
                                             .title = *Option(options, "--title"),
                                             .paidFee = *fee,
                                             .pieces = *pieces,
                                             .commission = *commission,
                                             .points = points,
                                             .payTime = Option(options, "--time"),
                                             .tradeId = Option(options, "--trade-id")});
    if (auto* refusal = std::get_if<Refusal>(&outcome)) return Refused(err, *refusal);
    const auto& [member, order] = std::get<RecordedOrder>(outcome);
    out << "added order " << order.tradeId << " for member " << member.memberId << ": "
        << order.title << ", paid " << YuanText(order.paidFee) << " for " << order.pieces
        << " piece(s), commission " << YuanText(order.commission) << ", " << order.points
        << " points, " << order.payTime << ", unsettled\n";
    return 0;
}

int Settle(AccountRules& rules, const Options& options, std::ostream& out, std::ostream& err) {
    auto tradeId = Option(options, "--trade-id");
    auto member = Option(options, "--member");
    // Exactly one of the two must be given, and both or neither is a usage error. The table lists
    // both as optional, so this rule lives here.
    if (tradeId.has_value() == member.has_value()) {
        err << "settle takes either --trade-id or --member\n";
        return 2;
    }
    auto outcome = tradeId ? rules.SettleOrder(*tradeId) : rules.SettleMember(*member);
    if (auto* refusal = std::get_if<Refusal>(&outcome)) return Refused(err, *refusal);
    const auto& settled = std::get<SettledOrders>(outcome);
    // The total is summed from the orders reported as settled, for the closing line: commissions
    // of 150 and 200 fen give 350 fen.
    Fen total = 0;
    for (const Order& order : settled.orders) {
        out << "settled order " << order.tradeId << " (" << order.title << "): commission "
            << YuanText(order.commission) << " now available\n";
        total += order.commission;
    }
    out << "member " << settled.member.memberId << ": " << settled.orders.size() << " order(s), "
        << YuanText(total) << " settled; " << Amounts(settled.member) << "\n";
    return 0;
}

int PayWithdrawal(AccountRules& rules, const Options& options, std::ostream& out,
                  std::ostream& err) {
    auto id = WithdrawalId(options, err);
    if (!id) return 2;
    auto outcome = rules.MarkWithdrawalPaid(*id, *Option(options, "--code"));
    if (auto* refusal = std::get_if<Refusal>(&outcome)) return Refused(err, *refusal);
    const auto& [member, withdrawal] = std::get<DecidedWithdrawal>(outcome);
    out << "paid withdrawal " << withdrawal.key << " of member " << member.memberId << ": "
        << YuanText(withdrawal.amount) << " to " << withdrawal.alipayAccount << " (code "
        << withdrawal.code << ") at " << withdrawal.paidAt << "; " << Amounts(member) << "\n";
    return 0;
}

int RejectWithdrawal(AccountRules& rules, const Options& options, std::ostream& out,
                     std::ostream& err) {
    auto id = WithdrawalId(options, err);
    if (!id) return 2;
    auto outcome = rules.RejectWithdrawal(*id);
    if (auto* refusal = std::get_if<Refusal>(&outcome)) return Refused(err, *refusal);
    const auto& [member, withdrawal] = std::get<DecidedWithdrawal>(outcome);
    out << "rejected withdrawal " << withdrawal.key << " of member " << member.memberId << ": "
        << YuanText(withdrawal.amount) << " to " << withdrawal.alipayAccount
        << " given back to the available amount at " << withdrawal.rejectedAt << "; "
        << Amounts(member) << "\n";
    return 0;
}

int ReverseOrder(AccountRules& rules, const Options& options, std::ostream& out,
                 std::ostream& err) {
    auto outcome = rules.ReverseOrder(*Option(options, "--trade-id"));
    if (auto* refusal = std::get_if<Refusal>(&outcome)) return Refused(err, *refusal);
    // takenBack is reported only for an order that had been settled; reversing an unsettled order
    // takes nothing from the available amount.
    const auto& [member, order, takenBack] = std::get<ReversedOrder>(outcome);
    out << "reversed order " << order.tradeId << " (" << order.title << ") of member "
        << member.memberId << ": "
        << (order.settled ? "commission " + YuanText(takenBack) + " taken back"
                          : std::string("unsettled, nothing taken back"))
        << "; " << Amounts(member) << "\n";
    return 0;
}

// Built once, on first use, as a function-local static. The table's order is the order AdminUsage
// lists the commands in.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"members", "members", {}, {}, {}, ListMembers},
        {"withdrawals", "withdrawals [--unpaid]", {}, {}, {"--unpaid"}, ListWithdrawals},
        {"add-order",
         "add-order --member ID --title TEXT --fee YUAN --commission YUAN [--pieces N] "
         "[--points N] [--time TEXT] [--trade-id TEXT]",
         {"--member", "--title", "--fee", "--commission"},
         {"--pieces", "--points", "--time", "--trade-id"},
         {},
         AddOrder},
        {"settle",
         "settle (--trade-id TEXT | --member ID)",
         {},
         {"--trade-id", "--member"},
         {},
         Settle},
        {"reverse-order", "reverse-order --trade-id TEXT", {"--trade-id"}, {}, {}, ReverseOrder},
        {"pay-withdrawal",
         "pay-withdrawal --id N --code CODE",
         {"--id", "--code"},
         {},
         {},
         PayWithdrawal},
        {"reject-withdrawal", "reject-withdrawal --id N", {"--id"}, {}, {}, RejectWithdrawal},
    };
    return commands;
}

bool Contains(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string AdminUsage() {
    std::string usage;
    for (const Command& command : Commands())
        usage += "  qinghe-service admin [--db PATH|URI] " + std::string(command.synopsis) + "\n";
    return usage;
}

// Returns text to print when help is asked for, and nothing otherwise. With no arguments, or a
// first word of --help, -h or help, it gives the whole usage. For a known command, a --help
// anywhere among the arguments gives only that command's synopsis, as in "settle --help". An
// unknown command gives nothing even with --help.
std::optional<std::string> AdminHelp(const std::vector<std::string>& arguments) {
    auto asksForHelp = [](std::string_view word) {
        return word == "--help" || word == "-h" || word == "help";
    };
    if (arguments.empty() || asksForHelp(arguments[0])) return "usage:\n" + AdminUsage();
    const auto& commands = Commands();
    auto command = std::find_if(commands.begin(), commands.end(),
                                [&](const Command& c) { return c.name == arguments[0]; });
    if (command == commands.end() || std::ranges::find(arguments, "--help") == arguments.end())
        return std::nullopt;
    return "usage: qinghe-service admin [--db PATH|URI] " + std::string(command->synopsis) + "\n";
}

int RunAdminCommand(AccountRules& rules, const std::vector<std::string>& arguments,
                    std::ostream& out, std::ostream& err) {
    // With no command name, the whole usage goes to the error stream and the exit code is 2.
    if (arguments.empty()) {
        err << "usage:\n" << AdminUsage();
        return 2;
    }
    const auto& commands = Commands();
    auto command = std::find_if(commands.begin(), commands.end(),
                                [&](const Command& c) { return c.name == arguments[0]; });
    if (command == commands.end()) {
        err << "unknown command " << arguments[0] << "\nusage:\n" << AdminUsage();
        return 2;
    }
    Options options;
    // A flag takes no value. A required or optional option takes the next word as its value
    // whatever it looks like, so "--title --fee" sets the title to "--fee". A repeated option
    // keeps its last value. Any other word, or a value option given as the last word, is a usage
    // error.
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (Contains(command->flags, name)) {
            options[name] = "";
        } else if ((Contains(command->required, name) || Contains(command->optional, name)) &&
                   i + 1 < arguments.size()) {
            options[name] = arguments[++i];
        } else {
            err << "unexpected " << name << "\nusage: qinghe-service admin " << command->synopsis
                << "\n";
            return 2;
        }
    }
    // Only presence is checked here; each command checks its own values, such as the yuan amounts
    // of add-order.
    for (std::string_view name : command->required)
        if (!options.contains(std::string(name))) {
            err << "missing " << name << "\nusage: qinghe-service admin " << command->synopsis
                << "\n";
            return 2;
        }
    // The command's own exit code: 0, 1 for a refusal, or 2 for a value it could not read.
    return command->run(rules, options, out, err);
}

}  // namespace qinghe::service
