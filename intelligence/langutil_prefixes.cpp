/*
 * Adds vendor-prefixed copies of CSS declarations to a style sheet, or to the style blocks of a
 * page, as a rule file directs. LoadRules reads that file into a case-insensitive name map, a
 * delete list, four gradient function families and unit names. For each parsed rule, a TRulePlan
 * walks the declarations and builds a list of insertions, value changes and deletions, kept sorted
 * by 1-based position. Gradient syncing and generation, and then value transformations, refine
 * that list. ApplyEdits writes all the edits into the text in one forward pass, copying the text's
 * own line breaks and indentation.
 */
#include "langutil_prefixes.h"

#include "datafile.h"
#include "langutil_gradients.h"
#include "langutil_markup.h"
#include "langutil_scan.h"
#include "proclib.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

// Name=value pairs in file order, looked up without regard to case.
class TPropertyMap
{
public:
    // A repeated name, in any case, overwrites the value but keeps its first spelling and place in
    // Names.
    void Set(const QString &Name, const QString &Value)
    {
        const QString key = Name.toLower();
        auto it = FIndex.find(key);
        if (it != FIndex.end()) {
            FValues[*it] = Value;
            return;
        }
        FIndex.insert(key, FNames.size());
        FNames.append(Name);
        FValues.append(Value);
    }
    QString Get(const QString &Name) const
    {
        auto it = FIndex.find(Name.toLower());
        return it == FIndex.end() ? QString() : FValues[*it];
    }
    const QStringList &Names() const { return FNames; }
    // The standard name of a declaration name.
    QString StandardName(const QString &Name) const
    {
        // A value starting with '*' marks a standard name, which is its own standard; any other
        // value is the standard name it maps to, so "-moz-transform" yields "transform".
        const QString v = Get(Name);
        return v.startsWith(u'*') ? Name : v;
    }

private:
    QStringList FNames, FValues;
    QHash<QString, qsizetype> FIndex;
};

// Splits each line of a section at its first '=' and trims both sides, so "a = b" gives ("a",
// "b"); lines without '=' are dropped.
QList<QPair<QString, QString>> SectionPairs(const TCustomDataFile &File, const QString &Section)
{
    QStringList lines;
    File.ReadSectionValues(Section, lines);
    QList<QPair<QString, QString>> pairs;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        pairs.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return pairs;
}

struct TRules
{
    TPropertyMap Map;
    QStringList DeleteList; // lower case
    QList<QStringList> Families; // linear, repeating linear, radial, repeating radial
    TGradientUnits Units;
    std::unique_ptr<TMemDataFile> File;
    // Stays true when neither property section gave a pair; PrefixizeCSS then goes on only if a
    // gradient section exists.
    bool Empty = true;
};

void LoadRules(const QString &RuleFile, TRules &R)
{
    // A rule file that fails to load is treated as empty, so PrefixizeCSS returns its input
    // unchanged.
    try {
        R.File = std::make_unique<TMemDataFile>(RuleFile);
    } catch (const EDataFileError &) {
        R.File = std::make_unique<TMemDataFile>(QString());
    }
    const TMemDataFile &f = *R.File;
    // Each line lists the prefixes of a standard name. For "transform=-webkit-|-moz-" the map gets
    // transform → "*|-webkit-|-moz-", -webkit-transform → transform and -moz-transform →
    // transform; the leading "*" marks the standard name and stands for it in the list.
    for (const auto &[key, value] : SectionPairs(f, QStringLiteral("prefixize-properties"))) {
        const QString v = QStringLiteral("*|") + value;
        R.Map.Set(key, v);
        for (const QString &p : SplitByChar(v, u'|')) {
            if (p != QLatin1String("*"))
                R.Map.Set(p + key, key);
        }
        R.Empty = false;
    }
    // Maps an old name to its standard one: the old name is deleted wherever it is declared and
    // points to the standard name, which is marked with "*".
    for (const auto &[key, value] : SectionPairs(f, QStringLiteral("standartize-properties"))) {
        R.Map.Set(value, QStringLiteral("*"));
        R.Map.Set(key, value);
        R.DeleteList.append(key.toLower());
        R.Empty = false;
    }
    static const char *const keys[] = {"linear-gradient", "repeating-linear-gradient", "radial-gradient",
                                       "repeating-radial-gradient"};
    // Families always gets four lists in this order, empty when the gradient section lacks the
    // function; a filled list starts with the standard function name, followed by its trimmed
    // variants.
    for (const char *k : keys) {
        const QString key = QLatin1String(k);
        QStringList family;
        if (f.ValueExists(QStringLiteral("gradient"), key)) {
            const QString v = f.ReadString(QStringLiteral("gradient"), key, QString());
            if (!v.isEmpty()) {
                family.append(key);
                for (const QString &p : SplitByChar(v, u'|')) {
                    if (!p.isEmpty())
                        family.append(p.trimmed());
                }
            }
        }
        R.Families.append(family);
    }
    // Unit names come from the "%units" section; missing entries stay empty.
    R.Units.Angle = f.ReadString(QStringLiteral("%units"), QStringLiteral("<angle>"), QString());
    R.Units.Length = f.ReadString(QStringLiteral("%units"), QStringLiteral("<length>"), QString());
}

bool IsDeletion(const TPropertyInsertPos &E)
{
    return E.Action == TPropertyManipulationAction::pmaDelete;
}

// One rule's planning state.
class TRulePlan
{
public:
    // Rules and Rule are held by reference, so both must outlive the plan.
    TRulePlan(const TRules &Rules, const TStyleSelector &Rule) : R(Rules), Rule(Rule) {}

    void Plan();
    // Kept sorted by Sort after each Append; PrefixizeCSS collects it after Plan.
    QList<TPropertyInsertPos> Edits;

private:
    void AddNewProperty(TPropertyInsertPos &Edit, const QString &Name, const QString &Value, bool Always);
    void Append(const TPropertyInsertPos &Edit);
    void Sort();
    void HandleDeclaration(int Index);
    void SyncLinear(const QStringList &Family);
    void SyncRadial(const QStringList &Family);
    void GenerateLinear();
    void GenerateRadial();
    void ApplyTransformations();

    const TRules &R;
    const TStyleSelector &Rule;
    // Names and values added so far in this rule, so a standard or prefixed declaration is
    // inserted only once.
    QList<QPair<QString, QString>> Added;
    // Gradients parsed from the declarations, later joined by the renamed copies GenerateLinear
    // and GenerateRadial add.
    QList<TGradientFound> Linear;
    QList<TRadGradientFound> Radial;
    // Values that name a property, recorded for "%property" sections; ApplyTransformations
    // rewrites new values from them.
    QList<TPropertyValueTransformation> Transformations;
    QSet<int> Changed; // declarations already given a change
};

void TRulePlan::AddNewProperty(TPropertyInsertPos &Edit, const QString &Name, const QString &Value, bool Always)
{
    // Unless Always is set, a name already added with a non-empty value is not added again; value
    // variants pass Always because one name then takes several values.
    if (!Always) {
        for (const auto &[n, v] : Added) {
            if (n == Name && !v.isEmpty())
                return;
        }
    }
    Added.append({Name, Value});
    Edit.NewProperties.append(Name);
    Edit.NewValues.append(Value);
}

void TRulePlan::Sort()
{
    // By position; at one position deletions last, otherwise in the order made.
    std::stable_sort(Edits.begin(), Edits.end(), [](const TPropertyInsertPos &a, const TPropertyInsertPos &b) {
        if (a.Position != b.Position)
            return a.Position < b.Position;
        // Deletions come after insertions at the same spot, so text added before a declaration is
        // written before that declaration is removed.
        return !IsDeletion(a) && IsDeletion(b);
    });
}

void TRulePlan::Append(const TPropertyInsertPos &Edit)
{
    Edits.append(Edit);
    // Re-sorting on every append keeps Edits ordered for the merge loop below and for ApplyEdits.
    Sort();
}

void TRulePlan::HandleDeclaration(int Index)
{
    const TCSSProperty &d = Rule.Properties[Index];
    const QString n = d.PropertyName.toLower();
    const QString v = d.PropertyValue.trimmed();
    // A name on the delete list loses its whole declaration, from name through value and
    // separator, yet goes on below so its standard name can be added in its place.
    if (R.DeleteList.contains(n)) {
        TPropertyInsertPos del;
        del.Action = TPropertyManipulationAction::pmaDelete;
        del.Position = d.PropertyNameStart;
        del.DeleteLength = d.PropertyValueAndSeparatorEnd - d.PropertyNameStart;
        Append(del);
    }
    if (R.Map.Get(n).isEmpty())
        return;
    TPropertyInsertPos edit;
    edit.MainPropertyColumnSeparator = d.ColumnSeparator;
    const QString s = R.Map.StandardName(n);
    QString w;
    // When the rule already declares the standard name, copies take its value; otherwise the
    // standard declaration is added with this declaration's value.
    if (SelectorHasProperty(Rule, s)) {
        w = GetSelectorPropertyValue(Rule, s);
    } else {
        w = v;
        AddNewProperty(edit, s, w, false);
    }
    const QStringList pieces = SplitByChar(R.Map.Get(s), u'|');
    // Prefixes are taken last to first, and ApplyEdits writes new properties last to first, so for
    // "*|-webkit-|-moz-" the inserted text reads -webkit-, -moz-, then the standard name, ahead of
    // this declaration.
    for (qsizetype k = pieces.size() - 1; k >= 0; --k) {
        const QString &p = pieces[k];
        if (p != QLatin1String("*") && !SelectorHasProperty(Rule, p + s))
            AddNewProperty(edit, p + s, w, false);
    }
    edit.Position = d.PropertyNameStart;
    edit.AddedBeforeProperty = true;
    edit.MainPropertyName = s;
    edit.MainPropertyValue = w;
    // One insertion per standard name: a later declaration of that name moves the earlier edit to
    // its own start. For "-webkit-transform: a; transform: a" a listed -moz- copy lands just
    // before "transform: a"; the second declaration's edit is empty because Added already holds
    // its names.
    bool merged = false;
    for (TPropertyInsertPos &e : Edits) {
        if (!IsDeletion(e) && e.MainPropertyName == s) {
            if (d.PropertyNameStart > e.Position)
                e.Position = d.PropertyNameStart;
            merged = true;
            break;
        }
    }
    if (merged)
        Sort();
    else
        Append(edit);

    // Value rules for this name live in the section "prefixize-values-" plus the lower-case name.
    const QString section = QStringLiteral("prefixize-values-") + n;
    const TMemDataFile &f = *R.File;
    if (!f.SectionExists(section))
        return;
    if (f.ValueExists(section, QStringLiteral("%all"))) {
        const QString all = f.ReadString(section, QStringLiteral("%all"), QString()).trimmed();
        // Every function of every family is tried as a parser; the -webkit-gradient form has its
        // own parser. Families 0 and 1 are linear, 2 and 3 radial.
        if (all == QLatin1String("%gradient")) {
            for (int fam = 0; fam < R.Families.size(); ++fam) {
                for (const QString &fn : R.Families[fam]) {
                    if (fam < 2) {
                        TGradientFound g;
                        const bool ok = fn == QLatin1String("-webkit-gradient") ? ParseWebkitGradient(d, Index, g)
                                                                                 : ParseLinearGradient(fn, d, Index, R.Units, g);
                        if (ok)
                            Linear.append(g);
                    } else {
                        TRadGradientFound g;
                        if (ParseRadialGradient(fn, d, Index, R.Units, g))
                            Radial.append(g);
                    }
                }
            }
        } else if (all == QLatin1String("%property")) {
            // Finds known property names inside the value, each only at its first place and only
            // as a whole name. Trace: "transform 1s" gives at 0, ValuePart " 1s" and
            // PropertyPosInVal 1, so a prefixed name can later be put back at that place.
            const QString lowerV = v.toLower();
            for (const QString &m : R.Map.Names()) {
                const QString mm = m.toLower();
                const qsizetype at = lowerV.indexOf(mm);
                if (at < 0)
                    continue;
                const QChar before = at > 0 ? v[at - 1] : QChar();
                const QChar after = at + mm.size() < v.size() ? v[at + mm.size()] : QChar();
                if (CharSets::CssName.Has(before) || CharSets::CssName.Has(after))
                    continue;
                TPropertyValueTransformation t;
                t.PropertyName = s;
                t.Value = v;
                t.ValuePart = v.left(at) + v.mid(at + mm.size());
                t.PropertyPosInVal = int(at) + 1;
                t.PropertyInValue = R.Map.StandardName(m);
                Transformations.append(t);
            }
        }
        return;
    }
    // Otherwise the lower-cased value itself is the key; its entry lists alternative values
    // separated by '|'.
    const QString key = v.toLower();
    if (!f.ValueExists(section, key))
        return;
    TPropertyInsertPos ve;
    // When the value is already prefixed, the variants go after it, each led by ';' and a line
    // break; otherwise they go before the declaration.
    if (!VendorPrefixOf(v).isEmpty()) {
        ve.Position = d.PropertyValueEnd;
        ve.AddedBeforeProperty = false;
    } else {
        ve.Position = d.PropertyNameStart;
        ve.AddedBeforeProperty = true;
    }
    ve.MainPropertyName = n;
    ve.MainPropertyValue = v;
    ve.MainPropertyColumnSeparator = d.ColumnSeparator;
    for (const QString &a : SplitByChar(f.ReadString(section, key, QString()), u'|')) {
        if (!SelectorHasPropertyValue(Rule, n, a))
            AddNewProperty(ve, n, a, true);
    }
    if (!ve.NewProperties.isEmpty())
        Append(ve);
}

// Brings each prefixed gradient of a family in line with a standard one on the same property. When
// the renamed copy differs, it takes its points, angle, stops and colors from the standard
// gradient and gets its value replaced. Linear[j] is updated in place, so GenerateLinear later
// copies the synced form.
void TRulePlan::SyncLinear(const QStringList &Family)
{
    if (Family.isEmpty())
        return;
    const QString &f = Family[0];
    for (qsizetype i = 0; i < Linear.size(); ++i) {
        if (Linear[i].FunctionName != f)
            continue;
        for (qsizetype j = 0; j < Linear.size(); ++j) {
            TGradientFound &gj = Linear[j];
            if (j == i || gj.FunctionName == f || !Family.contains(gj.FunctionName)
                || gj.PropertyName != Linear[i].PropertyName)
                continue;
            // Only the first change of a declaration is made: a second one
            // could not be applied to the text.
            if (Changed.contains(gj.PropertyIndex))
                continue;
            TGradientFound renamed = gj;
            renamed.FunctionName = f;
            // Comparing under the standard name means only real differences in geometry or colors
            // cause a change.
            if (LinearGradientsEqual(renamed, Linear[i], true))
                continue;
            gj.PointFrom = Linear[i].PointFrom;
            gj.PointTo = Linear[i].PointTo;
            gj.AngleStandard = Linear[i].AngleStandard;
            gj.Percent = Linear[i].Percent;
            gj.Colors = Linear[i].Colors;
            const TCSSProperty &d = Rule.Properties[gj.PropertyIndex];
            TPropertyInsertPos change;
            change.Action = TPropertyManipulationAction::pmaChange;
            // The change replaces the value only, from its start to its end.
            change.Position = d.PropertyValueStart;
            change.DeleteLength = d.PropertyValueEnd - d.PropertyValueStart;
            change.ChangeToValue = BuildLinearGradientText(gj);
            Changed.insert(gj.PropertyIndex);
            Append(change);
        }
    }
}

// Does for the radial families what SyncLinear does for the linear ones, taking position, angle,
// shape, size, stops and colors from the standard gradient.
void TRulePlan::SyncRadial(const QStringList &Family)
{
    if (Family.isEmpty())
        return;
    const QString &f = Family[0];
    for (qsizetype i = 0; i < Radial.size(); ++i) {
        if (Radial[i].FunctionName != f)
            continue;
        for (qsizetype j = 0; j < Radial.size(); ++j) {
            TRadGradientFound &gj = Radial[j];
            if (j == i || gj.FunctionName == f || !Family.contains(gj.FunctionName)
                || gj.PropertyName != Radial[i].PropertyName)
                continue;
            // Only the first change of a declaration is made: a second one
            // could not be applied to the text.
            if (Changed.contains(gj.PropertyIndex))
                continue;
            TRadGradientFound renamed = gj;
            renamed.FunctionName = f;
            if (RadialGradientsEqual(renamed, Radial[i], true))
                continue;
            gj.GradPos = Radial[i].GradPos;
            gj.GradAngle = Radial[i].GradAngle;
            gj.GradShape = Radial[i].GradShape;
            gj.GradSize = Radial[i].GradSize;
            gj.Percent = Radial[i].Percent;
            gj.Colors = Radial[i].Colors;
            const TCSSProperty &d = Rule.Properties[gj.PropertyIndex];
            TPropertyInsertPos change;
            change.Action = TPropertyManipulationAction::pmaChange;
            change.Position = d.PropertyValueStart;
            change.DeleteLength = d.PropertyValueEnd - d.PropertyValueStart;
            change.ChangeToValue = BuildRadialGradientText(gj);
            Changed.insert(gj.PropertyIndex);
            Append(change);
        }
    }
}

// For each gradient parsed from the rule, adds declarations for the family functions the rule
// lacks, placed at the latest existing equal gradient. Only the originally found entries act as
// sources; appended copies count as existing, so a later source adds nothing already planned.
// Trace: with "-webkit-linear-gradient(x)" then "linear-gradient(x)", the first source finds its
// standard copy equal to the second declaration, so missing variants go at that later place.
void TRulePlan::GenerateLinear()
{
    const qsizetype found = Linear.size();
    for (qsizetype gi = 0; gi < found; ++gi) {
        const TGradientFound g = Linear[gi];
        TPropertyInsertPos edit;
        edit.Position = g.Position;
        edit.AddedBeforeProperty = g.AddedBeforeProperty;
        edit.MainPropertyName = g.PropertyName;
        edit.MainPropertyColumnSeparator = Rule.Properties[g.PropertyIndex].ColumnSeparator;
        for (int fam = 0; fam < 2; ++fam) {
            const QStringList &family = R.Families[fam];
            if (!family.contains(g.FunctionName))
                continue;
            for (const QString &h : family) {
                TGradientFound copy = g;
                copy.FunctionName = h;
                bool equal = false;
                for (const TGradientFound &e : Linear) {
                    if (!LinearGradientsEqual(e, copy, false))
                        continue;
                    equal = true;
                    if (e.Position > edit.Position) {
                        edit.Position = e.Position;
                        edit.AddedBeforeProperty = e.AddedBeforeProperty;
                    }
                }
                // A copy is added only when no gradient equals it and CanBuildLinearGradient
                // accepts it; it is appended to Linear either way.
                if (!equal && CanBuildLinearGradient(copy))
                    AddNewProperty(edit, g.PropertyName, BuildLinearGradientText(copy), true);
                Linear.append(copy);
            }
        }
        if (!edit.NewProperties.isEmpty())
            Append(edit);
    }
}

// Works like GenerateLinear for the radial families, but without a build check.
void TRulePlan::GenerateRadial()
{
    const qsizetype found = Radial.size();
    for (qsizetype gi = 0; gi < found; ++gi) {
        const TRadGradientFound g = Radial[gi];
        TPropertyInsertPos edit;
        edit.Position = g.Position;
        edit.AddedBeforeProperty = g.AddedBeforeProperty;
        edit.MainPropertyName = g.PropertyName;
        edit.MainPropertyColumnSeparator = Rule.Properties[g.PropertyIndex].ColumnSeparator;
        for (int fam = 2; fam < 4; ++fam) {
            const QStringList &family = R.Families[fam];
            if (!family.contains(g.FunctionName))
                continue;
            for (const QString &h : family) {
                TRadGradientFound copy = g;
                copy.FunctionName = h;
                bool equal = false;
                for (const TRadGradientFound &e : Radial) {
                    if (!RadialGradientsEqual(e, copy, false))
                        continue;
                    equal = true;
                    if (e.Position > edit.Position) {
                        edit.Position = e.Position;
                        edit.AddedBeforeProperty = e.AddedBeforeProperty;
                    }
                }
                if (!equal)
                    AddNewProperty(edit, g.PropertyName, BuildRadialGradientText(copy), true);
                Radial.append(copy);
            }
        }
        if (!edit.NewProperties.isEmpty())
            Append(edit);
    }
}

// Rewrites the value of each new property whose edit matches a recorded transformation by name and
// value: the inner property name gets the new property's prefix as VendorPrefixOf finds it. A
// later matching transformation replaces an earlier one's result.
void TRulePlan::ApplyTransformations()
{
    for (qsizetype e = Edits.size() - 1; e >= 0; --e) {
        TPropertyInsertPos &edit = Edits[e];
        for (qsizetype r = 0; r < edit.NewProperties.size(); ++r) {
            for (const TPropertyValueTransformation &t : Transformations) {
                if (t.PropertyName != edit.MainPropertyName || t.Value != edit.MainPropertyValue)
                    continue;
                QString value = t.ValuePart;
                value.insert(t.PropertyPosInVal - 1, VendorPrefixOf(edit.NewProperties[r]) + t.PropertyInValue);
                edit.NewValues[r] = value;
            }
        }
    }
}

void TRulePlan::Plan()
{
    // Order matters: gradients are synced before copies are generated so the copies carry synced
    // values, and transformations run last because they rewrite values of edits already made.
    for (int i = 0; i < Rule.Properties.size(); ++i)
        HandleDeclaration(i);
    if (R.Families.size() == 4) {
        SyncLinear(R.Families[0]);
        SyncLinear(R.Families[1]);
        SyncRadial(R.Families[2]);
        SyncRadial(R.Families[3]);
        GenerateLinear();
        GenerateRadial();
    }
    ApplyTransformations();
}

QString FirstLineBreak(const QString &Text)
{
    // Inserted lines reuse the text's first line break, "\r\n", "\r" or "\n", or "\n" when the
    // text has none.
    const qsizetype i = Text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (i < 0)
        return QStringLiteral("\n");
    if (Text[i] == u'\r')
        return i + 1 < Text.size() && Text[i + 1] == u'\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
    return QStringLiteral("\n");
}

bool IsLineBlank(QStringView S)
{
    // True for text of only spaces and tabs, and for empty text.
    for (QChar c : S) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

// Applies edits (sorted by position) to Text in one pass. An edit that
// falls inside text an earlier one removed, and a second change at one
// place, are dropped.
QString ApplyEdits(const QString &Text, const QList<TPropertyInsertPos> &Edits)
{
    const QString br = FirstLineBreak(Text);
    const int len = int(Text.size());
    QString out;
    out.reserve(Text.size() + Edits.size() * 64);
    // cur is the 1-based position of the next unread character; lastChange and lastPosition start
    // at 0, a position no edit has.
    int cur = 1;
    int lastChange = 0;
    int lastPosition = 0;
    qsizetype outAtPosition = 0; // the output's size when it reached the current position
    for (const TPropertyInsertPos &e : Edits) {
        // Edits before cur lie in text already replaced or deleted; those past the end are
        // ignored.
        if (e.Position < cur || e.Position > len + 1)
            continue;
        out += QStringView(Text).mid(cur - 1, e.Position - cur);
        cur = e.Position;
        // outAtPosition marks where output for this position began, so a deletion can tell lines
        // made by edits at its own position from older ones.
        if (e.Position != lastPosition) {
            lastPosition = e.Position;
            outAtPosition = out.size();
        }
        switch (e.Action) {
        case TPropertyManipulationAction::pmaAdd: {
            if (e.NewProperties.isEmpty())
                break;
            const QString indent = LineIndentAt(Text, e.Position);
            for (qsizetype k = e.NewProperties.size() - 1; k >= 0; --k) {
                // Before a declaration each addition ends with ';', a break and the line's indent,
                // so the original follows on its own line; after a value each starts with ';' and
                // a break, and the original ';' closes the last one.
                const QString t = e.NewProperties[k] + e.MainPropertyColumnSeparator + e.NewValues[k];
                if (e.AddedBeforeProperty)
                    out += t + u';' + br + indent;
                else
                    out += u';' + br + indent + t;
            }
            break;
        }
        case TPropertyManipulationAction::pmaChange:
            // A second change at one place is dropped, matching the one change per declaration the
            // sync steps plan.
            if (e.Position == lastChange)
                break;
            lastChange = e.Position;
            out += e.ChangeToValue;
            cur = std::min(cur + e.DeleteLength, len + 1);
            break;
        case TPropertyManipulationAction::pmaDelete: {
            // Skips the deleted span, clamped to the end of the text.
            cur = std::min(cur + std::max(e.DeleteLength, 0), len + 1);
            // A line left blank goes with its break.
            const qsizetype lineStart = std::max(out.lastIndexOf(u'\n'), out.lastIndexOf(u'\r')) + 1;
            int restEnd = cur;
            // restEnd stops at the line break after the deleted text, or one past the end when
            // there is none.
            while (restEnd <= len && Text[restEnd - 1] != u'\n' && Text[restEnd - 1] != u'\r')
                ++restEnd;
            if (!IsLineBlank(QStringView(out).mid(lineStart)))
                break;
            if (IsLineBlank(QStringView(Text).mid(cur - 1, restEnd - cur)) && restEnd <= len) {
                out.truncate(lineStart);
                // Resumes after the break, two characters for "\r\n".
                cur = restEnd + ((Text[restEnd - 1] == u'\r' && restEnd < len && Text[restEnd] == u'\n') ? 2 : 1);
            } else if (lineStart > outAtPosition && lineStart >= br.size()
                       && QStringView(out).mid(lineStart - br.size(), br.size()) == br) {
                // Declarations put in front of the deleted one on its line
                // («a: 1; }»): the rest of the line follows them again.
                out.truncate(lineStart - br.size());
            }
            break;
        }
        }
    }
    // Copies the text after the last edit.
    if (cur <= len)
        out += QStringView(Text).mid(cur - 1);
    return out;
}

} // namespace

QString LineIndentAt(const QString &Text, int Position)
{
    // Returns the blanks that follow the line break before Position; with no break before it the
    // result is empty, so the first line gets no indent.
    int p = Position;
    static const TCharSet breaks("\r\n");
    ScanUntilCharInSetBack(Text, breaks, p);
    if (p < 1)
        return QString();
    ++p;
    static const TCharSet blanks("\t\n\r ");
    return ScanCharsInSet(Text, blanks, p);
}

QString GetSelectorPropertyValue(const TStyleSelector &Rule, const QString &Name)
{
    // Names are compared without case; the first match wins, its value trimmed, and the result is
    // empty when there is none.
    for (const TCSSProperty &p : Rule.Properties) {
        if (p.PropertyName.compare(Name, Qt::CaseInsensitive) == 0)
            return p.PropertyValue.trimmed();
    }
    return QString();
}

bool SelectorHasProperty(const TStyleSelector &Rule, const QString &Name)
{
    for (const TCSSProperty &p : Rule.Properties) {
        if (p.PropertyName.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool SelectorHasPropertyValue(const TStyleSelector &Rule, const QString &Name, const QString &Value)
{
    // Name and value both compare without case; the stored value is compared untrimmed.
    const QString n = Name.toLower(), v = Value.toLower();
    for (const TCSSProperty &p : Rule.Properties) {
        if (p.PropertyName.toLower() == n && p.PropertyValue.toLower() == v)
            return true;
    }
    return false;
}

QString PrefixizeCSS(const QString &Text, const QString &RuleFile, const QString &ColorListFile)
{
    Q_UNUSED(ColorListFile);
    TRules rules;
    LoadRules(RuleFile, rules);
    // The input comes back as it is when the rule file gives no property rules and no gradient
    // section.
    if (rules.Empty && !rules.File->SectionExists(QStringLiteral("gradient")))
        return Text;
    TStyleSelectors selectors;
    ParseStyleSelectors(Text, false, selectors);
    QList<TPropertyInsertPos> all;
    for (const TStyleSelector &rule : selectors) {
        if (rule.Properties.isEmpty())
            continue;
        TRulePlan plan(rules, rule);
        plan.Plan();
        // ApplyEdits needs all edits in position order; each plan's list is sorted, and the lists
        // are joined in the order ParseStyleSelectors returns the rules.
        all += plan.Edits;
    }
    if (all.isEmpty())
        return Text;
    return ApplyEdits(Text, all);
}

QString PrefixizeHtmlStyles(const QString &Html, const QString &RuleFile, const QString &ColorListFile)
{
    struct TReplacement
    {
        int Position;
        int Length;
        QString Text;
    };
    QList<TReplacement> kept;
    int p = 1;
    TMarkupBlock block;
    // Each style block's contents go through PrefixizeCSS; changed ones are recorded with their
    // 1-based start and their old length.
    while (GetNextMarkupBlock(Html, p, QStringLiteral("style"), block)) {
        const QString rewritten = PrefixizeCSS(block.Contents, RuleFile, ColorListFile);
        if (rewritten != block.Contents)
            kept.append({block.Position, int(block.Contents.size()), rewritten});
        // Advances past the block's end, or at least one character, so no block is found twice.
        p = std::max(block.TagEnd, p + 1);
    }
    if (kept.isEmpty())
        return Html;
    QString out = Html;
    // Replacing from last to first keeps the positions of earlier blocks valid while lengths
    // change.
    for (qsizetype i = kept.size() - 1; i >= 0; --i)
        out.replace(kept[i].Position - 1, kept[i].Length, kept[i].Text);
    return out;
}
