/*
 * Owns the dialog window of the alert and brings every way of ending it together in endWith(). The
 * bottom bar's clicks, the window's keys and the dialog's own reject() call one of the three
 * button slots, which hide the window, store the choice and report it. Icon and titles are only
 * stored by their setters and read by the views as they paint, so they should be set before
 * runModalForWindow().
 */
#include "shell/window/KTDocumentAlertSheet.h"

#include "platform/KTTargetAction.h"
#include "shell/window/KTDocumentAlertBottomBar.h"
#include "shell/window/KTDocumentAlertView.h"

#include <QDialog>
#include <QKeyEvent>

namespace {

class SheetWindow : public QDialog {
public:
    explicit SheetWindow(KTDocumentAlertSheet* sheet)
        : sheet_(sheet)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            // Escape cancels even when no cancel title is set, while Return needs a main title and
            // otherwise goes on to QDialog.
            sheet_->cancelButton();
            return;
        }
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !sheet_->mainButtonTitle().isEmpty()) {
            sheet_->mainButton();
            return;
        }
        QDialog::keyPressEvent(e);
    }
    // QDialog calls this when the window system closes the window, so that route reports a choice
    // as well.
    void reject() override { sheet_->cancelButton(); }

private:
    // A plain pointer suffices, because the sheet deletes this window in its destructor.
    KTDocumentAlertSheet* sheet_;
};

}  // namespace

KTDocumentAlertSheet::KTDocumentAlertSheet(QObject* parent)
    : QObject(parent)
{
    window_ = new SheetWindow(this);
    window_->setWindowFlags(Qt::Sheet | Qt::FramelessWindowHint);
    window_->setAttribute(Qt::WA_TranslucentBackground);
    window_->setFixedSize(400, 120);
    view_ = new KTDocumentAlertView(window_);
    view_->setController(this);
    view_->setGeometry(0, 0, 400, 120);
    bottomBar_ = new KTDocumentAlertBottomBar(view_);
    // The lowest 28 points, from y = 92. The height has to agree with
    // KTDocumentAlertView_BottomBarHeight, by which the view draws its line just above the bar.
    bottomBar_->setGeometry(0, 120 - 28, 400, 28);
}

KTDocumentAlertSheet::~KTDocumentAlertSheet()
{
    delete window_;
}

QString KTDocumentAlertSheet::buttonTitle(int index) const
{
    switch (index) {
    case MainButton:
        return mainButtonTitle_;
    case SecondaryButton:
        return secondaryButtonTitle_;
    case CancelButton:
        return cancelButtonTitle_;
    // NoButton also ends here; an empty title means that the button is absent.
    default:
        return QString();
    }
}

void KTDocumentAlertSheet::runModalForWindow(QWidget* window, QObject* delegate)
{
    hostWindow_ = window;
    delegate_ = delegate;
    // Forgets the choice of an earlier run, so chosenButton() answers NoButton until this one
    // ends.
    chosen_ = NoButton;
    if (window) {
        // The flags are passed again because setParent() without them would turn the dialog into
        // an embedded child widget.
        window_->setParent(window, window_->windowFlags());
        const QPoint topCentre = window->mapToGlobal(QPoint(window->width() / 2, 0));
        // Centred on the host's top edge: a host 800 wide at x = 100 has its centre at 500, so the
        // 400 wide sheet goes to x = 300.
        window_->move(topCentre.x() - window_->width() / 2, topCentre.y());
    }
    window_->setWindowModality(Qt::WindowModal);
    window_->open();
}

bool KTDocumentAlertSheet::isRunning() const
{
    return window_->isVisible();
}

void KTDocumentAlertSheet::mainButton(QObject*) { endWith(MainButton); }
void KTDocumentAlertSheet::secondaryButton(QObject*) { endWith(SecondaryButton); }
void KTDocumentAlertSheet::cancelButton(QObject*) { endWith(CancelButton); }

void KTDocumentAlertSheet::endWith(int button)
{
    // Choice and hiding come before the two reports, so a listener reads the right chosenButton()
    // and finds isRunning() false.
    chosen_ = button;
    window_->hide();
    window_->setResult(button);
    emit didEnd(button);
    KTTargetAction::send(delegate_, "documentAlertSheetDidEnd", this);
}
