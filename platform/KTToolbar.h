#pragma once
// A window toolbar identified by a name ("Standard Toolbar", "Table Edit Toolbar" ...). Its
// items come from its delegate (KTToolbarDelegate.h) by identifier: at first the delegate's
// default list, later the list the user arranged in the customising sheet, kept in the
// settings under the toolbar's identifier when the configuration is autosaved. Toolbars with
// the same identifier share their configuration.
//
// The four system identifiers below are handled by the toolbar itself.

#include "platform/KTToolbarItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class KTToolbarDelegate;
class QToolBar;

extern const QString KTToolbarSeparatorItemIdentifier;
extern const QString KTToolbarSpaceItemIdentifier;
extern const QString KTToolbarFlexibleSpaceItemIdentifier;
extern const QString KTToolbarCustomizeToolbarItemIdentifier;

class KTToolbar : public QObject {
    Q_OBJECT
public:
    explicit KTToolbar(const QString& identifier, QObject* parent = nullptr);
    ~KTToolbar() override;

    QString identifier() const { return identifier_; }
    KTToolbarDelegate* delegate() const;
    void setDelegate(KTToolbarDelegate* delegate);

    bool allowsUserCustomization() const { return allowsCustomization_; }
    void setAllowsUserCustomization(bool allows) { allowsCustomization_ = allows; }
    bool autosavesConfiguration() const { return autosaves_; }
    void setAutosavesConfiguration(bool autosaves) { autosaves_ = autosaves; }
    bool showsBaselineSeparator() const { return baseline_; }
    void setShowsBaselineSeparator(bool shows);
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);

    // The identifiers shown, in order: the saved configuration when there is one (and the
    // toolbar autosaves), else the delegate's default list.
    QStringList itemIdentifiers();
    QList<KTToolbarItem*> items();
    KTToolbarItem* itemWithIdentifier(const QString& identifier);
    // Replaces the shown identifiers (saved when the toolbar autosaves).
    void setItemIdentifiers(const QStringList& identifiers);
    void resetToDefaults();
    // Adds the delegate's item for the identifier at the index (clamped), or takes the item at
    // the index away; neither changes the saved configuration.
    void insertItemWithItemIdentifier(const QString& identifier, int index);
    void removeItemAtIndex(int index);

    // The selected item (empty for none). It shows as selected only while the delegate lists it
    // among its selectable identifiers; validateSelection() redraws after that list changed.
    QString selectedItemIdentifier() const { return selected_; }
    void setSelectedItemIdentifier(const QString& identifier);
    // The identifier shown as selected now (empty when none is).
    QString shownSelectedItemIdentifier();
    void validateSelection();

    // The settings key of the configuration.
    QString configurationKey() const;

    // The widget that a window shows; created on first use and kept up to date.
    QToolBar* widget();
    // Opens the customising sheet on the toolbar's window.
    void runCustomizationPalette();

    static bool isSystemIdentifier(const QString& identifier);

signals:
    void visibilityChanged(bool visible);

private:
    void ensureItems();
    void buildItems(const QStringList& identifiers);
    void rebuildWidget();
    void applyStyle();

    QString identifier_;
    KTToolbarDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool delegateIsObject_ = false;
    bool allowsCustomization_ = false;
    bool autosaves_ = false;
    bool baseline_ = true;
    bool visible_ = true;
    bool itemsBuilt_ = false;
    QStringList identifiers_;
    QList<KTToolbarItem*> items_;
    QPointer<QToolBar> widget_;
    QString selected_;
};
