#include "services/AboutBoxWindow.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

AboutBoxWindow::AboutBoxWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog)
{
    setWindowTitle(QStringLiteral("About Kelto"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    auto* icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/images/Kelto.svg")).pixmap(96, 96));
    icon->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(QStringLiteral("<b style='font-size:18pt'>Kelto</b>"));
    name->setAlignment(Qt::AlignCenter);
    const QString version = QApplication::applicationVersion().isEmpty() ? QStringLiteral("1.0") : QApplication::applicationVersion();
    auto* detail = new QLabel(QStringLiteral("Version %1").arg(version));
    detail->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addWidget(detail);
    setFixedSize(sizeHint().expandedTo(QSize(280, 220)));
}

void AboutBoxWindow::enableBlurForWindow(QWidget* window)
{
    if (window)
        window->update();
}
