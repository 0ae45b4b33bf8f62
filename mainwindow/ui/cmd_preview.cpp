#include "cmd_preview.h"

#include "childform.h"
#include "childformmanager.h"
#include "colorpicker.h"
#include "dataactions.h"
#include "qf_editor.h"

#include "easyedit.h"

#include <QApplication>

namespace {

bool IsLatinOrDigit(QChar C)
{
    return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

// Selects the colour value at the caret, when there is one.
void SelectColourAtCaret(TEasyEdit &E)
{
    const QPoint caret = E.CurrentPosition();
    const QString line = E.Lines()->GetStr(caret.y());
    const int column = E.GetRealChar(caret.y(), caret.x());
    int lineStart = 0;
    for (int i = 0; i < caret.y(); ++i)
        lineStart += int(E.Lines()->GetStr(i).size()) + 2;
    // The last colour function that starts before the caret.
    int function = -1;
    for (const char16_t *name : {u"rgb(", u"rgba(", u"hsl(", u"hsla("}) {
        const QString n = QString::fromUtf16(name);
        for (qsizetype p = line.indexOf(n); p >= 0 && p < column; p = line.indexOf(n, p + 1))
            function = std::max(function, int(p));
    }
    if (function < 0) {
        if (E.SelLength() > 0 || line.isEmpty() || column <= 0 || column >= line.size())
            return;
        const QChar before = line.at(column - 1);
        if (!(before == u'#' || IsLatinOrDigit(before)) || !IsLatinOrDigit(line.at(column)))
            return;
        int from = column, to = column;
        while (from > 0 && IsLatinOrDigit(line.at(from - 1)))
            --from;
        while (to < line.size() && IsLatinOrDigit(line.at(to)))
            ++to;
        if (from > 0 && line.at(from - 1) == u'#')
            --from;
        E.SetSelStart(lineStart + from);
        E.SetSelLength(to - from);
        return;
    }
    const qsizetype close = line.indexOf(u')', function);
    if (close >= 0 && column < close) {
        E.SetSelStart(lineStart + function);
        E.SetSelLength(int(close) + 1 - function);
    }
}

void InsertColour(TEasyEdit &E)
{
    SelectColourAtCaret(E);
    // The picker keeps the notation of the text it is given.
    QString colour = E.SelText();
    if (!ShowColorPickerForText(QApplication::activeWindow(), colour))
        return;
    E.SetSelText(colour);
}

} // namespace

void BindPreviewCommands(TDataActions &A)
{
    A.Bind(QStringLiteral("ActColToHex"), [](TAction &) {
        if (!DocumentManager().ActiveChild())
            return;
        if (TEasyEdit *e = GetActiveEditor())
            InsertColour(*e);
    });
}
