// The settings dialog: every control shows its setting and gives it back at
// OK, all settings are then stored; Cancel stores nothing; an import or
// export pipeline that is not registered becomes empty; the language choice
// with and without the English file.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "GuiTestSupport.h"
#include "app/Language.h"
#include "app/MainFrame.h"
#include "app/PropDlg.h"
#include "app/SettingsPages.h"
#include "app/SettingsStore.h"
#include "engine/runtime/Settings.h"
#include "res/StringTable.h"

using namespace vesmar;
using vesmar::test::ModalAnswerer;
using vesmar::test::OwnSettingsFile;

namespace {

// Drives the real settings dialog through CMainFrame and compares its controls, the live
// AppSettings and the stored file. Tables pair each control's label with a pointer to the Settings
// member behind it, so the same tables serve to fill settings, work the controls and compare
// results. RunSettings opens the sheet, lets a test's function work it and presses OK or Cancel;
// the test checks the outcome afterwards. Controls are found by their Russian texts, so Russian
// must be selected before a sheet is opened.
struct TextField {
    const char* Label;
    std::string Settings::*Member;
};
struct NumberField {
    const char* Label;
    int Settings::*Member;
};

// A label must equal the text in the dialog character for character, because EditOf compares whole
// strings. Filled also builds the values from these labels.
const std::vector<TextField> kTextFields = {
    {"Каталог профилей", &Settings::DirPpl}, {"Каталог протокола", &Settings::DirLog},
    {"Файл протокола", &Settings::FileLog},  {"Каталог сообщений", &Settings::DirMsg},
    {"Файл сообщений", &Settings::FileMsg},  {"Файл импорта", &Settings::FileImp},
    {"Файл экспорта", &Settings::FileExp},   {"Пустой файл", &Settings::FileEmp},
    {"Каталог передачи", &Settings::DirPut}, {"Каталог приема", &Settings::DirGet},
    {"Имя архива", &Settings::NameArc},
};
// The spaces before the line break belong to the label text; without them the lookup finds
// nothing.
const std::vector<NumberField> kNumberFields = {
    {"Интервал     \nобмена, мин", &Settings::ExcTime},
    {"Интервал    \nопроса, сек", &Settings::IntTime},
};
const std::vector<NumberField> kChecks = {
    {"Профиль импорта", &Settings::UseImp},
    {"Профиль экспорта", &Settings::UseExp},
    {"Типы данных по умолчанию", &Settings::DefType},
    {"Автозапуск обмена данными", &Settings::AutoExc},
    {"Удаление файла протокола при запуске", &Settings::DelFile},
    {"Запись протокола операций в файл", &Settings::WriteOpr},
    {"Запись результатов импорта в файл сообщений", &Settings::WriteMsg},
    {"Выдавать сообщения на экран", &Settings::ShowErr},
    {"Трассировать SQL операторы", &Settings::TraceOpr},
    {"Трассировать SQL команды", &Settings::TraceCmd},
    {"Трассировать SQL Select", &Settings::TraceSel},
    {"Показать диалог \"О программе\" при запуске", &Settings::SplashW},
    {"Минимизировать при запуске", &Settings::Minimize},
    {"Минимизация в системный TRAY", &Settings::SysTray},
    {"Сохранять позицию окна программы", &Settings::SavePos},
    {"Сохранять позиции MDI окон", &Settings::SaveMDI},
    {"Максимизировать MDI окна", &Settings::MaxiMDI},
};

// Goes from the label to its buddy, the control Qt ties to it. The result is null when no label
// has this text or when the buddy is not a line edit.
QLineEdit* EditOf(QWidget* dialog, const QString& label) {
    for (QLabel* text : dialog->findChildren<QLabel*>()) {
        if (text->text() == label)
            return qobject_cast<QLineEdit*>(text->buddy());
    }
    return nullptr;
}

QCheckBox* CheckOf(QWidget* dialog, const QString& text) {
    for (QCheckBox* check : dialog->findChildren<QCheckBox*>()) {
        if (check->text() == text)
            return check;
    }
    return nullptr;
}

// Matches the accessible name, not a visible label; null when no combo box has it.
QComboBox* ComboNamed(QWidget* dialog, const QString& name) {
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        if (combo->accessibleName() == name)
            return combo;
    }
    return nullptr;
}

// The label is looked up in Russian even when LangID holds another value: the texts follow
// SelectLanguage, which init calls, not the setting a test fills in.
QComboBox* LanguageList(QWidget* dialog) {
    for (QLabel* text : dialog->findChildren<QLabel*>()) {
        if (text->text() == QStringLiteral("Язык"))
            return qobject_cast<QComboBox*>(text->buddy());
    }
    return nullptr;
}

// Settings with every value set, none of them a default.
Settings Filled(int variant) {
    Settings settings;
    const std::string tag = std::to_string(variant);
    // The label is part of the value, so no two fields share a text and a control tied to the
    // wrong member shows up. Variant 1 gives "/v1/Имя архива" for NameArc.
    for (const TextField& field : kTextFields)
        settings.*field.Member = "/v" + tag + "/" + field.Label;
    settings.ExcTime = 15 + variant;
    settings.IntTime = 30 + variant;
    // Neighbouring flags differ, and the two variants are opposites: variant 0 gives 0, 1, 0 and
    // so on, variant 1 gives 1, 0, 1. Going from one to the other therefore changes every check
    // box.
    for (std::size_t i = 0; i < kChecks.size(); ++i)
        settings.*kChecks[i].Member = int((i + variant) % 2);
    settings.Depart = variant % 2;
    settings.LangID = "RUS";
    // The second number decides the list a pipeline appears in: 1 for import, 2 for export, 0 for
    // neither. The tests count on two import entries and one export entry.
    settings.Pipelines = {{0, 1, "imp1.ppl", "Импорт один"},
                          {1, 1, "imp2.ppl", "Импорт два"},
                          {2, 2, "exp1.ppl", "Экспорт один"},
                          {3, 0, "move.ppl", "Передача"}};
    settings.PplImp = variant % 2 ? "imp2.ppl" : "imp1.ppl";
    settings.PplExp = "exp1.ppl";
    return settings;
}

// A failing QCOMPARE returns from this helper only, so the calling test is marked as failed but
// runs on. The registered pipelines are not compared.
void CompareOptions(const Settings& actual, const Settings& expected) {
    for (const TextField& field : kTextFields)
        QCOMPARE(actual.*field.Member, expected.*field.Member);
    for (const NumberField& field : kNumberFields)
        QCOMPARE(actual.*field.Member, expected.*field.Member);
    for (const NumberField& field : kChecks) {
        // The label serves as the failure message, since the bare numbers 0 and 1 would not tell
        // which flag differs.
        QVERIFY2(actual.*field.Member == expected.*field.Member, field.Label);
    }
    QCOMPARE(actual.Depart, expected.Depart);
    QCOMPARE(actual.LangID, expected.LangID);
    QCOMPARE(actual.PplImp, expected.PplImp);
    QCOMPARE(actual.PplExp, expected.PplExp);
}

// Runs the settings command; `act` works the sheet, which is then closed
// with OK (`ok`) or Cancel.
std::vector<vesmar::test::SeenBox> RunSettings(
    CMainFrame& frame, std::function<void(CPropDlg*)> act, bool ok,
    std::deque<QMessageBox::StandardButton> answers = {}) {
    ModalAnswerer answerer(std::move(answers), [act, ok](QDialog* dialog) {
        auto* sheet = qobject_cast<CPropDlg*>(dialog);
        // Only the settings sheet is worked here; for another dialog the function returns false
        // and does nothing.
        if (!sheet)
            return false;
        // The work is queued so that it runs from the event loop after this callback has returned.
        // The functions are captured by value, and the sheet as context object means the call is
        // dropped if the sheet is destroyed first.
        QMetaObject::invokeMethod(
            sheet,
            [sheet, act, ok] {
                act(sheet);
                // A failed check inside act leaves only act, so the button is still clicked and
                // the modal sheet does not stay open.
                QPushButton* button =
                    sheet->Buttons()->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
                QTest::mouseClick(button, Qt::LeftButton);
            },
            Qt::QueuedConnection);
        return true;
    });
    // The sheet has to be closed by the time this returns: the boxes are collected right after it,
    // and the tests' functions refer to local variables of their callers.
    frame.RunCommand(32770);
    return answerer.Seen();
}

}  // namespace

class SettingsSheetTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // A new settings file object for each test keeps values stored by one test away from the
        // next.
        m_file = std::make_unique<OwnSettingsFile>();
        SelectLanguage("RUS");
    }
    void cleanup() { m_file.reset(); }

    void EveryControlShowsAndReturnsItsSetting() {
        // The starting values are in place before the frame is built and the sheet opened; the
        // second set is what the controls are changed to.
        AppSettings() = Filled(0);
        const Settings second = Filled(1);
        CMainFrame frame;
        bool shown = false;
        RunSettings(
            frame,
            [&](CPropDlg* sheet) {
                QCOMPARE(sheet->windowTitle(), QStringLiteral("Параметры Весмара"));
                QStringList tabs;
                for (int i = 0; i < sheet->Tabs()->count(); ++i) tabs << sheet->Tabs()->tabText(i);
                QCOMPARE(tabs, QStringList({"  Основные  ", "  Обмен  ", "  Обработка  ",
                                            "  Интерфейс  "}));
                // This refers to the live settings, which are expected to keep variant 0 while the
                // sheet is open, so each control is checked against them before it is edited.
                const Settings& first = AppSettings();
                for (const TextField& field : kTextFields) {
                    QLineEdit* edit = EditOf(sheet, QString::fromUtf8(field.Label));
                    QVERIFY2(edit, field.Label);
                    QCOMPARE(edit->text().toStdString(), first.*field.Member);
                    edit->setText(QString::fromStdString(second.*field.Member));
                }
                for (const NumberField& field : kNumberFields) {
                    QLineEdit* edit = EditOf(sheet, QString::fromUtf8(field.Label));
                    QVERIFY2(edit, field.Label);
                    QCOMPARE(edit->text(), QString::number(first.*field.Member));
                    QCOMPARE(edit->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
                    edit->clear();
                    // Letters are refused: only the digits arrive.
                    const QString digits = QString::number(second.*field.Member);
                    // Key events are used because setText does not apply an input validator. For
                    // ExcTime the keys are 1, x, 6, and the field must end up as 16.
                    QTest::keyClicks(edit, digits.left(1) + QStringLiteral("x") + digits.mid(1));
                }
                for (const NumberField& field : kChecks) {
                    QCheckBox* check = CheckOf(sheet, QString::fromUtf8(field.Label));
                    QVERIFY2(check, field.Label);
                    QCOMPARE(check->isChecked(), first.*field.Member != 0);
                    check->setChecked(second.*field.Member != 0);
                }
                QComboBox* imports = ComboNamed(sheet, QStringLiteral("Файл профиля импорта"));
                QComboBox* exports = ComboNamed(sheet, QStringLiteral("Файл профиля экспорта"));
                // Filled registers two import pipelines and one export pipeline; the entry marked
                // 0 must be in neither list.
                QCOMPARE(imports->count(), 2);
                QCOMPARE(exports->count(), 1);
                QCOMPARE(imports->currentText(), QStringLiteral("imp1.ppl"));
                // Index 1 is imp2.ppl, the import file of variant 1. The export list is left alone
                // because both variants use exp1.ppl.
                imports->setCurrentIndex(1);
                QComboBox* depart = nullptr;
                for (QLabel* text : sheet->findChildren<QLabel*>()) {
                    if (text->text() == QStringLiteral("Подразделение"))
                        depart = qobject_cast<QComboBox*>(text->buddy());
                }
                QVERIFY(depart);
                QCOMPARE(depart->currentText(), QStringLiteral("Центр"));
                // The list index is the stored number: Depart 0 shows the first item, and index 1
                // has to come back as Depart 1.
                depart->setCurrentIndex(1);
                QComboBox* language = LanguageList(sheet);
                QCOMPARE(language->currentText(), QStringLiteral("RUS  Русский"));
                // Reached only if the sheet opened and no check above failed, since a failing
                // check returns from the lambda early. The test verifies the flag after the sheet
                // is closed.
                shown = true;
            },
            true);
        QVERIFY(shown);
        CompareOptions(AppSettings(), second);

        // Everything reached the store.
        Settings stored;
        // The swap leaves default settings in AppSettings, so the comparison below can succeed
        // only with values that LoadSettings read back.
        std::swap(stored, AppSettings());
        LoadSettings();
        CompareOptions(AppSettings(), second);
    }

    void CancelStoresNothing() {
        AppSettings() = Filled(0);
        // A copy, not a reference, so that it still holds the old values if the sheet changes the
        // live ones.
        const Settings before = AppSettings();
        CMainFrame frame;
        RunSettings(
            frame,
            [](CPropDlg* sheet) {
                EditOf(sheet, QStringLiteral("Каталог профилей"))
                    ->setText(QStringLiteral("/changed/"));
                CheckOf(sheet, QStringLiteral("Трассировать SQL команды"))->toggle();
            },
            false);
        CompareOptions(AppSettings(), before);
        // The test starts without a settings file, so the file must still be missing: neither the
        // frame nor Cancel may create it.
        QVERIFY(!QFile::exists(SettingsFilePath()));
    }

    void ImportPipelineNotRegisteredBecomesEmpty() {
        Settings& settings = AppSettings();
        settings = Filled(0);
        // No registered pipeline has this file, so the list has no current item and OK gives back
        // an empty name. EXP1.PPL does match an entry and comes back in its registered spelling,
        // exp1.ppl.
        settings.PplImp = "gone.ppl";
        settings.PplExp = "EXP1.PPL";
        CMainFrame frame;
        RunSettings(
            frame,
            [](CPropDlg* sheet) {
                QComboBox* imports = ComboNamed(sheet, QStringLiteral("Файл профиля импорта"));
                QCOMPARE(imports->currentIndex(), -1);
                // Letter case does not matter: the export pipeline is chosen,
                // with its name below.
                QCOMPARE(ComboNamed(sheet, QStringLiteral("Файл профиля экспорта"))->currentText(),
                         QStringLiteral("exp1.ppl"));
                // Stays false when no label carries this description, so a missing name label
                // fails the test as a wrong name does.
                bool named = false;
                for (QLabel* label : sheet->findChildren<QLabel*>()) {
                    if (label->accessibleDescription() == QStringLiteral("Имя профиля экспорта"))
                        named = label->text() == QStringLiteral("Экспорт один");
                }
                QVERIFY(named);
            },
            true);
        QCOMPARE(settings.PplImp, std::string());
        QCOMPARE(settings.PplExp, std::string("exp1.ppl"));
    }

    void NoImportPipelinesGiveAnEmptyList() {
        Settings& settings = AppSettings();
        settings = Settings();
        settings.PplImp = "imp.ppl";
        // The file name equals PplImp, but the entry is marked 0 and so does not count as an
        // import pipeline. The list is empty, and OK clears PplImp.
        settings.Pipelines = {{0, 0, "imp.ppl", "Передача"}};
        CMainFrame frame;
        RunSettings(
            frame,
            [](CPropDlg* sheet) {
                QCOMPARE(ComboNamed(sheet, QStringLiteral("Файл профиля импорта"))->count(), 0);
            },
            true);
        QCOMPARE(settings.PplImp, std::string());
    }

    // The default LangID is ENG, which matches no item in the list. OK without a choice must keep
    // that value instead of replacing it with an empty one, and must show no message about a
    // changed language.
    void DefaultLanguageSelectsNothingAndStays() {
        AppSettings() = Settings();
        CMainFrame frame;
        const auto boxes = RunSettings(
            frame, [](CPropDlg* sheet) { QCOMPARE(LanguageList(sheet)->currentIndex(), -1); },
            true);
        QCOMPARE(AppSettings().LangID, std::string("ENG"));
        QVERIFY(boxes.empty());
        // OK saved every value.
        QSettings store(SettingsFilePath(), QSettings::IniFormat);
        QCOMPARE(store.value("Software/Vesmar/3.3/Config/options/ShowErr").toInt(), 1);
        QCOMPARE(store.value("Software/Vesmar/3.3/Config/options/LangID").toString(),
                 QStringLiteral("ENG"));
    }

    void ChoosingEnglishWithTheFileSwitchesTexts() {
        // The English file is a precondition; without it the choice would lead to the warning that
        // the next test covers.
        QVERIFY(QFile::exists(QString::fromStdString(LanguageFilePath())));
        AppSettings() = Settings();
        CMainFrame frame;
        const auto boxes = RunSettings(
            frame,
            [](CPropDlg* sheet) {
                QComboBox* language = LanguageList(sheet);
                // Pages count from zero, so 3 is the interface page. It is brought to the front so
                // that the language list can take the focus and the keys.
                sheet->SetActivePage(3);
                language->setFocus();
                // The user picks the item: keyboard down from no selection.
                QTest::keyClick(language, Qt::Key_Down);
                // The first key press goes from no selection to the Russian item, the second to
                // the English one.
                QTest::keyClick(language, Qt::Key_Down);
                QCOMPARE(language->currentText(), QStringLiteral("ENU  Английский (U.S.)"));
            },
            true);
        QCOMPARE(AppSettings().LangID, std::string("ENU"));
        QCOMPARE(boxes.size(), 1u);
        // The message itself is already in English, which shows that the texts are switched before
        // the box appears.
        QCOMPARE(boxes[0].Text,
                 QStringLiteral("The interface language setting has changed.\nRestart the program "
                                "to replace every element of the interface."));
        // The language is shared by the whole process. init selects the Russian texts again for
        // the next test but does not touch the Qt translation, so both are put back here.
        SelectLanguage("RUS");
        SelectQtTranslation();
    }

    // Runs in a copy of this program in a folder without the English file.
    void ChoosingEnglishWithoutTheFileKeepsRussian() {
        // This function plays two parts. Where the English file exists, it copies the program to
        // an empty folder and runs only this test there; the copy finds no file, skips this branch
        // and makes the real checks, so it starts no further copies.
        if (QFile::exists(QString::fromStdString(LanguageFilePath()))) {
            QTemporaryDir folder;
            const QString copy = folder.filePath(QStringLiteral("settings_sheet_copy"));
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
            QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(copy, {QStringLiteral("ChoosingEnglishWithoutTheFileKeepsRussian")});
            QVERIFY(child.waitForFinished(60000));
            const QString output = QString::fromUtf8(child.readAll());
            // The exit code alone could not show that the named test ran, so its PASS line is
            // required too. The child's merged output becomes the failure message.
            QVERIFY2(
                child.exitCode() == 0 &&
                    output.contains(QStringLiteral(
                        "PASS   : SettingsSheetTest::ChoosingEnglishWithoutTheFileKeepsRussian()")),
                qPrintable(output));
            return;
        }
        AppSettings() = Settings();
        AppSettings().LangID = "RUS";
        CMainFrame frame;
        const auto boxes = RunSettings(
            frame,
            [](CPropDlg* sheet) {
                QComboBox* language = LanguageList(sheet);
                language->setCurrentIndex(1);
                // setCurrentIndex does not emit activated, which Qt sends only for a choice made
                // by the user, so the signal is emitted by hand to imitate one.
                emit language->activated(1);
            },
            true);
        // Two boxes come in order: the warning about the missing file, then the notice about the
        // language setting. The notice is in Russian because the texts were not switched.
        QCOMPARE(boxes.size(), 2u);
        QCOMPARE(boxes[0].Text, QStringLiteral("Невозможно открыть файл:\nVsm33enu.txt"));
        QCOMPARE(boxes[0].Icon, QMessageBox::Warning);
        QCOMPARE(boxes[1].Text,
                 QStringLiteral("Сменилась установка текущего языка.\nДля полной замены элементов "
                                "интерфейса запустите программу заново."));
        // After the failed switch, both the live setting and the stored one must name Russian, not
        // the item that was picked.
        QCOMPARE(AppSettings().LangID, std::string("RUS"));
        QSettings store(SettingsFilePath(), QSettings::IniFormat);
        QCOMPARE(store.value("Software/Vesmar/3.3/Config/options/LangID").toString(),
                 QStringLiteral("RUS"));
    }

    void SheetKeepsItsOpeningSizeAsMinimum() {
        AppSettings() = Settings();
        CMainFrame frame;
        RunSettings(
            frame,
            [](CPropDlg* sheet) {
                // Measured while the sheet is open: with the minimum equal to the opening size,
                // the user can enlarge the sheet but not shrink it below that.
                QCOMPARE(sheet->minimumSize(), sheet->size());
                QVERIFY(sheet->Tabs()->usesScrollButtons());
            },
            false);
    }

private:
    // Held by pointer so that init can create it and cleanup destroy it around each test, not once
    // for the whole class.
    std::unique_ptr<OwnSettingsFile> m_file;
};

QTEST_MAIN(SettingsSheetTest)
#include "SettingsSheetTest.moc"
