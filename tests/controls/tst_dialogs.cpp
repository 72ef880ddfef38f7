// The boxes of the one dialog service show their texts as written, never as markup: in a real box
// on the screen, and in what the scripted mode records for the program's tests.
#include "controls/Dialogs.h"
#include "support/MarkupProbe.h"
#include "support/OnModal.h"

#include <QDialog>
#include <QLabel>
#include <QtTest>

using namespace controls;

class TstDialogs : public QObject {
    Q_OBJECT

  private slots:
    void textsShowAsWritten_data() {
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<QString>("text"); // PIPE stands for a named pipe that must stay closed
        QTest::newRow("message, picture") << false << "<img src=\"PIPE\">";
        QTest::newRow("message, picture after words")
            << false << "Are you sure you want to delete the template <img src=\"PIPE\">?";
        QTest::newRow("message, escaped markup") << false << "&lt;b&gt;Bob&lt;/b&gt; & co";
        QTest::newRow("prompt, picture") << true << "<img src=\"PIPE\"> needs a name";
    }
    void textsShowAsWritten() {
        QFETCH(bool, prompt);
        QFETCH(QString, text);
        FifoTrap trap;
        QVERIFY(trap.ready());
        text.replace(QLatin1String("PIPE"), trap.path());
        auto show = [&] {
            if (prompt)
                Dialogs::prompt(QStringLiteral("Caption"), text, QString());
            else
                Dialogs::message(text, MsgKind::Warning);
        };

        QStringList shown;
        OnModal<QDialog> read([&](QDialog& box) {
            box.grab(); // laid out and drawn, as on the screen
            for (const QLabel* label : box.findChildren<QLabel*>())
                if (label->isVisible())
                    shown << shownText(label);
        });
        show();
        QVERIFY(read.ran);
        QVERIFY2(!trap.opened(), "the text was taken for markup");
        QVERIFY2(shown.contains(text), qPrintable(shown.join(QLatin1Char('|'))));

        Dialogs::setScripted(true);
        show();
        const QList<Dialogs::Shown> recorded = Dialogs::shown();
        Dialogs::setScripted(false);
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.first().text, text);
        QCOMPARE(recorded.first().format, Qt::PlainText);
        QVERIFY(!trap.opened());
    }
};

QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
