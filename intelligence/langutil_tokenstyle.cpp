/*
 * Reads token style names from the editor, stepping back over unstyled and whitespace characters
 * unless Exact.
 */
#include "langutil_tokenstyle.h"

QString TokenStyleOfChar(const TCodeEditorView &Editor, int Position)
{
    if (Position < 1)
        return QStringLiteral("tnone");
    return Editor.TokenStyleNameAt(Position);
}

QString GetTokenStyleNameAt(const TCodeEditorView &Editor, int Position, bool Exact)
{
    // The caret touches the character before it, so the scan starts at Position - 1.
    int p = Position - 1;
    if (Exact)
        return TokenStyleOfChar(Editor, p);
    for (; p >= 1; --p) {
        const QString s = Editor.TokenStyleNameAt(p);
        if (s != QLatin1String("tnone") && s != QLatin1String("twhitespace") && !s.isEmpty())
            return s;
    }
    return QString();
}
