#pragma once
// The main menu of the application: every menu and item, each item sending its action to the
// application controller. The menus exist once; every document window shows them in its own
// menu bar (install()); every other ordinary window of the program (the welcome window ...)
// takes the application's own commands (New, Open, Quit ...) as keyboard shortcuts.
//
// Items are validated before a menu opens and before a shortcut acts: an item is enabled only
// while its command would do something.

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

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
    // Every window that becomes visible and has no menu bar of its own gets the menus; any
    // other ordinary window gets the application's commands (applicationItems()).
    void installOnEveryWindow();
    // The commands that work from every window of the program.
    QList<QAction*> applicationItems() const { return applicationItems_; }
    // Enables each item exactly when its command would do something now.
    void validateItems();
    void validateMenu(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* addMenu(const QString& title);
    QAction* addItem(QMenu* menu, const QString& title, const QString& selector, const QString& shortcut = QString(),
                     int tag = -1);
    // An item the program performs itself, named by its selector ("saveDocumentAs:").
    QAction* addPlatformItem(QMenu* menu, const QString& selector, const QString& title, const QString& shortcut,
                             void (*perform)(), bool (*valid)() = nullptr);
    // Edit ▸ Undo or Redo.
    QAction* addUndoItem(QMenu* menu, bool redo);
    void setValidator(QAction* item, std::function<bool()> valid);

    QPointer<DVMenu> menu_;
    QList<QMenu*> menus_;
    QList<QPair<QString, QAction*>> items_;
    QList<QPair<QPointer<QAction>, std::function<bool()>>> validators_;
    QList<QAction*> applicationItems_;
    ulong lastValidatedKey_ = 0;
};
