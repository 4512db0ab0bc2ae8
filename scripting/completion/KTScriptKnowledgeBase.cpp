/*
 * Answers which script names can follow a dotted path, from help pages parsed out of an XML
 * resource. suggestionsForPath picks the pages whose title begins with the first part of the path,
 * then nodeAncestryChecksOut follows their parent titles to compare the rest. The pages are
 * siblings under the root and name their parent by title, so a step upward is a search through
 * them. The nodes handed around belong to xml_ and are valid as long as this object lives.
 */
#include "scripting/completion/KTScriptKnowledgeBase.h"

#include <QFile>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace {

QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

bool isElementNamed(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

// XPath errors are answered by an empty result; nothing is printed.
void quietly(void*, xmlErrorPtr) {}

// Letters and digits only: such a word can stand inside a quoted XPath string as it is.
bool isPlainWord(const QString& word)
{
    for (const QChar c : word)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

}  // namespace

// Built on the first call and kept until the program ends. If the resource cannot be opened or is
// too large, the text stays empty and the object answers with empty lists.
KTScriptKnowledgeBase* KTScriptKnowledgeBase::sharedKnowledgeBase()
{
    static KTScriptKnowledgeBase* shared = [] {
        QFile file(QStringLiteral(":/data.xml"));
        QByteArray text;
        if (file.open(QIODevice::ReadOnly) && file.size() <= maxFileSize)
            text = file.read(maxFileSize);
        return new KTScriptKnowledgeBase(text);
    }();
    return shared;
}

KTScriptKnowledgeBase::KTScriptKnowledgeBase(const QByteArray& xml)
{
    if (xml.isEmpty() || xml.size() > maxFileSize)
        return;
    xmlInitParser();
    // No network, no entity substitution, no external subset, no messages on the terminal.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    xmlDoc* doc = xmlReadMemory(xml.constData(), int(xml.size()), "data.xml", "UTF-8", options);
    if (!doc)
        return;
    // Our pages need no document type; one that declares any (entities above all) is refused.
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (doc->intSubset || doc->extSubset || !isElementNamed(root, "root")) {
        xmlFreeDoc(doc);
        return;
    }
    xml_ = doc;
}

KTScriptKnowledgeBase::~KTScriptKnowledgeBase()
{
    if (xml_)
        xmlFreeDoc(xml_);
}

xmlNode* KTScriptKnowledgeBase::childWithName(xmlNode* node, const char* name)
{
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (isElementNamed(child, name))
            return child;
    return nullptr;
}

QString KTScriptKnowledgeBase::textOfChild(xmlNode* node, const char* name)
{
    xmlNode* child = childWithName(node, name);
    if (!child)
        return QString();
    // libxml2 returns a new string here that the caller must free, once fromXml has copied it.
    xmlChar* content = xmlNodeGetContent(child);
    const QString text = fromXml(content);
    xmlFree(content);
    return text;
}

// Unlike offers in the controller, starts-with respects case: "op" finds a title "open()" but not
// "Open".
QList<xmlNode*> KTScriptKnowledgeBase::nodesWithNameStartingWith(const QString& prefix) const
{
    QList<xmlNode*> nodes;
    if (!xml_ || !isPlainWord(prefix))
        return nodes;
    const QString query = prefix.isEmpty()
        ? QStringLiteral("/root/page[starts-with(articleType,'Scripting')]")
        : QStringLiteral("/root/page[starts-with(title,'%1')][starts-with(articleType,'Scripting')]").arg(prefix);
    xmlXPathContext* context = xmlXPathNewContext(xml_);
    if (!context)
        return nodes;
    context->error = quietly;
    const QByteArray expression = query.toUtf8();
    if (xmlXPathObject* result = xmlXPathEvalExpression(BAD_CAST expression.constData(), context)) {
        if (result->type == XPATH_NODESET && result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                nodes.append(result->nodesetval->nodeTab[i]);
        // Frees the result and its node set but not the nodes, which the document owns.
        xmlXPathFreeObject(result);
    }
    xmlXPathFreeContext(context);
    return nodes;
}

// Titles serve as keys: if two elements share one, the first in the document is found.
xmlNode* KTScriptKnowledgeBase::nodeWithName(const QString& name) const
{
    xmlNode* root = xml_ ? xmlDocGetRootElement(xml_) : nullptr;
    for (xmlNode* page = root ? root->children : nullptr; page; page = page->next)
        if (page->type == XML_ELEMENT_NODE && textOfChild(page, "title") == name)
            return page;
    return nullptr;
}

xmlNode* KTScriptKnowledgeBase::parentOfNode(xmlNode* node) const
{
    return nodeWithName(textOfChild(node, "parent"));
}

// The path runs innermost first and its first part was matched as the prefix, so checking starts
// at 1: for "ab", "KeltoController", "window" the page's parent must be "KeltoController" and that
// page's parent "window". The walk takes fewer steps than the path has parts, so pages that name
// each other as parent cannot make it endless.
bool KTScriptKnowledgeBase::nodeAncestryChecksOut(xmlNode* node, const QStringList& path) const
{
    xmlNode* ancestor = node;
    for (qsizetype i = 1; i < path.size(); ++i) {
        ancestor = parentOfNode(ancestor);
        if (!ancestor)
            return false;
        const QString title = textOfChild(ancestor, "title");
        // "Scripts" is refused as an ancestor even when it was typed, so a path through it yields
        // nothing.
        if (title == QLatin1String("Scripts") || title != path.at(i))
            return false;
    }
    return true;
}

QStringList KTScriptKnowledgeBase::suggestionsForPath(const QStringList& path) const
{
    QStringList titles;
    if (path.isEmpty())
        return titles;
    for (xmlNode* page : nodesWithNameStartingWith(path.first()))
        if (nodeAncestryChecksOut(page, path))
            titles.append(textOfChild(page, "title"));
    return titles;
}

QStringList KTScriptKnowledgeBase::titles() const
{
    QStringList titles;
    xmlNode* root = xml_ ? xmlDocGetRootElement(xml_) : nullptr;
    for (xmlNode* page = root ? root->children : nullptr; page; page = page->next)
        if (isElementNamed(page, "page"))
            titles.append(textOfChild(page, "title"));
    return titles;
}

QString KTScriptKnowledgeBase::parentTitleOf(const QString& title) const
{
    xmlNode* page = nodeWithName(title);
    // Empty both for an unknown title and for a page that names no parent.
    return page ? textOfChild(page, "parent") : QString();
}
