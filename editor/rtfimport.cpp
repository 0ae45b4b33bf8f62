/*
 * Reads RTF into a sequence of OnParseText calls: text runs with their attributes, line and
 * paragraph breaks as "\r\n" with a paragraph or table-row format, and pictures as objects.
 * TEasyRtfParser splits the text into group braces, text and control words, and can save and
 * restore its position for lookahead. TEasyRtfImporter keeps one TEasyRtfRecord per open group,
 * and BuildAttributes merges them from outermost to innermost into the attributes of a run. Text
 * gathers in FText, and raw bytes in FBytes, until a brace or a formatting word flushes it, so
 * each reported run has one set of attributes. The font and colour tables, fields and pictures are
 * read by nested loops through ReadGroupBody, which leaves the group's closing brace for the main
 * loop.
 */
#include "rtfimport.h"

#include <QBuffer>

#include <algorithm>

namespace {

// The bar counts as special: the tokenizer makes a bare one a token of its own and keeps an
// escaped one inside text.
bool IsSpecial(QChar c)
{
    return c == u'\\' || c == u'{' || c == u'}' || c == u'|';
}

// '-' counts as a word character, so \li-360 scans as li- followed by 360, and SplitControl then
// moves the minus into the parameter.
bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '*' || u == '-' || u == '_';
}

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// -1 marks a character that is not a hex digit.
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Drops the backslash before \, { and }; "\|" stays as it is.
QString Unescape(const QString &s)
{
    if (!s.contains(u'\\'))
        return s;
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // a\{b becomes a{b, while a\|b keeps its backslash.
        if (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] != u'|' && IsSpecial(s[i + 1]))
            ++i;
        r += s[i];
    }
    return r;
}

// Hex digits to bytes, two a byte; other characters are passed over.
QByteArray HexToBytes(const QString &hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2);
    // high holds the first digit of a pair; a single digit left at the end is dropped, so "4a 6"
    // gives one byte, 0x4A.
    int high = -1;
    for (QChar c : hex) {
        const int v = HexValue(c);
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.append(char(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

// A field argument: the text between a leading quote and its partner, or
// the trimmed text.
QString Unquote(QString s)
{
    s = s.trimmed();
    // ' "abc" def' gives abc; without a closing quote the trimmed text comes back with its opening
    // quote.
    if (!s.isEmpty() && (s[0] == u'"' || s[0] == u'\'')) {
        const qsizetype end = s.indexOf(s[0], 1);
        if (end > 0)
            return s.mid(1, end - 1);
    }
    return s;
}

void PutLE16(QByteArray &b, int at, int v)
{
    // Both writers need the bytes to exist already; the callers size the buffer first.
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void PutLE32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

quint32 GetLE32(const QByteArray &b, int at)
{
    // Reading past the end gives 0, so a too-short bitmap gets a header size of 0 and no palette
    // offset.
    if (at + 4 > b.size())
        return 0;
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uchar(b[at + i]);
    return v;
}

// A BMP file from a device-independent bitmap: the 14-byte file header with
// the size and the offset of the pixels (after the info header and palette).
QByteArray BitmapFile(const QByteArray &dib)
{
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // The stored file size covers the 14-byte header and the bitmap data.
    PutLE32(file, 2, quint32(dib.size() + 14));
    const quint32 headerSize = GetLE32(dib, 0);
    quint32 offset = 14 + headerSize;
    // The pixel offset skips the info header and any palette: with colors 0 and bits 8 the palette
    // has 256 four-byte entries, so 14 + 40 + 1024 = 1078; with more than 8 bits and no count
    // there is none, giving 54.
    if (headerSize >= 40) {
        const int bits = int(GetLE32(dib, 14) >> 16);
        const quint32 compression = GetLE32(dib, 16);
        quint32 colors = GetLE32(dib, 32);
        if (colors == 0 && bits > 0 && bits <= 8)
            colors = 1u << bits;
        if (colors > 256)
            colors = 256;
        offset += colors * 4;
        // For a 40-byte header with compression 3 or 6, another 12 or 16 bytes come before the
        // pixels.
        if (headerSize == 40 && (compression == 3 || compression == 6))
            offset += compression == 3 ? 12 : 16;
    } else if (headerSize == 12) {
        // A 12-byte header keeps its bit count in byte 10 and has three-byte palette entries.
        const int bits = int(uchar(dib.size() > 10 ? dib[10] : 0));
        if (bits > 0 && bits <= 8)
            offset += (1u << bits) * 3;
    }
    PutLE32(file, 10, offset);
    return file + dib;
}

} // namespace

// ------------------------------------------------------------ importer base

TCustomEasyImporter::TCustomEasyImporter(const TEasyFont *AFont)
{
    // Times New Roman at 10 applies only without AFont; a given font replaces it whole.
    FDefaultFont.Name = QStringLiteral("Times New Roman");
    FDefaultFont.Size = 10;
    if (AFont)
        FDefaultFont = *AFont;
}

TCustomEasyImporter::~TCustomEasyImporter() = default;

void TCustomEasyImporter::DoParseText(const QString &s, TCustomEasyEditorAttributes *Attributes,
                                      TCustomEasyEditorObject *AObject, TCustomEasyParagraph *Paragraph)
{
    // DoParseText takes the object before the paragraph but passes them to OnParseText in the
    // opposite order.
    if (OnParseText)
        OnParseText(this, s, Attributes, Paragraph, AObject);
}

bool TCustomEasyImporter::IsValidStream(QIODevice &) const
{
    // Recognises no stream; TEasyRtfImporter overrides it.
    return false;
}

void TCustomEasyImporter::ParseString(const QString &s)
{
    if (s.isEmpty())
        return;
    // The UTF-16 units get the FF FE mark in front, so ParseBytes takes the wide path and no code
    // page applies.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ParseStream(buffer);
}

TCustomEasyImporterEx::TCustomEasyImporterEx(const TEasyFont *AFont)
    : TCustomEasyImporter(AFont), FTable(std::make_unique<TCustomEasyTable>())
{
    // FAttribute starts from the default font until BuildAttributes fills it.
    FAttribute.Assign(FDefaultFont);
}

TCustomEasyImporterEx::~TCustomEasyImporterEx() = default;

TEasyRtfRecord &TCustomEasyImporterEx::Current()
{
    // Words met outside any group still need a record, so one is made on demand.
    if (FStack.empty())
        FStack.emplace_back();
    return FStack.back();
}

void TCustomEasyImporterEx::BuildAttributes()
{
    QString name = FDefaultFont.Name;
    uint8_t charset = FDefaultFont.Charset;
    int size = FDefaultFont.Size;
    TEasyFontStyles style = 0;
    TEasyColor color = EasyNoColor;
    TEasyColor back = EasyNoColor;
    TEasyScriptStyle script = ssNormal;
    QString url;
    // Records apply from the outermost group inwards, each overriding only what it set. For {\b
    // x{\i\b0 y}} the outer record gives bold and the inner adds italic and removes bold, so y is
    // italic only.
    for (const TEasyRtfRecord &r : FStack) {
        if (!r.FFontName.isEmpty()) {
            name = r.FFontName;
            charset = r.FFontCharSet;
        }
        if (r.FFontSize != -1)
            size = r.FFontSize;
        if (r.FFontColor != EasyNoColor)
            color = r.FFontColor;
        if (r.FStyleValid)
            style = (r.FFontStyle == 0 && r.FExcludeStyle == 0) ? 0 : TEasyFontStyles((style | r.FFontStyle) & ~r.FExcludeStyle);
        if (r.FColorValid)
            back = r.FColor;
        if (r.FScriptStyleValid)
            script = r.FScriptStyle;
        if (!r.FUrl.isEmpty())
            url = r.FUrl;
    }
    FAttribute.SetName(name);
    FAttribute.SetCharset(charset);
    FAttribute.SetSize(size);
    FAttribute.SetStyle(style);
    FAttribute.SetColor(color);
    FAttribute.SetBkColor(back);
    FAttribute.SetScriptStyle(script);
    FAttribute.SetUrl(url);
}

// ------------------------------------------------------------ tokenizer

void TEasyRtfParser::SetText(QString text, bool bytes)
{
    FText = std::move(text);
    FBytes = bytes;
    // Counts lines the way NextToken numbers them: CRLF is one break and a break at the very end
    // starts no line, so "a\r\nb\n" counts 2.
    FLineCount = FText.isEmpty() ? 0 : 1;
    for (qsizetype i = 0; i < FText.size(); ++i) {
        const QChar c = FText[i];
        if (c == u'\n' || (c == u'\r' && (i + 1 >= FText.size() || FText[i + 1] != u'\n')))
            if (i + 1 < FText.size())
                ++FLineCount;
    }
    Reset();
}

void TEasyRtfParser::Reset()
{
    FPos = 0;
    FLine = 0;
    FToken = tkEnd;
    FTokenString.clear();
    FWord.clear();
    FParam = -1;
    FHasParam = false;
    // Saved positions are dropped too, so a new text starts with none.
    FStack.clear();
}

void TEasyRtfParser::SplitControl()
{
    // The trailing run of digits and minus signs is the parameter.
    QString w = FTokenString.mid(1);
    // The delimiting space is part of FTokenString but not of the word.
    if (w.endsWith(u' '))
        w.chop(1);
    qsizetype p = w.size();
    while (p > 0 && (IsDigit(w[p - 1]) || w[p - 1] == u'-'))
        --p;
    FWord = w.left(p);
    FHasParam = false;
    FParam = -1;
    if (p < w.size()) {
        bool ok = false;
        // A suffix that is not a number, such as a lone minus, leaves the word without a
        // parameter.
        const int v = w.mid(p).toInt(&ok);
        if (ok) {
            FParam = v;
            FHasParam = true;
        }
    }
}

int TEasyRtfParser::NextToken()
{
    // Cleared first, so no token keeps the word or parameter of the one before.
    FWord.clear();
    FParam = -1;
    FHasParam = false;
    FBinData.clear();
    const qsizetype n = FText.size();
    // Line breaks between tokens are skipped and counted; they are never part of a token.
    while (FPos < n && (FText[FPos] == u'\r' || FText[FPos] == u'\n')) {
        if (FText[FPos] == u'\r' && FPos + 1 < n && FText[FPos + 1] == u'\n')
            ++FPos;
        ++FPos;
        if (FPos < n)
            ++FLine;
    }
    // Start and line are kept for UnreadToken.
    FTokenStart = FPos;
    FTokenLine = FLine;
    if (FPos >= n) {
        FTokenString.clear();
        return FToken = tkEnd;
    }
    const qsizetype start = FPos;
    const QChar c = FText[FPos];
    // Text runs until a line break, brace, bar or a backslash that starts a control word; escaped
    // specials stay inside the run for Unescape to resolve.
    auto scanText = [&] {
        while (FPos < n) {
            const QChar d = FText[FPos];
            if (d == u'\r' || d == u'\n' || d == u'{' || d == u'}' || d == u'|')
                break;
            if (d == u'\\') {
                if (FPos + 1 < n && IsSpecial(FText[FPos + 1])) {
                    FPos += 2;
                    continue;
                }
                break;
            }
            ++FPos;
        }
    };
    if (c == u'{') {
        ++FPos;
        FToken = tkGroupStart;
    } else if (c == u'}') {
        ++FPos;
        FToken = tkGroupEnd;
    } else if (c == u'|') {
        // A bare bar is a one-character text token.
        ++FPos;
        FToken = tkText;
    } else if (c == u'\\') {
        const QChar d = FPos + 1 < n ? FText[FPos + 1] : QChar();
        // An escaped special at the start begins a text run.
        if (FPos + 1 < n && IsSpecial(d)) {
            scanText();
            FToken = tkText;
        } else if (d == u'\r' || d == u'\n') {
            // A backslash before a line break stands for a paragraph end.
            ++FPos;
            FTokenString = QStringLiteral("\\par");
            FWord = QStringLiteral("par");
            return FToken = tkControl;
        } else if (d == u'\'') {
            // \'hh: exactly two hex digits; what follows is text again.
            FPos += 2;
            // With fewer than two hex digits the token has no parameter: \'4z gives \' without a
            // value, and z starts the next text.
            int value = 0, digits = 0;
            while (digits < 2 && FPos < n && HexValue(FText[FPos]) >= 0) {
                value = value * 16 + HexValue(FText[FPos]);
                ++FPos;
                ++digits;
            }
            FTokenString = FText.mid(start, FPos - start);
            FWord = QStringLiteral("'");
            FHasParam = digits == 2;
            FParam = digits == 2 ? value : -1;
            return FToken = tkControl;
        } else if (d == u'~') {
            FPos += 2;
            FTokenString = FText.mid(start, 2);
            FWord = QStringLiteral("~");
            return FToken = tkControl;
        } else {
            // A control word is its letters, then digits, then one optional space that belongs to
            // the token.
            ++FPos;
            while (FPos < n && IsWordChar(FText[FPos]))
                ++FPos;
            while (FPos < n && IsDigit(FText[FPos]))
                ++FPos;
            if (FPos < n && FText[FPos] == u' ')
                ++FPos;
            FTokenString = FText.mid(start, FPos - start);
            SplitControl();
            // \binN takes the next N characters raw, as many as remain, so braces and backslashes
            // among them are not tokens.
            if (FWord == u"bin" && FParam > 0) {
                const qsizetype len = std::min<qsizetype>(FParam, n - FPos);
                FBinData = FText.mid(FPos, len);
                FPos += len;
            }
            return FToken = tkControl;
        }
    } else {
        scanText();
        FToken = tkText;
    }
    FTokenString = FText.mid(start, FPos - start);
    return FToken;
}

void TEasyRtfParser::UnreadToken()
{
    // Steps back over the last token only; the token fields keep their values until the next
    // NextToken.
    FPos = FTokenStart;
    FLine = FTokenLine;
}

int TEasyRtfParser::PeekToken(QString &s)
{
    // Everything, including the current token's fields, is put back after the look.
    SavePosition();
    const int t = NextToken();
    s = FTokenString;
    RestorePosition();
    return t;
}

void TEasyRtfParser::SavePosition()
{
    // Saved positions nest; each SavePosition is matched by one RestorePosition or DropPosition.
    FStack.push_back({FPos, FLine, FToken, FTokenString, FWord, FParam, FHasParam});
}

void TEasyRtfParser::RestorePosition()
{
    // With nothing saved the call does nothing.
    if (FStack.empty())
        return;
    const Saved s = FStack.back();
    FStack.pop_back();
    FPos = s.Pos;
    FLine = s.Line;
    FToken = s.Token;
    FTokenString = s.TokenString;
    FWord = s.Word;
    FParam = s.Param;
    FHasParam = s.HasParam;
}

void TEasyRtfParser::DropPosition()
{
    if (!FStack.empty())
        FStack.pop_back();
}

// ------------------------------------------------------------ RTF reader

TEasyRtfImporter::TEasyRtfImporter(const TEasyFont *AFont)
    : TCustomEasyImporterEx(AFont), GraphicLoader(EasyDefaultGraphicLoader())
{
}

TEasyRtfImporter::~TEasyRtfImporter() = default;

bool TEasyRtfImporter::IsValidStream(QIODevice &Stream) const
{
    // An unseekable stream is refused; the stream is left at its start afterwards.
    if (!Stream.seek(0))
        return false;
    const QByteArray head = Stream.peek(12);
    Stream.seek(0);
    if (head.startsWith("{\\rtf"))
        return true;
    static const QByteArray wide("{\0\\\0r\0t\0f\0", 10);
    // Also takes UTF-16 little-endian text, with or without the FF FE mark.
    return head.startsWith(wide) || (head.startsWith("\xFF\xFE") && head.mid(2).startsWith(wide));
}

void TEasyRtfImporter::ParseStream(QIODevice &Stream)
{
    ParseBytes(Stream.readAll());
}

void TEasyRtfImporter::ParseBytes(const QByteArray &Data)
{
    if (Data.isEmpty())
        return;
    const bool bom = Data.startsWith("\xFF\xFE");
    // Wide text is taken when it has the FF FE mark, or when the first byte is set and the second
    // zero, as an ASCII character in UTF-16 little-endian; an odd last byte is dropped.
    if (bom || (Data.size() >= 2 && Data[1] == '\0' && Data[0] != '\0')) {
        const qsizetype skip = bom ? 2 : 0;
        Parse(QString(reinterpret_cast<const QChar *>(Data.constData() + skip), (Data.size() - skip) / 2), false);
    } else if (Data.startsWith("\xEF\xBB\xBF")) {
        // After a UTF-8 mark the rest is still read byte for byte, so characters from 128 up are
        // decoded by the RTF code page, not as UTF-8.
        Parse(QString::fromLatin1(Data.mid(3)), true);
    } else {
        // bytes true: each character holds one byte, decoded later by the code page in force.
        Parse(QString::fromLatin1(Data), true);
    }
}

void TEasyRtfImporter::Parse(QString text, bool bytes)
{
    // Objects from the previous parse are destroyed here, so pointers reported then are no longer
    // valid.
    FObjects.clear();
    FAttribute.Assign(FDefaultFont);
    FStack.clear();
    FCodePage = 1252; // each document states its own
    FDefaultFontNumber = -1;
    FExtraDepth = 0;
    FParser.SetText(std::move(text), bytes);
    FNewLine = false;
    FFirstWord = true;
    FParChanged = false;
    FInBullets = false;
    FSkipChars = 0;
    FText.clear();
    FBytes.clear();
    FInTableRow = false;
    FRow = nullptr;
    const int count = FParser.LineCount();
    int line = -1;
    int prev = TEasyRtfParser::tkEnd;
    while (true) {
        const int token = FParser.NextToken();
        if (token == TEasyRtfParser::tkEnd)
            break;
        // Progress is reported once per line reached, and at the end as count of count.
        if (FParser.LineIndex() != line) {
            line = FParser.LineIndex();
            if (OnProgress)
                OnProgress(this, line, count);
        }
        HandleToken(token, prev);
        prev = token;
    }
    // Text and a pending paragraph break left at the end are reported after the last token.
    FlushText();
    FlushParagraph();
    if (OnProgress)
        OnProgress(this, count, count);
}

void TEasyRtfImporter::HandleToken(int token, int prevToken)
{
    switch (token) {
    case TEasyRtfParser::tkGroupStart:
        // A brace ends the current run: pending text is reported with the attributes of the group
        // it was in, before the stack changes.
        FSkipChars = 0;
        FlushText();
        GroupStart();
        break;
    case TEasyRtfParser::tkGroupEnd:
        FSkipChars = 0;
        FlushText();
        GroupEnd();
        break;
    case TEasyRtfParser::tkText: {
        QString s = Unescape(FParser.TokenString());
        if (FSkipChars > 0) {
            const int k = int(std::min<qsizetype>(FSkipChars, s.size()));
            s.remove(0, k);
            FSkipChars -= k;
        }
        // Text inside a \pntext or \listtext group is the list's own number and is dropped.
        if (FInBullets || s.isEmpty())
            break;
        if (FParser.TokenString() == u"|" && !FParser.Bytes()) {
            // A bare bar is a run of its own (an escaped one is text).
            FlushText();
            AddText(s);
            FlushText();
            break;
        }
        // Raw bytes wait in FBytes, so a multi-byte character split over tokens decodes as a
        // whole.
        if (FParser.Bytes())
            AddBytes(s);
        else
            AddText(s);
        break;
    }
    case TEasyRtfParser::tkControl:
        // An \'hh escape counts as one fallback character too.
        if (FSkipChars > 0 && FParser.Word() == u"'") {
            --FSkipChars;
            break;
        }
        FSkipChars = 0;
        ProcessResWord(FParser.TokenString(), prevToken);
        break;
    }
}

void TEasyRtfImporter::GroupStart()
{
    // Past EasyRtfMaxDepth only a counter grows, so deep nesting does not grow the stack and the
    // closing braces still pair up.
    if (int(FStack.size()) >= EasyRtfMaxDepth)
        ++FExtraDepth;
    else
        FStack.emplace_back();
}

void TEasyRtfImporter::GroupEnd()
{
    // Any group end ends a numbering-text group.
    FInBullets = false;
    if (FExtraDepth > 0)
        --FExtraDepth;
    else if (!FStack.empty())
        FStack.pop_back();
}

void TEasyRtfImporter::AddText(const QString &s)
{
    if (FInBullets)
        return;
    // Bytes gathered before this text are decoded first, so the characters keep their order.
    DecodeBytes();
    FText += s;
}

void TEasyRtfImporter::AddBytes(const QString &latin1)
{
    if (FInBullets)
        return;
    // Each character of a bytes-mode token is one byte.
    FBytes += latin1.toLatin1();
}

void TEasyRtfImporter::DecodeBytes()
{
    if (FBytes.isEmpty())
        return;
    // Decoded with the code page in force now, so bytes must be flushed before a font change.
    FText += EasyDecodeCodePage(FBytes, CurrentCodePage());
    FBytes.clear();
}

void TEasyRtfImporter::FlushText()
{
    DecodeBytes();
    if (FText.isEmpty())
        return;
    const QString t = FText;
    FText.clear();
    ReportText(t);
}

void TEasyRtfImporter::ReportText(const QString &s)
{
    if (s.isEmpty())
        return;
    BuildAttributes();
    // A pending paragraph break is reported before the text, so the text lands on the new line.
    FlushParagraph();
    DoParseText(s, &FAttribute, nullptr, nullptr);
}

int TEasyRtfImporter::CurrentCodePage() const
{
    // The innermost group that names a font decides the code page, through that font's charset.
    for (auto it = FStack.rbegin(); it != FStack.rend(); ++it)
        if (!it->FFontName.isEmpty())
            return EasyRtfCharsetCodePage(it->FFontCharSet, FCodePage);
    // Text before any font word is in the document's default font (\deff).
    if (FFontTable.contains(FDefaultFontNumber))
        return EasyRtfCharsetCodePage(FFontTable.value(FDefaultFontNumber).Charset, FCodePage);
    return FCodePage;
}

int TEasyRtfImporter::UnicodeSkip() const
{
    for (auto it = FStack.rbegin(); it != FStack.rend(); ++it)
        if (it->FUnicodeSkip >= 0)
            return it->FUnicodeSkip;
    return 1;
}

void TEasyRtfImporter::FlushParagraph()
{
    // Inside a row the line belongs to the row, which \row reports.
    if (FInTableRow)
        return;
    // A pending \par is reported as "\r\n" with the paragraph format gathered since it.
    if (FNewLine) {
        BuildAttributes();
        DoParseText(QStringLiteral("\r\n"), &FAttribute, nullptr, &FParagraph);
        FNewLine = false;
    } else if (FFirstWord) {
        // Before the document's first text, paragraph words seen so far are reported as an empty
        // string with the format, so the first line gets it; without such words nothing is
        // reported.
        if (FParChanged) {
            BuildAttributes();
            DoParseText(QString(), &FAttribute, nullptr, &FParagraph);
        }
        FFirstWord = false;
    }
}

void TEasyRtfImporter::SetStyle(TEasyFontStyles style, bool on)
{
    TEasyRtfRecord &r = Current();
    r.FStyleValid = true;
    // Setting a bit on clears it from the exclude mask and off does the reverse, so
    // BuildAttributes can both add and remove inherited bits.
    if (on) {
        r.FFontStyle |= style;
        r.FExcludeStyle &= TEasyFontStyles(~style);
    } else {
        r.FFontStyle &= TEasyFontStyles(~style);
        r.FExcludeStyle |= style;
    }
}

TEasyColor TEasyRtfImporter::ColorAt(int index, bool &ok) const
{
    // Negative and too-large indexes fail and give EasyNoColor.
    ok = index >= 0 && index < int(FColorTable.size());
    return ok ? FColorTable[size_t(index)] : EasyNoColor;
}

TCustomEasyTableDataCell *TEasyRtfImporter::DefiningCell()
{
    // Cell words apply to the cell the next \cellx closes, and the row grows to hold it; with no
    // row or past EasyRtfMaxCells they are ignored.
    if (!FRow || FCellIndex >= EasyRtfMaxCells)
        return nullptr;
    while (FRow->Cells().Count() <= FCellIndex)
        FRow->Cells().Add();
    return FRow->Cells().Items(FCellIndex);
}

void TEasyRtfImporter::ProcessResWord(const QString &s, int PrevToken)
{
    Q_UNUSED(s);
    const QString word = FParser.Word();
    // P is -1 when the word has no number.
    const int P = FParser.Param();
    const bool hasP = FParser.HasParam();
    // A word without a number, or with a nonzero one, switches on: \b on, \b0 off.
    const bool on = !hasP || P != 0;

    if (word == u"'") {
        // Bytes in a row are decoded together (a double-byte character
        // comes as two escapes).
        if (hasP && !FInBullets)
            FBytes.append(char(P));
        return;
    }
    if (word == u"u") {
        // Negative values wrap: -3 gives U+FFFD. UnicodeSkip fallback characters after it are then
        // dropped.
        if (hasP && P >= -32768 && P <= 65535) {
            AddText(QString(QChar(char16_t(P < 0 ? P + 65536 : P))));
            FSkipChars = UnicodeSkip();
        }
        return;
    }
    if (word == u"~") {
        AddText(QString(QChar(0xA0)));
        return;
    }
    const int index = EasyRtfWordIndex(word);
    // Tabs, quotes and dashes join the text without a flush, since they change no formatting.
    if (index == rwTab) {
        AddText(QStringLiteral("\t"));
        return;
    }
    if (index == rwLquote || index == rwRquote) {
        AddText(QStringLiteral("'"));
        return;
    }
    if (index == rwEndash) {
        AddText(QStringLiteral("-"));
        return;
    }

    // Every other word may change formatting, so the text so far is reported first, with the
    // attributes it was written in.
    FlushText();
    // \* skips the rest of its group; the closing brace is left for the main loop, which pops the
    // record.
    if (word == u"*") {
        SkipGroup();
        return;
    }
    if (index < 0) {
        if (word == u"ansicpg" && hasP && P > 0)
            FCodePage = P;
        else if (word == u"uc" && hasP)
            Current().FUnicodeSkip = std::clamp(P, 0, 10);
        return;
    }

    TEasyRtfRecord *rec = nullptr;
    // The record is fetched only when a case needs it.
    auto cur = [&]() -> TEasyRtfRecord & {
        if (!rec)
            rec = &Current();
        return *rec;
    };
    bool ok = false;
    switch (index) {
    // Metadata and style sheet groups are skipped whole.
    case rwAuthor:
    case rwOperator:
    case rwPropname:
    case rwStaticval:
    case rwStylesheet:
    case rwTitle:
        SkipGroup();
        break;
    case rwB:
        SetStyle(efsBold, on);
        break;
    case rwI:
        SetStyle(efsItalic, on);
        break;
    case rwUl:
        SetStyle(efsUnderline, on);
        break;
    case rwStrike:
        SetStyle(efsStrikeOut, on);
        break;
    case rwUlnone:
        SetStyle(efsUnderline, false);
        break;
    case rwSub:
    case rwSuper:
        cur().FScriptStyleValid = true;
        // \sub0 or \super0 returns to normal script.
        cur().FScriptStyle = on ? (index == rwSub ? ssSubScript : ssSuperScript) : ssNormal;
        break;
    case rwNosupersub:
        cur().FScriptStyleValid = true;
        cur().FScriptStyle = ssNormal;
        break;
    case rwPlain: {
        TEasyRtfRecord &r = cur();
        // \plain takes the lowest-numbered font of the table, or the default font when the table
        // is empty, at size 12.
        if (FFontTable.isEmpty()) {
            r.FFontName = FDefaultFont.Name;
            r.FFontCharSet = FDefaultFont.Charset;
        } else {
            r.FFontName = FFontTable.first().Name;
            r.FFontCharSet = FFontTable.first().Charset;
        }
        r.FFontSize = 12;
        r.FColor = EasyNoColor;
        r.FFontColor = 0;
        r.FFontStyle = 0;
        r.FExcludeStyle = 0;
        r.FStyleValid = true;
        r.FColorValid = false;
        r.FScriptStyleValid = false;
        r.FScriptStyle = ssNormal;
        break;
    }
    case rwF:
    case rwPnf:
        // Font numbers not in the table are ignored.
        if (hasP && FFontTable.contains(P)) {
            cur().FFontName = FFontTable.value(P).Name;
            cur().FFontCharSet = FFontTable.value(P).Charset;
        }
        break;
    case rwFs:
        // Half-points to points: \fs24 gives 12, clamped to 1..1638; \fs without a number gives
        // 72.
        cur().FFontSize = hasP ? std::clamp(P / 2, 1, 1638) : 72;
        break;
    case rwCf: {
        // \cf without a number takes entry 0; an unknown index changes nothing.
        const TEasyColor c = ColorAt(hasP ? P : 0, ok);
        if (ok)
            cur().FFontColor = c;
        break;
    }
    case rwHighlight: {
        const TEasyColor c = ColorAt(P, ok);
        cur().FColorValid = true;
        // An unknown index, or index 0 holding colour 0, means no background; either way the
        // group's background is now set.
        cur().FColor = (!ok || (P == 0 && c == 0)) ? EasyNoColor : c;
        break;
    }
    case rwDeff:
        // Used by CurrentCodePage for text before any font word.
        FDefaultFontNumber = hasP ? P : -1;
        break;
    case rwFonttbl:
        ReadFontTable();
        break;
    case rwColortbl:
        ReadColorTable();
        break;
    case rwField:
        ReadField();
        break;
    case rwPict:
        try {
            ReadPicture();
        } catch (...) {
            // A picture that cannot be read is dropped.
        }
        break;
    case rwPar:
        // Inside an open row the row stays (its cells go on).
        if (FInTableRow)
            break;
        // A paragraph break ends any table, so the rows gathered for it are dropped.
        FTable->Rows().Clear();
        // With two \par in a row, the first break is reported here, before the numbering is reset
        // for the next line.
        FlushParagraph();
        FParagraph.SetNumbering(nbsNone);
        // The break is held until text or another break follows, so it is reported with the format
        // words written after \par.
        FNewLine = true;
        // The first line is settled, so no separate empty report comes for it.
        FFirstWord = false;
        break;
    case rwPard:
        // \pard resets alignment and left and first indents, of an open row too; the right indent
        // and numbering stay.
        FParagraph.SetAlignment(algLeft);
        FParagraph.SetLeftIndent(0);
        FParagraph.SetFirstIndent(0);
        if (FRow) {
            FRow->SetAlignment(algLeft);
            FRow->SetLeftIndent(0);
            FRow->SetFirstIndent(0);
        }
        break;
    case rwQl:
        FParagraph.SetAlignment(algLeft);
        break;
    case rwQc:
        FParagraph.SetAlignment(algCenter);
        break;
    case rwQr:
        FParagraph.SetAlignment(algRight);
        break;
    case rwQj:
        FParagraph.SetAlignment(algJustify);
        break;
    case rwLi:
        FParagraph.SetLeftIndent(EasyTwipsToPixels(P));
        break;
    case rwRi:
        FParagraph.SetRightIndent(EasyTwipsToPixels(P));
        break;
    case rwFi:
        FParagraph.SetFirstIndent(EasyTwipsToPixels(P));
        break;
    case rwLine:
        // \line breaks the line inside the paragraph: it is reported as text, without a paragraph.
        ReportText(QStringLiteral("\r\n"));
        break;
    case rwListtext:
        // The number text that follows is dropped only when the word opens its group; the group's
        // end clears the flag.
        FInBullets = PrevToken == TEasyRtfParser::tkGroupStart;
        FParagraph.SetNumbering(nbsNumber);
        break;
    case rwPntext:
        FInBullets = PrevToken == TEasyRtfParser::tkGroupStart;
        FParagraph.SetNumbering(nbsBullet);
        break;
    case rwTrowd: {
        // A pending break is reported before the row begins.
        FlushParagraph();
        const bool wasOpen = FInTableRow;
        // Past EasyRtfMaxCells * 64 rows the gathered rows are dropped before the new one is
        // added.
        if (FTable->RowCount() >= EasyRtfMaxCells * 64)
            FTable->Rows().Clear();
        FRow = FTable->Rows().AddRow();
        // The row starts from the current paragraph format.
        FRow->TCustomEasyParagraph::Assign(FParagraph);
        FInTableRow = true;
        FCellIndex = 0;
        FCurCell = 0;
        FCellX = 0;
        FFrames = 0;
        FCellFrames = 0;
        FCellFrame = false;
        // A \trowd repeated before \row replaces the row without a new report; only a row that
        // starts after closed text is announced, with an empty string.
        if (!wasOpen) {
            BuildAttributes();
            DoParseText(QString(), &FAttribute, nullptr, FRow);
        }
        break;
    }
    case rwRow:
        if (FInTableRow) {
            FInTableRow = false;
            BuildAttributes();
            // The row's end is reported as "\r\n" with the row, whose cells were set up by the
            // words since \trowd.
            DoParseText(QStringLiteral("\r\n"), &FAttribute, nullptr, FRow);
            FRow = nullptr;
        }
        break;
    case rwCell:
        if (FInTableRow) {
            ++FCurCell;
            // A tab separates cells, so the last \cell adds none: in a 3-cell row only the first
            // two give tabs.
            if (FCurCell < FRow->Cells().Count())
                ReportText(QStringLiteral("\t"));
        }
        break;
    case rwCellx:
        if (TCustomEasyTableDataCell *cell = DefiningCell()) {
            // Widths are differences of edges: \cellx at 50 and 130 px give cells 50 and 80 wide;
            // an edge going back gives width 0.
            const int px = EasyTwipsToPixels(P);
            cell->SetWidth(std::max(0, px - FCellX));
            ++FCellIndex;
            FCellX = px;
            FCellFrames = 0;
        }
        break;
    case rwTrgaph:
        if (FRow)
            FRow->SetLeftMargin(EasyTwipsToPixels(P));
        break;
    // Adds the \trgaph margin back, undoing what the writer subtracted; this relies on \trgaph
    // coming first.
    case rwTrleft:
        if (FRow)
            FRow->SetLeftIndent(EasyTwipsToPixels(P) + FRow->LeftMargin());
        break;
    case rwTrpaddl:
    case rwTrpaddr:
    case rwTrpaddt:
    case rwTrpaddb:
        if (FRow) {
            const int px = EasyTwipsToPixels(P);
            if (index == rwTrpaddl)
                FRow->SetLeftMargin(px);
            else if (index == rwTrpaddr)
                FRow->SetRightMargin(px);
            else if (index == rwTrpaddt)
                FRow->SetTopMargin(px);
            else
                FRow->SetBottomMargin(px);
        }
        break;
    case rwTrql:
    case rwTrqc:
    case rwTrqr:
        if (FRow)
            FRow->SetAlignment(index == rwTrql ? algLeft : index == rwTrqc ? algCenter : algRight);
        break;
    case rwTrbrdrt:
    case rwTrbrdrb:
    case rwTrbrdrl:
    case rwTrbrdrr:
        if (FRow) {
            const TEasyTableFrame side = index == rwTrbrdrt ? tfAbove
                : index == rwTrbrdrb                       ? tfBelow
                : index == rwTrbrdrl                       ? tfLeftSide
                                                           : tfRightSide;
            FFrames |= side;
            FRow->SetFrame(FFrames);
            // The side just named is remembered so a following \brdrnone removes it; FCellFrame
            // false marks that it belongs to the row.
            FLastFrame = side;
            FCellFrame = false;
        }
        break;
    case rwClbrdrt:
    case rwClbrdrb:
    case rwClbrdrl:
    case rwClbrdrr:
        if (TCustomEasyTableDataCell *cell = DefiningCell()) {
            const TEasyTableFrame side = index == rwClbrdrt ? tfAbove
                : index == rwClbrdrb                       ? tfBelow
                : index == rwClbrdrl                       ? tfLeftSide
                                                           : tfRightSide;
            FCellFrames |= side;
            cell->SetFrame(FCellFrames);
            FLastCellFrame = side;
            // As for the row: the last cell side is kept for \brdrnone, and FCellFrame marks it as
            // the cell's.
            FCellFrame = true;
        }
        break;
    case rwBrdrnone:
        if (FRow) {
            // \brdrnone undoes the last side named, of the cell or of the row.
            if (FCellFrame) {
                FCellFrames &= TEasyTableFrames(~FLastCellFrame);
                if (TCustomEasyTableDataCell *cell = DefiningCell())
                    cell->SetFrame(FCellFrames);
            } else {
                FFrames &= TEasyTableFrames(~FLastFrame);
                FRow->SetFrame(FFrames);
            }
        }
        break;
    case rwClpaddl:
    case rwClpaddr:
    case rwClpaddt:
    case rwClpaddb:
        if (TCustomEasyTableDataCell *cell = DefiningCell()) {
            const int px = EasyTwipsToPixels(P);
            if (index == rwClpaddl)
                cell->SetLeftMargin(px);
            else if (index == rwClpaddr)
                cell->SetRightMargin(px);
            else if (index == rwClpaddt)
                cell->SetTopMargin(px);
            else
                cell->SetBottomMargin(px);
        }
        break;
    case rwClcbpat:
    case rwClcfpat: {
        const TEasyColor c = ColorAt(P, ok);
        // Only valid colour indexes reach the cell.
        if (ok)
            if (TCustomEasyTableDataCell *cell = DefiningCell()) {
                if (index == rwClcbpat)
                    cell->SetBackColor(c);
                else
                    cell->SetBorderColor(c);
            }
        break;
    }
    default:
        break;
    }

    // Format words before the document's first text mark that the first line has its own format,
    // which FlushParagraph then reports.
    if (FFirstWord)
        switch (index) {
        case rwFi:
        case rwLi:
        case rwListtext:
        case rwPard:
        case rwPntext:
        case rwQc:
        case rwQj:
        case rwQl:
        case rwQr:
        case rwRi:
            FParChanged = true;
            break;
        default:
            break;
        }
}

template <typename F>
void TEasyRtfImporter::ReadGroupBody(F token)
{
    // depth counts groups opened inside the current one. The callback sees each token with the
    // depth before it, including the closing brace at depth 0, which is then unread so the main
    // loop pops the group's record; at the end of text the loop simply returns.
    int depth = 0;
    while (true) {
        const int t = FParser.NextToken();
        if (t == TEasyRtfParser::tkEnd)
            return;
        token(t, depth);
        if (t == TEasyRtfParser::tkGroupEnd) {
            if (depth == 0) {
                FParser.UnreadToken();
                return;
            }
            --depth;
        } else if (t == TEasyRtfParser::tkGroupStart) {
            ++depth;
        }
    }
}

void TEasyRtfImporter::ReadColorTable()
{
    TEasyColor value = 0;
    bool pending = false;
    auto append = [&](TEasyColor c) {
        // Entries past EasyRtfMaxColors are dropped, so their indexes fail in ColorAt.
        if (int(FColorTable.size()) < EasyRtfMaxColors)
            FColorTable.push_back(c);
    };
    ReadGroupBody([&](int t, int) {
        if (t == TEasyRtfParser::tkGroupEnd || t == TEasyRtfParser::tkGroupStart)
            return;
        if (t == TEasyRtfParser::tkControl) {
            const QString w = FParser.Word();
            // Parameters are clamped to 0..255; a word with no number gives 0.
            const TEasyColor p = TEasyColor(std::clamp(FParser.Param(), 0, 255));
            if (w == u"red") {
                // Each word replaces its own byte of 0x00BBGGRR: \red255\green128 gives 0x0080FF.
                value = (value & 0xFFFF00u) | p;
                pending = true;
            } else if (w == u"green") {
                value = (value & 0xFF00FFu) | (p << 8);
                pending = true;
            } else if (w == u"blue") {
                value = (value & 0x00FFFFu) | (p << 16);
                pending = true;
            }
            return;
        }
        for (QChar c : FParser.TokenString())
            if (c == u';') {
                // An entry with no colour words is the automatic colour.
                append(pending ? value : 0);
                value = 0;
                pending = false;
            }
    });
    // A last entry without its semicolon still counts.
    if (pending)
        append(value);
}

void TEasyRtfImporter::ReadFontTable()
{
    int number = -1;
    int charset = 1;
    QString name;
    QByteArray bytes;
    int skip = 0; // fallback characters of a \u still to pass over
    // Raw bytes of a name are decoded with the code page of the entry's charset, once Unicode text
    // follows or the entry ends.
    auto decode = [&] {
        if (!bytes.isEmpty()) {
            name += EasyDecodeCodePage(bytes, EasyRtfCharsetCodePage(charset, FCodePage));
            bytes.clear();
        }
    };
    // Commits one entry: semicolons are dropped, the name trimmed, and an empty name ignored.
    auto commit = [&] {
        decode();
        QString n = name;
        name.clear();
        n.remove(u';');
        n = n.trimmed();
        if (n.isEmpty())
            return;
        int key = number;
        // An unnumbered entry takes the number after the highest so far, or 0 in an empty table.
        if (key == -1)
            key = FFontTable.isEmpty() ? 0 : FFontTable.lastKey() + 1;
        // A font number past the bound is refused, not allocated.
        if (key >= 0 && key <= EasyRtfMaxFontNumber)
            FFontTable.insert(key, FontEntry{n, uint8_t(std::clamp(charset, 0, 255))});
        // The charset goes back to 0 for the next entry; the number stays until the next \f.
        charset = 0;
    };
    ReadGroupBody([&](int t, int depth) {
        if (t != TEasyRtfParser::tkText && !(t == TEasyRtfParser::tkControl && FParser.Word() == u"'"))
            skip = 0;
        if (t == TEasyRtfParser::tkGroupEnd) {
            // Entries come either as groups, committed by their closing brace at depth 1, or flat
            // at depth 0, committed at the semicolon or at the table's end.
            if (depth <= 1)
                commit();
        } else if (t == TEasyRtfParser::tkGroupStart) {
            return;
        } else if (t == TEasyRtfParser::tkControl) {
            const QString w = FParser.Word();
            if (w == u"*") {
                SkipGroup();
            } else if (depth > 1) {
                // Words in groups nested inside an entry are ignored.
                return;
            } else if (w == u"f") {
                number = FParser.HasParam() ? FParser.Param() : -1;
            } else if (w == u"fcharset") {
                charset = FParser.Param();
            } else if (w == u"'" && FParser.HasParam()) {
                if (skip > 0) {
                    --skip;
                    return;
                }
                bytes.append(char(FParser.Param()));
            } else if (w == u"u" && FParser.HasParam()) {
                decode();
                const int p = FParser.Param();
                if (p >= -32768 && p <= 65535)
                    name += QChar(char16_t(p < 0 ? p + 65536 : p));
                skip = UnicodeSkip();
            }
        } else if (depth <= 1) {
            QString text = Unescape(FParser.TokenString());
            if (skip > 0) {
                const int k = int(std::min<qsizetype>(skip, text.size()));
                text.remove(0, k);
                skip -= k;
            }
            // Only text before a semicolon belongs to the name; the rest of that token is dropped.
            const qsizetype semi = text.indexOf(u';');
            const QString head = semi >= 0 ? text.left(semi) : text;
            if (FParser.Bytes())
                bytes += head.toLatin1();
            else {
                decode();
                name += head;
            }
            if (semi >= 0)
                commit();
        }
    });
}

void TEasyRtfImporter::SkipGroup()
{
    // Both are cleared first, so a value found in an earlier group is not taken for this one.
    FInternalUrl.clear();
    FInternalPict.clear();
    int after = 0; // 1 after \fldinst, 2 after \pictsrc
    ReadGroupBody([&](int t, int) {
        if (t == TEasyRtfParser::tkGroupEnd || t == TEasyRtfParser::tkGroupStart)
            return;
        if (t == TEasyRtfParser::tkControl) {
            if (FParser.Word() == u"fldinst")
                after = 1;
            else if (FParser.Word() == u"pictsrc")
                after = 2;
        } else if (after) {
            QString text = Unescape(FParser.TokenString());
            // In bytes mode the text is decoded with the document's code page.
            if (FParser.Bytes())
                text = EasyDecodeCodePage(text.toLatin1(), FCodePage);
            text = text.trimmed();
            const QString key = after == 1 ? QStringLiteral("HYPERLINK") : QStringLiteral("PICTSOURCE");
            // Only text starting with the key counts: HYPERLINK "abc" gives abc.
            if (text.startsWith(key)) {
                const QString value = Unquote(text.mid(key.size()));
                (after == 1 ? FInternalUrl : FInternalPict) = value;
            }
        }
    });
}

void TEasyRtfImporter::ReadField()
{
    // Looks two tokens ahead for {\*; without it the field's groups are read as ordinary text.
    FParser.SavePosition();
    const int t1 = FParser.NextToken();
    const int t2 = FParser.NextToken();
    const bool instruction = t1 == TEasyRtfParser::tkGroupStart && t2 == TEasyRtfParser::tkControl && FParser.Word() == u"*";
    FParser.RestorePosition();
    if (!instruction)
        return;
    // The main loop never sees this group's braces, so the record stack stays balanced.
    FParser.NextToken(); // {
    FParser.NextToken(); // \*
    SkipGroup();
    FParser.NextToken(); // its }
    // The URL goes on the field's record, so the result text after it inherits it through
    // BuildAttributes until the field group closes.
    if (!FInternalUrl.isEmpty())
        Current().FUrl = FInternalUrl;
}

void TEasyRtfImporter::ReadPicture()
{
    // kind 0 applies when no type word comes.
    int kind = 0, mapMode = 8, width = -1, height = -1, scaleX = 100, scaleY = 100;
    QString hex;
    QByteArray binary;
    QString source;
    ReadGroupBody([&](int t, int) {
        if (t == TEasyRtfParser::tkGroupEnd || t == TEasyRtfParser::tkGroupStart)
            return;
        if (t == TEasyRtfParser::tkText) {
            // Text tokens are the hex data, joined; \bin data, when present, is used instead.
            hex += FParser.TokenString().trimmed();
            return;
        }
        const QString w = FParser.Word();
        const int p = FParser.Param();
        if (w == u"*") {
            // A \* group may carry the \pictsrc reference.
            SkipGroup();
            if (!FInternalPict.isEmpty())
                source = FInternalPict;
        } else if (w == u"wbitmap") {
            kind = 0;
        } else if (w == u"emfblip") {
            kind = 1;
        } else if (w == u"pngblip") {
            kind = 2;
        } else if (w == u"jpegblip") {
            kind = 3;
        } else if (w == u"macpict") {
            kind = 4;
        } else if (w == u"pmmetafile") {
            kind = 5;
        } else if (w == u"wmetafile") {
            kind = 6;
            mapMode = p;
        } else if (w == u"dibitmap") {
            kind = 7;
        } else if (w == u"picw") {
            width = p;
        } else if (w == u"pich") {
            height = p;
        } else if (w == u"picscalex") {
            scaleX = std::clamp(p, 1, 10000);
        } else if (w == u"picscaley") {
            scaleY = std::clamp(p, 1, 10000);
        } else if (w == u"bin") {
            binary += FParser.BinData().toLatin1();
        }
    });
    FInternalPict = source;

    const QByteArray data = binary.isEmpty() ? HexToBytes(hex) : binary;
    std::shared_ptr<TEasyGraphic> graphic;
    // Hundredths to pixels by 96/2540: 2540 gives 96, while -1 (not given) stays -1.
    auto fromHundredths = [](int v) { return v < 0 ? -1 : EasyMulDiv(v, 96, 2540); };
    switch (kind) {
    case 0:
    case 7:
        // Bitmap data gets a file header from BitmapFile before going to the loader; without a
        // loader no graphic is made.
        if (GraphicLoader && !data.isEmpty())
            graphic = GraphicLoader(TEasyPictureFormat::pfBmp, BitmapFile(data));
        break;
    case 2:
    case 3:
        if (GraphicLoader && !data.isEmpty())
            graphic = GraphicLoader(kind == 2 ? TEasyPictureFormat::pfPng : TEasyPictureFormat::pfJpeg, data);
        break;
    case 1:
        width = fromHundredths(width);
        height = fromHundredths(height);
        graphic = std::make_shared<TEasyMetafileGraphic>(TEasyGraphicKind::gkEnhMetafile, data,
                                                         std::clamp(width, 0, EasyRtfMaxPictureSide),
                                                         std::clamp(height, 0, EasyRtfMaxPictureSide));
        break;
    case 6: {
        // With map mode 1 the given sizes are kept as pixels; any other mode converts them like an
        // enhanced metafile.
        if (mapMode != 1) {
            width = fromHundredths(width);
            height = fromHundredths(height);
        }
        const int w = std::clamp(width, 0, EasyRtfMaxPictureSide);
        const int h = std::clamp(height, 0, EasyRtfMaxPictureSide);
        // A 22-byte header goes before the data: a fixed 32-bit value, the clamped size, 96, and
        // at offset 20 the XOR of the ten 16-bit words before it.
        QByteArray header(22, '\0');
        PutLE32(header, 0, 0x9AC6CDD7u);
        PutLE16(header, 10, w);
        PutLE16(header, 12, h);
        PutLE16(header, 14, 96);
        int check = 0;
        for (int i = 0; i < 10; ++i)
            check ^= uchar(header[2 * i]) | (uchar(header[2 * i + 1]) << 8);
        PutLE16(header, 20, check);
        graphic = std::make_shared<TEasyMetafileGraphic>(TEasyGraphicKind::gkMetafile, header + data, w, h);
        break;
    }
    default:
        return; // read and dropped
    }

    auto object = std::make_unique<TEasyPictureObject>(graphic);
    const int gw = graphic ? graphic->Width() : 0;
    const int gh = graphic ? graphic->Height() : 0;
    if (!graphic) {
        // Nothing to show: only a picture that names its source is kept.
        if (source.isEmpty() || width < 0 || height < 0)
            return;
        object->SetSource(source);
    }
    // \picw and \pich win over the graphic's size, then the scale percentages apply: \picw200 with
    // \picscalex50 gives 100.
    const int w = std::clamp(EasyMulDiv(width >= 0 ? width : gw, scaleX, 100), 0, EasyRtfMaxPictureSide);
    const int h = std::clamp(EasyMulDiv(height >= 0 ? height : gh, scaleY, 100), 0, EasyRtfMaxPictureSide);
    object->SetWidth(w);
    object->SetHeight(h);
    // Stretched when scaled, or when the size differs from the graphic's.
    object->SetStretch(!(scaleX == 100 && scaleY == 100 && w == gw && h == gh));
    TEasyPictureObject *reported = object.get();
    // FObjects owns the object until the next Parse; the handler gets a plain pointer.
    FObjects.push_back(std::move(object));
    BuildAttributes();
    FlushParagraph();
    DoParseText(QString(), &FAttribute, reported, nullptr);
}

QString EasyRtfPlainText(const QByteArray &Rtf)
{
    TEasyRtfImporter reader;
    QString text;
    // All reported strings are joined: breaks come as CRLF, cells as tabs, and pictures add
    // nothing.
    reader.OnParseText = [&](void *, const QString &s, TCustomEasyEditorAttributes *, TCustomEasyParagraph *,
                             TCustomEasyEditorObject *) { text += s; };
    reader.ParseBytes(Rtf);
    return text;
}
