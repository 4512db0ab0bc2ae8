#pragma once
// Application-modal alerts that answer at once (the design's "run modal" alerts). Tests and
// scripted runs install a responder that chooses a button instead of showing the alert.
//
// Sheets on a window never go through here: they are window-modal dialogs opened with open().

#include <QString>
#include <QStringList>
#include <functional>

class QMessageBox;
class QWidget;

namespace KTModalAlert {

// Shows the alert (title, message, informative text, buttons: the first is the default) and
// answers the text of the button chosen; the empty text when the alert was dismissed.
QString runModal(const QString& title, const QString& message, const QString& informative, const QStringList& buttons,
                 QWidget* parent = nullptr);

// A responder gets the alert's texts and buttons and answers the button text to choose.
using Responder = std::function<QString(const QString& title, const QString& message, const QStringList& buttons)>;
void setResponder(Responder responder);  // empty: real alerts

// Gives an alert the look of one on this desktop: a dialog with a title bar and no minimise,
// maximise or close button (its own buttons answer it), a short title (the program's name when
// it has none or its title repeats the message) and the message in its body, its texts shown as
// written (never as markup). Call it last, just before the alert opens (setting a message box's
// modality resets its flags).
void styleAlert(QMessageBox* box);

}  // namespace KTModalAlert
