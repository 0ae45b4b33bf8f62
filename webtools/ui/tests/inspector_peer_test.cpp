// Every shorthand declaration of shipped style sheets spread over the
// Inspector's part rows and joined again means what it meant: the preview's
// CSS engine resolves the joined value to the same longhands as the written
// one. Editing one part of a font or border changes only that longhand.
#include "inspector.h"
#include "programfolder.h"
#include "webengine.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

// Runs PrepareWebEngine at static initialisation; the test asserts the result.
const bool PeerPrepared = (PrepareWebEngine(), true);

// Sheets that cannot be opened are skipped; the test skips only when none opens.
const char *const PeerSheets[] = {
    "/usr/share/javascript/bootstrap5/css/bootstrap.css",
    "/usr/share/javascript/jquery-ui/themes/base/jquery-ui.css",
    "/usr/share/fonts-font-awesome/css/font-awesome.css",
};

struct TDeclaration
{
    QString Name, Value;
};

// The declarations of the sheets (comments out) whose property is a
// shorthand with part rows.
QList<TDeclaration> ShorthandDeclarations(const QSet<QString> &Shorthands, int &Sheets)
{
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression block(QStringLiteral("\\{([^{}]*)\\}"));
    QList<TDeclaration> list;
    Sheets = 0;
    for (const char *path : PeerSheets) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++Sheets;
        QString text = QString::fromUtf8(f.readAll());
        text.remove(comment);
        for (const QRegularExpressionMatch &m : block.globalMatch(text))
            for (const QString &d : m.captured(1).split(u';', Qt::SkipEmptyParts)) {
                const qsizetype colon = d.indexOf(u':');
                if (colon <= 0)
                    continue;
                const QString name = d.left(colon).trimmed().toLower();
                QString value = d.mid(colon + 1).simplified();
                if (value.endsWith(QLatin1String("!important")))
                    continue;
                if (Shorthands.contains(name))
                    list.append({name, value});
            }
    }
    return list;
}

// Runs Script in a page of the preview profile and gives its JSON result.
QJsonValue RunInPage(const QString &Script)
{
    // A blank page holding only div#x is loaded, waiting for loadFinished or at most 30 s; the
    // script must return the JSON text of an object, and its "r" member is the result, which stays
    // undefined when no answer arrives or the text is not JSON.
    QWebEnginePage page(PreviewProfile());
    QEventLoop loop;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    page.setHtml(QStringLiteral("<!DOCTYPE html><html><body><div id='x'></div></body></html>"));
    loop.exec();
    QJsonValue result;
    bool done = false;
    page.runJavaScript(Script, [&](const QVariant &V) {
        result = QJsonDocument::fromJson(V.toString().toUtf8()).object().value(QStringLiteral("r"));
        done = true;
        loop.quit();
    });
    // The loop is entered again only if the callback has not yet run.
    if (!done)
        loop.exec();
    return result;
}

// The checked-in differences: "name: value" lines (a "#" reason after).
QStringList KnownDifferences()
{
    QFile f(QStringLiteral(TEST_DATA_DIR "/inspector_peer_differences.txt"));
    QStringList known;
    if (!f.open(QIODevice::ReadOnly))
        return known;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        // Text from " #" on is dropped, as are empty lines and lines starting with "#": "font:
        // 12px a #reason" becomes "font: 12px a", and a missing file gives an empty list.
        const QString entry = line.section(QStringLiteral(" #"), 0, 0).trimmed();
        if (!entry.isEmpty() && !entry.startsWith(u'#'))
            known << entry;
    }
    return known;
}

} // namespace

TEST(InspectorPeer, ShippedShorthandsSpreadAndJoinToTheSameLonghands)
{
    ASSERT_TRUE(PeerPrepared);
    TInspector::TEnvironment env;
    env.DataFolder = ProgramDataFolder();
    env.CssProfile = [] { return QStringLiteral("CSS Actual"); };
    env.Sort = [] { return true; };
    TInspector inspector(env);
    inspector.LoadInspector(QString(), 3, QString());
    QHash<QString, std::vector<TShorthandPart>> parts;
    // For each top row with children, the shorthand's caption maps to its parts' captions and
    // hints, with the values left empty for SpreadShorthand to fill.
    for (int r : inspector.TopRows()) {
        const TInspectorRow &row = inspector.Rows()[r];
        if (row.Children.empty())
            continue;
        std::vector<TShorthandPart> list;
        for (int c : row.Children)
            list.push_back({inspector.Rows()[c].Caption, inspector.Rows()[c].Hint, {}});
        parts.insert(row.Caption, list);
    }
    ASSERT_TRUE(parts.contains(QStringLiteral("font")));
    int sheets = 0;
    // Only declarations of these shorthands are collected from the sheets.
    const QSet<QString> names(parts.keyBegin(), parts.keyEnd());
    const QList<TDeclaration> declarations = ShorthandDeclarations(names, sheets);
    if (sheets == 0)
        GTEST_SKIP() << "the style sheets of libjs-bootstrap5, libjs-jquery-ui and fonts-font-awesome are missing";
    ASSERT_GT(declarations.size(), 100);

    // Each declaration: its value, the joined one, and for font and border
    // one part edited.
    QJsonArray cases;
    int spread = 0, kept = 0;
    for (const TDeclaration &d : declarations) {
        std::vector<TShorthandPart> p = parts.value(d.Name);
        QJsonObject c{{QStringLiteral("n"), d.Name}, {QStringLiteral("v"), d.Value}};
        // A declaration SpreadShorthand cannot spread is counted as kept and not sent to the page.
        if (!SpreadShorthand(d.Name, d.Value, p, inspector.NumberTypes)) {
            // Parts left read-only: the value is never rewritten from them.
            ++kept;
            continue;
        }
        ++spread;
        QStringList values, captions;
        for (const TShorthandPart &part : p) {
            values << part.Value;
            captions << part.Caption;
        }
        // "j" holds the parts joined again, which the page compares with the written value "v".
        c.insert(QStringLiteral("j"), JoinShorthand(d.Name, values, captions));
        // A var() reference leaves every longhand pending until the value is
        // computed: the longhands of an edit cannot be compared.
        const auto edit = [&](const QString &Part, const QString &Value) {
            // The edit is skipped when the part is absent or empty, or when the value uses var().
            const qsizetype i = captions.indexOf(Part);
            if (i < 0 || values[i].isEmpty() || d.Value.contains(QLatin1String("var(")))
                return;
            QStringList changed = values;
            changed[i] = Value;
            c.insert(QStringLiteral("e"), JoinShorthand(d.Name, changed, captions));
            c.insert(QStringLiteral("p"), Part);
            c.insert(QStringLiteral("pv"), Value);
        };
        // A font declaration changes its size to 31px, and border or any border-* changes its
        // color part, so "border-top" edits "border-top-color".
        if (d.Name == u"font")
            edit(QStringLiteral("font-size"), QStringLiteral("31px"));
        else if (d.Name == u"border" || d.Name.startsWith(QLatin1String("border-")))
            edit(d.Name == u"border" ? QStringLiteral("border-color") : d.Name + QStringLiteral("-color"),
                 QStringLiteral("rgb(1, 2, 3)"));
        cases.append(c);
    }
    // Most declarations must be spread; if more were kept than spread, the check would cover too
    // little.
    EXPECT_GT(spread, kept);

    // longhands() sets one declaration on the div and reads back the longhands the engine expanded
    // it into; a join passes when both values give the same non-empty set of longhands with equal
    // values, and an edit passes when every longhand the edited part does not set is unchanged and
    // every one it sets equals setting that part alone.
    const QString script = QStringLiteral(R"JS(
(function(cases) {
  const el = document.getElementById('x');
  function longhands(name, value) {
    el.removeAttribute('style');
    el.style.setProperty(name, value);
    const out = {};
    for (let i = 0; i < el.style.length; ++i)
      out[el.style[i]] = el.style.getPropertyValue(el.style[i]);
    return out;
  }
  const r = [];
  for (const c of cases) {
    const a = longhands(c.n, c.v);
    const b = longhands(c.n, c.j);
    const ka = Object.keys(a).sort().join(), kb = Object.keys(b).sort().join();
    let same = ka === kb && ka.length > 0;
    for (const k in a) same = same && a[k] === b[k];
    if (!same) r.push({kind: 'join', n: c.n, v: c.v, j: c.j});
    if (c.e !== undefined) {
      const e = longhands(c.n, c.e);
      const want = longhands(c.p, c.pv);
      const diff = [];
      for (const k of new Set(Object.keys(a).concat(Object.keys(e))))
        if (a[k] !== e[k] && !(k in want)) diff.push(k);
      for (const k in want) if (e[k] !== want[k]) diff.push(k);
      if (diff.length) r.push({kind: 'edit', n: c.n, v: c.v, j: c.e, d: diff.join()});
    }
  }
  return JSON.stringify({r: r});
})(%1)
)JS")
                               .arg(QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact)));
    const QJsonValue result = RunInPage(script);
    ASSERT_TRUE(result.isArray()) << "the page gave no answer";
    const QStringList known = KnownDifferences();
    QStringList unexplained;
    // Each difference is looked up by "name: value"; unknown ones are listed with their kind, the
    // joined value and the differing longhands, and duplicates are removed because one declaration
    // can appear many times across the sheets.
    for (const QJsonValue &v : result.toArray()) {
        const QJsonObject o = v.toObject();
        const QString entry = o.value(QStringLiteral("n")).toString() + QStringLiteral(": ") +
                              o.value(QStringLiteral("v")).toString();
        if (!known.contains(entry))
            unexplained << o.value(QStringLiteral("kind")).toString() + u' ' + entry + QStringLiteral("  ->  ") +
                               o.value(QStringLiteral("j")).toString() + u' ' + o.value(QStringLiteral("d")).toString();
    }
    unexplained.removeDuplicates();
    EXPECT_TRUE(unexplained.isEmpty()) << unexplained.size() << " of " << cases.size() << ":\n"
                                       << unexplained.join(u'\n').toStdString();
}
