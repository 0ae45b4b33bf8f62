#pragma once
// The Markdown processor of the previews: CommonMark with the GitHub
// extensions (tables, strikethrough, autolinks, task lists), the author's
// raw HTML kept, whose paragraphs, headings, block quotes and list items carry
// data-source-line="N", N the 1-based line of the source where the block
// begins. Other blocks carry no position.
#include <QString>

class TCommonMarkProcessorLineNumbers
{
public:
    TCommonMarkProcessorLineNumbers() = default;
    // The HTML of the Markdown source.
    QString process(const QString &Source) const;

private:
    bool FIncludeLineNumbers = true;
};

// The same HTML without positions and without the author's raw HTML (for
// pages that do not come from the user's own preview).
QString CommonMarkToHtml(const QString &Source);

// Installs the processor as the documents' Markdown converter.
void InstallMarkdownProcessor();
