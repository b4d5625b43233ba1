// The four pages of the settings dialog ("Параметры Весмара"): general
// folders and files with the import and export pipelines, exchange,
// processing switches and interface. Each page edits a settings record given
// at construction: Load() shows its values, Store() writes them back.
#pragma once

#include <vector>

#include "app/PropDlg.h"
#include "engine/runtime/Settings.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace vesmar {

// Page "  Основные  ".
class CVsmOptPage : public CPropPage {
    Q_OBJECT

public:
    explicit CVsmOptPage(Settings& settings, QWidget* parent = nullptr);
    void Load() override;
    void Store() override;

    QLineEdit* DirPpl() const { return m_dirPpl; }
    QComboBox* ImportList() const { return m_importList; }
    QComboBox* ExportList() const { return m_exportList; }
    QLabel* ImportName() const { return m_importName; }
    QLabel* ExportName() const { return m_exportName; }

private:
    void FillList(QComboBox* list, QLabel* name, int type, const std::string& value);

    Settings& m_settings;
    QLineEdit* m_dirPpl;
    QLineEdit* m_dirLog;
    QLineEdit* m_fileLog;
    QLineEdit* m_dirMsg;
    QLineEdit* m_fileMsg;
    QCheckBox* m_useImp;
    QComboBox* m_importList;
    QLabel* m_importName;
    QCheckBox* m_useExp;
    QComboBox* m_exportList;
    QLabel* m_exportName;
};

// Page "  Обмен  ".
class CVsmExcPage : public CPropPage {
    Q_OBJECT

public:
    explicit CVsmExcPage(Settings& settings, QWidget* parent = nullptr);
    void Load() override;
    void Store() override;

private:
    Settings& m_settings;
    QComboBox* m_depart;
    QLineEdit* m_excTime;
    QLineEdit* m_intTime;
    QLineEdit* m_fileImp;
    QLineEdit* m_fileExp;
    QLineEdit* m_fileEmp;
    QLineEdit* m_dirPut;
    QLineEdit* m_dirGet;
    QLineEdit* m_nameArc;
};

// Page "  Обработка  ": one check box per on/off setting.
class CVsmPrcPage : public CPropPage {
    Q_OBJECT

public:
    explicit CVsmPrcPage(Settings& settings, QWidget* parent = nullptr);
    void Load() override;
    void Store() override;

private:
    Settings& m_settings;
    std::vector<std::pair<QCheckBox*, int Settings::*>> m_checks;
};

// Page "  Интерфейс  ".
class CVsmIntPage : public CPropPage {
    Q_OBJECT

public:
    explicit CVsmIntPage(Settings& settings, QWidget* parent = nullptr);
    void Load() override;
    void Store() override;

    QComboBox* Language() const { return m_language; }

private:
    Settings& m_settings;
    QComboBox* m_language;
    bool m_languageChosen = false;
    std::vector<std::pair<QCheckBox*, int Settings::*>> m_checks;
};

// Adds the four pages, in order, editing `settings`.
void AddSettingsPages(CPropDlg& sheet, Settings& settings);

}  // namespace vesmar
