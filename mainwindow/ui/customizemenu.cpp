/*
 * Edits an ordered list of menu item links in a dialog. FLinks is the only model: Refill rebuilds
 * the right-hand list from it after every change, so row n shows FLinks[n]. Add, Remove, Move and
 * ToggleGroup act on the selected row and reselect the affected one. The Change Icon button only
 * runs the supplied callback, which reaches the open dialog through Current() and hands a picture
 * back with SetCurrentGlyph.
 */
#include "customizemenu.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Set at the end of the constructor. The destructor clears it only while it still points to that
// dialog, so destroying an older dialog never unregisters a newer one.
TfmCustomizeMenu *gCurrent = nullptr;
// Prefix used only in the list caption of links that begin a group; the flag itself stays in
// BeginGroup.
const QString GroupMark = QStringLiteral("\u2014\u2014\u2014");
} // namespace

TfmCustomizeMenu::TfmCustomizeMenu(const QString &Title, const QList<TEntry> &Available, const QList<TItemLink> &Links,
                                   std::function<TEntry(const QString &Name)> Describe,
                                   std::function<void()> ChangeIcon, QWidget *Parent)
    : QDialog(Parent), FAvailableEntries(Available), FLinks(Links), FDescribe(std::move(Describe))
{
    setObjectName(QStringLiteral("fmCustomizeMenu"));
    setWindowTitle(Title);
    FAvailable = new QListWidget(this);
    FAvailable->setObjectName(QStringLiteral("lbCommands"));
    for (const TEntry &e : FAvailableEntries) {
        auto *item = new QListWidgetItem(e.Icon, e.Caption, FAvailable);
        // The item name goes into UserRole so that Add can build a link from it; the caption is
        // for display only.
        item->setData(Qt::UserRole, e.Name);
    }
    FMenu = new QListWidget(this);
    FMenu->setObjectName(QStringLiteral("lbMenu"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("&Commands:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("&Menu:"), this), 0, 2);
    grid->addWidget(FAvailable, 1, 0);
    grid->addWidget(FMenu, 1, 2);
    auto *buttons = new QVBoxLayout;
    // Each button is kept in FButtons under its object name so that Button() can find it, e.g.
    // Button("btnAdd").
    const auto button = [this, buttons](const char *Name, const QString &Text, std::function<void()> Run) {
        auto *b = new QPushButton(Text, this);
        b->setObjectName(QString::fromLatin1(Name));
        connect(b, &QPushButton::clicked, this, [Run] { Run(); });
        buttons->addWidget(b);
        FButtons << b;
    };
    button("btnAdd", QStringLiteral("&Add >"), [this] { Add(); });
    button("btnRemove", QStringLiteral("< &Remove"), [this] { Remove(); });
    button("btnUp", QStringLiteral("Move &Up"), [this] { Move(-1); });
    button("btnDown", QStringLiteral("Move &Down"), [this] { Move(1); });
    button("btnGroup", QStringLiteral("Begin a &Group"), [this] { ToggleGroup(); });
    // ChangeIcon may be empty, and then the button does nothing.
    button("btnIcon", QStringLiteral("Change &Icon..."), [ChangeIcon] {
        if (ChangeIcon)
            ChangeIcon();
    });
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(box, 2, 0, 1, 3);
    connect(FAvailable, &QListWidget::itemDoubleClicked, this, [this] { Add(); });
    // Selects the first link, or nothing when the menu starts empty.
    Refill(FLinks.isEmpty() ? -1 : 0);
    resize(620, 420);
    gCurrent = this;
}

TfmCustomizeMenu::~TfmCustomizeMenu()
{
    if (gCurrent == this)
        gCurrent = nullptr;
}

TfmCustomizeMenu *TfmCustomizeMenu::Current() { return gCurrent; }

QPushButton *TfmCustomizeMenu::Button(const QString &Name) const
{
    for (QPushButton *b : FButtons)
        if (b->objectName() == Name)
            return b;
    return nullptr;
}

const TItemLink *TfmCustomizeMenu::CurrentLink() const
{
    const int row = FMenu->currentRow();
    // Points into FLinks, so the pointer holds only until the next change to the list.
    return row >= 0 && row < FLinks.size() ? &FLinks[row] : nullptr;
}

void TfmCustomizeMenu::SetCurrentGlyph(const QByteArray &Png)
{
    const int row = FMenu->currentRow();
    // With no selection or empty bytes, nothing changes.
    if (row < 0 || row >= FLinks.size() || Png.isEmpty())
        return;
    TItemLink &link = FLinks[row];
    link.UserDefine = quint8(link.UserDefine & ~udGlyph);
    link.UserGlyph = Png;
    link.UserDefine = quint8(link.UserDefine | udGlyph);
    Refill(row);
}

void TfmCustomizeMenu::Refill(int Current)
{
    FMenu->clear();
    for (const TItemLink &link : FLinks) {
        // Without Describe, the item name serves as caption and there is no picture.
        const TEntry e = FDescribe ? FDescribe(link.ItemName) : TEntry{link.ItemName, link.ItemName, QIcon()};
        QIcon icon = e.Icon;
        if (link.UserDefine & udGlyph) {
            QPixmap pix;
            // A picture that does not decode keeps the described icon.
            if (pix.loadFromData(link.UserGlyph))
                icon = QIcon(pix);
        }
        const QString caption = (link.BeginGroup ? GroupMark + u' ' : QString()) + e.Caption;
        auto *item = new QListWidgetItem(icon, caption, FMenu);
        item->setData(Qt::UserRole, link.ItemName);
    }
    // An index out of range, such as -1 after the last link was removed, leaves no row selected.
    if (Current >= 0 && Current < FMenu->count())
        FMenu->setCurrentRow(Current);
}

void TfmCustomizeMenu::Add()
{
    QListWidgetItem *item = FAvailable->currentItem();
    if (!item)
        return;
    TItemLink link;
    link.ItemName = item->data(Qt::UserRole).toString();
    // Example: with row 2 selected, the new link goes to index 3, just after it; with no
    // selection, it is appended.
    const int at = FMenu->currentRow() >= 0 ? FMenu->currentRow() + 1 : int(FLinks.size());
    FLinks.insert(at, link);
    Refill(at);
}

void TfmCustomizeMenu::Remove()
{
    const int row = FMenu->currentRow();
    if (row < 0 || row >= FLinks.size())
        return;
    FLinks.removeAt(row);
    // Example: removing row 4 of 5 reselects row 3, the new last row; removing the only link gives
    // min(0, -1) = -1, so nothing is selected.
    Refill(std::min(row, int(FLinks.size()) - 1));
}

void TfmCustomizeMenu::Move(int By)
{
    const int row = FMenu->currentRow(), to = row + By;
    // Moving the first row up or the last row down gives an out-of-range target and is ignored.
    if (row < 0 || row >= FLinks.size() || to < 0 || to >= FLinks.size())
        return;
    FLinks.move(row, to);
    Refill(to);
}

void TfmCustomizeMenu::ToggleGroup()
{
    const int row = FMenu->currentRow();
    if (row < 0 || row >= FLinks.size())
        return;
    FLinks[row].BeginGroup = !FLinks[row].BeginGroup;
    Refill(row);
}

QByteArray LoadPictureAsPng(const QString &FileName)
{
    QImageReader reader(FileName);
    // The format comes from the file's header, not its extension; an unreadable file yields an
    // empty format and fails the check below.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format != "bmp" && format != "png" && format != "gif" && format != "jpeg" && format != "jpg")
        return {};
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Re-encoded in memory as PNG, whatever the source format was.
    image.save(&buffer, "PNG");
    return png;
}
