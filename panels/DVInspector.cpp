/*
 * Builds and runs one floating panel that shows a query, form, report or script and writes edits
 * back into its record. loadLayout makes and wires the widgets; setObject then fills them from a
 * record and remembers it for its document, so that frontWindowChanged can show it again when a
 * window of that document comes to the front. The edit handlers ask mayEdit before they write, and
 * it empties the panel when the record has left its document. settingUp_ keeps text filled in by
 * code from being stored as an edit. Permission switches are stored with the chosen user, not with
 * the inspected object.
 */
#include "panels/DVInspector.h"

#include "core/data/KTDocumentRights.h"
#include "core/data/KTDocumentServices.h"
#include "panels/DVInspectorDisclosureBar.h"
#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTDateFormatter.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "platform/KTList.h"
#include "platform/KTSegmentedControl.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "toolkit/controls/KTShownText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWindow>

namespace {

// Held while sharedInspector tests and sets gShared, so two callers cannot each make a panel. The
// constructor runs under this non-recursive lock and so must not call sharedInspector itself.
QMutex gLock;
DVInspector* gShared = nullptr;

struct KindInfo {
    const char* text;
    const char* image;
};
// Indexed by type - 1: type 2 reads entry 1, "Form". The text is more than a caption, since
// permissionKey takes it from typeField_ as the first part of the stored keys; changing a word
// here would leave the permissions already stored under the old one unread.
const KindInfo kKinds[4] = {{"Query", "SourceList_Query_32"},
                            {"Form", "SourceList_Forms_32"},
                            {"Report", "SourceList_Reports_32"},
                            {"Script", "SourceList_Scripts_32"}};

// Many positions in loadLayout are plain numbers chosen for this width: the user pop-up starts at
// 74 and is 172 wide, so it ends at 246, inside 260. A new width means going over those too.
constexpr int kPanelWidth = 260;

// Gives the finished line, with the date in place of %1 in format, or an empty string when the
// record has no such value, the value does not convert to a date or the formatter returns nothing.
// The label then stays blank instead of showing "Created:" alone.
QString dateLine(const KTDict& record, const QString& key, const QString& format)
{
    const QVariant value = record.value(key);
    if (!value.isValid())
        return QString();
    KTDateFormatter formatter;
    formatter.setDateStyle(KTDateFormatter::MediumStyle);
    formatter.setTimeStyle(KTDateFormatter::LongStyle);
    const QDateTime date = value.toDateTime();
    const QString text = date.isValid() ? formatter.stringFromDate(date) : QString();
    return text.isEmpty() ? QString() : format.arg(text);
}

// The title copies the bar's height once, when it is made, so the bar must have its geometry
// before this is called. The bar is the label's parent and deletes it.
QLabel* sectionTitle(const QString& text, QWidget* bar)
{
    auto* label = new QLabel(text, bar);
    QFont font = label->font();
    font.setPixelSize(11);
    font.setBold(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(90, 90, 90));
    label->setPalette(pal);
    label->setGeometry(10, 0, kPanelWidth - 20, bar->height());
    return label;
}

QFont nameFont(bool editable)
{
    QFont font;
    if (editable) {
        font.setPixelSize(12);
    } else {
        font.setPixelSize(14);  // 13.5 points, to the nearest whole pixel
        font.setBold(true);
    }
    return font;
}

}  // namespace

// The lock covers only the making of the panel. Its widgets, like all Qt widgets, belong to the
// GUI thread, so the first call must come from there.
DVInspector* DVInspector::sharedInspector()
{
    QMutexLocker locker(&gLock);
    if (!gShared)
        gShared = new DVInspector;
    return gShared;
}

DVInspector::DVInspector()
{
    // The layout has to come first: awakeFromNib connects to the document of searchKeywords_,
    // which loadLayout makes.
    loadLayout();
    awakeFromNib();
}

void DVInspector::loadLayout()
{
    // A utility panel that floats above the document windows: a click in a document window
    // does not send it behind. Like every floating panel it steps aside while another program
    // is in front, and comes back with this one.
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                           | Qt::WindowCloseButtonHint);
    panel->setObjectName(QStringLiteral("Inspector"));
    connect(qApp, &QGuiApplication::applicationStateChanged, panel, [panel](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            // Set only by the branch below, when a visible panel is hidden because the program
            // lost the front. A panel that was already closed at that moment lacks the mark and is
            // not reopened.
            if (panel->property("keltoHiddenWhileInactive").toBool()) {
                panel->setProperty("keltoHiddenWhileInactive", false);
                panel->show();
            }
        } else if (state == Qt::ApplicationInactive && panel->isVisible()) {
            panel->setProperty("keltoHiddenWhileInactive", true);
            panel->hide();
        }
    });
    panel->setWindowTitle(QStringLiteral("Inspector"));
    // An open Inspector does not keep the program running once the last document window has
    // closed, and closing the panel does not end it.
    panel->setAttribute(Qt::WA_QuitOnClose, false);
    panel->setFixedWidth(kPanelWidth);
    panel->setAutoFillBackground(true);
    window_ = panel;

    // The header: icon, name and kind.
    typeImageField_ = new QLabel(panel);
    typeImageField_->setGeometry(12, 14, 32, 32);
    typeImageField_->setAlignment(Qt::AlignCenter);
    nameField_ = new QLineEdit(panel);
    nameField_->setObjectName(QStringLiteral("nameField"));
    nameField_->setGeometry(52, 12, 170, 24);
    {
        // No background of its own in either state.
        QPalette pal = nameField_->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        nameField_->setPalette(pal);
    }
    typeField_ = new QLabel(panel);
    typeField_->setObjectName(QStringLiteral("typeField"));
    typeField_->setGeometry(56, 36, 190, 16);
    {
        QPalette pal = typeField_->palette();
        pal.setColor(QPalette::WindowText, QColor(110, 110, 110));
        typeField_->setPalette(pal);
    }
    editButton_ = new QToolButton(panel);
    editButton_->setObjectName(QStringLiteral("editButton"));
    editButton_->setGeometry(228, 14, 20, 20);
    editButton_->setAutoRaise(true);
    editButton_->setToolTip(QStringLiteral("Rename"));
    editButton_->setIcon(KTImage::icon(QStringLiteral("Overview Design")));
    editButton_->setIconSize(QSize(14, 14));
    // Stays off until setObject brings a record; clearPanel turns it off again.
    editButton_->setEnabled(false);

    // General: dates and the lock.
    generalBar_ = new DVInspectorDisclosureBar(panel);
    // The bar starts at 67, the same as emptyHeight. An empty panel is cut off exactly here, so
    // the sections below are out of sight by the window's height alone, without being hidden one
    // by one.
    generalBar_->setGeometry(0, 67, kPanelWidth, 20);
    sectionTitle(QStringLiteral("General"), generalBar_);
    generalView_ = new QWidget(panel);
    generalView_->setGeometry(0, 87, kPanelWidth, 70);
    item1Field_ = new QLabel(generalView_);
    item1Field_->setObjectName(QStringLiteral("item1Field"));
    item1Field_->setGeometry(14, 2, kPanelWidth - 24, 18);
    item2Field_ = new QLabel(generalView_);
    item2Field_->setObjectName(QStringLiteral("item2Field"));
    item2Field_->setGeometry(14, 20, kPanelWidth - 24, 18);
    lockedButton_ = new QCheckBox(QStringLiteral("Locked"), generalView_);
    lockedButton_->setObjectName(QStringLiteral("lockedButton"));
    lockedButton_->setGeometry(12, 42, 120, 22);

    // Permissions of one user.
    permissionsBar_ = new DVInspectorDisclosureBar(panel);
    permissionsBar_->setGeometry(0, 160, kPanelWidth, 20);
    sectionTitle(QStringLiteral("Permissions"), permissionsBar_);
    permissionsView_ = new QWidget(panel);
    permissionsView_->setGeometry(0, 180, kPanelWidth, 100);
    auto label = [this](const QString& text, int y) {
        auto* l = new QLabel(text, permissionsView_);
        l->setGeometry(12, y, 56, 22);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    label(QStringLiteral("User:"), 6);
    label(QStringLiteral("Data:"), 38);
    label(QStringLiteral("Design:"), 68);
    currentUser_ = new QComboBox(permissionsView_);
    currentUser_->setObjectName(QStringLiteral("currentUser"));
    currentUser_->setGeometry(74, 5, 172, 24);
    dataSegControl_ = new KTSegmentedControl(2, permissionsView_);
    dataSegControl_->setObjectName(QStringLiteral("dataSegControl"));
    dataSegControl_->setGeometry(74, 38, 114, 22);
    designSegControl_ = new KTSegmentedControl(3, permissionsView_);
    designSegControl_->setObjectName(QStringLiteral("designSegControl"));
    designSegControl_->setGeometry(74, 68, 172, 22);
    for (int i = 0; i < 2; ++i)
        dataSegControl_->setLabel(i == 0 ? QStringLiteral("Read") : QStringLiteral("Write"), i);
    // These words also serve as the last part of the permission keys, because segmentClicked reads
    // them back from the control's labels. readPermissions repeats the same lists, and both places
    // must agree.
    const char* design[3] = {"Read", "Write", "Delete"};
    for (int i = 0; i < 3; ++i)
        designSegControl_->setLabel(QString::fromLatin1(design[i]), i);

    // Search keywords.
    searchCommentsBar_ = new DVInspectorDisclosureBar(panel);
    searchCommentsBar_->setGeometry(0, 283, kPanelWidth, 20);
    sectionTitle(QStringLiteral("Search Keywords"), searchCommentsBar_);
    searchCommentsView_ = new QWidget(panel);
    // The last section ends at 303 + 96 = 399, which is fullHeight. Moving or resizing a section
    // means adjusting that constant with it.
    searchCommentsView_->setGeometry(0, 303, kPanelWidth, 96);
    searchKeywords_ = new KTBoundedPlainTextEdit(searchCommentsView_);
    searchKeywords_->setObjectName(QStringLiteral("searchKeywords"));
    searchKeywords_->setGeometry(12, 2, kPanelWidth - 24, 84);
    // Tab leaves the field for the next control instead of putting a tab character into the stored
    // keywords.
    searchKeywords_->setTabChangesFocus(true);

    connect(editButton_, &QToolButton::clicked, this, [this] { editButton(editButton_); });
    connect(nameField_, &QLineEdit::editingFinished, this, [this] {
        nameField(nameField_);
        nameField_->setModified(false);  // entered: no longer under way
    });
    // A new name typed is an edit under way of the object's document: it is given before that
    // document saves or closes, as leaving the field gives it.
    KTEditsUnderWay::add(nameField_,
                         {[this] { return nameField_->isVisible() && !nameField_->isReadOnly() && nameField_->isModified(); },
                          [this] {
                              // The first function above tests the modified flag, so it is cleared
                              // once the name is given; the same text is then not given a second
                              // time. QLineEdit also clears the flag on setText, so a name filled
                              // in by code does not count as an edit.
                              nameField(nameField_);
                              nameField_->setModified(false);
                              return QString();
                          },
                          [this]() -> KTDocumentBase* { return document_ ? document_->documentBase() : nullptr; }});
    // clicked, and activated for the pop-up below, come only from the person's own action.
    // setChecked and setCurrentIndex in setObject and clearPanel therefore do not run these
    // handlers.
    connect(lockedButton_, &QCheckBox::clicked, this, [this] { lockedButton(lockedButton_); });
    connect(currentUser_, &QComboBox::activated, this, [this] { currentUser(currentUser_); });
    connect(dataSegControl_, &KTSegmentedControl::clicked, this, [this] { dataSegControl(dataSegControl_); });
    connect(designSegControl_, &KTSegmentedControl::clicked, this, [this] { designSegControl(designSegControl_); });

    // Empty, as the panel starts: 67 points high near the top right of the screen.
    nameField_->setReadOnly(true);
    nameField_->setFrame(false);
    nameField_->setFont(nameFont(false));
    nameField_->setText(QStringLiteral("No Selection"));
    typeField_->setText(QStringLiteral("No Selection"));
    setTypeImage(QStringLiteral("NoSelection"));
    permissionsView_->hide();
    // On a screen 1920 wide that starts at 0, right() is 1919, so the panel's left edge is at 1919
    // - 260 - 40 = 1619, and its top is 80 below the screen's.
    const QRect screen = KTEnvironment::screenRect();
    panel->setGeometry(screen.right() - kPanelWidth - 40, screen.top() + 80, kPanelWidth, int(emptyHeight));
}

void DVInspector::awakeFromNib()
{
    // The panel serves every window: when another window comes to the front, what it showed
    // belongs to a window that is no longer the person's, and it shows nothing.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { frontWindowChanged(QApplication::activeWindow()); });
    // Every change of the keyword text is stored at once.
    connect(searchKeywords_->document(), &QTextDocument::contentsChanged, this, [this] {
        // contentsChanged also fires when code fills or clears the text. Without this test,
        // showing a record would write its keywords back and could mark its document changed.
        if (!settingUp_)
            searchKeywords(searchKeywords_);
    });
}

void DVInspector::setShown(bool shown)
{
    if (shown) {
        window_->show();
        window_->raise();
        // The panel is now the active window itself; frontWindowChanged ignores that case, so
        // opening it does not empty it.
        window_->activateWindow();
    } else {
        // Closed for good: it does not come back with the program's next turn to the front.
        window_->setProperty("keltoHiddenWhileInactive", false);
        window_->close();
    }
}

// Also false while the panel has merely stepped aside for another program and is due to come back.
bool DVInspector::shown() const { return window_->isVisible(); }

void DVInspector::setTypeImage(const QString& name)
{
    typeImageName_ = name;
    typeImageField_->setPixmap(KTImage::named(name));
}

// Animates the window to the given height with its y moved by shift. Callers test growThreshold
// first, since each call moves the frame again.
void DVInspector::resizePanel(double height, double shift)
{
    QRectF frame = RNGeometry::frame(window_);
    frame.setY(frame.y() + shift);  // moves the bottom edge, keeps the top
    // Must follow setY, which keeps the rectangle's far edge and so changes the height. From y 500
    // and height 67, a shift of -313 gives y 187 and height 380; only this line makes it 399.
    frame.setHeight(height);
    RNViewAnimation::singleAnimator(window_)->setFrame(frame);
}

// Shows the record and makes it the target of later edits. The order matters: document_ is set
// before isListed reads it, and object_ and the kind label are set before
// showChosenUsersPermissions builds keys from them.
void DVInspector::setObject(const KTDict& record, int type, KTDocumentServices* document)
{
    document_ = document;
    // Remembered for the document's window, shown again when that window comes back to the front.
    remembered_.removeIf([document](const Remembered& r) { return !r.document || r.document.get() == document; });
    // The entry for the same document was removed just above, so the list holds at most one entry
    // per document: its latest choice.
    if (document)
        remembered_.append({KTDocumentServices::Pointer(document), record, type});
    // The threshold of 70 lies between the two heights, 67 and 399. A panel already grown for an
    // earlier record is not moved a second time.
    if (RNGeometry::frame(window_).height() < growThreshold)
        resizePanel(fullHeight, -originShift);
    object_ = record;
    type_ = type;
    hadDocument_ = document != nullptr;
    // Noted now, because a record that was never in the document's lists must not count as deleted
    // later when it is still not found there.
    listed_ = isListed(record, type);
    watchDocument(document);
    editButton_->setEnabled(true);
    if (type >= 1 && type <= 4) {
        typeField_->setText(QString::fromLatin1(kKinds[type - 1].text));
        setTypeImage(QString::fromLatin1(kKinds[type - 1].image));
    }
    // Held until the fields are filled, so that the keyword text set below is not taken for typing
    // and stored.
    settingUp_ = true;
    nameField_->setText(record.string(QStringLiteral("Name")));
    item1Field_->setText(dateLine(record, QStringLiteral("Creation Date"), QStringLiteral("Created: %1")));
    item2Field_->setText(dateLine(record, QStringLiteral("Modified Date"), QStringLiteral("Modified: %1")));
    lockedButton_->setChecked(record.boolValue(QStringLiteral("Locked")));
    // Stored keywords too long for a text view to lay out show their start, read-only.
    KTShownText::showInEditor(searchKeywords_, record.string(QStringLiteral("Search Keywords")));
    currentUser_->clear();
    fillUsers();
    if (currentUser_->count() > 0)
        currentUser_->setCurrentIndex(0);
    settingUp_ = false;
    showChosenUsersPermissions();
}

// Decides whether the permissions section shows at all. With no user in the pop-up, or without the
// right to administer, it is hidden and the switches are not read.
void DVInspector::showChosenUsersPermissions()
{
    const KTDict user = chosenUser();
    // Only an administrator of the document sees and sets the permission switches.
    if (user.isNull() || !KTDocumentRights::may(document_, KTDocumentRights::Right::Administer)) {
        permissionsView_->hide();
        return;
    }
    permissionsView_->show();
    readPermissions(user);
}

void DVInspector::frontWindowChanged(QWidget* front)
{
    // The panel itself, its own alerts and nothing in front (another program) change nothing.
    if (!front || front == window_ || window_->isAncestorOf(front))
        return;
    // The document of the window in front (a sheet or window of its own counts as its window).
    KTDocumentServices* doc = KTDocumentServices::forWindow(front);
    // Moving between windows of one document keeps what is shown. When the panel is empty the
    // search below still runs, since that document may have a remembered choice.
    if (doc && doc == document_.get() && !object_.isNull())
        return;
    remembered_.removeIf([](const Remembered& r) { return !r.document; });
    // What that window's lists chose last, while it is still among the document's objects.
    for (const Remembered& r : std::as_const(remembered_)) {
        if (!doc || r.document.get() != doc)
            continue;
        // In the order of the type numbers, so type 3 looks in entry 2, the reports. isListed uses
        // the same order.
        const KTList kinds[4] = {doc->queries(), doc->forms(), doc->reports(), doc->scripts()};
        const KTList list = r.type >= 1 && r.type <= 4 ? kinds[r.type - 1] : KTList();
        for (const KTDict& record : list.dicts())
            if (record.isSame(r.record)) {
                const Remembered again = r;  // setObject rewrites the list
                setObject(again.record, again.type, doc);
                return;
            }
    }
    // Reached when the front window has no document, no remembered choice, or a choice no longer
    // in its lists. The remembered entries stay, so going back to the earlier window shows its
    // object again.
    if (!object_.isNull() || document_)
        clearPanel();
}

// Differs from clearPanel in that it also forgets: the entries of the shown document and of the
// front window's document are dropped, so frontWindowChanged has nothing to bring back for them.
void DVInspector::selectNothing()
{
    // A list chose nothing: its window (the one in front) has no choice to come back to.
    KTDocumentServices* front = KTDocumentServices::forWindow(QApplication::activeWindow());
    remembered_.removeIf([this, front](const Remembered& r) {
        return !r.document || r.document.get() == document_.get() || r.document.get() == front;
    });
    clearPanel();
}

// Only appends, so the caller empties the pop-up first. Without a document it adds nothing.
void DVInspector::fillUsers()
{
    if (document_)
        for (const KTDict& user : document_->users().dicts())
            currentUser_->addItem(user.string(QStringLiteral("Name")));
}

// Connects to one document at a time. The old connections go first, or the closing of an earlier
// document would empty a panel that now shows another one. Null just disconnects, which is how
// clearPanel uses it.
void DVInspector::watchDocument(KTDocumentServices* document)
{
    for (const QMetaObject::Connection& c : std::as_const(watching_))
        disconnect(c);
    watching_.clear();
    KTDocumentBase* base = document ? document->documentBase() : nullptr;
    if (!base)
        return;
    watching_ << connect(base, &KTDocumentBase::objectsChanged, this, &DVInspector::documentObjectsChanged);
    // A document closing takes its records along: nothing of it stays shown or editable.
    watching_ << connect(base, &KTDocumentBase::documentClosed, this, [this] { clearPanel(); });
    // Covers a document deleted without a close notice. After a close notice, clearPanel has
    // already dropped this connection.
    watching_ << connect(base, &QObject::destroyed, this, [this] { clearPanel(); });
}

bool DVInspector::isListed(const KTDict& record, int type) const
{
    if (!document_ || record.isNull() || type < 1 || type > 4)
        return false;
    const KTList kinds[4] = {document_->queries(), document_->forms(), document_->reports(), document_->scripts()};
    // Goes by isSame rather than by name, so another object that has the same name does not count
    // as this record.
    for (const KTDict& r : kinds[type - 1].dicts())
        if (r.isSame(record))
            return true;
    return false;
}

bool DVInspector::inspectedIsGone() const
{
    if (object_.isNull())
        return false;
    // document_ is null both for a record that came without a document and for one whose document
    // has since gone; hadDocument_ tells the two apart. A document that is closing counts as gone
    // already.
    if (hadDocument_ && (!document_ || (document_->documentBase() && document_->documentBase()->isClosing())))
        return true;
    // Only a record that was in the lists when it arrived can be missing from them.
    return listed_ && !isListed(object_, type_);
}

void DVInspector::documentObjectsChanged()
{
    if (object_.isNull())
        return;
    if (inspectedIsGone()) {
        clearPanel();
        return;
    }
    // The users may have changed: the pop-up shows the document's users as they are now,
    // keeping the one chosen while it is there.
    QStringList names;
    // document_ is not null here: the notice comes from a watched document, and a record whose
    // document had gone was dealt with above.
    for (const KTDict& user : document_->users().dicts())
        names << user.string(QStringLiteral("Name"));
    QStringList shown;
    for (int i = 0; i < currentUser_->count(); ++i)
        shown << currentUser_->itemText(i);
    // With the same names in the same order, the pop-up is left alone and keeps its choice.
    if (names == shown)
        return;
    const QString chosen = currentUser_->currentText();
    settingUp_ = true;
    currentUser_->clear();
    currentUser_->addItems(names);
    // indexOf gives -1 when the chosen user is no longer there, and max turns that into 0, the
    // first user. With no users left the pop-up has no choice, and the permissions section is
    // hidden below.
    currentUser_->setCurrentIndex(std::max(0, int(names.indexOf(chosen))));
    settingUp_ = false;
    showChosenUsersPermissions();
}

// Has a side effect: when the record is gone, the panel is emptied before this returns false.
// After a false answer, object_ and document_ are null, and callers must not go on using what they
// showed.
bool DVInspector::mayEdit()
{
    if (object_.isNull())
        return false;
    if (inspectedIsGone()) {
        clearPanel();
        return false;
    }
    return true;
}

void DVInspector::clearPanel()
{
    // Dropped before the widgets are touched, so a handler that runs during the clearing finds no
    // record to write to.
    object_ = KTDict();
    document_ = nullptr;
    listed_ = false;
    hadDocument_ = false;
    watchDocument(nullptr);
    // Nothing shown is edited further: the keywords and the switches go blank too.
    settingUp_ = true;
    searchKeywords_->clear();
    lockedButton_->setChecked(false);
    item1Field_->clear();
    item2Field_->clear();
    currentUser_->clear();
    settingUp_ = false;
    permissionsView_->hide();
    // Nothing to rename: the name field goes back to its heading look.
    if (!nameField_->isReadOnly())
        editButton();
    editButton_->setEnabled(false);
    nameField_->setText(QStringLiteral("No Selection"));
    typeField_->setText(QStringLiteral("No Selection"));
    setTypeImage(QStringLiteral("NoSelection"));
    // Shrinks only from the full height: a panel that shows nothing already stays where it is.
    if (RNGeometry::frame(window_).height() >= growThreshold)
        resizePanel(emptyHeight, originShift);
}

void DVInspector::setTableObject(const KTDict& record, KTDatabase* database, KTDocumentServices*)
{
    object_ = record;
    objectDatabase_ = database;
}

// Looks the user up afresh by name on each call, so one removed from the document gives an empty
// record. Of two users with the same name, the first is found whichever line was chosen.
KTDict DVInspector::chosenUser() const
{
    if (!document_ || currentUser_->currentIndex() < 0)
        return {};
    const QString title = currentUser_->currentText();
    for (const KTDict& user : document_->users().dicts())
        if (user.string(QStringLiteral("Name")) == title)
            return user;
    return {};
}

QString DVInspector::permissionKey(const QString& part, const QString& right) const
{
    // Uses the name stored in the record, not text still being typed. The four values go in with
    // one arg call, which does not search inserted text again: a name such as "Top %3" is kept as
    // it is, where chained calls would replace its %3.
    return QStringLiteral("%1/%2/%3/%4").arg(typeField_->text(), object_.string(QStringLiteral("Name")), part, right);
}

void DVInspector::readPermissions(const KTDict& user)
{
    const KTDict permissions = user.dict(QStringLiteral("Permissions"));
    const char* data[2] = {"Read", "Write"};
    for (int i = 0; i < 2; ++i) {
        // The label is set from the same word as the key read below, so a later click on this
        // segment writes to the key it was read from.
        dataSegControl_->setLabel(QString::fromLatin1(data[i]), i);
        dataSegControl_->setSelected(permissions.boolValue(permissionKey(QStringLiteral("data"), QString::fromLatin1(data[i]))), i);
    }
    const char* design[3] = {"Read", "Write", "Delete"};
    for (int i = 0; i < 3; ++i) {
        designSegControl_->setLabel(QString::fromLatin1(design[i]), i);
        designSegControl_->setSelected(
            permissions.boolValue(permissionKey(QStringLiteral("design"), QString::fromLatin1(design[i]))), i);
    }
}

void DVInspector::currentUser(QObject*)
{
    // mayEdit is also false for an empty panel, so object_ is tested first: only a record that has
    // gone stops here, with the panel already emptied.
    if (!object_.isNull() && !mayEdit())
        return;
    // No user, no switches: all five read off.
    readPermissions(chosenUser());
}

// Serves both switch rows; part is "data" or "design". The control has already flipped the segment
// when this runs, so a refused click has to be flipped back, while an accepted one is stored as
// the control now shows it.
void DVInspector::segmentClicked(KTSegmentedControl* control, const QString& part)
{
    const int s = control->selectedSegment();
    if (s < 0)
        return;
    // Asked before the user is looked up, because mayEdit may empty the panel, and chosenUser then
    // finds nobody.
    const bool gone = !object_.isNull() && !mayEdit();
    const KTDict user = chosenUser();
    // The right to administer is checked again at the click, not only when the section was shown,
    // since it may have changed in between.
    if (gone || user.isNull() || object_.isNull()
        || !KTDocumentRights::may(document_, KTDocumentRights::Right::Administer)) {
        control->setSelected(!control->isSelectedForSegment(s), s);  // back as before the click
        return;
    }
    KTDict permissions = user.dict(QStringLiteral("Permissions"));
    if (permissions.isNull()) {
        permissions = KTDict::make();
        KTDict(user).set(QStringLiteral("Permissions"), permissions);
    }
    // For the query "Sales", switching on the second data segment gives s = 1 and label "Write",
    // and stores true under "Query/Sales/data/Write".
    permissions.set(permissionKey(part, control->label(s)), control->isSelectedForSegment(s));
    recordDidChange();
}

void DVInspector::dataSegControl(QObject* sender)
{
    // The sender must be the control itself. With the default null sender the cast gives null and
    // nothing happens, unlike editButton, which ignores its sender.
    if (auto* control = qobject_cast<KTSegmentedControl*>(sender))
        segmentClicked(control, QStringLiteral("data"));
}

void DVInspector::designSegControl(QObject* sender)
{
    if (auto* control = qobject_cast<KTSegmentedControl*>(sender))
        segmentClicked(control, QStringLiteral("design"));
}

// Toggles the name between heading and editable field, taking the read-only flag as the current
// state. Only turning editing on needs a live record; turning it off must work without one, for
// clearPanel.
void DVInspector::editButton(QObject*)
{
    const bool editable = nameField_->isReadOnly();
    if (editable && !mayEdit())
        return;
    nameField_->setReadOnly(!editable);
    nameField_->setFrame(editable);
    nameField_->setFont(nameFont(editable));
    if (editable)
        nameField_->setFocus();
}

void DVInspector::nameField(QObject*)
{
    // While the field is a heading it may hold "No Selection", and the read-only test keeps such
    // text from becoming an object's name.
    if (object_.isNull() || nameField_->isReadOnly() || !mayEdit())
        return;
    // A record without a document is renamed directly, with no name check and nothing to mark as
    // changed.
    if (!document_) {
        object_.set(QStringLiteral("Name"), nameField_->text());
        return;
    }
    // Through the document: its name rule, the rename notice to every tab, a changed document.
    static const char* const plurals[4] = {"Queries", "Forms", "Reports", "Scripts"};
    const QString kind = type_ >= 1 && type_ <= 4 ? QString::fromLatin1(plurals[type_ - 1]) : QString();
    QString error;
    // On refusal the field goes back to the stored name, and the reason stays as its tooltip until
    // a later rename succeeds.
    if (!document_->renameObject(kind, object_, nameField_->text(), this, &error)) {
        nameField_->setText(object_.string(QStringLiteral("Name")));
        KTEnvironment::beep();
        nameField_->setToolTip(error);
        return;
    }
    nameField_->setToolTip(QString());
    // Read back from the record rather than left as typed, so the field shows the name as it is
    // actually stored.
    nameField_->setText(object_.string(QStringLiteral("Name")));
}

// Called after an edit has been written to a record here. Renames in a document do not pass
// through it, since renameObject handles them.
void DVInspector::recordDidChange()
{
    if (document_)
        document_->setChanged(true);
}

void DVInspector::lockedButton(QObject*)
{
    if (!mayEdit()) {
        // The click has already ticked the box; with no record behind it, the tick is taken back.
        lockedButton_->setChecked(false);
        return;
    }
    // An unchanged value is not written, so the document is not marked as having unsaved changes.
    if (object_.boolValue(QStringLiteral("Locked")) == lockedButton_->isChecked())
        return;
    object_.set(QStringLiteral("Locked"), lockedButton_->isChecked());
    recordDidChange();
}

void DVInspector::searchKeywords(QObject*)
{
    // When the editor holds only the start of long keywords, storing its text would cut off the
    // rest, so nothing is written.
    if (!mayEdit() || !KTShownText::holdsWhole(searchKeywords_))
        return;
    const QVariant before = object_.value(QStringLiteral("Search Keywords"));
    object_.set(QStringLiteral("Search Keywords"), searchKeywords_->toPlainText());
    // Compares the stored values before and after, so a change notice that leaves the text the
    // same does not mark the document changed. This runs on each edit of the text, not just on
    // leaving the field.
    if (before != object_.value(QStringLiteral("Search Keywords")))
        recordDidChange();
}
