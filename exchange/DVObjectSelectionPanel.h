#pragma once
// Ticks, kind by kind, the objects of a document that go into a template: a list of the five
// kinds (Tables, Queries, Forms, Reports, Scripts) and a list of the selected kind's objects with
// a check box each. The selection dictionary holds, under each kind name, the document's own
// records in the order they were ticked, and under "Relationships" the document's diagram whole.
// Ticks last for the panel's life, across changes of kind; nothing is stored in the document.

#include "core/data/KTDocumentServices.h"
#include "platform/KTDict.h"

#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QPushButton;

class DVObjectSelectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit DVObjectSelectionPanel(KTDocumentServices* document, QWidget* parent = nullptr);

    // The document's list of a kind (0 Tables .. 4 Scripts); a null list for any other index.
    KTList arrayWithIndex(int kind) const;
    // The kind's name; empty for any other index.
    static QString stringWithIndex(int kind);

    KTDict objects() const { return objects_; }
    QListWidget* sourceList() const { return sourceList_; }
    QListWidget* mainList() const { return mainList_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // Ticks or clears the object of a row of the selected kind (no kind selected: nothing).
    void setChecked(int row, bool checked);

signals:
    void selectionAccepted(const KTDict& objects);
    void selectionCancelled();

private:
    int selectedKind() const;
    void reloadObjects();

    KTDocumentServices::Pointer document_;
    KTDict objects_;
    QListWidget* sourceList_ = nullptr;
    QListWidget* mainList_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool reloading_ = false;
};
