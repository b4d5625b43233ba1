#include "ui/PipelinePicker.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "engine/runtime/Settings.h"
#include "res/DialogTexts.h"
#include "app/UiText.h"

namespace vesmar {

CGetPPLDlg::CGetPPLDlg(int typeFilter, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)) {
    setWindowTitle(UiText(kPickerTitle));
    m_list->setAccessibleName(UiText(kPickerListName));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    const Settings& settings = AppSettings();
    const std::string* preselect = typeFilter == 1   ? &settings.PplImp
                                   : typeFilter == 2 ? &settings.PplExp
                                                     : nullptr;
    int preselected = -1;
    for (size_t i = 0; i < settings.Pipelines.size(); ++i) {
        const _PPL& entry = settings.Pipelines[i];
        if (typeFilter != -1 && entry.Type != typeFilter)
            continue;
        auto* item = new QListWidgetItem(QString::fromStdString(entry.Name), m_list);
        item->setData(Qt::UserRole, int(i));
        if (preselect && preselected < 0 && entry.File == *preselect)
            preselected = m_list->count() - 1;
    }
    if (preselected < 0)
        preselected = 0;
    if (m_list->count() > 0) {
        m_list->setCurrentRow(preselected);
        m_chosen = m_list->item(preselected)->data(Qt::UserRole).toInt();
    }
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CGetPPLDlg::accept);

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), UiText(kButtonOk));
    auto* cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   UiText(kButtonCancel));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CGetPPLDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CGetPPLDlg::reject);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(360, 240);
}

void CGetPPLDlg::accept() {
    if (m_list->count() > 0 && m_list->currentItem())
        m_chosen = m_list->currentItem()->data(Qt::UserRole).toInt();
    QDialog::accept();
}

}  // namespace vesmar
