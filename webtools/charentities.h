#pragma once
// Special characters and their HTML entities, from the program's
// "entities.ini" (data folder): section [Replacement] holds one line per
// character, its decimal code "=" its entity; section [General] the
// characters the Special Characters window offers, code "=" entity "|"
// description. A code that is not a decimal number stands for the
// character 0.
#include <QList>
#include <QString>

struct TCharEntity
{
    QString Character;
    QString Entity;
    QString Description;
};

// The lines of a section of FileName (empty when it cannot be read).
QList<TCharEntity> ReadCharEntities(const QString &FileName, const QString &Section);

// Text with every character of the [Replacement] table turned into its
// entity, or (EntitiesToChars) every entity back into its character. The
// result is that of replacing line by line in file order, case-sensitive,
// each on the text as the lines before left it. A table of "&name;"
// entities for characters outside ASCII (the shipped one) is applied in one
// pass over the text; any other table line by line. The table is read once
// and again when the file changes. FileName empty: the program's data file.
QString ReplaceCharEntities(const QString &Text, bool EntitiesToChars, const QString &FileName = QString());
