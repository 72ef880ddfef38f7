#pragma once

#include "automation/Object.h"

#include <QString>

// What "Send to Vorrel..." takes from the mail client: a subject and a text, found by the rules
// below. No widgets; every refusal and every member the client refuses raises AutomationError
// with the message the user is to see.

struct MailText {
    QString subject;
    QString text;
};

// Whether the text holds a character other than backspace, line breaks, blanks, no-break
// spaces, digits and the marks , - . : (a selection of only a date or a number says nothing).
bool HasContent(const QString& text);

// An opened item: the HTML editor's selection, else its whole text; else, with a word processor
// as editor, the item's body, else the document's text; else the item's body.
MailText InspectorMailText(const automation::ObjectPtr& inspector);
// The first selected item of a folder window; refuses "No e-mail is selected".
MailText ExplorerMailText(const automation::ObjectPtr& explorer);
// Refuses "Nothing to send..." followed by the text when it has no content.
void CheckContent(const MailText& mail);
