#pragma once
// The tab of the form designer ("Form Design"): the design canvas on its dark backdrop, the
// inspector beside it, and the name panel that slides down from the top to name a new form,
// rename it or choose its content table. The designer commits the canvas's form into the
// document's list of forms at every clean-up (tab switch, save, close), follows renames, deletes
// its form, opens the form's counterpart views, and is the delegate of its own toolbar.
//
// A form that is left before it was named is committed under the first free "untitled N"
// name, once; naming it afterwards renames that very record.

#include "platform/KTDict.h"
#include "platform/KTToolbarDelegate.h"
#include "shell/tabs/DVTabController.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class DVAttributesView;
class DVIdentifiedView;
class FDBackground;
class FDCanvas;
class FDOptionsActionPane;
class KTDatabase;
class KTDocumentServices;
class KTToolbarItem;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QUndoStack;
class QWidget;
class RNToolbarItemGroup;

class DVFormDesignController : public QObject,
                               public DVTabController,
                               public DVTabCleanUp,
                               public DVTabStoreWork,
                               public DVTabRefresh,
                               public DVTabItemRename,
                               public DVTabItemDelete,
                               public DVTabSetUpSubviews,
                               public DVTabUndo,
                               public KTToolbarDelegate {
    Q_OBJECT
public:
    // A form name, or the empty name for a new form.
    DVFormDesignController(const QString& name, KTDatabase* database, QWidget* window, QObject* document);
    ~DVFormDesignController() override;

    // Registers the maker of "DVFormDesignController" with the tabs.
    static void registerWithTabs();

    DVIdentifiedView* view() override { return view_; }
    FDCanvas* canvas() const { return canvas_; }
    // The canvas's steps: the Edit menu's Undo and Redo reach them. Every change on the canvas,
    // and every undo and redo of one, marks the document changed.
    QUndoStack* undoStack() const override;
    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    // The inspector's stack and its scroll view; the panes are placed into the stack.
    QWidget* inspector() const { return inspector_; }
    QScrollArea* optionsScrollView() const { return optionsScrollView_; }
    QScrollArea* backgroundScrollView() const { return backgroundScrollView_; }
    FDBackground* backdrop() const { return backdrop_; }

    // ---- The name panel ------------------------------------------------------------------------
    DVAttributesView* namePanel() const { return atts_; }
    QLineEdit* nameField() const { return askForNameText_; }
    QComboBox* tablePopUp() const { return askForNameTable_; }
    QCheckBox* generateBox() const { return askForNameAutoGenerate_; }
    QPushButton* okButton() const { return askForNameCloseButton_; }
    QPushButton* cancelButton() const { return askForNameCancelButton_; }
    QWidget* drape() const { return drape_; }
    bool isFirstTime() const { return firstTime_; }
    bool isNamePanelOpen() const { return panelOpen_; }
    static constexpr int kNoTableTag = -5;

    void openAskForName();
    // Answers NO (the panel flashes and beeps) for an empty name or one another form has.
    bool closeAskForName();
    Q_INVOKABLE void askForNameOpenButton(QObject* sender = nullptr);
    Q_INVOKABLE void askForNameOkButton(QObject* sender = nullptr);
    // Cancel (or Escape in the panel): a new form that has neither a name nor a control closes
    // its tab and stores nothing; otherwise the panel closes without a change.
    Q_INVOKABLE void askForNameCancel();
    void askForNameTable();

    // ---- Notices from the document ---------------------------------------------------------------
    void setUpSubviews() override;
    void cleanUp() override;
    // A change elsewhere: a named form is stored with its undo steps kept; a form still being
    // named waits for its name.
    void storeWork() override;
    // Reloads the canvas only when the stored form is no longer what the designer stored last
    // (its undo steps go with the controls they name).
    void refresh() override;
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName) override;
    // The form removed from another view: the designer stops committing it and closes.
    void itemDidDelete(const QString& kind, const QString& name) override;

    // ---- Commands -------------------------------------------------------------------------------
    Q_INVOKABLE void deleteMe(QObject* sender = nullptr);
    Q_INVOKABLE void addAction(QObject* sender = nullptr);
    Q_INVOKABLE void switchToFormDataCounterpart(QObject* sender = nullptr);
    Q_INVOKABLE void switchToTableDesignCounterpart(QObject* sender = nullptr);
    Q_INVOKABLE void switchToTableDataCounterpart(QObject* sender = nullptr);
    Q_INVOKABLE void sendToBack(QObject* sender = nullptr);
    Q_INVOKABLE void sendBackwards(QObject* sender = nullptr);
    Q_INVOKABLE void bringForwards(QObject* sender = nullptr);
    Q_INVOKABLE void bringToFront(QObject* sender = nullptr);
    Q_INVOKABLE void lockUnlock(QObject* sender = nullptr);

    bool hasValidContentTable() const;
    void updateViewSwitcher();

    // ---- Toolbar --------------------------------------------------------------------------------
    KTToolbarItem* toolbarItemForItemIdentifier(KTToolbar* toolbar, const QString& identifier,
                                                bool willBeInsertedIntoToolbar) override;
    QStringList toolbarAllowedItemIdentifiers(KTToolbar* toolbar) override;
    QStringList toolbarDefaultItemIdentifiers(KTToolbar* toolbar) override;
    // Whether the item may be used now; also sets its enabled state (and its view's).
    bool validateToolbarItem(KTToolbarItem* item);
    void validateAllToolbarItems();

    // The canvas's own menu (a right click): align, arrange, edit, grid.
    QMenu* makeCanvasMenu();

    // Lays out the panel, the canvas area and the inspector for the view's size.
    void frameChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KTDocumentServices* document() const;
    // The content of the inspector's Attributes pane, told by the canvas of selections.
    static QWidget* makeAttributesPane(FDCanvas* canvas);
    // Loads a stored form onto the canvas and remembers it as committed.
    void load(const KTDict& record);
    // Puts the canvas's form into the document's list (as cleanUp() does, its undo steps aside).
    void storeForm();
    void closeOwnTab();
    void fillTablePopUp(const QString& select);
    QString chosenTable() const;
    void selectTable(const QString& table);
    void placePanel(bool open);
    void slidePanel();
    // Places the content table's fields on the canvas (the name panel's generate option).
    void generateControls();
    void reloadSourceList();
    void labelTab(const QString& label);
    QList<KTToolbarItem*> modeItems(int* current);
    KTToolbarItem* makeItem(const QString& identifier);

    QString name_;
    KTDatabase* database_ = nullptr;
    QPointer<QWidget> window_;
    QPointer<QObject> document_;
    QPointer<DVIdentifiedView> view_;
    FDCanvas* canvas_ = nullptr;
    FDBackground* backdrop_ = nullptr;
    QScrollArea* backgroundScrollView_ = nullptr;
    QScrollArea* optionsScrollView_ = nullptr;
    QWidget* inspector_ = nullptr;
    DVAttributesView* atts_ = nullptr;
    QLineEdit* askForNameText_ = nullptr;
    QComboBox* askForNameTable_ = nullptr;
    QCheckBox* askForNameAutoGenerate_ = nullptr;
    QPushButton* askForNameCloseButton_ = nullptr;
    QPushButton* askForNameCancelButton_ = nullptr;
    QWidget* drape_ = nullptr;
    bool firstTime_ = false;
    bool cancelling_ = false;
    bool panelOpen_ = false;
    // The form as last loaded or committed, to tell whether a commit changes anything.
    KTDict committed_;
    QList<QPointer<KTToolbarItem>> items_;
    QPointer<FDOptionsActionPane> actionPane_;
    class PalettePages;
    std::unique_ptr<PalettePages> palettePages_;
    QPointer<RNToolbarItemGroup> modes_;
};
