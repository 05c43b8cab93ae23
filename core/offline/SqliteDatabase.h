#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection to the store, closed with its owner. Every failure throws TException
// naming the file and what SQLite said.
class TSqliteDatabase {
public:
    enum class TMode { ReadOnly, ReadWrite };
    TSqliteDatabase(const QString& path, TMode mode);
    ~TSqliteDatabase();
    TSqliteDatabase(const TSqliteDatabase&) = delete;
    TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

    void Execute(const QString& sql);
    sqlite3* Handle() const { return FHandle; }
    const QString& Path() const { return FPath; }
    [[noreturn]] void Fail(const QString& what) const;
    // Whether the last failure was a broken constraint (a key written twice).
    bool LastWasConstraint() const;

private:
    QString FPath;
    sqlite3* FHandle = nullptr;
};

// One prepared statement: bind, step, read, reset.
class TSqliteStatement {
public:
    TSqliteStatement(TSqliteDatabase& database, const QString& sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    void Bind(int index, std::int64_t value);
    void Bind(int index, const QString& text); // a null QString binds NULL
    void BindBlob(int index, QByteArrayView bytes);
    // True while a row is there; false at the end.
    bool Step();
    // Steps a statement that gives no rows, then resets it for the next use.
    void Run();
    void Reset();
    std::int64_t Integer(int column) const;
    double Real(int column) const;
    QString Text(int column) const; // null for NULL
    // The text's UTF-8 as SQLite holds it, valid until the next step; none for NULL.
    std::optional<std::string_view> Utf8(int column) const;
    bool IsNull(int column) const;
    // A blob's bytes, valid until the next step; empty for NULL.
    QByteArrayView Blob(int column) const;

private:
    TSqliteDatabase& FDatabase;
    sqlite3_stmt* FStatement = nullptr;
};

// A quoted SQL identifier ("name" with inner quotes doubled).
QString SqlIdentifier(const QString& name);
