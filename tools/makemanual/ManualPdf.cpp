/*
 * Turns a Markdown manual and its pictures into a paged PDF. WriteManualPdf loads each picture
 * PicturesNamed finds, lays the text out in a QTextDocument whose page is the writer's body less a
 * footer strip, and has shapeDocument add chapter breaks and scale pictures. Only after that
 * shaping does chapters read each level-one heading's page from the layout. titlePage turns that
 * list into HTML for a second document, which is painted first without a number, and paintPage
 * then paints each text page numbered from 2.
 */
#include "ManualPdf.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

namespace {

// The layout's units are the writer's: 96 to the inch, as the pictures' pixels.
const int kDpi = 96;
// Height in layout pixels kept free below each page body for its number: WriteManualPdf takes it
// off the page height and paintPage draws into it.
const qreal kFooter = 30;

QFont bodyFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    return font;
}

// Pictures centred and no wider than the text; chapters start on a new page.
void shapeDocument(QTextDocument& doc, const QHash<QString, QImage>& pictures, qreal width) {
    QTextCursor cursor(&doc);
    bool first = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 1) {
            QTextBlockFormat format = block.blockFormat();
            // The first chapter stays where it falls on the text's first page; every later one
            // starts a new page.
            format.setPageBreakPolicy(first ? QTextFormat::PageBreak_Auto
                                            : QTextFormat::PageBreak_AlwaysBefore);
            format.setTopMargin(6);
            format.setBottomMargin(10);
            // A collapsed cursor anywhere in the block is enough for setBlockFormat to reformat
            // that block.
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
            first = false;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QImage picture = pictures.value(image.name());
            // Only wider pictures shrink, keeping their ratio: a 1200×600 picture on a 680-wide
            // page becomes 680×340, while a 400-wide one keeps its size.
            const qreal shown = std::min<qreal>(picture.width(), width);
            image.setWidth(shown);
            image.setHeight(picture.height() * shown / picture.width());
            // An image is a one-character fragment, so selecting the fragment replaces just that
            // picture's format.
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
            // The whole block holding the picture is centred, not the image alone.
            QTextBlockFormat centred = block.blockFormat();
            centred.setAlignment(Qt::AlignHCenter);
            cursor.setBlockFormat(centred);
        }
    }
}

struct Chapter {
    QString title;
    int page;
};

QList<Chapter> chapters(QTextDocument& doc, qreal pageHeight, int firstPage) {
    QList<Chapter> out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() == 1) {
            // The page is the heading's top divided by the page height, truncated: a top of 2500
            // on 1000-high pages is index 2, shown as page 4 when firstPage is 2.
            const qreal top = doc.documentLayout()->blockBoundingRect(block).top();
            out.append({block.text(), firstPage + int(top / pageHeight)});
        }
    return out;
}

QString titlePage(const QString& title, const QList<Chapter>& list) {
    // Escaped title, a blank paragraph, then one table row per chapter with its page
    // right-aligned.
    QString html = QStringLiteral("<h1 style='font-size:26pt'>%1</h1><p>&nbsp;</p><h2>Contents</h2>"
                                  "<table width='100%' cellpadding='4'>")
                       .arg(title.toHtmlEscaped());
    for (const Chapter& c : list)
        html += QStringLiteral("<tr><td>%1</td><td align='right'>%2</td></tr>")
                    .arg(c.title.toHtmlEscaped())
                    .arg(c.page);
    return html + QStringLiteral("</table>");
}

void paintPage(QPainter& painter, QTextDocument& doc, int index, const QSizeF& page, int number) {
    painter.save();
    // Shifting up by whole pages puts this page's slice of the document at the device origin; the
    // clip rectangle is in document coordinates, so index 2 on 1000-high pages paints 2000–3000 at
    // 0–1000.
    painter.translate(0, -index * page.height());
    doc.drawContents(&painter, QRectF(0, index * page.height(), page.width(), page.height()));
    painter.restore();
    // Zero means no number, as for the title page.
    if (number > 0) {
        painter.setFont(bodyFont());
        // The footer strip lies just below the page body, inside the writer's paint rectangle.
        painter.drawText(QRectF(0, page.height(), page.width(), kFooter), Qt::AlignCenter,
                         QString::number(number));
    }
}

} // namespace

QStringList PicturesNamed(const QString& markdown) {
    // Captures the target of `![caption](target)` up to the closing parenthesis; a target with a
    // space in it does not match at all.
    static const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\(([^)\s]+)\))"));
    QStringList names;
    for (auto it = picture.globalMatch(markdown); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

bool WriteManualPdf(const QString& title, const QString& markdown, const QString& pictureFolder,
                    const QString& pdfFile, QTextStream& err) {
    QHash<QString, QImage> pictures;
    // Every picture is loaded before the writer is made, so the first missing one stops the run.
    for (const QString& name : PicturesNamed(markdown)) {
        const QImage image(QDir(pictureFolder).filePath(name));
        if (image.isNull()) {
            err << "makemanual: the picture " << name << " is not in " << pictureFolder << Qt::endl;
            return false;
        }
        pictures.insert(name, image);
    }
    QPdfWriter writer(pdfFile);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Vorrel"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 18, 20, 14), QPageLayout::Millimeter);
    writer.setResolution(kDpi);
    // The body rectangle inside the millimetre margins, in the same 96-per-inch units as the
    // layout.
    const QRectF body = writer.pageLayout().paintRectPixels(kDpi);
    const QSizeF page(body.width(), body.height() - kFooter);

    QTextDocument doc, front;
    for (QTextDocument* d : {&doc, &front}) {
        // Laying out against the writer makes text measure as it will be painted.
        d->documentLayout()->setPaintDevice(&writer);
        d->setDefaultFont(bodyFont());
        d->setPageSize(page);
    }
    // After the text: setting it drops the resources.
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    // Keyed by the name as written in the Markdown, which is the image name shapeDocument looks
    // up.
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        doc.addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    shapeDocument(doc, pictures, page.width());
    // Page numbers start at 2 because the title page is page 1.
    front.setHtml(titlePage(title, chapters(doc, page.height(), 2)));

    QPainter painter;
    if (!painter.begin(&writer)) {
        err << "makemanual: cannot write " << pdfFile << Qt::endl;
        return false;
    }
    paintPage(painter, front, 0, page, 0);
    for (int i = 0; i < doc.pageCount(); ++i) {
        // Each text page goes on a fresh page, since the first already holds the title page.
        writer.newPage();
        paintPage(painter, doc, i, page, i + 2);
    }
    // Reports whether the PDF was finished.
    return painter.end();
}
