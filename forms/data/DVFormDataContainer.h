#pragma once
// The document tab of a form's data ("Form Data"): the form the user opened and, as further inner
// tabs under a path bar, the nested form views opened from its relationship fields. The selected
// inner tab is always the last one (choosing an earlier crumb closes those after it); its view is
// the active editor, to which the toolbar's record and filter commands go. The container builds
// the tab's toolbar "Form Data Toolbar", shares the document-wide data panel and offers an
// overlay for editing a long text.

#include "platform/KTDict.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"
#include "shell/window/DVDataToolbar.h"

#include <QList>
#include <QObject>
#include <QPointer>

class DVDataPanel;
class DVFormDataController;
class DVIdentifiedView;
class DVPathBar;
class KTDatabase;
class QPlainTextEdit;
class QTabWidget;

// Who receives the long-text overlay's result.
class DVFormDataTextEditorDelegate {
public:
    virtual ~DVFormDataTextEditorDelegate() = default;
    virtual void textEditorEndedWithNewText(const QString& text) = 0;
    virtual void textEditorCancelled() {}
};

class DVFormDataContainer : public QObject,
                            public DVTabController,
                            public DVTabCleanUp,
                            public DVTabRefresh,
                            public DVTabItemRename,
                            public DVTabSuperviewDidChange,
                            public DVTabQueryView,
                            public DVDataToolbar {
    Q_OBJECT
public:
    DVFormDataContainer(const QString& name, KTDatabase* database, QWidget* window, QObject* document,
                        const KTDict& savedQuery = KTDict());
    ~DVFormDataContainer() override;

    // Registers the maker of "DVFormDataContainer" and the form generator with the tabs.
    static void registerWithTabs();

    DVIdentifiedView* view() override { return view_; }
    bool isForm() const { return true; }
    DVPathBar* pathBar() const { return pathBar_; }
    QTabWidget* tabView() const { return tabView_; }
    QList<DVFormDataController*> tableEditViews() const;
    DVFormDataController* activeEditor() const;
    QObject* queryView() override;
    // The document-wide data panel, taken when the container is made.
    DVDataPanel* dataPanel() const;
    // The panel reads its cell again.
    void reloadDataPanel();
    // The panel commits what it edits and then shows nothing.
    void dataPanelShowsNothing();

    // Adds an inner tab for the view after the last one and selects it.
    void addEditor(DVFormDataController* editor, const QString& label);
    // Labels inner tab 0 with its form's name and the document tab with the active editor's.
    void refreshExternalReferences();
    bool hasValidContentTable() const;

    // ---- Notices from the document ------------------------------------------------------------
    void superviewDidChange(QObject* sender) override;
    void cleanUp() override;
    void refresh() override;
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName) override;

    // ---- Toolbar actions (to the active editor) --------------------------------------------------
    Q_INVOKABLE void addRowButtonPressed(QObject* sender = nullptr);
    Q_INVOKABLE void removeRowButtonPressed(QObject* sender = nullptr);
    Q_INVOKABLE void insertRowButtonPressed(QObject* sender = nullptr);
    Q_INVOKABLE void uninsertRowButtonPressed(QObject* sender = nullptr);
    Q_INVOKABLE void toggleData(QObject* sender = nullptr);
    Q_INVOKABLE void toggleQueryView(QObject* sender = nullptr);
    Q_INVOKABLE void switchToFormDesignCounterpart(QObject* sender = nullptr);
    Q_INVOKABLE void switchToTableDesignCounterpart(QObject* sender = nullptr);
    Q_INVOKABLE void switchToTableDataCounterpart(QObject* sender = nullptr);
    Q_INVOKABLE void switchToEditDesignCounterpart(QObject* sender = nullptr) {}

    // ---- Toolbar (DVDataToolbar.h) ------------------------------------------------------------------
    bool validateToolbarItem(KTToolbarItem* item) override;
    void validateToolbarItems() { validateDataToolbarItems(); }

    // ---- Long-text overlay ------------------------------------------------------------------------
    void startWithDelegate(DVFormDataTextEditorDelegate* delegate, const QString& text);
    void okButtonPressed();
    void cancelButtonPressed();
    void close();
    void a1();
    QWidget* overlay() const { return rtView_; }
    QPlainTextEdit* overlayText() const { return rtTextView_; }

protected:
    // Without a valid content table only the form's own modes.
    QStringList toolbarModes() const override;

private:
    void tabViewWillSelect(int index);
    void tabViewDidSelect(int index);
    void layoutOverlay();

    QPointer<DVIdentifiedView> view_;
    DVPathBar* pathBar_ = nullptr;
    QTabWidget* tabView_ = nullptr;
    QWidget* rtView_ = nullptr;
    QPlainTextEdit* rtTextView_ = nullptr;
    QWidget* rtDummyView_ = nullptr;
    DVFormDataTextEditorDelegate* rtDelegate_ = nullptr;
    QList<QPointer<DVFormDataController>> tableEditViews_;
    KTDatabase* database_ = nullptr;
    QPointer<QObject> document_;
    QPointer<QWidget> window_;
    KTDict savedQuery_;
    QPointer<DVDataPanel> datap_;
    bool adding_ = false;
};
