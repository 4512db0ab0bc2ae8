#pragma once
// The Insert Text Table sheet of the report editor: the user names a table, may limit the rows,
// picks fields and colours for the header row, the row-number column, the data cells and every
// second row, sees a preview, and OK writes the matching text-table formula into the report.

#include "reports/language/KTTextTable.h"

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <functional>

class KTDatabase;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

class DVReportTextTableWindow : public QDialog, public DVTextTableDataSource {
    Q_OBJECT
public:
    // The sheet is window-modal on the report editor's window (parent).
    DVReportTextTableWindow(KTDatabase* database, QWidget* parent = nullptr);
    ~DVReportTextTableWindow() override;

    // Where OK puts the formula: at the insertion point of the report text.
    void setInserter(std::function<void(const QString& formula)> inserter) { inserter_ = std::move(inserter); }

    void showSheet();
    void removeSheet();

    // What the sheet's controls hold, and the formula they make.
    struct Choice {
        QString table;
        bool limit = false;
        int startRow = 1;
        int numberOfRows = 0;
        QStringList fields;
        QList<bool> switches;
        bool header = false, side = false, alternating = false;
        QColor headerBackground, sideBackground, dataBackground, alternatingBackground;
    };
    static QString formulaForChoice(const Choice& choice);
    Choice choice() const;

    // Controls, for the editor and for tests.
    QLineEdit* contentSource() const { return contentSource_; }
    QCheckBox* limitToButton() const { return limitToButton_; }
    QLineEdit* limitToStartRow() const { return limitToStartRow_; }
    QLineEdit* limitToNumRows() const { return limitToNumRows_; }
    QListWidget* columnsTableView() const { return columnsTableView_; }
    QCheckBox* sectionButton(int section) const { return sectionButtons_[section]; }
    void setWellColor(int section, bool border, const QColor& color);
    QColor wellColor(int section, bool border) const;
    QTextEdit* previewTV() const { return previewTV_; }
    enum Section { Header, Side, Data, Alternating };

    // The preview as a table data source: 3 columns of placeholder words in 7 rows.
    int numberOfRows() override { return 7; }
    int numberOfColumns() override { return 3; }
    void styleForColumn(int column, int row, QColor& border, QColor& background) override;
    QString formattedStringValueForTableColumn(int column, int row) override;

public slots:
    void controlTextDidChange();
    void limitToButtonChanged();
    void sectionButtonChanged();
    void refreshStyle();
    void okButton();
    void cancelButton();

private:
    QPushButton* makeWell(const QColor& color);

    KTDatabase* database_;
    std::function<void(const QString&)> inserter_;
    QLineEdit* contentSource_;
    QCheckBox* limitToButton_;
    QLineEdit* limitToStartRow_;
    QLineEdit* limitToNumRows_;
    QListWidget* columnsTableView_;
    QCheckBox* sectionButtons_[4];
    QPushButton* wells_[4][2];  // background, border
    QTextEdit* previewTV_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};
