#pragma once
// The one way form controls travel as "Control Data": the keyed archive (FDControlArchiver,
// root key "key") of one control, whose class is one of the known form control classes.
//
// Reading is allow-listed and bounded: an archive of any other class, an attribute of the
// wrong kind, an over-long text or list, or more bytes than a control can need gives no
// control (and a log line), never a crash; attributes the coder does not know are not read.
//
// Known classes (the archived name, the control made):
//   "NSTextField" FDTextField            "NSTokenField" FDTokenField
//   "NSButton" FDButton (type "push") or FDSwitchButton (type "switch")
//   "NSPopUpButton" FDPopUpButton        "RNFormPopUpButton" RNFormPopUpButton
//   "NSSlider" FDSlider                  "RNFormDatePicker" RNFormDatePicker
//   "RNFormTextViewScrollView"           "RNFormRadioButtonMatrix"
//   "RNFormSegmentedControl"             "RNFormProgressIndicator"
//   "RNNSImageView" FDImageView          "FDShapeControl" (a decorative shape, no value)
//   "RNMovieViewWell" FDMovieViewWell    "RNAttachmentWell" FDAttachmentWell
// Attributes every control carries: "frame" (rectangle text), "enabled", "toolTip",
// "fontFamily", "fontSize", "controlSize" (0 regular, 1 small, 2 mini). The wells keep no value
// in their archive: only "inForm" (attachment) and "controllerVisible", "preservesAspectRatio"
// (movie). A shape's archive also carries its nine keys (FDShapeControl.h), each of its kind and
// within the shape's bounds; its title (text or formatted text) that cannot be read at all
// leaves the shape without a title rather than refusing it.

#include "forms/controls/FDArchivedControl.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

class FDControlCoder {
public:
    // The archived class names that can be read, in the order above.
    static QStringList knownClasses();
    static bool isKnownClass(const QString& className);

    // A new control of a known class with its defaults; nothing for any other name. For
    // "NSButton" a push button; "NSButton:switch" names the check box.
    static QWidget* makeControl(const QString& className, QWidget* parent = nullptr);

    // The archive of a form control; empty bytes for any other widget.
    static QByteArray archiveControl(const QWidget* control);
    // The control an archive holds, or nothing (see above).
    static QWidget* unarchiveControl(const QByteArray& data, QWidget* parent = nullptr);

    // The archived form of a control and back (without the archive's bytes).
    static FDArchivedControl archivedControl(const QWidget* control);
    static QWidget* controlFromArchived(const FDArchivedControl& archived, QWidget* parent = nullptr);

    // Bounds of what one control's archive may hold.
    static constexpr qsizetype MaxArchiveBytes = 32 * 1024 * 1024;
    static constexpr qsizetype MaxTextLength = 1024 * 1024;
    static constexpr qsizetype MaxListItems = 10000;

    // Registers the control classes with the keyed archive (done on first use).
    static void registerArchiving();
};
