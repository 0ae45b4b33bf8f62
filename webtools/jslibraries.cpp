/*
 * Carries the list of hosted JavaScript libraries between pages as plain data. The reader script,
 * run in the libraries page, returns groups as JSON text, which JsLibraryGroupsFromJson parses;
 * BuiltInJsLibraries gives groups of the same shape. JsLibraryHeadings flattens groups into one
 * title per snippet, and JsLibraryHeadingsJson serializes them for the list page's build function.
 * A click there logs the prefixed snippet to the console, and JsLibrarySnippetFromConsole turns
 * that line back into the snippet, so the page's "JS_LIB_SELECT:" literal must equal
 * JsLibrarySelectPrefix.
 */
#include "jslibraries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Removes trailing blanks, tabs, line breaks and colons only from the end, one character at a
// time; leading ones stay. For example, "3.x snippet: \n" becomes "3.x snippet", and a label made
// only of such characters becomes empty.
QString TrimLabel(QString Label)
{
    while (!Label.isEmpty()) {
        const QChar c = Label.back();
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u':')
            Label.chop(1);
        else
            break;
    }
    return Label;
}

} // namespace

QList<TJsLibraryHeading> JsLibraryHeadings(const QList<TJsLibraryGroup> &Groups)
{
    QList<TJsLibraryHeading> headings;
    for (const TJsLibraryGroup &g : Groups) {
        // A group with exactly one snippet is titled by its name alone and its label is dropped,
        // so "AngularJS" stays "AngularJS".
        if (g.Snippets.size() == 1) {
            headings.append({g.Name, g.Snippets[0].Code});
            continue;
        }
        // With several snippets each gets the trimmed label, e.g. jQuery's "3.x snippet:" gives
        // "jQuery (3.x snippet)"; a group with no snippets adds no heading.
        for (const TJsLibrarySnippet &s : g.Snippets)
            headings.append({g.Name + QStringLiteral(" (") + TrimLabel(s.Label) + QLatin1Char(')'), s.Code});
    }
    return headings;
}

QList<TJsLibraryGroup> JsLibraryGroupsFromJson(const QByteArray &Json)
{
    QList<TJsLibraryGroup> groups;
    // A parse error or a top level that is not an array gives an empty list; array entries that
    // are not objects read as empty objects and are later dropped for lacking a name.
    const QJsonDocument doc = QJsonDocument::fromJson(Json);
    if (!doc.isArray())
        return groups;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        TJsLibraryGroup g;
        g.Name = o.value(QStringLiteral("name")).toString().trimmed();
        for (const QJsonValue &i : o.value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = i.toObject();
            const QString code = item.value(QStringLiteral("code")).toString();
            // Code is only tested trimmed and is stored as given; whitespace-only snippets are
            // skipped, and the label stays untrimmed until JsLibraryHeadings.
            if (!code.trimmed().isEmpty())
                g.Snippets.append({item.value(QStringLiteral("label")).toString(), code});
        }
        // Groups without a name or left without any snippet are not kept.
        if (!g.Name.isEmpty() && !g.Snippets.isEmpty())
            groups.append(g);
    }
    return groups;
}

QString JsLibraryHeadingsJson(const QList<TJsLibraryHeading> &Headings)
{
    QJsonArray a;
    for (const TJsLibraryHeading &h : Headings)
        a.append(QJsonObject{{QStringLiteral("title"), h.Title}, {QStringLiteral("code"), h.Code}});
    QString text = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    // JSON allows these two in strings; older script engines do not.
    text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    // Escaping "</" keeps a snippet's "</script>" from closing the script element the JSON is put
    // into; JSON reads "\/" as "/", so the parsed strings do not change.
    text.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
    return text;
}

QList<TJsLibraryGroup> BuiltInJsLibraries()
{
    const QString base = QStringLiteral("https://ajax.googleapis.com/ajax/libs/");
    // Every built-in snippet is a script tag whose source is the shared base path plus the
    // library's own path.
    const auto script = [&](const QString &Path) {
        return QStringLiteral("<script src=\"") + base + Path + QStringLiteral("\"></script>");
    };
    // Each single-snippet group shows as its bare name; jQuery's three labels make three distinct
    // headings.
    return {
        {QStringLiteral("AngularJS"), {{QStringLiteral("snippet:"), script(QStringLiteral("angularjs/1.8.3/angular.min.js"))}}},
        {QStringLiteral("D3.js"), {{QStringLiteral("snippet:"), script(QStringLiteral("d3js/7.9.0/d3.min.js"))}}},
        {QStringLiteral("Dojo"), {{QStringLiteral("snippet:"), script(QStringLiteral("dojo/1.17.3/dojo/dojo.js"))}}},
        {QStringLiteral("Hammer.JS"), {{QStringLiteral("snippet:"), script(QStringLiteral("hammerjs/2.0.8/hammer.min.js"))}}},
        {QStringLiteral("jQuery"),
         {{QStringLiteral("3.x snippet:"), script(QStringLiteral("jquery/3.7.1/jquery.min.js"))},
          {QStringLiteral("2.x snippet:"), script(QStringLiteral("jquery/2.2.4/jquery.min.js"))},
          {QStringLiteral("1.x snippet:"), script(QStringLiteral("jquery/1.12.4/jquery.min.js"))}}},
        {QStringLiteral("jQuery UI"),
         {{QStringLiteral("snippet:"),
           QStringLiteral("<link rel=\"stylesheet\" href=\"") + base
               + QStringLiteral("jqueryui/1.13.3/themes/smoothness/jquery-ui.css\">\n")
               + script(QStringLiteral("jqueryui/1.13.3/jquery-ui.min.js"))}}},
        {QStringLiteral("MooTools"), {{QStringLiteral("snippet:"), script(QStringLiteral("mootools/1.6.0/mootools.min.js"))}}},
        {QStringLiteral("Prototype"), {{QStringLiteral("snippet:"), script(QStringLiteral("prototype/1.7.3.0/prototype.js"))}}},
        {QStringLiteral("script.aculo.us"),
         {{QStringLiteral("snippet:"), script(QStringLiteral("scriptaculous/1.9.0/scriptaculous.js"))}}},
        {QStringLiteral("Three.js"), {{QStringLiteral("snippet:"), script(QStringLiteral("threejs/r84/three.min.js"))}}},
        {QStringLiteral("Web Font Loader"),
         {{QStringLiteral("snippet:"), script(QStringLiteral("webfont/1.6.26/webfont.js"))}}},
    };
}

QString JsLibrarySnippetFromConsole(const QString &Message)
{
    const QString prefix = QString::fromUtf16(JsLibrarySelectPrefix);
    if (!Message.startsWith(prefix))
        return QString();
    // The page collapses whitespace runs to one space before logging, but any line breaks in the
    // message are still normalized.
    QString s = Message.mid(prefix.size());
    // CR LF first becomes LF so the next replacement does not double the CR: "a\r\nb" becomes
    // "a\nb" and then "a\r\nb" again. A lone CR is left as is.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\n', QStringLiteral("\r\n"));
    // Each pass removes one space after every CR LF, so "\r\n   x" takes three passes to become
    // "\r\nx".
    while (s.contains(QStringLiteral("\r\n ")))
        s.replace(QStringLiteral("\r\n "), QStringLiteral("\r\n"));
    return s;
}

// The XPath snapshot is in document order: each h3 opens a group, each dt sets the label for the
// next snippet code, and each code joins the latest group. A code before any h3 is dropped, and
// the label is cleared after use. An exception or no groups gives ''.
QString JsLibraryReaderScript()
{
    // Plain data only: names, labels and the snippets' text.
    return QStringLiteral(R"JS((function () {
  var groups = [], group = null, label = '';
  try {
    var r = document.evaluate("//article//h3 | //article//dd/code[@class='snippet'] | "
        + "//article//dd[code[@class='snippet']]/preceding-sibling::dt[1]",
        document, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
    for (var i = 0; i < r.snapshotLength; i++) {
      var n = r.snapshotItem(i), tag = n.nodeName.toLowerCase();
      if (tag === 'h3') {
        group = {name: n.textContent, items: []};
        groups.push(group);
      } else if (tag === 'dt') {
        label = n.textContent;
      } else if (group) {
        group.items.push({label: label, code: n.textContent});
        label = '';
      }
    }
  } catch (e) {
    return '';
  }
  return groups.length ? JSON.stringify(groups) : '';
})())JS");
}

// build empties the body, removing the spinner, and adds an h3 and a code block per heading
// through textContent, so titles and code show as text, not markup; clearList only empties the
// body.
QString JsLibraryListPage()
{
    return QStringLiteral(R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<style>
body { font: 13px sans-serif; margin: 8px; }
h3 { margin: 6px 0 2px; padding: 4px 6px; cursor: pointer; color: #1a4d8f; font-size: 14px; }
h3:hover { background: #e8f0fb; }
.snippets code { display: block; white-space: pre-wrap; overflow-wrap: anywhere; font: 11px monospace; color: #555; margin: 0 6px 6px; }
.wait { display: flex; justify-content: center; align-items: center; height: 90vh; }
.wait svg { animation: turn 1s linear infinite; }
@keyframes turn { to { transform: rotate(360deg); } }
</style></head>
<body><div class="wait" id="wait"><svg width="40" height="40" viewBox="0 0 40 40">
<circle cx="20" cy="20" r="16" fill="none" stroke="#ccd" stroke-width="5"/>
<path d="M20 4 a16 16 0 0 1 16 16" fill="none" stroke="#1a4d8f" stroke-width="5"/></svg></div>
<script>
function build(list) {
  document.body.textContent = '';
  list.forEach(function (item) {
    var h = document.createElement('h3');
    h.textContent = item.title;
    var div = document.createElement('div');
    div.className = 'snippets';
    var code = document.createElement('code');
    code.textContent = item.code;
    div.appendChild(code);
    h.addEventListener('click', function () {
      console.log('JS_LIB_SELECT:' + code.textContent.replace(/[ \t\r\n]+/g, ' '));
    });
    document.body.appendChild(h);
    document.body.appendChild(div);
  });
}
function clearList() { document.body.textContent = ''; }
</script></body></html>)HTML");
}
