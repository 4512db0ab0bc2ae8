#pragma once
// A title strip of the filter bar. The main header ("Main") shows "Query", the name of the loaded
// saved query and the Save (later Rename) and Open buttons; the conditions header ("Parameters")
// shows "Parameters", the add-condition button and the all/any pop-up, which writes
// "Parameter Boolean" straight into the bar's saved query. Buttons only forward to the bar.

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

class DVQueryFilterView;
class WhiteAddButton;
class WhiteButton;
class WhitePopUpButton;

class DVQueryFilterHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int bMargin = 5;

    DVQueryFilterHeader(const QRect& frame, const QString& type, QWidget* parent = nullptr);

    QString type() const { return type_; }
    // From now on the header belongs to the bar: the conditions header reads (and, when it is
    // missing, writes) "Parameter Boolean" of the bar's saved query.
    void setSuperviewTo(DVQueryFilterView* bar);
    DVQueryFilterView* bar() const;

    // Main header: shows the name and turns Save into Rename (for good).
    void setQueryNameTitle(const QString& name);
    QString queryNameTitle() const { return qTitle_; }
    bool isRenameButton() const { return renames_; }

    WhiteButton* saveB() const { return save_; }
    WhiteButton* openB() const { return open_; }
    WhiteAddButton* addB() const { return add_; }
    WhitePopUpButton* paramBoolean() const { return paramBoolean_; }

    // The bar's width changed: keep the right-hand controls at the right edge.
    void superviewSizeDidChange();

    // The size of the "CircleButton" image that the strip's layout is written in.
    static QSizeF circleSize();
    // Where the conditions header writes "Match", and how wide that word is.
    static qreal matchX(qreal height);
    static qreal matchWidth();

    // Control actions.
    void addButton();
    void saveButton();
    void renameButton();
    void openButton();
    void paramBooleanChosen(const QString& title);

    // The two-colour strip of the bar and the open-query list: a vertical gradient, a light line
    // along the top and, with darkLine, a dark one along the bottom.
    static void drawStrip(QPainter& painter, const QRectF& rect, bool key, bool darkLine);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString type_;
    QString qTitle_;
    QPointer<DVQueryFilterView> bar_;
    WhiteAddButton* add_ = nullptr;
    WhiteButton* save_ = nullptr;
    WhiteButton* open_ = nullptr;
    WhitePopUpButton* paramBoolean_ = nullptr;
    bool renames_ = false;
};
