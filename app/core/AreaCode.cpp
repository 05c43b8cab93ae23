#include "AreaCode.h"

#include "ErrorLog.h"
#include "Exception.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace {

bool IsBlankChar(QChar c)
{
    return c.unicode() <= 0x20;
}

// Drops the characters up to U+0020 at both ends; other blanks such as U+3000 stay.
QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlankChar(text[begin]))
        ++begin;
    while (end > begin && IsBlankChar(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The four prefectures whose names do not end in "県".
constexpr QStringView UncutPrefectures[] = {u"東京都", u"北海道", u"京都府", u"大阪府"};

// The prefecture at the beginning of a table row's City text; empty if the row names none.
QStringView PrefectureOf(QStringView city)
{
    for (const QStringView prefecture : UncutPrefectures) {
        if (city.startsWith(prefecture, Qt::CaseInsensitive))
            return city.first(prefecture.size());
    }
    const qsizetype end = city.indexOf(u'県');
    return end < 0 ? QStringView() : city.first(end + 1);
}

// The lines of a table resource: UTF-8 after an optional byte order mark, ended by
// CR LF, LF or CR; the line end after the last line is optional.
QList<QString> ResourceLines(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw TException(QStringLiteral("Resource %1 not found").arg(resource));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TException(QStringLiteral("Resource %1 unreadable: %2").arg(resource, file.errorString()));
    const QString text = QString::fromUtf8(bytes);  // drops a leading byte order mark

    QList<QString> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

} // namespace

QString TakeCsvField(QString& line)
{
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0)
        return std::exchange(line, QString());
    QString field = line.first(comma);
    line.remove(0, comma + 1);
    return field;
}

qint32 MatchLength(QStringView a, QStringView b)
{
    const qsizetype shorter = qMin(a.size(), b.size());
    const QChar* left = a.data();
    const QChar* right = b.data();
    qsizetype length = 0;
    while (length < shorter && left[length] == right[length])
        ++length;
    return qint32(length);
}

bool IsBlankText(QStringView text)
{
    return TrimBlanks(text).isEmpty();
}

TAreaCode::TAreaCode(const QString& areaNameResource, const QString& areaCodeResource)
{
    // A table that fails to load leaves the rows read so far; the program runs on
    // without areas rather than not at all.
    try {
        for (const QString& line : ResourceLines(areaNameResource)) {
            QString rest = TrimBlanks(line).toString();
            if (rest.isEmpty())
                continue;
            TCityRec row;
            row.City = TakeCsvField(rest);
            row.Code = TakeCsvField(rest);
            FCityList.append(std::move(row));
        }
        for (QString line : ResourceLines(areaCodeResource)) {
            if (line.isEmpty())
                continue;
            TAreaCodeRec row;
            row.Name = TakeCsvField(line);
            row.Code = TakeCsvField(line);
            FCodeList.append(std::move(row));
        }
    } catch (const std::exception& error) {
        WriteErrorLog(QStringLiteral("TAreaCode.Create"), MessageOf(error));
    }
}

void TAreaCode::setAddress(const QString& address)
{
    try {
        Resolve(address);
    } catch (const std::exception& error) {
        WriteErrorLog(QStringLiteral("TAreaCode.setAddress"), MessageOf(error));
    }
}

void TAreaCode::Resolve(const QString& address)
{
    const TCityRec* row = nullptr;
    // A blank address keeps the previous area; only the place names are cleared.
    if (!IsBlankText(address)) {
        FAreaName.clear();
        FAreaCode.clear();
        row = DeterminingRow(address);
        if (row)
            FAreaCode = row->Code;
        if (!FAreaCode.isEmpty()) {
            // The last row with the code names the area.
            const auto area = std::find_if(FCodeList.crbegin(), FCodeList.crend(),
                                           [&](const TAreaCodeRec& candidate) { return candidate.Code == FAreaCode; });
            if (area != FCodeList.crend())
                FAreaName = area->Name;
        }
    }
    FPrefName.clear();
    FCityName.clear();
    if (row) {
        const QStringView prefecture = PrefectureOf(row->City);
        FPrefName = prefecture.toString();
        FCityName = TrimBlanks(QStringView(row->City).sliced(prefecture.size())).toString();
    }
}

// The row sharing the longest beginning with the address, the first one on a tie, provided
// that beginning settles the area: it covers the whole row, or it covers the row's prefecture
// and every row that shares it has the same code. Otherwise none: a shared first character,
// a bare prefecture or a district split between areas does not tell where the address is.
const TCityRec* TAreaCode::DeterminingRow(QStringView address) const
{
    const TCityRec* best = nullptr;
    qint32 bestLength = 0;
    bool sharedByOneCode = true;
    // Rows sharing a beginning stand together in the table, so the match lengths rise to their
    // maximum and fall after it: the first fall ends the search, and the rows tied with the
    // best one are exactly the rows that share its beginning with the address.
    for (const TCityRec& row : FCityList) {
        const qint32 length = MatchLength(row.City, address);
        if (length > bestLength) {
            best = &row;
            bestLength = length;
            sharedByOneCode = true;
        } else if (length < bestLength) {
            break;
        } else if (best && row.Code != best->Code) {
            sharedByOneCode = false;
        }
    }
    if (!best)
        return nullptr;
    if (bestLength == best->City.size())
        return best;
    if (bestLength >= PrefectureOf(best->City).size() && sharedByOneCode)
        return best;
    return nullptr;
}
