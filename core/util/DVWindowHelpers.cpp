/*
 * Centres a widget on a screen, at once or by a short slide, and reads the web base address from
 * the settings. DVCenterWindow() is the index 0 case of DVCenterWindowOnScreen().
 */
#include "core/util/DVWindowHelpers.h"

#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>

void DVCenterWindow(QWidget* window, bool animate)
{
    DVCenterWindowOnScreen(window, animate, 0);
}

void DVCenterWindowOnScreen(QWidget* window, bool animate, int screenIndex)
{
    if (!window)
        return;
    QRect screen;
    // Index 0 does not consult the screen list, so the range check applies to the other indexes
    // only.
    if (screenIndex == 0) {
        screen = KTEnvironment::screenRect();
    } else {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screenIndex < 0 || screenIndex >= screens.size())
            return;
        screen = screens.at(screenIndex)->availableGeometry();
    }
    // A top-level window is measured with its frame, because move() places the frame's corner. On
    // a screen 1000 wide starting at 0, a frame 400 wide goes to x = 500 - 200 = 300.
    const QSize size = window->isWindow() ? window->frameGeometry().size() : window->size();
    const QPoint target(screen.x() + screen.width() / 2 - size.width() / 2,
                        screen.y() + screen.height() / 2 - size.height() / 2);
    if (animate && window->isVisible() && KTSettings::standard().boolValue(QStringLiteral("Animations"))) {
        // The window is the animation's parent, so closing down the window mid-slide also ends the
        // animation.
        auto* animation = new QPropertyAnimation(window, "pos", window);
        animation->setDuration(200);
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        window->move(target);
    }
}

QString DVWebsiteURL()
{
    QString url = KTSettings::standard().string(QStringLiteral("DVWebsiteURL")).trimmed();
    if (url.isEmpty())
        url = QStringLiteral("https://kelto.invalid");
    // A loop, because the setting may end in several slashes.
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}
