#pragma once

#include "app/Controller/Panels/PanelFolders.h"

#include <QFileDialog>

/**
 * The file dialog of the open panel: it starts in the folder last chosen from for its kind of
 * file, records the folder of what is chosen, and takes only what the person sees chosen.
 *
 * The dialog's own Return on a typed folder path enters that folder but leaves a row of the
 * folder before it (the entered folder itself, matched against the text as it was cleared)
 * selected out of sight; the next Open would take that row, enter the folder once more and drop
 * the files chosen meanwhile. Its completion list also stays open out of sight and takes the
 * first click. Both are let go once a typed folder is entered, and rows outside the folder shown
 * once more before a choice is taken.
 *
 * Made and run on the main thread by its caller, which owns it.
 */
class FileChoiceDialog : public QFileDialog
{
    Q_OBJECT
public:
    FileChoiceDialog(QWidget *parent, const QString &title, PanelFolders::Kind kind);

    // Runs the dialog and answers what was chosen (empty when cancelled); a choice is recorded as
    // the kind's folder.
    QStringList run();

    // Open, Return in the name field.
    void accept() override;

    // Lets go of the selected rows that are not in the folder shown; answers how many.
    static int dropRowsOutsideShownFolder(QFileDialog &dialog);
    // After dialog's own Return or Open entered a folder instead of choosing: lets go of what is
    // left from the typed path (the selected folder, the open completion list), so that the
    // next clicks pick files and the next Open takes just those.
    static void settleInEnteredFolder(QFileDialog &dialog);

private:
    PanelFolders::Kind m_kind;
};
