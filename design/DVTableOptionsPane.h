#pragma once
// The options pane beside the table designer's field grid: the options of the selected field,
// one inspector per field type under a common part (unique, not null, default, naming field).
// It writes the user's choices straight into the field's working record, which the designer
// commits later; it changes nothing else.

#include "platform/KTDict.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class DVTableDesignView;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QTableView;
class DVOptionsListModel;

class DVTableOptionsPane : public QWidget {
    Q_OBJECT
public:
    explicit DVTableOptionsPane(QWidget* parent = nullptr);
    ~DVTableOptionsPane() override;

    static constexpr int kWidth = 216;

    void setDesigner(DVTableDesignView* designer) { designer_ = designer; }
    void setSchemaMapLeft(const QStringList& names) { schemaMapLeft_ = names; }

    // YES: no field shown ("No Selection"); NO: leaves the empty state.
    void setEmpty(bool empty);
    // Shows a record (the designer's working copy itself) of grid row index.
    void setDictionary(const KTDict& record, int index);
    KTDict dictionary() const { return dictionary_; }
    int index() const { return index_; }

    // The inspector of a type; none for "Primary Key" or a name outside the list.
    QWidget* inspForType(const QString& type) const;
    // The inspector shown now, or none.
    QWidget* shownInspector() const { return lastInsp_; }
    QWidget* commonPart() const { return allInsp_; }
    // The status message shown instead of the controls, or the empty text when controls show.
    QString statusText() const;
    bool controlsShown() const;

    // Shows the record again when its type now needs another inspector.
    void typeFieldDynamic();

    // Actions of the controls (also called by tests as a user's choice would).
    void humanKey(bool on);
    void dateDefaultField(const QDateTime& date);
    void optionsDefaultMenu(const QString& title);
    void optionsAddButton();
    void optionsRemoveButton(int row);
    void setOptionText(int row, const QString& text);
    void refreshOptionsMenu();
    void formatterMenu(const QString& title);
    void formatterField(const QString& text);
    // Reads what was typed into the Default box of a Number or Date field, as the field reads a
    // value, into the record's default (the designer calls it before a commit). false when the
    // text was refused: the default before stays, and a line under the box says what the
    // field takes.
    bool takeTypedDefault();

    // The controls, for tests and pictures.
    QComboBox* optionsDefaultMenuControl() const { return optionsDefaultMenu_; }
    QComboBox* formatterMenuControl() const { return formatterMenu_; }
    QLineEdit* formatterFieldControl() const { return formatterField_; }
    QDateTimeEdit* dateDefaultControl() const { return dateDefaultField_; }
    QTableView* optionsTable() const { return optionsTable_; }
    QCheckBox* humanKeyControl() const { return humanKey_; }
    QLineEdit* defaultControl() const { return defaultField_; }
    QLabel* defaultRefusalLine() const { return defaultRefusal_; }

    // The Unicode number pattern a style title gives in the current locale ("None": empty).
    static QString patternForStyle(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class DVOptionsListModel;
    void buildControls();
    QWidget* makeInspector(const QString& title);
    void showInspector(QWidget* inspector);
    void hideInspector();
    void refreshBindings();
    bool readsTypedDefault() const;
    void showDefault();
    void sayDefaultRefusal(const QString& words);
    void layoutCommonPart();
    // Binds a control's reading and writing of one key of the shown record.
    void bind(std::function<void()> refresh) { bindings_.append(std::move(refresh)); }
    QLineEdit* boundLine(QWidget* inspector, const QString& label, const QString& key);
    QCheckBox* boundCheck(QWidget* inspector, const QString& label, const QString& key);
    QComboBox* boundCombo(QWidget* inspector, const QString& label, const QString& key, const QStringList& items,
                          bool editable);

    QPointer<DVTableDesignView> designer_;
    QStringList schemaMapLeft_;
    KTDict dictionary_;
    int index_ = -1;
    bool refreshing_ = false;

    QWidget* mainView_ = nullptr;
    QWidget* controlsView_ = nullptr;
    QLabel* statusView_ = nullptr;
    QWidget* allInsp_ = nullptr;
    QHash<QString, QWidget*> inspectors_;
    QPointer<QWidget> lastInsp_;
    QDateTimeEdit* dateDefaultField_ = nullptr;
    QTableView* optionsTable_ = nullptr;
    DVOptionsListModel* optionsModel_ = nullptr;
    QComboBox* optionsDefaultMenu_ = nullptr;
    QComboBox* formatterMenu_ = nullptr;
    QLineEdit* formatterField_ = nullptr;
    QCheckBox* humanKey_ = nullptr;
    QLineEdit* defaultField_ = nullptr;
    QLabel* defaultRefusal_ = nullptr;
    QList<std::function<void()>> bindings_;
};
