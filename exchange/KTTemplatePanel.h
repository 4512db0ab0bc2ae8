#pragma once
// The template browser: searches the template service, lists the templates found and those
// downloaded before ("SEARCH RESULTS", "DOWNLOADED"), shows the selected one's name and
// description, adds it to the current document (or a new one), downloads it only, reports it as
// spam, and uploads chosen objects of the current document as a new template.
//
// Three pages: the browser, the object selection (DVObjectSelectionPanel) and the upload form,
// side by side in that order; a change of page slides them sideways. Adding a template lifts a
// picture of its card into a window of its own that flies into the document's window (to the
// middle of its title bar). Both follow the setting "Animations" (off: at once, no flight) and
// Shift's slow motion.
// Every request runs asynchronously: the panel answers while it waits.

#include "core/data/KTDocumentServices.h"
#include "exchange/DVObjectSelectionPanel.h"
#include "exchange/KTTemplateDownloader.h"
#include "exchange/KTTemplateInfo.h"
#include "exchange/KTTemplateRequest.h"
#include "exchange/TemplateDownloaderDelegate.h"

#include <QPointer>
#include <QWidget>

class QAbstractAnimation;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTextBrowser;
class QToolButton;
class QTreeView;

class KTTemplatePanel : public QWidget, public TemplateDownloaderDelegate {
    Q_OBJECT
public:
    // What the panel says of a search answer larger than the program reads (the welcome
    // window's list says it too).
    static QString tooLargeAnswerText();
    // The one panel, made on first use, brought to the front.
    static KTTemplatePanel* sharedPanel();

    // Whether an added template goes into a new document rather than the current one.
    void setAddsToNewDocument(bool addsToNew);
    bool addsToNewDocument() const { return addsToNew_; }

    enum Page { Browser = 0, Selection = 1, Form = 2 };
    // The page shown, or being slid in.
    Page page() const { return page_; }
    QWidget* pageWidget(Page page) const;
    // Where the page n places away from the one shown lies: the page area moved sideways by n
    // of its widths.
    QRect frameForPosition(int n) const;
    // Where a template's card flies in the document's window: the middle of its title bar (a
    // point, so that nothing of the card is left there).
    static QRectF flightTarget(QWidget* documentWindow);
    static constexpr double flightSeconds = 0.5;
    static constexpr double pageSeconds = 0.5;

    void searchField(const QString& text);
    // Adds the selected template (or the uid's) to the current document.
    void downloadAndInsertTemplateWithUID(const QString& uid = QString());
    void downloadToLocalMenuItem();
    void report();
    // Starts an upload: the object selection for the document (the current one when none).
    void uploadButton(KTDocumentServices* document = nullptr);
    void selectionOk(const KTDict& objects);
    void selectionCancel();
    void upOkButton();
    void upCancelButton();
    // The upload form's help: the page on uploading templates, in a documentation window.
    void upHelpButton();
    static QString uploadHelpAddress();

    // "Install in <document>", disabled as "Install" while no document is open; "Install in New
    // Document" when the panel adds templates to new documents.
    void validateInstallItem();
    void refreshDownloadedList() override;
    void downloadOrInsertDidEnd(KTTemplateDownloader* downloader, const QString& uid) override;

    // The rows of the template list: group titles and, indented by two spaces, their names.
    QStringList rows() const;
    bool selectName(const QString& name);
    QString selectedName() const;
    KTTemplateDownloader* currentDownloader() const { return downloader_; }
    QPushButton* cancelDownloadButton() const { return cancelDownloadButton_; }
    DVObjectSelectionPanel* selectionPanel() const { return selection_; }
    QLabel* cardName() const { return curName_; }
    QAction* installItem() const { return installItem_; }
    QLabel* statusLabel() const { return status_; }
    QLineEdit* upNameField() const { return upNameField_; }
    QPlainTextEdit* upDesc() const { return upDesc_; }
    QLineEdit* upToken() const { return upToken_; }
    QLineEdit* upSubEmail() const { return upSubEmail_; }
    QLineEdit* upSubName() const { return upSubName_; }
    KTTemplateRequest* uploadRequest() const { return uploadRequest_; }

signals:
    // An upload ended (tests and the journeys wait for it).
    void uploadEnded();
    // The template list was filled again (after a search's reply, a download).
    void listReloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the Cancel while the downloader's download runs (beside the progress for a download
    // only; an add's progress goes with its card's flight).
    void offerCancel(bool inserting);
    // Forgets the panel's downloader: at once, or when the download it runs has ended.
    void letGo(KTTemplateDownloader* downloader);
    explicit KTTemplatePanel(QWidget* parent = nullptr);
    void buildBrowser();
    void buildForm();
    void reloadList();
    // While the list is empty and nothing was searched for, the status line says why.
    void sayWhyTheListIsEmpty();
    static QString emptyListText(bool outOfReach);
    // The service's address cannot lead anywhere (none, or the placeholder of no service).
    static bool serviceOutOfReach();
    void selectionChanged();
    void upload();
    void uploadFinished(const QByteArray& reply, const QString& name);
    // Slides to the page: the pages between the one shown and it slide across together.
    void showPage(Page page);
    // The shown page fills the page area; the others are hidden.
    void placePages();
    // The selected template's card flies into the document's window.
    void flyCard(QWidget* documentWindow);

    QStringList searchResults_;
    QStringList downloaded_;
    KTList records_ = KTList::make();
    QPointer<KTTemplateDownloader> downloader_;
    QPointer<KTTemplateRequest> searchRequest_;
    QLabel* status_ = nullptr;  // what the last search met: nothing, or an unreachable service
    QPointer<KTTemplateRequest> uploadRequest_;
    QPointer<DVObjectSelectionPanel> selection_;
    KTDict selectionObjects_;
    KTDocumentServices::Pointer uploadDocument_;  // whose objects are uploaded
    bool addsToNew_ = false;

    QWidget* pageArea_ = nullptr;
    QPointer<QWidget> pages_[3];
    Page page_ = Browser;
    QPointer<QAbstractAnimation> pageAnimation_;
    QLineEdit* search_ = nullptr;
    QTreeView* source_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QWidget* card_ = nullptr;
    QLabel* curName_ = nullptr;
    QTextBrowser* curCur_ = nullptr;
    QPushButton* addToDocButton_ = nullptr;
    QToolButton* actionButton_ = nullptr;
    QAction* downloadItem_ = nullptr;
    QAction* installItem_ = nullptr;
    QAction* reportItem_ = nullptr;
    QPushButton* uploadButton_ = nullptr;
    QProgressBar* progressInd_ = nullptr;
    // Shown beside the progress while a download runs: stops it.
    QPushButton* cancelDownloadButton_ = nullptr;
    QWidget* form_ = nullptr;
    QLineEdit* upNameField_ = nullptr;
    QPlainTextEdit* upDesc_ = nullptr;
    QLineEdit* upToken_ = nullptr;
    QLineEdit* upSubEmail_ = nullptr;
    QLineEdit* upSubName_ = nullptr;
    QPushButton* upOkButton_ = nullptr;
};
