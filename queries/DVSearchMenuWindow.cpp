#include "queries/DVSearchMenuWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

DVSearchMenuWindow::DVSearchMenuWindow(QLineEdit* searchField)
    : QWidget(searchField ? searchField->window() : nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setFixedSize(339, 45);
    setStyleSheet(QStringLiteral("DVSearchMenuWindow { background: #f4f4f4; border: 1px solid #a8a8a8; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    text_ = new QLineEdit;
    text_->setPlaceholderText(QStringLiteral("Search the document"));
    hint_ = new QLabel(QStringLiteral("Names of tables, queries, forms, reports and scripts"));
    hint_->setStyleSheet(QStringLiteral("color: #6b6b6b; font-size: 10px;"));
    layout->addWidget(text_);
    layout->addWidget(hint_);
    setSearchField(searchField);
}

void DVSearchMenuWindow::setSearchField(QLineEdit* searchField)
{
    field_ = searchField;
    if (field_ && !field_->text().isEmpty())
        text_->setText(field_->text());
}

QString DVSearchMenuWindow::searchText() const
{
    return text_->text();
}

void DVSearchMenuWindow::orderFront()
{
    if (field_) {
        const QPoint below = field_->mapToGlobal(QPoint(field_->width() / 2 - width() / 2, field_->height() + 2));
        move(below);
    }
    show();
    raise();
    text_->setFocus();
    text_->end(false);
}
