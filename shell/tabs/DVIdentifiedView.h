#pragma once
// The view shown in a tab: it carries the tab type (its identifier) and a reference to the
// controller that owns it. Callers reach a tab's controller only through this view.
//
// Tab types set by the views of the document's controllers:
//   "Overview", "Table Design", "Table Edit", "Form Design", "Form Data", "Report",
//   "ScriptEditor", "SQL", "Relationship", "Find", "Users Groups", "Browser View",
//   "SnakeGame", "Chooser".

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

    // Not owned: the controller owns the view, never the other way round.
    QObject* controller() const { return controller_; }
    void setController(QObject* controller) { controller_ = controller; }

private:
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
}  // namespace DVTabType
