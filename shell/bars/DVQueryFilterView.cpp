/*
 * Shows a saved query as a bar of two headers and one row per condition, and supplies the WHERE
 * text or clause for its owner. The rows edit the dictionaries held inside dictionary_, so the bar
 * and the query share one state; changes reach the owner through a delegate notice, which is held
 * back while rows are being built. With a superview the bar places itself and the view beneath it
 * (aux_), sliding both together; without one it sits in a layout and just reports its height.
 * Naming a query lays a blurred overlay over the bar, and picking another query lays a list over
 * it, each with its own begin and end steps.
 */
#include "shell/bars/DVQueryFilterView.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "core/data/KTSavedQuery.h"
#include "platform/KTEnvironment.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTList.h"
#include "platform/KTModalAlert.h"
#include "shell/bars/DVQueryFilterComponent.h"
#include "shell/bars/DVQueryFilterHeader.h"
#include "shell/bars/DVQueryOpenView.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "toolkit/animation/Effects.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "toolkit/controls/DVWash.h"

#include "toolkit/controls/WhiteButton.h"

#include <QApplication>
#include <QPaintEvent>
#include <QResizeEvent>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

using namespace KTSavedQuery;

namespace {

// The null check lets callers pass guarded pointers whose widget may be gone. The calls made here
// between startBlock and endBlock belong to one movement.
void animateTo(QWidget* widget, const QRect& geometry)
{
    if (widget)
        RNViewAnimation::blockAnimator(widget)->setGeometry(geometry);
}

// True for the widget itself and for anything nested in it. A null widget or an object that is no
// widget gives false.
bool within(const QWidget* widget, const QObject* object)
{
    for (auto* w = qobject_cast<const QWidget*>(object); w; w = w->parentWidget())
        if (w == widget)
            return true;
    return false;
}

}  // namespace

DVQueryFilterView::DVQueryFilterView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("queryView"));
    setProperty("flipped", true);
    // In a layout (an owner that gives the bar no superview to manage) the bar takes its content
    // height and shows only while open.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The bar starts closed with no height; opening it measures the content and shows it.
    resize(400, 0);
    hide();
}

DVQueryFilterView::~DVQueryFilterView()
{
    // save() put the bar on the application as an event filter; that ends with the bar if it goes
    // while a name is being asked for.
    if (askingForName_)
        qApp->removeEventFilter(this);
    // The open list is a child of the bar's host, not of the bar, so it would outlive the bar if
    // it were not deleted here.
    if (ov_)
        delete ov_.data();
}

QString DVQueryFilterView::whereSQLForQueryDictionary(const KTDict& savedQuery, const KTDatabase* database)
{
    return KTSavedQuery::whereText(savedQuery, database);
}

DVWhereClause DVQueryFilterView::whereForQueryDictionary(const KTDict& savedQuery, const KTDatabase* database)
{
    return KTSavedQuery::whereClause(savedQuery, database);
}

KTDocumentServices* DVQueryFilterView::documentServices() const
{
    // The document set on the bar comes first, then the one of the window it was loaded for, then
    // the one of the window the bar sits in. The result may be null, which callers check.
    if (KTDocumentServices* services = KTDocumentServices::of(document_))
        return services;
    if (KTDocumentServices* services = KTDocumentServices::forWindow(window_))
        return services;
    return KTDocumentServices::forWindow(this);
}

KTDatabase* DVQueryFilterView::database() const
{
    // A database set on the bar itself takes precedence over the document's. Null is possible when
    // there is neither.
    if (database_)
        return database_;
    KTDocumentServices* document = documentServices();
    return document ? document->database() : nullptr;
}

QString DVQueryFilterView::tableName() const
{
    return delegate_ ? delegate_->tableName() : QString();
}

QList<DVQueryFilterComponent*> DVQueryFilterView::parameterComps() const
{
    // The list holds guarded pointers, so rows already destroyed are left out of the copy.
    QList<DVQueryFilterComponent*> rows;
    for (const auto& row : parameterComps_)
        if (row)
            rows << row.data();
    return rows;
}

// ---- Loading --------------------------------------------------------------------------------------

void DVQueryFilterView::setDictionary(const KTDict& savedQuery, QWidget* window, bool)
{
    load(savedQuery, window);
    // Rows may ask for a notice while they are being made. Those requests are gathered in
    // noticeDue_ and sent here as one, after the bar is complete.
    if (noticeDue_) {
        noticeDue_ = false;
        notifyDelegate();
    }
}

// Rebuilds the bar from a query without telling the delegate. Callers settle noticeDue_
// afterwards: they either send the pending notice or clear it and send one of their own.
void DVQueryFilterView::load(const KTDict& savedQuery, QWidget* window)
{
    window_ = window;
    // Everything of the old query goes: headers, rows and a leftover naming overlay.
    if (askingForName_)
        qApp->removeEventFilter(this);
    askingForName_ = false;
    renaming_ = false;
    // Unparenting takes the old widgets out of the bar at once, while deleteLater keeps them alive
    // until control is back in the event loop, in case the load was started from one of their own
    // handlers.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    parameterComps_.clear();
    // A null query becomes the bar's default one, so the code below has a dictionary to write to.
    dictionary_ = savedQuery.isNull() ? barDefault() : savedQuery;

    const int W = width();
    // From here until the flag is cleared, alertDelegate and notifyDelegate just note that a
    // notice is due, and alertDelegate leaves the document unmarked. The delegate would otherwise
    // ask for a WHERE clause of a half-built bar.
    loading_ = true;
    mainHeader_ = new DVQueryFilterHeader(QRect(0, 0, W, mainHeaderHeight), QStringLiteral("Main"), this);
    mainHeader_->setSuperviewTo(this);
    mainHeader_->show();
    if (!dictionary_.string(Name).isEmpty())
        mainHeader_->setQueryNameTitle(dictionary_.string(Name));
    parametersHeader_ = new DVQueryFilterHeader(QRect(0, mainHeaderHeight, W, normalHeaderHeight),
                                                QStringLiteral("Parameters"), this);
    parametersHeader_->setSuperviewTo(this);
    parametersHeader_->show();

    KTList conditions = dictionary_.list(Parameters);
    if (conditions.isNull()) {
        conditions = KTList::make();
        dictionary_.set(Parameters, conditions);
    }
    if (conditions.count() > KTSavedQuery::maxConditions) {
        // A stored query is outside input: a row of controls per condition is made for as many
        // as a person can use, and the query keeps those.
        const int held = conditions.count();
        // The shortened list replaces the long one in dictionary_, so the rows and the WHERE
        // clause work from the same conditions. The original count was taken first because the
        // alert tells it.
        KTList kept = KTList::make();
        kept.setItems(conditions.items().mid(0, KTSavedQuery::maxConditions));
        conditions = kept;
        dictionary_.set(Parameters, conditions);
        tellConditionsCut(held);
    }
    QWidget* above = parametersHeader_;
    KTDatabase* db = database();
    const QString table = tableName();
    for (int i = 0; i < conditions.count(); ++i) {
        KTDict condition = conditions.dictAt(i);
        if (condition.isNull())
            continue;
        // The table stored with the condition gives way to the owner's current one, so the row is
        // built for the table being filtered.
        condition.set(Table, table);
        // Every entry of the conditions is one, also when it was stored without saying so.
        if (!condition.contains(Type))
            condition.set(Type, Parameters);
        auto* row = new DVQueryFilterComponent(QRect(0, mainHeaderHeight + normalHeaderHeight + normalComponentHeight * i,
                                                     W, normalComponentHeight),
                                               condition, i % 2 == 0, db, this);
        // Each row lies under the one before it, and the first under the header, so a row that
        // moves up on removal slides beneath its neighbour instead of over it.
        row->stackUnder(above);
        row->show();
        above = row;
        row->setSuperviewTo(this);
        parameterComps_ << row;
    }
    // The flag is cleared before the bar is measured; sizeToFit needs the rows that were just
    // placed.
    loading_ = false;
    sizeToFit();
    update();
}

// The alert is opened without waiting for an answer, so load() goes on building the rows while it
// is up. It deletes itself when closed.
void DVQueryFilterView::tellConditionsCut(int held)
{
    QWidget* parent = window_ ? window_->window() : window();
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(),
                                  QStringLiteral("The query \u201c%1\u201d has too many conditions.").arg(dictionary_.string(Name)),
                                  QMessageBox::Ok, parent);
    alert->setObjectName(QStringLiteral("QueryConditionsCutAlert"));
    alert->setInformativeText(QStringLiteral("It holds %L1 conditions: only the first %2 are shown and used.")
                                  .arg(held)
                                  .arg(KTSavedQuery::maxConditions));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Window modality needs a parent window to block. When there is none, or the bar itself is the
    // top-level window, the alert blocks the application instead.
    alert->setWindowModality(parent && parent != this ? Qt::WindowModal : Qt::ApplicationModal);
    KTModalAlert::styleAlert(alert);
    alert->open();
}

void DVQueryFilterView::refresh()
{
    // No window means nothing has been loaded for one yet, so there is nothing to rebuild.
    if (!window_)
        return;
    // The bar's own dictionary is loaded again, so conditions edited in it are kept and the
    // controls are made afresh. The notice below goes out whether or not a row asked for one.
    load(dictionary_, window_);
    noticeDue_ = false;
    notifyDelegate();
}

void DVQueryFilterView::programaticallyOpenQuery(const KTDict& savedQuery, QWidget* window)
{
    load(savedQuery, window);
    noticeDue_ = false;
    // open_ is set before the geometry is worked out, because sizeToFit reads it. The bar and the
    // view under it jump to their open places here, without animation.
    open_ = true;
    show();
    const int C = contentHeight();
    if (!superview_)
        sizeToFit();
    else
        setGeometry(barGeometry(C, true));
    setAuxGeometry(auxGeometryFor(C, true), false);
    raise();
    notifyDelegate();
}

void DVQueryFilterView::itemDidRename(const QString& kind, const QString& oldName, const QString& newName)
{
    Q_UNUSED(oldName);
    // The dictionary is compared with the new name, not the old one: by the time this matches, the
    // query already carries its new name and just the title is behind.
    if (kind == QLatin1String("Queries") && !newName.isEmpty() && dictionary_.string(Name) == newName && mainHeader_)
        mainHeader_->setQueryNameTitle(newName);
}

// ---- Notices ----------------------------------------------------------------------------------------

void DVQueryFilterView::markChanged()
{
    if (KTDocumentServices* document = documentServices())
        document->setChanged(true);
}

void DVQueryFilterView::alertDelegate()
{
    // A change reported during loading comes from building the rows, not from the person, so it
    // must not mark the document as changed.
    if (loading_) {
        noticeDue_ = true;
        return;
    }
    markChanged();
    notifyDelegate();
}

// Tells the owner that the filter differs without marking the document, as opening, closing and
// loading need; edits go through alertDelegate, which does both.
void DVQueryFilterView::notifyDelegate()
{
    if (loading_) {
        noticeDue_ = true;
        return;
    }
    if (delegate_)
        delegate_->queryFilterDidChange(this);
}

// ---- Geometry ---------------------------------------------------------------------------------------

int DVQueryFilterView::contentHeight() const
{
    // The height is the lowest bottom edge among headers and rows, taken from where they are at
    // this moment. Rows still moving count at their present place, so measure before or after an
    // animation.
    int bottom = 0;
    for (QWidget* w : {static_cast<QWidget*>(mainHeader_.data()), static_cast<QWidget*>(parametersHeader_.data())})
        if (w)
            bottom = std::max(bottom, w->y() + w->height());
    for (const auto& row : parameterComps_)
        if (row)
            bottom = std::max(bottom, row->y() + row->height());
    return bottom;
}

QRect DVQueryFilterView::barGeometry(int height, bool open) const
{
    const int SW = superview_ ? superview_->width() : width();
    // Closed, a bar 80 high is put at y = -81, which leaves one pixel between its bottom and the
    // superview's top edge.
    return open ? QRect(0, 0, SW, height) : QRect(0, -height - 1, SW, height);
}

QRect DVQueryFilterView::auxGeometryFor(int barHeight, bool open) const
{
    if (!superview_)
        return aux_ ? aux_->geometry() : QRect();
    const int SW = superview_->width();
    const int SH = superview_->height();
    // With a superview 600 high, a bar of 80 and auxBottom_ 20, the view under the bar gets y = 80
    // and height 500 when open, y = 0 and height 580 when closed. The height stops at zero in a
    // small superview.
    return open ? QRect(0, barHeight, SW, std::max(0, SH - barHeight - auxBottom_))
                : QRect(0, 0, SW, std::max(0, SH - auxBottom_));
}

void DVQueryFilterView::setAuxGeometry(const QRect& geometry, bool animated)
{
    if (!aux_ || !superview_)
        return;
    if (animated)
        animateTo(aux_, geometry);
    else
        aux_->setGeometry(geometry);
}

void DVQueryFilterView::sizeToFit()
{
    const int C = contentHeight();
    if (!superview_) {
        // In a layout the bar sets just its height; updateGeometry makes the layout ask sizeHint
        // again.
        resize(width(), C);
        updateGeometry();
        return;
    }
    setGeometry(barGeometry(C, open_));
    setAuxGeometry(auxGeometryFor(C, open_), false);
}

void DVQueryFilterView::setSuperviewTo(QWidget* superview)
{
    // The filter on the former superview goes first, or its resizes would keep reaching this bar.
    // The new one is measured at once, since no resize event need follow.
    if (superview_)
        superview_->removeEventFilter(this);
    superview_ = superview;
    if (superview_) {
        superview_->installEventFilter(this);
        superviewSizeDidChange();
    }
}

void DVQueryFilterView::superviewSizeDidChange()
{
    if (!superview_)
        return;
    const int SW = superview_->width();
    const int SH = superview_->height();
    // The bar keeps its place (open: at the top; closed: beyond the top edge) and takes the width.
    setGeometry(0, y(), SW, height());
    if (aux_) {
        const int top = aux_->y();
        // The lower view keeps its top edge and takes the rest of the height: top 80 in a
        // superview of 600 with auxBottom_ 20 gives 500. This holds for the open and the closed
        // bar alike.
        aux_->setGeometry(0, top, SW, std::max(0, SH - auxBottom_ - top));
    }
    if (ov_)
        ov_->setGeometry(ov_->x(), ov_->y(), SW, ov_->height());
    // The blurred picture and the centred naming controls were made for the old width.
    resetSaveAskForName();
}

void DVQueryFilterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Headers and rows are placed by plain rectangles, not by a layout, so each has to be told of
    // the new width.
    for (DVQueryFilterHeader* header : {mainHeader_.data(), parametersHeader_.data()})
        if (header)
            header->superviewSizeDidChange();
    for (DVQueryFilterComponent* row : parameterComps())
        row->superviewSizeDidChange();
}

QSize DVQueryFilterView::sizeHint() const
{
    return {400, contentHeight()};
}

void DVQueryFilterView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), QColor::fromRgbF(0.67f, 0.69f, 0.74f));
}

// ---- Opening and closing ----------------------------------------------------------------------------

void DVQueryFilterView::toggleQueryView(QObject*)
{
    if (open_)
        close();
    else
        open();
}

void DVQueryFilterView::open()
{
    if (!superview_) {
        setOpen(true);
        animating_ = false;
        notifyDelegate();
        return;
    }
    // A row added while closed is part of the bar's height from now on.
    const int H = contentHeight();
    QRect start = barGeometry(H, false);
    // The slide starts at y = -H, touching the top edge, not at the closed place one pixel higher.
    // The bar and the view under it then both travel exactly H and stay joined.
    start.moveTop(-H);
    setGeometry(start);
    const QRect auxNow = aux_ ? aux_->geometry() : QRect();
    RNBlockAnimator::startBlock();
    animateTo(this, barGeometry(H, true));
    // The view beneath gives up what the bar takes: with H = 80, y 0 and height 580 become y 80
    // and height 500.
    if (aux_ && superview_)
        animateTo(aux_, QRect(auxNow.x(), auxNow.y() + H, auxNow.width(), std::max(0, auxNow.height() - H)));
    RNBlockAnimator::endBlock();
    const int generation = ++openGeneration_;
    // Each opening takes a new number. If the bar is opened again before an earlier timer fires,
    // that timer finds a newer number and leaves animating_ alone.
    RNAnimationClock::schedule(openingTime, this, [this, generation] {
        if (generation == openGeneration_)
            animating_ = false;
    });
    show();
    raise();
    animating_ = true;
    open_ = true;
    // Showing the bar filters what the view lists; it changes nothing of the document.
    notifyDelegate();
}

void DVQueryFilterView::close()
{
    if (!superview_) {
        // The notice precedes the change of state here as well, so the owner finds the same state
        // in both kinds of placement.
        notifyDelegate();
        setOpen(false);
        return;
    }
    const int H = height();
    const QRect auxNow = aux_ ? aux_->geometry() : QRect();
    RNBlockAnimator::startBlock();
    QRect away = geometry();
    away.moveTop(-H);
    animateTo(this, away);
    // The reverse of opening: y 80 and height 500 with a bar of 80 go back to y 0 and height 580.
    if (aux_ && superview_)
        animateTo(aux_, QRect(auxNow.x(), auxNow.y() - H, auxNow.width(), auxNow.height() + H));
    RNBlockAnimator::endBlock();
    // While the owner hears of it the bar still reports open.
    notifyDelegate();
    open_ = false;
}

// Switches the state at once, without animation and without a notice; callers that need the owner
// to know send it themselves. Setting the state it already has does nothing.
void DVQueryFilterView::setOpen(bool open)
{
    if (open_ == open)
        return;
    open_ = open;
    if (open) {
        show();
        raise();
    } else if (!superview_) {
        // Under a superview a closed bar is not hidden; sizeToFit moves it beyond the top edge
        // instead.
        hide();
    }
    sizeToFit();
}

// ---- Rows -------------------------------------------------------------------------------------------

void DVQueryFilterView::addParameterComponent()
{
    markChanged();
    QWidget* last = parameterComps_.isEmpty() ? static_cast<QWidget*>(parametersHeader_.data())
                                              : static_cast<QWidget*>(parameterComps_.last().data());
    // The new row starts at the bottom of the last one, or of the parameters header when there are
    // no rows.
    const int y = last ? last->y() + last->height() : mainHeaderHeight + normalHeaderHeight;
    KTDict condition = emptyCondition();
    KTList conditions = dictionary_.list(Parameters);
    if (conditions.isNull()) {
        conditions = KTList::make();
        dictionary_.set(Parameters, conditions);
    }
    // The list and this variable refer to the same dictionary, so the table set afterwards, and
    // what the row edits later, reach the query too.
    conditions.append(condition);
    condition.set(Table, tableName());
    auto* row = new DVQueryFilterComponent(QRect(0, y, width(), normalComponentHeight), condition,
                                           parameterComps_.size() % 2 == 0, database(), this);
    if (last)
        row->stackUnder(last);
    row->show();
    row->setSuperviewTo(this);
    // The row joins the list after its shade was chosen from the old count: with two rows present,
    // the third has index 2 and is even.
    parameterComps_ << row;
    if (!superview_) {
        sizeToFit();
    } else if (open_) {
        const QRect auxNow = aux_ ? aux_->geometry() : QRect();
        RNBlockAnimator::startBlock();
        // The bar grows by one row while the view under it moves down and shrinks by the same
        // amount, all in one block so that no gap opens between them.
        animateTo(this, QRect(x(), this->y(), width(), height() + normalComponentHeight));
        if (aux_ && superview_)
            animateTo(aux_, QRect(auxNow.x(), auxNow.y() + normalComponentHeight, auxNow.width(),
                                  std::max(0, auxNow.height() - normalComponentHeight)));
        RNBlockAnimator::endBlock();
    }
}

void DVQueryFilterView::removeParameterComponentWithObject(DVQueryFilterComponent* row)
{
    int k = -1;
    for (int i = 0; i < parameterComps_.size(); ++i)
        if (parameterComps_[i] == row)
            k = i;
    // A row not in the list is ignored. This also covers a second request for a row already on its
    // way out, as it leaves the list below before its animation is over.
    if (k < 0)
        return;
    markChanged();
    const int h = row->height();
    RNBlockAnimator::setDuration(removalTime);
    RNBlockAnimator::startBlock();
    for (int i = k + 1; i < parameterComps_.size(); ++i) {
        DVQueryFilterComponent* below = parameterComps_[i];
        if (!below)
            continue;
        const QRect from = below->geometry();
        const QRect to = from.translated(0, -h);
        // The row at i moves to i - 1, so it becomes even when i is odd: row 3 becomes row 2. The
        // row gets both rectangles along with its new shade.
        below->setEvenRow(i % 2 == 1, from, to);
        animateTo(below, to);
    }
    QWidget* above = k > 0 ? static_cast<QWidget*>(parameterComps_[k - 1].data())
                           : static_cast<QWidget*>(parametersHeader_.data());
    // The leaving row goes beneath its upper neighbour, so that it disappears under it as it
    // slides up by its own height.
    if (above)
        row->stackUnder(above);
    animateTo(row, row->geometry().translated(0, -h));
    if (open_) {
        const QRect auxNow = aux_ ? aux_->geometry() : QRect();
        if (aux_ && superview_)
            animateTo(aux_, QRect(auxNow.x(), auxNow.y() - h, auxNow.width(), auxNow.height() + h));
        // The bar loses the height of the row while the view beneath gains it. A closed bar is
        // left alone, as open() measures the content again.
        animateTo(this, QRect(x(), y(), width(), std::max(0, height() - h)));
    }
    RNBlockAnimator::endBlock();
    // The row leaves the list now, but its condition stays in the query until the timer below
    // runs. Code that pairs rows with conditions by index must allow for that interval.
    parameterComps_.removeAt(k);
    // With no animation under way the geometry is settled at once; during one, the rows are not
    // yet at their final places and would be measured wrongly.
    if (!RNBlockAnimator::isAnimating())
        sizeToFit();
    update();

    const KTDict condition = row->d();
    // The bar may be loaded anew before the timer fires, which deletes its rows. The guarded
    // pointer notices that, and the condition is held separately because it can then no longer be
    // asked of the row.
    const QPointer<DVQueryFilterComponent> gone(row);
    RNAnimationClock::schedule(removalDelay, this, [this, condition, gone] {
        KTList conditions = dictionary_.list(Parameters);
        if (!conditions.isNull())
            conditions.removeIdentical(condition);
        if (gone) {
            gone->hide();
            gone->deleteLater();
        }
        // The owner is told after the condition has left the query, so a WHERE clause it asks for
        // in answer no longer contains it.
        alertDelegate();
        for (DVQueryFilterComponent* r : parameterComps())
            r->finishSettingEvenRow();
        if (!superview_)
            sizeToFit();
        update();
    });
}

// ---- WHERE text -------------------------------------------------------------------------------------

// The conditions as the bar shows them: each on the owner's table.
KTDict DVQueryFilterView::liveQuery() const
{
    if (dictionary_.isNull() || !delegate_)
        return dictionary_;
    // The owner's table may have changed since the rows were loaded. The current name goes into a
    // deep copy, so asking for the filter does not alter the query being edited.
    KTDict live = dictionary_.deepCopy();
    KTList conditions = live.list(Parameters);
    for (KTDict condition : conditions.dicts())
        condition.set(Table, delegate_->tableName());
    return live;
}

QString DVQueryFilterView::whereQuery() const
{
    return KTSavedQuery::whereText(liveQuery(), database(), true);
}

DVWhereClause DVQueryFilterView::whereClause() const
{
    return KTSavedQuery::whereClause(liveQuery(), database(), true);
}

// ---- Naming -----------------------------------------------------------------------------------------

void DVQueryFilterView::renameQuery()
{
    // Set before save(), which reads it to choose the label and to fill in the present name.
    renaming_ = true;
    save();
}

void DVQueryFilterView::save()
{
    if (askingForName_)
        return;
    // The button stays off until the name is taken, or the naming is cancelled.
    if (mainHeader_ && mainHeader_->saveB())
        mainHeader_->saveB()->setEnabled(false);
    // Ending an earlier naming just hides its widgets; they are removed here, before new ones take
    // over the pointers.
    removeOverlay();
    const int W = width();
    const int H = height();
    // The picture is taken before the new overlay widgets exist, so it shows the bar alone. Each
    // widget made below is raised in turn and lies above the ones before it: picture, wash,
    // button, field, label.
    const QImage picture = grab(rect()).toImage();
    askForNameBlurredBG_ = Effects::imageViewValue(Effects::blurAmount(picture, 1.8f, false));
    askForNameBlurredBG_->setParent(this);
    askForNameBlurredBG_->setObjectName(QStringLiteral("askForNameBlurredBG"));
    askForNameBlurredBG_->setGeometry(rect());
    askForNameBlurredBG_->setScaledContents(true);
    askForNameBlurredBG_->hide();
    askForNameBlurredBG_->raise();
    update();

    askForNameWash_ = new DVWash(rect(), QColor::fromRgbF(1, 1, 1, 0.5f), this);
    askForNameWash_->setObjectName(QStringLiteral("askForNameWash"));
    askForNameWash_->hide();
    askForNameWash_->raise();
    askForNameOKButton_ = new QPushButton(QStringLiteral("Save"), this);
    askForNameOKButton_->setObjectName(QStringLiteral("askForNameOKButton"));
    // The button starts behind the field and slides out to its right. In a bar 400 wide it goes
    // from x = 164 to 308, while the field covers 100 to 300, which leaves a gap of 8.
    askForNameOKButton_->setGeometry(W / 2 - 36, H / 2 - 12, 73, 24);
    askForNameOKButton_->setDefault(true);
    askForNameOKButton_->hide();
    askForNameOKButton_->raise();
    connect(askForNameOKButton_.data(), &QPushButton::clicked, this, &DVQueryFilterView::askForNameButton);
    askForNameField_ = new QLineEdit(this);
    askForNameField_->setObjectName(QStringLiteral("askForNameField"));
    askForNameField_->setGeometry(W / 2 - 100, H / 2 - 11, 200, 22);
    askForNameField_->hide();
    askForNameField_->raise();
    if (renaming_)
        askForNameField_->setText(dictionary_.string(Name));
    connect(askForNameField_.data(), &QLineEdit::returnPressed, this, &DVQueryFilterView::askForNameButton);
    // A name typed and not yet confirmed is taken before the document saves or closes.
    KTEditsUnderWay::addReturnField(askForNameField_, [this] {
        // The text is copied before the attempt, for the message. If the bar is still asking
        // afterwards, the name was not taken and the message is returned; an empty text means
        // there is nothing to report.
        const QString typed = askForNameField_ ? askForNameField_->text() : QString();
        askForNameButton();
        return askingForName_
            ? QStringLiteral("The query was not saved as \u201C%1\u201D: another query has that name.").arg(typed)
            : QString();
    }, this, [this] { return askingForName_; });
    askForNameField_->installEventFilter(this);
    // What the field asks for, before it.
    askForNameLabel_ = new QLabel(renaming_ ? QStringLiteral("Rename query to:") : QStringLiteral("Save query as:"), this);
    askForNameLabel_->setObjectName(QStringLiteral("askForNameLabel"));
    askForNameLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    askForNameLabel_->setBuddy(askForNameField_);
    placeAskForNameLabel();
    askForNameLabel_->hide();
    askForNameLabel_->raise();

    RNBlockAnimator::startBlock();
    RNViewAnimation::blockAnimator(askForNameBlurredBG_)->setHidden(false);
    RNViewAnimation::blockAnimator(askForNameWash_)->setHidden(false);
    RNViewAnimation::blockAnimator(askForNameOKButton_)->setXAndFade(W / 2 + 108);
    RNViewAnimation::blockAnimator(askForNameField_)->setHidden(false);
    RNViewAnimation::blockAnimator(askForNameLabel_)->setHidden(false);
    RNBlockAnimator::endBlock();
    // The field is shown without waiting for the animation, so that the focus set below goes to a
    // visible widget and typing can start.
    askForNameField_->show();
    askForNameLabel_->show();

    // eventFilter passes over naming events while this is false, so it is set before the filter
    // goes onto the application.
    askingForName_ = true;
    askForNameField_->setFocus();
    // Escape in the field or a click anywhere outside the field and the button dismisses it.
    qApp->installEventFilter(this);
}

void DVQueryFilterView::askForNameButton()
{
    // The overlay fades out after naming has ended, so a late click on its button or a late Return
    // must do nothing.
    if (!askingForName_ || !askForNameField_)
        return;
    const QString N = askForNameField_->text();
    KTDocumentServices* document = documentServices();
    const KTList queries = document ? document->queries() : KTList();
    bool taken = false;
    for (const KTDict& q : queries.dicts())
        taken = taken || q.string(Name) == N;
    const QString current = dictionary_.string(Name);
    // While renaming, the query finds its own name in the list. Keeping "A" as "A" is therefore
    // allowed, while changing "A" to an existing "B" is refused, as is a new query under a name in
    // use. An empty name or no document is refused too, and the overlay stays for another try.
    if (N.isEmpty() || (taken && !renaming_) || (taken && renaming_ && N != current) || !document) {
        KTEnvironment::beep();
        return;
    }
    const QString oldName = dictionary_.contains(Name) ? current : QString();
    // Remembered because renaming_ is cleared further down, before the last steps that depend on
    // it.
    const bool wasRenaming = renaming_;
    if (wasRenaming && N != current) {
        // The document's rename also moves the users' permission keys kept under the name.
        QString error;
        // If the document refuses the rename, nothing has been written by this method yet, and the
        // naming stays open.
        if (!document->renameObject(QStringLiteral("Queries"), dictionary_, N, this, &error)) {
            KTEnvironment::beep();
            return;
        }
    }
    const QDateTime now = KTEnvironment::now();
    dictionary_.set(Name, N);
    dictionary_.set(TableName, delegate_ ? delegate_->pureName() : tableName());
    dictionary_.set(QStringLiteral("Meta: Date Modified"), now);
    if (!wasRenaming) {
        dictionary_.set(QStringLiteral("Meta: Date Created"), now);
        // A query that is already in the document's list is not added a second time; saving it
        // just gives it the new name and dates.
        dictionary_.set(QStringLiteral("Meta: Creator"), KTDatabase::currentUserFullName());
        // The document adds it, when the login may create queries (it says so otherwise).
        if (document->queries().indexOfIdentical(dictionary_) < 0
            && !document->addObject(QStringLiteral("Queries"), dictionary_)) {
            // When the document does not add the query, its name goes back to what it was, or is
            // removed if it had none. The overlay stays open.
            if (oldName.isEmpty())
                dictionary_.remove(Name);
            else
                dictionary_.set(Name, oldName);
            return;
        }
    }
    renaming_ = false;
    if (mainHeader_)
        mainHeader_->setQueryNameTitle(N);
    endAskingForName(true);
    document->setChanged(true);
    if (KTNewSourceList* sourceList = document->sourceList()) {
        // The source list is reloaded before its root is chosen, so the choice is made among
        // entries that include the new name.
        sourceList->reloadData();
        sourceList->setRootWithPattern(QStringLiteral("quer*"), true);
    }
    // Sent from here for a save, not for a rename. For a query that had no name, the old name is
    // empty.
    if (!wasRenaming)
        document->itemDidRename(QStringLiteral("Queries"), oldName, N, this);
    if (mainHeader_ && mainHeader_->saveB())
        mainHeader_->saveB()->setEnabled(true);
}

void DVQueryFilterView::cancelAskForName()
{
    if (!askingForName_)
        return;
    // Cleared so that the next plain save does not act as a rename.
    renaming_ = false;
    endAskingForName(false);
    if (mainHeader_ && mainHeader_->saveB())
        mainHeader_->saveB()->setEnabled(true);
}

void DVQueryFilterView::endAskingForName(bool)
{
    // The filter comes off first, so that clicks during the fade are not taken as another
    // dismissal.
    qApp->removeEventFilter(this);
    askingForName_ = false;
    const int W = width();
    RNBlockAnimator::startBlock();
    for (QWidget* w : {static_cast<QWidget*>(askForNameBlurredBG_.data()), static_cast<QWidget*>(askForNameWash_.data()),
                       static_cast<QWidget*>(askForNameField_.data()), static_cast<QWidget*>(askForNameLabel_.data())})
        if (w)
            RNViewAnimation::blockAnimator(w)->setHidden(true);
    if (askForNameOKButton_)
        RNViewAnimation::blockAnimator(askForNameOKButton_)->setXAndFade(W / 2 - 100);
    RNBlockAnimator::endBlock();
    // Typing must not go on into a field that is fading away.
    if (askForNameField_)
        askForNameField_->clearFocus();
}

void DVQueryFilterView::removeOverlay()
{
    for (QWidget* w : {static_cast<QWidget*>(askForNameBlurredBG_.data()), static_cast<QWidget*>(askForNameWash_.data()),
                       static_cast<QWidget*>(askForNameField_.data()), static_cast<QWidget*>(askForNameOKButton_.data()),
                       static_cast<QWidget*>(askForNameLabel_.data())})
        if (w) {
            // Hidden at once so that the picture save() takes next does not contain them; deletion
            // waits for the event loop.
            w->hide();
            w->deleteLater();
        }
}

void DVQueryFilterView::resetSaveAskForName()
{
    if (!askingForName_)
        return;
    // The overlay is hidden while the bar is pictured again, or the new background would contain a
    // blurred copy of the old overlay. All of it is shown again straight after.
    QList<QWidget*> overlay;
    for (QWidget* w : {static_cast<QWidget*>(askForNameBlurredBG_.data()), static_cast<QWidget*>(askForNameWash_.data()),
                       static_cast<QWidget*>(askForNameOKButton_.data()), static_cast<QWidget*>(askForNameField_.data()),
                       static_cast<QWidget*>(askForNameLabel_.data())})
        if (w) {
            w->hide();
            overlay << w;
        }
    const QImage picture = grab(rect()).toImage();
    for (QWidget* w : overlay)
        w->show();
    const int W = width();
    const int H = height();
    if (askForNameBlurredBG_) {
        askForNameBlurredBG_->setPixmap(QPixmap::fromImage(Effects::blurAmount(picture, 1.8f, false)));
        askForNameBlurredBG_->setGeometry(rect());
    }
    if (askForNameWash_)
        askForNameWash_->setGeometry(rect());
    // The button goes to the place where its slide ends, not where it begins, and keeps its height
    // in the bar.
    if (askForNameOKButton_)
        askForNameOKButton_->move(W / 2 + 108, askForNameOKButton_->y());
    if (askForNameField_)
        askForNameField_->setGeometry(W / 2 - 100, H / 2 - 11, 200, 22);
    placeAskForNameLabel();
}

void DVQueryFilterView::placeAskForNameLabel()
{
    if (!askForNameLabel_)
        return;
    // Right-aligned up to the field, as wide as its text where the bar leaves room.
    const int right = width() / 2 - 108;
    const int wanted = askForNameLabel_->sizeHint().width();
    // In a bar 400 wide the label ends at x = 92, 8 before the field. A text 60 wide starts at 32;
    // one 110 wide would start at -18, so it is held at 4 and gets 88.
    const int left = std::max(4, right - wanted);
    askForNameLabel_->setGeometry(left, height() / 2 - 11, std::max(0, right - left), 22);
}

// ---- The open-query list ----------------------------------------------------------------------------

void DVQueryFilterView::openQuery()
{
    // In a layout the list lies over the bar and what follows it; the bar keeps its place.
    QWidget* host = superview_ ? superview_.data() : parentWidget();
    // While a list is up, a second request does nothing; without a host there is no widget to put
    // it in.
    if (ov_ || !host)
        return;
    if (mainHeader_ && mainHeader_->openB())
        mainHeader_->openB()->setEnabled(false);
    KTDocumentServices* document = documentServices();
    const KTList queries = document ? document->queries() : KTList::make();
    // The list starts exactly over the bar. As a child of the host, it survives the bar's own
    // children being cleared when a query is loaded.
    ov_ = new DVQueryOpenView(geometry(), this, queries, host);
    ov_->show();
    ov_->raise();
    // One row per query plus the height of both headers, so the list can be taller or shorter than
    // the bar it covers.
    const int L = normalComponentHeight * queries.count() + mainHeaderHeight + normalHeaderHeight;
    if (!superview_) {
        ov_->setGeometry(x(), y(), width(), L);
        return;
    }
    const QRect auxNow = aux_ ? aux_->geometry() : QRect();
    // Negative when the list is taller: a bar of 80 and a list of 200 give -120, so the view
    // beneath moves from y 80 to 200 and loses 120 of its height.
    const int change = height() - L;
    RNBlockAnimator::startBlock();
    const QRect target(ov_->x(), 0, ov_->width(), L);
    animateTo(ov_, target);
    // The bar takes the same rectangle as the list, so its height no longer matches its content
    // until cancelOpen or a load restores it.
    animateTo(this, target);
    if (aux_)
        animateTo(aux_, QRect(auxNow.x(), auxNow.y() - change, auxNow.width(), std::max(0, auxNow.height() + change)));
    RNBlockAnimator::endBlock();
}

void DVQueryFilterView::cancelOpen()
{
    const int C = contentHeight();
    const QRect auxNow = aux_ ? aux_->geometry() : QRect();
    // Undoes the change made by openQuery: a bar of 200 with content of 80 gives 120, and the view
    // beneath moves up and grows by that much.
    const int change = height() - C;
    if (!superview_) {
        if (ov_)
            ov_->hide();
        RNAnimationClock::schedule(RNBlockAnimator::duration() + 0.1, this, [this] { cancelOpen_a1(); });
        return;
    }
    RNBlockAnimator::startBlock();
    if (ov_)
        ov_->hide();
    // The list is deleted a little after the block's duration has passed, so the movement is over
    // before the button can open another list.
    RNAnimationClock::schedule(RNBlockAnimator::duration() + 0.1, this, [this] { cancelOpen_a1(); });
    animateTo(this, QRect(x(), 0, width(), C));
    if (aux_ && superview_)
        animateTo(aux_, QRect(auxNow.x(), auxNow.y() - change, auxNow.width(), std::max(0, auxNow.height() + change)));
    RNBlockAnimator::endBlock();
}

void DVQueryFilterView::openQuery(const KTDict& savedQuery)
{
    // Loading also fits the bar and the view beneath it to the new content at once, so no closing
    // animation is needed here. Whatever notice the rows asked for is replaced by the single one
    // below.
    load(savedQuery, window_);
    noticeDue_ = false;
    if (ov_)
        ov_->hide();
    RNAnimationClock::schedule(RNBlockAnimator::duration() + 0.1, this, [this] { cancelOpen_a1(); });
    notifyDelegate();
}

void DVQueryFilterView::cancelOpen_a1()
{
    if (ov_) {
        ov_->hide();
        ov_->deleteLater();
        // Cleared at once, not when the deferred deletion happens, because openQuery refuses to
        // run while this is set. A second timer finds it null and just enables the button again.
        ov_ = nullptr;
    }
    if (mainHeader_ && mainHeader_->openB())
        mainHeader_->openB()->setEnabled(true);
}

// ---- Events -----------------------------------------------------------------------------------------

bool DVQueryFilterView::eventFilter(QObject* watched, QEvent* event)
{
    // The superview's resizes are followed at any time, also when no name is being asked for. The
    // event is passed on, since the superview needs it as well.
    if (watched == superview_ && event->type() == QEvent::Resize) {
        superviewSizeDidChange();
        return false;
    }
    if (!askingForName_)
        return false;
    if (watched == askForNameField_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelAskForName();
        // Escape is used up here, so it does not also act on the field or the window around it.
        return true;
    }
    // Qt sends a mouse press to the window object before the widget under it. Objects that are no
    // widgets are skipped, or a click into the field itself would end the naming.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
        && !within(askForNameField_, watched) && !within(askForNameOKButton_, watched)
        && !within(askForNameLabel_, watched)) {
        cancelAskForName();
    }
    // The click that dismisses the overlay is not swallowed; it still reaches the widget it was
    // meant for.
    return false;
}
