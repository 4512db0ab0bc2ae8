#pragma once
// The simple form designer's controller: it opens a stored simple form (or a new one) on the
// simple canvas, names new forms and renames them through its name panel, and commits the form
// into the document's form list at every clean-up. A form made by the full designer is shown but
// never written back. Names are checked as the full designer checks them: never empty, never
// the name of another stored form.
//
// The tab's view holds the field list (the source of field drags) beside the canvas. The name
// panel slides down over the top of the tab; while a new form waits for its name a drape covers
// the field list and the canvas.
//
// The document's form commands open the full designer; nothing opens this one but open().

#include "shell/tabs/DVTabController.h"

#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QObject>
#include <QPointer>

class DVAttributesView;
class DVIdentifiedView;
class FDSCanvas;
class FDSFieldListModel;
class FDSFieldTableView;
class KTDatabase;
class KTDocumentServices;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QWidget;

class DVSimpleFormDesign : public QObject, public DVTabController, public DVTabCleanUp {
    Q_OBJECT
public:
    static constexpr const char* kTabType = "Form Design Simple";
    // How long the name panel takes to slide, and how long a new form waits before it opens.
    static constexpr double kPanelSeconds = 0.2;
    static constexpr int kPanelHeight = 56;

    DVSimpleFormDesign(const KTList& forms, KTDatabase* database, QWidget* window, const QString& name,
                       QObject* parent = nullptr);
    ~DVSimpleFormDesign() override;
    static DVSimpleFormDesign* open(KTDocumentServices* document, const QString& name);

    DVIdentifiedView* view() override { return view_; }
    FDSCanvas* canvas() const { return canvas_; }
    FDSFieldTableView* fieldTableView() const { return fieldTableView_; }
    FDSFieldListModel* fieldList() const { return fieldList_; }
    DVAttributesView* namePanel() const { return atts_; }
    QLineEdit* askForNameText() const { return askForNameText_; }
    QLineEdit* askForNameTable() const { return askForNameTable_; }
    QCheckBox* askForNameAutoGenerate() const { return askForNameAutoGenerate_; }
    QWidget* drape() const { return drape_; }
    QSplitter* splitView() const { return splitView_; }
    bool firstTime() const { return firstTime_; }
    bool isNamePanelOpen() const { return panelOpen_; }
    // The opened record was made by the full designer: it is never written back.
    bool isAdvanced() const { return advanced_; }

    // Slides the name panel in, filled from the canvas.
    void openAskForName();
    // Closes the name panel with the typed name, table and auto-generate choice.
    bool closeAskForName();
    // The same with the given texts. Refused (beep, the panel flashes, nothing changes) when the
    // name is empty or another stored form has it.
    bool closeAskForName(const QString& name, const QString& table, bool autoGenerate = false);
    // Writes the canvas's record over the stored record of its name.
    void cleanUp() override;
    // Reads the content table's fields into the field list again.
    void reloadFieldList();

signals:
    // The form list changed (the source list reloads).
    void formsChanged();

private:
    void buildView();
    void layoutView();
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool replaceRecordNamed(const QString& name);

    KTList forms_;
    KTDatabase* database_ = nullptr;
    QPointer<QWidget> window_;
    QPointer<DVIdentifiedView> view_;
    FDSCanvas* canvas_ = nullptr;
    FDSFieldTableView* fieldTableView_ = nullptr;
    FDSFieldListModel* fieldList_ = nullptr;
    QSplitter* splitView_ = nullptr;
    DVAttributesView* atts_ = nullptr;
    QLineEdit* askForNameText_ = nullptr;
    QLineEdit* askForNameTable_ = nullptr;
    QCheckBox* askForNameAutoGenerate_ = nullptr;
    QPushButton* askForNameOkButton_ = nullptr;
    QPushButton* renameButton_ = nullptr;
    QWidget* drape_ = nullptr;
    bool firstTime_ = true;
    bool advanced_ = false;
    bool panelOpen_ = false;
};
