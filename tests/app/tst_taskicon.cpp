/*
 * Checks the task status icon painter DrawStatusIcon, its text form StatusIconDescription, and
 * three small pictures. makeTask builds a task with a fixed ID, a status, predecessor and
 * successor states, and a due date relative to the fixed Today. drawn paints the task onto a
 * magenta-filled image, so any pixel the painter leaves alone stays magenta. The pixel test maps
 * every position through IconArt to a role whose colour comes from the data row, and
 * followsContentRect checks the same shape moved and made taller. The rest check descriptions as
 * exact strings, and the pictures by size, borders and amount of ink.
 */
#include "engine/DateTimeNumber.h"
#include "widgets/TaskIcon.h"

#include <QPainter>
#include <QtTest>

namespace {

// Plain RGB colours that the painted pixels are compared with. Magenta is the ground that marks
// pixels the painter did not touch.
const QColor Magenta(255, 0, 255);
const QColor Red(255, 0, 0);
const QColor Lime(0, 255, 0);
const QColor Black(0, 0, 0);
const QColor Grey(128, 128, 128);
const QColor Silver(192, 192, 192);
const QColor Yellow(255, 255, 0);
const QColor White(255, 255, 255);

// A fixed day, so nothing depends on when the tests run.
const QDate Today(2024, 3, 15);

// The icon in a 17-pixel row, drawn by hand from the pixel rules: F frame, W white inside,
// P predecessor corner, C centre, S successor corner, '.' untouched.
const char* const IconArt[17] = {
    ".................", //
    ".................", //
    "..FFFFFFFFFFFFF..", //
    "..FWWWWWWWWWWWF..", //
    "..FWPPPPPPPPPWF..", //
    "..FWPPPPPPPPSWF..", //
    "..FWPPCCCCCSSWF..", //
    "..FWPPCCCCCSSWF..", //
    "..FWPPCCCCCSSWF..", //
    "..FWPPCCCCCSSWF..", //
    "..FWPPCCCCCSSWF..", //
    "..FWPPSSSSSSSWF..", //
    "..FWPSSSSSSSSWF..", //
    "..FWWWWWWWWWWWF..", //
    "..FFFFFFFFFFFFF..", //
    ".................", //
    ".................", //
};

// NoDate stands for a task without a due date; other values are days from Today.
constexpr int NoDate = 9999;

// NoDate maps to a Due of 0; any other offset becomes that day's date-time number plus a fraction
// of a day.
TaskNodeData makeTask(int status, char pred, char succ, int dueInDays) {
    TaskNodeData t;
    t.ID = 42;
    t.Status = qint16(status);
    t.PredState = pred;
    t.SuccState = succ;
    // An evening time of day: the frame goes by the date alone.
    t.Due = dueInDays == NoDate ? 0 : engine::toDateTimeNumber(Today.addDays(dueInDays)) + 0.75;
    return t;
}

// Format_RGB32 holds no alpha, so every pixel compares as an opaque colour. The content rect may
// be smaller than the image or offset within it.
QImage drawn(const QSize& size, const QRect& content, const TaskNodeData& task) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Magenta);
    QPainter p(&img);
    DrawStatusIcon(p, content, task, Today);
    return img;
}

// A colour as (r,g,b), for failure messages.
QString describe(const QColor& c) {
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

class TestTaskIcon : public QObject {
    Q_OBJECT

  private slots:
    // The frame follows the due date: due today or earlier is Red, while tomorrow, later or no
    // date is Grey. The centre follows the status: 1 Lime, 2 Black, 0 Silver, and 3 or any other
    // value Yellow. Each corner follows its link state: 'C' Lime, 'I' Red, and 'N' or any other
    // character Black.
    void pixels_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<char>("pred");
        QTest::addColumn<char>("succ");
        QTest::addColumn<int>("due");
        QTest::addColumn<QColor>("frame");
        QTest::addColumn<QColor>("predColour");
        QTest::addColumn<QColor>("centre");
        QTest::addColumn<QColor>("succColour");

        QTest::newRow("due today is overdue") << 1 << 'N' << 'N' << 0 << Red << Black << Lime << Black;
        QTest::newRow("due tomorrow") << 1 << 'N' << 'N' << 1 << Grey << Black << Lime << Black;
        QTest::newRow("no due date") << 1 << 'N' << 'N' << NoDate << Grey << Black << Lime << Black;
        // A complete task still gets the red frame when past due; only the centre shows that it is
        // complete.
        QTest::newRow("complete past due") << 2 << 'N' << 'N' << -3 << Red << Black << Black << Black;
        QTest::newRow("predecessors complete") << 1 << 'C' << 'N' << NoDate << Grey << Lime << Lime << Black;
        QTest::newRow("successors incomplete") << 1 << 'N' << 'I' << NoDate << Grey << Black << Lime << Red;
        QTest::newRow("predecessors incomplete, successors complete")
            << 1 << 'I' << 'C' << 5 << Grey << Red << Lime << Lime;
        QTest::newRow("unset link states are black")
            << 1 << '\0' << 'x' << NoDate << Grey << Black << Lime << Black;
        QTest::newRow("deleted") << 0 << 'C' << 'C' << NoDate << Grey << Lime << Silver << Lime;
        QTest::newRow("on hold") << 3 << 'C' << 'C' << NoDate << Grey << Lime << Yellow << Lime;
        // An unknown status takes the same yellow centre as on hold, and every other part still
        // follows the rules.
        QTest::newRow("unknown status") << 7 << 'I' << 'I' << -1 << Red << Red << Yellow << Red;
    }

    // Every pixel of a 40 x 17 picture, against the hand-drawn map.
    void pixels() {
        QFETCH(int, status);
        QFETCH(char, pred);
        QFETCH(char, succ);
        QFETCH(int, due);
        QFETCH(QColor, frame);
        QFETCH(QColor, predColour);
        QFETCH(QColor, centre);
        QFETCH(QColor, succColour);

        // The image is 40 pixels wide, but the icon spans only the first 17 columns. Everything to
        // the right must stay magenta.
        const QImage img = drawn(QSize(40, 17), QRect(0, 0, 40, 17), makeTask(status, pred, succ, due));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Columns past the 17 in IconArt count as untouched.
                const char part = x < 17 ? IconArt[y][x] : '.';
                QColor want;
                switch (part) {
                case 'F':
                    want = frame;
                    break;
                case 'W':
                    want = White;
                    break;
                case 'P':
                    want = predColour;
                    break;
                case 'C':
                    want = centre;
                    break;
                case 'S':
                    want = succColour;
                    break;
                default:
                    want = Magenta;
                    break;
                }
                const QColor got = img.pixelColor(x, y);
                QVERIFY2(got == want, qPrintable(QStringLiteral("pixel (%1,%2) part '%3': got %4, want %5")
                                                     .arg(x)
                                                     .arg(y)
                                                     .arg(part)
                                                     .arg(describe(got), describe(want))));
            }
    }

    // The same icon drawn at the origin, shifted inside a larger image, and in a row taller than
    // 17.
    void followsContentRect_data() {
        QTest::addColumn<QRect>("content");
        QTest::newRow("17 high at origin") << QRect(0, 0, 40, 17);
        QTest::newRow("offset") << QRect(9, 4, 30, 17);
        QTest::newRow("taller row") << QRect(3, 2, 30, 22);
    }

    // The corners hang from the top, only the frame's bottom follows the row's exclusive bottom edge.
    void followsContentRect() {
        QFETCH(QRect, content);
        const int L = content.left();
        const int T = content.top();
        // B is the row's exclusive bottom. For QRect(3, 2, 30, 22), bottom() is 23, so B is 24 and
        // the frame's lower edge is at B - 3 = 21. For a 17-high row at the origin, B is 17 and
        // the edge is at 14, the last F row of IconArt.
        const int B = content.bottom() + 1;
        // Status 3, predecessors 'C', successors 'I', due today. By the pixel rules this gives a
        // Red frame, a Lime predecessor corner, a Yellow centre and a Red successor corner.
        const QImage img = drawn(QSize(50, 30), content, makeTask(3, 'C', 'I', 0));

        auto at = [&](int x, int y) { return img.pixelColor(x, y); };
        QCOMPARE(at(L + 2, T + 2), Red);
        QCOMPARE(at(L + 14, T + 2), Red);
        QCOMPARE(at(L + 2, B - 3), Red);
        QCOMPARE(at(L + 14, B - 3), Red);
        // White lies inside the frame at the top, and at B - 4 on both sides, however tall the
        // row.
        QCOMPARE(at(L + 3, T + 3), White);
        QCOMPARE(at(L + 13, B - 4), White);
        QCOMPARE(at(L + 3, B - 4), White);
        // Just outside the frame on every side.
        QCOMPARE(at(L + 15, T + 2), Magenta);
        QCOMPARE(at(L + 1, T + 2), Magenta);
        QCOMPARE(at(L + 2, T + 1), Magenta);
        QCOMPARE(at(L + 2, B - 2), Magenta);
        QCOMPARE(at(L + 15, B - 3), Magenta);
        // Corners and centre at fixed distances from the top, whatever the row height.
        QCOMPARE(at(L + 4, T + 4), Lime);
        QCOMPARE(at(L + 4, T + 12), Lime);
        QCOMPARE(at(L + 4, T + 13), White);
        QCOMPARE(at(L + 6, T + 6), Yellow);
        QCOMPARE(at(L + 10, T + 10), Yellow);
        QCOMPARE(at(L + 11, T + 11), Red);
        QCOMPARE(at(L + 12, T + 12), Red);
        QCOMPARE(at(L + 12, T + 13), White);
    }

    // The words are the status, overdue or not, then the predecessor and successor states, joined
    // by commas. 'N' and '\0' both read as none.
    void description_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<char>("pred");
        QTest::addColumn<char>("succ");
        QTest::addColumn<int>("due");
        QTest::addColumn<QString>("words");

        // Due today counts as overdue, as it does for the frame colour; a date 400 days back does
        // too.
        QTest::newRow("incomplete overdue")
            << 1 << 'I' << 'N' << 0 << "Incomplete, overdue, predecessors incomplete, no successors";
        QTest::newRow("complete") << 2 << 'C' << 'I' << 1
                                  << "Complete, not overdue, predecessors complete, successors incomplete";
        QTest::newRow("on hold, no date")
            << 3 << 'N' << 'C' << NoDate << "On Hold, not overdue, no predecessors, successors complete";
        QTest::newRow("deleted, long past")
            << 0 << '\0' << '\0' << -400 << "Deleted, overdue, no predecessors, no successors";
        // Status 12 is outside the named ones and reads as an unknown status.
        QTest::newRow("unknown") << 12 << 'C' << 'C' << 2
                                 << "Unknown status, not overdue, predecessors complete, successors complete";
    }

    void description() {
        QFETCH(int, status);
        QFETCH(char, pred);
        QFETCH(char, succ);
        QFETCH(int, due);
        QFETCH(QString, words);
        QCOMPARE(StatusIconDescription(makeTask(status, pred, succ, due), Today), words);
    }

    // The two working marks are the same box; only the ticked one has ink inside it.
    void checkPictures() {
        const QImage on = CheckPicture();
        const QImage off = UncheckPicture();
        QCOMPARE(on.size(), QSize(13, 13));
        QCOMPARE(off.size(), QSize(13, 13));

        // The centre of the unticked box is taken as its inside colour. Every other inner pixel
        // must match it, and every border pixel must differ from it.
        const QColor inside = off.pixelColor(6, 6);
        int ink = 0;
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x) {
                // The border is the outermost ring of the 13 x 13 image, and it must be identical
                // in both pictures.
                const bool border = x == 0 || y == 0 || x == 12 || y == 12;
                if (border) {
                    QCOMPARE(on.pixelColor(x, y), off.pixelColor(x, y));
                    QVERIFY(off.pixelColor(x, y) != inside);
                } else {
                    QCOMPARE(off.pixelColor(x, y), inside);
                    if (on.pixelColor(x, y) != inside)
                        ++ink;
                }
            }
        // A tick, not a filled box: a fair share of the inside, not most of it.
        QVERIFY2(ink >= 15 && ink <= 60, qPrintable(QString::number(ink)));
    }

    void triggerPicture() {
        // Converted to ARGB32 so alpha can be read whatever format the picture comes in.
        const QImage img = LegendTriggerPicture().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(img.size(), QSize(42, 15));

        // The sample icon's frame runs round 1..13, in one opaque colour.
        const QColor frame = img.pixelColor(1, 1);
        QCOMPARE(frame.alpha(), 255);
        // Walks the four edges of the square from (1,1) to (13,13) against the colour found at
        // (1,1).
        for (int i = 1; i <= 13; ++i) {
            QCOMPARE(img.pixelColor(i, 1), frame);
            QCOMPARE(img.pixelColor(i, 13), frame);
            QCOMPARE(img.pixelColor(1, i), frame);
            QCOMPARE(img.pixelColor(13, i), frame);
        }
        // The ground shows through around the drawing; the question mark and the arrow leave ink right of the
        // icon.
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(img.pixelColor(41, 14).alpha(), 0);
        // Counts pixels with alpha above 128 in columns x1 to x2 - 1, over all 15 rows.
        auto inkIn = [&](int x1, int x2) {
            int n = 0;
            for (int y = 0; y < 15; ++y)
                for (int x = x1; x < x2; ++x)
                    n += img.pixelColor(x, y).alpha() > 128 ? 1 : 0;
            return n;
        };
        // Columns 15 to 28 and columns 29 to 41 each need at least 8 mostly opaque pixels.
        QVERIFY(inkIn(15, 29) >= 8);
        QVERIFY(inkIn(29, 42) >= 8);
    }
};

QTEST_MAIN(TestTaskIcon)
#include "tst_taskicon.moc"
