#include "exchange/DVTemplateController.h"

#include "exchange/KTTemplateService.h"

namespace {
const QString kTemplatesPath = QStringLiteral("/kelto/Templates/");
const QStringList kCategories = {QStringLiteral("Home"), QStringLiteral("Business"), QStringLiteral("Education")};
}  // namespace

QStringList DVTemplateController::categoryNames() { return QStringList{QStringLiteral("All")} + kCategories; }

QStringList DVTemplateController::templateNames(const Catalogue& catalogue, int categoryRow)
{
    if (categoryRow == 0) {
        QStringList all;
        for (const QString& category : kCategories)
            all += catalogue.value(category);
        return all;
    }
    if (categoryRow < 1 || categoryRow > kCategories.size())
        return {};
    return catalogue.value(kCategories[categoryRow - 1]);
}

void DVTemplateController::setComponentsFromReply(const QString& category, const std::optional<QByteArray>& reply,
                                                  Catalogue& catalogue)
{
    if (!reply)
        return;
    QStringList names;
    const QStringList items = QString::fromUtf8(*reply).split(QStringLiteral(", "));
    for (const QString& item : items) {
        if (item.isEmpty())
            continue;
        // Each name begins with its category and one separator ("Home_Kitchen"); the beginning
        // is cut by length, not compared. A name too short to carry it stays whole.
        names << (item.size() >= category.size() + 1 ? item.mid(category.size() + 1) : item);
    }
    catalogue.insert(category, names);
}

QUrl DVTemplateController::categoryAddress(const QString& category)
{
    const QByteArray text = (KTTemplateService::baseAddress() + kTemplatesPath).toUtf8()
        + "templatenames.php5?type=" + KTTemplateService::percentEscape(category);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QUrl DVTemplateController::archiveAddress(const QString& category, const QString& name)
{
    // Both parts are escaped, so a name with "/", "?" or "#" stays one path step.
    const QByteArray text = (KTTemplateService::baseAddress() + kTemplatesPath).toUtf8() + "Ups/"
        + KTTemplateService::percentEscape(category) + '_' + KTTemplateService::percentEscape(name);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}
