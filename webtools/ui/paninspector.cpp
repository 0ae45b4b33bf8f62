/*
 * Builds the inspector panel, which shows rows of captions and values as a two-column tree and
 * writes edited values back. TpnInspector owns a TInspector core and configures it with
 * TEnvironment callbacks that read settings and act on the active editor, for example setting a
 * tag attribute or a CSS property. It answers the core's TView callbacks by resetting, repainting
 * and focusing rows through TInspectorModel, which maps core row numbers to tree indexes.
 * TInspectorDelegate creates the value editors, and their commits go through the model's setData
 * to the core's PostValue. Buttons, list choices and dialogs post their results through
 * ForcePostEditor.
 */
#include "paninspector.h"

#include "appfolders.h"
#include "openfiledialog.h"
#include "programfolder.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_markup.h"
#include "cmd_preview.h"
#include "codetext.h"
#include "colors.h"
#include "constants.h"
#include "cssboxdialog.h"
#include "cssvaluedialogs_ui.h"
#include "dataactions.h"
#include "datamain.h"
#include "easyedit.h"
#include "editprocs_css.h"
#include "editprocs_html.h"
#include "langutil_cssitems.h"
#include "langutil_declarations.h"
#include "langutil_markup.h"
#include "langutil_pagestyles.h"
#include "mainform.h"
#include "proclib.h"
#include "qf_documents.h"
#include "qf_editor.h"
#include "datamainui.h"
#include "selectfont_ui.h"
#include "colorpicker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Splits the TColor into its RGB components and builds an opaque QColor from them.
QColor ToQColor(TColor Color)
{
    int r = 0, g = 0, b = 0;
    SplitColorRGB(Color, r, g, b);
    return QColor(r, g, b);
}

// The grid: an editor it closes stops committing at once (its line loses
// the focus while it closes).
class TInspectorTree : public QTreeView
{
public:
    TInspectorTree(QWidget *Parent, std::function<void(QWidget *)> Closing)
        : QTreeView(Parent), FClosing(std::move(Closing))
    {
    }

protected:
    // The callback runs before the base call, while the editor still exists, so the panel can
    // disconnect it first.
    void closeEditor(QWidget *Editor, QAbstractItemDelegate::EndEditHint Hint) override
    {
        if (FClosing)
            FClosing(Editor);
        QTreeView::closeEditor(Editor, Hint);
    }

private:
    std::function<void(QWidget *)> FClosing;
};

// Every editor kind except Text and CheckBox gets a side button.
bool ButtonEditor(TInspectorEditor Kind)
{
    return Kind != TInspectorEditor::Text && Kind != TInspectorEditor::CheckBox;
}

} // namespace

// ---------------------------------------------------------------------------
// Images of our own

QIcon InspectorRowImage(int Kind)
{
    // Value kinds of the markup definitions: 0 a value list, 1 a switch,
    // 2 an event, 3 a colour, 4 an address, 5 an image, 7 a font.
    static const struct
    {
        int Kind;
        QRgb Color;
        char Letter;
    } kinds[] = {{0, 0xff5b7fa6, 'v'}, {1, 0xff4f9a52, 'b'}, {2, 0xffb8792a, 'e'}, {3, 0xffc04a6a, 'c'},
                 {4, 0xff3f84c4, 'u'}, {5, 0xff7d5bb0, 'i'}, {7, 0xff6f6f6f, 'f'}};
    // Finds the table entry whose Kind matches and paints a 16-pixel rounded square with its
    // letter in white. A kind missing from the table, such as 6, gives a null icon.
    for (const auto &k : kinds) {
        if (k.Kind != Kind)
            continue;
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor::fromRgba(k.Color));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, QString(QLatin1Char(k.Letter)));
        return QIcon(pm);
    }
    return QIcon();
}

// Draws a round badge 10 × Scale pixels wide, for example 10 at Scale 1 or 15 at 1.5. State,
// clamped to 0..2, picks the fill. The mark is two crossing diagonals for 0, a horizontal bar for
// 1 and a two-segment check stroke for anything else.
QPixmap CompatibilityIcon(int State, qreal Scale)
{
    const int size = qRound(10 * Scale);
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, size - 1, size - 1);
    const QColor colors[] = {QColor(0xd0, 0x3b, 0x3b), QColor(0xe0, 0x9a, 0x1f), QColor(0x3c, 0xa0, 0x46)};
    p.setPen(Qt::NoPen);
    p.setBrush(colors[std::clamp(State, 0, 2)]);
    p.drawEllipse(r);
    // The stroke is never thinner than 1.2 pixels, so the mark stays visible at small scales.
    QPen pen(Qt::white, std::max<qreal>(1.2, 1.4 * Scale));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal s = size;
    if (State == 0) {
        p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
        p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
    } else if (State == 1) {
        p.drawLine(QPointF(s * 0.28, s * 0.5), QPointF(s * 0.72, s * 0.5));
    } else {
        QPainterPath path;
        path.moveTo(s * 0.27, s * 0.52);
        path.lineTo(s * 0.44, s * 0.7);
        path.lineTo(s * 0.74, s * 0.32);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    return pm;
}

// ---------------------------------------------------------------------------
// TInspectorModel

TInspectorModel::TInspectorModel(TInspector &Inspector, QObject *Parent) : QAbstractItemModel(Parent), FInspector(Inspector)
{
}

// Turns a core row number into a tree index. The Qt row is the row's position among its parent's
// Children, or among TopRows when Parent is below 0. The internal id carries the core row number.
// A row out of range, or missing from its siblings, gives an invalid index. The sibling search is
// linear.
QModelIndex TInspectorModel::IndexOfRow(int Row, int Column) const
{
    const auto &rows = FInspector.Rows();
    if (Row < 0 || Row >= int(rows.size()))
        return {};
    const int parent = rows[Row].Parent;
    const std::vector<int> &siblings = parent < 0 ? FInspector.TopRows() : rows[parent].Children;
    const auto it = std::find(siblings.begin(), siblings.end(), Row);
    if (it == siblings.end())
        return {};
    return createIndex(int(it - siblings.begin()), Column, quintptr(Row));
}

// Gives -1 for the invisible root; otherwise the core row number stored by createIndex.
int TInspectorModel::RowOf(const QModelIndex &Index) const
{
    return Index.isValid() ? int(Index.internalId()) : -1;
}

// Asks the view to repaint the row's value cell; a row that is not in the tree is ignored.
void TInspectorModel::Changed(int Row)
{
    const QModelIndex i = IndexOfRow(Row, 1);
    if (i.isValid())
        emit dataChanged(i, i);
}

// Row indexes the parent's Children (TopRows at the root). The index carries that child's core row
// number as its id, which RowOf reads back.
QModelIndex TInspectorModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    if (Column < 0 || Column > 1 || Row < 0)
        return {};
    const std::vector<int> &list =
        Parent.isValid() ? FInspector.Rows()[RowOf(Parent)].Children : FInspector.TopRows();
    if (Row >= int(list.size()))
        return {};
    return createIndex(Row, Column, quintptr(list[Row]));
}

QModelIndex TInspectorModel::parent(const QModelIndex &Index) const
{
    const int row = RowOf(Index);
    if (row < 0 || row >= int(FInspector.Rows().size()))
        return {};
    // The parent's index is found through its own parent's child list; a top-level row has Parent
    // -1, which gives the invalid root index.
    return IndexOfRow(FInspector.Rows()[row].Parent, 0);
}

int TInspectorModel::rowCount(const QModelIndex &Parent) const
{
    if (!Parent.isValid())
        return int(FInspector.TopRows().size());
    // Only column-0 indexes have children, so the value cell never shows an expander.
    if (Parent.column() != 0)
        return 0;
    return int(FInspector.Rows()[RowOf(Parent)].Children.size());
}

int TInspectorModel::columnCount(const QModelIndex &) const { return 2; }

QVariant TInspectorModel::data(const QModelIndex &Index, int Role) const
{
    const int r = RowOf(Index);
    if (r < 0 || r >= int(FInspector.Rows().size()))
        return {};
    const TInspectorRow &row = FInspector.Rows()[r];
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (Index.column() == 0)
            return row.Caption;
        // Category rows show only their caption, and their value cell stays blank.
        return row.Category ? QVariant() : QVariant(row.Value);
    case Qt::DecorationRole:
        // The row image shows in column 0 only when ImageIndex is 0 or more.
        if (Index.column() == 0 && row.ImageIndex >= 0)
            return InspectorRowImage(row.ImageIndex);
        return {};
    case Qt::FontRole:
        if (row.Category) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        // Vendor rows show their caption in grey, and read-only rows show their value in grey.
        if (Index.column() == 0 && row.Vendor)
            return QColor(Qt::gray);
        if (Index.column() == 1 && row.ReadOnly)
            return QColor(Qt::gray);
        return {};
    // The custom roles give the delegate and panel the core row number, hint, editor kind and
    // flags without reaching into the core.
    case RowRole:
        return r;
    case HintRole:
        return row.Hint;
    case EditorRole:
        return int(row.Editor);
    case CategoryRole:
        return row.Category;
    case VendorRole:
        return row.Vendor;
    case ColorRole:
        return row.Color;
    default:
        return {};
    }
}

// Accepts only edits of the value column on an editable row. The stored value is not changed here:
// EditValueChanged hands the text to the panel, which posts it to the core.
bool TInspectorModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    const int r = RowOf(Index);
    if (Role != Qt::EditRole || Index.column() != 1 || !FInspector.Editable(r))
        return false;
    const QString text = Value.toString();
    // Committing an unchanged text returns false and posts nothing, so repeated commits from
    // Return and then focus loss post once.
    if (text == FInspector.Rows()[r].Value)
        return false;
    if (EditValueChanged)
        EditValueChanged(r, text);
    return true;
}

Qt::ItemFlags TInspectorModel::flags(const QModelIndex &Index) const
{
    const int r = RowOf(Index);
    if (r < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Both cells are selectable, but only the value cell of an editable row can open an editor.
    if (Index.column() == 1 && FInspector.Editable(r))
        f |= Qt::ItemIsEditable;
    return f;
}

// ---------------------------------------------------------------------------
// TInspectorEdit

TInspectorEdit::TInspectorEdit(TInspectorEditor Kind, QWidget *Parent) : QWidget(Parent), FKind(Kind)
{
    // A frameless line fills the cell. Kinds that need a button get a fixed 18-pixel one at the
    // right: List gets its own glyph and the other kinds get "...".
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FLine = new QLineEdit(this);
    FLine->setFrame(false);
    layout->addWidget(FLine, 1);
    if (ButtonEditor(Kind)) {
        FButton = new QToolButton(this);
        FButton->setObjectName(QStringLiteral("InspectorEditButton"));
        FButton->setText(Kind == TInspectorEditor::List ? QStringLiteral("\u25BE") : QStringLiteral("..."));
        // The button takes no focus, so a click leaves the focus in the line and the editor stays
        // open.
        FButton->setFocusPolicy(Qt::NoFocus);
        FButton->setAutoRaise(true);
        FButton->setFixedWidth(18);
        layout->addWidget(FButton);
        connect(FButton, &QToolButton::clicked, this, &TInspectorEdit::ButtonClicked);
    }
    // The focus proxy sends the view's focus into the line when the editor opens, and the filled
    // background hides the cell text beneath.
    setFocusProxy(FLine);
    setAutoFillBackground(true);
}

// ---------------------------------------------------------------------------
// TInspectorDelegate

TInspectorDelegate::TInspectorDelegate(TpnInspector *Panel) : QStyledItemDelegate(Panel), FPanel(Panel) {}

// Reads the core row and editor kind through the custom roles. Check-box rows get a QCheckBox and
// every other row a TInspectorEdit. The panel is told of each new editor so it can track it and
// connect its signals.
QWidget *TInspectorDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &,
                                          const QModelIndex &Index) const
{
    const int row = Index.data(TInspectorModel::RowRole).toInt();
    const auto kind = TInspectorEditor(Index.data(TInspectorModel::EditorRole).toInt());
    if (kind == TInspectorEditor::CheckBox) {
        auto *box = new QCheckBox(Parent);
        box->setAutoFillBackground(true);
        FPanel->CheckBoxCreated(box, row);
        return box;
    }
    auto *edit = new TInspectorEdit(kind, Parent);
    FPanel->EditorCreated(edit, row);
    return edit;
}

void TInspectorDelegate::destroyEditor(QWidget *Editor, const QModelIndex &Index) const
{
    // The panel drops its connections and its pointer before the widget is destroyed.
    FPanel->EditorClosing(Editor);
    QStyledItemDelegate::destroyEditor(Editor, Index);
}

void TInspectorDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const
{
    const QString value = Index.data(Qt::EditRole).toString();
    if (auto *box = qobject_cast<QCheckBox *>(Editor)) {
        // The box is ticked when the value is non-empty. Blocking signals keeps this from firing
        // toggled and starting the commit timer.
        const QSignalBlocker block(box);
        box->setChecked(!value.isEmpty());
    } else if (auto *edit = qobject_cast<TInspectorEdit *>(Editor)) {
        // The line is rewritten only when its text differs, so a refresh during typing keeps the
        // cursor; a new text shows its start.
        if (edit->Line()->text() != value) {
            edit->Line()->setText(value);
            edit->Line()->setCursorPosition(0);
        }
    }
}

void TInspectorDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const
{
    if (auto *box = qobject_cast<QCheckBox *>(Editor)) {
        // A ticked box writes the row's caption as the value and an unticked one an empty text,
        // which matches the non-empty test in setEditorData.
        const QString caption = Index.sibling(Index.row(), 0).data(Qt::DisplayRole).toString();
        Model->setData(Index, box->isChecked() ? caption : QString(), Qt::EditRole);
    } else if (auto *edit = qobject_cast<TInspectorEdit *>(Editor))
        Model->setData(Index, edit->Line()->text(), Qt::EditRole);
}

void TInspectorDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    // A colour row is drawn by hand when its written value, after named-colour lookup, is a hex
    // colour; every other cell uses the default painting.
    if (Index.column() == 1 && Index.data(TInspectorModel::ColorRole).toBool()) {
        const QString written = Index.data(Qt::DisplayRole).toString();
        const QString value = LookupNamedColor(written.trimmed());
        if (IsHexColor(value)) {
            const QRect r = Option.rect;
            const int h = r.height();
            Painter->save();
            Painter->fillRect(r, (Option.state & QStyle::State_Selected) ? Option.palette.highlight()
                                                                         : Option.palette.base());
            // The swatch is square and inset 2 pixels. With an 18-pixel row it spans left+2 to
            // left+16, and the written text (not the hex) starts at left+20.
            const QRect swatch(QPoint(r.left() + 2, r.top() + 2), QPoint(r.left() + h - 2, r.bottom() - 2));
            Painter->setPen(Option.palette.color(QPalette::Text));
            Painter->setBrush(ToQColor(HtmlColorToColor(value)));
            Painter->drawRect(swatch.adjusted(0, 0, -1, -1));
            Painter->setPen(Option.palette.color((Option.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                        : QPalette::Text));
            Painter->drawText(QRect(r.left() + h + 2, r.top() + 1, r.width() - h - 2, h - 1),
                              Qt::AlignLeft | Qt::AlignVCenter, written);
            Painter->restore();
            return;
        }
    }
    QStyledItemDelegate::paint(Painter, Option, Index);
}

QSize TInspectorDelegate::sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QSize s = QStyledItemDelegate::sizeHint(Option, Index);
    // Every row is 18 pixels high whatever the font; the grid also uses uniform row heights.
    s.setHeight(18);
    return s;
}

// ---------------------------------------------------------------------------
// TInspectorStatusBox

TInspectorStatusBox::TInspectorStatusBox(TpnInspector *Panel, QWidget *Parent) : QWidget(Parent), FPanel(Panel)
{
    setObjectName(QStringLiteral("PaintBox"));
    setMinimumHeight(16);
}

// Lays out the six labelled badges from the core's csstatus left to right. It paints only when a
// Painter is given, and returns the height the last line needs. The values "0", "1" and "@" show
// the label alone. Any other value is appended to the label. "0" picks badge state 0, "@" state 1,
// and everything else state 2.
int TInspectorStatusBox::Layout(QPainter *Painter) const
{
    const TInspector &core = *FPanel->FCore;
    const qreal s = devicePixelRatioF() > 0 ? 1.0 : 1.0;
    static const char *const keys[] = {"CH", "IE", "FF", "SF", "iP", "OP"};
    const QFontMetrics fm = Painter ? Painter->fontMetrics() : fontMetrics();
    int x = 3, y = 5;
    int needed = qRound(y + 12 * s);
    for (int i = 0; i < 6; ++i) {
        const QString value = core.csstatus[i];
        QString label = QString::fromLatin1(keys[i]);
        if (value != u"0" && value != u"1" && value != u"@")
            label += value;
        const int w = fm.horizontalAdvance(label);
        if (x + w + 14 > width()) {
            y += qRound(15 * s);
            x = 3;
        }
        if (Painter) {
            const QPixmap icon = CompatibilityIcon(value == u"0" ? 0 : value == u"@" ? 1 : 2, s);
            const int top = y - 2 + (fm.height() - icon.height()) / 2;
            Painter->drawPixmap(x, top, icon);
            Painter->drawText(QRect(x + 12, y - 3, w + 4, fm.height()), Qt::AlignLeft | Qt::AlignTop, label);
        }
        // The label starts 12 pixels after the badge's left edge, and the next item starts 22
        // pixels past this label's width.
        x += w + 22;
    }
    // With a font height of 16 and a single line at y 5, the result is 5 + 12 + 16 − 8 = 25.
    needed = qRound(y + 12 * s) + fm.height() - 8;
    return needed;
}

void TInspectorStatusBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // Nothing but the background is drawn until the core marks a status.
    if (!FPanel->FCore->StatusMarked)
        return;
    const int needed = Layout(&p);
    // The height change waits for a zero timer, so the widget is not resized while it paints; the
    // next paint then matches and stops.
    if (height() != needed)
        QTimer::singleShot(0, this, [this, needed] { setFixedHeight(needed); });
}

// ---------------------------------------------------------------------------
// TpnInspector

TpnInspector::TpnInspector(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnInspector"));
    setWindowTitle(QStringLiteral("Inspector"));
    // Each environment callback reads the current setting or the active editor when it is called,
    // so later changes are seen without rebuilding the core.
    TInspector::TEnvironment env;
    env.DataFolder = ProgramDataFolder();
    env.CssProfile = [] { return CSSSpec; };
    // Only a profile the profile list names; another falls back to the default.
    env.CssProfileFile = [](const QString &Profile) { return InspectorCssProfileFile(Profile); };
    env.DoctypeName = [] { return GetActiveDoctypeName(); };
    env.Sort = [] { return InspectorSort; };
    env.UpperCaseAttributes = [] { return UpperCaseTags && !UpperCaseTagNames; };
    // Reports the tag at the caret: its name, its start offset and its parameter lines, with empty
    // lines dropped. It returns false when no tag data is found.
    env.TagAtCaret = [](QString &Name, int &Start, QStringList &Params) {
        TTagData data;
        QString text;
        if (!GetTagDataAtCaret(data, text))
            return false;
        Name = data.TagName;
        Start = data.TagStart;
        Params = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return true;
    };
    // Collects selector names of the given Kind for TagName from the active editor's text. Empty
    // names and duplicates are dropped and first-seen order is kept; with no editor the list is
    // empty.
    env.SelectorNames = [](const QString &TagName, int Kind) {
        QStringList names;
        TEasyEdit *ed = GetActiveEditor();
        if (!ed || !ed->Lines())
            return names;
        TStyleSelectors selectors;
        TCSSItems items;
        CollectStyleSelectors(CodeText(*ed->Lines()), TagName, ActiveDocumentFileName(), selectors, TStyleSearch(),
                              Kind, items, true);
        for (const TCSSItem &item : items)
            if (!item.Name.isEmpty() && !names.contains(item.Name))
                names.append(item.Name);
        return names;
    };
    env.FontNames = [] { return QFontDatabase::families(); };
    env.SetTagAttribute = [](const QString &Name, const QString &Value) {
        TEasyEdit *ed = GetActiveEditor();
        if (!ed)
            return false;
        const QString before = CodeText(*ed->Lines());
        SetTagAttribute(*ed, Name, Value, false, false);
        // Success is judged by comparing the whole text before and after, so a value that changes
        // nothing returns false.
        return CodeText(*ed->Lines()) != before;
    };
    env.SetCssProperty = [](const QString &Name, const QString &Value) {
        TEasyEdit *ed = GetActiveEditor();
        return ed && SetCssPropertyAtCaret(*ed, Name, Value);
    };
    env.TagStartAtCaret = [] {
        TEasyEdit *ed = GetActiveEditor();
        return ed ? FindEnclosingTagStart(CodeText(*ed->Lines()), ed->SelStart()) : 0;
    };
    env.RuleStartAtCaret = [] {
        TEasyEdit *ed = GetActiveEditor();
        // The rule search starts one character past the selection start, while the tag search
        // starts at it.
        return ed ? FindEnclosingRuleStart(CodeText(*ed->Lines()), ed->SelStart() + 1) : 0;
    };
    FCore = std::make_unique<TInspector>(std::move(env));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TitlePanel = new QLabel(this);
    TitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    QFont bold = TitlePanel->font();
    bold.setBold(true);
    TitlePanel->setFont(bold);
    TitlePanel->setContentsMargins(2, 2, 2, 2);
    TitlePanel->hide();
    layout->addWidget(TitlePanel);
    Toolbar = new QToolBar(this);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setIconSize(QSize(16, 16));
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnSort = Toolbar->addAction(QStringLiteral("Sort"));
    btnSort->setObjectName(QStringLiteral("btnSort"));
    btnSort->setCheckable(true);
    btnSort->setChecked(InspectorSort);
    // The sort setting is stored globally, then the core re-sorts with Refresh, read when the
    // action fires because InstallInspectorPanel sets it after construction.
    connect(btnSort, &QAction::triggered, this, [this](bool On) {
        InspectorSort = On;
        FCore->ToggleSort(Refresh);
    });
    Toolbar->hide();
    layout->addWidget(Toolbar);

    Inspector = new TInspectorTree(this, [this](QWidget *Editor) { EditorClosing(Editor); });
    Inspector->setObjectName(QStringLiteral("Inspector"));
    Inspector->setFrameShape(QFrame::NoFrame);
    Inspector->setUniformRowHeights(true);
    Inspector->setAllColumnsShowFocus(true);
    Inspector->setAlternatingRowColors(false);
    // Editing starts when the current cell changes, so reaching a value cell opens its editor at
    // once, and any key typed there starts editing too.
    Inspector->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                               QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    Inspector->header()->hide();
    Inspector->header()->setStretchLastSection(true);
    Inspector->setIndentation(12);
    FModel = new TInspectorModel(*FCore, this);
    Inspector->setModel(FModel);
    FDelegate = new TInspectorDelegate(this);
    Inspector->setItemDelegate(FDelegate);
    // The viewport filter sees mouse releases; the tree filter sees resizes and Escape.
    Inspector->viewport()->installEventFilter(this);
    Inspector->installEventFilter(this);
    layout->addWidget(Inspector, 1);

    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    // As a Qt::Popup the list floats over the panel, and its Hide event releases LockReload
    // however it closes.
    ListBox->setWindowFlags(Qt::Popup);
    ListBox->setFrameShape(QFrame::Box);
    ListBox->setMouseTracking(true);
    ListBox->setMinimumSize(50, 1);
    ListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox->setTextElideMode(Qt::ElideRight);
    ListBox->installEventFilter(this);
    ListBox->hide();
    // Hovering moves the current item, so a click or Enter applies the item under the pointer.
    connect(ListBox, &QListWidget::itemEntered, this, [this](QListWidgetItem *Item) { ListBox->setCurrentItem(Item); });
    connect(ListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem *) { ListBoxExec(); });

    PanelCSS = new QWidget(this);
    PanelCSS->setObjectName(QStringLiteral("PanelCSS"));
    PanelCSS->setToolTip(
        QStringLiteral("Compatibility Watch shows which Web browsers support the selected property"));
    auto *strip = new QVBoxLayout(PanelCSS);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    auto *caption = new QLabel(QStringLiteral("Compatibility Watch"), PanelCSS);
    caption->setContentsMargins(3, 2, 3, 0);
    strip->addWidget(caption);
    PaintBox = new TInspectorStatusBox(this, PanelCSS);
    strip->addWidget(PaintBox);
    PanelCSS->hide();
    layout->addWidget(PanelCSS);

    // This 50 ms one-shot timer moves check-box commits and the style-mode switch out of the
    // signal handlers that start them.
    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    Timer->setInterval(50);
    connect(Timer, &QTimer::timeout, this, &TpnInspector::TimerTimer);
    TimerResized = new QTimer(this);
    TimerResized->setSingleShot(true);
    TimerResized->setInterval(1);
    // After a resize, the 1 ms timer scrolls back to the current row and re-lays out the items
    // once the new size has settled.
    connect(TimerResized, &QTimer::timeout, this, [this] {
        const QModelIndex current = Inspector->currentIndex();
        if (current.isValid())
            Inspector->scrollTo(current);
        Inspector->doItemsLayout();
    });

    TInspector::TView &view = FCore->View;
    // A reset drops the tracked editor, because the rows it belonged to are about to be replaced.
    view.BeginReset = [this] {
        FEditor = nullptr;
        FEditorRow = -1;
        FModel->Begin();
    };
    // Once the new rows are in, expansion and category spans are restored from the core.
    view.EndReset = [this] {
        FModel->End();
        ApplyExpansion();
    };
    view.ValueChanged = [this](int Row) { FModel->Changed(Row); };
    // Expands every ancestor of the row's value cell, then makes it current and scrolls it into
    // view. A row not in the tree is ignored.
    view.FocusRow = [this](int Row) {
        const QModelIndex i = FModel->IndexOfRow(Row, 1);
        if (!i.isValid())
            return;
        FRestoring = true;
        for (QModelIndex a = i.parent(); a.isValid(); a = a.parent())
            Inspector->expand(a.siblingAtColumn(0));
        Inspector->setCurrentIndex(i);
        Inspector->scrollTo(i);
        FRestoring = false;
    };
    view.Layout = [this] { ApplyLayout(); };
    view.CancelEdit = [] {};
    FModel->EditValueChanged = [this](int Row, const QString &Text) { InspectorEditValueChanged(Row, Text); };

    // Expansion changes in the tree are stored per core row, so ApplyExpansion can restore them
    // after a reset.
    connect(Inspector, &QTreeView::expanded, this, [this](const QModelIndex &I) {
        FCore->SetExpanded(FModel->RowOf(I), true);
    });
    connect(Inspector, &QTreeView::collapsed, this, [this](const QModelIndex &I) {
        FCore->SetExpanded(FModel->RowOf(I), false);
    });
    connect(Inspector->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &Current) { CurrentChanged(Current); });
    // Double-clicking a row whose hint is "<style>" enters style mode, as its button does.
    connect(Inspector, &QTreeView::doubleClicked, this, [this](const QModelIndex &I) {
        if (I.data(TInspectorModel::HintRole).toString() == u"<style>")
            StyleButtonClick();
    });
}

TpnInspector::~TpnInspector()
{
    // The core's view callbacks capture this panel, so they are replaced with empty ones before
    // the panel's members are destroyed.
    FCore->View = TInspector::TView();
}

// Sets each parent row's expansion from the core, with FRestoring raised for the duration.
void TpnInspector::ApplyExpansion()
{
    FRestoring = true;
    const auto &rows = FCore->Rows();
    for (int r = 0; r < int(rows.size()); ++r)
        if (!rows[r].Children.empty()) {
            const QModelIndex i = FModel->IndexOfRow(r, 0);
            Inspector->setExpanded(i, rows[r].Expanded);
        }
    for (int r : FCore->TopRows())
        if (FCore->Rows()[r].Category)
            Inspector->setFirstColumnSpanned(FModel->IndexOfRow(r, 0).row(), QModelIndex(), true);
    FRestoring = false;
}

void TpnInspector::ApplyLayout()
{
    const TInspector &c = *FCore;
    TitlePanel->setText(c.TitleText);
    TitlePanel->setVisible(c.TitleVisible);
    Inspector->setVisible(c.GridVisible);
    Toolbar->setVisible(c.ToolbarVisible);
    btnSort->setChecked(InspectorSort);
    PanelCSS->setVisible(c.PanelCSSVisible);
    // Row images show only when CurrentType is 1; otherwise the icon size is zero so captions keep
    // the space.
    Inspector->setIconSize(c.CurrentType == 1 ? QSize(16, 16) : QSize(0, 0));
    PaintBox->update();
}

void TpnInspector::CurrentChanged(const QModelIndex &Current)
{
    const int row = FModel->RowOf(Current);
    // The core learns the focused row first, then the CSS strip is hidden if the core no longer
    // wants it, and the status is repainted.
    FCore->SetFocusedRow(row);
    if (!FCore->PanelCSSVisible && PanelCSS->isVisible())
        PanelCSS->hide();
    PaintBox->update();
    // The value cell of the focused row holds its editor.
    if (Current.isValid() && Current.column() == 0 && FCore->Editable(row))
        QTimer::singleShot(0, this, [this, row] {
            const QModelIndex i = FModel->IndexOfRow(row, 1);
            if (i.isValid() && Inspector->currentIndex().siblingAtColumn(1) == i)
                Inspector->setCurrentIndex(i);
        });
}

void TpnInspector::EditorCreated(TInspectorEdit *Editor, int Row)
{
    FEditor = Editor;
    FEditorRow = Row;
    // Return and lost focus both commit through the delegate. The FEditor test keeps a replaced
    // editor from committing, and setData drops a second commit of the same text.
    connect(Editor->Line(), &QLineEdit::returnPressed, this, [this, Editor] {
        if (FEditor == Editor)
            FDelegate->Commit(Editor);
    });
    connect(Editor->Line(), &QLineEdit::editingFinished, this, [this, Editor] {
        if (FEditor == Editor)
            FDelegate->Commit(Editor);
    });
    // The button runs the action that matches the editor kind.
    connect(Editor, &TInspectorEdit::ButtonClicked, this, [this, Editor] {
        switch (Editor->Kind()) {
        case TInspectorEditor::List: OpenList(); break;
        case TInspectorEditor::FileUrl: UrlButtonClick(); break;
        case TInspectorEditor::ImageUrl: ImageUrlButtonClick(); break;
        case TInspectorEditor::Color: ColorButtonClick(); break;
        case TInspectorEditor::FontFamily: FontButtonClick(); break;
        case TInspectorEditor::TextShadow: TextShadowButtonClick(); break;
        case TInspectorEditor::BoxShadow: BoxShadowButtonClick(); break;
        case TInspectorEditor::Gradient: GradientButtonClick(); break;
        case TInspectorEditor::StyleAttribute: StyleButtonClick(); break;
        default: break;
        }
    });
}

void TpnInspector::CheckBoxCreated(QCheckBox *Box, int Row)
{
    FEditor = Box;
    FEditorRow = Row;
    // A toggle does not commit at once: it starts the timer, and TimerTimer commits the box if it
    // is still the tracked editor.
    connect(Box, &QCheckBox::toggled, this, [this] { Timer->start(); });
}

void TpnInspector::EditorClosing(QWidget *Editor)
{
    // The view has let the editor go: its late signals commit nothing.
    if (auto *edit = qobject_cast<TInspectorEdit *>(Editor))
        edit->Line()->disconnect(this);
    // Both the line's and the widget's connections to the panel are cut, and the tracked editor is
    // cleared only if it is this one.
    Editor->disconnect(this);
    if (FEditor == Editor) {
        FEditor = nullptr;
        FEditorRow = -1;
    }
}

int TpnInspector::FocusedRow() const { return FModel->RowOf(Inspector->currentIndex()); }

QString TpnInspector::FocusedValue() const
{
    const int row = FocusedRow();
    // An open editor on the focused row wins over the core's stored value, so dialogs start from
    // the text being typed. No focused row gives an empty text.
    if (auto *edit = qobject_cast<TInspectorEdit *>(FEditor.data()); edit && FEditorRow == row)
        return edit->Line()->text();
    return row >= 0 ? FCore->Rows()[row].Value : QString();
}

// Writes Text into the open editor of the focused row and commits it. It does nothing if there is
// no such editor or the row is not editable.
void TpnInspector::ForcePostEditor(const QString &Text)
{
    auto *edit = qobject_cast<TInspectorEdit *>(FEditor.data());
    const int row = FocusedRow();
    if (!edit || FEditorRow != row || !FCore->Editable(row))
        return;
    {
        // Signals are blocked while the text is written, so the line's own change signals do not
        // fire before the explicit commit.
        const QSignalBlocker block(edit->Line());
        edit->Line()->setText(Text);
        edit->Line()->setCursorPosition(0);
    }
    FDelegate->Commit(edit);
}

void TpnInspector::InspectorEditValueChanged(int Row, const QString &Text)
{
    // The core takes the value first, so the repaint reads the updated row.
    FCore->PostValue(Row, Text);
    FModel->Changed(Row);
}

void TpnInspector::OpenList()
{
    auto *edit = qobject_cast<TInspectorEdit *>(FEditor.data());
    const int row = FocusedRow();
    if (!edit || row < 0)
        return;
    // Entries come from the row's hint and the core's number types; entries containing "..." are
    // shown in bold.
    const QStringList entries = InspectorListEntries(FCore->Rows()[row].Hint, FCore->NumberTypes);
    // LockReload stays set while the popup is open and is released by ListBoxCloseUp when the
    // popup hides.
    FCore->LockReload = true;
    ListBox->clear();
    for (const QString &e : entries) {
        auto *item = new QListWidgetItem(e, ListBox);
        if (e.contains(QLatin1String("..."))) {
            QFont f = ListBox->font();
            f.setBold(true);
            item->setFont(f);
        }
    }
    if (!entries.isEmpty()) {
        const int current = entries.indexOf(edit->Line()->text());
        // The current text is preselected when it is in the list, otherwise the first entry.
        ListBox->setCurrentRow(current >= 0 ? current : 0);
    }
    // At most eight items are shown. For example, 12 entries with 18-pixel rows give 8 × 18 + 2 =
    // 146 pixels, and an empty list is kept 1 pixel high.
    const int itemHeight = std::max(ListBox->sizeHintForRow(0), ListBox->fontMetrics().height() + 2);
    const int visible = std::min<int>(int(entries.size()), 8);
    ListBox->resize(edit->width(), std::max(1, visible * itemHeight + 2));
    // The popup opens just under the editor and takes the editor's width.
    ListBox->move(edit->mapToGlobal(QPoint(0, edit->height())));
    ListBox->show();
    ListBox->setFocus();
}

void TpnInspector::ListBoxExec()
{
    QListWidgetItem *item = ListBox->currentItem();
    const QString entry = item ? item->text() : QString();
    // The list is hidden and LockReload released before the choice runs; the dialog paths then set
    // the lock again themselves around their post.
    ListBox->hide();
    ListBoxCloseUp();
    if (entry.isEmpty())
        return;
    int number = -1;
    // InspectorListChoice sorts the entry into a dialog to open, a number type (its index returned
    // in number), or a plain value posted as it stands.
    switch (InspectorListChoice(entry, FCore->NumberTypes, number)) {
    case TListChoice::Color: ColorButtonClick(); break;
    case TListChoice::File: UrlButtonClick(); break;
    case TListChoice::Image: ImageUrlButtonClick(); break;
    case TListChoice::TextShadow: TextShadowButtonClick(); break;
    case TListChoice::BoxShadow: BoxShadowButtonClick(); break;
    case TListChoice::Gradient: GradientButtonClick(); break;
    case TListChoice::Percentage: SelectorPercent(); break;
    case TListChoice::Number: SelectorNumber(number); break;
    case TListChoice::Value: ForcePostEditor(entry); break;
    }
}

void TpnInspector::ListBoxCloseUp() { FCore->LockReload = false; }

// The dialog edits a copy of the focused value. Only an accepted dialog posts it, with LockReload
// set around the post.
bool TpnInspector::RunValueDialog(const std::function<bool(QString &)> &Dialog)
{
    QString value = FocusedValue();
    if (!Dialog(value))
        return false;
    FCore->LockReload = true;
    ForcePostEditor(value);
    FCore->LockReload = false;
    return true;
}

void TpnInspector::PickFile(bool Picture)
{
    // Each hook may be unset: then there is no start folder, no file, and the absolute path serves
    // as the relative one.
    const QString start = AssetsBrowseDir ? AssetsBrowseDir() : QString();
    const QString file = OpenFile ? OpenFile(Picture, start) : QString();
    if (file.isEmpty())
        return;
    // The chosen file's folder becomes the next start folder. Cancelling, which gives an empty
    // name, posts nothing and leaves the folder as it was.
    if (SetAssetsBrowseDir)
        SetAssetsBrowseDir(QFileInfo(file).absolutePath());
    FCore->LockReload = true;
    const QString relative = MakeDocumentRelativePath ? MakeDocumentRelativePath(file) : file;
    // The posted value is built from both paths, the picture flag and whether CurrentType is 3.
    ForcePostEditor(InspectorFileValue(file, relative, Picture, FCore->CurrentType == 3));
    FCore->LockReload = false;
}

void TpnInspector::UrlButtonClick() { PickFile(false); }
void TpnInspector::ImageUrlButtonClick() { PickFile(true); }

void TpnInspector::ColorButtonClick()
{
    RunValueDialog([this](QString &V) {
        // The picker is offered the colours loaded with scope 1 and scope 2, when the loader is
        // set.
        const QString document = LoadCSSColors ? LoadCSSColors(1) : QString();
        const QString project = LoadCSSColors ? LoadCSSColors(2) : QString();
        return ShowColorPickerForText(window(), V, document, project);
    });
}

void TpnInspector::FontButtonClick()
{
    RunValueDialog([this](QString &V) {
        QString webFont;
        return ShowSelectFontDialog(V, webFont, window());
    });
}

void TpnInspector::TextShadowButtonClick()
{
    RunValueDialog([](QString &V) { return ShowTextShadowDialog(V, QString()); });
}

void TpnInspector::BoxShadowButtonClick()
{
    RunValueDialog([](QString &V) { return ShowBoxShadowDialog(V); });
}

void TpnInspector::GradientButtonClick()
{
    RunValueDialog([](QString &V) { return ShowGradientDialog(V); });
}

void TpnInspector::StyleButtonClick()
{
    // Style mode is entered from the timer, after the click or double-click that asked for it has
    // been handled.
    FCore->FlagCSSButtonClick = true;
    Timer->start();
}

void TpnInspector::SelectorNumber(int AType)
{
    // AType indexes the core's number types; an index out of range opens nothing.
    if (AType < 0 || AType >= int(FCore->NumberTypes.size()))
        return;
    const TNumberType type = FCore->NumberTypes[AType];
    RunValueDialog([type](QString &V) {
        // "<number>" opens the value dialog in mode 0. Any other type opens mode 1 with its type
        // string.
        return type.Name == u"<number>" ? ShowEditValueDialog(V, 0, QString(), false)
                                        : ShowEditValueDialog(V, 1, type.Typestr, false);
    });
}

void TpnInspector::SelectorPercent()
{
    RunValueDialog([](QString &V) { return ShowEditValueDialog(V, 2, QString(), false); });
}

void TpnInspector::TimerTimer()
{
    // While the style flag is set, the timer only enters style mode, even if a check box toggled
    // meanwhile.
    if (FCore->FlagCSSButtonClick) {
        FCore->EnterStyleMode();
        return;
    }
    // A check box changed: its value is committed.
    if (auto *box = qobject_cast<QCheckBox *>(FEditor.data()))
        FDelegate->Commit(box);
}

bool TpnInspector::eventFilter(QObject *Object, QEvent *Event)
{
    // Expansion is stored on mouse release, by which time a click on an expander has taken effect.
    if (Object == Inspector->viewport() && Event->type() == QEvent::MouseButtonRelease)
        FCore->RememberExpanded();
    else if (Object == Inspector && Event->type() == QEvent::Resize)
        TimerResized->start();
    else if (Object == Inspector && Event->type() == QEvent::KeyPress &&
             static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape) {
        // Escape in the grid sends the focus back to the editor window and is consumed.
        if (SetEditorFocus)
            SetEditorFocus();
        return true;
    } else if (Object == ListBox) {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            // Return or Enter in the list applies the current item. Escape hides the list without
            // applying anything, and the hide still releases LockReload.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ListBoxExec();
                return true;
            }
            if (key == Qt::Key_Escape) {
                ListBox->hide();
                return true;
            }
        } else if (Event->type() == QEvent::Hide)
            ListBoxCloseUp();
    }
    return QWidget::eventFilter(Object, Event);
}

void TpnInspector::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // The caption column always takes half the viewport, both here and when the panel is shown.
    Inspector->setColumnWidth(0, Inspector->viewport()->width() / 2);
}

void TpnInspector::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Each time the panel is shown, the grid takes the panel's base colour.
    QPalette p = Inspector->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Base));
    Inspector->setPalette(p);
    Inspector->setColumnWidth(0, Inspector->viewport()->width() / 2);
}

// ---------------------------------------------------------------------------
// Wiring

TpnInspector *InstallInspectorPanel(TQuarnfold &Window, TDataActions &Actions)
{
    // Returns null when the window has no inspector dock. Otherwise the panel fills the dock and
    // its hooks are bound to the program's actions and file helpers.
    QDockWidget *dock = Window.DockByName(QStringLiteral("dockPanelInspector"));
    if (!dock)
        return nullptr;
    auto *panel = new TpnInspector(dock);
    dock->setWidget(panel);
    // Refresh invokes the inspector code feature through the data actions, when they exist.
    panel->Refresh = [] {
        if (TDataActions *a = DataActions())
            a->InvokeCodeFeatures(CodeFeature(TCodeFeature::cfInspector));
    };
    panel->SetEditorFocus = [w = &Window] { w->SetEditorFocus(); };
    panel->OpenFile = [](bool Picture, const QString &Folder) {
        QString folder = Folder;
        // An empty or missing folder falls back to the active document's folder. A document name
        // that is empty or starts with '*' gives no folder.
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            const QString doc = ActiveDocumentFileName();
            folder = doc.isEmpty() || doc.startsWith(u'*') ? QString() : QFileInfo(doc).absolutePath();
        }
        const QString filter =
            TSaveDialogModern::NameFilters(Picture ? OpenPictureDialogACFilter : OpenDialogACFilter).join(QStringLiteral(";;"));
        const QString caption = Picture ? QStringLiteral("Select Image") : QStringLiteral("Select File");
        // When MarkupOpenFileHook is set, it replaces the file chooser.
        return MarkupOpenFileHook ? MarkupOpenFileHook(caption, filter, folder)
                                  : TFileChooser::ChooseFileToOpen(QApplication::activeWindow(), caption, folder, filter);
    };
    panel->AssetsBrowseDir = [] { return ::AssetsBrowseDir(); };
    panel->SetAssetsBrowseDir = [](const QString &Folder) { ::SetAssetsBrowseDir(Folder); };
    panel->MakeDocumentRelativePath = [](const QString &Path) { return MakeDocumentRelativePath(Path); };
    panel->LoadCSSColors = [](int Scope) { return LoadCSSColors(Scope); };

    // The action hooks hold a QPointer, so calls that arrive after the panel has been destroyed do
    // nothing.
    QPointer<TpnInspector> guarded(panel);
    TActionsHooks &h = Actions.Hooks;
    h.InspectorLoadHtmlTag = [guarded](const QString &Text) {
        if (guarded)
            guarded->TryLoadHTMLTag(Text);
    };
    h.InspectorLoadCss = [guarded](const QString &Text, int Pos, bool InHtml) {
        if (guarded)
            guarded->TryLoadCSS(Text, Pos, InHtml);
    };
    h.ClearInspector = [guarded] {
        if (guarded)
            guarded->ClearInspector();
    };
    // Shown: the panel loads what the caret is in.
    QObject::connect(dock, &QDockWidget::visibilityChanged, panel, [](bool Visible) {
        if (!Visible)
            return;
        // The load waits one turn of the event loop, so it runs after the dock has finished
        // showing.
        QTimer::singleShot(0, [] {
            if (TDataActions *a = DataActions())
                a->InvokeCodeFeatures(CodeFeature(TCodeFeature::cfInspector));
        });
    });
    return panel;
}
