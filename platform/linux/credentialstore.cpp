/*
 * Keeps one user and password per key, in the desktop's Secret Service when it can be reached and
 * otherwise in a sealed file under the user's data folder. A write or read first looks for a
 * session bus, then runs the service call on a worker thread with a time limit, and turns to the
 * file when the service is absent, late or has no usable answer. Both places hold the same JSON
 * record, which repeats its key so that a record found under the wrong key is rejected on
 * decoding. A successful call notes in m_lastBackend which place served it; a failed one leaves
 * that field alone.
 */
#include "platform/credentialstore.h"

#include "platform/dataprotection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcCredentialStore, "CredentialStore")

namespace Platform {

namespace {

// Upper bound in bytes for a sealed file, checked before its buffer is allocated: 65536 bytes are
// still read, 65537 are refused.
constexpr qint64 kMaxSealedSize = 64 * 1024;

// The schema name and the "key" attribute together identify an item, so changing either makes
// records already stored unfindable. The null entry ends the attribute list.
const SecretSchema kSchema = {
    "com.tessaly.halvard.Credential",
    SECRET_SCHEMA_NONE,
    {
        { "key", SECRET_SCHEMA_ATTRIBUTE_STRING },
        { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Deleter that gives back one reference. Wrap only pointers whose reference the caller owns; a
// borrowed one would be released twice.
struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// Owns the GError that a GLib call reports through its out parameter. Pass it by reference, since
// a copy would free the same error twice, and hand it to a further call only while error is still
// null, as GLib expects.
struct GErrorHolder
{
    GError* error = nullptr;
    ~GErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    // Null string when no error was set, which happens for a locked collection: that is a refusal
    // without a GError.
    QString message() const { return error ? QString::fromUtf8(error->message) : QString(); }
};

// The session bus, as named by the environment. GLib would otherwise try to launch a bus of its own
// when none is named, which a store must not do.
QByteArray sessionBusAddress()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    // With no address in the environment, the conventional socket is tried: a runtime folder of
    // /run/user/1000 gives unix:path=/run/user/1000/bus, provided a socket exists there. An empty
    // result means no bus.
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty())
        return {};
    const QByteArray socket = runtimeDir + "/bus";
    struct stat st
    {
    };
    if (::stat(socket.constData(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return {};
    return "unix:path=" + socket;
}

// The bus address only decides whether the Secret Service is tried; GLib keeps one shared session
// connection, which must never end the process when the bus goes away.
GPtr<SecretService> openService(GCancellable* cancellable, GErrorHolder& error)
{
    GPtr<SecretService> service(
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, &error.error));
    // The connection is borrowed from the proxy, so it is not unreferenced here.
    if (service)
        g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(service.get())), FALSE);
    return service;
}

QByteArray encodeCredential(const QString& key, const CredentialStore::Credential& credential)
{
    return QJsonDocument(QJsonObject {
                             { QStringLiteral("key"), key },
                             { QStringLiteral("user"), credential.user },
                             { QStringLiteral("password"), credential.password },
                         })
        .toJson(QJsonDocument::Compact);
}

// Accepts a record only if it is a JSON object whose key equals the requested one and whose user
// and password are non-empty strings. Anything else counts as no record, so callers need not tell
// damage from absence.
std::optional<CredentialStore::Credential> decodeCredential(const QString& key, const QByteArray& json)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue storedKey = object.value(QStringLiteral("key"));
    const QJsonValue user = object.value(QStringLiteral("user"));
    const QJsonValue password = object.value(QStringLiteral("password"));
    if (!storedKey.isString() || storedKey.toString() != key || !user.isString() || !password.isString())
        return std::nullopt;
    if (user.toString().isEmpty() || password.toString().isEmpty())
        return std::nullopt;
    return CredentialStore::Credential { user.toString(), password.toString() };
}

// Blocks on the bus, so it is run through bounded(). Not finding a record and failing to search
// both give nullopt, which sends read() on to the sealed file.
std::optional<CredentialStore::Credential> secretRead(const QString& key, GCancellable* cancellable)
{
    GErrorHolder error;
    GPtr<SecretService> service = openService(cancellable, error);
    if (!service) {
        qCDebug(lcCredentialStore) << "Secret Service not available:" << error.message();
        return std::nullopt;
    }
    const QByteArray keyUtf8 = key.toUtf8();
    GHashTable* attributes = secret_attributes_build(&kSchema, "key", keyUtf8.constData(), nullptr);
    // Without SECRET_SEARCH_UNLOCK: a locked keyring yields its items without secrets, never a prompt.
    GList* items = secret_service_search_sync(
        service.get(), &kSchema, attributes, SECRET_SEARCH_LOAD_SECRETS, cancellable, &error.error);
    g_hash_table_unref(attributes);
    std::optional<CredentialStore::Credential> result;
    for (GList* it = items; it && !result; it = it->next) {
        auto* item = static_cast<SecretItem*>(it->data);
        // Returns a reference of our own, or null when the secret was not loaded, as for a locked
        // item.
        SecretValue* value = secret_item_get_secret(item);
        if (!value)
            continue;
        gsize length = 0;
        const gchar* data = secret_value_get(value, &length);
        // The length is passed because the secret need not end in a zero byte, and the bytes are
        // copied before the value that owns them is released.
        result = decodeCredential(key, QByteArray(data, qsizetype(length)));
        secret_value_unref(value);
    }
    g_list_free_full(items, g_object_unref);
    if (error.error)
        qCDebug(lcCredentialStore) << "Secret Service search failed:" << error.message();
    return result;
}

// Blocks on the bus like secretRead(). False covers every refusal, after which write() uses the
// sealed file.
bool secretWrite(const QString& key, const QByteArray& secret, GCancellable* cancellable)
{
    GErrorHolder error;
    GPtr<SecretService> service = openService(cancellable, error);
    if (!service) {
        qCDebug(lcCredentialStore) << "Secret Service not available:" << error.message();
        return false;
    }
    // Storing into a locked collection would ask the user to unlock it.
    GPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error.error));
    // A missing default collection can come back as null without an error, so the logged message
    // may be empty.
    if (!collection || secret_collection_get_locked(collection.get())) {
        qCDebug(lcCredentialStore) << "Secret Service has no unlocked default collection" << error.message();
        return false;
    }
    const QByteArray keyUtf8 = key.toUtf8();
    const QByteArray label = "halvard: " + keyUtf8;
    GHashTable* attributes = secret_attributes_build(&kSchema, "key", keyUtf8.constData(), nullptr);
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "application/json");
    // An item in this collection with the same attributes is updated, so writing a key again does
    // not pile up records.
    const gboolean stored = secret_service_store_sync(service.get(), &kSchema, attributes,
        g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.get())), label.constData(), value, cancellable,
        &error.error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    if (!stored)
        qCDebug(lcCredentialStore) << "Secret Service refused the record:" << error.message();
    return stored;
}

// Runs a Secret Service operation on a worker thread and waits at most timeoutMs for it. A late
// operation is cancelled and left to finish on its own; its answer is dropped.
template <typename Result, typename Operation> std::optional<Result> bounded(int timeoutMs, Operation operation)
{
    // Two references are held, one for this function and one for the worker, because either may
    // finish first. The worker's is taken before the thread starts.
    GCancellable* cancellable = g_cancellable_new();
    // Shared with the worker, which may still set the value after this function has returned on a
    // timeout. For the same reason the operation must own all it captures, and it must not throw,
    // since an exception leaving a thread ends the process.
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    g_object_ref(cancellable);
    std::thread worker([promise, cancellable, operation] {
        promise->set_value(operation(cancellable));
        g_object_unref(cancellable);
    });
    std::optional<Result> result;
    if (future.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready) {
        // The value is already set, so the join waits only for the worker's last cleanup.
        worker.join();
        result = future.get();
    } else {
        qCWarning(lcCredentialStore) << "Secret Service did not answer within" << timeoutMs << "ms";
        g_cancellable_cancel(cancellable);
        // Destroying a thread that is neither joined nor detached would terminate the process. The
        // empty result tells a timeout apart from an operation that answered false.
        worker.detach();
    }
    g_object_unref(cancellable);
    return result;
}

QString defaultSealedFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/halvard/credentials");
}

} // namespace

CredentialStore::CredentialStore()
    : m_sealedFolder(defaultSealedFolder())
{
}

bool CredentialStore::secretServiceNamed() const
{
    return m_secretServiceEnabled && !sessionBusAddress().isEmpty();
}

// Hashing gives a fixed-length name, 64 hex digits plus ".sealed", whatever the key contains; a
// slash in a key cannot turn into a subfolder.
QString CredentialStore::sealedFilePath(const QString& key) const
{
    const QByteArray name = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_sealedFolder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".sealed");
}

// The protected text is stored as Latin-1, so it must hold no character outside that set.
std::optional<QByteArray> CredentialStore::seal(const QString& key, const Credential& credential)
{
    const std::optional<QString> sealed = DataProtection::protect(QString::fromUtf8(encodeCredential(key, credential)));
    if (!sealed)
        return std::nullopt;
    return sealed->toLatin1();
}

// Surrounding whitespace, such as a final newline, is tolerated. The key check in
// decodeCredential() also rejects a file moved to another key's name.
std::optional<CredentialStore::Credential> CredentialStore::unseal(const QString& key, const QByteArray& content)
{
    const std::optional<QString> plain = DataProtection::unprotect(QString::fromLatin1(content.trimmed()));
    if (!plain)
        return std::nullopt;
    return decodeCredential(key, plain->toUtf8());
}

bool CredentialStore::write(const QString& key, const QString& user, const QString& password)
{
    const Credential credential { user, password };
    if (secretServiceNamed()) {
        const QByteArray secret = encodeCredential(key, credential);
        const auto stored
            = bounded<bool>(m_timeoutMs, [key, secret](GCancellable* c) { return secretWrite(key, secret, c); });
        // A timeout and a refusal are treated alike: both fall through to the sealed file.
        if (stored.value_or(false)) {
            // An older sealed copy would otherwise outlive the record it stood in for.
            QFile::remove(sealedFilePath(key));
            m_lastBackend = Backend::SecretService;
            return true;
        }
    }
    if (!writeSealed(key, credential))
        return false;
    m_lastBackend = Backend::SealedFile;
    return true;
}

std::optional<CredentialStore::Credential> CredentialStore::read(const QString& key)
{
    if (secretServiceNamed()) {
        const auto found
            = bounded<std::optional<Credential>>(m_timeoutMs, [key](GCancellable* c) { return secretRead(key, c); });
        // The outer optional says the service answered in time, the inner one that it had a
        // record; both are needed.
        if (found && *found) {
            m_lastBackend = Backend::SecretService;
            return *found;
        }
    }
    std::optional<Credential> sealed = readSealed(key);
    if (sealed)
        m_lastBackend = Backend::SealedFile;
    return sealed;
}

bool CredentialStore::writeSealed(const QString& key, const Credential& credential)
{
    const std::optional<QByteArray> content = seal(key, credential);
    if (!content) {
        qCWarning(lcCredentialStore) << "cannot seal the record";
        return false;
    }
    if (!QDir().mkpath(m_sealedFolder)) {
        qCWarning(lcCredentialStore) << "cannot create" << m_sealedFolder;
        return false;
    }
    ::chmod(QFile::encodeName(m_sealedFolder).constData(), 0700);
    const QByteArray path = QFile::encodeName(sealedFilePath(key));
    // The temporary file sits beside its target because rename cannot cross file systems. The
    // process id keeps two processes from sharing one name.
    const QByteArray tmp = path + ".tmp." + QByteArray::number(::getpid());
    ::unlink(tmp.constData());
    // O_EXCL insists on a new file, created with mode 0600; a leftover of the same name would make
    // this fail, hence the unlink before it.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcCredentialStore) << "cannot write" << sealedFilePath(key);
        return false;
    }
    // A short write counts as failure. The fsync comes before the rename so that the final name
    // does not point to data that has not reached the disk.
    const bool written
        = ::write(fd, content->constData(), size_t(content->size())) == content->size() && ::fsync(fd) == 0;
    ::close(fd);
    // The rename replaces the old record in one step: a reader sees the old or the new one, whole.
    if (!written || ::rename(tmp.constData(), path.constData()) != 0) {
        ::unlink(tmp.constData());
        qCWarning(lcCredentialStore) << "cannot write" << sealedFilePath(key);
        return false;
    }
    return true;
}

std::optional<CredentialStore::Credential> CredentialStore::readSealed(const QString& key)
{
    const QByteArray path = QFile::encodeName(sealedFilePath(key));
    // A missing file is the normal case for an unknown key and is not logged. O_NOFOLLOW makes a
    // symbolic link at this path fail too.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    // The checks use the open descriptor rather than the path, so they describe the very file that
    // is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size > kMaxSealedSize) {
        ::close(fd);
        qCWarning(lcCredentialStore) << "ignoring a sealed record that is not a small file of this user";
        return std::nullopt;
    }
    QByteArray content(qsizetype(st.st_size), Qt::Uninitialized);
    const ssize_t n = ::read(fd, content.data(), size_t(content.size()));
    ::close(fd);
    // The file shrank or the read failed; a partial record is not passed on.
    if (n != content.size())
        return std::nullopt;
    std::optional<Credential> credential = unseal(key, content);
    if (!credential)
        qCWarning(lcCredentialStore) << "sealed record cannot be opened";
    return credential;
}

} // namespace Platform
