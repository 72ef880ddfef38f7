// The icon is drawn from the SVG built into the program, at the sizes desktops ask for: a missing
// resource or SVG plugin gives an empty or blank picture instead.
#include "ProgramIcon.h"

#include <QImage>
#include <QtTest>

class TstProgramIcon : public QObject {
    Q_OBJECT

  private slots:
    void drawnAtSize_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("menu") << 16;
        QTest::newRow("task bar") << 48;
        QTest::newRow("large") << 256;
    }
    void drawnAtSize() {
        QFETCH(int, size);
        const QImage image =
            programIcon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(size, size));
        const auto at = [&](double x, double y) { return image.pixelColor(int(x * size), int(y * size)); };
        // The rounded corner stays clear, the square is blue and the tick's elbow white.
        QCOMPARE(at(0, 0).alpha(), 0);
        const QColor square = at(0.5, 0.2);
        QVERIFY2(square.blue() > 150 && square.red() < 100 && square.alpha() == 255,
                 qPrintable(square.name()));
        const QColor tick = at(108.0 / 256, 180.0 / 256);
        QVERIFY2(tick.red() > 200 && tick.green() > 200 && tick.blue() > 200, qPrintable(tick.name()));
    }
};

QTEST_MAIN(TstProgramIcon)
#include "tst_programicon.moc"
