#pragma once
// The strip along the right edge of the relationship diagram that edits the selected line: its
// start table and field, its end table and field, whether it ends in its table, and its kind.
// Every change is made on the diagram's line at once; the diagram then stores itself in the
// document.
//
// Kind segments: four while the line has an end field (one-to-one, one-to-many, many-to-one,
// many-to-many; many-to-one turns the line round and stores one-to-many), two while it ends in
// its table (none-to-one, none-to-many).
//
// A relationship field is never used by two lines: a start or end field chosen here that another
// line uses is refused (the menus show the line's fields again), and a new end table whose free
// fields are all taken makes the line end in that table.

#include <QList>
#include <QPointer>
#include <QWidget>

class DVPathSelector;
class DVRelationshipsLine;
class DVRelationshipsView;
class KTDatabase;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QToolButton;

class DVRelationshipsOptionsPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 200;
    static constexpr int kSegmentWidth = 23;

    explicit DVRelationshipsOptionsPane(DVRelationshipsView* diagram);
    ~DVRelationshipsOptionsPane() override;

    int paneWidth() const { return kWidth; }
    // Keeps the database; the selectors send their choices here.
    void setDatabase(KTDatabase* database);
    // Shows a line, or hides the controls for none.
    void selectRelationship(DVRelationshipsLine* line);
    DVRelationshipsLine* rel() const { return rel_; }

    // Actions of the controls (also what tests call in place of a user's choice). The
    // selectors report the menu changed (0 table, 1 field).
    Q_INVOKABLE void startFieldAction(QObject* sender, int menuIndex);
    Q_INVOKABLE void endFieldAction(QObject* sender, int menuIndex);
    void inverse(bool on);
    void x_to_y(int segment);

    // The controls.
    QWidget* content() const { return content_; }
    // The text shown while no line is.
    QLabel* hint() const { return hint_; }
    DVPathSelector* startField() const { return startField_; }
    DVPathSelector* endField() const { return endField_; }
    QCheckBox* inverseBox() const { return inverse_; }
    int segmentCount() const { return int(segments_.size()); }
    // The selected kind segment, -1 for none.
    int selectedSegment() const;
    QString segmentImage(int segment) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DVRelationshipsLine* selectedLine() const;
    void fillStart(DVRelationshipsLine* line);
    void fillEnd(DVRelationshipsLine* line);
    void setSegments(bool endsInTable);
    void showKind(int kind);
    void changed();
    QStringList relationshipFields(const QString& table) const;

    QPointer<DVRelationshipsView> diagram_;
    DVRelationshipsLine* rel_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* hint_ = nullptr;
    DVPathSelector* startField_ = nullptr;
    DVPathSelector* endField_ = nullptr;
    QCheckBox* inverse_ = nullptr;
    QWidget* x_to_y_ = nullptr;
    QList<QToolButton*> segments_;
    KTDatabase* database_ = nullptr;
};
