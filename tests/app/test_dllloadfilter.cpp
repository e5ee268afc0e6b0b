/*
 * Checks the code that swaps one function pointer in a loaded PE image's import table, and the
 * loader wrapper that turns certain DLL names away, both on hand-made data. buildImage lays out a
 * small valid image; each patch row changes at most one field or asks for other names, then
 * compares the result code, the old pointer handed back and the table slot. The wrapper tests
 * point the global systemLdrLoadDll at fakeLoader, which counts its calls in g_forwarded, so both
 * are set before the wrapper is called.
 */
#include "app/dllloadfilter.h"

#include "platform/memoryprotection.h"

#include "support/testmain.h"

#include <QTemporaryFile>
#include <QTest>

#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace DllLoadFilter;

namespace {

// Two 4 KiB pages: the headers lie in the first, the import directory, names and tables in the
// second, from 0x1000 on.
constexpr std::size_t kImageSize = 0x2000;
// PE offset 0x80, a 4-byte signature and a 20-byte file header put the optional header at 0x98.
constexpr std::uint32_t kOptional = 0x80 + 4 + 20;
constexpr std::uint32_t kNtdllNames = 0x1100;
constexpr std::uint32_t kNtdllAddresses = 0x1180;
constexpr std::uint32_t kNtdllDescriptor = 0x1000 + 20;

// Name T explicitly at the call: its size decides how many bytes of the image change.
template <typename T>
void put(unsigned char* image, std::uint32_t offset, T value)
{
    std::memcpy(image + offset, &value, sizeof value);
}

// A PE32+ image as the loader leaves it: KERNEL32.dll imported first, then ntdll.dll with one
// function by ordinal, "NtClose" and "LdrLoadDll".
void buildImage(unsigned char* image)
{
    std::memset(image, 0, kImageSize);
    image[0] = 'M';
    image[1] = 'Z';
    put<std::uint32_t>(image, 0x3c, 0x80);
    std::memcpy(image + 0x80, "PE\0\0", 4);
    put<std::uint16_t>(image, 0x84, 0x8664);
    // 240 bytes are 112 of fixed PE32+ fields plus 16 data directories of 8 bytes each.
    put<std::uint16_t>(image, 0x84 + 16, 240);
    put<std::uint16_t>(image, kOptional, 0x20b);
    put<std::uint32_t>(image, kOptional + 56, kImageSize);
    put<std::uint32_t>(image, kOptional + 108, 16);
    // The import directory is entry 1, at 112 + 8 = 120. Its 60 bytes cover three 20-byte
    // descriptors: KERNEL32.dll, ntdll.dll and the zeroed one that ends the list, which the memset
    // provides.
    put<std::uint32_t>(image, kOptional + 120, 0x1000);
    put<std::uint32_t>(image, kOptional + 124, 60);
    // KERNEL32.dll: one import by name.
    put<std::uint32_t>(image, 0x1000, 0x1400);
    put<std::uint32_t>(image, 0x1000 + 12, 0x1240);
    put<std::uint32_t>(image, 0x1000 + 16, 0x1420);
    std::memcpy(image + 0x1240, "KERNEL32.dll", 13);
    put<std::uint64_t>(image, 0x1400, 0x1300);
    put<std::uint64_t>(image, 0x1420, 0x7777);
    // ntdll.dll
    put<std::uint32_t>(image, kNtdllDescriptor, kNtdllNames);
    put<std::uint32_t>(image, kNtdllDescriptor + 12, 0x1200);
    put<std::uint32_t>(image, kNtdllDescriptor + 16, kNtdllAddresses);
    std::memcpy(image + 0x1200, "ntdll.dll", 10);
    // The top bit marks an import by ordinal, here 5, which has no name to compare. It still takes
    // index 0, so LdrLoadDll has index 2 and its address sits at 0x1180 + 16 = 0x1190. A walk that
    // did not count the ordinal would hit the slot holding 0x2222.
    put<std::uint64_t>(image, kNtdllNames, 0x8000000000000005ULL);
    put<std::uint64_t>(image, kNtdllNames + 8, 0x1300);
    put<std::uint64_t>(image, kNtdllNames + 16, 0x1320);
    put<std::uint64_t>(image, kNtdllAddresses, 0x1111);
    put<std::uint64_t>(image, kNtdllAddresses + 8, 0x2222);
    put<std::uint64_t>(image, kNtdllAddresses + 16, 0x3333);
    // A name entry starts with a 2-byte hint, so the entry at 0x1300 has its text at 0x1302. The
    // copied lengths include the closing zero.
    std::memcpy(image + 0x1302, "NtClose", 8);
    std::memcpy(image + 0x1322, "LdrLoadDll", 11);
}

using Mutation = std::function<void(unsigned char*)>;

int g_forwarded = 0;
NtStatus fakeLoader(const char16_t*, std::uint32_t*, const UnicodeString*, void** handle)
{
    ++g_forwarded;
    *handle = reinterpret_cast<void*>(0x1234);
    return 0;
}

} // namespace

// Lets a std::function travel through a test data column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Mutation)

class TestDllLoadFilter : public QObject
{
    Q_OBJECT

private slots:
    void patchImportAddressTable_data()
    {
        QTest::addColumn<Mutation>("mutate");
        QTest::addColumn<QByteArray>("dll");
        QTest::addColumn<QByteArray>("function");
        // QTest matches each value to its column's type, hence the u suffix on the codes, the
        // QByteArray wrappers and the Mutation casts around the lambdas. The codes are HRESULTs,
        // compared as unsigned numbers.
        QTest::addColumn<quint32>("result");
        const Mutation none = [](unsigned char*) {};
        QTest::newRow("patched") << none << QByteArray("ntdll.dll") << QByteArray("LdrLoadDll") << 0u;
        QTest::newRow("dll name in other case") << none << QByteArray("NTDLL.DLL") << QByteArray("LdrLoadDll") << 0u;
        QTest::newRow("bad signature") << Mutation([](unsigned char* i) { i[0x81] = 'X'; }) << QByteArray("ntdll.dll")
                                       << QByteArray("LdrLoadDll") << 0x800700c1u;
        QTest::newRow("not PE32+") << Mutation([](unsigned char* i) { put<std::uint16_t>(i, kOptional, 0x10b); })
                                   << QByteArray("ntdll.dll") << QByteArray("LdrLoadDll") << 0x800700c1u;
        QTest::newRow("dll absent") << none << QByteArray("absent.dll") << QByteArray("LdrLoadDll") << 0x8007007eu;
        QTest::newRow("address table 0")
            << Mutation([](unsigned char* i) { put<std::uint32_t>(i, kNtdllDescriptor + 16, 0); })
            << QByteArray("ntdll.dll") << QByteArray("LdrLoadDll") << 0x80070057u;
        QTest::newRow("name table 0") << Mutation([](unsigned char* i) { put<std::uint32_t>(i, kNtdllDescriptor, 0); })
                                      << QByteArray("ntdll.dll") << QByteArray("LdrLoadDll") << 0x80070057u;
        QTest::newRow("function absent") << none << QByteArray("ntdll.dll") << QByteArray("LdrUnloadDll") << 0x8007007fu;
        // DLL names match in any case, as an earlier row shows, but function names must match
        // exactly.
        QTest::newRow("function name case differs")
            << none << QByteArray("ntdll.dll") << QByteArray("ldrloaddll") << 0x8007007fu;
        QTest::newRow("dll name past the image")
            << Mutation([](unsigned char* i) { put<std::uint32_t>(i, kNtdllDescriptor + 12, 0x5000); })
            << QByteArray("ntdll.dll") << QByteArray("LdrLoadDll") << 0x800700c1u;
        // After the 2-byte hint the text would start at 0x1fff + 2 = 0x2001, beyond the image's
        // end at 0x2000.
        QTest::newRow("function name past the image")
            << Mutation([](unsigned char* i) { put<std::uint64_t>(i, kNtdllNames + 16, 0x1fff); })
            << QByteArray("ntdll.dll") << QByteArray("LdrLoadDll") << 0x800700c1u;
        // Slot 2 would lie at 0x1ffc + 16 = 0x200c, and even the first 8-byte slot would cross the
        // end at 0x2000.
        QTest::newRow("address table past the image")
            << Mutation([](unsigned char* i) { put<std::uint32_t>(i, kNtdllDescriptor + 16, 0x1ffc); })
            << QByteArray("ntdll.dll") << QByteArray("LdrLoadDll") << 0x800700c1u;
        // The declared size ends inside the first descriptor, which spans 0x1000 to 0x1014. The
        // memory behind it is still mapped, so the row shows that the size in the header is the
        // limit.
        QTest::newRow("image size beyond the walk")
            << Mutation([](unsigned char* i) { put<std::uint32_t>(i, kOptional + 56, 0x1010); })
            << QByteArray("ntdll.dll") << QByteArray("LdrLoadDll") << 0x800700c1u;
    }
    void patchImportAddressTable()
    {
        QFETCH(Mutation, mutate);
        QFETCH(QByteArray, dll);
        QFETCH(QByteArray, function);
        QFETCH(quint32, result);
        void* memory = mmap(nullptr, kImageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(memory != MAP_FAILED);
        auto* image = static_cast<unsigned char*>(memory);
        buildImage(image);
        mutate(image);
        // With the pages read-only, a patch can succeed only by making the slot writable first.
        QCOMPARE(mprotect(memory, kImageSize, PROT_READ), 0);

        void* original = nullptr;
        void* replacement = reinterpret_cast<void*>(0xabcd);
        // The qualifier is needed despite the using directive: inside the class, the test slot of
        // the same name hides the function.
        QCOMPARE(quint32(DllLoadFilter::patchImportAddressTable(memory, dll.constData(), function.constData(),
                                                                replacement, &original)),
                 result);
        // Read at the unmutated place, 0x1190, so a failed row also proves that the real slot kept
        // 0x3333.
        std::uint64_t slot = 0;
        std::memcpy(&slot, image + kNtdllAddresses + 16, sizeof slot);
        if (result == 0) {
            QCOMPARE(original, reinterpret_cast<void*>(0x3333));
            QCOMPARE(slot, std::uint64_t(0xabcd));
            // The patch must put the read-only protection back once the slot is written.
            Platform::MemoryRegion region;
            QVERIFY(Platform::queryMemory(image + kNtdllAddresses, region));
            QCOMPARE(region.protect, Platform::kPageReadOnly);
        } else {
            QCOMPARE(original, nullptr);
            QCOMPARE(slot, std::uint64_t(0x3333));
        }
        munmap(memory, kImageSize);
    }

    void protectFailureIsReportedAsWin32Error()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        QByteArray bytes(kImageSize, 0);
        buildImage(reinterpret_cast<unsigned char*>(bytes.data()));
        file.write(bytes);
        // The mapping below reads the file itself, so bytes still in QFile's buffer have to be
        // written out first.
        file.flush();
        // QTemporaryFile holds its file open for writing too; the refusal needs a descriptor
        // opened for reading only.
        const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        // A shared mapping of a read-only descriptor can never become writable.
        void* memory = mmap(nullptr, kImageSize, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        QVERIFY(memory != MAP_FAILED);
        void* original = nullptr;
        QCOMPARE(quint32(DllLoadFilter::patchImportAddressTable(memory, "ntdll.dll", "LdrLoadDll",
                                                                reinterpret_cast<void*>(1), &original)),
                 0x80070005u);
        QCOMPARE(original, nullptr);
        munmap(memory, kImageSize);
    }

    void blockedNamesAreNotLoaded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("path, mixed case") << "C:\\Program Files\\x\\PERF-mssql.dll" << true;
        QTest::newRow("plain name") << "perf-MSSQL64.dll" << true;
        // Together with the rows above, this puts the shortest blocked beginning at ten
        // characters, "perf-MSSQL": nine are not enough.
        QTest::newRow("only nine letters") << "perf-MSSQ.dll" << false;
        QTest::newRow("other library") << "kernel32.dll" << false;
        QTest::newRow("empty") << "" << false;
    }
    void blockedNamesAreNotLoaded()
    {
        QFETCH(QString, name);
        QFETCH(bool, blocked);
        systemLdrLoadDll = fakeLoader;
        g_forwarded = 0;
        std::u16string text(reinterpret_cast<const char16_t*>(name.utf16()), std::size_t(name.size()));
        UnicodeString dllName;
        // Length counts bytes, not characters: "kernel32.dll" has 12 characters and gives 24.
        // Buffer points into text, which must therefore outlive the call.
        dllName.Length = std::uint16_t(text.size() * 2);
        dllName.MaximumLength = dllName.Length;
        dllName.Buffer = text.data();
        // Starts as neither null nor 0x1234, so the last check shows that a blocked load clears
        // the handle rather than leaving it alone.
        void* handle = reinterpret_cast<void*>(0x99);
        const NtStatus status = filteredLdrLoadDll(nullptr, nullptr, &dllName, &handle);
        QCOMPARE(g_forwarded, blocked ? 0 : 1);
        QCOMPARE(status, blocked ? kStatusDllNotFound : 0);
        QCOMPARE(handle, blocked ? nullptr : reinterpret_cast<void*>(0x1234));
    }

    // A null name pointer and a default-constructed name give the filter nothing to compare, so
    // both must reach the system loader, which makes the count 2.
    void missingNameIsForwarded()
    {
        systemLdrLoadDll = fakeLoader;
        g_forwarded = 0;
        void* handle = nullptr;
        QCOMPARE(filteredLdrLoadDll(nullptr, nullptr, nullptr, &handle), 0);
        UnicodeString empty;
        QCOMPARE(filteredLdrLoadDll(nullptr, nullptr, &empty, &handle), 0);
        QCOMPARE(g_forwarded, 2);
    }
};

HALVARD_TEST_MAIN(TestDllLoadFilter)
#include "test_dllloadfilter.moc"
