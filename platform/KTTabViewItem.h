#pragma once
// One page of a KTTabView: a label, an identifier object and the view shown on the page.
//
// The item owns its identifier object (when that has no other parent) and its view. Replacing
// the view deletes the one it held. An item removed from its tab view lives on until the event
// loop runs again, so that it can be added back (reordering); an item that is in no tab view
// by then is deleted.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class KTTabView;
class QEvent;

class KTTabViewItem : public QObject {
    Q_OBJECT
public:
    enum TabState { SelectedTab, BackgroundTab, PressedTab };

    explicit KTTabViewItem(QObject* identifier = nullptr);
    ~KTTabViewItem() override;

    QString label() const { return label_; }
    void setLabel(const QString& label);

    QObject* identifier() const { return identifier_; }
    void setIdentifier(QObject* identifier);

    QWidget* view() const { return view_; }
    void setView(QWidget* view);

    KTTabView* tabView() const;
    TabState tabState() const;

    // Sent to a page's view just before the item deletes it, while all of the view still
    // stands: a view deletes then what it owns that must go before its widgets.
    static int retireEventType();
    static void deleteView(QWidget* view);

signals:
    void labelChanged();

private:
    friend class KTTabView;
    void setTabView(KTTabView* tabView);

    QString label_;
    QPointer<QObject> identifier_;
    QPointer<QWidget> view_;
    QPointer<KTTabView> tabView_;
};
