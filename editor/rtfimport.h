#pragma once
// The RTF reader: turns Rich Text Format into a stream of formatted text
// runs, paragraph changes, table rows and pictures, reported one by one to
// the owner through OnParseText; the owner lays them out.
//
// Input is read as bytes: characters above 127 (literal bytes and \'hh
// escapes) are decoded through the code page of the current font's character
// set, else of \ansicpg, else windows-1252; \uN is a signed 16-bit code whose
// fallback characters (\ucN of them, 1 by default) are skipped. A string
// handed to ParseString is taken as characters instead. Hostile input is
// bounded: font numbers, table indexes, cells per row and group depth have
// limits, \binN data is passed over, and nothing recurses.
#include "easyrtf.h"
#include "richobjects.h"

#include <QByteArray>
#include <QIODevice>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

using TParseTextEvent = std::function<void(void *Sender, const QString &s, TCustomEasyEditorAttributes *Attributes,
                                           TCustomEasyParagraph *Paragraph, TCustomEasyEditorObject *AObject)>;
using TReadImageEvent = std::function<void(void *Sender, const QString &Source, TEasyGraphic *Graphic, bool &Handled)>;

// Bounds against hostile input.
inline constexpr int EasyRtfMaxFontNumber = 65535;
inline constexpr int EasyRtfMaxColors = 65536;
inline constexpr int EasyRtfMaxCells = 1024;
inline constexpr int EasyRtfMaxDepth = 1000;
inline constexpr int EasyRtfMaxPictureSide = 32767;

class TCustomEasyImporter
{
public:
    // AFont, when given, replaces the default font (Times New Roman, 10).
    explicit TCustomEasyImporter(const TEasyFont *AFont = nullptr);
    virtual ~TCustomEasyImporter();
    TCustomEasyImporter(const TCustomEasyImporter &) = delete;
    TCustomEasyImporter &operator=(const TCustomEasyImporter &) = delete;

    QString FileName;
    TParseTextEvent OnParseText;
    TEasyProgressEvent OnProgress;
    TReadImageEvent OnReadImage; // declared for owners; the RTF reader does not fire it

    // Calls OnParseText(s, Attributes, Paragraph, AObject) when assigned.
    virtual void DoParseText(const QString &s, TCustomEasyEditorAttributes *Attributes, TCustomEasyEditorObject *AObject,
                             TCustomEasyParagraph *Paragraph);
    // Whether the stream holds this reader's format; the position is reset to 0.
    virtual bool IsValidStream(QIODevice &Stream) const;
    // Reads from the current position to the end.
    virtual void ParseStream(QIODevice &Stream) = 0;
    // The characters of s as UTF-16LE with a byte-order mark through
    // ParseStream; an empty s does nothing.
    void ParseString(const QString &s);

    const TEasyFont &DefaultFont() const { return FDefaultFont; }

protected:
    TEasyFont FDefaultFont;
};

// The attributes of one open group.
struct TEasyRtfRecord
{
    int Id = -1;
    TEasyFontStyles FFontStyle = 0;
    TEasyFontStyles FExcludeStyle = 0;
    TEasyColor FFontColor = EasyNoColor;
    int FFontSize = -1;
    TEasyColor FColor = EasyNoColor;
    bool FColorValid = false;
    bool FStyleValid = false;
    QString FFontName;
    uint8_t FFontCharSet = 0;
    bool FScriptStyleValid = false;
    TEasyScriptStyle FScriptStyle = ssNormal;
    QString FUrl;
    // \ucN inside this group; -1 inherits the enclosing group's count.
    int FUnicodeSkip = -1;
};

class TCustomEasyImporterEx : public TCustomEasyImporter
{
public:
    explicit TCustomEasyImporterEx(const TEasyFont *AFont = nullptr);
    ~TCustomEasyImporterEx() override;

    TCustomEasyEditorAttributes &Attribute() { return FAttribute; }
    TCustomEasyParagraph &Paragraph() { return FParagraph; }
    TCustomEasyTable &Table() { return *FTable; }
    int StackDepth() const { return int(FStack.size()); }

protected:
    virtual void FlushParagraph() {}
    // FAttribute from the default font and every record, outermost first.
    virtual void BuildAttributes();
    // The innermost record; an empty stack gets a fresh one.
    TEasyRtfRecord &Current();

    std::vector<TEasyRtfRecord> FStack;
    TCustomEasyEditorAttributes FAttribute;
    TCustomEasyParagraph FParagraph;
    std::unique_ptr<TCustomEasyTable> FTable;
    TCustomEasyTableRow *FRow = nullptr; // the open row
    bool FInTableRow = false;
    bool FCellFrame = false;
    int FCellIndex = 0;
    int FCurCell = 0;
    int FCellX = 0;
    TEasyTableFrames FFrames = 0;
    TEasyTableFrames FCellFrames = 0;
    TEasyTableFrame FLastFrame = tfAbove;
    TEasyTableFrame FLastCellFrame = tfAbove;
};

// The tokenizer: braces (kind 1 and 2), text (3) and control words (4).
class TEasyRtfParser
{
public:
    enum : int { tkEnd = 0, tkGroupStart = 1, tkGroupEnd = 2, tkText = 3, tkControl = 4 };

    // Bytes is true when each character of Text stands for one byte.
    void SetText(QString text, bool bytes);
    bool Bytes() const { return FBytes; }
    void Reset();
    int NextToken();
    int PeekToken(QString &s);
    int Token() const { return FToken; }
    // The text of the last token as it stands in the input ("\b0 ", "{").
    QString TokenString() const { return FTokenString; }
    // For control tokens: the word without backslash and parameter, and the
    // parameter (-1 when absent or invalid).
    QString Word() const { return FWord; }
    int Param() const { return FParam; }
    bool HasParam() const { return FHasParam; }
    // The data of a \binN token.
    const QString &BinData() const { return FBinData; }
    // Goes back to the start of the last token, to read it again.
    void UnreadToken();
    void SavePosition();
    void RestorePosition();
    void DropPosition();
    int LineIndex() const { return FLine; }
    int LineCount() const { return FLineCount; }
    bool EndOfSource() const { return FPos >= FText.size(); }

private:
    struct Saved
    {
        qsizetype Pos;
        int Line, Token;
        QString TokenString, Word;
        int Param;
        bool HasParam;
    };
    void SplitControl();

    QString FText;
    bool FBytes = false;
    qsizetype FPos = 0;
    int FLine = 0;
    qsizetype FTokenStart = 0;
    int FTokenLine = 0;
    int FLineCount = 0;
    int FToken = tkEnd;
    QString FTokenString;
    QString FWord;
    int FParam = -1;
    bool FHasParam = false;
    QString FBinData;
    std::vector<Saved> FStack;
};

class TEasyRtfImporter : public TCustomEasyImporterEx
{
public:
    explicit TEasyRtfImporter(const TEasyFont *AFont = nullptr);
    ~TEasyRtfImporter() override;

    // True when the stream begins with {\rtf, as bytes or as UTF-16LE (with
    // or without a byte-order mark); the position is reset to 0.
    bool IsValidStream(QIODevice &Stream) const override;
    void ParseStream(QIODevice &Stream) override;
    // Bytes as read from a file or the clipboard. The picture objects reported
    // belong to the reader and live until the next parse (their graphics are
    // shared: keep TEasyPictureObject::Graphic to hold one longer).
    void ParseBytes(const QByteArray &Data);

    // Decodes pixel pictures; starts as EasyDefaultGraphicLoader().
    TEasyGraphicLoader GraphicLoader;

    // Tables kept between parses.
    int FontCount() const { return int(FFontTable.size()); }
    QString FontName(int Number) const { return FFontTable.value(Number).Name; }
    int ColorCount() const { return int(FColorTable.size()); }
    TEasyColor ColorEntry(int Index) const { return FColorTable.at(size_t(Index)); }
    // The code page of the last document read (\ansicpg, else 1252).
    int DocumentCodePage() const { return FCodePage; }

protected:
    void FlushParagraph() override;
    virtual void ProcessResWord(const QString &s, int PrevToken);

private:
    struct FontEntry
    {
        QString Name;
        uint8_t Charset = 0;
    };
    void Parse(QString text, bool bytes);
    void HandleToken(int token, int prevToken);
    void GroupStart();
    void GroupEnd();
    // Text collection: characters and bytes wait until a token that is no
    // text comes, then go out as one run.
    void AddText(const QString &s);
    void AddBytes(const QString &latin1);
    void DecodeBytes();
    void FlushText();
    void ReportText(const QString &s);
    bool Skipping(int token);
    int CurrentCodePage() const;
    int UnicodeSkip() const;
    void SetStyle(TEasyFontStyles style, bool on);
    TEasyColor ColorAt(int index, bool &ok) const;
    // Reads the tokens of the group the parser is in up to the brace that
    // closes it, which stays unread. Token(T, Depth) sees every token, the
    // braces of inner groups and the closing one included; Depth counts the
    // inner groups open before the token.
    template <typename F>
    void ReadGroupBody(F token);
    void ReadColorTable();
    void ReadFontTable();
    void SkipGroup();
    void ReadField();
    void ReadPicture();
    void NewCell();
    TCustomEasyTableDataCell *DefiningCell();

    TEasyRtfParser FParser;
    std::vector<TEasyColor> FColorTable;
    QMap<int, FontEntry> FFontTable;
    std::vector<std::unique_ptr<TEasyPictureObject>> FObjects;
    bool FInBullets = false;
    bool FNewLine = false;
    bool FFirstWord = true;
    bool FParChanged = false;
    QString FInternalUrl;
    QString FInternalPict;
    int FCodePage = 1252;
    int FDefaultFontNumber = -1; // \deff: its character set decodes text before any \f
    int FExtraDepth = 0;  // groups opened beyond EasyRtfMaxDepth
    int FSkipChars = 0;   // \u fallback characters still to pass over
    QString FText;        // characters waiting to be reported
    QByteArray FBytes;    // bytes waiting to be decoded
};

// The text of an RTF document (bytes as a file or the clipboard holds
// them): its runs joined, paragraph and line ends as CR LF, table cells
// separated by tabs; pictures leave nothing.
QString EasyRtfPlainText(const QByteArray &Rtf);
