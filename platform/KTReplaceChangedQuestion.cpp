/*
 * Shows a Replace or Cancel alert and answers through a callback, so the asking methods return
 * while the box is still open. ask() supplies the wording for a changed file and hands over to
 * askToReplace(), which builds the box and stamps the file. isAsSeen() can later compare that
 * stamp with the file.
 */
#include "platform/KTReplaceChangedQuestion.h"

#include "platform/KTModalAlert.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

void KTReplaceChangedQuestion::ask(QWidget* parent, const QString& title, const QString& path, QObject* context,
                                   std::function<void(bool, const KTFileStamp&)> answer)
{
    askToReplace(parent, title,
                 QStringLiteral("“%1” was changed by another application or person after you chose to replace it.")
                     .arg(QFileInfo(path).fileName()),
                 QStringLiteral("Replacing it now overwrites what they wrote."), path, context, std::move(answer))
        ->setObjectName(objectName());
}

QMessageBox* KTReplaceChangedQuestion::askToReplace(QWidget* parent, const QString& title, const QString& text,
                                                    const QString& informative, const QString& path, QObject* context,
                                                    std::function<void(bool, const KTFileStamp&)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box->setInformativeText(informative);
    QPushButton* replace = box->addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return and Escape both lead to Cancel, so replacing takes a deliberate choice.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box deletes itself once closed; the returned pointer is good only until then.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Taken before the box opens, so a write made while it shows gives a different stamp.
    const KTFileStamp seen = KTFileStamp::ofPath(path);
    // Turns null when context is destroyed; a null context gets no answer either.
    QPointer<QObject> alive(context);
    QObject::connect(box, &QMessageBox::finished, box, [box, replace, seen, alive, answer] {
        if (!alive)
            return;
        if (box->clickedButton() == replace)
            answer(true, seen);
        else
            answer(false, KTFileStamp());
    });
    KTModalAlert::styleAlert(box);
    box->open();
    return box;
}

bool KTReplaceChangedQuestion::isAsSeen(const QString& path, const KTFileStamp& seen)
{
    // A file that is gone holds nothing a write could lose.
    const KTFileStamp now = KTFileStamp::ofPath(path);
    return !now.exists() || now == seen;
}
