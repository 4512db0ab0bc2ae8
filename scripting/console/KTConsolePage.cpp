#include "scripting/console/KTConsolePage.h"

#include "platform/KTTextLines.h"
#include "toolkit/controls/KTShownText.h"

#include <QHeaderView>

namespace {
constexpr int kHtmlRole = Qt::UserRole + 1;  // the line's text in HTML form
constexpr int kKindRole = Qt::UserRole + 2;
constexpr int kCutRole = Qt::UserRole + 3;  // whether the line shows only the start of its text

void setShown(QTreeWidgetItem* item, const QString& text)
{
    const qsizetype kept = KTTextLines::startWithin(text, KTConsolePage::shownChars);
    item->setText(0, KTShownText::start(text, kept));
    item->setData(0, kCutRole, kept < text.size());
}
}  // namespace

KTConsolePage::KTConsolePage(QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("console"));
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(true);
    setUniformRowHeights(false);
    setWordWrap(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTextElideMode(Qt::ElideNone);
    setAlternatingRowColors(false);
}

void KTConsolePage::session_add(const QString& uid, const QString& scriptName, const QString& time)
{
    auto* item = new QTreeWidgetItem;
    const QString name = KTConsoleRendering::stringFromHTML(scriptName);
    setShown(item, time.isEmpty() ? name : name + QStringLiteral("  —  ") + time);
    QFont bold = font();
    bold.setBold(true);
    item->setFont(0, bold);
    item->setData(0, Qt::UserRole, uid);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    addTopLevelItem(item);
    if (!batch_)
        item->setExpanded(true);
    sessions_.insert(uid, item);
    current_ = item;
}

QTreeWidgetItem* KTConsolePage::addLine(const QString& uid, Kind kind, const QString& htmlText, const QString& display)
{
    QTreeWidgetItem* session = sessions_.value(uid);
    if (!session)
        return nullptr;  // "(null)" and unknown uids name no session
    auto* item = new QTreeWidgetItem(session);
    setShown(item, display);
    item->setData(0, kHtmlRole, htmlText);
    item->setData(0, kKindRole, int(kind));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (kind == ScriptError || kind == EngineError)
        item->setForeground(0, QColor(0xC0, 0x1C, 0x28));
    else if (kind == Print)
        item->setForeground(0, palette().color(QPalette::Text));
    return item;
}

void KTConsolePage::log_add(const QString& uid, const QString& text, const QString& time)
{
    const QString plain = KTConsoleRendering::stringFromHTML(text);
    addLine(uid, Log, text, time.isEmpty() ? plain : time + QStringLiteral("   ") + plain);
}

void KTConsolePage::print_addChar(const QString& uid, const QString& text)
{
    // Printed text continues the printed line before it.
    QTreeWidgetItem* session = sessions_.value(uid);
    if (!session)
        return;
    const int n = session->childCount();
    if (n > 0) {
        QTreeWidgetItem* last = session->child(n - 1);
        if (last->data(0, kKindRole).toInt() == Print) {
            // The line lets its text go while it grows, so that the text grows in place (many
            // short prints cost what they print, not the line again at each).
            QString html = last->data(0, kHtmlRole).toString();
            last->setData(0, kHtmlRole, QVariant());
            html += text;
            // Once the line shows only its start, more text changes nothing shown.
            if (!last->data(0, kCutRole).toBool())
                setShown(last, KTConsoleRendering::stringFromHTML(html));
            last->setData(0, kHtmlRole, html);
            return;
        }
    }
    addLine(uid, Print, text, KTConsoleRendering::stringFromHTML(text));
}

void KTConsolePage::log_error_add(const QString& uid, const QString& text, const QString& time)
{
    const QString plain = KTConsoleRendering::stringFromHTML(text);
    addLine(uid, ScriptError, text, (time.isEmpty() ? QString() : time + QStringLiteral("   ")) + plain);
}

void KTConsolePage::error_add(const QString& uid, const QString& text, const QString& line)
{
    const QString plain = KTConsoleRendering::stringFromHTML(text);
    addLine(uid, EngineError, text, tr("Line %1: %2").arg(line, plain));
}

void KTConsolePage::clearCurrentSession()
{
    if (current_)
        qDeleteAll(current_->takeChildren());
}

void KTConsolePage::clearAllSessions()
{
    clear();
    sessions_.clear();
    current_ = nullptr;
}

QStringList KTConsolePage::getLogStatements(const QString& uid) const
{
    QStringList lines;
    if (QTreeWidgetItem* session = sessions_.value(uid)) {
        for (int i = 0; i < session->childCount(); ++i)
            lines.append(session->child(i)->data(0, kHtmlRole).toString());
    }
    return lines;
}

void KTConsolePage::perform(const KTConsoleCall& call)
{
    const QStringList& a = call.arguments;
    auto arg = [&a](int i) { return i < a.size() ? a.at(i) : QString(); };
    switch (call.function) {
    case KTConsoleCall::SessionAdd: session_add(arg(0), arg(1), arg(2)); break;
    case KTConsoleCall::LogAdd: log_add(arg(0), arg(1), arg(2)); break;
    case KTConsoleCall::PrintAddChar: print_addChar(arg(0), arg(1)); break;
    case KTConsoleCall::LogErrorAdd: log_error_add(arg(0), arg(1), arg(2)); break;
    case KTConsoleCall::ErrorAdd: error_add(arg(0), arg(1), arg(2)); break;
    case KTConsoleCall::ClearCurrentSession: clearCurrentSession(); break;
    case KTConsoleCall::ClearAllSessions: clearAllSessions(); break;
    }
}

void KTConsolePage::perform(const QList<KTConsoleCall>& calls)
{
    setUpdatesEnabled(false);
    batch_ = true;
    for (const KTConsoleCall& call : calls)
        perform(call);
    batch_ = false;
    expandAll();
    setUpdatesEnabled(true);
    scrollToBottom();
}
