#include "core/area/AreaCode.h"

#include "core/base/Exception.h"
#include "core/system/ErrorLog.h"
#include "core/text/BlankText.h"
#include "core/text/Utf8Lines.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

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
    return QString::fromUtf8(bytes); // drops a leading byte order mark
}

enum class TrimLines { No, Yes };

// The rows of a table resource, made of the first two fields of each line. Trimmed tables
// drop the characters up to U+0020 at both ends of a line and skip lines left empty; the
// others skip empty lines only.
template <typename Row>
QList<Row> TableRows(const QString& resource, TrimLines trim)
{
    const QString text = ResourceText(resource);
    const QList<QStringView> lines = TextLines(text);
    QList<Row> rows;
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

TAreaCode::TAreaCode(const QString& areaNameResource, const QString& areaCodeResource, const QString& areaFormResource)
{
    // A table that fails to load leaves the tables loaded before it; the program runs on
    // without areas rather than not at all.
    RunGuarded(QStringLiteral("TAreaCode.Create"), [&] {
        FCityList = TableRows<TCityRec>(areaNameResource, TrimLines::Yes);
        FCodeList = TableRows<TAreaCodeRec>(areaCodeResource, TrimLines::No);
        FFormList = TableRows<TAreaFormRec>(areaFormResource, TrimLines::Yes);
    });
    RunGuarded(QStringLiteral("TAreaCode.Create"), [this] { BuildKeys(); });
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
    RunGuarded(QStringLiteral("TAreaCode.setAddress"), [&] { Resolve(address); });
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
        const auto after = std::upper_bound(
            FKeys.cbegin(), FKeys.cend(), rest,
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
