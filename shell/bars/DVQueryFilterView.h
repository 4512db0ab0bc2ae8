#pragma once
// The filter bar over a table or form data view. It shows one saved query (KTSavedQuery): the
// main header with the query's name and Save/Rename and Open, the conditions header with the
// add button and the all/any pop-up, and one condition row per condition. While open it sits at
// the top of its superview over the owner's data area (`aux`), which it shortens by its own
// height; while closed it waits just beyond the superview's top edge.
//
// The bar tells its owner after every change (queryFilterDidChange), and the owner adds the
// bar's WHERE text to its SELECT while the bar is open. Naming a query puts it into the
// document's query list; Open lays the open-query list over the bar. The bar sits in the shell
// so that the record views and the form views, side by side above it, can both hold one.
//
// Geometry is kept in Qt coordinates of the superview (y downward): open, the bar is
// (0, 0, SW, C) and aux (0, C, SW, SH - C - auxBottom); closed, the bar is (0, -C - 1, SW, C)
// and aux (0, 0, SW, SH - auxBottom), where C is the bar's content height.

#include "core/data/KTSavedQuery.h"
#include "platform/KTDict.h"
#include "shell/bars/DVQueryFilterHeader.h"
#include "shell/bars/DVQueryOpenView.h"
#include "shell/tabs/DVTabController.h"
#include "toolkit/controls/DVWash.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

class DVQueryFilterComponent;
class KTDatabase;
class KTDocumentServices;

// What a filter bar needs of the view that owns it.
class DVQueryFilterOwner {
public:
    virtual ~DVQueryFilterOwner() = default;
    virtual QString tableName() const = 0;
    virtual QString pureName() const = 0;
    virtual bool isForm() const { return false; }
    virtual void queryFilterDidChange(QObject* bar) {}
};

class DVQueryFilterView : public QWidget, public DVSavedQueryOpening {
    Q_OBJECT
public:
    static constexpr int mainHeaderHeight = 24;
    static constexpr int normalHeaderHeight = 21;
    static constexpr int normalComponentHeight = 20;
    static constexpr double openingTime = 0.5;     // `animating` after open
    static constexpr double removalTime = 0.4;     // the block of a row's removal
    static constexpr double removalDelay = 0.51;   // the condition leaves the query then

    explicit DVQueryFilterView(QWidget* parent = nullptr);
    ~DVQueryFilterView() override;

    // The text form of a stored query's conditions, in list order. Needs no view; with a
    // database, names are also checked against its table designs.
    static QString whereSQLForQueryDictionary(const KTDict& savedQuery, const KTDatabase* database = nullptr);
    // The bound form of the same.
    static DVWhereClause whereForQueryDictionary(const KTDict& savedQuery, const KTDatabase* database = nullptr);

    DVQueryFilterOwner* delegate() const { return delegate_; }
    void setDelegate(DVQueryFilterOwner* owner) { delegate_ = owner; }
    void setDatabase(KTDatabase* database) { database_ = database; }
    KTDatabase* database() const;
    // The document whose query list the bar names queries into (else the window's document).
    void setDocument(QObject* document) { document_ = document; }
    KTDocumentServices* documentServices() const;

    // The owner's data area below the bar, and the strip under it that the owner keeps.
    void setAux(QWidget* aux) { aux_ = aux; }
    QWidget* aux() const { return aux_; }
    void setAuxBottom(int height) { auxBottom_ = height; }
    // From now on the bar follows the superview's size.
    void setSuperviewTo(QWidget* superview);

    // The saved query the bar shows (shared with the document's list when it is a named one).
    KTDict dictionary() const { return dictionary_; }
    // Loads a query (none: the bar's default of three empty conditions) and rebuilds the
    // headers and rows; the owner hears of it once. A query of more than
    // KTSavedQuery::maxConditions conditions keeps the first ones, and an alert on the window
    // says so ("QueryConditionsCutAlert").
    void setDictionary(const KTDict& savedQuery, QWidget* window = nullptr, bool resizeAux = false);
    QWidget* ownerWindow() const { return window_; }
    QString tableName() const;

    // Open bars restrict their owner's rows; a closed bar restricts nothing.
    bool isOpen() const { return open_; }
    bool isAnimating() const { return animating_; }
    void toggleQueryView(QObject* sender = nullptr);
    void open();
    void close();
    // Opens or closes at once, without animation or notice.
    void setOpen(bool open);

    // The live WHERE text of the bar (conditions on the owner's table). A condition on a
    // Number or Primary Key field whose operand is still empty is not yet a condition: it
    // restricts nothing instead of hiding every row.
    QString whereQuery() const;
    DVWhereClause whereClause() const;

    void refresh();
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName);
    void programaticallyOpenQuery(const KTDict& savedQuery, QWidget* window) override;

    // Headers and rows.
    DVQueryFilterHeader* mainHeader() const { return mainHeader_; }
    DVQueryFilterHeader* parametersHeader() const { return parametersHeader_; }
    QList<DVQueryFilterComponent*> parameterComps() const;
    void addParameterComponent();
    void removeParameterComponentWithObject(DVQueryFilterComponent* row);
    // Marks the document changed and tells the owner: every change the user makes ends here.
    void alertDelegate();
    // Tells the owner without marking the document changed: a query loaded (or loaded again)
    // into the bar from its record, and showing or hiding the bar, change nothing of the
    // document.
    void notifyDelegate();
    // The bottom edge of the lowest header or row.
    int contentHeight() const;
    void sizeToFit();
    void superviewSizeDidChange();

    // Naming: Save and Rename show an overlay that asks for the name.
    void save();
    void renameQuery();
    void askForNameButton();
    // Takes the overlay away without naming (Escape, a click outside it).
    void cancelAskForName();
    void resetSaveAskForName();
    bool isAskingForName() const { return askingForName_; }
    bool isRenaming() const { return renaming_; }
    QLineEdit* askForNameField() const { return askForNameField_; }
    // The question before the name field: "Save query as:" or "Rename query to:".
    QLabel* askForNameLabel() const { return askForNameLabel_; }
    QPushButton* askForNameOKButton() const { return askForNameOKButton_; }

    // The open-query list.
    void openQuery();
    void cancelOpen();
    void openQuery(const KTDict& savedQuery);
    void cancelOpen_a1();
    DVQueryOpenView* openView() const { return ov_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(const KTDict& savedQuery, QWidget* window);
    // Says that a stored query of more conditions than the bar takes was cut.
    void tellConditionsCut(int held);
    KTDict liveQuery() const;
    QRect barGeometry(int height, bool open) const;
    void setAuxGeometry(const QRect& geometry, bool animated);
    QRect auxGeometryFor(int barHeight, bool open) const;
    void removeOverlay();
    void placeAskForNameLabel();
    void endAskingForName(bool accepted);
    void markChanged();

    KTDict dictionary_;
    QPointer<QWidget> window_;
    DVQueryFilterOwner* delegate_ = nullptr;
    KTDatabase* database_ = nullptr;
    QPointer<QObject> document_;
    QPointer<QWidget> aux_;
    QPointer<QWidget> superview_;
    int auxBottom_ = 23;
    QPointer<DVQueryFilterHeader> mainHeader_;
    QPointer<DVQueryFilterHeader> parametersHeader_;
    QList<QPointer<DVQueryFilterComponent>> parameterComps_;
    bool open_ = false;
    bool animating_ = false;
    int openGeneration_ = 0;

    // One notice per load: rows that attach while loading only note that one is due.
    bool loading_ = false;
    bool noticeDue_ = false;

    bool renaming_ = false;
    bool askingForName_ = false;
    QPointer<QLabel> askForNameBlurredBG_;
    QPointer<DVWash> askForNameWash_;
    QPointer<QPushButton> askForNameOKButton_;
    QPointer<QLineEdit> askForNameField_;
    QPointer<QLabel> askForNameLabel_;

    QPointer<DVQueryOpenView> ov_;
};
