#pragma once
// The welcome window, shown when no document is open: the recently opened documents, the object
// templates (the last template search and the templates already downloaded, with a description
// of the selected one), and buttons to make a new document, open one, quit, and open the connect
// panel. A double click on a template merges it into a new document.
//
// One controller for the whole run, made on first use (sharedWelcome); asking to allocate a
// second one yields nothing. Closing its window only hides it.

#include "exchange/KTTemplateDownloader.h"
#include "exchange/KTTemplateRequest.h"
#include "exchange/TemplateDownloaderDelegate.h"
#include "platform/KTDict.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

class DVWelcomeScreenBottomBarBackground;
class DVWelcomeScreenBottomBarButton;
class DVWelcomScreenRecentsClearButton;
class DVWelcomeWindow_Inactive;
class KTDocumentControllerBase;
class QAbstractButton;
class QAbstractItemView;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QTextEdit;
class QWidget;

class DVWelcomeScreen : public QObject, public TemplateDownloaderDelegate {
    Q_OBJECT
public:
    // The shared controller, made (with its window) when there is none.
    static DVWelcomeScreen* sharedWelcome();
    static QWidget* sharedWelcomeWindow();
    // The first allocation becomes the shared controller; every later one answers nothing.
    static DVWelcomeScreen* alloc();

    DVWelcomeWindow_Inactive* welcomeWindow() const;

    // The window's parts.
    QButtonGroup* buttons() const { return buttons_; }
    QListView* recentItemsTable() const { return recentItemsTable_; }
    QListView* templateCatagoryTable() const { return templateCatagoryTable_; }
    QListView* templateNameTable() const { return templateNameTable_; }
    DVWelcomeScreenBottomBarButton* barQuitButton() const { return barQuitButton_; }
    DVWelcomeScreenBottomBarButton* barOpenButton() const { return barOpenButton_; }
    DVWelcomeScreenBottomBarButton* barNewButton() const { return barNewButton_; }
    DVWelcomScreenRecentsClearButton* clearButton() const { return clearButton_; }
    QLineEdit* searchField() const { return searchField_; }
    QLabel* descriptionTitle() const { return descriptionTitle_; }
    QTextEdit* descriptionTextView() const { return descriptionTextView_; }
    QWidget* descriptionTextViewScrollView() const;
    QLabel* descriptionTags() const { return descriptionTags_; }
    DVWelcomeScreenBottomBarBackground* background() const { return background_; }

    KTDocumentControllerBase* document() const;
    // The recent documents shown (paths, newest first).
    QStringList source() const { return source_; }
    // The last template search: uid to name.
    QMap<QString, QString> root() const { return root_; }
    KTTemplateDownloader* downloader() const { return downloader_; }

    Q_INVOKABLE void showWindow(QObject* sender = nullptr) {}
    Q_INVOKABLE void applicationDidBecomeActive(QObject* sender = nullptr) {}
    // A new document, then the window closes.
    Q_INVOKABLE void new_(QObject* sender = nullptr);
    // The open panel, then the window closes.
    Q_INVOKABLE void open(QObject* sender = nullptr);
    Q_INVOKABLE void quit(QObject* sender = nullptr);
    // The segmented control: 0 new document, 1 open panel; the window closes either way.
    void buttonsAtBottom(int selectedSegment);
    // A new connect panel (one per call).
    Q_INVOKABLE void connect_(QObject* sender = nullptr);
    Q_INVOKABLE void clearRecents(QObject* sender = nullptr);
    void reloadTable();
    void windowDidBecomeKey();
    // The search field's action: the template list shows what the catalogue finds for the text.
    void seachField(const QString& text);

    // The template list's selected name (empty with no selection) and its uid.
    QString selectedName() const;
    QString selectedUid() const;
    // Merges the template (the selected one for an empty uid) into a new document.
    void downloadAndInsertTemplateWithUID(const QString& uid);
    // The double action of the three lists.
    void doubleClicked(QAbstractItemView* sender);

    // The lists' rows.
    int numberOfRowsInTableView(const QAbstractItemView* table) const;
    QString tableViewObjectValue(const QAbstractItemView* table, int row) const;
    bool tableViewIsGroupRow(const QAbstractItemView* table, int row) const;
    bool tableViewShouldSelectRow(const QAbstractItemView* table, int row) const;
    void tableViewSelectionDidChange(QAbstractItemView* table);

    // The template downloader's reports.
    void downloadOrInsertDidProgress(double progress, KTTemplateDownloader* downloader, const QString& uid) override;
    void downloadOrInsertDidEnd(KTTemplateDownloader* downloader, const QString& uid) override;

    // The window's size (the bottom bar hangs below the white area).
    static QSize windowSize();

private:
    DVWelcomeScreen();
    void awakeFromNib();
    void buildWindow();
    void closeWindow();
    void reloadTemplateList();
    // The template list's rows: headings and names, made when the list is reloaded (a view
    // asks for every row of a long answer; each question is answered without walking it).
    QStringList templateRows() const { return templateRows_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<DVWelcomeWindow_Inactive> welcomeWindow_;
    QButtonGroup* buttons_ = nullptr;
    QListView* recentItemsTable_ = nullptr;
    QListView* templateCatagoryTable_ = nullptr;
    QListView* templateNameTable_ = nullptr;
    DVWelcomeScreenBottomBarButton* barQuitButton_ = nullptr;
    DVWelcomeScreenBottomBarButton* barOpenButton_ = nullptr;
    DVWelcomeScreenBottomBarButton* barNewButton_ = nullptr;
    DVWelcomScreenRecentsClearButton* clearButton_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QLabel* descriptionTitle_ = nullptr;
    QTextEdit* descriptionTextView_ = nullptr;
    QLabel* descriptionTags_ = nullptr;
    QWidget* identity_ = nullptr;
    QLabel* recentsEmpty_ = nullptr;
    QLabel* templatesEmpty_ = nullptr;
    DVWelcomeScreenBottomBarBackground* background_ = nullptr;
    QPointer<KTDocumentControllerBase> document_;
    QStringList source_;
    QMap<QString, QString> root_;
    QStringList templateRows_;
    int downloadedCount_ = 0;
    QPointer<KTTemplateDownloader> downloader_;
    QPointer<KTTemplateRequest> searchRequest_;
    QPointer<KTTemplateRequest> infoRequest_;
};
