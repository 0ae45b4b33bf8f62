// Token styles of an editor parser, the six built-in colour mappings, the
// token stream over a list of lines (TEasySourceParser) and the parser the
// application keeps per language (TEasyEditorParser).
//
// Style i belongs to token i; the five special styles ("Active Selection",
// "Inactive Selection", "Search Match", "Disabled Color", "ReadOnly Color")
// follow the token styles.
#pragma once

#include "easyparser.h"

#include <QString>

#include <memory>
#include <vector>

enum TEasyColorMapping : uint8_t {
    cmDefault = 0,
    cmClassic = 1,
    cmOcean = 2,
    cmTwilight = 3,
    cmVisualStudio = 4,
    cmVisualStudioNET = 5,
};

struct TEasyStyleRecord
{
    QString Name;
    TEasyColor Color = EasyNoColor;   // text colour
    TEasyColor BkColor = EasyNoColor; // background
    TEasyFontStyles Style = 0;
    QString Desc;
};

// The 18 records of a colour mapping, in table order.
const std::vector<TEasyStyleRecord> &EasyColorMappingTable(TEasyColorMapping Mapping);
// The background of the mapping's "tnone" row.
TEasyColor EasyColorMappingDefaultColor(TEasyColorMapping Mapping);
// Whether Name is one of the five special style names (any case).
bool IsSpecialStyleName(const QString &Name);

class TEasyParserStyles;
class TEasyEditorParser;

class TEasyParserStyle
{
public:
    TEasyColor FontColor() const { return FFontColor; }
    void SetFontColor(TEasyColor Value);
    TEasyFontStyles FontStyle() const { return FFontStyle; }
    void SetFontStyle(TEasyFontStyles Value);
    TEasyColor Color() const { return FColor; }
    void SetColor(TEasyColor Value);
    QString Name;
    QString Description;
    // Name, or the item's default name when Name is empty.
    QString DisplayName() const;
    // Copies the colours (through the setters), the name and the description.
    void Assign(const TEasyParserStyle &Source);

private:
    friend class TEasyParserStyles;
    explicit TEasyParserStyle(TEasyParserStyles *Collection) : FCollection(Collection) {}
    void StyleChanged();

    TEasyParserStyles *FCollection;
    TEasyColor FFontColor = EasySysColorWindowText;
    TEasyFontStyles FFontStyle = 0;
    TEasyColor FColor = EasySysColorWindow;
};

class TEasyParserStyles
{
public:
    explicit TEasyParserStyles(TEasyEditorParser *Parser = nullptr) : FParser(Parser) {}
    TEasyParserStyles(const TEasyParserStyles &) = delete;
    TEasyParserStyles &operator=(const TEasyParserStyles &) = delete;

    int Count() const { return int(FItems.size()); }
    TEasyParserStyle &GetItem(int Index) { return *FItems.at(size_t(Index)); }
    const TEasyParserStyle &GetItem(int Index) const { return *FItems.at(size_t(Index)); }
    void SetItem(int Index, const TEasyParserStyle &Value) { GetItem(Index).Assign(Value); }
    TEasyParserStyle &Add();
    TEasyParserStyle &Insert(int Index);
    void Delete(int Index);
    void Clear();
    // Index of the first style named s (any case), -1 when none.
    int IndexOfName(const QString &s) const;
    // Inside an update: clears and adds one style per record.
    void LoadStyles(const std::vector<TEasyStyleRecord> &StylesArray);
    void Assign(const TEasyParserStyles &Source);

    // The end of the outermost update tells the parser (Changed).
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool InUpdate() const { return FUpdateCount > 0; }
    // While set, style changes do not tell the parser.
    bool SkipUpdate = false;
    TEasyEditorParser *Parser() const { return FParser; }

private:
    friend class TEasyParserStyle;
    void Update();

    TEasyEditorParser *FParser;
    std::vector<std::unique_ptr<TEasyParserStyle>> FItems;
    int FUpdateCount = 0;
};

// Token stream over Strings: Reset, then NextToken until EndOfSource. The
// cursor lives in the parser object, so one walker uses it at a time.
class TEasySourceParser : public TEasyParser
{
public:
    explicit TEasySourceParser(QObject *AOwner = nullptr);
    ~TEasySourceParser() override;

    int Token() const { return FToken; }
    int LineIndex() const { return FIndex; }

    void Reset() override;
    virtual bool NextLine();
    int NextToken() override;
    int PeekToken(QString &s) override;
    bool EndOfSource() override;
    QString TokenString() const override;
    int GetLineIndex() const override { return FIndex; }

protected:
    struct TEasyParserSaveState
    {
        int SaveState, SaveToken, SavePos, SaveTokenPos, SaveIndex;
    };
    int LineCount() const { return FStrings ? FStrings.Count() : 0; }

    int FToken = 0;
    int FPos = 1;
    int FTokenPos = 1;
    int FState = 0;
    int FSaveState = 0;
    QString FString;
    int FIndex = 0;
    std::vector<TEasyParserSaveState> FStack;
    TEasyParserDocState FDocState; // heredoc end rules met by this stream
};

class TEasyEditorParser : public TEasySourceParser
{
public:
    explicit TEasyEditorParser(QObject *AOwner = nullptr);
    ~TEasyEditorParser() override;

    TEasyParserStyles &Styles() { return FStyles; }
    const TEasyParserStyles &Styles() const { return FStyles; }
    void SetStyles(const TEasyParserStyles &Value) { FStyles.Assign(Value); }

    TEasyColorMapping ColorMapping() const { return FColorMapping; }
    void SetColorMapping(TEasyColorMapping Value);
    virtual void ApplyColorMapping();

    bool UseGlobalSettings() const { return FUseGlobalSettings; }
    void SetUseGlobalSettings(bool Value);
    // Installed by the global editor settings: applies its stored values to a
    // parser whose UseGlobalSettings is switched on.
    static std::function<void(TEasyEditorParser &)> GlobalSettingsApplier;

    void GetFont(int State, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle) const override;
    TEasyColor GetColor(int State) const override;
    TEasyColor GetDefaultColor() const override;
    int GetStyleCount() const override;
    int GetStyleByName(const QString &AName) const override;
    void ColorChanged(TEasyColor Color) override;
    void SyncEditorColors(TEasySpecialColors &Colors, bool ToStyles) override;

protected:
    void RulesChanged() override;

private:
    void RebuildStyles();

    TEasyParserStyles FStyles;
    TEasyColorMapping FColorMapping = cmDefault;
    bool FUseGlobalSettings = false;
    TEasyColor FDefaultColor = EasySysColorWindow;
    bool FUseDefaultColor = false;
};
