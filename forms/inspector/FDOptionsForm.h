#pragma once
// The inspector's Attributes pane. For the one selected placed control it shows a row for the
// control's label text ("Label:") and, under a dashed separator, one editor row per attribute
// that the control definitions (core/data/FDControlDefinition.h) list for the control's class.
// The editor follows the attribute's type: a text field (texts, whole numbers, numbers), a token
// field (lists), a date picker, a colour well, a check box, a "Fonts..." button or a pop-up
// (enumerations, whose items carry the stored integers as tags). Every edit goes at once into
// the selected control (text at every keystroke) through the control's typed property and is a
// step of the canvas's undo stack (keystrokes, colours or fonts chosen in one editor in a row
// make one step); the canvas's next commit stores the control as it then is.
//
// Empty states: "No Selection" (nothing selected), "Multiple Controls" (several), "No
// Attributes" (a control whose class no definition lists, or definitions that cannot be read).
// After every rebuild the pane takes the height of its rows and tells the inspector, which
// sizes the Attributes section to it.
//
// The pane is flipped (y downwards), as the layout below is given:
//   label row        y 8, editor column x .. width - 8, 19 high
//   separator        y 35
//   property row i   y 44 + 27 i; labels right-aligned to 8 + W (W: the widest label),
//                    editors from 8 + W + 5 to the right margin

#include "core/data/FDControlDefinition.h"
#include "forms/design/FDCanvasPane.h"

#include <QFont>
#include <QFontDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

class FDCanvas;
class FDControl;

class QLineEdit;
class QPainter;

class FDOptionsForm : public QWidget, public FDCanvasPane {
    Q_OBJECT
public:
    static constexpr int leftMargin = 8;
    static constexpr int rightMargin = 8;
    static constexpr int innerMargin = 8;
    static constexpr int bottomMargin = 8;
    static constexpr int labelPad = 5;
    static constexpr int controlHeight = 19;
    static constexpr int topMargin = 44;
    static constexpr int labelRowY = 8;
    static constexpr int separatorY = 35;
    static constexpr int paneWidth = 215;

    // Shows the initial definition ("FDControlDef.plist") until the first selection change.
    explicit FDOptionsForm(QWidget* parent = nullptr);

    // A pane for the canvas, ready to be the inspector's Attributes content: the canvas tells
    // it of every selection change and its edits go to the canvas's selection.
    static FDOptionsForm* attachedTo(FDCanvas* canvas);

    // The canvas whose selection the edits go to (not owned).
    void setCanvas(FDCanvas* canvas) { canvas_ = canvas; }
    FDCanvas* canvas() const { return canvas_; }
    // Where the control definitions are read from (the program's resource by default).
    void setDefinitionsFile(const QString& path) { definitionsFile_ = path; }

    void selectionDidChange(const QList<FDControl*>& selection) override;

    // Rebuilds the rows; an empty definition gives the empty state.
    void setControlDef(const FDControlDefinition& definition);
    const FDControlDefinition& controlDef() const { return def_; }

    // An editor's action: writes its value into every selected control. Any other sender
    // changes nothing.
    void action(QObject* editor);
    // The label row's action: the selected control's "Label Text" becomes the field's text.
    void labelFieldChanged();
    // "Fonts...": opens the font panel on the selected control's font; a font chosen there
    // reaches the controls through changeFont.
    void openFontPanel(QObject* sender);
    void changeFont(const QFont& chosen);
    QFontDialog* fontPanel() const { return fontPanel_; }

    // The message the pane shows instead of rows ("No Selection", "Multiple Controls",
    // "No Attributes"), empty while it shows rows.
    QString message() const;
    QLineEdit* labelField() const { return labelField_; }
    QList<QWidget*> editors() const { return editors_; }
    FDControl* selectedControl() const { return fdc_; }
    // Width of the label column: the widest "Label:" of the definition.
    int labelColumnWidth() const { return labelWidth_; }
    // The height the rows need.
    int contentHeight() const { return contentHeight_; }

    // Fills one 1-point-high dash of the given length every dash + gap points along the
    // rectangle's width, with the painter's current brush colour.
    static void drawDashedLine(QPainter& painter, const QRectF& rect, double dash, double gap);
    static QFont labelFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* makeEditor(const FDControlProperty& property, const QObject* source, const QRect& frame);
    QObject* targetOf(FDControl* placed, const FDControlProperty& property) const;
    QList<FDControl*> targets() const;
    void tellInspector(int contentHeight);
    void setEmptyState(bool noSelection, bool multiple);

    QPointer<FDCanvas> canvas_;
    QPointer<FDControl> fdc_;
    QString definitionsFile_;
    FDControlDefinition def_;
    QList<QWidget*> editors_;
    QLineEdit* labelField_ = nullptr;
    QPointer<QObject> currentFontSender_;
    QPointer<QFontDialog> fontPanel_;
    QFont chosenFont_;
    bool hasChosenFont_ = false;
    bool noSel_ = false;
    bool mulDiffSel_ = false;
    int labelWidth_ = 0;
    int contentHeight_ = topMargin;
};
