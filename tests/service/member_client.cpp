// The member's side for the console's browser test, written with the client's own request
// builders and answer reader: prints a signed request path, or reads the amounts out of a
// snapshot answer on standard input. Member numbers and accounts are ASCII (the same in GBK).
//
//   member_client snapshot MEMBER
//   member_client queue MEMBER PLACES SECOND
//   member_client withdrawal MEMBER ALIPAY YUAN SECOND
//   member_client amounts < ANSWER        → "available pending paid-out"
#include <iostream>
#include <iterator>
#include <string>

#include "account/account_protocol.h"
#include "util/vendor_config.h"

int main(int argc, char** argv) {
    using namespace qinghe;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "snapshot" && argc == 3) {
        std::cout << SnapshotRequest(argv[2], AccountSign(argv[2], Vendor().signMultiplierAccount))
                  << "\n";
        return 0;
    }
    if (mode == "queue" && argc == 5) {
        std::cout << QueueRequest(argv[2], AccountSign(argv[2], Vendor().signMultiplierQueue),
                                  argv[3], std::stoi(argv[4]))
                  << "\n";
        return 0;
    }
    if (mode == "withdrawal" && argc == 6) {
        std::cout << WithdrawalRequest(argv[2],
                                       AccountSign(argv[2], Vendor().signMultiplierAccount),
                                       argv[3], argv[4], std::stoi(argv[5]))
                  << "\n";
        return 0;
    }
    if (mode == "amounts" && argc == 2) {
        std::string answer{std::istreambuf_iterator<char>(std::cin), {}};
        std::cout << MarkerValue(answer, "[kt]") << " " << MarkerValue(answer, "[st]") << " "
                  << MarkerValue(answer, "[yt]") << "\n";
        return 0;
    }
    std::cerr << "usage: member_client snapshot MEMBER | queue MEMBER PLACES SECOND | withdrawal "
                 "MEMBER ALIPAY YUAN SECOND | "
                 "amounts\n";
    return 2;
}
