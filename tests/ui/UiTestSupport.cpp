/*
 * Gives UI tests an environment of their own and ways to act on it. The settings file and odbc.ini
 * are written into a test's folder and announced through environment variables, which this process
 * and any program it starts then see. The remaining helpers run the vesmar program, read back a
 * stored pipeline value and send typed text to a widget.
 */
#include "UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <fstream>

#include "app/SettingsStore.h"
#include "engine/runtime/Settings.h"
#include "engine/pipeline/PipelineText.h"

namespace vesmar::test {

void UseOwnSettings(const TempDir& dir) {
    // Set first, so that the calls below work on the test's file.
    qputenv("VESMAR_CONFIG", QByteArray::fromStdString(dir.File("vesmar.ini")));
    // The file is there, as once the desktop program has saved a setting:
    // a "-f" run started by a test warns of a named file that is missing.
    PrepareSettingsFile();
    // The settings are global to the process; the reset drops what an earlier test left in them.
    AppSettings() = Settings();
    LoadSettings();
    InstallSettingsHooks();
    // Assigned after loading so that it is not overwritten. The slash is needed because callers
    // simply append a file name.
    AppSettings().DirPpl = dir.Path().string() + "/";
}

void UseOwnDataSources(const TempDir& dir,
                       const std::map<std::string, std::map<std::string, std::string>>& sources) {
    const std::string path = dir.File("odbc.ini");
    std::ofstream out(path);
    for (const auto& [name, attributes] : sources) {
        out << "[" << name << "]\n";
        for (const auto& [key, value] : attributes) out << key << "=" << value << "\n";
        out << "\n";
    }
    // Flushes the text to disk before ODBCINI leads a reader to it.
    out.close();
    qputenv("ODBCINI", QByteArray::fromStdString(path));
}

std::map<std::string, std::string> DataSourceOf(const std::string& connect) {
    std::map<std::string, std::string> section;
    for (const QString& part : QString::fromStdString(connect).split(QLatin1Char(';'))) {
        // Splits at the first "=", so "A=b=c" gives key A with value "b=c"; parts without "=" are
        // skipped.
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        std::string key = AsciiUpper(part.left(equals).trimmed().toStdString());
        QString value = part.mid(equals + 1).trimmed();
        if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
            value = value.mid(1, value.size() - 2);
        if (key == "UID" || key == "PWD")
            continue;
        if (key == "DRIVER")
            key = "Driver";
        if (key == "SERVER")
            key = "Servername";
        section[key] = value.toStdString();
    }
    return section;
}

int RunVesmar(const std::string& path) {
    QProcess process;
    process.setProgram(QStringLiteral(VESMAR_BINARY_DIR "/bin/vesmar"));
    process.setArguments(
        {QStringLiteral("-f"), QString::fromStdString(path), QStringLiteral("-v")});
    process.start();
    // Gives the program two minutes; a timeout or a failed start returns -1.
    if (!process.waitForFinished(120000))
        return -1;
    return process.exitCode();
}

QString StoredPipelineValue(const QString& name) {
    QSettings store(SettingsFilePath(), QSettings::IniFormat);
    const QVariant value = store.value(QString::fromLatin1(kPipelineGroup) + "/" + name);
    // QSettings reads an unquoted comma in an INI value as a list separator, so such a text comes
    // back in pieces and is joined again.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(widget, QString(c));
            continue;
        }
        // QTest's keyClicks() works with ASCII characters, so other letters are sent as events
        // with key code 0 that carry the letter as their text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

}  // namespace vesmar::test
