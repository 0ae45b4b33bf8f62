#pragma once
// The preprocessor of plug-in scripts. Directives are block comments that
// begin with "/*$":
//   /*$IF build OP N*/ ... /*$IFEND*/  keeps the block when the program's build
//       number compares so with N (OP one of > < = != <> <= >=); otherwise the
//       whole block, both directives included, becomes blanks;
//   /*$INCLUDE file*/  inserts the preprocessed text of the plug-in folder's
//       file right after the directive.
// The work is done on the UTF-8 bytes of the text: a removed block keeps its
// byte length (one blank per byte), so everything after it keeps its byte
// position; line breaks inside it become blanks.
#include <QString>

#include <stdexcept>

// A failure of the preprocessor; what() is the message in UTF-8.
class EPreprocessorError : public std::runtime_error
{
public:
    explicit EPreprocessorError(const QString &Message)
        : std::runtime_error(Message.toStdString()), FMessage(Message) {}
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};

// Positions are 1-based byte positions in the UTF-8 form of the text.
struct TPrecompileStackItem
{
    QString Operation; // "IF" or "INCLUDE"
    int StartPos = 0;
    int EndPos = -1; // IF: -1 while open, then just after "/*$IFEND*/"
    bool MustDelete = false;
    QString Extra; // INCLUDE: the file name
};

// The processed text. BaseFolder is the plug-in folder with a trailing "/";
// include names are relative to it ("\" is read as "/"). An include is read
// by its byte-order mark, else as UTF-8 when it is valid UTF-8, else as
// windows-1252. Build is the program's build number (GetExeBuildNumber()
// when negative). Raises EPreprocessorError: "Unknown compiler directive
// ...", "Invalid reference number for ...", "Invalid comparison sign ...",
// "Unexpected ...", "Missing IFEND compiler directive", "Include cycle: "
// + the file name, or the reading error of an include.
QString PreprocessPluginScript(const QString &Text, const QString &BaseFolder, int Build = -1);
