/*
 * Shows a save dialog built on Qt's own widget-based file dialog rather than the platform's, so
 * that its inner tree view and splitter can be reached by object name and its file list can pass
 * through a proxy that rewrites sizes and dates in the program's locale. askSaveFileName sets it
 * up in order: non-native first, then the proxy, then the size, and last the column fitting, which
 * reads the width just set.
 */
#include "common/savedialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

#include "common/desktop.h"

namespace zerda {

namespace {

// Column positions in QFileSystemModel: name, size, type, date modified.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kModifiedColumn = 3;

// The file list's sizes and dates written by the program's locale instead of the system's.
class FileListOurWay : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Only the display text of the size and modified columns changes; sorting and every other role
    // still see the source model's values, and a folder's size cell keeps the source text.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        if (index.column() == kModifiedColumn)
            return QLocale().toString(files->lastModified(file),
                                      QStringLiteral("dd.MM.yyyy HH:mm"));
        if (index.column() == kSizeColumn && !files->isDir(file))
            return QLocale().formattedDataSize(files->size(file));
        return QIdentityProxyModel::data(index, role);
    }
};

// The name takes what the other columns leave, and they are as wide as what they show.
void fitFileColumns(QFileDialog* dialog) {
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    for (int column = 0; column < header->count(); ++column)
        header->setSectionResizeMode(
            column, column == kNameColumn ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // The side panel gets 170 pixels and the file pane the rest of the width set by the earlier
    // resize.
    if (auto* sides = dialog->findChild<QSplitter*>(QStringLiteral("splitter")))
        sides->setSizes({170, dialog->width() - 170});
}

// With no parent or no screen, a 1024x768 area is assumed, which gives 860x540; a free area of
// 800x600 gives 760x540.
QSize roomySize(const QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : nullptr;
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return {qMin(860, free.width() - 40), qMin(540, free.height() - 60)};
}

}  // namespace

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filter) {
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setObjectName(QStringLiteral("saveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new FileListOurWay(&dialog));
    dialog.resize(roomySize(parent));
    fitFileColumns(&dialog);
    if (runModal(&dialog) != QDialog::Accepted)
        return {};
    // An accepted dialog with no selected file still returns the empty text.
    return dialog.selectedFiles().value(0);
}

}  // namespace zerda
