#pragma once
// The content view of the login window: a header with the database's name as title, a body
// stretched to the window's height and a footer, drawn from the images "Header", "Body" and
// "Footer", with a white rule under the header.
//
// It also keeps the frames of its subviews in the desktop convention (origin at the bottom left,
// y upwards): a subview placed with placeSubview() keeps its distance from the bottom edge when
// the view's height changes, and subviews() lists them in the order they were placed.

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class DVLoginBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit DVLoginBackgroundView(QWidget* parent = nullptr);

    QString dbName() const { return databaseName_; }
    void setDbName(const QString& name);

    // Adds the view as a subview (when it is not one yet) at the frame, bottom-left convention.
    void placeSubview(QWidget* view, const QRectF& frame);
    QRectF subviewFrame(const QWidget* view) const;
    QList<QWidget*> subviews() const;

    static constexpr double headerHeight = 77;
    static constexpr double footerHeight = 57;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyFrame(QWidget* view, const QRectF& frame);

    QString databaseName_;
    QList<QPointer<QWidget>> subviews_;
    QList<QRectF> frames_;
};
