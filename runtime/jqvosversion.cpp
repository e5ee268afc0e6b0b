/*
 * Works out which Windows release and edition a set of system facts describes, packs the answer
 * into one 32-bit code and turns such a code into a display name. JQVLiveOsFacts collects the
 * facts, completeVersionInfo fills gaps in the version record, and the classifiers then pick
 * version and edition numbers. Completion has to come first, because the classifiers read the
 * product type it may set. The edition numbers double as indexes into the word tables, so the
 * mapping tables, classifiers and name builders must change together.
 */
#include "runtime/jqvosversion.h"

#include "runtime/jqvsystemfunctions.h"

#include <strings.h>

#include <initializer_list>
#include <span>
#include <string>

namespace {

// Links a product type reported by the system to this code's edition number, which in turn selects
// a word. In kTen, type 48 gives edition 3, and kTenWords[3] is " Pro".
struct ProductRow
{
    uint32_t productType;
    uint32_t edition;
};

const ProductRow kVista[] = { { 11, 1 }, { 5, 2 }, { 2, 3 }, { 26, 4 }, { 3, 5 }, { 16, 6 }, { 6, 7 }, { 27, 8 },
    { 4, 9 }, { 28, 10 }, { 1, 11 } };
const ProductRow kSeven[] = { { 11, 1 }, { 66, 2 }, { 47, 3 }, { 2, 4 }, { 67, 5 }, { 5, 6 }, { 3, 7 }, { 68, 8 },
    { 26, 9 }, { 48, 10 }, { 69, 11 }, { 49, 12 }, { 4, 13 }, { 70, 14 }, { 27, 15 }, { 1, 16 }, { 28, 18 } };
// Serves versions 13 and 14 alike, just as kServer2012 serves 15 and 16.
const ProductRow kEight[] = { { 101, 1 }, { 98, 2 }, { 99, 3 }, { 100, 4 }, { 48, 5 }, { 49, 6 }, { 4, 7 }, { 27, 8 } };
const ProductRow kServer2012[] = { { 33, 1 }, { 30, 2 }, { 7, 3 }, { 8, 4 } };
const ProductRow kTen[] = { { 101, 1 }, { 98, 2 }, { 48, 3 }, { 49, 4 }, { 4, 5 }, { 27, 6 } };
// Server 2008 and 2008 R2: the product types in the order of their edition indexes 1 to 50.
const uint32_t kServer2008Types[]
    = { 19, 13, 7, 9, 24, 25, 12, 8, 14, 10, 15, 20, 21, 22, 23, 17, 18, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
          41, 42, 43, 44, 45, 46, 50, 51, 52, 53, 54, 55, 56, 57, 63, 59, 60, 61, 62, 64, 65 };

// Words carry their own leading blank because names are built by plain appending. Entry 0 is null
// in these tables, so an unknown edition adds nothing.
const char16_t* const kNtWords[] = { nullptr, u" Workstation", u" Server", u" Advanced Server" };
const char16_t* const k2000Words[]
    = { nullptr, u" Professional", u" Server", u" Advanced Server", u" Server Datacenter Edition" };
const char16_t* const kXpWords[]
    = { nullptr, u" Starter", u" Home", u" Professional", u" Media Center Edition", u" Tablet PC Edition" };
const char16_t* const kVistaWords[] = { nullptr, u" Starter", u" Home Basic N", u" Home Basic", u" Home Premium N",
    u" Home Premium", u" Business N", u" Business", u" Enterprise N", u" Enterprise", u" Ultimate N", u" Ultimate" };
const char16_t* const kSevenWords[] = { nullptr, u" Starter", u" Starter E", u" Starter N", u" Home Basic",
    u" Home Basic E", u" Home Basic N", u" Home Premium", u" Home Premium E", u" Home Premium N", u" Professional",
    u" Professional E", u" Professional N", u" Enterprise", u" Enterprise E", u" Enterprise N", u" Ultimate",
    u" Ultimate E", u" Ultimate N" };
const char16_t* const kEightWords[]
    = { nullptr, u"", u" N", u" China", u" Single language", u" Pro", u" Pro N", u" Enterprise", u" Enterprise N" };
const char16_t* const kServer2012Words[] = { nullptr, u" Foundation", u" Essentials", u" Standard", u" Datacenter" };
const char16_t* const kTenWords[] = { nullptr, u"", u" N", u" Pro", u" Pro N", u" Enterprise", u" Enterprise N" };
const char16_t* const kPeWords[] = { nullptr, u" v1.0", u" v1.1", u" v1.2", u" v1.5", u" v1.6", u" v2.0", u" v2.1" };

// Edition 0 stands for unknown: either there is no product information or the type has no row.
template <size_t N> uint32_t editionOf(const ProductRow (&rows)[N], const JQVOsFacts& f)
{
    if (!f.hasProductInfo)
        return 0;
    for (const ProductRow& row : rows) {
        if (row.productType == f.productType)
            return row.edition;
    }
    return 0;
}

uint32_t server2008Edition(const JQVOsFacts& f)
{
    if (!f.hasProductInfo)
        return 0;
    for (uint32_t i = 0; i < sizeof kServer2008Types / sizeof kServer2008Types[0]; ++i) {
        // The edition is the position plus one, so type 7 at index 2 gives edition 3. Inserting or
        // removing an entry would shift later editions away from the sets in server2008Name.
        if (kServer2008Types[i] == f.productType)
            return i + 1;
    }
    return 0;
}

bool productTypeIs(const JQVOsFacts& f, const char* text)
{
    // The comparison ignores case, and a missing text matches nothing.
    return f.productTypeText && strcasecmp(f.productTypeText, text) == 0;
}

bool isWorkstation(const JQVOsFacts& f)
{
    return f.versionInfo.productType == JQV_VER_NT_WORKSTATION;
}

// VerifyVersionInfoW with the product type test.
bool verifiesAsServer(const JQVOsFacts& f)
{
    // Without version tests the answer is false, so classifyWindows then takes the workstation
    // side of such a choice.
    return f.hasVersionTests && f.versionInfo.productType != JQV_VER_NT_WORKSTATION;
}

// VerifyVersionInfoW with major, minor and service-pack major, each at least.
bool verifiesAtLeast(const JQVOsFacts& f, uint32_t major, uint32_t minor, uint32_t servicePack)
{
    if (!f.hasVersionTests)
        return false;
    // The first part that differs decides: 6.1 without a service pack is at least 6.0 with service
    // pack 2, because the minor number already settles it.
    const JQVOsVersionInfo& v = f.versionInfo;
    if (v.majorVersion != major)
        return v.majorVersion > major;
    if (v.minorVersion != minor)
        return v.minorVersion > minor;
    return v.servicePackMajor >= servicePack;
}

void completeVersionInfo(JQVOsFacts& f)
{
    JQVOsVersionInfo& v = f.versionInfo;
    if (v.size != JQV_OSVERSIONINFOEX_SIZE) {
        if (v.size < JQV_OSVERSIONINFO_SIZE) {
            // The raw value packs major in the low byte, minor in the next and the build in the
            // high half: 0x0A280105 is 5.1 build 2600. A set top bit marks platform 1, where no
            // build is taken.
            v.majorVersion = f.rawVersion & 0xFF;
            v.minorVersion = (f.rawVersion >> 8) & 0xFF;
            if (f.rawVersion & 0x80000000u) {
                v.platformId = 1;
            } else {
                v.platformId = 2;
                v.buildNumber = f.rawVersion >> 16;
            }
        }
        if (productTypeIs(f, "ServerNT")) {
            v.productType = JQV_VER_NT_SERVER;
        } else if (productTypeIs(f, "LanmanNT")) {
            v.productType = JQV_VER_NT_SERVER;
            // The added suite bit makes a version 4 system come out as edition 3, " Advanced
            // Server".
            v.suiteMask |= JQV_VER_SUITE_ENTERPRISE;
        } else {
            // A 64-bit XP reports 5.2 and counts as XP.
            if (v.majorVersion == 5 && v.minorVersion == 2 && productTypeIs(f, "WinNT"))
                v.minorVersion = 1;
            v.productType = JQV_VER_NT_WORKSTATION;
        }
        // Marks the record as complete, so another pass leaves product type and suite mask
        // untouched.
        v.size = JQV_OSVERSIONINFOEX_SIZE;
    } else if (v.majorVersion == 5 && v.minorVersion == 2 && productTypeIs(f, "WinNT")) {
        v.minorVersion = 1;
    }
}

void classifyPe(const JQVOsFacts& f, uint32_t& version)
{
    const JQVOsVersionInfo& v = f.versionInfo;
    const uint32_t sp = v.servicePackMajor;
    if (v.majorVersion == 5 && v.minorVersion == 1)
        version = sp == 0 ? 1 : sp == 1 ? 2 : 4;
    else if (v.majorVersion == 5 && v.minorVersion == 2)
        version = sp == 0 ? 3 : 5;
    else if (v.majorVersion == 6 && v.minorVersion == 0)
        version = isWorkstation(f) ? 6 : 7;
    else
        version = v.majorVersion < 6 ? 0 : JQV_OS_VERSION_NEWER;
}

// Several suite bits can be set together, so the order of the tests is a ranking. With both the
// datacenter and enterprise bits the result is 4, not 3. With none of the tested bits it is 1, the
// standard edition.
uint32_t server2003Edition(uint16_t suite)
{
    if (suite & JQV_VER_SUITE_WH_SERVER)
        return 8;
    if (suite & JQV_VER_SUITE_COMPUTE_SERVER)
        return 7;
    if (suite & JQV_VER_SUITE_STORAGE_SERVER)
        return 6;
    if (suite & JQV_VER_SUITE_BLADE)
        return 5;
    if (suite & JQV_VER_SUITE_DATACENTER)
        return 4;
    if (suite & JQV_VER_SUITE_ENTERPRISE)
        return 3;
    if (suite & JQV_VER_SUITE_SMALLBUSINESS)
        return 2;
    return 1;
}

// Results are the version numbers 1 to 18 that windowsName switches on, JQV_OS_VERSION_NEWER, or 0
// for unknown. Platform ids other than 1 and 2 leave both results 0.
void classifyWindows(const JQVOsFacts& f, uint32_t& version, uint32_t& edition)
{
    const JQVOsVersionInfo& v = f.versionInfo;
    const uint32_t major = v.majorVersion, minor = v.minorVersion;
    version = edition = 0;
    if (v.platformId == 1) {
        if (major == 4 && minor == 0) {
            version = 1;
            // The release letter is looked for in the second character of the service-pack text,
            // not the first.
            edition = v.csdVersion[1] == u'B' || v.csdVersion[1] == u'C' ? 1 : 0;
        } else if (major == 4 && minor == 10) {
            version = 2;
            edition = v.csdVersion[1] == u'A' ? 1 : 0;
        } else if (major == 4 && minor == 90) {
            version = 3;
        }
        return;
    }
    if (v.platformId != 2)
        return;
    if (major == 4) {
        version = 4;
        // A product type that is neither of the two leaves the edition at 0, so the name ends
        // after " NT".
        if (v.productType == JQV_VER_NT_WORKSTATION)
            edition = 1;
        else if (v.productType == JQV_VER_NT_SERVER)
            edition = v.suiteMask & JQV_VER_SUITE_ENTERPRISE ? 3 : 2;
    } else if (major == 5 && minor == 0) {
        version = 5;
        if (isWorkstation(f))
            edition = 1;
        else
            edition = v.suiteMask & JQV_VER_SUITE_DATACENTER ? 4 : v.suiteMask & JQV_VER_SUITE_ENTERPRISE ? 3 : 2;
    } else if (major == 5 && minor == 1) {
        version = 6;
        // The special flags outrank the suite mask. Without any flag, the personal bit means 2, "
        // Home", and everything else 3, " Professional".
        edition = f.starter ? 1 : f.mediaCenter ? 4 : f.tabletPC ? 5 : v.suiteMask & JQV_VER_SUITE_PERSONAL ? 2 : 3;
    } else if (major == 5 && minor == 2) {
        version = f.serverR2 ? 8 : 7;
        edition = server2003Edition(v.suiteMask);
    } else if (major == 6 && minor == 0) {
        version = isWorkstation(f) ? 9 : 10;
        edition = version == 9 ? editionOf(kVista, f) : server2008Edition(f);
    } else if (major == 6 && minor == 1) {
        version = isWorkstation(f) ? 11 : 12;
        edition = version == 11 ? editionOf(kSeven, f) : server2008Edition(f);
    } else if (major == 6 && minor == 2) {
        // Version numbers do not pair workstation and server: 6.2 uses 13 and 15, while 6.3 uses
        // 14 and 16.
        version = isWorkstation(f) ? 13 : 15;
        edition = version == 13 ? editionOf(kEight, f) : editionOf(kServer2012, f);
    } else if (verifiesAtLeast(f, 10, 0, 0)) {
        version = verifiesAsServer(f) ? 18 : 17;
        edition = version == 17 ? editionOf(kTen, f) : 0;
    } else if (verifiesAtLeast(f, 6, 3, 0)) {
        version = verifiesAsServer(f) ? 16 : 14;
        edition = version == 14 ? editionOf(kEight, f) : editionOf(kServer2012, f);
    } else {
        // Reached when both "at least" tests fail, for instance because version tests are absent.
        // A 6.3 system without them therefore stays unknown.
        version = major >= 10 ? JQV_OS_VERSION_NEWER : 0;
    }
}

bool in(uint32_t value, std::initializer_list<uint32_t> set)
{
    for (uint32_t v : set) {
        if (v == value)
            return true;
    }
    return false;
}

bool between(uint32_t value, uint32_t low, uint32_t high)
{
    return value >= low && value <= high;
}

// Accepts any index: one past the table's end or a null entry leaves the name as it is, so tables
// may be shorter than the edition range.
void appendWord(std::u16string& name, std::span<const char16_t* const> words, uint32_t index)
{
    if (index < words.size() && words[index])
        name += words[index];
}

// Some editions put their word before " Server 2003" and others after. Edition 2 gives "Windows
// Small Business Server 2003"; edition 3 of version 8 gives "Windows Server 2003 R2 Enterprise
// Edition".
void server2003Name(std::u16string& name, uint32_t version, uint32_t e)
{
    static const char16_t* const before[] = { nullptr, nullptr, u" Small Business", nullptr, nullptr, nullptr,
        u" Storage", u" Compute Cluster", u" Home" };
    static const char16_t* const after[]
        = { nullptr, u" Standard Edition", nullptr, u" Enterprise Edition", u" Datacenter Edition", u" Web Edition" };
    appendWord(name, before, e);
    name += u" Server 2003";
    if (version == 8)
        name += u" R2";
    appendWord(name, after, e);
}

// The tests run in the order the words appear, and one edition may pass several. Edition 33
// collects " Storage", " Server 2008", " Standard Edition" and " Core". A new edition has to be
// entered in each set whose word it needs, and moving a test changes the word order.
void server2008Name(std::u16string& name, uint32_t version, uint32_t e)
{
    if (in(e, { 1, 23 }))
        name += u" Home";
    if (in(e, { 4, 5, 6, 24, 40, 41 }))
        name += u" Small Business";
    if (between(e, 12, 15) || between(e, 32, 35))
        name += u" Storage";
    if (in(e, { 17, 49 }))
        name += u" Cluster";
    if (in(e, { 19, 20, 21 }) || between(e, 45, 48))
        name += u" Essential Business";
    if (in(e, { 19, 45, 47 }))
        name += u" Management";
    if (e == 20)
        name += u" Security";
    if (e == 21)
        name += u" Messaging";
    if (in(e, { 46, 48 }))
        name += u" Additional";
    name += u" Server 2008";
    if (version == 12)
        name += u" R2";
    if (in(e, { 2, 3, 13, 25, 29, 33 }))
        name += u" Standard Edition";
    if (in(e, { 6, 23, 38, 39 }))
        name += u" Premium Edition";
    if (in(e, { 7, 8, 26, 28 }))
        name += u" Datacenter Edition";
    if (in(e, { 9, 10, 11, 15, 27, 30, 35 }))
        name += u" Enterprise Edition";
    if (in(e, { 12, 32 }))
        name += u" Express Edition";
    if (in(e, { 14, 34 }))
        name += u" Workgroup Edition";
    if (in(e, { 16, 18 }))
        name += u" Web Edition";
    if (e == 22)
        name += u" Foundation";
    if (e == 31)
        name += u" Hyper-V Edition";
    if (in(e, { 2, 7, 9, 18, 39, 43, 44 }) || between(e, 32, 35))
        name += u" Core";
    if (e == 11)
        name += u" IA64";
    if (between(e, 24, 30) || e == 49)
        name += u" without Hyper-V";
}

// Version numbers outside the listed cases yield plain "Windows".
std::u16string windowsName(uint32_t version, uint32_t e)
{
    std::u16string name = u"Windows";
    switch (version) {
    case 1: name += e == 1 ? u" 95 OSR2" : u" 95"; break;
    case 2: name += e == 1 ? u" 98 SE" : u" 98"; break;
    case 3: name += u" ME"; break;
    case 4:
        name += u" NT";
        appendWord(name, kNtWords, e);
        break;
    case 5:
        name += u" 2000";
        appendWord(name, k2000Words, e);
        break;
    case 6:
        name += u" XP";
        appendWord(name, kXpWords, e);
        break;
    case 7:
    case 8: server2003Name(name, version, e); break;
    case 9:
        name += u" Vista";
        appendWord(name, kVistaWords, e);
        break;
    case 10:
    case 12: server2008Name(name, version, e); break;
    case 11:
        name += u" 7";
        appendWord(name, kSevenWords, e);
        break;
    case 13:
        name += u" 8";
        appendWord(name, kEightWords, e);
        break;
    case 14:
        name += u" 8.1";
        appendWord(name, kEightWords, e);
        break;
    case 15:
        name += u" Server 2012";
        appendWord(name, kServer2012Words, e);
        break;
    case 16:
        name += u" Server 2012R2";
        appendWord(name, kServer2012Words, e);
        break;
    case 17:
        name += u" 10";
        appendWord(name, kTenWords, e);
        break;
    case 18: name += u" Server 2016"; break;
    default: break;
    }
    return name;
}

} // namespace

JQVOsFacts JQVLiveOsFacts()
{
    // The system presents itself as a Windows 10 Pro workstation (see the system table).
    JQVOsFacts f {};
    // Copies the table's record, so completing these facts does not alter the table by itself.
    f.versionInfo = JQVGetSystemTable()->versionInfo;
    if (f.versionInfo.size == 0) {
        // The table is not loaded: ask the system layer directly.
        f.versionInfo.size = JQV_OSVERSIONINFOEX_SIZE;
        // If this query fails too, the record is cleared, and classification ends in version 0
        // instead of using partly filled numbers.
        if (!JQVSysGetVersionExW(&f.versionInfo))
            f.versionInfo = {};
    }
    const JQVOsVersionInfo& v = f.versionInfo;
    // Packs the numbers in the layout completeVersionInfo unpacks: major, minor, then build in the
    // high half.
    f.rawVersion = (v.majorVersion & 0xFF) | (v.minorVersion & 0xFF) << 8 | (v.buildNumber & 0xFFFF) << 16;
    f.productTypeText = "WinNT";
    f.hasProductInfo = true;
    // kTen maps this type to edition 3, the Pro edition.
    f.productType = 48;
    f.hasVersionTests = true;
    return f;
}

// Completes the caller's facts in place, then packs the code: family in bits 0 to 7, version in 8
// to 15, edition in 16 to 23, and 1 in the top byte, which JQVGetOSDisplayName reads as x64.
// Version 17 with edition 3 gives 0x01031100 plus the family. The return value is always true.
bool JQVClassifyOS(JQVOsFacts* facts, uint32_t* code)
{
    const uint32_t family = facts->miniNT ? JQV_OS_FAMILY_WINDOWS_PE : JQV_OS_FAMILY_WINDOWS;
    completeVersionInfo(*facts);
    uint32_t version = 0, edition = 0;
    if (family == JQV_OS_FAMILY_WINDOWS_PE)
        classifyPe(*facts, version);
    else
        classifyWindows(*facts, version, edition);
    *code = family | (version & 0xFF) << 8 | (edition & 0xFF) << 16 | 1u << 24;
    return true;
}

// The raw version is taken before classification, so it keeps the numbers as reported even where
// completion turns 5.2 into 5.1. The completed record then replaces the one in the shared system
// table, which later JQVLiveOsFacts calls start from.
bool JQVGetOSVersion(uint32_t* code, uint32_t* rawVersion)
{
    JQVOsFacts facts = JQVLiveOsFacts();
    *rawVersion = facts.rawVersion;
    JQVClassifyOS(&facts, code);
    // Later calls read the completed record.
    JQVGetSystemTable()->versionInfo = facts.versionInfo;
    return true;
}

// Works from the code alone, without asking the system. A family that is neither of the two known
// ones releases the old string and leaves null.
void JQVGetOSDisplayName(JQVStringW* name, uint32_t code)
{
    const uint32_t family = code & 0xFF;
    const uint32_t version = (code >> 8) & 0xFF;
    const uint32_t edition = (code >> 16) & 0xFF;
    const bool x64 = (code >> 24) == 1;
    std::u16string text;
    if (family == JQV_OS_FAMILY_WINDOWS) {
        text = windowsName(version, edition);
        if (x64) {
            // The marker goes in front of an existing " Edition", so "Standard Edition" becomes
            // "Standard x64 Edition". A name without that word gets the whole " x64 Edition" at
            // its end, as in "Windows 10 Pro x64 Edition".
            const size_t at = text.find(u" Edition");
            if (at != std::u16string::npos)
                text.insert(at, u" x64");
            else
                text += u" x64 Edition";
        }
    } else if (family == JQV_OS_FAMILY_WINDOWS_PE) {
        text = u"Windows Preinstallation Environment";
        appendWord(text, kPeWords, version);
        if (x64)
            text += u" x64 Edition";
    }
    *name = text.empty() ? (JQVStrReleaseW(name), nullptr) : JQVStrAssignW(*name, text.c_str(), text.size());
}

// Gathers the facts anew on each call and reads the product type as recorded, without the
// completion step of JQVClassifyOS.
bool JQVIsServerOS()
{
    return verifiesAsServer(JQVLiveOsFacts());
}

// A matching major and minor still needs at least the given service pack; pass 0 to accept any.
bool JQVIsOSVersionOrGreater(uint32_t major, uint32_t minor, uint32_t servicePackMajor)
{
    return verifiesAtLeast(JQVLiveOsFacts(), major, minor, servicePackMajor);
}
