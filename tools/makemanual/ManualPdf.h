#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The pictures a Markdown text names (`![caption](file.png)`), in order.
QStringList PicturesNamed(const QString& markdown);

// Writes the manual as an A4 PDF: a title page with the chapters (the text's level-one headings)
// and their pages, then the text, each chapter on a new page, pictures from pictureFolder scaled
// down to the text's width, page numbers below. False, with the reason on err, when a picture
// is missing or the file cannot be written.
bool WriteManualPdf(const QString& title, const QString& markdown, const QString& pictureFolder,
                    const QString& pdfFile, QTextStream& err);
