// Answers of PaiPai's search, well-formed and broken, with what a reader by position must find in
// them: the client's reader checks them natively and under Wine, and under Wine it is also compared
// with the platform's XML parser on them and on damaged copies of a sandbox answer.
#pragma once

#include <string>
#include <vector>

namespace qinghe::testing {

struct AnswerCase {
    std::string name;
    std::string bytes;
    size_t items = 0;             // 0: the answer gives no items
    std::string firstTitle = {};  // the first item's title (child 14), when there are items
};

std::vector<AnswerCase> AnswerCases();

// The answer the marketplace sandbox gives for "女装" (UTF-8, 40 items) and its error document.
std::string SandboxAnswer();
std::string SandboxErrorAnswer();

}  // namespace qinghe::testing
