#pragma once
// Files attached to AI requests: text files pasted into a message under a
// header with their path; images and PDFs sent as content blocks
// ({"type": "image"|"document", "source": {"type": "base64", "media_type",
// "data", "path"}}), their data stripped before a conversation is stored and
// read again before a request.
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>

// The path as the AI sees it: below Base with "/" separators, else the bare
// file name (Base compared without regard to letter case).
QString AIDisplayPath(const QString &Path, const QString &Base);
// "- " + display path per existing file, joined by CR LF.
QString AttachedFilesList(const QStringList &Files, const QString &Base);
// "---", display path, "---" and the text of every existing file.
QString AttachedFilesContent(const QStringList &Files, const QString &Base);
bool IsImageFile(const QString &FileName);
bool IsPdfFile(const QString &FileName);
bool IsVisualAttachment(const QString &FileName);
// The bytes in base64 without line breaks; empty when the file is missing.
QString FileToBase64(const QString &FileName);
QString AttachmentMediaType(const QString &FileName);
bool HasVisualAttachments(const QStringList &Files);
// One block per image or PDF, then one text block for text files and Prompt.
QJsonArray BuildAttachmentContent(const QStringList &Files, const QString &Prompt, const QString &Base);
bool IsContentBlockArray(const QString &Content);
// The blocks with their data read again from their files. Only an image or
// PDF path that FilesSent lists (files the user attached in this
// conversation) is read: a path that came back from the service is never
// opened on its own say. Other blocks keep their stored data or are dropped
// when they have none. Nothing when Content is not a JSON array.
std::optional<QJsonArray> ReloadContentBlocks(const QString &Content, const QStringList &FilesSent);
// The content without base64 data (unchanged when it is not a JSON array).
QString StripContentBlockData(const QString &Content);
// Appends Path unless the list holds exactly that string.
void AddFileSent(QStringList &FilesSent, const QString &Path);
