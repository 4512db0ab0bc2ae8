/*
 * Runs one form's editing session, from finding or creating its record to storing it again. The
 * constructor builds the view, then either loads the named record into the canvas or waits to ask
 * for a name. closeAskForName is where a name is accepted: it appends a new form's record to
 * forms_ or replaces the one stored under the old name. cleanUp later writes the canvas back
 * through the same replaceRecordNamed. Both report through formsChanged, which open connects to
 * the document and its source list.
 */
#include "forms/simple/DVSimpleFormDesign.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "forms/simple/FDSCanvas.h"
#include "forms/simple/FDSFieldTableView.h"
#include "platform/KTEnvironment.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/window/DVAttributesView.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "toolkit/controls/DVWash.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kName = QStringLiteral("Name");
}

DVSimpleFormDesign::DVSimpleFormDesign(const KTList& forms, KTDatabase* database, QWidget* window,
                                       const QString& name, QObject* parent)
    : QObject(parent)
    , forms_(forms)
    , database_(database)
    , window_(window)
{
    // Must come first, as it makes the canvas, the drape and the field list used below.
    buildView();
    canvas_->setDatabase(database);

    if (name.isEmpty()) {
        // A new form: the drape waits over the tab until the name panel has been answered.
        firstTime_ = true;
        drape_->show();
        layoutView();
        // The wait is 200 ms. With this as the context the call is dropped if the designer is
        // destroyed first. firstTime_ is tested again because closeAskForName may have named the
        // form in the meantime.
        QTimer::singleShot(int(kPanelSeconds * 1000), this, [this] {
            if (firstTime_)
                openAskForName();
        });
        return;
    }
    firstTime_ = false;
    drape_->hide();
    KTDict record;
    for (int i = 0; forms_ && i < forms_.count(); ++i)
        if (forms_.dictAt(i).string(kName) == name) {
            record = forms_.dictAt(i);
            break;
        }
    // A name that matches no record leaves the canvas empty.
    if (!record.isNull()) {
        // FDSCanvas::dictionary sets this flag in each record it makes, so forms saved from here
        // open without the warning.
        if (!record.boolValue(QStringLiteral("Is Simple"))) {
            advanced_ = true;
            if (window_) {
                auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Advanced Form"),
                                            QStringLiteral("This form was created in advanced mode. It cannot be edited in simple mode"),
                                            QMessageBox::Ok, window_);
                // open() returns at once and the record is loaded behind the message, so the box
                // has to delete itself when closed.
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            }
        }
        canvas_->setDictionary(record);
    }
    // Comes after setDictionary, because the field list follows the canvas's content table.
    reloadFieldList();
}

// view_ is a QPointer, so it reads null here if the view has already been deleted elsewhere.
DVSimpleFormDesign::~DVSimpleFormDesign() { DVIdentifiedView::deleteUnplacedView(this, view_); }

// Returns null without a document. The designer gets no parent, so the caller has to manage its
// lifetime.
DVSimpleFormDesign* DVSimpleFormDesign::open(KTDocumentServices* document, const QString& name)
{
    if (!document)
        return nullptr;
    auto* design = new DVSimpleFormDesign(document->forms(), document->database(), document->mainWindow(), name);
    KTNewSourceList* list = document->sourceList();
    // The connection ends with the designer, its context object. The document and the list are
    // captured as plain pointers and must outlive it.
    connect(design, &DVSimpleFormDesign::formsChanged, design, [document, list] {
        document->setChanged(true);
        if (list) {
            list->reloadData();
            list->setRootWithPattern(QStringLiteral("table*"), true);  // the tables stay open
        }
    });
    return design;
}

// Makes the widgets once. They hang below view_ and go with it, while the list model belongs to
// the controller. The canvas starts without a parent and is adopted by the splitter.
void DVSimpleFormDesign::buildView()
{
    view_ = new DVIdentifiedView;
    view_->setIdentifier(QString::fromLatin1(kTabType));
    view_->setController(this);
    view_->resize(840, 540);
    view_->installEventFilter(this);

    splitView_ = new QSplitter(Qt::Horizontal, view_);
    splitView_->setObjectName(QStringLiteral("splitView"));
    auto* listPane = new QWidget(splitView_);
    auto* listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 4);
    listLayout->setSpacing(4);
    fieldTableView_ = new FDSFieldTableView(listPane);
    fieldTableView_->setObjectName(QStringLiteral("fieldTableView"));
    fieldList_ = new FDSFieldListModel(this);
    fieldTableView_->setModel(fieldList_);
    fieldTableView_->setColumnWidth(0, FDSFieldTableView::kRowHeight + 4);
    listLayout->addWidget(fieldTableView_, 1);
    renameButton_ = new QPushButton(tr("Name and Table…"), listPane);
    renameButton_->setObjectName(QStringLiteral("askForNameOpenButton"));
    connect(renameButton_, &QPushButton::clicked, this, [this] { openAskForName(); });
    listLayout->addWidget(renameButton_);
    canvas_ = new FDSCanvas;
    canvas_->resize(640, 480);
    splitView_->addWidget(listPane);
    splitView_->addWidget(canvas_);
    // Index 1 is the canvas, so extra width goes to it and not to the field list.
    splitView_->setStretchFactor(1, 1);
    splitView_->setSizes({180, 640});

    drape_ = new DVWash(QRect(), QColor(0, 0, 0, 150), view_);
    drape_->setObjectName(QStringLiteral("drape"));
    drape_->hide();

    atts_ = new DVAttributesView(view_);
    atts_->setObjectName(QStringLiteral("atts"));
    auto* row = new QHBoxLayout(atts_);
    row->setContentsMargins(14, 12, 14, 12);
    row->addWidget(new QLabel(tr("Form Name:"), atts_));
    askForNameText_ = new QLineEdit(atts_);
    askForNameText_->setObjectName(QStringLiteral("askForNameText"));
    row->addWidget(askForNameText_, 2);
    row->addWidget(new QLabel(tr("Table:"), atts_));
    askForNameTable_ = new QLineEdit(atts_);
    askForNameTable_->setObjectName(QStringLiteral("askForNameTable"));
    row->addWidget(askForNameTable_, 2);
    askForNameAutoGenerate_ = new QCheckBox(tr("Add the table's fields"), atts_);
    askForNameAutoGenerate_->setObjectName(QStringLiteral("askForNameAutoGenerate"));
    row->addWidget(askForNameAutoGenerate_);
    askForNameOkButton_ = new QPushButton(tr("OK"), atts_);
    askForNameOkButton_->setObjectName(QStringLiteral("askForNameOkButton"));
    askForNameOkButton_->setDefault(true);
    row->addWidget(askForNameOkButton_);
    // The lambda picks the overload without arguments, which reads the panel's own fields. Return
    // in either text field does the same as the button.
    connect(askForNameOkButton_, &QPushButton::clicked, this, [this] { closeAskForName(); });
    connect(askForNameText_, &QLineEdit::returnPressed, this, [this] { closeAskForName(); });
    connect(askForNameTable_, &QLineEdit::returnPressed, this, [this] { closeAskForName(); });
    atts_->hide();
    layoutView();
}

bool DVSimpleFormDesign::eventFilter(QObject* watched, QEvent* event)
{
    // A resize during a slide is left alone, since layoutView would put the panel and the splitter
    // at their end positions at once. The event still goes on to the view.
    if (watched == view_ && event->type() == QEvent::Resize && !RNBlockAnimator::isAnimating())
        layoutView();
    return QObject::eventFilter(watched, event);
}

// Places everything for the current panelOpen_ without animation. In a view 540 high an open panel
// takes 0 to 56 and the splitter the 484 below. A closed panel lies at -56, out of sight, and the
// splitter gets the full 540.
void DVSimpleFormDesign::layoutView()
{
    if (!view_)
        return;
    const int W = view_->width();
    const int H = view_->height();
    const int top = panelOpen_ ? kPanelHeight : 0;
    splitView_->setGeometry(0, top, W, qMax(0, H - top));
    atts_->setGeometry(0, top - kPanelHeight, W, kPanelHeight);
    drape_->setGeometry(0, top, W, qMax(0, H - top));
    // The order of the two calls matters: the drape goes over the splitter, then the panel over
    // the drape.
    drape_->raise();
    atts_->raise();
}

void DVSimpleFormDesign::openAskForName()
{
    if (!view_)
        return;
    // Generating fields is offered just for a new form. Later openings hide and untick the box.
    askForNameAutoGenerate_->setVisible(firstTime_);
    askForNameAutoGenerate_->setChecked(firstTime_);
    askForNameText_->setText(canvas_->name());
    askForNameTable_->setText(canvas_->contentTable());
    drape_->setVisible(firstTime_);
    // Set before the slide, so that a later layoutView keeps the panel open.
    panelOpen_ = true;

    // The panel comes down from above the tab; the field list and the canvas make room.
    const int W = view_->width();
    const int H = view_->height();
    atts_->setGeometry(0, -kPanelHeight, W, kPanelHeight);
    atts_->show();
    drape_->setGeometry(0, kPanelHeight, W, qMax(0, H - kPanelHeight));
    drape_->raise();
    atts_->raise();
    // The geometries set through the proxies between startBlock and endBlock move together. The
    // drape was put at its final place beforehand and does not slide.
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(kPanelSeconds);
    RNViewAnimation::blockAnimator(atts_)->setGeometry(QRect(0, 0, W, kPanelHeight));
    RNViewAnimation::blockAnimator(splitView_)->setGeometry(QRect(0, kPanelHeight, W, qMax(0, H - kPanelHeight)));
    RNBlockAnimator::endBlock();
    askForNameText_->setFocus();
}

bool DVSimpleFormDesign::closeAskForName()
{
    // A hidden check box counts as off, so a rename never generates fields. The texts are trimmed
    // here because the other overload takes them as they are.
    return closeAskForName(askForNameText_->text().trimmed(), askForNameTable_->text().trimmed(),
                           askForNameAutoGenerate_->isVisible() && askForNameAutoGenerate_->isChecked());
}

bool DVSimpleFormDesign::closeAskForName(const QString& name, const QString& table, bool autoGenerate)
{
    bool taken = false;
    // The form may keep its own name, which lets the panel change the table alone. With "A" open
    // and "B" stored, "A" is accepted and "B" refused. A new form's canvas has no name yet, so a
    // match with a stored name counts as taken.
    for (int i = 0; forms_ && i < forms_.count(); ++i)
        if (forms_.dictAt(i).string(kName) == name && name != canvas_->name())
            taken = true;
    if (name.isEmpty() || taken) {
        KTEnvironment::beep();
        if (atts_ && atts_->isVisible())
            atts_->flash();
        return false;
    }
    if (firstTime_) {
        canvas_->setName(name);
        canvas_->setContentTable(table);
        if (autoGenerate)
            canvas_->autoGenerate(database_);
        // A new form has no stored record to replace, so its record is appended.
        if (forms_)
            forms_.append(canvas_->dictionary());
    } else {
        // The stored record still carries the old name, so that must be read before setName
        // changes it.
        const QString old = canvas_->name();
        canvas_->setName(name);
        canvas_->setContentTable(table);
        replaceRecordNamed(old);
    }
    emit formsChanged();

    // The panel leaves upwards and the field list and the canvas fill the tab again.
    panelOpen_ = false;
    if (view_) {
        const int W = view_->width();
        const int H = view_->height();
        RNBlockAnimator::startBlock();
        RNBlockAnimator::setDuration(kPanelSeconds);
        RNViewAnimation::blockAnimator(atts_)->setGeometry(QRect(0, -kPanelHeight, W, kPanelHeight));
        RNViewAnimation::blockAnimator(splitView_)->setGeometry(QRect(0, 0, W, H));
        RNBlockAnimator::endBlock();
        drape_->hide();
    }
    // The table may have changed with the name.
    reloadFieldList();
    canvas_->update();
    // Cleared only on success: after a refusal the form is still new and the drape stays.
    firstTime_ = false;
    return true;
}

void DVSimpleFormDesign::reloadFieldList()
{
    // Without a database or a content table the list is emptied, so no fields of an earlier table
    // remain.
    const QString table = canvas_->contentTable();
    fieldList_->setNames(database_ && !table.isEmpty() ? database_->namesForTable(table) : QStringList());
}

// Returns true when a record of that name was found, even if it needed no replacing. Only the
// first match is written, and advanced forms are turned away before the search.
bool DVSimpleFormDesign::replaceRecordNamed(const QString& name)
{
    if (advanced_ || !forms_)
        return false;
    for (int i = 0; i < forms_.count(); ++i)
        if (forms_.dictAt(i).string(kName) == name) {
            const KTDict record = canvas_->dictionary();
            if (!forms_.dictAt(i).isSame(record))
                forms_.replace(i, record);
            return true;
        }
    return false;
}

// A new form is not in the list until closeAskForName appends it, so closing the tab before that
// stores nothing.
void DVSimpleFormDesign::cleanUp()
{
    if (replaceRecordNamed(canvas_->name()))
        emit formsChanged();
}
