#pragma once

#include <QString>

#include <memory>

namespace Platform {

// Read-only queries over Windows Installer databases (.msi files), with the installer's error
// numbers. Backed by libmsi.
namespace Msi {

enum Result : unsigned int
{
    Success = 0,
    InvalidHandle = 6,
    OpenFailed = 110,
    MoreData = 234,
    NoMoreItems = 259,
    BadQuerySyntax = 1615,
    FunctionFailed = 1627,
};

class Record;
class View;

class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Result openReadOnly(const QString& path);
    void close();

private:
    friend class View;
    struct Private;
    std::unique_ptr<Private> d;
};

class View
{
public:
    View();
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Result open(Database& database, const QString& query);
    Result execute();
    // The next row; NoMoreItems after the last.
    Result fetch(Record& record);
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

class Record
{
public:
    Record();
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Field (1-based) as text into a buffer of bufferSize characters, the terminating zero
    // included: a value of bufferSize characters or more gives MoreData and no text.
    Result getString(unsigned int field, int bufferSize, QString& value) const;
    void close();

private:
    friend class View;
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Msi

} // namespace Platform
