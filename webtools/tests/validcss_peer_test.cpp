// The CSS validator beside npm's csstree-validator on real style sheets of
// Debian's packages: the (line, property) pairs each side reports as an
// unknown property or an invalid value are compared; the differences must
// equal the checked-in list (data/csstree-differences.txt), where each one
// has its reason. A new difference, or a listed one that is gone, fails.
//
// VELLUMO_PRINT_DIFFERENCES=1 prints the current differences, each with the
// message behind it (scripts/gen-csstree-differences writes the list from
// that and the profile).
#include "validcss.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const QString PeerDataFolder = QStringLiteral(TEST_DATA_DIR "/../../../data");
const QString PeerRoot = QStringLiteral(TEST_DATA_DIR "/../../..");
const QString DifferencesFile = QStringLiteral(TEST_DATA_DIR "/csstree-differences.txt");

// The sheets compared: a short name and the installed file.
const struct
{
    const char *Name;
    const char *Path;
} Sheets[] = {
    {"bootstrap5", "/usr/share/javascript/bootstrap5/css/bootstrap.css"},
    {"bootstrap4", "/usr/share/javascript/bootstrap4/css/bootstrap.css"},
    {"jquery-ui", "/usr/share/javascript/jquery-ui/themes/base/jquery-ui.css"},
    {"font-awesome", "/usr/share/fonts-font-awesome/css/font-awesome.css"},
    {"normalize", "/usr/share/javascript/normalize.css/normalize.css"},
};

// "line property" keys, with the message that gave each.
using TPairs = QHash<QString, QString>;

QString Key(int Line, const QString &Property) { return QString::number(Line) + u' ' + Property.toLower(); }

// Our messages that say a property is unknown or a value invalid, with the
// property they name.
QString PropertyOfOurMessage(const QString &Text)
{
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral(" does not support property \"(.+)\"$")),
        QRegularExpression(QStringLiteral("^Invalid property name \"(.+)\"$")),
        QRegularExpression(QStringLiteral(" is not a valid value for \"(.+)\"$")),
        QRegularExpression(QStringLiteral("^Invalid value range for property \"(.+)\"$")),
        QRegularExpression(QStringLiteral("^Value for \"(.+)\" is empty$")),
    };
    for (const QRegularExpression &re : patterns) {
        const QRegularExpressionMatch m = re.match(Text);
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

TPairs OurPairs(const QString &Text)
{
    TCSSVldtnRslts results;
    bool noCss = false;
    ValidateCss(Text, QStringLiteral("CSS Actual"), false, results, PeerDataFolder, noCss);
    TPairs pairs;
    for (const TCSSVldtnRslt &r : results)
        for (const TVldtnMsg &m : r.Messages) {
            const QString property = PropertyOfOurMessage(m.MsgToShow);
            if (property.isEmpty())
                continue;
            int line = 0, column = 0;
            CssPositionToLineColumn(Text, m.Start, line, column);
            pairs.insert(Key(line, property), m.MsgToShow);
        }
    return pairs;
}

// csstree-validator's report ("-r json") of the file.
bool PeerPairs(const QString &Path, TPairs &Pairs, QString &Error)
{
    QProcess p;
    p.setWorkingDirectory(PeerRoot);
    p.start(QStringLiteral("node"), {PeerRoot + QStringLiteral("/node_modules/csstree-validator/bin/validate.js"),
                                     QStringLiteral("-r"), QStringLiteral("json"), Path});
    if (!p.waitForFinished(120000)) {
        Error = QStringLiteral("node did not finish");
        return false;
    }
    // With problems found the report goes to the error stream.
    const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
    QJsonDocument doc = QJsonDocument::fromJson(out);
    if (!doc.isArray())
        doc = QJsonDocument::fromJson(err);
    if (!doc.isArray()) {
        Error = QStringLiteral("no JSON report: ") + QString::fromUtf8(err.left(2000));
        return false;
    }
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QString message = o.value(QStringLiteral("message")).toString();
        if (!message.startsWith(QLatin1String("Unknown property")) && !message.startsWith(QLatin1String("Invalid value")))
            continue;
        Pairs.insert(Key(o.value(QStringLiteral("line")).toInt(), o.value(QStringLiteral("property")).toString()),
                     message);
    }
    return true;
}

// The list: "SHEET LINE PROPERTY SIDE  reason", SIDE "ours" (only we report
// it) or "peer" (only csstree-validator does); "#" starts a comment.
QSet<QString> ListedDifferences()
{
    QSet<QString> listed;
    QFile f(DifferencesFile);
    if (!f.open(QIODevice::ReadOnly))
        return listed;
    for (const QString &raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() < 5) {
            ADD_FAILURE() << "a listed difference without its reason: " << line.toStdString();
            continue;
        }
        listed.insert(parts.mid(0, 4).join(u' '));
    }
    return listed;
}

} // namespace

TEST(ValidCssPeer, UnknownAndInvalidDeclarationsMatchCsstreeValidatorButForTheListedDifferences)
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() ||
        !QFile::exists(PeerRoot + QStringLiteral("/node_modules/csstree-validator/package.json")))
        GTEST_SKIP() << "node or csstree-validator is missing";
    QSet<QString> found;
    QHash<QString, QString> said; // difference -> the message behind it
    int compared = 0;
    for (const auto &sheet : Sheets) {
        const QString path = QString::fromLatin1(sheet.Path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << sheet.Path << " (installed by scripts/lib.sh)";
        const QString text = QString::fromUtf8(f.readAll());
        TPairs peer;
        QString error;
        ASSERT_TRUE(PeerPairs(path, peer, error)) << sheet.Path << ": " << error.toStdString();
        const TPairs ours = OurPairs(text);
        compared += int(peer.size());
        for (auto it = ours.cbegin(); it != ours.cend(); ++it)
            if (!peer.contains(it.key())) {
                const QString d = QString::fromLatin1(sheet.Name) + u' ' + it.key() + QStringLiteral(" ours");
                found.insert(d);
                said.insert(d, it.value());
            }
        for (auto it = peer.cbegin(); it != peer.cend(); ++it)
            if (!ours.contains(it.key())) {
                const QString d = QString::fromLatin1(sheet.Name) + u' ' + it.key() + QStringLiteral(" peer");
                found.insert(d);
                said.insert(d, it.value());
            }
    }
    EXPECT_GT(compared, 0) << "the peer reported nothing at all";
    if (qEnvironmentVariableIsSet("VELLUMO_PRINT_DIFFERENCES")) {
        QStringList all(found.begin(), found.end());
        all.sort();
        for (const QString &d : all)
            std::printf("%s\t%s\n", qPrintable(d), qPrintable(said.value(d)));
    }
    const QSet<QString> listed = ListedDifferences();
    QStringList added, gone;
    for (const QString &d : found)
        if (!listed.contains(d))
            added << d;
    for (const QString &d : listed)
        if (!found.contains(d))
            gone << d;
    added.sort();
    gone.sort();
    EXPECT_TRUE(added.isEmpty()) << "new differences:\n" << added.join(u'\n').toStdString();
    EXPECT_TRUE(gone.isEmpty()) << "listed differences that are gone:\n" << gone.join(u'\n').toStdString();
}
