// The W3C validators in the running program, against a stand-in HTTPS
// service on 127.0.0.1 whose certificate comes from a throwaway authority
// trusted through SSL_CERT_FILE (as OpenSSL programs take it).
#include "programharness.h"

#include "childform.h"
#include "constants.h"
#include "sysprocs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace {

const char *const ServerScript = R"PY(
import http.server, ssl, sys, os, re
cert, key, portfile, logdir, drops = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
count = 0
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        global count
        count += 1
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        if count <= drops:
            # The connection drops in the middle of the answer.
            self.wfile.write(b'HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n<html>')
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        with open(os.path.join(logdir, 'request-%d' % count), 'wb') as f:
            f.write(('%s %s\n' % (self.command, self.path)).encode())
            f.write(str(self.headers).encode())
            f.write(b'\n')
            f.write(body)
        name = re.search(rb'filename="([^"]+)"', body).group(1)
        page = (b'<html><head><title>Result</title></head><body>'
                b'<p>Checked <a href="file:///tmp/upload/' + name + b'">file:///tmp/upload/' + name + b'</a>'
                b' <a href="style.css">style</a></p><head></body></html>')
        self.send_response(200)
        self.send_header('Content-Type', 'text/html; charset=utf-8')
        self.send_header('Content-Length', str(len(page)))
        self.end_headers()
        self.wfile.write(page)
    def log_message(self, *a):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
server.socket = ctx.wrap_socket(server.socket, server_side=True)
with open(portfile + '.part', 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + '.part', portfile)
while True:
    try:
        server.handle_request()
    except Exception:
        pass
)PY";

// Runs Program in Dir, drains its merged output and waits up to 30 seconds; true only for a normal
// exit with code 0.
bool Run(const QString &Dir, const QString &Program, const QStringList &Args)
{
    QProcess p;
    p.setWorkingDirectory(Dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Args);
    p.waitForFinished(30000);
    p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A certificate authority (Name.crt / Name.key) and a server certificate
// for SubjectAltName signed by it (Server.crt / Server.key).
bool MakeCertificates(const QString &Dir, const QString &Ca, const QString &Server, const QString &AltName)
{
    const QString openssl = QStringLiteral("openssl");
    // The authority is made only when Ca.crt is not already in Dir, so several server certificates
    // can be signed by one self-signed authority valid for two days.
    if (!QFile::exists(Dir + u'/' + Ca + ".crt")
        && !Run(Dir, openssl,
                {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + Ca, "-keyout",
                 Ca + ".key", "-out", Ca + ".crt"}))
        return false;
    QFile ext(Dir + u'/' + Server + ".ext");
    ext.open(QIODevice::WriteOnly);
    ext.write("subjectAltName=" + AltName.toUtf8() + "\n");
    ext.close();
    // Makes a key and signing request, then signs it with the authority; -CAcreateserial creates
    // the serial file at the first signing.
    return Run(Dir, openssl,
               {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=stand-in", "-keyout", Server + ".key", "-out",
                Server + ".csr"})
           && Run(Dir, openssl,
                  {"x509", "-req", "-in", Server + ".csr", "-CA", Ca + ".crt", "-CAkey", Ca + ".key",
                   "-CAcreateserial", "-days", "2", "-extfile", Server + ".ext", "-out", Server + ".crt"});
}

// Runs ServerScript under python3 from its own temporary directory; Start sets Port, and Log holds
// one file per answered request.
struct TStandIn
{
    QTemporaryDir Dir;
    QProcess Server;
    int Port = 0;
    QString Log() const { return Dir.filePath(QStringLiteral("log")); }
    // Serves with the certificate Server (made by MakeCertificates in Dir)
    // and drops the first Drops connections.
    bool Start(const QString &Certs, const QString &ServerName, int Drops)
    {
        // The script writes request files here and does not create the directory itself.
        QDir().mkpath(Log());
        QFile script(Dir.filePath(QStringLiteral("server.py")));
        script.open(QIODevice::WriteOnly);
        script.write(ServerScript);
        script.close();
        const QString portFile = Dir.filePath(QStringLiteral("port"));
        // Server output goes straight to the test's own output.
        Server.setProcessChannelMode(QProcess::ForwardedChannels);
        Server.start(QStringLiteral("python3"), {script.fileName(), Certs + u'/' + ServerName + ".crt",
                                                 Certs + u'/' + ServerName + ".key", portFile, Log(),
                                                 QString::number(Drops)});
        // Polls up to 100 times 50 ms, five seconds; because the script renames the finished file,
        // existence means the port is complete.
        for (int i = 0; i < 100 && !QFile::exists(portFile); ++i)
            QThread::msleep(50);
        QFile f(portFile);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // Unreadable text converts to 0, which makes Start fail.
        Port = f.readAll().toInt();
        return Port > 0;
    }
    ~TStandIn()
    {
        // The script loops forever, so it has to be killed.
        Server.kill();
        Server.waitForFinished(3000);
    }
    QStringList Requests() const { return QDir(Log()).entryList(QDir::Files, QDir::Name); }
    QByteArray Request(const QString &Name) const
    {
        QFile f(Log() + u'/' + Name);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

// A recording "xdg-open" first on the PATH: each call appends its argument
// to Log.
struct TRecordingOpener
{
    QTemporaryDir Bin;
    // Captured before the constructor changes PATH, so the destructor can put the old value back.
    QByteArray SavedPath = qgetenv("PATH");
    QString Log() const { return Bin.filePath(QStringLiteral("opened.txt")); }
    TRecordingOpener()
    {
        QFile f(Bin.filePath(QStringLiteral("xdg-open")));
        f.open(QIODevice::WriteOnly);
        // The script appends its first argument as one line per call.
        f.write("#!/bin/sh\necho \"$1\" >> \"" + Log().toUtf8() + "\"\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Prepended so this xdg-open is found before any other on the PATH.
        qputenv("PATH", Bin.path().toUtf8() + ':' + SavedPath);
    }
    ~TRecordingOpener() { qputenv("PATH", SavedPath); }
    QStringList Opened() const
    {
        QFile f(Log());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

struct TCertificates
{
    QTemporaryDir Dir;
    bool Ok = false;
    TCertificates()
    {
        // good: trusted authority and right address; wrong-host: trusted authority, wrong name;
        // other: right address, untrusted authority.
        Ok = MakeCertificates(Dir.path(), "trusted-ca", "good", "IP:127.0.0.1")
             && MakeCertificates(Dir.path(), "trusted-ca", "wrong-host", "DNS:elsewhere.example")
             && MakeCertificates(Dir.path(), "other-ca", "other", "IP:127.0.0.1");
        // Only trusted-ca.crt is trusted, which is what makes the "other" certificate fail.
        qputenv("SSL_CERT_FILE", Dir.filePath(QStringLiteral("trusted-ca.crt")).toUtf8());
    }
    ~TCertificates() { qunsetenv("SSL_CERT_FILE"); }
};

QByteArray ReadFile(const QString &Path)
{
    QFile f(Path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(W3Validator, UploadsTheHtmlDocumentAndOpensTheResultPage)
{
    // Certificates are made with the openssl command, so without it the test cannot run.
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    TCertificates certs;
    ASSERT_TRUE(certs.Ok);
    TStandIn service;
    ASSERT_TRUE(service.Start(certs.Dir.path(), "good", 0));
    TRecordingOpener opener;
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Points the HTML validator at the local server on its chosen port.
    W3CHtmlValidatorURL = QStringLiteral("https://127.0.0.1:%1/nu/").arg(service.Port);
    const QString file = h.WriteFile(QStringLiteral("site/page.html"), "<p>caf\xC3\xA9</p>\n");
    ASSERT_NE(h.Open(file), nullptr);
    h.AnswerPrompts(QMessageBox::Ok);
    ASSERT_TRUE(h.Run(QStringLiteral("ActHTMLW3Valid")));
    EXPECT_EQ(h.Prompts(), 0) << h.PromptTexts().join(u'\n').toStdString();
    ASSERT_EQ(service.Requests().size(), 1);
    const QByteArray request = service.Request(service.Requests().first());
    EXPECT_TRUE(request.startsWith("POST /nu/\n")) << request.constData();
    EXPECT_TRUE(request.contains("Content-Type: multipart/form-data; boundary="));
    EXPECT_TRUE(request.contains("Accept: text/html, */*"));
    // The upload goes under the fixed name w3test.htm, not page.html.
    EXPECT_TRUE(request.contains("Content-Disposition: form-data; name=\"file\"; filename=\"w3test.htm\""));
    EXPECT_TRUE(request.contains("Content-Type: text/html\r\n"));
    // Everything after the part headers equals the file's bytes, with no byte-order mark added.
    EXPECT_TRUE(request.contains("\r\n\r\n<p>caf\xC3\xA9</p>\n")) << "the text in UTF-8 without byte-order mark";
    EXPECT_FALSE(request.contains("name=\"submit\""));
    const QString result = GetTempDirectory() + QStringLiteral("w3valid.htm");
    // The answer is saved as w3valid.htm in the temp directory and handed to xdg-open, which the
    // recorder logs.
    ASSERT_TRUE(h.WaitFor([&] { return !opener.Opened().isEmpty(); }, 5000));
    EXPECT_EQ(opener.Opened(), QStringList({result}));
    const QString page = QString::fromUtf8(ReadFile(result));
    const QString base = QStringLiteral("<head><base href=\"https://127.0.0.1:%1/nu/\">").arg(service.Port);
    // The answer page has two "<head>" tags, and each gets a base pointing at the validator URL.
    EXPECT_EQ(page.count(base), 2) << "after every <head>: " << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"file://") + file + u'"')) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("w3test.htm")));
    // The saved page gets no read permission for group or others.
    EXPECT_EQ(QFile(result).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_FALSE(QFile::exists(GetTempDirectory() + QStringLiteral("w3test.htm")));
}

TEST(W3Validator, TwoDroppedConnectionsGiveTwoMessagesAndAThirdAttempt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    TCertificates certs;
    ASSERT_TRUE(certs.Ok);
    TStandIn service;
    // The first two connections are dropped, so only the third attempt gets an answer.
    ASSERT_TRUE(service.Start(certs.Dir.path(), "good", 2));
    TRecordingOpener opener;
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    W3CCssValidatorURL = QStringLiteral("https://127.0.0.1:%1/css-validator/validator").arg(service.Port);
    // A new, never saved CSS document holding the typed text.
    h.Run(QStringLiteral("ActFileNewCSS"));
    ASSERT_NE(h.Active(), nullptr);
    h.Type(QStringLiteral("a { color: red }"));
    h.AnswerPrompts(QMessageBox::Ok);
    ASSERT_TRUE(h.Run(QStringLiteral("ActCSSW3Valid")));
    // On a busy machine the stand-in may answer late.
    h.WaitFor([&] { return h.PromptTexts().size() >= 2 && !service.Requests().isEmpty(); }, 60000);
    // One identical message for each dropped attempt.
    EXPECT_EQ(h.PromptTexts().join(u"|").toStdString(), QStringList({"The remote web site could not be reached.",
                                            "The remote web site could not be reached."}).join(u"|").toStdString());
    // Dropped requests are counted but not logged, so the only file is request-3.
    ASSERT_EQ(service.Requests(), QStringList({"request-3"}));
    const QByteArray request = service.Request("request-3");
    EXPECT_TRUE(request.startsWith("POST /css-validator/validator\n")) << request.constData();
    EXPECT_TRUE(request.contains("Content-Disposition: form-data; name=\"submit\"\r\n\r\nCheck\r\n")) << request.constData();
    EXPECT_TRUE(request.contains("Content-Disposition: form-data; name=\"usermedium\"\r\n\r\nall\r\n"));
    // Either order of the part's headers is accepted.
    EXPECT_TRUE(request.contains("name=\"file\"; filename=\"w3test.css\"\r\nContent-Type: text/css\r\n")
                || request.contains("Content-Type: text/css\r\nContent-Disposition: form-data; name=\"file\"; "
                                    "filename=\"w3test.css\""));
    ASSERT_TRUE(h.WaitFor([&] { return !opener.Opened().isEmpty(); }, 5000));
    const QString page = QString::fromUtf8(ReadFile(opener.Opened().first()));
    // The base is the validator URL cut after its last slash: ".../css-validator/validator" gives
    // ".../css-validator/".
    EXPECT_TRUE(page.contains(QStringLiteral("<base href=\"https://127.0.0.1:%1/css-validator/\">").arg(service.Port)));
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"file://\">file://</a>"))) << "an unsaved document: bare file://";
    EXPECT_FALSE(QFile::exists(GetTempDirectory() + QStringLiteral("w3test.css")));
}

TEST(W3Validator, ACertificateOfAnotherAuthorityOrHostFailsThreeTimesAndOpensNothing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    TCertificates certs;
    ASSERT_TRUE(certs.Ok);
    TRecordingOpener opener;
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"), "<p>x</p>\n")), nullptr);
    h.AnswerPrompts(QMessageBox::Ok);
    // "other" fails on its authority, "wrong-host" on its name; each gets its own server, killed
    // at the end of the pass.
    for (const char *name : {"other", "wrong-host"}) {
        TStandIn service;
        ASSERT_TRUE(service.Start(certs.Dir.path(), name, 0)) << name;
        W3CHtmlValidatorURL = QStringLiteral("https://127.0.0.1:%1/nu/").arg(service.Port);
        const int before = h.Prompts();
        ASSERT_TRUE(h.Run(QStringLiteral("ActHTMLW3Valid")));
        // Three failed attempts give three messages for each certificate.
        EXPECT_EQ(h.Prompts() - before, 3) << name;
        // The handshake fails before any POST, so nothing is logged.
        EXPECT_TRUE(service.Requests().isEmpty()) << name << ": nothing reached the server";
    }
    // Gives a late xdg-open call time to show up before the list is checked.
    h.Wait(300);
    EXPECT_TRUE(opener.Opened().isEmpty());
    EXPECT_FALSE(QFile::exists(GetTempDirectory() + QStringLiteral("w3test.htm")));
}
