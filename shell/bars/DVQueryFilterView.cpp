#include "shell/bars/DVQueryFilterView.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTSavedQuery.h"
#include "platform/KTList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>

DVQueryFilterView::DVQueryFilterView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("queryView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("querySummary"));
    layout->addWidget(summary_, 1);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgbF(0.302f, 0.573f, 0.929f));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    hide();
}

DVQueryFilterView::~DVQueryFilterView() = default;

QString DVQueryFilterView::whereSQLForQueryDictionary(const KTDict& savedQuery, const KTDatabase* database)
{
    return KTSavedQuery::whereText(savedQuery, database);
}

DVWhereClause DVQueryFilterView::whereForQueryDictionary(const KTDict& savedQuery, const KTDatabase* database)
{
    return KTSavedQuery::whereClause(savedQuery, database);
}

void DVQueryFilterView::setDictionary(const KTDict& savedQuery, QWidget*, bool)
{
    dictionary_ = savedQuery;
    showSummary();
}

void DVQueryFilterView::setOpen(bool open)
{
    if (open_ == open)
        return;
    open_ = open;
    setVisible(open);
    showSummary();
}

void DVQueryFilterView::toggleQueryView(QObject*)
{
    setOpen(!open_);
}

// The conditions as the bar shows them: each on the owner's table.
KTDict DVQueryFilterView::liveQuery() const
{
    if (dictionary_.isNull() || !delegate_)
        return dictionary_;
    KTDict live = dictionary_.deepCopy();
    KTList conditions = live.list(KTSavedQuery::Parameters);
    for (KTDict condition : conditions.dicts())
        condition.set(KTSavedQuery::Table, delegate_->pureName());
    return live;
}

QString DVQueryFilterView::whereQuery() const
{
    return KTSavedQuery::whereText(liveQuery(), database_, true);
}

DVWhereClause DVQueryFilterView::whereClause() const
{
    return KTSavedQuery::whereClause(liveQuery(), database_, true);
}

void DVQueryFilterView::refresh()
{
    showSummary();
}

void DVQueryFilterView::itemDidRename(const QString& kind, const QString& oldName, const QString& newName)
{
    if (kind == QLatin1String("Queries") && dictionary_.string(KTSavedQuery::Name) == oldName && !oldName.isEmpty())
        showSummary();
    Q_UNUSED(newName);
}

void DVQueryFilterView::programaticallyOpenQuery(const KTDict& savedQuery, QWidget* window)
{
    setDictionary(savedQuery, window);
    open_ = false;
    setOpen(true);
    if (delegate_)
        delegate_->queryFilterDidChange(this);
}

void DVQueryFilterView::showSummary()
{
    if (!summary_)
        return;
    const QString name = dictionary_.string(KTSavedQuery::Name);
    const QString where = whereQuery();
    QString text = name.isEmpty() ? QStringLiteral("Filter") : name;
    text += QStringLiteral(": ") + (where.isEmpty() ? QStringLiteral("all records") : where);
    summary_->setText(text);
}

QSize DVQueryFilterView::sizeHint() const
{
    return {400, 24};
}
