#pragma once
// The program's one way of telling the user about an internal error: a warning sheet on a
// window that asks for a bug report and names a short error code to quote in it.

#include <QString>

class QMessageBox;
class QWidget;

// Begins the sheet on the window and returns at once; the caller carries on while it is up.
// "OK" closes it and does nothing else. The note is for the reader of the calling code only and
// is never shown. Answers the sheet (it deletes itself when closed).
QMessageBox* blurt(const QString& code, QWidget* window, const char* note = nullptr);
