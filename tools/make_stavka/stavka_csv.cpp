/*
 * Reads a rate history text and writes it as a dBase rate table. ParseRateHistory accepts an
 * optional byte order mark, "#" comments including exactly one verified_through date, a header,
 * and then rows of an ISO date and a rate with dates strictly increasing. It returns the rows
 * together with the verified date. WriteStavkaTable turns each row into a record whose D_OFF is
 * the day before the next row's D_ON, or the verified date for the last row, with CODE formatted
 * by CodeFieldText. The parser also calls CodeFieldText, so that a rate that does not fit is
 * reported with its line number.
 */
#include "stavka_csv.h"

#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/amounts.h"

namespace tolv::stavka {

namespace {

using namespace std::chrono;

[[noreturn]] void Fail(int line, const std::string& what)
{
    // Every parse error carries the line number it was found on.
    throw GeneratorError("line " + std::to_string(line) + ": " + what);
}

// "YYYY-MM-DD", a real calendar day.
std::optional<year_month_day> ParseIsoDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t length, int& out) {
        const char* begin = text.data() + at;
        // Requiring digits only rejects signs and blanks, which from_chars would otherwise stop at
        // silently.
        if (!std::all_of(begin, begin + length, [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        std::from_chars(begin, begin + length, out);
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d))
        return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    // ok() rejects days such as 2013-02-30, and year 0 is refused as well.
    if (y < 1 || !ymd.ok())
        return std::nullopt;
    return ymd;
}

// Gives the text a dBase date field holds, e.g. 2013-03-15 as "20130315".
std::string Dtos(year_month_day ymd)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::string IsoText(year_month_day ymd)
{
    const std::string d = Dtos(ymd);
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
}

}  // namespace

RateHistory ParseRateHistory(std::istream& in)
{
    RateHistory history;
    std::optional<year_month_day> verified;
    bool headerSeen = false;
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string_view line = TrimBlanksView(raw);
        // The mark is looked for on the first line only.
        if (lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF")  // a byte order mark from an editor
            line = TrimBlanksView(line.substr(3));
        if (line.empty())
            continue;
        if (line.front() == '#') {
            std::string_view comment = TrimBlanksView(line.substr(1));
            constexpr std::string_view kKey = "verified_through:";
            // Other comments are skipped.
            if (comment.substr(0, kKey.size()) == kKey) {
                if (verified)
                    Fail(lineNo, "a second verified_through line");
                verified = ParseIsoDate(TrimBlanksView(comment.substr(kKey.size())));
                if (!verified)
                    Fail(lineNo, "verified_through is not a date YYYY-MM-DD");
            }
            continue;
        }
        if (!headerSeen) {
            // The header may be exactly "d_on,rate" or carry further columns after "d_on,rate,".
            // Extra row columns are ignored through comma2.
            if (line.substr(0, 10) != "d_on,rate," && line != "d_on,rate")
                Fail(lineNo, "the header \"d_on,rate,...\" expected");
            headerSeen = true;
            continue;
        }
        const std::size_t comma1 = line.find(',');
        if (comma1 == std::string_view::npos)
            Fail(lineNo, "a row needs d_on and rate");
        const std::size_t comma2 = line.find(',', comma1 + 1);
        const std::string_view dOnText = TrimBlanksView(line.substr(0, comma1));
        // The rate ends at the second comma or at the end of the line, so "2013-03-15, 27 ,note"
        // gives "27".
        const std::size_t rateLength =
            comma2 == std::string_view::npos ? std::string_view::npos : comma2 - comma1 - 1;
        const std::string_view rateText = TrimBlanksView(line.substr(comma1 + 1, rateLength));
        const std::optional<year_month_day> dOn = ParseIsoDate(dOnText);
        if (!dOn)
            Fail(lineNo, "d_on \"" + std::string(dOnText) + "\" is not a date YYYY-MM-DD");
        double rate = 0;
        const auto [end, ec] = std::from_chars(rateText.data(), rateText.data() + rateText.size(), rate);
        // from_chars also reads "inf" and "nan", which isfinite turns away.
        if (rateText.empty() || ec != std::errc() || end != rateText.data() + rateText.size() ||
            !std::isfinite(rate))
            Fail(lineNo, "rate \"" + std::string(rateText) + "\" is not a number");
        if (rate < 0)
            Fail(lineNo, "rate " + std::string(rateText) + " is negative");
        try {
            // Called only for its check; the text itself is built again when writing.
            CodeFieldText(rate);
        } catch (const GeneratorError& e) {
            Fail(lineNo, e.what());
        }
        // Equal dates are rejected as well as earlier ones.
        if (!history.rows.empty() && sys_days{*dOn} <= sys_days{history.rows.back().dOn})
            Fail(lineNo,
                 "d_on " + std::string(dOnText) + " does not follow " + IsoText(history.rows.back().dOn));
        history.rows.push_back({*dOn, rate});
    }
    if (!headerSeen)
        throw GeneratorError("no header line \"d_on,rate,...\"");
    if (history.rows.empty())
        throw GeneratorError("no rate rows");
    if (!verified)
        throw GeneratorError("no \"# verified_through: YYYY-MM-DD\" line");
    // The verified date may equal the last d_on, which gives that row a single day.
    if (sys_days{*verified} < sys_days{history.rows.back().dOn})
        throw GeneratorError("verified_through " + IsoText(*verified) + " lies before the last d_on " +
                             IsoText(history.rows.back().dOn));
    history.verifiedThrough = *verified;
    return history;
}

std::string CodeFieldText(double rate)
{
    char text[64];
    // Always two decimals: 27 becomes "27.00". A rate of 1000 gives "1000.00", seven characters,
    // which fails the size check.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, rate, std::chars_format::fixed, 2);
    std::string cell(text, ec == std::errc() ? end : text);
    if (ec != std::errc() || cell.size() > 6)
        throw GeneratorError("rate " + cell + " does not fit the CODE field (N 6.2)");
    // Right-aligns in the six-character field: "27.00" becomes " 27.00".
    cell.insert(0, 6 - cell.size(), ' ');
    return cell;
}

void WriteStavkaTable(const RateHistory& history, const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code ec;
    // An error here is ignored; DBFCreate then fails and reports it.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    // shapelib names what it creates "<base>.dbf": build it under a temporary name beside the
    // target and move it into place, so that a failed run leaves no half-written table.
    const fs::path temp(path + "." + std::to_string(getpid()) + ".dbf");
    DBFHandle dbf = DBFCreate(temp.c_str());
    if (!dbf)
        throw GeneratorError("cannot create " + temp.string());
    // Closes and deletes the temporary file before throwing, so a failed write leaves no table
    // behind.
    auto fail = [&](const std::string& what) {
        DBFClose(dbf);
        fs::remove(temp, ec);
        throw GeneratorError(what + " in " + temp.string());
    };
    const int dOn = DBFAddNativeFieldType(dbf, "D_ON", 'D', 8, 0);
    const int dOff = DBFAddNativeFieldType(dbf, "D_OFF", 'D', 8, 0);
    const int code = DBFAddNativeFieldType(dbf, "CODE", 'N', 6, 2);
    if (dOn < 0 || dOff < 0 || code < 0)
        fail("cannot add the fields");
    const std::size_t n = history.rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        // With rows on 2013-01-01 and 2013-03-15 and verified through 2013-12-31, the D_OFF values
        // are 20130314 and 20131231.
        const year_month_day last =
            i + 1 < n ? year_month_day{sys_days{history.rows[i + 1].dOn} - days{1}} : history.verifiedThrough;
        std::string on = Dtos(history.rows[i].dOn);
        std::string off = Dtos(last);
        std::string rate = CodeFieldText(history.rows[i].rate);
        const int record = static_cast<int>(i);
        if (!DBFWriteAttributeDirectly(dbf, record, dOn, on.data()) ||
            !DBFWriteAttributeDirectly(dbf, record, dOff, off.data()) ||
            !DBFWriteAttributeDirectly(dbf, record, code, rate.data()))
            fail("cannot write record " + std::to_string(i + 1));
    }
    // A fixed date of last update keeps the build reproducible.
    DBFSetLastModifiedDate(dbf, static_cast<int>(history.verifiedThrough.year()) - 1900,
                           static_cast<int>(static_cast<unsigned>(history.verifiedThrough.month())),
                           static_cast<int>(static_cast<unsigned>(history.verifiedThrough.day())));
    // Closing writes the header and flushes records before the file is moved.
    DBFClose(dbf);
    // The rename replaces an existing target. If it fails, the temporary file is removed.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw GeneratorError("cannot write " + path + ": " + ec.message());
    }
}

}  // namespace tolv::stavka
