#pragma once
// The older way of adding objects from a template: category lists of zipped templates. This
// part holds what the panel's lists show and where a template is fetched from.
//
// The category catalogue maps "Home", "Business" and "Education" to the names of their
// templates; "All" is no key of it but the three lists joined in that order. A new catalogue is
// empty; a category is filled from the template service's reply, a list of names separated by
// ", " that each begin with the category and one separator character.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class DVTemplateController {
public:
    using Catalogue = QMap<QString, QStringList>;

    // A new, empty catalogue, every time.
    static Catalogue templates() { return Catalogue(); }
    // The category list's rows: "All", "Home", "Business", "Education".
    static QStringList categoryNames();
    // The template list's rows for the category list's selected row (-1 for none: no rows).
    static QStringList templateNames(const Catalogue& catalogue, int categoryRow);

    // Stores the names of the reply under the category. No reply at all leaves the catalogue
    // as it was; an empty reply stores an empty list.
    static void setComponentsFromReply(const QString& category, const std::optional<QByteArray>& reply,
                                       Catalogue& catalogue);

    // The service's list of a category's names and the address of one template's archive.
    static QUrl categoryAddress(const QString& category);
    static QUrl archiveAddress(const QString& category, const QString& name);
};
