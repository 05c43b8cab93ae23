#include "AreaCode.h"

#include "ErrorLog.h"
#include "Exception.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <iterator>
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

// The text of a table resource: UTF-8 after an optional byte order mark.
QString ResourceText(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw TException(QStringLiteral("Resource %1 not found").arg(resource));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TException(QStringLiteral("Resource %1 unreadable: %2").arg(resource, file.errorString()));
    return QString::fromUtf8(bytes);  // drops a leading byte order mark
}

// The lines of a text ended by CR LF, LF or CR; the line end after the last line is optional.
QList<QStringView> TextLines(QStringView text)
{
    QList<QStringView> lines;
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

enum class TrimLines { No, Yes };

// The first two fields of each line of a table resource. Trimmed tables drop the characters
// up to U+0020 at both ends of a line and skip lines left empty; the others skip empty lines only.
QList<std::pair<QString, QString>> TableFields(const QString& resource, TrimLines trim)
{
    const QString text = ResourceText(resource);
    const QList<QStringView> lines = TextLines(text);
    QList<std::pair<QString, QString>> rows;
    rows.reserve(lines.size());
    for (QStringView rest : lines) {
        if (trim == TrimLines::Yes)
            rest = TrimBlanks(rest);
        if (rest.isEmpty())
            continue;
        const QStringView first = TakeCsvField(rest);
        const QStringView second = TakeCsvField(rest);
        rows.append({first.toString(), second.toString()});
    }
    return rows;
}

// The order of UTF-16 code units, in which a text sorts right before the texts it begins.
bool Utf16Less(QStringView a, QStringView b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

} // namespace

QString TakeCsvField(QString& line)
{
    QStringView rest = line;
    QString field = TakeCsvField(rest).toString();
    line = rest.toString();
    return field;
}

QStringView TakeCsvField(QStringView& line)
{
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0)
        return std::exchange(line, QStringView());
    const QStringView field = line.first(comma);
    line = line.sliced(comma + 1);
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

TAreaCode::TAreaCode(const QString& areaNameResource, const QString& areaCodeResource,
                     const QString& areaFormResource)
{
    // A table that fails to load leaves the rows read so far; the program runs on
    // without areas rather than not at all.
    try {
        auto cities = TableFields(areaNameResource, TrimLines::Yes);
        FCityList.reserve(cities.size());
        for (auto& [city, code] : cities)
            FCityList.append({std::move(city), std::move(code)});
        for (auto& [name, code] : TableFields(areaCodeResource, TrimLines::No))
            FCodeList.append({std::move(name), std::move(code)});
        auto forms = TableFields(areaFormResource, TrimLines::Yes);
        FFormList.reserve(forms.size());
        for (auto& [form, city] : forms)
            FFormList.append({std::move(form), std::move(city)});
    } catch (const std::exception& error) {
        WriteErrorLog(QStringLiteral("TAreaCode.Create"), MessageOf(error));
    }
    try {
        BuildKeys();
    } catch (const std::exception& error) {
        WriteErrorLog(QStringLiteral("TAreaCode.Create"), MessageOf(error));
    }
}

void TAreaCode::BuildKeys()
{
    const auto byText = [](const TCityKey& a, const TCityKey& b) { return Utf16Less(a.Text, b.Text); };
    const auto sameText = [](const TCityKey& a, const TCityKey& b) { return a.Text == b.Text; };
    // Sorted, the first of equal texts kept. An empty text begins every address; it would
    // stand for any address at all, so it stands for none.
    const auto sortedKeys = [&](QList<TCityKey>& keys) {
        keys.removeIf([](const TCityKey& key) { return key.Text.isEmpty(); });
        if (!std::is_sorted(keys.cbegin(), keys.cend(), byText))
            std::stable_sort(keys.begin(), keys.end(), byText);
        keys.erase(std::unique(keys.begin(), keys.end(), sameText), keys.end());
    };

    QList<TCityKey> keys;
    keys.reserve(FCityList.size() + FFormList.size());
    for (qsizetype row = 0; row < FCityList.size(); ++row)
        keys.append({FCityList[row].City, row});
    sortedKeys(keys);
    const qsizetype rowKeys = keys.size();

    QStringList orphans;
    for (const TAreaFormRec& form : FFormList) {
        const auto end = keys.cbegin() + rowKeys;
        const auto row = std::lower_bound(keys.cbegin(), end, TCityKey{form.City, 0}, byText);
        if (row == end || row->Text != form.City)
            orphans.append(form.Form);
        else
            keys.append({form.Form, row->Row});
    }
    QList<TCityKey> forms(keys.cbegin() + rowKeys, keys.cend());
    sortedKeys(forms);
    keys.resize(rowKeys);
    keys.append(forms);
    // A form that writes a row's City stands for that row: the rows come first.
    std::inplace_merge(keys.begin(), keys.begin() + rowKeys, keys.end(), byText);
    keys.erase(std::unique(keys.begin(), keys.end(), sameText), keys.end());
    FKeys = std::move(keys);
    if (!orphans.isEmpty())
        throw TException(QStringLiteral("AreaForm rows stand for no AreaName row: %1").arg(orphans.join(u' ')));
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

// The row of the longest key (row City or accepted form) that the address begins with in
// whole; none when the address begins with no key. A shared beginning that ends inside a key
// (a first character, a bare prefecture, a district split between areas) tells nothing.
//
// The greatest key not above the address either begins it, and is then the longest such key
// (a longer one would sort between the two), or shares some beginning with it; a key longer
// than that shared beginning cannot begin the address (it would sort between them too), so
// the search goes on with the address cut to the shared beginning, which shortens each time.
const TCityRec* TAreaCode::DeterminingRow(QStringView address) const
{
    QStringView rest = address;
    while (!rest.isEmpty()) {
        const auto after = std::upper_bound(FKeys.cbegin(), FKeys.cend(), rest,
                                            [](QStringView text, const TCityKey& key) { return Utf16Less(text, key.Text); });
        if (after == FKeys.cbegin())
            return nullptr;
        const TCityKey& key = *std::prev(after);
        const qint32 shared = MatchLength(key.Text, rest);
        if (shared == key.Text.size())
            return &FCityList[key.Row];
        rest = rest.first(shared);
    }
    return nullptr;
}
