#pragma once
// The view shown in a tab: it carries the tab type (its identifier) and a reference to its
// controller. Callers reach a tab's controller only through this view.
//
// Who deletes whom, for every kind of tab:
//   - A controller makes its view and owns it until the view is placed in a tab.
//   - Placing the view (the document adopts the controller) makes the controller a child of the
//     view: from then on the tab owns the view and the view owns the controller.
//   - A view that owns its controller deletes it first, before any of the view's own widgets
//     go, so a controller's destructor always meets its widgets alive: when its tab item
//     retires it, when a deferred delete reaches it, at the latest in its own destructor.
//   - A controller's destructor deletes its view only through deleteUnplacedView(), which leaves
//     alone a view that owns the controller (that view is the one deleting it).
//
// Tab types set by the views of the document's controllers:
//   "Overview", "Table Design", "Table Edit", "Form Design", "Form Data", "Report",
//   "ScriptEditor", "SQL", "Relationship", "Find", "Users Groups", "Browser View",
//   "SnakeGame", "Chooser", "Help".

#include <QPointer>
#include <QString>
#include <QWidget>

class DVIdentifiedView : public QWidget {
    Q_OBJECT
public:
    explicit DVIdentifiedView(QWidget* parent = nullptr);
    ~DVIdentifiedView() override;

    QString identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }

    // Owned once the controller is this view's child (see above), else not.
    QObject* controller() const { return controller_; }
    void setController(QObject* controller) { controller_ = controller; }

    // The tab takes the controller: it becomes the view's child and goes with the view.
    void adoptController(QObject* controller);
    // For a controller's destructor: deletes the view unless the view owns the controller.
    static void deleteUnplacedView(const QObject* controller, QWidget* view);

protected:
    bool event(QEvent* event) override;

private:
    bool owns(const QObject* controller) const;
    void deleteOwnedController();

    QString identifier_;
    QPointer<QObject> controller_;
};

// Any view answers an identifier: a DVIdentifiedView its own, every other view none.
namespace DVNSIdentifiedView {
QString identifier(const QWidget* view);
void setIdentifier(QWidget* view, const QString& identifier);  // no effect on plain views
}  // namespace DVNSIdentifiedView

// The tab types.
namespace DVTabType {
inline const QString Overview = QStringLiteral("Overview");
inline const QString TableDesign = QStringLiteral("Table Design");
inline const QString TableEdit = QStringLiteral("Table Edit");
inline const QString FormDesign = QStringLiteral("Form Design");
inline const QString FormData = QStringLiteral("Form Data");
inline const QString Report = QStringLiteral("Report");
inline const QString ScriptEditor = QStringLiteral("ScriptEditor");
inline const QString SQL = QStringLiteral("SQL");
inline const QString Relationship = QStringLiteral("Relationship");
inline const QString Find = QStringLiteral("Find");
inline const QString UsersGroups = QStringLiteral("Users Groups");
inline const QString BrowserView = QStringLiteral("Browser View");
inline const QString SnakeGame = QStringLiteral("SnakeGame");
inline const QString Chooser = QStringLiteral("Chooser");
inline const QString Help = QStringLiteral("Help");
}  // namespace DVTabType
