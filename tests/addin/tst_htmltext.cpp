// HTML turned into the text of a task: what ordinary mails show, and markup written to make a
// reader slow or deep, which must come out whole.
#include "HtmlText.h"

#include <QtTest>

// Both tests feed markup to HtmlToText and compare the result with the exact expected text. The
// second set holds very deep or very large markup that must still convert in full.
class TestHtmlText : public QObject {
    Q_OBJECT

  private slots:
    void ordinaryMail_data();
    void ordinaryMail();
    void hostileMarkup_data();
    void hostileMarkup();
};

void TestHtmlText::ordinaryMail_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("paragraphs, empty ones add nothing") << "<p>a</p><p></p><p>b</p>"
                                                        << "a\nb";
    // Each of <br>, <br/>, <br > and the stray </br> is one line end, so two in a row leave an
    // empty line: "b<br/><br >c" gives "b\n\nc".
    QTest::newRow("line breaks, two make an empty line") << "a<br>b<br/><br >c</br>d"
                                                         << "a\nb\n\nc\nd";
    // Opening and closing block tags both end a line, yet adjacent boundaries give only one line
    // end and no empty lines: "a<div>b</div>c" gives "a\nb\nc".
    QTest::newRow("nested blocks each on their lines") << "<div>a<div>b</div>c</div><h1>d</h1>e<hr>f"
                                                       << "a\nb\nc\nd\ne\nf";
    QTest::newRow("list items") << "<ul><li>one</li><li>two<ol><li>three</ol></ul>after"
                                << "one\ntwo\nthree\nafter";
    // Cells without end tags are still put on separate lines, and colspan changes nothing in the
    // text.
    QTest::newRow("table cells apart, unclosed ones too")
        << "<table><tr><th>Name</th><td>Bob</td></tr><tr><td>Ann<td colspan=2>Cat</table>x"
        << "Name\nBob\nAnn\nCat\nx";
    QTest::newRow("inline elements join words") << "a <b>b</b> <i>c</i>d<span>e</span> <a href=x>f</a>"
                                                << "a b cde f";
    // Runs of blanks, tabs and line ends become one space, and blanks at the start and end of a
    // line are dropped.
    QTest::newRow("blanks and line ends collapse") << "  lead \r\n\t text   here  <p>  next  </p>"
                                                   << "lead text here\nnext";
    // Inside pre, blanks and tabs stay and the line end right after <pre> is dropped. "\r\n"
    // becomes "\n", and the final line end merges with the end of the block.
    QTest::newRow("pre keeps blanks, drops its first line end") << "x<pre>\n  a  b\r\n\tc\n</pre>y"
                                                                << "x\n  a  b\n\tc\ny";
    QTest::newRow("named references") << "&amp; &lt;&gt; &quot;&apos; &euro;&hellip; &AMP; &copy;"
                                      << "& <> \"' \u20ac\u2026 & \u00a9";
    // Decimal references and both the x and X hex forms are read. Zero, a lone surrogate, a value
    // past the Unicode range and one too large for any integer each give U+FFFD.
    QTest::newRow("numeric references")
        << "&#65;&#x42;&#X43; &#150; &#128512; &#0;&#xD800;&#x110000;&#99999999999999;"
        << "ABC \u2013 \U0001F600 \uFFFD\uFFFD\uFFFD\uFFFD";
    QTest::newRow("no-break spaces stay") << "Track&nbsp;it&nbsp;&nbsp;now, \u00a0there"
                                          << "Track it  now,  there";
    // "&nbsp" and "&amp" are decoded even without a ';'. Unknown names, an empty name, "&#;", a
    // bare '&' and "&#x" with no hex digit stay as written.
    QTest::newRow("references without ';' or unknown ones") << "a&nbsp b &amp c &bogus; &; &#; & d &#xZ"
                                                            << "a  b & c &bogus; &; &#; & d &#xZ";
    QTest::newRow("head, title, style, script left out")
        << "<html><head><title>T</title><style>p{}</style><meta charset=utf-8></head>"
           "<body><script>var a = '<p>no</p>';</script>hi<noscript>shown</noscript></body></html>"
        << "hishown";
    // Only "</script" ends a script, here with a blank before the '>'; "</b" and "</scripts>"
    // inside it do not.
    QTest::newRow("a script ends at its own end tag only")
        << "<script>if (a</b) x = '</scripts>';</script >after"
        << "after";
    // "<!-->" and "<!--->" count as whole comments, so b and c remain.
    QTest::newRow("comments and declarations") << "<!DOCTYPE html><!-- <p>no</p> -->a<!-->b<!--->c<?xml x?>d"
                                               << "abcd";
    QTest::newRow("'>' inside quoted attributes") << "<a title='x>y' href=\"a>b\" data-x=1>link</a> end"
                                                  << "link end";
    // "</DIV>" ends the line and "<BR>" adds another, which gives the empty line.
    QTest::newRow("upper-case tags") << "<P>One</P><DIV>Two</DIV><BR>Three"
                                     << "One\nTwo\n\nThree";
    // A '<' followed by a blank or a digit is text, and the empty tag "</>" disappears.
    QTest::newRow("a '<' that opens no tag") << "1 < 2 and a</>b <3"
                                             << "1 < 2 and ab <3";
    // The inner </template> does not end the outer one, so both "no" and "deeper" stay hidden.
    QTest::newRow("templates not shown") << "<template><p>no<template>deeper</template></p></template>yes"
                                         << "yes";
    // Textarea decodes references and drops its first line end and leading blank, while xmp keeps
    // tags and references as written.
    QTest::newRow("text areas and xmp as they are")
        << "<textarea>\n a&amp;b</textarea><xmp><b>&amp;</b></xmp>"
        << "a&b\n<b>&amp;</b>";
    QTest::newRow("pictures say nothing") << "<img src=\"file:///etc/passwd\" alt=\"x\">Order"
                                          << "Order";
    // An unterminated tag is dropped with everything after it, and the blank before it goes too.
    QTest::newRow("a tag cut off by the end of the text") << "<p>unterminated <a href=\"oops"
                                                          << "unterminated";
    QTest::newRow("a comment cut off") << "text<!-- and no end"
                                       << "text";
}

void TestHtmlText::ordinaryMail() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(HtmlToText(html), text);
}

void TestHtmlText::hostileMarkup_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QString html, text;
    // A label every thousand levels, so that a reader that gives up on depth loses lines.
    for (int i = 0; i < 100000; ++i)
        html += i % 1000 == 0 ? QStringLiteral("<div>level %1").arg(i) : QStringLiteral("<div>");
    html += QStringLiteral("bottom") + QStringLiteral("</div>").repeated(100000) + QStringLiteral("after");
    for (int i = 0; i < 100000; i += 1000)
        text += QStringLiteral("level %1\n").arg(i);
    QTest::newRow("100,000 nested divs") << html << text + QStringLiteral("bottom\nafter");

    // Spans of 3,000 columns and rows must not enlarge the output: 2,000 rows of two unclosed
    // cells give 4,000 lines after "wide".
    html = QStringLiteral("<table><tr><td colspan=3000 rowspan=3000>wide</td></tr>");
    text = QStringLiteral("wide");
    for (int i = 0; i < 2000; ++i) {
        html += QStringLiteral("<tr><td>cell %1<td>value %1").arg(i);
        text += QStringLiteral("\ncell %1\nvalue %1").arg(i);
    }
    QTest::newRow("a cell spanning 3,000 columns") << html << text;

    // Every attribute value holds a quoted '>', so all 50,000 attributes must be skipped as part
    // of one tag, leaving just "kept".
    html = QStringLiteral("<p");
    for (int i = 0; i < 50000; ++i)
        html += QStringLiteral(" a%1=\"v>%1\"").arg(i);
    QTest::newRow("a tag with 50,000 attributes") << html + QStringLiteral(">kept") << "kept";

    // The 100,000 unclosed inline tags add nothing, while every stray </div> ends a line. The
    // result is 20,000 "x" lines with no line end after the last one.
    QTest::newRow("unclosed formatting and unmatched end tags")
        << QStringLiteral("<b><i><u><s><font>").repeated(20000) +
               QStringLiteral("x</div></q>").repeated(20000)
        << QStringList(20000, QStringLiteral("x")).join(QLatin1Char('\n'));
}

void TestHtmlText::hostileMarkup() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(HtmlToText(html), text);
}

QTEST_GUILESS_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
