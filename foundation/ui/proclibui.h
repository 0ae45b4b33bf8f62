#pragma once
// The procedures of the general library that need the GUI: the clipboard
// with retries, the digit key filter, opening a page of the HTML
// specification and loading an image file.
//
// All of them must run on the main (GUI) thread.
#include <QChar>
#include <QImage>
#include <QString>

// Puts Text on the clipboard as its only content: every other format is
// replaced. Up to 3 attempts, sleeping 200 ms before the second and 300 ms
// before the third; when no clipboard can be reached nothing happens.
void SetClipboardUnicodeText(const QString &Text);
// The clipboard's text, or "" when it holds none after 3 attempts (with the
// same sleeps between them).
void GetClipboardUnicodeText(QString &Text);
// Keeps backspace (8) and the digits 0-9; any other key becomes character 0
// (swallowed) and the system beep sounds.
void FilterDigitKey(QChar &Key);
// Opens the element's page of the HTML specification (its contents page for
// an empty Element) in the user's browser. Failure is not reported.
void OpenHtmlSpecPage(const QString &Element);
// Opens Url in the user's default program only when its scheme is http,
// https, mailto or file; returns false otherwise or when opening fails.
bool OpenUrlWithSafeScheme(const QString &Url);
// Loads a BMP, PNG, GIF or JPEG file, chosen by its first bytes, into Bitmap.
// False when the kind is another or the image cannot be decoded. Throws
// std::runtime_error when the file cannot be opened.
bool LoadImageToBitmap(const QString &FileName, QImage &Bitmap);
