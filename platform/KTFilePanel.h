#pragma once
// The program's file panels. Every open, save and folder panel of the program is a KTFilePanel:
// Qt's own panel, never the desktop's native one (which takes a document package for a folder).
// In it a document package, a folder whose name ends in a package extension (".kelto", see
// KTFileSystem::documentPackageExtensions), is one document and never a folder:
//   - it shows with the document's icon and kind;
//   - no way of moving about the panel enters it (a double click, Return, a typed path, the
//     sidebar, the history, the folder pop-up, a starting folder inside one): the panel stays in
//     the folder that holds it;
//   - a panel of documents (Open, Save As) takes it as its choice, with a click and the panel's
//     button or with a double click; a save onto an existing one asks whether to replace it, as
//     onto any existing file (a question on the panel, which the caller's own checks follow);
//   - every other panel shows it dimmed and refuses it;
//   - nothing inside a package is ever chosen: an Open panel of documents takes a path inside one
//     for the package, every other panel refuses it with words.
// File panels that Qt opens itself (the print dialog's file chooser) follow the same rules once
// installForApplication() ran.

#include "platform/KTFileStamp.h"

#include <QFileDialog>
#include <QStringList>

class KTFilePanel : public QFileDialog {
    Q_OBJECT
public:
    enum Kind {
        OpenFile,      // one existing file
        OpenFiles,     // one or more existing files
        SaveFile,      // a name to write, existing or not (asks before an existing one is replaced)
        ChooseFolder,  // an existing folder
    };
    KTFilePanel(QWidget* parent, const QString& title, Kind kind, const QString& directory = QString());

    // Documents of this extension are what the panel chooses: a package of it is a file here.
    void setDocumentExtension(const QString& extension);
    QString documentExtension() const;

    // What the person chose, once the panel was accepted: the panel's selected files, where an
    // Open panel of documents gives the package for a path chosen inside one.
    QStringList chosenPaths() const;
    // How the first chosen file looked when the person agreed to replace it (as the question
    // about it showed), else when it was chosen: what a writer may replace, and nothing written
    // there since (a write of another program meanwhile is asked about again).
    KTFileStamp chosenStamp() const;

    // Gives a panel made elsewhere (by Qt) the same rules; a panel that has them keeps them.
    static void adopt(QFileDialog* panel);
    // For the whole program: no native panels, and each file panel that Qt makes is adopted as it
    // shows.
    static void installForApplication();

    // A file to be written where no panel chose it (a print dialog's output file typed in): when
    // path is a document package or lies inside one, says so on parent and answers true, and
    // nothing may be written there.
    static bool refusesWriting(const QString& path, QWidget* parent);

    // The kind shown for a package, and the name of the question asked before a replace and of
    // the alert that refuses a choice (for tests).
    static QString packageKindText() { return QStringLiteral("Kelto document"); }
    static QString replaceQuestionName() { return QStringLiteral("KTReplaceQuestion"); }
    static QString refusalName() { return QStringLiteral("KTFilePanelRefusal"); }

public slots:
    void accept() override;

private:
    class Rules;
    Rules* rules_ = nullptr;
};
