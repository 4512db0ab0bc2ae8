/*
 * Loads report styles from a property list, draws their thumbnails as a vertical strip and passes
 * the chosen style to a delegate. The constructor fills templates_ and templateImages_ as parallel
 * lists, so one index serves for the text, the picture and the rectangle. Painting and hit testing
 * both use thumbRect with the current height, which keeps clicks and pictures in step after a
 * resize. Set the delegate and scroll view before awakeFromNib, which uses both at once.
 */
#include "reports/editor/DVTemplateBar.h"

#include "platform/KTNamedImage.h"
#include "platform/KTPropertyListScan.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <plist/plist.h>

namespace {

constexpr qint64 maxResourceBytes = 32 * 1024 * 1024;
constexpr int maxTemplates = 200;

QString plistText(plist_t dict, const char* key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return QString();
    // plist_get_string_val hands out an allocated copy that the caller owns, so the text is
    // converted first and the buffer then freed.
    char* value = nullptr;
    plist_get_string_val(node, &value);
    const QString text = value ? QString::fromUtf8(value) : QString();
    free(value);
    return text;
}

QByteArray plistData(plist_t dict, const char* key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_DATA)
        return QByteArray();
    char* value = nullptr;
    uint64_t length = 0;
    plist_get_data_val(node, &value, &length);
    const QByteArray bytes(value, qsizetype(length));
    free(value);
    return bytes;
}

}  // namespace

DVTemplateBar::DVTemplateBar(QWidget* parent, const QString& resourcePath) : QWidget(parent)
{
    QFile file(resourcePath.isEmpty() ? defaultResourcePath() : resourcePath);
    QList<QByteArray> thumbs;
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxResourceBytes)
        templates_ = readTemplates(file.read(maxResourceBytes), &thumbs);
    for (int i = 0; i < templates_.size(); ++i) {
        // Missing or undecodable thumbnail data gives a null image; the placeholder takes its slot
        // so that both lists keep the same length.
        QImage image = QImage::fromData(thumbs.value(i));
        if (image.isNull())
            image = KTNamedImage::image(QStringLiteral("PlaceholderTemplateImage"));
        templateImages_.append(image);
    }
    // Qt no longer erases the background, so paintEvent has to fill the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString DVTemplateBar::defaultResourcePath()
{
    return QStringLiteral(":/ReportTemplates");
}

QList<DVTemplateBar::StyleTemplate> DVTemplateBar::readTemplates(const QByteArray& bytes, QList<QByteArray>* thumbs)
{
    QList<StyleTemplate> result;
    KTPropertyListScan::Limits limits;
    limits.maxDepth = 8;
    limits.maxNodes = 10'000;
    // The scan bounds depth and node count before the plist library builds a tree from the bytes.
    // The size cap also keeps the uint32_t cast below lossless.
    if (bytes.isEmpty() || bytes.size() > maxResourceBytes || !KTPropertyListScan::check(bytes, limits, nullptr))
        return result;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return result;
    if (plist_get_node_type(root) == PLIST_ARRAY) {
        const uint32_t n = std::min<uint32_t>(plist_array_get_size(root), maxTemplates);
        for (uint32_t i = 0; i < n; ++i) {
            plist_t item = plist_array_get_item(root, i);
            if (!item || plist_get_node_type(item) != PLIST_DICT)
                continue;
            result.append({plistText(item, "Name"), plistText(item, "HTML")});
            // An entry without a thumbnail still appends an empty array; otherwise later
            // thumbnails would slide onto the wrong templates.
            if (thumbs)
                thumbs->append(plistData(item, "Thumb"));
        }
    }
    plist_free(root);
    return result;
}

double DVTemplateBar::heightForCount(int n)
{
    return endPadding + (thumbHeight + middlePadding) * n + endPadding - middlePadding;
}

QRectF DVTemplateBar::thumbRect(int i, double h)
{
    // For two templates h is 301: template 0 starts at 301 - 137 = 164 and ends at 284, leaving 17
    // below it; template 1 starts at 301 - 284 = 17.
    return QRectF(sidePadding, h - ((thumbHeight + middlePadding) * (i + 1) + endPadding - middlePadding),
                  thumbMaxWidth, thumbHeight);
}

void DVTemplateBar::awakeFromNib()
{
    const int h = int(heightForCount(int(templates_.size())));
    setMinimumHeight(h);
    resize(width(), h);
    if (scrollView_)
        scrollView_->ensureVisible(0, h - 1);
    // selectedIndex_ starts at 0, so the template reported here is the one drawn with the outline.
    if (!templates_.isEmpty() && delegate_)
        delegate_->templateBarDidSelectTemplate(templates_.first().name, templates_.first().html);
}

QSize DVTemplateBar::sizeHint() const
{
    return QSize(int(sidePadding * 2 + thumbMaxWidth), int(heightForCount(int(templates_.size()))));
}

int DVTemplateBar::indexAt(const QPointF& point) const
{
    for (int i = 0; i < templates_.size(); ++i) {
        if (thumbRect(i, height()).contains(point))
            return i;
    }
    return -1;
}

void DVTemplateBar::clickAt(const QPointF& point)
{
    int index = indexAt(point);
    // A click in a gap or margin reports the current selection again.
    if (index < 0)
        index = selectedIndex_;
    if (index >= 0 && index < templates_.size() && delegate_)
        delegate_->templateBarDidSelectTemplate(templates_[index].name, templates_[index].html);
    // Set after the callback, so a delegate that asks selectedIndex() during it still gets the
    // previous choice.
    selectedIndex_ = index;
    update();
}

void DVTemplateBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        clickAt(event->position());
}

void DVTemplateBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(event->rect(), QColor::fromRgbF(0.67f, 0.69f, 0.74f, 1.0f));
    for (int i = 0; i < templateImages_.size(); ++i) {
        const QRectF rect = thumbRect(i, height());
        KTNamedImage::draw(painter, templateImages_[i], rect);
        if (i == selectedIndex_) {
            painter.setPen(QPen(QColor::fromRgbF(0.122f, 0.261f, 0.812f, 1.0f), 2.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect);
        }
    }
}
