#include "scripting/editor/KTScriptViewController.h"

#include <QScopedValueRollback>

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "core/util/DVUUID.h"
#include "platform/KTImage.h"
#include "platform/KTDesktopApplications.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTModalAlert.h"
#include "platform/KTTabViewItem.h"
#include "platform/KTTextLines.h"
#include "platform/KTToolbarItem.h"
#include "scripting/completion/KTCodeSenseController.h"
#include "scripting/console/KTConsoleCall.h"
#include "scripting/console/KTConsolePage.h"
#include "scripting/console/KTConsoleSession.h"
#include "scripting/console/KTGlobalScriptConsoleController.h"
#include "scripting/editor/KTScriptDrapeView.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/find/KTFileFindView.h"
#include "scripting/runner/KTScriptConsent.h"
#include "scripting/runner/KTScriptDocument.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/window/DVAttributesView.h"
#include "shell/window/DVStandardToolbarItems.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "toolkit/controls/DVImageViewButton.h"
#include "toolkit/controls/KTShownText.h"
#include "toolkit/controls/KTShownTextDelegate.h"
#include "toolkit/controls/KTRYZImagePopUpButton.h"
#include "toolkit/controls/DVWash.h"

#include <QAbstractAnimation>
#include <QStackedLayout>
#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPointer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kName = QStringLiteral("Name");
const QString kCode = QStringLiteral("Code String");
const QString kTabType = QStringLiteral("ScriptEditor");
const QString kGoAhead = QStringLiteral("Go Ahead");
const QString kDefaultApplication = QStringLiteral("Default Application");

KTDict scriptNamed(KTDocumentServices* document, const QString& name)
{
    if (!document || name.isEmpty())
        return KTDict();
    for (const KTDict& script : document->scripts().dicts())
        if (script.string(kName) == name)
            return script;
    return KTDict();
}

QPixmap image(const char* name)
{
    return KTImage::named(QString::fromLatin1(name));
}
}  // namespace

KTScriptViewController::KTScriptViewController(const QString& name, KTDocumentServices* document, QWidget* window)
    : document_(document), window_(window), name_(name)
{
    // The colours the editor's colouring starts from (a user's own values stay).
    SMLSyntaxColouring::registerEditorDefaults();
    buildLayout();
    syntaxColouring_ = new SMLSyntaxColouring(this, this);

    if (!name_.isEmpty()) {
        dict_ = scriptNamed(document_, name_);
        setText(dict_.string(kCode));
        drape_->hide();
        askForNameText_->setEnabled(false);
        askForNameOKButton_->setEnabled(false);
        askForNameCancelButton_->setEnabled(false);
    } else {
        // A new script: the drape covers the editor and starts the naming once it is in the
        // window.
        drape_->show();
        drape_->raise();
        askForNameText_->setEnabled(true);
        askForNameOKButton_->setEnabled(true);
        askForNameCancelButton_->setEnabled(true);
    }
    storedText_ = currentText();
}

KTScriptViewController::~KTScriptViewController()
{
    // Runs still going report to nobody; closing the tab stops the outside editor's watcher.
    for (const QPointer<KTJavascriptRunController>& runner : std::as_const(runners_))
        if (runner) {
            runner->setDelegate(nullptr);
            runner->setLogView(nullptr);
        }
    stopWatching();
    delete syntaxColouring_;
    syntaxColouring_ = nullptr;
    DVIdentifiedView::deleteUnplacedView(this, view_);
}

void KTScriptViewController::registerWithTabs()
{
    DVTabControllerFactory::registerMaker(QStringLiteral("KTScriptViewController"), [](const DVTabControllerRequest& r) -> QObject* {
        return new KTScriptViewController(r.name, KTDocumentServices::of(r.document), r.window);
    });
}

DVIdentifiedView* KTScriptViewController::view() { return view_; }

void KTScriptViewController::superviewDidChange(QObject*)
{
    if (name_.isEmpty() && !drape_->isHidden())
        drape_->viewDidMoveToWindow();
}

QPlainTextEdit* KTScriptViewController::firstTextView() const { return textView_; }

// ---- Layout ---------------------------------------------------------------------------------

void KTScriptViewController::buildLayout()
{
    view_ = new DVIdentifiedView;
    view_->setIdentifier(kTabType);
    view_->setController(this);
    view_->resize(900, 600);
    // The view is laid out by hand (layOut()): the naming bar slides in from above its top edge
    // and the panes slide out of their clips.

    // The naming bar, shown above the editor while the script is named or renamed.
    atts_ = new DVAttributesView(view_);
    atts_->setObjectName(QStringLiteral("namingBar"));
    auto* bar = new QHBoxLayout(atts_);
    bar->setContentsMargins(10, 6, 10, 6);
    bar->addWidget(new QLabel(QStringLiteral("Script Name:")));
    askForNameText_ = new QLineEdit;
    askForNameText_->setObjectName(QStringLiteral("scriptNameField"));
    askForNameText_->installEventFilter(this);  // Escape is the bar's Cancel
    bar->addWidget(askForNameText_, 1);
    askForNameScriptExists_ = new QLabel(QStringLiteral("A script of this name exists."));
    askForNameScriptExists_->hide();
    bar->addWidget(askForNameScriptExists_);
    askForNameCancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    askForNameOKButton_ = new QPushButton(QStringLiteral("OK"));
    askForNameOKButton_->setDefault(true);
    bar->addWidget(askForNameCancelButton_);
    bar->addWidget(askForNameOKButton_);
    connect(askForNameOKButton_, &QPushButton::clicked, this, &KTScriptViewController::askForNameOK);
    connect(askForNameCancelButton_, &QPushButton::clicked, this, &KTScriptViewController::askForNameCancel);
    connect(askForNameText_, &QLineEdit::returnPressed, this, &KTScriptViewController::askForNameOK);
    // A name typed and not yet confirmed is taken before the document saves or closes.
    KTEditsUnderWay::addReturnField(askForNameText_, [this] {
        const QString typed = askForNameText_->text();
        return closeAskForName() ? QString() : QStringLiteral("There is already a script named \u201C%1\u201D.").arg(typed);
    }, this, [this] { return attsIsOpen_; });
    atts_->hide();

    // The main split: the editor area above, the console pane below, in its clip.
    splitClip_ = new QWidget(view_);
    splitClip_->setObjectName(QStringLiteral("mainSplitClip"));
    splitClip_->installEventFilter(this);
    mainSplit_ = new QSplitter(Qt::Vertical, splitClip_);
    mainSplit_->setObjectName(QStringLiteral("mainSplit"));
    mainSplit_->setChildrenCollapsible(false);
    mainSplit_->setHandleWidth(1);

    // The editor area: the side split (the script text and the side panel host) over the strip.
    editorArea_ = new QWidget;
    editorArea_->setMinimumHeight(100);
    auto* editorLayout = new QVBoxLayout(editorArea_);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    sideClip_ = new QWidget;
    sideClip_->setObjectName(QStringLiteral("sideSplitClip"));
    sideClip_->installEventFilter(this);
    editorLayout->addWidget(sideClip_, 1);
    sideSplit_ = new QSplitter(Qt::Horizontal, sideClip_);
    sideSplit_->setObjectName(QStringLiteral("sideSplit"));
    sideSplit_->setChildrenCollapsible(false);
    sideSplit_->setHandleWidth(1);
    textView_ = new KTScriptEditorTextView;
    textView_->setObjectName(QStringLiteral("scriptTextView"));
    new KTCodeSenseController(textView_);  // completion; a child of the text view
    // Every edit of the text (typed, pasted, replaced by the find bar, inserted by a button,
    // undone) marks the document changed at once, so that Quit and Close ask before an edit is
    // lost. Colouring changes no text and leaves the flag alone; loading a text clears it.
    connect(textView_->document(), &QTextDocument::modificationChanged, this, [this](bool modified) {
        if (!modified || loadingText_)
            return;
        textView_->document()->setModified(false);
        // Marked once: the mark stays until the document is saved or reverted.
        KTDocumentBase* base = document_ ? document_->documentBase() : nullptr;
        if (document_ && !(base && base->isDocumentEdited()))
            document_->setChanged(true);
    });
    sideSplit_->addWidget(textView_);
    sideHost_ = new QWidget;
    sideHost_->setObjectName(QStringLiteral("sideHost"));
    // The panels lie on one another, each over the whole host, the current one on top: a
    // replaced panel stays below the new one a moment before it is taken out.
    auto* panels = new QStackedLayout(sideHost_);
    panels->setStackingMode(QStackedLayout::StackAll);
    panels->setContentsMargins(0, 0, 0, 0);
    sideSplit_->addWidget(sideHost_);
    sideSplit_->setStretchFactor(0, 1);
    sideSplit_->setStretchFactor(1, 0);
    // The side panel's divider is not dragged: the panel keeps its width.
    sideSplit_->handle(1)->setEnabled(false);

    // The text shares its place with the find bar, which opens above it and shortens it.
    auto* textHost = new QWidget;
    textHost->setObjectName(QStringLiteral("scriptTextHost"));
    sideSplit_->replaceWidget(0, textHost);
    sideSplit_->setStretchFactor(0, 1);
    textView_->setParent(textHost);
    textView_->show();
    fileFindView_ = new KTFileFindView(textHost);
    fileFindView_->setTextView(textView_, textView_);
    textView_->setFileFindView(fileFindView_);

    // The strip below the script text: it stays when the console hides, so that its button
    // brings the console back and the panel buttons work meanwhile.
    strip_ = new QWidget;
    strip_->setObjectName(QStringLiteral("consoleStrip"));
    strip_->setFixedHeight(stripHeight);
    strip_->setAutoFillBackground(true);
    strip_->installEventFilter(this);
    auto* stripLayout = new QHBoxLayout(strip_);
    stripLayout->setContentsMargins(4, 0, 6, 0);
    stripLayout->setSpacing(2);
    consoleButton_ = new QToolButton;
    consoleButton_->setObjectName(QStringLiteral("consoleButton"));
    consoleButton_->setAutoRaise(true);
    consoleButton_->setFixedSize(stripHeight, stripHeight);
    consoleButton_->setCursor(Qt::ArrowCursor);
    connect(consoleButton_, &QToolButton::clicked, this, &KTScriptViewController::consoleButton);
    stripLayout->addWidget(consoleButton_);
    auto* clear = new QToolButton;
    clear->setObjectName(QStringLiteral("clearConsoleButton"));
    clear->setAutoRaise(true);
    clear->setFixedSize(stripHeight, stripHeight);
    clear->setIcon(QIcon(image("Script_Sweep")));
    clear->setToolTip(QStringLiteral("Clear the console"));
    clear->setCursor(Qt::ArrowCursor);
    connect(clear, &QToolButton::clicked, this, &KTScriptViewController::clearConsoleButton);
    stripLayout->addWidget(clear);
    stripLayout->addStretch(1);
    for (auto [title, slot] : {std::pair{"Errors", &KTScriptViewController::errorsButton},
                               std::pair{"Snippets", &KTScriptViewController::snippetsButton},
                               std::pair{"Find", &KTScriptViewController::findButton}}) {
        auto* b = new QToolButton;
        b->setAutoRaise(true);
        b->setText(QString::fromLatin1(title));
        b->setObjectName(QString::fromLatin1(title).toLower() + QStringLiteral("Button"));
        b->setFixedHeight(stripHeight);
        b->setCursor(Qt::ArrowCursor);
        connect(b, &QToolButton::clicked, this, slot);
        stripLayout->addWidget(b);
    }
    editorLayout->addWidget(strip_);
    mainSplit_->addWidget(editorArea_);

    // The console pane: the output of the editor's runs.
    consolePane_ = new QWidget;
    consolePane_->setObjectName(QStringLiteral("consolePane"));
    consolePane_->setMinimumHeight(100);
    auto* paneLayout = new QVBoxLayout(consolePane_);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    consoleView_ = new KTConsolePage;
    consoleView_->setObjectName(QStringLiteral("consolePage"));
    paneLayout->addWidget(consoleView_, 1);
    mainSplit_->addWidget(consolePane_);
    mainSplit_->setStretchFactor(0, 1);
    mainSplit_->setStretchFactor(1, 0);
    // The divider is dragged from the strip (dragConsoleDivider), not on its one-point line.
    mainSplit_->handle(1)->setEnabled(false);
    mainSplit_->setGeometry(0, 0, view_->width(), view_->height());
    mainSplit_->setSizes({600 - consoleHeight_, consoleHeight_});
    setConsoleImage();

    // The side panels: errors (the errors table) and snippets.
    errorsView_ = new QWidget;
    errorsView_->setObjectName(QStringLiteral("errorsView"));
    auto* errorsLayout = new QVBoxLayout(errorsView_);
    errorsLayout->setContentsMargins(0, 0, 0, 0);
    errorsTable_ = new QListWidget;
    errorsTable_->setObjectName(QStringLiteral("errorsTable"));
    // A script's error message may be megabytes long: a row draws and measures what shows of it.
    errorsTable_->setItemDelegate(new KTShownTextDelegate(errorsTable_));
    errorsLayout->addWidget(errorsTable_);
    snippetsView_ = new QWidget;
    snippetsView_->setObjectName(QStringLiteral("snippetsView"));
    auto* snippetsLayout = new QVBoxLayout(snippetsView_);
    auto* add = new QPushButton(QStringLiteral("Insert a Function"));
    connect(add, &QPushButton::clicked, this, &KTScriptViewController::addButton);
    snippetsLayout->addWidget(add);
    snippetsLayout->addStretch(1);
    // The find panel: a field and the lines that hold its text.
    findView_ = new QWidget;
    findView_->setObjectName(QStringLiteral("findView"));
    auto* findLayout = new QVBoxLayout(findView_);
    findLayout->setContentsMargins(4, 4, 4, 4);
    findField_ = new QLineEdit;
    findField_->setObjectName(QStringLiteral("findPanelField"));
    findField_->setPlaceholderText(QStringLiteral("Find in Script"));
    findField_->setClearButtonEnabled(true);
    findLayout->addWidget(findField_);
    findCount_ = new QLabel;
    findCount_->setObjectName(QStringLiteral("findPanelCount"));
    findLayout->addWidget(findCount_);
    findResults_ = new QListWidget;
    findResults_->setObjectName(QStringLiteral("findPanelResults"));
    findResults_->setUniformItemSizes(true);
    findLayout->addWidget(findResults_, 1);
    findTimer_ = new QTimer(this);
    findTimer_->setSingleShot(true);
    findTimer_->setInterval(250);
    connect(findTimer_, &QTimer::timeout, this, &KTScriptViewController::updateFindResults);
    connect(findField_, &QLineEdit::textChanged, this, &KTScriptViewController::updateFindResults);
    connect(findField_, &QLineEdit::returnPressed, this, [this] {
        if (findResults_->count() > 0)
            showFindResult(findResults_->currentItem() ? findResults_->currentItem() : findResults_->item(0));
    });
    connect(findResults_, &QListWidget::itemActivated, this, &KTScriptViewController::showFindResult);
    connect(findResults_, &QListWidget::itemClicked, this, &KTScriptViewController::showFindResult);
    // Results follow the text while the panel shows (coalesced: the text may be long).
    connect(textView_, &QPlainTextEdit::textChanged, this, [this] {
        if (currentView_ == findView_ && sidebarOut_ && !findField_->text().isEmpty())
            findTimer_->start();
    });
    errorsView_->hide();
    snippetsView_->hide();
    findView_->hide();
    setSideView(errorsView_);
    // The side panel host is hidden at opening.
    sideHost_->hide();
    sidebarOut_ = false;

    // The drape over everything below the naming bar while a new script waits for its name.
    drape_ = new KTScriptDrapeView(view_);
    drape_->setController(this);
    drape_->hide();
    view_->installEventFilter(this);

    textView_->setFont(QFont(QStringLiteral("Monaco"), 11));
    layOut();
}

int KTScriptViewController::namingBarHeight() const { return atts_->sizeHint().height(); }

void KTScriptViewController::layOut()
{
    if (!view_)
        return;
    const int w = view_->width();
    const int h = view_->height();
    const int bar = namingBarHeight();
    const int top = attsIsOpen_ ? bar : 0;
    atts_->setGeometry(0, attsIsOpen_ ? 0 : -bar, w, bar);
    splitClip_->setGeometry(0, top, w, std::max(0, h - top));
    drape_->setGeometry(0, top, w, std::max(0, h - top));
    if (!consoleSliding_)
        mainSplit_->setGeometry(splitClip_->rect());
    if (!sideSliding_)
        sideSplit_->setGeometry(sideClip_->rect());
    if (wash_)
        wash_->setGeometry(sideClip_->geometry());
}

void KTScriptViewController::afterBlock(std::function<void()> step)
{
    // With "Animations" off the block applied its end state at once and started nothing (the
    // animation the class remembers is then another's).
    QAbstractAnimation* running = RNAnimator::animationsEnabled() && RNBlockAnimator::isAnimating()
                                      ? RNBlockAnimator::currentAnimation()
                                      : nullptr;
    if (!running) {
        step();
        return;
    }
    // When the block has played (or was stopped), its end state is in place.
    auto done = std::make_shared<bool>(false);
    connect(running, &QAbstractAnimation::stateChanged, this, [done, step](QAbstractAnimation::State state) {
        if (state != QAbstractAnimation::Stopped || *done)
            return;
        *done = true;
        step();
    });
}

void KTScriptViewController::setConsoleImage()
{
    const char* name = consoleOut_ ? "SB2_ConsoleClose" : "SB2_ConsoleOpen";
    consoleButton_->setIcon(QIcon(image(name)));
    consoleButton_->setProperty("imageName", QString::fromLatin1(name));
    consoleButton_->setToolTip(consoleOut_ ? QStringLiteral("Hide the console") : QStringLiteral("Show the console"));
    strip_->setCursor(consoleOut_ ? Qt::SplitVCursor : Qt::ArrowCursor);
}

bool KTScriptViewController::dragConsoleDivider(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Right of the strip's first points, while the console shows and nothing slides.
        if (mouse->button() != Qt::LeftButton || mouse->position().x() < stripDragStart || !consoleOut_
            || RNBlockAnimator::isAnimating())
            return false;
        draggingDivider_ = true;
        dragStartY_ = qRound(mouse->globalPosition().y());
        dragStartHeight_ = consolePane_->height();
        return true;
    case QEvent::MouseMove: {
        if (!draggingDivider_)
            return false;
        // The divider stays 100 points from the split view's top and bottom.
        const int total = mainSplit_->height() - mainSplit_->handleWidth();
        const int wanted = dragStartHeight_ - (qRound(mouse->globalPosition().y()) - dragStartY_);
        const int editor = std::clamp(total - wanted, 100, std::max(100, total - 100));
        mainSplit_->setSizes({editor, total - editor});
        consoleHeight_ = consolePane_->height();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!draggingDivider_)
            return false;
        draggingDivider_ = false;
        return true;
    default:
        return false;
    }
}

bool KTScriptViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the name field, watched as well, still sends events while the view that
    // holds it is being destroyed, and such a view is no view to compare.
    if (event->type() == QEvent::Resize && watched == view_)
        layOut();
    if (event->type() == QEvent::Resize && watched == splitClip_ && !consoleSliding_)
        mainSplit_->setGeometry(splitClip_->rect());
    if (event->type() == QEvent::Resize && watched == sideClip_) {
        if (!sideSliding_)
            sideSplit_->setGeometry(sideClip_->rect());
        if (wash_)
            wash_->setGeometry(sideClip_->geometry());
    }
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
         || event->type() == QEvent::MouseButtonRelease)
        && watched == strip_ && dragConsoleDivider(event))
        return true;
    if (event->type() == QEvent::KeyPress && watched == askForNameText_
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && attsIsOpen_) {
        askForNameCancel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

namespace {
int& chunkChars()
{
    static int chars = 256 * 1024;
    return chars;
}
}  // namespace

int KTScriptViewController::loadChunkChars() { return chunkChars(); }
void KTScriptViewController::setLoadChunkChars(int chars) { chunkChars() = qMax(1, chars); }

QString KTScriptViewController::currentText() const
{
    if (shownCut_)
        return wholeText_;
    if (loading_)
        return pendingText_;
    // A long paste still going in is all in first.
    textView_->finishPasting();
    return textView_->toPlainText();
}

// The end of the next piece of pendingText_ from `from`: about a chunk on, after a line break
// where there is one near (a piece never splits a surrogate pair).
static qsizetype pieceEnd(const QString& text, qsizetype from, qsizetype chunk)
{
    qsizetype end = qMin(text.size(), from + chunk);
    if (end >= text.size())
        return text.size();
    const qsizetype lineEnd = text.lastIndexOf(QLatin1Char('\n'), end - 1);
    if (lineEnd > from + chunk / 2)
        return lineEnd + 1;
    if (text.at(end - 1).isHighSurrogate())
        ++end;
    return end;
}

void KTScriptViewController::setText(const QString& given)
{
    const bool wasLoading = loading_;
    loading_ = false;
    pendingText_.clear();
    // A text the view does not lay out is shown with its long lines cut, kept whole beside it.
    const bool wasCut = shownCut_;
    shownCut_ = !KTTextLines::fits(given);
    wholeText_ = shownCut_ ? given : QString();
    textView_->setCutOf(wholeText_);
    if (shownCut_ && !wasCut)
        QMetaObject::invokeMethod(this, &KTScriptViewController::tellShownCut, Qt::QueuedConnection);
    const QString text = shownCut_ ? KTTextLines::shownText(given) : given;
    // Loading a text is no edit of the person's: it leaves the document's change mark alone.
    const QScopedValueRollback<bool> notAnEdit(loadingText_, true);
    if (text.size() <= loadChunkChars()) {
        textView_->setPlainText(text);
        textView_->document()->setModified(false);
        if (wasLoading)
            endLoading();
        updateReadOnly();
        if (syntaxColouring_)
            syntaxColouring_->pageRecolour();
        return;
    }
    // A long text goes in piece by piece, one piece per pass of the event loop, so the window
    // draws and answers meanwhile. Until the last piece is in, the text cannot be edited and its
    // loading is no undo step; the whole text is pendingText_.
    loading_ = true;
    loadPasses_ = 1;
    pendingText_ = text;
    textView_->setReadOnly(true);
    textView_->document()->setUndoRedoEnabled(false);
    loadedUpTo_ = pieceEnd(text, 0, loadChunkChars());
    textView_->setPlainText(text.left(loadedUpTo_));
    textView_->document()->setModified(false);
    if (syntaxColouring_)
        syntaxColouring_->pageRecolour();
    // One chain of pieces at a time: a text given while another loads goes on with its chain.
    if (!wasLoading)
        QMetaObject::invokeMethod(this, &KTScriptViewController::loadNextPiece, Qt::QueuedConnection);
}

void KTScriptViewController::loadNextPiece()
{
    if (!loading_)
        return;
    const qsizetype end = pieceEnd(pendingText_, loadedUpTo_, loadChunkChars());
    {
        const QScopedValueRollback<bool> notAnEdit(loadingText_, true);
        QTextCursor cursor(textView_->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringView(pendingText_).mid(loadedUpTo_, end - loadedUpTo_).toString());
        textView_->document()->setModified(false);
    }
    loadedUpTo_ = end;
    ++loadPasses_;
    if (loadedUpTo_ < pendingText_.size()) {
        QMetaObject::invokeMethod(this, &KTScriptViewController::loadNextPiece, Qt::QueuedConnection);
        return;
    }
    loading_ = false;
    pendingText_.clear();
    endLoading();
}

void KTScriptViewController::endLoading()
{
    textView_->document()->setUndoRedoEnabled(true);
    updateReadOnly();
    emit textLoaded();
}

void KTScriptViewController::updateReadOnly()
{
    textView_->setReadOnly(loading_ || editingExternally_ || shownCut_);
}

void KTScriptViewController::tellShownCut()
{
    if (!shownCut_)
        return;
    QWidget* parent = window_ ? window_->window() : view_.data();
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(),
                                  QStringLiteral("The script \u201c%1\u201d is shown read-only.").arg(KTShownText::start(name_, 100)),
                                  QMessageBox::Ok,
                                  parent);
    alert->setObjectName(QStringLiteral("ScriptShownCutAlert"));
    alert->setInformativeText(
        QStringLiteral("It has lines longer than the editor can lay out; they are shown cut after %1 characters. Its "
                       "text stays whole: it runs and is saved as it is, and Edit Externally edits all of it.")
            .arg(QLocale().toString(KTTextLines::shownLineChars)));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    KTModalAlert::styleAlert(alert);
    alert->open();
}

void KTScriptViewController::finishLoading()
{
    while (loading_)
        loadNextPiece();
}

void KTScriptViewController::relabelTab(const QString& label)
{
    if (!document_ || !document_->tabManager() || label.isEmpty())
        return;
    if (TBTabItemIdentifier* item = document_->tabManager()->itemWithView(view_)) {
        if (item->item())
            item->item()->setLabel(label);
        item->refreshTabBar();
    }
}

// ---- Naming -----------------------------------------------------------------------------------

bool KTScriptViewController::nameIsAcceptable(const QString& name, const KTList& scripts, const KTDict& self)
{
    if (name.isEmpty())
        return false;
    if (!self.isNull() && self.string(kName) == name)
        return true;
    for (const KTDict& script : scripts.dicts())
        if (script.string(kName) == name)
            return false;
    return true;
}

void KTScriptViewController::beginAskForName(bool firstTime)
{
    if (attsIsOpen_ && firstTime_ == firstTime)
        return;
    firstTime_ = firstTime;
    attsIsOpen_ = true;
    updateFindOpenable();
    askForNameText_->setText(firstTime ? QString() : name_);
    askForNameText_->setEnabled(true);
    askForNameOKButton_->setEnabled(true);
    askForNameCancelButton_->setEnabled(true);
    askForNameScriptExists_->hide();
    // The drape covers what lies below the bar for a new script; a rename shows none.
    drape_->setVisible(firstTime);
    if (firstTime)
        drape_->raise();
    slideNamingBar(true);
    askForNameText_->setFocus();
    validateToolbarItems();
}

void KTScriptViewController::slideNamingBar(bool open)
{
    const int bar = namingBarHeight();
    const int w = view_->width();
    const int h = view_->height();
    if (open) {
        // In from above the view's top edge.
        if (atts_->isHidden())
            atts_->setGeometry(0, -bar, w, bar);
        atts_->show();
        atts_->raise();
    }
    // Naming is never refused for a block of elsewhere that still plays: the bar is then placed
    // at once.
    if (RNBlockAnimator::isAnimating() || !view_->isVisible()) {
        atts_->setVisible(open);
        layOut();
        return;
    }
    const int top = open ? bar : 0;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(paneSeconds);
    RNViewAnimation::blockAnimator(atts_)->setGeometry(QRect(0, open ? 0 : -bar, w, bar));
    RNViewAnimation::blockAnimator(splitClip_)->setGeometry(QRect(0, top, w, std::max(0, h - top)));
    RNBlockAnimator::endBlock();
    afterBlock([this] {
        // The state may have turned again meanwhile: the bar follows the state.
        atts_->setVisible(attsIsOpen_);
        layOut();
    });
}

void KTScriptViewController::askForNameOK() { closeAskForName(); }

void KTScriptViewController::askForNameCancel()
{
    if (!attsIsOpen_)
        return;
    if (firstTime_ && name_.isEmpty()) {
        // A new script that is not named: nothing was stored and nothing is.
        cancelling_ = true;
        closeNamingBar();
        if (document_ && document_->tabManager())
            if (TBTabItemIdentifier* item = document_->tabManager()->itemWithView(view_)) {
                item->close();
                return;
            }
        cancelling_ = false;
        return;
    }
    closeNamingBar();
}

void KTScriptViewController::closeNamingBar()
{
    askForNameText_->setEnabled(false);
    askForNameOKButton_->setEnabled(false);
    askForNameCancelButton_->setEnabled(false);
    drape_->hide();
    attsIsOpen_ = false;
    slideNamingBar(false);
    updateFindOpenable();
    firstTime_ = false;
    textView_->setFocus();
    validateToolbarItems();
}

bool KTScriptViewController::closeAskForName()
{
    const QString typed = askForNameText_->text();
    const KTList scripts = document_ ? document_->scripts() : KTList();
    if (!nameIsAcceptable(typed, scripts, firstTime_ ? KTDict() : dict_)) {
        askForNameScriptExists_->setVisible(!typed.isEmpty());
        atts_->flash();
        QApplication::beep();
        return false;
    }
    if (firstTime_) {
        name_ = typed;
        dict_ = KTDict::make();
        dict_.set(kName, typed);
        dict_.set(kCode, currentText());
        dict_.set(QStringLiteral("Meta: Creator"), KTDatabase::currentUserFullName());
        const QDateTime now = QDateTime::currentDateTime();
        dict_.set(QStringLiteral("Meta: Date Created"), now);
        dict_.set(QStringLiteral("Meta: Date Modified"), now);
        storedText_ = currentText();
        if (document_) {
            // The document adds it, when the login may create scripts.
            if (!document_->addObject(QStringLiteral("Scripts"), dict_)) {
                dict_ = KTDict();
                name_.clear();
                atts_->flash();
                return false;
            }
        }
        commonNamingUpkeep();
    } else {
        const QString oldName = name_;
        if (document_ && !dict_.isNull() && oldName != typed) {
            // The document renames: the right, the form controls that act on the script, the
            // permission switches kept under its name, the other tabs.
            if (!document_->renameObject(QStringLiteral("Scripts"), dict_, typed, this)) {
                atts_->flash();
                QApplication::beep();
                return false;
            }
        } else if (!dict_.isNull()) {
            dict_.set(kName, typed);
        }
        // The name as the document keeps it (it takes the spaces off the ends).
        name_ = dict_.isNull() ? typed : dict_.string(kName);
        commonNamingUpkeep();
    }
    closeNamingBar();
    return true;
}

void KTScriptViewController::commonNamingUpkeep()
{
    if (document_) {
        if (KTNewSourceList* list = document_->sourceList()) {
            list->reloadData();
            list->setRootWithPattern(QStringLiteral("script*"), true);
        }
        document_->setChanged(true);
    }
    relabelTab(name_);
}

void KTScriptViewController::renameMe()
{
    if (attsIsOpen_) {
        closeAskForName();
        return;
    }
    if (!name_.isEmpty())
        beginAskForName(false);
}

void KTScriptViewController::deleteMe()
{
    if (!document_ || name_.isEmpty())
        return;
    cancelling_ = true;
    cancelExternalEditDontAsk();
    if (document_->removeScriptNamed(name_)) {
        if (document_->tabManager())
            if (TBTabItemIdentifier* item = document_->tabManager()->itemWithView(view_))
                item->close();
        return;
    }
    cancelling_ = false;
    KTModalAlert::runModal(QString(), QStringLiteral("Script not deleted"), QStringLiteral("The script was not deleted."),
                           {QStringLiteral("OK")}, view_);
}

// ---- Tab messages -------------------------------------------------------------------------------

void KTScriptViewController::cleanUp()
{
    if (cancelling_)
        return;
    // A Replace All still going in pieces ends first: what is stored is its whole result.
    if (KTFileFindView* find = fileFindView())
        find->finishReplacing();
    const QString text = currentText();
    if (name_.isEmpty()) {
        // A new script left without a name and without text (its naming bar opened by
        // accident, then left) makes nothing.
        if (!document_ || text.isEmpty())
            return;
        // A script left unnamed is kept under the first free "untitled N".
        QString untitled;
        for (int n = 1; n < 999999 && untitled.isEmpty(); ++n) {
            const QString candidate = QStringLiteral("untitled %1").arg(n);
            if (scriptNamed(document_, candidate).isNull())
                untitled = candidate;
        }
        if (untitled.isEmpty())
            return;
        KTDict record = KTDict::make();
        record.set(kName, untitled);
        if (!document_->addObject(QStringLiteral("Scripts"), record))
            return;  // the login may not create scripts: the document said so
        dict_ = record;
        name_ = untitled;
        mustStore_ = true;
        drape_->hide();
        if (attsIsOpen_)
            closeNamingBar();
        if (KTNewSourceList* list = document_->sourceList())
            list->reloadData();
        relabelTab(name_);
        validateToolbarItems();
    }
    // An editor only looked at leaves the record and the document's saved state alone.
    if (text == storedText_ && !mustStore_)
        return;
    mustStore_ = false;
    KTDict record = scriptNamed(document_, name_);
    if (!record.isNull())
        record.set(kCode, text);
    storedText_ = text;
    if (document_)
        document_->setChanged(true);
}

void KTScriptViewController::storeWork()
{
    if (!name_.isEmpty())
        cleanUp();
}

void KTScriptViewController::refresh()
{
    if (cancelling_ || name_.isEmpty())
        return;
    // A Replace All still going in pieces ends first: the text compared is its whole result.
    if (KTFileFindView* find = fileFindView())
        find->finishReplacing();
    const KTDict record = scriptNamed(document_, name_);
    if (!record.isNull())
        dict_ = record;
    const QString text = record.string(kCode);
    // The same text stays as it is, with its caret and undo steps.
    if (text != currentText() && !editingExternally_)
        setText(text);
    storedText_ = text;
}

void KTScriptViewController::itemDidRename(const QString& kind, const QString& oldName, const QString& newName)
{
    if (kind != QLatin1String("Scripts") || oldName != name_ || name_.isEmpty())
        return;
    name_ = newName;
    askForNameText_->setText(newName);
    relabelTab(newName);
}

// ---- Running --------------------------------------------------------------------------------------

bool KTScriptViewController::mayRun()
{
    if (runAllowed_)
        return true;
    KTScriptDocumentRef document = KTScriptDocuments::of(document_);
    if (!document)
        return false;
    // A document whose scripts the user has not allowed asks first; the answer is kept as the
    // form scripts' answer is, and this editor runs on without asking again.
    const std::optional<bool> kept = KTScriptConsent::answer(*document);
    if (kept && *kept) {
        runAllowed_ = true;
        return true;
    }
    runAllowed_ = KTJavascriptRunController::askToAllow(document.get());
    return runAllowed_;
}

void KTScriptViewController::runButton()
{
    if (name_.isEmpty())
        return;
    if (isRunning_) {
        // While a run goes, the button stops it.
        for (const QPointer<KTJavascriptRunController>& runner : std::as_const(runners_))
            if (runner)
                runner->stop();
        return;
    }
    if (!mayRun())
        return;
    if (fileFindView_)
        fileFindView_->finishReplacing();
    errors_.clear();
    errorsTable_->clear();
    KTJavascriptRunController* runner =
        KTJavascriptRunController::initWithScript(currentText(), name_, KTScriptDocuments::of(document_));
    addSessionToConsole();
    runner->setLogView(this);
    runner->setDelegate(this);
    runners_.removeIf([](const QPointer<KTJavascriptRunController>& r) { return !r; });
    runners_.append(runner);
    isRunning_ = true;
    validateToolbarItems();
    runner->run();
}

void KTScriptViewController::scriptFinished(bool loaded)
{
    isRunning_ = false;
    validateToolbarItems();
    // Only a run that failed without a word gets the alert: an error, a line of output or the
    // stop ("The script was stopped.") shows in the console pane instead.
    if (!loaded && errors_.isEmpty() && currentSession_ && currentSession_->messages().isEmpty()) {
        auto* box = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Script Failed"), QMessageBox::Ok, view_);
        box->setInformativeText(QStringLiteral("There was an error while running the script."));
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        KTModalAlert::styleAlert(box);
        box->open();
    }
}

void KTScriptViewController::scriptError(const QVariantMap& error)
{
    errors_.append(error);
    const QString line = QString::number(error.value(QStringLiteral("lineNumber")).toLongLong());
    const QString message = error.value(QStringLiteral("message")).toString();
    errorsTable_->addItem(QStringLiteral("#%1: %2").arg(line, message));
    addErrorToConsole(message, line);
}

QStringList KTScriptViewController::errorRows() const
{
    QStringList rows;
    for (int i = 0; i < errorsTable_->count(); ++i)
        rows << errorsTable_->item(i)->text();
    return rows;
}

QString KTScriptViewController::addSessionToConsole()
{
    auto session = std::make_shared<KTConsoleSession>();
    if (KTDocumentBase* base = document_ ? document_->documentBase() : nullptr)
        session->setDocumentPath(KTConsoleSession::documentKey(base->filePath(), base->displayName()));
    session->setScriptName(name_);
    session->setUid(DVUUID::generateFast().trimmed());
    session->setLocation(QStringLiteral("Editor"));
    currentSession_ = session;
    consoleView_->perform(KTConsoleRendering::sessionCall(*session));
    KTGlobalScriptConsoleController::sharedController()->addSessionToConsole(session);
    return session->uid();
}

void KTScriptViewController::handOver(int kind, const QString& text, const QString& line)
{
    if (!currentSession_)
        addSessionToConsole();
    KTConsoleMessage m;
    m.setMessage(text);
    m.setMessageType(KTConsoleMessageType(kind));
    m.setLine(line);
    // The application's console keeps the line; the pane draws the same call.
    KTGlobalScriptConsoleController::sharedController()->addMessage(m, currentSession_);
    consoleView_->perform(KTConsoleRendering::messageCall(m, currentSession_.get()));
}

void KTScriptViewController::logToConsole(const QString& text) { handOver(int(KTConsoleMessageType::Normal), text); }
void KTScriptViewController::printToConsole(const QString& text) { handOver(int(KTConsoleMessageType::Addition), text); }
void KTScriptViewController::printErrorToConsole(const QString& text)
{
    handOver(int(KTConsoleMessageType::ScriptError), text);
}
void KTScriptViewController::addErrorToConsole(const QString& message, const QString& line)
{
    handOver(int(KTConsoleMessageType::ParseError), message, line);
}

void KTScriptViewController::clearCurrentConsole()
{
    currentSession_.reset();
    consoleView_->clearCurrentSession();
}

void KTScriptViewController::clearAllConsole()
{
    currentSession_.reset();
    consoleView_->clearAllSessions();
}

void KTScriptViewController::clearConsoleButton() { clearAllConsole(); }

QStringList KTScriptViewController::getLogStatements()
{
    if (!currentSession_)
        return {};
    QStringList texts;
    for (const QString& html : consoleView_->getLogStatements(currentSession_->uid()))
        texts << KTConsoleRendering::stringFromHTML(html);
    return texts;
}

// ---- Panes --------------------------------------------------------------------------------------

void KTScriptViewController::toggleConsole()
{
    // One change of the layout at a time.
    if (RNBlockAnimator::isAnimating())
        return;
    draggingDivider_ = false;
    const QRect clip = splitClip_->rect();
    const int divider = mainSplit_->handleWidth();
    if (consoleOut_)
        consoleHeight_ = consolePane_->height();
    // The console comes back with its height, as far as the editor keeps its 100 points.
    const int height = std::clamp(consoleHeight_, 100, std::max(100, clip.height() - divider - 100));
    const QRect grown(0, 0, clip.width(), clip.height() + height + divider);
    consoleSliding_ = true;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(paneSeconds);
    if (consoleOut_) {
        // The split view keeps its top edge and grows downwards, carrying the pane out of sight.
        RNViewAnimation::blockAnimator(mainSplit_)->setGeometry(grown);
    } else {
        // The pane comes back from below: the split view starts grown, with the pane out of
        // sight at its former height, and shrinks back to the clip.
        consolePane_->show();
        mainSplit_->setGeometry(grown);
        mainSplit_->setSizes({clip.height(), height});
        RNViewAnimation::blockAnimator(mainSplit_)->setGeometry(clip);
    }
    RNBlockAnimator::endBlock();
    consoleOut_ = !consoleOut_;
    afterBlock([this] {
        consoleSliding_ = false;
        // Out of sight, the pane is hidden as well (its text takes no focus), and the split view
        // fits its clip again.
        if (!consoleOut_)
            consolePane_->hide();
        mainSplit_->setGeometry(splitClip_->rect());
        setConsoleImage();
    });
}

void KTScriptViewController::toggleSidebar()
{
    const QRect clip = sideClip_->rect();
    const int divider = sideSplit_->handleWidth();
    if (sidebarOut_)
        sideWidth_ = sideHost_->width();
    const int width = std::clamp(sideWidth_, 100, std::max(100, clip.width() - divider - 100));
    const QRect widened(0, 0, clip.width() + width + divider, clip.height());
    sideSliding_ = true;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(paneSeconds);
    if (sidebarOut_) {
        // The split view grows wider, carrying the host out of sight to the right.
        RNViewAnimation::blockAnimator(sideSplit_)->setGeometry(widened);
    } else {
        sideHost_->show();
        sideSplit_->setGeometry(widened);
        sideSplit_->setSizes({clip.width(), width});
        RNViewAnimation::blockAnimator(sideSplit_)->setGeometry(clip);
    }
    RNBlockAnimator::endBlock();
    sidebarOut_ = !sidebarOut_;
    afterBlock([this] {
        sideSliding_ = false;
        if (!sidebarOut_)
            sideHost_->hide();
        sideSplit_->setGeometry(sideClip_->rect());
    });
}

void KTScriptViewController::errorsButton()
{
    if (RNBlockAnimator::isAnimating())
        return;
    if (!sidebarOut_ || currentView_ == errorsView_)
        toggleSidebar();
    setSideView(errorsView_);
}

void KTScriptViewController::snippetsButton()
{
    if (RNBlockAnimator::isAnimating())
        return;
    if (!sidebarOut_ || currentView_ == snippetsView_)
        toggleSidebar();
    setSideView(snippetsView_);
}

void KTScriptViewController::findButton()
{
    if (RNBlockAnimator::isAnimating())
        return;
    if (!sidebarOut_ || currentView_ == findView_)
        toggleSidebar();
    setSideView(findView_);
    if (sidebarOut_) {
        updateFindResults();
        findField_->setFocus();
        findField_->selectAll();
    }
}

void KTScriptViewController::updateFindResults()
{
    findTimer_->stop();
    findResults_->clear();
    const QString needle = findField_->text();
    if (needle.isEmpty()) {
        findCount_->clear();
        return;
    }
    int found = 0;
    bool more = false;
    for (QTextBlock block = textView_->document()->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        const qsizetype at = line.indexOf(needle, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        if (found == maxFindResults) {
            more = true;
            break;
        }
        ++found;
        QString shown = line.trimmed();
        if (shown.size() > 120)
            shown = shown.left(120) + QChar(0x2026);
        auto* item = new QListWidgetItem(QStringLiteral("%1: %2").arg(block.blockNumber() + 1).arg(shown), findResults_);
        item->setData(Qt::UserRole, block.position() + int(at));
        item->setData(Qt::UserRole + 1, int(needle.size()));
    }
    if (found == 0)
        findCount_->setText(QStringLiteral("Not found"));
    else if (more)
        findCount_->setText(QStringLiteral("The first %1 lines").arg(found));
    else
        findCount_->setText(found == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(found));
}

void KTScriptViewController::showFindResult(QListWidgetItem* item)
{
    if (!item)
        return;
    const int position = item->data(Qt::UserRole).toInt();
    const int length = item->data(Qt::UserRole + 1).toInt();
    QTextDocument* text = textView_->document();
    QTextCursor cursor(text);
    // The text may have changed since the list was made: a match no longer there is looked
    // for again (from the event loop: the item is the list's, which may be telling of it now).
    bool there = position + length < text->characterCount();
    if (there) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        there = cursor.selectedText().compare(findField_->text(), Qt::CaseInsensitive) == 0;
    }
    if (!there) {
        findTimer_->stop();
        QMetaObject::invokeMethod(this, &KTScriptViewController::updateFindResults, Qt::QueuedConnection);
        return;
    }
    textView_->setTextCursor(cursor);
    textView_->centerCursor();
}

void KTScriptViewController::setSideView(QWidget* panel, bool animate)
{
    if (!panel)
        return;
    auto* panels = static_cast<QStackedLayout*>(sideHost_->layout());
    QPointer<QWidget> previous = currentView_;
    currentView_ = panel;
    if (panels->indexOf(panel) < 0)
        panels->addWidget(panel);
    // Opaque, so that the panel it replaces does not show through it while both are there.
    panel->setAutoFillBackground(true);
    panel->show();
    panels->setCurrentWidget(panel);
    if (!previous || previous == panel)
        return;
    // The replaced panel leaves the host at once, or, animated, after the animator's duration
    // and a twentieth of a second (0.1 s with "Animations" off) - unless it is the current panel
    // again by then.
    auto takeOut = [this, previous] {
        if (!previous || previous == currentView_)
            return;
        sideHost_->layout()->removeWidget(previous);
        previous->hide();
    };
    if (animate)
        RNAnimationClock::schedule(RNBlockAnimator::duration() + replacedPanelDelay, this, takeOut);
    else
        takeOut();
}

void KTScriptViewController::addButton()
{
    if (textView_->isReadOnly())
        return;
    QTextCursor cursor = textView_->textCursor();
    const int start = cursor.selectionStart();
    cursor.insertText(QStringLiteral("function () {\n\t\n}\n"));
    cursor.setPosition(start + 15);
    textView_->setTextCursor(cursor);
    textView_->setFocus();
}

// ---- External editing -----------------------------------------------------------------------------

QString KTScriptViewController::sanitisedFileName(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control || c == QChar(0))
            out += QLatin1Char('_');
        else
            out += c;
    }
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    out = out.trimmed();
    // Cut between two characters as shown: at most 100 of them, and the name with ".js" within
    // the file systems' bytes.
    constexpr qsizetype kMaxChars = 100;
    const qsizetype maxBytes = maxFileNameBytes - qsizetype(sizeof(".js") - 1);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, out);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype count = 0; count < kMaxChars;) {
        const qsizetype next = characters.toNextBoundary();
        if (next < 0)
            break;
        bytes += out.mid(kept, next - kept).toUtf8().size();
        if (bytes > maxBytes)
            break;
        kept = next;
        ++count;
    }
    out = out.left(kept).trimmed();
    return out.isEmpty() ? QStringLiteral("script") : out;
}

QStringList KTScriptViewController::splitCommandWords(const QString& command)
{
    QStringList words;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (c == QLatin1Char('\'')) {
            // Single quotes keep everything up to the next single quote.
            const qsizetype end = command.indexOf(QLatin1Char('\''), i + 1);
            word += command.mid(i + 1, (end < 0 ? command.size() : end) - i - 1);
            i = end < 0 ? command.size() : end;
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            // Double quotes keep everything but a backslash before " \\ $ or `.
            for (++i; i < command.size() && command.at(i) != QLatin1Char('"'); ++i) {
                if (command.at(i) == QLatin1Char('\\') && i + 1 < command.size()
                    && QStringLiteral("\"\\$`").contains(command.at(i + 1)))
                    ++i;
                word += command.at(i);
            }
            inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < command.size()) {
            word += command.at(++i);
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

QStringList KTScriptView_ExcludedApps()
{
    return {QStringLiteral("Adobe Illustrator"), QStringLiteral("DivX Converter"),   QStringLiteral("DivX Player"),
            QStringLiteral("Microsoft Excel"),   QStringLiteral("Numbers"),          QStringLiteral("Help Viewer"),
            QStringLiteral("Shiira"),            QStringLiteral("QuickTime Player"), QStringLiteral("Safari"),
            QStringLiteral("Final Cut Express"), QStringLiteral("Final Cut Pro"),    QStringLiteral("Opera"),
            QStringLiteral("Firefox"),           QStringLiteral("System Profiler"),  QStringLiteral("Camino"),
            QStringLiteral("Microsoft PowerPoint")};
}

QStringList KTScriptViewController::scriptFileTypes()
{
    return {QStringLiteral("application/javascript"), QStringLiteral("text/javascript")};
}

namespace {

// The desktop's applications for a script as the last look-up found them, and those waiting for
// the one running.
struct DesktopEditors {
    QList<KTDesktopApplications::Application> applications;
    bool known = false;
    bool looking = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

DesktopEditors& desktopEditors()
{
    static DesktopEditors editors;
    return editors;
}

}  // namespace

void KTScriptViewController::lookUpEditors(QObject* context, std::function<void()> then)
{
    DesktopEditors& editors = desktopEditors();
    if (then)
        editors.waiting.append({QPointer<QObject>(context ? context : qApp), std::move(then)});
    if (editors.looking)
        return;
    editors.looking = true;
    KTDesktopApplications::lookUp(scriptFileTypes(), qApp, [](const QList<KTDesktopApplications::Application>& found) {
        DesktopEditors& editors = desktopEditors();
        editors.applications = found;
        editors.known = true;
        editors.looking = false;
        const auto waiting = std::exchange(editors.waiting, {});
        for (const auto& [context, then] : waiting)
            if (context)
                then();
    });
}

bool KTScriptViewController::editorsKnown() { return desktopEditors().known; }

QList<KTScriptViewController::EditorChoice> KTScriptViewController::editorChoices(bool withIcons)
{
    QList<EditorChoice> choices;
    QStringList titles;
    auto add = [&choices, &titles](EditorChoice choice) {
        if (titles.contains(choice.title))
            return;
        titles.append(choice.title);
        choices.append(std::move(choice));
    };
    // The desktop's own choice for a JavaScript file, through xdg-open with the path as its one
    // argument.
    add({kDefaultApplication, QIcon(),
         [](const QString& path) { QProcess::startDetached(QStringLiteral("xdg-open"), {path}); }});

    // Every application of the desktop that opens a script, started by its desktop entry.
    const QStringList excluded = KTScriptView_ExcludedApps();
    const QIcon generic =
        withIcons ? QIcon::fromTheme(QStringLiteral("application-x-executable"), QIcon(image("External Editor 2"))) : QIcon();
    for (const KTDesktopApplications::Application& app : desktopEditors().applications) {
        if (excluded.contains(app.name))
            continue;
        const QString id = app.id;
        const QIcon icon = withIcons ? KTDesktopApplications::iconOf(app) : QIcon();
        add({app.name, icon.isNull() ? generic : icon,
             [id](const QString& path) { KTDesktopApplications::openFile(id, path); }});
    }

    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const QString command = qEnvironmentVariable(variable).trimmed();
        if (command.isEmpty())
            continue;
        // The variable is split into words as a shell would split them, without running one.
        const QStringList words = splitCommandWords(command);
        if (words.isEmpty())
            continue;
        const QString title = QStringLiteral("$%1 (%2)").arg(QString::fromLatin1(variable), QFileInfo(words.first()).fileName());
        add({title, QIcon(),
             [words](const QString& path) { QProcess::startDetached(words.first(), words.mid(1) << path); }});
    }
    return choices;
}

void KTScriptViewController::externalEdit(const QString& choiceTitle)
{
    if (name_.isEmpty())
        return;
    if (editingExternally_ && !cancelExternalEdit())
        return;
    finishLoading();
    if (fileFindView_)
        fileFindView_->finishReplacing();
    EditorChoice choice;
    for (const EditorChoice& c : editorChoices())
        if (c.title == choiceTitle)
            choice = c;
    if (!choice.open)
        return;

    // A private folder of its own for every edit: mkdtemp makes it with mode 0700 under a name
    // nobody can foresee.
    auto refuse = [this](const QString& why) {
        KTModalAlert::runModal(QString(), QStringLiteral("The script cannot be edited externally."),
                               QStringLiteral("Its file could not be made: %1").arg(why), {QStringLiteral("OK")}, view_);
    };
    QDir().mkpath(QDir::tempPath());
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kelto_temp-scripts-XXXXXX"));
    if (!folder.isValid()) {
        refuse(folder.errorString());
        return;
    }
    folder.setAutoRemove(false);
    const QString path = folder.path() + QLatin1Char('/') + sanitisedFileName(name_) + QStringLiteral(".js");
    QFile file(path);
    const QByteArray text = currentText().toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(text) != text.size() || !file.flush()) {
        const QString why = file.errorString();
        file.close();
        QDir(folder.path()).removeRecursively();
        refuse(why);
        return;
    }
    file.close();
    externPath_ = path;

    setShowsEditing(true);
    editingExternally_ = true;
    updateReadOnly();
    updateFindOpenable();

    externWatcher_ = new QFileSystemWatcher(this);
    externWatcher_->addPath(folder.path());
    externWatcher_->addPath(path);
    externTimer_ = new QTimer(this);
    externTimer_->setSingleShot(true);
    externTimer_->setInterval(250);
    connect(externTimer_, &QTimer::timeout, this, &KTScriptViewController::externFileChanged);
    auto changed = [this] {
        // An editor that saves by replacing the file gives a new file to watch.
        if (externWatcher_ && QFileInfo::exists(externPath_) && !externWatcher_->files().contains(externPath_))
            externWatcher_->addPath(externPath_);
        externTimer_->start();
    };
    connect(externWatcher_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(externWatcher_, &QFileSystemWatcher::directoryChanged, this, changed);

    choice.open(path);
}

bool KTScriptViewController::cancelExternalEdit()
{
    if (!editingExternally_)
        return true;
    const QString answer = KTModalAlert::runModal(
        QString(), QStringLiteral("Stop Editing Externally?"),
        QStringLiteral("If you stop editing externally, any further changes made in the external application will not change the script."),
        {QStringLiteral("Stop"), QStringLiteral("Don't Stop")}, view_);
    if (answer != QLatin1String("Stop"))
        return false;
    cancelExternalEditDontAsk();
    return true;
}

void KTScriptViewController::cancelExternalEditDontAsk()
{
    stopWatching();
    if (editingExternally_)
        setShowsEditing(false);
    editingExternally_ = false;
    updateReadOnly();
    updateFindOpenable();
}

KTFileFindView* KTScriptViewController::fileFindView() const { return fileFindView_; }

void KTScriptViewController::performFileFindPanelAction(QObject* sender)
{
    if (fileFindView_)
        fileFindView_->action(findCommandOf(sender));
}

bool KTScriptViewController::validateFileFindPanelAction(QObject* sender) const
{
    return fileFindView_ && fileFindView_->validatesAction(findCommandOf(sender));
}

void KTScriptViewController::updateFindOpenable()
{
    if (!fileFindView_)
        return;
    fileFindView_->setOpenable(findIsOpenable());
    if (!findIsOpenable() && fileFindView_->isOpen())
        fileFindView_->closeBar();
}

void KTScriptViewController::stopWatching()
{
    delete externWatcher_;
    externWatcher_ = nullptr;
    delete externTimer_;
    externTimer_ = nullptr;
}

void KTScriptViewController::externFileChanged()
{
    if (!editingExternally_ || externPath_.isEmpty())
        return;
    QFile file(externPath_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (file.size() > maxExternalFileSize) {
        if (washMessage_)
            washMessage_->setText(QStringLiteral("The outside file is larger than %1 MB; it was not read.")
                                      .arg(maxExternalFileSize / (1024 * 1024)));
        return;
    }
    const QByteArray bytes = file.read(maxExternalFileSize + 1);
    if (bytes.size() > maxExternalFileSize)
        return;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        if (washMessage_)
            washMessage_->setText(QStringLiteral("The outside file is not UTF-8 text; it was not read."));
        return;
    }
    if (washMessage_)
        washMessage_->clear();
    if (text == currentText())
        return;
    if (shownCut_ || !KTTextLines::fits(text)) {
        // A text the view does not lay out (or one replacing such a text) is shown anew.
        setText(text);
    } else {
        // The outside save replaces the text as one step that Undo takes back.
        QTextCursor cursor(textView_->document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
        cursor.endEditBlock();
        if (syntaxColouring_)
            syntaxColouring_->pageRecolour();
    }
    if (document_)
        document_->setChanged(true);
}

QString KTScriptViewController::externMessage() const { return washMessage_ ? washMessage_->text() : QString(); }

void KTScriptViewController::setShowsEditing(bool shows)
{
    if (wash_) {
        wash_->deleteLater();
        wash_->hide();
        wash_ = nullptr;
    }
    updateReadOnly();
    if (!shows)
        return;
    wash_ = new DVWash(sideClip_->geometry(), QColor::fromRgbF(0, 0, 0, 0.5), editorArea_);
    wash_->setObjectName(QStringLiteral("externalWash"));
    auto* layout = new QVBoxLayout(wash_);
    layout->addStretch(1);
    auto* stop = new DVImageViewButton;
    stop->setMainImage(image("EditingExternallyCandy"));
    stop->setAltImage(image("StopEditingCandy"));
    layout->addWidget(stop, 0, Qt::AlignCenter);
    connect(stop, &DVImageViewButton::clicked, this, [this] {
        // The question runs after the click has been handled.
        QTimer::singleShot(0, this, [this] { cancelExternalEdit(); });
    });
    auto* message = new QLabel;
    message->setStyleSheet(QStringLiteral("color: white;"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    layout->addWidget(message);
    washMessage_ = message;
    layout->addStretch(1);
    wash_->show();
    wash_->raise();
}

// ---- Toolbar ----------------------------------------------------------------------------------

KTToolbarItem* KTScriptViewController::toolbarItemForItemIdentifier(KTToolbar*, const QString& identifier, bool)
{
    if (KTToolbarItem* shared = DVStandardToolbarItems::standardItemForIdentifier(identifier, document_ ? document_->documentBase() : nullptr))
        return shared;
    struct Spec {
        const char* id;
        const char* label;
        const char* palette;
        const char* image;
        const char* action;
    };
    static const Spec specs[] = {
        {"Run", "Run", "Run", "Play", "runButton"},
        {"Console", "Console", "Console", "ScriptConsole", "toggleConsole"},
        {"Clear", "Clear", "Clear Console", "Script_Sweep", "clearConsoleButton"},
        {"Rename", "Rename", "Rename", "Rename", "renameMe"},
        {"Delete", "Delete", "Delete", "TB_Delete", "deleteMe"},
        {"Debug", "Debug", "Debug", "Script_Debug", "debugButton"},
        {"Errors", "Errors", "Errors", "Script_ErrorsAndWarnings", "errorsButton"},
        {"Snippets", "Snippets", "Snippets", "Snippets", "snippetsButton"},
        {"Find", "Find", "Find", "Find", "findButton"},
    };
    auto* item = new KTToolbarItem(identifier);
    toolbarItems_.removeIf([](const QPointer<KTToolbarItem>& i) { return !i; });
    toolbarItems_.append(item);
    if (identifier == QLatin1String("Edit Externally")) {
        item->setLabel(identifier);
        item->setPaletteLabel(identifier);
        item->setImage(image("External Editor 2"));
        // The icon with its arrow: any click on it, or an arrow key, opens the menu.
        auto* button = new KTRYZImagePopUpButton(nullptr, true);
        button->setObjectName(QStringLiteral("editExternallyButton"));
        button->setIconImage(image("External Editor 2"));
        button->setShowsMenuWhenIconClicked(true);
        button->setFixedSize(37, 32);
        button->setToolTip(QStringLiteral("Edit Externally"));
        QMenu* menu = button->menu();
        // The button and its menu may outlive this controller (the window's toolbar keeps its
        // items): a menu opened then lists nothing of it.
        const QPointer<KTScriptViewController> self(this);
        auto fill = [self, menu] {
            menu->clear();
            if (!self)
                return;
            for (const EditorChoice& choice : KTScriptViewController::editorChoices(true)) {
                const QString title = choice.title;
                menu->addAction(choice.icon, title, self.data(), [self, title] {
                    if (self)
                        self->externalEdit(title);
                });
            }
        };
        connect(menu, &QMenu::aboutToShow, menu, [menu, fill] {
            // The choices as last found ($VISUAL and $EDITOR as they are now); the desktop is
            // asked again off the window's thread (applications come and go), and a menu still
            // open shows the answer.
            fill();
            lookUpEditors(menu, [menu, fill] {
                if (menu->isVisible())
                    fill();
            });
        });
        // The desktop's applications are looked up as the item is made, so that the menu has
        // them when it first opens.
        lookUpEditors();
        externButton_ = button;
        item->setView(button);
        item->setMinSize(QSize(37, 32));
        item->setMaxSize(QSize(37, 32));
        validateToolbarItems();
        return item;
    }
    for (const Spec& spec : specs) {
        if (identifier != QLatin1String(spec.id))
            continue;
        item->setLabel(QString::fromLatin1(spec.label));
        item->setPaletteLabel(QString::fromLatin1(spec.palette));
        item->setImage(image(spec.image));
        item->setTarget(this);
        item->setAction(QByteArray(spec.action));
        break;
    }
    validateToolbarItems();
    return item;
}

QStringList KTScriptViewController::toolbarAllowedItemIdentifiers(KTToolbar*)
{
    return DVStandardToolbarItems::standardAllowedItemIdentifiersPlus(
        {QStringLiteral("Run"), QStringLiteral("Edit Externally"), QStringLiteral("Console"), QStringLiteral("Clear"),
         QStringLiteral("Rename"), QStringLiteral("Delete"), QStringLiteral("NSToolbarSeparatorItem")});
}

QStringList KTScriptViewController::toolbarDefaultItemIdentifiers(KTToolbar*)
{
    const QString space = QStringLiteral("NSToolbarSpaceItem");
    return DVStandardToolbarItems::standardDefaultItemIdentifiersPlus(
        {QStringLiteral("Run"), space, QStringLiteral("Edit Externally"), space, QStringLiteral("Console"),
         QStringLiteral("Clear"), space, QStringLiteral("Rename"), QStringLiteral("Delete")});
}

void KTScriptViewController::validateToolbarItems()
{
    const bool named = !name_.isEmpty();
    for (const QPointer<KTToolbarItem>& item : std::as_const(toolbarItems_)) {
        if (!item)
            continue;
        item->setEnabled(named);
        if (item->itemIdentifier() == QLatin1String("Run"))
            item->setImage(image(isRunning_ ? "StopButton2" : "Play"));
    }
    if (externButton_)
        externButton_->setEnabled(named);
}
