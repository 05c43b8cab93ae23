/*
 * Parses the text of J-SHIS mesh CSV files: comment lines are tested for the column line or the
 * DATE line, and each data row is split, its mesh code checked and its values turned into the
 * texts the online answer uses. MeshColumnsOf has to succeed first, because the TMeshColumns it
 * returns gives ReadMeshRow the place of each named column and whether the file is ground or
 * hazard. Fields stay views into the caller's line, and a QString is made only for a value that is
 * kept. Every fault throws TException with a reason and no line number.
 */
#include "core/offline/MeshCsv.h"

#include "core/base/Exception.h"

#include <QList>

#include <cmath>
#include <cstdlib>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Strips only spaces, tabs and carriage returns, so the '\r' of a CRLF line does not stick to the
// last field, and an all-blank field becomes empty.
QByteArrayView Trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Splits at commas into at most most fields (one more signals too many).
int SplitFields(QByteArrayView line, QByteArrayView* fields, int most)
{
    // The text after the last comma is a field too, so "a,b" gives 2 and an empty line gives one
    // empty field. The limit is checked before storing, so at most `most` slots are written: with
    // most 2, "a,b,c" stores a and b, then returns 3.
    int count = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype comma = line.indexOf(',', start);
        const qsizetype end = comma < 0 ? line.size() : comma;
        if (count == most)
            return most + 1;
        fields[count++] = Trimmed(line.sliced(start, end - start));
        if (comma < 0)
            return count;
        start = comma + 1;
    }
}

bool IsAbsent(QByteArrayView field)
{
    // A field that is blank after trimming also counts as absent, so it never reaches the number
    // checks.
    return field.isEmpty() || field == "-" || field == "-9999" || field == "-9999.0";
}

// Plain decimals as the online answer has them: digits, at most one point, no sign.
bool IsPlainDecimal(QByteArrayView field)
{
    // "12.5" passes; "12.", ".5", "+3", "1e3" and any part of eleven digits fail.
    static constexpr qsizetype MostDigits = 10;
    const qsizetype point = field.indexOf('.');
    const QByteArrayView whole = point < 0 ? field : field.first(point);
    const QByteArrayView fraction = point < 0 ? QByteArrayView() : field.sliced(point + 1);
    const auto digits = [](QByteArrayView part) {
        for (const char c : part) {
            if (c < '0' || c > '9')
                return false;
        }
        return true;
    };
    return !whole.isEmpty() && whole.size() <= MostDigits && digits(whole)
        && (point < 0 || (!fraction.isEmpty() && fraction.size() <= MostDigits && digits(fraction)));
}

QString PositiveValue(QByteArrayView field, const char* name)
{
    if (IsAbsent(field))
        return {};
    if (!IsPlainDecimal(field))
        throw TException(QStringLiteral("%1 is not a decimal number").arg(QLatin1String(name)));
    // The shape check already rules out a sign, so this rejects only zero, such as "0" or "0.000".
    // The text that is kept is the field as written, not the parsed double.
    if (!(std::strtod(field.toByteArray().constData(), nullptr) > 0))
        throw TException(QStringLiteral("%1 is not above 0").arg(QLatin1String(name)));
    return QString::fromLatin1(field);
}

// A probability in plain or exponent form (9.87654e-01), written with six decimals.
QString Probability(QByteArrayView field, const char* name)
{
    if (IsAbsent(field))
        return {};
    bool ok = false;
    const double value = field.toByteArray().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw TException(QStringLiteral("%1 is not a number").arg(QLatin1String(name)));
    if (value < 0 || value > 1)
        throw TException(QStringLiteral("%1 is not a probability (0 to 1)").arg(QLatin1String(name)));
    return QString::number(value, 'f', 6);
}

// Index p names the same column here, in TMeshColumns::Probabilities and in
// TMeshRow::Probabilities.
const char* const ProbabilityNames[] = {"T30_I45_PS", "T30_I50_PS", "T30_I55_PS", "T30_I60_PS"};

} // namespace

std::optional<TMeshColumns> MeshColumnsOf(QByteArrayView commentLine)
{
    QByteArrayView body = commentLine;
    // Drops any run of leading '#', so "# CODE, ..." and "#CODE,..." both work.
    while (body.startsWith('#'))
        body = body.sliced(1);
    constexpr int MostColumns = 256;
    QByteArrayView names[MostColumns + 1];
    const int count = SplitFields(body, names, MostColumns);
    // A line whose first name is not CODE is an ordinary comment, not an error.
    if (count == 0 || names[0] != "CODE")
        return std::nullopt;
    if (count > MostColumns)
        throw TException(QStringLiteral("the column line names more than %1 columns").arg(MostColumns));
    TMeshColumns columns;
    columns.Count = count;
    columns.Code = 0;
    // Column 0 is CODE, so the search starts at 1 and 0 can mean "not found" below; a name given
    // twice keeps its last position.
    for (int i = 1; i < count; ++i) {
        if (names[i] == "JCODE")
            columns.Landform = i;
        else if (names[i] == "AVS")
            columns.Velocity = i;
        else if (names[i] == "ARV")
            columns.Amplification = i;
        else if (names[i] == "AVS_EB")
            columns.HasV4Columns = true;
        for (int p = 0; p < 4; ++p) {
            if (names[i] == ProbabilityNames[p])
                columns.Probabilities[size_t(p)] = i;
        }
    }
    const bool ground = columns.Landform > 0 && columns.Velocity > 0 && columns.Amplification > 0;
    bool hazard = true;
    for (const int column : columns.Probabilities)
        hazard = hazard && column > 0;
    // Fails both when neither set of columns is complete and when a line names both, so Kind
    // always has one meaning.
    if (ground == hazard)
        throw TException(QStringLiteral("the column line is not one of J-SHIS's ground (CODE, JCODE, AVS, ARV) "
                                        "or hazard (CODE, ..., T30_I45_PS ... T30_I60_PS) files"));
    columns.Kind = ground ? TMeshKind::Ground : TMeshKind::Hazard;
    return columns;
}

std::optional<QString> MeshFileDate(QByteArrayView commentLine)
{
    QByteArrayView body = commentLine;
    while (body.startsWith('#'))
        body = body.sliced(1);
    // Example: "# DATE = 2022-05-30" loses its '#', then the blanks around DATE and '=', which
    // leaves "2022-05-30".
    body = Trimmed(body);
    if (!body.startsWith("DATE"))
        return std::nullopt;
    body = Trimmed(body.sliced(4));
    if (!body.startsWith('='))
        return std::nullopt;
    const QByteArrayView date = Trimmed(body.sliced(1));
    // Only digits, '-' and '/', up to ten characters; the date is returned as written and is not
    // checked as a calendar date.
    for (const char c : date) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '/'))
            return std::nullopt;
    }
    if (date.isEmpty() || date.size() > 10)
        return std::nullopt;
    return QString::fromLatin1(date);
}

bool IsQuarterMeshCode(std::int64_t code)
{
    if (code < 1000000000 || code > 9999999999)
        return false;
    // digit(n) counts from the right, starting at 0: digit(0) is the quarter, digit(1) the half,
    // digit(4) and digit(5) the second mesh. The third-mesh digits need no check, since 0-9 are
    // all valid.
    const auto digit = [code](int fromRight) { return int(code / std::int64_t(std::pow(10, fromRight)) % 10); };
    // digits, left to right: 1 2 3 4 (1st) 5 6 (2nd) 7 8 (3rd) 9 (half) 10 (quarter)
    return digit(5) <= 7 && digit(4) <= 7 && digit(1) >= 1 && digit(1) <= 4 && digit(0) >= 1 && digit(0) <= 4;
}

TMeshRow ReadMeshRow(QByteArrayView line, const TMeshColumns& columns)
{
    constexpr int MostColumns = 256;
    QByteArrayView fields[MostColumns + 1];
    // With columns.Count as the limit, a row with extra fields comes back as Count + 1 and is
    // reported as "more".
    const int count = SplitFields(line, fields, columns.Count);
    if (count != columns.Count)
        throw TException(QStringLiteral("%1 fields where the column line names %2")
                             .arg(count > columns.Count ? QStringLiteral("more") : QString::number(count))
                             .arg(columns.Count));
    TMeshRow row;
    const QByteArrayView code = fields[columns.Code];
    // Ten ASCII digits are required before toLongLong, which on its own would also take a sign.
    bool ok = code.size() == 10;
    for (const char c : code)
        ok = ok && c >= '0' && c <= '9';
    if (ok)
        row.Code = code.toByteArray().toLongLong(&ok);
    if (!ok || !IsQuarterMeshCode(row.Code))
        throw TException(QStringLiteral("CODE is not a 10-digit 250 m mesh code"));
    if (columns.Kind == TMeshKind::Ground) {
        const QByteArrayView landform = fields[columns.Landform];
        if (IsAbsent(landform)) {
            row.Landform = 0;
        } else {
            row.Landform = landform.toByteArray().toInt(&ok);
            // The length limit rejects forms such as "007" that toInt would accept.
            if (!ok || landform.size() > 2 || row.Landform < 0 || row.Landform > 24)
                throw TException(QStringLiteral("JCODE is not a landform code (0 to 24)"));
        }
        // A sea row returns before AVS and ARV are read, so those fields are not checked there.
        if (row.Landform == 0) {
            row.Empty = true; // sea or no data: nothing to keep
            return row;
        }
        row.Velocity = PositiveValue(fields[columns.Velocity], "AVS");
        row.Amplification = PositiveValue(fields[columns.Amplification], "ARV");
        return row;
    }
    // A hazard row is empty only when all four probabilities are absent.
    row.Empty = true;
    for (size_t p = 0; p < 4; ++p) {
        row.Probabilities[p] = Probability(fields[columns.Probabilities[p]], ProbabilityNames[p]);
        row.Empty = row.Empty && row.Probabilities[p].isNull();
    }
    return row;
}
