#include "frmSplash/frmSplash.h"

#include "BuildSettings.h"
#include "os/Os.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

// How long the picture stays at a start.
constexpr int kShownMs = 1500;

// The window is fixed to exactly this size, so the picture fills it with no border.
constexpr int PictureWidth = 474;
constexpr int PictureHeight = 257;
// The band along the bottom of the picture that carries the labels, the button and the maker's logo.
constexpr int BandTop = 176;
// Where the logo is drawn; the clickable panel and the Close button are both placed from it too.
const QRect MakerLogo(414, 196, 38, 38);

const QColor Mint(0x6f, 0xd6, 0xb4);
const QColor Mist(0xcf, 0xe3, 0xef);

QFont pixelFont(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont f;
    f.setStyleHint(QFont::SansSerif);
    // Pixel sizes, because the picture and the labels placed on it have a fixed size in pixels.
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// A check mark inside a box of the given rectangle.
QPainterPath checkMark(const QRectF& r) {
    QPainterPath p;
    // The points are fractions of the box, so one shape fits any size: in the 38-pixel logo it
    // starts at 414 + 0.22 x 38 = 422.36, 196 + 0.52 x 38 = 215.76.
    p.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52);
    p.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72);
    p.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.30);
    return p;
}

void drawTaskCard(QPainter& p) {
    const QRectF card(300, 26, 150, 120);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 55));
    // The darker copy, offset 2 right and 4 down, is drawn first so the card covers all of it but
    // its lower-right edge.
    p.drawRoundedRect(card.translated(2, 4), 10, 10);
    p.setBrush(QColor(0xf7, 0xfa, 0xfc));
    p.drawRoundedRect(card, 10, 10);

    // Card heading: a title bar and a count badge.
    p.setBrush(QColor(0x1f, 0x5a, 0x7a));
    p.drawRoundedRect(QRectF(card.left() + 14, card.top() + 14, 64, 7), 3.5, 3.5);
    p.setBrush(Mint);
    p.drawRoundedRect(QRectF(card.right() - 36, card.top() + 12, 22, 11), 5.5, 5.5);

    struct Row {
        bool done;
        qreal width;
    };
    const Row rows[] = {{true, 84}, {true, 66}, {false, 92}};
    // Rows start 36 below the card top and step down by 27: boxes at y 62, 89 and 116, the last
    // ending at 131, inside the card's bottom at 146.
    qreal y = card.top() + 36;
    for (const Row& row : rows) {
        const QRectF box(card.left() + 14, y, 15, 15);
        if (row.done) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x3f, 0xb5, 0x8f));
            p.drawRoundedRect(box, 3.5, 3.5);
            p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(checkMark(box));
        } else {
            p.setPen(QPen(QColor(0x8a, 0xa0, 0xb0), 1.5));
            p.setBrush(Qt::white);
            // Inset by half the 1.5 pen width, so the outline stays within the 15-pixel box.
            p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(row.done ? QColor(0xbf, 0xcd, 0xd8) : QColor(0x4f, 0x6a, 0x7e));
        p.drawRoundedRect(QRectF(box.right() + 10, y + 4.5, row.width, 6), 3, 3);
        y += 27;
    }
}

void drawMakerLogo(QPainter& p) {
    QLinearGradient g(MakerLogo.topLeft(), MakerLogo.bottomRight());
    g.setColorAt(0, Mint);
    g.setColorAt(1, QColor(0x2f, 0x9e, 0x8a));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(MakerLogo), 9, 9);
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(checkMark(QRectF(MakerLogo)));
}

// The colour goes into the label's palette, so plain text draws in it without a style sheet.
QLabel* overlayLabel(QWidget* parent, const QString& name, const QFont& font, const QColor& colour) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Link, colour);
    label->setPalette(pal);
    return label;
}

} // namespace

TSplash::TSplash(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Splash"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(tr("Splash"));
    setFixedSize(PictureWidth, PictureHeight);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Picture"));
    m_picture->setGeometry(0, 0, PictureWidth, PictureHeight);
    m_picture->setPixmap(QPixmap::fromImage(picture()));
    m_picture->setAccessibleName(QStringLiteral("Vorrel"));
    m_picture->setAccessibleDescription(tr("Task management for small teams"));
    m_picture->installEventFilter(this);

    // The other widgets are children of the picture, so a click on plain text reaches the picture
    // and closes the window like a click anywhere else on it.
    m_version =
        overlayLabel(m_picture, QStringLiteral("VersionLabel"), pixelFont(13, QFont::DemiBold), Qt::white);
    m_version->setText(tr("Version %1").arg(QStringLiteral(VORREL_VERSION_TEXT)));
    m_version->move(28, BandTop + 10);
    m_version->adjustSize();

    m_copyright = overlayLabel(m_picture, QStringLiteral("CopyrightLabel"), pixelFont(11), Mist);
    m_copyright->setText(tr("Copyright \u00A9 2026 Vorrel. All rights reserved."));
    m_copyright->move(28, BandTop + 32);
    m_copyright->adjustSize();

    const QString productUrl = QStringLiteral(VORREL_PRODUCT_URL);
    // Only the host part of the address is shown; when parsing yields no host, the whole string is
    // shown instead.
    QString shownAddress = QUrl(productUrl).host();
    if (shownAddress.isEmpty())
        shownAddress = productUrl;
    m_productLink = overlayLabel(m_picture, QStringLiteral("ProductLink"), pixelFont(12), Mint);
    // Rich text, because the address is shown as a link; both the address and its shown text are
    // HTML-escaped, so characters such as & or quotes cannot break the markup.
    m_productLink->setTextFormat(Qt::RichText);
    // The colour is set on the anchor itself: rich-text links ignore the label's palette.
    m_productLink->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%3</a>")
                               .arg(productUrl.toHtmlEscaped(), Mint.name(), shownAddress.toHtmlEscaped()));
    m_productLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Activation is left to the handler below, which opens the address through os::shellOpen
    // rather than through the label itself.
    m_productLink->setOpenExternalLinks(false);
    m_productLink->setAccessibleName(tr("Product web site"));
    m_productLink->setToolTip(productUrl);
    m_productLink->move(28, BandTop + 52);
    m_productLink->adjustSize();
    connect(m_productLink, &QLabel::linkActivated, this, [](const QString& url) { os::shellOpen(url); });

    // The panel covers the logo grown by 6 pixels on each side, a 50 x 50 square at (408, 190),
    // and is filtered like the picture, so a click on it opens the maker's address.
    m_makerPanel = new QWidget(m_picture);
    m_makerPanel->setObjectName(QStringLiteral("MakerPanel"));
    // Left transparent: the logo it answers for is part of the picture underneath.
    m_makerPanel->setGeometry(MakerLogo.adjusted(-6, -6, 6, 6));
    m_makerPanel->setCursor(Qt::PointingHandCursor);
    m_makerPanel->setAccessibleName(tr("Maker's web site"));
    m_makerPanel->setToolTip(QStringLiteral(VORREL_MAKER_URL));
    m_makerPanel->installEventFilter(this);

    CloseButton = new QPushButton(tr("Close"), m_picture);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFont(pixelFont(12, QFont::DemiBold));
    CloseButton->setCursor(Qt::PointingHandCursor);
    CloseButton->setDefault(true);
    CloseButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,38);"
                       " border: 1px solid rgba(255,255,255,110); border-radius: 5px; padding: 4px 16px; }"
                       "QPushButton:hover { background: rgba(255,255,255,70); }"
                       "QPushButton:pressed { background: rgba(0,0,0,60); }"
                       "QPushButton:focus { border-color: #6fd6b4; }"));
    CloseButton->adjustSize();
    // Placed 16 pixels left of the logo, with its right edge at x 398, and centred on the logo's
    // middle row 214 with a 1-pixel nudge down; adjustSize() comes first because both offsets use
    // the button's size.
    CloseButton->move(MakerLogo.left() - 16 - CloseButton->width(),
                      MakerLogo.center().y() - CloseButton->height() / 2 + 1);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Single-shot, so each start() closes the window at most once, after the environment's
    // splashMs or, failing that, kShownMs.
    Timer1->setSingleShot(true);
    Timer1->setInterval(os::environment().splashMs.value_or(kShownMs));
    connect(Timer1, &QTimer::timeout, this, &QWidget::close);
}

QImage TSplash::picture() {
    QImage img(PictureWidth, PictureHeight, QImage::Format_ARGB32_Premultiplied);
    // Filled first because a new QImage holds undefined pixels; the gradient then covers all of
    // it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient bg(0, 0, PictureWidth, PictureHeight);
    bg.setColorAt(0.0, QColor(0x14, 0x2f, 0x4b));
    bg.setColorAt(0.6, QColor(0x1e, 0x57, 0x78));
    bg.setColorAt(1.0, QColor(0x27, 0x74, 0x88));
    p.fillRect(img.rect(), bg);

    QRadialGradient glow(QPointF(380, 40), 240);
    glow.setColorAt(0, QColor(255, 255, 255, 46));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), glow);

    // Faint rings behind the title give the flat background some depth.
    p.setPen(QPen(QColor(255, 255, 255, 16), 18));
    p.setBrush(Qt::NoBrush);
    // Both rings are centred off the left edge, so only arcs reaching x 120 and 180 show, in the
    // lower left.
    p.drawEllipse(QPointF(-30, 250), 150, 150);
    p.drawEllipse(QPointF(-30, 250), 210, 210);

    p.setPen(Qt::white);
    p.setFont(pixelFont(60, QFont::Bold));
    p.drawText(QPointF(24, 86), QStringLiteral("Vorrel"));

    p.setPen(Qt::NoPen);
    p.setBrush(Mint);
    p.drawRoundedRect(QRectF(29, 100, 46, 4), 2, 2);

    p.setPen(Mist);
    p.setFont(pixelFont(14));
    p.drawText(QPointF(28, 130), QStringLiteral("Task management for small teams"));

    drawTaskCard(p);

    // The bottom 81 pixels, from BandTop to 257, are darkened behind the labels, with a one-pixel
    // light line along the top.
    p.fillRect(QRect(0, BandTop, PictureWidth, PictureHeight - BandTop), QColor(0, 0, 0, 70));
    p.fillRect(QRect(0, BandTop, PictureWidth, 1), QColor(255, 255, 255, 40));

    // Drawn after the band, so the logo sits on top of it.
    drawMakerLogo(p);
    p.end();
    return img;
}

void TSplash::applyMode(bool splash) {
    const Qt::WindowFlags wanted =
        splash ? (Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
               : (Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Changing the flags recreates the native window, so only when the mode really changes.
    if (windowFlags() != wanted)
        setWindowFlags(wanted);
    setWindowTitle(splash ? tr("Splash") : tr("About Vorrel"));
    // Hidden in the splash, so there only the timer or a click on the picture closes it.
    CloseButton->setVisible(!splash);
}

void TSplash::centreOnScreen() {
    // When screen() gives none, the primary screen is used; with neither, the position is left
    // alone. Centring uses the available area, which leaves out task bars.
    QScreen* s = screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (!s)
        return;
    QRect r(QPoint(), size());
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
}

void TSplash::showAsSplash() {
    applyMode(true);
    // Non-modal, so startup goes on while the splash shows; the timer starts only once the window
    // is visible.
    setModal(false);
    centreOnScreen();
    show();
    Timer1->start();
}

int TSplash::showAsAbout() {
    // A splash timer still running would otherwise close the about box.
    Timer1->stop();
    applyMode(false);
    centreOnScreen();
    // Focus on Close, so Space or Enter dismisses the box.
    CloseButton->setFocus();
    return exec();
}

bool TSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_picture || watched == m_makerPanel) {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            // Accepted, so the release comes back here and nothing underneath reacts.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        }
        if (type == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton)
                return false;
            auto* w = static_cast<QWidget*>(watched);
            // The position is in the watched widget's own coordinates, so its rect() decides
            // whether the release ended inside it.
            if (!w->rect().contains(me->position().toPoint()))
                return true; // dragged off before releasing: no click
            if (watched == m_makerPanel)
                os::shellOpen(QStringLiteral(VORREL_MAKER_URL));
            else
                close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSplash::hideEvent(QHideEvent* event) {
    // Whatever hides the window, the pending timeout is dropped, so it cannot close the window
    // later.
    Timer1->stop();
    QDialog::hideEvent(event);
}
