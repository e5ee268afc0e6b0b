/*
 * Exercises IP address values, their text and socket forms, name lookups and DNS TXT queries.
 * Small helpers turn text into addresses and back, so that checks compare readable strings. Others
 * build DNS messages byte by byte, and these are used in two ways: handed straight to the parser,
 * or sent over UDP by a responder running on its own thread. The last test installs a system
 * provider that directs the runtime's DNS query to that responder. The tests share one runtime
 * fixture, which that last test tears down and rebuilds around each change of the system.
 */
#include "runtime/cjqvipaddress.h"
#include "runtime/jqvdns.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvsystemtable.h"

#include "jqvtestfixture.h"
#include "support/testmain.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Accepts numeric text only, since the second argument rules out name lookups. The result of
// LookupA is dropped, so a mistyped literal shows up as an unexpected address and not as an error
// here.
CJQVIPAddress parse(const char* text)
{
    CJQVIPAddress a;
    a.LookupA(text, true);
    return a;
}

// The runtime's string belongs to the caller, so its characters are copied before it is released.
// A null string becomes an empty one.
QString text(const CJQVIPAddress& a)
{
    JQVStringA s = a.GetTextA();
    const QString out = s ? QString::fromLatin1(s->chars()) : QString();
    JQVStrReleaseA(&s);
    return out;
}

// Encodes a dotted name as length-prefixed labels closed by a zero byte: "a.test" becomes 1 'a' 4
// 't' 'e' 's' 't' 0. Labels must stay below 64 bytes, because the two top bits of a length byte
// mark a compression pointer.
QByteArray dnsName(const QByteArray& name)
{
    QByteArray out;
    for (const QByteArray& label : name.split('.'))
        out += char(label.size()) + label;
    return out + '\0';
}

// Big-endian 16-bit value, the byte order DNS uses: 300 gives 0x01 0x2C.
QByteArray be16(int v)
{
    return QByteArray(1, char(v >> 8)) + char(v & 0xFF);
}

// A DNS answer as a server writes it: the question, then records pointing back at its name.
QByteArray dnsAnswer(int id, const QByteArray& name, int rcode, const QList<QByteArray>& txtRecords)
{
    // The header is six 16-bit fields: id, flags, then the counts of questions, answers, authority
    // and additional records. The response code sits in the low four bits of the flags, so code 3
    // gives 0x8183.
    QByteArray m = be16(id) + be16(0x8180 | rcode) + be16(1) + be16(int(txtRecords.size())) + be16(0) + be16(0);
    // The question: the name, type 16 (TXT) and class 1 (Internet).
    m += dnsName(name) + be16(16) + be16(1);
    // 0xC00C is a pointer to offset 12, just past the 12-byte header, where the question's name
    // starts. The two literals are given explicit lengths because the one holding the time to live
    // contains zero bytes, which would otherwise end it early.
    for (const QByteArray& rdata : txtRecords)
        m += QByteArray("\xC0\x0C", 2) + be16(16) + be16(1) + QByteArray("\0\0\x01\x2C", 4) + be16(int(rdata.size())) + rdata;
    return m;
}

// Packs TXT record data: each string behind one length byte, so none may exceed 255 bytes. An
// empty string still adds a zero byte, while an empty list gives no data at all; the parser tests
// rely on that difference.
QByteArray txt(const QList<QByteArray>& strings)
{
    QByteArray out;
    for (const QByteArray& s : strings)
        out += char(s.size()) + s;
    return out;
}

// A DNS responder on 127.0.0.1 that answers by name: "txt" with a string, "nx" with no such
// name, "nodata" with no records, "nostrings" with a record of no strings.
class DnsResponder
{
public:
    // Binds to port 0 so that the system picks a free port, then reads the chosen one back into
    // m_address. The thread starts last, so an early return on failure leaves it unstarted and
    // running() false.
    DnsResponder()
    {
        m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0
            || getsockname(m_socket, reinterpret_cast<sockaddr*>(&m_address), &length) != 0)
            return;
        // The 100 ms receive timeout lets serve() look at m_stop regularly; with a blocking
        // receive and no traffic, the join in the destructor would never return.
        timeval tick { 0, 100000 };
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
        m_thread = std::thread([this] { serve(); });
    }
    // The thread is joined before the socket is closed, so serve() never uses a closed or reused
    // descriptor.
    ~DnsResponder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            close(m_socket);
    }
    // A joinable thread means that socket, bind and getsockname all succeeded.
    bool running() const { return m_thread.joinable(); }
    const sockaddr_in* address() const { return &m_address; }

private:
    void serve()
    {
        while (!m_stop) {
            char buffer[512];
            sockaddr_in peer {};
            socklen_t length = sizeof peer;
            const ssize_t n = recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer), &length);
            // The smallest query is 17 bytes: a 12-byte header, a one-byte root name, and two
            // bytes each for type and class. The test also catches the -1 of a timeout, which
            // leads back to the check of m_stop.
            if (n < 17)
                continue;
            const QByteArray query(buffer, int(n));
            // The casts to uchar keep bytes above 0x7F from being sign-extended; the reply must
            // carry the same id.
            const int id = (uchar(query[0]) << 8) | uchar(query[1]);
            QByteArray name;
            // Walks the labels from offset 12 to the zero byte, joining them with dots. A length
            // that runs past the datagram only yields a shorter label, as mid() stops at the end,
            // and then ends the loop.
            for (int at = 12; at < query.size() && query[at]; at += 1 + uchar(query[at]))
                name += (name.isEmpty() ? "" : ".") + query.mid(at + 1, uchar(query[at]));
            // The leading label picks the answer. A list holding one empty QByteArray means one
            // record without strings, whereas an empty list means no records; names that match no
            // prefix get response code 3.
            QByteArray reply;
            if (name.startsWith("txt."))
                reply = dnsAnswer(id, name, 0, { txt({ "v=hello world", "second" }) });
            else if (name.startsWith("nostrings."))
                reply = dnsAnswer(id, name, 0, { QByteArray() });
            else if (name.startsWith("nodata."))
                reply = dnsAnswer(id, name, 0, {});
            else
                reply = dnsAnswer(id, name, 3, {});
            sendto(m_socket, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr*>(&peer), length);
        }
    }

    int m_socket = -1;
    sockaddr_in m_address {};
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// A system whose DNS library asks the test's responder, or that has no DNS library at all.
struct FakeDns
{
    // Static, because the provider's callbacks are plain functions with no object to carry state.
    static inline const sockaddr_in* server = nullptr;
    static inline bool withoutLibrary = false;

    // Stands in for DnsQuery_UTF8: it passes the name, type and result pointer on to the runtime's
    // own query, aimed at the chosen server, and ignores the other arguments.
    static int32_t query(const char* name, uint16_t type, uint32_t, void*, JQVDnsRecord** results, void*)
    {
        return JQVDnsQueryUtf8At(server, name, type, results);
    }
    static void* loadModule(const char* name)
    {
        // Only the DNS library is reported as missing; other modules still load through the
        // built-in provider.
        if (withoutLibrary && std::strcmp(name, "dnsapi.dll") == 0)
            return nullptr;
        return JQVBuiltinSystemProvider()->loadModule(name);
    }
    static void* getProcAddress(void* module, const char* name)
    {
        // Replaces this one function by name, whichever module is asked; other names keep their
        // built-in address.
        if (std::strcmp(name, "DnsQuery_UTF8") == 0)
            return reinterpret_cast<void*>(&query);
        return JQVBuiltinSystemProvider()->getProcAddress(module, name);
    }
    static const JQVSystemProvider* provider()
    {
        // A function-level static is built on first use and lasts until the program ends, so the
        // pointer handed to the runtime stays valid.
        static const JQVSystemProvider p = { &loadModule, &getProcAddress, JQVBuiltinSystemProvider()->freeModule,
            JQVBuiltinSystemProvider()->isServiceProcess, JQVBuiltinSystemProvider()->isServiceAccount };
        return &p;
    }
};

} // namespace

class TestCJqvIPAddress : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;

private slots:
    void initTestCase()
    {
        m_runtime = new JqvRuntimeFixture;
        QVERIFY(m_runtime->started());
    }
    void cleanupTestCase() { delete m_runtime; }

    void masks_data()
    {
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<QString>("mask"); // empty: refused
        // A /20 fills two whole bytes and the top four bits of the third, and 0xF0 is 240.
        QTest::newRow("v4 /20") << false << 20 << "255.255.240.0";
        QTest::newRow("v4 /0") << false << 0 << "0.0.0.0";
        QTest::newRow("v4 /32") << false << 32 << "255.255.255.255";
        // One past the family's width must be refused, not clamped: 33 here and 129 for IPv6.
        QTest::newRow("v4 /33") << false << 33 << "";
        QTest::newRow("v6 /0") << true << 0 << "::";
        // Ten bits are 0xFF and the top two of the next byte, 0xC0, hence ffc0.
        QTest::newRow("v6 /10") << true << 10 << "ffc0::";
        QTest::newRow("v6 /128") << true << 128 << "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";
        QTest::newRow("v6 /129") << true << 129 << "";
    }
    void masks()
    {
        QFETCH(bool, ipv6);
        QFETCH(int, prefix);
        QFETCH(QString, mask);
        CJQVIPAddress a;
        QCOMPARE(a.MakeMask(ipv6, uint16_t(prefix)), !mask.isEmpty());
        if (mask.isEmpty())
            return;
        QCOMPARE(text(a), mask);
        // Counting the mask's bits must give back the prefix it was made from.
        QCOMPARE(int(a.GetPrefixLength()), prefix);
    }

    void ranges_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loopback");
        QTest::addColumn<bool>("linkLocal");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("127.1.2.3") << "127.1.2.3" << true << false << false;
        QTest::newRow("::1") << "::1" << true << false << false;
        // A scope id makes ::1 a different address from plain loopback, so no range claims it.
        QTest::newRow("::1 scoped") << "::1%3" << false << false << false;
        QTest::newRow("172.31.255.255") << "172.31.255.255" << false << false << true;
        QTest::newRow("172.32.0.0") << "172.32.0.0" << false << false << false;
        QTest::newRow("172.15.255.255") << "172.15.255.255" << false << false << false;
        QTest::newRow("172.16.0.0") << "172.16.0.0" << false << false << true;
        QTest::newRow("10.9.8.7") << "10.9.8.7" << false << false << true;
        QTest::newRow("192.168.1.1") << "192.168.1.1" << false << false << true;
        QTest::newRow("fd00::1") << "fd00::1" << false << false << true;
        QTest::newRow("169.254.1.1") << "169.254.1.1" << false << true << false;
        QTest::newRow("fe80::1") << "fe80::1" << false << true << false;
        QTest::newRow("11.22.33.44") << "11.22.33.44" << false << false << false;
        QTest::newRow("2001:db8::1") << "2001:db8::1" << false << false << false;
    }
    void ranges()
    {
        QFETCH(QString, address);
        QFETCH(bool, loopback);
        QFETCH(bool, linkLocal);
        QFETCH(bool, isPrivate);
        CJQVIPAddress a;
        QVERIFY(a.LookupA(address.toLatin1().constData(), true));
        QCOMPARE(a.IsLoopback(), loopback);
        QCOMPARE(a.IsLinkLocal(), linkLocal);
        QCOMPARE(a.IsPrivate(), isPrivate);
        // IsLocal must be exactly the union of the three ranges.
        QCOMPARE(a.IsLocal(), loopback || linkLocal || isPrivate);
        // The text must survive the round trip, including the scope of "::1%3".
        QCOMPARE(text(a), address);
    }

    void valueOperations()
    {
        CJQVIPAddress mask;
        mask.MakeMask(true, 64);
        // Addresses of different families must not match under either mask. The IPv4 /0 mask below
        // is the sharper case: it leaves no bits to compare, so only the family can tell the two
        // apart.
        QVERIFY(!parse("10.0.0.1").Matches(parse("::"), mask));
        CJQVIPAddress v4mask;
        v4mask.MakeMask(false, 0);
        QVERIFY(!parse("10.0.0.1").Matches(parse("::"), v4mask));

        QVERIFY(!parse("fe80::1%1").Equals(parse("fe80::1%2")));
        QVERIFY(parse("fe80::1%2").Equals(parse("fe80::1%2")));
        QVERIFY(!parse("0.0.0.0").Equals(parse("::")));

        CJQVIPAddress a = parse("192.168.77.200");
        CJQVIPAddress net;
        // With /20 the third byte is masked by 240: 77 is 64 + 13, and only the 64 remains.
        net.MakeMask(false, 20);
        QVERIFY(a.ApplyMask(net));
        QCOMPARE(text(a), QStringLiteral("192.168.64.0"));
        // An IPv6 mask cannot be applied to an IPv4 address.
        QVERIFY(!a.ApplyMask(mask));
        CJQVIPAddress out;
        // Masking clears the host bits but keeps the scope id.
        QVERIFY(CJQVIPAddress::ApplyMask(parse("2001:db8::1:2%4"), mask, &out));
        QCOMPARE(text(out), QStringLiteral("2001:db8::%4"));

        const uint8_t bytes[5] = { 1, 2, 3, 4, 5 };
        // Five bytes fit neither family's address length.
        QVERIFY(!a.SetBytes(bytes, 5));
        QVERIFY(a.SetBytes(bytes, 4));
        QCOMPARE(text(a), QStringLiteral("1.2.3.4"));
        // The function reads the address in network byte order, so 0x0A000001 has to go through
        // htonl to print as 10.0.0.1.
        const uint32_t raw = htonl(0x0A000001);
        JQVStringW w = JQVIPv4ToTextW(&raw);
        QCOMPARE(QString::fromUtf16(w->chars()), QStringLiteral("10.0.0.1"));
        JQVStrReleaseW(&w);
    }

    void textsAndSockAddrs()
    {
        char buffer[4];
        QCOMPARE(parse("1.2.3.4").ToTextA(nullptr, 0), size_t(16));
        QCOMPARE(parse("::1").ToTextA(nullptr, 0), size_t(57));
        QCOMPARE(parse("::1").ToHostNameA(nullptr, 0), size_t(1025));
        // Too small: empty text and the size needed.
        QCOMPARE(parse("1.2.3.4").ToTextA(buffer, sizeof buffer), size_t(16));
        QCOMPARE(buffer[0], '\0');
        char16_t wide[57];
        // On success the result is the number of characters without the terminator; "fe80::1%7"
        // has 9.
        QCOMPARE(parse("fe80::1%7").ToTextW(wide, 57), size_t(9));
        QCOMPARE(QString::fromUtf16(wide), QStringLiteral("fe80::1%7"));

        sockaddr_storage storage;
        parse("fe80::5%9").ToSockAddr(&storage, 8080);
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        QCOMPARE(int(in6->sin6_family), AF_INET6);
        // ToSockAddr takes the port in host order and stores it in network order; FromSockAddr
        // below converts it back.
        QCOMPARE(ntohs(in6->sin6_port), uint16_t(8080));
        QCOMPARE(in6->sin6_scope_id, 9u);
        CJQVIPAddress back;
        uint16_t port = 0;
        QVERIFY(back.FromSockAddr(reinterpret_cast<sockaddr*>(&storage), &port));
        QCOMPARE(port, uint16_t(8080));
        QVERIFY(back.Equals(parse("fe80::5%9")));

        sockaddr_un local {};
        local.sun_family = AF_UNIX;
        // A family other than IPv4 or IPv6 is refused, and the object is reset to the default
        // address, not left at its old value.
        QVERIFY(!back.FromSockAddr(reinterpret_cast<sockaddr*>(&local), &port));
        QVERIFY(back.Equals(CJQVIPAddress()));

        CJQVIPAddress chosen;
        QVERIFY(parse("127.0.0.1").GetLocalAddressFor(&chosen));
        QVERIFY(chosen.IsLoopback());
        // Binding to port 0 makes the system assign a port, so reading the socket's own end must
        // give a nonzero one. With true the remote end is asked for, which a socket that was never
        // connected does not have.
        const int s = parse("127.0.0.1").CreateSocket(SOCK_STREAM, 0);
        sockaddr_storage bindTo;
        parse("127.0.0.1").ToSockAddr(&bindTo, 0);
        QCOMPARE(bind(s, reinterpret_cast<sockaddr*>(&bindTo), sizeof(sockaddr_in)), 0);
        QVERIFY(chosen.FromSocket(s, false, &port));
        QVERIFY(port != 0);
        QVERIFY(!chosen.FromSocket(s, true, &port));
        close(s);
    }

    void lookups()
    {
        CJQVIPAddress a = parse("1.2.3.4");
        // "*" stands for the unspecified address and replaces the value that was there.
        QVERIFY(a.LookupA("*", false));
        QVERIFY(a.Equals(CJQVIPAddress()));
        a = parse("1.2.3.4");
        // With numeric text required, a host name fails, sets the last error and leaves the old
        // value in place.
        QVERIFY(!a.LookupA("localhost", true));
        QCOMPARE(JQVGetLastError(), JQVError(11001));
        QVERIFY(a.Equals(parse("1.2.3.4")));
        QVERIFY(a.LookupW(u"::1", true));
        QVERIFY(a.IsLoopback());
        QVERIFY(a.LookupA("localhost", false));
        QVERIFY(a.IsLoopback());

        // Each address of the name once.
        size_t count = 0;
        // The caller owns the returned array and frees it with delete[]. Comparing each pair shows
        // that duplicates from the resolver have been removed.
        CJQVIPAddress* all = JQVLookupAllW(u"localhost", &count);
        QVERIFY(all && count > 0);
        for (size_t i = 0; i < count; ++i) {
            QVERIFY(all[i].IsLoopback());
            for (size_t j = i + 1; j < count; ++j)
                QVERIFY2(!all[i].Equals(all[j]), qPrintable(text(all[i])));
        }
        delete[] all;
        // On failure the result is null and the count, still holding the earlier number, is set
        // back to 0.
        QVERIFY(!JQVLookupAllA("no such name.invalid", &count));
        QCOMPARE(count, size_t(0));
    }

    void txtAnswers_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("strings"); // of the first record
        QTest::newRow("one string") << dnsAnswer(1, "a.test", 0, { txt({ "v=1" }) }) << 0 << QStringList { "v=1" };
        // Only the first record's strings are compared, and the empty one in the middle must be
        // kept.
        QTest::newRow("several") << dnsAnswer(1, "a.test", 0, { txt({ "x", "", "yz" }), txt({ "z" }) }) << 0
                                 << QStringList { "x", "", "yz" };
        // A record without strings is a successful answer; an answer without records has its own
        // status, as the next row shows.
        QTest::newRow("no strings") << dnsAnswer(1, "a.test", 0, { QByteArray() }) << 0 << QStringList {};
        QTest::newRow("none") << dnsAnswer(1, "a.test", 0, {}) << int(JQV_DNS_INFO_NO_RECORDS) << QStringList {};
        QTest::newRow("no such name") << dnsAnswer(1, "a.test", 3, {}) << int(JQV_DNS_ERROR_RCODE_NAME_ERROR)
                                      << QStringList {};
        // The length byte promises five characters but three follow. The literal is split because
        // a, b and c are hex digits and would be read as part of the \x escape.
        QTest::newRow("length past the data") << dnsAnswer(1, "a.test", 0, { QByteArray("\x05" "abc") })
                                              << int(JQV_DNS_ERROR_BAD_PACKET) << QStringList {};
        // The record declares 4 bytes of data, a length byte and "v=1", but cutting two off leaves
        // only 2.
        QTest::newRow("cut message") << dnsAnswer(1, "a.test", 0, { txt({ "v=1" }) }).chopped(2)
                                     << int(JQV_DNS_ERROR_BAD_PACKET) << QStringList {};
    }
    void txtAnswers()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, status);
        QFETCH(QStringList, strings);
        JQVDnsRecord* records = nullptr;
        QCOMPARE(JQVDnsParseTxtAnswer(reinterpret_cast<const uint8_t*>(message.constData()), size_t(message.size()),
                     &records),
            status);
        // A record list comes back only with status 0; in the failing rows the pointer stays null
        // and is passed to the free call as such.
        QCOMPARE(records != nullptr, status == 0);
        if (records) {
            QStringList got;
            for (uint32_t i = 0; i < records->stringCount; ++i)
                got << QString::fromLatin1(records->strings[i]);
            QCOMPARE(got, strings);
            QCOMPARE(QByteArray(records->name), QByteArray("a.test"));
        }
        JQVSysDnsRecordListFree(records, JQV_DNS_FREE_RECORD_LIST);
    }

    void txtQueryAgainstALoopbackResponder()
    {
        DnsResponder responder;
        if (!responder.running())
            QSKIP("A UDP responder cannot be started on 127.0.0.1 here.");
        // The runtime is taken down before the provider is swapped and started again afterwards,
        // so that the new instance works with the replacement from its start.
        delete m_runtime;
        FakeDns::server = responder.address();
        JQVSetSystemProvider(FakeDns::provider());
        m_runtime = new JqvRuntimeFixture;

        JQVStringA value = nullptr;
        QVERIFY(JQVDnsQueryTextA("txt.example.test", &value));
        // The responder's record also holds "second"; only the first string is returned.
        QCOMPARE(QByteArray(value->chars()), QByteArray("v=hello world"));
        // A successful query logs nothing. Taking the lines also empties the log for the cases
        // that follow.
        QVERIFY(m_runtime->log().take().isEmpty());

        struct Case
        {
            const char* name;
            const char* logged;
        };
        // The three failures arise at different points: a response code, an answer with no
        // records, and a record that parses but has no strings, which has a message without a
        // status number.
        for (const Case& c : { Case { "nx.example.test", "DNS name does not exist. (9003)" },
                 Case { "nodata.example.test", "No records found for given DNS query. (9501)" },
                 Case { "nostrings.example.test", "No TXT records." } }) {
            QVERIFY(!JQVDnsQueryTextA(c.name, &value));
            const QList<JqvLogLine> lines = m_runtime->log().take();
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines[0].level, QStringLiteral("Error"));
            QCOMPARE(lines[0].component, QStringLiteral("DNSQuery"));
            QCOMPARE(lines[0].instance, QString(c.name));
            QCOMPARE(lines[0].message, QString(c.logged));
        }
        // None of the failed queries replaced the value from the successful one.
        QCOMPARE(QByteArray(value->chars()), QByteArray("v=hello world"));
        JQVStrReleaseA(&value);

        delete m_runtime;
        // The flag is set while no runtime exists, so the next one starts on a system without the
        // DNS library.
        FakeDns::withoutLibrary = true;
        m_runtime = new JqvRuntimeFixture;
        QVERIFY(!JQVDnsQueryTextA("txt.example.test", &value));
        QCOMPARE(m_runtime->log().messages(), QStringList { "Cannot initialize DNS API." });
        delete m_runtime;
        FakeDns::withoutLibrary = false;
        // FakeDns::server points into the local responder, so the fake provider must be gone
        // before this function returns. The fixture created last is the one cleanupTestCase
        // deletes.
        JQVSetSystemProvider(nullptr);
        m_runtime = new JqvRuntimeFixture;
    }
};

HALVARD_TEST_MAIN(TestCJqvIPAddress)
#include "test_cjqvipaddress.moc"
