/*
 * Sets up the tab strip tests: the bar, tab view and overflow button live in one window, and the
 * manager ties them to a document that only writes down what it is told. Tests add tabs with
 * open(), drive the bar with events from at(), and read the outcome through labels(),
 * selectedIndex() and positions(). The document's lists keep growing during a test, so a test
 * clears them just before the step it wants to observe.
 */
#pragma once
// A document window's tab strip without the document: a bar 300 wide, a tab view of 800 x 600
// and a recording stand-in for the document.

#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/TBBlankInfoView.h"
#include "shell/tabs/TBPopupButton.h"
#include "shell/tabs/TBTabDocument.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/tabs/TBView.h"

#include <QCoreApplication>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class RecordingTabDocument : public QObject, public TBTabDocument, public KTTabViewDelegate {
public:
    // Hands out the one people record for any type of the table kind, so "Table Edit" and "Table
    // Design" both get it; anything else gets a null record.
    KTDict dictionaryForName(const QString& name, const QString& type) override
    {
        if (TBTabManager::objectKindForTabType(type) == DVTableItemType && name == QLatin1String("People"))
            return people;
        return {};
    }
    void documentDidSwitchFromView(QObject* from, QObject* to) override
    {
        switches.append(std::make_pair(from, to));
    }
    void ignoreTabCleanupsAndRefereshes(bool ignore) override { ignoring = ignore; }
    void tabViewWillSelect(KTTabView*, KTTabViewItem* item) override
    {
        // Notes the ignore flag as it stood at that moment: selecting A gives "will A", or "will A
        // (ignored)" while the flag is up.
        notices.append(QStringLiteral("will %1%2").arg(item->label(), ignoring ? QStringLiteral(" (ignored)") : QString()));
    }

    KTDict people = KTDict{{QStringLiteral("Name"), QStringLiteral("People")}};
    QList<std::pair<QObject*, QObject*>> switches;
    QStringList notices;
    bool ignoring = false;
};

class TabsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 624);
        bar = new TBView(window.get());
        bar->setGeometry(0, 0, 300, 24);
        overflow = new TBPopupButton(window.get());
        tabView = new KTTabView(window.get());
        tabView->setGeometry(0, 24, 800, 600);
        // The bar gets its tab view, overflow button and document before it wakes, and the manager
        // is connected last.
        bar->setTabView(tabView);
        bar->setOverflowButton(overflow);
        bar->setDocument(&document);
        bar->awakeFromNib();
        manager.setDocument(&document);
        manager.setTabbar(bar);
        manager.setTabview(tabView);
    }
    void TearDown() override
    {
        // The window goes first, while the document and manager still exist. Left to the members'
        // own order it would be destroyed last, after the document its bar points to.
        window.reset();
        QCoreApplication::processEvents();
    }

    // A tab holding a plain identified view of the given type; "*" makes a blank tab.
    TBTabItemIdentifier* open(const QString& spec)
    {
        if (spec == QLatin1String("*")) {
            bar->addButton(nullptr);
            return qobject_cast<TBTabItemIdentifier*>(tabView->selectedTabViewItem()->identifier());
        }
        // "A|Table Design" opens A with that type; a plain "A" falls back to "Table Edit".
        const QStringList parts = spec.split(QLatin1Char('|'));
        const QString type = parts.value(1, QStringLiteral("Table Edit"));
        TBTabItemIdentifier* ident = manager.createItemWithName(parts.first(), type);
        auto* view = new DVIdentifiedView;
        view->setIdentifier(type);
        // The page is in place before the tab is created and made active, so a switch to the tab
        // finds its view.
        ident->item()->setView(view);
        ident->createNewTab();
        ident->makeActive();
        return ident;
    }

    QStringList labels() const
    {
        QStringList out;
        // A blank tab is told by the class of its page, not by its label, because an object may
        // itself be named "New Item".
        for (KTTabViewItem* item : tabView->tabViewItems())
            out.append(qobject_cast<TBBlankInfoView*>(item->view()) ? QStringLiteral("*") : item->label());
        return out;
    }
    int selectedIndex() const { return tabView->indexOfTabViewItem(tabView->selectedTabViewItem()); }
    TBTabItemLayer* layerAt(int index) const
    {
        // An identifier of another class gives null here, so positions() needs tabs made by the
        // bar or the manager.
        auto* ident = qobject_cast<TBTabItemIdentifier*>(tabView->tabViewItemAtIndex(index)->identifier());
        return ident ? ident->view() : nullptr;
    }
    QList<qreal> positions() const
    {
        QList<qreal> out;
        for (int i = 0; i < tabView->numberOfTabViewItems(); ++i)
            out.append(layerAt(i)->position().x());
        return out;
    }
    // x is in the bar's own coordinates; the fixed y of 10 lies inside the bar's height of 24.
    TBLayerEvent at(qreal x) const { return TBLayerEvent{QPointF(x, 10), {}, 1}; }

    std::unique_ptr<QWidget> window;
    RecordingTabDocument document;
    TBTabManager manager;
    TBView* bar = nullptr;
    TBPopupButton* overflow = nullptr;
    KTTabView* tabView = nullptr;
};
