/*
 * Wraps the SQLite C API for the store: TSqliteDatabase owns one connection and turns each failed
 * call into a TException carrying the path and SQLite's message, and TSqliteStatement borrows that
 * connection to prepare, bind, step and read one statement. A statement reports its errors through
 * its database's Fail, so the database must outlive every statement made on it. Column reads
 * return values or views that hold only for the current row.
 */
#include "core/offline/SqliteDatabase.h"

#include "core/base/Exception.h"

#include <sqlite3.h>

TSqliteDatabase::TSqliteDatabase(const QString& path, TMode mode) : FPath(path)
{
    // No URI names, no following of a path into another file: the folder's checks came first.
    const int flags = (mode == TMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    // SQLite hands back a handle even when opening fails, so the message comes from it and it
    // still has to be closed; a null handle means SQLite could not allocate one.
    if (sqlite3_open_v2(path.toUtf8().constData(), &FHandle, flags, nullptr) != SQLITE_OK) {
        const QString message = FHandle ? QString::fromUtf8(sqlite3_errmsg(FHandle)) : QStringLiteral("out of memory");
        sqlite3_close(FHandle);
        throw TException(QStringLiteral("%1: %2").arg(path, message));
    }
    // With extended codes on, a failure reports for example SQLITE_CONSTRAINT_PRIMARYKEY rather
    // than the bare SQLITE_CONSTRAINT; LastWasConstraint masks them back.
    sqlite3_extended_result_codes(FHandle, 1);
}

TSqliteDatabase::~TSqliteDatabase()
{
    // The _v2 close keeps the connection alive until every statement made on it is finalized, so a
    // statement destroyed later still finds it.
    sqlite3_close_v2(FHandle);
}

void TSqliteDatabase::Fail(const QString& what) const
{
    throw TException(QStringLiteral("%1: %2: %3").arg(FPath, what, QString::fromUtf8(sqlite3_errmsg(FHandle))));
}

bool TSqliteDatabase::LastWasConstraint() const
{
    // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_PRIMARYKEY is 1555,
    // and 1555 & 0xff is 19, SQLITE_CONSTRAINT.
    return (sqlite3_extended_errcode(FHandle) & 0xff) == SQLITE_CONSTRAINT;
}

void TSqliteDatabase::Execute(const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(FHandle, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QStringLiteral("failed");
        sqlite3_free(error);
        throw TException(QStringLiteral("%1: %2").arg(FPath, message));
    }
}

TSqliteStatement::TSqliteStatement(TSqliteDatabase& database, const QString& sql) : FDatabase(database)
{
    const QByteArray text = sql.toUtf8();
    // Only the first statement of sql is compiled; anything after its semicolon is ignored.
    if (sqlite3_prepare_v2(database.Handle(), text.constData(), int(text.size()), &FStatement, nullptr) != SQLITE_OK)
        database.Fail(QStringLiteral("cannot prepare a statement"));
}

TSqliteStatement::~TSqliteStatement()
{
    sqlite3_finalize(FStatement);
}

void TSqliteStatement::Bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(FStatement, index, value) != SQLITE_OK)
        FDatabase.Fail(QStringLiteral("cannot bind a value"));
}

void TSqliteStatement::Bind(int index, const QString& text)
{
    int result = SQLITE_OK;
    if (text.isNull()) {
        result = sqlite3_bind_null(FStatement, index);
    } else {
        const QByteArray bytes = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the QByteArray is freed when this
        // method returns.
        result = sqlite3_bind_text(FStatement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    if (result != SQLITE_OK)
        FDatabase.Fail(QStringLiteral("cannot bind a value"));
}

void TSqliteStatement::BindBlob(int index, QByteArrayView bytes)
{
    if (sqlite3_bind_blob64(FStatement, index, bytes.data(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT)
        != SQLITE_OK)
        FDatabase.Fail(QStringLiteral("cannot bind a value"));
}

bool TSqliteStatement::Step()
{
    const int result = sqlite3_step(FStatement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // Fail never returns, so no value has to follow.
    FDatabase.Fail(QStringLiteral("cannot write or read the store"));
}

void TSqliteStatement::Run()
{
    // Step's answer is dropped: a statement that does give rows stops after its first.
    Step();
    Reset();
}

void TSqliteStatement::Reset()
{
    sqlite3_reset(FStatement);
    // Clearing the bindings makes the next use start with every parameter NULL rather than with
    // the last values.
    sqlite3_clear_bindings(FStatement);
}

std::int64_t TSqliteStatement::Integer(int column) const
{
    return sqlite3_column_int64(FStatement, column);
}

double TSqliteStatement::Real(int column) const
{
    return sqlite3_column_double(FStatement, column);
}

QString TSqliteStatement::Text(int column) const
{
    // The text is fetched before its byte count, the order in which the count describes the UTF-8
    // form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStatement, column));
    if (!text)
        return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(FStatement, column));
}

std::optional<std::string_view> TSqliteStatement::Utf8(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStatement, column));
    if (!text)
        return std::nullopt;
    return std::string_view(text, size_t(sqlite3_column_bytes(FStatement, column)));
}

bool TSqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(FStatement, column) == SQLITE_NULL;
}

QByteArrayView TSqliteStatement::Blob(int column) const
{
    const void* bytes = sqlite3_column_blob(FStatement, column);
    // A zero-length blob also yields a null pointer, so it reads the same as NULL: an empty view.
    return bytes ? QByteArrayView(static_cast<const char*>(bytes), sqlite3_column_bytes(FStatement, column))
                 : QByteArrayView();
}

QString SqlIdentifier(const QString& name)
{
    QString quoted = name;
    // For example, a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
