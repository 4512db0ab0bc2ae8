#pragma once
// Finds, opens, replaces and closes the tabs of one document window by name and tab type.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class KTTabView;
class TBTabItemIdentifier;
class TBView;
class QWidget;

// The kinds of document objects (plural names; the singular drops the plural ending).
inline const QString DVTableItemType = QStringLiteral("Tables");
inline const QString DVQueryItemType = QStringLiteral("Queries");
inline const QString DVFormItemType = QStringLiteral("Forms");
inline const QString DVReportItemType = QStringLiteral("Reports");
inline const QString DVScriptItemType = QStringLiteral("Scripts");

class TBTabManager : public QObject {
    Q_OBJECT
public:
    explicit TBTabManager(QObject* parent = nullptr);
    ~TBTabManager() override;

    QList<TBTabItemIdentifier*> openItems() const;
    TBTabItemIdentifier* openNewItemHumanType(const QString& humanType, const QString& keltoType);
    TBTabItemIdentifier* openItemWithName(const QString& name, const QString& type, bool forceNewTab);
    TBTabItemIdentifier* itemWithView(const QWidget* view) const;
    TBTabItemIdentifier* itemWithName(const QString& name, const QString& type) const;
    bool selectedItemIsBlank() const;
    TBTabItemIdentifier* createItemWithName(const QString& name, const QString& type);

    // The document: answers TBTabDocument. Not owned.
    QObject* document() const { return document_; }
    void setDocument(QObject* document) { document_ = document; }
    TBView* tabbar() const;
    void setTabbar(TBView* tabbar);
    KTTabView* tabview() const;
    void setTabview(KTTabView* tabview);

    // The plural kind that a tab type names ("Table*", "Quer*", "Form*", "Report*", "Script*",
    // case-insensitive, first match), or empty.
    static QString objectKindForTabType(const QString& type);

private:
    QPointer<QObject> document_;
    QPointer<TBView> tabbar_;
    QPointer<KTTabView> tabview_;
};
