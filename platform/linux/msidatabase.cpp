// libmsi first: its GLib headers use the word that Qt defines as a macro.
#include <libmsi.h>

#include "platform/msidatabase.h"

namespace Platform::Msi {

namespace {

// Takes ownership of error and frees it, so callers must not use it afterwards. A null error
// yields the fallback, which the caller picks to suit its operation.
Result fromError(GError* error, Result fallback)
{
    if (!error) {
        return fallback;
    }
    Result result = fallback;
    // Error codes have a meaning only within their domain. Another domain may use the same
    // numbers, so its errors keep the fallback.
    if (error->domain == LIBMSI_RESULT_ERROR) {
        switch (error->code) {
        case LIBMSI_RESULT_OPEN_FAILED: result = OpenFailed; break;
        case LIBMSI_RESULT_BAD_QUERY_SYNTAX: result = BadQuerySyntax; break;
        case LIBMSI_RESULT_INVALID_HANDLE: result = InvalidHandle; break;
        default: break;
        }
    }
    g_error_free(error);
    return result;
}

} // namespace

struct Database::Private
{
    LibmsiDatabase* database = nullptr;
};

struct View::Private
{
    LibmsiQuery* query = nullptr;
};

struct Record::Private
{
    LibmsiRecord* record = nullptr;
};

Database::Database()
    : d(std::make_unique<Private>())
{
}

Database::~Database()
{
    close();
}

Result Database::openReadOnly(const QString& path)
{
    // Releases the database of an earlier call. A failed open therefore leaves the object closed,
    // not back on the previous database.
    close();
    GError* error = nullptr;
    d->database = libmsi_database_new(path.toUtf8().constData(), LIBMSI_DB_FLAGS_READONLY, nullptr, &error);
    if (!d->database) {
        return fromError(error, OpenFailed);
    }
    if (error) {
        g_error_free(error);
    }
    return Success;
}

void Database::close()
{
    if (d->database) {
        g_object_unref(d->database);
        d->database = nullptr;
    }
}

View::View()
    : d(std::make_unique<Private>())
{
}

View::~View()
{
    close();
}

Result View::open(Database& database, const QString& query)
{
    close();
    if (!database.d->database) {
        return InvalidHandle;
    }
    GError* error = nullptr;
    d->query = libmsi_query_new(database.d->database, query.toUtf8().constData(), &error);
    if (!d->query) {
        return fromError(error, BadQuerySyntax);
    }
    if (error) {
        g_error_free(error);
    }
    return Success;
}

// Runs the query that open() prepared. Rows are read afterwards by calling fetch() until it
// returns something other than Success.
Result View::execute()
{
    if (!d->query) {
        return InvalidHandle;
    }
    GError* error = nullptr;
    if (!libmsi_query_execute(d->query, nullptr, &error)) {
        return fromError(error, FunctionFailed);
    }
    return Success;
}

Result View::fetch(Record& record)
{
    // The old row is dropped before anything can fail, so record never holds stale data after an
    // error.
    record.close();
    if (!d->query) {
        return InvalidHandle;
    }
    GError* error = nullptr;
    record.d->record = libmsi_query_fetch(d->query, &error);
    // A null record without an error marks the end of the rows, hence the fallback NoMoreItems.
    if (!record.d->record) {
        return fromError(error, NoMoreItems);
    }
    if (error) {
        g_error_free(error);
    }
    return Success;
}

// Clearing the pointer allows repeated calls, such as the destructor's after an explicit close().
void View::close()
{
    if (d->query) {
        libmsi_query_close(d->query, nullptr);
        g_object_unref(d->query);
        d->query = nullptr;
    }
}

Record::Record()
    : d(std::make_unique<Private>())
{
}

Record::~Record()
{
    close();
}

// value is left empty unless Success is returned. With bufferSize 4, "abc" fits because 3 is below
// 4, while "abcd" gives MoreData.
Result Record::getString(unsigned int field, int bufferSize, QString& value) const
{
    value.clear();
    if (!d->record) {
        return InvalidHandle;
    }
    gchar* text = libmsi_record_get_string(d->record, field);
    if (!text) {
        return FunctionFailed;
    }
    const QString result = QString::fromUtf8(text);
    g_free(text);
    // The installer counts UTF-16 characters and needs room for the terminating zero.
    if (result.size() >= bufferSize) {
        return MoreData;
    }
    value = result;
    return Success;
}

void Record::close()
{
    if (d->record) {
        g_object_unref(d->record);
        d->record = nullptr;
    }
}

} // namespace Platform::Msi
