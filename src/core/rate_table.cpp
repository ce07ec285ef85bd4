#include "core/rate_table.h"

#include <fcntl.h>
#include <shapefil.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <limits>
#include <numeric>

#include "core/amounts.h"
#include "core/formats.h"

namespace tolv {

namespace {

// DTOS of a blank or invalid date.
constexpr std::int32_t kBlankKey = 18991230;

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// A dBase date text "yyyymmdd": the day count and the key, or false when it is no valid date.
bool ParseDbfDate(std::string_view text, Date& day, std::int32_t& key)
{
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    const int y = value / 10000;
    const int m = value / 100 % 100;
    const int d = value % 100;
    using namespace std::chrono;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, std::chrono::day{static_cast<unsigned>(d)}};
    if (y < 1 || !ymd.ok())
        return false;
    constexpr sys_days kEpoch = 1899y / December / 30d;
    day = static_cast<Date>((sys_days{ymd} - kEpoch).count());
    key = value;
    return true;
}

// The stored number text of a numeric field; never through the C locale.
std::optional<double> ParseDbfNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// FloatToStr: up to 15 significant digits, no trailing zeros, exponent as "E20" / "E-7".
std::string ShortestNumber(double value, char decimalSeparator)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    const std::size_t e = text.find('e');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        const bool negative = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
            exponent.erase(0, 1);
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        text = mantissa + "E" + (negative ? "-" : "") + exponent;
    }
    for (char& c : text)
        if (c == '.')
            c = decimalSeparator;
    return text;
}

// ---- filter expressions -------------------------------------------------------------------

enum class CompareOp : std::uint8_t { Less, LessEqual, Equal, GreaterEqual, Greater, NotEqual };

struct Condition {
    bool onField = true;  // D_ON, else D_OFF
    CompareOp op = CompareOp::Equal;
    std::int32_t key = 0;
};

bool Holds(const Condition& c, std::int32_t value)
{
    switch (c.op) {
    case CompareOp::Less: return value < c.key;
    case CompareOp::LessEqual: return value <= c.key;
    case CompareOp::Equal: return value == c.key;
    case CompareOp::GreaterEqual: return value >= c.key;
    case CompareOp::Greater: return value > c.key;
    case CompareOp::NotEqual: return value != c.key;
    }
    return false;
}

// Parses DTOS comparisons joined by "and" with parentheses. Since only "and" joins them, the
// whole expression is one list of conditions that must all hold.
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
        if (pos_ == text_.size())
            return;
        ParseConjunction(0);
        SkipBlanks();
        if (pos_ != text_.size())
            Fail("unexpected text");
    }

private:
    static constexpr int kMaxDepth = 64;

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw TableError("Filter expression error at position " + std::to_string(pos_ + 1) + ": " + what + " in \"" +
                         std::string(text_) + "\"");
    }

    void SkipBlanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' ||
                                       text_[pos_] == '\n'))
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
            if (text_.substr(pos_, op.size()) == op) {
                pos_ += op.size();
                return true;
            }
            return false;
        };
        if (next("<=")) return CompareOp::LessEqual;
        if (next(">=")) return CompareOp::GreaterEqual;
        if (next("<>")) return CompareOp::NotEqual;
        if (next("<")) return CompareOp::Less;
        if (next(">")) return CompareOp::Greater;
        if (next("=")) return CompareOp::Equal;
        Fail("comparison operator expected");
    }

    std::int32_t ParseLiteral()
    {
        SkipBlanks();
        if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"'))
            Fail("quoted text expected");
        const char quote = text_[pos_];
        const std::size_t close = text_.find(quote, pos_ + 1);
        if (close == std::string_view::npos)
            Fail("unterminated text");
        const std::string_view literal = text_.substr(pos_ + 1, close - pos_ - 1);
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
        return Literal("')");
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// ---- reading the file ---------------------------------------------------------------------

// shapelib reads the table through the descriptor we hold locked, so what is read is the file
// that is locked, whatever its name; its error reports are kept for our own messages.
thread_local int g_readFd = -1;
thread_local bool g_tableOpened = false;
thread_local std::string g_shapelibError;

SAFile HookOpen(const char* /*name*/, const char* /*access*/)
{
    // The first open is the table itself; later ones (code page files) do not exist for us.
    if (g_tableOpened || g_readFd < 0)
        return nullptr;
    const int copy = fcntl(g_readFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    FILE* file = fdopen(copy, "rb");
    if (!file) {
        close(copy);
        return nullptr;
    }
    g_tableOpened = true;
    return reinterpret_cast<SAFile>(file);
}

void HookError(const char* message)
{
    if (g_shapelibError.empty())
        g_shapelibError = message ? message : "";
}

std::uint32_t LittleEndian(const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// Checks the header's counts against the file's size before any record is read: shapelib
// trusts them, and a truncated file would make it read garbage.
void CheckHeader(int fd, const std::string& path)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        throw TableError("Cannot read file \"" + path + "\". " + ErrnoText(errno));
    const auto size = static_cast<std::uint64_t>(st.st_size);
    auto invalid = [&](const std::string& why) {
        return TableError("File \"" + path + "\" is not a valid dBase table: " + why);
    };
    unsigned char header[32];
    if (size < sizeof header)
        throw invalid("the file is too short for a header (" + std::to_string(size) + " bytes)");
    if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        throw TableError("Cannot read file \"" + path + "\". " + ErrnoText(errno));
    const std::uint64_t records = LittleEndian(header + 4, 4);
    const std::uint64_t headerLength = LittleEndian(header + 8, 2);
    const std::uint64_t recordLength = LittleEndian(header + 10, 2);
    if (headerLength < 33)
        throw invalid("header length " + std::to_string(headerLength) + " is too small");
    if (headerLength > size)
        throw invalid("header length " + std::to_string(headerLength) + " exceeds the file size " +
                      std::to_string(size));
    if (recordLength < 1)
        throw invalid("record length 0");
    if (records > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
        headerLength + records * recordLength > size)
        throw invalid(std::to_string(records) + " records of " + std::to_string(recordLength) +
                      " bytes do not fit in the file size " + std::to_string(size));
}

struct DbfCloser {
    void operator()(DBFInfo* handle) const { DBFClose(handle); }
};

int FindField(DBFHandle dbf, const char* name, std::initializer_list<char> types, const char* kind)
{
    const int index = DBFGetFieldIndex(dbf, name);
    if (index < 0)
        throw TableError(std::string("Field ") + name + " is missing");
    const char type = DBFGetNativeFieldType(dbf, index);
    if (std::find(types.begin(), types.end(), type) == types.end())
        throw TableError(std::string("Field ") + name + " is not a " + kind + " field (type " + std::string(1, type) +
                         ")");
    return index;
}

std::string ReadText(DBFHandle dbf, int record, int field, const char* name)
{
    g_shapelibError.clear();
    const char* text = DBFReadStringAttribute(dbf, record, field);
    if (!text)
        throw TableError(std::string("Cannot read field ") + name + " of record " + std::to_string(record + 1) +
                         (g_shapelibError.empty() ? std::string() : ": " + g_shapelibError));
    return std::string(TrimBlanksView(text));
}

struct Keys {
    std::int32_t on = kBlankKey;
    std::int32_t off = kBlankKey;
};

void ReadRecords(int fd, const std::string& path, std::vector<RateRecord>& records, std::vector<Keys>& keys)
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = HookOpen;
    hooks.Error = HookError;
    g_readFd = fd;
    g_tableOpened = false;
    g_shapelibError.clear();
    std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpenLL("table.dbf", "rb", &hooks));
    g_readFd = -1;
    if (!dbf)
        throw TableError("Cannot open file \"" + path + "\" as a dBase table" +
                         (g_shapelibError.empty() ? std::string() : ": " + g_shapelibError));
    DBFHandle h = dbf.get();
    for (int i = 0; i < h->nFields; ++i)
        if (h->panFieldOffset[i] < 0 || h->panFieldSize[i] < 0 ||
            h->panFieldOffset[i] + h->panFieldSize[i] > h->nRecordLength)
            throw TableError("File \"" + path + "\" is not a valid dBase table: field " + std::to_string(i + 1) +
                             " lies beyond the record length " + std::to_string(h->nRecordLength));

    const int dOn = FindField(h, "D_ON", {'D'}, "date");
    const int dOff = FindField(h, "D_OFF", {'D'}, "date");
    const int code = FindField(h, "CODE", {'N', 'F'}, "numeric");

    const int count = DBFGetRecordCount(h);
    records.reserve(static_cast<std::size_t>(count));
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        g_shapelibError.clear();
        if (DBFIsRecordDeleted(h, i))
            continue;
        RateRecord r;
        Keys k;
        const std::string on = ReadText(h, i, dOn, "D_ON");
        const std::string off = ReadText(h, i, dOff, "D_OFF");
        r.dOnBlank = !ParseDbfDate(on, r.dOn, k.on);
        r.dOffBlank = !ParseDbfDate(off, r.dOff, k.off);
        r.codeText = ReadText(h, i, code, "CODE");
        r.code = ParseDbfNumber(r.codeText);
        records.push_back(std::move(r));
        keys.push_back(k);
    }
}

int FieldId(std::string_view name)
{
    if (EqualsNoCase(name, "D_ON"))
        return 0;
    if (EqualsNoCase(name, "D_OFF"))
        return 1;
    if (EqualsNoCase(name, "CODE"))
        return 2;
    throw TableError("Field '" + std::string(name) + "' not found");
}

}  // namespace

struct RateTable::Impl {
    int fd = -1;
    std::vector<RateRecord> records;  // D_ON order, equal keys in file order
    std::vector<Keys> keys;
    std::vector<std::int32_t> onKeys;        // ascending
    std::vector<std::int32_t> maxOffBefore;  // running maximum of the D_OFF keys, ascending

    std::string filterText;
    std::vector<Condition> conditions;
    std::string filterError;  // empty when the expression compiled
    bool filtered = false;

    std::vector<int> visible;  // record indices in order while filtered; unfiltered, all records
    int current = -1;          // index into the visible records
    bool bof = true;
    bool eof = true;
    std::function<void()> observer;

    void Notify() const
    {
        if (observer)
            observer();
    }

    int Count() const { return static_cast<int>(filtered ? visible.size() : records.size()); }
    bool Empty() const { return Count() == 0; }
    // The record index of visible record `i` (0 <= i < Count()).
    std::size_t At(int i) const
    {
        return filtered ? static_cast<std::size_t>(visible[static_cast<std::size_t>(i)]) : static_cast<std::size_t>(i);
    }

    void ApplyFilter()
    {
        if (!filterError.empty())
            throw TableError(filterError);
        std::int32_t onLo = std::numeric_limits<std::int32_t>::min();
        std::int32_t onHi = std::numeric_limits<std::int32_t>::max();
        std::int32_t offLo = std::numeric_limits<std::int32_t>::min();
        for (const Condition& c : conditions) {
            std::int32_t lo = std::numeric_limits<std::int32_t>::min();
            std::int32_t hi = std::numeric_limits<std::int32_t>::max();
            switch (c.op) {
            case CompareOp::Less: hi = c.key - 1; break;
            case CompareOp::LessEqual: hi = c.key; break;
            case CompareOp::Equal: lo = hi = c.key; break;
            case CompareOp::GreaterEqual: lo = c.key; break;
            case CompareOp::Greater: lo = c.key + 1; break;
            case CompareOp::NotEqual: break;
            }
            if (c.onField) {
                onLo = std::max(onLo, lo);
                onHi = std::min(onHi, hi);
            } else {
                offLo = std::max(offLo, lo);
            }
        }
        // Narrow the scan: the D_ON bounds by binary search in D_ON order, and every record
        // before the first whose running D_OFF maximum reaches the lower D_OFF bound fails it.
        auto begin = static_cast<std::size_t>(std::lower_bound(onKeys.begin(), onKeys.end(), onLo) - onKeys.begin());
        const auto offStart =
            static_cast<std::size_t>(std::lower_bound(maxOffBefore.begin(), maxOffBefore.end(), offLo) -
                                     maxOffBefore.begin());
        begin = std::max(begin, offStart);
        const auto end =
            static_cast<std::size_t>(std::upper_bound(onKeys.begin(), onKeys.end(), onHi) - onKeys.begin());
        visible.clear();
        for (std::size_t i = begin; i < end; ++i) {
            const Keys& k = keys[i];
            bool ok = true;
            for (const Condition& c : conditions)
                if (!Holds(c, c.onField ? k.on : k.off)) {
                    ok = false;
                    break;
                }
            if (ok)
                visible.push_back(static_cast<int>(i));
        }
    }

    void SetFirst()
    {
        current = Empty() ? -1 : 0;
        bof = true;
        eof = Empty();
    }

    const RateRecord& CurrentRecord() const
    {
        if (current < 0 || current >= Count())
            throw TableError("No current record");
        return records[At(current)];
    }
};

RateTable::RateTable() : impl_(std::make_unique<Impl>()) {}

RateTable::~RateTable()
{
    if (impl_ && impl_->fd >= 0)
        close(impl_->fd);  // also drops the lock
}

std::unique_ptr<RateTable> RateTable::Open(const std::string& folder, const std::string& fileName)
{
    const std::string path = folder + "/" + fileName;
    std::unique_ptr<RateTable> table(new RateTable());
    Impl& t = *table->impl_;

    // Opened for writing as well, so that a read-only file or folder fails as the exclusive
    // open of the table requires; nothing is ever written through it.
    t.fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (t.fd < 0)
        throw TableError("Cannot open file \"" + path + "\". " + ErrnoText(errno));
    if (flock(t.fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            throw TableError("Cannot open file \"" + path + "\": it is in use by another process (" +
                             ErrnoText(error) + ")");
        throw TableError("Cannot lock file \"" + path + "\". " + ErrnoText(error));
    }
    struct stat st {};
    if (fstat(t.fd, &st) != 0)
        throw TableError("Cannot read file \"" + path + "\". " + ErrnoText(errno));
    if (!S_ISREG(st.st_mode))
        throw TableError("Cannot open file \"" + path + "\": not a regular file");
    CheckHeader(t.fd, path);

    std::vector<RateRecord> fileOrder;
    std::vector<Keys> fileKeys;
    ReadRecords(t.fd, path, fileOrder, fileKeys);

    std::vector<int> order(fileOrder.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return fileKeys[static_cast<std::size_t>(a)].on < fileKeys[static_cast<std::size_t>(b)].on;
    });
    t.records.reserve(order.size());
    t.keys.reserve(order.size());
    t.onKeys.reserve(order.size());
    t.maxOffBefore.reserve(order.size());
    std::int32_t maxOff = std::numeric_limits<std::int32_t>::min();
    for (const int i : order) {
        t.records.push_back(std::move(fileOrder[static_cast<std::size_t>(i)]));
        const Keys& k = fileKeys[static_cast<std::size_t>(i)];
        t.keys.push_back(k);
        t.onKeys.push_back(k.on);
        maxOff = std::max(maxOff, k.off);
        t.maxOffBefore.push_back(maxOff);
    }
    t.visible.reserve(t.records.size());
    t.SetFirst();
    return table;
}

void RateTable::SetFilter(const std::string& expression)
{
    Impl& t = *impl_;
    t.filterText = expression;
    t.filterError.clear();
    try {
        if (!FixedShapeMatcher(expression).Match(t.conditions))
            FilterParser(expression, t.conditions).Parse();
    } catch (const TableError& e) {
        t.conditions.clear();
        t.filterError = e.what();
    }
    if (!t.filtered)
        return;
    // An expression that cannot be applied leaves no filter in force.
    if (!t.filterError.empty()) {
        t.filtered = false;
        t.SetFirst();
        t.Notify();
        throw TableError(t.filterError);
    }
    t.ApplyFilter();
    t.SetFirst();
    t.Notify();
}

const std::string& RateTable::Filter() const
{
    return impl_->filterText;
}

void RateTable::SetFiltered(bool on)
{
    Impl& t = *impl_;
    if (on == t.filtered)
        return;
    if (on) {
        t.ApplyFilter();  // throws on a bad expression, leaving the filter off
        t.filtered = true;
        t.SetFirst();
    } else {
        // The same record stays current; with none, the first one.
        const int record = (t.current >= 0 && t.current < t.Count()) ? static_cast<int>(t.At(t.current)) : -1;
        t.filtered = false;
        if (record >= 0) {
            t.current = record;
            t.bof = false;
            t.eof = false;
        } else {
            t.SetFirst();
        }
    }
    t.Notify();
}

bool RateTable::Filtered() const
{
    return impl_->filtered;
}

void RateTable::First()
{
    impl_->SetFirst();
    impl_->Notify();
}

void RateTable::Last()
{
    Impl& t = *impl_;
    t.current = t.Count() - 1;
    t.eof = true;
    t.bof = t.Empty();
    t.Notify();
}

void RateTable::Next()
{
    Impl& t = *impl_;
    if (t.current + 1 < t.Count()) {
        ++t.current;
        t.bof = false;
        t.eof = false;
    } else {
        t.eof = true;
    }
    t.Notify();
}

void RateTable::Prior()
{
    Impl& t = *impl_;
    if (t.current > 0) {
        --t.current;
        t.bof = false;
        t.eof = false;
    } else {
        t.bof = true;
    }
    t.Notify();
}

bool RateTable::Eof() const
{
    return impl_->eof;
}

bool RateTable::Bof() const
{
    return impl_->bof;
}

bool RateTable::IsEmpty() const
{
    return impl_->Empty();
}

double RateTable::FieldAsFloat(std::string_view fieldName) const
{
    const int field = FieldId(fieldName);
    const RateRecord& r = impl_->CurrentRecord();
    switch (field) {
    case 0: return r.dOn;
    case 1: return r.dOff;
    default:
        if (!r.code)
            throw TableError(r.codeText.empty() ? std::string("Field CODE is blank: it holds no number")
                                                : "Field CODE holds no number: '" + r.codeText + "'");
        return *r.code;
    }
}

int RateTable::RecordCount() const
{
    return impl_->Count();
}

int RateTable::CurrentIndex() const
{
    return impl_->current;
}

void RateTable::MoveTo(int index)
{
    Impl& t = *impl_;
    if (t.Empty())
        return;
    index = std::clamp(index, 0, t.Count() - 1);
    if (index == t.current && !t.bof && !t.eof)
        return;
    t.current = index;
    t.bof = false;
    t.eof = false;
    t.Notify();
}

const RateRecord& RateTable::Record(int index) const
{
    const Impl& t = *impl_;
    if (index < 0 || index >= t.Count())
        throw TableError("Record index " + std::to_string(index) + " out of range");
    return t.records[t.At(index)];
}

std::string RateTable::DisplayText(int index, std::string_view fieldName) const
{
    const int field = FieldId(fieldName);
    const RateRecord& r = Record(index);
    const FormatSettings& formats = ProcessFormats();
    switch (field) {
    case 0: return r.dOnBlank ? std::string() : FormatShortDate(r.dOn, formats);
    case 1: return r.dOffBlank ? std::string() : FormatShortDate(r.dOff, formats);
    default: return r.code ? ShortestNumber(*r.code, formats.DecimalSeparator) : std::string();
    }
}

void RateTable::SetObserver(std::function<void()> onChange)
{
    impl_->observer = std::move(onChange);
}

std::string ProgramFolder(const std::string& executablePath)
{
    const std::size_t slash = executablePath.rfind('/');
    return slash == std::string::npos ? std::string() : executablePath.substr(0, slash);
}

std::unique_ptr<RateTable> OpenRateTableAtStartup(const std::string& executablePath, MessageSink& sink)
{
    std::string failure;
    try {
        return RateTable::Open(ProgramFolder(executablePath), kRateTableFileName);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "Unknown error";
    }
    sink.Show(MessageKind::Error, kTableOpenMessage + failure);
    return nullptr;
}

bool Get_StavkaREF(RateTable& table, Date day, double& rate, MessageSink& sink)
{
    std::string failure;
    try {
        const std::string d = FormatDtos(day);
        std::string filter;
        filter.reserve(64);
        filter.append("(DTOS(D_ON)<='").append(d).append("') and (DTOS(D_OFF)>='").append(d).append("')");
        table.SetFiltered(false);
        table.SetFilter(filter);
        table.SetFiltered(true);
        table.Last();
        if (!table.IsEmpty()) {
            rate = table.FieldAsFloat("CODE");
            return true;
        }
    } catch (const std::exception& e) {
        sink.Show(MessageKind::Error, kRateReadMessage + std::string(e.what()));
        return false;
    }
    sink.Show(MessageKind::Error, kNoRateMessage + FormatDate(day));
    return false;
}

void Get_ListStavkaREF(RateTable& table, Date from, Date to, RateList& rateList, MessageSink& sink)
{
    try {
        const std::string f = FormatDtos(from);
        const std::string t = FormatDtos(to);
        table.SetFiltered(false);
        table.SetFilter("(DTOS(D_ON)>='" + f + "') and (DTOS(D_ON)<='" + t + "')");
        table.SetFiltered(true);
        table.First();
        if (table.IsEmpty())
            return;
        while (!table.Eof()) {
            // Both values first: a record whose reading fails is never listed half-set.
            TRateRec rec;
            rec.DateOn = table.FieldAsFloat("D_ON");
            rec.Rate = table.FieldAsFloat("CODE");
            if (!rateList)
                rateList.emplace();
            rateList->push_back(rec);
            table.Next();
        }
    } catch (const std::exception& e) {
        sink.Show(MessageKind::Error, kRateListMessage + std::string(e.what()));
    }
}

}  // namespace tolv
