#pragma once
// The main menu of the application: every menu and item, each item sending its action to the
// application controller. The menus exist once; every document window shows them in its own
// menu bar (install()).

#include <QList>
#include <QObject>
#include <QPointer>

class DVMenu;
class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

class DVMainMenu : public QObject {
    Q_OBJECT
public:
    // Builds the menus for the controller: enables the items whose actions can run, hands the
    // controller its SQL editor and cache-level items and checks the stored cache level.
    explicit DVMainMenu(DVMenu* menu);
    ~DVMainMenu() override;

    QList<QMenu*> menus() const { return menus_; }
    // The item that sends the action of that selector ("Save:"); the first one when several do.
    QAction* itemForAction(const QString& selector) const;
    // Gives the window a menu bar holding the menus (once per window).
    void install(QMainWindow* window) const;
    // Every window that becomes visible and has no menu bar of its own gets the menus.
    void installOnEveryWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* addMenu(const QString& title);
    QAction* addItem(QMenu* menu, const QString& title, const QString& selector, const QString& shortcut = QString(),
                     int tag = -1);
    QAction* addPlatformItem(QMenu* menu, const QString& title, const QString& shortcut, void (*perform)());

    QPointer<DVMenu> menu_;
    QList<QMenu*> menus_;
    QList<QPair<QString, QAction*>> items_;
};
