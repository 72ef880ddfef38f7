#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <Qt>
#include <optional>

class QWidget;

namespace controls {

enum class MsgKind { Information, Warning, Error, Confirmation };
enum class Button { None, Ok, Cancel, Yes, No };

// Every message box, confirmation and text prompt of the program goes through here, so that
// tests can answer them and read their exact texts. Texts are shown as they are, never as markup:
// they name titles, templates, users and files that anyone may have chosen.
class Dialogs {
  public:
    struct Shown {
        MsgKind kind;
        QString caption;
        QString text;
        Qt::TextFormat format; // how the box built for the text would present it
    };

    // A message with an OK button. The caption follows the kind ("Error", "Warning",
    // "Information"); Information without a caption uses the application's title.
    static void message(const QString& text, MsgKind kind = MsgKind::Information, QWidget* parent = nullptr);
    static Button ask(const QString& text, const QList<Button>& buttons, MsgKind kind = MsgKind::Confirmation,
                      QWidget* parent = nullptr);
    // Returns the entered text, or nothing when the user cancels.
    static std::optional<QString> prompt(const QString& caption, const QString& label, const QString& initial,
                                         QWidget* parent = nullptr);

    // Scripted mode: every box is built but not shown, recorded and answered from the queues
    // (an empty queue answers the first button, or cancels a prompt).
    static void setScripted(bool on);
    static bool scripted();
    static void pushAnswer(Button answer);
    // The same, running before() while the box is up, as something that happens while a user
    // reads it.
    static void pushAnswer(Button answer, std::function<void()> before);
    static void pushPromptAnswer(std::optional<QString> answer);
    static QList<Shown> shown();
    static QStringList shownTexts();
    static void clearShown();
};

} // namespace controls
