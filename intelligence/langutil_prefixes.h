#pragma once
// Vendor prefixes: the rewriting behind "Prefixize CSS". Every declaration
// that browsers know under vendor-prefixed names is made to stand in all the
// forms a rule file lists: prefixed copies before the standard declaration
// (and the standard one when only prefixed ones are written), obsolete names
// replaced, prefixed alternatives of listed keyword values, a property name
// inside a value given the prefix of its declaration, and gradients kept
// consistent in every listed form.
//
// All knowledge comes from the rule file ("prefixizer.ini"); none is built
// in. Edits are planned at positions of the text as read and applied in one
// pass, so all text outside them keeps its form: new lines use the text's
// own line break, a deleted declaration takes its line with it when that is
// left blank, and a text with nothing to change comes back as it was.
#include "langutil_css.h"

#include <QString>
#include <QStringList>

enum class TPropertyManipulationAction { pmaAdd, pmaDelete, pmaChange };

struct TPropertyInsertPos
{
    int Position = 0;
    bool AddedBeforeProperty = false;
    TPropertyManipulationAction Action = TPropertyManipulationAction::pmaAdd;
    int DeleteLength = 0;
    QString ChangeToValue;
    QString MainPropertyName;
    QString MainPropertyValue;
    QString MainPropertyColumnSeparator;
    QStringList NewProperties;
    QStringList NewValues;
};

struct TPropertyValueTransformation
{
    QString PropertyName;
    QString Value;
    QString ValuePart;
    int PropertyPosInVal = 0;
    QString PropertyInValue;
};

// The rewritten style sheet. ColorListFile is accepted for the command's
// sake and not read.
QString PrefixizeCSS(const QString &Text, const QString &RuleFile, const QString &ColorListFile = QString());
// The document with the contents of every "style" element rewritten.
QString PrefixizeHtmlStyles(const QString &Html, const QString &RuleFile, const QString &ColorListFile = QString());
// The indentation of the line holding Position; "" on the first line.
QString LineIndentAt(const QString &Text, int Position);
QString GetSelectorPropertyValue(const TStyleSelector &Rule, const QString &Name);
bool SelectorHasProperty(const TStyleSelector &Rule, const QString &Name);
bool SelectorHasPropertyValue(const TStyleSelector &Rule, const QString &Name, const QString &Value);
