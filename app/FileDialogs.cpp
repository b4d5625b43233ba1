/*
 * Makes Qt's own file dialog follow the interface language. SelectInterfaceLocale sets the default
 * locale of the whole process and adds or removes a small translator; PrepareFileDialog sizes one
 * dialog and lays a proxy over its file model that formats sizes and dates in that locale. Choose
 * the locale before preparing a dialog, because the column widths are measured from texts
 * formatted in it.
 */
#include "app/FileDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>
#include <cstring>

namespace vesmar {
namespace {

// Texts of Qt's file dialogs that qtbase_ru does not translate.
struct QtText {
    // Context and Source are compared byte for byte with what Qt asks for; a different spelling
    // simply finds no match.
    const char* Context;
    const char* Source;
    const char* Russian;
};

// A %1 must survive in the Russian text, since Qt puts its value there after the translation.
constexpr QtText kMissingRussian[] = {
    {"QAbstractFileIconProvider", "Folder", "Папка"},
    {"QAbstractFileIconProvider", "File Folder", "Папка с файлами"},
    {"QAbstractFileIconProvider", "Drive", "Диск"},
    {"QAbstractFileIconProvider", "File", "Файл"},
    {"QAbstractFileIconProvider", "%1 File", "Файл %1"},
    {"QAbstractFileIconProvider", "Alias", "Псевдоним"},
    {"QAbstractFileIconProvider", "Shortcut", "Ярлык"},
};

class MissingRussianTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // No .qm file is loaded, so the base class would report the translator as empty and Qt would
    // not announce a language change on installing it.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (!context || !source)
            return {};
        for (const QtText& text : kMissingRussian) {
            if (std::strcmp(context, text.Context) == 0 && std::strcmp(source, text.Source) == 0)
                return QString::fromUtf8(text.Russian);
        }
        // A null string sends Qt on to the next translator, so texts outside the table still come
        // from the Russian translation of Qt.
        return {};
    }
};

// The file model writes sizes and dates in the system's locale; the dialog
// shows them in the interface's (the default locale).
class DefaultLocaleColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        // In QFileSystemModel column 1 is the size and column 3 the date. Other columns and roles,
        // such as icons and alignment, pass through unchanged.
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy; the file model understands only its own, hence the
        // mapping.
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == 3)
            return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
        // Folders get an empty size cell.
        return info.isDir() ? QString() : QLocale().formattedDataSize(info.size());
    }
};

}  // namespace

void SelectInterfaceLocale(bool english) {
    static const QLocale system = QLocale::system();
    static MissingRussianTexts* missing = nullptr;
    if (!QCoreApplication::instance())
        return;
    if (english) {
        // English texts go with the system's own formats, not with English ones: on a German
        // system dates stay German.
        QLocale::setDefault(system);
        if (missing)
            QCoreApplication::removeTranslator(missing);
        return;
    }
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Created once and owned by the application, then reused whenever the language changes back.
    if (!missing)
        missing = new MissingRussianTexts(QCoreApplication::instance());
    QCoreApplication::installTranslator(missing);
}

void PrepareFileDialog(QFileDialog& dialog) {
    // Qt's own dialog: the one whose texts, locale and size are ours.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog owns the proxy. The non-native option has to be set before this, since the tree
    // view sought below exists only in Qt's own dialog.
    dialog.setProxyModel(new DefaultLocaleColumns(&dialog));
    const QFontMetrics metrics = dialog.fontMetrics();
    // Measured in characters and lines so it scales with the font: at 7 pixels a character and 16
    // a line the dialog is at least 1050x544. A larger dialog is not shrunk.
    dialog.resize(qMax(dialog.width(), metrics.averageCharWidth() * 150),
                  qMax(dialog.height(), metrics.lineSpacing() * 34));
    if (auto* details = dialog.findChild<QTreeView*>()) {
        // Size, type and date wide enough for what they hold; the name takes
        // the rest.
        const int padding = metrics.averageCharWidth() * 4;
        // A sample with two digits in day, month and hour, so real dates fit the column.
        const QString date =
            QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59)), QLocale::ShortFormat);
        // In the order of the model's columns: name, size, type, date.
        const int widths[] = {metrics.averageCharWidth() * 48,
                              metrics.horizontalAdvance(QLocale().formattedDataSize(999999999)),
                              metrics.averageCharWidth() * 30, metrics.horizontalAdvance(date)};
        for (int column = 0; column < 4; ++column)
            details->header()->resizeSection(column, widths[column] + padding);
    }
}

}  // namespace vesmar
