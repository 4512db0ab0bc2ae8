#pragma once
// The Overview tab: the document's name as a heading and one box per kind of object (Tables,
// Queries, Forms, Reports, Scripts, in that order and with the tags 0 to 4), each with the
// names of its objects and four buttons: add, remove, edit (open the data or run) and design.
// A double click opens a name; Alt changes which view opens. After a login the boxes of the
// sections that the login refuses disappear and the others move left into the first places.
// The Overview writes nothing itself: every button calls the document's operations.

#include "core/data/KTDocumentServices.h"
#include "panels/KTOverviewObjectView.h"
#include "shell/tabs/DVTabController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>
#include <optional>

class DVIdentifiedView;
class DVOverviewResizeController;
class KTDatabase;
class KTOverviewBG;
class KTOverviewBGOverlay;
class QLabel;
class QToolButton;
class QWidget;
struct DVTabControllerRequest;

class DVOverview : public QObject,
                   public DVTabController,
                   public DVTabRefresh,
                   public DVTabCleanUp,
                   public DVTabItemRename,
                   public DVOverviewLogin,
                   public KTOverviewObjectViewDataSource,
                   public KTOverviewObjectViewDelegate {
    Q_OBJECT
public:
    enum Kind { Tables = 0, Queries = 1, Forms = 2, Reports = 3, Scripts = 4 };
    // "Tables", "Queries", "Forms", "Reports", "Scripts": the section names the login is asked.
    static QString kindName(int kind);

    // Builds the Overview's layout for the document (the first-time flag is not used).
    DVOverview(KTDocumentServices* document, KTDatabase* database, QWidget* window, bool firstTime, QObject* parent = nullptr);
    ~DVOverview() override;

    // The document opens the Overview through the tab controller factory.
    static void registerWithTabs();

    DVIdentifiedView* view() override;
    KTOverviewBG* backgroundView() const;
    KTDocumentServices* document() const;

    // Identifier and controller of the view, refresh, and the heading at the next turn of the
    // event loop.
    void awakeFromNib();
    void refresh() override;
    void cleanUp() override {}
    // An object renamed anywhere (the Inspector, a designer, the chooser): the lists show its
    // new name at once.
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName) override;
    void setTitleField(QObject* sender = nullptr);
    void userDidLogin() override;

    // The box buttons; the sender's "tag" property names the kind.
    void addButton(QObject* sender);
    void removeButton(QObject* sender);
    void editButton(QObject* sender);
    void designButton(QObject* sender);
    void doubleAction(QObject* sender) override;

    int numberOfRowsInTableView(KTOverviewObjectView* list) override;
    QVariant tableViewObjectValue(KTOverviewObjectView* list, const QString& column, int row) override;
    void tableViewSelectionDidChange(KTOverviewObjectView* list);

    void updateOverviewStyle();
    void setImagesForButtons();
    // Restyles buttons and image views (their image of the style) and text fields (their
    // colour), descending into every other view with subviews.
    static void deepChangeButtonImagesThroughArray(const QList<QWidget*>& views);
    // Fades all five boxes in or out together.
    void animateBoxen();

    // The layout's views, for the kind's tag.
    KTOverviewObjectView* list(int kind) const;
    QWidget* box(int kind) const;
    QWidget* boxBackground(int kind) const;
    QToolButton* button(int kind, int which) const;  // 0 add, 1 remove, 2 edit, 3 design
    QLabel* docNameField() const { return docNameField_; }
    QWidget* titleBackgroundView() const { return titleBand_; }
    KTOverviewBGOverlay* overlay() const { return overlay_; }
    DVOverviewResizeController* resizeController() const { return resizeController_; }

    // The image a button or image view shows (its "imageName" property).
    static QString imageName(const QWidget* view);
    static void setImageName(QWidget* view, const QString& name);
    // The window title without "[*]" and without its path extension.
    static QString headingForTitle(const QString& windowTitle);

protected:
    // Calls the document's operation by name with an object name; a null name asks for a new,
    // unnamed object. Tests record the calls instead.
    virtual void performDocumentOperation(const QString& operation, const QString& name);
    // Asks the document's current login about a section ("Tables" ...); nothing when the
    // document gives no login.
    virtual std::optional<bool> isAllowedTo(const QString& section);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    QWidget* buildBox(int kind, QWidget* parent);
    void layOutBox(int kind);
    QString selectedName(int kind) const;
    static int tagOf(QObject* sender);

    KTDocumentServices::Pointer document_;
    KTDatabase* database_ = nullptr;
    QPointer<QWidget> window_;
    bool skip_ = false;
    DVOverviewResizeController* resizeController_ = nullptr;
    QPointer<KTOverviewBG> view_;
    QLabel* docNameField_ = nullptr;
    QWidget* titleBand_ = nullptr;
    KTOverviewBGOverlay* overlay_ = nullptr;
    std::array<KTOverviewObjectView*, 5> lists_{};
    std::array<QWidget*, 5> boxes_{};
    std::array<QWidget*, 5> backgrounds_{};
    std::array<QWidget*, 5> listFrames_{};
    std::array<QLabel*, 5> titles_{};
    std::array<std::array<QToolButton*, 4>, 5> buttons_{};
};
