/*
 * Checks the packed code that JQVClassifyOS makes from a set of OS facts, and the text that
 * JQVGetOSDisplayName makes from a code. Facts builds an input by chained calls, a data row pairs
 * it with the expected code and name, and classification() runs the row through both functions in
 * turn. In the expected codes the top byte is 01 for 64-bit, the next holds the edition, the third
 * the system, and the lowest is 07 for a preinstallation environment. The last test asks the
 * running system instead, between loading and releasing the system table.
 */
#include "runtime/jqvosversion.h"
#include "runtime/jqvsystemtable.h"

#include "support/testmain.h"

#include <cstring>

namespace {

// Builder for the input of one row. The constructor fills in an extended version record with
// version tests switched on, and the setters return the same object, so that calls can be chained
// before .f is copied into the row.
struct Facts
{
    JQVOsFacts f {};

    Facts(uint32_t platform, uint32_t major, uint32_t minor, uint8_t productType)
    {
        f.versionInfo.size = JQV_OSVERSIONINFOEX_SIZE;
        f.versionInfo.platformId = platform;
        f.versionInfo.majorVersion = major;
        f.versionInfo.minorVersion = minor;
        f.versionInfo.productType = productType;
        // Major goes into the low byte and minor into the next one, because the shift binds
        // tighter than the or: 6.3 gives 0x0306.
        f.rawVersion = major | minor << 8;
        f.hasVersionTests = true;
    }
    Facts& product(uint32_t type)
    {
        // The flag and the number belong together: without product() Windows 10 gets edition byte
        // 00. This productType is not versionInfo.productType, which tells a workstation from a
        // server.
        f.hasProductInfo = true;
        f.productType = type;
        return *this;
    }
    Facts& suite(uint16_t mask)
    {
        f.versionInfo.suiteMask = mask;
        return *this;
    }
    Facts& servicePack(uint16_t major)
    {
        f.versionInfo.servicePackMajor = major;
        return *this;
    }
    Facts& csd(const char16_t* text)
    {
        // The terminator is copied too: " A " is three units plus one, at two bytes each, so 8
        // bytes. The text and its terminator have to fit into csdVersion.
        std::memcpy(f.versionInfo.csdVersion, text, (std::char_traits<char16_t>::length(text) + 1) * 2);
        return *this;
    }
    Facts& size(uint32_t size)
    {
        f.versionInfo.size = size;
        return *this;
    }
    Facts& productTypeText(const char* text)
    {
        f.productTypeText = text;
        return *this;
    }
    Facts& pe()
    {
        f.miniNT = true;
        return *this;
    }
    Facts& noVersionTests()
    {
        f.hasVersionTests = false;
        return *this;
    }
    Facts& r2()
    {
        f.serverR2 = true;
        return *this;
    }
    Facts& mediaCenter()
    {
        f.mediaCenter = true;
        return *this;
    }
};

constexpr uint8_t WS = JQV_VER_NT_WORKSTATION;
constexpr uint8_t SRV = JQV_VER_NT_SERVER;

QString displayName(uint32_t code)
{
    // fromUtf16 copies the characters, so the string can be released before the return. A name
    // left null becomes a null QString, which compares equal to an empty one.
    JQVStringW name = nullptr;
    JQVGetOSDisplayName(&name, code);
    const QString text = name ? QString::fromUtf16(name->chars()) : QString();
    JQVStrReleaseW(&name);
    return text;
}

} // namespace

// Lets QtTest keep JQVOsFacts in a data column and QFETCH take it out again. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(JQVOsFacts)

// Classification of OS facts into the packed code, and the display names of codes.
class TestJQVOsVersion : public QObject
{
    Q_OBJECT

private slots:
    void classification_data()
    {
        QTest::addColumn<JQVOsFacts>("facts");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("name");
        // The edition byte is not the product number, and the mapping depends on the system: 48
        // becomes 03 here but 05 on Windows 8.1.
        QTest::newRow("10 Pro") << Facts(2, 10, 0, WS).product(48).f << 0x01031100u << "Windows 10 Pro x64 Edition";
        QTest::newRow("10 Home") << Facts(2, 10, 0, WS).product(101).f << 0x01011100u << "Windows 10 x64 Edition";
        QTest::newRow("10 without product information")
            << Facts(2, 10, 0, WS).f << 0x01001100u << "Windows 10 x64 Edition";
        QTest::newRow("11 counts as 10") << Facts(2, 10, 0, WS).product(4).f << 0x01051100u
                                         << "Windows 10 Enterprise x64 Edition";
        // Product 7 gives edition 00 here, although the same number gives 03 on Server 2008 R2.
        QTest::newRow("Server 2016") << Facts(2, 10, 0, SRV).product(7).f << 0x01001200u
                                     << "Windows Server 2016 x64 Edition";
        // Without version tests the product number has no effect, and the name shrinks to plain
        // Windows. The system byte still differs: FF for 10.0, 00 for 6.3.
        QTest::newRow("10 without version tests")
            << Facts(2, 10, 0, WS).product(48).noVersionTests().f << 0x0100FF00u << "Windows x64 Edition";
        QTest::newRow("8.1 without version tests")
            << Facts(2, 6, 3, WS).product(48).noVersionTests().f << 0x01000000u << "Windows x64 Edition";
        QTest::newRow("8.1 Pro") << Facts(2, 6, 3, WS).product(48).f << 0x01050E00u << "Windows 8.1 Pro x64 Edition";
        QTest::newRow("2012 R2 Datacenter")
            << Facts(2, 6, 3, SRV).product(8).f << 0x01041000u << "Windows Server 2012R2 Datacenter x64 Edition";
        QTest::newRow("8 N") << Facts(2, 6, 2, WS).product(98).f << 0x01020D00u << "Windows 8 N x64 Edition";
        QTest::newRow("2012 Essentials") << Facts(2, 6, 2, SRV).product(30).f << 0x01020F00u
                                         << "Windows Server 2012 Essentials x64 Edition";
        QTest::newRow("7 Ultimate") << Facts(2, 6, 1, WS).product(1).f << 0x01100B00u
                                    << "Windows 7 Ultimate x64 Edition";
        QTest::newRow("7 Ultimate N") << Facts(2, 6, 1, WS).product(28).f << 0x01120B00u
                                      << "Windows 7 Ultimate N x64 Edition";
        QTest::newRow("2008 R2 Standard")
            << Facts(2, 6, 1, SRV).product(7).f << 0x01030C00u << "Windows Server 2008 R2 Standard x64 Edition";
        QTest::newRow("2008 Small Business Premium") << Facts(2, 6, 0, SRV).product(25).f << 0x01060A00u
                                                     << "Windows Small Business Server 2008 Premium x64 Edition";
        // Core follows the word size at the very end, while the edition name Standard stands
        // before it.
        QTest::newRow("2008 Standard Core")
            << Facts(2, 6, 0, SRV).product(13).f << 0x01020A00u << "Windows Server 2008 Standard x64 Edition Core";
        QTest::newRow("2008 Essential Business Additional")
            << Facts(2, 6, 0, SRV).product(60).f << 0x012E0A00u
            << "Windows Essential Business Additional Server 2008 x64 Edition";
        QTest::newRow("2008 without Hyper-V") << Facts(2, 6, 0, SRV).product(64).f << 0x01310A00u
                                              << "Windows Cluster Server 2008 without Hyper-V x64 Edition";
        // Product 65 still gets an edition byte of its own, 32, but the name shows no edition
        // text.
        QTest::newRow("2008, last product type")
            << Facts(2, 6, 0, SRV).product(65).f << 0x01320A00u << "Windows Server 2008 x64 Edition";
        QTest::newRow("Vista Home Premium")
            << Facts(2, 6, 0, WS).product(3).f << 0x01050900u << "Windows Vista Home Premium x64 Edition";
        // The 5.x rows carry no product number. Suite bits, the product type text and the extra
        // flags choose the edition instead.
        QTest::newRow("2003 Datacenter") << Facts(2, 5, 2, SRV).suite(JQV_VER_SUITE_DATACENTER).f << 0x01040700u
                                         << "Windows Server 2003 Datacenter x64 Edition";
        // With a second suite bit set as well, the storage edition still comes out. r2() moves the
        // system byte from 07 to 08.
        QTest::newRow("2003 R2 Storage") << Facts(2, 5, 2, SRV).suite(JQV_VER_SUITE_STORAGE_SERVER | 0x80).r2().f
                                         << 0x01060800u << "Windows Storage Server 2003 R2 x64 Edition";
        // Version 5.2 is shared with Server 2003. The workstation facts turn it into XP, system
        // byte 06 instead of 07.
        QTest::newRow("64-bit XP") << Facts(2, 5, 2, WS).productTypeText("winnt").f << 0x01030600u
                                   << "Windows XP Professional x64 Edition";
        // The personal suite bit alone means Home, edition 02, as in the next row. The media
        // center flag has to win over it and give 04.
        QTest::newRow("XP Media Center") << Facts(2, 5, 1, WS).mediaCenter().suite(JQV_VER_SUITE_PERSONAL).f
                                         << 0x01040600u << "Windows XP Media Center x64 Edition";
        QTest::newRow("XP Home") << Facts(2, 5, 1, WS).suite(JQV_VER_SUITE_PERSONAL).f << 0x01020600u
                                 << "Windows XP Home x64 Edition";
        // With the old record size and a product type of 0, the text LanmanNT is what leads to the
        // server edition.
        QTest::newRow("2000, old record, LanmanNT")
            << Facts(2, 5, 0, 0).size(JQV_OSVERSIONINFO_SIZE).productTypeText("LanmanNT").f << 0x01030500u
            << "Windows 2000 Advanced Server x64 Edition";
        // With neither a record nor a product type text, the result is the Professional edition.
        QTest::newRow("2000, no record") << Facts(2, 5, 0, 0).size(0).f << 0x01010500u
                                         << "Windows 2000 Professional x64 Edition";
        QTest::newRow("NT 4 Server") << Facts(2, 4, 0, SRV).f << 0x01020400u << "Windows NT Server x64 Edition";
        // The letter has to be recognised with blanks around it, here on both sides and in the
        // next row in front only.
        QTest::newRow("98 SE") << Facts(1, 4, 10, 0).csd(u" A ").f << 0x01010200u << "Windows 98 SE x64 Edition";
        QTest::newRow("95 OSR2") << Facts(1, 4, 0, 0).csd(u" B").f << 0x01010100u << "Windows 95 OSR2 x64 Edition";
        // For a preinstallation environment the system byte stands for the version of the
        // environment: 6.0 gives 06 and v2.0, 5.1 with service pack 2 gives 04 and v1.5, and 10.0
        // gives FF with no version in the name.
        QTest::newRow("PE 2.0") << Facts(2, 6, 0, WS).pe().f << 0x01000607u
                                << "Windows Preinstallation Environment v2.0 x64 Edition";
        QTest::newRow("PE 1.5") << Facts(2, 5, 1, WS).servicePack(2).pe().f << 0x01000407u
                                << "Windows Preinstallation Environment v1.5 x64 Edition";
        QTest::newRow("PE on 10") << Facts(2, 10, 0, WS).pe().f << 0x0100FF07u
                                  << "Windows Preinstallation Environment x64 Edition";
    }
    void classification()
    {
        QFETCH(JQVOsFacts, facts);
        QFETCH(uint, code);
        QFETCH(QString, name);
        uint32_t packed = 0;
        QVERIFY(JQVClassifyOS(&facts, &packed));
        // Compared as hexadecimal text, so that a failure prints the codes in the form the rows
        // use.
        QCOMPARE(QString::number(packed, 16), QString::number(code, 16));
        QCOMPARE(displayName(packed), name);
        // JQVClassifyOS writes to the facts it is given: rows that start with size 0 or the old
        // record size must end with the extended size too. QFETCH made a local copy, so the row
        // itself is untouched.
        QCOMPARE(facts.versionInfo.size, JQV_OSVERSIONINFOEX_SIZE);
    }

    void displayNames()
    {
        QCOMPARE(displayName(0x01000003), QString());
        // Without the 64-bit word size the name stays as the tables build it.
        QCOMPARE(displayName(0x00031100), QStringLiteral("Windows 10 Pro"));
        // System byte 13 lies one past the 12 of Server 2016 and falls back to the plain name.
        QCOMPARE(displayName(0x01001300), QStringLiteral("Windows x64 Edition"));
    }

    void theLiveSystemIsAWindows10Workstation()
    {
        QVERIFY(JQVLoadSystemTable());
        uint32_t code = 0, raw = 0;
        QVERIFY(JQVGetOSVersion(&code, &raw));
        QCOMPARE(code, 0x01031100u);
        // Major 10 in the low byte and minor 0 above it. The upper half of the raw value is masked
        // off and may hold anything.
        QCOMPARE(raw & 0xFFFF, 0x000Au);
        QVERIFY(!JQVIsServerOS());
        // Major has to be compared before minor. Taken as plain numbers, the raw 0x000A would lie
        // below the 0x0306 of version 6.3.
        QVERIFY(JQVIsOSVersionOrGreater(6, 3, 0));
        QVERIFY(JQVIsOSVersionOrGreater(10, 0, 0));
        QVERIFY(!JQVIsOSVersionOrGreater(10, 1, 0));
        JQVReleaseSystemTable();
    }
};

HALVARD_TEST_MAIN(TestJQVOsVersion)
#include "test_jqvosversion.moc"
