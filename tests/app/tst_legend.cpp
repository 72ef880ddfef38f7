/*
 * Tests the status-icon legend: TLegend::LegendPicture draws the key image, and a LegendTrigger
 * widget shows that image in a borderless top-level window while a mouse button is held on it. The
 * trigger creates the legend window and hands back the same one on every legend() call, so later
 * checks can hold a pointer across presses. Where the window appears depends on the anchor in
 * force at the moment of each press: a function, a widget's bottom-left corner, or by default the
 * trigger's own bottom-left corner. The window is then moved sideways if needed to stay inside the
 * screen's free area.
 */
#include "frmLegend/frmLegend.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

class TestLegend : public QObject {
    Q_OBJECT

  private slots:
    void picture() {
        const QImage img = TLegend::LegendPicture();
        QCOMPARE(img.size(), QSize(353, 246));

        QHash<QRgb, int> counts;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ++counts[img.pixel(x, y) | 0xff000000];
        // Each key colour at least as a swatch's worth of exact pixels, so antialiased text cannot pass for
        // it.
        const QList<QPair<const char*, QRgb>> wanted = {
            {"red", qRgb(255, 0, 0)},        {"lime", qRgb(0, 255, 0)},     {"yellow", qRgb(255, 255, 0)},
            {"silver", qRgb(192, 192, 192)}, {"grey", qRgb(128, 128, 128)}, {"black", qRgb(0, 0, 0)},
        };
        // 64 exact pixels is about one 8x8 swatch, for example; a colour that appears only at
        // glyph edges stays well below that.
        for (const auto& [name, rgb] : wanted)
            QVERIFY2(counts.value(rgb) >= 64,
                     qPrintable(QStringLiteral("%1: %2").arg(name).arg(counts.value(rgb))));
    }

    void window() {
        LegendTrigger trigger;
        TLegend* legend = trigger.legend();
        QCOMPARE(legend->size(), QSize(353, 246));
        QVERIFY(legend->isWindow());
        // Either a plain frameless window or one whose type is ToolTip passes, because both come
        // up without a title bar.
        QVERIFY(legend->windowFlags().testFlag(Qt::FramelessWindowHint) ||
                (legend->windowFlags() & Qt::WindowType_Mask) == Qt::ToolTip);
        // A second call must return the same object, not build a new window.
        QCOMPARE(trigger.legend(), legend);

        QCOMPARE(trigger.pixmap().size(), QSize(42, 15));
        QCOMPARE(trigger.size(), QSize(42, 15));
        QCOMPARE(trigger.toolTip(), QStringLiteral("Display status icon legend (hold mouse button down)"));
        QCOMPARE(trigger.accessibleName(), QStringLiteral("Status icon legend"));
    }

    // Each row picks an anchor kind and a mouse button, so left, right and middle buttons are all
    // shown to open the legend.
    void pressShowsReleaseHides_data() {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("function, left") << "function" << Qt::LeftButton;
        QTest::newRow("function, right") << "function" << Qt::RightButton;
        QTest::newRow("panel, left") << "panel" << Qt::LeftButton;
        QTest::newRow("panel, middle") << "panel" << Qt::MiddleButton;
        QTest::newRow("none: under the trigger") << "none" << Qt::LeftButton;
    }

    void pressShowsReleaseHides() {
        QFETCH(QString, anchor);
        QFETCH(Qt::MouseButton, button);

        QWidget window;
        window.move(40, 30);
        auto* layout = new QVBoxLayout(&window);
        auto* panel = new QWidget;
        panel->setFixedSize(300, 40);
        auto* panelLayout = new QHBoxLayout(panel);
        auto* trigger = new LegendTrigger;
        panelLayout->addStretch();
        panelLayout->addWidget(trigger);
        layout->addWidget(panel);
        layout->addStretch();
        window.resize(320, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QPoint expected;
        if (anchor == "function") {
            expected = QPoint(123, 77);
            trigger->setAnchor([] { return QPoint(123, 77); });
        } else if (anchor == "panel") {
            trigger->setAnchorWidget(panel);
            expected = panel->mapToGlobal(QPoint(0, panel->height()));
        } else {
            // With no anchor set, the legend drops below the trigger, at the trigger's bottom-left
            // corner in global coordinates.
            expected = trigger->mapToGlobal(QPoint(0, trigger->height()));
        }
        // The anchor must not be the place a new window would land anyway.
        QVERIFY(expected != QPoint(0, 0));

        TLegend* legend = trigger->legend();
        QVERIFY(!legend->isVisible());

        // Two rounds show that a hidden legend opens again at the same place and is still the same
        // object.
        for (int round = 0; round < 2; ++round) {
            QTest::mousePress(trigger, button, {}, QPoint(5, 5));
            QVERIFY(legend->isVisible());
            QCOMPARE(legend->pos(), expected);
            QCOMPARE(trigger->legend(), legend);
            QTest::mouseRelease(trigger, button, {}, QPoint(5, 5));
            QVERIFY(!legend->isVisible());
        }
    }

    // The anchor is read at each press, so a panel that moved since is followed.
    void anchorFollowsPanel() {
        QWidget window;
        window.resize(300, 200);
        auto* panel = new QWidget(&window);
        panel->setGeometry(10, 20, 200, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The trigger is never shown; QTest delivers the press to it directly.
        LegendTrigger trigger;
        trigger.setAnchorWidget(panel);

        QTest::mousePress(&trigger, Qt::LeftButton, {}, QPoint(3, 3));
        const QPoint first = trigger.legend()->pos();
        // The panel sits at (10,20) with height 30, so its bottom-left corner is (10,50) in window
        // coordinates.
        QCOMPARE(first, window.mapToGlobal(QPoint(10, 50)));
        QTest::mouseRelease(&trigger, Qt::LeftButton, {}, QPoint(3, 3));

        panel->setGeometry(70, 90, 200, 40);
        QTest::mousePress(&trigger, Qt::LeftButton, {}, QPoint(3, 3));
        // After the move the panel is at (70,90) with height 40, giving (70,130). A position
        // cached from the first press would fail here.
        QCOMPARE(trigger.legend()->pos(), window.mapToGlobal(QPoint(70, 130)));
        QTest::mouseRelease(&trigger, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!trigger.legend()->isVisible());
    }

    // A trigger at the screen's right edge still shows the whole legend.
    void legendStaysOnScreen() {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        LegendTrigger trigger;
        // The anchor is 10 pixels inside the right edge, so a 353-wide legend placed there would
        // run far off screen.
        trigger.setAnchor([&] { return QPoint(room.right() - 10, room.top() + 20); });
        QTest::mousePress(&trigger, Qt::LeftButton, {}, QPoint(3, 3));
        const QRect shown(trigger.legend()->pos(), trigger.legend()->size());
        QVERIFY2(room.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                      .arg(shown.x())
                                                      .arg(shown.y())
                                                      .arg(shown.width())
                                                      .arg(shown.height())));
        QCOMPARE(shown.top(), room.top() + 20); // moved sideways only
        QTest::mouseRelease(&trigger, Qt::LeftButton, {}, QPoint(3, 3));
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(TestLegend)
#include "tst_legend.moc"
