#pragma once
// The ten shared syntax parsers of the data module (HTML, CSS, SASS, LESS,
// JavaScript, PHP, XML, text, SVG, Markdown). Until the main window's data
// module exists, the developer window (and the tests) create them with this
// object; it fills DataMain's parser fields and the file-type table, and
// empties the fields again when it goes.
#include <memory>
#include <vector>

class TEasyEditorParser;

class TSharedParsers
{
public:
    TSharedParsers();
    ~TSharedParsers();
    TSharedParsers(const TSharedParsers &) = delete;
    TSharedParsers &operator=(const TSharedParsers &) = delete;
    const std::vector<TEasyEditorParser *> &Parsers() const { return FParsers; }

private:
    std::vector<std::unique_ptr<TEasyEditorParser>> FOwned;
    std::vector<TEasyEditorParser *> FParsers;
};
