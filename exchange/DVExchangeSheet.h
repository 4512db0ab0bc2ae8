#pragma once
// What the export and the import sheets share: the sheet itself, the message line and the row of
// the progress bar and the two buttons at its foot, the alert on the sheet when the work failed,
// and closing the sheet together with its controller.

#include <QString>

class QDialog;
class QLabel;
class QObject;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

class DVExchangeSheet {
public:
    // A sheet on the window (window-modal; application-modal without a window), named and titled
    // by title.
    static QDialog* make(QWidget* window, const QString& title);

    struct Foot {
        QLabel* message = nullptr;
        QProgressBar* progress = nullptr;
        QPushButton* cancel = nullptr;
        QPushButton* action = nullptr;  // the default button
    };
    // Adds the message line (hidden) and the row of the progress bar (0 to 1000, hidden), the
    // Cancel button and the default button to the layout. The names are the buttons' object names.
    static Foot addFoot(QVBoxLayout* layout, const QString& cancelName, const QString& actionTitle,
                        const QString& actionName);

    // A window-modal warning on the sheet with one OK button, deleted when it closes; objectName
    // names it for whoever looks for it.
    static void showAlert(QWidget* sheet, const QString& objectName, const QString& message,
                            const QString& informative);

    // Hides the sheet; it and the controller are deleted when the event loop next runs.
    static void close(QDialog* sheet, QObject* controller);
};
