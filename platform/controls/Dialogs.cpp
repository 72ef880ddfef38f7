/*
 * Builds every message box and text prompt the same way, with plain-text labels, and either runs
 * it modally or, in scripted mode, records what it would show and answers from queues. The mode,
 * the queues and the record all live in one function-local Script. Button values are mapped to and
 * from QMessageBox standard buttons. setScripted() empties the queues and the record, so it must
 * come before any pushed answers.
 */
#include "controls/Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

namespace controls {
namespace {
struct Answer {
    Button button;
    std::function<void()> before;
};
struct Script {
    bool on = false;
    QList<Answer> answers;
    QList<std::optional<QString>> promptAnswers;
    QList<Dialogs::Shown> shown;
};
// The static is built on first use, so any call here finds the script ready.
Script& script() {
    static Script s;
    return s;
}

QString captionFor(MsgKind kind) {
    switch (kind) {
    case MsgKind::Error:
        return QStringLiteral("Error");
    case MsgKind::Warning:
        return QStringLiteral("Warning");
    case MsgKind::Confirmation:
        return QStringLiteral("Confirm");
    case MsgKind::Information:
        break;
    }
    const QString title = QApplication::applicationDisplayName();
    return title.isEmpty() ? QStringLiteral("Information") : title;
}

QMessageBox::Icon iconFor(MsgKind kind) {
    switch (kind) {
    case MsgKind::Error:
        return QMessageBox::Critical;
    case MsgKind::Warning:
        return QMessageBox::Warning;
    case MsgKind::Confirmation:
        return QMessageBox::Question;
    case MsgKind::Information:
        break;
    }
    return QMessageBox::Information;
}

QMessageBox::StandardButton toStandard(Button b) {
    switch (b) {
    case Button::Ok:
        return QMessageBox::Ok;
    case Button::Cancel:
        return QMessageBox::Cancel;
    case Button::Yes:
        return QMessageBox::Yes;
    case Button::No:
        return QMessageBox::No;
    case Button::None:
        break;
    }
    return QMessageBox::NoButton;
}

// The parameter is an int because exec() returns one; any result other than the four standard
// buttons maps to None.
Button fromStandard(int b) {
    switch (b) {
    case QMessageBox::Ok:
        return Button::Ok;
    case QMessageBox::Cancel:
        return Button::Cancel;
    case QMessageBox::Yes:
        return Button::Yes;
    case QMessageBox::No:
        return Button::No;
    default:
        return Button::None;
    }
}
} // namespace

void Dialogs::message(const QString& text, MsgKind kind, QWidget* parent) {
    ask(text, {Button::Ok}, kind, parent);
}

Button Dialogs::ask(const QString& text, const QList<Button>& buttons, MsgKind kind, QWidget* parent) {
    Script& s = script();
    // A scripted box gets no parent; otherwise it uses the given parent, or else the active
    // window.
    QMessageBox box(iconFor(kind), captionFor(kind), QString(), QMessageBox::NoButton,
                    s.on ? nullptr : parent ? parent : QApplication::activeWindow());
    // Set before the text: a label left to guess takes a title such as <img src="/dev/zero"> for
    // markup and loads the file.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    for (Button b : buttons)
        box.addButton(toStandard(b));
    // A list with no buttons still gets OK, and the scripted default answer is then Ok as well.
    if (buttons.isEmpty())
        box.addButton(QMessageBox::Ok);
    if (s.on) {
        // The record is read back from the built box, so a test sees the caption, text and format
        // the real box would use.
        s.shown.append({kind, box.windowTitle(), box.text(), box.textFormat()});
        if (s.answers.isEmpty())
            return buttons.isEmpty() ? Button::Ok : buttons.first();
        const Answer answer = s.answers.takeFirst();
        // before() runs while the box still exists, ahead of returning the answer.
        if (answer.before)
            answer.before();
        return answer.button;
    }
    return fromStandard(box.exec());
}

std::optional<QString> Dialogs::prompt(const QString& caption, const QString& label, const QString& initial,
                                       QWidget* parent) {
    Script& s = script();
    QInputDialog dialog(s.on ? nullptr : parent ? parent : QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(QString()); // makes the label, to be told its format before its text
    // If no direct child QLabel is found, the format is left to the dialog and the record reports
    // AutoText.
    QLabel* shownLabel = dialog.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (shownLabel)
        shownLabel->setTextFormat(Qt::PlainText);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    if (s.on) {
        // Prompts are recorded under the Confirmation kind.
        s.shown.append({MsgKind::Confirmation, dialog.windowTitle(), dialog.labelText(),
                        shownLabel ? shownLabel->textFormat() : Qt::AutoText});
        // Prompt answers are consumed in order, and an empty queue cancels.
        return s.promptAnswers.isEmpty() ? std::nullopt : s.promptAnswers.takeFirst();
    }
    // A rejected dialog gives nullopt, so an accepted empty text stays distinct from a cancel.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

// Switching the mode either way also drops unused answers and every recorded box.
void Dialogs::setScripted(bool on) {
    Script& s = script();
    s.on = on;
    s.answers.clear();
    s.promptAnswers.clear();
    s.shown.clear();
}
bool Dialogs::scripted() {
    return script().on;
}
void Dialogs::pushAnswer(Button answer) {
    script().answers.append({answer, {}});
}
void Dialogs::pushAnswer(Button answer, std::function<void()> before) {
    script().answers.append({answer, std::move(before)});
}
void Dialogs::pushPromptAnswer(std::optional<QString> answer) {
    script().promptAnswers.append(std::move(answer));
}
QList<Dialogs::Shown> Dialogs::shown() {
    return script().shown;
}
// Only the texts are kept, in the order the boxes were built.
QStringList Dialogs::shownTexts() {
    QStringList out;
    for (const Shown& s : script().shown)
        out << s.text;
    return out;
}
void Dialogs::clearShown() {
    script().shown.clear();
}

} // namespace controls
