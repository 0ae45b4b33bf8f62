// The interface through which editor components talk to syntax parsers: the
// per-line tokeniser used by highlighting, a token-stream cursor used by code
// walkers such as folding, colour queries used by the painter, and a list of
// listeners told when the parser changes.
//
// Positions given to ParseString are 1-based (the first character of a line is
// position 1), as the highlighting code counts them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "easystatestack.h"

class TEasyParserDocState;

// Colours: 0x00BBGGRR for RGB, 0xFF0000nn for system colour nn, 0xFFFFFFFF none.
using TEasyColor = uint32_t;
inline constexpr TEasyColor EasyNoColor = 0xFFFFFFFFu;
inline constexpr TEasyColor EasySysColorWindow = 0xFF000005u;
inline constexpr TEasyColor EasySysColorWindowText = 0xFF000008u;
inline constexpr TEasyColor EasySysColorBtnFace = 0xFF00000Fu;
inline constexpr TEasyColor EasySysColorBtnShadow = 0xFF000010u;

// Font style flags of a token style.
enum TEasyFontStyle : uint8_t {
    efsBold = 1,
    efsItalic = 2,
    efsUnderline = 4,
    efsStrikeOut = 8,
};
using TEasyFontStyles = uint8_t;

// Members of the directive set of a rule (bit values as stored).
enum TEasySpecialDirectiveSet : uint8_t {
    sdNone = 1,               // never set
    sdSaveState = 2,          // the caller pushes the save state after this run
    sdLoadState = 4,          // the next state is the save state; the caller pops its stack
    sdHeredoc = 8,            // the match opens a heredoc; its first capture group is the end word
    sdHeredocend = 16,        // only on the end rules created for a heredoc
    sdLookaheadJsx = 32,      // the look-ahead callback decides, and whether to save the state
    sdLookaheadJsxEnded = 64, // the look-ahead callback decides; when it applies, the state is loaded
    sdLineEndMatched = 128,   // this match reached the line end through "$"
};
// The one-byte directive set.
using TEasySpecialDirective = uint8_t;

// Caller-side state of a run of lines. The caller starts it empty for a parse
// run and carries it from line to line; the parser itself keeps nothing
// between calls.
struct TSpecialParamRec
{
    int32_t StartToken = 0;              // the state in which a heredoc began
    QString StringData;                  // the heredoc end word, or the text given to the look-ahead
    TEasyStateStack JsxIsOpeningTag;     // flags (1 = true), maintained by the look-ahead callback
    TEasyStateStack JsxIsClosingTag;
    // Per-document state that outlives one run (heredoc end rules); may be
    // null, in which case no heredoc end rule is kept.
    TEasyParserDocState *Document = nullptr;
    int32_t Line = 0;                    // the line being parsed, set by the caller before each line
};

// The look-ahead callback of JSX rules: Special is the matched rule's
// directives, Line the whole line and Index the 0-based position of the match.
using TJsxLookaheadFunction = std::function<bool(TEasySpecialDirective Special, TSpecialParamRec &ASpecialParams,
                                                 QStringView Line, qsizetype Index, bool &IsOpening,
                                                 bool &IsClosing)>;

// What a JSX tag checker finds at a text position.
enum class TJsxTagKind { None, Opening, SelfClosing, Closing };
using TJsxTagChecker = std::function<TJsxTagKind(QStringView Line, qsizetype Index)>;

// The application's look-ahead function over a tag checker: with
// sdLookaheadJsx it records an opening tag (and whether it closes itself) or a
// closing tag; with sdLookaheadJsxEnded it pops the last recorded tag and
// answers whether that one was closing. An empty checker finds no tag.
TJsxLookaheadFunction MakeJsxLookaheadFunction(TJsxTagChecker Checker = {});

// Colours of the editor that pair with the special styles.
struct TEasySpecialColors
{
    TEasyColor SelColor = EasyNoColor;
    TEasyColor SelBackColor = EasyNoColor;
    TEasyColor InActiveSelColor = EasyNoColor;
    TEasyColor InActiveSelBackColor = EasyNoColor;
    TEasyColor SearchMatchColor = EasyNoColor;
    TEasyColor SearchMatchBackColor = EasyNoColor;
    TEasyColor DisabledColor = EasyNoColor;
    TEasyColor ReadOnlyColor = EasyNoColor;
};

// Arguments of the application's per-run style hook, called by the painter.
struct TCustomStyleParams
{
    QObject *Sender = nullptr;
    QObject *Edit = nullptr;
    QChar Char;
    int Line = 0;
    int WrapLine = 0;
    const uint16_t *AData = nullptr;
    QString LineStr;
    int PosInLine = 0;
    QString S;
    QString FmtS;
    TEasyColor AColor = EasyNoColor;
    TEasyColor AFontColor = EasyNoColor;
    TEasyFontStyles AFontStyle = 0;
};
using TCustomStyleFunction = std::function<void(TCustomStyleParams &)>;

class EEasyParserError : public std::runtime_error
{
public:
    explicit EEasyParserError(const QString &Message) : std::runtime_error(Message.toStdString()) {}
};

// Lines a token stream walks over (not owned).
struct TEasyParserStrings
{
    std::function<int()> Count;
    std::function<QString(int)> Get;
    explicit operator bool() const { return bool(Count) && bool(Get); }
};

class TCustomEasyParser : public QObject
{
public:
    using TEasyNotifyEvent = std::function<void(QObject *Sender, int Param)>;

    explicit TCustomEasyParser(QObject *AOwner = nullptr);
    ~TCustomEasyParser() override;

    int CurrentState() const { return FCurrentState; }
    void SetCurrentState(int Value) { FCurrentState = Value; }
    int CurrentLine() const { return FCurrentLine; }
    void SetCurrentLine(int Value);
    int InitialState() const { return FInitialState; }
    void SetInitialState(int Value) { FInitialState = Value; }
    const QString &Delimiters() const { return FDelimiters; }
    void SetDelimiters(const QString &Value);

    // Listeners are keyed by (Owner, Id): registering the same key twice keeps
    // one entry. A listener whose owner is destroyed is dropped. The parser's
    // own destruction is announced by QObject::destroyed.
    void AddNotifier(const QObject *Owner, TEasyNotifyEvent Proc, int Id = 0);
    void RemoveNotifier(const QObject *Owner, int Id = 0);
    int NotifierCount() const;

    TCustomStyleFunction CustomStyleFunction;

    void SetStrings(const QStringList *Strings);
    void SetStrings(TEasyParserStrings Strings) { FStrings = std::move(Strings); }
    const TEasyParserStrings &Strings() const { return FStrings; }

    // Tells every listener (Sender = this parser, Param = 0), in registration order.
    virtual void Changed();
    virtual void SyncEditorColors(TEasySpecialColors &Colors, bool ToStyles);
    virtual void Reset();
    virtual int NextToken();
    virtual int PeekToken(QString &s);
    virtual bool EndOfSource();
    virtual QString TokenString() const;
    virtual int GetLineIndex() const;
    virtual void CurrentLineChanged();
    // Consumes one run of line s from Pos (1-based); updates State, Pos (to the
    // first character after the run), SaveState, Special and SpecialParams and
    // returns the run's token code, or -1 when State is not a state of this
    // parser. Keeps no state in the parser: several documents may parse with
    // one parser at once.
    virtual int ParseString(int &State, const QString &s, int &Pos, int &SaveState, TEasySpecialDirective &Special,
                            TSpecialParamRec &SpecialParams) const = 0;
    virtual void GetFont(int State, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle) const = 0;
    virtual TEasyColor GetColor(int State) const = 0;
    virtual TEasyColor GetDefaultColor() const = 0;
    virtual int GetStyleCount() const = 0;
    virtual void ColorChanged(TEasyColor Color);
    virtual int GetStyleByName(const QString &AName) const;

protected:
    TEasyParserStrings FStrings;
    QString FDelimiters; // set without notification by the definition reader

private:
    // Listeners keyed by (owner, id); an owner that goes away is dropped.
    struct Listener
    {
        QPointer<const QObject> Owner;
        bool HadOwner;
        const QObject *Key;
        int Id;
        TEasyNotifyEvent Proc;
    };
    std::vector<Listener> FNotifierList;
    int FCurrentState = 0;
    int FCurrentLine = 0;
    int FInitialState = 0;
};
