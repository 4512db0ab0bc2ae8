#pragma once
// The catalogue of object templates: the records ("Name", "Uid", "Description", "Keywords")
// of the templates this user has downloaded, looked up by name and by uid.
//
// The list starts as copies of the "Downloaded Templates" setting's records and grows with the
// records that searches of the template service find (KTTemplateService). Searches and
// completions are asynchronous: they answer through a callback when the reply arrives, and a
// request that fails leaves the catalogue as it was. A search source can be installed in place
// of the service (tests of the windows): it answers at once.

#include "platform/KTDict.h"

class KTTemplateRequest;
class QObject;

#include <QHash>
#include <QMap>
#include <functional>
#include <QString>

class KTTemplateInfo {
public:
    // The one catalogue, made on first use; its list starts as copies of the setting's records.
    static KTTemplateInfo* sharedManager();
    // Whether templates can be searched for (the service has an address).
    static bool serviceAvailable();
    // The records a search for a text finds, in place of the service.
    using SearchSource = std::function<KTList(const QString& text)>;
    static void setSearchSource(SearchSource source);

    KTList infos() const { return infos_; }
    void setInfos(const KTList& infos);
    // The setting's records that have both "Name" and "Uid", in the setting's order.
    KTList downloadedTemplates() const;
    // The "Uid" of the first record named so; empty when there is none.
    QString uidForName(const QString& name) const;
    // The first record with that uid; a null record when there is none or the uid is empty.
    KTDict infoForUid(const QString& uid) const;
    using Found = QMap<QString, QString>;  // uid to name
    // Searches the service for the text; done hears uid to name of every template found (empty
    // for an empty text, which sends nothing, and for a failed request). Each record found
    // replaces the contents of the catalogue's record of the same name in place, or is appended.
    // The request belongs to the context: it ends, unheard, with it. Nothing is returned when
    // the answer came at once.
    KTTemplateRequest* search(const QString& text, QObject* context, std::function<void(const Found&)> done);
    // The same; done also hears whether the service answered (NO for a failed request or an
    // answer that is no list of records; YES for an empty text, which asks nothing).
    KTTemplateRequest* search(const QString& text, QObject* context, std::function<void(const Found&, bool reached)> done);
    // The same; done also hears why nothing was found when the request failed (the request's
    // words: an answer larger than the program takes, a service too slow), else an empty text.
    KTTemplateRequest* search(const QString& text, QObject* context,
                              std::function<void(const Found&, bool reached, const QString& failure)> done);
    // The installed search source's answer, merged the same way; empty without one.
    Found searchField(const QString& text);
    // Merges the records of a search reply into the list.
    Found mergeSearchReply(const KTList& reply);
    // The record of the uid completed from the service when it lacks "Keywords": done hears the
    // record (a null one when the list has none), changed in place when the reply is a
    // dictionary, unchanged when the request fails (the next call asks again).
    KTTemplateRequest* completeInfoForUid(const QString& uid, QObject* context, std::function<void(const KTDict&)> done);

    // Reads the setting again (tests; the running application reads it once).
    void reload();

    // The records looked at so far by lookups, merges and reads of the setting: a search
    // answer of n records is taken in with work that grows with n, never with n times the list.
    quint64 recordsLookedAt() const { return recordsLookedAt_; }

private:
    KTTemplateInfo();
    // The first record of each name and of each uid, so that a lookup does not walk the list.
    // Made again when the list was replaced, grew behind the catalogue's back, or a record
    // changed in place.
    void index() const;
    void forgetIndex() { indexed_ = false; }

    KTList infos_ = KTList::make();
    mutable QHash<QString, KTDict> byName_;  // non-empty names
    mutable QHash<QString, KTDict> byUid_;   // non-empty uids
    mutable KTDict firstNameless_;           // the first record whose name is empty or missing
    mutable KTDict firstEmptyNamed_;         // the first record holding an empty name
    mutable bool indexed_ = false;
    mutable qsizetype indexedCount_ = 0;
    mutable quint64 recordsLookedAt_ = 0;
};
