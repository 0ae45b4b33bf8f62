/*
 * Implements the colour swatch panel, its checkerboard alpha image, and the free functions that
 * read, write and pick a panel's colour. SetColorPanelValue is the one writer of a panel's state:
 * it sets colour, caption and Tag, shows or hides the companion button found by name in the
 * window, and fills the alpha image's three Selected fields before rebuilding its picture. The
 * alpha image is found as the panel's first direct child, so AttachAlphaColorImage adds one only
 * to a childless panel. Clicks on the image are accepted there and forwarded through its clicked
 * signal, which is connected to the panel's own clicked signal.
 */
#include "colorpanel.h"

#include "colorpicker.h"
#include "uitexts.h"

#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace {

// System colours by their index in the classic table.
constexpr TColor SysWindow = TColor(0xFF000005);
constexpr TColor SysButtonFace = TColor(0xFF00000F);
constexpr TColor SysButtonText = TColor(0xFF000012);

// System colour values are resolved first so that SplitColorRGB gets plain RGB; the result is
// always opaque, and the alpha image applies alpha through painter opacity instead.
QColor ToQColor(TColor Color)
{
    int r, g, b;
    SplitColorRGB(ResolveSystemColor(Color), r, g, b);
    return QColor(r, g, b);
}

// Alpha from the fourth component of a colour text: a decimal number, 1 when
// it is none, clamped to 0..1, scaled to 0..255.
int AlphaFromText(const QString &AlphaText)
{
    bool ok = false;
    // The C locale reads the text, so "0.5" parses whatever the user's locale; an empty or
    // unreadable text counts as 1.
    double a = QLocale::c().toDouble(AlphaText.trimmed(), &ok);
    if (!ok || !std::isfinite(a))
        a = 1;
    a = qBound(0.0, a, 1.0);
    // Example: "0.5" gives 0.5 * 255 = 127.5, rounded to 128; "2" is clamped to 1 and gives 255.
    return int(std::lround(a * 255));
}

} // namespace

// ---- TColorPanel ----

TColorPanel::TColorPanel(QWidget *Parent) : QFrame(Parent), FColor(SysButtonFace)
{
    // The sunken border lies outside contentsRect, which is why painting and the alpha image's
    // geometry both use contentsRect.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setCursor(Qt::PointingHandCursor);
}

void TColorPanel::SetColor(TColor Value)
{
    FColor = Value;
    update();
}

void TColorPanel::SetCaption(const QString &Value)
{
    FCaption = Value;
    update();
}

// The painter lives in an inner block so that it is destroyed before QFrame::paintEvent opens its
// own painter on the same widget to draw the frame over the fill.
void TColorPanel::paintEvent(QPaintEvent *Event)
{
    {
        QPainter p(this);
        p.fillRect(contentsRect(), ToQColor(FColor));
        if (!FCaption.isEmpty()) {
            p.setPen(ToQColor(SysButtonText));
            p.drawText(contentsRect(), Qt::AlignCenter, FCaption);
        }
    }
    QFrame::paintEvent(Event);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent *Event)
{
    // Only a left-button release inside the panel counts, so pressing and then dragging out of the
    // panel cancels the click.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(Event);
}

// ---- TAlphaColorImage ----

TAlphaColorImage::TAlphaColorImage(QWidget *AOwner) : QWidget(AOwner) {}

void TAlphaColorImage::ClearPicture()
{
    FPicture = QImage();
    update();
}

void TAlphaColorImage::GenerateDrawGrid()
{
    // A zero-size widget cannot hold an image, so it clears too; resizeEvent rebuilds only a
    // picture that exists, so a cleared picture stays cleared until GenerateDrawGrid is called
    // again.
    if (SelectedColorString.isEmpty() || SelectedColor == NoColorValue || width() <= 0 || height() <= 0) {
        ClearPicture();
        return;
    }
    QImage grid(size(), QImage::Format_ARGB32);
    grid.fill(Qt::white);
    {
        QPainter p(&grid);
        const QColor grey(0xBF, 0xBF, 0xBF);
        // Example: a 20 x 14 widget gets columns at 0, 6, 12 and 18 and rows at 0, 6 and 12; the
        // last cells are clipped at the image edge.
        for (int row = 0; row * 6 < grid.height(); ++row)
            for (int col = 0; col * 6 < grid.width(); ++col)
                if ((row + col) % 2 == 0)
                    p.fillRect(col * 6, row * 6, 6, 6, grey);
        QColor c = ToQColor(SelectedColor);
        // An alpha of 128 gives an opacity of about 0.5, so the colour covers the checks half;
        // out-of-range alpha is clamped first.
        p.setOpacity(qBound(0, SelectedAlpha, 255) / 255.0);
        p.fillRect(grid.rect(), c);
    }
    FPicture = grid;
    update();
}

void TAlphaColorImage::mousePressEvent(QMouseEvent *Event)
{
    // Accepting the press keeps it from reaching the panel beneath.
    Event->accept();
}

void TAlphaColorImage::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, FPicture);
}

void TAlphaColorImage::mouseReleaseEvent(QMouseEvent *Event)
{
    // Taken here: the panel hears of it through the clicked signal only.
    Event->accept();
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
}

void TAlphaColorImage::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // Rebuilt at the new size only while a picture is shown.
    if (!FPicture.isNull())
        GenerateDrawGrid();
}

// ---- procedures ----

TAlphaColorImage *GetPanelAlphaImage(QWidget *Panel)
{
    if (!Panel)
        return nullptr;
    const QList<QWidget *> children = Panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // qobject_cast gives nullptr when the first child is some other widget, so such a panel counts
    // as having no alpha image.
    return children.isEmpty() ? nullptr : qobject_cast<TAlphaColorImage *>(children.first());
}

bool PanelHasAlphaImage(QWidget *Panel)
{
    return GetPanelAlphaImage(Panel) != nullptr;
}

QToolButton *FindDefaultColorButton(QWidget *Panel)
{
    // findChild searches the whole window recursively, so the button may sit anywhere in it; a
    // panel name of exactly three characters looks for "btnDef" alone.
    if (!Panel || Panel->objectName().size() < 3 || !Panel->window())
        return nullptr;
    const QString name = QStringLiteral("btnDef") + Panel->objectName().mid(3);
    QWidget *found = Panel->window()->findChild<QWidget *>(name);
    return qobject_cast<QToolButton *>(found);
}

void SetColorPanelValue(QWidget *Panel, TColor Color, const QString &ColorText)
{
    auto *panel = qobject_cast<TColorPanel *>(Panel);
    if (!panel)
        return;
    QToolButton *button = FindDefaultColorButton(panel);
    TAlphaColorImage *image = GetPanelAlphaImage(panel);
    // Tag 1, not the painted colour, is what GetColorPanelValue reads back as the no-colour value.
    if (Color == NoColorValue) {
        panel->SetColor(SysButtonFace);
        panel->SetCaption(txtDefault);
        panel->SetTag(1);
        if (button)
            button->setVisible(false);
        if (image) {
            image->SelectedColorString.clear();
            image->SelectedColor = NoColorValue;
            image->SelectedAlpha = 255;
            image->ClearPicture();
        }
        return;
    }
    panel->SetColor(Color);
    panel->SetCaption(QString());
    panel->SetTag(0);
    if (button)
        button->setVisible(true);
    if (image) {
        // With a text, colour and alpha are parsed from it and the text is kept as given;
        // AlphaFromText gives 255 when the text carries no readable alpha.
        if (!ColorText.isEmpty()) {
            QString alphaText, hex;
            ParseColorText(ColorText, alphaText, hex);
            image->SelectedColorString = ColorText;
            image->SelectedColor = HexToColor(hex);
            image->SelectedAlpha = AlphaFromText(alphaText);
        } else {
            // Without a text the hex form of Color is stored, so GetColorPanelText still returns
            // something the picker can open.
            image->SelectedColorString = ColorToHex(Color);
            image->SelectedColor = Color;
            image->SelectedAlpha = 255;
        }
        image->GenerateDrawGrid();
    }
}

TColor GetColorPanelValue(QWidget *Panel)
{
    auto *panel = qobject_cast<TColorPanel *>(Panel);
    if (!panel)
        return NoColorValue;
    // Tag decides: a default panel paints button face, which could equal a real chosen colour.
    return panel->Tag() != 0 ? NoColorValue : panel->Color();
}

QString GetColorPanelText(QWidget *Panel)
{
    // A panel with an image returns its stored text even when it is empty (the default look), not
    // the hex of the no-colour value.
    if (TAlphaColorImage *image = GetPanelAlphaImage(Panel))
        return image->SelectedColorString;
    return ColorToHex(GetColorPanelValue(Panel));
}

void PickColorForPanel(QWidget *Panel)
{
    auto *panel = qobject_cast<TColorPanel *>(Panel);
    if (!panel)
        return;
    QWidget *owner = panel->window();
    // The picker edits the colour text so that its form and alpha survive; the returned text is
    // parsed for the panel's colour and stored again.
    if (TAlphaColorImage *image = GetPanelAlphaImage(panel)) {
        QString text = image->SelectedColorString;
        if (ShowColorPickerForText(owner, text)) {
            QString alphaText, hex;
            ParseColorText(text, alphaText, hex);
            SetColorPanelValue(panel, HexToColor(hex), text);
        }
        return;
    }
    // A default panel opens the picker on the no-colour value.
    TColor color = GetColorPanelValue(panel);
    if (ShowColorPickerForColor(owner, color))
        SetColorPanelValue(panel, color);
}

TAlphaColorImage *AttachAlphaColorImage(QWidget *Panel)
{
    auto *panel = qobject_cast<TColorPanel *>(Panel);
    // Only a childless panel takes an image, because GetPanelAlphaImage looks at the first direct
    // child alone.
    if (!panel || !panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
        return nullptr;
    auto *image = new TAlphaColorImage(panel);
    image->setGeometry(panel->contentsRect());
    image->show();
    // Keep it filling the panel.
    struct Follow : QObject
    {
        TAlphaColorImage *Image;
        Follow(QObject *Parent, TAlphaColorImage *I) : QObject(Parent), Image(I) {}
        bool eventFilter(QObject *Watched, QEvent *Event) override
        {
            if (Event->type() == QEvent::Resize)
                Image->setGeometry(static_cast<QWidget *>(Watched)->contentsRect());
            return false;
        }
    };
    // The filter object is parented to the image, so it is deleted with it, and Qt drops a
    // destroyed filter from the panel's list; returning false leaves the resize to the panel as
    // usual.
    panel->installEventFilter(new Follow(image, image));
    // Signal to signal: a click on the image reaches whoever listens to the panel.
    QObject::connect(image, &TAlphaColorImage::clicked, panel, &TColorPanel::clicked);
    return image;
}

void UpdateEditColorByEnabled(QLineEdit *Edit)
{
    if (!Edit)
        return;
    QPalette pal = Edit->palette();
    // Base is the edit's text-field background.
    pal.setColor(QPalette::Base, ToQColor(Edit->isEnabled() ? SysWindow : SysButtonFace));
    Edit->setPalette(pal);
}

void SetPanelControlsEnabled(QWidget *Panel, bool Enabled)
{
    if (!Panel)
        return;
    // Direct children only; on a colour panel this includes the alpha image.
    for (QWidget *w : Panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        w->setEnabled(Enabled);
}
