#pragma once
// A label that looks and acts as a link: blue, underlined, hand cursor; a
// click opens Address (when there is one) and then raises clicked.
#include <QLabel>

class THMLinkLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Address READ Address WRITE SetAddress)
    Q_PROPERTY(QString Version READ Version)
public:
    explicit THMLinkLabel(QWidget *Parent = nullptr);
    explicit THMLinkLabel(const QString &Caption, QWidget *Parent = nullptr);

    QString Version() const { return QStringLiteral("THMLinkLabel v1.0"); }
    QString Address() const { return FAddress; }
    void SetAddress(const QString &Value) { FAddress = Value; }

    // Opens Address in the user's program for it (only http, https, mailto
    // and file addresses), then raises clicked.
    void Click();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    void Setup();
    QString FAddress;
};
