/*
 * Runs the find bar: it lays out and paints the controls, and passes searches and replacements to
 * one of two controllers, plain or regular expression, through controller_. Options go to both
 * controllers, while the find and replace strings go to the active one and are handed over on a
 * mode switch. state_ is 0 for the one-row bar and 2 for the expanded one, and is derived from the
 * height whenever the bar is opened or dragged. Every change of the bar's geometry is followed by
 * placeText, which gives the text area the room that is left.
 */
#include "scripting/find/KTFileFindView.h"

#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "platform/KTSettings.h"
#include "scripting/find/KTFileFindBorderlessButton.h"
#include "scripting/find/KTFileFindCheckButton.h"
#include "scripting/find/KTFileFindGradientButton.h"
#include "scripting/find/KTFileFindPopupButton.h"
#include "scripting/find/KTFileFindSegmentedControl.h"
#include "scripting/find/KTFileFindTextField.h"

#include <QMouseEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace {

constexpr int kNormalHeight = 37;
constexpr int kExpandedHeight = 96;
constexpr int kMaxHeight = 250;
// About halfway between the two heights, so a dragged bar snaps to the nearer form.
constexpr int kExpandThreshold = 66;
constexpr int kMaxHistory = 10;
// History entries start at this index, so it must match the items the constructor adds to the menu
// before any entry.
constexpr int kHistoryFixedItems = 3;  // the title item, "Clear Menu", the separator

const char* const kSyntaxKey = "KTFF Syntax Type";
// Each string is both the menu title and the settings key, so rewording one would lose the stored
// choice. The defaults below belong to them by position.
const char* const kOptionKeys[] = {"Dot Matches Newlines", "^ and $ Match Line Boundaries", "Free Spacing",
                                   "Ignore Empty Matches", "Capture Numbered Groups"};
const bool kOptionDefaults[] = {false, true, false, true, true};
// The chosen title itself is stored as the setting. The empty string stands for a separator in the
// menu.
const char* const kSyntaxTitles[] = {"Ruby (default)", "", "POSIX Basic", "POSIX Extended", "Emacs",
                                     "grep",           "GNU", "Java",     "Perl"};

QColor white(qreal level) { return QColor::fromRgbF(float(level), float(level), float(level)); }

// Menu titles are shown literally: "&" is not a mnemonic.
QString menuText(const QString& text)
{
    QString t = text;
    return t.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

KTFileFindView::KTFileFindView(QWidget* parent)
    : QWidget(parent)
    , normal_(std::make_unique<KTFileFindController_Normal>())
    , regex_(std::make_unique<KTFileFindController_Regex>())
{
    setObjectName(QStringLiteral("fileFindView"));
    // The bar starts in plain mode; controller_ only points at one of the two owned controllers
    // and is not an owner itself.
    controller_ = normal_.get();

    expand_ = new KTFileFindBorderlessButton(this);
    expand_->setImage(QStringLiteral("KTFileFind_Expand_Normal"), QStringLiteral("▸"));
    expand_->resize(13, 20);
    connect(expand_, &QAbstractButton::clicked, this, &KTFileFindView::expandButton);

    regexToggle_ = new KTFileFindBorderlessButton(this);
    regexToggle_->setCheckable(true);
    regexToggle_->setImage(QStringLiteral("KTFileFind_Regex_Normal"), QStringLiteral(".*"));
    regexToggle_->setAlternateImage(QStringLiteral("KTFileFind_Regex_Selected"), QStringLiteral(".*"));
    regexToggle_->setToolTip(QStringLiteral("Regular expressions"));
    regexToggle_->resize(28, 20);
    connect(regexToggle_, &QAbstractButton::clicked, this, &KTFileFindView::regexButton);

    findField_ = new KTFileFindTextField(this);
    findField_->setObjectName(QStringLiteral("findField"));
    findField_->setPlaceholderText(QStringLiteral("Find"));
    findField_->resize(30, 22);
    // textEdited reports the user's typing but not setText, so code that fills the field has to
    // call controlTextDidChange itself.
    connect(findField_, &QLineEdit::textEdited, this, &KTFileFindView::controlTextDidChange);

    arrows_ = new KTFileFindSegmentedControl(this);
    arrows_->resize(63, 22);
    connect(arrows_, &KTFileFindSegmentedControl::segmentClicked, this,
            [this](int segment) { findButtons(segment == 1); });

    replaceField_ = new KTFileFindTextField(this);
    replaceField_->setObjectName(QStringLiteral("replaceField"));
    replaceField_->setPlaceholderText(QStringLiteral("Replace"));
    replaceField_->resize(30, 22);

    replace_ = new KTFileFindGradientButton(QStringLiteral("Replace"), this);
    replace_->resize(63, 22);
    connect(replace_, &QAbstractButton::clicked, this, &KTFileFindView::replaceOne);
    replaceAll_ = new KTFileFindGradientButton(QStringLiteral("Replace All"), this);
    replaceAll_->resize(83, 22);
    connect(replaceAll_, &QAbstractButton::clicked, this, &KTFileFindView::replaceAll);
    replaceAndFind_ = new KTFileFindGradientButton(QStringLiteral("Replace and Find"), this);
    replaceAndFind_->resize(154, 22);
    connect(replaceAndFind_, &QAbstractButton::clicked, this, &KTFileFindView::replaceAndFind);

    close_ = new KTFileFindBorderlessButton(this);
    close_->setImage(QStringLiteral("KTFileFind_CloseButton"), QStringLiteral("×"));
    close_->resize(15, 16);
    connect(close_, &QAbstractButton::clicked, this, &KTFileFindView::closeBar);

    wrapAround_ = new KTFileFindCheckButton(QStringLiteral("Wrap Around"), this);
    // setChecked does not emit clicked, so the controllers hear nothing of these initial marks;
    // their own starting values have to agree with them.
    wrapAround_->setChecked(true);
    wrapAround_->resize(92, 18);
    connect(wrapAround_, &QAbstractButton::clicked, this, &KTFileFindView::wrapAround);
    ignoreCase_ = new KTFileFindCheckButton(QStringLiteral("Ignore Case"), this);
    ignoreCase_->setChecked(true);
    ignoreCase_->resize(86, 18);
    connect(ignoreCase_, &QAbstractButton::clicked, this, &KTFileFindView::ignoreCase);
    selectedTextOnly_ = new KTFileFindCheckButton(QStringLiteral("Selected Text Only"), this);
    selectedTextOnly_->resize(122, 18);
    connect(selectedTextOnly_, &QAbstractButton::clicked, this, &KTFileFindView::selectedTextOnly);

    history_ = new KTFileFindPopupButton(this);
    history_->setMenuTitle(QStringLiteral("History"));
    history_->resize(92, 17);
    historyMenu_ = new QMenu(history_);
    // The hidden item still counts in actions(), so it is one of the kHistoryFixedItems.
    historyMenu_->addAction(QString())->setVisible(false);  // the pull-down's title item
    historyAddTagItem();
    historyMenu_->addSeparator();
    history_->setMenu(historyMenu_);
    connect(historyMenu_, &QMenu::triggered, this, &KTFileFindView::historyMenu);

    // The options' defaults, written where the user's settings hold none.
    KTSettings& settings = KTSettings::standard();
    // Only missing values are written, so a user's choice survives each new bar. This has to come
    // before the menus below, which take their check marks from the settings.
    if (!settings.hasStoredValue(QString::fromLatin1(kSyntaxKey)))
        settings.setValue(QString::fromLatin1(kSyntaxKey), QStringLiteral("Ruby (default)"));
    for (int i = 0; i < 5; ++i)
        if (!settings.hasStoredValue(QString::fromLatin1(kOptionKeys[i])))
            settings.setValue(QString::fromLatin1(kOptionKeys[i]), kOptionDefaults[i]);

    regexOptions_ = new KTFileFindPopupButton(this);
    regexOptions_->setMenuTitle(QStringLiteral("Regex Options"));
    regexOptions_->resize(116, 17);
    regexOptionsMenu_ = new QMenu(regexOptions_);
    regexOptionsMenu_->addAction(QString())->setVisible(false);
    syntaxOptions_ = new QMenu(QStringLiteral("Syntax"), regexOptionsMenu_);
    const QString storedSyntax = settings.string(QString::fromLatin1(kSyntaxKey));
    for (const char* title : kSyntaxTitles) {
        if (!*title) {
            syntaxOptions_->addSeparator();
            continue;
        }
        QAction* item = syntaxOptions_->addAction(QString::fromLatin1(title));
        item->setCheckable(true);
        item->setChecked(item->text() == storedSyntax);
    }
    regexOptionsMenu_->addMenu(syntaxOptions_);
    regexOptionsMenu_->addSeparator();
    for (const char* key : kOptionKeys) {
        QAction* item = regexOptionsMenu_->addAction(QString::fromLatin1(key));
        item->setCheckable(true);
        item->setChecked(settings.boolValue(item->text()));
        // The key in the data also marks the item as an option; the handler of the menu's
        // triggered signal relies on it.
        item->setData(QString::fromLatin1(key));
    }
    regexOptions_->setMenu(regexOptionsMenu_);
    connect(syntaxOptions_, &QMenu::triggered, this, [this](QAction* item) { syntaxMode(item); });
    connect(regexOptionsMenu_, &QMenu::triggered, this, [this](QAction* item) {
        // A submenu's triggered signal is also emitted by its parent menu, so syntax choices
        // arrive here too. They carry no data and are left to syntaxMode.
        if (item->data().isValid())
            regexOptionsMenu(item);
    });

    // Closed until first opened; the first opening takes its mode from this height.
    setGeometry(0, -kNormalHeight, 600, kNormalHeight);
    // Places every control, so it can run only once all of them have been created.
    setup();
    // An explicit hide keeps the bar from appearing together with its parent when that is first
    // shown.
    QWidget::hide();
}

KTFileFindView::~KTFileFindView() = default;

// The bar needs its parent before this call, since the event filter that follows the parent's
// resizing is installed here. tv is the text searched in; aux is the widget that is moved and
// resized to make room for the bar.
void KTFileFindView::setTextView(QPlainTextEdit* tv, QWidget* aux)
{
    tv_ = tv;
    aux_ = aux;
    normal_->setTextView(tv);
    regex_->setTextView(tv);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    placeText();
}

QColor KTFileFindView::invalidColor() { return QColor::fromRgbF(0.984f, 0.937f, 0.929f); }
QColor KTFileFindView::validColor() { return QColor::fromRgbF(0.951f, 0.984f, 0.929f); }

// ---- Commands -------------------------------------------------------------------------------

void KTFileFindView::action(int code)
{
    if (!openable_)
        return;
    // Codes 2 and 3 search without opening the bar, so a repeated search works while it is closed.
    switch (code) {
    case 1: openBar(); break;
    case 2: findButtons(true); break;
    case 3: findButtons(false); break;
    case 4: {
        // Without a selection the command does nothing, not even open the bar.
        if (!tv_ || !tv_->textCursor().hasSelection())
            return;
        openBar();
        // A selection across lines holds paragraph separators; the field shows line breaks.
        QString selected = tv_->textCursor().selectedText();
        selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        findField_->setText(selected);
        controlTextDidChange();
        break;
    }
    default: break;
    }
}

// Mirrors action for enabling the menu commands: searching needs a text in the find field, using
// the selection needs a selection, and a bar that is not openable offers nothing.
bool KTFileFindView::validatesAction(int code) const
{
    if (!openable_)
        return false;
    switch (code) {
    case 1: return true;
    case 2:
    case 3: return !findField_->text().isEmpty();
    case 4: return tv_ && tv_->textCursor().hasSelection();
    default: return false;
    }
}

// Switching this off does not close an open bar. It stops commands, opening, height changes by the
// expand button and the layout in setup; closeBar still works.
void KTFileFindView::setOpenable(bool openable)
{
    openable_ = openable;
}

bool KTFileFindView::isOpen() const { return open_; }

// Turns a wished height into an allowed one and sets state_ to match. 65 gives 37 and state 0; 66
// gives 96 and state 2; 150 stays 150; 300 is cut to 250.
int KTFileFindView::heightForRequest(int height)
{
    if (height < kExpandThreshold) {
        state_ = 0;
        height = kNormalHeight;
    } else {
        state_ = 2;
        height = qMax(height, kExpandedHeight);
    }
    return qMin(height, kMaxHeight);
}

void KTFileFindView::placeOpen(int height)
{
    const int w = parentWidget() ? parentWidget()->width() : width();
    setGeometry(x(), 0, w, height);
    placeText();
}

// Fills the container below the bar with the text area, or the whole height when the bar is
// closed. It reads open_ and the bar's geometry, so both must be up to date before the call. In a
// container lower than the bar the height becomes 0, not negative.
void KTFileFindView::placeText()
{
    if (!aux_ || !parentWidget())
        return;
    const QWidget* container = parentWidget();
    const int top = open_ ? y() + height() : 0;
    aux_->setGeometry(aux_->x(), top, container->width() - aux_->x(), qMax(0, container->height() - top));
}

void KTFileFindView::openBar()
{
    if (!openable_)
        return;
    // A closed bar keeps its height, so it reopens in the form it was closed in: 150 comes back as
    // 150, expanded.
    const int h = heightForRequest(height());
    open_ = true;
    QWidget::show();
    raise();
    placeOpen(h);
    // Needed even though resizeEvent calls it, because reopening at the same size need not bring a
    // resize.
    setup();
    findField_->setFocus(Qt::OtherFocusReason);
}

void KTFileFindView::closeBar()
{
    open_ = false;
    const int w = parentWidget() ? parentWidget()->width() : width();
    // The bar is parked just above the container with its height unchanged, as openBar derives the
    // form from that height.
    setGeometry(x(), -height(), w, height());
    QWidget::hide();
    placeText();
    if (tv_)
        tv_->setFocus(Qt::OtherFocusReason);
}

// Applies the standard height of a form, so a height reached by dragging is not remembered: a bar
// dragged to 150, contracted and expanded again is 96 high.
void KTFileFindView::setHeightForState(int state)
{
    if (!openable_)
        return;
    const int h = state == 2 ? kExpandedHeight : kNormalHeight;
    setGeometry(x(), y(), width(), h);
    placeText();
}

void KTFileFindView::expandButton()
{
    state_ = state_ == 2 ? 0 : 2;
    setHeightForState(state_);
    // The arrow image and the lower row depend on state_, not on the size alone, so they are
    // refreshed here.
    setup();
}

// ---- Layout ---------------------------------------------------------------------------------

void KTFileFindView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setup();
}

// Places all controls from the current size and state_. Each control in the top row starts from
// the right edge of the one before, so the order of the calls matters.
void KTFileFindView::setup()
{
    if (!openable_)
        return;
    const int w = width();
    const int h = height();
    const bool expanded = state_ == 2;
    // 336 is the width of everything in the top row but the two fields. At width 600 each field
    // gets 132, and the close button ends at 594, 6 short of the edge. Below 336 the fields have
    // no width and the row runs past the edge.
    const int field = qMax(0, int(std::floor((w - 336) / 2.0)));
    // At the expanded height of 96 the fields are 49 high and end at y 56, level with the bottom
    // of Replace and Find and above the dividing line at 65.
    const int fieldHeight = expanded ? qMax(22, h - 47) : 22;
    auto right = [](const QWidget* control) { return control->x() + control->width(); };

    expand_->setGeometry(12, 10, 13, 20);
    expand_->setImage(expanded ? QStringLiteral("KTFileFind_Contract_Normal") : QStringLiteral("KTFileFind_Expand_Normal"),
                      expanded ? QStringLiteral("▾") : QStringLiteral("▸"));
    regexToggle_->setGeometry(32, 8, 28, 20);
    findField_->setGeometry(68, 7, field, fieldHeight);
    arrows_->setGeometry(right(findField_) + 8, 7, 63, 22);
    replaceField_->setGeometry(right(arrows_) + 8, 7, field, fieldHeight);
    replace_->setGeometry(right(replaceField_) + 8, 7, 63, 22);
    replaceAll_->setGeometry(right(replace_) + 8, 7, 83, 22);
    close_->setGeometry(right(replaceAll_) + 6, 10, 15, 16);
    replaceAndFind_->setGeometry(right(replaceField_) + 8, 34, 154, 22);
    wrapAround_->setGeometry(12, h - 24, 92, 18);
    ignoreCase_->setGeometry(right(wrapAround_) + 20, h - 24, 86, 18);
    selectedTextOnly_->setGeometry(right(ignoreCase_) + 20, h - 24, 122, 18);
    history_->setGeometry(w - 224, h - 24, 92, 17);
    regexOptions_->setGeometry(w - 124, h - 24, 116, 17);
    // In the one-row form these would lie over or below the top row, so they are hidden rather
    // than moved.
    for (QWidget* control : {static_cast<QWidget*>(replaceAndFind_), static_cast<QWidget*>(wrapAround_),
                             static_cast<QWidget*>(ignoreCase_), static_cast<QWidget*>(selectedTextOnly_),
                             static_cast<QWidget*>(history_), static_cast<QWidget*>(regexOptions_)})
        control->setVisible(expanded);
    update();
}

void KTFileFindView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect body = rect().adjusted(0, 1, 0, -1);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, white(0.898));
    fill.setColorAt(1, white(0.835));
    p.fillRect(body, fill);
    p.setPen(white(0.933));
    p.drawLine(0, 0, width(), 0);
    p.setPen(white(0.710));
    p.drawLine(0, height() - 1, width(), height() - 1);
    // A dark line with a light one below it forms the groove above the options row; at height 96
    // they are at y 65 and 66.
    if (state_ == 2) {
        p.setPen(white(0.710));
        p.drawLine(0, height() - 31, width(), height() - 31);
        p.setPen(white(0.933));
        p.drawLine(0, height() - 30, width(), height() - 30);
    }
    // The resize handle at the bottom-right corner.
    const QPixmap handle = KTImage::named(QStringLiteral("KTFileFind_ResizeHandle"));
    if (!handle.isNull()) {
        p.drawPixmap(width() - 1 - handle.width(), height() - 2 - handle.height(), handle);
    } else {
        // Without the image, diagonal strokes reaching 9 pixels in from the right edge mark the
        // corner, inside the 10 pixels that mousePressEvent accepts.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(white(0.55));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(width() - 3 - 3 * i, height() - 3), QPointF(width() - 3, height() - 3 - 3 * i));
    }
}

void KTFileFindView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (at.x() >= width() - 10 && at.y() >= height() - 10) {
        resizing_ = true;
        // The drag is measured in global coordinates from its start. Local ones would shift as the
        // window and the bar change size under the pointer.
        startPoint_ = event->globalPosition().toPoint();
        startRect_ = window()->geometry();
        startFindViewRect_ = geometry();
        startAuxFrame_ = aux_ ? aux_->geometry() : QRect();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Moving sideways resizes the window, moving down or up resizes the bar. Both are computed from
// the sizes at the press, so rounding to an allowed height does not add up: from 37, moving 28
// down gives 65 and stays at 37, one more gives 66 and snaps to 96.
void KTFileFindView::mouseMoveEvent(QMouseEvent* event)
{
    if (!resizing_)
        return QWidget::mouseMoveEvent(event);
    const QPoint moved = event->globalPosition().toPoint() - startPoint_;
    QWidget* w = window();
    if (w != this && w->isWindow())
        w->resize(qMax(w->minimumWidth(), startRect_.width() + moved.x()), startRect_.height());
    placeOpen(heightForRequest(startFindViewRect_.height() + moved.y()));
    setup();
}

void KTFileFindView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!resizing_)
        return QWidget::mouseReleaseEvent(event);
    resizing_ = false;
}

bool KTFileFindView::eventFilter(QObject* watched, QEvent* event)
{
    // Follows the parent's width and keeps a closed bar parked above the edge. The event is not
    // consumed, so the parent still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        const int w = parentWidget()->width();
        setGeometry(x(), open_ ? 0 : -height(), w, height());
        placeText();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Searching ------------------------------------------------------------------------------

void KTFileFindView::controlTextDidChange()
{
    // The result of handing over the text is used only for the colours; -1 marks a failure in
    // regular-expression mode.
    const int result = controller_->setFindString(findField_->text());
    setFieldColors(result);
}

void KTFileFindView::findButtons(bool forward)
{
    const int result = controller_->search(forward);
    setFieldColors(result);
    recordHistory(findField_->text());
}

// Colours both fields and sets the find field's tip from a search result. Plain mode shows white
// and no tip whatever the result, so leaving the regular-expression mode also clears an old error.
void KTFileFindView::setFieldColors(int result)
{
    QColor colour = Qt::white;
    QString tip;
    if (regexMode_) {
        colour = result == -1 ? invalidColor() : validColor();
        if (result == -1)
            tip = regex_->lastError();
    }
    for (KTFileFindTextField* field : {findField_, replaceField_}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, colour);
        field->setPalette(palette);
    }
    findField_->setToolTip(tip);
    // Other errors wait in the tip until the pointer rests on the field; this one is shown at
    // once. The visibility check matters because a search can run with the bar closed.
    if (tip == KTFileFindController_Regex::tooComplexMessage() && findField_->isVisible())
        QToolTip::showText(findField_->mapToGlobal(QPoint(0, findField_->height())), tip, findField_);
}

void KTFileFindView::replaceOne()
{
    // A text that cannot be edited now (being loaded, or edited elsewhere) is not replaced in.
    if (tv_ && tv_->isReadOnly()) {
        KTEnvironment::beep();
        return;
    }
    // Typing in the replace field is not reported to the controller, so its text is handed over
    // just before each replacement.
    controller_->setReplaceString(replaceField_->text());
    controller_->replace();
    showReplaceRefusal();
}

void KTFileFindView::replaceAll()
{
    if (tv_ && tv_->isReadOnly()) {
        KTEnvironment::beep();
        return;
    }
    controller_->setReplaceString(replaceField_->text());
    controller_->replaceAll();
    showReplaceRefusal();
}

// Runs after each replacement, successful or not: with no refusal the message is empty, which
// restores the colour of the current mode and removes an earlier tip.
void KTFileFindView::showReplaceRefusal()
{
    // A Replace or Replace All refused for its size says so on the replace field.
    const QString message = controller_->refusedTooLarge() ? KTFileFindController_Normal::tooLargeMessage() : QString();
    QPalette palette = replaceField_->palette();
    const QColor plain = regexMode_ ? validColor() : QColor(Qt::white);
    palette.setColor(QPalette::Base, message.isEmpty() ? plain : invalidColor());
    replaceField_->setPalette(palette);
    replaceField_->setToolTip(message);
    if (!message.isEmpty() && replaceField_->isVisible())
        QToolTip::showText(replaceField_->mapToGlobal(QPoint(0, replaceField_->height())), message, replaceField_);
}

// Goes to both controllers, not just the active one, as the mode may have been switched since a
// replacement.
void KTFileFindView::finishReplacing()
{
    normal_->finishReplacing();
    regex_->finishReplacing();
}

// The search follows even when replaceOne only beeped because the text is read-only.
void KTFileFindView::replaceAndFind()
{
    replaceOne();
    controller_->search(true);
}

// This and the next two options are set on both controllers, so they still hold after a switch of
// mode.
void KTFileFindView::wrapAround(bool on)
{
    normal_->setWrapAround(on);
    regex_->setWrapAround(on);
}

void KTFileFindView::ignoreCase(bool on)
{
    normal_->setIgnoreCase(on);
    regex_->setIgnoreCase(on);
}

void KTFileFindView::selectedTextOnly(bool on)
{
    normal_->setSelectedTextOnly(on);
    regex_->setSelectedTextOnly(on);
}

// ---- Mode -----------------------------------------------------------------------------------

void KTFileFindView::regexButton()
{
    switchMode(regexToggle_->isChecked());
}

// Makes the other controller active and gives it the texts of both fields, since edits made before
// reached only the previous one. regexMode_ is set first because setFieldColors reads it.
void KTFileFindView::switchMode(bool regex)
{
    regexMode_ = regex;
    regexToggle_->setChecked(regex);
    setFieldColors(0);
    findField_->setPlaceholderText(regex ? QStringLiteral("Find Expression") : QStringLiteral("Find"));
    replaceField_->setPlaceholderText(regex ? QStringLiteral("Replace Expression") : QStringLiteral("Replace"));
    controller_ = regex ? static_cast<KTFileFindController_Normal*>(regex_.get()) : normal_.get();
    controller_->setFindString(findField_->text());
    controller_->setReplaceString(replaceField_->text());
}

void KTFileFindView::regexOptionsMenu(QAction* item)
{
    const QString key = item->data().toString();
    // Only stored here: the regular-expression controller reads the settings at its next
    // operation.
    KTSettings::standard().setValue(key, item->isChecked());
}

// Makes the checkable items exclusive by hand. The chosen one is checked again because clicking
// the current syntax would otherwise uncheck it and leave none marked.
void KTFileFindView::syntaxMode(QAction* item)
{
    for (QAction* other : syntaxOptions_->actions())
        if (other != item)
            other->setChecked(false);
    item->setChecked(true);
    KTSettings::standard().setValue(QString::fromLatin1(kSyntaxKey), item->text());
}

// ---- History --------------------------------------------------------------------------------

void KTFileFindView::historyAddTagItem()
{
    QAction* clear = historyMenu_->addAction(QStringLiteral("Clear Menu"));
    // The number -1 tells this item from the history entries, whose data is a list.
    clear->setData(-1);
}

// Reads the history back from the menu, which is its only store here: each entry's data is the
// text and 1 for a regular expression or 0 for plain. Newest come first.
QList<std::pair<QString, int>> KTFileFindView::historyEntries() const
{
    QList<std::pair<QString, int>> entries;
    const QList<QAction*> items = historyMenu_->actions();
    for (qsizetype i = kHistoryFixedItems; i < items.size(); ++i) {
        const QVariantList entry = items.at(i)->data().toList();
        if (entry.size() == 2)
            entries.append({entry.at(0).toString(), entry.at(1).toInt()});
    }
    return entries;
}

void KTFileFindView::recordHistory(const QString& text)
{
    if (text.isEmpty())
        return;
    // A text already listed keeps its place and its recorded mode, even if it is now searched in
    // the other mode.
    for (const auto& entry : historyEntries())
        if (entry.first == text)
            return;
    const QList<QAction*> items = historyMenu_->actions();
    // New entries go in front of the newest one; with none yet, the null pointer makes
    // insertAction append.
    QAction* before = items.size() > kHistoryFixedItems ? items.at(kHistoryFixedItems) : nullptr;
    auto* entry = new QAction(menuText(text), historyMenu_);
    // The data holds the text as typed, since the title has its ampersands doubled: a&b is shown
    // from a&&b.
    entry->setData(QVariantList{text, regexMode_ ? 1 : 0});
    historyMenu_->insertAction(before, entry);
    // With 3 fixed items and 10 entries the limit is 13 actions; an eleventh entry makes 14, and
    // the last, the oldest, is removed.
    while (historyMenu_->actions().size() > kHistoryFixedItems + kMaxHistory) {
        QAction* oldest = historyMenu_->actions().last();
        historyMenu_->removeAction(oldest);
        delete oldest;
    }
}

void KTFileFindView::historyMenu(QAction* item)
{
    if (item->data().toInt() == -1 && item->data().typeId() == QMetaType::Int) {
        // actions() returns a copy of the list, so indexes stay valid while entries are removed.
        // The fixed items, among them the one being triggered, are not deleted.
        const QList<QAction*> items = historyMenu_->actions();
        for (qsizetype i = kHistoryFixedItems; i < items.size(); ++i) {
            historyMenu_->removeAction(items.at(i));
            delete items.at(i);
        }
        return;
    }
    const QVariantList entry = item->data().toList();
    if (entry.size() != 2)
        return;
    // setText does not emit textEdited, so the active controller is told by hand. If the entry was
    // made in the other mode, switchMode then passes the same text to that mode's controller.
    findField_->setText(entry.at(0).toString());
    controlTextDidChange();
    const bool regex = entry.at(1).toInt() == 1;
    if (regex != regexMode_)
        switchMode(regex);
}
