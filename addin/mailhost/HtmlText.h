#pragma once

#include <QString>
#include <QStringView>

// The text an HTML document shows: paragraphs, blocks, list items and table cells each on a line
// of their own, <br> as a line break, blanks collapsed as a browser does outside <pre>, character
// references decoded; scripts, style sheets, the title and comments left out. Loads nothing the
// document refers to.
//
// Made for mail from anyone: one pass over the markup, the time and memory growing with the
// length of the input only, whatever its nesting, attributes or unclosed tags.
QString HtmlToText(QStringView html);
