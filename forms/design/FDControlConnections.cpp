/*
 * Keeps two floating panels that list the actions and outlets on offer between two controls of the
 * design canvas, and records the one picked. beginTargetActionForPoint must come first: it
 * remembers the source and the control under the point, fills both lists from the class table and
 * fades the panels in. doubleAction then works on that remembered pair, writing the connection
 * into the source's info dictionary, and where it can into the real control, as one canvas step.
 * Both panels share one transparency and one timer, so they appear and disappear together.
 */
#include "forms/design/FDControlConnections.h"

#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/design/FDControlKit.h"
#include "platform/KTList.h"

#include <QMetaProperty>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QString kActions = QStringLiteral("Actions");
const QString kOutlets = QStringLiteral("Outlets");
const QString kUUID = QStringLiteral("UUID");
// These four are keys in the source control's info. There is one of each, so a control holds at
// most one action and one outlet, and a new one replaces the old.
const QString kTarget = QStringLiteral("Target");
const QString kAction = QStringLiteral("Action");
const QString kOutletValue = QStringLiteral("Outlet Value");
const QString kOutletKey = QStringLiteral("Outlet Key");

constexpr int kFadeInterval = 30;  // ms
constexpr qreal kFadeStep = 0.15;

// Hands the list back through the reference parameter. The list starts 2 points under the title
// bar and ends 2 points above the panel's bottom edge, hence the 4 taken off its height.
HUDWindow* makePanel(const QString& title, FDActionOutletObjectView*& list, const QPoint& at)
{
    auto* panel = new HUDWindow(QRect(at, QSize(180, 140)));
    panel->setTitle(title);
    list = new FDActionOutletObjectView(panel);
    list->setGeometry(0, int(HUDWindow::kTitleBarHeight) + 2, 180, 140 - int(HUDWindow::kTitleBarHeight) - 4);
    return panel;
}

KTList titles(const QStringList& list) { return KTList::fromStrings(list); }

}  // namespace

FDControlConnections::FDControlConnections(FDCanvas* canvas)
    : QObject(canvas)
    , canvas_(canvas)
    , def_(controlDefinitions())
{
    actions_ = makePanel(QStringLiteral("Actions"), actionsOBV_, QPoint(100, 100));
    outlets_ = makePanel(QStringLiteral("Outlets"), outletsOBV_, QPoint(290, 100));
    actions_->setDelegate(this);
    outlets_->setDelegate(this);
    actionsOBV_->setTarget(this);
    outletsOBV_->setTarget(this);
    actionsOBV_->setObjects({QStringLiteral("Next Key View"), QStringLiteral("some words seperated"),
                             QStringLiteral("Animate")});
    outletsOBV_->setObjects({QStringLiteral("Next Key View"), QStringLiteral("Menu"), QStringLiteral("oneWord")});
    timer_.setInterval(kFadeInterval);
    connect(&timer_, &QTimer::timeout, this, &FDControlConnections::fade);
}

FDControlConnections::~FDControlConnections()
{
    // makePanel gives the panels no parent, so nothing else here would delete them.
    delete actions_;
    delete outlets_;
}

KTDict FDControlConnections::controlDefinitions()
{
    // What each form control class offers to connect, by the class name a stored form carries.
    // Every action here is one the form view carries out between two controls of these classes;
    // every control takes the next key view as an outlet.
    auto entry = [](const QStringList& actions) {
        KTDict e = KTDict::make();
        e.set(kActions, QVariant(titles(actions)));
        e.set(kOutlets, QVariant(titles({QStringLiteral("Next Key View")})));
        return QVariant(e);
    };
    const QStringList text = {QStringLiteral("Take String Value From"), QStringLiteral("Take Object Value From")};
    const QStringList numbers = {QStringLiteral("Take Int Value From"), QStringLiteral("Take Integer Value From"),
                                 QStringLiteral("Take Float Value From"), QStringLiteral("Take Double Value From")};
    const QStringList object = {QStringLiteral("Take Object Value From")};
    const QStringList click = {QStringLiteral("Perform Click")};
    const QStringList select = {QStringLiteral("Select Text")};
    const QStringList animation = {QStringLiteral("Start Animation"), QStringLiteral("Stop Animation")};

    // The lists are joined in the order the panel shows them: a button gets 1 + 2 + 4 = 7 actions,
    // with the click first. The names must match what definitionName returns exactly, or the
    // lookup finds no entry.
    const QList<std::pair<const char*, QStringList>> classes = {
        {"NSTextField", select + text + numbers},
        {"NSTokenField", select + text},
        {"NSButton", click + text + numbers},
        {"NSPopUpButton", text + numbers},
        {"RNFormPopUpButton", text + numbers},
        {"NSSlider", text + numbers},
        {"RNFormDatePicker", text},
        {"RNFormTextViewScrollView", text},
        {"RNFormRadioButtonMatrix", text + numbers},
        {"RNFormSegmentedControl", text + numbers},
        {"RNFormProgressIndicator", animation + text + numbers},
        {"RNNSImageView", object},
        // The media wells a form places for media fields.
        {"RNImageWell", object},
        {"RNAttachmentWell", object},
        {"RNFilePathWell", object},
        {"RNMovieViewWell", object},
        // A shape takes no value, so it carries out no action.
        {"FDShapeControl", {}},
    };
    KTDict def = KTDict::make();
    for (const auto& [cls, actions] : classes)
        def.set(QString::fromLatin1(cls), entry(actions));
    return def;
}

// The archived class name comes first because the table is keyed by it; the Qt class name serves
// only when there is none.
QString FDControlConnections::definitionName(const QWidget* control)
{
    if (!control)
        return {};
    const QString archived = FDControlKit::className(control);
    return archived.isEmpty() ? QString::fromLatin1(control->metaObject()->className()) : archived;
}

// The point is in the coordinates of the controls' geometry, caption included. The source is
// stored and the old destination cleared before the search, so after a miss doubleAction finds no
// pair and does nothing.
bool FDControlConnections::beginTargetActionForPoint(const QPointF& point, FDControl* source)
{
    sfdc_ = source;
    snsc_ = source ? source->NSControl() : nullptr;
    dfdc_ = nullptr;
    dnsc_ = nullptr;
    if (canvas_) {
        // From the front-most to the back-most: the back-most control under the point wins.
        const QList<FDControl*> order = canvas_->resetControls(false);
        // There is no break, so a later hit replaces an earlier one. With order A, B, C and the
        // point in both A and B, the walk goes C, B, A and ends with A.
        for (auto it = order.crbegin(); it != order.crend(); ++it) {
            FDControl* c = *it;
            if (c == source)
                continue;
            if (QRectF(c->geometry()).contains(point)) {
                dfdc_ = c;
                dnsc_ = c->NSControl();
            }
        }
    }
    if (!dfdc_) {
        if (actions_->isVisible())
            actions_->closeMe();
        return false;
    }
    // A control whose class has no entry still counts as a hit: the panels open with empty lists.
    const KTDict entry = dnsc_ ? def_.dict(definitionName(dnsc_)) : KTDict();
    actionsOBV_->setObjects(entry ? entry.stringList(kActions) : QStringList());
    outletsOBV_->setObjects(entry ? entry.stringList(kOutlets) : QStringList());
    if (!actions_->isVisible())
        fadeWindowIn(actions_);
    return true;
}

void FDControlConnections::doubleAction(FDActionOutletObjectView* list, int, const std::optional<QString>& name)
{
    if (list != actionsOBV_ && list != outletsOBV_)
        return;
    if (!sfdc_ || !dfdc_)
        return;  // the panels were opened without a connection line
    // The info is never handed back with setInfo, so the edits below rely on this handle sharing
    // the control's own dictionary.
    KTDict info = sfdc_->info();
    if (info.isNull())
        return;
    // A circled row with a name makes the connection; anything else removes it.
    const bool circled = list->circledRow() >= 0 && list->circledRow() < list->numberOfRows() && name;
    const QString uuid = dfdc_->info().string(kUUID);
    // The connection made or removed is one step of the canvas.
    const std::optional<FDCanvas::State> before =
        canvas_ ? std::optional<FDCanvas::State>(canvas_->state({sfdc_.data()})) : std::nullopt;
    // Runs on every way out from here on, including the return after an action, so the state taken
    // before the edits is registered once they are done. The returns above register nothing.
    auto registered = qScopeGuard([this, &before] {
        if (canvas_ && before)
            canvas_->registerChange(*before);
    });

    if (list == actionsOBV_) {
        if (circled) {
            // The stored action ends in a colon: a name "performClick" is kept as "performClick:".
            const QString action = *name + QLatin1Char(':');
            if (snsc_) {
                snsc_->setProperty("target", QVariant::fromValue<QObject*>(dnsc_.data()));
                snsc_->setProperty("action", action);
            }
            info.set(kTarget, uuid);
            info.set(kAction, action);
        } else {
            if (snsc_) {
                snsc_->setProperty("target", QVariant());
                snsc_->setProperty("action", QVariant());
            }
            info.remove(kTarget);
            info.remove(kAction);
        }
        return;
    }

    if (circled) {
        if (snsc_ && dnsc_) {
            if (*name == QLatin1String("nextKeyView")) {
                QWidget::setTabOrder(snsc_, dnsc_);
            } else {
                // Only a declared, writable object property of the control is set.
                const QByteArray key = name->toUtf8();
                const int index = snsc_->metaObject()->indexOfProperty(key.constData());
                if (index >= 0) {
                    const QMetaProperty property = snsc_->metaObject()->property(index);
                    if (property.isWritable() && property.metaType().flags() & QMetaType::PointerToQObject)
                        property.write(snsc_, QVariant::fromValue(dnsc_.data()));
                }
            }
        }
        // Recorded whether or not the live property could be set. The info names the destination
        // by its UUID, not by a pointer.
        info.set(kOutletValue, uuid);
        info.set(kOutletKey, *name);
    } else {
        info.remove(kOutletValue);
        info.remove(kOutletKey);
    }
}

void FDControlConnections::setAlpha(qreal alpha)
{
    // The clamp lets the fade land exactly on 0 or 1, which its end test needs: 0.90 + 0.15
    // becomes 1, not 1.05.
    alpha_ = qBound(0.0, alpha, 1.0);
    actions_->setWindowOpacity(alpha_);
    outlets_->setWindowOpacity(alpha_);
}

void FDControlConnections::fadeWindowIn(HUDWindow*)
{
    if (timer_.isActive()) {
        timer_.stop();  // carry on from the present transparency
    } else {
        setAlpha(0);
        actions_->show();
        actions_->raise();
        outlets_->show();
        outlets_->raise();
    }
    shouldFadeOut_ = false;
    timer_.start();
}

// Returning false keeps the panel from closing at once; fade hides both when it reaches 0. A fade
// already running turns round from its present transparency, otherwise it starts from full.
bool FDControlConnections::windowShouldClose(HUDWindow*)
{
    shouldFadeOut_ = true;
    if (timer_.isActive())
        timer_.stop();
    else
        setAlpha(1);
    timer_.start();
    return false;
}

// A full fade takes seven ticks of 0.15, about 210 ms; the eighth finds the end reached, stops the
// timer and, when fading out, hides the panels.
void FDControlConnections::fade()
{
    if (shouldFadeOut_ && alpha_ > 0) {
        setAlpha(alpha_ - kFadeStep);
    } else if (!shouldFadeOut_ && alpha_ < 1) {
        setAlpha(alpha_ + kFadeStep);
    } else {
        timer_.stop();
        if (shouldFadeOut_) {
            actions_->hide();
            outlets_->hide();
        }
    }
}
