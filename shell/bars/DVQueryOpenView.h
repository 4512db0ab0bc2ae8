#pragma once
// The list from which a saved query is opened into a filter bar: a title strip, one 20-point row
// per saved query of the document (read live at every redraw and click) and a bottom strip with
// Cancel and Open. A query of the bar's own table loads into the bar; a query of another table
// opens in a new tab through the document.

#include "platform/KTList.h"

#include <QPointer>
#include <QWidget>

class DVQueryFilterView;
class WhiteButton;

class DVQueryOpenView : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 20;
    static constexpr int titleHeight = 24;
    static constexpr int bottomHeight = 21;

    DVQueryOpenView(const QRect& frame, DVQueryFilterView* filterView, const KTList& queries, QWidget* parent = nullptr);

    int selectedRow() const { return selectedRow_; }
    WhiteButton* openB() const { return open_; }
    WhiteButton* cancelB() const { return cancel_; }

    // Selects the row at a point (none outside the rows); a double click also opens.
    void clickAt(const QPointF& point, int clickCount);
    void openButton();
    void cancelButton();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();

    QPointer<DVQueryFilterView> filterView_;
    KTList queries_;
    WhiteButton* cancel_ = nullptr;
    WhiteButton* open_ = nullptr;
    int selectedRow_ = -1;
};
