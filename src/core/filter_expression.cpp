/*
 * Compiles filter text into a flat list of date conditions and tests a date key against one
 * condition. CompileFilter first tries FixedShapeMatcher, which accepts only one exact
 * two-comparison text by literal matching. If that fails, it falls back to FilterParser, a
 * recursive-descent parser over "and", parentheses and DTOS comparisons. Both write into the
 * caller's vector, but the matcher touches it only on success, and the parser clears it first.
 * Holds compares a key with a condition's key by the condition's operator.
 */
#include "core/filter_expression.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "core/rate_table.h"

namespace tolv {

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // Only A to Z are folded, so bytes outside ASCII must match exactly. Views of different
    // lengths are unequal without comparing any bytes.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

bool Holds(const Condition& c, std::int32_t value)
{
    switch (c.op) {
        case CompareOp::Less:
            return value < c.key;
        case CompareOp::LessEqual:
            return value <= c.key;
        case CompareOp::Equal:
            return value == c.key;
        case CompareOp::GreaterEqual:
            return value >= c.key;
        case CompareOp::Greater:
            return value > c.key;
        case CompareOp::NotEqual:
            return value != c.key;
    }
    return false;
}

namespace {

// Parses DTOS comparisons joined by "and" with parentheses.
class FilterParser {
public:
    // Fills `out` (cleared first; its storage is reused from one query to the next).
    FilterParser(std::string_view text, std::vector<Condition>& out) : text_(text), conditions_(out)
    {
        conditions_.clear();
    }

    void Parse()
    {
        SkipBlanks();
        // Blank or empty text compiles to an empty list of conditions without error.
        if (pos_ == text_.size())
            return;
        ParseConjunction(0);
        SkipBlanks();
        // ParseConjunction stops at any word other than "and", so text such as
        // "dtos(d_on)='12345678' or ..." is refused here.
        if (pos_ != text_.size())
            Fail("unexpected text");
    }

private:
    static constexpr int kMaxDepth = 64;

    [[noreturn]] void Fail(const std::string& what) const
    {
        // The position shown is 1-based, and the whole text is quoted after it.
        throw TableError("Filter expression error at position " + std::to_string(pos_ + 1) + ": " + what +
                         " in \"" + std::string(text_) + "\"");
    }

    void SkipBlanks()
    {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
            ++pos_;
    }

    bool TryChar(char c)
    {
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void ExpectChar(char c)
    {
        if (!TryChar(c))
            Fail(std::string("'") + c + "' expected");
    }

    std::string_view Word()
    {
        SkipBlanks();
        const std::size_t start = pos_;
        auto wordChar = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        };
        while (pos_ < text_.size() && wordChar(text_[pos_]))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    void ParseConjunction(int depth)
    {
        ParseTerm(depth);
        for (;;) {
            // This backtracks: the next word is consumed only when it is "and". A closing
            // parenthesis or trailing text is left to the caller. Word reads the whole word, so
            // "andx" does not count as "and".
            const std::size_t save = pos_;
            const std::string_view word = Word();
            if (!EqualsNoCase(word, "and")) {
                pos_ = save;
                return;
            }
            ParseTerm(depth);
        }
    }

    void ParseTerm(int depth)
    {
        if (TryChar('(')) {
            // The depth grows by one per nested parenthesis, which bounds the recursion at 64
            // levels.
            if (depth >= kMaxDepth)
                Fail("too many parentheses");
            ParseConjunction(depth + 1);
            ExpectChar(')');
            return;
        }
        ParseComparison();
    }

    void ParseComparison()
    {
        const std::size_t start = pos_;
        if (!EqualsNoCase(Word(), "dtos")) {
            // The position goes back to the start of the word, past any blanks, so the error
            // points at the offending word's first character.
            pos_ = start;
            SkipBlanks();
            Fail("DTOS expected");
        }
        ExpectChar('(');
        const std::size_t fieldPos = pos_;
        const std::string_view field = Word();
        Condition c;
        if (EqualsNoCase(field, "d_on"))
            c.onField = true;
        else if (EqualsNoCase(field, "d_off"))
            c.onField = false;
        else {
            pos_ = fieldPos;
            SkipBlanks();
            Fail(field.empty() ? "field name expected" : "unknown date field " + std::string(field));
        }
        ExpectChar(')');
        c.op = ParseOperator();
        c.key = ParseLiteral();
        conditions_.push_back(c);
    }

    CompareOp ParseOperator()
    {
        SkipBlanks();
        auto next = [&](std::string_view op) {
            // substr clamps at the end of the text, so a remainder shorter than the operator
            // simply fails to match.
            if (text_.substr(pos_, op.size()) == op) {
                pos_ += op.size();
                return true;
            }
            return false;
        };
        // Two-character operators are tried before their one-character prefixes. Otherwise "<="
        // would be taken as "<" and the "=" would break the literal.
        if (next("<="))
            return CompareOp::LessEqual;
        if (next(">="))
            return CompareOp::GreaterEqual;
        if (next("<>"))
            return CompareOp::NotEqual;
        if (next("<"))
            return CompareOp::Less;
        if (next(">"))
            return CompareOp::Greater;
        if (next("="))
            return CompareOp::Equal;
        Fail("comparison operator expected");
    }

    std::int32_t ParseLiteral()
    {
        SkipBlanks();
        if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"'))
            Fail("quoted text expected");
        const char quote = text_[pos_];
        // There is no escaping: the literal ends at the next quote of the same kind that opened
        // it, and either kind may open it.
        const std::size_t close = text_.find(quote, pos_ + 1);
        if (close == std::string_view::npos)
            Fail("unterminated text");
        const std::string_view literal = text_.substr(pos_ + 1, close - pos_ - 1);
        // Exactly eight digits are required, with no calendar check. Eight digits always fit in
        // int32, so from_chars cannot overflow.
        if (literal.size() != 8 ||
            !std::all_of(literal.begin(), literal.end(), [](char c) { return c >= '0' && c <= '9'; }))
            Fail("a date text 'yyyymmdd' expected");
        std::int32_t key = 0;
        std::from_chars(literal.data(), literal.data() + literal.size(), key);
        pos_ = close + 1;
        return key;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Condition>& conditions_;
};

// The two expressions the rate lookups set many times a run, written exactly as they write
// them: "(DTOS(D_xx)op'yyyymmdd') and (DTOS(D_xx)op'yyyymmdd')" with op "<=" or ">=". Read by
// direct matching into the same conditions the parser gives; any other text is left to it.
class FixedShapeMatcher {
public:
    explicit FixedShapeMatcher(std::string_view text) : text_(text) {}

    bool Match(std::vector<Condition>& out)
    {
        Condition first;
        Condition second;
        // The parts must match in order: a comparison, " and " in lower case with single blanks, a
        // comparison, then the end of the text. Any deviation, such as "AND" or an extra blank,
        // returns false with `out` untouched, and the parser takes over.
        if (!Comparison(first) || !Literal(" and ") || !Comparison(second) || pos_ != text_.size())
            return false;
        out.clear();
        out.push_back(first);
        out.push_back(second);
        return true;
    }

private:
    bool Literal(std::string_view part)
    {
        if (text_.substr(pos_, part.size()) != part)
            return false;
        pos_ += part.size();
        return true;
    }

    bool Comparison(Condition& c)
    {
        // Field names match here only in upper case; the parser accepts any case.
        if (!Literal("(DTOS(D_"))
            return false;
        if (Literal("ON)"))
            c.onField = true;
        else if (Literal("OFF)"))
            c.onField = false;
        else
            return false;
        if (Literal("<='"))
            c.op = CompareOp::LessEqual;
        else if (Literal(">='"))
            c.op = CompareOp::GreaterEqual;
        else
            return false;
        // At least eight characters must remain for the digits. The key is built decimally, so
        // "00010203" gives 10203.
        if (text_.size() - pos_ < 8)
            return false;
        std::int32_t key = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            const char d = text_[pos_ + i];
            if (d < '0' || d > '9')
                return false;
            key = key * 10 + (d - '0');
        }
        pos_ += 8;
        c.key = key;
        // The closing quote and parenthesis must follow the digits directly.
        return Literal("')");
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

void CompileFilter(std::string_view text, std::vector<Condition>& out)
{
    // A text the fast path turns down reaches the parser, which also produces the error message.
    if (!FixedShapeMatcher(text).Match(out))
        FilterParser(text, out).Parse();
}

}  // namespace tolv
