#pragma once
#include "core/db/uLoadedRows.h"
#include "core/widgets/uModalForm.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TPgQuery;

// "Label Template": one template's type, description, size and flags, and the two
// printer files (template and form) uploaded as its texts.
class TfrmLabelTemplate : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmLabelTemplate(QWidget *owner = nullptr);
    ~TfrmLabelTemplate() override;

    // Set before showing: "NEW" or "EDIT" with the template's id.
    QString EditMode = QStringLiteral("NEW");
    int TemplateID = 0;
    const QString &TemplateDataHex() const { return FTemplateDataHex; }
    const QString &FormDataHex() const { return FFormDataHex; }

    // Shows the editor modally; mrOk after a save, mrCancel otherwise.

    QComboBox *cmbTemplateTypes() const { return FType; }
    QLineEdit *edtDescription() const { return FDesc; }
    QSpinBox *edtLength() const { return FLength; }
    QSpinBox *edtWidth() const { return FWidth; }
    QSpinBox *edtGap() const { return FGap; }
    QCheckBox *chkAppendZPLHeader() const { return FAppendHeader; }
    QCheckBox *chkEnabled() const { return FEnabled; }
    QCheckBox *chkDefault() const { return FDefault; }
    QPlainTextEdit *mmTemplate() const { return FTemplateText; }
    QPlainTextEdit *mmTemplateForm() const { return FFormText; }

    void cmbTemplateTypesChange();
    // The upload buttons ask for the file and hand it to these.
    void LoadPRNFile(const QString &fileName);
    void LoadTemplateFormFile(const QString &fileName);
    void btnSaveClick();
    void btnCancelClick();

protected:
    void FormShow() override;

private:
    // The kept text of the file, or a null text after showing why it could not be read.
    QString ReadPrinterFile(const QString &fileName);

    TPgQuery *FQuery = nullptr;
    QComboBox *FType = nullptr;
    QLineEdit *FDesc = nullptr;
    QSpinBox *FLength = nullptr;
    QSpinBox *FWidth = nullptr;
    QSpinBox *FGap = nullptr;
    QCheckBox *FAppendHeader = nullptr;
    QCheckBox *FEnabled = nullptr;
    QCheckBox *FDefault = nullptr;
    QPlainTextEdit *FTemplateText = nullptr;
    QPlainTextEdit *FFormText = nullptr;
    QString FTemplateDataHex;
    QString FFormDataHex;
    // The template as it was read, for the save's check.
    TLoadedRows FLoaded;
};
