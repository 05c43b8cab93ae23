#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// J-SHIS's mesh files as published: comment lines beginning with "#" (among them
// "# DATE = 2022-05-30"), a comment line naming the columns ("# CODE, JCODE, AVS, ARV, ..."),
// then one row per 250 m mesh, fields separated by a comma and blanks, "-" or -9999 where a
// value is absent. Columns are found by name, never by position.

enum class TMeshKind { Ground, Hazard };

struct TMeshColumns {
    TMeshKind Kind = TMeshKind::Ground;
    int Count = 0; // fields per row
    int Code = -1;
    // Ground
    int Landform = -1;         // JCODE
    int Velocity = -1;         // AVS
    int Amplification = -1;    // ARV
    bool HasV4Columns = false; // AVS_EB: the 2020 model's files
    // Hazard: T30_I45_PS, T30_I50_PS, T30_I55_PS, T30_I60_PS
    std::array<int, 4> Probabilities{{-1, -1, -1, -1}};
};

// The columns a comment line names; nothing when the line names no CODE column (an ordinary
// comment). Throws TException for a line that names CODE but neither model's columns.
std::optional<TMeshColumns> MeshColumnsOf(QByteArrayView commentLine);

// The date a "# DATE = ..." comment gives, or nothing.
std::optional<QString> MeshFileDate(QByteArrayView commentLine);

// One row, read and checked. Values are texts as the online answer writes them: ARV and AVS
// as in the file, probabilities with six decimals; an absent value is a null QString.
struct TMeshRow {
    std::int64_t Code = 0;
    int Landform = 0; // JCODE: 0 is sea or no data
    QString Velocity;
    QString Amplification;
    std::array<QString, 4> Probabilities;
    bool Empty = false; // nothing to keep: JCODE 0, or no value at all
};

// Throws TException with the reason (without the line number) for a row that is not a
// J-SHIS row of these columns: a wrong field count, a mesh code of the wrong shape, a value
// that is no number or out of range (ARV or AVS not above 0, a probability outside 0-1).
TMeshRow ReadMeshRow(QByteArrayView line, const TMeshColumns& columns);

// Whether a 10-digit number is a 250 m mesh code: 1st mesh, 2nd (0-7 twice), 3rd (0-9
// twice), half and quarter (1-4 each).
bool IsQuarterMeshCode(std::int64_t code);

// The first mesh (the first four digits) of a 250 m mesh code.
inline int FirstMeshOf(std::int64_t code)
{
    return int(code / 1000000);
}
