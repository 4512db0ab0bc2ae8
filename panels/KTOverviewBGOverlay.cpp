/*
 * Shades the background in one style and collects typed letters until they spell one of two words.
 * Each word runs a replaceable handler if one is set and otherwise a built-in action. The letters
 * belong to each overlay, while the handlers are shared by all of them.
 */
#include "panels/KTOverviewBGOverlay.h"

#include "core/data/KTDocumentServices.h"
#include "shell/window/DVMenuCommands.h"
#include "panels/DVOverviewStyle.h"
#include "shell/window/DVDocumentWindow.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

// An empty function means the built-in action, so passing empty ones to setWordHandlers() restores
// the defaults.
std::function<void(QWidget*)> gSnake;
std::function<void()> gTangerine;

void openSnake(QWidget* overlay)
{
    if (gSnake) {
        gSnake(overlay);
        return;
    }
    // Nothing happens if the overlay sits in another kind of window or no document services are
    // found.
    if (auto* window = qobject_cast<DVDocumentWindow*>(overlay->window()))
        if (KTDocumentServices* document = KTDocumentServices::of(window->document()))
            document->switchToTView();
}

void showTangerine()
{
    if (gTangerine) {
        gTangerine();
        return;
    }
    DVMenuCommands::perform(QStringLiteral("showEasterAboutBox"));
}

}  // namespace

KTOverviewBGOverlay::KTOverviewBGOverlay(QWidget* parent)
    : QWidget(parent)
{
    // Focus comes by clicking and not by the Tab key, so the overlay stays out of the tab order.
    setFocusPolicy(Qt::ClickFocus);
}

void KTOverviewBGOverlay::setWordHandlers(std::function<void(QWidget*)> snake, std::function<void()> tangerine)
{
    gSnake = std::move(snake);
    gTangerine = std::move(tangerine);
}

void KTOverviewBGOverlay::paintEvent(QPaintEvent* event)
{
    if (DVOverviewStyle::current() != DVOverviewStyle::Perforated)
        return;
    QPainter p(this);
    // The shading spans the whole overlay, whatever part is being redrawn.
    p.setClipRect(event->rect());
    DVOverviewStyle::fillGradient(p, rect(), QColor::fromRgbF(0, 0, 0, 0), QColor::fromRgbF(0, 0, 0, 0.425), 270);
}

void KTOverviewBGOverlay::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // The base handler ignores the press, which lets it travel on to the parent widget.
    QWidget::mousePressEvent(event);
}

void KTOverviewBGOverlay::keyPressEvent(QKeyEvent* event)
{
    // The letters of both words in one set; each key is tested singly, and order matters only in
    // the comparisons below.
    static const QString letters = QStringLiteral("snaketangerine");
    const QString typed = event->text();
    // A key without text, such as Shift or an arrow, clears the buffer just as a foreign letter
    // does.
    if (typed.size() == 1 && letters.contains(typed, Qt::CaseInsensitive))
        tBuffer_.append(typed);
    else
        tBuffer_.clear();
    // The whole buffer has to equal the word: "ssnake" does not match, and a key outside the set,
    // such as the space bar, is needed to start afresh.
    if (tBuffer_.compare(QLatin1String("snake"), Qt::CaseInsensitive) == 0)
        openSnake(this);
    else if (tBuffer_.compare(QLatin1String("tangerine"), Qt::CaseInsensitive) == 0)
        showTangerine();
}
