// HTML mail turned into a task's text: three mails, each read in a process of its own so that its
// peak memory is its own.
//
//   vorrel_bench_mailhtml [--runs R]
//
// The mails: a table whose first cell spans 3,000 columns (57 KB), 40,000 nested divs (200 KB),
// and a 5 MB newsletter of tables, headings, paragraphs and links. For each, the whole read of the
// message file as vorrel-mail does it before the dialog opens (MIME parse, decoding, HTML to text)
// and the HTML-to-text step alone are timed; best of R runs. Goal: each well under 1 s (0.5 s),
// peak memory under 100 MB. Exits with 1 when a goal is missed.
#include "HtmlText.h"
#include "MailMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {
const double kGoalSeconds = 0.5;
const double kGoalMegabytes = 100;

QByteArray htmlMail(const QByteArray& subject, const QByteArray& html) {
    QByteArray m = "From: news@example.org\r\nTo: alice@example.org\r\nSubject: " + subject +
                   "\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=UTF-8\r\n"
                   "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    // Quoted-printable as clients send HTML: soft line breaks every 76 characters, '=' encoded.
    qsizetype column = 0;
    for (char c : html) {
        if (column >= 72 || c == '\n') {
            m += c == '\n' ? "\r\n" : "=\r\n";
            column = 0;
            if (c == '\n')
                continue;
        }
        if (c == '=') {
            m += "=3D";
            column += 3;
        } else {
            m += c;
            ++column;
        }
    }
    return m + "\r\n";
}

QByteArray wideCell() {
    QByteArray html =
        "<html><body><table border=1><tr><td colspan=3000>One cell across 3000 columns</td></tr>";
    for (int i = 0; html.size() < 57 * 1024 - 60; ++i)
        html +=
            "<tr><td>cell " + QByteArray::number(i) + "</td><td>" + QByteArray::number(i * 7) + "</td></tr>";
    return html + "</table></body></html>";
}

QByteArray nestedDivs() {
    QByteArray html;
    for (int i = 0; html.size() < 200 * 1024; ++i)
        html += i % 1000 == 0 ? "<div>level " + QByteArray::number(i) : QByteArray("<div>");
    return html + "bottom";
}

QByteArray newsletter() {
    QByteArray html =
        "<!DOCTYPE html><html><head><title>News</title><style>td { padding: 8px }</style></head>"
        "<body><table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\">\n";
    for (int i = 0; html.size() < 5 * 1000 * 1000; ++i) {
        const QByteArray n = QByteArray::number(i);
        html +=
            "<tr><td align=\"center\"><table width=\"600\" style=\"border:1px solid #ddd\"><tr>"
            "<td class=\"story\"><h2 style=\"font-family:Arial\">Story " +
            n + "</h2><p>The quarterly figures for branch " + n +
            " are in &amp; the team thanks everyone.&nbsp;Read <a href=\"https://example.org/news/" + n +
            "?utm_source=mail&amp;utm_medium=newsletter\">the full story</a> or <a "
            "href=\"https://example.org/unsubscribe\">unsubscribe</a>.</p><ul><li>Point one</li><li>Point "
            "two</li></ul></td><td width=\"120\"><img src=\"https://example.org/img/" +
            n + ".png\" alt=\"\" width=\"120\"></td></tr></table></td></tr>\n";
    }
    return html + "</table></body></html>";
}

struct Mail {
    const char* name;
    QByteArray (*html)();
};
const Mail kMails[] = {{"57 KB, one cell spanning 3,000 columns", wideCell},
                       {"200 KB of nested divs", nestedDivs},
                       {"5 MB newsletter", newsletter}};

double megabytes(long kilobytes) {
    return double(kilobytes) / 1024.0;
}

// In the child: the whole read first, while the peak is still that of the read alone.
int measure(const QString& mailFile, const QString& htmlFile) {
    QElapsedTimer t;
    t.start();
    const auto message = ParseMailFile(mailFile);
    const double whole = double(t.nsecsElapsed()) / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (!message)
        return 2;
    QFile f(htmlFile);
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    const QString html = QString::fromUtf8(f.readAll());
    t.restart();
    const QString text = HtmlToText(html);
    const double step = double(t.nsecsElapsed()) / 1e9;
    std::printf("%.6f %.6f %ld %lld\n", whole, step, usage.ru_maxrss, static_cast<long long>(text.size()));
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--measure"))
        return measure(args.at(2), args.at(3));
    int runs = 5;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args.at(i + 1).toInt());

    QTemporaryDir dir;
    bool met = true;
    std::printf("%-42s %9s %12s %12s %10s %11s\n", "mail", "HTML", "read (whole)", "HTML to text", "peak",
                "text chars");
    for (const Mail& mail : kMails) {
        const QByteArray html = mail.html();
        const QString htmlFile = dir.filePath(QStringLiteral("mail.html"));
        const QString mailFile = dir.filePath(QStringLiteral("mail.eml"));
        QFile h(htmlFile), m(mailFile);
        if (!h.open(QIODevice::WriteOnly) || h.write(html) != html.size() || !m.open(QIODevice::WriteOnly) ||
            m.write(htmlMail(mail.name, html)) < 0) {
            std::fprintf(stderr, "cannot write to %s\n", qPrintable(dir.path()));
            return 2;
        }
        h.close();
        m.close();
        double bestWhole = 1e9, bestStep = 1e9, peak = 0;
        long long chars = 0;
        for (int r = 0; r < runs; ++r) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--measure"), mailFile, htmlFile});
            if (!child.waitForFinished(600000) || child.exitCode() != 0) {
                std::fprintf(stderr, "the measuring process failed on %s\n", mail.name);
                return 2;
            }
            double whole = 0, step = 0;
            long rss = 0;
            if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf %ld %lld", &whole, &step,
                            &rss, &chars) != 4)
                return 2;
            bestWhole = std::min(bestWhole, whole);
            bestStep = std::min(bestStep, step);
            peak = std::max(peak, megabytes(rss));
        }
        met = met && bestWhole < kGoalSeconds && peak < kGoalMegabytes;
        std::printf("%-42s %6.0f KB %9.1f ms %9.1f ms %7.1f MB %11lld\n", mail.name,
                    double(html.size()) / 1024, bestWhole * 1000, bestStep * 1000, peak, chars);
    }
    std::printf("goal: each read under %.0f ms with a peak under %.0f MB: %s\n", kGoalSeconds * 1000,
                kGoalMegabytes, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
