#include "app/Controller/Panels/FileChoiceDialog.h"

#include "platform/MainThread.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QItemSelectionModel>
#include <QLineEdit>

FileChoiceDialog::FileChoiceDialog(QWidget *parent, const QString &title, PanelFolders::Kind kind)
    : QFileDialog(parent, title, PanelFolders::startFolder(kind))
    , m_kind(kind)
{
    DW_ASSERT_MAIN_THREAD();
}

QStringList FileChoiceDialog::run()
{
    // Waits for the choice: the callers (an import, a picture, a subtitle file) take the paths on
    // their own stack, and no worker runs meanwhile.
    if (exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = selectedFiles();
    PanelFolders::remember(m_kind, chosen);
    return chosen;
}

void FileChoiceDialog::accept()
{
    dropRowsOutsideShownFolder(*this);
    QFileDialog::accept();
    // Still open: a typed folder was entered.
    if (isVisible())
        settleInEnteredFolder(*this);
}

void FileChoiceDialog::settleInEnteredFolder(QFileDialog &dialog)
{
    // The dialog selected the folder itself as it cleared the field.
    dropRowsOutsideShownFolder(dialog);
    // The name field's completion list stays open, out of sight, over the folder entered; the
    // first click on a file would only close it, and that file would not be picked.
    const auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (field && field->completer() && field->completer()->popup())
        field->completer()->popup()->hide();
}

int FileChoiceDialog::dropRowsOutsideShownFolder(QFileDialog &dialog)
{
    // The list and the detail view share one selection, and both show the same folder.
    const auto *view = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (!view || !view->selectionModel())
        return 0;
    QItemSelectionModel *selection = view->selectionModel();
    const QModelIndex shown = view->rootIndex();
    int dropped = 0;
    for (const QModelIndex &row : selection->selectedRows()) {
        if (row.parent() == shown)
            continue;
        selection->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        ++dropped;
    }
    return dropped;
}
