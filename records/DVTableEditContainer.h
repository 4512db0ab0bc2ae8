#pragma once
// The tab of a table's data: the table's top data view and, as further inner tabs under a path
// bar, the nested data views opened from its Relationship cells. Record and filter commands of
// the toolbar go to the data view of the selected inner tab, the active editor.

#include "platform/KTDict.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"
#include "shell/window/DVDataToolbar.h"

#include <QList>
#include <QObject>
#include <QPointer>

class DVIdentifiedView;
class DVPathBar;
class DVTableEditView;
class KTDatabase;
class QTabWidget;

class DVTableEditContainer : public QObject,
                             public DVTabController,
                             public DVTabCleanUp,
                             public DVTabRefresh,
                             public DVTabStoredRowsChanged,
                             public DVTabItemRename,
                             public DVTabSuperviewDidChange,
                             public DVTabQueryView,
                             public DVDataToolbar {
    Q_OBJECT
public:
    DVTableEditContainer(const QString& name, KTDatabase* database, QWidget* window, QObject* document,
                         const KTDict& savedQuery = KTDict());
    ~DVTableEditContainer() override;

    static void registerWithTabs();

    DVIdentifiedView* view() override { return view_; }
    bool isForm() const { return false; }
    DVPathBar* pathBar() const { return pathBar_; }
    QTabWidget* tabView() const { return tabView_; }
    QList<DVTableEditView*> tableEditViews() const;

    void addEditor(DVTableEditView* editor, const QString& label);
    DVTableEditView* activeEditor() const;
    QObject* dataPanel() const;
    QObject* queryView() override;

    void cleanUp() override;
    void refresh() override;
    // Each data view of the tab shows what is stored when its rows changed.
    void storedRowsMayHaveChanged() override;
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName) override;
    void superviewDidChange(QObject* sender) override;

    // Toolbar actions.
    Q_INVOKABLE void addRowButtonPressed(QObject* sender = nullptr);
    Q_INVOKABLE void removeRowButtonPressed(QObject* sender = nullptr);
    Q_INVOKABLE void insertRowButtonPressed(QObject* sender = nullptr);
    Q_INVOKABLE void uninsertRowButtonPressed(QObject* sender = nullptr);
    Q_INVOKABLE void toggleData(QObject* sender = nullptr);
    Q_INVOKABLE void toggleQueryView(QObject* sender = nullptr);
    Q_INVOKABLE void switchToEditDataCounterpart(QObject* sender = nullptr);
    Q_INVOKABLE void switchToFormDataCounterpart(QObject* sender = nullptr);
    Q_INVOKABLE void switchToFormDesignCounterpart(QObject* sender = nullptr);

    // The toolbar (DVDataToolbar.h).
    bool validateToolbarItem(KTToolbarItem* item) override;
    void validateToolbarItems() { validateDataToolbarItems(); }

private:
    void tabViewWillSelect(int index);
    void tabViewDidSelect(int index);
    void switchToFormCounterpart(bool design);

    QPointer<DVIdentifiedView> view_;
    DVPathBar* pathBar_ = nullptr;
    QTabWidget* tabView_ = nullptr;
    QList<QPointer<DVTableEditView>> tableEditViews_;
    KTDatabase* database_ = nullptr;
    QPointer<QObject> document_;
    QPointer<QWidget> window_;
    KTDict savedQuery_;
    bool adding_ = false;
};
