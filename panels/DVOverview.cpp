/*
 * Builds and runs the Overview tab: five boxes side by side, whose lists are filled from the
 * database (Tables) and from the document (the other four kinds). The constructor makes the view,
 * hands its parts to the resize controller, then styles them and fills them through
 * awakeFromNib(). A click arrives with a sender whose "tag" property gives the kind; kind and
 * selected name become an operation name, which performDocumentOperation() turns into a call on
 * the document. Resizes come in through eventFilter(): the view's lead to refresh(), which fits
 * the heights, and a box's to layOutBox(), which places its parts. A selection is passed to the
 * shared inspector.
 */
#include "panels/DVOverview.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "panels/DVInspector.h"
#include "panels/DVOverviewResizeController.h"
#include "panels/DVOverviewStyle.h"
#include "panels/KTOverviewBG.h"
#include "panels/KTOverviewBGOverlay.h"
#include "panels/KTOverviewBlank.h"
#include "panels/KTOverviewObjectViewBackground.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "platform/KTNotificationCenter.h"
#include "platform/KTSettings.h"
#include "security/DVLogin.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <QToolButton>
#include <cmath>

namespace {

// Names of the dynamic properties set on the widgets. The tag is the one link from a sender back
// to its kind; the image name lets a style change find the image to replace.
const char* const kTag = "tag";
const char* const kImageName = "imageName";

// The heights of the parts of a box: the title band, the list's first height, the button band.
constexpr int kTitleBand = 19;
constexpr int kFirstListHeight = 51;
// In a box of the first height, 19 + 51 + 27 = 97, the list ends at 70. The buttons stand from 76
// to 94, which leaves 6 points above them and 3 below.
constexpr int kButtonBand = 27;
// The largest side of a button; layOutBox() goes down to 8 in a narrow box.
constexpr int kButtonSize = 18;

// The fixed texts of one kind. The title is more than a caption: kindName() hands it to the login
// as the section name, and in lower case it starts the widgets' object names, such as "tablesBox".
// Changing a title changes all of these.
struct KindLook {
    const char* title;
    const char* icon;
    const char* addTip;
    const char* editTip;
    const char* designTip;
};

// Indexed by the kind's tag, so the rows must stay in the order of DVOverview::Kind.
const KindLook kLooks[5] = {
    {"Tables", "Overview Tables", "New Table", "Open Table", "Design Table"},
    {"Queries", "Overview Queries", "New Query", "Open Query", "Open Query (Alt: in a Form)"},
    {"Forms", "Overview Forms", "New Form", "Open Form", "Design Form"},
    {"Reports", "Overview Reports", "New Report", "Open Report", "Reports have no designer"},
    {"Scripts", "Overview Scripts", "New Script", "Run Script", "Edit Script"},
};

bool optionHeld() { return KTEnvironment::modifiers() & Qt::AltModifier; }

QPixmap imageFor(const QString& name) { return KTImage::named(name); }

void showImage(QWidget* view, const QString& name)
{
    // The name is stored even if no image is found under it, because the next style change works
    // out its own name from this one.
    DVOverview::setImageName(view, name);
    const QPixmap image = imageFor(name);
    if (auto* button = qobject_cast<QAbstractButton*>(view)) {
        button->setIcon(QIcon(image));
        // A missing image leaves the icon size as it was, since there is no size to take over.
        if (!image.isNull())
            button->setIconSize(KTImage::pointSize(image));
    } else if (auto* label = qobject_cast<QLabel*>(view)) {
        label->setPixmap(image);
    }
}

void setTextColour(QWidget* field, const QColor& colour)
{
    // A QLabel draws its text with WindowText and a QLineEdit with Text; setting both lets one
    // function serve either.
    QPalette pal = field->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    field->setPalette(pal);
}

}  // namespace

QString DVOverview::kindName(int kind) { return kind >= 0 && kind < 5 ? QString::fromLatin1(kLooks[kind].title) : QString(); }

DVOverview::DVOverview(KTDocumentServices* document, KTDatabase* database, QWidget* window, bool, QObject* parent)
    : QObject(parent)
    , document_(document)
    , database_(database)
    , window_(window)
{
    // Must come first: the steps below use the lists, the heading and the view that it creates.
    buildLayout();
    // buildBox() has already shown the images under their plain names, which are the ones
    // Perforated uses, so that style needs no second pass.
    if (DVOverviewStyle::current() != DVOverviewStyle::Perforated)
        setImagesForButtons();
    for (KTOverviewObjectView* list : lists_) {
        list->setTarget(this);
        list->setDoubleAction("doubleAction:");
    }
    // Having this object as the context ends the connection when the Overview is destroyed. The
    // notification centre reports all its notifications here, hence the test of the name.
    connect(&KTNotificationCenter::defaultCenter(), &KTNotificationCenter::posted, this,
            [this](const QString& name, QObject*, const KTDict&) {
                if (name == DVOverviewStyle::updateNotification)
                    updateOverviewStyle();
            });
    // Follows setImagesForButtons(), which recolours the heading too and would otherwise overwrite
    // the white.
    if (KTSettings::standard().boolValue(DVOverviewStyle::conservativeKey))
        setTextColour(docNameField_, Qt::white);
    awakeFromNib();
}

DVOverview::~DVOverview()
{
    // The view is created without a parent, so no other widget owns it until it is placed
    // somewhere. view_ is a QPointer and is null here if the view has already gone.
    DVIdentifiedView::deleteUnplacedView(this, view_);
}

void DVOverview::registerWithTabs()
{
    // The new Overview gets no parent, so Qt's object tree will not delete it.
    DVTabControllerFactory::registerMaker(QStringLiteral("DVOverview"), [](const DVTabControllerRequest& r) -> QObject* {
        return new DVOverview(KTDocumentServices::of(r.document), r.database, r.window, r.firstTime);
    });
}

DVIdentifiedView* DVOverview::view() { return view_; }
KTOverviewBG* DVOverview::backgroundView() const { return view_; }
KTDocumentServices* DVOverview::document() const { return document_; }

// ---- The layout "Overview" ----------------------------------------------------------------------

void DVOverview::buildLayout()
{
    auto* view = new KTOverviewBG;
    view->setOverview(this);
    view->resize(800, 600);
    view_ = view;
    // Installed after the first resize: a resize of the view runs refresh(), which needs the
    // lists, boxes and resize controller made further down.
    view->installEventFilter(this);

    overlay_ = new KTOverviewBGOverlay(view);
    overlay_->setObjectName(QStringLiteral("overlay"));
    overlay_->setGeometry(view->rect());

    titleBand_ = new KTOverviewBlank(view);
    titleBand_->setObjectName(QStringLiteral("titleBackgroundView"));
    titleBand_->setGeometry(20, 20, 700, 56);
    titleBand_->installEventFilter(this);
    docNameField_ = new QLabel(titleBand_);
    docNameField_->setObjectName(QStringLiteral("docNameField"));
    QFont heading = docNameField_->font();
    heading.setPixelSize(22);
    heading.setBold(true);
    docNameField_->setFont(heading);
    docNameField_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextColour(docNameField_, DVOverviewStyle::white(0.2));

    resizeController_ = new DVOverviewResizeController(this);
    resizeController_->setMainView(view);
    resizeController_->setTitleBackgroundView(titleBand_);
    // The background is made before its box because Qt stacks later siblings higher: both have the
    // same place, and the box has to lie on top.
    for (int k = 0; k < 5; ++k) {
        auto* background = new KTOverviewBlank(view);
        background->setObjectName(QStringLiteral("%1BG").arg(kindName(k).toLower()));
        backgrounds_[k] = background;
        boxes_[k] = buildBox(k, view);
        // Boxes 125 wide at a step of 145 leave gaps of 20: the left edges are 20, 165, 310, 455
        // and 600, and the last box ends at 725.
        const QRect first(20 + k * 145, 98, 125, kTitleBand + kFirstListHeight + kButtonBand);
        background->setGeometry(first);
        boxes_[k]->setGeometry(first);
        resizeController_->setBackground(k, background);
        resizeController_->setContainer(k, boxes_[k]);
    }
    // Comes last, when the controller has been given the main view, the title band and all five
    // pairs of background and box.
    resizeController_->awakeFromNib();
}

// Makes one box with its children and files them in the arrays under the kind. Most of the places
// set here are provisional: layOutBox() sets the final ones from the box's size, while the icon
// keeps its place.
QWidget* DVOverview::buildBox(int kind, QWidget* parent)
{
    const KindLook& look = kLooks[kind];
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("%1Box").arg(kindName(kind).toLower()));
    box->setProperty(kTag, kind);
    box->installEventFilter(this);

    auto* icon = new QLabel(box);
    icon->setObjectName(QStringLiteral("icon"));
    showImage(icon, QString::fromLatin1(look.icon));
    icon->setGeometry(6, 2, 16, 16);

    auto* title = new QLabel(QString::fromLatin1(look.title), box);
    title->setObjectName(QStringLiteral("title"));
    QFont font = title->font();
    font.setPixelSize(12);
    font.setBold(true);
    title->setFont(font);
    setTextColour(title, DVOverviewStyle::white(0.25));
    titles_[kind] = title;

    auto* frame = new KTOverviewObjectViewBackground(box);
    frame->setObjectName(QStringLiteral("listFrame"));
    listFrames_[kind] = frame;

    auto* list = new KTOverviewObjectView(box);
    list->setObjectName(QStringLiteral("%1TableView").arg(kindName(kind).toLower()));
    // The data source methods tell the lists apart by this tag alone; a list without it would show
    // no rows.
    list->setProperty(kTag, kind);
    list->setDatasource(this);
    list->setDelegate(this);
    list->setGeometry(5, kTitleBand, 115, kFirstListHeight);
    connect(list, &KTOverviewObjectView::selectionDidChange, this, &DVOverview::tableViewSelectionDidChange);
    lists_[kind] = list;

    const char* images[4] = {"Overview Add", "Overview Remove", kind == Scripts ? "Overview Run" : "Overview Edit",
                             "Overview Design"};
    const QString tips[4] = {QString::fromLatin1(look.addTip), QStringLiteral("Delete"), QString::fromLatin1(look.editTip),
                             QString::fromLatin1(look.designTip)};
    using Handler = void (DVOverview::*)(QObject*);
    // Images, tips, handlers and object names run in the same order, and that order is also the
    // second index of buttons_: add, remove, edit, design. A change to one must be made in all.
    const Handler handlers[4] = {&DVOverview::addButton, &DVOverview::removeButton, &DVOverview::editButton,
                                 &DVOverview::designButton};
    for (int b = 0; b < 4; ++b) {
        auto* button = new QToolButton(box);
        button->setObjectName(QStringList{"add", "remove", "edit", "design"}.at(b));
        button->setProperty(kTag, kind);
        button->setToolTip(tips[b]);
        button->setAutoRaise(true);
        // A click on a button leaves the keyboard focus where it was, for instance in the list.
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 3px; background: transparent; }"
                                             "QToolButton:hover { background: rgba(255, 255, 255, 60); }"
                                             "QToolButton:pressed { background: rgba(0, 0, 0, 50); }"
                                             "QToolButton:disabled { background: transparent; }"));
        showImage(button, QString::fromLatin1(images[b]));
        const Handler handler = handlers[b];
        // The handlers are called with the button itself, because they read the kind from its tag.
        connect(button, &QToolButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
        buttons_[kind][b] = button;
    }
    // The Reports box has no designer.
    if (kind == Reports)
        buttons_[kind][3]->setEnabled(false);
    return box;
}

// Places the parts of a box for its present size. It sets the list's left edge and width but keeps
// its top and height, which belong to refresh().
void DVOverview::layOutBox(int kind)
{
    QWidget* box = boxes_[kind];
    const int w = box->width();
    const int h = box->height();
    QLabel* title = titles_[kind];
    title->setGeometry(26, 0, std::max(0, w - 30), kTitleBand + 1);
    // A title that does not fit ends in an ellipsis, and says itself in full in its tooltip.
    const QString full = kindName(kind);
    const QString shown = title->fontMetrics().elidedText(full, Qt::ElideRight, title->width());
    title->setText(shown);
    title->setToolTip(shown == full ? QString() : full);
    KTOverviewObjectView* list = lists_[kind];
    list->setGeometry(5, list->y(), std::max(0, w - 10), list->height());
    const int frameBottom = h - (kButtonSize + 6);
    // The frame shows 2 points around the list at the top and the sides. In a box 97 high it runs
    // from 17 to 73, around a list from 19 to 70.
    listFrames_[kind]->setGeometry(3, kTitleBand - 2, std::max(0, w - 6), std::max(0, frameBottom - (kTitleBand - 2)));
    const int y = h - kButtonSize - 3;
    // Four buttons side by side with 2 points between the pairs at least: a narrow box gets
    // narrower buttons rather than buttons over each other.
    const int size = std::clamp((w - 14) / 4, 8, kButtonSize);
    // Smaller buttons stay centred on the line of the full-sized ones: at size 11 they start 3
    // points lower.
    const int top = y + (kButtonSize - size) / 2;
    buttons_[kind][0]->setGeometry(4, top, size, size);
    buttons_[kind][1]->setGeometry(4 + size + 2, top, size, size);
    buttons_[kind][2]->setGeometry(w - 2 * size - 6, top, size, size);
    buttons_[kind][3]->setGeometry(w - size - 4, top, size, size);
    for (QToolButton* button : buttons_[kind]) {
        // The first layout keeps the original icon size. Later ones limit that size rather than
        // the present one, so icons shrunk in a narrow box grow back when it widens.
        if (!button->property("keltoIconSize").isValid())
            button->setProperty("keltoIconSize", button->iconSize());
        button->setIconSize(button->property("keltoIconSize").toSize().boundedTo(QSize(size - 2, size - 2)));
    }
}

bool DVOverview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == view_) {
            overlay_->setGeometry(view_->rect());
            // The room below the boxes changed: their heights follow.
            refresh();
        }
        else if (watched == titleBand_)
            docNameField_->setGeometry(14, 0, std::max(0, titleBand_->width() - 28), titleBand_->height());
        else
            for (int k = 0; k < 5; ++k)
                if (watched == boxes_[k])
                    layOutBox(k);
    }
    // The event is only observed: the watched widget still gets it and handles its own resize.
    return QObject::eventFilter(watched, event);
}

// This and the next three accessors answer null outside their ranges. selectedName() relies on
// that when a sender has no tag.
KTOverviewObjectView* DVOverview::list(int kind) const { return kind >= 0 && kind < 5 ? lists_[kind] : nullptr; }
QWidget* DVOverview::box(int kind) const { return kind >= 0 && kind < 5 ? boxes_[kind] : nullptr; }
QWidget* DVOverview::boxBackground(int kind) const { return kind >= 0 && kind < 5 ? backgrounds_[kind] : nullptr; }
QToolButton* DVOverview::button(int kind, int which) const
{
    return kind >= 0 && kind < 5 && which >= 0 && which < 4 ? buttons_[kind][which] : nullptr;
}

// ---- Refresh, heading, login --------------------------------------------------------------------

void DVOverview::awakeFromNib()
{
    if (view_) {
        view_->setIdentifier(QStringLiteral("Overview"));
        view_->setController(this);
    }
    refresh();
    // The timer is tied to this object, so the call is dropped if the Overview is destroyed before
    // the event loop comes round.
    QTimer::singleShot(0, this, [this] { setTitleField(); });
}

void DVOverview::itemDidRename(const QString&, const QString&, const QString&)
{
    // The arguments are not needed: the lists fetch their names afresh, and a rename leaves the
    // number of rows alone, so no heights are fitted.
    for (KTOverviewObjectView* list : lists_)
        list->reloadData();
}

// Reloads the lists and fits each box to its rows. List, box and background change by the same
// amount d, which may be negative, so the bands above and below the list keep their heights.
void DVOverview::refresh()
{
    for (KTOverviewObjectView* list : lists_)
        list->reloadData();
    for (int k = 0; k < 5; ++k) {
        KTOverviewObjectView* list = lists_[k];
        double d = list->differenceInHeightToFit();
        // A box stops 20 points above the bottom of the view (keeping at least three rows);
        // its list scrolls the rest, so that the box's buttons stay in reach.
        const double chrome = boxes_[k]->height() - list->height();
        // With a view 600 high and 46 points of chrome, room is 600 - 98 - 20 - 46 = 436; the 98
        // is the top edge that buildLayout() gives the boxes. A list of 51 that wants 500 more
        // gets d = 436 - 51 = 385, and its box, 97 + 385 = 482 high, ends at 580. In a very low
        // view the three rows win over the margin.
        const double room = std::max(3.0 * list->pitch(), double(view_->height()) - 98 - 20 - chrome);
        if (list->height() + d > room)
            d = std::floor(room) - list->height();
        QRectF boxFrame = RNGeometry::frame(boxes_[k]);
        boxFrame.setHeight(boxFrame.height() + d);
        boxes_[k]->setGeometry(RNGeometry::geometryForFrame(boxes_[k], boxFrame));
        QRectF listFrame = RNGeometry::frame(list);
        // In the example above the value below is 482 - 436 - 19 = 27, the button band: these
        // frames measure upwards from the bottom edge.
        listFrame.setHeight(listFrame.height() + d);
        // Hangs 19 points below the top edge of its box.
        listFrame.moveTop(boxFrame.height() - listFrame.height() - kTitleBand);
        list->setGeometry(RNGeometry::geometryForFrame(list, listFrame));
        QRectF backgroundFrame = RNGeometry::frame(backgrounds_[k]);
        backgroundFrame.setHeight(backgroundFrame.height() + d);
        backgrounds_[k]->setGeometry(RNGeometry::geometryForFrame(backgrounds_[k], backgroundFrame));
    }
    if (window_)
        docNameField_->setText(headingForTitle(window_->windowTitle()));
    // A second pass settles the heights that the first one snapped, so that every box's top
    // edge lines up at once.
    resizeController_->mainViewSizeDidChange();
    resizeController_->mainViewSizeDidChange();
    if (view_ && view_->isVisible())
        view_->repaint();
}

QString DVOverview::headingForTitle(const QString& windowTitle)
{
    QString title = windowTitle;
    // "[*]" is Qt's placeholder for the mark of a modified window and is no part of the name.
    title.remove(QStringLiteral("[*]"));
    const int slash = title.lastIndexOf(QLatin1Char('/'));
    const int dot = title.lastIndexOf(QLatin1Char('.'));
    // The dot must lie in the last path component and not at its start. "Plan.2.db" becomes
    // "Plan.2", while "a.b/Notes" and ".hidden" stay whole.
    if (dot > slash + 1)
        title.truncate(dot);
    return title;
}

void DVOverview::setTitleField(QObject*)
{
    if (window_)
        docNameField_->setText(headingForTitle(window_->windowTitle()));
    if (view_ && view_->isVisible())
        view_->repaint();
}

void DVOverview::userDidLogin()
{
    // All five places are noted before anything moves, since a box may take the place of one that
    // has already been moved.
    std::array<QRect, 5> places;
    for (int k = 0; k < 5; ++k)
        places[k] = boxes_[k]->geometry();
    int slot = 0;
    for (int k = 0; k < 5; ++k) {
        const std::optional<bool> allowed = isAllowedTo(kindName(k));
        // No answer is different from a refusal: without a login the boxes stay as they are.
        if (!allowed)
            return;
        if (!*allowed) {
            // The box's frame goes with it.
            boxes_[k]->hide();
            backgrounds_[k]->hide();
            continue;
        }
        // If Queries is refused, Tables keeps place 0, and Forms, Reports and Scripts take places
        // 1, 2 and 3. Heights are not taken over, as each box's height follows its own list.
        const QRect place = places[slot++];
        boxes_[k]->setGeometry(place.x(), place.y(), place.width(), boxes_[k]->height());
        backgrounds_[k]->setGeometry(place.x(), place.y(), place.width(), backgrounds_[k]->height());
    }
    for (int k = 0; k < 5; ++k) {
        boxes_[k]->update();
        backgrounds_[k]->update();
    }
}

std::optional<bool> DVOverview::isAllowedTo(const QString& section)
{
    std::shared_ptr<DVLogin> login = document_ ? document_->getLoginWithAuth(this) : nullptr;
    if (!login)
        return std::nullopt;
    return login->isAllowedTo(section);
}

// ---- Buttons ---------------------------------------------------------------------------------

int DVOverview::tagOf(QObject* sender)
{
    // A missing property would convert to 0, which is the tag of Tables; ok tells the two apart,
    // and the answer is then -1.
    bool ok = false;
    const int tag = sender ? sender->property(kTag).toInt(&ok) : -1;
    return ok ? tag : -1;
}

QString DVOverview::selectedName(int kind) const
{
    KTOverviewObjectView* l = list(kind);
    // Checked against the present number of rows too, as a selection may outlast the row it
    // pointed to. The null string means that nothing is selected.
    if (!l || l->selectedRow() < 0 || l->selectedRow() >= l->numberOfRows())
        return QString();
    return l->objectAt(l->selectedRow()).toString();
}

void DVOverview::addButton(QObject* sender)
{
    const int tag = tagOf(sender);
    if (tag < 0 || tag > 4)
        return;
    // Brings the lists, heights and heading up to date before the document switches to another
    // view.
    awakeFromNib();
    static const char* const operations[5] = {"switchToTableDesignView", "switchToQueryView", "switchToFormDesignView",
                                              "switchToReportView", "switchToScriptView"};
    // The query view is given the empty name; the others no name at all.
    performDocumentOperation(QString::fromLatin1(operations[tag]), tag == Queries ? QStringLiteral("") : QString());
}

void DVOverview::removeButton(QObject* sender)
{
    const int tag = tagOf(sender);
    const QString name = selectedName(tag);
    // Testing for null rather than empty lets an object through whose name is an empty, non-null
    // string.
    if (tag < 0 || tag > 4 || name.isNull())
        return;
    static const char* const operations[5] = {"removeTableNamed", "removeQueryNamed", "removeFormNamed",
                                              "removeReportNamed", "removeScriptNamed"};
    performDocumentOperation(QString::fromLatin1(operations[tag]), name);
}

void DVOverview::editButton(QObject* sender)
{
    const int tag = tagOf(sender);
    const QString name = selectedName(tag);
    if (tag < 0 || tag > 4 || name.isNull())
        return;
    // Indexed by the tag. For Scripts, editing means running; the script editor is reached through
    // designButton().
    static const char* const operations[5] = {"switchToTableEditView", "switchToQueryView", "switchToFormDataView",
                                              "switchToReportView", "switchToScriptRun"};
    performDocumentOperation(QString::fromLatin1(operations[tag]), name);
}

void DVOverview::designButton(QObject* sender)
{
    const int tag = tagOf(sender);
    const QString name = selectedName(tag);
    if (tag < 0 || tag > 4 || tag == Reports || name.isNull())
        return;
    QString operation;
    switch (tag) {
    case Tables: operation = QStringLiteral("switchToTableDesignView"); break;
    case Queries:
        operation = optionHeld() ? QStringLiteral("switchToQueryViewInForm") : QStringLiteral("switchToQueryView");
        break;
    case Forms: operation = QStringLiteral("switchToFormDesignView"); break;
    default: operation = QStringLiteral("switchToScriptView"); break;
    }
    performDocumentOperation(operation, name);
}

void DVOverview::doubleAction(QObject* sender)
{
    const int tag = tagOf(sender);
    if (tag < 0 || tag > 4)
        return;
    // The two handlers read nothing but the tag and finish before this method returns, so a plain
    // object on the stack can stand in for the button.
    QObject carrier;
    carrier.setProperty(kTag, tag);
    // Scripts open in their editor and run with Alt; every other kind the other way round.
    const bool design = optionHeld() != (tag == Scripts);
    if (design)
        designButton(&carrier);
    else
        editButton(&carrier);
}

void DVOverview::performDocumentOperation(const QString& operation, const QString& name)
{
    KTDocumentServices* doc = document_;
    if (!doc)
        return;
    // Removals are called by name through Qt's meta-object system. The document base must
    // therefore offer them as slots or invokable methods that take a QString and return a bool,
    // and a misspelt name shows up at run time, not when compiling.
    if (operation.startsWith(QLatin1String("remove"))) {
        bool removed = false;
        QMetaObject::invokeMethod(doc->documentBase(), operation.toLatin1().constData(), Qt::DirectConnection, Q_RETURN_ARG(bool, removed),
                                  Q_ARG(QString, name));
        return;
    }
    // The switch operations are spelt out one by one, so a new name used by a button handler needs
    // a branch here; an unknown one is ignored.
    if (operation == QLatin1String("switchToTableDesignView"))
        doc->switchToTableDesignView(name);
    else if (operation == QLatin1String("switchToTableEditView"))
        doc->switchToTableEditView(name);
    else if (operation == QLatin1String("switchToQueryView"))
        doc->switchToQueryView(name);
    else if (operation == QLatin1String("switchToQueryViewInForm"))
        doc->switchToQueryViewInForm(name);
    else if (operation == QLatin1String("switchToFormDesignView"))
        doc->switchToFormDesignView(name);
    else if (operation == QLatin1String("switchToFormDataView"))
        doc->switchToFormDataView(name);
    else if (operation == QLatin1String("switchToReportView"))
        doc->switchToReportView(name);
    else if (operation == QLatin1String("switchToScriptView"))
        doc->switchToScriptView(name);
    else if (operation == QLatin1String("switchToScriptRun"))
        doc->switchToScriptRun(name);
}

// ---- The lists' data source and selection ---------------------------------------------------------

int DVOverview::numberOfRowsInTableView(KTOverviewObjectView* l)
{
    // An untagged list, a missing database or a missing document counts as no rows rather than as
    // an error.
    switch (tagOf(l)) {
    case Tables: return database_ ? int(database_->tablesList().size()) : 0;
    case Queries: return document_ ? document_->queries().count() : 0;
    case Forms: return document_ ? document_->forms().count() : 0;
    case Reports: return document_ ? document_->reports().count() : 0;
    case Scripts: return document_ ? document_->scripts().count() : 0;
    default: return 0;
    }
}

QVariant DVOverview::tableViewObjectValue(KTOverviewObjectView* l, const QString&, int row)
{
    const int tag = tagOf(l);
    // Tables are plain names from the database; the other kinds are records of the document, whose
    // "Name" entry is shown.
    if (tag == Tables)
        return database_ ? QVariant(database_->tablesList().value(row)) : QVariant();
    if (!document_)
        return {};
    KTList records;
    switch (tag) {
    case Queries: records = document_->queries(); break;
    case Forms: records = document_->forms(); break;
    case Reports: records = document_->reports(); break;
    case Scripts: records = document_->scripts(); break;
    default: return {};
    }
    return records.dictAt(row).string(QStringLiteral("Name"));
}

void DVOverview::tableViewSelectionDidChange(KTOverviewObjectView* sender)
{
    // Deselecting the other lists below can report further selection changes. Without this guard
    // they would come back here with no row and empty the inspector again.
    if (skip_ || !sender)
        return;
    skip_ = true;
    DVInspector* inspector = DVInspector::sharedInspector();
    const int row = sender->selectedRow();
    if (row < 0 || row >= sender->numberOfRows()) {
        inspector->selectNothing();
    } else {
        for (KTOverviewObjectView* other : lists_)
            if (other != sender) {
                other->deselectAll();
                other->update();
            }
        const int tag = tagOf(sender);
        if (tag >= Queries && tag <= Scripts && document_) {
            // The row is looked up in the same list that tableViewObjectValue() reads, so the
            // record matches the name shown in that row.
            const KTList records = tag == Queries ? document_->queries()
                                 : tag == Forms   ? document_->forms()
                                 : tag == Reports ? document_->reports()
                                                  : document_->scripts();
            inspector->setObject(records.dictAt(row), tag, document_);
        }
    }
    // Any new way out after the guard must pass this reset, or later selections would be ignored.
    skip_ = false;
}

// ---- Styles -------------------------------------------------------------------------------------

QString DVOverview::imageName(const QWidget* view) { return view ? view->property(kImageName).toString() : QString(); }
void DVOverview::setImageName(QWidget* view, const QString& name) { view->setProperty(kImageName, name); }

void DVOverview::updateOverviewStyle()
{
    setImagesForButtons();
    if (view_)
        view_->update();
}

void DVOverview::setImagesForButtons()
{
    if (!view_)
        return;
    // Starts from the view's direct children; the recursion below reaches the buttons and labels
    // inside the boxes and the title band.
    QList<QWidget*> subviews;
    for (QObject* child : view_->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            subviews.append(w);
    deepChangeButtonImagesThroughArray(subviews);
}

void DVOverview::deepChangeButtonImagesThroughArray(const QList<QWidget*>& views)
{
    const QString style = DVOverviewStyle::current();
    for (QWidget* view : views) {
        // An icon and a caption are both QLabels; a stored image name marks the icon. Without this
        // test icons would be recoloured as text and keep their old image.
        const bool imageView = qobject_cast<QLabel*>(view) && !imageName(view).isEmpty();
        if (qobject_cast<QAbstractButton*>(view) || imageView) {
            // Cuts off the suffix of the previous style first, so suffixes do not pile up: from
            // "Overview Add =X" the base is "Overview Add", and the new style's name is then
            // attached to that.
            const QString base = imageName(view).section(QStringLiteral(" ="), 0, 0);
            showImage(view, style == DVOverviewStyle::Perforated ? base : QStringLiteral("%1 =%2").arg(base, style));
        } else if (qobject_cast<QLabel*>(view) || qobject_cast<QLineEdit*>(view)) {
            setTextColour(view, DVOverviewStyle::white(style == DVOverviewStyle::Dark ? 0.56 : 0.192));
        } else {
            QList<QWidget*> subviews;
            for (QObject* child : view->children())
                if (auto* w = qobject_cast<QWidget*>(child))
                    subviews.append(w);
            if (!subviews.isEmpty())
                deepChangeButtonImagesThroughArray(subviews);
        }
    }
}

void DVOverview::animateBoxen()
{
    // The five fades are set up between startBlock() and endBlock(), so the loop has to stay
    // inside the pair. The backgrounds are siblings of the boxes, not children, and take no part
    // in this.
    RNBlockAnimator::startBlock();
    for (QWidget* b : boxes_)
        RNViewAnimation::blockAnimator(b)->fade();
    RNBlockAnimator::endBlock();
}
