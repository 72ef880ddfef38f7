/*
 * Drives the splash and about window TSplash through its public members, under a TestEnvironment
 * that collects the sites the window asks to open instead of starting a browser. Each test gets a
 * fresh environment in init and drops it in cleanup. A test that wants the timer to fire must set
 * a short splash time before it constructs the window. The tests cover the generated picture, the
 * look of the window as a splash, every way the splash closes, the modal about mode and the return
 * from it to a splash, and the two links that open web sites.
 */
#include "BuildSettings.h"
#include "frmSplash/frmSplash.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QtTest>

class TestSplash : public QObject {
    Q_OBJECT

    // No test may start a real browser.
    std::optional<TestEnvironment> m_env;

    // Returns the first child label whose text matches exactly, or null when no label has that
    // text.
    static QLabel* labelWithText(const TSplash& w, const QString& text) {
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->text() == text)
                return l;
        return nullptr;
    }
    // Through the window, so the click lands on whatever widget is on top at that point.
    static void clickWindowAt(TSplash& w, QPoint pos) {
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, pos);
    }
    // Maps the centre of the child's own rect into the window's coordinates, the form
    // clickWindowAt takes.
    static QPoint centreOf(const TSplash& w, const QWidget* child) {
        return child->mapTo(&w, child->rect().center());
    }

  private slots:
    void init() {
        // Long enough that only the timer test sees the timer fire.
        m_env.emplace();
        m_env->setSplashTime(60000);
    }
    void cleanup() { m_env.reset(); }

    // Judges the generated picture by statistics rather than exact pixels: more than 100 distinct
    // colours, opaque on a sample grid, and over 500 near-white pixels in the 240 x 100 area at
    // the top left. Then the window must be exactly the picture's size, with the Picture label
    // covering it and showing the same image.
    void picture() {
        const QImage img = TSplash::picture();
        QCOMPARE(img.size(), QSize(474, 257));

        QSet<QRgb> colours;
        int nearWhiteInTitle = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                colours.insert(c);
                if (y < 100 && x < 240 && qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230)
                    ++nearWhiteInTitle;
            }
        QVERIFY2(colours.size() > 100, qPrintable(QString::number(colours.size())));
        // A 16-pixel grid gives 30 x 17 sample points for 474 x 257, enough to catch a transparent
        // ground without visiting every pixel.
        for (int y = 0; y < img.height(); y += 16)
            for (int x = 0; x < img.width(); x += 16)
                QCOMPARE(qAlpha(img.pixel(x, y)), 255);
        // The large white product name over the dark upper left.
        QVERIFY2(nearWhiteInTitle > 500, qPrintable(QString::number(nearWhiteInTitle)));

        TSplash w;
        QCOMPARE(w.size(), img.size());
        auto* pic = w.findChild<QLabel*>(QStringLiteral("Picture"));
        QVERIFY(pic);
        QCOMPARE(pic->geometry(), w.rect());
        // The pixmap is converted back to the picture's format, so the comparison is of pixel
        // values and not of storage formats.
        QCOMPARE(pic->pixmap().toImage().convertToFormat(img.format()), img);
    }

    void showAsSplash() {
        // The interval is read from the environment when the window is built, but the timer starts
        // only with showAsSplash.
        m_env->setSplashTime(4321);
        TSplash w;
        QCOMPARE(w.Timer1->interval(), 4321);
        QVERIFY(!w.Timer1->isActive());

        w.showAsSplash();
        QVERIFY(w.isVisible());
        QVERIFY(!w.isModal());
        QVERIFY(w.Timer1->isActive());
        QVERIFY(w.CloseButton->isHidden());
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!w.windowTitle().isEmpty());
        // Allows two pixels of rounding, summed over both axes, between the window's centre and
        // the centre of the available screen area.
        const QPoint offCentre = w.geometry().center() - w.screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

        QLabel* version = labelWithText(w, QStringLiteral("Version 2.1.1.8"));
        QVERIFY(version);
        QVERIFY(version->isVisible());
        // The label is found by its literal text and then checked against the build's version
        // macro, so both must agree.
        QCOMPARE(version->text(), QStringLiteral("Version ") + QStringLiteral(VORREL_VERSION_TEXT));

        auto* pic = w.findChild<QLabel*>(QStringLiteral("Picture"));
        QVERIFY(pic);
        QCOMPARE(pic->accessibleName(), QStringLiteral("Vorrel"));
        auto* maker = w.findChild<QWidget*>(QStringLiteral("MakerPanel"));
        QVERIFY(maker);
        QCOMPARE(maker->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!maker->autoFillBackground());
        // The maker panel paints no background of its own and lies wholly inside the window.
        QVERIFY(w.rect().contains(QRect(maker->mapTo(&w, QPoint()), maker->size())));

        // Every widget can be found by name, and the visible ones stay inside the window.
        for (QWidget* child : w.findChildren<QWidget*>()) {
            // An unnamed child fails with its class name as the message.
            QVERIFY2(!child->objectName().isEmpty(), child->metaObject()->className());
            if (child->isVisible())
                QVERIFY2(w.rect().contains(QRect(child->mapTo(&w, QPoint()), child->size())),
                         qPrintable(child->objectName()));
        }
        QCOMPARE(w.Timer1->objectName(), QStringLiteral("Timer1"));
        QCOMPARE(w.CloseButton->objectName(), QStringLiteral("CloseButton"));
        QCOMPARE(w.CloseButton->text(), QStringLiteral("Close"));
    }

    void splashCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("timer tick") << "timer";
        QTest::newRow("click on the picture") << "picture";
        QTest::newRow("click on the version text") << "version";
        QTest::newRow("Escape key") << "escape";
        QTest::newRow("close()") << "close";
    }
    // Each row closes the splash one way. Only the timer row shortens the splash time to 20 ms, so
    // that the timer fires within QTRY_VERIFY's wait. The other rows keep the 60-second time set
    // in init.
    void splashCloses() {
        QFETCH(QString, how);
        if (how == QLatin1String("timer"))
            m_env->setSplashTime(20);
        TSplash w;
        w.showAsSplash();
        QVERIFY(w.isVisible());
        QVERIFY(w.Timer1->isActive());

        if (how == QLatin1String("picture"))
            clickWindowAt(w, QPoint(200, 160));
        else if (how == QLatin1String("version"))
            clickWindowAt(w, centreOf(w, labelWithText(w, QStringLiteral("Version 2.1.1.8"))));
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&w, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            w.close();

        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!w.Timer1->isActive());
        // No way of closing may open a web site.
        QVERIFY(m_env->takeOpened().isEmpty());
    }

    // The Close button accepts the dialog; a click on the picture rejects it.
    void showAsAbout_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expectedResult");
        QTest::newRow("Close button") << "button" << int(QDialog::Accepted);
        QTest::newRow("click on the picture") << "picture" << int(QDialog::Rejected);
    }
    void showAsAbout() {
        QFETCH(QString, how);
        QFETCH(int, expectedResult);
        TSplash w;
        // Straight from the splash to the about box, as when the user asks for it early.
        w.showAsSplash();
        QVERIFY(w.Timer1->isActive());

        bool visible = false, modal = false, buttonShown = false, timerOn = true, onTop = true;
        // Runs once the modal loop inside showAsAbout has started. It records the state seen there
        // and then closes the dialog. The flags start opposite to the expected values, so if the
        // lambda never ran the checks below fail.
        QTimer::singleShot(0, &w, [&] {
            visible = w.isVisible();
            modal = w.isModal();
            buttonShown = w.CloseButton->isVisible();
            timerOn = w.Timer1->isActive();
            onTop = w.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (how == QLatin1String("button"))
                QTest::mouseClick(w.CloseButton, Qt::LeftButton);
            else
                clickWindowAt(w, QPoint(200, 160));
        });
        // Only there so a failing close cannot hang the run.
        QTimer::singleShot(10000, &w, [&] { w.done(-1); });
        // Blocks in the dialog's own event loop until it is closed, and returns the result code.
        const int result = w.showAsAbout();

        QCOMPARE(result, expectedResult);
        QVERIFY(!w.isVisible());
        QVERIFY(visible);
        QVERIFY(modal);
        QVERIFY(buttonShown);
        QVERIFY(!timerOn);
        QVERIFY(!onTop);
        QVERIFY(!w.Timer1->isActive());

        // Back to a splash: on top, frameless, timed, without the button.
        w.showAsSplash();
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(w.CloseButton->isHidden());
        QVERIFY(w.Timer1->isActive());
        QVERIFY(!w.isModal());
    }

    // Each link widget must open exactly its build-time URL.
    void webSites_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("url");
        QTest::newRow("product link") << "ProductLink" << QStringLiteral(VORREL_PRODUCT_URL);
        QTest::newRow("maker panel") << "MakerPanel" << QStringLiteral(VORREL_MAKER_URL);
    }
    void webSites() {
        QFETCH(QString, widget);
        QFETCH(QString, url);
        TSplash w;
        w.showAsSplash();
        auto* target = w.findChild<QWidget*>(widget);
        QVERIFY(target);
        QVERIFY(target->isVisible());

        clickWindowAt(w, centreOf(w, target));
        // One click opens one site, the one belonging to that widget.
        QCOMPARE(m_env->takeOpened(), QStringList{url});
        // Opening the site does not also count as a click that dismisses the picture.
        QVERIFY(w.isVisible());
        QVERIFY(w.Timer1->isActive());
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
