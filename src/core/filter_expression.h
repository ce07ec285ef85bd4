#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tolv {

// Names of fields and words of the expression language compare without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);

enum class CompareOp : std::uint8_t { Less, LessEqual, Equal, GreaterEqual, Greater, NotEqual };

// DTOS(<D_ON or D_OFF>) <op> 'yyyymmdd', with the date text as its number.
struct Condition {
    bool onField = true;  // D_ON, else D_OFF
    CompareOp op = CompareOp::Equal;
    std::int32_t key = 0;
};

bool Holds(const Condition& c, std::int32_t value);

// Compiles a filter expression: DTOS comparisons of the two date fields with quoted date
// texts, joined by "and", in parentheses. Since only "and" joins them, the expression is one
// list of conditions that must all hold. Fills `out` (cleared first, its storage reused);
// throws TableError naming the position of a fault.
void CompileFilter(std::string_view text, std::vector<Condition>& out);

}  // namespace tolv
