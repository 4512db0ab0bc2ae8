#pragma once
// The info popover of a document window's source-list rows.
//
// The action button of an object row opens a small borderless window beside the row. It shows
// one of two pages: the action menu of the object's kind (open it in one of its views, make or
// open a form, print, run, delete; KTInfoView) ending in "Show Information", and the inspector
// page (facts, colour label and notes; KTInspectorView). The controller keeps the row and its
// record, builds the kind's menu, places and sizes the window, switches the pages and carries
// out the chosen action through the document. The add button of a heading comes here too and
// asks the document for a new object of the heading's kind.
//
// One controller per document window; it builds its window and both pages itself and lives as
// long as the host window (its parent).
//
// Placement is worked out in the desktop convention (origin at the bottom-left of the primary
// screen, RNGeometry.h) and converted to Qt geometry at the end.

#include "platform/KTDict.h"
#include "shell/sourcelist/KTSourceListInfoController.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <memory>

class QTextDocument;
class DVDocumentWindow;
class KTInfoView;
class KTInfoWindow;
class KTInspectorView;
class KTDocumentServices;
class QAction;
class QMenu;

class KTInfoController : public QObject, public KTSourceListInfoController {
    Q_OBJECT
public:
    // The popover of one document window; builds the popover window and its two pages.
    explicit KTInfoController(QWidget* hostWindow);
    ~KTInfoController() override;

    // ---- what the source list calls --------------------------------------------------------
    void switchToMenu() override;
    // Shows the popover for one row, animated; rect is in view's coordinates (for a scroll
    // area, in its viewport's).
    void showForView(QWidget* view, const QRectF& rect, const KTDict& record, const QString& type) override;
    void showForView(QWidget* view, const QRectF& rect, const KTDict& record, const QString& type, bool animate);
    // The add button of a heading ("TABLES" ...): a new object of that kind in the document of
    // view's window; any other heading does nothing.
    void addButton(KTNewSourceListRootGroup* heading, QWidget* view) override;
    void addButton(const QString& headingName, QWidget* view);

    // ---- pages -----------------------------------------------------------------------------
    void showInspector();
    void showMenu();
    void switchToInspector();
    void setUpForType(const QString& type);
    void setUpForTable();
    void setUpForQuery();
    void setUpForForm();
    void setUpForReport();
    void setUpForScript();
    void setUpForGroup();
    void removeAllItemsForActionMenu();

    // NO takes the popover off the screen; YES does nothing.
    void setShown(bool shown);
    // Takes the popover off the screen after an action.
    void closeUp();
    // The system beep: an action that cannot be done.
    void cancelAction();

    // The document of the host view's window (else of the host window).
    KTDocumentServices* document() const;
    // The document window of the host view (else the host window).
    DVDocumentWindow* documentWindow() const;
    // Performs the named action ("table_design" ...) with the remembered record. An empty or
    // unknown operation does nothing.
    void performActionOnDelegate(const QByteArray& operation, QObject* object = nullptr);
    // The record's "Name", or the empty text.
    QString name() const;
    // The record shown is still one of its document's objects (or users or groups): a record
    // deleted meanwhile, or one of a document that went, is neither shown nor written further.
    bool recordIsCurrent() const;

    QMenu* actionsMenu() const { return actionsMenu_.get(); }
    KTInfoWindow* infoWindow() const { return infoWindow_; }
    QWidget* hostWindow() const { return hostWindow_; }
    void setHostWindow(QWidget* window) { hostWindow_ = window; }
    KTInfoView* view() const { return view_; }
    KTInspectorView* inspectorView() const { return inspectorView_; }
    KTDict dict() const { return dict_; }
    QString type() const { return type_; }
    QString singularType() const { return singularType_; }
    QPixmap bigIcon() const { return bigIcon_; }
    QString bigIconName() const { return bigIconName_; }
    QRectF hookRect() const { return hookRect_; }
    QWidget* hookView() const { return hookView_; }

    // The popover's frame for a shown page of ideal height h, in the desktop convention, and
    // the 2 x 2 rectangle at the arrow's tip it grows from (both before the bottom margin).
    struct Placement {
        QRectF frame;
        QRectF start;
    };
    static Placement placement(const QRectF& rowOnScreen, const QSizeF& ideal);
    static constexpr double kArrowDistance = 29;
    static constexpr double kBottomMargin = 12;

    // ---- actions, each given the record ----------------------------------------------------
    void table_design(const KTDict& record);
    void table_editdata(const KTDict& record);
    void table_editform(const KTDict& record);
    void table_delete(const KTDict& record);
    void query_edit(const KTDict& record);
    void query_editform(const KTDict& record);
    void query_delete(const KTDict& record);
    void form_design(const KTDict& record);
    void form_editdata(const KTDict& record);
    void form_delete(const KTDict& record);
    void report_edit(const KTDict& record);
    void report_print(const KTDict& record);
    void report_delete(const KTDict& record);
    void script_edit(const KTDict& record);
    void script_run(const KTDict& record);
    void script_delete(const KTDict& record);

    // Evaluating and printing a report belongs to the report subsystem, which installs these.
    // The evaluator answers the evaluated text of the report's text over its content table
    // (nothing when nothing came out); the printer prints a report record with that text, which
    // it takes over (a long one is laid out off the window's thread, never copied on it).
    // Without both, "Print…" stands disabled and the action beeps.
    // The evaluator gets the report's stored text (its "Attributed String", styling included).
    using ReportEvaluator =
        std::function<std::unique_ptr<QTextDocument>(const QVariant& text, const QString& contentTable, QWidget* window)>;
    using ReportPrinter =
        std::function<void(const KTDict& report, std::unique_ptr<QTextDocument> evaluated, QWidget* window)>;
    static void setReportPrinting(ReportEvaluator evaluator, ReportPrinter printer);
    static bool canPrintReports();

private:
    using Action = void (KTInfoController::*)(const KTDict&);
    static const QHash<QByteArray, Action>& actions();
    void addEntry(const QString& title, const QByteArray& operation, bool enabled = true);
    void addSeparator();
    void setKind(const QString& singular, const QString& icon);
    // Steps 1 and 2 of every action: the name of a record that the document's list of the kind
    // still holds, else the empty text (and the beep).
    QString checkedName(const KTDict& record, const KTList& list);
    KTList listNamed(const char* list) const;
    // Calls the document operation with the name and closes the popover; beeps when it cannot.
    void openOrRemove(const KTDict& record, const char* list, const std::function<void(KTDocumentServices*, const QString&)>& run);
    bool invokeRemoval(const char* method, const QString& name);

    QString type_;
    QString singularType_;
    KTDict dict_;
    QPointer<QWidget> hostWindow_;
    KTInfoWindow* infoWindow_ = nullptr;
    KTInfoView* view_ = nullptr;
    KTInspectorView* inspectorView_ = nullptr;
    std::unique_ptr<QMenu> actionsMenu_;
    QPixmap bigIcon_;
    QString bigIconName_;
    QRectF hookRect_;
    QPointer<QWidget> hookView_;
};
