#pragma once
// The catalogue of object templates: the records ("Name", "Uid", "Description", "Keywords")
// of the templates this user has downloaded, looked up by name and by uid.
//
// This version of Kelto has no connection to the template service. The catalogue therefore
// knows only the records of the "Downloaded Templates" setting: a search finds nothing and a
// record is never completed from the service. serviceAvailable() says so to the windows that
// would offer a search. A search source can be installed in its place (setSearchSource): its
// reply records are merged into the catalogue as the service's would be.

#include "platform/KTDict.h"

#include <QMap>
#include <functional>
#include <QString>

class KTTemplateInfo {
public:
    // The one catalogue, made on first use; its list starts as copies of the setting's records.
    static KTTemplateInfo* sharedManager();
    // Whether templates can be searched for: only with a search source installed.
    static bool serviceAvailable();
    // The records a search for a text finds; empty: no search source.
    using SearchSource = std::function<KTList(const QString& text)>;
    static void setSearchSource(SearchSource source);

    KTList infos() const { return infos_; }
    void setInfos(const KTList& infos) { infos_ = infos; }
    // The setting's records that have both "Name" and "Uid", in the setting's order.
    KTList downloadedTemplates() const;
    // The "Uid" of the first record named so; empty when there is none.
    QString uidForName(const QString& name) const;
    // The first record with that uid; a null record when there is none or the uid is empty.
    KTDict infoForUid(const QString& uid) const;
    // Uid to name of every template found for the text; empty for an empty text or when
    // nothing is found. Each record found replaces the contents of the catalogue's record of the
    // same name in place, or is appended.
    QMap<QString, QString> searchField(const QString& text);

    // Reads the setting again (tests; the running application reads it once).
    void reload();

private:
    KTTemplateInfo();
    KTList infos_ = KTList::make();
};
