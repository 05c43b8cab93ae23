#pragma once

#include <QString>

#include <optional>

// One line of the points command's input: LAT,LON or LAT,LON,LABEL, fields separated by
// commas, or by tabs when the line holds a tab. A field may be quoted as in CSV ("a ""b"", c");
// an unquoted label is the rest of the line, commas included. Blanks around fields go.
struct TPointLine {
    qint64 Number = 0;   // 1-based, counting every line of the input
    qint64 InputEnd = 0; // the bytes of input up to this line's end, for telling progress
    double Latitude = 0;
    double Longitude = 0;
    QString Label;
    QString Error; // why the line is no point; empty for a point
};

// The line read as a point, or as an error naming its number; nothing for a blank line.
std::optional<TPointLine> ParsePointLine(const QString& text, qint64 number);

// Whether the line names the columns (lat,lon[,label] and the like) instead of a point.
bool IsPointHeader(const QString& text);

// Sets the line's latitude and longitude from the two texts (numbers within ±90 and
// ±180), or gives the reason they are no point.
bool ReadCoordinates(const QString& latitude, const QString& longitude, TPointLine& line, QString& error);
