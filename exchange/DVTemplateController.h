#pragma once
// The older way of adding objects from a template: category lists of zipped templates. This
// part holds what the panel's lists show and where a template is fetched from.
//
// The category catalogue maps "Home", "Business" and "Education" to the names of their
// templates; "All" is no key of it but the three lists joined in that order. A new catalogue is
// empty; a category is filled from the template service's reply, a list of names separated by
// ", " that each begin with the category and one separator character.
//
// The window (open()) floats over one document window. It fills its catalogue from the service
// when it opens, and its download button fetches the chosen template, a zip archive holding a
// ".kelto" package: the request runs asynchronously with a time-out and the window's Cancel;
// the archive is unpacked off the window's thread by the bounded reader (DVTemplateZipArchive)
// into the user's templates folder, and the objects of the package are added to the document
// through the same checks and the same one-transaction merge as the template panel's
// (KTTemplateMerge). A failure says so in the window and changes nothing.

#include "exchange/DVTemplateObjectView.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class DVTemplateWindow;
class KTDocumentServices;
class KTTemplateRequest;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTemporaryDir;

class DVTemplateController : public QObject, public DVTemplateObjectView::DataSource {
    Q_OBJECT
public:
    using Catalogue = QMap<QString, QStringList>;

    // The window of the document, made and shown when it has none, else brought to the front.
    static DVTemplateController* open(KTDocumentServices* document);
    // The open window's controller of the document, or nothing.
    static DVTemplateController* forDocument(const KTDocumentServices* document);
    ~DVTemplateController() override;

    DVTemplateWindow* window() const { return window_; }
    DVTemplateObjectView* sourceView() const { return sourceView_; }
    DVTemplateObjectView* objectView() const { return objectView_; }
    QPushButton* downloadButtonItem() const { return downloadButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* statusLabel() const { return status_; }
    const Catalogue& catalogue() const { return catalogue_; }
    // Whether the category lists are still awaited.
    bool isLoadingCatalogue() const { return pendingCategories_ > 0; }
    // Whether a download or an unpacking is under way.
    bool isBusy() const { return busy_; }

    // Fetches the names of every category again.
    void refreshCatalogue();
    // The category list's action: the template list follows the chosen category.
    void sourceListAction();
    // Download is enabled exactly when a template is chosen and no download runs.
    void validateDownloadButton();
    // The download button: the chosen template, or a beep when none is chosen.
    void downloadButton();
    // Fetches the template of that name from the chosen category and adds its objects.
    void downloadTemplateNamed(const QString& name, const QString& parts);
    // Ends the running download; the window says it was cancelled and nothing changes.
    void cancel();

    int numberOfRowsInList(DVTemplateObjectView* list) override;
    QString valueForRow(DVTemplateObjectView* list, int row) override;

    // The user's folder of unpacked template packages ("Templates" in the application's data
    // folder), made when missing; empty when it cannot be made.
    static QString templatesFolder();
    static void setTemplatesFolderOverride(const QString& folder);  // tests

    // A new, empty catalogue, every time.
    static Catalogue templates() { return Catalogue(); }
    // The category list's rows: "All", "Home", "Business", "Education".
    static QStringList categoryNames();
    // The template list's rows for the category list's selected row (-1 for none: no rows).
    static QStringList templateNames(const Catalogue& catalogue, int categoryRow);

    // Stores the names of the reply under the category. No reply at all leaves the catalogue
    // as it was; an empty reply stores an empty list.
    static void setComponentsFromReply(const QString& category, const std::optional<QByteArray>& reply,
                                       Catalogue& catalogue);

    // The service's list of a category's names and the address of one template's archive.
    static QUrl categoryAddress(const QString& category);
    static QUrl archiveAddress(const QString& category, const QString& name);
    // The category of a template list's row: with "All" chosen, the category the row came from.
    static QString categoryOfRow(const Catalogue& catalogue, int categoryRow, int templateRow);

signals:
    // The replies of every category arrived (or failed).
    void catalogueLoaded();
    // A download ended: added says whether the objects went into the document.
    void requestEnded(bool added);

private:
    explicit DVTemplateController(KTDocumentServices* document);
    void buildWindow();
    void setBusy(bool busy, const QString& message);
    void downloadEnded(KTTemplateRequest* request, const QString& name);
    void unpacked(const QString& name, const QByteArray& objects, const QString& error);

    QPointer<QObject> documentObject_;
    KTDocumentServices* document_ = nullptr;
    DVTemplateWindow* window_ = nullptr;
    DVTemplateObjectView* sourceView_ = nullptr;
    DVTemplateObjectView* objectView_ = nullptr;
    QComboBox* partsButton_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    Catalogue catalogue_;
    int pendingCategories_ = 0;
    int answeredCategories_ = 0;
    QPointer<KTTemplateRequest> download_;
    std::unique_ptr<QTemporaryDir> downloadFolder_;
    bool busy_ = false;
    bool lastAdded_ = false;  // whether the last template unpacked was added
};
