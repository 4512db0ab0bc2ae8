#pragma once
// The strip of report style templates beside the report editor: one thumbnail per template of
// the application resource "ReportTemplates". A click on a thumbnail hands the template's name
// and HTML to the delegate (the report editor), which restyles the report with it.
//
// The bar draws top-down (Qt's own orientation): template i sits at
// (21, h - 147 (i + 1) + 10, 86, 120), so the first template is at the bottom of the strip.

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QScrollArea;

class DVTemplateBarDelegate {
public:
    virtual ~DVTemplateBarDelegate() = default;
    virtual void templateBarDidSelectTemplate(const QString& name, const QString& html) = 0;
};

class DVTemplateBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double endPadding = 17.0;
    static constexpr double middlePadding = 27.0;
    static constexpr double sidePadding = 21.0;
    static constexpr double thumbHeight = 120.0;
    static constexpr double thumbMaxWidth = 86.0;

    struct StyleTemplate {
        QString name;
        QString html;
    };

    // Reads the templates from resourcePath (the application's "ReportTemplates" by default).
    // A missing or unreadable file leaves the bar empty.
    explicit DVTemplateBar(QWidget* parent = nullptr, const QString& resourcePath = QString());

    static QString defaultResourcePath();
    // Reads a template list; bounded and tolerant of any bytes (empty on failure).
    static QList<StyleTemplate> readTemplates(const QByteArray& bytes, QList<QByteArray>* thumbs = nullptr);

    // The bar's height for n templates: 147 n + 7.
    static double heightForCount(int n);
    // Template i's thumbnail rectangle in a bar of height h.
    static QRectF thumbRect(int i, double h);

    void setScrollView(QScrollArea* scrollView) { scrollView_ = scrollView; }
    void setDelegate(DVTemplateBarDelegate* delegate) { delegate_ = delegate; }
    // Sizes the bar for its templates and reports the first template to the delegate.
    void awakeFromNib();

    const QList<StyleTemplate>& templates() const { return templates_; }
    const QList<QImage>& templateImages() const { return templateImages_; }
    int selectedIndex() const { return selectedIndex_; }

    // The template under a point (bar coordinates); -1 when none.
    int indexAt(const QPointF& point) const;
    // What a click at point does (also reached through mouse release).
    void clickAt(const QPointF& point);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<StyleTemplate> templates_;
    QList<QImage> templateImages_;
    int selectedIndex_ = 0;
    QScrollArea* scrollView_ = nullptr;
    DVTemplateBarDelegate* delegate_ = nullptr;
};
