#pragma once
// The content of the quick-search pop-up: its own text field over a title strip, and below it
// the ranked hits of the document search, grouped by kind ("Tables", "Queries", "Forms",
// "Reports", "Scripts"), the first row of each kind labelled with the kind. The search runs
// again at every change of the text; the pop-up grows or shrinks to fit the rows (no
// scrolling). A highlight moves through the rows with the keys and the pointer; choosing a row
// opens its object in a tab of the document window and closes the pop-up. Tables whose rows
// could not be searched are named in a note under the rows.
//
// Coordinates grow downward from the top-left corner. Rows are numbered from 0 over all kinds.

#include "platform/KTDict.h"
#include "queries/DVDataSearchThread.h"
#include "queries/DVSearchMenuField.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class KTDocumentServices;
class QTimer;

class DVSearchMenuView : public QWidget, public DVSearchMenuFieldDelegate, public DVArrowKeyDelegate {
    Q_OBJECT
public:
    static constexpr double veryTopMargin = 5.0;
    static constexpr double heightBetweenCatagories = 10.0;
    static constexpr double heightBetweenItems = 3.0;
    static constexpr double heightOfItems = 18.0;
    static constexpr int flashDelay = 75;  // milliseconds
    static constexpr int titleHeight = 30;
    static constexpr int labelWidth = 123;
    static constexpr int emptyHeight = 37;

    // One row of the list as laid out: its name, kind, whether it is the first of its kind,
    // its top and its number.
    struct Row {
        QString name;
        QString kind;
        bool firstOfKind = false;
        double top = 0;
        int number = 0;
    };

    explicit DVSearchMenuView(const QRect& frame, QWidget* parent = nullptr);

    DVSearchMenuField* searchField() const { return searchField_; }
    KTDocumentServices* document() const;
    void setDocument(KTDocumentServices* document);
    KTDict results() const { return results_; }
    void setResults(const KTDict& results)
    {
        results_ = results;
        rows_.reset();
    }
    int selectedRow() const { return selectedRow_; }
    void setSelectedRow(int row) { selectedRow_ = row; }

    // A fresh results record and the search for the text, then updateList(). Names, reports
    // and the object records are searched at once, and so are the rows of the tables when
    // they are few; otherwise the rows are searched after a short pause in typing, off the
    // window's thread, and the list is filled in again (in the same order as one search of
    // everything would give) when that ends. The next change of the text interrupts it.
    void setSearchString(const QString& text);
    static constexpr int dataSearchDelay = 150;  // milliseconds of quiet before the rows are searched
    // SQLite steps the rows may take on this thread (a few milliseconds) before they are left
    // to the search off it.
    static constexpr int quickSearchSteps = 50000;
    void setQuickSearchSteps(int steps) { quickSteps_ = steps; }  // 0: always off this thread
    // Whether the rows of the tables are still to be searched for the current text.
    bool dataSearchPending() const;
    // The rows, walked from the ranked lists of the current results (kept until they change).
    QList<Row> rows() const;
    int resCount() const;
    // The height that fits the rows: 37 with none; and the note of tables not searched.
    int fittingHeight() const;
    // The tables whose rows could not be searched for the current text (their statement failed),
    // in order; a note under the hits names them with the database's answer (unsearchedText()),
    // so that a failed search never reads as one that found nothing.
    QStringList unsearchedTables() const { return unsearched_.failed; }
    QString unsearchedText() const;

    // Opens the object through the document's operation for its kind, then closes the pop-up.
    void switchToObject(const QString& name, const QString& type);
    // Chooses the highlighted row: it flashes, and its object opens. Nothing when the
    // highlight is on no row.
    void chooseSelectedRow();

    void drawResult(QPainter& painter, const QString& name, const QString& label, const QImage& icon, double top,
                    bool selected) const;
    // A rectangle whose top corners are rounded (in these downward coordinates).
    static QPainterPath bezierPathWithRoundedTopRectInRect(const QRectF& rect, double radius);

    // The field's delegate and arrow-key delegate.
    void controlTextDidChange(QObject* field) override;
    bool doCommandBySelector(QObject* field, const QByteArray& command) override;
    void arrowKeyMove(int key) override;

public slots:
    // Redisplays and sets the pop-up's height to fit the rows, its top edge kept. Also run when
    // the notice "Kelto_DVUpdateSearchList" is posted in the program or, by any process, as a
    // signal of that name on the session bus (interface "org.kelto.Kelto").
    void updateList();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setSelectedRowLater(int row, int delay);
    void startDataSearch();
    void dataSearchFinished(const QString& text, const DVDataSearchThread::Outcome& outcome);
    void setUnsearched(const DVDataSearchThread::Outcome& outcome);
    // The note's place under the rows (its top and height); no height without a note.
    QRectF unsearchedRect() const;

    DVSearchMenuField* searchField_ = nullptr;
    QPointer<QObject> document_;
    KTDict results_;
    int selectedRow_ = 0;
    mutable std::optional<QList<Row>> rows_;  // the rows of results_, walked once
    QString searchText_;
    int quickSteps_ = quickSearchSteps;
    QTimer* dataSearchTimer_ = nullptr;
    DVDataSearchThread* dataSearch_ = nullptr;
    DVDataSearchThread::Outcome unsearched_;  // its failed tables and error only
};
