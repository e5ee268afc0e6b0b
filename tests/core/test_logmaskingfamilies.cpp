// The families of lines that real programs write (records that name a credential in one member and hold it
// in another, SQL, command-line clients, prompts, session cookies, key formats), through the real message
// handler: neither the log file nor the remote record holds the secret, and lines at the rules' edges stay whole.
#include "core/appsettings.h"
#include "core/credentialfamilies.h"
#include "core/keyformats.h"
#include "core/logging.h"
#include "core/logmasking.h"
#include "core/logratelimiter.h"

#include "support/escapedspellings.h"
#include "support/keybodies.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

// The category under which the web engine logs the pages' console messages.
Q_LOGGING_CATEGORY(lcFamiliesPage, "js")

namespace {

const QString kMark = QStringLiteral("---REDACTED---");

QString fromTable(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

struct Row
{
    QString name;
    QString text;
    QString masked;
};

// The rows of the families' tables as lines, with the line each is logged as.
QList<Row> tableRows()
{
    QList<Row> rows;
    using namespace Utils::CredentialFamilies;
    for (const CommandPassword& command : kCommandPasswords) {
        const QString program = fromTable(command.program);
        const QString option = fromTable(command.option);
        QStringList forms;
        switch (command.carries) {
        case Carries::NextWord: forms << option + QStringLiteral(" SECRET1"); break;
        case Carries::Attached: forms << option + QStringLiteral("SECRET1"); break;
        case Carries::NextOrAttached:
            forms << option + QStringLiteral(" SECRET1") << option + QStringLiteral("SECRET1");
            break;
        case Carries::AfterPercent: forms << option + QStringLiteral(" bob%SECRET1"); break;
        case Carries::AfterSlash: forms << QStringLiteral("bob/SECRET1@db"); break;
        }
        for (const QString& form : std::as_const(forms)) {
            const QString line
                = QStringLiteral("ran ") + program + QLatin1Char(' ') + form + QStringLiteral(" h.invalid");
            rows.append({ QStringLiteral("command: ") + line, line, QString(line).replace("SECRET1", kMark) });
        }
    }
    for (const SqlPassword& sql : kSqlPasswords) {
        // "*" stands for a plugin's name, an account or the password being replaced.
        const QString words = fromTable(sql.words)
                                  .replace(QLatin1String("with *"), QLatin1String("WITH caching_sha2_password"))
                                  .replace(QLatin1String("for *"), QLatin1String("FOR 'bob'@'localhost'"))
                                  .replace(QLatin1String("*"), QLatin1String("SECRET2"))
                                  .toUpper();
        QStringList values { QStringLiteral("'SECRET1'") };
        if (sql.bare)
            values << QStringLiteral("SECRET1");
        for (const QString& value : values) {
            const QString line
                = QStringLiteral("ALTER USER bob ") + words + QLatin1Char(' ') + value + QLatin1Char(';');
            rows.append({ QStringLiteral("SQL: ") + line, line,
                QString(line).replace("SECRET1", kMark).replace("SECRET2", kMark) });
        }
    }
    for (const std::string_view prompt : kPrompts) {
        const QString line = QStringLiteral("Enter ") + fromTable(prompt) + QStringLiteral(" key: SECRET1");
        rows.append({ QStringLiteral("prompt: ") + line, line, QString(line).replace("SECRET1", kMark) });
    }
    for (const SessionCookie& cookie : kSessionCookies) {
        QString name = fromTable(cookie.name);
        if (cookie.match == CookieMatch::Suffix)
            name.prepend(QLatin1String("shop"));
        else if (cookie.match == CookieMatch::Prefix)
            name += QStringLiteral("AB12").repeated(cookie.minimum);
        const QString line = QStringLiteral("sent ") + name + QStringLiteral("=SECRET1a2b ok");
        rows.append({ QStringLiteral("session cookie: ") + name, line, QString(line).replace("SECRET1a2b", kMark) });
    }
    for (const Utils::KeyFormats::Key& key : Utils::KeyFormats::kKeys) {
        const QString line = QStringLiteral("key ") + QString::fromLatin1(key.prefix)
            + TestSupport::keyBody(key.body, key.minimum) + QStringLiteral(" end");
        rows.append({ QStringLiteral("key format: ") + QLatin1String(key.prefix), line,
            QStringLiteral("key ---REDACTED--- end") });
    }
    for (const Utils::KeyFormats::NumberedKey& key : Utils::KeyFormats::kNumberedKeys) {
        const QString line = QStringLiteral("bot ") + QString(key.fewest, QLatin1Char('7')) + fromTable(key.marker)
            + TestSupport::keyBody(key.body, key.minimum) + QStringLiteral(" end");
        rows.append({ QStringLiteral("numbered key: ") + fromTable(key.marker), line,
            QStringLiteral("bot ---REDACTED--- end") });
    }
    return rows;
}

// Shapes of their own that the tables' readers read: records, tuples, elements, INSERTs, prompts as written.
QList<Row> shapeRows()
{
    QList<Row> rows;
    const auto row = [&](const char* name, const QString& line, const QString& masked) {
        rows.append({ QString::fromLatin1(name), line, masked });
    };
    // A method's name is no secret, except where a user typed it as one.
    row("a method's name typed as a password", "password=plain user=bob", "password=---REDACTED--- user=bob");
    row("a method's name typed as a passphrase", "{\"passphrase\": \"login\"}", "{\"passphrase\": \"---REDACTED---\"}");
    // A quote escaped within the value does not end it.
    row("a record's value with an escaped quote", "{\"name\":\"password\",\"value\":\"ab\\\"SECRET\"} ok",
        "{\"name\":\"password\",\"value\":\"---REDACTED---\"} ok");
    row("SQL's doubled quote", "ALTER USER bob IDENTIFIED BY 'pa''SECRET'; ok",
        "ALTER USER bob IDENTIFIED BY '---REDACTED---'; ok");
    row("HTTP archive's header", "{\"name\": \"Authorization\", \"value\": \"Basic SECRET1\", \"comment\": \"\"}",
        "{\"name\": \"Authorization\", \"value\": \"Basic ---REDACTED---\", \"comment\": \"\"}");
    row("HTTP archive's value before its name",
        "{\"value\":\"SECRET1\",\"name\":\"password\"},{\"name\":\"user\",\"value\":\"bob\"}",
        "{\"value\":\"---REDACTED---\",\"name\":\"password\"},{\"name\":\"user\",\"value\":\"bob\"}");
    row("record in a JSON string", "\"{\\\"name\\\":\\\"api_key\\\",\\\"value\\\":\\\"SECRET1\\\"}\"",
        "\"{\\\"name\\\":\\\"api_key\\\",\\\"value\\\":\\\"---REDACTED---\\\"}\"");
    row("settings of capitalised members", "{\"Name\": \"DB_PASSWORD\", \"Value\": \"SECRET1\"}",
        "{\"Name\": \"DB_PASSWORD\", \"Value\": \"---REDACTED---\"}");
    row("environment of key and value", "{\"key\": \"apiKey\", \"value\": \"SECRET1\", \"enabled\": true}",
        "{\"key\": \"apiKey\", \"value\": \"---REDACTED---\", \"enabled\": true}");
    row("XML configuration's key",
        "<appSettings><add key=\"ApiKey\" value=\"SECRET1\"/><add key=\"Mode\" value=\"x\"/>",
        "<appSettings><add key=\"ApiKey\" value=\"---REDACTED---\"/><add key=\"Mode\" value=\"x\"/>");
    row("XML property", "<property name=\"password\" value=\"SECRET1\"/>",
        "<property name=\"password\" value=\"---REDACTED---\"/>");
    row("container environment list", "env:\n- name: LOG_LEVEL\n  value: debug\n- name: API_TOKEN\n  value: SECRET1",
        "env:\n- name: LOG_LEVEL\n  value: debug\n- name: API_TOKEN\n  value: ---REDACTED---");
    row("header tuples", "headers [(b':authority', b'h.invalid'), (b'authorization', b'Basic SECRET1')]",
        "headers [(b':authority', b'h.invalid'), (b'authorization', b'Basic ---REDACTED---')]");
    row("header list", "headers: [[\"Cookie\", \"SECRET1\"], [\"Accept\", \"*/*\"]]",
        "headers: [[\"Cookie\", \"---REDACTED---\"], [\"Accept\", \"*/*\"]]");
    row("name and value items", "header name=authorization value=Basic SECRET1",
        "header name=authorization value=Basic ---REDACTED---");
    row("security header's password",
        "<wsse:UsernameToken><wsse:Username>bob</wsse:Username><wsse:Password "
        "Type=\"http://h.invalid/#PasswordText\">SECRET1</wsse:Password>",
        "<wsse:UsernameToken><wsse:Username>bob</wsse:Username><wsse:Password "
        "Type=\"http://h.invalid/#PasswordText\">---REDACTED---</wsse:Password>");
    row("entry of a key", "<entry key=\"db.password\">SECRET1</entry><entry key=\"db.user\">bob</entry>",
        "<entry key=\"db.password\">---REDACTED---</entry><entry key=\"db.user\">bob</entry>");
    row("INSERT of a password column",
        "INSERT INTO users (id, name, password, role) VALUES (1, 'bob', 'SECRET1', 'admin'), (2, 'eve', SECRET2, 'x');",
        "INSERT INTO users (id, name, password, role) VALUES (1, 'bob', '---REDACTED---', 'admin'), (2, 'eve', "
        "---REDACTED---, 'x');");
    row("password in a function's call", "SELECT PASSWORD('SECRET1')", "SELECT PASSWORD('---REDACTED---')");
    // An item's reader reads the value after "=" too: of these only that the secret is gone is asked.
    row("password with a literal's prefix", "ALTER LOGIN sa WITH PASSWORD = N'SECRET1' MUST_CHANGE", QString());
    row("password of a function's call as an item", "SET PASSWORD = PASSWORD('SECRET1')", QString());
    row("privileged command's prompt", "[sudo] password for bob: SECRET1\nok",
        "[sudo] password for bob: ---REDACTED---\nok");
    row("code host's prompt", "Password for 'https://bob@h.invalid': SECRET1",
        "Password for 'https://---REDACTED---@h.invalid': ---REDACTED---");
    row("key's prompt", "Enter passphrase for key '/home/bob/.ssh/id_ed25519': SECRET1",
        "Enter passphrase for key '/home/bob/.ssh/id_ed25519': ---REDACTED---");
    row("program named by its path", "/usr/bin/sshpass -p 'SECRET1 two' ssh h",
        "/usr/bin/sshpass -p '---REDACTED---' ssh h");
    row("option with an equals sign", "smbclient //h/s --user=bob%SECRET1",
        "smbclient //h/s --user=bob%---REDACTED---");
    row("chat bot's token", "bot 123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1 ready", "bot ---REDACTED--- ready");
    row("chat client's token and a code host's CI job token",
        "xoxc-1234567890-1234567890-SECRET1abcdef glcbt-64_SECRET1abcdefghijklmn", "---REDACTED--- ---REDACTED---");
    // A client's option that takes a value: the next word is the value, whatever it begins with.
    row("client's value that begins with a dash", "keytool -list -keystore k.jks -storepass -i0TeSECRET1 -v",
        "keytool -list -keystore k.jks -storepass ---REDACTED--- -v");
    // Values on the lines after their keywords or prompt, in SQL's dollar quotes, in a CDATA section.
    row("SQL's literals on the next line",
        "CREATE USER bob IDENTIFIED BY\n  'SECRET1';\nALTER ROLE eve WITH PASSWORD\n'SECRET2' VALID UNTIL 'infinity';",
        "CREATE USER bob IDENTIFIED BY\n  '---REDACTED---';\nALTER ROLE eve WITH PASSWORD\n'---REDACTED---' VALID UNTIL "
        "'infinity';");
    // A call is one value: its arguments neither end the row nor hide the password that follows, and a password
    // passed to one is masked with it.
    row("INSERT with calls among its values",
        "INSERT INTO users (id, created_at, password, updated_at) VALUES (1, NOW(), 'SECRET1', now()), "
        "(2, CURRENT_TIMESTAMP(3), crypt('SECRET2', gen_salt('bf', 8)), NOW());",
        "INSERT INTO users (id, created_at, password, updated_at) VALUES (1, NOW(), '---REDACTED---', now()), "
        "(2, CURRENT_TIMESTAMP(3), ---REDACTED---, NOW());");
    row("INSERT's rows on later lines",
        "INSERT INTO users (id, name, password)\nVALUES\n  (1, 'bob', 'SECRET1'),\n  (2,\n   'eve', 'SECRET2');",
        "INSERT INTO users (id, name, password)\nVALUES\n  (1, 'bob', '---REDACTED---'),\n  (2,\n   'eve', "
        "'---REDACTED---');");
    row("SQL's dollar quotes", "ALTER ROLE bob PASSWORD $$SECRET1$$; CREATE ROLE eve LOGIN PASSWORD $pw$SECRET2$pw$;",
        "ALTER ROLE bob PASSWORD $$---REDACTED---$$; CREATE ROLE eve LOGIN PASSWORD $pw$---REDACTED---$pw$;");
    row("prompt answered on the next line",
        "Enter passphrase for key '/home/bob/.ssh/id_ed25519':\nSECRET1\nIdentity added",
        "Enter passphrase for key '/home/bob/.ssh/id_ed25519':\n---REDACTED---\nIdentity added");
    // The answer alone on its line, blanks after it, or its line breaks written as escapes.
    row("prompt answered on the next line, blanks after it",
        "Enter passphrase for key '/home/bob/.ssh/id_ed25519':\nSECRET1  \nIdentity added",
        "Enter passphrase for key '/home/bob/.ssh/id_ed25519':\n---REDACTED---  \nIdentity added");
    row("prompt answered on the next line, escaped",
        "{\"m\":\"Enter passphrase for key '/home/bob/.ssh/id_ed25519':\\r\\nSECRET1\\nIdentity added\"}",
        "{\"m\":\"Enter passphrase for key '/home/bob/.ssh/id_ed25519':\\r\\n---REDACTED---\\nIdentity added\"}");
    row("security header's password in CDATA",
        "<wsse:Password Type=\"http://h.invalid/#PasswordText\"><![CDATA[SECRET1]]></wsse:Password>",
        "<wsse:Password Type=\"http://h.invalid/#PasswordText\"><![CDATA[---REDACTED---]]></wsse:Password>");
    row("session cookies of a header",
        "Set-Cookie laravel_session=SECRET1; _gitlab_session=SECRET2; ASP.NET_SessionId=SECRET3",
        "Set-Cookie laravel_session=---REDACTED---; _gitlab_session=---REDACTED---; ASP.NET_SessionId=---REDACTED---");
    // Real lines beside the rows made from the tables, so that a slip in a row of a table fails them.
    row("a directory client's password",
        "ldapsearch -x -H ldap://h.invalid -D \"cn=admin,dc=ex,dc=org\" -w SECRET1 -b \"dc=ex,dc=org\"",
        "ldapsearch -x -H ldap://h.invalid -D \"cn=admin,dc=ex,dc=org\" -w ---REDACTED--- -b \"dc=ex,dc=org\"");
    row("an archiver's password", "7z a -pSECRET1 -mhe=on backup.7z docs", "7z a -p---REDACTED--- -mhe=on backup.7z docs");
    row("a key-value store client's password", "redis-cli -h h.invalid -p 6379 -a SECRET1 ping",
        "redis-cli -h h.invalid -p 6379 -a ---REDACTED--- ping");
    row("a client named with its extension", "PsExec64.exe \\\\h.invalid -u bob -p SECRET1 cmd",
        "PsExec64.exe \\\\h.invalid -u bob -p ---REDACTED--- cmd");
    row("an inference service's key", "key gsk_SECRET1abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV end",
        "key ---REDACTED--- end");
    row("a mail service's key", "key SG.SECRET1abcdefghijklmn.SECRET2abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL end",
        "key ---REDACTED--- end");
    row("session cookies named with dots and underscores",
        "sent ASP.NET_SessionId=SECRET1 .AspNetCore.Session=SECRET2 rack.session=SECRET3 _gitlab_session=SECRET4 "
        ".ASPXAUTH=SECRET5 ok",
        "sent ASP.NET_SessionId=---REDACTED--- .AspNetCore.Session=---REDACTED--- rack.session=---REDACTED--- "
        "_gitlab_session=---REDACTED--- .ASPXAUTH=---REDACTED--- ok");
    // Session cookies at their published lengths, the fewest characters their rows read: one a line, as the
    // first look must let each in by itself.
    for (const char* name : { "SESS49960de5880e8c687434170f6476605b", "SSESS49960de5880e8c687434170f6476605b",
             "ASPSESSIONIDQSTRCTAB", "wordpress_logged_in_49960de5880e8c687434170f6476605b", "SESSION" }) {
        const QString cookie = QString::fromLatin1(name);
        rows.append({ QStringLiteral("a session cookie at its published length: ") + cookie,
            QStringLiteral("sent ") + cookie + QStringLiteral("=SECRET1a2b ok"),
            QStringLiteral("sent ") + cookie + QStringLiteral("=---REDACTED--- ok") });
    }
    // Values that rules at the readers' edges keep, where they are secrets.
    row("a bracket inside a quoted value", "auth=('admin','Hun)ter2zz') next=1", "auth=(---REDACTED---) next=1");
    row("three and four digits after names of a PIN, a code and a check number",
        "pin=1234 verification code: 4821 cvv=123 ok",
        "pin=---REDACTED--- verification code: ---REDACTED--- cvv=---REDACTED--- ok");
    row("a method's word after a password's name with a prefix", "db_password=plain user_pass=login pwd=Hunter ok",
        "db_password=---REDACTED--- user_pass=---REDACTED--- pwd=---REDACTED--- ok");
    row("a letter as a hexadecimal character reference", "pass&#x77;ord=SECRET1 ok", "pass&#x77;ord=---REDACTED--- ok");
    row("the plural of a two-word name", "recovery codes: SECRET1 ok", "recovery codes: ---REDACTED--- ok");
    // The secrets of the shapes that the ordinary lines below keep whole.
    row("a connection string's password", "Server=db;Uid=sa;Pwd=SECRET1;", "Server=db;Uid=sa;Pwd=---REDACTED---;");
    row("a shell's folder variable holding no folder", "PWD=/SECRET1!x ok", "PWD=---REDACTED--- ok");
    row("a session cookie in a cookie header, its value a plain word", "Set-Cookie: sessionid=Secretvalue; Path=/",
        "Set-Cookie: ---REDACTED---; Path=/");
    row("a cookie's value that is no plain word", "Set-Cookie: theme=SECRET1a; Path=/",
        "Set-Cookie: ---REDACTED---; Path=/");
    row("a padded token after the scheme", "sent Bearer SECRETpadded== ok", "sent Bearer ---REDACTED--- ok");
    // A sign-in item in a query is masked whatever its value, a record's number too.
    row("a ticket's record number in a query", "GET /api/v2/password-reset/status?ticket=INC0012345",
        "GET /api/v2/password-reset/status?ticket=---REDACTED---");
    row("a token as a path's segment and a ticket in the query",
        "GET /reset-password/SECRET1a2b?ticket=ST-SECRET2&code=482913 HTTP/1.1",
        "GET /reset-password/---REDACTED---?ticket=---REDACTED---&code=---REDACTED--- HTTP/1.1");
    row("a credential's object with a secret member",
        "{\"token\": {\"access_token\": \"SECRET1\", \"type\": \"Bearer\", \"expires_in\": 3600}}",
        "{\"token\": {\"access_token\": \"---REDACTED---\", \"type\": \"Bearer\", \"expires_in\": 3600}}");
    row("a credential's object with its value member",
        "\"password\": {\"value\": \"SECRET1\", \"minLength\": 12}, \"pin\": {\"value\": 4821}",
        "\"password\": {\"value\": \"---REDACTED---\", \"minLength\": 12}, \"pin\": {\"value\": ---REDACTED---}");
    row("a credential's object with a string of another name", "{\"token\": {\"id\": \"SECRET1\", \"n\": 2}}",
        "{\"token\": {\"id\": \"---REDACTED---\", \"n\": 2}}");
    row("a credential's object, escaped",
        "{\\\"token\\\": {\\\"refresh_token\\\": \\\"SECRET1\\\", \\\"expires_in\\\": 3600}}",
        "{\\\"token\\\": {\\\"refresh_token\\\": \\\"---REDACTED---\\\", \\\"expires_in\\\": 3600}}");
    // Comments between a statement's keywords and its literal, and between an INSERT's rows and values, as
    // migration scripts write them; a client's option as an item of a block list; punctuation inside a record's
    // unquoted value.
    row("a comment line between a statement's keywords and its literal",
        "CREATE USER 'app'@'%' IDENTIFIED BY\n-- from the vault\n'SECRET1';\nGRANT SELECT ON shop.* TO 'app'@'%';",
        "CREATE USER 'app'@'%' IDENTIFIED BY\n-- from the vault\n'---REDACTED---';\nGRANT SELECT ON shop.* TO "
        "'app'@'%';");
    row("a block comment before a role's password",
        "ALTER ROLE app WITH LOGIN PASSWORD /* rotated by ops */ 'SECRET1' VALID UNTIL '2027-01-01';",
        "ALTER ROLE app WITH LOGIN PASSWORD /* rotated by ops */ '---REDACTED---' VALID UNTIL '2027-01-01';");
    row("a comment line in a statement written in a JSON string",
        "{\"sql\":\"CREATE USER app IDENTIFIED BY\\n-- from the vault\\n'SECRET1';\"}",
        "{\"sql\":\"CREATE USER app IDENTIFIED BY\\n-- from the vault\\n'---REDACTED---';\"}");
    row("comments between an INSERT's rows and values",
        "INSERT INTO users (id, name, password) VALUES\n  (1, 'bob', 'SECRET1'),\n  -- service accounts\n  (2, 'ci', "
        "'SECRET2'),\n  /* legacy */ (3, /* kept */ 'eve', 'SECRET3');",
        "INSERT INTO users (id, name, password) VALUES\n  (1, 'bob', '---REDACTED---'),\n  -- service accounts\n  (2, "
        "'ci', '---REDACTED---'),\n  /* legacy */ (3, /* kept */ 'eve', '---REDACTED---');");
    row("a client's option in a container manifest's block lists",
        "- name: push\n  command:\n  - docker\n  args:\n  - login\n  - -u\n  - ci\n  - -p\n  - SECRET1\n  - "
        "r.h.invalid",
        "- name: push\n  command:\n  - docker\n  args:\n  - login\n  - -u\n  - ci\n  - -p\n  - ---REDACTED---\n  - "
        "r.h.invalid");
    row("a client's option in a block list of one command",
        "- name: sync\n  command:\n  - sshpass\n  - -p\n  - SECRET1\n  - rsync\n  - -a\n  - /data\n  - "
        "bob@h.invalid:/b",
        "- name: sync\n  command:\n  - sshpass\n  - -p\n  - ---REDACTED---\n  - rsync\n  - -a\n  - /data\n  - "
        "bob@h.invalid:/b");
    row("punctuation inside a container environment list's value",
        "env:\n- name: DB_PASSWORD\n  value: ab`SECRET1\n- name: SMTP_PASSWORD\n  value: x'SECRET2\"z\n- name: "
        "API_TOKEN\n  value: t>SECRET3<u\n- name: LOG_LEVEL\n  value: debug",
        "env:\n- name: DB_PASSWORD\n  value: ---REDACTED---\n- name: SMTP_PASSWORD\n  value: ---REDACTED---\n- name: "
        "API_TOKEN\n  value: ---REDACTED---\n- name: LOG_LEVEL\n  value: debug");
    return rows;
}

// Real lines as the programs write them, one for each row of the clients', SQL, prompts' and session cookies'
// tables (both ways for a client whose option takes its value next or attached), and keys of formats whose row
// a slip once changed unseen. Written here, not made from the tables: a slip in a row fails its line. Each
// secret is "SECRET" and a digit, masked where it stands, unless the line's masked form is given.
QList<Row> writtenRows()
{
    QList<Row> rows;
    const auto line = [&](const char* text, const char* masked = nullptr) {
        const QString written = QString::fromLatin1(text);
        rows.append({ QStringLiteral("written: ") + written, written,
            masked ? QString::fromLatin1(masked)
                   : QString(written).replace(QRegularExpression(QStringLiteral("SECRET[0-9]")), kMark) });
    };
    // The clients' table.
    line("+ docker login -u ci-bot -p SECRET1 registry.corp.example");
    line("podman login -u admin -p SECRET1 quay.corp.example");
    line("buildah login --tls-verify=false -u ci -p SECRET1 registry.corp.example:5000");
    line("oc login https://api.ocp.corp.example:6443 -u kubeadmin -p SECRET1 --insecure-skip-tls-verify=true");
    line("az login --service-principal -u 8e1f0c4a-5d2b-4e7a-9c1f-2b3d4e5f6a7b -p SECRET1 --tenant "
         "72f988bf-86f1-41af-91ab-2d7cd011db47");
    line("cf login -a https://api.sys.corp.example -u admin -p SECRET1 -o ops -s prod");
    line("sshpass -pSECRET1 ssh -o StrictHostKeyChecking=no bob@ws-042");
    line("sshpass -p 'SECRET1' scp backup.tar.gz bob@ws-042:/tmp/");
    line("xfreerdp /v:10.0.0.12 /u:CORP\\bob /p:SECRET1 /cert:ignore +clipboard");
    line("wlfreerdp /v:ws-042 /u:bob /p:SECRET1 /f");
    line("sdl-freerdp /v:ws-042:3389 /u:admin /p:SECRET1 /dynamic-resolution");
    line("xfreerdp /v:10.0.0.12 /u:Administrator /pth:SECRET1 /cert:ignore");
    line("rdesktop -u bob -p SECRET1 -g 1280x800 ws-042");
    line("ipmitool -I lanplus -H bmc-07.corp.example -U ADMIN -P SECRET1 chassis power status");
    line("psexec \\\\ws-042 -u CORP\\admin -p SECRET1 -h cmd /c ipconfig /all");
    line("PsExec64.exe \\\\ws-042 -accepteula -u admin -p SECRET1 powershell -File C:\\fix.ps1");
    line("schtasks /create /tn \"Nightly backup\" /tr C:\\tools\\backup.cmd /sc daily /st 02:00 /ru CORP\\svc-backup "
         "/rp SECRET1");
    line("schtasks /query /s ws-042 /u CORP\\admin /p SECRET1 /fo LIST /v");
    line("ldapsearch -LLL -H ldaps://dc01.corp.example -D \"cn=reader,dc=corp,dc=example\" -w SECRET1 -b "
         "\"ou=people,dc=corp,dc=example\" "
         "\"(uid=bob)\"");
    line("ldapadd -x -D \"cn=admin,dc=corp,dc=example\" -w SECRET1 -f users.ldif");
    line("ldapmodify -H ldaps://dc01.corp.example -D \"cn=admin,dc=corp,dc=example\" -w SECRET1 -f change.ldif");
    line("ldapdelete -x -D \"cn=admin,dc=corp,dc=example\" -w SECRET1 \"uid=eve,ou=people,dc=corp,dc=example\"");
    line("ldapmodrdn -x -D \"cn=admin,dc=corp,dc=example\" -w SECRET1 \"uid=bob,ou=people,dc=corp,dc=example\" "
         "uid=robert");
    line("ldapcompare -x -D \"cn=admin,dc=corp,dc=example\" -w SECRET1 \"uid=bob,ou=people,dc=corp,dc=example\" "
         "mail:bob@corp.example");
    line("ldapwhoami -x -H ldap://dc01 -D \"uid=bob,ou=people,dc=corp,dc=example\" -w SECRET1");
    line("ldapexop -x -D \"cn=admin,dc=corp,dc=example\" -w SECRET1 whoami");
    line("ldappasswd -x -H ldap://dc01 -D \"cn=admin,dc=corp,dc=example\" -w SECRET1 -S "
         "\"uid=bob,ou=people,dc=corp,dc=example\"");
    line("ldappasswd -x -D \"cn=admin,dc=corp,dc=example\" -W -s SECRET1 \"uid=bob,ou=people,dc=corp,dc=example\"");
    line("ldappasswd -x -D \"uid=bob,ou=people,dc=corp,dc=example\" -W -a SECRET1 -S");
    line("redis-cli -h cache01 -p 6380 --tls -a SECRET1 INFO replication");
    line("keydb-cli -h keydb01 -a SECRET1 --no-auth-warning DBSIZE");
    line("sqlcmd -S db01,1433 -U sa -P SECRET1 -Q \"SELECT @@VERSION\"");
    line("sqlcmd -S db01 -Usa -PSECRET1 -d app -i migrate.sql");
    line("bcp app.dbo.users out users.dat -S db01 -U sa -P SECRET1 -c");
    line("bcp \"SELECT * FROM app.dbo.users\" queryout users.csv -c -t, -S db01 -Usa -PSECRET1");
    line("osql -S db01 -U sa -P SECRET1 -Q \"BACKUP DATABASE app TO DISK='D:\\app.bak'\"");
    line("osql -Sdb01 -Usa -PSECRET1 -i fix.sql");
    line("isql -U sa -P SECRET1 -S SYBASE01 -D app");
    line("isql -Usa -PSECRET1 -SSYBASE01");
    line("mongo --host db01 -u admin -p SECRET1 --authenticationDatabase admin");
    line("mongosh \"mongodb://db01:27017/admin\" -u admin -p SECRET1 --quiet --eval \"db.stats()\"");
    line("mongodump --host db01 --port 27017 -u backup -p SECRET1 --authenticationDatabase admin --out "
         "/backup/2026-12-17");
    line("mongorestore -u admin -p SECRET1 --authenticationDatabase admin --drop /backup/2026-12-17");
    line("mongoexport --db app --collection users -u reader -p SECRET1 --out users.json");
    line("mongoimport --db app --collection users -u admin -p SECRET1 --file users.json --jsonArray");
    line("sqlplus -s system/SECRET1@//db01:1521/ORCLPDB1 @health.sql");
    line("sqlplus system/SECRET1@ORCL @health.sql");
    line("expdp system/SECRET1@ORCL schemas=HR directory=DATA_PUMP_DIR dumpfile=hr.dmp logfile=hr.log");
    line("impdp system/SECRET1@ORCL schemas=HR directory=DATA_PUMP_DIR dumpfile=hr.dmp remap_schema=HR:HR_TEST");
    line("mosquitto_pub -h mqtt.corp.example -p 8883 -u sensor01 -P SECRET1 -t plant/temp -m 21.5");
    line("mosquitto_sub -h mqtt.corp.example -u monitor -P SECRET1 -t 'plant/#' -v");
    line("smbclient //fs01/share -U CORP/bob%SECRET1 -c 'ls'");
    line("smbclient //fs01/backup --user bob%SECRET1 -m SMB3 -c 'get db.bak'");
    line("rpcclient -U 'CORP\\admin%SECRET1' dc01 -c enumdomusers");
    line("smbcacls //fs01/share docs -U admin%SECRET1 --add ACL:CORP\\bob:ALLOWED/0/FULL");
    line("smbget -U bob%SECRET1 smb://fs01/share/report.pdf");
    line("net ads join -U administrator%SECRET1");
    line("ssh-keygen -t ed25519 -N SECRET1 -C ci@build01 -f /home/ci/.ssh/id_ed25519");
    line("ssh-keygen -y -P SECRET1 -f /home/bob/.ssh/id_rsa");
    line("openssl enc -aes-256-cbc -salt -in backup.tar -out backup.tar.enc -k SECRET1");
    line("keytool -list -v -keystore /etc/pki/app.jks -storepass SECRET1");
    line("keytool -genkeypair -alias app -keyalg RSA -keystore app.jks -keypass SECRET1 -dname \"CN=app\"");
    line("keytool -importkeystore -srckeystore app.p12 -srcstoretype PKCS12 -srcstorepass SECRET1 -destkeystore "
         "app.jks");
    line("keytool -importkeystore -srckeystore app.p12 -destkeystore app.jks -deststorepass SECRET1 -noprompt");
    line("keytool -importkeystore -srckeystore old.jks -srcalias app -srckeypass SECRET1 -destkeystore new.jks");
    line("keytool -importkeystore -srckeystore old.jks -srcalias app -destkeystore new.jks -destalias app -destkeypass "
         "SECRET1");
    line("jarsigner -keystore release.jks -storepass SECRET1 app.apk release");
    line("jarsigner -keystore release.jks -keypass SECRET1 -signedjar app-signed.apk app.apk release");
    line("zip -r -P SECRET1 backup.zip /srv/data");
    line("unzip -o -P SECRET1 backup.zip -d /restore");
    line("7z x -pSECRET1 -o/restore backup.7z");
    line("7za a -tzip -pSECRET1 -mem=AES256 logs.zip /var/log/app");
    line("unrar x -pSECRET1 archive.rar /tmp/out/");
    line("rar a -hpSECRET1 -m5 backup.rar docs/");
    line("rar a -pSECRET1 backup.rar docs/");
    // The SQL table.
    line("CREATE USER 'app'@'%' IDENTIFIED BY 'SECRET1';");
    line("ALTER USER scott IDENTIFIED BY SECRET1 ACCOUNT UNLOCK;");
    line("ALTER USER 'app'@'%' IDENTIFIED WITH mysql_native_password BY 'SECRET1';");
    line("ALTER USER app IDENTIFIED BY SECRET1 REPLACE SECRET2;");
    line("ALTER USER app IDENTIFIED BY \"SECRET1\" REPLACE \"SECRET2\";");
    line("ALTER ROLE app WITH LOGIN PASSWORD 'SECRET1' VALID UNTIL '2027-01-01';");
    line("CREATE LOGIN app WITH PASSWORD = 'SECRET1', CHECK_POLICY = OFF;");
    line("SET PASSWORD FOR 'app'@'localhost' = 'SECRET1';");
    // The prompts' table.
    line("Password for bob@//fs01/share:  SECRET1");
    line("Enter passphrase for /home/bob/.ssh/id_ed25519: SECRET1");
    line("Enter PEM pass phrase: SECRET1");
    line("Enter PIN for 'PIV Card Holder pin (PIV_II)': SECRET1");
    line("Enter passphrase (empty for no passphrase): SECRET1");
    line("Enter same passphrase again: SECRET1");
    line("Enter password again: SECRET1");
    line("Enter passcode for bob@vpn.corp.example: SECRET1");
    // The session cookies' table, outside a cookie header.
    line("* Added cookie sessionid=\"SECRET1\" for domain app.corp.example, path /, expire 1766000000");
    line("* Added cookie ASP.NET_SessionId=\"SECRET1\" for domain intranet.corp.example, path /, expire 0");
    line("* Replaced cookie .ASPXAUTH=\"SECRET1\" for domain intranet.corp.example, path /, expire 0");
    line("* Added cookie SESSION=\"SECRET1\" for domain app.corp.example, path /app, expire 0");
    line("* Added cookie MoodleSession=\"SECRET1\" for domain moodle.school.example, path /, expire 0");
    line("<Cookie MoodleSession=SECRET1 for moodle.school.example/>");
    line("* Added cookie _shop_session=\"SECRET1\" for domain shop.corp.example, path /, expire 0");
    line("* Added cookie rack.session=\"SECRET1\" for domain app.corp.example, path /, expire 0");
    line("* Added cookie .AspNetCore.Session=\"SECRET1\" for domain app.corp.example, path /, expire 0");
    line("* Added cookie ASPSESSIONIDQSTRCTAB=\"SECRET1\" for domain legacy.corp.example, path /, expire 0");
    line("* Added cookie SESS49960de5880e8c687434170f6476605b=\"SECRET1\" for domain www.corp.example, path /, "
         "expire 1766000000");
    line("* Added cookie SSESS49960de5880e8c687434170f6476605b=\"SECRET1\" for domain www.corp.example, path /, "
         "expire 1766000000");
    line("* Added cookie wordpress_logged_in_3b2f0c6e1a9d48e7b5c4a1f2e3d4c5b6=\"bob%7C1766000000%7CSECRET1\" for "
         "domain blog.corp.example, path /, expire 0",
        "* Added cookie wordpress_logged_in_3b2f0c6e1a9d48e7b5c4a1f2e3d4c5b6=\"---REDACTED---\" for domain "
        "blog.corp.example, path /, expire 0");
    line("* Added cookie wordpress_sec_3b2f0c6e1a9d48e7b5c4a1f2e3d4c5b6=\"bob%7C1766000000%7CSECRET1\" for domain "
         "blog.corp.example, path /wp-admin, expire 0",
        "* Added cookie wordpress_sec_3b2f0c6e1a9d48e7b5c4a1f2e3d4c5b6=\"---REDACTED---\" for domain "
        "blog.corp.example, path /wp-admin, expire 0");
    line("* Added cookie remember_web_59ba36addc2b2f9401580f014c7f58ea4e30989d=\"eyJpdiI6SECRET1\" for domain "
         "app.corp.example, path /, expire 1797536000",
        "* Added cookie remember_web_59ba36addc2b2f9401580f014c7f58ea4e30989d=\"---REDACTED---\" for domain "
        "app.corp.example, path /, expire 1797536000");
    line("<Cookie remember_web_59ba36addc2b2f9401580f014c7f58ea4e30989d=eyJpdiI6SECRET1 for app.corp.example/>",
        "<Cookie remember_web_59ba36addc2b2f9401580f014c7f58ea4e30989d=---REDACTED--- for app.corp.example/>");
    line("* Added cookie _shibsession_64656661756c7468747470733a2f2f7370=\"_SECRET1\" for domain sp.corp.example, path "
         "/, expire 0",
        "* Added cookie _shibsession_64656661756c7468747470733a2f2f7370=\"---REDACTED---\" for domain sp.corp.example, "
        "path /, expire 0");
    // Keys where no name, client or header marks them.
    line("doctl -t dop_v1_4f9c2a7e1b3d5f6081726354a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0 compute droplet list",
        "doctl -t ---REDACTED--- compute droplet list");
    line(
        "$ vault login hvs.CAESIGlkqU2xA0tWnE6nI1cbf8T8s0VcAw3ZqGqJmbG2dJ9wGh4KHGh2cy5VZ0x2aFl5b1VQYm5ZbTNxQWJNTFdkZmQ",
        "$ vault login ---REDACTED---");
    line("mimirtool rules load rules.yaml --address=https://prometheus-prod-13-prod-us-east-0.grafana.net --id=1234567 "
         "--key=glc_"
         "eyJvIjoiMTIzNDU2NyIsIm4iOiJydWxlcy1jaSIsImsiOiI4SjJxNWJNMHdMN3JUM3lQOWtGNmRIMSIsIm0iOnsiciI6InVzIn19",
        "mimirtool rules load rules.yaml --address=https://prometheus-prod-13-prod-us-east-0.grafana.net --id=1234567 "
        "--key=---REDACTED---");
    return rows;
}

QList<Row> allRows()
{
    return tableRows() + shapeRows() + writtenRows();
}

} // namespace

class TestLogMaskingFamilies : public QObject
{
    Q_OBJECT

    struct Records : Logging::RemoteRecordSink
    {
        void feed(const QJsonObject& record) override
        {
            messages << record.value(QStringLiteral("Message")).toString();
        }
        QStringList messages;
    };
    Records m_records;
    std::unique_ptr<AppSettings> m_settings;

    // A page's console line through the real handler: what the log file and the remote record hold of it.
    std::pair<QString, QString> logged(const QString& text)
    {
        // Every row has a window of the pages' rate limit of its own.
        QTest::qWait(40);
        m_records.messages.clear();
        Logging::flushLogFile();
        QFile file(Logging::currentLogFilePath());
        const qint64 before = file.size();
        qCInfo(lcFamiliesPage).noquote() << text;
        Logging::flushLogFile();
        QCoreApplication::processEvents();
        if (!file.open(QIODevice::ReadOnly) || !file.seek(before))
            return {};
        // The file continues a record after a line break with a tab.
        return { QString::fromUtf8(file.readAll()).replace(QLatin1String("\r\n\t"), QLatin1String("\n")),
            m_records.messages.value(0) };
    }

private slots:
    void initTestCase()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", TestSupport::TestEnvironment::noSessionBusAddress());
        qInstallMessageHandler(Logging::messageHandler);
        const QString dataPath = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QVERIFY(QDir().mkpath(dataPath));
        m_settings = std::make_unique<AppSettings>(dataPath + QStringLiteral("/settings.ini"));
        QVERIFY(!Logging::initLogFile(dataPath, m_settings.get()).isEmpty());
        Logging::setRemoteRecordSink(&m_records);
        QVERIFY(Logging::pageMessageLimiter());
        Logging::pageMessageLimiter()->setInterval(std::chrono::milliseconds(20));
    }
    void cleanupTestCase()
    {
        Logging::pageMessageLimiter()->setInterval(Logging::RateLimiter::DefaultInterval);
        Logging::setRemoteRecordSink(nullptr);
        qInstallMessageHandler(nullptr);
    }

    // Every row of the families' tables, and the shapes of their own, through the real handler: the line is
    // masked where the secret stands and kept elsewhere, in the file and in the remote record.
    void familiesAreMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        for (const Row& row : allRows())
            QTest::newRow(qPrintable(row.name)) << row.text << row.masked;
    }
    void familiesAreMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        if (!masked.isEmpty())
            QCOMPARE(Utils::sanitizeTextForLog(text), masked);
        QVERIFY(Utils::mayHoldSecret(text));
        const auto [written, message] = logged(text);
        QVERIFY2(message.contains(masked) && (masked.isEmpty() || message == masked), qPrintable(message));
        QVERIFY2(written.contains(masked), qPrintable(written));
        for (const QString& logged : { written, message })
            QVERIFY2(!logged.contains(QLatin1String("SECRET")), qPrintable(logged));
    }

    // The key formats' tables against the formats as the services publish them, written out here: the rows
    // made from the tables move with them, so a slip in a prefix, a body or a length would pass those.
    void keyFormatsAreThePublishedOnes()
    {
        using namespace Utils::KeyFormats;
        const auto bodyName = [](Body body) {
            switch (body) {
            case Body::Alnum: return "Alnum";
            case Body::UpperAlnum: return "UpperAlnum";
            case Body::Hex: return "Hex";
            case Body::Base64Url: return "Base64Url";
            case Body::Base64UrlDot: return "Base64UrlDot";
            case Body::Base64Padded: return "Base64Padded";
            }
            return "?";
        };
        QStringList keys;
        for (const Key& key : kKeys)
            keys << QStringLiteral("%1 %2 %3")
                        .arg(QLatin1String(key.prefix), QLatin1String(bodyName(key.body)))
                        .arg(key.minimum);
        const QStringList published { "AKIA UpperAlnum 16", "ASIA UpperAlnum 16", "ABIA UpperAlnum 16",
            "ACCA UpperAlnum 16", "A3T UpperAlnum 17", "AGPA UpperAlnum 16", "AIDA UpperAlnum 16", "AROA UpperAlnum 16",
            "AIPA UpperAlnum 16", "ANPA UpperAlnum 16", "ANVA UpperAlnum 16", "AIza Base64Url 30",
            "GOCSPX- Base64Url 24", "ya29. Base64Url 30", "ghp_ Base64Url 30",
            "gho_ Base64Url 30", "ghu_ Base64Url 30", "ghs_ Base64Url 30", "ghr_ Base64Url 30", "github_pat_ Base64Url 20",
            "glpat- Base64Url 20", "gldt- Base64Url 20", "glrt- Base64Url 20", "glptt- Base64Url 20",
            "GR1348941 Base64Url 20", "npm_ Base64Url 36", "pypi-AgEIcHlwaS5vcmc Base64Url 50", "rubygems_ Hex 48",
            "dckr_pat_ Base64Url 27", "sk-proj- Base64Url 20", "sk- Base64Url 20", "hf_ Alnum 30", "xoxb- Base64Url 10",
            "xoxa- Base64Url 10", "xoxp- Base64Url 10", "xoxo- Base64Url 10", "xoxs- Base64Url 10",
            "xoxr- Base64Url 10", "xoxe- Base64Url 10", "xapp- Base64Url 20", "sk_live_ Alnum 16", "sk_test_ Alnum 16",
            "rk_live_ Alnum 16", "rk_test_ Alnum 16", "whsec_ Alnum 24", "sq0atp- Base64Url 22", "sq0csp- Base64Url 40",
            "SG. Base64UrlDot 60", "key- Hex 32", "SK Hex 32", "shpat_ Alnum 32", "shpss_ Alnum 32", "shpca_ Alnum 32",
            "shppa_ Alnum 32", "dop_v1_ Hex 64", "doo_v1_ Hex 64", "dor_v1_ Hex 64", "dapi Hex 32",
            "pscale_tkn_ Base64Url 32", "lin_api_ Base64Url 32", "ntn_ Alnum 40", "PMAK- Base64Url 59",
            "ATATT3 Base64Padded 100", "figd_ Base64Url 40", "glsa_ Base64Url 32", "glc_ Base64Padded 32",
            "hvs. Base64Url 24", "hvb. Base64Url 24", "hvr. Base64Url 24", "sntrys_ Base64Padded 50",
            "AGE-SECRET-KEY-1 UpperAlnum 50",
            "xoxc- Base64Url 10", "xoxd- Base64Padded 20", "xoxe. Base64Url 20", "glcbt- Base64Url 20",
            "glimt- Base64Url 20", "glagent- Base64Url 50", "gloas- Base64Url 64", "glffct- Base64Url 20",
            "glft- Base64Url 20", "glsoat- Base64Url 20", "dckr_oat_ Base64Url 27", "sgp_ Base64Url 40",
            "bkua_ Alnum 40", "CCIPAT_ Base64Url 40", "gsk_ Alnum 50", "pplx- Alnum 48", "r8_ Alnum 37",
            "xai- Alnum 80", "api_org_ Alnum 34", "LTAI Alnum 20", "AKID Alnum 32", "HRKU-AA Base64Url 58",
            "fo1_ Base64Url 43", "sbp_ Hex 40", "sb_secret_ Base64Url 30", "rnd_ Alnum 32", "napi_ Alnum 64",
            "pscale_pw_ Base64UrlDot 32", "pscale_oauth_ Base64UrlDot 32", "pul- Hex 40", "dp.pt. Alnum 40",
            "dp.st. Base64UrlDot 40", "dp.sa. Alnum 40", "dp.ct. Alnum 40", "tskey- Base64Url 30",
            "dt0c01. Base64UrlDot 80", "NRAK- UpperAlnum 27", "sntryu_ Hex 64", "AKCp Alnum 69",
            "cmVmdGtu Base64Url 56", "ops_ey Base64Padded 102", "sk.eyJ Base64UrlDot 80", "oy2 Alnum 43",
            "CLOJARS_ Alnum 60", "rdme_ Alnum 70", "pnu_ Alnum 36", "xkeysib- Base64Url 64", "shippo_live_ Hex 40",
            "shippo_test_ Hex 40", "duffel_live_ Base64Url 43", "duffel_test_ Base64Url 43", "FLWSECK- Hex 32",
            "FLWSECK_TEST- Hex 32", "EZAK Alnum 54", "tfp_ Base64UrlDot 59", "CFPAT- Base64Url 43",
            "fio-u- Base64Url 64", "ico- Alnum 32", "vcp_ Alnum 20", "vci_ Alnum 20", "vca_ Alnum 20",
            "vcr_ Alnum 20", "vck_ Alnum 20" };
        QCOMPARE(keys, published);
        QStringList hooks;
        for (const Hook& hook : kHooks)
            hooks << QStringLiteral("%1%2 %3").arg(
                QLatin1String(hook.host), QLatin1String(hook.marker), QLatin1String(hook.whole ? "whole" : "one"));
        const QStringList publishedHooks { "hooks.slack.com/services/ whole", "hooks.slack.com/workflows/ whole",
            "hooks.slack.com/triggers/ whole", "discord.com/api/webhooks/ whole", "discordapp.com/api/webhooks/ whole",
            "webhook.office.com/webhookb2/ whole", "outlook.office.com/webhook/ whole", "api.telegram.org/bot one",
            "api.telegram.org/file/bot one", "hooks.zapier.com/hooks/catch/ whole", "maker.ifttt.com/with/key/ one",
            "open.feishu.cn/open-apis/bot/v2/hook/ one", "open.larksuite.com/open-apis/bot/v2/hook/ one" };
        QCOMPARE(hooks, publishedHooks);
        QStringList numbered;
        for (const NumberedKey& key : kNumberedKeys)
            numbered << QStringLiteral("%1-%2 digits %3 %4 %5")
                            .arg(key.fewest)
                            .arg(key.most)
                            .arg(fromTable(key.marker), QLatin1String(bodyName(key.body)))
                            .arg(key.minimum);
        QCOMPARE(numbered, QStringList { "6-12 digits :AA Base64Url 30" });
    }

    // Lines at the rules' edges: a value that is a plain word after a name of a token or a cookie, a small
    // number, a date, a method's name or a Windows SID is no secret, and the families' shapes without one
    // stay as they were written.
    void ordinaryLinesStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* line : { "User SID: S-1-5-21-3623811015-3361044348-30300820-1013", "GET /api/v1/tokens/list",
                 "{\"password_changed_at\": \"2026-03-01T10:00:00Z\"}",
                 "{\"access_token_type\": \"Bearer\", \"token_type\": \"Bearer\"}", "auth=kerberos",
                 "signature=sha256RSA", "pin=2", "otp=required", "cookie=consent-given", "sess=12",
                 "x-auth-method: NTLM", "{\"password_required\": true, \"token\": null}",
                 "{\"name\": \"user\", \"value\": \"bob\"}, {\"name\": \"password\", \"value\": \"\"}",
                 "env:\n- name: LOG_LEVEL\n  value: debug", "(b'accept', b'*/*')", "docker run -p 8080:80 nginx",
                 "zip -r out.zip dir", "Enter passphrase for key '/home/bob/.ssh/id_rsa': ",
                 "INSERT INTO t (id, name) VALUES (1, 'bob')", "INSERT INTO users (name, password) VALUES (?, ?)",
                 "xfreerdp /v:h.invalid /u:bob", "IPMITOOL -H bmc.h.invalid -p 623 -U admin sdr",
                 "docker run -p 8080:80 nginx && echo login", "['docker', 'run', '-p', '8080:80', 'nginx']",
                 "Session state changed: session=5 state=Connected",
                 "triggerSessionAction: sessionId=S1, action=ZoomIn", "user identified by email bob@h.invalid",
                 "ldapsearch -x -H ldap://h.invalid -D \"cn=admin,dc=ex,dc=org\" -W -b \"dc=ex,dc=org\"",
                 "PWD=/home/bob/work", "OLDPWD=/home/bob", "password_encryption = scram-sha-256",
                 "--password-store=basic", "Set-Cookie: theme=dark", "WWW-Authenticate: Bearer realm=\"api\"",
                 "{\"token\": {\"type\": \"Bearer\", \"expires_in\": 3600}}", "\"password\": {\"minLength\": 12}",
                 "{\"token\": {\"type\": \"\", \"scopes\": [], \"value\": \"\"}}",
                 // A prompt's next line of words is the program's output: a typed answer is not echoed.
                 "[sudo] password for bob: \nSorry, try again.",
                 "{\"m\":\"[sudo] password for bob: \\nSorry, try again.\"}",
                 "Password for 'https://h.invalid':\r\nremote: Invalid username or password.",
                 // The shapes of the readers' rows above without a secret.
                 "GRANT SELECT ON shop.* TO 'app'@'%';\n-- from the vault\n-- rotated weekly",
                 "INSERT INTO users (id, name) VALUES\n  (1, 'bob'),\n  -- service accounts\n  (2, 'ci'), /* legacy */ "
                 "(3, 'eve');",
                 "ALTER USER app PASSWORD EXPIRE; -- from the vault",
                 "- name: web\n  command:\n  - docker\n  args:\n  - run\n  - -p\n  - 8080:80\n  - nginx",
                 "command:\n- mysql\n- --password\n- --host\n- db.h.invalid", "[\"mysql\", \"--password\"]",
                 "[\"mysql\", \"--password\", \"--host\", \"db.h.invalid\"]",
                 "env:\n- name: GREETING\n  value: it's \"open\"\n- name: LOG_LEVEL\n  value: debug",
                 "Username (leave blank to use 'bob'): bob", "Password (again): ",
                 "error (code 42): connection refused",
                 "Server=db.h.invalid;Database=app#1;User Id=sa;Encrypt=true",
                 "session = aiohttp.ClientSession(timeout=aiohttp.ClientTimeout(total=30))",
                 "Connecting to amqp://mq.h.invalid:5672/vh#frag" })
            QTest::newRow(line) << QString::fromLatin1(line);
    }
    void ordinaryLinesStayWhole()
    {
        QFETCH(QString, text);
        QCOMPARE(Utils::maskSecrets(text), text);
        // The handler keeps a line but for the blanks that end it.
        const auto [written, message] = logged(text);
        QCOMPARE(message, text.trimmed());
        // In the file a CR LF inside a message is a line break as any other.
        const QString inFile = QString(text.trimmed()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QVERIFY2(written.contains(inFile), qPrintable(written));
    }

    // The shapes' hand-written secret lines, written as a JSON string, as JSON in JSON, with HTML's escapes and
    // with JSON's escaped slashes: each masks every secret that the line as it stands masks.
    void escapedShapesMaskWhatThePlainMasks_data()
    {
        QTest::addColumn<QString>("text");
        for (const Row& row : shapeRows())
            QTest::newRow(qPrintable(row.name)) << row.text;
    }
    void escapedShapesMaskWhatThePlainMasks()
    {
        QFETCH(QString, text);
        const QStringList left = TestSupport::secretsLeftWhenEscaped(text, [&](const QString& line) {
            const auto [written, message] = logged(line);
            return message.isEmpty() ? QStringList() : QStringList { written, message };
        });
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
    }

    // The first look lets no family's line pass unread, wherever the line stands in what quotes it.
    void firstLookSeesTheFamilies()
    {
        const QStringList befores { "", "at ", "\"", "{\"m\":\"", "'", "(", "\n", "- ", "{\"m\":\"a\\n" };
        const QStringList afters { "", " end", "\"}", "\n", "'", ")" };
        QStringList passed;
        qsizetype lines = 0;
        for (const Row& row : allRows()) {
            for (const QString& before : befores) {
                for (const QString& after : afters) {
                    const QString line = before + row.text + after;
                    ++lines;
                    if (Utils::maskSecrets(line) != line && !Utils::mayHoldSecret(line))
                        passed << line;
                }
            }
        }
        qInfo().noquote() << lines << "lines";
        QVERIFY2(passed.isEmpty(), qPrintable(passed.mid(0, 20).join(QLatin1Char('\n'))));
    }
};

HALVARD_TEST_MAIN(TestLogMaskingFamilies)
#include "test_logmaskingfamilies.moc"
