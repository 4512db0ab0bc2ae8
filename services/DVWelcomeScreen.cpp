#include "services/DVWelcomeScreen.h"

#include "platform/KTDocumentControllerBase.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

DVWelcomeScreen* DVWelcomeScreen::sharedWelcome()
{
    static std::mutex lock;
    static DVWelcomeScreen* shared = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!shared)
        shared = new DVWelcomeScreen;
    return shared;
}

QWidget* DVWelcomeScreen::sharedWelcomeWindow() { return sharedWelcome()->welcomeWindow(); }

DVWelcomeScreen::DVWelcomeScreen()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("DVWelcomeWindow"));
    window->setWindowTitle(QStringLiteral("Welcome to Kelto"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->installEventFilter(this);

    auto* left = new QVBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/images/Kelto.svg")).pixmap(128, 128));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("<span style='font-size:20pt; font-weight:600'>Welcome to Kelto</span>"));
    title->setAlignment(Qt::AlignCenter);
    auto* newButton = new QPushButton(QStringLiteral("New Document"));
    newButton->setObjectName(QStringLiteral("barNewButton"));
    auto* openButton = new QPushButton(QStringLiteral("Open…"));
    openButton->setObjectName(QStringLiteral("barOpenButton"));
    auto* quitButton = new QPushButton(QStringLiteral("Quit"));
    quitButton->setObjectName(QStringLiteral("barQuitButton"));
    left->addStretch();
    left->addWidget(icon);
    left->addWidget(title);
    left->addSpacing(16);
    left->addWidget(newButton);
    left->addWidget(openButton);
    left->addStretch();
    left->addWidget(quitButton);

    auto* right = new QVBoxLayout;
    auto* recentTitle = new QLabel(QStringLiteral("<b>Recent Documents</b>"));
    recent_ = new QListWidget;
    recent_->setObjectName(QStringLiteral("recentItemsTable"));
    auto* clearButton = new QPushButton(QStringLiteral("Clear"));
    clearButton->setObjectName(QStringLiteral("clearRecentsButton"));
    right->addWidget(recentTitle);
    right->addWidget(recent_);
    right->addWidget(clearButton, 0, Qt::AlignRight);

    auto* layout = new QHBoxLayout(window);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    window->resize(640, 400);
    window_ = window;

    connect(newButton, &QPushButton::clicked, this, &DVWelcomeScreen::new_);
    connect(openButton, &QPushButton::clicked, this, &DVWelcomeScreen::open);
    connect(quitButton, &QPushButton::clicked, this, &DVWelcomeScreen::quit);
    connect(clearButton, &QPushButton::clicked, this, &DVWelcomeScreen::clearRecents);
    connect(recent_, &QListWidget::itemDoubleClicked, this, &DVWelcomeScreen::doubleClicked);
    reloadTable();
}

bool DVWelcomeScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show))
        reloadTable();
    return QObject::eventFilter(watched, event);
}

void DVWelcomeScreen::new_()
{
    if (auto* controller = KTDocumentControllerBase::sharedDocumentController())
        controller->newDocument();
    if (window_)
        window_->close();
}

void DVWelcomeScreen::open()
{
    if (auto* controller = KTDocumentControllerBase::sharedDocumentController())
        controller->openDocument();
    if (window_)
        window_->close();
}

void DVWelcomeScreen::quit() { QApplication::quit(); }

void DVWelcomeScreen::clearRecents()
{
    if (auto* controller = KTDocumentControllerBase::sharedDocumentController())
        controller->clearRecentDocuments();
    reloadTable();
}

void DVWelcomeScreen::reloadTable()
{
    auto* controller = KTDocumentControllerBase::sharedDocumentController();
    source_ = controller ? controller->recentDocumentPaths() : QStringList();
    recent_->clear();
    for (const QString& path : source_) {
        auto* item = new QListWidgetItem(QFileInfo(path).completeBaseName(), recent_);
        item->setToolTip(path);
        item->setData(Qt::UserRole, path);
    }
}

void DVWelcomeScreen::doubleClicked(QListWidgetItem* item)
{
    const QString path = item ? item->data(Qt::UserRole).toString() : QString();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        if (auto* controller = KTDocumentControllerBase::sharedDocumentController()) {
            QString error;
            controller->openDocumentWithContentsOfPath(path, true, &error);
        }
    }
    if (window_)
        window_->close();
}
