// Start-up cost of the stored proxy credentials: ProxyAuthenticator::loadStoredCredentials with a
// Secret Service (gnome-keyring on a private bus) and with none, against a bare libsecret look-up of
// an absent item, alternating in one run. Runs itself under tests/support/run-with-keyring.

#include "login/credentialstorage.h"
#include "login/proxyauthenticator.h"
#include "platform/dataprotection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// Replaces itself with the keyring wrapper on the first start, then stores the same credentials
// twice: in the Secret Service and in a sealed file. Each round times a load from either store and
// then a bare look-up. What steers a store to its sealed file is the process-wide
// DBUS_SESSION_BUS_ADDRESS, so main unsets it just around the sealed operations and restores it
// before anything that needs the bus. A load that fails ends the run without a RESULT line.
constexpr int kRounds = 40;

// One string attribute; the entry with a null name ends the list.
const SecretSchema kProbeSchema = {
    "com.tessaly.halvard.Credential",
    SECRET_SCHEMA_NONE,
    { { "key", SECRET_SCHEMA_ATTRIBUTE_STRING }, { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

double median(std::vector<double> values)
{
    // Sorts its own copy, so the caller keeps the round order. Needs at least one value; with 40
    // it averages values[19] and values[20].
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void print(const char* name, const std::vector<double>& values)
{
    std::printf("%-60s median %8.3f ms  (min %.3f, max %.3f, n=%zu)\n", name, median(values),
        *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
        values.size());
}

// Times one start-up load; false when the credentials did not load.
bool timeLoad(CredentialStorage& storage, std::vector<double>& into)
{
    // Covers building a new authenticator as well as the load, so no state carries over in that
    // object. The time is stored even when the load fails, but the caller then stops.
    QElapsedTimer timer;
    timer.start();
    auto broker = std::make_shared<ProxyAuthenticator>(&storage, nullptr, nullptr);
    broker->loadStoredCredentials();
    into.push_back(double(timer.nsecsElapsed()) / 1e6);
    return broker->state() == ProxyAuthenticator::CredentialsState::Stored;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("HALVARD_TEST_KEYRING")) {
        const QByteArray wrapper = HALVARD_SOURCE_DIR "/tests/support/run-with-keyring";
        // The wrapper comes first, then this program's own path and arguments, then the null that
        // execv needs as the end.
        std::vector<char*> args { const_cast<char*>(wrapper.constData()) };
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execv(wrapper.constData(), args.data());
        // Reached only when execv failed, since on success it does not return.
        std::perror("bench_credentials: cannot run run-with-keyring");
        return 1;
    }
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    if (qgetenv("HALVARD_TEST_KEYRING") != "1") {
        std::fprintf(stderr, "bench_credentials: no Secret Service could be started on this machine\n");
        return 1;
    }
    QTemporaryDir dir;
    // Set before either storage is written, and kept in the temporary folder with the sealed
    // files.
    Platform::DataProtection::setKeyFilePath(dir.filePath(QStringLiteral("protection.key")));
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");

    CredentialStorage keyring;
    keyring.store().setSealedFolder(dir.filePath(QStringLiteral("keyring-sealed")));
    CredentialStorage sealed;
    sealed.store().setSealedFolder(dir.filePath(QStringLiteral("sealed")));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool sealedWritten = sealed.write(ProxyAuthenticator::kCredentialsKey, L"technician", L"pässwörd");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    // The back end is looked at only after a successful write. Without this check a fallback to
    // the sealed file would be timed as the keyring.
    if (!sealedWritten || !keyring.write(ProxyAuthenticator::kCredentialsKey, L"technician", L"pässwörd")
        || keyring.store().lastBackend() != Platform::CredentialStore::Backend::SecretService) {
        std::fprintf(stderr, "bench_credentials: the credentials could not be stored\n");
        return 1;
    }

    std::vector<double> withKeyring, withoutSecretService, bareAbsent;
    for (int round = 0; round < kRounds; ++round) {
        if (!timeLoad(keyring, withKeyring))
            return 1;
        // No session bus named: the store goes to its sealed file at once.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The result is held until the bus address is back, then tested.
        const bool loaded = timeLoad(sealed, withoutSecretService);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        if (!loaded)
            return 1;

        QElapsedTimer timer;
        timer.start();
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(&kProbeSchema, nullptr, &error, "key", "absent.key", nullptr);
        // Taken before the clean-up, so freeing the result or the error is not counted.
        bareAbsent.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (found)
            secret_password_free(found);
        if (error)
            g_error_free(error);
    }

    print("loadStoredCredentials, Secret Service (gnome-keyring)", withKeyring);
    print("loadStoredCredentials, no Secret Service (sealed file)", withoutSecretService);
    print("bare libsecret look-up of an absent item", bareAbsent);
    std::printf("RESULT keyring_ms=%.3f no_secret_service_ms=%.3f bare_libsecret_absent_ms=%.3f\n", median(withKeyring),
        median(withoutSecretService), median(bareAbsent));
    return 0;
}
