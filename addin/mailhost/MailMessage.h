#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One RFC 822 message as the mail host presents it: the decoded subject and a body text. Of a
// multipart message the body is its first text that is not an attachment; among alternatives the
// plain text is preferred, and HTML is turned into text when there is nothing else. A text longer
// than 16 MB is cut there, with a line that says so.
struct MailMessage {
    QString subject;
    QString body;
};

// Null, with the reason, when the bytes hold no message.
std::optional<MailMessage> ParseMailMessage(const QByteArray& raw, QString* error = nullptr);
// The same for a message file, read as far as needed: its attachments are never loaded.
std::optional<MailMessage> ParseMailFile(const QString& path, QString* error = nullptr);
