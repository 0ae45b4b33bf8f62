// spell-walk: the spelling dialog's walk over a plain-text file, every word
// checked against the en_US dictionary; prints the misspelt words, one a
// line, as "hunspell -l" does.
#include "spellchecker.h"
#include "spelling.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2 || args[0] != QLatin1String("spell-walk")) {
        std::fprintf(stderr, "usage: vellumo_bench_spell spell-walk FILE\n");
        return 2;
    }
    TSpellChecker checker;
    if (!checker.Load(QStringLiteral("en_US"))) {
        std::fprintf(stderr, "no en_US dictionary\n");
        return 1;
    }
    QFile f(args[1]);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const QString text = QString::fromUtf8(f.readAll());
    TSpellCheckerService service([&checker] { return &checker; });
    const QStringList words = MisspelledWords(text, service);
    QByteArray out;
    for (const QString &w : words)
        out += w.toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}
