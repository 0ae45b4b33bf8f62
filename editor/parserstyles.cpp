/*
 * Builds the six built-in colour mappings from static rows, and implements the style collection,
 * the line-by-line token stream and the per-language editor parser. A change to a style goes from
 * the TEasyParserStyle setters to the collection's Update, which calls the parser's Changed. That
 * call is held back while the collection is inside BeginUpdate/EndUpdate, and dropped while
 * SkipUpdate is set. TEasySourceParser keeps its cursor (line index, 1-based positions, lexer
 * state) in the object, so Reset must run before NextToken. TEasyEditorParser keeps the five
 * special styles after the token styles and rebuilds the token styles from the rules and the
 * current mapping.
 */
#include "parserstyles.h"

#include <array>

namespace {

constexpr TEasyColor W = 0xFF000005u; // system window colour
constexpr TEasyColor NoC = EasyNoColor;
// Short aliases keep the tables below readable; BI is bold and italic together.
constexpr TEasyFontStyles B = efsBold, I = efsItalic, U = efsUnderline, BI = efsBold | efsItalic;

// Rows in the order every table's 18 cells follow. Indices 0 to 12 are token names and indices 13
// to 17 are the five special styles that IsSpecialStyleName checks.
const char *const RowNames[18] = {"tnone",         "tstring",           "tcomment",          "tident",
                                  "tinteger",      "tfloat",            "tresword",          "tresword1",
                                  "tresword2",     "tassembler",        "turl",              "twhitespace",
                                  "tdirective",    "Active Selection",  "Inactive Selection", "Search Match",
                                  "Disabled Color", "ReadOnly Color"};
// Display texts, parallel to RowNames by index.
const char *const RowDescs[18] = {"None",          "String",           "Comment",           "Ident",
                                  "Integer",       "Float",            "Resword",           "Resword 1",
                                  "Resword 2",     "Assembler",        "URL",               "White Space",
                                  "Directive",     "Active Selection", "Inactive Selection", "Search Match",
                                  "Disabled Color", "ReadOnly Color"};

// One row of a mapping: text colour, background and font style, in the order the table literals
// give them.
struct Cell
{
    TEasyColor Fg, Bg;
    TEasyFontStyles St;
};
using Table = std::array<Cell, 18>;

// clang-format off
const Table Tables[6] = {
    // cmDefault
    Table{{{0x000000, W, 0}, {0x000080, W, 0}, {0x800000, W, I}, {0x000000, W, 0}, {0x000000, W, 0},
           {0x000000, W, 0}, {0x000000, W, B}, {0x808000, W, BI}, {0x000000, W, BI}, {0x008000, W, 0},
           {0xFF0000, W, U}, {0x000000, W, 0}, {0x008000, W, 0},
           {0xFF00000E, 0xFF00000D, 0}, {0xFF000008, 0xFF00000F, 0}, {0x00FF00, 0x000000, 0},
           {0xFF00000F, NoC, 0}, {0xFF00000F, NoC, 0}}},
    // cmClassic
    Table{{{0x00FFFF, 0x800000, 0}, {0x00FFFF, 0x800000, 0}, {0xC0C0C0, 0x800000, 0}, {0x00FFFF, 0x800000, 0},
           {0x00FFFF, 0x800000, 0}, {0x00FFFF, 0x800000, 0}, {0xFFFFFF, 0x800000, 0}, {0xFFFFFF, 0x800000, 0},
           {0xFFFFFF, 0x800000, 0}, {0x00FF00, 0x800000, 0}, {0x00FF00, 0x800000, U}, {0x000000, 0x800000, 0},
           {0x00FFFF, 0x800000, 0},
           {0xFF00000D, 0xFF00000F, 0}, {0xFF000008, 0xFF00000F, 0}, {0x000000, 0xFFFF00, 0},
           {0xFF00000F, NoC, 0}, {0xFF00000F, NoC, 0}}},
    // cmOcean
    Table{{{0x000000, 0xFFFF00, 0}, {0x800080, 0xFFFF00, 0}, {0x808000, 0xFFFF00, I}, {0xFF0000, 0xFFFF00, 0},
           {0x008080, 0xFFFF00, 0}, {0x008080, 0xFFFF00, 0}, {0x000000, 0xFFFF00, B}, {0x808000, 0xFFFF00, B},
           {0x000000, 0xFFFF00, B}, {0xFF0000, 0xFFFF00, 0}, {0xFF0000, 0xFFFF00, U}, {0x000000, 0xFFFF00, 0},
           {0xFF000008, 0xFFFF00, 0},
           {0xFFFF00, 0xFF0000, 0}, {0xFF000008, 0xFF00000F, 0}, {0xFFFF00, 0x808080, 0},
           {0xFF00000F, NoC, 0}, {0xFF00000F, NoC, 0}}},
    // cmTwilight
    Table{{{0xFFFFFF, 0xFF000008, 0}, {0x00FFFF, 0xFF000008, 0}, {0xC0C0C0, 0xFF000008, I},
           {0xFFFFFF, 0xFF000008, 0}, {0xFF00FF, 0xFF000008, 0}, {0xFF00FF, 0xFF000008, 0},
           {0xFFFF00, 0xFF000008, B}, {0xFFFF00, 0xFF000008, B}, {0xFFFF00, 0xFF000008, B},
           {0x00FF00, 0xFF000008, 0}, {0x808000, 0xFF000008, U}, {0xFFFFFF, 0xFF000008, 0},
           {0x008000, 0xFF000008, 0},
           {0xFF000008, 0xFF000005, 0}, {0xFF000008, 0xFF00000F, 0}, {0xFF0000, 0x808000, 0},
           {0xFF00000F, NoC, 0}, {0xFF00000F, NoC, 0}}},
    // cmVisualStudio
    Table{{{0x000000, W, 0}, {0x000000, W, 0}, {0x008000, W, 0}, {0x000000, W, 0}, {0x000000, W, 0},
           {0x000000, W, 0}, {0xFF0000, W, 0}, {0x808000, W, I}, {0xFF0000, W, I}, {0x000000, W, 0},
           {0xFF0000, W, U}, {0x000000, W, 0}, {0x008000, W, 0},
           {0xFF00000E, 0xFF00000D, 0}, {0xFF000008, 0xFF00000F, 0}, {0xFFFFFF, 0x000000, 0},
           {0xFF00000F, NoC, 0}, {0xFF00000F, NoC, 0}}},
    // cmVisualStudioNET
    Table{{{0x000000, W, 0}, {0x000000, W, 0}, {0x008000, W, 0}, {0x000000, W, 0}, {0x000000, W, 0},
           {0x000000, W, 0}, {0xFF0000, W, 0}, {0x808000, W, I}, {0xFF0000, W, I}, {0xFF0000, W, 0},
           {0xFF0000, W, U}, {0x000000, W, 0}, {0xFF0000, W, 0},
           {0xFF00000E, 0xFF00000D, 0}, {0xFF000013, 0xFF000003, 0}, {0xFF00000E, 0xFF00000D, 0},
           {0xFF00000F, NoC, 0}, {0xFF00000F, NoC, 0}}},
};
// clang-format on

const std::vector<TEasyStyleRecord> &Records(int m)
{
    // Built once, on the first call, as a function-local static and then kept for the life of the
    // program, so references and pointers handed out into it stay valid.
    static const auto all = [] {
        std::array<std::vector<TEasyStyleRecord>, 6> r;
        for (int k = 0; k < 6; ++k)
            for (int i = 0; i < 18; ++i)
                r[size_t(k)].push_back({QString::fromLatin1(RowNames[i]), Tables[k][size_t(i)].Fg,
                                        Tables[k][size_t(i)].Bg, Tables[k][size_t(i)].St,
                                        QString::fromLatin1(RowDescs[i])});
        return r;
    }();
    // No range check here: EasyColorMappingTable clamps its argument, and FindRecord receives
    // FColorMapping, which SetColorMapping keeps at or below cmVisualStudioNET.
    return all[size_t(m)];
}

// Linear, case-insensitive search over the 18 rows of mapping m. It returns a pointer into the
// static table, or nullptr when no row has that name.
const TEasyStyleRecord *FindRecord(TEasyColorMapping m, const QString &name)
{
    for (const TEasyStyleRecord &r : Records(m))
        if (r.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

} // namespace

const std::vector<TEasyStyleRecord> &EasyColorMappingTable(TEasyColorMapping Mapping)
{
    // Values above cmVisualStudioNET fall back to cmDefault; a mapping value of 9, for example,
    // yields the default table.
    return Records(Mapping <= cmVisualStudioNET ? Mapping : cmDefault);
}

TEasyColor EasyColorMappingDefaultColor(TEasyColorMapping Mapping)
{
    // Every table holds 18 rows, so front() always exists.
    return EasyColorMappingTable(Mapping).front().BkColor;
}

bool IsSpecialStyleName(const QString &Name)
{
    // Only indices 13 to 17 of RowNames are checked, and case is ignored, so "search match" counts
    // as special as well.
    for (int i = 13; i < 18; ++i)
        if (Name.compare(QLatin1String(RowNames[i]), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------

void TEasyParserStyle::StyleChanged()
{
    // A detached style (no collection) notifies nobody. Update checks SkipUpdate again before it
    // calls the parser.
    if (FCollection && !FCollection->InUpdate() && !FCollection->SkipUpdate)
        FCollection->Update();
}

void TEasyParserStyle::SetFontColor(TEasyColor Value)
{
    // An equal value returns early, so assigning the same colour again causes no Changed call.
    if (Value == FFontColor)
        return;
    FFontColor = Value;
    StyleChanged();
}

void TEasyParserStyle::SetFontStyle(TEasyFontStyles Value)
{
    if (Value == FFontStyle)
        return;
    FFontStyle = Value;
    StyleChanged();
}

void TEasyParserStyle::SetColor(TEasyColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    StyleChanged();
}

QString TEasyParserStyle::DisplayName() const
{
    // An empty Name falls back to a fixed placeholder, the class name.
    return Name.isEmpty() ? QStringLiteral("TEasyParserStyle") : Name;
}

void TEasyParserStyle::Assign(const TEasyParserStyle &Source)
{
    if (&Source == this)
        return;
    // The colours go through the setters, so each real difference notifies the owning collection.
    // Name and Description are plain fields and notify nobody.
    SetFontColor(Source.FFontColor);
    SetFontStyle(Source.FFontStyle);
    SetColor(Source.FColor);
    Name = Source.Name;
    Description = Source.Description;
}

// ---------------------------------------------------------------------------

void TEasyParserStyles::Update()
{
    // Collections without a parser never notify; ApplyColorMapping and RebuildStyles use such
    // temporary collections for this reason.
    if (FParser && !SkipUpdate)
        FParser->Changed();
}

void TEasyParserStyles::EndUpdate()
{
    // An extra EndUpdate at count 0 is ignored instead of driving the count negative. Only the
    // step from 1 to 0 calls Update.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Update();
}

TEasyParserStyle &TEasyParserStyles::Add()
{
    return Insert(Count());
}

TEasyParserStyle &TEasyParserStyles::Insert(int Index)
{
    // Out-of-range indices are clamped: Insert(-5) inserts at 0 and Insert(Count() + 3) appends.
    // Each style lives on the heap, so the returned reference stays valid when the vector
    // reallocates.
    Index = qBound(0, Index, Count());
    auto it = FItems.insert(FItems.begin() + Index, std::unique_ptr<TEasyParserStyle>(new TEasyParserStyle(this)));
    if (!InUpdate())
        Update();
    return **it;
}

void TEasyParserStyles::Delete(int Index)
{
    // Out-of-range indices are ignored silently, unlike the table collections, which pass them to
    // EasyListIndexError.
    if (Index < 0 || Index >= Count())
        return;
    FItems.erase(FItems.begin() + Index);
    if (!InUpdate())
        Update();
}

void TEasyParserStyles::Clear()
{
    // Notifies even when the collection was already empty.
    FItems.clear();
    if (!InUpdate())
        Update();
}

int TEasyParserStyles::IndexOfName(const QString &s) const
{
    // When names repeat, the first match wins.
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)]->Name.compare(s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TEasyParserStyles::LoadStyles(const std::vector<TEasyStyleRecord> &StylesArray)
{
    // The bracket turns the clear and every addition into a single Update at EndUpdate. The
    // setters called inside are held back because InUpdate is true.
    BeginUpdate();
    Clear();
    for (const TEasyStyleRecord &r : StylesArray) {
        TEasyParserStyle &s = Add();
        s.Name = r.Name;
        s.SetFontStyle(r.Style);
        s.SetFontColor(r.Color);
        s.SetColor(r.BkColor);
        s.Description = r.Desc;
    }
    EndUpdate();
}

void TEasyParserStyles::Assign(const TEasyParserStyles &Source)
{
    if (&Source == this)
        return;
    // Each source style is copied into a new item of this collection, and the whole copy sends one
    // notification.
    BeginUpdate();
    Clear();
    for (int i = 0; i < Source.Count(); ++i)
        Add().Assign(Source.GetItem(i));
    EndUpdate();
}

// ---------------------------------------------------------------------------

TEasySourceParser::TEasySourceParser(QObject *AOwner) : TEasyParser(AOwner) {}

TEasySourceParser::~TEasySourceParser() = default;

void TEasySourceParser::Reset()
{
    // Reset requires a line list and throws EEasyParserError without one.
    if (!FStrings)
        throw EEasyParserError(QStringLiteral("Strings can't be nil"));
    // FPos and FTokenPos are 1-based character positions inside FString, and FIndex is the 0-based
    // line.
    FIndex = 0;
    FPos = 1;
    FTokenPos = 1;
    FToken = 0;
    FState = InitialState();
    // With no lines, FString stays empty, so the first NextToken goes to NextLine and reports the
    // end.
    FString = LineCount() > 0 ? FStrings.Get(0) : QString();
    // Forgets the heredoc end rules gathered by an earlier pass.
    FDocState.Clear();
}

bool TEasySourceParser::NextLine()
{
    FPos = 1;
    FTokenPos = 1;
    const int count = LineCount();
    // Empty lines are skipped. With lines "a", "", "", "b" and FIndex 0, the loop stops at 3.
    do {
        ++FIndex;
    } while (FIndex < count && FStrings.Get(FIndex).isEmpty());
    if (FIndex < count) {
        FString = FStrings.Get(FIndex);
        return true;
    }
    // Keeps FIndex at or above count, so EndOfSource reports the end. FToken -1 marks the end as
    // well.
    FIndex = qMax(FIndex, count);
    FToken = -1;
    return false;
}

int TEasySourceParser::NextToken()
{
    TSpecialParamRec params;
    params.Document = &FDocState;
    // The new token starts where the previous one ended.
    FTokenPos = FPos;
    // An empty current line (for example an empty first line right after Reset) moves on at once;
    // with no later line the stream ends.
    if (FString.isEmpty() && !NextLine()) {
        FToken = -1;
        return -1;
    }
    // When the cursor is past the last character, parsing continues on the next non-empty line.
    // NextLine has already set FToken to -1 when none is left.
    if (FPos > FString.size() && !NextLine())
        return -1;
    params.Line = FIndex;
    SetCurrentState(FState);
    TEasySpecialDirective special = 0;
    // ParseString moves FPos past the token and updates FState. The special directive it reports
    // is dropped here.
    FToken = ParseString(FState, FString, FPos, FSaveState, special, params);
    return FToken;
}

int TEasySourceParser::PeekToken(QString &s)
{
    // Saves the cursor fields. FString is not saved; it is reloaded below only when the peek moved
    // to another line.
    FStack.push_back({FState, FToken, FPos, FTokenPos, FIndex});
    const int token = NextToken();
    // Read before the restore, while FTokenPos and FPos still bound the peeked token.
    s = TokenString();
    const TEasyParserSaveState snap = FStack.back();
    FStack.pop_back();
    FState = snap.SaveState;
    FToken = snap.SaveToken;
    FPos = snap.SavePos;
    FTokenPos = snap.SaveTokenPos;
    if (FIndex != snap.SaveIndex) {
        FIndex = snap.SaveIndex;
        // Reloads the saved line when the peek crossed into the next one; an index outside the
        // list gives an empty line.
        FString = (FIndex >= 0 && FIndex < LineCount()) ? FStrings.Get(FIndex) : QString();
    }
    return token;
}

bool TEasySourceParser::EndOfSource()
{
    // The end is reached when the last token was -1 or the line index ran past the list.
    return FToken == -1 || FIndex >= LineCount();
}

QString TEasySourceParser::TokenString() const
{
    // Turns the 1-based positions into mid's 0-based start. With FTokenPos 3 and FPos 7 this is
    // mid(2, 4). qMax makes FPos < FTokenPos give an empty string.
    return FString.mid(FTokenPos - 1, qMax(0, FPos - FTokenPos));
}

// ---------------------------------------------------------------------------

std::function<void(TEasyEditorParser &)> TEasyEditorParser::GlobalSettingsApplier;

TEasyEditorParser::TEasyEditorParser(QObject *AOwner) : TEasySourceParser(AOwner), FStyles(this)
{
    // A new parser starts with only the five special styles (rows 13 to 17 of the default
    // mapping). Token styles come later from RebuildStyles, when rules arrive.
    FStyles.BeginUpdate();
    const auto &table = EasyColorMappingTable(cmDefault);
    for (size_t i = 13; i < 18; ++i) {
        TEasyParserStyle &s = FStyles.Add();
        s.Name = table[i].Name;
        s.SetFontColor(table[i].Color);
        s.SetColor(table[i].BkColor);
        s.SetFontStyle(table[i].Style);
        s.Description = table[i].Desc;
    }
    FStyles.SkipUpdate = true; // no listener yet: nothing to tell
    // The outermost EndUpdate would call Update. With SkipUpdate set it does nothing, and the flag
    // is cleared right after.
    FStyles.EndUpdate();
    FStyles.SkipUpdate = false;
    FDefaultColor = EasyColorMappingDefaultColor(cmDefault);
}

TEasyEditorParser::~TEasyEditorParser() = default;

void TEasyEditorParser::SetColorMapping(TEasyColorMapping Value)
{
    // The same mapping, or a value above cmVisualStudioNET, is ignored.
    if (Value == FColorMapping || Value > cmVisualStudioNET)
        return;
    FColorMapping = Value;
    FDefaultColor = EasyColorMappingDefaultColor(Value);
    // Switching mapping drops any background set through ColorChanged, so the mapping's own
    // default applies again.
    FUseDefaultColor = false;
    ApplyColorMapping();
}

void TEasyEditorParser::ApplyColorMapping()
{
    // The mapping's 18 records are loaded into a collection with no parser, which notifies nobody.
    // Styles of FStyles are matched to them by name; styles without a match keep their values.
    TEasyParserStyles temp;
    temp.LoadStyles(EasyColorMappingTable(FColorMapping));
    FStyles.BeginUpdate();
    for (int i = 0; i < FStyles.Count(); ++i) {
        const int r = temp.IndexOfName(FStyles.GetItem(i).Name);
        if (r >= 0)
            FStyles.GetItem(i).Assign(temp.GetItem(r));
    }
    FStyles.EndUpdate();
}

void TEasyEditorParser::SetUseGlobalSettings(bool Value)
{
    if (Value == FUseGlobalSettings)
        return;
    FUseGlobalSettings = Value;
    // Only switching on calls the applier, and only when one is installed. Switching off leaves
    // the current values in place.
    if (Value && GlobalSettingsApplier)
        GlobalSettingsApplier(*this);
}

void TEasyEditorParser::GetFont(int State, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle) const
{
    // An out-of-range state yields no colour and no font style.
    if (State < 0 || State >= FStyles.Count()) {
        AFontColor = EasyNoColor;
        AFontStyle = 0;
        return;
    }
    AFontColor = FStyles.GetItem(State).FontColor();
    AFontStyle = FStyles.GetItem(State).FontStyle();
}

TEasyColor TEasyEditorParser::GetColor(int State) const
{
    if (State < 0 || State >= FStyles.Count())
        return EasyNoColor;
    return FStyles.GetItem(State).Color();
}

TEasyColor TEasyEditorParser::GetDefaultColor() const
{
    // Token styles come first, so a non-special style 0 exists only once tokens are loaded; its
    // background is then the default. With only special styles present, the colour set by
    // ColorChanged is used, or else the mapping's default.
    if (FStyles.Count() > 0 && !IsSpecialStyleName(FStyles.GetItem(0).Name))
        return FStyles.GetItem(0).Color();
    return FUseDefaultColor ? FDefaultColor : EasyColorMappingDefaultColor(FColorMapping);
}

int TEasyEditorParser::GetStyleCount() const
{
    return FStyles.Count();
}

int TEasyEditorParser::GetStyleByName(const QString &AName) const
{
    return TEasyParser::GetStyleByName(AName);
}

void TEasyEditorParser::ColorChanged(TEasyColor Color)
{
    // The colour is recorded so GetDefaultColor and RebuildStyles reuse it. Only token styles get
    // it as background; special styles keep their own. All of this sends one notification.
    FDefaultColor = Color;
    FUseDefaultColor = true;
    FStyles.BeginUpdate();
    for (int i = 0; i < FStyles.Count(); ++i)
        if (!IsSpecialStyleName(FStyles.GetItem(i).Name))
            FStyles.GetItem(i).SetColor(Color);
    FStyles.EndUpdate();
}

void TEasyEditorParser::SyncEditorColors(TEasySpecialColors &Colors, bool ToStyles)
{
    // The old SkipUpdate value is saved and restored, so copying colours between editor and styles
    // sends no Changed, and a caller that had set the flag keeps it.
    const bool oldSkip = FStyles.SkipUpdate;
    FStyles.SkipUpdate = true;
    // A missing style name is skipped. bg is nullptr for the two styles that carry only a text
    // colour.
    auto pair = [&](const char *name, TEasyColor *fg, TEasyColor *bg) {
        const int i = FStyles.IndexOfName(QLatin1String(name));
        if (i < 0)
            return;
        TEasyParserStyle &s = FStyles.GetItem(i);
        if (ToStyles) {
            s.SetFontColor(*fg);
            if (bg)
                s.SetColor(*bg);
        } else {
            *fg = s.FontColor();
            if (bg)
                *bg = s.Color();
        }
    };
    pair("Active Selection", &Colors.SelColor, &Colors.SelBackColor);
    pair("Inactive Selection", &Colors.InActiveSelColor, &Colors.InActiveSelBackColor);
    pair("Search Match", &Colors.SearchMatchColor, &Colors.SearchMatchBackColor);
    pair("Disabled Color", &Colors.DisabledColor, nullptr);
    pair("ReadOnly Color", &Colors.ReadOnlyColor, nullptr);
    FStyles.SkipUpdate = oldSkip;
}

void TEasyEditorParser::RebuildStyles()
{
    // Copy of the current styles, so colours the user edited can be put back by name after the
    // rebuild.
    TEasyParserStyles snapshot;
    snapshot.Assign(FStyles);
    FStyles.BeginUpdate();
    // Deleting from the end keeps the lower indices valid while every token style is removed; the
    // special styles stay.
    for (int i = FStyles.Count() - 1; i >= 0; --i)
        if (!IsSpecialStyleName(FStyles.GetItem(i).Name))
            FStyles.Delete(i);
    const QStringList &tokens = Tokens();
    // Each token is inserted at 0, in reverse order, so token t ends up at index t ahead of the
    // special styles. Tokens A, B, C are inserted as C, then B, then A, giving A, B, C followed by
    // the specials.
    for (int t = int(tokens.size()) - 1; t >= 0; --t) {
        TEasyParserStyle &s = FStyles.Insert(0);
        s.Name = tokens[t];
        // Values come from the mapping row with the same name. An unknown token only gets the
        // default background and keeps the new style's font colour and style.
        if (const TEasyStyleRecord *r = FindRecord(FColorMapping, tokens[t])) {
            s.SetFontColor(r->Color);
            s.SetColor(r->BkColor);
            s.SetFontStyle(r->Style);
            s.Description = r->Desc;
        } else {
            s.SetColor(FUseDefaultColor ? FDefaultColor : EasyColorMappingDefaultColor(FColorMapping));
        }
        // A style from before the rebuild with the same name replaces everything, its Description
        // included.
        const int old = snapshot.IndexOfName(tokens[t]);
        if (old >= 0)
            s.Assign(snapshot.GetItem(old)); // the user's colours survive a reload
    }
    FStyles.EndUpdate();
}

void TEasyEditorParser::RulesChanged()
{
    // The base class handles the rules first, so Tokens() and Descriptions() reflect them before
    // the styles are rebuilt.
    TEasyParser::RulesChanged();
    RebuildStyles();
    Changed();
    // Styles without a description take their token's from the rules.
    const QStringList &desc = Descriptions();
    // Descriptions are indexed like tokens, and only that many styles are visited. The text after
    // the first '=' is used: "tstring=String literal" gives "String literal", and an entry without
    // '=' gives an empty text.
    for (int i = 0; i < FStyles.Count() && i < desc.size(); ++i) {
        TEasyParserStyle &s = FStyles.GetItem(i);
        if (s.Description.isEmpty()) {
            const qsizetype eq = desc[i].indexOf(u'=');
            s.Description = eq >= 0 ? desc[i].mid(eq + 1) : QString();
        }
    }
}
