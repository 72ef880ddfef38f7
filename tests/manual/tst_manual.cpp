// The user manual as the build leaves it beside the program: A4 pages, every chapter of the
// Markdown text in it, and every picture the text names taken and shown in it.
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString readText(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The poppler tool's output, or a note that it failed.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("(%1 failed: %2)")
            .arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Line breaks and hyphenation aside, words in order.
QString words(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

QStringList matches(const QString& text, const QString& pattern) {
    QStringList out;
    for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

const QString kPdf = QStringLiteral(VORREL_MANUAL_PDF);

QString source() {
    return readText(QStringLiteral(VORREL_MANUAL_SOURCE));
}

} // namespace

class TstManual : public QObject {
    Q_OBJECT

  private slots:
    void a4Pages() {
        const QString info = run(QStringLiteral("pdfinfo"), {kPdf});
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        const QStringList pages = matches(info, QStringLiteral("Pages:\\s+(\\d+)"));
        QCOMPARE(pages.size(), 1);
        // A title page and at least one page a chapter.
        QVERIFY(pages.first().toInt() > matches(source(), QStringLiteral("(?m)^# (.+)$")).size());
    }

    // A chapter's title is in the contents and above its text; a section's above its text.
    void heading_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("times");
        const QStringList chapters = matches(source(), QStringLiteral("(?m)^# (.+)$"));
        QVERIFY(chapters.size() >= 11);
        for (const QString& t : chapters)
            QTest::newRow(qPrintable(t)) << t << 2;
        for (const QString& t : matches(source(), QStringLiteral("(?m)^## (.+)$")))
            QTest::newRow(qPrintable(t)) << t << 1;
    }
    void heading() {
        QFETCH(QString, title);
        QFETCH(int, times);
        static const QString text = words(run(QStringLiteral("pdftotext"), {kPdf, QStringLiteral("-")}));
        QVERIFY2(text.count(words(title)) >= times, qPrintable(title));
    }

    void picture_data() {
        QTest::addColumn<QString>("name");
        const QStringList names = matches(source(), QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
        QVERIFY(names.size() >= 10);
        for (const QString& n : names)
            QTest::newRow(qPrintable(n)) << n;
    }
    // Taken from a window, not an empty frame: it has many colours.
    void picture() {
        QFETCH(QString, name);
        const QImage image(QStringLiteral(VORREL_MANUAL_PICTURES "/") + name);
        QVERIFY2(!image.isNull(), qPrintable(name));
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 8, qPrintable(name));
    }

    // One image in the PDF for each picture the text names, none left out and none added.
    void everyPictureEmbedded() {
        const QStringList names = matches(source(), QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
        const QString list = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), kPdf});
        QCOMPARE(matches(list, QStringLiteral("(?m)^\\s*\\d+\\s+\\d+\\s+(image)\\s")).size(), names.size());
    }
};

QTEST_GUILESS_MAIN(TstManual)
#include "tst_manual.moc"
