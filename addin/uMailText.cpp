/*
 * Reads the subject and text to send from the mail client's objects through automation calls, and
 * uses HasContent to decide whether a text says anything. InspectorMailText tries the opened
 * item's HTML editor, then its word-processor editor, then the item's body. ExplorerMailText takes
 * the first selected item, and CheckContent turns a text without content into the error the user
 * sees.
 */
#include "uMailText.h"

using automation::AutomationError;
using automation::invoke;
using automation::member;
using automation::Variant;

namespace {
// The client refuses members of editors it does not offer; that counts as no such editor.
Variant tryMember(const automation::ObjectPtr& object, const QString& name) {
    // Only AutomationError is caught; the empty Variant returned is not an object, so the caller
    // skips that editor.
    try {
        return object->get(name);
    } catch (const AutomationError&) {
        return {};
    }
}

MailText itemText(const Variant& item) {
    return {member(item, QStringLiteral("Subject")).toString(),
            member(item, QStringLiteral("Body")).toString()};
}
} // namespace

// Stops at the first character outside the allowed set; empty text has no such character and gives
// false. E.g. "10.5, -3:" gives false, while "Re: 3" gives true at the R.
bool HasContent(const QString& text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 8:
        case 10:
        case 13:
        case 32:
        case 44:
        case 45:
        case 46:
        case 58:
        case 160:
            continue;
        default:
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                continue;
            return true;
        }
    }
    return false;
}

MailText InspectorMailText(const automation::ObjectPtr& inspector) {
    const Variant self(inspector);
    const Variant html = tryMember(inspector, QStringLiteral("HTMLEditor"));
    if (html.isObject()) {
        MailText mail;
        const Variant range =
            invoke(member(html, QStringLiteral("Selection")), QStringLiteral("createRange"));
        mail.text = member(range, QStringLiteral("text")).toString();
        mail.subject =
            member(member(self, QStringLiteral("CurrentItem")), QStringLiteral("Subject")).toString();
        // A selection without content, including an empty one, falls back to the text range of the
        // whole body; the subject stays the item's.
        if (!HasContent(mail.text)) {
            const Variant whole =
                invoke(member(html, QStringLiteral("body")), QStringLiteral("createTextRange"));
            mail.text = member(whole, QStringLiteral("text")).toString();
        }
        return mail;
    }
    const Variant word = tryMember(inspector, QStringLiteral("WordEditor"));
    // The clicked window's item, not the active window's: a click can come from a window that is
    // not the active one, and then the task would get another mail's text.
    MailText mail = itemText(member(self, QStringLiteral("CurrentItem")));
    // With a word-processor editor, the document's text is used only when the item's body has no
    // content.
    if (word.isObject() && !HasContent(mail.text))
        mail.text = member(member(word, QStringLiteral("Content")), QStringLiteral("Text")).toString();
    return mail;
}

// Items count from 1, so Item(1) is the first selected one; when several are selected, the rest
// are ignored.
MailText ExplorerMailText(const automation::ObjectPtr& explorer) {
    const Variant selection = member(Variant(explorer), QStringLiteral("Selection"));
    if (member(selection, QStringLiteral("Count")).toInt() == 0)
        throw AutomationError(automation::E_FAIL, QStringLiteral("No e-mail is selected"));
    return itemText(invoke(selection, QStringLiteral("Item"), {1}));
}

// The refused text follows the message, so the user sees what was judged empty.
void CheckContent(const MailText& mail) {
    if (!HasContent(mail.text))
        throw AutomationError(automation::E_FAIL, QStringLiteral("Nothing to send...") + mail.text);
}
