/*
 * Paints a grey page whose bracket and hint follow the height that the window's document reports.
 * paintEvent asks offsetHeight first, and that one number sets both the bracket's height and the
 * middle of the text. The document is looked up again at each paint, so a changed one is picked up
 * with the next repaint.
 */
#include "shell/tabs/TBBlankInfoView.h"

#include "platform/KTImage.h"
#include "shell/tabs/DVTabWindowHost.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

TBBlankInfoView::TBBlankInfoView(QWidget* parent)
    : QWidget(parent)
{
}

TBBlankInfoView::~TBBlankInfoView() = default;

const QString& TBBlankInfoView::hint()
{
    static const QString text = QStringLiteral("Double click on one of these items to open it in a tab");
    return text;
}

// The document's answer is capped at the view's own height: 500 asked for in a view 300 high gives
// 300. A window that is no DVTabWindowHost, or a document that is no DVBlankInfoViewDelegate,
// gives 284, uncapped.
qreal TBBlankInfoView::offsetHeight()
{
    auto* host = dynamic_cast<DVTabWindowHost*>(window());
    delegate_ = host ? host->hostDocument() : nullptr;
    if (auto* d = dynamic_cast<DVBlankInfoViewDelegate*>(delegate_.data())) {
        qreal y = d->yValueForBlankInfoView();
        if (height() < y)
            y = height();
        return y;
    }
    return 284;
}

void TBBlankInfoView::paintEvent(QPaintEvent*)
{
    const qreal offset = offsetHeight();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(rect(), QColor::fromRgbF(0.91f, 0.91f, 0.91f, 1.f));

    QFont regular = QApplication::font();
    regular.setPixelSize(14);
    QFont bold = regular;
    bold.setBold(true);
    const QColor ink = QColor::fromRgbF(0.21f, 0.21f, 0.21f, 1.f);

    const QString& text = hint();
    QList<QTextLayout::FormatRange> formats;
    for (const QString& strong : {QStringLiteral("Double click"), QStringLiteral("tab")}) {
        const int at = text.indexOf(strong);
        if (at < 0)
            continue;
        QTextLayout::FormatRange range;
        range.start = at;
        range.length = int(strong.size());
        range.format.setFont(bold);
        formats.append(range);
    }
    QTextLayout layout(text, regular);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Only one line is created, so it is made far wider than the text; otherwise the hint would
    // wrap and lose its end.
    line.setLineWidth(1e6);
    layout.endLayout();
    const qreal textHeight = line.height();

    qreal bracketWidth = 0;
    const QSize size = KTImage::pointSize(KTImage::named(QStringLiteral("TBCurlyInfoBracket")));
    // The bracket runs from 20 to 19 above the offset: 284 gives a height of 245, ending at 265.
    // Without the image bracketWidth stays 0 and the text starts at 34.
    const qreal bracketHeight = offset - 39;
    if (size.isValid() && size.height() > 0 && bracketHeight > 0) {
        bracketWidth = bracketHeight * size.width() / size.height();
        const QPixmap bracket = KTImage::named(QStringLiteral("TBCurlyInfoBracket"));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRectF(20, 20, bracketWidth, bracketHeight), bracket, QRectF(bracket.rect()));
    }
    p.setPen(ink);
    layout.draw(&p, QPointF(20 + bracketWidth + 14, offset / 2 - textHeight / 2));
}
