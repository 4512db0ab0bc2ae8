#pragma once
// The scripting help pages ("data.xml", a resource of the program) as completion reads them:
// <root> holds <page> elements, each with a <title> (its name), an <articleType> (pages whose
// type begins with "Scripting" are offered) and a <parent> (the title of the page it belongs
// to; "Scripts" is the top of the scripting pages). The rest of a page (prototype, description)
// serves the help.
//
// The file is read as any file is: at most maxFileSize bytes, no network, no document type
// declaration (so no entity is ever expanded), and a file that breaks a rule or does not parse
// leaves the knowledge base empty: every lookup then answers nothing.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct _xmlDoc;
struct _xmlNode;

class KTScriptKnowledgeBase {
public:
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    // The one knowledge base of the program, made from the resource on first use.
    static KTScriptKnowledgeBase* sharedKnowledgeBase();

    // A knowledge base over the given text of a data.xml (empty when it breaks a rule).
    explicit KTScriptKnowledgeBase(const QByteArray& xml);
    ~KTScriptKnowledgeBase();
    KTScriptKnowledgeBase(const KTScriptKnowledgeBase&) = delete;
    KTScriptKnowledgeBase& operator=(const KTScriptKnowledgeBase&) = delete;

    bool isEmpty() const { return xml_ == nullptr; }

    // The titles of the member pages for a completion path: the typed word first, then the
    // names before each dot, nearest first ("Data.ta" is {"ta", "Data"}). A page qualifies when
    // its title starts with the typed word, its type with "Scripting", and its parents, nearest
    // first, carry the path's other names. Document order; letter case counts.
    QStringList suggestionsForPath(const QStringList& path) const;

    // The titles of every page, in document order (for checks of the file itself).
    QStringList titles() const;
    // The title of the page's parent page ("" when it names none).
    QString parentTitleOf(const QString& title) const;

private:
    QList<_xmlNode*> nodesWithNameStartingWith(const QString& prefix) const;
    bool nodeAncestryChecksOut(_xmlNode* node, const QStringList& path) const;
    _xmlNode* nodeWithName(const QString& name) const;
    _xmlNode* parentOfNode(_xmlNode* node) const;
    static _xmlNode* childWithName(_xmlNode* node, const char* name);
    static QString textOfChild(_xmlNode* node, const char* name);

    _xmlDoc* xml_ = nullptr;
};
